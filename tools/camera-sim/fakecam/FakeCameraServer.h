// The HTTP side of the fake camera: one cpp-httplib server for every service path, the camera's
// authentication check, scenario misbehaviour (faults, delays, silence, broken and huge replies),
// the request log, and dispatch through the operation table.
#pragma once

#include <httplib.h>
#include <pugixml.hpp>

#include <chrono>
#include <condition_variable>
#include <fstream>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "tools/camera-sim/fakecam/CameraModel.h"
#include "tools/camera-sim/fakecam/DigestAuthenticator.h"
#include "tools/camera-sim/fakecam/FakeCamera.h"
#include "tools/camera-sim/fakecam/LapiResources.h"
#include "tools/camera-sim/fakecam/MakerWebInterface.h"
#include "tools/camera-sim/fakecam/PullPointBroker.h"

namespace fakecam {

class FakeCameraServer {
 public:
  explicit FakeCameraServer(const Options& options);
  ~FakeCameraServer();
  FakeCameraServer(const FakeCameraServer&) = delete;
  FakeCameraServer& operator=(const FakeCameraServer&) = delete;

  bool Start();  // binds and serves (or only reserves the port with refuse_tcp)
  void Stop();   // wakes held requests, stops and joins the server
  int Port() const { return port_; }
  std::vector<RequestRecord> Log() const;
  void ClearLog();
  bool WaitForRequests(const std::string& operation, size_t count, std::chrono::milliseconds bound) const;
  CameraModel& Camera() { return camera_; }
  PullPointBroker& Events() { return events_; }
  LapiResources& Lapi() { return lapi_; }
  // The web interface of the camera's maker, null for a maker without one here.
  MakerWebInterface* Maker() { return maker_.get(); }

 private:
  struct Outcome {  // what the camera answers
    int status = 200;
    std::string body;
    std::vector<std::pair<std::string, std::string>> headers;
    std::string contentType{};  // empty: SOAP for an envelope, else text
  };

  void Handle(const httplib::Request& request, httplib::Response& response);
  Outcome Serve(const httplib::Request& request, RequestRecord& record);
  // Empty outcome (status 0) when the request may proceed, else the refusal to send.
  Outcome Authenticate(const httplib::Request& request, pugi::xml_node envelope, RequestRecord& record);
  Outcome DigestChallenge(bool stale = false);
  // A scenario page of the maker's web interface (GET).
  // The fish-eye parameter list of the scenario's lens for its URL, else empty.
  std::string FishEyePage(const httplib::Request& request) const;
  Outcome ServePage(const httplib::Request& request, RequestRecord& record);
  // A LAPI resource (GET or PUT).
  Outcome ServeLapi(const httplib::Request& request, RequestRecord& record);
  // A request to the maker's web interface, which authenticates it itself.
  Outcome ServeMaker(const httplib::Request& request, RequestRecord& record);
  // A firmware image POSTed to the address StartFirmwareUpgrade announced (behind HTTP authentication).
  Outcome ServeFirmwareUpload(const httplib::Request& request, RequestRecord& record);
  // The web interface's HTTP authentication (Digest, or Basic where the scenario offers it).
  bool WebAuthenticated(const httplib::Request& request);
  // The snapshot picture of the profile in the query (GET, behind HTTP authentication).
  Outcome ServeSnapshot(const httplib::Request& request, RequestRecord& record);
  // Waits until bound has passed (true) or the camera stops (false).
  bool Hold(std::chrono::milliseconds bound);
  // Waits until the camera stops (a request that is never answered).
  void HoldUntilStop();
  bool Listed(const std::set<std::string>& set, const std::string& service, const std::string& operation) const;
  // Lists a request on arrival (operation still unknown, status 0); its sequence number.
  int64_t Arrived(RequestRecord& record);
  // Lists the operation once the envelope was read, so waits see a request that is being held.
  void Identified(const RequestRecord& record);
  // Replaces the listed request by its final record and writes the log-file line.
  void Finish(int64_t sequence, const RequestRecord& record);

  const Options& options_;
  CameraModel camera_;
  PullPointBroker events_;
  LapiResources lapi_;
  std::unique_ptr<MakerWebInterface> maker_;
  DigestAuthenticator digest_;
  std::unique_ptr<httplib::Server> http_;  // an SSLServer with Options::tlsCertificatePath
  std::thread thread_;
  int port_ = 0;
  bool serving_ = false;

  mutable std::mutex logMutex_;
  mutable std::condition_variable logChanged_;
  std::vector<RequestRecord> log_;
  int64_t nextSequence_ = 1;
  std::ofstream logFile_;

  std::mutex stopMutex_;
  std::condition_variable stopChanged_;
  bool stopping_ = false;
};

}  // namespace fakecam
