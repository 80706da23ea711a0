#include "onvifclient/SoapExchange.h"

#include <strings.h>

#include <mutex>

#include "platform/DebugOutput.h"
#include "onvifclient/SoapEnvelope.h"
#include "onvifclient/SoapHttpClient.h"
#include "onvifclient/RequestCanceller.h"
#include "onvifclient/SoapReply.h"
#include "onvifclient/WsSecurity.h"

namespace onvif {

namespace {
constexpr long kHttpUnauthorized = 401;
constexpr long kFirstRedirect = 300;  // 3xx statuses redirect
constexpr long kLastRedirect = 399;

const ServiceAddress* Announced(const OnvifDeviceContext& ctx, Service service) {
    const Capabilities& caps = ctx.capabilities;
    switch (service) {
        case Service::Media: return &caps.media;
        case Service::Media2: return caps.media2.present ? &caps.media2 : &caps.media;
        case Service::Events: return &caps.events;
        case Service::Ptz: return &caps.ptz;
        case Service::Imaging: return &caps.imaging;
        case Service::DeviceIO: return &caps.deviceIO;
        default: return nullptr;
    }
}

struct PrefixNamespace { std::string_view prefix; std::string_view uri; };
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
    bool wsSecurity = false;
    HttpAuth httpAuth = HttpAuth::None;
    std::int64_t clockOffsetSeconds = 0;
    std::shared_ptr<RequestCanceller> canceller;
};

// How the operation ended, stored into the context under its field lock at the end.
struct Outcome {
    int error = kErrNone;
    int httpStatus = 0;
    bool authorizationFailed = false;
    std::string faultCode, faultSubcode, faultReason;
};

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

// Retry scheme, bounded by kMaxAuthRefusals. The first request carries no HTTP credentials (unless
// this camera already asked for them in an earlier operation) and a UsernameToken only when the
// context asks for WS-Security. Every reply that refuses (HTTP 401/403 or an authorization fault)
// counts once and changes one thing for the next try: answer a Digest challenge with Digest; answer a
// Basic-only challenge with Basic (never Basic unasked); else add a UsernameToken when none was
// sent; else try again with a fresh nonce and Created time (a token whose clock window just closed).
// The refusal after kMaxAuthRefusals ends the operation with kErrRefused and the
// authorization-failed flag.
bool SoapExchange::Run(OnvifDeviceContext& ctx, const SoapOperation& op, std::string_view content,
                       const ResponseParser& parse, long timeoutMs) {
    Inputs in;
    {
        std::lock_guard lock(*ctx.fieldsMutex);
        in.url = ServiceUrl(ctx, op.service);
        in.host = ctx.deviceService.host;
        in.userName = ctx.userName;
        in.password = ctx.password;
        in.referenceParameters = ctx.events.referenceParameters;
        in.wsSecurity = ctx.wsSecurity;
        in.httpAuth = ctx.httpAuth;
        in.clockOffsetSeconds = ctx.clockOffsetSeconds;
        in.canceller = ctx.canceller;
    }
    Outcome outcome;
    if (in.url.empty()) {
        outcome.error = op.service == Service::PullPoint ? kErrSendFailed : kErrNoConnection;
        return Finish(ctx, op, in, outcome);
    }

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
    const std::string action = ActionOf(op);
    const bool haveCredentials = !in.userName.empty();
    bool sendToken = in.wsSecurity && haveCredentials;
    HttpAuth httpAuth = haveCredentials ? in.httpAuth : HttpAuth::None;
    int refusals = 0;
    for (;;) {
        std::string header;
        if (sendToken) header = WsSecurity::HeaderBlock(in.userName, in.password, in.clockOffsetSeconds);
        if (op.addressing)
            header += SoapEnvelope::AddressingHeaders(
                action, in.url, op.service == Service::PullPoint ? in.referenceParameters : "");
        SoapHttpRequest request;
        request.url = in.url;
        request.action = action;
        request.body = SoapEnvelope::Build(header, body);
        request.userName = in.userName;
        request.password = in.password;
        request.auth = httpAuth;
        request.timeoutMs = timeoutMs;
        request.canceller = in.canceller;
        const SoapHttpResult result = SoapHttpClient::Post(request);
        outcome = Outcome{};
        outcome.httpStatus = static_cast<int>(result.status);
        if (result.error != kErrNone) {
            outcome.error = result.error;
            return Finish(ctx, op, in, outcome);
        }
        if (RedirectsToHttps(result)) {
            outcome.error = kErrHttpsRequired;
            return Finish(ctx, op, in, outcome);
        }

        SoapReply reply = SoapReply::Parse(result.body, result.status);
        outcome.faultCode = reply.faultCode;
        outcome.faultSubcode = reply.faultSubcode;
        outcome.faultReason = reply.faultReason;
        if (reply.authorizationFault) {
            ++refusals;
            if (refusals > kMaxAuthRefusals || !haveCredentials) {
                outcome.authorizationFailed = true;
                outcome.error = kErrRefused;
                return Finish(ctx, op, in, outcome);
            }
            const bool challenged = result.status == kHttpUnauthorized;
            if (challenged && result.challengeDigest && httpAuth != HttpAuth::Digest)
                httpAuth = HttpAuth::Digest;
            else if (challenged && result.challengeBasic && !result.challengeDigest && httpAuth != HttpAuth::Basic)
                httpAuth = HttpAuth::Basic;
            else if (!sendToken)
                sendToken = true;
            continue;
        }
        if (reply.error != kErrNone) {
            outcome.error = reply.error;
            return Finish(ctx, op, in, outcome);
        }
        bool parsed = false;
        try {
            parsed = parse(reply.response);
        } catch (...) {
            parsed = false;  // a parser never lets an exception out of an operation
        }
        if (!parsed) {
            outcome.error = kErrParse;
            return Finish(ctx, op, in, outcome);
        }
        {
            std::lock_guard lock(*ctx.fieldsMutex);
            ctx.httpAuth = httpAuth;  // later operations start with what this camera accepted
        }
        return Finish(ctx, op, in, outcome);
    }
}

}  // namespace onvif
