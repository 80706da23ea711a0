// ONVIF metadata documents are joined from their RTP packets up to the marker bit.
#include <gtest/gtest.h>

#include <string>

#include "rtspclient/MetadataAssembler.h"

namespace {

using rtspclient::MetadataAssembler;

// Pushes payload pieces into a MetadataAssembler, which gives nothing until a piece carries the
// marker and then returns the joined text. An assembler is used again after a finished document
// and after an oversized one, so neither may leave anything behind for the next. The pointer made
// here views the string's own storage, so the string must outlive its use.
const uint8_t* Bytes(const std::string& text) { return reinterpret_cast<const uint8_t*>(text.data()); }

TEST(MetadataAssemblerTest, JoinsPacketsUpToTheMarker) {
  MetadataAssembler assembler;
  const std::string first = "<tt:MetadataStream>";
  const std::string second = "</tt:MetadataStream>";
  EXPECT_FALSE(assembler.Push(Bytes(first), first.size(), false));
  auto document = assembler.Push(Bytes(second), second.size(), true);
  ASSERT_TRUE(document);
  EXPECT_EQ(*document, first + second);
  const std::string next = "<b/>";
  EXPECT_EQ(assembler.Push(Bytes(next), next.size(), true).value_or(""), next);
}

TEST(MetadataAssemblerTest, DropsADocumentLongerThanTheLimitAndRecoversAfterItsMarker) {
  MetadataAssembler assembler;
  const std::string chunk(64 * 1024, 'x');
  // The loop also runs when sent equals the limit, so the total always ends above it.
  for (size_t sent = 0; sent <= MetadataAssembler::kMaxDocumentBytes; sent += chunk.size()) {
    EXPECT_FALSE(assembler.Push(Bytes(chunk), chunk.size(), false));
  }
  // This marker belongs to the dropped document: it yields nothing but ends the dropping.
  EXPECT_FALSE(assembler.Push(Bytes(chunk), chunk.size(), true));
  const std::string next = "<ok/>";
  EXPECT_EQ(assembler.Push(Bytes(next), next.size(), true).value_or(""), next);
}

TEST(MetadataAssemblerTest, AMarkerOnAnEmptyDocumentGivesNothing) {
  MetadataAssembler assembler;
  EXPECT_FALSE(assembler.Push(nullptr, 0, true));
}

}  // namespace
