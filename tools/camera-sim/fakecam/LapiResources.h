// The camera's LAPI resources: JSON documents under "/LAPI/V1.0/", read with GET and replaced with
// PUT, each answer wrapped in the LAPI's Response envelope. Transport and authentication are the
// server's; this class only keeps the documents. Thread-safe.
#pragma once

#include <map>
#include <mutex>
#include <string>

namespace fakecam {

class LapiResources {
 public:
  struct Answer {
    int status = 200;
    std::string body;
  };

  // LAPI status codes the camera answers with.
  static constexpr int kStatusSucceed = 0;
  static constexpr int kStatusInvalidFormat = 3;  // a PUT body that is no JSON

  // documents: resource path to the JSON text of its Data member.
  explicit LapiResources(std::map<std::string, std::string> documents = {});

  // True for a path under the LAPI prefix.
  static bool IsLapiPath(const std::string& path);
  // GET answers a known resource's document (404 for an unknown one); PUT reads the body up to its
  // first zero byte, as the cameras do with the zero-padded bodies they get, and replaces the document.
  Answer Handle(const std::string& method, const std::string& path, const std::string& body);
  // The current Data text of a resource ("" when unknown).
  std::string Document(const std::string& path) const;
  void SetDocument(const std::string& path, const std::string& dataJson);
  // Makes GETs of a resource answer this StatusCode (and no Data) from now on.
  void SetStatusCode(const std::string& path, int statusCode);

 private:
  mutable std::mutex mutex_;
  std::map<std::string, std::string> documents_;
  std::map<std::string, int> statusCodes_;
};

}  // namespace fakecam
