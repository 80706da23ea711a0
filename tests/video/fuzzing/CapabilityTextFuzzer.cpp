// libFuzzer target: an ONVIF camera's media2 encoder configurations and options (both lists read
// from one reply body) through the stream capability text. The first byte says which media
// version's options the text is written with: 2 gives the camera's, 1 the empty media1 ones, any
// other value none.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "onvifclient/ReplyParsers.h"
#include "onvifclient/SoapReply.h"
#include "video/StreamCapabilityText.h"
#include "video/VideoEncoderConfig.h"

namespace {
constexpr long kHttpOk = 200;  // the status under which a reply body is parsed
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::string_view body(reinterpret_cast<const char*>(data) + 1, size - 1);
  const onvif::SoapReply reply = onvif::SoapReply::Parse(body, kHttpOk);
  if (reply.error != 0) return 0;
  std::vector<onvif::VideoEncoderConfig> configs;
  std::vector<onvif::VideoEncoderOptions> options;
  onvif::parse::VideoEncoderConfigsReply(reply.response, configs);
  onvif::parse::Media2EncoderOptionsReply(reply.response, options);
  const auto config = CreateVideoEncoderConfig(kMediaVersion2, &configs);
  const auto offered = CreateVideoEncoderConfigOptions(data[0], &options);
  const std::string text = WriteCapabilityText(*config, offered.get());
  // Every line of the text is a key=value line ended by a line feed.
  if (text.empty() || text.back() != '\n') __builtin_trap();
  return 0;
}
