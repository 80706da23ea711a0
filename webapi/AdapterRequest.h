#pragma once
// What every camera-maker adapter does around its HTTP request: one request to a path on the
// camera's web port with the reply as text, and the hand-over of a capability text to the host.

#include <string>
#include <string_view>
#include <vector>

#include "core/host/VideoRecords.h"
#include "webapi/AdapterConnection.h"
#include "webapi/AdapterHttpClient.h"
#include "webapi/VendorVideoSettings.h"

namespace webapi {

// First capacity of every adapter's reply buffer; the request grows it for a longer reply.
inline constexpr std::uint32_t kAdapterReplyBytes = 4096;

struct AdapterReply {
  bool ok = false;      // the camera answered 200
  std::string body;     // the reply body (an error page for other statuses)
  std::string headers;  // the raw reply header block, when the request hands it back
};

// How a request authenticates.
enum class Credentials {
  Adapter,  // the adapter's user name and password (Basic or a Digest answer, by the maker's profile)
  None,     // empty user name and password: no authorization at all
};

// Sends verb to "http://host:port" + path with the body and the extra header lines; never throws.
AdapterReply SendAdapterRequest(AdapterHttpClient& client, const AdapterConnection& target, std::string_view verb,
                                std::string_view path, std::string_view body = {},
                                Credentials credentials = Credentials::Adapter, const std::string& extraHeaders = {});

// Reads a capability reply into the stream capability text; false when the reply is unreadable.
using CapabilityReader = bool (*)(std::string_view reply, std::string& text);
// Reads a settings reply into the block; false (block as it was) when the reply is unreadable.
using SettingsReader = bool (*)(std::string_view reply, VendorVideoSettings& settings);

// One request whose reply the reader turns into the capability text, handed to the host's record.
// False for a null record, a failed request or an unreadable reply (logged with the adapter's tag).
bool FetchCapabilityText(AdapterHttpClient& client, const AdapterConnection& target, std::string_view verb,
                         std::string_view path, CapabilityReader reader, const char* tag,
                         ProfileInfoBuffer* info) noexcept;
// One request whose reply the reader turns into the block's settings; false as above.
bool FetchSettings(AdapterHttpClient& client, const AdapterConnection& target, std::string_view verb,
                   std::string_view path, SettingsReader reader, const char* tag,
                   VendorVideoSettings* settings) noexcept;
// Logs "<tag> <operation>: the camera's reply is unreadable"; false.
bool LogUnreadableReply(const char* tag, const char* operation);
// Logs "<tag> <operation>: the camera refused the request: <first line of its reply>"; false. For
// a write answered 200 whose reply says the camera did not take the values.
bool LogRefusedRequest(const char* tag, const char* operation, std::string_view reply);
// For a maker whose write replies are a word: true when the camera answered 200 and its reply does
// not begin with the refusal word (a refusal is logged). The word counts after leading white space,
// case ignored, when the text ends or a character that is no letter or digit follows it ("NG\n"
// refuses, "NGINX" does not); a reply of any other text gives no verdict.
bool WrittenUnlessRefused(const AdapterReply& reply, std::string_view refusalWord, const char* tag,
                          const char* operation);

// Writes the needed size (length + 1) into the record; the text with its zero goes into the host's
// buffer whenever they fit, so a buffer of exactly the needed size holds the text. False for a null
// record.
bool HandOverCapabilityText(const std::string& text, ProfileInfoBuffer* info);

// The highest frame rate a frame-rate list counts down from: no camera streams faster, and a larger
// value in a reply is no frame rate (it would only make the list huge).
inline constexpr int kMaxListedFrameRate = 1000;

// "F,F-1,...,L" for a highest frame rate F (at most kMaxListedFrameRate) down to a lowest L (at
// least 1); empty when nothing lies between them. Every adapter lists frame rates through it.
std::string FrameRatesDownFrom(int highest, int lowest = 1);

// The decimal number a reply's text begins with, clamped to 32 bits; 0 for a text without one.
int ReplyNumber(const std::string& text);

// The items joined by commas.
std::string JoinComma(const std::vector<std::string>& items);

// printf-style formatting into a string.
std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));

}  // namespace webapi
