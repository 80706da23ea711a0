// Fixed binary records exchanged with the host program (64-bit layout, little-endian,
// 8-bit NUL-terminated text in fixed arrays). Offsets are part of the host's binary interface.
#pragma once

#include <cstddef>
#include <cstdint>

#pragma pack(push, 8)

// Stream selection inside ConnectInfo: which profile the host wants streamed.
struct StreamSelection {
  uint8_t carried0[52];      // 432..483: carried, not interpreted
  int32_t profileIndex;      // 484: index of the profile to stream when no token is given
  uint8_t carried1[8];       // 488..495
  const char* profileToken;  // 496: profile token to stream, or null; empty text counts as none
  uint8_t carried2[96];      // 504..599
};
static_assert(sizeof(StreamSelection) == 168);

// What the host gives VistrelConnect; copied whole into the device record.
struct ConnectInfo {
  char host[256];                   // 0: address or name of the camera
  int32_t onvifPort;                // 256: 443 selects HTTPS for the device service
  int32_t webPort;                  // 260: port of the camera's own HTTP interface
  uint32_t cameraNumber;            // 264: host camera number, stamped into every frame and event
  char user[64];                    // 268
  char password[64];                // 332
  int32_t eventMode;                // 396: 5 = no event pull thread
  int32_t carried400;               // 400
  int32_t carried404;               // 404
  int32_t carried408;               // 408
  int32_t carried412;               // 412
  int32_t initialSubscriptionTime;  // 416: first value of the context's subscription time
  int32_t timeoutSeconds;           // 420: subscription termination time and stream time-out; 0 means 15
  int32_t carried424;               // 424
  int32_t carried428;               // 428
  StreamSelection stream;           // 432
  uint8_t carried600[8];            // 600..607
};
static_assert(sizeof(ConnectInfo) == 608);
static_assert(offsetof(ConnectInfo, onvifPort) == 256);
static_assert(offsetof(ConnectInfo, webPort) == 260);
static_assert(offsetof(ConnectInfo, cameraNumber) == 264);
static_assert(offsetof(ConnectInfo, user) == 268);
static_assert(offsetof(ConnectInfo, password) == 332);
static_assert(offsetof(ConnectInfo, eventMode) == 396);
static_assert(offsetof(ConnectInfo, initialSubscriptionTime) == 416);
static_assert(offsetof(ConnectInfo, timeoutSeconds) == 420);
static_assert(offsetof(ConnectInfo, stream) == 432);
static_assert(offsetof(ConnectInfo, stream) + offsetof(StreamSelection, profileIndex) == 484);
static_assert(offsetof(ConnectInfo, stream) + offsetof(StreamSelection, profileToken) == 496);

// What the host gives the one-off queries and the profile dialog.
struct OneOffInfo {
  int32_t cameraNumber;             // 0: shown by the profile selection dialog
  char host[256];                   // 4
  int32_t onvifPort;                // 260: 443 selects HTTPS
  char user[64];                    // 264
  char password[64];                // 328
  uint8_t reserved392[4];           // 392
  uint8_t specificNameRegion[644];  // 396: region handed to the profile-specific-name query
};
static_assert(sizeof(OneOffInfo) == 1040);
static_assert(offsetof(OneOffInfo, host) == 4);
static_assert(offsetof(OneOffInfo, onvifPort) == 260);
static_assert(offsetof(OneOffInfo, user) == 264);
static_assert(offsetof(OneOffInfo, password) == 328);
static_assert(offsetof(OneOffInfo, specificNameRegion) == 396);

// One channel entry of CameraAbility.
struct CameraChannelEntry {
  int32_t index;    // 0: channel index
  uint8_t zero[8];  // 4
  char name[32];    // 12: the camera's model text, at most 31 characters
};
static_assert(sizeof(CameraChannelEntry) == 44);

constexpr int kCameraAbilityChannels = 42;   // entries that fit before the name slots at 1900
constexpr int kCameraAbilityNameSlots = 16;  // output-name slots at 1900
constexpr int kCameraAbilityMacCount = 4;    // first four network interfaces
constexpr int kCameraAbilityWords = 16;      // capability words at 2648

