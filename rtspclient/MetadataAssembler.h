// Joins the RTP payloads of an ONVIF metadata stream into whole documents: a document ends with
// the packet that carries the marker bit.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace rtspclient {

class MetadataAssembler {
 public:
  // Longest document kept; a longer one is dropped whole (a camera that never sets the marker).
  static constexpr size_t kMaxDocumentBytes = 1024 * 1024;

  // adds one payload; answers the finished document when the packet carried the marker
  std::optional<std::string> Push(const uint8_t* payload, size_t length, bool marker);

 private:
  std::string pending_;
  bool overflow_ = false;
};

}  // namespace rtspclient
