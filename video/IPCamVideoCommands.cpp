// The video object's command dispatcher: IVistrelVideo::Extend.
#include <cstring>

#include "core/BrandTags.h"
#include "core/DeviceTexts.h"
#include "core/OnvifDeviceOps.h"
#include "core/host/CommandIds.h"
#include "core/host/ConnectionRecords.h"
#include "platform/Clock.h"
#include "platform/DebugOutput.h"
#include "video/CodecDetailGetter.h"
#include "video/IPCamVideo.h"
#include "webapi/CameraClock.h"
#include "webapi/LapiDeviceRequest.h"

namespace {

// Routes a numbered command with an untyped argument to one of the video object's operations and
// reduces each outcome, exceptions included, to a bool. Extend logs the command, times it and
// calls RunCommand, which picks the operation, casts the argument to that command's record and
// clears a flag for numbers it does not handle. The fish-eye query has its own handler, which
// builds a query from the device context and copies the answer back. The caller must pair a number
// with the right record type, since nothing here can check it.
struct CommandName {
  int32_t id;
  const char* line;  // logged before the work; null logs nothing
};

// The line each command writes first.
constexpr CommandName kCommandNames[] = {
    {CMD_VS_REGET_KEYFRAME, "[ONVIF_64] IPCamVideo: CMD_VS_REGET_KEYFRAME\n"},
    {CMD_VS_REBOOT_DEVICE, "[ONVIF_64] IPCamVideo: CMD_VS_REBOOT_DEVICE\n"},
    {CMD_VS_REBOOT_DEVICE2, "[ONVIF_64] IPCamVideo: CMD_VS_REBOOT_DEVICE\n"},
    {CMD_VS_GET_CAM_EXTRA_ATTRIBUTE, nullptr},
    {CMD_VS_SET_CAM_EXTRA_ATTRIBUTE, "[ONVIF_64] IPCamVideo: CMD_VS_SET_CAM_EXTRA_ATTRIBUTE\n"},
    {CMD_VS_SET_CAM_RES, "[ONVIF_64] IPCamVideo: CMD_VS_SET_CAM_RES\n"},
    {CMD_VS_GET_CAM_RES, "[ONVIF_64] IPCamVideo: CMD_VS_GET_CAM_RES\n"},
    {CMD_VS_SET_TIME_SYNC, "[ONVIF_64] IPCamVideo: CMD_VS_SET_TIME_SYNC\n"},
    {CMD_VS_GET_TIME_SYNC, "[ONVIF_64] IPCamVideo: CMD_VS_GET_TIME_SYNC\n"},
    {CMD_VS_LOAD_DEFAULT, "[ONVIF_64] IPCamVideo: CMD_VS_LOAD_DEFAULT\n"},
    {CMD_VS_GET_FISH_EYES_SETTING, "[ONVIF_64] IPCamVideo: CMD_VS_GET_FISH_EYES_SETTING\n"},
    {CMD_VS_GET_CAM_RES2, "[ONVIF_64] IPCamVideo: CMD_VS_GET_CAM_RES2\n"},
    {CMD_VS_GET_CODEC_DETAIL3, "[ONVIF_64] IPCamVideo: CMD_VS_GET_CODEC_DETAIL3\n"},
    {CMD_VS_GET_ONVIF_PROFILE, "[ONVIF_64] IPCamVideo: CMD_VS_GET_ONVIF_PROFILE\n"},
    {CMD_VS_SET_ONVIF_PROFILE, "[ONVIF_64] IPCamVideo: CMD_VS_SET_ONVIF_PROFILE\n"},
    {CMD_VS_SET_VS_SETTING3, "[ONVIF_64] IPCamVideo: CMD_VS_SET_VS_SETTING3\n"},
    {CMD_VS_GET_VS_SETTING3, "[ONVIF_64] IPCamVideo: CMD_VS_GET_VS_SETTING3\n"},
    {IPCAM_GET_PROFILE_INFO2, "[ONVIF_64] IPCamVideo: IPCAM_GET_PROFILE_INFO2\n"},
    {CMD_VS_REGET_KEYFRAME2, "[ONVIF_64] IPCamVideo: CMD_VS_REGET_KEYFRAME2\n"},
    {CMD_VS_GET_ONVIF_PROFILE_LIST, "[ONVIF_64] IPCamVideo: CMD_VS_GET_ONVIF_PROFILE_LIST\n"},
    {IPCAM_CMD_GET_SNAPHOT_URL, "[ONVIF_64] IPCamVideo: IPCAM_CMD_GET_SNAPHOT_URL\n"},
    {CMD_VS_ENABLE_SUB_STREAM, "[ONVIF_64] IPCamVideo: CMD_VS_ENABLE_SUB_STREAM\n"},
    {CMD_VS_GET_ONVIF_PROFILE2, "[ONVIF_64] IPCamVideo: CMD_VS_GET_ONVIF_PROFILE2\n"},
    {ONVIF_GET_ROTATE, "[ONVIF_64] ONVIF_GET_ROTATE\n"},
    {ONVIF_SET_ROTATE, "[ONVIF_64] ONVIF_GET_ROTATE\n"},
};

// The cast is unchecked: the command number alone tells which Record the pointer refers to. Null
// stays null, so it has to be tested before any dereference.
template <typename Record>
Record* As(void* argument) {
  return static_cast<Record*>(argument);
}

// One byte of the 64 is left for the ending zero, so a 70-character host is cut to its first 63.
constexpr size_t kQueryTextChars = 63;  // the fish-eye query's 64-byte text fields

}  // namespace

