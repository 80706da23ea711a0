/*
 * Builds the header list of a request by walking the steps of the adapter's profile, which alone
 * sets the order. Every line passes through Add, which drops those without a usable field name.
 * Only the fixed lines give way to an earlier line of the same name; caller texts and
 * authorization are appended even when that repeats a name.
 */
#include "webapi/RequestHeaderLines.h"

#include "httpauth/DigestAuth.h"
#include "webapi/ReplyHeaders.h"

namespace webapi {
namespace {

// Blanks that may stand between a field name and its colon, and that no field name contains.
constexpr std::string_view kBlanks = " \t";
// Ends of the lines of a caller's header text.
constexpr std::string_view kLineEnds = "\r\n";

}  // namespace

std::string_view RequestHeaderLines::FieldName(std::string_view line) {
  const std::size_t colon = line.find(':');
  if (colon == std::string_view::npos) return {};
  std::string_view name = line.substr(0, colon);
  while (!name.empty() && kBlanks.find(name.back()) != std::string_view::npos) name.remove_suffix(1);
  // "Accept : x" still yields "Accept", but "Two Words: x" yields nothing and so never reaches the
  // wire.
  if (name.empty() || name.find_first_of(kBlanks) != std::string_view::npos) return {};
  return name;
}

void RequestHeaderLines::Add(std::string_view line) {
  if (!FieldName(line).empty()) lines_.emplace_back(line);
}

void RequestHeaderLines::AddIfNew(std::string_view line) {
  if (!Has(FieldName(line))) Add(line);
}

void RequestHeaderLines::AddText(std::string_view text) {
  // Splitting at either character leaves an empty piece between CR and LF, which Add drops, so CR
  // LF and a single LF work alike.
  while (!text.empty()) {
    const std::size_t end = text.find_first_of(kLineEnds);
    Add(text.substr(0, end));
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
}

bool RequestHeaderLines::Has(std::string_view name) const {
  if (name.empty()) return false;
  for (const std::string& line : lines_)
    if (SameFieldName(FieldName(line), name)) return true;
  return false;
}

RequestHeaderLines RequestHeaderLines::ForAdapter(const AdapterHttpProfile& profile, const AdapterRequestTexts& texts,
                                                  std::string_view authorization) {
  RequestHeaderLines headers;
  // Starting as true for an empty authorization switches off both places that could add it.
  bool authorizationAdded = authorization.empty();
  for (const HeaderStep step : profile.Steps()) {
    switch (step) {
      case HeaderStep::Fixed:
        for (std::string_view line : profile.fixedLines)
          if (!line.empty()) headers.AddIfNew(line);
        break;
      case HeaderStep::Extra: headers.AddText(texts.extra); break;
      case HeaderStep::Extra2: headers.AddText(texts.extra2); break;
      case HeaderStep::Basic:
        if (!texts.user.empty() && !texts.password.empty())
          headers.Add(BuildBasicAuthorization(texts.user, texts.password));
        break;
      case HeaderStep::ContentLength:
        if (!authorizationAdded) {
          headers.Add(authorization);
          authorizationAdded = true;
        }
        if (texts.bodyLength > 0) headers.Add("Content-Length:" + std::to_string(texts.bodyLength));
        break;
    }
  }
  // A profile without a ContentLength step still sends the authorization, then as the last line.
  if (!authorizationAdded) headers.Add(authorization);
  return headers;
}

}  // namespace webapi
