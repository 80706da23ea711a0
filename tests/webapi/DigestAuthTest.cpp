#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <cstring>
#include <regex>
#include <string>

#include "tests/webapi/TestHex.h"
#include "webapi/DigestAuth.h"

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
    const std::string expected = "Authorization: Digest username=\"admin\", realm=\"IP Camera\", nonce=\"abc123\", "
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
        {1, DigestForm::Adapter, "00000001", "001", 32},  {26, DigestForm::Adapter, "0000001a", "026", 32},
        {1, DigestForm::Lapi, "00000001", "01", 32},      {26, DigestForm::Lapi, "00000026", "26", 32},
        {100, DigestForm::Lapi, "00000100", "100", 33},   {1000, DigestForm::Adapter, "000003e8", "1000", 33},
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
    EXPECT_EQ(Member(line, "response"),
              ReferenceMd5Hex(ha1 + ":n1:00000001:" + Member(line, "cnonce") + ":auth:" + ha2));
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
