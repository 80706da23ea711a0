#pragma once
// The caller's records of the stream-list (410) and capability (412) commands. An integer slot is
// stored only when the camera's member is an integer; any other slot keeps what the caller put there.

#include <cstddef>
#include <cstdint>

// Characters of ResponseURL kept (the field has room for more).
inline constexpr std::size_t kLapiResponseUrlChars = 64;
// Stream entries a stream list holds; further streams of a reply are not stored.
inline constexpr std::size_t kLapiMaxStreamInfos = 8;
// List capacities of the capability record; elements past them are not stored.
inline constexpr std::size_t kLapiMaxEncodeFormats = 4;
inline constexpr std::size_t kLapiMaxStreamCapabilities = 32;
inline constexpr std::size_t kLapiMaxResolutions = 32;
inline constexpr std::size_t kLapiMaxH264SmartModes = 3;
inline constexpr std::size_t kLapiMaxH265SmartModes = 3;  // as many as H.264 has
inline constexpr std::size_t kLapiMaxVideoModes = 32;

struct LapiStatusRecord {
  char responseUrl[128];  // at most the first 64 characters of "ResponseURL"
  std::int32_t responseCode;
  char responseString[32];  // "ResponseString", cut to 31 characters
  std::int32_t statusCode;
};

// One element of Data.VideoStreamInfos, its VideoEncodeInfo members after the first three.
struct LapiStreamInfo {
  std::int32_t id, mainStreamType, enabled;
  std::int32_t encodeFormat, width, height, bitRate, bitRateType, frameRate, gopType, iFrameInterval, imageQuality,
      smoothLevel, svcMode, smartEncodeMode;
};
static_assert(sizeof(LapiStreamInfo) == 15 * 4);

struct LapiStreamInfoList {
  LapiStatusRecord status;
  std::int32_t count;  // "Num"
  LapiStreamInfo streams[kLapiMaxStreamInfos];
};

struct LapiResolutionCapability {
  std::int32_t width, height, minBitRate, maxBitRate, defaultBitRate;
};

struct LapiStreamCapability {
  std::int32_t id;
  std::int32_t resolutionNum;
  LapiResolutionCapability resolutions[kLapiMaxResolutions];
  std::int32_t h264SmartEncodeModeNum;
  std::int32_t h264SmartEncodeModes[kLapiMaxH264SmartModes];
  std::int32_t h265SmartEncodeModeNum;
  std::int32_t h265SmartEncodeModes[kLapiMaxH265SmartModes];
};

struct LapiVideoCapabilityRecord {
  LapiStatusRecord status;
  std::int32_t isSupportCfg, isSupportSmoothLevel, isSupportImageFormat, isSupportScrambled, encodeFormatNum;
  std::int32_t encodeFormats[kLapiMaxEncodeFormats];
  std::int32_t minIFrameInterval, maxIFrameInterval, streamCapabilityNum;
  LapiStreamCapability streamCapabilities[kLapiMaxStreamCapabilities];
  std::int32_t videoModeNum;
  std::int32_t videoModes[kLapiMaxVideoModes][3];  // width, height; the third is not written
  std::int32_t gopTypeNum;
};
