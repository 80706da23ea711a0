// The block FIFO: all-or-nothing writes and reads, wrap-around, reset and clear, bad lengths.
#include <gtest/gtest.h>

#include <deque>
#include <numeric>
#include <random>
#include <vector>

#include "audio/CBlockFIFO.h"

namespace {

// Drives a CBlockFIFO through its return values, its GetUsed count and the bytes it gives back,
// with no look at its internal positions. Test data are runs of consecutive byte values, so a
// lost, repeated or reordered byte shows up as a break in the run. The fixed cases size a small
// buffer with Alloc and then work at its edges: exactly full, one byte too many, wrapped, emptied.
// The last case runs the FIFO beside a std::deque and compares both after each step.
std::vector<uint8_t> Bytes(int count, uint8_t first) {
  std::vector<uint8_t> bytes(static_cast<size_t>(count));
  std::iota(bytes.begin(), bytes.end(), first);
  return bytes;
}

TEST(BlockFifo, TenBytesHoldingEightRefuseThreeAndAcceptTwo) {
  CBlockFIFO fifo;
  ASSERT_TRUE(fifo.Alloc(10));
  ASSERT_TRUE(fifo.Write(Bytes(8, 0).data(), 8));
  // 8 held plus 3 would be 11 of 10, so the whole write is refused; the count of 8 and the final
  // run 0 to 9 show that no part of it was stored.
  EXPECT_FALSE(fifo.Write(Bytes(3, 50).data(), 3));
  EXPECT_EQ(fifo.GetUsed(), 8);
  EXPECT_TRUE(fifo.Write(Bytes(2, 8).data(), 2));
  EXPECT_EQ(fifo.GetUsed(), 10);
  std::vector<uint8_t> out(10);
  ASSERT_TRUE(fifo.Read(out.data(), 10));
  EXPECT_EQ(out, Bytes(10, 0));
}

TEST(BlockFifo, WriteAcrossTheEndWrapsToTheStart) {
  CBlockFIFO fifo;
  ASSERT_TRUE(fifo.Alloc(10));
  std::vector<uint8_t> scratch(7);
  // Write position 7, nothing held.
  ASSERT_TRUE(fifo.Write(Bytes(7, 100).data(), 7));
  ASSERT_TRUE(fifo.Read(scratch.data(), 7));
  // Starting at position 7, the values 1 to 3 fill positions 7 to 9 and 4 to 6 go to positions 0
  // to 2.
  ASSERT_TRUE(fifo.Write(Bytes(6, 1).data(), 6));
  // The next write lands at position 3, after the 3 bytes that wrapped.
  ASSERT_TRUE(fifo.Write(Bytes(4, 7).data(), 4));
  std::vector<uint8_t> out(10);
  // out has room for just 10 bytes, so the refusal has to come before any copying.
  EXPECT_FALSE(fifo.Read(out.data(), 11));
  ASSERT_TRUE(fifo.Read(out.data(), 10));
  EXPECT_EQ(out, Bytes(10, 1));
  EXPECT_EQ(fifo.GetUsed(), 0);
}

TEST(BlockFifo, ResetForgetsAndTheNextBytesComeBackFirst) {
  CBlockFIFO fifo;
  ASSERT_TRUE(fifo.Alloc(10));
  ASSERT_TRUE(fifo.Write(Bytes(5, 0).data(), 5));
  fifo.Reset();
  uint8_t one = 0;
  EXPECT_FALSE(fifo.Read(&one, 1));
  // 40 to 42 must come back rather than the 0 to 2 left over from before the reset.
  ASSERT_TRUE(fifo.Write(Bytes(3, 40).data(), 3));
  std::vector<uint8_t> out(3);
  ASSERT_TRUE(fifo.Read(out.data(), 3));
  EXPECT_EQ(out, Bytes(3, 40));
}

TEST(BlockFifo, ClearForgetsWhatWasHeld) {
  CBlockFIFO fifo;
  ASSERT_TRUE(fifo.Alloc(10));
  ASSERT_TRUE(fifo.Write(Bytes(9, 0).data(), 9));
  fifo.Clear();
  EXPECT_EQ(fifo.GetUsed(), 0);
  // A write of the full capacity fits only if none of the 9 earlier bytes still counts.
  EXPECT_TRUE(fifo.Write(Bytes(10, 0).data(), 10));
}

TEST(BlockFifo, ZeroBytesAlwaysSucceed) {
  CBlockFIFO fifo;
  ASSERT_TRUE(fifo.Alloc(4));
  EXPECT_TRUE(fifo.Read(nullptr, 0));
  EXPECT_TRUE(fifo.Write(nullptr, 0));
  CBlockFIFO none;  // no buffer at all
  EXPECT_TRUE(none.Read(nullptr, 0));
  EXPECT_TRUE(none.Write(nullptr, 0));
  EXPECT_FALSE(none.Write(Bytes(1, 0).data(), 1));
}

TEST(BlockFifo, NegativeLengthsAndMissingBytesAreRefused) {
  CBlockFIFO fifo;
  ASSERT_TRUE(fifo.Alloc(16));
  ASSERT_TRUE(fifo.Write(Bytes(4, 0).data(), 4));
  uint8_t buffer[4] = {};
  EXPECT_FALSE(fifo.Write(buffer, -1));
  EXPECT_FALSE(fifo.Write(nullptr, 2));
  EXPECT_FALSE(fifo.Read(buffer, -1));
  EXPECT_FALSE(fifo.Read(nullptr, 2));
  EXPECT_EQ(fifo.GetUsed(), 4);
  // A failed Alloc also gives up the earlier buffer: the 4 bytes held are gone and even a single
  // byte is refused afterwards.
  EXPECT_FALSE(fifo.Alloc(-5));
  EXPECT_EQ(fifo.GetUsed(), 0);
  EXPECT_FALSE(fifo.Write(buffer, 1));
}

// A long random mix of writes and reads keeps the same bytes in the same order as a plain queue.
TEST(BlockFifo, RandomWritesAndReadsMatchAQueue) {
  constexpr int kSize = 97;
  constexpr int kSteps = 20000;
  CBlockFIFO fifo;
  ASSERT_TRUE(fifo.Alloc(kSize));
  std::deque<uint8_t> model;
  // The fixed seed and the plain generator, without a distribution, repeat the same sequence on
  // each run, so a reported step can be reproduced.
  std::mt19937 random(12345);
  uint8_t next = 0;
  for (int step = 0; step < kSteps; ++step) {
    const int len = static_cast<int>(random() % 40);
    if (random() % 2 == 0) {
      std::vector<uint8_t> bytes(static_cast<size_t>(len));
      for (auto& b : bytes) b = next++;
      // With 80 bytes held, 17 more fit exactly (97) while 18 must be refused. The values of a
      // refused write are skipped, so storing them by mistake would show in a later read.
      const bool fits = static_cast<int>(model.size()) + len <= kSize;
      ASSERT_EQ(fifo.Write(bytes.data(), len), fits) << "step " << step;
      if (fits) model.insert(model.end(), bytes.begin(), bytes.end());
    } else {
      std::vector<uint8_t> out(static_cast<size_t>(len));
      const bool enough = static_cast<int>(model.size()) >= len;
      ASSERT_EQ(fifo.Read(out.data(), len), enough) << "step " << step;
      if (enough) {
        ASSERT_TRUE(std::equal(out.begin(), out.end(), model.begin())) << "step " << step;
        model.erase(model.begin(), model.begin() + len);
      }
    }
    ASSERT_EQ(fifo.GetUsed(), static_cast<int>(model.size()));
  }
}

}  // namespace
