#include "core/OnvifDeviceOps.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <ctime>

#include "core/BrandTags.h"
#include "platform/DebugOutput.h"

namespace {

// Subscription time used when the context holds a negative one, in seconds.
constexpr int kFallbackSubscriptionSeconds = 20;

// Runs a step once more after logging "[ONVIF_64] <name> second: <index>" when it fails.
template <typename Step>
bool WithOneRetry(const ONVIF_DEVICE_INDEX& record, const char* name, const char* lineEnd, Step step) {
  // The step runs at most twice. The line is written between the two runs, so in the log it shows
  // that the first try failed, not how the second ended.
  if (step()) return true;
  platform::DebugPrintf("[ONVIF_64] %s second: %d%s", name, record.index.load(), lineEnd);
  return step();
}

}  // namespace

bool CameraUnreachable(const onvif::OnvifDeviceContext& context) {
  return context.lastError == onvif::kErrNoConnection || context.lastError == onvif::kErrNoReply;
}

bool AnsweredWithFault(const onvif::OnvifDeviceContext& context) {
  // A refusal counts only if at least one of the three fault texts is filled; one that came
  // without any of them gives false.
  return context.lastError == onvif::kErrRefused &&
         !(context.faultCode.empty() && context.faultSubcode.empty() && context.faultReason.empty());
}

bool GetMediaInfo(ONVIF_DEVICE_INDEX& record) {
  auto& ctx = record.context;
  // The clock query needs no login: when even it finds no camera that answers, every further
  // request would only wait out its own time limit.
  if (!onvif::GetSystemDateAndTime(ctx) && CameraUnreachable(ctx)) return false;
  // The results of the media1 steps are dropped on purpose of the flow: a camera that fails one of
  // them is still asked for the rest, and only the media2 steps below decide the return value.
  WithOneRetry(record, "GetCapabilities", "", [&] { return onvif::GetCapabilities(ctx); });
  onvif::GetServices(ctx);
  WithOneRetry(record, "GetProfiles", "", [&] { return onvif::GetProfiles(ctx); });
  WithOneRetry(record, "GetStreamUris", "", [&] { return onvif::GetStreamUris(ctx, onvif::kTransportRtspTcp); });
  OnvifGetVideoAnalyticsConfigurations(record);
  // False from here on means only that media2 is not usable; the media1 lists may well have been
  // filled.
  if (!ctx.capabilities.hasMedia2) return false;
  if (!WithOneRetry(record, "tr2_GetProfiles", "", [&] { return onvif::tr2_GetProfiles(ctx); })) return false;
  if (ctx.media2Profiles.empty()) return false;
  // Missing stream URIs do not change the answer, since the media2 profiles are already there.
  WithOneRetry(record, "tr2_GetStreamUris", "", [&] { return onvif::tr2_GetStreamUris(ctx, "RtspUnicast"); });
  return true;
}

int ToHostQuality(float onvifQuality) {
  // Level L stands for 11 - 2L: the nearest level is (11 - q) / 2 rounded, halves toward the lower
  // (better) level, which is ceil((10 - q) / 2).
  const float level = std::ceil((10.0f - onvifQuality) / 2.0f);
  if (!(level >= kBestHostQuality)) return kBestHostQuality;  // also a quality that is not a number
  if (level >= kLeastHostQuality) return kLeastHostQuality;
  return static_cast<int>(level);
}

bool GetCameraTime(ONVIF_DEVICE_INDEX& record, TimeSyncInfo* info) {
  if (info == nullptr) return false;
  auto& ctx = record.context;
  // Only a camera that answered gives its time: whatever the failure (no reply, a reply that is no
  // SOAP or cannot be read, a cancelled request), the host's record is left alone.
  if (!onvif::GetSystemDateAndTime(ctx)) return false;
  const auto& utc = ctx.cameraTime.utc;
  info->time.year = static_cast<uint16_t>(utc.year);
  info->time.month = static_cast<uint16_t>(utc.month);
  info->time.day = static_cast<uint16_t>(utc.day);
  info->time.hour = static_cast<uint16_t>(utc.hour);
  info->time.minute = static_cast<uint16_t>(utc.minute);
  info->time.second = static_cast<uint16_t>(utc.second);
  return true;
}