// The capability record handed to the host with a successful connection; valid during the callback.
struct CameraAbility {
  int32_t firmwareNumber;                               // 0
  int32_t modelCode;                                    // 4: 202..209 by brand tag, 730 for other brands
  uint16_t channelCount;                                // 8
  uint16_t word10;                                      // 10
  uint16_t word12;                                      // 12: 16 when relayOutputs is not 0
  uint16_t relayOutputs;                                // 14
  uint16_t word16[3];                                   // 16..21
  uint16_t word22;                                      // 22
  uint16_t word24;                                      // 24
  uint8_t reserved26[2];                                // 26
  CameraChannelEntry channels[kCameraAbilityChannels];  // 28
  uint8_t reserved1876[24];                             // 1876
  char nameSlots[kCameraAbilityNameSlots][32];          // 1900
  uint8_t reserved2412[16];                             // 2412
  char model[32];                                       // 2428
  uint8_t mac[kCameraAbilityMacCount][6];               // 2460
  uint8_t reserved2484[4];                              // 2484
  char manufacturer[31];                                // 2488
  uint8_t reserved2519[3];                              // 2519
  uint16_t audio;                                       // 2522
  uint16_t word2524;                                    // 2524: always 1
  uint8_t reserved2526[6];                              // 2526
  uint16_t word2532;                                    // 2532
  uint16_t word2534;                                    // 2534: 65535
  uint8_t reserved2536[20];                             // 2536
  uint8_t audioBytes[5];                                // 2556: 1, 7, 1, 0, 18 with audio
  uint8_t reserved2561[7];                              // 2561
  int32_t word2568;                                     // 2568: 255
  uint8_t reserved2572[8];                              // 2572
  int32_t fishEyeDewarp;                                // 2580: 1 when the host must dewarp
  uint8_t reserved2584[8];                              // 2584
  uint32_t flags2592;                                   // 2592: bit 2 maker brand, bit 25 PTZ service, bit 27 always
  uint8_t reserved2596[8];                              // 2596
  uint32_t flags2604;                                   // 2604: bits 6, 7 always; 2, 9, 10 maker brands
  uint8_t reserved2608;                                 // 2608
  uint8_t flags2609;                                    // 2609: bit 2 maker brand, bit 7 thermal
  uint8_t reserved2610[38];                             // 2610
  int32_t capabilityWords[kCameraAbilityWords];         // 2648
  uint8_t reserved2712[128];                            // 2712
  int32_t probeError;                                   // 2840: socket error of a failed reachability probe
  uint8_t reserved2844[140];                            // 2844
};
static_assert(sizeof(CameraAbility) == 2984);
static_assert(offsetof(CameraAbility, modelCode) == 4);
static_assert(offsetof(CameraAbility, channelCount) == 8);
static_assert(offsetof(CameraAbility, word10) == 10);
static_assert(offsetof(CameraAbility, word12) == 12);
static_assert(offsetof(CameraAbility, relayOutputs) == 14);
static_assert(offsetof(CameraAbility, word22) == 22);
static_assert(offsetof(CameraAbility, word24) == 24);
static_assert(offsetof(CameraAbility, channels) == 28);
static_assert(offsetof(CameraAbility, nameSlots) == 1900);
static_assert(offsetof(CameraAbility, model) == 2428);
static_assert(offsetof(CameraAbility, mac) == 2460);
static_assert(offsetof(CameraAbility, manufacturer) == 2488);
static_assert(offsetof(CameraAbility, audio) == 2522);
static_assert(offsetof(CameraAbility, word2524) == 2524);
static_assert(offsetof(CameraAbility, word2532) == 2532);
static_assert(offsetof(CameraAbility, word2534) == 2534);
static_assert(offsetof(CameraAbility, audioBytes) == 2556);
static_assert(offsetof(CameraAbility, word2568) == 2568);
static_assert(offsetof(CameraAbility, fishEyeDewarp) == 2580);
static_assert(offsetof(CameraAbility, flags2592) == 2592);
static_assert(offsetof(CameraAbility, flags2604) == 2604);
static_assert(offsetof(CameraAbility, flags2609) == 2609);
static_assert(offsetof(CameraAbility, capabilityWords) == 2648);
static_assert(offsetof(CameraAbility, probeError) == 2840);

