/*
 * Answers HTTP requests from a table that a test fills beforehand, keyed by the exact verb, path
 * and query. The setters and the server's handler share the two maps under one mutex, so answers
 * can be added while the server runs. For each request the handler checks Digest first and then
 * looks up the reply, while the query methods read the server's own record.
 */
#include "tests/webapi/MakerFake.h"

#include <fstream>
#include <sstream>

namespace webapi_test {

// Cuts at the last space, which drops the protocol version: "GET /a?b=1 HTTP/1.1" gives "GET
// /a?b=1".
std::string VerbAndPath(const RecordedRequest& request) {
  const std::string& line = request.requestLine;
  const std::size_t end = line.rfind(' ');
  return end == std::string::npos ? line : line.substr(0, end);
}

// The handler uses the mutex and the maps, so server_ has to remain the last member: it is then
// built after them and destroyed before them.
MakerFake::MakerFake()
    : server_([this](const RecordedRequest& request, int) {
        std::lock_guard lock(mutex_);
        const auto digest = digestPasswords_.find(VerbAndPath(request));
        // This comes before the reply lookup, so a protected path answers 401 even when no reply
        // is registered for it.
        if (digest != digestPasswords_.end() && !CheckDigest(request, kFakeRealm, kFakeNonce, digest->second).valid)
          return MakeReply(401, "Unauthorized", {DigestChallengeLine(kFakeRealm, kFakeNonce)}, "");
        const auto found = replies_.find(VerbAndPath(request));
        if (found == replies_.end()) return MakeReply(404, "Not Found", {}, "no such page");
        return found->second;
      }) {}

void MakerFake::Answer(const std::string& verbAndPath, const std::string& body, std::vector<std::string> headers) {
  AnswerWith(verbAndPath, MakeReply(200, "OK", std::move(headers), body));
}

void MakerFake::AnswerWith(const std::string& verbAndPath, ScriptedReply reply) {
  std::lock_guard lock(mutex_);
  replies_[verbAndPath] = std::move(reply);
}

void MakerFake::RequireDigest(const std::string& verbAndPath, const std::string& password) {
  std::lock_guard lock(mutex_);
  digestPasswords_[verbAndPath] = password;
}

std::vector<RecordedRequest> MakerFake::RequestsTo(const std::string& verbAndPath) const {
  std::vector<RecordedRequest> found;
  for (const auto& request : server_.Requests())
    if (VerbAndPath(request) == verbAndPath) found.push_back(request);
  return found;
}

std::vector<std::string> MakerFake::Lines() const {
  std::vector<std::string> lines;
  for (const auto& request : server_.Requests()) lines.push_back(VerbAndPath(request));
  return lines;
}

// A file that can't be opened gives an empty string, which then shows up as a mismatch in the
// comparison.
std::string GoldenText(const std::string& name) {
  std::ifstream in(std::string(WEBAPI_GOLDEN_DIR) + "/" + name, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

}  // namespace webapi_test
