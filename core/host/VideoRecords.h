// Records of the video interface's commands: stream settings, capability text buffer, profiles,
// codec details, stream summaries and image attributes. 64-bit layout, little-endian; the offsets
// are part of the host's binary interface.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/host/EventRecords.h"

#pragma pack(push, 8)

// The host's buffer for the stream capability text (IPCAM_GET_PROFILE_INFO2).
struct ProfileInfoBuffer {
  uint32_t channel;       // 0: channel number
  uint32_t reserved4;     // 4
  char* buffer;           // 8: the host's text buffer
  uint32_t bufferSize;    // 16: its size in bytes
  uint32_t neededSize;    // 20: text length plus 1, written by the plug-in
  uint8_t reserved24[8];  // 24
};
static_assert(sizeof(ProfileInfoBuffer) == 32);
static_assert(offsetof(ProfileInfoBuffer, buffer) == 8);
static_assert(offsetof(ProfileInfoBuffer, bufferSize) == 16);
static_assert(offsetof(ProfileInfoBuffer, neededSize) == 20);

// Codec values of the stream-settings records.
constexpr int32_t kVSCodecJpeg = 5;         // JPEG as read back from ONVIF (4 and 5 are both JPEG when set)
constexpr int32_t kVSCodecJpegAdapter = 4;  // JPEG as read back from an adapter
constexpr int32_t kVSCodecH264 = 6;         // 6 and 25 are both H264 when set
constexpr int32_t kVSCodecH264Alt = 25;
constexpr int32_t kVSCodecH265 = 28;  // 28 and 29 are both H265 when set
constexpr int32_t kVSCodecH265Alt = 29;
constexpr int32_t kVSCodecMpeg4 = 12;

// The fields of one stream of VSSettings; the blocks stand 360 bytes apart.
struct VSStreamBlock {
  int32_t reserved0;         // 0
  int32_t width;             // 4
  int32_t height;            // 8
  int32_t codec;             // 12: kVSCodec*
  int32_t gop;               // 16: frames
  int32_t rateControl;       // 20: 0 none, 1 variable, 2 constant, 3 smart stream
  int32_t quality;           // 24: host level (ONVIF quality = 11 - 2 x level)
  int32_t rc1Bitrate;        // 28
  int32_t rc1FrameRate;      // 32
  int32_t reserved36[4];     // 36
  int32_t rc2Bitrate;        // 52
  int32_t rc2FrameRate;      // 56
  int32_t reserved60[4];     // 60
  int32_t rc3Quality;        // 76: read placement only
  int32_t rc3Bitrate;        // 80
  int32_t rc3FrameRate;      // 84
  int32_t reserved88[8];     // 88
  int32_t rc3QualityCopy;    // 120: read placement only
  int32_t rc3BitrateCopy;    // 124
  int32_t rc3FrameRateCopy;  // 128
};
static_assert(sizeof(VSStreamBlock) == 132);
static_assert(offsetof(VSStreamBlock, codec) == 12);
static_assert(offsetof(VSStreamBlock, rc1Bitrate) == 28);
static_assert(offsetof(VSStreamBlock, rc2Bitrate) == 52);
static_assert(offsetof(VSStreamBlock, rc3Quality) == 76);
static_assert(offsetof(VSStreamBlock, rc3QualityCopy) == 120);

constexpr size_t kVSStreamStride = 360;  // distance between two stream blocks
constexpr int kVSMaxStreams = 9;         // blocks whose fields fit in the record
constexpr size_t kVSSettingsSize = 3060;

struct VSStreamSlot {
  VSStreamBlock block;
  uint8_t unused[kVSStreamStride - sizeof(VSStreamBlock)];
};
static_assert(sizeof(VSStreamSlot) == kVSStreamStride);

// VSSettings as CMD_VS_SET_VS_SETTING3 (and SetCameraRes) fills it: the blocks begin right after the count.
struct VSSettingsSet {
  int32_t reserved0[4];                     // 0
  int32_t selector;                         // 16: channel selector, 0 to 512
  int32_t streamCount;                      // 20
  VSStreamSlot streams[kVSMaxStreams - 1];  // 24
  VSStreamBlock last;                       // 2904: the ninth block
  uint8_t tail[24];                         // 3036

