// 16-bit linear PCM to the byte stream sent to a camera's loudspeaker: G.711 mu-law, or G.726
// ADPCM at 16, 24, 32 or 40 kbit/s. Takes any number of samples per call, codes whole groups and
// keeps the rest for the next call, so one encoder serves one continuous stream on one thread.
#pragma once

#include <cstdint>
#include <vector>

typedef struct g726_state_s g726_state_t;
struct G726Functions;

class G72XEncoder {
 public:
  // Types Init accepts.
  static constexpr int kG726At16k = 2;  // 2-bit codes, 4 per byte
  static constexpr int kG726At24k = 3;  // 3-bit codes, 8 in 3 bytes
  static constexpr int kG726At32k = 4;  // 4-bit codes, 2 per byte
  static constexpr int kG726At40k = 5;  // 5-bit codes, 8 in 5 bytes
  static constexpr int kG711MuLaw = 8;  // one byte per sample

  G72XEncoder() = default;
  ~G72XEncoder();
  G72XEncoder(const G72XEncoder&) = delete;
  G72XEncoder& operator=(const G72XEncoder&) = delete;

  // restarts the stream with a fresh coder state; false for a type not listed above, and for a
  // G.726 type when spandsp cannot be opened (G.711 needs no library)
  bool Init(int type);
  // codes the samples kept so far and count more into output; answers the bytes written. output
  // must hold count * bits per code / 8 bytes plus one group. 0 when nothing was coded.
  int StreamEncode(const int16_t* samples, int count, uint8_t* output);
  // frees the working buffer and the coder state
  void Free();

  // G.711 mu-law of one 16-bit sample.
  static uint8_t MuLaw(int16_t sample);

 private:
  using EncodeFunction = uint8_t (*)(G72XEncoder& encoder, int16_t sample);
  static uint8_t EncodeMuLaw(G72XEncoder& encoder, int16_t sample);
  static uint8_t EncodeG726(G72XEncoder& encoder, int16_t sample);
  // opens spandsp when needed and resets the G.726 coder to the rate; false when it cannot
  bool ResetG726(int bitRate);

  g726_state_t* g726_ = nullptr;                  // the Recommendation's coder state, carried from call to call
  const G726Functions* g726Functions_ = nullptr;  // spandsp, opened by the first G.726 Init
  int bitsPerCode_ = 0;
  std::vector<int16_t> work_;  // samples kept from earlier calls, then this call's; only grows
  int held_ = 0;               // samples of work_ not coded yet
  EncodeFunction encode_ = nullptr;
  int groupBytes_ = 0;
  int groupCodes_ = 0;
};
