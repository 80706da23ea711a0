// camera-sim: the fake ONVIF camera as a program. Prints one JSON "ready" line when it serves, then
// runs until SIGINT or SIGTERM and stops cleanly.
#include <json/json.h>
#include <signal.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <memory>
#include <mutex>
#include <string>

#include "tools/camera-sim/fakecam/FakeCamera.h"
#include "tools/camera-sim/fakecam/RtspServer.h"

namespace {

constexpr const char* kUsage =
    "usage: camera-sim [--port P] [--user NAME] [--password TEXT] [--auth none|digest|wsse|any]\n"
    "                  [--clock-offset SECONDS] [--scenario FILE] [--log FILE] [--rtsp-port P]\n"
    "                  [--video-size WIDTHxHEIGHT] [--video-fps F] [--video-profile test|camera] [--backchannel-file "
    "FILE]\n"
    "                  [--media-stall-ms MS]\n";
constexpr int kExitUsage = 2;            // bad command line
constexpr int kExitStartup = 1;          // could not serve
constexpr int64_t kMaxVideoSide = 4096;  // largest served picture side the test source is asked for
constexpr int64_t kMaxVideoFps = 240;    // highest served frame rate

bool ToInt(const std::string& text, int64_t& value) {
  try {
    size_t used = 0;
    value = std::stoll(text, &used);
    return used == text.size();
  } catch (...) {
    return false;
  }
}

// "1920x1080" into width and height, each 1..kMaxVideoSide.
bool ToSize(const std::string& text, int& width, int& height) {
  const size_t cross = text.find('x');
  int64_t w = 0;
  int64_t h = 0;
  if (cross == std::string::npos || !ToInt(text.substr(0, cross), w) || !ToInt(text.substr(cross + 1), h)) return false;
  if (w < 1 || h < 1 || w > kMaxVideoSide || h > kMaxVideoSide) return false;
  width = static_cast<int>(w);
  height = static_cast<int>(h);
  return true;
}

// Fills options (and the served picture of rtsp) from the command line; false with a message on a bad argument.
bool ParseArguments(int argc, char** argv, fakecam::Options& options, fakecam::RtspServerConfig& rtsp,
                    std::string& error) {
  for (int i = 1; i < argc; ++i) {
    const std::string name = argv[i];
    if (name == "--help" || name == "-h") {
      error = "";
      return false;
    }
    if (i + 1 >= argc) {
      error = "missing value after " + name;
      return false;
    }
    const std::string value = argv[++i];
    int64_t number = 0;
    if (name == "--port" || name == "--rtsp-port" || name == "--clock-offset" || name == "--media-stall-ms") {
      if (!ToInt(value, number)) {
        error = name + " needs a number";
        return false;
      }
      if (name == "--port") options.port = static_cast<int>(number);
      if (name == "--rtsp-port") options.rtspPort = static_cast<int>(number);
      if (name == "--clock-offset") options.clockOffsetSeconds = number;
      // the first session's streams go silent that long after its DESCRIBE, its connection standing
      if (name == "--media-stall-ms") rtsp.mediaStallAfter = std::chrono::milliseconds(number);
    } else if (name == "--user") {
      options.user = value;
    } else if (name == "--password") {
      options.password = value;
    } else if (name == "--auth") {
      if (!fakecam::ParseAuthMode(value, options.auth)) {
        error = "--auth must be none, digest, wsse or any";
        return false;
      }
    } else if (name == "--scenario") {
      if (!fakecam::LoadScenarioFile(value, options.scenario, error)) return false;
    } else if (name == "--log") {
      options.logPath = value;
    } else if (name == "--backchannel-file") {
      rtsp.backChannelFile = value;  // the audio the camera's loudspeaker would play, appended
    } else if (name == "--video-size") {
      if (!ToSize(value, rtsp.width, rtsp.height)) {
        error = "--video-size must be WIDTHxHEIGHT, each 1.." + std::to_string(kMaxVideoSide);
        return false;
      }
    } else if (name == "--video-profile") {
      // camera: H.264 as a camera encodes it (benchmarks); test: the light stream of the tests
      if (value != "camera" && value != "test") {
        error = "--video-profile must be test or camera";
        return false;
      }
      rtsp.cameraLike = value == "camera";
    } else if (name == "--video-fps") {
      if (!ToInt(value, number) || number < 1 || number > kMaxVideoFps) {
        error = "--video-fps must be 1.." + std::to_string(kMaxVideoFps);
        return false;
      }
      rtsp.framerate = static_cast<int>(number);
    } else {
      error = "unknown option " + name;
      return false;
    }
  }
  return true;
}

// Appends one JSON line per RTSP stream set up to the request log.
class RtspSetupLog {
 public:
  explicit RtspSetupLog(const std::string& path) {
    if (!path.empty()) file_.open(path, std::ios::app);
  }
  void Write(const std::string& transport) {
    std::lock_guard lock(mutex_);
    if (!file_.is_open()) return;
    Json::Value line;
    line["operation"] = "RTSP SETUP";
    line["transport"] = transport;
    Json::StreamWriterBuilder writer;
    writer["indentation"] = "";
    file_ << Json::writeString(writer, line) << std::endl;
  }

