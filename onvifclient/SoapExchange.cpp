#include "onvifclient/SoapExchange.h"

#include <strings.h>

#include <mutex>

#include "onvifclient/HttpAuthenticator.h"
#include "onvifclient/RequestCanceller.h"
#include "onvifclient/SoapEnvelope.h"
#include "onvifclient/SoapHttpClient.h"
#include "onvifclient/SoapReply.h"
#include "onvifclient/WsSecurity.h"
#include "platform/DebugOutput.h"

namespace onvif {

namespace {
constexpr long kHttpUnauthorized = 401;
constexpr long kFirstRedirect = 300;  // 3xx statuses redirect
constexpr long kLastRedirect = 399;

constexpr long kHttpNotFound = 404;
constexpr long kHttpMethodNotAllowed = 405;

// Media2 requests go to the media2 address the camera announced, or to the media address for a
// camera that announces none or whose announced one did not serve them.
bool Media2AtItsOwnAddress(const OnvifDeviceContext& ctx) {
  return ctx.capabilities.media2.present && !ctx.media2AtMediaAddress;
}

const ServiceAddress* Announced(const OnvifDeviceContext& ctx, Service service) {
  const Capabilities& caps = ctx.capabilities;
  switch (service) {
    case Service::Media: return &caps.media;
    case Service::Media2: return Media2AtItsOwnAddress(ctx) ? &caps.media2 : &caps.media;
    case Service::Events: return &caps.events;
    case Service::Ptz: return &caps.ptz;
    case Service::Imaging: return &caps.imaging;
    case Service::DeviceIO: return &caps.deviceIO;
    default: return nullptr;
  }
}

struct PrefixNamespace {
  std::string_view prefix;
  std::string_view uri;
};
// Namespace of each request prefix; the SOAP action of an operation is "<namespace>/<operation>".
constexpr PrefixNamespace kActionNamespaces[] = {
    {"tds", "http://www.onvif.org/ver10/device/wsdl"},   {"trt", "http://www.onvif.org/ver10/media/wsdl"},
    {"tr2", "http://www.onvif.org/ver20/media/wsdl"},    {"tptz", "http://www.onvif.org/ver20/ptz/wsdl"},
    {"timg", "http://www.onvif.org/ver20/imaging/wsdl"}, {"tmd", "http://www.onvif.org/ver10/deviceIO/wsdl"},
    {"tev", "http://www.onvif.org/ver10/events/wsdl"},
};

std::string_view OperationName(const SoapOperation& op) {
  std::string_view element(op.element);
  return element.substr(element.find(':') + 1);
}

std::string ActionOf(const SoapOperation& op) {
  if (op.action) return op.action;
  std::string_view element(op.element);
  const std::string_view prefix = element.substr(0, element.find(':'));
  for (const auto& entry : kActionNamespaces)
    if (entry.prefix == prefix) return std::string(entry.uri) + "/" + std::string(OperationName(op));
  return std::string(OperationName(op));
}

bool RedirectsToHttps(const SoapHttpResult& result) {
  return result.status >= kFirstRedirect && result.status <= kLastRedirect &&
         strncasecmp(result.location.c_str(), "https://", sizeof "https://" - 1) == 0;
}

// What one operation needs from the context, copied under its field lock before any request.
struct Inputs {
  std::string url, host, userName, password, referenceParameters;
  std::string fallbackUrl;  // a media2 request at the announced media2 address: the media address
  bool wsSecurity = false;
  HttpAuth httpAuth = HttpAuth::None;
  std::int64_t clockOffsetSeconds = 0;
  std::shared_ptr<RequestCanceller> canceller;
  std::shared_ptr<ConnectionPool> connections;
};

// How the operation ended, stored into the context under its field lock at the end.
struct Outcome {
  int error = kErrNone;
  int httpStatus = 0;
  bool authorizationFailed = false;
  std::string faultCode, faultSubcode, faultReason;
};

// The address did not take the request at all: no connection (refused, unresolvable, no TLS), or an
// HTTP server that has no such path or no POST there. A SOAP fault or a reply is an answer.
bool AddressFailed(const Outcome& outcome) {
  return outcome.error == kErrNoConnection ||
         (outcome.error != kErrNone &&
          (outcome.httpStatus == kHttpNotFound || outcome.httpStatus == kHttpMethodNotAllowed));
}

bool Finish(OnvifDeviceContext& ctx, const SoapOperation& op, const Inputs& in, const Outcome& outcome) {
  {
    std::lock_guard lock(*ctx.fieldsMutex);
    ctx.lastError = outcome.error;
    ctx.lastHttpStatus = outcome.httpStatus;
    ctx.authorizationFailed = outcome.authorizationFailed;
    ctx.faultCode = outcome.faultCode;
    ctx.faultSubcode = outcome.faultSubcode;
    ctx.faultReason = outcome.faultReason;
  }
  if (outcome.error == kErrNone) return true;
  const std::string name(OperationName(op));
  if (outcome.faultSubcode.empty() && outcome.faultReason.empty())
    platform::DebugPrintf("[ONVIF_64] %s failed: host=%s error=%d http=%d\n", name.c_str(), in.host.c_str(),
                          outcome.error, outcome.httpStatus);
  else
    platform::DebugPrintf("[ONVIF_64] %s failed: host=%s error=%d http=%d fault=%s (%s)\n", name.c_str(),
                          in.host.c_str(), outcome.error, outcome.httpStatus, outcome.faultSubcode.c_str(),
                          outcome.faultReason.c_str());
  return false;
}
}  // namespace

std::string SoapExchange::ServiceUrl(const OnvifDeviceContext& ctx, Service service) {
  if (service == Service::PullPoint) return ctx.events.address;
  if (const ServiceAddress* address = Announced(ctx, service); address && address->present) return address->Url();
  if (ctx.deviceService.host.empty()) return {};
  return ctx.deviceService.Url();
}

namespace {
// The request element with its content.
std::string RequestElement(const SoapOperation& op, std::string_view content) {
  std::string body = "<";
  body += op.element;
  if (content.empty()) {
    body += "/>";
  } else {
    body += ">";
    body.append(content);
    body += "</";
    body += op.element;
    body += ">";
  }
  return body;
}

// The credentials of one operation's next try and how a refusal changes them.
//
// The first request answers the context's stored Digest challenge at once (or sends Basic, for a
// camera that offered Basic alone) and carries a UsernameToken when the context asks for WS-Security
// or the camera once refused a request without one; the SOAP body always goes in the same request,
// never after a bodiless probe (embedded camera servers drop such a POST). Every refusal (HTTP
// 401/403 or an authorization fault) counts once and changes one thing for the next try:
//  - a Digest challenge with a new nonce (or stale=true) is answered with it, once more at most
//    after an answer of this operation was refused;
//  - a Basic-only challenge is answered with Basic (never Basic unasked);
//  - else the UsernameToken goes in, without HTTP credentials when the camera refused those;
//  - else the token goes again with a fresh nonce and Created time (its clock window just closed).
// A connection closed without a reply right after a challenge also moves on to the UsernameToken.
// The refusal after kMaxAuthRefusals ends the operation with kErrRefused and the
// authorization-failed flag.
class AuthRetry {
 public:
  AuthRetry(bool haveCredentials, bool startWithToken, HttpAuth httpAuth)
      : haveCredentials_(haveCredentials),
        token_(haveCredentials && startWithToken),
        http_(haveCredentials ? httpAuth : HttpAuth::None) {}

