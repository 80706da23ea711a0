#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <cstring>
#include <regex>
#include <string>

#include "httpauth/DigestAuth.h"
#include "tests/webapi/TestHex.h"

using namespace webapi;

namespace {

std::string Str(const HexDigest& hex) { return std::string(hex.data()); }

std::string ReferenceMd5Hex(const std::string& text) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  EVP_Digest(text.data(), text.size(), digest, &length, EVP_md5(), nullptr);
  return webapi_test::ToHex(digest, length);
}

// Pulls one member's value out of an Authorization line, quoted or not.
std::string Member(const std::string& line, const std::string& name) {
  const std::regex pattern("[ ,]" + name + "=(\"([^\"]*)\"|([^,]*))");
  std::smatch match;
  if (!std::regex_search(line, match, pattern)) return "<missing>";
  return match[2].matched ? match[2].str() : match[3].str();
}

constexpr const char* kChallenge =
    "HTTP/1.1 401 Unauthorized\r\n"
    "WWW-Authenticate: Digest realm=\"IP Camera\", qop=\"auth\", nonce=\"abc123\", opaque=\"zz\"\r\n\r\n";

}  // namespace

TEST(Digest, HashStepsReproduceTheRfc2617Example) {
  // RFC 2617 section 3.5.
  const HexDigest ha1 = DigestHA1("Mufasa", "testrealm@host.com", "Circle Of Life");
  const HexDigest ha2 = DigestHA2("GET", "/dir/index.html");
  EXPECT_EQ(Str(ha1), "939e7578ed9e3c518a452acee763bce9");
  EXPECT_EQ(Str(ha2), "39aff3a2bab6126f332b942af96d3366");
  EXPECT_EQ(Str(DigestResponse(Str(ha1), "dcd98b7102dd2f0e8b11d0f600bfb0c093", "00000001", "0a4f113b", Str(ha2))),
            "6629fae49393a05397450978507c4ef1");
}

TEST(Digest, AuthorizationLineHasTheFixedLayout) {
  const std::string line = BuildDigestAuthorization(kChallenge, "/LAPI/V1.0/x?y=1", "PUT", "admin", "pw", 1);
  const std::string cnonce = Member(line, "cnonce");
  const std::string expected =
      "Authorization: Digest username=\"admin\", realm=\"IP Camera\", nonce=\"abc123\", "
      "uri=\"/LAPI/V1.0/x?y=1\",algorithm=MD5, response=\"" +
      Member(line, "response") + "\", qop=auth, nc=00000001, cnonce=\"" + cnonce + "\"";
  EXPECT_EQ(line, expected);
  EXPECT_EQ(line.find("opaque"), std::string::npos);
  EXPECT_EQ(line.back(), '"') << "no line end";
}

TEST(Digest, ResponseVerifiesWithAnIndependentMd5) {
  const std::string line = BuildDigestAuthorization(kChallenge, "/API/Web/Login", "POST", "admin", "secret", 7);
  const std::string ha1 = ReferenceMd5Hex("admin:IP Camera:secret");
  const std::string ha2 = ReferenceMd5Hex("POST:/API/Web/Login");
  EXPECT_EQ(Member(line, "response"),
            ReferenceMd5Hex(ha1 + ":abc123:" + Member(line, "nc") + ":" + Member(line, "cnonce") + ":auth:" + ha2));
}