// The media2 flag picks the service and the size of the list in the context is the count. A
// successful answer with no configurations also gives 0, so 0 alone does not prove a failure.
int32_t GetVideoSourceNum(ONVIF_DEVICE_INDEX& record) {
  auto& ctx = record.context;
  if (record.media2InUse) {
    if (!onvif::tr2_GetVideoSourceConfigurations(ctx)) return 0;
    const auto count = static_cast<int32_t>(ctx.media2VideoSourceConfigs.size());
    platform::DebugPrintf("[ONVIF_64] GetVideoSrcCfg2: video_src_num = %d\n", count);
    return count;
  }
  if (!onvif::GetVideoSourceConfigurations(ctx)) return 0;
  const auto count = static_cast<int32_t>(ctx.videoSourceConfigs.size());
  platform::DebugPrintf("[ONVIF_64] GetVideoSrcCfg: video_src_num = %d", count);
  return count;
}

bool CheckAudioSupport(ONVIF_DEVICE_INDEX& record) {
  if (record.media2InUse) {
    std::vector<onvif::AudioOutput> outputs;
    // With media2 at least one output must be listed, whereas the media1 branch below is content
    // with a successful request and does not look at the list.
    return onvif::GetAudioOutputs(record.context, outputs) && !outputs.empty();
  }
  return onvif::GetAudioEncoderConfigurations(record.context);
}

bool OnvifGetNetworkInterfaces(ONVIF_DEVICE_INDEX& record) {
  if (!onvif::GetNetworkInterfaces(record.context)) return false;
  const auto& interfaces = record.context.networkInterfaces;
  // Interfaces beyond the record's room are skipped. Slots beyond the camera's count are not
  // touched: with one interface only slot 0 is rewritten.
  for (size_t i = 0; i < interfaces.size() && i < kMaxHardwareAddresses; ++i) {
    // At most 31 characters of each address text.
    const std::string text = interfaces[i].hwAddress.substr(0, 31);
    std::snprintf(record.hardwareAddressTexts[i], kHardwareAddressTextSize, "%s", text.c_str());
  }
  return true;
}

bool OnvifGetHostname(ONVIF_DEVICE_INDEX& record) {
  if (!onvif::GetHostname(record.context)) return false;
  // Reached only on success, so a failed query keeps the earlier name.
  record.hostName = record.context.hostname.name;
  return true;
}

bool OnvifGetNetworkProtocols(ONVIF_DEVICE_INDEX& record, std::vector<onvif::NetworkProtocol>& out) {
  return onvif::GetNetworkProtocols(record.context, out);
}

bool OnvifGetNetworkDefaultGateway(ONVIF_DEVICE_INDEX& record, std::string& out) {
  onvif::NetworkGateway gateway;
  if (!onvif::GetNetworkDefaultGateway(record.context, gateway) || gateway.ipv4.empty()) return false;
  out = gateway.ipv4.front().substr(0, kGatewayTextChars);
  return true;
}

bool OnvifGetDNS(ONVIF_DEVICE_INDEX& record, onvif::DnsInformation& out) { return onvif::GetDNS(record.context, out); }

bool OnvifGetRelayOutputs(ONVIF_DEVICE_INDEX& record) {
  std::vector<onvif::RelayOutput> outputs;
  const bool ok = onvif::GetRelayOutputs(record.context, outputs);
  // A failure empties the list instead of keeping old tokens, which makes OnvifSetRelayOutputState
  // ask the camera again next time.
  record.relayOutputs = ok ? std::move(outputs) : std::vector<onvif::RelayOutput>{};
  return ok;
}

bool OnvifSetRelayOutputState(ONVIF_DEVICE_INDEX& record, bool active) {
  // The list is fetched only when empty; later calls reuse the stored token. The first relay
  // output is the only one switched.
  if (record.relayOutputs.empty()) OnvifGetRelayOutputs(record);
  if (record.relayOutputs.empty()) return false;
  return onvif::SetRelayOutputState(record.context, {record.relayOutputs.front().token, active});
}

bool OnvifGetDigitalInputs(ONVIF_DEVICE_INDEX& record) {
  std::vector<onvif::DigitalInput> inputs;
  const bool ok = onvif::GetDigitalInputs(record.context, inputs);
  record.inputCount = ok ? static_cast<int32_t>(inputs.size()) : 0;
  return ok;
}

bool OnvifSystemReboot(ONVIF_DEVICE_INDEX& record) { return onvif::SystemReboot(record.context); }

bool OnvifSetSystemFactoryDefault(ONVIF_DEVICE_INDEX& record) {
  return onvif::SetSystemFactoryDefault(record.context, false);
}

bool OnvifGetImagingOptions(ONVIF_DEVICE_INDEX& record) {
  auto& ctx = record.context;
  if (ctx.videoSources.empty()) return false;
  return onvif::GetImagingOptions(ctx, ctx.videoSources.front().token, record.imagingOptions);
}

