#include "core/FishEyeSlot.h"

void FishEyeSlot::Store(const FishEyeInfo& info) {
  std::lock_guard lock(mutex_);
  info_ = info;
  received_ = true;
}

std::optional<FishEyeInfo> FishEyeSlot::Load() const {
  std::lock_guard lock(mutex_);
  if (!received_) return std::nullopt;
  return info_;
}
