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

namespace {

// The request as the simulated interface takes it.
fakecam::WebRequest WebRequestOf(const RecordedRequest& request) {
  const std::string line = VerbAndPath(request);
  const std::size_t blank = line.find(' ');
  fakecam::WebRequest web{
      line.substr(0, blank), blank == std::string::npos ? "" : line.substr(blank + 1), {}, request.body, false};
  for (const std::string& header : request.headerLines) {
    const std::size_t colon = header.find(':');
    if (colon == std::string::npos) continue;
    const std::size_t value = header.find_first_not_of(' ', colon + 1);
    web.headers.emplace_back(header.substr(0, colon), value == std::string::npos ? "" : header.substr(value));
  }
  return web;
}

ScriptedReply ReplyOf(const fakecam::WebReply& reply) {
  std::vector<std::string> headers{"Content-Type: " + reply.contentType};
  for (const auto& [name, value] : reply.headers) headers.push_back(name + ": " + value);
  return MakeReply(reply.status, reply.status == 200 ? "OK" : "Error", std::move(headers), reply.body);
}

}  // namespace

MakerFake::MakerFake(std::unique_ptr<fakecam::MakerWebInterface> camera)
    : camera_(std::move(camera)), server_([this](const RecordedRequest& request, int) {
        std::lock_guard lock(mutex_);
        const auto digest = digestPasswords_.find(VerbAndPath(request));
        if (digest != digestPasswords_.end() && !CheckDigest(request, kFakeRealm, kFakeNonce, digest->second).valid)
          return MakeReply(401, "Unauthorized", {DigestChallengeLine(kFakeRealm, kFakeNonce)}, "");
        const auto found = replies_.find(VerbAndPath(request));
        if (found == replies_.end() && camera_) {
          const fakecam::WebRequest web = WebRequestOf(request);
          if (camera_->Serves(web.Path())) return ReplyOf(camera_->Handle(web, {kMakerUser, kMakerPassword}));
        }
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
