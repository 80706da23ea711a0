// The video object's stream settings: the capability text and the stream-settings commands.
#include <cstring>

#include "core/BrandTags.h"
#include "core/DeviceTexts.h"
#include "platform/Clock.h"
#include "platform/DebugOutput.h"
#include "video/IPCamVideo.h"
#include "video/StreamCapabilityText.h"
#include "video/VideoSettingsHandlerBase.h"
#include "webapi/CGIAdapter.h"

namespace {

// The Ability web interface is asked once more over HTTPS when its web port fails.
constexpr int kAbilitySecurePort = 443;
// The Uniview channel raised past this value starts over at 0.
constexpr uint32_t kMaxUniviewChannel = 1024;

}  // namespace

bool IPCamVideo::GetIniInfo(ProfileInfoBuffer* info) {
  platform::OutputDebugString("[ONVIF_64] IPCamVideo::GetIniInfo\n");
  if (record_ == nullptr || info == nullptr) return false;
  auto& ctx = record_->context;
  onvif::GetDeviceInformation(ctx);
  const CGIMaker maker = CGIMakerOfBrand(record_->BrandTag());

  ProfileInfoBuffer work{};
  work.buffer = info->buffer;
  work.bufferSize = info->bufferSize;
  bool ok = false;
  if (maker == CGIMaker::None) {
    ok = BuildOnvifCapabilityText(*record_, &work);
    info->neededSize = work.neededSize;
  } else {
    if (CGIMakerUsesCameraNumber(maker)) work.channel = record_->CameraNumber();
    const int port = CGIMakerUsesWebPort(maker) ? record_->connectInfo.webPort : record_->connectInfo.onvifPort;
    const std::string host = ctx.deviceService.host;
    CGIAdapterPtr adapter = CreateCGIAdapter(maker);
    if (!adapter) {
      platform::DebugPrintf("[ONVIF_64] IPCamVideo::GetIniInfo: the %s web interface is not available\n",
                            CGIMakerName(maker));
      return false;
    }
    if (maker == CGIMaker::Uniview) {
      if (ctx.videoSources.empty()) onvif::GetVideoSources(ctx);
      if (ctx.videoSources.size() > 1) info->channel = info->channel > kMaxUniviewChannel ? 0 : info->channel + 1;
    }
    adapter->SetConnection(host, port, ctx.userName, ctx.password);
    ok = adapter->GetProfileInfo(&work);
    if (!ok && maker == CGIMaker::Ability) {
      CGIAdapterPtr secure = CreateCGIAdapter(maker);
      secure->SetConnection(host, kAbilitySecurePort, ctx.userName, ctx.password);
      ok = secure->GetProfileInfo(&work);
    }
    if (!ok) return false;
    info->neededSize = work.neededSize;
  }
  // The text stands in the host's buffer only when it fits with its ending zero.
  return ok && work.neededSize > 0 && info->buffer != nullptr && info->bufferSize >= work.neededSize;
}

bool IPCamVideo::SetVSSettings(VSSettingsSet* settings) {
  platform::OutputDebugString("[ONVIF_64] IPCamVideo: SetVSSettings\n");
  if (record_ == nullptr || settings == nullptr) return false;
  // Codec values above this are not stream settings: nothing to change.
  constexpr int32_t kMaxStreamCodec = 36;
  if (settings->Stream(0).codec > kMaxStreamCodec) return true;
  const bool ok = MakeVideoSettingsHandler(*record_, true)->SetVSSettings(*record_, *settings);
  // What was kept no longer describes the camera.
  std::lock_guard lock(settingsMutex_);
  keptSettings_.clear();
  return ok;
}

bool IPCamVideo::GetVSSettings(VSSettingsGet* settings) {
  if (record_ != nullptr) onvif::GetDeviceInformation(record_->context);
  platform::DebugPrintf("[ONVIF_64] IPCamVideo: GetVSSettings: Start at %llu\n",
                        static_cast<unsigned long long>(platform::GetTickCount64()));
  if (record_ == nullptr || settings == nullptr) return false;
  if (!onvif::GetSystemDateAndTime(record_->context)) return false;
  const int32_t selector = settings->selector;
  {
    std::lock_guard lock(settingsMutex_);
    const auto kept = keptSettings_.find(selector);
    if (kept != keptSettings_.end() && platform::GetTickCount64() - kept->second.tick < kSettingsCacheMs) {
      *settings = kept->second.settings;
      platform::OutputDebugString("[ONVIF_64] GetVSSettings < 5000\n");
      return true;
    }
  }
  const uint64_t tick = platform::GetTickCount64();
  VSSettingsGet work = *settings;
  const bool ok = MakeVideoSettingsHandler(*record_, false)->GetVSSettings(*record_, work);
  platform::DebugPrintf("[ONVIF_64] IPCamVideo: GetVSSettings: Finish at %llu\n",
                        static_cast<unsigned long long>(platform::GetTickCount64()));
  *settings = work;
  // Only a successful read answers the repeats.
  if (ok) {
    std::lock_guard lock(settingsMutex_);
    keptSettings_[selector] = {work, tick};
  }
  return ok;
}
