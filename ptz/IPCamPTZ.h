// The camera's PTZ interface as the host sees it: whether the camera has a PTZ head and which PTZ
// protocol name the host should use, and the host's PTZ actions by code, by command packet and
// by direction.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include "core/DeviceRecord.h"
#include "core/host/HostInterfaces.h"
#include "core/host/PtzRecords.h"
#include "httpauth/HttpEncoding.h"
#include "onvifclient/OnvifRecords.h"
#include "ptz/PtzContextReads.h"
#include "webapi/HttpSettings.h"
#include "webapi/RawHttpClient.h"

class IRTSPClient;
class IPCamCallback;
class IPCamPTZController;

class IPCamPTZ final : public IVistrelPTZ {
 public:
  static constexpr int32_t kDirectionStop = 24;     // MoveByDirection code that stops pan and tilt
  static constexpr int32_t kDirectionSteps = 24;    // MoveByDirection speeds run up to 24 (full velocity)
  static constexpr uint16_t kCgiCommandCount = 48;  // vendor CGI requests, index 1 to 48
  // Firmware numbers above this one (read unsigned, so an unknown firmware counts as above) take the
  // vendor CGI through the HTTP client; the rest as a plain request over a socket.
  static constexpr uint32_t kPlainCgiLastFirmware = 105220100;
  static constexpr size_t kCgiReplyBytes = 4096;  // reply buffer of the plain request

  IPCamPTZ(IRTSPClient* client, IPCamCallback* relay, ONVIF_DEVICE_INDEX* record);
  ~IPCamPTZ() override;

  bool GetPTZInfo(void* domeInfo) override;
  bool SetPTZAction(int32_t channel, const uint8_t* packet, int32_t kind, void* data) override;
  bool SetPTZActionBySpeed(int32_t speed, int32_t action, int32_t, int32_t, int32_t, int32_t channel) override;
  bool SetPTZAction(int32_t channel, int32_t action, int32_t speed, void* data) override;

  // ContinuousMove along a direction code (0 to 26) with pan, tilt and zoom speeds; code 24 stops.
  bool MoveByDirection(int32_t code, int32_t pan, int32_t tilt, int32_t zoom);
  // The firmware number taken when this object was made.
  int32_t GetFirmwareVersionNumber() const { return firmwareNumber_; }
  // One of the 48 vendor CGI requests (index 1 to 48) over the transport the firmware number selects;
  // true when the camera accepted it. The plain request's reply goes into reply.
  bool SendCGICommand(uint16_t index, std::string& reply);
  // Limits of the vendor CGI requests (socket time-out when the connect record gives none, the HTTP
  // client's connect and total time-outs).
  void SetCgiSettings(const webapi::HttpSettings& settings);

  // The path of a vendor CGI request; empty for an index outside 1 to 48.
  static std::string CgiCommandPath(uint16_t index);
  // True when this firmware number sends the vendor CGI through the HTTP client.
  static bool CgiUsesHttpClient(int32_t firmwareNumber);

  // "V%d_%d_%d_%d" of a FirmwareVersion text as a·1000000 + (b-2000)·10000 + c·100 + d (32-bit).
  static int32_t FirmwareVersionNumber(std::string_view firmwareVersion);
  // The "Name" of the model's section in "ONVIF_Extra.ini" (at most 31 characters); false for none.
  static bool GetExtraDomeName(const std::string& model, char (&name)[kDomeProtocolNameSize]);
  // The speed the controller receives for a code-form action of a camera with this model.
  static int32_t AdjustedSpeed(std::string_view model, int32_t code, int32_t speed);
  // The velocities MoveByDirection sends for a code (code 24 is a stop and sends none).
  static onvif::PtzVector DirectionVelocity(int32_t code, int32_t pan, int32_t tilt, int32_t zoom,
                                            const VelocityBounds& bounds, std::string_view model);
  // The PTZ protocol name for the host (GetPTZInfo step 3).
  std::string ChooseProtocolName();

 private:
  bool SendCgiOverHttpClient(uint16_t index, const std::string& path);
  bool SendCgiPlain(uint16_t index, const std::string& path, std::string& reply);

  webapi::HttpSettings cgiSettings_;
  webapi::RawHttpClient rawHttp_{cgiSettings_};
  int socket_ = webapi::kNoSocket;  // the plain request's socket, open until the next request or the end
  // Alphabet of the Basic credentials of the plain request.
  std::string_view base64Alphabet_ = webapi::kBase64StandardAlphabet;
  ONVIF_DEVICE_INDEX* record_;
  IPCamCallback* relay_;
  const ConnectInfo* connectInfo_;
  std::unique_ptr<IPCamPTZController> controller_;
  std::mutex cgiMutex_;  // one vendor CGI request at a time; guards the socket
  int32_t firmwareNumber_ = 0;
};

// The folder of the PTZ settings files: "PTZSetup_new" in the host program's folder.
std::string PtzSetupFolder();
// True when the marker file "ONVIF_ATRACKING.ini" of that folder can be opened for reading.
bool AutoTrackingMarkerPresent();
