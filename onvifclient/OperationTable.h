// One entry per ONVIF operation the library sends: the service that receives it and its request
// element (the SOAP action follows from the element unless given). Bodies and reply parsers are
// paired with these entries in OnvifClient.cpp.
#pragma once

#include "onvifclient/SoapExchange.h"

namespace onvif::ops {

// device service
inline constexpr OperationSpec kGetSystemDateAndTime{Service::Device, "tds:GetSystemDateAndTime"};
inline constexpr OperationSpec kSetSystemDateAndTime{Service::Device, "tds:SetSystemDateAndTime"};
inline constexpr OperationSpec kGetCapabilities{Service::Device, "tds:GetCapabilities"};
inline constexpr OperationSpec kGetServices{Service::Device, "tds:GetServices"};
inline constexpr OperationSpec kGetDeviceInformation{Service::Device, "tds:GetDeviceInformation"};
inline constexpr OperationSpec kGetNetworkInterfaces{Service::Device, "tds:GetNetworkInterfaces"};
inline constexpr OperationSpec kGetHostname{Service::Device, "tds:GetHostname"};
inline constexpr OperationSpec kGetDNS{Service::Device, "tds:GetDNS"};
inline constexpr OperationSpec kGetNetworkProtocols{Service::Device, "tds:GetNetworkProtocols"};
inline constexpr OperationSpec kGetNetworkDefaultGateway{Service::Device, "tds:GetNetworkDefaultGateway"};
inline constexpr OperationSpec kGetRelayOutputs{Service::Device, "tds:GetRelayOutputs"};
inline constexpr OperationSpec kSetRelayOutputState{Service::Device, "tds:SetRelayOutputState"};
inline constexpr OperationSpec kSystemReboot{Service::Device, "tds:SystemReboot"};
inline constexpr OperationSpec kSetSystemFactoryDefault{Service::Device, "tds:SetSystemFactoryDefault"};
inline constexpr OperationSpec kStartFirmwareUpgrade{Service::Device, "tds:StartFirmwareUpgrade"};
inline constexpr OperationSpec kGetUsers{Service::Device, "tds:GetUsers"};
inline constexpr OperationSpec kCreateUsers{Service::Device, "tds:CreateUsers"};
inline constexpr OperationSpec kDeleteUsers{Service::Device, "tds:DeleteUsers"};
inline constexpr OperationSpec kSetUser{Service::Device, "tds:SetUser"};
inline constexpr OperationSpec kSetNetworkInterfaces{Service::Device, "tds:SetNetworkInterfaces"};
inline constexpr OperationSpec kSetScopes{Service::Device, "tds:SetScopes"};
inline constexpr OperationSpec kSetRelayOutputSettings{Service::Device, "tds:SetRelayOutputSettings"};
// device I/O service
inline constexpr OperationSpec kGetDigitalInputs{Service::DeviceIO, "tmd:GetDigitalInputs"};
// media1
inline constexpr OperationSpec kGetProfiles{Service::Media, "trt:GetProfiles"};
inline constexpr OperationSpec kGetStreamUri{Service::Media, "trt:GetStreamUri"};
inline constexpr OperationSpec kGetVideoSourceConfigurations{Service::Media, "trt:GetVideoSourceConfigurations"};
inline constexpr OperationSpec kGetVideoEncoderConfigurations{Service::Media, "trt:GetVideoEncoderConfigurations"};
inline constexpr OperationSpec kGetVideoEncoderConfigurationOptions{Service::Media,
                                                                    "trt:GetVideoEncoderConfigurationOptions"};
inline constexpr OperationSpec kGetAudioEncoderConfigurations{Service::Media, "trt:GetAudioEncoderConfigurations"};
inline constexpr OperationSpec kGetAudioOutputs{Service::Media, "trt:GetAudioOutputs"};
inline constexpr OperationSpec kGetAudioDecoderConfigurationOptions{Service::Media,
                                                                    "trt:GetAudioDecoderConfigurationOptions"};
inline constexpr OperationSpec kGetVideoAnalyticsConfigurations{Service::Media, "trt:GetVideoAnalyticsConfigurations"};
inline constexpr OperationSpec kSetVideoEncoderConfiguration{Service::Media, "trt:SetVideoEncoderConfiguration"};
inline constexpr OperationSpec kSetSynchronizationPoint{Service::Media, "trt:SetSynchronizationPoint"};
inline constexpr OperationSpec kGetVideoSources{Service::Media, "trt:GetVideoSources"};
inline constexpr OperationSpec kGetSnapshotUri{Service::Media, "trt:GetSnapshotUri"};
// media2
inline constexpr OperationSpec kTr2GetProfiles{Service::Media2, "tr2:GetProfiles"};
inline constexpr OperationSpec kTr2GetStreamUri{Service::Media2, "tr2:GetStreamUri"};
inline constexpr OperationSpec kTr2GetVideoSourceConfigurations{Service::Media2, "tr2:GetVideoSourceConfigurations"};
inline constexpr OperationSpec kTr2GetVideoEncoderConfigurations{Service::Media2, "tr2:GetVideoEncoderConfigurations"};
inline constexpr OperationSpec kTr2GetVideoEncoderConfigurationOptions{Service::Media2,
                                                                       "tr2:GetVideoEncoderConfigurationOptions"};
inline constexpr OperationSpec kTr2GetAudioDecoderConfigurationOptions{Service::Media2,
                                                                       "tr2:GetAudioDecoderConfigurationOptions"};
inline constexpr OperationSpec kTr2SetVideoEncoderConfiguration{Service::Media2, "tr2:SetVideoEncoderConfiguration"};
inline constexpr OperationSpec kTr2SetSynchronizationPoint{Service::Media2, "tr2:SetSynchronizationPoint"};
// PTZ
inline constexpr OperationSpec kGetNodes{Service::Ptz, "tptz:GetNodes"};
inline constexpr OperationSpec kGetConfigurationOptions{Service::Ptz, "tptz:GetConfigurationOptions"};
inline constexpr OperationSpec kGetPtzConfigurations{Service::Ptz, "tptz:GetConfigurations"};
inline constexpr OperationSpec kContinuousMove{Service::Ptz, "tptz:ContinuousMove"};
inline constexpr OperationSpec kPtzStop{Service::Ptz, "tptz:Stop"};
inline constexpr OperationSpec kAbsoluteMove{Service::Ptz, "tptz:AbsoluteMove"};
inline constexpr OperationSpec kGetPresets{Service::Ptz, "tptz:GetPresets"};
inline constexpr OperationSpec kSetPreset{Service::Ptz, "tptz:SetPreset"};
inline constexpr OperationSpec kGotoPreset{Service::Ptz, "tptz:GotoPreset"};
inline constexpr OperationSpec kRemovePreset{Service::Ptz, "tptz:RemovePreset"};
inline constexpr OperationSpec kGotoHomePosition{Service::Ptz, "tptz:GotoHomePosition"};
// imaging
inline constexpr OperationSpec kGetImagingOptions{Service::Imaging, "timg:GetOptions"};
inline constexpr OperationSpec kGetImagingSettings{Service::Imaging, "timg:GetImagingSettings"};
inline constexpr OperationSpec kSetImagingSettings{Service::Imaging, "timg:SetImagingSettings"};
inline constexpr OperationSpec kFocusMove{Service::Imaging, "timg:Move"};
inline constexpr OperationSpec kFocusStop{Service::Imaging, "timg:Stop"};
// events (WS-BaseNotification actions are not "<namespace>/<operation>")
inline constexpr OperationSpec kCreatePullPointSubscription{
    Service::Events, "tev:CreatePullPointSubscription",
    "http://www.onvif.org/ver10/events/wsdl/EventPortType/CreatePullPointSubscriptionRequest", true};
inline constexpr OperationSpec kPullMessages{
    Service::PullPoint, "tev:PullMessages",
    "http://www.onvif.org/ver10/events/wsdl/PullPointSubscription/PullMessagesRequest", true};
inline constexpr OperationSpec kUnsubscribe{
    Service::PullPoint, "wsnt:Unsubscribe", "http://docs.oasis-open.org/wsn/bw-2/SubscriptionManager/UnsubscribeRequest",
    true};

}  // namespace onvif::ops
