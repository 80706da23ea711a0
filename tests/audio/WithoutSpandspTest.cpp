// Run with spandsp out of reach (a library of its name that cannot be loaded stands first in the
// search path), beside the audio interface's tests: G.711 needs no outside library, so talk-back
// works as before; only the G.726 types are refused.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include "audio/G72XEncoder.h"

namespace {

TEST(WithoutSpandsp, TheLibraryCannotBeLoadedHere) {
  void* library = dlopen("libspandsp.so.2", RTLD_NOW | RTLD_LOCAL);
  EXPECT_EQ(library, nullptr);
  if (library != nullptr) dlclose(library);
}

TEST(WithoutSpandsp, MuLawIsSetUpAndCodesWhileG726IsRefused) {
  G72XEncoder encoder;
  ASSERT_TRUE(encoder.Init(G72XEncoder::kG711MuLaw));
  const int16_t samples[] = {0, 32767, -32768};
  uint8_t out[8] = {};
  ASSERT_EQ(encoder.StreamEncode(samples, 3, out), 3);
  EXPECT_EQ(out[0], 0xFF);
  EXPECT_EQ(out[1], 0x80);
  EXPECT_EQ(out[2], 0x00);
  for (int type :
       {G72XEncoder::kG726At16k, G72XEncoder::kG726At24k, G72XEncoder::kG726At32k, G72XEncoder::kG726At40k}) {
    G72XEncoder g726;
    EXPECT_FALSE(g726.Init(type)) << type;
  }
  // A refused G.726 leaves a working mu-law encoder working.
  EXPECT_FALSE(encoder.Init(G72XEncoder::kG726At32k));
  ASSERT_TRUE(encoder.Init(G72XEncoder::kG711MuLaw));
  EXPECT_EQ(encoder.StreamEncode(samples, 1, out), 1);
  EXPECT_EQ(out[0], 0xFF);
}

}  // namespace