  VSStreamBlock& Stream(int k) { return k < kVSMaxStreams - 1 ? streams[k].block : last; }
};
static_assert(sizeof(VSSettingsSet) == kVSSettingsSize);
static_assert(offsetof(VSSettingsSet, selector) == 16);
static_assert(offsetof(VSSettingsSet, streamCount) == 20);
static_assert(offsetof(VSSettingsSet, streams) == 24);
static_assert(offsetof(VSSettingsSet, last) == 24 + 8 * kVSStreamStride);

// VSSettings as CMD_VS_GET_VS_SETTING3 reads it: the count and blocks stand 24 bytes later.
struct VSSettingsGet {
  int32_t reserved0[4];                     // 0
  int32_t selector;                         // 16
  int32_t reserved20[6];                    // 20
  int32_t streamCount;                      // 44
  VSStreamSlot streams[kVSMaxStreams - 1];  // 48
  VSStreamBlock last;                       // 2928: the ninth block ends with the record

  VSStreamBlock& Stream(int k) { return k < kVSMaxStreams - 1 ? streams[k].block : last; }
};
static_assert(sizeof(VSSettingsGet) == kVSSettingsSize);
static_assert(offsetof(VSSettingsGet, selector) == 16);
static_assert(offsetof(VSSettingsGet, streamCount) == 44);
static_assert(offsetof(VSSettingsGet, streams) == 48);
static_assert(offsetof(VSSettingsGet, last) == 48 + 8 * kVSStreamStride);

// Codec detail codes of CodecDetailRecord.
constexpr int32_t kCodecDetailH264 = 4;
constexpr int32_t kCodecDetailH265 = 53;
constexpr int32_t kCodecDetailJpeg = 15;
constexpr int32_t kCodecDetailMpeg4 = 2;

constexpr int kCodecDetailEntries = 6;  // entries of one record
constexpr int kCodecDetailPairs = 12;   // resolution pairs one entry holds

struct CodecDetailPair {
  uint16_t width;
  uint16_t height;
};

struct CodecDetailEntry {
  CodecDetailPair pairs[kCodecDetailPairs];  // 0
  int32_t codec;                             // 48: kCodecDetail*
  uint8_t reserved52;                        // 52
  uint8_t pairCount;                         // 53
  uint8_t reserved54[2];                     // 54
};
static_assert(sizeof(CodecDetailEntry) == 56);
static_assert(offsetof(CodecDetailEntry, codec) == 48);
static_assert(offsetof(CodecDetailEntry, pairCount) == 53);

// CMD_VS_GET_CODEC_DETAIL3.
struct CodecDetailRecord {
  int32_t reserved0;                              // 0: 0
  int32_t stream;                                 // 4: in, the stream wanted (0 or 1)
  uint8_t reserved8[16];                          // 8
  int32_t entryOrCount;                           // 24: in, the entry to fill (0 to 5); out, the option sets counted
  uint8_t reserved28[36];                         // 28
  CodecDetailEntry entries[kCodecDetailEntries];  // 64
};
static_assert(sizeof(CodecDetailRecord) == 400);
static_assert(offsetof(CodecDetailRecord, stream) == 4);
static_assert(offsetof(CodecDetailRecord, entryOrCount) == 24);
static_assert(offsetof(CodecDetailRecord, entries) == 64);

// One profile of CMD_VS_GET_ONVIF_PROFILE and CMD_VS_GET_ONVIF_PROFILE2.
struct OnvifProfileInfo {
  char token[256];           // 0
  char codec[32];            // 256: "JPEG", "MPEG4", "H264", "H265"
  int32_t quality;           // 288
  int32_t frameRateLimit;    // 292
  int32_t bitrateLimit;      // 296
  int32_t encodingInterval;  // 300
  int32_t govLength;         // 304: -1 when the codec has none
  int32_t width;             // 308
  int32_t height;            // 312
  int32_t cameraIndex;       // 316: video input, 0-based; -1 when not found
  char streamUri[128];       // 320
};
static_assert(sizeof(OnvifProfileInfo) == 448);
static_assert(offsetof(OnvifProfileInfo, codec) == 256);
static_assert(offsetof(OnvifProfileInfo, quality) == 288);
static_assert(offsetof(OnvifProfileInfo, govLength) == 304);
static_assert(offsetof(OnvifProfileInfo, cameraIndex) == 316);
static_assert(offsetof(OnvifProfileInfo, streamUri) == 320);

