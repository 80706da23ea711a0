// A camera maker's own web interface beside the ONVIF services: the requests it takes, how it
// authenticates them and what it answers, with the camera's settings kept between requests (a write
// changes what a later read returns). The transport is the owner's: camera-sim serves an interface
// on its device port, the adapter tests on a recording server of theirs. Thread-safe.
#pragma once

#include <json/json.h>

#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace fakecam {

struct WebRequest {
  std::string method;  // "GET", "POST", "PUT" as sent
  std::string target;  // path and query as sent
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;
  bool secure = false;  // arrived over TLS

  std::string Path() const;   // the target up to "?"
  std::string Query() const;  // the target after "?" ("" without one)
  // Value of the first header of that name (case ignored), "" when absent.
  std::string Header(const std::string& name) const;
  bool HasHeader(const std::string& name) const;
};

struct WebReply {
  int status = 200;
  std::string body;
  std::vector<std::pair<std::string, std::string>> headers;
  std::string contentType = "text/plain";
  bool authenticated = true;  // false: the request's credentials or session were refused
  int openSessions = -1;      // sessions the interface holds open after the exchange (-1: it keeps none)
};

// The one account the camera knows; with required false every request is taken without credentials.
struct WebAccount {
  std::string user;
  std::string password;
  bool required = true;
};

class MakerWebInterface {
 public:
  virtual ~MakerWebInterface() = default;
  virtual const char* Name() const = 0;                    // the maker, as the request log names it
  virtual bool Serves(const std::string& path) const = 0;  // the path belongs to this interface
  virtual WebReply Handle(const WebRequest& request, const WebAccount& account) = 0;  // one exchange
};

// The web interface a camera reporting this Manufacturer serves (case ignored), or null for a maker
// whose interface is not simulated here (Uniview's LAPI has its own resources).
std::unique_ptr<MakerWebInterface> MakeMakerWebInterface(const std::string& manufacturer);

namespace web {

// The query's name=value items, percent-decoded; an item without "=" has an empty value.
std::map<std::string, std::string> QueryItems(const std::string& query);
std::string PercentDecode(const std::string& text);
// True when the request carries Basic with exactly the account (always, when none is required).
bool BasicAccepted(const WebRequest& request, const WebAccount& account);
// The refusal of a request without the right Basic credentials.
WebReply BasicChallenge(const std::string& realm);
WebReply NotFound();
WebReply MethodNotAllowed(const std::string& allowed);
WebReply XmlReply(const std::string& document);
WebReply JsonReply(const Json::Value& value);  // written compact
// A decimal number of at most six digits, nothing else.
bool ToInt(const std::string& text, int& value);

}  // namespace web

}  // namespace fakecam
