#include "webapi/AdapterHttpClient.h"

#include <curl/curl.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <exception>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string_view>
#include <vector>

#include "platform/DebugOutput.h"
#include "webapi/DigestAuth.h"
#include "webapi/ReplyHeaders.h"

namespace webapi {
namespace {

using Clock = std::chrono::steady_clock;

// Line end of every header line and of the reply header block.
constexpr std::string_view kCrLf = "\r\n";
// Schemes an HTTP connection can speak; anything else (file:, ftp:, ...) is refused.
constexpr const char* kAllowedSchemes = "http,https";
// The statuses the request tells apart.
constexpr int kOk = 200;
constexpr int kUnauthorized = 401;
// A curl time-out of 0 would mean "none", so an exhausted budget still waits at least this long.
constexpr long kMinimumTimeoutMs = 1;

// The request methods the adapters name; any other verb text is sent as GET.
constexpr std::string_view kVerbs[] = {"GET", "POST", "PUT", "DELETE"};

std::string_view MappedVerb(const std::string& verb) {
    for (std::string_view known : kVerbs)
        if (verb == known) return known;
    return kVerbs[0];
}

// The field name of a header line, empty when the line has none (no colon, or nothing before it).
std::string_view FieldName(std::string_view line) {
    const std::size_t colon = line.find(':');
    if (colon == std::string_view::npos) return {};
    std::string_view name = line.substr(0, colon);
    while (!name.empty() && (name.back() == ' ' || name.back() == '\t')) name.remove_suffix(1);
    if (name.empty() || name.find_first_of(" \t") != std::string_view::npos) return {};
    return name;
}

// Ordered header lines of one request, as they go on the wire.
class HeaderLines {
public:
    void Add(std::string_view line) {
        if (!FieldName(line).empty()) lines_.emplace_back(line);
    }
    void AddIfNew(std::string_view line) {
        if (!Has(FieldName(line))) Add(line);
    }
    // Splits a caller's header text at its line ends; lines without a field name are left out.
    void AddText(std::string_view text) {
        while (!text.empty()) {
            const std::size_t end = text.find_first_of("\r\n");
            Add(text.substr(0, end));
            if (end == std::string_view::npos) break;
            text.remove_prefix(end + 1);
        }
    }
    bool Has(std::string_view name) const {
        if (name.empty()) return false;
        for (const std::string& line : lines_)
            if (SameFieldName(FieldName(line), name)) return true;
        return false;
    }
    const std::vector<std::string>& Lines() const { return lines_; }

private:
    std::vector<std::string> lines_;
};

struct CurlDeleter {
    void operator()(CURL* handle) const { curl_easy_cleanup(handle); }
    void operator()(CURLU* url) const { curl_url_cleanup(url); }
    void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};
using CurlHandle = std::unique_ptr<CURL, CurlDeleter>;
using CurlUrl = std::unique_ptr<CURLU, CurlDeleter>;
using CurlList = std::unique_ptr<curl_slist, CurlDeleter>;

void InitCurlOnce() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// A failure of the transport (unreachable camera, bad URL, time-out), with libcurl's text.
class TransportError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A reply announcing more body bytes than the settings allow.
class ReplyTooLarge : public std::runtime_error {
public:
    explicit ReplyTooLarge(std::uint64_t length)
        : std::runtime_error("reply too large"), length_(length) {}
    std::uint64_t Length() const { return length_; }

private:
    std::uint64_t length_;
};

// Where the body of one reply goes and how much of it.
struct BodySink {
    std::unique_ptr<char[]>* buffer = nullptr;
    std::uint32_t* capacity = nullptr;  // the caller's reply size field, capacity on entry
    int skipStatus = 0;                 // a reply with this status is not read (0: none)
    int onlyStatus = 0;                 // when set, only a reply with this status is read
    std::uint32_t maxReplyBytes = 0;

    std::string headerBlock;
    bool headersDone = false;
    int status = 0;
    std::optional<std::uint64_t> tooLarge;
    std::uint64_t limit = 0;  // body bytes that may be stored
    std::uint64_t stored = 0;
    bool zeroFits = false;     // the buffer has room for a closing zero after the stored bytes
    bool stoppedByUs = false;  // the transfer was cut on purpose (buffer full or body not wanted)

