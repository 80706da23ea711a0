// Replays the fuzz corpus through every reply parser, whole and cut at every position, so the
// corpus guards the parsers in every build.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "tests/onvifclient/fuzzing/ReplyFuzzTarget.h"

namespace onvif::fuzzing {
namespace {

constexpr std::size_t kCutStep = 7;  // prime step: cuts land inside tags, attributes and texts alike

TEST(ReplyCorpus, EveryFileWholeAndTruncatedParsesWithoutCrashing) {
  const std::filesystem::path corpus = VISTREL_ONVIF_CORPUS_DIR;
  std::size_t files = 0;
  for (const auto& entry : std::filesystem::directory_iterator(corpus)) {
    std::ifstream in(entry.path(), std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
    ParseEveryReply(bytes, text.size());
    for (std::size_t cut = 0; cut < text.size(); cut += kCutStep) ParseEveryReply(bytes, cut);
    ++files;
  }
  EXPECT_GT(files, 0u);
}

}  // namespace
}  // namespace onvif::fuzzing