constexpr int kMaxOnvifProfiles = 16;  // entries the profile commands fill

// CMD_VS_GET_ONVIF_PROFILE: the count and an array the plug-in allocates (malloc) and the host keeps.
struct OnvifProfileList {
  int32_t count;              // 0
  OnvifProfileInfo* entries;  // 8
};
static_assert(sizeof(OnvifProfileList) == 16);
static_assert(offsetof(OnvifProfileList, entries) == 8);

// CMD_VS_GET_ONVIF_PROFILE2: the count, then the entries inline.
struct OnvifProfileList2 {
  int32_t count;                                // 0
  OnvifProfileInfo entries[kMaxOnvifProfiles];  // 4
};
static_assert(offsetof(OnvifProfileList2, entries) == 4);

// Short codec codes of the CamResInfo records and the stream codec each stands for.
constexpr uint8_t kShortCodecH265 = 4;   // stream codec 28
constexpr uint8_t kShortCodecH264 = 3;   // stream codec 6
constexpr uint8_t kShortCodecJpeg = 2;   // stream codec 4
constexpr uint8_t kShortCodecMpeg4 = 1;  // stream codec 12

// Rate modes of the CamResInfo records.
constexpr uint16_t kRateModeConstant = 1;  // the rate-control-2 (constant bitrate) pair
constexpr uint16_t kRateModeVariable = 2;  // the rate-control-1 (variable bitrate) pair

// CMD_VS_GET_CAM_RES and CMD_VS_SET_CAM_RES.
struct CamResInfo {
  uint16_t selector;         // 0: channel selector (set only)
  uint8_t codec;             // 2: short codec code
  uint8_t zero3;             // 3
  uint16_t width;            // 4
  uint16_t height;           // 6
  uint16_t frameRate;        // 8
  uint16_t gop;              // 10: get, GOP times frame rate; set, GOP (60 when 0)
  uint16_t rateMode;         // 12: kRateMode*
  uint16_t constantBitrate;  // 14: bitrate in rate mode 1 (get)
  int32_t quality;           // 16: set, rate mode 2
  int32_t stream;            // 20
  uint16_t zero24;           // 24
  uint16_t bitrate;          // 26: get, rate mode 2; set, both modes
};
static_assert(sizeof(CamResInfo) == 28);
static_assert(offsetof(CamResInfo, codec) == 2);
static_assert(offsetof(CamResInfo, width) == 4);
static_assert(offsetof(CamResInfo, gop) == 10);
static_assert(offsetof(CamResInfo, rateMode) == 12);
static_assert(offsetof(CamResInfo, quality) == 16);
static_assert(offsetof(CamResInfo, stream) == 20);
static_assert(offsetof(CamResInfo, bitrate) == 26);

// CMD_VS_GET_CAM_RES2.
struct CamResInfo2 {
  int32_t reserved0;         // 0
  int32_t stream;            // 4
  uint16_t reserved8;        // 8
  uint8_t codec;             // 10: short codec code
  uint8_t zero11;            // 11
  uint16_t width;            // 12
  uint16_t height;           // 14
  uint16_t frameRate;        // 16
  uint16_t gop;              // 18
  uint16_t rateMode;         // 20
  uint16_t constantBitrate;  // 22: bitrate in rate mode 1
  int32_t quality;           // 24: rate mode 2, else 0
  int32_t streamEcho;        // 28
  uint16_t zero32;           // 32
  uint16_t bitrate;          // 34: bitrate in rate mode 2
};
static_assert(sizeof(CamResInfo2) == 36);
static_assert(offsetof(CamResInfo2, codec) == 10);
static_assert(offsetof(CamResInfo2, width) == 12);
static_assert(offsetof(CamResInfo2, rateMode) == 20);
static_assert(offsetof(CamResInfo2, quality) == 24);
static_assert(offsetof(CamResInfo2, streamEcho) == 28);
static_assert(offsetof(CamResInfo2, bitrate) == 34);

