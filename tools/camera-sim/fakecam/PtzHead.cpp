/*
 * Keeps the position, motion and presets of a simulated PTZ head. Moves store an origin, velocity,
 * start and optional end on an axis through Run, and reads work out the position for the current
 * time through At. Public methods take mutex_ once and then use the axis helpers directly, because
 * std::mutex is not recursive and calling another locking method would deadlock. Of hands out the
 * shared head and guards its map with a separate lock.
 */
#include "tools/camera-sim/fakecam/PtzHead.h"

#include <algorithm>
#include <map>
#include <utility>

namespace fakecam {

namespace {
constexpr double kPanTiltMin = -1.0, kPanTiltMax = 1.0;  // generic pan/tilt position space
constexpr double kZoomMin = 0.0, kZoomMax = 1.0;         // generic zoom position space (also focus)
}  // namespace

// Extrapolates from origin and clamps to the axis range. With origin 0.2 and velocity 0.5, one
// second gives 0.7, while two seconds give 1.2, which is cut to 1 on the pan axis. A time-out caps
// the elapsed time, so the axis then rests where it was at until.
double PtzHead::Axis::At(Clock::time_point now) const {
  const Clock::time_point end = until ? std::min(now, *until) : now;
  // An end earlier than since counts as zero elapsed time, so an axis never runs backwards past
  // its origin.
  const double seconds = std::chrono::duration<double>(std::max(end - since, Clock::duration::zero())).count();
  return std::clamp(origin + velocity * kUnitsPerSecond * seconds, min, max);
}

// An axis pushed against its limit counts as idle although its velocity is still set; one driven
// away from that limit counts as moving.
bool PtzHead::Axis::Moving(Clock::time_point now) const {
  if (velocity == 0 || (until && now >= *until)) return false;
  const double position = At(now);
  return !((velocity > 0 && position >= max) || (velocity < 0 && position <= min));
}

void PtzHead::Axis::Freeze(Clock::time_point now) { Run(0, now, std::nullopt); }

// Starts a new motion from wherever the old one has got to. origin must be set first: At still
// needs the old velocity, since and until, and overwriting them earlier would make the axis jump.
void PtzHead::Axis::Run(double newVelocity, Clock::time_point now, std::optional<Clock::time_point> end) {
  origin = At(now);
  velocity = newVelocity;
  since = now;
  until = end;
}

// The limits must be in place before an axis is read or moved, since the default range of 0 to 0
// would clamp each position to 0.
PtzHead::PtzHead() {
  pan_.min = tilt_.min = kPanTiltMin;
  pan_.max = tilt_.max = kPanTiltMax;
  zoom_.min = focus_.min = kZoomMin;
  zoom_.max = focus_.max = kZoomMax;
  presets_.push_back({"1", "Preset 1", {}});
  nextPreset_ = 2;
}

std::shared_ptr<PtzHead> PtzHead::Of(const void* camera, const std::string& baseUrl) {
  // Keyed by the camera's model and its address: a camera made later at a reused address serves on
  // another port, so it never meets an earlier camera's head.
  static std::mutex mutex;
  static std::map<std::pair<const void*, std::string>, std::shared_ptr<PtzHead>> heads;
  std::lock_guard<std::mutex> lock(mutex);
  auto& head = heads[{camera, baseUrl}];
  // The constructor is private, so std::make_shared could not reach it. The static map also holds
  // a reference, so a head outlives the callers that use it.
  if (!head) head.reset(new PtzHead());
  return head;
}

PtzPosition PtzHead::Position() const {
  std::lock_guard<std::mutex> lock(mutex_);
  // One time for the three axes makes the result a single moment of a combined move.
  const auto now = Clock::now();
  return {pan_.At(now), tilt_.At(now), zoom_.At(now)};
}

bool PtzHead::PanTiltMoving() const {
  std::lock_guard<std::mutex> lock(mutex_);
  const auto now = Clock::now();
  return pan_.Moving(now) || tilt_.Moving(now);
}

bool PtzHead::ZoomMoving() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return zoom_.Moving(Clock::now());
}