// No exception leaves this method. A false result can mean an unknown number, a failed operation
// or a throw, and only the debug output tells them apart.
bool IPCamVideo::Extend(int32_t command, void* argument, int64_t extra) {
  try {
    const uint64_t started = platform::GetTickCount64();
    // The table serves logging only. A new command also needs a case in RunCommand, or it ends as
    // unknown even with a line here.
    for (const auto& name : kCommandNames) {
      if (name.id == command && name.line != nullptr) platform::OutputDebugString(name.line);
    }
    // Starts true and is cleared only by RunCommand's default branch, which keeps a handled
    // command that failed apart from an unknown number.
    bool known = true;
    const bool result = RunCommand(command, argument, extra, known);
    if (!known) {
      platform::DebugPrintf("[ONVIF_64] IPCamVideo Extend:%d function incomplete.\n", command);
      return false;
    }
    // Written for failed commands too. The cast matters because %d reads an int while the tick
    // difference is 64 bits wide.
    platform::DebugPrintf("[ONVIF_64] IPCamVideo::Extend:%d after ,%d\n", command,
                          static_cast<int>(platform::GetTickCount64() - started));
    return result;
  } catch (...) {
    platform::DebugPrintf("[ONVIF_64] IPCamVideo Extend:%d failed\n", command);
    return false;
  }
}

