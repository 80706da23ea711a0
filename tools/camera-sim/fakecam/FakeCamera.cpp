/*
 * Gives tests a handle on the simulated camera and forwards nearly everything to the server object
 * that Start creates. Before Start there is no server, and calls fall back to neutral answers such
 * as port 0 or an empty log. The server object outlives Stop, so the request log can still be read
 * afterwards.
 */
#include "tools/camera-sim/fakecam/FakeCamera.h"

#include <algorithm>

#include "tools/camera-sim/fakecam/FakeCameraServer.h"

namespace fakecam {

namespace {
struct AuthModeName {
  AuthMode mode;
  const char* name;
};
// One table serves both directions of the conversion. A new mode needs a row here, or it cannot be
// parsed and prints as "?".
constexpr AuthModeName kAuthModes[] = {
    {AuthMode::None, "none"}, {AuthMode::Digest, "digest"}, {AuthMode::Wsse, "wsse"}, {AuthMode::Any, "any"}};
}  // namespace

bool ParseAuthMode(const std::string& text, AuthMode& mode) {
  for (const auto& entry : kAuthModes) {
    if (text == entry.name) {
      mode = entry.mode;
      return true;
    }
  }
  return false;
}

const char* AuthModeName(AuthMode mode) {
  for (const auto& entry : kAuthModes)
    if (entry.mode == mode) return entry.name;
  return "?";
}

std::string SchemeOf(const Options& options) { return options.tlsCertificatePath.empty() ? "http://" : "https://"; }

std::string DefaultStreamUri(const Options& options, const std::string& streamPath) {
  std::string path = streamPath;
  // One leading slash is dropped because the format below adds its own: "/live/1" and "live/1"
  // both end in ":554/live/1".
  if (!path.empty() && path.front() == '/') path.erase(0, 1);
  return "rtsp://" + options.bindAddress + ":" + std::to_string(options.rtspPort) + "/" + path;
}

FakeCamera::FakeCamera(Options options) : options_(std::move(options)) {}

FakeCamera::~FakeCamera() { Stop(); }

bool FakeCamera::Start() {
  // The server is kept even when starting it fails or after Stop, so a second Start on the same
  // object returns false; a retry needs a new FakeCamera.
  if (server_) return false;  // one start per camera object
  server_ = std::make_unique<FakeCameraServer>(options_);
  return server_->Start();
}

void FakeCamera::Stop() {
  if (server_) server_->Stop();
}

int FakeCamera::OnvifPort() const { return server_ ? server_->Port() : 0; }

std::string FakeCamera::DeviceServiceUrl() const {
  return SchemeOf(options_) + options_.bindAddress + ":" + std::to_string(OnvifPort()) + "/onvif/device_service";
}

std::vector<RequestRecord> FakeCamera::RequestLog() const {
  return server_ ? server_->Log() : std::vector<RequestRecord>{};
}

std::vector<RequestRecord> FakeCamera::RequestsFor(const std::string& operation) const {
  std::vector<RequestRecord> out = RequestLog();
  out.erase(std::remove_if(out.begin(), out.end(), [&](const RequestRecord& r) { return r.operation != operation; }),
            out.end());
  return out;
}

bool FakeCamera::WaitForRequests(const std::string& operation, size_t count, std::chrono::milliseconds bound) const {
  // Without a server this returns false at once instead of waiting out the bound.
  return server_ && server_->WaitForRequests(operation, count, bound);
}

void FakeCamera::ClearRequestLog() {
  if (server_) server_->ClearLog();
}

void FakeCamera::Notify(const Notification& notification) {
  if (server_) server_->Events().Notify(notification);
}

int FakeCamera::LiveSubscriptions() const { return server_ ? server_->Events().Live() : 0; }

// Before Start the password goes into the options the server is built from. Afterwards it goes to
// the running camera model, and GetOptions keeps showing the earlier one.
void FakeCamera::SetPassword(const std::string& password) {
  if (server_)
    server_->Camera().SetPassword(password);
  else
    options_.password = password;
}

std::chrono::system_clock::time_point FakeCamera::CameraNow() const {
  return server_ ? server_->Camera().Now()
                 : std::chrono::system_clock::now() + std::chrono::seconds(options_.clockOffsetSeconds);
}

}  // namespace fakecam
