// The harness's video-interface steps on a connected camera, separated by ';', each a verb and
// key=value words, every answer printed as one JSON line of kind "video":
//   extend id=N [record words]   IVistrelVideo::Extend with the record the id takes, filled from the
//                                words (see VideoCommand.cpp), and the record's answer fields printed
//   getattr [defaults=1]         GetCameraAttribute
//   setattr bytes=HH,HH,...      SetCameraAttribute with the six attribute bytes (hexadecimal)
//   rawdata [start=0]            GetRawData (start 1 unless given)
//   writeback                    command 328, then 327 with every stream as 328 read it
//   sleep ms=M                   wait between steps
#pragma once

#include <string>

class IVistrelVideo;
struct OneOffInfo;

// Runs the steps; 0 when every step could be read and run (whatever the plug-in answered), 2 otherwise.
// camera is the one-off description handed to command 365.
int RunVideoSteps(IVistrelVideo* video, const OneOffInfo& camera, const std::string& steps);
