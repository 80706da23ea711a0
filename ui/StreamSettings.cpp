/*
 * Turns the dialog's texts into numbers and encodings and writes them over an encoder
 * configuration. The two apply functions handle codec and GOV length by the rules of their media
 * service and share ApplyCommon for the rest; an absent choice leaves its field untouched.
 */
#include "ui/StreamSettings.h"

#include <cstdlib>

namespace {

// Longest encoding text a media2 configuration carries.
constexpr size_t kMaxEncodingTextChars = 64;

// The cast relies on the codes of EncodingOfCodecText being the numeric values of the enum; -1
// becomes Unknown.
onvif::VideoEncoding EncodingValue(int encoding) {
  return encoding < 0 ? onvif::VideoEncoding::Unknown : static_cast<onvif::VideoEncoding>(encoding);
}

// Fields both applies write the same way.
void ApplyCommon(onvif::VideoEncoderConfig& config, const StreamChoice& choice) {
  // A present text without an "x" sets both sides to 0 rather than keeping the old size.
  if (choice.resolution) ParseResolutionText(*choice.resolution, config.width, config.height);
  if (choice.bitrate) config.bitrateLimit = NumberOfText(*choice.bitrate);
  if (choice.frameRate) config.frameRateLimit = NumberOfText(*choice.frameRate);
  if (choice.quality) config.quality = static_cast<float>(*choice.quality);
}

}  // namespace

int EncodingOfCodecText(const std::string& codec) {
  if (codec.find("H264") != std::string::npos) return 2;
  if (codec.find("H265") != std::string::npos) return 3;
  if (codec.find("MPEG4") != std::string::npos) return 1;
  if (codec == "JPEG") return 0;
  return -1;
}

void ParseResolutionText(const std::string& text, int& width, int& height) {
  const size_t x = text.find('x');
  if (x == std::string::npos) {
    width = height = 0;
    return;
  }
  // For "1920x1080" the "x" is at 4, which gives 1920 and 1080.
  width = NumberOfText(text.substr(0, x));
  height = NumberOfText(text.substr(x + 1));
}

// Trailing text is ignored: "25 fps" gives 25.
int NumberOfText(const std::string& text) { return std::atoi(text.c_str()); }

void ApplyChoiceToMedia2(onvif::VideoEncoderConfig& config, const StreamChoice& choice) {
  if (choice.codec) {
    config.encodingText =
        (*choice.codec == "MPEG4" ? std::string("MP4V-ES") : *choice.codec).substr(0, kMaxEncodingTextChars);
    config.encoding = EncodingValue(EncodingOfCodecText(*choice.codec));
  }
  if (choice.govLength) {
    const int gov = NumberOfText(*choice.govLength);
    config.govLength = gov >= 1 ? gov : 0;  // 0: no GovLength attribute is sent
  }
  ApplyCommon(config, choice);
}

void ApplyChoiceToMedia1(onvif::VideoEncoderConfig& config, const StreamChoice& choice) {
  if (choice.codec) {
    config.encoding = EncodingValue(EncodingOfCodecText(*choice.codec));
    // The text is derived from the encoding just set, so the two fields agree.
    config.encodingText = onvif::VideoEncodingText(config.encoding);
  }
  if (choice.govLength) config.govLength = NumberOfText(*choice.govLength);
  ApplyCommon(config, choice);
}
