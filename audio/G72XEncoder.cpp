#include "audio/G72XEncoder.h"

#include <spandsp/telephony.h>
#include <spandsp/bitstream.h>
#include <spandsp/g726.h>

#include <algorithm>
#include <cstring>
#include <new>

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
static_assert(sizeof(kCodings) / sizeof(kCodings[0]) == 5, "one entry per type");

// The rate the coder state is reset to when the type does not name one (G.711 leaves it unused).
constexpr int kIdleG726BitRate = 32000;
// Samples the working buffer holds after Init; it grows when a call brings more.
constexpr int kInitialCapacity = 2000;

// G.711 mu-law: the magnitude biased by 33 on the 14-bit scale (132 on the 16-bit one) falls into
// one of eight segments whose ends double; the code is segment and four mantissa bits, sent
// complemented. Beyond the last segment the largest code stands.
constexpr int kMuLawBias = 132;
constexpr int kMuLawSegments = 8;
constexpr int kMuLawFirstSegmentEnd = 0xFF;

}  // namespace

G72XEncoder::~G72XEncoder() { Free(); }

void G72XEncoder::Free() {
  work_.clear();
  work_.shrink_to_fit();
  held_ = 0;
  if (g726_ != nullptr) g726_free(g726_);
  g726_ = nullptr;
}

uint8_t G72XEncoder::MuLaw(int16_t sample) {
  int magnitude = sample;
  uint8_t mask = 0xFF;
  if (magnitude < 0) {
    magnitude = kMuLawBias - magnitude;
    mask = 0x7F;
  } else {
    magnitude += kMuLawBias;
  }
  int segment = 0;
  while (segment < kMuLawSegments && magnitude > (((kMuLawFirstSegmentEnd + 1) << segment) - 1)) ++segment;
  if (segment >= kMuLawSegments) return static_cast<uint8_t>(0x7F ^ mask);
  const int code = (segment << 4) | ((magnitude >> (segment + 3)) & 0x0F);
  return static_cast<uint8_t>(code ^ mask);
}

uint8_t G72XEncoder::EncodeMuLaw(G72XEncoder&, int16_t sample) { return MuLaw(sample); }

uint8_t G72XEncoder::EncodeG726(G72XEncoder& encoder, int16_t sample) {
  // Unpacked output: one code per byte. The coder takes the sample down to 14 bits itself.
  uint8_t code = 0;
  g726_encode(encoder.g726_, &code, &sample, 1);
  return code;
}

bool G72XEncoder::Init(int type) {
  const Coding* coding = nullptr;
  for (const Coding& c : kCodings) {
    if (c.type == type) coding = &c;
  }
  const int bitRate = coding != nullptr && coding->g726BitRate != 0 ? coding->g726BitRate : kIdleG726BitRate;
  g726_state_t* state = g726_init(g726_, bitRate, G726_ENCODING_LINEAR, G726_PACKING_NONE);
  if (state == nullptr) return false;
  g726_ = state;
  if (coding == nullptr) return false;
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