 private:
  std::mutex mutex_;
  std::ofstream file_;
};

}  // namespace

int main(int argc, char** argv) {
  fakecam::Options options;
  options.rtspPort = 0;  // the RTSP server takes a free port unless --rtsp-port names one
  fakecam::RtspServerConfig rtspConfig;
  std::string error;
  if (!ParseArguments(argc, argv, options, rtspConfig, error)) {
    if (!error.empty()) std::fprintf(stderr, "camera-sim: %s\n", error.c_str());
    std::fputs(kUsage, stderr);
    return kExitUsage;
  }
  // SIGINT/SIGTERM stop the camera, SIGUSR1 takes its RTSP server down and SIGUSR2 brings it back
  // on the same port (a camera whose streaming service restarts). All are taken synchronously by
  // sigwait below, never by a handler.
  sigset_t stopSignals;
  sigemptyset(&stopSignals);
  sigaddset(&stopSignals, SIGINT);
  sigaddset(&stopSignals, SIGTERM);
  sigaddset(&stopSignals, SIGUSR1);
  sigaddset(&stopSignals, SIGUSR2);
  pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
  signal(SIGPIPE, SIG_IGN);

  // The RTSP server first: the stream URIs that the media services hand out name its port.
  rtspConfig.address = options.bindAddress;
  rtspConfig.port = options.rtspPort;
  rtspConfig.user = options.auth == fakecam::AuthMode::None ? std::string() : options.user;
  rtspConfig.password = options.password;
  // Each stream a client sets up joins the request log with its transport (as a line of its own).
  auto setupLog = std::make_shared<RtspSetupLog>(options.logPath);
  rtspConfig.onStreamSetUp = [setupLog](const std::string& transport) { setupLog->Write(transport); };
  auto rtsp = std::make_unique<fakecam::RtspServer>(rtspConfig);
  if (!rtsp->Start()) {
    std::fprintf(stderr, "camera-sim: cannot serve RTSP on %s:%d\n", options.bindAddress.c_str(), options.rtspPort);
    return kExitStartup;
  }
  options.rtspPort = rtsp->Port();
  rtspConfig.port = options.rtspPort;

  fakecam::FakeCamera camera(options);
  if (!camera.Start()) {
    std::fprintf(stderr, "camera-sim: cannot serve on %s:%d\n", options.bindAddress.c_str(), options.port);
    return kExitStartup;
  }
  Json::Value ready;
  ready["kind"] = "ready";
  ready["onvif_port"] = camera.OnvifPort();
  ready["device_service"] = camera.DeviceServiceUrl();
  ready["auth"] = fakecam::AuthModeName(options.auth);
  ready["rtsp_port"] = options.rtspPort;
  ready["listening"] = !options.scenario.refuseTcp;
  Json::StreamWriterBuilder writer;
  writer["indentation"] = "";
  std::cout << Json::writeString(writer, ready) << std::endl;

  int signalNumber = 0;
  while (sigwait(&stopSignals, &signalNumber) == 0 && (signalNumber == SIGUSR1 || signalNumber == SIGUSR2)) {
    if (signalNumber == SIGUSR1 && rtsp) {
      rtsp->Stop();
      rtsp.reset();
      std::fprintf(stderr, "camera-sim: RTSP server stopped\n");
    } else if (signalNumber == SIGUSR2 && !rtsp) {
      rtsp = std::make_unique<fakecam::RtspServer>(rtspConfig);
      const bool started = rtsp->Start();
      std::fprintf(stderr, "camera-sim: RTSP server %s on port %d\n", started ? "started again" : "cannot start",
                   rtspConfig.port);
      if (!started) rtsp.reset();
    }
  }
  camera.Stop();
  if (rtsp) rtsp->Stop();
  return 0;
}
