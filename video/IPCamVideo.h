// The camera's video interface: live stream start, decode and stop through the RTSP client,
// codec extra data and the camera's key-frame request.
#pragma once

#include <atomic>
#include <mutex>
#include <string>
#include <vector>

#include "core/DeviceRecord.h"
#include "core/host/HostInterfaces.h"

class IRTSPClient;
class IPCamCallback;

// Chooses the profile to stream: by token, else by index, in the media2 or media1 list.
class ProfileSelector {
 public:
  ProfileSelector(ONVIF_DEVICE_INDEX& record, bool useMedia2);
  // The selected profile's fresh stream URI, or a fallback; empty when there is none.
  std::string GetSelectedProfileUri();

 private:
  // The selected profile of the list; null when the list is empty or the token names none.
  template <typename Profile>
  const Profile* Select(const std::vector<Profile>& list) const;

  ONVIF_DEVICE_INDEX& record_;
  bool useMedia2_;
  bool byToken_ = false;
  bool byIndex_ = false;
  int index_ = 0;
  std::string token_;
};

class IPCamVideo final : public IVistrelVideo {
 public:
  IPCamVideo(IRTSPClient* client, IPCamCallback* relay, ONVIF_DEVICE_INDEX* record);
  ~IPCamVideo() override;

  bool GetVideoType(int32_t* codec, int32_t, int64_t) override;
  bool SetVideoType(int32_t codec, int32_t, int64_t) override;
  bool GetStream(bool enable, int32_t, int64_t) override;
  bool GetRawData(bool start, int32_t, int64_t) override;
  bool SetVideoResolution(int64_t, int32_t, int64_t) override;
  bool GetVideoResolution(int32_t* resolution, int32_t, int64_t) override;
  bool GetVideoStreamSetting(void*, int32_t, int64_t) override;
  bool SetVideoStreamSetting(void*, int32_t, int64_t) override;
  bool ReGetKeyFrame(int64_t, int32_t) override;
  bool SetCodecExtraInfo(int64_t, int32_t skip, int64_t value) override;
  bool GetCodecExtraInfo(int64_t, int32_t skip, int32_t* value) override;

  // True when the model is listed in section "2WAY_UDP" of "TnvVistrelList.ini".
  static bool IsTwoWayUdpModel(const std::string& model);
  // The "Disable" value of the brand's section in "ONVIF_METADATA.ini": 1, 0, or -1 when unset.
  static int MetadataDisableValue(const std::string& brandTag);

 private:
  void ApplyMetadataSetting();
  bool SetStreamState(bool useMedia2, bool start);
  // true when the client says the camera ended the running stream and the client stopped it
  bool StreamEndedByCamera();
  void SendBrandOptions();

  ONVIF_DEVICE_INDEX* record_;
  IPCamCallback* relay_;
  IRTSPClient* client_;
  std::atomic<int32_t> codecExtra_{0};
  std::timed_mutex codecExtraMutex_;
  std::atomic<bool> started_{false};
  std::atomic<bool> lastRawDataArgument_{false};
};
