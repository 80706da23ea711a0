#pragma once
// The stream settings dialog's rules without the dialog: codec texts, resolution texts and what the
// user's choices change in an encoder configuration.

#include <optional>
#include <string>

#include "onvifclient/OnvifRecords.h"

// What the dialog's controls hold when OK is pressed. A list without a selection, or a control whose
// options the camera did not give, is absent: the camera's value stays.
struct StreamChoice {
  std::optional<std::string> codec, resolution, frameRate, bitrate, govLength;
  std::optional<int> quality;  // the slider's position
};

// "H264" 2, "H265" 3, "MPEG4" 1 (each found anywhere in the text, in that order), "JPEG" 0, else -1.
int EncodingOfCodecText(const std::string& codec);
// Width and height of "WxH" (decimal before and after the first "x"); 0 and 0 without an "x".
void ParseResolutionText(const std::string& text, int& width, int& height);
// The number a text starts with; 0 when it starts with none.
int NumberOfText(const std::string& text);

// The choices written into a media2 configuration: "MP4V-ES" for exactly "MPEG4", a GOV length below
// 1 as absent (0).
void ApplyChoiceToMedia2(onvif::VideoEncoderConfig& config, const StreamChoice& choice);
// The choices written into a media1 configuration: the GOV length serves MPEG4 and H.264 alike.
void ApplyChoiceToMedia1(onvif::VideoEncoderConfig& config, const StreamChoice& choice);
