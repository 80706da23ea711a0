// The state of one fake camera's PTZ head and focus lens, behind one lock. Positions follow the
// generic spaces: pan and tilt from -1 to 1, zoom and focus from 0 to 1. A running move's position
// is computed from its start and velocity whenever it is read, so no thread drives it.
#pragma once

#include <chrono>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace fakecam {

struct PtzPosition {
  double pan = 0, tilt = 0, zoom = 0;
};

struct PtzPresetEntry {
  std::string token, name;
  PtzPosition position;
};

class PtzHead {
 public:
  using Clock = std::chrono::steady_clock;
  static constexpr double kUnitsPerSecond = 1.0;  // position change per second at velocity 1
  static constexpr size_t kMaxPresets = 255;      // presets the node holds (GetNodes says the same)

  // The head of the camera whose model is at camera and which serves at baseUrl (one per camera).
  static std::shared_ptr<PtzHead> Of(const void* camera, const std::string& baseUrl);

  PtzPosition Position() const;
  bool PanTiltMoving() const;
  bool ZoomMoving() const;
  // Velocities of the axes given; an axis not given stops. timeout: the move ends after it.
  void ContinuousMove(std::optional<std::pair<double, double>> panTilt, std::optional<double> zoom,
                      std::optional<Clock::duration> timeout);
  void Stop(bool panTilt, bool zoom);
  void MoveTo(const PtzPosition& position);  // absolute, preset and home moves arrive at once

  std::vector<PtzPresetEntry> Presets() const;
  // Stores the current position under token (a new token when empty); the token, or nothing when full.
  std::optional<std::string> SetPreset(const std::string& token, const std::string& name);
  bool RemovePreset(const std::string& token);
  std::optional<PtzPosition> PresetPosition(const std::string& token) const;

  double FocusPosition() const;
  bool FocusMoving() const;
  void FocusContinuous(double speed);
  void FocusTo(double position);
  void FocusStop();
  std::string AutoFocusMode() const;
  void SetAutoFocusMode(const std::string& mode);

 private:
  struct Axis {
    double origin = 0;    // position when the move began
    double velocity = 0;  // units of velocity 1 per kUnitsPerSecond
    Clock::time_point since{};
    std::optional<Clock::time_point> until;  // a move with a time-out ends here
    double min = 0, max = 0;
    double At(Clock::time_point now) const;
    bool Moving(Clock::time_point now) const;
    void Freeze(Clock::time_point now);
    void Run(double newVelocity, Clock::time_point now, std::optional<Clock::time_point> end);
  };
  PtzHead();

  mutable std::mutex mutex_;
  Axis pan_, tilt_, zoom_, focus_;
  std::vector<PtzPresetEntry> presets_;
  int nextPreset_ = 1;
  std::string autoFocusMode_ = "AUTO";
};

}  // namespace fakecam
