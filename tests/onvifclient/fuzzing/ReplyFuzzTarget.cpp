/*
 * Pushes one arbitrary byte string through the whole reply path. The body is classified once, as
 * if it came with status 200, and only a body without an error goes on to the parsers. They all
 * read the same response node, but each fills a fresh result that is dropped at once, so none sees
 * what another produced. Nothing is returned: an input passes simply by running to the end.
 */
#include "tests/onvifclient/fuzzing/ReplyFuzzTarget.h"

#include <string_view>

#include "onvifclient/ReplyParsers.h"
#include "onvifclient/SoapReply.h"

namespace onvif::fuzzing {

namespace {
// Out appears in no parameter, so each call names it, while Parser is deduced from the function
// passed. The result starts value-initialized, so a parser that finds nothing leaves defaults
// rather than leftover memory.
template <class Out, class Parser>
void Run(const pugi::xml_node& response, Parser parser) {
  Out out{};
  parser(response, out);
}
}  // namespace

void ParseEveryReply(const std::uint8_t* data, std::size_t size) {
  constexpr long kHttpOk = 200;  // the status under which a reply body is parsed
  // The view carries the length, since the bytes need not end in a NUL and size may be 0. It
  // copies nothing, so the caller's buffer must last for the whole call.
  const std::string_view body(reinterpret_cast<const char*>(data), size);
  const SoapReply reply = SoapReply::Parse(body, kHttpOk);
  if (reply.error != 0) return;
  // An xml_node is a handle that owns nothing, so reply stays in scope until the last parser has
  // run.
  const pugi::xml_node r = reply.response;
  Run<SystemDateAndTime>(r, parse::SystemDateAndTimeReply);
  Run<Capabilities>(r, parse::CapabilitiesReply);
  Run<Capabilities>(r, parse::ServicesReply);
  Run<DeviceInformation>(r, parse::DeviceInformationReply);
  Run<std::vector<NetworkInterface>>(r, parse::NetworkInterfacesReply);
  Run<HostnameInformation>(r, parse::HostnameReply);
  Run<DnsInformation>(r, parse::DnsReply);
  Run<std::vector<NetworkProtocol>>(r, parse::NetworkProtocolsReply);
  Run<NetworkGateway>(r, parse::NetworkGatewayReply);
  Run<std::vector<RelayOutput>>(r, parse::RelayOutputsReply);
  Run<std::vector<DigitalInput>>(r, parse::DigitalInputsReply);
  Run<std::vector<MediaProfile>>(r, parse::ProfilesReply);
  Run<std::vector<Media2Profile>>(r, parse::Media2ProfilesReply);
  Run<std::string>(r, parse::StreamUriReply);
  Run<std::vector<VideoSourceConfig>>(r, parse::VideoSourceConfigsReply);
  Run<std::vector<VideoEncoderConfig>>(r, parse::VideoEncoderConfigsReply);
  Run<std::vector<VideoEncoderOptions>>(r, parse::VideoEncoderOptionsReply);
  Run<std::vector<VideoEncoderOptions>>(r, parse::Media2EncoderOptionsReply);
  Run<std::vector<AudioEncoderConfig>>(r, parse::AudioEncoderConfigsReply);
  Run<std::vector<AudioOutput>>(r, parse::AudioOutputsReply);
  Run<std::vector<std::string>>(r, parse::AudioDecoderOptionsReply);
  Run<std::vector<AnalyticsConfig>>(r, parse::AnalyticsConfigsReply);
  Run<std::vector<PtzNode>>(r, parse::PtzNodesReply);
  Run<PtzConfigurationOptions>(r, parse::PtzConfigurationOptionsReply);
  Run<ImagingOptions>(r, parse::ImagingOptionsReply);
  Run<ImagingSettings>(r, parse::ImagingSettingsReply);
  Run<std::vector<VideoSource>>(r, parse::VideoSourcesReply);
  Run<std::vector<PtzPreset>>(r, parse::PtzPresetsReply);
  Run<std::vector<PtzConfig>>(r, parse::PtzConfigurationsReply);
  Run<FirmwareUpgradeInfo>(r, parse::FirmwareUpgradeReply);
  Run<SubscriptionState>(r, parse::CreatePullPointReply);
  Run<PullMessagesResponse>(r, parse::PullMessagesReply);
}

}  // namespace onvif::fuzzing

// libFuzzer entry, for builds with a fuzzing compiler (clang -fsanitize=fuzzer -DVISTREL_LIBFUZZER).
#ifdef VISTREL_LIBFUZZER
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // The fuzzing engine finds this function by its unmangled name, and returning 0 reports the
  // input as processed.
  onvif::fuzzing::ParseEveryReply(data, size);
  return 0;
}
#endif
