// The harness's PTZ actions on a connected camera: a list of steps separated by ';', each a verb
// and key=value words, every answer printed as one JSON line:
//   info                                    GetPTZInfo (DomeInfo)
//   action code=N speed=S [channel=C] [token=T]   SetPTZAction, code form (token: the data text)
//   byspeed code=N speed=S [channel=C]      SetPTZActionBySpeed
//   packet kind=K bytes=HH,HH,... [channel=C] [token=T]   SetPTZAction, packet form
//   sleep ms=M                              wait between steps
#pragma once

#include <string>

class IVistrelPTZ;

// Runs the steps; 0 when every step could be read and run (whatever the plug-in answered), 2 otherwise.
int RunPtzSteps(IVistrelPTZ* ptz, const std::string& steps);
