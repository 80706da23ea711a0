// The LAPI reply parsers and body builders on stored replies.

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "tests/webapi/CapturedOutput.h"
#include "webapi/JsonValue.h"
#include "webapi/UniviewHttpHandler.h"

using webapi_test::CapturedOutput;

namespace {

// Wraps data in the envelope a camera sends. The data is inserted as raw JSON text, so a string
// needs its own quotes, and broken JSON breaks the whole reply.
std::string Reply(const std::string& data, int status = 0) {
  return R"({"Response":{"ResponseURL":"/x","ResponseCode":0,"ResponseString":"Succeed","StatusCode":)" +
         std::to_string(status) + R"(,"Data":)" + data + "}}";
}

// Clears the field first, or a short reply would be followed by the end of a longer one before it.
// A text as long as the field or longer is cut and leaves no terminating zero.
void SetReply(LapiRequest& request, const std::string& text) {
  std::memset(request.response, 0, sizeof request.response);
  std::memcpy(request.response, text.data(), std::min(text.size(), sizeof request.response));
}

// Bounded by the field, so a body that fills it completely can still be read.
std::string Body(const LapiRequest& request) {
  return std::string(request.body, strnlen(request.body, sizeof request.body));
}

}  // namespace

TEST(LapiReplies, RecordedPatrolFlagsAccumulateForEveryListedId) {
  UniviewHttpHandler handler;
  LapiRequest request;
  SetReply(request, Reply(R"({"Num":2,"RecordedPatrolInfos":[{"ID":1},{"ID":4}]})"));
  EXPECT_TRUE(handler.ParseRecordedPatrolInfos(request));
  // The second reply adds 7 without clearing 1 and 4. Its Num of 0 is ignored in favour of the
  // list. 256 and -1 lie outside the 256 flags and "9" is a text, so these are skipped without
  // making the call fail.
  SetReply(request, Reply(R"({"Num":0,"RecordedPatrolInfos":[{"ID":7},{"ID":256},{"ID":-1},{"ID":"9"}]})"));
  EXPECT_TRUE(handler.ParseRecordedPatrolInfos(request));
  for (int n = 0; n < 256; ++n) EXPECT_EQ(request.recordedPatrolFlags[n], (n == 1 || n == 4 || n == 7) ? 1 : 0) << n;
}

struct PtzCase {
  const char* name;
  const char* data;
  bool expected;
};

class PtzCapabilityTest : public ::testing::TestWithParam<PtzCase> {};

TEST_P(PtzCapabilityTest, NeedsBothPtzAndRecordedPatrols) {
  UniviewHttpHandler handler;
  LapiRequest request;
  SetReply(request, Reply(GetParam().data));
  EXPECT_EQ(handler.checkUniviewHavePTZ(request), GetParam().expected);
}

