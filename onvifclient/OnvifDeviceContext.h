// The per-camera state of the ONVIF client library: what the plug-in writes (address, credentials,
// subscription time, WS-Security flag) and what the library fills from the camera's replies.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "httpauth/DigestAuth.h"
#include "onvifclient/OnvifRecords.h"

namespace onvif {

class RequestCanceller;
std::shared_ptr<RequestCanceller> NewRequestCanceller();  // one per context
class ConnectionPool;
std::shared_ptr<ConnectionPool> NewConnectionPool();  // one per context

// The HTTP authentication a request starts with; remembered from what the camera accepted so that
// later requests need no challenge round trip.
enum class HttpAuth {
  None = 0,    // no Authorization header
  Digest = 1,  // a Digest answer to the context's stored challenge (digestOffer)
  Basic = 2,   // Basic, only for a camera whose challenge offered Basic alone
};

struct OnvifDeviceContext {
  // ---- written by the plug-in (see SetDeviceServiceAddress) ----
  ServiceAddress deviceService;     // secure for port 443, host at most 127 characters, "/onvif/device_service"
  std::string userName;             // at most 63 characters
  std::string password;             // at most 63 characters; never logged
  int subscriptionTimeSeconds = 0;  // InitialTerminationTime of pull-point subscriptions
  bool wsSecurity = false;          // put a WS-Security UsernameToken into every request

  // ---- filled by the library ----
  Capabilities capabilities;
  bool capabilitiesKnown = false;
  // The announced media2 address took no request (refused, 404, 405) and the media address answered
  // in its place: media2 requests go to the media address from then on.
  bool media2AtMediaAddress = false;
  std::int64_t clockOffsetSeconds = 0;  // camera UTC minus local UTC, learnt by GetSystemDateAndTime
  SystemDateAndTime cameraTime;
  DeviceInformation deviceInfo;

  std::vector<MediaProfile> profiles;                         // media1 GetProfiles (+ stream URIs)
  std::vector<Media2Profile> media2Profiles;                  // tr2 GetProfiles (+ stream URIs)
  std::vector<VideoSource> videoSources;                      // media1 GetVideoSources
  std::vector<VideoSourceConfig> videoSourceConfigs;          // media1 GetVideoSourceConfigurations
  std::vector<VideoSourceConfig> media2VideoSourceConfigs;    // tr2 GetVideoSourceConfigurations
  std::vector<VideoEncoderConfig> videoEncoderConfigs;        // media1 GetVideoEncoderConfigurations
  std::vector<VideoEncoderConfig> media2VideoEncoderConfigs;  // tr2 GetVideoEncoderConfigurations
  std::vector<AudioEncoderConfig> audioEncoderConfigs;        // media1 GetAudioEncoderConfigurations
  std::vector<AnalyticsConfig> analyticsConfigs;              // media1 GetVideoAnalyticsConfigurations
  std::vector<VideoEncoderOptions> media2EncoderOptions;      // tr2 GetVideoEncoderConfigurationOptions
  std::vector<NetworkInterface> networkInterfaces;            // GetNetworkInterfaces
  HostnameInformation hostname;                               // GetHostname
  std::vector<PtzNode> ptzNodes;                              // PTZ GetNodes

  int lastError = kErrNone;                          // kErr* of the last request
  bool authorizationFailed = false;                  // the last operation ended refused after every retry
  std::string faultCode, faultSubcode, faultReason;  // texts of the last SOAP fault (empty otherwise)
  int lastHttpStatus = 0;                            // HTTP status of the last reply (0 without one)
  HttpAuth httpAuth = HttpAuth::None;
  webapi::DigestOffer digestOffer;     // the camera's last Digest challenge (empty nonce: none yet)
  std::uint32_t digestNonceCount = 0;  // answers given to digestOffer's nonce; each request takes the next
  bool tokenRequired = false;          // the camera refused a request for want of a UsernameToken

  SubscriptionState events;  // pull-point subscription state

  // Ends the requests in flight on this context (CancelPendingRequests). Copies of a context share it.
  std::shared_ptr<RequestCanceller> canceller = NewRequestCanceller();
  // The camera's idle keep-alive connections, reused by its next requests. Copies of a context share it.
  std::shared_ptr<ConnectionPool> connections = NewConnectionPool();
  // Guards the fields above while the library copies its inputs or stores a result (never held
  // across a request). Plug-in code reading lists that another thread may refresh takes it too
  // (LockContext). Copies of a context share it.
  std::shared_ptr<std::mutex> fieldsMutex = std::make_shared<std::mutex>();
};

}  // namespace onvif
