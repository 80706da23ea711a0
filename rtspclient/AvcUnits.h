// H.264 access units as the depayloader assembles them (one buffer per picture, every unit behind
// its four-byte length, the parameter sets in the caps' codec data), turned into what the host
// takes (Annex B, the parameter sets before every key frame) without a parser element: the
// lengths become start codes in place, and the picture size comes from the sequence parameter
// set. A parser element per stream would cost a third of a megabyte of parameter-set tables and
// a copy of every frame.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace rtspclient {

// The picture size a sequence parameter set gives, cropping applied; false when the unit (without
// start code, header byte first) is no SPS or cannot be read.
bool ParseH264SpsSize(const uint8_t* nal, size_t length, uint32_t& width, uint32_t& height);

class AvcUnits {
 public:
  // takes the stream's codec data (avcC record); false when it cannot be read (nothing kept then)
  bool SetCodecData(const uint8_t* data, size_t length);
  // turns one access unit into Annex B in place; false, with the unit unchanged, when its lengths
  // do not add up or the codec data named another length size
  bool ToAnnexB(uint8_t* data, size_t length) const;
  // the stream's parameter sets as Annex B units, SPS first (empty before codec data)
  const std::vector<uint8_t>& Prefix() const { return prefix_; }
  // the picture size of the first SPS (0 when unknown)
  uint32_t Width() const { return width_; }
  uint32_t Height() const { return height_; }

 private:
  std::vector<uint8_t> prefix_;
  uint32_t width_ = 0;
  uint32_t height_ = 0;
  bool inPlace_ = false;
};

}  // namespace rtspclient