// Filled by ProfileEditDlg, freed by ReleaseDlgRes.
struct ProfileEditResult {
  uint8_t ok;       // 0: 1 when the user closed the dialog with OK
  int32_t dual;     // 4: 1 main and sub stream, 0 main only
  char* mainToken;  // 8: allocated by the plug-in
  char* subToken;   // 16: allocated by the plug-in
};
static_assert(sizeof(ProfileEditResult) == 24);
static_assert(offsetof(ProfileEditResult, dual) == 4);
static_assert(offsetof(ProfileEditResult, mainToken) == 8);
static_assert(offsetof(ProfileEditResult, subToken) == 16);

// Argument of VistrelSetInfo command 365.
struct EnableSubStreamInfo {
  uint8_t reserved0[8];      // 0
  const OneOffInfo* camera;  // 8: the camera
  int32_t value;             // 16: handed to the camera's stream-enable command
  uint8_t reserved20[4];     // 20
};
static_assert(offsetof(EnableSubStreamInfo, camera) == 8);
static_assert(offsetof(EnableSubStreamInfo, value) == 16);

#pragma pack(pop)

#pragma pack(push, 8)

constexpr int kIODetailNames = 16;  // input and output name slots of IODetailSetting

// The host's relay and input detail record of the I/O interface.
struct IODetailSetting {
  uint16_t inputCount;                   // 0
  uint16_t outputCount;                  // 2
  int32_t word4;                         // 4: -1
  int32_t word8;                         // 8: 0
  uint8_t reserved12[64];                // 12
  uint8_t relayIdleClosed[16];           // 76: relay i: 1 when its idle state is closed
  uint8_t relayDelay[16];                // 92: relay i: delay time in seconds (low byte)
  char inputNames[kIODetailNames][32];   // 108
  char outputNames[kIODetailNames][32];  // 620
  uint16_t lastRelayMode;                // 1132
  uint8_t reserved1134[6];               // 1134
  uint32_t bistableMask;                 // 1140: bit i + 1 set means relay i is bistable
  uint8_t reserved1144[2];               // 1144
  uint16_t endWord;                      // 1146: 0
};
static_assert(sizeof(IODetailSetting) == 1148);
static_assert(offsetof(IODetailSetting, relayIdleClosed) == 76);
static_assert(offsetof(IODetailSetting, relayDelay) == 92);
static_assert(offsetof(IODetailSetting, inputNames) == 108);
static_assert(offsetof(IODetailSetting, outputNames) == 620);
static_assert(offsetof(IODetailSetting, lastRelayMode) == 1132);
static_assert(offsetof(IODetailSetting, bistableMask) == 1140);
static_assert(offsetof(IODetailSetting, endWord) == 1146);

#pragma pack(pop)

#pragma pack(push, 8)
constexpr int kProfileImageEntries = 10;  // room in the caller's ProfileImageInfo array

// One setting of the imaging block: `present` is 1 when the camera reported the setting, and the
// other fields are then filled (otherwise the group stays zero). `mode` is the index of the mode for
// the settings that have one (backlight, WDR: see ImagingBlock) and 0 for the others.
struct ImagingGroup {
  uint8_t present;       // 0
  uint8_t mode;          // 1
  uint8_t reserved2[2];  // 2
  float value;           // 4: the level
  float max;             // 8: the range the camera offers
  float min;             // 12
};
static_assert(sizeof(ImagingGroup) == 16);
static_assert(offsetof(ImagingGroup, mode) == 1);
static_assert(offsetof(ImagingGroup, value) == 4);
static_assert(offsetof(ImagingGroup, min) == 12);

