/*
 * Answers GET, PUT and POST on JSON documents held in memory under their full path and builds the
 * Response text around the result. One mutex guards two maps: the Data texts, and status codes
 * that override them on GET. Handle serves the requests, while Document, SetDocument and
 * SetStatusCode read and change the same maps directly, so a change shows in the next GET.
 */
#include "tools/camera-sim/fakecam/LapiResources.h"

#include <json/json.h>

#include <cstring>
#include <memory>

namespace fakecam {
namespace {

constexpr const char* kLapiPrefix = "/LAPI/V1.0/";
constexpr int kHttpNotFound = 404;
constexpr int kHttpMethodNotAllowed = 405;

// dataJson goes in as raw JSON, so it must already be well formed. Empty text yields the string
// "null" in quotes, not a JSON null.
std::string Envelope(const std::string& path, int statusCode, const std::string& dataJson) {
  const char* text = statusCode == LapiResources::kStatusSucceed ? "Succeed" : "Failed";
  return "{\"Response\":{\"ResponseURL\":\"" + path +
         "\",\"CreatedID\":-1,\"ResponseCode\":" + std::to_string(statusCode) +
         ",\"SubResponseCode\":0,\"ResponseString\":\"" + text + "\",\"StatusCode\":" + std::to_string(statusCode) +
         ",\"StatusString\":\"" + text + "\",\"Data\":" + (dataJson.empty() ? "\"null\"" : dataJson) + "}}";
}

bool IsJson(const std::string& text) {
  Json::CharReaderBuilder builder;
  const std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
  Json::Value root;
  std::string errors;
  return reader->parse(text.data(), text.data() + text.size(), &root, &errors);
}

}  // namespace

LapiResources::LapiResources(std::map<std::string, std::string> documents) : documents_(std::move(documents)) {}

bool LapiResources::IsLapiPath(const std::string& path) { return path.rfind(kLapiPrefix, 0) == 0; }

LapiResources::Answer LapiResources::Handle(const std::string& method, const std::string& path,
                                            const std::string& body) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (method == "GET") {
    // An override wins over the document and keeps HTTP 200, even for a path that has no document.
    const auto status = statusCodes_.find(path);
    if (status != statusCodes_.end()) return {200, Envelope(path, status->second, {})};
    const auto document = documents_.find(path);
    if (document == documents_.end()) return {kHttpNotFound, Envelope(path, kHttpNotFound, {})};
    return {200, Envelope(path, kStatusSucceed, document->second)};
  }
  if (method == "PUT" || method == "POST") {
    // Ten bytes holding {"a":1} and three zero bytes become the seven characters before the
    // padding, which would otherwise fail the JSON check.
    const std::string text = body.substr(0, strnlen(body.data(), body.size()));
    if (!IsJson(text)) return {200, Envelope(path, kStatusInvalidFormat, {})};
    // text.back() needs a non-empty text; the parser has already refused an empty one.
    documents_[path] = text.back() == '\n' ? text.substr(0, text.size() - 1) : text;
    return {200, Envelope(path, kStatusSucceed, {})};
  }
  return {kHttpMethodNotAllowed, Envelope(path, kHttpMethodNotAllowed, {})};
}

std::string LapiResources::Document(const std::string& path) const {
  std::lock_guard<std::mutex> lock(mutex_);
  const auto document = documents_.find(path);
  return document == documents_.end() ? std::string() : document->second;
}

void LapiResources::SetDocument(const std::string& path, const std::string& dataJson) {
  std::lock_guard<std::mutex> lock(mutex_);
  documents_[path] = dataJson;
  // Lifts an override, which would otherwise keep hiding the new document from GET.
  statusCodes_.erase(path);
}

void LapiResources::SetStatusCode(const std::string& path, int statusCode) {
  std::lock_guard<std::mutex> lock(mutex_);
  statusCodes_[path] = statusCode;
}

}  // namespace fakecam
