#pragma once
// The ordered header lines of one adapter request, as they go on the wire.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "webapi/AdapterHttpProfile.h"

namespace webapi {

// The caller's texts that go into a request's headers.
struct AdapterRequestTexts {
  std::string_view user;
  std::string_view password;
  std::string_view extra;
  std::string_view extra2;
  std::uint32_t bodyLength = 0;
};

class RequestHeaderLines {
 public:
  // The lines of an adapter request in the profile's order; a non-empty authorization line (a Digest
  // answer) goes right before Content-Length.
  static RequestHeaderLines ForAdapter(const AdapterHttpProfile& profile, const AdapterRequestTexts& texts,
                                       std::string_view authorization);
  // The field name of a header line; empty when it has none (no colon, nothing or a blank before it).
  static std::string_view FieldName(std::string_view line);

  // Appends a line; a line without a field name is no header and is left out.
  void Add(std::string_view line);
  // Appends a line unless a line with the same field name is already there.
  void AddIfNew(std::string_view line);
  // Appends each line of a header text split at its line ends.
  void AddText(std::string_view text);
  // True when a line with this field name (letter case ignored) is there.
  bool Has(std::string_view name) const;
  // The lines in order, without line ends.
  const std::vector<std::string>& Lines() const { return lines_; }

 private:
  std::vector<std::string> lines_;
};

}  // namespace webapi
