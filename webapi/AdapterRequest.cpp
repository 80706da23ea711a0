#include "webapi/AdapterRequest.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "platform/DebugOutput.h"

namespace webapi {

namespace {

// The text from its first character that is no white space.
std::string_view FromFirstVisible(std::string_view text) {
  return text.substr(std::min(text.find_first_not_of(" \t\r\n"), text.size()));
}

// The reply begins with the word, as WrittenUnlessRefused reads it.
bool BeginsWithWord(std::string_view text, std::string_view word) {
  const std::string_view rest = FromFirstVisible(text);
  if (word.empty() || rest.size() < word.size()) return false;
  for (std::size_t i = 0; i < word.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(rest[i])) != std::tolower(static_cast<unsigned char>(word[i])))
      return false;
  return rest.size() == word.size() || !std::isalnum(static_cast<unsigned char>(rest[word.size()]));
}

}  // namespace

AdapterReply SendAdapterRequest(AdapterHttpClient& client, const AdapterConnection& target, std::string_view verb,
                                std::string_view path, std::string_view body, Credentials credentials,
                                const std::string& extraHeaders) {
  AdapterReply reply;
  try {
    // The path is appended rather than formatted, since a string_view need not end in a zero byte
    // as "%s" requires.
    const std::string url = Format("http://%s:%d", target.host.c_str(), target.port) + std::string(path);
    const bool withCredentials = credentials == Credentials::Adapter;
    auto buffer = std::make_unique<char[]>(kAdapterReplyBytes);
    // Goes in as the buffer's capacity and comes back as the number of body bytes received, which
    // is why the assignment below uses it as the length and keeps embedded zero bytes.
    std::uint32_t size = kAdapterReplyBytes;
    reply.ok =
        client.SendHttpRequest(url, std::string(verb), withCredentials ? target.user : std::string(),
                               withCredentials ? target.password : std::string(), body.data(),
                               static_cast<std::uint32_t>(body.size()), buffer, size, extraHeaders, reply.headers);
    if (buffer != nullptr) reply.body.assign(buffer.get(), size);
  } catch (...) {
    // Only the allocations above can throw: the request counts as failed.
    reply.ok = false;
  }
  return reply;
}

bool FetchCapabilityText(AdapterHttpClient& client, const AdapterConnection& target, std::string_view verb,
                         std::string_view path, CapabilityReader reader, const char* tag,
                         ProfileInfoBuffer* info) noexcept {
  if (info == nullptr) return false;
  try {
    const AdapterReply reply = SendAdapterRequest(client, target, verb, path);
    if (!reply.ok) return false;
    std::string text;
    // A reply that cannot be read describes no stream: the request failed.
    if (!reader(reply.body, text)) return LogUnreadableReply(tag, "GetProfileInfo");
    return HandOverCapabilityText(text, info);
  } catch (...) {
    return false;
  }
}

bool FetchSettings(AdapterHttpClient& client, const AdapterConnection& target, std::string_view verb,
                   std::string_view path, SettingsReader reader, const char* tag,
                   VendorVideoSettings* settings) noexcept {
  // The reader writes straight into the caller's struct and nothing here restores it, so its
  // content counts only after true.
  if (settings == nullptr) return false;
  try {
    const AdapterReply reply = SendAdapterRequest(client, target, verb, path);
    if (!reply.ok) return false;
    // A reply that cannot be read says nothing of the camera's settings: the read failed.
    return reader(reply.body, *settings) || LogUnreadableReply(tag, "GetVideoSetting");
  } catch (...) {
    return false;
  }
}

// Returns false in every case, so a caller can log and fail in one return statement.
bool LogUnreadableReply(const char* tag, const char* operation) {
  platform::DebugPrintf("%s%s: the camera's reply is unreadable\n", tag, operation);
  return false;
}

bool LogRefusedRequest(const char* tag, const char* operation, std::string_view reply) {
  // One line of the reply is enough to tell the camera's reason; more would flood the log.
  constexpr std::size_t kMaxQuoted = 120;
  std::string_view line = FromFirstVisible(reply);
  line = line.substr(0, std::min({line.find_first_of("\r\n"), line.size(), kMaxQuoted}));
  platform::DebugPrintf("%s%s: the camera refused the request: %.*s\n", tag, operation, static_cast<int>(line.size()),
                        line.data());
  return false;
}

bool WrittenUnlessRefused(const AdapterReply& reply, std::string_view refusalWord, const char* tag,
                          const char* operation) {
  if (!reply.ok) return false;
  return !BeginsWithWord(reply.body, refusalWord) || LogRefusedRequest(tag, operation, reply.body);
}

bool HandOverCapabilityText(const std::string& text, ProfileInfoBuffer* info) {
  if (info == nullptr) return false;
  // The size includes the closing zero byte: "abc" needs 4. With a buffer of 3 nothing is copied,
  // yet the result is true, so the caller has to compare neededSize with its own size.
  info->neededSize = static_cast<std::uint32_t>(text.size() + 1);
  if (info->buffer != nullptr && info->neededSize <= info->bufferSize)
    std::memcpy(info->buffer, text.c_str(), text.size() + 1);
  return true;
}

std::string FrameRatesDownFrom(int highest, int lowest) {
  std::string list;
  const int last = std::max(lowest, 1);
  for (int rate = std::min(highest, kMaxListedFrameRate); rate >= last; --rate) {
    if (!list.empty()) list += ',';
    list += std::to_string(rate);
  }
  return list;
}

// Text without leading digits gives 0, and "25fps" gives 25. Clamping keeps the narrowing in
// range: "3000000000" becomes 2147483647.
int ReplyNumber(const std::string& text) {
  const long long value = std::strtoll(text.c_str(), nullptr, 10);
  return static_cast<int>(std::clamp<long long>(value, INT32_MIN, INT32_MAX));
}

// Empty items keep their place, so "a", "" and "b" give "a,,b".
std::string JoinComma(const std::vector<std::string>& items) {
  std::string joined;
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (i > 0) joined += ',';
    joined += items[i];
  }
  return joined;
}

std::string Format(const char* format, ...) {
  va_list args;
  va_start(args, format);
  // The measuring pass uses up its argument list, so it runs on a copy and leaves args for the
  // writing pass.
  va_list copy;
  va_copy(copy, args);
  const int length = std::vsnprintf(nullptr, 0, format, copy);
  va_end(copy);
  // A negative length reports a formatting error and yields an empty string.
  std::string text(length > 0 ? static_cast<std::size_t>(length) : 0, '\0');
  if (length > 0) std::vsnprintf(text.data(), text.size() + 1, format, args);
  va_end(args);
  return text;
}

}  // namespace webapi
