// One SOAP POST over libcurl: no credentials until challenged, Digest on a Digest challenge, Basic
// only when the caller allows it after a Basic challenge; bounded by a time limit and cancellable.
#pragma once

#include <memory>
#include <string>

namespace onvif {

class RequestCanceller;

struct SoapHttpRequest {
    std::string url;
    std::string action;     // SOAP action for the Content-Type parameter
    std::string body;
    std::string userName;   // empty: never authenticate over HTTP
    std::string password;
    bool allowBasic = false;  // the camera's challenge asked for Basic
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