void PtzHead::ContinuousMove(std::optional<std::pair<double, double>> panTilt, std::optional<double> zoom,
                             std::optional<Clock::duration> timeout) {
  std::lock_guard<std::mutex> lock(mutex_);
  const auto now = Clock::now();
  // Without a time-out the end stays empty, and the axes run until they reach a limit or another
  // command replaces the move.
  std::optional<Clock::time_point> end;
  if (timeout) end = now + *timeout;
  pan_.Run(panTilt ? panTilt->first : 0.0, now, end);
  tilt_.Run(panTilt ? panTilt->second : 0.0, now, end);
  zoom_.Run(zoom.value_or(0.0), now, end);
}

void PtzHead::Stop(bool panTilt, bool zoom) {
  std::lock_guard<std::mutex> lock(mutex_);
  const auto now = Clock::now();
  if (panTilt) {
    pan_.Freeze(now);
    tilt_.Freeze(now);
  }
  if (zoom) zoom_.Freeze(now);
}

void PtzHead::MoveTo(const PtzPosition& position) {
  std::lock_guard<std::mutex> lock(mutex_);
  const auto now = Clock::now();
  for (auto [axis, value] : {std::pair{&pan_, position.pan}, {&tilt_, position.tilt}, {&zoom_, position.zoom}}) {
    // Freeze writes the current position into origin, so the target has to be stored after it.
    axis->Freeze(now);
    axis->origin = std::clamp(value, axis->min, axis->max);
  }
}

std::vector<PtzPresetEntry> PtzHead::Presets() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return presets_;
}

std::optional<std::string> PtzHead::SetPreset(const std::string& token, const std::string& name) {
  std::lock_guard<std::mutex> lock(mutex_);
  const auto now = Clock::now();
  const PtzPosition here{pan_.At(now), tilt_.At(now), zoom_.At(now)};
  auto it = std::find_if(presets_.begin(), presets_.end(), [&](const auto& p) { return p.token == token; });
  // An existing token is updated in place: it takes the new position and keeps its old name when
  // none is given. This comes before the size check, so a full list still accepts updates.
  if (!token.empty() && it != presets_.end()) {
    it->position = here;
    if (!name.empty()) it->name = name;
    return token;
  }
  if (presets_.size() >= kMaxPresets) return std::nullopt;
  std::string chosen = token;
  // Runs only when no token was given; an unknown non-empty token is used as it stands. Numbers
  // already taken by such tokens are skipped: if a client stored "2" itself, the first generated
  // token is "3".
  while (chosen.empty()) {
    const std::string candidate = std::to_string(nextPreset_++);
    if (std::none_of(presets_.begin(), presets_.end(), [&](const auto& p) { return p.token == candidate; }))
      chosen = candidate;
  }
  presets_.push_back({chosen, name.empty() ? "Preset " + chosen : name, here});
  return chosen;
}

bool PtzHead::RemovePreset(const std::string& token) {
  std::lock_guard<std::mutex> lock(mutex_);
  const auto before = presets_.size();
  std::erase_if(presets_, [&](const auto& p) { return p.token == token; });
  return presets_.size() != before;
}

std::optional<PtzPosition> PtzHead::PresetPosition(const std::string& token) const {
  std::lock_guard<std::mutex> lock(mutex_);
  for (const auto& p : presets_)
    if (p.token == token) return p.position;
  return std::nullopt;
}

double PtzHead::FocusPosition() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return focus_.At(Clock::now());
}

bool PtzHead::FocusMoving() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return focus_.Moving(Clock::now());
}

void PtzHead::FocusContinuous(double speed) {
  std::lock_guard<std::mutex> lock(mutex_);
  focus_.Run(speed, Clock::now(), std::nullopt);
}

void PtzHead::FocusTo(double position) {
  std::lock_guard<std::mutex> lock(mutex_);
  focus_.Freeze(Clock::now());
  focus_.origin = std::clamp(position, focus_.min, focus_.max);
}

void PtzHead::FocusStop() {
  std::lock_guard<std::mutex> lock(mutex_);
  focus_.Freeze(Clock::now());
}

std::string PtzHead::AutoFocusMode() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return autoFocusMode_;
}

void PtzHead::SetAutoFocusMode(const std::string& mode) {
  std::lock_guard<std::mutex> lock(mutex_);
  autoFocusMode_ = mode;
}

}  // namespace fakecam
