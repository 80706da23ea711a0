/*
 * Implements the ONVIF operations as thin calls over one shared path. An operation joins an entry
 * of the operation table with a request body and a reply parser; SoapExchange::Run carries the
 * exchange, and Fetch, Query and Command decide where the result goes. Replies are parsed into
 * fresh values and stored under the context's field lock, which these helpers do not hold while a
 * request is out. A query that fails leaves its target unchanged. Startup must come before the
 * first request and Shutdown after the last, because they bracket libcurl's global state.
 */
#include "onvifclient/OnvifClient.h"

#include <curl/curl.h>

#include <ctime>
#include <fstream>
#include <iterator>
#include <mutex>
#include <thread>

#include "onvifclient/ClientSettings.h"
#include "onvifclient/HttpAuthenticator.h"
#include "onvifclient/NotificationListener.h"
#include "onvifclient/OperationTable.h"
#include "onvifclient/ReplyParsers.h"
#include "onvifclient/RequestBodies.h"
#include "onvifclient/RequestCanceller.h"
#include "onvifclient/SoapExchange.h"
#include "onvifclient/SoapHttpClient.h"
#include "onvifclient/XmlNav.h"
#include "platform/DebugOutput.h"

namespace onvif {

namespace {

constexpr int kHttpsPort = 443;  // the port that selects HTTPS for the device service
constexpr const char* kDeviceServicePath = "/onvif/device_service";
constexpr long kMillisecondsPerSecond = 1000;
constexpr int kTmYearBase = 1900;  // std::tm counts years from 1900

// Process state reached through a function: Startup runs from another module object's
// constructor, so it must not depend on the order in which namespace-scope objects are built.
struct ProcessState {
  // Held through the whole of Startup and Shutdown, so two callers cannot both set up or tear
  // down.
  std::mutex mutex;
  bool started = false;
  NotificationListener listener;
};
// The state is built on the first call, and C++ runs that construction once even when threads race
// for it.
ProcessState& Process() {
  static ProcessState state;
  return state;
}

// Runs the operation and parses its reply into a fresh value that only the caller sees.
template <class Out, class Parser>
bool Fetch(OnvifDeviceContext& ctx, const SoapOperation& op, const std::string& content, Out& fresh, Parser parser,
           long timeoutMs = kRequestTimeoutMs) {
  // The lambda ties the parser to the caller's value, so the exchange needs nothing but a callable
  // that takes the reply node.
  return SoapExchange::Run(
      ctx, op, content, [&](const pugi::xml_node& response) { return parser(response, fresh); }, timeoutMs);
}

// The generic query: the parsed result replaces out (a context field or the caller's value, stored
// under the context's field lock) only when every step succeeded.
template <class Out, class Parser>
bool Query(OnvifDeviceContext& ctx, const SoapOperation& op, const std::string& content, Out& out, Parser parser,
           long timeoutMs = kRequestTimeoutMs) {
  // Starts out empty, so nothing of an earlier query mixes into the new result. The capability
  // queries do want the old values and lay them in themselves.
  Out fresh{};
  if (!Fetch(ctx, op, content, fresh, parser, timeoutMs)) return false;
  // Taken after the exchange and held for one move, so a slow camera does not keep other threads
  // from the fields.
  std::lock_guard lock(*ctx.fieldsMutex);
  out = std::move(fresh);
  return true;
}

// Stream URIs already learnt stay with the profiles that are still there after a refresh.
template <class Profile>
void StoreProfiles(OnvifDeviceContext& ctx, std::vector<Profile>& list, std::vector<Profile>&& fresh) {
  // Merging and replacing share one lock. A URI that FetchStreamUris stores from another thread is
  // therefore either in the old list and carried over, or matched against the new list afterwards.
  std::lock_guard lock(*ctx.fieldsMutex);
  // With A and B stored and B and C fresh, B keeps its URI, C keeps what the parser gave it and A
  // disappears.
  for (auto& profile : fresh)
    for (const auto& old : list)
      if (old.token == profile.token) profile.streamUri = old.streamUri;
  list = std::move(fresh);
}

// Asks the URI of every listed profile, then stores each by token (the list may be refreshed meanwhile).
template <class Profile, class Ask>
bool FetchStreamUris(OnvifDeviceContext& ctx, std::vector<Profile>& list, Ask ask) {
  std::vector<std::string> tokens;
  {
    // The lock must end with this block: the ask callbacks go through Query, which takes the same
    // mutex to store each URI, and a std::mutex cannot be locked twice by one thread.
    std::lock_guard lock(*ctx.fieldsMutex);
    for (const auto& profile : list) tokens.push_back(profile.token);
  }
  // An empty list is a failure and not an empty success; the profiles have to be fetched before
  // their URIs.
  if (tokens.empty()) return false;
  std::vector<std::string> uris(tokens.size());
  // All or nothing: when the second of three profiles fails, the first URI is dropped too and the
  // list stays as it was.
  for (std::size_t i = 0; i < tokens.size(); ++i)
    if (!ask(tokens[i], uris[i])) return false;
  std::lock_guard lock(*ctx.fieldsMutex);
  // A profile that joined the list during the requests matches no token and keeps its own URI.
  for (auto& profile : list)
    for (std::size_t i = 0; i < tokens.size(); ++i)
      if (profile.token == tokens[i]) profile.streamUri = uris[i];
  return true;
}

// Operations whose reply carries nothing the caller keeps.
bool Command(OnvifDeviceContext& ctx, const SoapOperation& op, const std::string& content) {
  // With parse::AnyReply in the parser's place, the content of the reply is not examined for a
  // result.
  return SoapExchange::Run(ctx, op, content, parse::AnyReply);
}

// Shorter text passes unchanged, and longer text loses its tail without an error: with a limit of
// 3, "admin" becomes "adm".
std::string Cut(const std::string& text, std::size_t maxChars) { return text.substr(0, maxChars); }

template <class T>
T Snapshot(const OnvifDeviceContext& ctx, const T& field) {
  // The field comes by reference and is first read at the return, with the lock held; the copy is
  // complete before the lock ends. Callers must not hold the lock already.
  std::lock_guard lock(*ctx.fieldsMutex);
  return field;
}

}  // namespace

bool Startup() {
  try {
    std::lock_guard lock(Process().mutex);
    // libcurl wants one global cleanup for each global init, so a repeated Startup must not reach
    // the init again.
    if (Process().started) return true;
    if (curl_global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK) {
      platform::DebugPrintf("[ONVIF_64] curl_global_init failed\n");
      return false;
    }
    Process().listener.Start(kNotificationPort);  // a failed bind is logged there; the library stays usable
    Process().started = true;
    return true;
  } catch (...) {
    return false;
  }
}

void Shutdown() {
  try {
    // The receive thread is joined under this mutex. That cannot deadlock, because the thread's
    // own code never takes it.
    std::lock_guard lock(Process().mutex);
    if (!Process().started) return;
    // Undoes Startup in reverse order. The caller has to see to it that no transfer is still
    // running, since libcurl must not be used after its global cleanup.
    Process().listener.Stop();
    curl_global_cleanup();
    Process().started = false;
  } catch (...) {
  }
}

// Hands the held lock to the caller, who can then read several fields as one consistent set. While
// it lives, that thread must not call an operation that locks the fields itself: the mutex is not
// recursive and the call would block forever.
std::unique_lock<std::mutex> LockContext(const OnvifDeviceContext& ctx) {
  return std::unique_lock<std::mutex>(*ctx.fieldsMutex);
}

void SetDeviceServiceAddress(OnvifDeviceContext& ctx, const std::string& host, int port, const std::string& userName,
                             const std::string& password) {
  // The address and the login change under one lock, so whoever reads them under it sees the old
  // set or the new one and not a mixture.
  std::lock_guard lock(*ctx.fieldsMutex);
  ctx.deviceService.present = true;
  // The port alone decides: 443 selects HTTPS, while 80, 8080 and even 8443 leave it off.
  ctx.deviceService.secure = port == kHttpsPort;
  ctx.deviceService.port = port;
  ctx.deviceService.host = Cut(host, kMaxHostChars);
  ctx.deviceService.path = kDeviceServicePath;
  ctx.userName = Cut(userName, kMaxCredentialChars);
  ctx.password = Cut(password, kMaxCredentialChars);
}

void ReleaseContext(OnvifDeviceContext& ctx) {
  try {
    // Lifted first, so that a block set earlier does not hold up the Unsubscribe below.
    BlockRequests(ctx, false);
    bool subscribed = false;
    {
      std::lock_guard lock(*ctx.fieldsMutex);
      // The answer is copied out because Unsubscribe takes this lock itself and so has to run
      // after the block. Without an address there is nowhere to send the request.
      subscribed = ctx.events.subscribed && !ctx.events.address.empty();
    }
    if (subscribed) Unsubscribe(ctx);
    std::lock_guard lock(*ctx.fieldsMutex);
    // Unsubscribe is done with the subscription by now, so its state can go. Besides it the lists
    // are emptied; the address, login, capabilities and device information are not touched here.
    ctx.events = SubscriptionState{};
    ctx.profiles.clear();
    ctx.media2Profiles.clear();
    ctx.videoSourceConfigs.clear();
    ctx.media2VideoSourceConfigs.clear();
    ctx.videoEncoderConfigs.clear();
    ctx.media2VideoEncoderConfigs.clear();
    ctx.audioEncoderConfigs.clear();
    ctx.analyticsConfigs.clear();
    ctx.media2EncoderOptions.clear();
    ctx.networkInterfaces.clear();
    ctx.videoSources.clear();
    ctx.ptzNodes.clear();
  } catch (...) {
  }
}

void CancelPendingRequests(OnvifDeviceContext& ctx) {
  // On a context without a canceller this does nothing, and neither does BlockRequests.
  if (ctx.canceller) ctx.canceller->Cancel();
}

void BlockRequests(OnvifDeviceContext& ctx, bool blocked) {
  if (ctx.canceller) ctx.canceller->Block(blocked);
}

// ---- device ----

bool GetSystemDateAndTime(OnvifDeviceContext& ctx) {
  SystemDateAndTime time;
  if (!Fetch(ctx, ops::kGetSystemDateAndTime, {}, time, parse::SystemDateAndTimeReply)) return false;
  std::tm tm{};
  // std::tm counts years from 1900 and months from 0, so March 2024 becomes 124 and 2.
  tm.tm_year = time.utc.year - kTmYearBase;
  tm.tm_mon = time.utc.month - 1;
  tm.tm_mday = time.utc.day;
  tm.tm_hour = time.utc.hour;
  tm.tm_min = time.utc.minute;
  tm.tm_sec = time.utc.second;
  // Camera time minus host time in seconds: a camera at 12:00:10 against a host at 12:00:00 gives
  // 10, and a camera that runs behind gives a negative number. timegm reads the fields as UTC;
  // mktime would apply the host's time zone and shift the result by hours.
  const std::int64_t offset = static_cast<std::int64_t>(timegm(&tm)) - static_cast<std::int64_t>(std::time(nullptr));
  std::lock_guard lock(*ctx.fieldsMutex);
  // Time and offset are stored under one lock, so a reader who holds it gets two values of the
  // same reply.
  ctx.cameraTime = time;
  ctx.clockOffsetSeconds = offset;
  return true;
}

bool SetSystemDateAndTime(OnvifDeviceContext& ctx, const SetSystemDateAndTimeRequest& request) {
  return Command(ctx, ops::kSetSystemDateAndTime, body::SetSystemDateAndTime(request));
}

// Both capability queries update the addresses they name and keep the rest of what is known.
bool GetCapabilities(OnvifDeviceContext& ctx) {
  const Capabilities known = Snapshot(ctx, ctx.capabilities);
  const bool ok = Query(ctx, ops::kGetCapabilities, body::Element("tds:Category", "All"), ctx.capabilities,
                        [&known](const pugi::xml_node& r, Capabilities& out) {
                          // out is a fresh value that will replace ctx.capabilities whole. Without
                          // this copy, an address the reply does not name would be lost.
                          out = known;
                          return parse::CapabilitiesReply(r, out);
                        });
  if (ok) {
    // Query has released the lock by now, so it is taken again. GetServices updates the same
    // addresses without setting this flag.
    std::lock_guard lock(*ctx.fieldsMutex);
    ctx.capabilitiesKnown = true;
  }
  return ok;
}

bool GetServices(OnvifDeviceContext& ctx) {
  const Capabilities known = Snapshot(ctx, ctx.capabilities);
  return Query(ctx, ops::kGetServices, body::Element("tds:IncludeCapability", "false"), ctx.capabilities,
               [&known](const pugi::xml_node& r, Capabilities& out) {
                 // Laid in before parsing for the same reason as in GetCapabilities.
                 out = known;
                 return parse::ServicesReply(r, out);
               });
}

// Without an out parameter the result lands in the context, to be read under its lock. Operations
// such as GetDNS write to the caller's value instead and keep no copy in the context.
bool GetDeviceInformation(OnvifDeviceContext& ctx) {
  return Query(ctx, ops::kGetDeviceInformation, {}, ctx.deviceInfo, parse::DeviceInformationReply);
}

bool GetNetworkInterfaces(OnvifDeviceContext& ctx) {
  return Query(ctx, ops::kGetNetworkInterfaces, {}, ctx.networkInterfaces, parse::NetworkInterfacesReply);
}

bool GetHostname(OnvifDeviceContext& ctx) {
  return Query(ctx, ops::kGetHostname, {}, ctx.hostname, parse::HostnameReply);
}

bool GetDNS(OnvifDeviceContext& ctx, DnsInformation& out) { return Query(ctx, ops::kGetDNS, {}, out, parse::DnsReply); }

bool GetNetworkProtocols(OnvifDeviceContext& ctx, std::vector<NetworkProtocol>& out) {
  return Query(ctx, ops::kGetNetworkProtocols, {}, out, parse::NetworkProtocolsReply);
}

bool GetNetworkDefaultGateway(OnvifDeviceContext& ctx, NetworkGateway& out) {
  return Query(ctx, ops::kGetNetworkDefaultGateway, {}, out, parse::NetworkGatewayReply);
}

bool GetRelayOutputs(OnvifDeviceContext& ctx, std::vector<RelayOutput>& out) {
  return Query(ctx, ops::kGetRelayOutputs, {}, out, parse::RelayOutputsReply);
}

bool SetRelayOutputState(OnvifDeviceContext& ctx, const SetRelayOutputStateRequest& request) {
  return Command(ctx, ops::kSetRelayOutputState, body::SetRelayOutputState(request));
}

bool SetRelayOutputSettings(OnvifDeviceContext& ctx, const SetRelayOutputSettingsRequest& request) {
  return Command(ctx, ops::kSetRelayOutputSettings, body::SetRelayOutputSettings(request));
}

bool GetUsers(OnvifDeviceContext& ctx, std::vector<OnvifUser>& out) {
  return Query(ctx, ops::kGetUsers, {}, out, parse::UsersReply);
}

bool CreateUsers(OnvifDeviceContext& ctx, const std::vector<OnvifUser>& users) {
  // CreateUsers and SetUser send the same form of user list; the operation alone tells the camera
  // whether to add accounts or change existing ones.
  return Command(ctx, ops::kCreateUsers, body::Users(users));
}

bool DeleteUsers(OnvifDeviceContext& ctx, const std::vector<std::string>& names) {
  std::string content;
  // One element per name, in the caller's order: two names give two tds:Username siblings. An
  // empty list still sends the request, with no names in it.
  for (const auto& name : names) content += body::Element("tds:Username", name);
  return Command(ctx, ops::kDeleteUsers, content);
}

bool SetUser(OnvifDeviceContext& ctx, const std::vector<OnvifUser>& users) {
  return Command(ctx, ops::kSetUser, body::Users(users));
}

bool SetNetworkInterfaces(OnvifDeviceContext& ctx, const SetNetworkInterfaceRequest& request) {
  return Command(ctx, ops::kSetNetworkInterfaces, body::SetNetworkInterfaces(request));
}

// The list is the camera's whole new set of configurable scopes and not an addition, so a caller
// who wants to keep one must include it.
bool SetScopes(OnvifDeviceContext& ctx, const std::vector<std::string>& scopes) {
  std::string content;
  for (const auto& scope : scopes) content += body::Element("tds:Scopes", scope);
  return Command(ctx, ops::kSetScopes, content);
}

bool SystemReboot(OnvifDeviceContext& ctx, std::string* message) {
  std::string text;
  // Parsed into a local value, so message may be null; it is written after a success and otherwise
  // left alone.
  const bool ok = Query(ctx, ops::kSystemReboot, {}, text, parse::SystemRebootReply);
  if (ok && message) *message = text;
  return ok;
}

bool SetSystemFactoryDefault(OnvifDeviceContext& ctx, bool hard) {
  // Hard resets the network settings as well, so the camera may come back at another address. Soft
  // is the milder reset, which usually keeps it reachable.
  return Command(ctx, ops::kSetSystemFactoryDefault, body::Element("tds:FactoryDefault", hard ? "Hard" : "Soft"));
}

// Moves no image: the reply names the upload address and the delay to keep, and UpgradeFirmware
// acts on both.
bool StartFirmwareUpgrade(OnvifDeviceContext& ctx, FirmwareUpgradeInfo& out) {
  return Query(ctx, ops::kStartFirmwareUpgrade, {}, out, parse::FirmwareUpgradeReply);
}

namespace {
// Always returns false, so a caller can record the error, log it and leave in one statement. A
// status of 0 means that no HTTP status belongs to the failure.
bool UploadFailed(OnvifDeviceContext& ctx, int error, long status) {
  {
    std::lock_guard lock(*ctx.fieldsMutex);
    ctx.lastError = error;
    ctx.lastHttpStatus = static_cast<int>(status);
  }
  // Comes after the block above because Snapshot locks the same mutex, which this thread must no
  // longer hold.
  platform::DebugPrintf("[ONVIF_64] firmware upload failed: host=%s error=%d http=%ld\n",
                        Snapshot(ctx, ctx.deviceService.host).c_str(), error, status);
  return false;
}
}  // namespace

bool UpgradeFirmware(OnvifDeviceContext& ctx, const std::string& filePath) {
  try {
    // The whole image is read and checked before the camera hears of it, so a missing, empty or
    // oversized file does not start an upgrade that gets no data.
    std::ifstream file(filePath, std::ios::binary);
    if (!file) return UploadFailed(ctx, kErrSendFailed, 0);
    file.seekg(0, std::ios::end);
    // tellg gives -1 on failure. Raised to 0, it meets the empty-file refusal below instead of
    // turning into a huge unsigned size.
    const auto size = static_cast<std::size_t>(std::max<std::streamoff>(file.tellg(), 0));
    if (size == 0 || size > kMaxFirmwareBytes) return UploadFailed(ctx, kErrSendFailed, 0);
    file.seekg(0);
    std::string image(size, '\0');
    if (!file.read(image.data(), static_cast<std::streamsize>(size))) return UploadFailed(ctx, kErrSendFailed, 0);

    FirmwareUpgradeInfo info;
    // Leaves without UploadFailed, so the error fields stay as the exchange left them.
    if (!StartFirmwareUpgrade(ctx, info)) return false;
    const long long delaySeconds = xml::ParseDuration(info.uploadDelay);
    // The wait is given in seconds, slept in milliseconds and capped: 5 seconds sleep 5000 ms,
    // while 60 seconds would be 60000 and sleep 10000.
    if (delaySeconds > 0)
      std::this_thread::sleep_for(
          std::chrono::milliseconds(std::min<long long>(delaySeconds * kMillisecondsPerSecond, kMaxUploadDelayMs)));

    SoapHttpRequest request;
    request.url = info.uploadUri;
    request.contentType = "application/octet-stream";
    request.body = std::move(image);
    request.timeoutMs = kFirmwareUploadTimeoutMs;
    std::string user, password;
    HttpAuth form = HttpAuth::None;
    {
      std::lock_guard lock(*ctx.fieldsMutex);
      user = ctx.userName;
      password = ctx.password;
      // Starting in the form the context already holds can spare a refused first try, and with it
      // a second sending of the image. Without a user name no authorization is attempted.
      form = ctx.userName.empty() ? HttpAuth::None : ctx.httpAuth;
      // The upload carries the context's own canceller and connection pool, not separate ones.
      request.canceller = ctx.canceller;
      request.connections = ctx.connections;
    }
    constexpr long kHttpUnauthorized = 401;
    constexpr long kFirstSuccess = 200, kLastSuccess = 299;
    // Method and URL must be those of the request itself, because a Digest answer is computed over
    // both.
    SentAuthorization sent = HttpAuthenticator::Next(ctx, form, "POST", request.url, user, password);
    request.authorization = sent.value;
    SoapHttpResult result = SoapHttpClient::Post(request);
    // One answer to a challenge, in the form the camera asked for (Basic only when asked).
    if (result.error == kErrNone && result.status == kHttpUnauthorized && !user.empty()) {
      // NewNonce and BasicOnly earn one more try. SameNonce means that this very answer was
      // refused and a repeat would fare no better, so the 401 runs on to the status check and ends
      // as kErrRefused.
      const ChallengeKind kind = HttpAuthenticator::Learn(ctx, result, sent);
      const HttpAuth asked = kind == ChallengeKind::NewNonce    ? HttpAuth::Digest
                             : kind == ChallengeKind::BasicOnly ? HttpAuth::Basic
                                                                : HttpAuth::None;
      if (asked != HttpAuth::None) {
        sent = HttpAuthenticator::Next(ctx, asked, "POST", request.url, user, password);
        request.authorization = sent.value;
        // The image goes out again in full. This result replaces the first, so the checks below
        // judge the second try alone.
        result = SoapHttpClient::Post(request);
      }
    }
    // A failed transfer has no status to report, hence the 0. A reply outside 200 to 299 counts as
    // a refusal and keeps its number, such as 503.
    if (result.error != kErrNone) return UploadFailed(ctx, result.error, 0);
    if (result.status < kFirstSuccess || result.status > kLastSuccess)
      return UploadFailed(ctx, kErrRefused, result.status);
    std::lock_guard lock(*ctx.fieldsMutex);
    ctx.lastError = kErrNone;
    ctx.lastHttpStatus = static_cast<int>(result.status);
    return true;
  } catch (...) {
    return UploadFailed(ctx, kErrSendFailed, 0);
  }
}

bool GetDigitalInputs(OnvifDeviceContext& ctx, std::vector<DigitalInput>& out) {
  return Query(ctx, ops::kGetDigitalInputs, {}, out, parse::DigitalInputsReply);
}

// ---- media1 ----

bool GetProfiles(OnvifDeviceContext& ctx) {
  std::vector<MediaProfile> profiles;
  // Uses Fetch and not Query, because a plain replacement would lose the stream URIs already
  // learnt; StoreProfiles carries them over.
  if (!Fetch(ctx, ops::kGetProfiles, {}, profiles, parse::ProfilesReply)) return false;
  StoreProfiles(ctx, ctx.profiles, std::move(profiles));
  return true;
}

bool GetStreamUri(OnvifDeviceContext& ctx, const std::string& profileToken, int transport, std::string& uri) {
  // Writes to the caller's uri and leaves the stored profile alone. GetStreamUris calls this once
  // per token and stores the results together at the end.
  return Query(ctx, ops::kGetStreamUri, body::StreamUri(profileToken, transport), uri, parse::StreamUriReply);
}

bool GetStreamUris(OnvifDeviceContext& ctx, int transport) {
  return FetchStreamUris(ctx, ctx.profiles, [&](const std::string& token, std::string& uri) {
    return GetStreamUri(ctx, token, transport, uri);
  });
}

bool GetVideoSourceConfigurations(OnvifDeviceContext& ctx) {
  return Query(ctx, ops::kGetVideoSourceConfigurations, {}, ctx.videoSourceConfigs, parse::VideoSourceConfigsReply);
}

bool GetVideoEncoderConfigurations(OnvifDeviceContext& ctx) {
  return Query(ctx, ops::kGetVideoEncoderConfigurations, {}, ctx.videoEncoderConfigs, parse::VideoEncoderConfigsReply);
}

bool GetVideoEncoderConfigurationOptions(OnvifDeviceContext& ctx, const std::string& configurationToken,
                                         const std::string& profileToken, std::vector<VideoEncoderOptions>& out) {
  return Query(ctx, ops::kGetVideoEncoderConfigurationOptions,
               body::OptionalTokens("trt", configurationToken, profileToken), out, parse::VideoEncoderOptionsReply);
}

bool GetAudioEncoderConfigurations(OnvifDeviceContext& ctx) {
  return Query(ctx, ops::kGetAudioEncoderConfigurations, {}, ctx.audioEncoderConfigs, parse::AudioEncoderConfigsReply);
}

bool GetAudioOutputs(OnvifDeviceContext& ctx, std::vector<AudioOutput>& out) {
  return Query(ctx, ops::kGetAudioOutputs, {}, out, parse::AudioOutputsReply);
}

bool GetAudioDecoderConfigurationOptions(OnvifDeviceContext& ctx, std::vector<std::string>* encodings) {
  std::vector<std::string> found;
  // The query runs even when encodings is null; the return value then tells just whether the
  // camera answered it.
  const bool ok = Query(ctx, ops::kGetAudioDecoderConfigurationOptions, {}, found, parse::AudioDecoderOptionsReply);
  if (ok && encodings) *encodings = std::move(found);
  return ok;
}

bool GetVideoAnalyticsConfigurations(OnvifDeviceContext& ctx) {
  return Query(ctx, ops::kGetVideoAnalyticsConfigurations, {}, ctx.analyticsConfigs, parse::AnalyticsConfigsReply);
}

bool SetVideoEncoderConfiguration(OnvifDeviceContext& ctx, const SetVideoEncoderConfigurationRequest& request) {
  return Command(ctx, ops::kSetVideoEncoderConfiguration, body::SetVideoEncoderConfiguration(request));
}

// Asks the camera for a key frame, so that a decoder joining in mid-stream can start without
// waiting for the next regular one.
bool SetSynchronizationPoint(OnvifDeviceContext& ctx, const std::string& profileToken) {
  return Command(ctx, ops::kSetSynchronizationPoint, body::Element("trt:ProfileToken", profileToken));
}

bool GetVideoSources(OnvifDeviceContext& ctx) {
  return Query(ctx, ops::kGetVideoSources, {}, ctx.videoSources, parse::VideoSourcesReply);
}

// Only the address is asked for here; loading the picture from it is left to the caller.
bool GetSnapshotUri(OnvifDeviceContext& ctx, const std::string& profileToken, std::string& uri) {
  return Query(ctx, ops::kGetSnapshotUri, body::Element("trt:ProfileToken", profileToken), uri,
               parse::SnapshotUriReply);
}

// ---- media2 ----

bool tr2_GetProfilesInto(OnvifDeviceContext& ctx, const std::vector<std::string>& types, const std::string& token,
                         std::vector<Media2Profile>& out) {
  // Leaves ctx.media2Profiles as it is, so a query narrowed by types or token does not disturb the
  // stored list.
  return Query(ctx, ops::kTr2GetProfiles, body::Media2Profiles(types, token), out, parse::Media2ProfilesReply);
}

bool tr2_GetProfiles(OnvifDeviceContext& ctx, const std::vector<std::string>& types, const std::string& token) {
  std::vector<Media2Profile> profiles;
  if (!Fetch(ctx, ops::kTr2GetProfiles, body::Media2Profiles(types, token), profiles, parse::Media2ProfilesReply))
    return false;
  // The reply replaces the stored list as a whole, so a query narrowed by token leaves just the
  // profiles the camera returned for it. Use tr2_GetProfilesInto to look without storing.
  StoreProfiles(ctx, ctx.media2Profiles, std::move(profiles));
  return true;
}

bool tr2_GetStreamUri(OnvifDeviceContext& ctx, const std::string& profileToken, const std::string& protocol,
                      std::string& uri) {
  // The reply is read by the same parser as for media1; the request differs in naming a protocol
  // text instead of a transport number.
  return Query(ctx, ops::kTr2GetStreamUri, body::Media2StreamUri(profileToken, protocol), uri, parse::StreamUriReply);
}

bool tr2_GetStreamUris(OnvifDeviceContext& ctx, const std::string& protocol) {
  // tr2_GetStreamUri stores into a slot local to FetchStreamUris, so the list changes only after
  // all profiles have answered.
  return FetchStreamUris(ctx, ctx.media2Profiles, [&](const std::string& token, std::string& uri) {
    return tr2_GetStreamUri(ctx, token, protocol, uri);
  });
}

bool tr2_GetVideoSourceConfigurations(OnvifDeviceContext& ctx) {
  // The media1 query uses the same parser but another field, so neither service's list overwrites
  // the other's.
  return Query(ctx, ops::kTr2GetVideoSourceConfigurations, {}, ctx.media2VideoSourceConfigs,
               parse::VideoSourceConfigsReply);
}

bool tr2_GetVideoEncoderConfigurations(OnvifDeviceContext& ctx) {
  return Query(ctx, ops::kTr2GetVideoEncoderConfigurations, {}, ctx.media2VideoEncoderConfigs,
               parse::VideoEncoderConfigsReply);
}

bool tr2_GetVideoEncoderConfigurationOptions(OnvifDeviceContext& ctx, const std::string& configurationToken,
                                             const std::string& profileToken) {
  // Here the options go into the context, while the media1 query hands them to its caller. A
  // failed query keeps the options of the last good one.
  return Query(ctx, ops::kTr2GetVideoEncoderConfigurationOptions,
               body::OptionalTokens("tr2", configurationToken, profileToken), ctx.media2EncoderOptions,
               parse::Media2EncoderOptionsReply);
}

bool tr2_GetAudioDecoderConfigurationOptions(OnvifDeviceContext& ctx, std::vector<std::string>* encodings) {
  std::vector<std::string> found;
  const bool ok = Query(ctx, ops::kTr2GetAudioDecoderConfigurationOptions, {}, found, parse::AudioDecoderOptionsReply);
  if (ok && encodings) *encodings = std::move(found);
  return ok;
}

bool tr2_SetVideoEncoderConfiguration(OnvifDeviceContext& ctx, const VideoEncoderConfig& config) {
  // The configuration goes out as given: nothing is read back, so ctx.media2VideoEncoderConfigs
  // shows the change after the next query.
  return Command(ctx, ops::kTr2SetVideoEncoderConfiguration, body::Media2SetVideoEncoderConfiguration(config));
}

bool tr2_SetSynchronizationPoint(OnvifDeviceContext& ctx, const std::string& profileToken) {
  return Command(ctx, ops::kTr2SetSynchronizationPoint, body::Element("tr2:ProfileToken", profileToken));
}

bool tr2_SetVideoSourceConfiguration(OnvifDeviceContext& ctx, const VideoSourceConfig& config) {
  return Command(ctx, ops::kTr2SetVideoSourceConfiguration, body::Media2SetVideoSourceConfiguration(config));
}

// ---- PTZ ----

bool GetNodes(OnvifDeviceContext& ctx) { return Query(ctx, ops::kGetNodes, {}, ctx.ptzNodes, parse::PtzNodesReply); }

bool GetConfigurationOptions(OnvifDeviceContext& ctx, const std::string& configurationToken,
                             PtzConfigurationOptions& out) {
  return Query(ctx, ops::kGetConfigurationOptions, body::Element("tptz:ConfigurationToken", configurationToken), out,
               parse::PtzConfigurationOptionsReply);
}

bool GetPtzConfigurations(OnvifDeviceContext& ctx, std::vector<PtzConfig>& out) {
  return Query(ctx, ops::kGetPtzConfigurations, {}, out, parse::PtzConfigurationsReply);
}

// Success means that the camera accepted the command. The movement goes on after the return, until
// a PtzStop or the movement's timeout ends it.
bool ContinuousMove(OnvifDeviceContext& ctx, const ContinuousMoveRequest& request) {
  return Command(ctx, ops::kContinuousMove, body::ContinuousMove(request));
}

bool PtzStop(OnvifDeviceContext& ctx, const PtzStopRequest& request) {
  return Command(ctx, ops::kPtzStop, body::PtzStop(request));
}

// Returns once the camera has accepted the target, which may be well before it gets there.
bool AbsoluteMove(OnvifDeviceContext& ctx, const AbsoluteMoveRequest& request) {
  return Command(ctx, ops::kAbsoluteMove, body::AbsoluteMove(request));
}

bool GetPresets(OnvifDeviceContext& ctx, const std::string& profileToken, std::vector<PtzPreset>& out) {
  return Query(ctx, ops::kGetPresets, body::Element("tptz:ProfileToken", profileToken), out, parse::PtzPresetsReply);
}

bool SetPreset(OnvifDeviceContext& ctx, const SetPresetRequest& request, std::string& presetToken) {
  // A Query and not a Command, because the reply carries the preset's token, which GotoPreset and
  // RemovePreset need later. On failure presetToken keeps its old value.
  return Query(ctx, ops::kSetPreset, body::SetPreset(request), presetToken, parse::SetPresetReply);
}

bool GotoPreset(OnvifDeviceContext& ctx, const GotoPresetRequest& request) {
  return Command(ctx, ops::kGotoPreset, body::GotoPreset(request));
}

bool RemovePreset(OnvifDeviceContext& ctx, const std::string& profileToken, const std::string& presetToken) {
  return Command(ctx, ops::kRemovePreset, body::PresetOf(profileToken, presetToken));
}

bool GotoHomePosition(OnvifDeviceContext& ctx, const std::string& profileToken) {
  return Command(ctx, ops::kGotoHomePosition, body::Element("tptz:ProfileToken", profileToken));
}

// ---- imaging ----

bool GetImagingOptions(OnvifDeviceContext& ctx, const std::string& videoSourceToken, ImagingOptions& out) {
  // Imaging belongs to the video source and not to a profile, so these calls take a video source
  // token; a profile token does not fit here.
  return Query(ctx, ops::kGetImagingOptions, body::Element("timg:VideoSourceToken", videoSourceToken), out,
               parse::ImagingOptionsReply);
}

bool GetImagingSettings(OnvifDeviceContext& ctx, const std::string& videoSourceToken, ImagingSettings& out) {
  return Query(ctx, ops::kGetImagingSettings, body::Element("timg:VideoSourceToken", videoSourceToken), out,
               parse::ImagingSettingsReply);
}

bool SetImagingSettings(OnvifDeviceContext& ctx, const SetImagingSettingsRequest& request) {
  // Nothing is read back after the change; a caller who needs the resulting values asks
  // GetImagingSettings.
  return Command(ctx, ops::kSetImagingSettings, body::SetImagingSettings(request));
}

bool FocusMove(OnvifDeviceContext& ctx, const FocusMoveRequest& request) {
  return Command(ctx, ops::kFocusMove, body::FocusMove(request));
}

bool FocusStop(OnvifDeviceContext& ctx, const std::string& videoSourceToken) {
  // Names just the video source, so it ends whatever focus movement is running there.
  return Command(ctx, ops::kFocusStop, body::Element("timg:VideoSourceToken", videoSourceToken));
}

// ---- events ----

bool CreatePullPointSubscription(OnvifDeviceContext& ctx, int initialTerminationSeconds) {
  // With 0 or a negative number the element is left out and the camera chooses the lifetime
  // itself.
  const std::string content = initialTerminationSeconds > 0 ? body::Element("tev:InitialTerminationTime",
                                                                            body::Duration(initialTerminationSeconds))
                                                            : std::string();
  SubscriptionState state;
  // On failure the local state is dropped, and a subscription already recorded in the context
  // stays as it is.
  if (!Fetch(ctx, ops::kCreatePullPointSubscription, content, state, parse::CreatePullPointReply)) return false;
  // The flags are set before the state is stored, so a reader under the lock does not see the new
  // address without them.
  state.subscribed = true;
  state.pullPoint = true;
  std::lock_guard lock(*ctx.fieldsMutex);
  ctx.events = std::move(state);
  return true;
}

bool PullMessages(OnvifDeviceContext& ctx, int timeoutSeconds, int messageLimit, PullMessagesResponse& out) {
  // The schema fixes the order of these elements: the timeout first, then the limit.
  const std::string content = body::Element("tev:Timeout", body::Duration(timeoutSeconds)) +
                              body::Element("tev:MessageLimit", std::to_string(messageLimit));
  // The camera may hold the request for its whole Timeout: the wait is that plus a margin.
  const long waitMs =
      static_cast<long>(timeoutSeconds > 0 ? timeoutSeconds : 0) * kMillisecondsPerSecond + kPullMessagesMarginMs;
  // A timeout of 20 seconds waits 20000 + 5000 = 25000 ms. One of 2 seconds gives 7000 and is
  // raised to the usual 10000, and a negative timeout counts as 0.
  return Query(ctx, ops::kPullMessages, content, out, parse::PullMessagesReply, std::max(waitMs, kRequestTimeoutMs));
}

bool Unsubscribe(OnvifDeviceContext& ctx, long timeoutMs) {
  SubscriptionState ending;
  {
    // The subscription counts as ended once the request leaves: a held pull that the camera ends
    // for it must not take its fault for a lost subscription and subscribe afresh meanwhile.
    std::lock_guard lock(*ctx.fieldsMutex);
    // The copy serves the comparison after the exchange. Only the flag is cleared here; the
    // address stays in the context until then.
    ending = ctx.events;
    ctx.events.subscribed = false;
  }
  // The result is kept for the caller and does not decide the cleanup, which runs after a refusal
  // too.
  const bool done = SoapExchange::Run(ctx, ops::kUnsubscribe, {}, parse::AnyReply, timeoutMs);
  // A camera that refused or did not answer ends the subscription at its termination time; asking
  // again (at the context's release) would only wait once more for the same answer.
  std::lock_guard lock(*ctx.fieldsMutex);
  // Another thread may have subscribed during the exchange. The state is cleared only while it
  // still describes the ended subscription; both parts are compared, because a camera can serve
  // several subscriptions at one address.
  if (ctx.events.address == ending.address && ctx.events.referenceParameters == ending.referenceParameters)
    ctx.events = SubscriptionState{};
  return done;
}

bool Renew(OnvifDeviceContext& ctx, int terminationSeconds) {
  // Remembered before the request, so that a subscription replaced during the exchange can be told
  // from the renewed one.
  const std::string address = Snapshot(ctx, ctx.events.address);
  SubscriptionState times;
  if (!Fetch(ctx, ops::kRenew, body::Element("wsnt:TerminationTime", body::Duration(terminationSeconds)), times,
             parse::RenewReply))
    return false;
  std::lock_guard lock(*ctx.fieldsMutex);
  if (ctx.events.address != address) return true;  // replaced meanwhile: the renewal was of the old one
  // Only the two times are taken from the reply. Storing the whole parsed state would wipe the
  // address and the flags, which a renewal does not set here.
  ctx.events.currentTime = times.currentTime;
  ctx.events.terminationTime = times.terminationTime;
  return true;
}

}  // namespace onvif
