#pragma once
// What an opener shows of one stream, handed to the stream settings dialog.

#include <cstdint>
#include <string>

struct ProfileEditInfo {
  int32_t stream = 0;              // 0 main stream, 1 sub stream
  std::string configurationToken;  // video encoder configuration token
  std::string profileToken;
  std::string profileName;  // the dialog's caption
  std::string codec;
  std::string resolution;  // "%dx%d"
  std::string quality;
  std::string frameRate;
  std::string bitrate;
  std::string govLength;
};
