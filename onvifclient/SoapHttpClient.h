// One SOAP POST over libcurl with the HTTP authentication the caller chose (none, Digest or Basic);
// bounded by a time limit and cancellable.
#pragma once

#include <memory>
#include <string>

#include "onvifclient/OnvifDeviceContext.h"

namespace onvif {

class RequestCanceller;

struct SoapHttpRequest {
    std::string url;
    std::string action;     // SOAP action for the Content-Type parameter
    std::string contentType;  // set: sent as is instead of the SOAP content type (uploads)
    std::string body;
    std::string userName;
    std::string password;
    HttpAuth auth = HttpAuth::None;  // Digest: libcurl answers the challenge; Basic: sent at once
    long timeoutMs = 0;
    std::shared_ptr<RequestCanceller> canceller;
};

struct SoapHttpResult {
    int error = 0;          // kErr* of the transfer; 0 when an HTTP reply arrived
    long status = 0;        // HTTP status of the final reply
    std::string body;
    bool challengeDigest = false;  // the last reply's WWW-Authenticate offered Digest
    bool challengeBasic = false;   // ... offered Basic
    std::string location;          // Location header of the last reply
    bool oversized = false;        // the body passed kMaxReplyBytes
};

class SoapHttpClient {
public:
    // Sends the request and waits for its reply; never throws.
    static SoapHttpResult Post(const SoapHttpRequest& request);
};

}  // namespace onvif