  bool Token() const { return token_; }
  HttpAuth Http() const { return http_; }
  // The token went in because the camera asked for it (worth remembering on the context).
  bool TokenWasAsked() const { return tokenAsked_; }

  // A refusal of the try that carried sent; false when the operation ends refused.
  bool Refused(ChallengeKind kind, const SentAuthorization& sent, bool challenged) {
    afterChallenge_ = challenged;
    if (++refusals_ > kMaxAuthRefusals || !haveCredentials_) return false;
    if (kind == ChallengeKind::NewNonce && sent.form != HttpAuth::Digest && !httpRefused_) {
      http_ = HttpAuth::Digest;
    } else if (kind == ChallengeKind::NewNonce && sent.form == HttpAuth::Digest && !newNonceAnswered_) {
      newNonceAnswered_ = true;
    } else if (kind == ChallengeKind::BasicOnly && sent.form != HttpAuth::Basic && !httpRefused_) {
      http_ = HttpAuth::Basic;
    } else if (!token_) {
      TokenInstead(sent.form != HttpAuth::None);
    }
    return true;
  }

  // A transfer that ended without a reply; true when the next try goes with the UsernameToken.
  bool ClosedWithoutReply(int error) {
    if (error != kErrNoReply || !afterChallenge_ || token_ || ++refusals_ > kMaxAuthRefusals) return false;
    TokenInstead(true);
    return true;
  }

 private:
  void TokenInstead(bool dropHttp) {
    token_ = tokenAsked_ = true;
    afterChallenge_ = false;
    if (dropHttp) {
      http_ = HttpAuth::None;
      httpRefused_ = true;
    }
  }

