// Frames missing from an H.264 stream, read from the access units as the host receives them (in
// place, no copy): every reference picture carries frame_num, one more than the reference picture
// before it, and an IDR picture starts again at 0. A gap in frame_num is reference pictures lost;
// pictures lost just before an IDR picture leave no gap, so the stream's key-frame interval (its
// group of pictures) tells how many pictures the last group should have had.
#pragma once

#include <cstddef>
#include <cstdint>

class H264FrameCounter {
 public:
  // gop: pictures from one IDR picture to the next (0: unknown, no check at IDR pictures)
  explicit H264FrameCounter(uint32_t gop) : gop_(gop) {}

  enum class Unit { kNoPicture, kIdrPicture, kOtherPicture };
  // reads one access unit in Annex B form; counts it when it holds a picture
  Unit Push(const uint8_t* data, size_t length);

  uint64_t Pictures() const { return pictures_; }
  // pictures missing between the first IDR picture seen and the last picture read
  uint64_t Lost() const { return lost_; }
  // pictures whose frame_num could not be read (no parameter set yet, or a malformed header)
  uint64_t Unreadable() const { return unreadable_; }

 private:
  void ReadParameterSet(const uint8_t* nal, size_t length);
  Unit ReadSlice(const uint8_t* nal, size_t length);

  const uint32_t gop_;
  uint32_t frameNumBits_ = 0;  // log2_max_frame_num of the sequence parameter set; 0: none seen
  bool separateColourPlanes_ = false;
  bool started_ = false;        // an IDR picture was seen: counting runs
  uint32_t lastReference_ = 0;  // frame_num of the last reference picture
  uint64_t inGroup_ = 0;        // pictures of the current group, seen or counted lost
  uint64_t pictures_ = 0;
  uint64_t lost_ = 0;
  uint64_t unreadable_ = 0;
};
