/*
 * Reads and changes stream settings through a camera maker's web interface, translating between
 * the host's stream blocks and the adapter's entries. Both commands run their hook first and then
 * ReadBlock, which connects the adapter and reads the present settings into block_. SetVSSettings
 * lays the host's values over that block and sends it back, so whatever the host leaves out keeps
 * the value just read. GetVSSettings copies the block out to the host.
 */
#include "video/VideoSettingsCGIStrategy.h"

#include <algorithm>

#include "core/BrandTags.h"
#include "platform/DebugOutput.h"

namespace {

constexpr int32_t kMaxSelector = 512;  // highest channel selector the adapters take

// Two host codes share one vendor code, so a value can read back differently: kVSCodecH264Alt is
// sent as kVendorCodecH264, which HostCodecOf turns into kVSCodecH264. An unknown host code keeps
// the codec the adapter reported.
int32_t VendorCodecOf(int32_t hostCodec, int32_t adapterValue) {
  switch (hostCodec) {
    case kVSCodecJpegAdapter:
    case kVSCodecJpeg: return kVendorCodecMjpeg;
    case kVSCodecH264:
    case kVSCodecH264Alt: return kVendorCodecH264;
    case kVSCodecH265:
    case kVSCodecH265Alt: return kVendorCodecH265;
    default: return adapterValue;
  }
}

// Rate-control modes: each of the three has its own bitrate and frame-rate pair in both blocks.
constexpr int32_t kRateNone = 0;
constexpr int32_t kRateVariable = 1;
constexpr int32_t kRateConstant = 2;
constexpr int32_t kRateThird = 3;  // smart stream

// Copies the pair of rate-control mode from one block to the other (a host stream block and an
// adapter entry name the pairs alike, so either way round) and answers the mode, kRateNone for an
// unknown one, which copies nothing.
template <typename To, typename From>
int32_t CopyRatePair(int32_t mode, To& to, const From& from) {
  switch (mode) {
    case kRateVariable:
      to.rc1Bitrate = from.rc1Bitrate;
      to.rc1FrameRate = from.rc1FrameRate;
      return mode;
    case kRateConstant:
      to.rc2Bitrate = from.rc2Bitrate;
      to.rc2FrameRate = from.rc2FrameRate;
      return mode;
    case kRateThird:
      to.rc3Bitrate = from.rc3Bitrate;
      to.rc3FrameRate = from.rc3FrameRate;
      return mode;
    default: return kRateNone;
  }
}

int32_t HostCodecOf(int32_t vendorCodec) {
  switch (vendorCodec) {
    case kVendorCodecH264: return kVSCodecH264;
    case kVendorCodecH265: return kVSCodecH265;
    // Any vendor codec other than H264 and H265 is reported to the host as JPEG.
    default: return kVSCodecJpegAdapter;
  }
}

}  // namespace

VideoSettingsIPCamCGICmd::VideoSettingsIPCamCGICmd(CGIAdapterPtr adapter, const char* makerName)
    : adapter_(std::move(adapter)), makerName_(makerName) {}

bool VideoSettingsIPCamCGICmd::ReadBlock(ONVIF_DEVICE_INDEX& record, int32_t selector) {
  if (!adapter_) {
    platform::DebugPrintf("[ONVIF_64] VideoSettings: the %s web interface is not available\n", makerName_);
    return false;
  }
  auto& ctx = record.context;
  // Set on each read, so a changed address, port or password in the record takes effect with the
  // next command. The SetVideoSetting calls that follow use the same connection.
  adapter_->SetConnection(ctx.deviceService.host, record.connectInfo.webPort, ctx.userName, ctx.password);
  if (selector > kMaxSelector) return false;
  // Emptied before each read so that no values of an earlier command can be sent back to the
  // camera.
  block_ = VendorVideoSettings{};
  if (ctx.videoSourceConfigs.empty()) onvif::GetVideoSourceConfigurations(ctx);
  // With several video source configurations the selector moves up by one: host selector 0 becomes
  // 1, while with a single one it stays 0. A list still empty after the fetch counts as single.
  block_.selector = selector + (ctx.videoSourceConfigs.size() > 1 ? 1 : 0);
  return adapter_->GetVideoSetting(&block_);
}