  bool haveCredentials_;
  bool token_;
  HttpAuth http_;
  int refusals_ = 0;
  bool newNonceAnswered_ = false;  // a second Digest answer of this operation was given
  bool httpRefused_ = false;       // the camera refused (or hung up on) our HTTP credentials
  bool tokenAsked_ = false;
  bool afterChallenge_ = false;  // the last reply was a 401 challenge
};
}  // namespace

namespace {
Inputs ReadInputs(OnvifDeviceContext& ctx, const SoapOperation& op) {
  Inputs in;
  std::lock_guard lock(*ctx.fieldsMutex);
  in.url = SoapExchange::ServiceUrl(ctx, op.service);
  if (op.service == Service::Media2 && Media2AtItsOwnAddress(ctx)) {
    const std::string media = SoapExchange::ServiceUrl(ctx, Service::Media);
    if (media != in.url) in.fallbackUrl = media;
  }
  in.host = ctx.deviceService.host;
  in.userName = ctx.userName;
  in.password = ctx.password;
  in.referenceParameters = ctx.events.referenceParameters;
  in.wsSecurity = ctx.wsSecurity || ctx.tokenRequired;
  in.httpAuth = ctx.httpAuth;
  in.clockOffsetSeconds = ctx.clockOffsetSeconds;
  in.canceller = ctx.canceller;
  in.connections = ctx.connections;
  return in;
}

// The operation at in.url, with the retries of authentication; how it ended.
Outcome Exchange(OnvifDeviceContext& ctx, const SoapOperation& op, const Inputs& in, std::string_view content,
                 const SoapExchange::ResponseParser& parse, long timeoutMs) {
  Outcome outcome;
  const std::string body = RequestElement(op, content);
  const std::string action = ActionOf(op);
  AuthRetry retry(!in.userName.empty(), in.wsSecurity, in.httpAuth);
  for (;;) {
    std::string header;
    if (retry.Token()) header = WsSecurity::HeaderBlock(in.userName, in.password, in.clockOffsetSeconds);
    if (op.addressing)
      header += SoapEnvelope::AddressingHeaders(action, in.url,
                                                op.service == Service::PullPoint ? in.referenceParameters : "");
    const SentAuthorization sent = HttpAuthenticator::Next(ctx, retry.Http(), "POST", in.url, in.userName, in.password);
    SoapHttpRequest request;
    request.url = in.url;
    request.action = action;
    request.body = SoapEnvelope::Build(header, body);
    request.authorization = sent.value;
    request.timeoutMs = timeoutMs;
    request.canceller = in.canceller;
    request.connections = in.connections;
    const SoapHttpResult result = SoapHttpClient::Post(request);
    outcome = Outcome{};
    outcome.httpStatus = static_cast<int>(result.status);
    if (result.error != kErrNone) {
      if (retry.ClosedWithoutReply(result.error)) continue;
      outcome.error = result.error;
      return outcome;
    }
    if (RedirectsToHttps(result)) {
      outcome.error = kErrHttpsRequired;
      return outcome;
    }

    SoapReply reply = SoapReply::Parse(result.body, result.status);
    outcome.faultCode = reply.faultCode;
    outcome.faultSubcode = reply.faultSubcode;
    outcome.faultReason = reply.faultReason;
    if (reply.authorizationFault) {
      const bool challenged = result.status == kHttpUnauthorized;
      const ChallengeKind kind = challenged ? HttpAuthenticator::Learn(ctx, result, sent) : ChallengeKind::None;
      if (retry.Refused(kind, sent, challenged)) continue;
      outcome.authorizationFailed = true;
      outcome.error = kErrRefused;
      return outcome;
    }
    if (reply.error != kErrNone) {
      outcome.error = reply.error;
      return outcome;
    }
    bool parsed = false;
    try {
      parsed = parse(reply.response);
    } catch (...) {
      parsed = false;  // a parser never lets an exception out of an operation
    }
    if (!parsed) {
      outcome.error = kErrParse;
      return outcome;
    }
    {
      // Later operations start with what this camera accepted (an operation that changed
      // nothing leaves what another one learnt meanwhile).
      std::lock_guard lock(*ctx.fieldsMutex);
      if (sent.form != in.httpAuth) ctx.httpAuth = sent.form;
      if (retry.TokenWasAsked()) ctx.tokenRequired = true;
    }
    return outcome;
  }
}
}  // namespace

bool SoapExchange::Run(OnvifDeviceContext& ctx, const SoapOperation& op, std::string_view content,
                       const ResponseParser& parse, long timeoutMs) {
  Inputs in = ReadInputs(ctx, op);
  Outcome outcome;
  if (in.url.empty()) {
    outcome.error = op.service == Service::PullPoint ? kErrSendFailed : kErrNoConnection;
    return Finish(ctx, op, in, outcome);
  }
  outcome = Exchange(ctx, op, in, content, parse, timeoutMs);
  // An announced media2 address that takes no request: once more at the media address, which
  // serves media2 on the cameras that announce a wrong one. When it answers there, every later
  // media2 request of this camera goes there.
  if (AddressFailed(outcome) && !in.fallbackUrl.empty()) {
    platform::DebugPrintf("[ONVIF_64] %s: the media2 address %s failed (error=%d http=%d), trying the media address\n",
                          std::string(OperationName(op)).c_str(), in.url.c_str(), outcome.error, outcome.httpStatus);
    in.url = in.fallbackUrl;
    outcome = Exchange(ctx, op, in, content, parse, timeoutMs);
    if (!AddressFailed(outcome)) {
      std::lock_guard lock(*ctx.fieldsMutex);
      ctx.media2AtMediaAddress = true;
    }
  }
  return Finish(ctx, op, in, outcome);
}

}  // namespace onvif
