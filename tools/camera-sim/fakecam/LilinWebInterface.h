// A Lilin camera's CGI interface: GET requests behind Basic; the resolution list and the encoder
// settings answer XML, the settings write takes its values in the query ("stream<n>_<field>") and
// answers "OK", or "NG" for a value the camera cannot take (nothing changes then).
#pragma once

#include <mutex>
#include <string>
#include <vector>

#include "tools/camera-sim/fakecam/MakerWebInterface.h"

namespace fakecam {

class LilinWebInterface : public MakerWebInterface {
 public:
  static constexpr int kEtypeH264 = 1;  // the camera's codec codes
  static constexpr int kEtypeMjpeg = 2;
  static constexpr int kEtypeH265 = 3;

  struct Stream {
    int etype, width, height, fps, gop;
    int bitrateControl;  // 0 VBR, 1 CBR
    int bitrateKbps;
  };
  struct StreamCaps {
    bool h265, h264, jpeg;
    std::vector<std::pair<int, int>> sizes;
  };

  LilinWebInterface();
  const char* Name() const override { return "lilin"; }
  bool Serves(const std::string& path) const override;
  WebReply Handle(const WebRequest& request, const WebAccount& account) override;

  std::vector<Stream> Streams() const;

 private:
  std::string ResolutionList() const;
  std::string EncodeInfo() const;
  WebReply SetEncode(const std::string& query);

  mutable std::mutex mutex_;
  std::vector<StreamCaps> caps_;
  std::vector<Stream> streams_;
};

}  // namespace fakecam