    // Forgets a previous reply; the reading rules stay.
    void Reset() {
        headerBlock.clear();
        headersDone = false;
        status = 0;
        tooLarge.reset();
        limit = stored = 0;
        zeroFits = false;
        stoppedByUs = false;
    }

    // Decides, once the headers are in, where the body goes; false stops the transfer.
    bool PlanBody() {
        headersDone = true;
        status = ParseStatusCode(headerBlock);
        if (status == skipStatus || (onlyStatus != 0 && status != onlyStatus)) {
            stoppedByUs = true;
            return false;
        }
        const std::optional<std::uint64_t> length = ParseContentLength(headerBlock);
        if (length && *length > maxReplyBytes) {
            tooLarge = *length;
            return false;
        }
        const bool haveBuffer = buffer != nullptr && *buffer != nullptr;
        if (haveBuffer && length && *capacity <= *length) {
            // The announced body does not fit: a buffer of its size and room for the closing zero.
            const auto announced = static_cast<std::uint32_t>(*length);
            *buffer = std::make_unique<char[]>(std::size_t(announced) + 1);
            *capacity = announced;
            limit = announced;
            zeroFits = true;
        } else {
            zeroFits = haveBuffer && *capacity > 0;
            limit = zeroFits ? *capacity - 1 : 0;
        }
        return true;
    }

    static std::size_t OnHeader(char* data, std::size_t size, std::size_t count, void* self) {
        auto* sink = static_cast<BodySink*>(self);
        const std::string_view line(data, size * count);
        if (line.starts_with("HTTP/")) sink->Reset();  // an interim reply is replaced by the final one
        sink->headerBlock.append(line);
        if ((line == kCrLf || line == "\n") && !sink->PlanBody()) return 0;
        return size * count;
    }

    static std::size_t OnBody(char* data, std::size_t size, std::size_t count, void* self) {
        auto* sink = static_cast<BodySink*>(self);
        const std::size_t n = size * count;
        const std::uint64_t room = sink->limit - sink->stored;
        const std::size_t take = n < room ? n : std::size_t(room);
        if (take > 0) std::memcpy(sink->buffer->get() + sink->stored, data, take);
        sink->stored += take;
        if (take < n) {
            sink->stoppedByUs = true;
            return 0;
        }
        return n;
    }

    // Closes the stored body with a zero byte and reports its length through the size field.
    void Finish() {
        if (zeroFits) (*buffer)[stored] = '\0';
        *capacity = static_cast<std::uint32_t>(stored);
    }
};

// Replaces every occurrence of secret in text, so a password never reaches the debugger output.
std::string Redacted(std::string text, std::string_view secret) {
    if (secret.empty()) return text;
    for (std::size_t at = text.find(secret); at != std::string::npos; at = text.find(secret, at))
        text.replace(at, secret.size(), "***");
    return text;
}

// One request with its handle, URL and body, sent once or twice.
class Exchange {
public:
    Exchange(const AdapterHttpProfile& profile, const HttpSettings& settings, const std::string& url,
             std::string_view verb, const void* body, std::uint32_t bodyLength)
        : profile_(profile), settings_(settings), verb_(verb), body_(body), bodyLength_(bodyLength),
          deadline_(Clock::now() + std::chrono::milliseconds(settings.totalTimeoutMs)) {
        InitCurlOnce();
        handle_.reset(curl_easy_init());
        url_.reset(curl_url());
        if (!handle_ || !url_) throw std::bad_alloc();
        const CURLUcode parsed = curl_url_set(url_.get(), CURLUPART_URL, url.c_str(), CURLU_NON_SUPPORT_SCHEME);
        if (parsed != CURLUE_OK) throw TransportError(curl_url_strerror(parsed));
        object_ = Part(CURLUPART_PATH);
        const std::string query = Part(CURLUPART_QUERY);
        if (!query.empty()) object_ += "?" + query;
        urlPassword_ = Part(CURLUPART_PASSWORD);
        // The connection is opened without credentials: a user part in the URL is not sent.
        curl_url_set(url_.get(), CURLUPART_USER, nullptr, 0);
        curl_url_set(url_.get(), CURLUPART_PASSWORD, nullptr, 0);
        errorText_[0] = '\0';
    }

