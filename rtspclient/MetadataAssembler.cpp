/*
 * Gathers payloads in pending_ until a marker, which hands the text out and resets both fields.
 */
#include "rtspclient/MetadataAssembler.h"

namespace rtspclient {

std::optional<std::string> MetadataAssembler::Push(const uint8_t* payload, size_t length, bool marker) {
  if (!overflow_ && length > 0 && payload != nullptr) {
    if (pending_.size() + length > kMaxDocumentBytes) {
      // Stays set until the marker, so the tail of an oversized document is not returned as a
      // whole one.
      overflow_ = true;
      pending_.clear();
    } else {
      pending_.append(reinterpret_cast<const char*>(payload), length);
    }
  }
  if (!marker) return std::nullopt;
  const bool dropped = overflow_;
  overflow_ = false;
  std::string document;
  document.swap(pending_);
  if (dropped || document.empty()) return std::nullopt;
  return document;
}

}  // namespace rtspclient
