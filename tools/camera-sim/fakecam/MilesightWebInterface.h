// A Milesight camera's HTTP interface behind Basic: the frame-rate table (JSON), the configuration
// read "/ipc_config?JSON&<key>&..." (the asked keys as texts), the general video write and the
// rotation write of "operator.cgi" (values in the query). A write that names a value the camera
// cannot take answers an error text and changes nothing.
#pragma once

#include <mutex>
#include <string>
#include <vector>

#include "tools/camera-sim/fakecam/MakerWebInterface.h"

namespace fakecam {

class MilesightWebInterface : public MakerWebInterface {
 public:
  // The configuration's codec words ("maincodec", "subcodec").
  static constexpr int kCodecH264 = 0;
  static constexpr int kCodecMjpeg = 1;
  static constexpr int kCodecH265 = 3;

  struct Stream {
    int codec, width, height, fps, gop, bitrate;
    int rateControl;  // 1 VBR, 0 CBR
    int smart;        // 1: smart stream on
    int quality;      // VBR quality: 0 low, 1 medium, 2 high
  };
  struct Size {
    int width, height, frameRate;
  };

  MilesightWebInterface();
  const char* Name() const override { return "milesight"; }
  bool Serves(const std::string& path) const override;
  WebReply Handle(const WebRequest& request, const WebAccount& account) override;

  std::vector<Stream> Streams() const;
  int Rotation() const;

 private:
  Json::Value FrameRateTable() const;
  Json::Value Configuration(const std::string& query) const;
  WebReply SetVideo(const std::map<std::string, std::string>& items);

  mutable std::mutex mutex_;
  std::vector<std::vector<Size>> sizes_;  // per stream, the same for every codec
  std::vector<Stream> streams_;
  bool subStream_ = true;
  int rotation_ = 0;
};

}  // namespace fakecam