    // The path and query as they go into the request line (the Digest uri).
    const std::string& Object() const { return object_; }
    // Password held in the URL's user part, if any.
    const std::string& UrlPassword() const { return urlPassword_; }

    // Sends the request with these header lines into sink; throws TransportError or ReplyTooLarge.
    void Send(const HeaderLines& headers, BodySink& sink) {
        CURL* h = handle_.get();
        curl_easy_reset(h);
        CurlList list = WireList(headers);
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline_ - Clock::now()).count();
        const long timeoutMs = left > kMinimumTimeoutMs ? long(left) : kMinimumTimeoutMs;

        curl_easy_setopt(h, CURLOPT_CURLU, url_.get());
        curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, kAllowedSchemes);
        curl_easy_setopt(h, CURLOPT_PATH_AS_IS, 1L);
        curl_easy_setopt(h, CURLOPT_USERAGENT, std::string(profile_.agentName).c_str());
        curl_easy_setopt(h, CURLOPT_HTTP_VERSION, long(CURL_HTTP_VERSION_1_0));
        curl_easy_setopt(h, CURLOPT_PROXY, "");  // direct access, whatever the environment says
        curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS, long(settings_.connectTimeoutMs));
        curl_easy_setopt(h, CURLOPT_TIMEOUT_MS, timeoutMs);
        curl_easy_setopt(h, CURLOPT_ERRORBUFFER, errorText_);
        curl_easy_setopt(h, CURLOPT_HTTPHEADER, list.get());
        curl_easy_setopt(h, CURLOPT_HEADERFUNCTION, &BodySink::OnHeader);
        curl_easy_setopt(h, CURLOPT_HEADERDATA, &sink);
        curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, &BodySink::OnBody);
        curl_easy_setopt(h, CURLOPT_WRITEDATA, &sink);
        if (bodyLength_ > 0) {
            curl_easy_setopt(h, CURLOPT_POSTFIELDS, body_);
            curl_easy_setopt(h, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(bodyLength_));
        } else {
            curl_easy_setopt(h, CURLOPT_HTTPGET, 1L);
        }
        const std::string method(verb_);
        if (bodyLength_ > 0 || verb_ != kVerbs[0]) curl_easy_setopt(h, CURLOPT_CUSTOMREQUEST, method.c_str());

        errorText_[0] = '\0';
        const CURLcode result = curl_easy_perform(h);
        if (sink.tooLarge) throw ReplyTooLarge(*sink.tooLarge);
        const bool cutByUs = result == CURLE_WRITE_ERROR && sink.stoppedByUs;
        // A camera that closes before the announced length just gives fewer bytes.
        const bool shortBody = result == CURLE_PARTIAL_FILE && sink.headersDone;
        if (result != CURLE_OK && !cutByUs && !shortBody)
            throw TransportError(errorText_[0] != '\0' ? errorText_ : curl_easy_strerror(result));
    }

private:
    std::string Part(CURLUPart part) const {
        char* text = nullptr;
        if (curl_url_get(url_.get(), part, &text, 0) != CURLUE_OK || text == nullptr) return {};
        std::string copy(text);
        curl_free(text);
        return copy;
    }

    // The header lines for libcurl: our lines, then the removal of what libcurl would add by itself.
    CurlList WireList(const HeaderLines& headers) const {
        curl_slist* list = nullptr;
        auto append = [&list](const std::string& line) {
            curl_slist* grown = curl_slist_append(list, line.c_str());
            if (grown == nullptr) {
                curl_slist_free_all(list);
                throw std::bad_alloc();
            }
            list = grown;
        };
        for (const std::string& line : headers.Lines()) {
            // "Name:" with nothing after it would make libcurl drop the header; "Name;" sends it empty.
            const std::size_t colon = line.find(':');
            const bool emptyValue = line.find_first_not_of(" \t", colon + 1) == std::string::npos;
            append(emptyValue ? line.substr(0, colon) + ";" : line);
        }
        if (!headers.Has("Accept")) append("Accept:");
        if (bodyLength_ > 0 && !headers.Has("Content-Type")) append("Content-Type:");
        if (!headers.Has("Expect")) append("Expect:");
        return CurlList(list);
    }

    const AdapterHttpProfile& profile_;
    const HttpSettings& settings_;
    std::string_view verb_;
    const void* body_;
    std::uint32_t bodyLength_;
    Clock::time_point deadline_;
    CurlHandle handle_;
    CurlUrl url_;
    std::string object_;
    std::string urlPassword_;
    char errorText_[CURL_ERROR_SIZE];
};