bool OnvifGetVideoAnalyticsConfigurations(ONVIF_DEVICE_INDEX& record) {
  // Cleared before the request so that entries of an earlier refresh cannot outlive a failed one.
  record.context.analyticsConfigs.clear();
  return onvif::GetVideoAnalyticsConfigurations(record.context);
}

bool OnvifGetAudioOutputs(ONVIF_DEVICE_INDEX& record, std::vector<onvif::AudioOutput>* out) {
  std::vector<onvif::AudioOutput> outputs;
  if (!onvif::GetAudioOutputs(record.context, outputs)) return false;
  // Without a place for the list the result answers whether there are outputs at all; with one, an
  // empty list is also a success.
  if (out == nullptr) return !outputs.empty();
  *out = std::move(outputs);
  return true;
}

bool OnvifGetVideoEncoderConfigurations2(ONVIF_DEVICE_INDEX& record) {
  auto& ctx = record.context;
  if (!onvif::tr2_GetVideoEncoderConfigurations(ctx)) return false;
  // Paired by position, without comparing tokens: the first configuration goes into the first
  // profile, and the other profiles keep theirs.
  if (!ctx.media2VideoEncoderConfigs.empty() && !ctx.media2Profiles.empty()) {
    ctx.media2Profiles.front().videoEncoder = ctx.media2VideoEncoderConfigs.front();
  }
  return true;
}

bool OnvifGetProfiles2(onvif::OnvifDeviceContext& ctx, const char* type) {
  if (ctx.profiles.empty()) return false;
  // The ONVIF configuration enumeration spells every kind in mixed case ("All", "VideoSource").
  const std::string kind = type != nullptr ? type : "All";
  // The answer lands in a local list first. For kinds other than "VideoSource" it is then dropped,
  // and only the success of the request is reported.
  std::vector<onvif::Media2Profile> fresh;
  if (!onvif::tr2_GetProfilesInto(ctx, {kind}, ctx.profiles.front().token, fresh)) return false;
  if (EqualsNoCase(kind, "VideoSource")) {
    // Locked only once the answer is in, so this function does not hold the lock while waiting for
    // the camera.
    auto lock = onvif::LockContext(ctx);
    // Profiles are matched by index up to the shorter list: with 3 fresh and 2 stored ones, only 0
    // and 1 are updated. A fresh profile without a source leaves the stored source alone.
    for (size_t i = 0; i < fresh.size() && i < ctx.media2Profiles.size(); ++i) {
      if (fresh[i].videoSource) ctx.media2Profiles[i].videoSource = fresh[i].videoSource;
    }
  }
  return true;
}

bool OnvifGetVideoEncoderConfigurationOptions(ONVIF_DEVICE_INDEX& record,
                                              std::vector<onvif::VideoEncoderOptions>* out) {
  auto& ctx = record.context;
  if (ctx.profiles.empty() || ctx.videoEncoderConfigs.empty()) return false;
  std::vector<onvif::VideoEncoderOptions> options;
  if (!onvif::GetVideoEncoderConfigurationOptions(ctx, ctx.videoEncoderConfigs.front().token,
                                                  ctx.profiles.front().token, options))
    return false;
  if (out != nullptr) *out = std::move(options);
  return true;
}

bool OnvifGetVideoEncoderConfigurationOptionsByToken(ONVIF_DEVICE_INDEX& record, const std::string& token,
                                                     std::vector<onvif::VideoEncoderOptions>* out) {
  constexpr size_t kTokenChars = 99;  // the token field the request is built from
  std::vector<onvif::VideoEncoderOptions> options;
  // The configuration token is left empty here, and a token of 120 characters is sent as its first
  // 99.
  if (!onvif::GetVideoEncoderConfigurationOptions(record.context, {}, token.substr(0, kTokenChars), options))
    return false;
  if (out != nullptr) *out = std::move(options);
  return true;
}

bool OnvifGetVideoEncoderConfigurationOptions2(ONVIF_DEVICE_INDEX& record) {
  auto& ctx = record.context;
  if (ctx.media2Profiles.empty()) return false;
  return onvif::tr2_GetVideoEncoderConfigurationOptions(ctx, {}, ctx.media2Profiles.front().token);
}

bool OnvifSetVideoEncoderConfiguration(ONVIF_DEVICE_INDEX& record, const onvif::VideoEncoderConfig& config) {
  return onvif::SetVideoEncoderConfiguration(record.context, {config, true});
}

bool OnvifSetVideoEncoderConfiguration2(ONVIF_DEVICE_INDEX& record, const onvif::VideoEncoderConfig& config) {
  return onvif::tr2_SetVideoEncoderConfiguration(record.context, config);
}

