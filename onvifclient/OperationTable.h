// One entry per ONVIF operation the library sends: the service that receives it and its request
// element (the SOAP action follows from the element unless given). Bodies and reply parsers are
// paired with these entries in OnvifClient.cpp.
#pragma once

#include "onvifclient/SoapExchange.h"

namespace onvif::ops {

// device service
inline constexpr SoapOperation kGetSystemDateAndTime{Service::Device, "tds:GetSystemDateAndTime"};
inline constexpr SoapOperation kSetSystemDateAndTime{Service::Device, "tds:SetSystemDateAndTime"};
// Goes to the device service, whose address the plug-in supplies, so it can be sent before the
// camera's other service addresses are known.
inline constexpr SoapOperation kGetCapabilities{Service::Device, "tds:GetCapabilities"};
// Its reply decides Capabilities::hasMedia2, and with it whether the tr2 entries below have a
// service to go to.
inline constexpr SoapOperation kGetServices{Service::Device, "tds:GetServices"};
inline constexpr SoapOperation kGetDeviceInformation{Service::Device, "tds:GetDeviceInformation"};
inline constexpr SoapOperation kGetNetworkInterfaces{Service::Device, "tds:GetNetworkInterfaces"};
inline constexpr SoapOperation kGetHostname{Service::Device, "tds:GetHostname"};
inline constexpr SoapOperation kGetDNS{Service::Device, "tds:GetDNS"};
inline constexpr SoapOperation kGetNetworkProtocols{Service::Device, "tds:GetNetworkProtocols"};
inline constexpr SoapOperation kGetNetworkDefaultGateway{Service::Device, "tds:GetNetworkDefaultGateway"};
inline constexpr SoapOperation kGetRelayOutputs{Service::Device, "tds:GetRelayOutputs"};
// Switches an output on or off; the mode, delay and idle state of that output are changed with
// kSetRelayOutputSettings instead.
inline constexpr SoapOperation kSetRelayOutputState{Service::Device, "tds:SetRelayOutputState"};
inline constexpr SoapOperation kSystemReboot{Service::Device, "tds:SystemReboot"};
// A hard reset also clears the network settings, after which the camera may no longer answer at
// its stored address.
inline constexpr SoapOperation kSetSystemFactoryDefault{Service::Device, "tds:SetSystemFactoryDefault"};
// The reply only prepares the upgrade: it names the upload URI, the delay before uploading and the
// expected down time, and the image is then uploaded outside SOAP.
inline constexpr SoapOperation kStartFirmwareUpgrade{Service::Device, "tds:StartFirmwareUpgrade"};
inline constexpr SoapOperation kGetUsers{Service::Device, "tds:GetUsers"};
inline constexpr SoapOperation kCreateUsers{Service::Device, "tds:CreateUsers"};
inline constexpr SoapOperation kDeleteUsers{Service::Device, "tds:DeleteUsers"};
// Changes an account that already exists; a new one needs kCreateUsers.
inline constexpr SoapOperation kSetUser{Service::Device, "tds:SetUser"};
// A new manual address or a switch to DHCP can move the camera away from the address held in
// deviceService.
inline constexpr SoapOperation kSetNetworkInterfaces{Service::Device, "tds:SetNetworkInterfaces"};
inline constexpr SoapOperation kSetScopes{Service::Device, "tds:SetScopes"};
inline constexpr SoapOperation kSetRelayOutputSettings{Service::Device, "tds:SetRelayOutputSettings"};
// device I/O service
inline constexpr SoapOperation kGetDigitalInputs{Service::DeviceIO, "tmd:GetDigitalInputs"};
// media1
inline constexpr SoapOperation kGetProfiles{Service::Media, "trt:GetProfiles"};
// Asked with a profile token, so kGetProfiles has to come first; the answer fills
// MediaProfile::streamUri.
inline constexpr SoapOperation kGetStreamUri{Service::Media, "trt:GetStreamUri"};
inline constexpr SoapOperation kGetVideoSourceConfigurations{Service::Media, "trt:GetVideoSourceConfigurations"};
inline constexpr SoapOperation kGetVideoEncoderConfigurations{Service::Media, "trt:GetVideoEncoderConfigurations"};
// Reports the ranges and resolutions the camera accepts, from which values for
// kSetVideoEncoderConfiguration can be chosen.
inline constexpr SoapOperation kGetVideoEncoderConfigurationOptions{Service::Media,
                                                                    "trt:GetVideoEncoderConfigurationOptions"};
inline constexpr SoapOperation kGetAudioEncoderConfigurations{Service::Media, "trt:GetAudioEncoderConfigurations"};
inline constexpr SoapOperation kGetAudioOutputs{Service::Media, "trt:GetAudioOutputs"};
inline constexpr SoapOperation kGetAudioDecoderConfigurationOptions{Service::Media,
                                                                    "trt:GetAudioDecoderConfigurationOptions"};
inline constexpr SoapOperation kGetVideoAnalyticsConfigurations{Service::Media, "trt:GetVideoAnalyticsConfigurations"};
inline constexpr SoapOperation kSetVideoEncoderConfiguration{Service::Media, "trt:SetVideoEncoderConfiguration"};
// Asks the camera for a key frame, so that a decoder joining a running stream can start at once.
inline constexpr SoapOperation kSetSynchronizationPoint{Service::Media, "trt:SetSynchronizationPoint"};
inline constexpr SoapOperation kGetVideoSources{Service::Media, "trt:GetVideoSources"};
inline constexpr SoapOperation kGetSnapshotUri{Service::Media, "trt:GetSnapshotUri"};
// media2
inline constexpr SoapOperation kTr2GetProfiles{Service::Media2, "tr2:GetProfiles"};
// All entries share one namespace, so without Tr2 in the name this would redefine kGetStreamUri.
inline constexpr SoapOperation kTr2GetStreamUri{Service::Media2, "tr2:GetStreamUri"};
inline constexpr SoapOperation kTr2GetVideoSourceConfigurations{Service::Media2, "tr2:GetVideoSourceConfigurations"};
// The result has its own list, media2VideoEncoderConfigs, apart from the media1 one.
inline constexpr SoapOperation kTr2GetVideoEncoderConfigurations{Service::Media2, "tr2:GetVideoEncoderConfigurations"};
inline constexpr SoapOperation kTr2GetVideoEncoderConfigurationOptions{Service::Media2,
                                                                       "tr2:GetVideoEncoderConfigurationOptions"};
inline constexpr SoapOperation kTr2GetAudioDecoderConfigurationOptions{Service::Media2,
                                                                       "tr2:GetAudioDecoderConfigurationOptions"};
// VideoEncoderConfig serves both media services, but not all its fields do: encodingInterval
// belongs to media1 and constantBitRate to media2.
inline constexpr SoapOperation kTr2SetVideoEncoderConfiguration{Service::Media2, "tr2:SetVideoEncoderConfiguration"};
inline constexpr SoapOperation kTr2SetSynchronizationPoint{Service::Media2, "tr2:SetSynchronizationPoint"};
// The table has no media1 counterpart, so a video source configuration can be written only through
// media2.
inline constexpr SoapOperation kTr2SetVideoSourceConfiguration{Service::Media2, "tr2:SetVideoSourceConfiguration"};
// PTZ
inline constexpr SoapOperation kGetNodes{Service::Ptz, "tptz:GetNodes"};
inline constexpr SoapOperation kGetConfigurationOptions{Service::Ptz, "tptz:GetConfigurationOptions"};
// The element is plain GetConfigurations; the constant adds Ptz to say whose configurations they
// are.
inline constexpr SoapOperation kGetPtzConfigurations{Service::Ptz, "tptz:GetConfigurations"};
// With timeoutSeconds 0 no timeout applies, so the movement needs a later kPtzStop to end it.
inline constexpr SoapOperation kContinuousMove{Service::Ptz, "tptz:ContinuousMove"};
// Shares the local name Stop with kFocusStop; only the prefix and the service tell the two
// requests apart.
inline constexpr SoapOperation kPtzStop{Service::Ptz, "tptz:Stop"};
inline constexpr SoapOperation kAbsoluteMove{Service::Ptz, "tptz:AbsoluteMove"};
inline constexpr SoapOperation kGetPresets{Service::Ptz, "tptz:GetPresets"};
// A preset token overwrites that preset; when it is empty it is not sent, and the camera creates a
// new one.
inline constexpr SoapOperation kSetPreset{Service::Ptz, "tptz:SetPreset"};
inline constexpr SoapOperation kGotoPreset{Service::Ptz, "tptz:GotoPreset"};
inline constexpr SoapOperation kRemovePreset{Service::Ptz, "tptz:RemovePreset"};
inline constexpr SoapOperation kGotoHomePosition{Service::Ptz, "tptz:GotoHomePosition"};
// imaging
inline constexpr SoapOperation kGetImagingOptions{Service::Imaging, "timg:GetOptions"};
inline constexpr SoapOperation kGetImagingSettings{Service::Imaging, "timg:GetImagingSettings"};
inline constexpr SoapOperation kSetImagingSettings{Service::Imaging, "timg:SetImagingSettings"};
// Move in the imaging service drives the focus, not pan and tilt; a continuous move is ended by
// kFocusStop.
inline constexpr SoapOperation kFocusMove{Service::Imaging, "timg:Move"};
inline constexpr SoapOperation kFocusStop{Service::Imaging, "timg:Stop"};
// events (WS-BaseNotification actions are not "<namespace>/<operation>")
inline constexpr SoapOperation kCreatePullPointSubscription{
    Service::Events, "tev:CreatePullPointSubscription",
    "http://www.onvif.org/ver10/events/wsdl/EventPortType/CreatePullPointSubscriptionRequest", true};
// This and the entries below go to the pull point that kCreatePullPointSubscription obtained, so
// that request must have succeeded first and its reference address must be kept in
// SubscriptionState. The action ends in "Request", which the element name lacks, so it is spelt
// out.
inline constexpr SoapOperation kPullMessages{
    Service::PullPoint, "tev:PullMessages",
    "http://www.onvif.org/ver10/events/wsdl/PullPointSubscription/PullMessagesRequest", true};
// Has to reach the camera before the subscription's termination time, or the subscription lapses
// and a new one must be created. Element and action come from WS-BaseNotification, hence wsnt
// instead of tev.
inline constexpr SoapOperation kRenew{Service::PullPoint, "wsnt:Renew",
                                      "http://docs.oasis-open.org/wsn/bw-2/SubscriptionManager/RenewRequest", true};
// Ends the subscription at the camera, so no pull or renewal can follow on the same reference.
// SubscriptionState::subscribed records whether this request is still due on release.
inline constexpr SoapOperation kUnsubscribe{
    Service::PullPoint, "wsnt:Unsubscribe",
    "http://docs.oasis-open.org/wsn/bw-2/SubscriptionManager/UnsubscribeRequest", true};

}  // namespace onvif::ops
