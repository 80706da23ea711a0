// A byte ring buffer that writes and reads all or nothing. The microphone capture fills one and the
// talk-back encoder empties it; host PCM waits in another until whole blocks can be encoded.
#pragma once

#include <cstdint>
#include <mutex>
#include <vector>

class CBlockFIFO {
 public:
  CBlockFIFO() = default;
  virtual ~CBlockFIFO() = default;
  CBlockFIFO(const CBlockFIFO&) = delete;
  CBlockFIFO& operator=(const CBlockFIFO&) = delete;

  // replaces the buffer by one of size bytes, empty; false (and size 0) when it cannot be had
  bool Alloc(int size);
  // appends len bytes, or nothing when they do not fit (or len is negative)
  bool Write(const uint8_t* src, int len);
  // takes the oldest len bytes, or nothing when fewer are held; 0 bytes always succeed
  bool Read(uint8_t* dst, int len);
  // bytes held
  int32_t GetUsed();
  // zero-fills the buffer and forgets what it held
  void Reset();
  // forgets what it held, leaving the bytes as they are
  void Clear();

 private:
  std::mutex mutex_;  // every operation is atomic for the two threads that share a FIFO
  std::vector<uint8_t> buffer_;
  int32_t size_ = 0;
  int32_t used_ = 0;
  int32_t writePosition_ = 0;
  int32_t readPosition_ = 0;
};
