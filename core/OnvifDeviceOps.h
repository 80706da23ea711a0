// ONVIF device operations on a device record: each picks the tokens its request needs from the
// record's lists, calls the client library and keeps the result where the plug-in reads it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/DeviceRecord.h"
#include "core/host/EventRecords.h"
#include "core/host/VideoRecords.h"

// True when the last request found no camera: no connection, or no reply within the time limit.
bool CameraUnreachable(const onvif::OnvifDeviceContext& context);
// True when the last request was answered with a SOAP fault (code, subcode or reason given).
bool AnsweredWithFault(const onvif::OnvifDeviceContext& context);

// Media refresh: clock, capabilities, services, profiles and URIs, media2 when offered.
// True when media2 profiles were fetched (the caller keeps it as the media2-in-use flag).
bool GetMediaInfo(ONVIF_DEVICE_INDEX& record);
// Reads the camera's UTC clock into info.time; false, with info untouched, when the camera did not answer it.
bool GetCameraTime(ONVIF_DEVICE_INDEX& record, TimeSyncInfo* info);
// Number of video sources (media2 or media1 source configurations); 0 on failure.
int32_t GetVideoSourceNum(ONVIF_DEVICE_INDEX& record);
// Audio: media1 audio outputs with media2, else the audio encoder configurations.
bool CheckAudioSupport(ONVIF_DEVICE_INDEX& record);
// Host quality levels run from 1 (the best, ONVIF quality 9) to 5 (ONVIF quality 1).
inline constexpr int kBestHostQuality = 1;
inline constexpr int kLeastHostQuality = 5;
// Host quality level to ONVIF quality.
inline int ToOnvifQuality(int quality) { return 11 - 2 * quality; }
// ONVIF quality to host level, the inverse of ToOnvifQuality where it has one: the level whose ONVIF
// quality lies nearest. An even quality lies halfway between two levels and takes the better one (4
// reads as level 3, ONVIF 5); qualities past either end read as that end's level (10 and 100 as 1,
// 0 as 5). A level written back as it was read leaves the camera's own quality alone
// (ApplyStreamSettings), so such qualities survive a read and write unchanged.
int ToHostQuality(float onvifQuality);

bool OnvifGetNetworkInterfaces(ONVIF_DEVICE_INDEX& record);
bool OnvifGetHostname(ONVIF_DEVICE_INDEX& record);
// Device GetNetworkProtocols: the camera's protocols (HTTP, HTTPS, RTSP) with their ports.
bool OnvifGetNetworkProtocols(ONVIF_DEVICE_INDEX& record, std::vector<onvif::NetworkProtocol>& out);
// Characters of a gateway address the host's network record takes (an IPv4 text needs at most 15).
inline constexpr size_t kGatewayTextChars = 32;
// Device GetNetworkDefaultGateway: the first IPv4 gateway address (at most kGatewayTextChars
// characters); false when the request failed or the camera names none.
bool OnvifGetNetworkDefaultGateway(ONVIF_DEVICE_INDEX& record, std::string& out);
// Device GetDNS: the camera's name servers and search domains.
bool OnvifGetDNS(ONVIF_DEVICE_INDEX& record, onvif::DnsInformation& out);
bool OnvifGetRelayOutputs(ONVIF_DEVICE_INDEX& record);
bool OnvifSetRelayOutputState(ONVIF_DEVICE_INDEX& record, bool active);
bool OnvifGetDigitalInputs(ONVIF_DEVICE_INDEX& record);
bool OnvifSystemReboot(ONVIF_DEVICE_INDEX& record);
bool OnvifSetSystemFactoryDefault(ONVIF_DEVICE_INDEX& record);
bool OnvifGetImagingOptions(ONVIF_DEVICE_INDEX& record);
bool OnvifGetVideoAnalyticsConfigurations(ONVIF_DEVICE_INDEX& record);
bool OnvifGetAudioOutputs(ONVIF_DEVICE_INDEX& record, std::vector<onvif::AudioOutput>* out);
bool OnvifGetVideoEncoderConfigurations2(ONVIF_DEVICE_INDEX& record);
// Media2 GetProfiles of one type ("All" when null) filtered by the first media1 profile's token; for
// "VideoSource" the returned source configurations replace those of the context's media2 profiles.
bool OnvifGetProfiles2(onvif::OnvifDeviceContext& context, const char* type);
// Media1 encoder options of the first profile and the first encoder configuration; out may be null.
bool OnvifGetVideoEncoderConfigurationOptions(ONVIF_DEVICE_INDEX& record, std::vector<onvif::VideoEncoderOptions>* out);
// The same with the caller's token (at most 99 characters) sent as the ProfileToken.
bool OnvifGetVideoEncoderConfigurationOptionsByToken(ONVIF_DEVICE_INDEX& record, const std::string& token,
                                                     std::vector<onvif::VideoEncoderOptions>* out);
// Media2 encoder options of the first media2 profile into the context.
bool OnvifGetVideoEncoderConfigurationOptions2(ONVIF_DEVICE_INDEX& record);
// Media1 SetVideoEncoderConfiguration with ForcePersistence true.
bool OnvifSetVideoEncoderConfiguration(ONVIF_DEVICE_INDEX& record, const onvif::VideoEncoderConfig& config);
bool OnvifSetVideoEncoderConfiguration2(ONVIF_DEVICE_INDEX& record, const onvif::VideoEncoderConfig& config);
bool OnvifSetImagingSettings(ONVIF_DEVICE_INDEX& record, const onvif::SetImagingSettingsRequest& request);
// PTZ GetConfigurationOptions of the first profile's PTZ configuration.
bool OnvifGetPTZConfigurationOptions(ONVIF_DEVICE_INDEX& record, onvif::PtzConfigurationOptions& out);
// The date-time moved by minutes (either sign); all zero when it is not a valid date-time.
HostSystemTime AddMinutesToSystemTime(const HostSystemTime& time, int64_t minutes);
bool OnvifSetSynchronizationPoint(ONVIF_DEVICE_INDEX& record);
bool OnvifSetSynchronizationPoint2(ONVIF_DEVICE_INDEX& record);
bool OnvifGetAudioDecoderConfigurationOptions(ONVIF_DEVICE_INDEX& record);
bool OnvifGetAudioDecoderConfigurationOptions2(ONVIF_DEVICE_INDEX& record);
// Pull-point subscription with the context's subscription time (20 s when negative), retried once without one.
bool OnvifCreatePullPointSubscription(onvif::OnvifDeviceContext& context);
