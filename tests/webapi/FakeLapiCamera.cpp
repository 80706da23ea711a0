#include "tests/webapi/FakeLapiCamera.h"

namespace webapi_test {
namespace {

constexpr int kUnauthorized = 401;

std::string ReasonOf(int status) { return status == 200 ? "OK" : status == 404 ? "Not Found" : "Error"; }

}  // namespace

std::string MethodAndPath(const RecordedRequest& request) {
  return request.requestLine.substr(0, request.requestLine.rfind(' '));
}

FakeLapiCamera::FakeLapiCamera(std::map<std::string, std::string> documents)
    : resources_(std::move(documents)), server_([this](const RecordedRequest& request, int) {
        if (request.Header("Authorization") == "<absent>" || !CheckDigest(request, kRealm, kNonce, kPassword).valid)
          return MakeReply(kUnauthorized, "Unauthorized", {DigestChallengeLine(kRealm, kNonce)}, "");
        const std::string line = MethodAndPath(request);
        const std::size_t blank = line.find(' ');
        const auto answer = resources_.Handle(line.substr(0, blank), line.substr(blank + 1), request.body);
        return MakeReply(answer.status, ReasonOf(answer.status), {"Content-Type: application/json"}, answer.body);
      }) {}

std::vector<std::string> FakeLapiCamera::Answered() const {
  std::vector<std::string> answered;
  for (const RecordedRequest& request : server_.Requests())
    if (request.Header("Authorization") != "<absent>" && CheckDigest(request, kRealm, kNonce, kPassword).valid)
      answered.push_back(MethodAndPath(request));
  return answered;
}

}  // namespace webapi_test
