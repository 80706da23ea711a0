// The fish-eye lens record a camera's stream sends: written by the relay on the stream's thread,
// read by the video object on the host's thread, so every access takes the slot's lock.
#pragma once

#include <mutex>
#include <optional>

#include "core/host/EventRecords.h"

class FishEyeSlot {
 public:
  void Store(const FishEyeInfo& info);      // keeps the latest record
  std::optional<FishEyeInfo> Load() const;  // the latest record; none before the first

 private:
  mutable std::mutex mutex_;
  FishEyeInfo info_{};
  bool received_ = false;
};