bool VideoSettingsIPCamCGICmd::SetVSSettings(ONVIF_DEVICE_INDEX& record, VSSettingsSet& settings) {
  // The hook must run before ReadBlock, because it may change the selector that picks the channel
  // to read.
  BeforeSet(record, settings);
  if (!ReadBlock(record, settings.selector)) return false;
  // The host's count is held to the entries the loop may index. A count of 0 or less changes
  // nothing and returns true, provided the read succeeded.
  const int count = std::clamp<int32_t>(settings.streamCount, 0, kVendorMaxStreams);
  bool allSet = true;
  for (int k = 0; k < count; ++k) {
    const VSStreamBlock& stream = settings.Stream(k);
    VendorStreamEntry& entry = block_.streams[k];
    entry.codec = VendorCodecOf(stream.codec, entry.codec);
    // A GOP of 0 means keep the present one. Width and height are taken only together, so a
    // half-given size never mixes with the old one.
    if (stream.gop != 0) entry.gop = stream.gop;
    if (stream.width > 0 && stream.height > 0) {
      entry.width = stream.width;
      entry.height = stream.height;
    }
    // Only the chosen mode's pair is overwritten: mode 2 replaces rc2Bitrate and rc2FrameRate and
    // leaves the other pairs as read. An unknown mode is stored as 0 with every pair unchanged.
    entry.rateControl = CopyRatePair(stream.rateControl, entry, stream);
    if (entry.rateControl == kRateVariable) entry.quality = stream.quality;
    platform::DebugPrintf("[ONVIF_64] SetVSSettings: ability %d quality=%d\n", k, entry.quality);
    // Once per stream, each time with one more stream changed.
    if (allSet) allSet = adapter_->SetVideoSetting(&block_);
  }
  // After the first refused send the remaining streams are not sent, and those already sent are
  // not rolled back.
  return allSet;
}

bool VideoSettingsIPCamCGICmd::GetVSSettings(ONVIF_DEVICE_INDEX& record, VSSettingsGet& settings) {
  BeforeGet(record, settings);
  if (!ReadBlock(record, settings.selector)) return false;
  const int count = std::clamp<int32_t>(block_.streamCount, 0, kVendorMaxStreams);
  settings.streamCount = count;
  for (int k = 0; k < count; ++k) {
    const VendorStreamEntry& entry = block_.streams[k];
    VSStreamBlock& stream = settings.Stream(k);
    stream.codec = HostCodecOf(entry.codec);
    stream.rateControl = CopyRatePair(entry.rateControl, stream, entry);
    // Quality is passed on only for modes 1 and 3; for the others the host's quality fields keep
    // what they held.
    if (stream.rateControl == kRateVariable) {
      stream.quality = entry.quality;
      platform::DebugPrintf("[ONVIF_64] GetVSSettings: vbr%d quality=%d\n", k, entry.quality);
    } else if (stream.rateControl == kRateThird) {
      // The third pair is reported twice, with the quality.
      stream.rc3Quality = stream.rc3QualityCopy = entry.quality;
      stream.rc3BitrateCopy = entry.rc3Bitrate;
      stream.rc3FrameRateCopy = entry.rc3FrameRate;
    }
    stream.gop = entry.gop;
    stream.width = entry.width;
    stream.height = entry.height;
  }
  return true;
}

void VideoSettingsUniviewCGICmd::BeforeSet(ONVIF_DEVICE_INDEX& record, VSSettingsSet& settings) {
  // The model is lowered before the search, so its letter case does not matter. The selector is
  // raised in the caller's own settings, and ReadBlock's shift comes on top: 0 becomes 1 here and
  // 2 with several video source configurations.
  if (ToLower(record.context.deviceInfo.model).find("tms8800") != std::string::npos) ++settings.selector;
}