// Attribute ids of CameraAttributeExtra.
constexpr int32_t kAttrSharpness = 0;
constexpr int32_t kAttrContrast = 1;
constexpr int32_t kAttrBrightness = 2;
constexpr int32_t kAttrSaturation = 4;
constexpr int32_t kAttrGamma = 8;
constexpr int32_t kAttrOrientation = 14;
constexpr int32_t kAttrIllumination = 40;
// Kinds and states.
constexpr int32_t kAttrKindRange = 0;
constexpr int32_t kAttrKindList = 2;
constexpr int32_t kAttrStateValid = 1;
constexpr int32_t kAttrStateUnsupported = 2;
constexpr int kAttrListNames = 6;
constexpr size_t kAttrNameSize = 16;

// CMD_VS_GET_CAM_EXTRA_ATTRIBUTE and CMD_VS_SET_CAM_EXTRA_ATTRIBUTE.
struct CameraAttributeExtra {
  int32_t reserved0[4];  // 0
  int32_t channel;       // 16: host camera number where a web API needs one, else 0
  int32_t id;            // 20: kAttr*
  int32_t kind;          // 24: range or list
  union {
    struct {
      int32_t minimum;       // 28
      int32_t maximum;       // 32
      int32_t current;       // 36: set, the value to write
      int32_t defaultValue;  // 40: (minimum + maximum) / 2
    } range;
    char names[kAttrListNames][kAttrNameSize];  // 28 + 16i
  };
  uint8_t reserved124[32];  // 124
  int32_t listIndex;        // 156: current index (set: the index to write)
  int32_t listZero;         // 160: 0
  int32_t state;            // 164: kAttrState*
  uint8_t reserved168[60];  // 168
};
static_assert(sizeof(CameraAttributeExtra) == 228);
static_assert(offsetof(CameraAttributeExtra, channel) == 16);
static_assert(offsetof(CameraAttributeExtra, id) == 20);
static_assert(offsetof(CameraAttributeExtra, kind) == 24);
static_assert(offsetof(CameraAttributeExtra, range) == 28);
static_assert(offsetof(CameraAttributeExtra, names) == 28);
static_assert(offsetof(CameraAttributeExtra, listIndex) == 156);
static_assert(offsetof(CameraAttributeExtra, state) == 164);

// The host's record of the time commands (CMD_VS_SET_TIME_SYNC, CMD_VS_GET_TIME_SYNC).
struct TimeSyncInfo {
  int32_t reserved0;
  int32_t offsetMinutes;  // 4: PC offset from UTC in minutes, positive east of Greenwich
  HostSystemTime time;    // 8
};
static_assert(sizeof(TimeSyncInfo) == 24);
static_assert(offsetof(TimeSyncInfo, offsetMinutes) == 4);
static_assert(offsetof(TimeSyncInfo, time) == 8);

// Fish-eye types by maker, written into FishEyeLens::type.
constexpr int32_t kFishEyeTypeTarnovale2 = 102;
constexpr int32_t kFishEyeTypeTarnovale4 = 104;
constexpr int32_t kFishEyeTypeTarnovale6 = 106;  // also tarnovale_10
constexpr int32_t kFishEyeTypeTarnovale7 = 107;
constexpr int32_t kFishEyeTypeMeridovan1 = 201;
constexpr int32_t kFishEyeTypeTarnovale9 = 209;

// The fields of the 148-byte FishEyeInfo that CMD_VS_GET_FISH_EYES_SETTING writes.
struct FishEyeLens {
  uint8_t reserved0[36];    // 0
  int32_t width;            // 36
  int32_t height;           // 40
  uint8_t reserved44[16];   // 44
  int32_t type;             // 60: kFishEyeType*
  uint8_t reserved64[36];   // 64
  int32_t centerX;          // 100
  int32_t centerY;          // 104
  int32_t radius;           // 108
  uint8_t reserved112[36];  // 112
};
static_assert(sizeof(FishEyeLens) == 148);
static_assert(offsetof(FishEyeLens, width) == 36);
static_assert(offsetof(FishEyeLens, height) == 40);
static_assert(offsetof(FishEyeLens, type) == 60);
static_assert(offsetof(FishEyeLens, centerX) == 100);
static_assert(offsetof(FishEyeLens, centerY) == 104);
static_assert(offsetof(FishEyeLens, radius) == 108);

#pragma pack(pop)