// The key is read without a final "l", and the usual spelling counts as missing. true and 1 are
// both accepted; the text "1" is not.
INSTANTIATE_TEST_SUITE_P(
    Flags, PtzCapabilityTest,
    ::testing::Values(PtzCase{"TrueAndZero", R"({"IsSupportPTZ":true,"IsSupportRecordPatro":0})", false},
                      PtzCase{"OneAndTrue", R"({"IsSupportPTZ":1,"IsSupportRecordPatro":true})", true},
                      PtzCase{"OtherSpelling", R"({"IsSupportPTZ":1,"IsSupportRecordPatrol":true})", false},
                      PtzCase{"TextFlags", R"({"IsSupportPTZ":"1","IsSupportRecordPatro":"1"})", false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(LapiReplies, PtzCapabilityRefusesLongRepliesAndBadStatus) {
  UniviewHttpHandler handler;
  LapiRequest request;
  // Both flags are set, so nothing but the length of the reply can make the answer false.
  SetReply(request, Reply(R"({"IsSupportPTZ":1,"IsSupportRecordPatro":1,"Pad":")" + std::string(4000, 'p') + "\"}"));
  EXPECT_FALSE(handler.checkUniviewHavePTZ(request));
  SetReply(request, Reply(R"({"IsSupportPTZ":1,"IsSupportRecordPatro":1})", -1));
  EXPECT_FALSE(handler.checkUniviewHavePTZ(request));
  // The status is the text "0", which does not count as zero, so good flags do not help.
  SetReply(request, R"({"Response":{"StatusCode":"0","Data":{"IsSupportPTZ":1,"IsSupportRecordPatro":1}}})");
  EXPECT_FALSE(handler.checkUniviewHavePTZ(request));
}

TEST(LapiReplies, AutoTrackingBodyOnlyWhenNoOtherFunctionIsBeingSet) {
  UniviewHttpHandler handler;
  LapiRequest request;
  {
    // Limited to this block, so the messages of the calls in between do not mix with the last
    // capture, which must hold exactly one line.
    CapturedOutput out;
    SetReply(request, Reply(R"({"EnableIDs":[3,5]})"));
    EXPECT_FALSE(handler.SetAutoTrackingBody(request, true));
    // Names the ID that blocks the change, 5, and not the 3 that belongs to auto tracking itself.
    EXPECT_EQ(out.text, "<AUTO_TRACK> Enable(1) Fail!! AI(5) is still Seting \n");
    EXPECT_EQ(Body(request), "");
  }
  SetReply(request, Reply(R"({"EnableIDs":[3]})"));
  EXPECT_TRUE(handler.SetAutoTrackingBody(request, true));
  // The first 30 characters end right after the enabled list; the long disabled list is left out
  // of the comparison.
  EXPECT_EQ(Body(request).substr(0, 30), "{\"EnableNum\":1,\"EnableIDs\":[3]");
  // Data without EnableIDs means that no other function is active, so the body may be built.
  SetReply(request, Reply(R"({})"));
  CapturedOutput out;
  EXPECT_TRUE(handler.SetAutoTrackingBody(request, false));
  EXPECT_EQ(out.text, "<AUTO_TRACK> Enable(0) \n");
  // "1,3, 206" occurs only when 3 stands among the disabled IDs; the enabling body has "1, 206"
  // there.
  EXPECT_NE(Body(request).find("1,3, 206"), std::string::npos);
}

TEST(LapiReplies, CaptureModeTakesTheFirstModeThatFits) {
  UniviewHttpHandler handler;
  LapiRequest request;
  // Set directly, without parsing a capability reply. With limits of 2000 the first entry is too
  // large and the second is taken, along with its frame rate: 25 in the reply becomes 30.
  request.videoModes = {{3840, 2160, 25}, {1920, 1080, 30}, {1280, 720, 15}};
  SetReply(request, Reply(R"({"Resolution":{"Width":3840,"Height":2160},"FrameRate":25})"));
  EXPECT_TRUE(handler.SetCaptureModeBody(request, 2000, 2000));
  EXPECT_EQ(Body(request), "{\"FrameRate\":30,\"Resolution\":{\"Height\":1080,\"Width\":1920}}\n");
  EXPECT_TRUE(handler.SetCaptureModeBody(request, 1000, 1000));
  EXPECT_EQ(Body(request), "null\n");
  // A Resolution that is a number cannot take a width and height, so the reply is refused.
  SetReply(request, Reply(R"({"Resolution":7})"));
  EXPECT_FALSE(handler.SetCaptureModeBody(request, 2000, 2000));
}

struct BitRateCase {
  const char* name;
  const char* encode;
  std::int32_t expected;
};

class BitRateTypeTest : public ::testing::TestWithParam<BitRateCase> {};

TEST_P(BitRateTypeTest, ReadsTheStreamsType) {
  UniviewHttpHandler handler;
  LapiRequest request;
  // A marker that shows whether the parser stored anything. "NoType" expects it back, so a stream
  // without a type answers true and leaves the result as it was.
  request.result = -5;
  request.number = 0;
  SetReply(request, Reply(std::string(R"({"VideoStreamInfos":[{"VideoEncodeInfo":)") + GetParam().encode + "}]}"));
  EXPECT_TRUE(handler.ParseBitRateType(request));
  EXPECT_EQ(request.result, GetParam().expected);
}

// A smart encode mode that is on outranks the type: type 1 with mode 2 gives 2. With mode 0, or no
// mode at all, the bitrate type itself is the result.
INSTANTIATE_TEST_SUITE_P(Types, BitRateTypeTest,
                         ::testing::Values(BitRateCase{"VbrWithAdvancedSmart",
                                                       R"({"BitRateType":1,"SmartEncodeMode":2})", 2},
                                           BitRateCase{"CbrWithoutSmart", R"({"BitRateType":0})", 0},
                                           BitRateCase{"VbrSmartOff", R"({"BitRateType":1,"SmartEncodeMode":0})", 1},
                                           BitRateCase{"NoType", R"({})", -5}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(LapiReplies, VideoModesComeOnlyFromListedElements) {
  UniviewHttpHandler handler;
  LapiRequest request;
  SetReply(
      request,
      Reply(
          R"({"VideoModeNum":3,"VideoModeInfoList":[{"Resolution":{"Width":1920,"Height":1080},"FrameRate":30},{"Resolution":{"Width":1280,"Height":720}}]})"));
  EXPECT_TRUE(handler.ParseVideoModes(request));
  ASSERT_EQ(request.videoModes.size(), 2u);  // an announced third mode the list lacks adds no mode of size 0
  EXPECT_EQ(request.videoModes[1].width, 1280);
  // The second element has no FrameRate; it is still kept, with 0 in its place.
  EXPECT_EQ(request.videoModes[1].frameRate, 0);
  // The announced count is not used as a size, so two thousand million modes cost no memory. The
  // empty list adds nothing, and the two modes from before remain.
  SetReply(request, Reply(R"({"VideoModeNum":2000000000,"VideoModeInfoList":[]})"));
  EXPECT_TRUE(handler.ParseVideoModes(request));
  EXPECT_EQ(request.videoModes.size(), 2u);
  // An announced count of 0 is refused, even though the request still holds modes.
  SetReply(request, Reply(R"({"VideoModeNum":0,"VideoModeInfoList":[]})"));
  EXPECT_FALSE(handler.ParseVideoModes(request));
}

TEST(LapiReplies, WrittenBodiesListMembersInByteOrder) {
  UniviewHttpHandler handler;
  LapiRequest request;
  // Members arrive as b, a, ImageRotation and leave sorted by byte, so the capital "I" comes
  // first. The nested object is sorted too, but the array keeps its order.
  SetReply(request, Reply(R"({"b":1,"a":{"d":[1,2],"c":"x"},"ImageRotation":0})"));
  EXPECT_TRUE(handler.SetImageRotationBody(request, 3));
  EXPECT_EQ(Body(request), "{\"ImageRotation\":3,\"a\":{\"c\":\"x\",\"d\":[1,2]},\"b\":1}\n");
}

TEST(LapiReplies, ABodyThatDoesNotFitIsNotWrittenAtAll) {
  UniviewHttpHandler handler;
  LapiRequest request;
  // Copies eight characters without a zero; Body can find their end only because the rest of the
  // new request's field is zero.
  std::memcpy(request.body, "previous", 8);
  // Characters beyond ASCII are written escaped, six characters for two bytes.
  std::string accents;
  for (int i = 0; i < 1500; ++i) accents += "\xC3\xA9";
  SetReply(request, Reply(R"({"Big":")" + accents + "\"}"));
  // Makes sure that the reply itself would fit the body field, so the refusal below comes from the
  // growth through escaping.
  ASSERT_LT(strnlen(request.response, sizeof request.response), kLapiBodyBytes);
  EXPECT_FALSE(handler.SetImageRotationBody(request, 1));  // the document grows past the field
  EXPECT_EQ(Body(request), "previous");
}

TEST(LapiReplies, BitRateBodyRefusesAStreamTheCameraDidNotList) {
  UniviewHttpHandler handler;
  LapiRequest request;
  const std::string streams = Reply(R"({"VideoStreamInfos":[{"VideoEncodeInfo":{"BitRateType":1}}]})");
  // One stream is listed, so only index 0 is valid. 1 lies just past the end, 5 well past it and
  // -1 before it.
  for (std::int32_t index : {1, 5, -1}) {
    SetReply(request, streams);
    request.number = index;
    EXPECT_FALSE(handler.SetBitRateTypeBody(request, "CBR", "")) << index;
  }
  SetReply(request, streams);
  request.number = 0;
  // "cbr" in small letters is not recognised and the type stays 1, yet the call succeeds and
  // "ADVANCED" still sets the smart mode to 2.
  EXPECT_TRUE(handler.SetBitRateTypeBody(request, "cbr", "ADVANCED"));  // letter case counts
  EXPECT_EQ(Body(request),
            "{\"VideoStreamInfos\":[{\"VideoEncodeInfo\":{\"BitRateType\":1,\"SmartEncodeMode\":2}}]}\n");
}

TEST(LapiReplies, StatusRecordStopsAtTheFirstMissingMember) {
  UniviewHttpHandler handler;
  LapiRequest request;
  LapiStatusRecord status{};
  // A marker: the reply does carry a StatusCode of 0, so finding 42 afterwards proves that reading
  // stopped earlier.
  status.statusCode = 42;
  // ResponseCode is a text here and counts as missing. Reading stops there, so the URL before it
  // is stored, cut from 100 characters to 64, while the string and status after it are not.
  SetReply(request, R"({"Response":{"ResponseURL":")" + std::string(100, 'u') +
                        R"(","ResponseCode":"0","ResponseString":"Succeed","StatusCode":0}})");
  const Json::Value document = handler.ParseResponseStatus(request, &status);
  EXPECT_TRUE(document.isObject());
  EXPECT_EQ(std::string(status.responseUrl), std::string(64, 'u'));
  EXPECT_EQ(status.responseString[0], '\0');
  EXPECT_EQ(status.statusCode, 42);
  SetReply(request, Reply("{}", 5));
  // A reply with a bad status gives the JSON value false and a text that is no JSON gives null, so
  // callers can tell the two apart. Neither is an object.
  EXPECT_TRUE(handler.ParseResponseStatus(request, &status) == Json::Value(false));
  SetReply(request, "not json");
  EXPECT_TRUE(handler.ParseResponseStatus(request, &status).isNull());
}

