// A TVT camera's XML interface: every request a POST to a command path behind Basic, every answer
// an XML "config" document. It keeps one channel's two streams, its image settings (mirror, flip,
// rotation, illumination) and its cruises; a write that names a value the camera cannot take is
// refused with status "failed" and changes nothing.
#pragma once

#include <mutex>
#include <string>
#include <vector>

#include "tools/camera-sim/fakecam/MakerWebInterface.h"

namespace fakecam {

class TvtWebInterface : public MakerWebInterface {
 public:
  struct Size {
    std::string text;  // "1920x1080"
    int maxFrameRate;
  };
  struct StreamCaps {
    std::vector<std::string> codecs;  // as the camera names them: "h264", "h264plus", ...
    std::vector<Size> sizes;
  };
  struct Stream {
    std::string encodeType, resolution;
    int gop, frameRate;
    std::string quality;      // "highest" ... "lowest"
    int maxBitRate;           // kbit/s
    std::string bitRateType;  // "VBR" or "CBR"
  };

  TvtWebInterface();
  const char* Name() const override { return "tvt"; }
  bool Serves(const std::string& path) const override;
  WebReply Handle(const WebRequest& request, const WebAccount& account) override;

  std::vector<Stream> Streams() const;
  std::string Illumination() const;  // "smart", "whiteLight" or "irLight"
  int RunningCruise() const;         // 0 when none runs

 private:
  WebReply Answer(const std::string& command, int channel, const std::string& body);
  std::string StreamCapsDocument() const;
  std::string StreamConfigDocument() const;
  std::string ImageDocument(bool extended) const;
  WebReply SetStreams(const std::string& body);
  WebReply SetImage(const std::string& body);
  WebReply Cruise(const std::string& body, bool start);

  mutable std::mutex mutex_;
  std::vector<StreamCaps> caps_;
  std::vector<Stream> streams_;
  bool mirror_ = false;
  bool flip_ = false;
  int rotation_ = 0;
  std::string illumination_ = "smart";
  int runningCruise_ = 0;
};

}  // namespace fakecam