struct RequestTexts {
    const std::string& user;
    const std::string& password;
    const std::string& extra;
    const std::string& extra2;
    std::uint32_t bodyLength;
};

// The request's header lines in the profile's order; a Digest answer goes right before Content-Length.
HeaderLines BuildHeaders(const AdapterHttpProfile& profile, const RequestTexts& texts,
                         const std::string& authorization) {
    HeaderLines headers;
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
    if (!authorizationAdded) headers.Add(authorization);
    return headers;
}

}  // namespace

AdapterHttpClient::AdapterHttpClient(AdapterKind kind, HttpSettings settings)
    : profile_(ProfileOf(kind)), settings_(settings) {}

AdapterHttpClient::AdapterHttpClient(const AdapterHttpProfile& profile, HttpSettings settings)
    : profile_(profile), settings_(settings) {}

bool AdapterHttpClient::SendHttpRequest(const std::string& url, const std::string& verb, const std::string& user,
                                        const std::string& password, const void* body, std::uint32_t bodyLength,
                                        std::unique_ptr<char[]>& replyBuffer, std::uint32_t& replySize,
                                        const std::string& extraHeaders, std::string& replyHeaders,
                                        const std::string& extraHeaders2) noexcept {
    std::string urlPassword;
    try {
        if (body == nullptr) bodyLength = 0;
        const RequestTexts texts{user, password, extraHeaders, extraHeaders2, bodyLength};
        Exchange exchange(profile_, settings_, url, MappedVerb(verb), body, bodyLength);
        urlPassword = exchange.UrlPassword();

        BodySink sink;
        sink.buffer = &replyBuffer;
        sink.capacity = &replySize;
        sink.maxReplyBytes = settings_.maxReplyBytes;
        const bool answersDigest = profile_.digest != DigestPolicy::None;
        // A 401 that will be answered is not read: its body is of no use.
        sink.skipStatus = answersDigest ? kUnauthorized : 0;
        exchange.Send(BuildHeaders(profile_, texts, {}), sink);

        if (answersDigest && sink.status == kUnauthorized) {
            const std::string authorization = BuildDigestAuthorization(
                sink.headerBlock, exchange.Object(), MappedVerb(verb), user, password, digestCounter_);
            ++digestCounter_;
            sink.Reset();
            sink.skipStatus = 0;
            if (profile_.digest == DigestPolicy::BodyOnlyOn200) sink.onlyStatus = kOk;
            exchange.Send(BuildHeaders(profile_, texts, authorization), sink);
            if (profile_.digest == DigestPolicy::BodyOnlyOn200 && sink.status != kOk) {
                replySize = 0;
                return false;
            }
        }
        sink.Finish();
        if (sink.status == kOk || profile_.headersOnEveryStatus) replyHeaders = sink.headerBlock;
        return sink.status == kOk;
    } catch (const TransportError& e) {
        replySize = 0;
        platform::DebugPrintf("[IPCamCGI] SendHttpRequest CInternetException: %s\n",
                              Redacted(Redacted(e.what(), urlPassword), password).c_str());
    } catch (const ReplyTooLarge& e) {
        replySize = 0;
        platform::DebugPrintf("[IPCamCGI] SendHttpRequest reply too large: %llu bytes\n",
                              static_cast<unsigned long long>(e.Length()));
    } catch (const std::exception& e) {
        replySize = 0;
        platform::DebugPrintf("[IPCamCGI] SendHttpRequest exception: %s\n", e.what());
    } catch (...) {
        replySize = 0;
        platform::DebugPrintf("[IPCamCGI] SendHttpRequest error: %d\n", errno);
    }
    return false;
}

}  // namespace webapi
