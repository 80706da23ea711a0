// Reply parsers, one per ONVIF response: each reads the response element (the first child of the
// SOAP Body) by local names and answers false when the reply lacks what it must hold.
#pragma once

#include <string>
#include <vector>

#include <pugixml.hpp>

#include "onvifclient/OnvifRecords.h"

namespace onvif::parse {

bool SystemDateAndTimeReply(const pugi::xml_node& r, SystemDateAndTime& out);
bool CapabilitiesReply(const pugi::xml_node& r, Capabilities& out);
bool ServicesReply(const pugi::xml_node& r, Capabilities& out);  // updates the addresses it names
bool DeviceInformationReply(const pugi::xml_node& r, DeviceInformation& out);
bool NetworkInterfacesReply(const pugi::xml_node& r, std::vector<NetworkInterface>& out);
bool HostnameReply(const pugi::xml_node& r, HostnameInformation& out);
bool DnsReply(const pugi::xml_node& r, DnsInformation& out);
bool NetworkProtocolsReply(const pugi::xml_node& r, std::vector<NetworkProtocol>& out);
bool NetworkGatewayReply(const pugi::xml_node& r, NetworkGateway& out);
bool RelayOutputsReply(const pugi::xml_node& r, std::vector<RelayOutput>& out);
bool DigitalInputsReply(const pugi::xml_node& r, std::vector<DigitalInput>& out);
bool SystemRebootReply(const pugi::xml_node& r, std::string& message);
bool AnyReply(const pugi::xml_node& r);  // operations whose reply carries nothing

bool ProfilesReply(const pugi::xml_node& r, std::vector<MediaProfile>& out);
bool Media2ProfilesReply(const pugi::xml_node& r, std::vector<Media2Profile>& out);
bool StreamUriReply(const pugi::xml_node& r, std::string& uri);  // media1 MediaUri/Uri or media2 Uri
bool VideoSourceConfigsReply(const pugi::xml_node& r, std::vector<VideoSourceConfig>& out);
bool VideoEncoderConfigsReply(const pugi::xml_node& r, std::vector<VideoEncoderConfig>& out);
bool VideoEncoderOptionsReply(const pugi::xml_node& r, std::vector<VideoEncoderOptions>& out);   // media1
bool Media2EncoderOptionsReply(const pugi::xml_node& r, std::vector<VideoEncoderOptions>& out);  // media2
bool AudioEncoderConfigsReply(const pugi::xml_node& r, std::vector<AudioEncoderConfig>& out);
bool AudioOutputsReply(const pugi::xml_node& r, std::vector<AudioOutput>& out);
bool AudioDecoderOptionsReply(const pugi::xml_node& r, std::vector<std::string>& encodings);  // media1 and media2
bool AnalyticsConfigsReply(const pugi::xml_node& r, std::vector<AnalyticsConfig>& out);
bool UsersReply(const pugi::xml_node& response, std::vector<OnvifUser>& out);

bool PtzNodesReply(const pugi::xml_node& r, std::vector<PtzNode>& out);
bool PtzConfigurationOptionsReply(const pugi::xml_node& r, PtzConfigurationOptions& out);
bool ImagingOptionsReply(const pugi::xml_node& r, ImagingOptions& out);
bool ImagingSettingsReply(const pugi::xml_node& r, ImagingSettings& out);

bool VideoSourcesReply(const pugi::xml_node& r, std::vector<VideoSource>& out);
bool SnapshotUriReply(const pugi::xml_node& r, std::string& uri);
bool PtzPresetsReply(const pugi::xml_node& r, std::vector<PtzPreset>& out);
bool SetPresetReply(const pugi::xml_node& r, std::string& presetToken);
bool PtzConfigurationsReply(const pugi::xml_node& r, std::vector<PtzConfig>& out);
bool FirmwareUpgradeReply(const pugi::xml_node& r, FirmwareUpgradeInfo& out);

bool CreatePullPointReply(const pugi::xml_node& r, SubscriptionState& out);
// wsnt:RenewResponse: TerminationTime (required) and CurrentTime (optional, 0 when absent).
bool RenewReply(const pugi::xml_node& r, SubscriptionState& out);
bool PullMessagesReply(const pugi::xml_node& r, PullMessagesResponse& out);

// Single configurations, shared by the profile and list parsers.
VideoSourceConfig VideoSourceConfigOf(const pugi::xml_node& node);
VideoEncoderConfig VideoEncoderConfigOf(const pugi::xml_node& node);  // media1 or media2 spelling

}  // namespace onvif::parse
