/*
 * Checks how a sink turns the pieces of an HTTP reply into a zero-terminated buffer, and how
 * header lines are searched and named. Feed plays the transport: header lines first, then body
 * chunks until the sink refuses one, then Finish, after which the results are read. The sink works
 * on the caller's own buffer and size, so the tests look at these variables for the outcome.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "webapi/ReplyBodySink.h"
#include "webapi/ReplyHeaders.h"
#include "webapi/RequestHeaderLines.h"

using namespace webapi;

namespace {

// The reply cap of these tests.
constexpr std::uint32_t kMaxReply = 1u << 20;

struct Fed {
  std::unique_ptr<char[]> buffer;
  std::uint32_t size = 0;
  std::string headerBlock;
  int status = 0;
};

// Feeds a reply's header lines and then its body in chunks, as libcurl does.
Fed Feed(const std::string& headers, const std::string& body, std::uint32_t capacity, std::size_t chunk = 1000) {
  Fed fed;
  fed.buffer = std::make_unique<char[]>(capacity);
  fed.size = capacity;
  ReplyBodySink sink(fed.buffer, fed.size, kMaxReply);
  for (std::size_t pos = 0; pos < headers.size();) {
    // The header text must end in a line feed: without one, npos + 1 would wrap to 0 and the loop
    // would start over.
    const std::size_t next = headers.find('\n', pos) + 1;
    EXPECT_TRUE(sink.TakeHeaderLine(headers.substr(pos, next - pos)));
    pos = next;
  }
  for (std::size_t pos = 0; pos < body.size(); pos += chunk)
    if (!sink.TakeBody(body.data() + pos, std::min(chunk, body.size() - pos))) break;
  sink.Finish();
  fed.headerBlock = sink.HeaderBlock();
  fed.status = sink.Status();
  return fed;
}

}  // namespace

TEST(ReplyBodySink, AnInterimReplyIsReplacedByTheFinalOne) {
  const Fed fed = Feed("HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\n", "ok", 16);
  EXPECT_EQ(fed.status, 200);
  EXPECT_EQ(fed.headerBlock, "HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\n");
  EXPECT_STREQ(fed.buffer.get(), "ok");
}

TEST(ReplyBodySink, ABodyArrivingInSmallPiecesStopsOneByteShortOfTheCapacity) {
  // No length is announced, so the capacity sets the limit: five pieces of 3 fill 15 bytes, and
  // the 16th is left for the closing zero.
  const Fed fed = Feed("HTTP/1.1 200 OK\r\n\r\n", std::string(100, 'x'), 16, 3);
  EXPECT_EQ(fed.size, 15u);
  EXPECT_EQ(fed.buffer[15], '\0');
}

TEST(ReplyBodySink, AnnouncedZeroLengthIntoAnEmptyCapacityStillGetsItsZero) {
  const Fed fed = Feed("HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n", "", 0);
  EXPECT_EQ(fed.size, 0u);
  // The array was made with no elements, so this read is valid only because the sink supplies room
  // for the zero.
  EXPECT_EQ(fed.buffer[0], '\0');
}

TEST(ReplyBodySink, AReplyAboveTheCapIsRefusedBeforeItsBody) {
  std::unique_ptr<char[]> buffer = std::make_unique<char[]>(16);
  char* original = buffer.get();
  std::uint32_t size = 16;
  ReplyBodySink sink(buffer, size, kMaxReply);
  EXPECT_TRUE(sink.TakeHeaderLine("HTTP/1.1 200 OK\r\n"));
  // One byte above the cap of 1048576. The refusal comes at the blank line, once the header block
  // is complete.
  EXPECT_TRUE(sink.TakeHeaderLine("Content-Length: 1048577\r\n"));
  EXPECT_FALSE(sink.TakeHeaderLine("\r\n"));
  EXPECT_EQ(sink.TooLarge(), 1048577u);
  EXPECT_EQ(buffer.get(), original);
}

TEST(ReplyBodySink, KeepingTheCapacityCutsALongBodyWithoutGrowingTheBuffer) {
  std::unique_ptr<char[]> buffer = std::make_unique<char[]>(16);
  char* original = buffer.get();
  std::uint32_t size = 16;
  ReplyBodySink sink(buffer, size, kMaxReply);
  sink.KeepCapacity();
  EXPECT_TRUE(sink.TakeHeaderLine("HTTP/1.1 200 OK\r\n"));
  EXPECT_TRUE(sink.TakeHeaderLine("Content-Length: 50000\r\n"));
  EXPECT_TRUE(sink.TakeHeaderLine("\r\n"));
  // The announced 50000 is below the cap, so the headers pass. Of these 40 bytes only 15 fit, and
  // false asks the transport to stop; StoppedByUs records that the sink chose this.
  EXPECT_FALSE(sink.TakeBody(std::string(40, 'y').data(), 40));
  sink.Finish();
  EXPECT_EQ(buffer.get(), original);
  EXPECT_EQ(size, 15u);
  EXPECT_EQ(buffer[15], '\0');
  EXPECT_TRUE(sink.StoppedByUs());
}

TEST(ReplyHeaders, EveryHeaderOfANameIsFoundInOrderWithLetterCaseIgnored) {
  const std::string block =
      "HTTP/1.1 401 Unauthorized\r\nWWW-Authenticate: Basic realm=\"a\"\r\nServer: x\r\n"
      "www-authenticate:   Digest realm=\"b\"  \r\n\r\n";
  EXPECT_EQ(FindHeaderValues(block, "WWW-Authenticate"),
            (std::vector<std::string>{"Basic realm=\"a\"", "Digest realm=\"b\""}));
  EXPECT_TRUE(FindHeaderValues(block, "Authorization").empty());
  EXPECT_TRUE(FindHeaderValues("HTTP/1.1 200 OK\r\n\r\n", "Server").empty());
}

TEST(RequestHeaderLines, OnlyLinesWithAFieldNameAreHeaders) {
  // Space before the colon is dropped from the name, but space inside it means the line is no
  // header, as does a missing colon or an empty name.
  const std::pair<const char*, const char*> cases[] = {
      {"Accept: x", "Accept"},
      {"X-csrftoken:", "X-csrftoken"},
      {"Name :v", "Name"},
      {"application/json", ""},
      {": value", ""},
      {"Two words: v", ""},
      {"", ""},
  };
  for (const auto& [line, name] : cases) EXPECT_EQ(RequestHeaderLines::FieldName(line), name) << '"' << line << '"';
}
