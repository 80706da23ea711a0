// The ONVIF client library: process start/stop, the context's life and one call per ONVIF operation.
// Every operation takes the context first, answers true on success and leaves the result code in
// ctx.lastError (kErr*), the fault texts in ctx.fault*, and ctx.authorizationFailed when every
// authentication form was refused. No operation throws.
#pragma once

#include <mutex>
#include <string>
#include <vector>

#include "onvifclient/ClientSettings.h"
#include "onvifclient/OnvifDeviceContext.h"
#include "onvifclient/OnvifRecords.h"

namespace onvif {

// ---- process ----
bool Startup();   // curl global init and the notification listener on TCP 30100 (bind failure is logged, not fatal)
void Shutdown();  // stops the listener promptly, joins it, curl global cleanup

// ---- context ----
// Writes the device service address the way the plug-in's connect path does (secure = port 443).
void SetDeviceServiceAddress(OnvifDeviceContext& ctx, const std::string& host, int port, const std::string& userName,
                             const std::string& password);
// Holds the context's field lock: the library takes it only to copy inputs and store results, never
// across a request, so plug-in code may hold it briefly while it reads lists another thread refreshes.
std::unique_lock<std::mutex> LockContext(const OnvifDeviceContext& ctx);
void ReleaseContext(OnvifDeviceContext& ctx);         // Unsubscribe when subscribed, then empty every list
void CancelPendingRequests(OnvifDeviceContext& ctx);  // ends requests in flight on ctx within ~100 ms (kErrCancelled)
// While blocked, requests on ctx end at once with kErrCancelled and those in flight are ended; a
// stopping pull thread is blocked so a request begun after its last stop check cannot hold it.
// ReleaseContext lifts a block before its Unsubscribe.
void BlockRequests(OnvifDeviceContext& ctx, bool blocked);

// ---- device service (results stored in the context) ----
bool GetSystemDateAndTime(OnvifDeviceContext& ctx);  // ctx.cameraTime, ctx.clockOffsetSeconds
bool SetSystemDateAndTime(OnvifDeviceContext& ctx, const SetSystemDateAndTimeRequest& request);
bool GetCapabilities(OnvifDeviceContext& ctx);       // Category All -> ctx.capabilities
bool GetServices(OnvifDeviceContext& ctx);           // ctx.capabilities addresses, media2 flag
bool GetDeviceInformation(OnvifDeviceContext& ctx);  // ctx.deviceInfo
bool GetNetworkInterfaces(OnvifDeviceContext& ctx);  // ctx.networkInterfaces
bool GetHostname(OnvifDeviceContext& ctx);           // ctx.hostname
bool GetDNS(OnvifDeviceContext& ctx, DnsInformation& out);
bool GetNetworkProtocols(OnvifDeviceContext& ctx, std::vector<NetworkProtocol>& out);
bool GetNetworkDefaultGateway(OnvifDeviceContext& ctx, NetworkGateway& out);
bool GetRelayOutputs(OnvifDeviceContext& ctx, std::vector<RelayOutput>& out);
bool SetRelayOutputState(OnvifDeviceContext& ctx, const SetRelayOutputStateRequest& request);
bool SetRelayOutputSettings(OnvifDeviceContext& ctx, const SetRelayOutputSettingsRequest& request);
bool GetUsers(OnvifDeviceContext& ctx, std::vector<OnvifUser>& out);  // names and levels (no passwords)
bool CreateUsers(OnvifDeviceContext& ctx, const std::vector<OnvifUser>& users);
bool DeleteUsers(OnvifDeviceContext& ctx, const std::vector<std::string>& names);
bool SetUser(OnvifDeviceContext& ctx, const std::vector<OnvifUser>& users);
bool SetNetworkInterfaces(OnvifDeviceContext& ctx, const SetNetworkInterfaceRequest& request);
bool SetScopes(OnvifDeviceContext& ctx, const std::vector<std::string>& scopes);
bool SystemReboot(OnvifDeviceContext& ctx, std::string* message = nullptr);
bool SetSystemFactoryDefault(OnvifDeviceContext& ctx, bool hard);
// StartFirmwareUpgrade, then the file POSTed to the camera's upload URI (60 s limit).
bool UpgradeFirmware(OnvifDeviceContext& ctx, const std::string& filePath);
bool StartFirmwareUpgrade(OnvifDeviceContext& ctx, FirmwareUpgradeInfo& out);  // the request alone
// ---- device I/O service ----
bool GetDigitalInputs(OnvifDeviceContext& ctx, std::vector<DigitalInput>& out);

// ---- media1 ----
bool GetProfiles(OnvifDeviceContext& ctx);  // ctx.profiles (old list replaced)
// Stream URI of every media1 profile into profile.streamUri. transport: kTransport* below.
bool GetStreamUris(OnvifDeviceContext& ctx, int transport);
bool GetStreamUri(OnvifDeviceContext& ctx, const std::string& profileToken, int transport, std::string& uri);
bool GetVideoSourceConfigurations(OnvifDeviceContext& ctx);   // ctx.videoSourceConfigs
bool GetVideoEncoderConfigurations(OnvifDeviceContext& ctx);  // ctx.videoEncoderConfigs
// Either token may be empty; the reply's JPEG/MPEG4/H264 blocks become one entry each.
bool GetVideoEncoderConfigurationOptions(OnvifDeviceContext& ctx, const std::string& configurationToken,
                                         const std::string& profileToken, std::vector<VideoEncoderOptions>& out);
bool GetAudioEncoderConfigurations(OnvifDeviceContext& ctx);  // ctx.audioEncoderConfigs
bool GetAudioOutputs(OnvifDeviceContext& ctx, std::vector<AudioOutput>& out);
bool GetAudioDecoderConfigurationOptions(OnvifDeviceContext& ctx, std::vector<std::string>* encodings = nullptr);
bool GetVideoAnalyticsConfigurations(OnvifDeviceContext& ctx);  // ctx.analyticsConfigs
bool SetVideoEncoderConfiguration(OnvifDeviceContext& ctx, const SetVideoEncoderConfigurationRequest& request);
bool SetSynchronizationPoint(OnvifDeviceContext& ctx, const std::string& profileToken);

bool GetVideoSources(OnvifDeviceContext& ctx);  // ctx.videoSources
bool GetSnapshotUri(OnvifDeviceContext& ctx, const std::string& profileToken, std::string& uri);

// StreamSetup choices of GetStreamUri(s).
inline constexpr int kTransportUdp = 0;      // RTP-Unicast over UDP
inline constexpr int kTransportRtspTcp = 1;  // RTP-Unicast interleaved in RTSP over TCP
inline constexpr int kTransportHttp = 2;     // RTSP tunnelled in HTTP

// ---- media2 (tr2) ----
// types: e.g. {"All"} or {"VideoSource", "VideoEncoder"}; empty means {"All"}. token: optional filter.
bool tr2_GetProfiles(OnvifDeviceContext& ctx, const std::vector<std::string>& types = {},
                     const std::string& token = {});  // ctx.media2Profiles
bool tr2_GetProfilesInto(OnvifDeviceContext& ctx, const std::vector<std::string>& types, const std::string& token,
                         std::vector<Media2Profile>& out);                     // to the caller only
bool tr2_GetStreamUris(OnvifDeviceContext& ctx, const std::string& protocol);  // "RtspUnicast", "RTSP" ...
bool tr2_GetStreamUri(OnvifDeviceContext& ctx, const std::string& profileToken, const std::string& protocol,
                      std::string& uri);
bool tr2_GetVideoSourceConfigurations(OnvifDeviceContext& ctx);   // ctx.media2VideoSourceConfigs
bool tr2_GetVideoEncoderConfigurations(OnvifDeviceContext& ctx);  // ctx.media2VideoEncoderConfigs
bool tr2_GetVideoEncoderConfigurationOptions(OnvifDeviceContext& ctx, const std::string& configurationToken,
                                             const std::string& profileToken);  // ctx.media2EncoderOptions
bool tr2_GetAudioDecoderConfigurationOptions(OnvifDeviceContext& ctx, std::vector<std::string>* encodings = nullptr);
bool tr2_SetVideoEncoderConfiguration(OnvifDeviceContext& ctx, const VideoEncoderConfig& config);
bool tr2_SetSynchronizationPoint(OnvifDeviceContext& ctx, const std::string& profileToken);
bool tr2_SetVideoSourceConfiguration(OnvifDeviceContext& ctx, const VideoSourceConfig& config);  // rotation and bounds

// ---- PTZ ----
bool GetNodes(OnvifDeviceContext& ctx);  // ctx.ptzNodes
bool GetConfigurationOptions(OnvifDeviceContext& ctx, const std::string& configurationToken,
                             PtzConfigurationOptions& out);

bool GetPtzConfigurations(OnvifDeviceContext& ctx, std::vector<PtzConfig>& out);
bool ContinuousMove(OnvifDeviceContext& ctx, const ContinuousMoveRequest& request);
bool PtzStop(OnvifDeviceContext& ctx, const PtzStopRequest& request);
bool AbsoluteMove(OnvifDeviceContext& ctx, const AbsoluteMoveRequest& request);
bool GetPresets(OnvifDeviceContext& ctx, const std::string& profileToken, std::vector<PtzPreset>& out);
bool SetPreset(OnvifDeviceContext& ctx, const SetPresetRequest& request, std::string& presetToken);
bool GotoPreset(OnvifDeviceContext& ctx, const GotoPresetRequest& request);
bool RemovePreset(OnvifDeviceContext& ctx, const std::string& profileToken, const std::string& presetToken);
bool GotoHomePosition(OnvifDeviceContext& ctx, const std::string& profileToken);

// ---- imaging ----
bool GetImagingOptions(OnvifDeviceContext& ctx, const std::string& videoSourceToken, ImagingOptions& out);
bool GetImagingSettings(OnvifDeviceContext& ctx, const std::string& videoSourceToken, ImagingSettings& out);
bool SetImagingSettings(OnvifDeviceContext& ctx, const SetImagingSettingsRequest& request);
bool FocusMove(OnvifDeviceContext& ctx, const FocusMoveRequest& request);  // continuous focus
bool FocusStop(OnvifDeviceContext& ctx, const std::string& videoSourceToken);

// ---- events ----
// Stores address, reference parameters and times in ctx.events and sets subscribed and pullPoint.
// initialTerminationSeconds 0 sends no InitialTerminationTime.
bool CreatePullPointSubscription(OnvifDeviceContext& ctx, int initialTerminationSeconds);
// Sent to ctx.events.address; waits timeoutSeconds plus a margin for the camera to answer.
bool PullMessages(OnvifDeviceContext& ctx, int timeoutSeconds, int messageLimit, PullMessagesResponse& out);
// Ends the subscription of ctx.events, waiting at most timeoutMs. The state is cleared whatever
// the outcome (unless another subscription replaced it meanwhile): it is sent once per subscription.
bool Unsubscribe(OnvifDeviceContext& ctx, long timeoutMs = kUnsubscribeTimeoutMs);
// WS-BaseNotification Renew of the pull point in ctx.events (its address and reference parameters):
// asks for terminationSeconds more and stores the reply's CurrentTime and TerminationTime there.
bool Renew(OnvifDeviceContext& ctx, int terminationSeconds);

}  // namespace onvif