TEST(Digest, CounterFormsPerCaller) {
  struct Case {
    std::int32_t counter;
    DigestForm form;
    const char* nc;
    const char* cnonceSuffix;
    std::size_t cnonceLength;
  };
  const Case cases[] = {
      {1, DigestForm::Adapter, "00000001", "001", 32}, {26, DigestForm::Adapter, "0000001a", "026", 32},
      {1, DigestForm::Lapi, "00000001", "01", 32},     {26, DigestForm::Lapi, "00000026", "26", 32},
      {100, DigestForm::Lapi, "00000100", "100", 33},  {1000, DigestForm::Adapter, "000003e8", "1000", 33},
  };
  for (const Case& c : cases) {
    const std::string line = BuildDigestAuthorization(kChallenge, "/", "GET", "u", "p", c.counter, c.form);
    const std::string cnonce = Member(line, "cnonce");
    EXPECT_EQ(Member(line, "nc"), c.nc) << c.counter;
    EXPECT_EQ(cnonce.size(), c.cnonceLength) << c.counter;
    EXPECT_EQ(cnonce.substr(cnonce.size() - std::strlen(c.cnonceSuffix)), c.cnonceSuffix) << c.counter;
    EXPECT_TRUE(std::regex_match(cnonce, std::regex("[0-9a-f]+"))) << cnonce;
  }
}

TEST(Digest, FixedClientNonceDigitsStayTheSameWithinTheProcess) {
  const std::string a = DigestClientNonce(1, DigestForm::Adapter);
  const std::string b = DigestClientNonce(2, DigestForm::Adapter);
  EXPECT_EQ(a.substr(0, 29), b.substr(0, 29));
  EXPECT_EQ(DigestClientNonce(5, DigestForm::Lapi).substr(0, 30), DigestClientNonce(9, DigestForm::Lapi).substr(0, 30));
}

TEST(Digest, ChallengeWithoutRealmHashesAnEmptyRealm) {
  const std::string block = "HTTP/1.1 401 Unauthorized\r\nWWW-Authenticate: Digest nonce=\"n1\"\r\n\r\n";
  const std::string line = BuildDigestAuthorization(block, "/a", "GET", "u", "p", 1);
  EXPECT_NE(line.find("realm=\"\""), std::string::npos);
  const std::string ha1 = ReferenceMd5Hex("u::p");
  const std::string ha2 = ReferenceMd5Hex("GET:/a");
  EXPECT_EQ(Member(line, "response"), ReferenceMd5Hex(ha1 + ":n1:00000001:" + Member(line, "cnonce") + ":auth:" + ha2));
}

TEST(Digest, ChallengeParserTakesFirstQuotedValues) {
  struct Case {
    const char* block;
    const char* realm;
    const char* nonce;
  };
  const Case cases[] = {
      {"realm=\"r\", nonce=\"n\"", "r", "n"},
      {"nonce=\"n\" realm=\"r\" realm=\"second\"", "r", "n"},
      {"realm=r, nonce=n", "", ""},
      {"realm=\"unterminated", "", ""},
      {"", "", ""},
  };
  for (const Case& c : cases) {
    const DigestChallenge challenge = ParseDigestChallenge(c.block);
    EXPECT_EQ(challenge.realm, c.realm) << c.block;
    EXPECT_EQ(challenge.nonce, c.nonce) << c.block;
  }
}

TEST(Basic, AuthorizationLineCarriesBase64OfUserColonPassword) {
  EXPECT_EQ(BuildBasicAuthorization("Aladdin", "open sesame"), "Authorization: Basic QWxhZGRpbjpvcGVuIHNlc2FtZQ==");
  EXPECT_EQ(BuildBasicAuthorization("admin", ""), "Authorization: Basic YWRtaW46");
}

namespace {

// RFC 7616 section 3.9.1: one challenge, answered with MD5 and with SHA-256.
constexpr const char* kRfc7616Nonce = "7ypf/xlj9XXwfDPEoM4URrv/xwf94BcCAzFZH4GiTo0v";
constexpr const char* kRfc7616Opaque = "FQhe/qaU925kfnzjCev0ciny7QMkPqMAFRtzCUYo5tdS";
constexpr const char* kRfc7616ClientNonce = "f2/wE4q74E6zIJEtWaHKaf5wv/H5QzzpXusqGemxURZJ";

DigestOffer Rfc7616Offer(DigestAlgorithm algorithm) {
  DigestOffer offer;
  offer.realm = "http-auth@example.org";
  offer.nonce = kRfc7616Nonce;
  offer.opaque = kRfc7616Opaque;
  offer.hasOpaque = true;
  offer.algorithm = algorithm;
  offer.qopAuth = true;
  return offer;
}

}  // namespace

