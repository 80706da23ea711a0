// Envelope building, escaping and the WS-Security digest.
#include <gtest/gtest.h>
#include <pugixml.hpp>

#include "onvifclient/RequestBodies.h"
#include "onvifclient/SoapEnvelope.h"
#include "onvifclient/WsSecurity.h"
#include "onvifclient/XmlNav.h"

namespace onvif {
namespace {

// The hostile text holds a closing tag, a new element, an ampersand and both quote kinds. Left
// unescaped, its closing tag would not match the open trt:ProfileToken and the parse would fail.
// Escaped, it parses back to exactly the same string.
TEST(SoapEnvelope, HostileTokenStaysTextInsideItsElement) {
  const std::string hostile = "</tt:Token><x>&'\"";
  const std::string envelope = SoapEnvelope::Build("", body::Element("trt:ProfileToken", hostile));
  pugi::xml_document doc;
  ASSERT_TRUE(doc.load_string(envelope.c_str()));
  const auto token = xml::Path(doc.document_element(), {"Body", "ProfileToken"});
  ASSERT_TRUE(token);
  EXPECT_EQ(std::string(token.child_value()), hostile);
  EXPECT_FALSE(token.first_child().next_sibling());  // one text node, no injected element
  EXPECT_FALSE(xml::Child(token, "x"));
}

TEST(SoapEnvelope, HostileAttributeValueStaysAnAttribute) {
  SetVideoEncoderConfigurationRequest request;
  // Pasted in raw, this value would give token="a" evil="1", which is still well-formed XML. A
  // successful parse therefore proves nothing here, and the test has to look for the extra
  // attribute as well.
  request.config.token = "a\" evil=\"1";
  request.config.encoding = VideoEncoding::H264;
  const std::string envelope = SoapEnvelope::Build("", body::SetVideoEncoderConfiguration(request));
  pugi::xml_document doc;
  ASSERT_TRUE(doc.load_string(envelope.c_str()));
  const auto config = xml::Path(doc.document_element(), {"Body", "Configuration"});
  EXPECT_EQ(xml::AttrText(config, "token"), request.config.token);
  EXPECT_FALSE(config.attribute("evil"));
}

// pugixml does not resolve namespaces, so an undeclared prefix would still parse. That is why each
// xmlns attribute is looked up on the root by its literal name.
TEST(SoapEnvelope, DeclaresTheOnvifPrefixesOnce) {
  const std::string envelope = SoapEnvelope::Build("<a/>", "<tds:GetDeviceInformation/>");
  pugi::xml_document doc;
  ASSERT_TRUE(doc.load_string(envelope.c_str()));
  const auto root = doc.document_element();
  for (const char* prefix : {"xmlns:s", "xmlns:tds", "xmlns:trt", "xmlns:tr2", "xmlns:tt", "xmlns:tev", "xmlns:wsnt",
                             "xmlns:wsa", "xmlns:timg", "xmlns:tptz", "xmlns:tmd", "xmlns:wsse", "xmlns:wsu"})
    EXPECT_TRUE(root.attribute(prefix)) << prefix;
  // The first argument of Build ends up inside the Header, the second inside the Body.
  EXPECT_TRUE(xml::Path(root, {"Header", "a"}));
}

// The nonce is held as raw text, before Base64, while the digest is the Base64 form of the SHA-1
// result.
struct DigestVector {
  const char* nonce;
  const char* created;
  const char* password;
  const char* digest;
};
// googletest finds this overload through the argument's namespace and uses it to label a case;
// without it the struct would print as raw bytes.
void PrintTo(const DigestVector& c, std::ostream* os) { *os << c.password; }

// Computed independently: printf '%s%s%s' nonce created password | openssl sha1 -binary | base64
class WsSecurityDigest : public testing::TestWithParam<DigestVector> {};

TEST_P(WsSecurityDigest, MatchesOpensslComputedVector) {
  const auto& v = GetParam();
  EXPECT_EQ(WsSecurity::PasswordDigest(v.nonce, v.created, v.password), v.digest);
}

INSTANTIATE_TEST_SUITE_P(Vectors, WsSecurityDigest,
                         testing::Values(DigestVector{"0123456789abcdef", "2024-01-01T00:00:00Z", "secret",
                                                      "W+AMPWIcgBDGW9XpBeBhrAdNo+g="},
                                         DigestVector{"abcdefghijklmnop", "2010-09-16T07:50:45Z", "userpassword",
                                                      "1L1oais1xgyfKLB0pvNxWmQ7rUA="}));

// This overload takes the nonce and time from the caller, so the block is repeatable and the first
// digest vector above can be reused.
TEST(WsSecurityHeader, CarriesDigestNonceAndCreatedButNeverThePassword) {
  const std::string block = WsSecurity::HeaderBlock("admin", "secret", "0123456789abcdef", "2024-01-01T00:00:00Z");
  EXPECT_NE(block.find("#PasswordDigest\">W+AMPWIcgBDGW9XpBeBhrAdNo+g=<"), std::string::npos);
  // The digest covers the raw nonce but the header carries it in Base64: 16 bytes become 24
  // characters, two of them padding. The angle brackets pin the whole element text.
  EXPECT_NE(block.find(">MDEyMzQ1Njc4OWFiY2RlZg==<"), std::string::npos);
  EXPECT_NE(block.find("<wsu:Created>2024-01-01T00:00:00Z</wsu:Created>"), std::string::npos);
  EXPECT_EQ(block.find("secret"), std::string::npos);
  EXPECT_EQ(block.find("PasswordText"), std::string::npos);
}

// Here the builder reads the clock itself and shifts it by the offset given in seconds.
TEST(WsSecurityHeader, CreatedFollowsTheCameraClockOffset) {
  constexpr std::int64_t kHourAhead = 3600;
  const std::string block = WsSecurity::HeaderBlock("admin", "secret", kHourAhead);
  // sizeof counts the terminating zero, so one is subtracted to land on the first character after
  // the tag.
  const auto begin = block.find("<wsu:Created>") + sizeof "<wsu:Created>" - 1;
  const std::string created = block.substr(begin, block.find('<', begin) - begin);
  const long long skew = static_cast<long long>(xml::ParseDateTime(created)) - std::time(nullptr);
  // Two seconds of slack cover the clock ticking between building the header and reading the time
  // here.
  EXPECT_NEAR(skew, kHourAhead, 2);
}

// Both calls normally fall in the same second with equal credentials, so only the nonce can make
// the blocks differ.
TEST(WsSecurityHeader, EveryTokenHasAFreshNonce) {
  EXPECT_NE(WsSecurity::HeaderBlock("u", "p", 0), WsSecurity::HeaderBlock("u", "p", 0));
}

TEST(RequestBodies, StreamUriTransportChoosesStreamSetupProtocol) {
  struct Case {
    int transport;
    const char* protocol;
  };
  for (const Case& c : {Case{0, "UDP"}, Case{1, "RTSP"}, Case{2, "HTTP"}}) {
    const std::string text = body::StreamUri("p", c.transport);
    EXPECT_NE(text.find(std::string("<tt:Protocol>") + c.protocol + "</tt:Protocol>"), std::string::npos)
        << c.transport;
    EXPECT_NE(text.find("<tt:Stream>RTP-Unicast</tt:Stream>"), std::string::npos);
  }
}

TEST(RequestBodies, PtzValuesSendOnlyThePartsPresent) {
  ContinuousMoveRequest move;
  move.profileToken = "p";
  move.velocity.hasPanTilt = true;
  // Both values are exact in binary floating point, so their decimal text has no rounding digits
  // to match.
  move.velocity.pan = 0.5f;
  move.velocity.tilt = -0.25f;
  const std::string text = body::ContinuousMove(move);
  EXPECT_NE(text.find("<tt:PanTilt x=\"0.5\" y=\"-0.25\"/>"), std::string::npos);
  EXPECT_EQ(text.find("Zoom"), std::string::npos);
  EXPECT_EQ(text.find("Timeout"), std::string::npos);
}

// body::SetPreset returns just the children of the operation, so the test supplies the
// tptz:SetPreset wrapper itself.
TEST(RequestBodies, PresetNameIsEscaped) {
  SetPresetRequest request;
  request.profileToken = "p";
  request.presetName = "<evil/>";
  const std::string envelope =
      SoapEnvelope::Build("", "<tptz:SetPreset>" + body::SetPreset(request) + "</tptz:SetPreset>");
  pugi::xml_document doc;
  ASSERT_TRUE(doc.load_string(envelope.c_str()));
  const auto name = xml::Path(doc.document_element(), {"Body", "SetPreset", "PresetName"});
  EXPECT_STREQ(name.child_value(), "<evil/>");
  // No presetToken was set, so the element must be left out rather than sent empty.
  EXPECT_FALSE(xml::Path(doc.document_element(), {"Body", "SetPreset", "PresetToken"}));
}

}  // namespace
}  // namespace onvif
