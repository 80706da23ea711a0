// The harness's talk-back steps on a connected camera's audio interface, separated by ';', each a
// verb and key=value words, every answer printed as one JSON line:
//   extend [command=164] value=V | null=1      Extend with a pointer to V (or a null argument)
//   send codec=C file=PATH [packet=N] [kind=K]  SendAudioData with the file's bytes in packets of
//                                              N bytes (default: one packet), extra-data kind K (1)
//   send null=1                                SendAudioData with a null packet
//   mic enable=0|1                             StartAudioSending
//   sleep ms=M                                 wait between steps
#pragma once

#include <string>

class IVistrelAudio;

// Runs the steps; 0 when every step could be read and run (whatever the plug-in answered), 2 otherwise.
int RunAudioSteps(IVistrelAudio* audio, const std::string& steps);
// Opens the back channel, sends one block of PCM silence and closes it, cycles times; prints how
// many opened and were taken, then the process's counts before and after. 0 when every cycle
// opened and its packet was taken, 1 otherwise.
int RunAudioCycles(IVistrelAudio* audio, int cycles);
