// The camera's video interface: live stream start, decode and stop through the RTSP client,
// codec extra data and the camera's key-frame request.
#pragma once

#include <atomic>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "core/DeviceRecord.h"
#include "core/host/HostInterfaces.h"
#include "core/host/VideoRecords.h"

class IRTSPClient;
class IPCamCallback;
class TVTCGI;
enum class CGIMaker;

// Where the fish-eye parameter query goes: the camera's ONVIF host and port and its credentials.
struct FishEyeQuery {
  std::string host;      // at most 63 characters
  int port = 0;          // 0: the scheme's default port
  std::string user;      // at most 63 characters
  std::string password;  // at most 63 characters
};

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

  // The video commands (command id, record, extra word); an unknown id answers false.
  bool Extend(int32_t command, void* argument, int64_t extra) override;
  bool GetVideoType(int32_t* codec, int32_t, int64_t) override;
  bool SetVideoType(int32_t codec, int32_t, int64_t) override;
  bool GetStream(bool enable, int32_t, int64_t) override;
  bool GetRawData(bool start, int32_t, int64_t) override;
  bool SetVideoResolution(int64_t, int32_t, int64_t) override;
  bool GetVideoResolution(int32_t* resolution, int32_t, int64_t) override;
  bool SetCameraAttribute(uint64_t packed, int32_t, int64_t) override;
  bool GetCameraAttribute(uint8_t* attributes, int32_t defaults, int64_t) override;
  bool GetVideoStreamSetting(void*, int32_t, int64_t) override;
  bool SetVideoStreamSetting(void*, int32_t, int64_t) override;
  bool ReGetKeyFrame(int64_t, int32_t) override;
  bool SetCodecExtraInfo(int64_t, int32_t skip, int64_t value) override;
  bool GetCodecExtraInfo(int64_t, int32_t skip, int32_t* value) override;

  // IPCAM_GET_PROFILE_INFO2: the stream capability text from the maker's adapter or from ONVIF.
  bool GetIniInfo(ProfileInfoBuffer* info);
  // CMD_VS_SET_VS_SETTING3 / CMD_VS_GET_VS_SETTING3 through the brand's strategies; a successful
  // read is kept for kSettingsCacheMs per channel selector.
  bool SetVSSettings(VSSettingsSet* settings);
  bool GetVSSettings(VSSettingsGet* settings);

  // Profiles, codec details and one stream's summary.
  bool GetOnvifProfile(OnvifProfileList* result);
  bool GetOnvifProfile2(OnvifProfileList2* result);
  bool SetOnvifProfile();
  bool GetOnvifProfileList();
  bool GetCamRes(CamResInfo* info);
  bool GetCamRes2(CamResInfo2* info);
  bool SetCameraRes(const CamResInfo* info);

  // Image attributes by id (CMD_VS_GET/SET_CAM_EXTRA_ATTRIBUTE); the Ability forms for tarnovale_8.
  bool GetCameraAttributeExtra(CameraAttributeExtra* attribute);
  bool SetCameraAttributeExtra(CameraAttributeExtra* attribute);
  bool GetCameraAttributeExtraAbility(CameraAttributeExtra* attribute);
  bool SetCameraAttributeExtraAbility(CameraAttributeExtra* attribute);
  // Fish-eye lens parameters by brand tag; result is written only on success.
  bool GetFishEyeSetting(const FishEyeQuery& query, FishEyeInfo& result);
  // ONVIF rotation: reads the source configurations, or turns the first one's rotation on (degree) or off (null).
  bool GetOnvifRotate(int32_t* degree);
  bool SetOnvifRotate(const int32_t* degree);

  // The fish-eye parameter list of a camera's web interface (GET .../param.cgi?action=list).
  static bool TnvGetFishEyeSettings(const FishEyeQuery& query, FishEyeLens& lens);
  // The view's width, height, centre and radius from that list; false when a key is missing or not a number.
  static bool ParseFishEyeParameters(const std::string& reply, FishEyeLens& lens);
  // The maker's orientation code of a host orientation index (Uniview: the LAPI command id).
  static int32_t OrientationCode(CGIMaker maker, int32_t index);
  // The host orientation index of a LAPI "ImageRotation" value (the inverse of the LAPI codes); -1 for none.
  static int32_t OrientationIndexOfLapiRotation(int32_t rotation);
  // Host attribute byte to a value of the range [minimum, maximum]; signed bytes are centred first.
  static float AttributeToRange(int byteValue, bool isSigned, float minimum, float maximum);

  // Camera index of a media1 profile token: n - 1 for the first "media_profile<n>_<m>" in it, else -1.
  static int32_t CameraIndexOfToken(const std::string& token);

  static constexpr uint64_t kSettingsCacheMs = 5000;  // a stream-settings read answers repeats this long

  // True when the model is listed in section "2WAY_UDP" of "TnvVistrelList.ini".
  static bool IsTwoWayUdpModel(const std::string& model);
  // The "Disable" value of the brand's section in "ONVIF_METADATA.ini": 1, 0, or -1 when unset.
  static int MetadataDisableValue(const std::string& brandTag);

 private:
  void ApplyMetadataSetting();
  bool SetStreamState(bool useMedia2, bool start);
  // SetStreamState on the record's media service; a start or stop that worked sets started.
  bool ChangeStreamState(bool start);
  // true when the client says the camera ended the running stream and the client stopped it
  bool StreamEndedByCamera();
  void SendBrandOptions();
  // One video command; known is false for an id the dispatcher does not have.
  bool RunCommand(int32_t command, void* argument, int64_t extra, bool& known);
  bool FishEyeCommand(void* argument);
  // One stream of the stream settings (read through the kept record when fresh); false past the streams.
  bool ReadStreamSummary(int32_t number, VSStreamBlock& stream);
  // The video sources (when none are known) and the first one's imaging settings.
  bool RefreshImagingSettings();
  // One imaging attribute into its cache record; false when the options do not offer it.
  bool LoadImagingAttribute(int32_t id, CameraAttributeExtra& cached);
  bool LoadImagingAttributes();
  bool LoadAbilitySensors();
  CameraAttributeExtra* CachedAttribute(int32_t id);
  void FillOrientationNamesByTag();
  bool SetOrientationByWeb(CGIMaker maker, int32_t index);
  void ConnectTVTByHost(TVTCGI& tvt) const;
  bool SetOrientationTVT(int32_t index);
  bool SetOrientationMilesight(int32_t index);
  bool SetOrientationAbility(int32_t index);
  bool SetOrientationRaySharp(int32_t index);
  bool SetOrientationUniview(int32_t index);
  // The LAPI rotation status into the orientation cache; false when it could not be read.
  bool GetOrientationUniview();
  // One LAPI command on the first channel of the connect record's camera; result is the request's.
  bool RunLapiOrientationCommand(int32_t command, int32_t& result) const;
  bool AttributeCacheFresh() const;
  // A successful write makes the cached attributes stale, so the next read asks the camera; written
  // is handed back.
  bool AfterAttributeWrite(bool written);

  ONVIF_DEVICE_INDEX* record_;
  IPCamCallback* relay_;
  IRTSPClient* client_;
  std::atomic<int32_t> codecExtra_{0};
  std::timed_mutex codecExtraMutex_;
  std::atomic<bool> started_{false};
  std::atomic<bool> lastRawDataArgument_{false};

  // Image attribute cache: brightness, saturation, contrast, sharpness, orientation, gamma.
  enum AttributeSlot {
    kSlotBrightness,
    kSlotSaturation,
    kSlotContrast,
    kSlotSharpness,
    kSlotOrientation,
    kSlotGamma,
    kSlots
  };
  CameraAttributeExtra attributes_[kSlots]{};
  uint64_t attributesStamp_ = 0;
  bool attributesStamped_ = false;
  uint8_t lastAttributes_[6] = {};
  onvif::ImagingSettings imagingSettings_;
  bool imagingSettingsValid_ = false;

  struct KeptSettings {
    VSSettingsGet settings;
    uint64_t tick;
  };
  std::mutex settingsMutex_;
  std::map<int32_t, KeptSettings> keptSettings_;  // by channel selector
};