bool OnvifSetImagingSettings(ONVIF_DEVICE_INDEX& record, const onvif::SetImagingSettingsRequest& request) {
  return onvif::SetImagingSettings(record.context, request);
}

bool OnvifGetPTZConfigurationOptions(ONVIF_DEVICE_INDEX& record, onvif::PtzConfigurationOptions& out) {
  auto& ctx = record.context;
  // A profile need not have a PTZ configuration, so its presence is checked before its token is
  // read.
  if (ctx.profiles.empty() || !ctx.profiles.front().ptz) return false;
  return onvif::GetConfigurationOptions(ctx, ctx.profiles.front().ptz->token, out);
}

// Works on a single time point, so carries over hours, days, months and leap years come from the
// calendar types: 2024-02-28 23:30 plus 60 minutes gives 2024-02-29 00:30 with dayOfWeek 4. The
// input's own dayOfWeek is ignored.
HostSystemTime AddMinutesToSystemTime(const HostSystemTime& time, int64_t minutes) {
  using namespace std::chrono;
  const year_month_day date{year{time.year}, month{time.month}, day{time.day}};
  if (!date.ok() || time.hour > 23 || time.minute > 59 || time.second > 59 || time.milliseconds > 999) return {};
  const auto moved = sys_days{date} + hours{time.hour} + std::chrono::minutes{time.minute} + seconds{time.second} +
                     milliseconds{time.milliseconds} + std::chrono::minutes{minutes};
  // Rounding down, not towards zero, keeps the rest within 0 to 24 hours before 1970 too:
  // 1969-12-31 23:00 is -1 hour, which floors to day -1 and leaves 23:00.
  const auto movedDay = floor<days>(moved);
  const year_month_day movedDate{movedDay};
  // The file-time calendar the host uses runs from 1601 to 30827.
  constexpr int kFirstYear = 1601;
  constexpr int kLastYear = 30827;
  if (static_cast<int>(movedDate.year()) < kFirstYear || static_cast<int>(movedDate.year()) > kLastYear) return {};
  const hh_mm_ss clock{duration_cast<milliseconds>(moved - movedDay)};
  HostSystemTime out{};
  out.year = static_cast<uint16_t>(static_cast<int>(movedDate.year()));
  out.month = static_cast<uint16_t>(static_cast<unsigned>(movedDate.month()));
  // Counts from 0 for Sunday to 6 for Saturday.
  out.dayOfWeek = static_cast<uint16_t>(weekday{movedDay}.c_encoding());
  out.day = static_cast<uint16_t>(static_cast<unsigned>(movedDate.day()));
  out.hour = static_cast<uint16_t>(clock.hours().count());
  out.minute = static_cast<uint16_t>(clock.minutes().count());
  out.second = static_cast<uint16_t>(clock.seconds().count());
  out.milliseconds = static_cast<uint16_t>(clock.subseconds().count());
  return out;
}

bool OnvifSetSynchronizationPoint(ONVIF_DEVICE_INDEX& record) {
  auto& ctx = record.context;
  // The result is not needed, as the check on the list decides. The media2 variant below does not
  // fetch and fails on an empty list.
  if (ctx.profiles.empty()) onvif::GetProfiles(ctx);
  if (ctx.profiles.empty()) return false;
  return onvif::SetSynchronizationPoint(ctx, ctx.profiles.front().token);
}

bool OnvifSetSynchronizationPoint2(ONVIF_DEVICE_INDEX& record) {
  auto& ctx = record.context;
  if (ctx.media2Profiles.empty()) return false;
  return onvif::tr2_SetSynchronizationPoint(ctx, ctx.media2Profiles.front().token);
}

bool OnvifGetAudioDecoderConfigurationOptions(ONVIF_DEVICE_INDEX& record) {
  return onvif::GetAudioDecoderConfigurationOptions(record.context);
}

bool OnvifGetAudioDecoderConfigurationOptions2(ONVIF_DEVICE_INDEX& record) {
  return onvif::tr2_GetAudioDecoderConfigurationOptions(record.context);
}

bool OnvifCreatePullPointSubscription(onvif::OnvifDeviceContext& context) {
  // The fallback is stored, so later calls see it too: -1 becomes 20, the tries ask for 20 and
  // then 0, and the context still holds 20 afterwards. A time of 0 is not replaced.
  if (context.subscriptionTimeSeconds < 0) context.subscriptionTimeSeconds = kFallbackSubscriptionSeconds;
  if (onvif::CreatePullPointSubscription(context, context.subscriptionTimeSeconds)) return true;
  return onvif::CreatePullPointSubscription(context, 0);
}