TEST(LapiReplies, ParsersNeverReadPastAFullReplyField) {
  UniviewHttpHandler handler;
  LapiRequest request;
  // The parsers have to take their limit from the size of the field: a search for the end of the
  // text would run on into whatever follows it in memory.
  std::memset(request.response, '{', sizeof request.response);  // no terminating zero anywhere
  EXPECT_FALSE(handler.ParseRecordedPatrolInfos(request));
  EXPECT_FALSE(handler.getNetworkInterfaces(request));
  EXPECT_FALSE(handler.checkUniviewHavePTZ(request));
}

TEST(LapiReplies, JsonAccessorsNeverThrow) {
  // A number has neither members nor elements. jsoncpp's own operator[] reports an error for such
  // a value, while these helpers return null.
  Json::Value number(5);
  EXPECT_TRUE(webapi::json::Member(number, "x").isNull());
  EXPECT_TRUE(webapi::json::Index(number, 3).isNull());
  EXPECT_EQ(webapi::json::Int32OrZero(Json::Value("7")), 0);
  EXPECT_TRUE(webapi::json::IsObject0x(Json::Value()));
  EXPECT_FALSE(webapi::json::IsObject0x(Json::Value(Json::arrayValue)));
  EXPECT_TRUE(webapi::json::StatusIsZero(Json::Value()));
  EXPECT_FALSE(webapi::json::StatusIsZero(Json::Value(-1)));
  EXPECT_FALSE(webapi::json::StatusIsZero(Json::Value("0")));
}