TEST(DigestAnswer, ReproducesTheRfc7616ExamplesForMd5AndSha256) {
  struct Case {
    const char* name;
    DigestAlgorithm algorithm;
    const char* algorithmText;
    const char* response;
  };
  const Case cases[] = {
      {"MD5", DigestAlgorithm::Md5, "MD5", "8ca523f5e9506fed4657c9700eebdbec"},
      {"SHA-256", DigestAlgorithm::Sha256, "SHA-256",
       "753927fa0e85d155564e2e272a28d1802ca10daf4496794697cf8db5856cb6c1"},
  };
  for (const Case& c : cases) {
    const std::string value = DigestAnswer(Rfc7616Offer(c.algorithm), "GET", "/dir/index.html", "Mufasa",
                                           "Circle of Life", 1, kRfc7616ClientNonce);
    EXPECT_EQ(value.rfind("Digest username=\"Mufasa\", realm=\"http-auth@example.org\"", 0), 0u) << c.name;
    EXPECT_EQ(Member(value, "response"), c.response) << c.name;
    EXPECT_EQ(Member(value, "algorithm"), c.algorithmText) << c.name;
    EXPECT_EQ(Member(value, "opaque"), kRfc7616Opaque) << c.name;
    EXPECT_EQ(Member(value, "nc"), "00000001") << c.name;
    EXPECT_EQ(Member(value, "qop"), "auth") << c.name;
    EXPECT_EQ(Member(value, "uri"), "/dir/index.html") << c.name;
  }
}

TEST(DigestAnswer, CountsInHexAndDrawsAFreshClientNonceEachTime) {
  DigestOffer offer = Rfc7616Offer(DigestAlgorithm::Md5);
  const std::string first = DigestAnswer(offer, "POST", "/onvif/device_service", "admin", "pw", 255);
  const std::string second = DigestAnswer(offer, "POST", "/onvif/device_service", "admin", "pw", 255);
  EXPECT_EQ(Member(first, "nc"), "000000ff");
  EXPECT_NE(Member(first, "cnonce"), Member(second, "cnonce"));
  const std::string ha1 = ReferenceMd5Hex("admin:http-auth@example.org:pw");
  const std::string ha2 = ReferenceMd5Hex("POST:/onvif/device_service");
  EXPECT_EQ(Member(first, "response"),
            ReferenceMd5Hex(ha1 + ":" + kRfc7616Nonce + ":000000ff:" + Member(first, "cnonce") + ":auth:" + ha2));
}

TEST(DigestAnswer, WithoutQopTakesTheRfc2069FormAndLeavesOpaqueOut) {
  DigestOffer offer;
  offer.realm = "r";
  offer.nonce = "n";
  const std::string value = DigestAnswer(offer, "POST", "/a", "u", "p", 1);
  EXPECT_EQ(value.find("nc="), std::string::npos);
  EXPECT_EQ(value.find("cnonce"), std::string::npos);
  EXPECT_EQ(value.find("opaque"), std::string::npos);
  const std::string ha1 = ReferenceMd5Hex("u:r:p");
  const std::string ha2 = ReferenceMd5Hex("POST:/a");
  EXPECT_EQ(Member(value, "response"), ReferenceMd5Hex(ha1 + ":n:" + ha2));
}