// Exposure settings: mode (0 AUTO, 1 MANUAL), priority (0 LowNoise, 1 FrameRate), the window edges
// and the time, gain and iris each with its own limits as the camera set them.
struct ImagingExposure {
  uint8_t present;       // 0
  uint8_t mode;          // 1
  uint8_t priority;      // 2
  uint8_t reserved3;     // 3
  float time;            // 4
  float maxTime;         // 8
  float minTime;         // 12
  int32_t windowTop;     // 16
  int32_t windowBottom;  // 20
  int32_t windowLeft;    // 24
  int32_t windowRight;   // 28
  float gain;            // 32
  float maxGain;         // 36
  float minGain;         // 40
  float iris;            // 44
  float maxIris;         // 48
  float minIris;         // 52
};
static_assert(sizeof(ImagingExposure) == 56);
static_assert(offsetof(ImagingExposure, windowTop) == 16);
static_assert(offsetof(ImagingExposure, gain) == 32);
static_assert(offsetof(ImagingExposure, minIris) == 52);

// IR cut filter: mode 0 ON, 1 OFF, 2 AUTO.
struct ImagingIrCut {
  uint8_t present;       // 0
  uint8_t mode;          // 1
  uint8_t reserved2[2];  // 2
};
static_assert(sizeof(ImagingIrCut) == 4);

// White balance: mode (0 AUTO, 1 MANUAL), the red and blue gains as set and the ranges the camera offers.
struct ImagingWhiteBalance {
  uint8_t present;       // 0
  uint8_t mode;          // 1
  uint8_t reserved2[2];  // 2
  float crGain;          // 4
  float crGainMax;       // 8
  float crGainMin;       // 12
  float cbGain;          // 16
  float cbGainMax;       // 20
  float cbGainMin;       // 24
};
static_assert(sizeof(ImagingWhiteBalance) == 28);
static_assert(offsetof(ImagingWhiteBalance, cbGain) == 16);

// The imaging block of a profile (440 bytes): the settings of the profile's video source.
struct ImagingBlock {
  ImagingGroup backlight;            // 0: mode 0 OFF, 1 any other mode
  ImagingGroup brightness;           // 16
  ImagingGroup saturation;           // 32
  ImagingGroup contrast;             // 48
  ImagingExposure exposure;          // 64
  ImagingIrCut irCut;                // 120
  ImagingGroup sharpness;            // 124
  ImagingGroup wdr;                  // 140: mode 0 OFF, 1 ON
  ImagingWhiteBalance whiteBalance;  // 156
  uint8_t reserved184[256];          // 184
};
static_assert(sizeof(ImagingBlock) == 440);
static_assert(offsetof(ImagingBlock, brightness) == 16);
static_assert(offsetof(ImagingBlock, saturation) == 32);
static_assert(offsetof(ImagingBlock, contrast) == 48);
static_assert(offsetof(ImagingBlock, exposure) == 64);
static_assert(offsetof(ImagingBlock, irCut) == 120);
static_assert(offsetof(ImagingBlock, sharpness) == 124);
static_assert(offsetof(ImagingBlock, wdr) == 140);
static_assert(offsetof(ImagingBlock, whiteBalance) == 156);
static_assert(offsetof(ImagingBlock, reserved184) == 184);

// Per-profile image information (608 bytes).
struct ProfileImageInfo {
  char token[64];        // 0
  int32_t width;         // 64
  int32_t height;        // 68
  char codec[32];        // 72: "JPEG", "MPEG4", "H264", "H265" or "UNKNOWN"
  char makerModel[64];   // 104
  ImagingBlock imaging;  // 168
};
static_assert(sizeof(ProfileImageInfo) == 608);
static_assert(offsetof(ProfileImageInfo, imaging) == 168);

// Record of VistrelSetInfo 366 and ONVIFSetInfo 7.
struct ProfileImageQuery {
  uint8_t reserved0[8];       // 0
  const OneOffInfo* camera;   // 8
  ProfileImageInfo* entries;  // 16: room for 10
  int32_t request;            // 24: 0 means nothing is asked
  int32_t second;             // 28: not read
};
static_assert(offsetof(ProfileImageQuery, camera) == 8);
static_assert(offsetof(ProfileImageQuery, entries) == 16);
static_assert(offsetof(ProfileImageQuery, request) == 24);
static_assert(offsetof(ProfileImageQuery, second) == 28);
#pragma pack(pop)
