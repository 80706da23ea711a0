/*
 * A byte ring buffer of fixed capacity, with every method under one mutex. Write and Read move the
 * whole length or nothing. used_ tells full from empty, as both positions are equal in either
 * case.
 */
#include "audio/CBlockFIFO.h"

#include <algorithm>
#include <cstring>
#include <new>

bool CBlockFIFO::Alloc(int size) {
  std::lock_guard lock(mutex_);
  buffer_.clear();
  buffer_.shrink_to_fit();
  // Zeroed before anything can fail, so a failed Alloc leaves a buffer without capacity.
  size_ = used_ = writePosition_ = readPosition_ = 0;
  if (size < 0) return false;
  try {
    buffer_.resize(static_cast<size_t>(size));
  } catch (const std::bad_alloc&) {
    return false;
  }
  size_ = size;
  return true;
}

bool CBlockFIFO::Write(const uint8_t* src, int len) {
  std::lock_guard lock(mutex_);
  if (len < 0 || (len > 0 && src == nullptr)) return false;
  // Added in 64 bits, as the sum of two large ints could overflow.
  if (static_cast<int64_t>(used_) + len > size_) return false;
  // Returning here also avoids the modulo by zero when the capacity is 0.
  if (len == 0) return true;
  // Up to the end of the buffer, then the rest from its start.
  const int32_t first = std::min(len, size_ - writePosition_);
  // With size 10, position 8 and length 5, 2 bytes go to the end, 3 to the start, and the next
  // position is 3.
  std::memcpy(buffer_.data() + writePosition_, src, static_cast<size_t>(first));
  std::memcpy(buffer_.data(), src + first, static_cast<size_t>(len - first));
  writePosition_ = (writePosition_ + len) % size_;
  used_ += len;
  return true;
}

bool CBlockFIFO::Read(uint8_t* dst, int len) {
  std::lock_guard lock(mutex_);
  if (len < 0 || used_ < len || (len > 0 && dst == nullptr)) return false;
  if (len == 0) return true;
  const int32_t first = std::min(len, size_ - readPosition_);
  std::memcpy(dst, buffer_.data() + readPosition_, static_cast<size_t>(first));
  std::memcpy(dst + first, buffer_.data(), static_cast<size_t>(len - first));
  readPosition_ = (readPosition_ + len) % size_;
  used_ -= len;
  return true;
}

int32_t CBlockFIFO::GetUsed() {
  std::lock_guard lock(mutex_);
  return used_;
}

void CBlockFIFO::Reset() {
  std::lock_guard lock(mutex_);
  std::fill(buffer_.begin(), buffer_.end(), 0);
  used_ = writePosition_ = readPosition_ = 0;
}

void CBlockFIFO::Clear() {
  std::lock_guard lock(mutex_);
  used_ = writePosition_ = readPosition_ = 0;
}