TEST(DigestOffer, ParsesChallengesAsCamerasSendThem) {
  struct Case {
    const char* name;
    const char* value;
    bool answerable;
    const char* realm;
    const char* nonce;
    DigestAlgorithm algorithm;
    bool qopAuth;
    bool stale;
    const char* opaque;  // nullptr: none given
  };
  const Case cases[] = {
      {"typical camera", "Digest realm=\"IP Camera\", qop=\"auth\", nonce=\"abc\", algorithm=MD5, stale=\"FALSE\"",
       true, "IP Camera", "abc", DigestAlgorithm::Md5, true, false, nullptr},
      {"stale token value", "Digest realm=\"r\",nonce=\"n2\",qop=\"auth\",stale=true", true, "r", "n2",
       DigestAlgorithm::Md5, true, true, nullptr},
      {"stale quoted upper case", "digest REALM=\"r\", NONCE=\"n\", qop=\"auth,auth-int\", STALE=\"TRUE\"", true, "r",
       "n", DigestAlgorithm::Md5, true, true, nullptr},
      {"opaque and SHA-256", "Digest realm=\"r\", nonce=\"n\", opaque=\"o\", algorithm=SHA-256, qop=\"auth\"", true,
       "r", "n", DigestAlgorithm::Sha256, true, false, "o"},
      {"empty opaque still returned", "Digest realm=\"r\", nonce=\"n\", opaque=\"\"", true, "r", "n",
       DigestAlgorithm::Md5, false, false, ""},
      {"comma and escaped quote in realm", "Digest realm=\"a, \\\"b\\\"\", nonce=\"n\"", true, "a, \"b\"", "n",
       DigestAlgorithm::Md5, false, false, nullptr},
      {"no qop: RFC 2069", "Digest realm=\"r\", nonce=\"n\"", true, "r", "n", DigestAlgorithm::Md5, false, false,
       nullptr},
      {"only auth-int", "Digest realm=\"r\", nonce=\"n\", qop=\"auth-int\"", false, "", "", DigestAlgorithm::Md5, false,
       false, nullptr},
      {"session algorithm", "Digest realm=\"r\", nonce=\"n\", algorithm=MD5-sess", false, "", "", DigestAlgorithm::Md5,
       false, false, nullptr},
      {"no nonce", "Digest realm=\"r\", qop=\"auth\"", false, "", "", DigestAlgorithm::Md5, false, false, nullptr},
      {"unterminated quote", "Digest realm=\"r, nonce=\"n", false, "", "", DigestAlgorithm::Md5, false, false, nullptr},
      {"Basic", "Basic realm=\"r\"", false, "", "", DigestAlgorithm::Md5, false, false, nullptr},
      {"scheme alone", "Digest", false, "", "", DigestAlgorithm::Md5, false, false, nullptr},
      {"empty", "", false, "", "", DigestAlgorithm::Md5, false, false, nullptr},
  };
  for (const Case& c : cases) {
    DigestOffer offer;
    const bool answerable = ParseDigestOffer(c.value, offer);
    EXPECT_EQ(answerable, c.answerable) << c.name;
    if (!answerable || !c.answerable) continue;
    EXPECT_EQ(offer.realm, c.realm) << c.name;
    EXPECT_EQ(offer.nonce, c.nonce) << c.name;
    EXPECT_EQ(offer.algorithm, c.algorithm) << c.name;
    EXPECT_EQ(offer.qopAuth, c.qopAuth) << c.name;
    EXPECT_EQ(offer.stale, c.stale) << c.name;
    EXPECT_EQ(offer.hasOpaque, c.opaque != nullptr) << c.name;
    if (c.opaque) {
      EXPECT_EQ(offer.opaque, c.opaque) << c.name;
    }
  }
}

TEST(DigestOffer, OfSeveralChallengesSha256ComesFirstAndUnanswerableOnesAreSkipped) {
  const std::string values[] = {
      "Digest realm=\"r\", nonce=\"int\", qop=\"auth-int\"",
      "Digest realm=\"r\", nonce=\"md5\", qop=\"auth\", algorithm=MD5",
      "Digest realm=\"r\", nonce=\"sha\", qop=\"auth\", algorithm=SHA-256",
  };
  DigestOffer offer;
  ASSERT_TRUE(ChooseDigestOffer(values, 3, offer));
  EXPECT_EQ(offer.nonce, "sha");
  ASSERT_TRUE(ChooseDigestOffer(values, 2, offer));
  EXPECT_EQ(offer.nonce, "md5");
  EXPECT_FALSE(ChooseDigestOffer(values, 1, offer));
  EXPECT_FALSE(ChooseDigestOffer(values, 0, offer));
}
