#include "audio/G72XEncoder.h"

#include <cstdint>
#include <cstring>
#include <new>

// spandsp's headers need the fixed-width integer types (and telephony.h) declared first.
#include <spandsp/telephony.h>

#include <spandsp/bit_operations.h>
#include <spandsp/g711.h>
#include <spandsp/g726.h>

#include "audio/AudioLibraries.h"

namespace {

// The codings by type: codes are packed group by group, least significant bits first.
struct Coding {
  int type;
  int bitsPerCode;
  int codesPerGroup;
  int bytesPerGroup;
  int g726BitRate;  // 0 for G.711
};
constexpr Coding kCodings[] = {
    {G72XEncoder::kG726At16k, 2, 4, 1, 16000}, {G72XEncoder::kG726At24k, 3, 8, 3, 24000},
    {G72XEncoder::kG726At32k, 4, 2, 1, 32000}, {G72XEncoder::kG726At40k, 5, 8, 5, 40000},
    {G72XEncoder::kG711MuLaw, 8, 1, 1, 0},
};

// Samples the working buffer holds after Init; it grows when a call brings more.
constexpr int kInitialCapacity = 2000;

}  // namespace

G72XEncoder::~G72XEncoder() { Free(); }

void G72XEncoder::Free() {
  work_.clear();
  work_.shrink_to_fit();
  held_ = 0;
  if (g726_ != nullptr) g726Functions_->free(g726_);
  g726_ = nullptr;
}

// G.711 mu-law as the standard has it: the magnitude biased by 132 on the 16-bit scale falls into
// one of eight segments whose ends double; the code is the segment and four mantissa bits, sent
// complemented, and beyond the last segment the largest code stands (no zero-code trap).
uint8_t G72XEncoder::MuLaw(int16_t sample) { return linear_to_ulaw(sample); }

uint8_t G72XEncoder::EncodeMuLaw(G72XEncoder&, int16_t sample) { return MuLaw(sample); }

uint8_t G72XEncoder::EncodeG726(G72XEncoder& encoder, int16_t sample) {
  // Unpacked output: one code per byte. The coder takes the sample down to 14 bits itself.
  uint8_t code = 0;
  encoder.g726Functions_->encode(encoder.g726_, &code, &sample, 1);
  return code;
}

bool G72XEncoder::Init(int type) {
  const Coding* coding = nullptr;
  for (const Coding& c : kCodings) {
    if (c.type == type) coding = &c;
  }
  if (coding == nullptr) return false;
  // Only G.726 needs the Recommendation's coder, and with it spandsp; G.711 is coded here.
  if (coding->g726BitRate != 0 && !ResetG726(coding->g726BitRate)) return false;
  encode_ = coding->g726BitRate != 0 ? &G72XEncoder::EncodeG726 : &G72XEncoder::EncodeMuLaw;
  bitsPerCode_ = coding->bitsPerCode;
  groupCodes_ = coding->codesPerGroup;
  groupBytes_ = coding->bytesPerGroup;
  held_ = 0;
  try {
    work_.assign(kInitialCapacity, 0);
  } catch (const std::bad_alloc&) {
    work_.clear();
    return false;
  }
  return true;
}

bool G72XEncoder::ResetG726(int bitRate) {
  g726Functions_ = G726();
  if (g726Functions_ == nullptr) return false;
  g726_state_t* state = g726Functions_->init(g726_, bitRate, G726_ENCODING_LINEAR, G726_PACKING_NONE);
  if (state == nullptr) return false;
  g726_ = state;
  return true;
}

int G72XEncoder::StreamEncode(const int16_t* samples, int count, uint8_t* output) {
  if (encode_ == nullptr || output == nullptr || count < 0 || (count > 0 && samples == nullptr)) return 0;
  const size_t total = static_cast<size_t>(held_) + static_cast<size_t>(count);
  if (total > work_.size()) {
    try {
      work_.resize(total);
    } catch (const std::bad_alloc&) {
      return 0;
    }
  }
  if (count > 0) std::memcpy(work_.data() + held_, samples, static_cast<size_t>(count) * sizeof(int16_t));
  const size_t coded = total - total % static_cast<size_t>(groupCodes_);
  uint8_t* out = output;
  for (size_t group = 0; group < coded; group += static_cast<size_t>(groupCodes_)) {
    uint64_t packed = 0;
    for (int i = 0; i < groupCodes_; ++i) {
      const uint64_t code = encode_(*this, work_[group + static_cast<size_t>(i)]);
      packed |= code << (i * bitsPerCode_);
    }
    for (int b = 0; b < groupBytes_; ++b) *out++ = static_cast<uint8_t>(packed >> (b * 8));
  }
  std::memmove(work_.data(), work_.data() + coded, (total - coded) * sizeof(int16_t));
  held_ = static_cast<int>(total - coded);
  return static_cast<int>(out - output);
}