bool IPCamVideo::RunCommand(int32_t command, void* argument, int64_t extra, bool& known) {
  // Worked out before the switch for every command, so a missing record must be tolerated here.
  // Without one, the extra attribute commands take their plain variants.
  const bool ability = record_ != nullptr && EqualsNoCase(record_->BrandTag(), "tarnovale_8");
  switch (command) {
    case CMD_VS_REGET_KEYFRAME:
    case CMD_VS_REGET_KEYFRAME2: return ReGetKeyFrame(0, 0);
    case CMD_VS_REBOOT_DEVICE:
    case CMD_VS_REBOOT_DEVICE2: return record_ != nullptr && OnvifSystemReboot(*record_);
    case CMD_VS_GET_CAM_EXTRA_ATTRIBUTE:
      return ability ? GetCameraAttributeExtraAbility(As<CameraAttributeExtra>(argument))
                     : GetCameraAttributeExtra(As<CameraAttributeExtra>(argument));
    case CMD_VS_SET_CAM_EXTRA_ATTRIBUTE:
      return ability ? SetCameraAttributeExtraAbility(As<CameraAttributeExtra>(argument))
                     : SetCameraAttributeExtra(As<CameraAttributeExtra>(argument));
    case CMD_VS_SET_CAM_RES: return SetCameraRes(As<CamResInfo>(argument));
    case CMD_VS_GET_CAM_RES: return GetCamRes(As<CamResInfo>(argument));
    case CMD_VS_SET_TIME_SYNC:
      // The null test has to come first because the record is passed by dereferencing the
      // argument. Any nonzero return counts as success.
      return argument != nullptr && SetCameraDateTime(record_, *As<TimeSyncInfo>(argument)) != 0;
    // These three answer false but leave known set, so Extend logs their elapsed time instead of
    // reporting an incomplete function.
    case CMD_VS_GET_TIME_SYNC:
    case CMD_VS_GET_ONVIF_PROFILE_LIST:
    case IPCAM_CMD_GET_SNAPHOT_URL: return false;
    case CMD_VS_LOAD_DEFAULT: return record_ != nullptr && OnvifSetSystemFactoryDefault(*record_);
    case CMD_VS_GET_FISH_EYES_SETTING: return FishEyeCommand(argument);
    case CMD_VS_GET_CAM_RES2: return GetCamRes2(As<CamResInfo2>(argument));
    case CMD_VS_GET_CODEC_DETAIL3:
      if (record_ == nullptr || argument == nullptr) return false;
      return CreateCodecDetailGetter(*record_, *As<CodecDetailRecord>(argument))->GetCodecDetail();
    case CMD_VS_GET_ONVIF_PROFILE: return GetOnvifProfile(As<OnvifProfileList>(argument));
    case CMD_VS_SET_ONVIF_PROFILE: return SetOnvifProfile();
    case CMD_VS_SET_VS_SETTING3: return SetVSSettings(As<VSSettingsSet>(argument));
    case CMD_VS_GET_VS_SETTING3: return GetVSSettings(As<VSSettingsGet>(argument));
    case IPCAM_GET_PROFILE_INFO2: return GetIniInfo(As<ProfileInfoBuffer>(argument));
    case CMD_VS_ENABLE_SUB_STREAM: {
      // This command carries its record in extra, as an address stored in an integer, and ignores
      // argument. Zero becomes a null pointer and is refused. The camera comes from that record,
      // so record_ plays no part.
      const auto* record = reinterpret_cast<const EnableSubStreamInfo*>(extra);
      if (record == nullptr || record->camera == nullptr) return false;
      return EnableSubStream(*record->camera, record->value) != 0;
    }
    case CMD_VS_GET_ONVIF_PROFILE2: return GetOnvifProfile2(As<OnvifProfileList2>(argument));
    case ONVIF_GET_ROTATE: return GetOnvifRotate(As<int32_t>(argument));
    case ONVIF_SET_ROTATE: return SetOnvifRotate(As<int32_t>(argument));
    default: known = false; return false;
  }
}

// Once the null checks pass, both query outcomes overwrite the caller's record: success with the
// answer, failure with zeros, so old values are not mistaken for a reading.
bool IPCamVideo::FishEyeCommand(void* argument) {
  if (argument == nullptr || record_ == nullptr) {
    platform::OutputDebugString("[ONVIF_64] IPCamVideo: CMD_VS_GET_FISH_EYES_SETTING ptr is null  Fail!!\n");
    return false;
  }
  const auto& ctx = record_->context;
  FishEyeQuery query;
  // Starting at position 0, substr returns a shorter or empty text whole and does not throw, so
  // only texts over the limit change.
  query.host = ctx.deviceService.host.substr(0, kQueryTextChars);
  query.port = ctx.deviceService.port;
  query.user = ctx.userName.substr(0, kQueryTextChars);
  query.password = ctx.password.substr(0, kQueryTextChars);
  // The query fills this local copy, which keeps a partly filled answer out of the caller's record
  // if the query fails or throws.
  FishEyeInfo result{};
  auto* host = As<FishEyeInfo>(argument);
  if (!GetFishEyeSetting(query, result)) {
    platform::OutputDebugString("[ONVIF_64] IPCamVideo: CMD_VS_GET_FISH_EYES_SETTING FAIL\n");
    *host = FishEyeInfo{};
    return false;
  }
  *host = result;
  platform::OutputDebugString("[ONVIF_64] IPCamVideo: CMD_VS_GET_FISH_EYES_SETTING  Succeeded\n");
  return true;
}
