// Request body content (the children of the request element); every value is XML-escaped.
#pragma once

#include <string>
#include <vector>

#include "onvifclient/OnvifRecords.h"

namespace onvif::body {

std::string Element(const char* qualifiedName, const std::string& value);  // <q>escaped value</q>
std::string Number(double value);                                          // shortest decimal text
// request.utc matters only when request.manual is set.
std::string SetSystemDateAndTime(const SetSystemDateAndTimeRequest& request);
std::string SetRelayOutputState(const SetRelayOutputStateRequest& request);
std::string SetRelayOutputSettings(const SetRelayOutputSettingsRequest& request);
// An empty list gives an empty string.
std::string Users(const std::vector<OnvifUser>& users);  // one tds:User each
std::string SetNetworkInterfaces(const SetNetworkInterfaceRequest& request);
// Takes one of the transport constants such as kTransportUdp.
std::string StreamUri(const std::string& profileToken, int transport);  // media1
// Here the protocol is the text sent to the camera, not a transport constant.
std::string Media2StreamUri(const std::string& profileToken, const std::string& protocol);
// Pass the prefix of the service the operation belongs to, since the tokens must be in the same
// namespace as the request element.
std::string OptionalTokens(const char* prefix, const std::string& configurationToken, const std::string& profileToken);
std::string SetVideoEncoderConfiguration(const SetVideoEncoderConfigurationRequest& request);  // media1
// Takes the bare configuration, as media2 has no ForcePersistence element.
std::string Media2SetVideoEncoderConfiguration(const VideoEncoderConfig& config);
std::string Media2SetVideoSourceConfiguration(const VideoSourceConfig& config);
std::string Media2Profiles(const std::vector<std::string>& types, const std::string& token);
// Only the settings that hold a value are sent, so a caller can change one without knowing the
// others.
std::string SetImagingSettings(const SetImagingSettingsRequest& request);
std::string Duration(int seconds);
// The element is a bare name such as Velocity, Position or Speed.
std::string PtzValues(const char* element, const PtzVector& values);  // <tptz:element><tt:PanTilt/><tt:Zoom/></..>
std::string ContinuousMove(const ContinuousMoveRequest& request);
std::string PtzStop(const PtzStopRequest& request);
std::string SetPreset(const SetPresetRequest& request);
std::string GotoPreset(const GotoPresetRequest& request);
std::string AbsoluteMove(const AbsoluteMoveRequest& request);
// Also the opening part of GotoPreset, so a change here alters that request too.
std::string PresetOf(const std::string& profileToken, const std::string& presetToken);
std::string FocusMove(const FocusMoveRequest& request);  // "PT<n>S"

}  // namespace onvif::body
