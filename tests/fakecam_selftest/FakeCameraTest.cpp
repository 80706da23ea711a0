// The fake camera's own checks: HTTP Digest and WS-Security as a camera does them (with its clock
// skew), scripted faults, pull-point waits, and a prompt stop while requests are held.
#include <gtest/gtest.h>
#include <httplib.h>
#include <pugixml.hpp>

#include <chrono>
#include <ctime>
#include <string>
#include <thread>

#include "tests/support/Occurrences.h"
#include "tools/camera-sim/fakecam/CryptoText.h"
#include "tools/camera-sim/fakecam/DigestAuthenticator.h"
#include "tools/camera-sim/fakecam/FakeCamera.h"
#include "tools/camera-sim/fakecam/SoapText.h"
#include "tools/camera-sim/fakecam/WsSecurityVerifier.h"

namespace {

using namespace std::chrono_literals;

constexpr time_t kClientTimeoutSeconds = 5;  // no single request of these tests takes longer
constexpr auto kPromptStop = 1500ms;         // Stop with held requests must finish within this

const std::string kDeviceNs = "http://www.onvif.org/ver10/device/wsdl";
const std::string kEventsNs = "http://www.onvif.org/ver10/events/wsdl";

std::string Created(std::chrono::system_clock::time_point t) { return fakecam::soap::IsoTime(t); }

// A SOAP 1.2 request; with a user, a UsernameToken whose Created is the given time.
std::string Envelope(const std::string& body, const std::string& user = {}, const std::string& password = {},
                     std::chrono::system_clock::time_point created = {}) {
  std::string header;
  // Without a user there is no Header element at all, which is how the anonymous and HTTP Digest
  // requests are made.
  if (!user.empty()) {
    // The nonce is the same in all requests, so tests that log in repeatedly rely on the camera
    // accepting it again.
    const std::string nonce = "0123456789abcdef";
    const std::string createdText = Created(created);
    // The digest is taken over the raw nonce, while the header carries it in Base64. createdText
    // has to be the same string in the digest and in wsu:Created, since the camera computes the
    // digest again from what it receives.
    header =
        "<s:Header><wsse:Security xmlns:wsse=\"http://docs.oasis-open.org/wss/2004/01/"
        "oasis-200401-wss-wssecurity-secext-1.0.xsd\" xmlns:wsu=\"http://docs.oasis-open.org/wss/2004/01/"
        "oasis-200401-wss-wssecurity-utility-1.0.xsd\"><wsse:UsernameToken><wsse:Username>" +
        user +
        "</wsse:Username><wsse:Password Type=\"http://docs.oasis-open.org/wss/2004/01/"
        "oasis-200401-wss-username-token-profile-1.0#PasswordDigest\">" +
        fakecam::WsSecurityVerifier::PasswordDigest(nonce, createdText, password) + "</wsse:Password><wsse:Nonce>" +
        fakecam::crypto::Base64Encode(nonce) + "</wsse:Nonce><wsu:Created>" + createdText +
        "</wsu:Created></wsse:UsernameToken></wsse:Security></s:Header>";
  }
  return "<s:Envelope xmlns:s=\"http://www.w3.org/2003/05/soap-envelope\">" + header + "<s:Body>" + body +
         "</s:Body></s:Envelope>";
}

// The namespace is set as the default one, so unprefixed elements in inner, such as Timeout,
// belong to it too. inner goes in as it is, without escaping.
std::string Op(const std::string& name, const std::string& ns, const std::string& inner = {}) {
  return "<" + name + " xmlns=\"" + ns + "\">" + inner + "</" + name + ">";
}

// status stays 0 when no HTTP reply came, and several tests check for exactly that.
struct Answer {
  int status = 0;
  std::string body;
  std::string wwwAuthenticate;
};

// Each call makes a new client and so a new connection, with no login carried over from an earlier
// call. With a user, httplib sends the request plain first and repeats it with an Authorization
// header after the 401, so one call can leave two entries in the camera's request log.
Answer Post(int port, const std::string& path, const std::string& envelope, const std::string& user = {},
            const std::string& password = {}, time_t readTimeout = kClientTimeoutSeconds) {
  httplib::Client client("127.0.0.1", port);
  client.set_read_timeout(readTimeout, 0);
  client.set_connection_timeout(kClientTimeoutSeconds, 0);
  if (!user.empty()) client.set_digest_auth(user.c_str(), password.c_str());
  auto res = client.Post(path.c_str(), envelope, "application/soap+xml; charset=utf-8");
  // A refused connection, a connection closed without a reply and a read timeout all end here as
  // status 0. Tests that must tell a close from a timeout measure the time as well.
  if (!res) return {};
  return {res->status, res->body, res->get_header_value("WWW-Authenticate")};
}

// Text of the first element with this local name anywhere in the reply.
std::string Find(const std::string& xml, const std::string& localName) {
  pugi::xml_document doc;
  // A marker instead of an empty string keeps a broken reply apart from a sound one that lacks the
  // element, for which the null node below gives "".
  if (!doc.load_string(xml.c_str())) return "<unparsable>";
  // Comparing local names makes the search independent of the prefixes the camera chooses. The
  // first match in document order wins, which matters for names that occur more than once, such as
  // Value in a fault.
  pugi::xml_node found = doc.find_node([&](pugi::xml_node n) { return fakecam::soap::LocalName(n) == localName; });
  return found.text().as_string();
}

// Sets the login form and the password; the user name stays at the default of Options, for which
// the tests send "admin".
fakecam::Options Camera(fakecam::AuthMode mode) {
  fakecam::Options o;
  o.auth = mode;
  o.password = "s3cret";
  return o;
}

TEST(FakeCameraAuth, UsernameTokenDigestMatchesThePublishedOnvifExample) {
  std::string nonce;
  // The example gives the nonce in Base64, but the digest takes the decoded bytes, so decoding has
  // to come first.
  ASSERT_TRUE(fakecam::crypto::Base64Decode("LKqI6G/AikKCQrN0zqZFlg==", nonce));
  EXPECT_EQ(fakecam::WsSecurityVerifier::PasswordDigest(nonce, "2010-09-16T07:50:45Z", "userpassword"),
            "tuOSpGlFlIXsozq4HFNeeGeFLEI=");
}

TEST(FakeCameraAuth, DigestChallengeIsAnsweredOnlyWithTheRightPassword) {
  fakecam::FakeCamera camera(Camera(fakecam::AuthMode::Digest));
  ASSERT_TRUE(camera.Start());
  const std::string request = Envelope(Op("GetDeviceInformation", kDeviceNs));

  // Nothing is sent to log in, so this is the bare challenge, and it becomes the first entry in
  // the log checked below.
  const Answer anonymous = Post(camera.OnvifPort(), "/onvif/device_service", request);
  EXPECT_EQ(anonymous.status, 401);
  for (const char* part : {"Digest ", "realm=\"", "qop=\"auth\"", "nonce=\"", "algorithm=MD5"})
    EXPECT_NE(anonymous.wwwAuthenticate.find(part), std::string::npos) << part;
  EXPECT_EQ(anonymous.wwwAuthenticate.find("Basic"), std::string::npos);

  const Answer right = Post(camera.OnvifPort(), "/onvif/device_service", request, "admin", "s3cret");
  EXPECT_EQ(right.status, 200);
  EXPECT_EQ(Find(right.body, "FirmwareVersion"), "V5.2.1.3");
  // Wrong passwords are refused each time, also right after a successful login with the right one.
  for (int attempt = 0; attempt < 3; ++attempt)
    EXPECT_EQ(Post(camera.OnvifPort(), "/onvif/device_service", request, "admin", "wrong").status, 401);

  // The camera clock is readable before login, as clients need it for their tokens.
  EXPECT_EQ(Post(camera.OnvifPort(), "/onvif/device_service", Envelope(Op("GetSystemDateAndTime", kDeviceNs))).status,
            200);
  const auto log = camera.RequestsFor("GetDeviceInformation");
  ASSERT_FALSE(log.empty());
  // The log runs in order of arrival: its front is the anonymous request, its back the repeat of
  // the last wrong-password call, which did carry a Digest header.
  EXPECT_FALSE(log.front().authorizationSent);
  EXPECT_EQ(log.back().authorizationScheme, "Digest");
}

TEST(FakeCameraAuth, BasicOnlyCameraChallengesWithBasicAndRefusesDigest) {
  fakecam::Options options = Camera(fakecam::AuthMode::Digest);
  options.scenario.basicOnly = true;
  fakecam::FakeCamera camera(options);
  ASSERT_TRUE(camera.Start());
  const std::string request = Envelope(Op("GetDeviceInformation", kDeviceNs));
  const Answer anonymous = Post(camera.OnvifPort(), "/onvif/device_service", request);
  EXPECT_EQ(anonymous.status, 401);
  // rfind with position 0 matches at the start alone, so the header has to begin with "Basic ".
  EXPECT_EQ(anonymous.wwwAuthenticate.rfind("Basic ", 0), 0u) << anonymous.wwwAuthenticate;
  httplib::Client client("127.0.0.1", camera.OnvifPort());
  // httplib sends Basic credentials with the first request and waits for no challenge, so one
  // client can be reused here with the password changed in between.
  client.set_basic_auth("admin", "s3cret");
  auto basic = client.Post("/onvif/device_service", request, "application/soap+xml");
  ASSERT_TRUE(basic);
  EXPECT_EQ(basic->status, 200);
  client.set_basic_auth("admin", "wrong");
  auto wrong = client.Post("/onvif/device_service", request, "application/soap+xml");
  ASSERT_TRUE(wrong);
  EXPECT_EQ(wrong->status, 401);
}

// Status 0 shows that the camera hung up without even a 401. The same request with a body gets the
// normal challenge, so the cue touches nothing but empty posts.
TEST(FakeCameraAuth, BodilessPostEndsTheConnectionWithoutAReplyWhenTheScenarioSaysSo) {
  fakecam::Options options = Camera(fakecam::AuthMode::Digest);
  options.scenario.closeOnBodilessPost = true;
  fakecam::FakeCamera camera(options);
  ASSERT_TRUE(camera.Start());
  EXPECT_EQ(Post(camera.OnvifPort(), "/onvif/device_service", "").status, 0) << "no reply at all";
  EXPECT_EQ(Post(camera.OnvifPort(), "/onvif/device_service", Envelope(Op("GetDeviceInformation", kDeviceNs))).status,
            401);
}

TEST(FakeCameraAuth, SingleUseNonceTakesOneAnswerThenIsStale) {
  fakecam::DigestAuthenticator digest;
  const auto challenge = fakecam::DigestAuthenticator::ParseParameters(digest.DigestChallenge());
  const std::string nonce = challenge.at("nonce");
  // The response is built by hand as HTTP Digest with qop=auth defines it: HA1 is the MD5 of
  // user:realm:password, HA2 of method:uri, and the response of HA1:nonce:nc:cnonce:qop:HA2.
  // Method and uri must equal those given to CheckDigest below.
  const std::string ha1 = fakecam::crypto::Md5Hex(std::string("admin:") + fakecam::DigestAuthenticator::kRealm + ":pw");
  const std::string ha2 = fakecam::crypto::Md5Hex("POST:/onvif/device_service");
  // A wrong password is played by a response of 32 zeros, so the header stays well formed and
  // fails on the response alone.
  auto answer = [&](const std::string& nc, const std::string& password) {
    const std::string response = fakecam::crypto::Md5Hex(ha1 + ":" + nonce + ":" + nc + ":cn:auth:" + ha2);
    return "Digest username=\"admin\", realm=\"" + std::string(fakecam::DigestAuthenticator::kRealm) + "\", nonce=\"" +
           nonce + "\", uri=\"/onvif/device_service\", response=\"" +
           (password == "pw" ? response : std::string(32, '0')) + "\", qop=auth, nc=" + nc + ", cnonce=\"cn\"";
  };
  using Verdict = fakecam::DigestAuthenticator::Verdict;
  // singleUse belongs to the single check and not to the authenticator, which lets one nonce be
  // tried under both rules.
  const auto check = [&](const std::string& value, bool singleUse) {
    return digest.CheckDigest(value, "POST", "/onvif/device_service", "admin", "pw", singleUse);
  };
  // The order of these checks matters, as they share one nonce and its count nc goes up each time.
  // Two reusable logins do not spend it, the first single-use login is still accepted and spends
  // it, and the next one is stale.
  EXPECT_EQ(check(answer("00000001", "pw"), false), Verdict::Accepted);
  EXPECT_EQ(check(answer("00000002", "pw"), false), Verdict::Accepted) << "nonces are reusable by default";
  EXPECT_EQ(check(answer("00000003", "pw"), true), Verdict::Accepted);
  EXPECT_EQ(check(answer("00000004", "pw"), true), Verdict::Stale);
  // The nonce is spent by now, yet a wrong response gives Refused and not Stale, so a client is
  // not told to try again with a password that cannot work.
  EXPECT_EQ(check(answer("00000005", "wrong"), true), Verdict::Refused) << "stale only for right credentials";
  // The stale flag tells a client that its credentials were right and that it should repeat the
  // request with the new nonce.
  EXPECT_NE(digest.DigestChallenge(true).find("stale=\"TRUE\""), std::string::npos);
}

// Created relative to the camera clock (host + 1 h), and whether the token must pass.
struct TokenCase {
  const char* name;
  int64_t createdFromCameraSeconds;  // Created = camera clock + this
  // When set, createdFromCameraSeconds is not used.
  bool useHostClock;                 // Created from the host clock instead (the skew not corrected)
  const char* password;
  bool accepted;
};

// Four seconds either way pass and seven behind fail, so the limit lies between them. The camera
// runs 3600 s ahead of the host, which puts a token made from the host clock far outside it even
// with the right password.
TEST(FakeCameraAuth, UsernameTokenIsCheckedAgainstTheSkewedCameraClock) {
  const TokenCase cases[] = {
      {"camera clock", 0, false, "s3cret", true},
      {"4 s behind", -4, false, "s3cret", true},
      {"4 s ahead", 4, false, "s3cret", true},
      {"7 s behind", -7, false, "s3cret", false},
      {"host clock, skew not corrected", 0, true, "s3cret", false},
      {"wrong password", 0, false, "wrong", false},
  };
  fakecam::Options options = Camera(fakecam::AuthMode::Wsse);
  options.clockOffsetSeconds = 3600;
  fakecam::FakeCamera camera(options);
  ASSERT_TRUE(camera.Start());
  for (const auto& c : cases) {
    // Taken anew for each case just before sending; one time for the whole loop would age by the
    // length of the earlier requests and could push the 4 s row over the limit.
    const auto created = c.useHostClock ? std::chrono::system_clock::now()
                                        : camera.CameraNow() + std::chrono::seconds(c.createdFromCameraSeconds);
    const Answer a = Post(camera.OnvifPort(), "/onvif/device_service",
                          Envelope(Op("GetDeviceInformation", kDeviceNs), "admin", c.password, created));
    if (c.accepted) {
      EXPECT_EQ(a.status, 200) << c.name;
    } else {
      // A bad token is refused with a SOAP fault under status 400, not with the 401 of HTTP
      // Digest.
      EXPECT_EQ(a.status, 400) << c.name;
      // Find returns the first Value, the fault's main code. The subcode has a Value of its own
      // further in, so the line below searches the whole body for it.
      EXPECT_EQ(Find(a.body, "Value"), "env:Sender") << c.name;
      EXPECT_NE(a.body.find("ter:NotAuthorized"), std::string::npos) << c.name;
    }
  }
}

// The refusal follows the form that was used: a wrong token gives 400 with status from the SOAP
// side, a wrong HTTP Digest password gives 401. Neither falls back to the other form.
TEST(FakeCameraAuth, AnyModeTakesEitherFormButNeverAWrongPassword) {
  fakecam::FakeCamera camera(Camera(fakecam::AuthMode::Any));
  ASSERT_TRUE(camera.Start());
  const std::string plain = Envelope(Op("GetHostname", kDeviceNs));
  EXPECT_EQ(Post(camera.OnvifPort(), "/onvif/device_service", plain, "admin", "s3cret").status, 200);
  EXPECT_EQ(Post(camera.OnvifPort(), "/onvif/device_service",
                 Envelope(Op("GetHostname", kDeviceNs), "admin", "s3cret", camera.CameraNow()))
                .status,
            200);
  EXPECT_EQ(Post(camera.OnvifPort(), "/onvif/device_service",
                 Envelope(Op("GetHostname", kDeviceNs), "admin", "wrong", camera.CameraNow()))
                .status,
            400);
  EXPECT_EQ(Post(camera.OnvifPort(), "/onvif/device_service", plain, "admin", "wrong").status, 401);
}

// With "times" at 1 the first request gets the fault and uses it up, and the second gets the
// ordinary answer with the scripted manufacturer. A Receiver fault travels under status 500, where
// the Sender faults in the other tests use 400.
TEST(FakeCameraScenario, ScriptedFaultFiresTheGivenNumberOfTimesThenTheCameraAnswers) {
  fakecam::Options options = Camera(fakecam::AuthMode::None);
  std::string error;
  ASSERT_TRUE(
      fakecam::ParseScenario(R"({"faults":{"GetDeviceInformation":{"code":"env:Receiver","subcode":"ter:Action",)"
                             R"("reason":"FirstLogin required","times":1}},"device":{"Manufacturer":"tarnovale_2"}})",
                             options.scenario, error))
      << error;
  fakecam::FakeCamera camera(options);
  ASSERT_TRUE(camera.Start());
  const std::string request = Envelope(Op("GetDeviceInformation", kDeviceNs));
  const Answer first = Post(camera.OnvifPort(), "/onvif/device_service", request);
  EXPECT_EQ(first.status, 500);
  EXPECT_EQ(Find(first.body, "Text"), "FirstLogin required");
  const Answer second = Post(camera.OnvifPort(), "/onvif/device_service", request);
  EXPECT_EQ(second.status, 200);
  EXPECT_EQ(Find(second.body, "Manufacturer"), "tarnovale_2");

  // An operation the camera does not know is also a fault with status 500, told apart by its
  // subcode.
  const Answer unknown = Post(camera.OnvifPort(), "/onvif/device_service", Envelope(Op("GetWsdlUrl", kDeviceNs)));
  EXPECT_EQ(unknown.status, 500);
  EXPECT_NE(unknown.body.find("ter:ActionNotSupported"), std::string::npos);
}

// The camera is in Wsse mode, yet a plain GET has no SOAP header to hold a token, so the page asks
// for HTTP Digest. The scenario's key includes the query, and the request has to match it.
TEST(FakeCameraScenario, MakerWebPageIsServedBehindHttpDigest) {
  fakecam::Options options = Camera(fakecam::AuthMode::Wsse);
  std::string error;
  ASSERT_TRUE(fakecam::ParseScenario(R"({"http_pages":{"/cgi-bin/admin/param.cgi?action=list":"Correction=front\n"}})",
                                     options.scenario, error))
      << error;
  fakecam::FakeCamera camera(options);
  ASSERT_TRUE(camera.Start());
  httplib::Client client("127.0.0.1", camera.OnvifPort());
  client.set_read_timeout(kClientTimeoutSeconds, 0);
  auto anonymous = client.Get("/cgi-bin/admin/param.cgi?action=list");
  ASSERT_TRUE(anonymous);
  EXPECT_EQ(anonymous->status, 401);
  client.set_digest_auth("admin", "s3cret");
  auto page = client.Get("/cgi-bin/admin/param.cgi?action=list");
  ASSERT_TRUE(page);
  EXPECT_EQ(page->status, 200);
  EXPECT_EQ(page->body, "Correction=front\n");
  // The client is still logged in here, so an unlisted page gives 404 and not another 401.
  auto missing = client.Get("/cgi-bin/admin/other.cgi");
  ASSERT_TRUE(missing);
  EXPECT_EQ(missing->status, 404);
}

// These values mirror the example scenario file, so a change there has to be made here too.
TEST(FakeCameraScenario, ShippedExampleScenarioLoads) {
  fakecam::Scenario scenario;
  std::string error;
  ASSERT_TRUE(fakecam::LoadScenarioFile(FAKECAM_EXAMPLE_SCENARIO, scenario, error)) << error;
  EXPECT_EQ(scenario.device.manufacturer, "tarnovale_2");
  EXPECT_EQ(scenario.profiles.size(), 2u);
  EXPECT_EQ(scenario.notifications.size(), 2u);
  EXPECT_EQ(scenario.dropSubscriptionAfterPulls, 3);
}

// The error text names the member at fault, so the author of a scenario can find it. Text that is
// no JSON at all is refused as well.
TEST(FakeCameraScenario, ScenarioWithAMemberOfTheWrongTypeIsRefused) {
  fakecam::Scenario scenario;
  std::string error;
  EXPECT_FALSE(fakecam::ParseScenario(R"({"media2":"yes"})", scenario, error));
  EXPECT_NE(error.find("media2"), std::string::npos);
  EXPECT_FALSE(fakecam::ParseScenario("{not json", scenario, error));
}

TEST(FakeCameraScenario, AuthenticationCuesAreReadFromJson) {
  fakecam::Scenario scenario;
  std::string error;
  ASSERT_TRUE(fakecam::ParseScenario(R"({"close_on_bodiless_post":true,"single_use_digest_nonces":true,
                                         "refuse_digest":true,"hang_up_on_digest":true})",
                                     scenario, error))
      << error;
  EXPECT_TRUE(scenario.closeOnBodilessPost);
  EXPECT_TRUE(scenario.singleUseDigestNonces);
  EXPECT_TRUE(scenario.refuseDigest);
  EXPECT_TRUE(scenario.hangUpOnDigest);
  // A number is not taken for a boolean, so 1 in place of true fails the load instead of quietly
  // switching the cue on.
  EXPECT_FALSE(fakecam::ParseScenario(R"({"refuse_digest":1})", scenario, error));
}

// The text replaces the whole reply and goes out unchanged with status 200, even though it is no
// SOAP. Other operations keep their own answers. With AuthMode::None the basic_only cue asks for
// no login.
TEST(FakeCameraScenario, ReplyTextStandsInForTheOperationsAnswer) {
  fakecam::Options options = Camera(fakecam::AuthMode::None);
  std::string error;
  ASSERT_TRUE(fakecam::ParseScenario(R"({"basic_only":true,"replies":{"GetHostname":"<html>login</html>"}})",
                                     options.scenario, error))
      << error;
  EXPECT_TRUE(options.scenario.basicOnly);
  fakecam::FakeCamera camera(options);
  ASSERT_TRUE(camera.Start());
  const Answer page = Post(camera.OnvifPort(), "/onvif/device_service", Envelope(Op("GetHostname", kDeviceNs)));
  EXPECT_EQ(page.status, 200);
  EXPECT_EQ(page.body, "<html>login</html>");
  EXPECT_EQ(Post(camera.OnvifPort(), "/onvif/device_service", Envelope(Op("GetDeviceInformation", kDeviceNs))).status,
            200);
  EXPECT_FALSE(fakecam::ParseScenario(R"({"replies":{"GetHostname":1}})", options.scenario, error));
}

TEST(FakeCameraScenario, FirmwareGoesToTheAnnouncedUploadAddressBehindDigest) {
  fakecam::FakeCamera camera(Camera(fakecam::AuthMode::Digest));
  ASSERT_TRUE(camera.Start());
  const Answer start = Post(camera.OnvifPort(), "/onvif/device_service",
                            Envelope(Op("StartFirmwareUpgrade", kDeviceNs)), "admin", "s3cret");
  ASSERT_EQ(start.status, 200);
  const std::string uri = Find(start.body, "UploadUri");
  const std::string base = "http://127.0.0.1:" + std::to_string(camera.OnvifPort());
  // The announced address has to begin with this camera's own host and port, because the path for
  // the upload is cut off after exactly that many characters.
  ASSERT_EQ(uri.rfind(base, 0), 0u) << uri;
  httplib::Client client("127.0.0.1", camera.OnvifPort());
  const std::string image(4096, '\x5a');
  // The upload is an ordinary HTTP post outside SOAP, so the login of StartFirmwareUpgrade does
  // not carry over to it.
  auto anonymous = client.Post(uri.substr(base.size()), image, "application/octet-stream");
  ASSERT_TRUE(anonymous);
  EXPECT_EQ(anonymous->status, 401);
  client.set_digest_auth("admin", "s3cret");
  auto uploaded = client.Post(uri.substr(base.size()), image, "application/octet-stream");
  ASSERT_TRUE(uploaded);
  EXPECT_EQ(uploaded->status, 200);
  const auto log = camera.RequestLog();
  ASSERT_FALSE(log.empty());
  // The last entry is the repeat that httplib sent with its Digest header; it has to hold the full
  // 4096 bytes, since the body is sent again with it.
  EXPECT_TRUE(log.back().authenticated);
  EXPECT_EQ(log.back().body.size(), image.size());
}

// Without a Type each profile comes without its configurations, and a named Type brings in just
// that one. An unknown token is a fault with status 400 instead of an empty list.
TEST(FakeCameraMedia, Media2GetProfilesHonoursTypeAndTokenFilters) {
  struct Case {
    const char* filter;
    int status;
    int profiles;
    bool videoSource;
    bool videoEncoder;
  };
  const Case cases[] = {
      {"", 200, 2, false, false},  // no Type: names and tokens only
      {"<Type>All</Type>", 200, 2, true, true},
      {"<Type>VideoSource</Type><Token>Profile_2</Token>", 200, 1, true, false},
      {"<Type>VideoEncoder</Type><Token>NoSuchProfile</Token>", 400, 0, false, false},
  };
  fakecam::FakeCamera camera(Camera(fakecam::AuthMode::None));
  ASSERT_TRUE(camera.Start());
  for (const auto& c : cases) {
    // Sent to the media service's address, as clients do that reuse it for media2.
    const Answer a = Post(camera.OnvifPort(), "/onvif/media_service",
                          Envelope(Op("GetProfiles", "http://www.onvif.org/ver20/media/wsdl", c.filter)));
    EXPECT_EQ(a.status, c.status) << c.filter;
    pugi::xml_document doc;
    doc.load_string(a.body.c_str());
    int profiles = 0;
    bool source = false, encoder = false;
    // A fault reply has no Profiles element, so the count stays 0 and both flags false, as the
    // last row expects. local-name() keeps the query independent of prefixes.
    for (auto n : doc.select_nodes("//*[local-name()='Profiles']")) {
      ++profiles;
      // The leading dot limits the search to this profile; without it XPath would look through the
      // whole reply. The flag turns true if at least one profile has the configuration.
      source = source || n.node().select_node(".//*[local-name()='VideoSource']");
      encoder = encoder || n.node().select_node(".//*[local-name()='VideoEncoder']");
    }
    EXPECT_EQ(profiles, c.profiles) << c.filter;
    EXPECT_EQ(source, c.videoSource) << c.filter;
    EXPECT_EQ(encoder, c.videoEncoder) << c.filter;
  }
}

// Subscribes and returns the subscription path.
std::string Subscribe(int port, const std::string& lifetime = "PT60S") {
  const Answer a = Post(port, "/onvif/events_service",
                        Envelope(Op("CreatePullPointSubscription", kEventsNs,
                                    "<InitialTerminationTime>" + lifetime + "</InitialTerminationTime>")));
  // The reply gives a full URL, but Post needs a path, so all before "/onvif/" is cut off. If the
  // subscription failed the result is empty.
  const std::string address = Find(a.body, "Address");
  const auto path = address.find("/onvif/");
  return path == std::string::npos ? std::string() : address.substr(path);
}

// timeout is an ISO 8601 duration: "PT1S" lets the camera hold the request for up to a second,
// "PT0S" asks for an answer at once.
std::string Pull(const std::string& timeout, int limit) {
  return Envelope(Op("PullMessages", kEventsNs,
                     "<Timeout>" + timeout + "</Timeout><MessageLimit>" + std::to_string(limit) + "</MessageLimit>"));
}

TEST(FakeCameraEvents, PullMessagesHoldsUntilItsTimeoutOrTheNextNotification) {
  fakecam::FakeCamera camera(Camera(fakecam::AuthMode::None));
  ASSERT_TRUE(camera.Start());
  const std::string path = Subscribe(camera.OnvifPort());
  ASSERT_NE(path.find("/onvif/events_service/sub/"), std::string::npos);
  EXPECT_EQ(camera.LiveSubscriptions(), 1);

  auto start = std::chrono::steady_clock::now();
  Answer empty = Post(camera.OnvifPort(), path, Pull("PT1S", 10));
  const auto held = std::chrono::steady_clock::now() - start;
  EXPECT_EQ(empty.status, 200);
  // 900 ms for a hold of one second leaves some room for timer differences, yet still shows that
  // the camera waited.
  EXPECT_GE(held, 900ms);
  EXPECT_EQ(empty.body.find("NotificationMessage"), std::string::npos);

  // A notification raised during a long pull answers it at once; MessageLimit bounds each answer.
  std::thread raiser([&] {
    // The empty pull above was the first PullMessages, so the count of 2 means the long pull has
    // arrived. The short sleep after it gives the camera time to start holding it. EXPECT is used
    // because an ASSERT would just leave this lambda and skip the notifications.
    EXPECT_TRUE(camera.WaitForRequests("PullMessages", 2, 2s));
    std::this_thread::sleep_for(100ms);
    for (int i = 0; i < 3; ++i) camera.Notify(fakecam::Notification{});
  });
  start = std::chrono::steady_clock::now();
  const Answer first = Post(camera.OnvifPort(), path, Pull("PT30S", 2));
  // Joined before anything can leave the test, since destroying a running std::thread ends the
  // process.
  raiser.join();
  EXPECT_LT(std::chrono::steady_clock::now() - start, 3s);
  const size_t count = test_support::Occurrences(first.body, "<wsnt:NotificationMessage>");
  // Three notifications are raised against a limit of 2. The pull may wake on the first one before
  // the others are in, so one or two in the answer are both right, but never three.
  EXPECT_GE(count, 1u);
  EXPECT_LE(count, 2u);
  EXPECT_EQ(Find(first.body, "Topic"), "tns1:RuleEngine/CellMotionDetector/Motion");

  // Sent to the subscription's own path, which is how the camera knows which one to end. The path
  // is dead from then on and a later pull gets 400.
  EXPECT_EQ(Post(camera.OnvifPort(), path, Envelope(Op("Unsubscribe", "http://docs.oasis-open.org/wsn/b-2"))).status,
            200);
  EXPECT_EQ(camera.LiveSubscriptions(), 0);
  EXPECT_EQ(Post(camera.OnvifPort(), path, Pull("PT1S", 1)).status, 400);
}

// The limit of 1 lets the first pull be answered and then ends the subscription, so the second
// finds nothing. PT0S keeps both from waiting.
TEST(FakeCameraEvents, SubscriptionDroppedOnCueFailsTheNextPull) {
  fakecam::Options options = Camera(fakecam::AuthMode::None);
  options.scenario.dropSubscriptionAfterPulls = 1;
  fakecam::FakeCamera camera(options);
  ASSERT_TRUE(camera.Start());
  const std::string path = Subscribe(camera.OnvifPort());
  EXPECT_EQ(Post(camera.OnvifPort(), path, Pull("PT0S", 1)).status, 200);
  const Answer lapsed = Post(camera.OnvifPort(), path, Pull("PT0S", 1));
  EXPECT_EQ(lapsed.status, 400);
  EXPECT_NE(lapsed.body.find("ter:ResourceUnknown"), std::string::npos);
  EXPECT_EQ(camera.LiveSubscriptions(), 0);
}

TEST(FakeCameraEvents, HeldPullEndsAtTheTerminationTimeAndOnlyRenewExtendsIt) {
  using namespace std::chrono_literals;
  fakecam::FakeCamera camera(Camera(fakecam::AuthMode::None));
  ASSERT_TRUE(camera.Start());
  // A quiet pull does not extend the subscription: the camera ends the held pull when it lapses.
  const std::string lapsing = Subscribe(camera.OnvifPort(), "PT2S");
  auto start = std::chrono::steady_clock::now();
  const Answer lapsed = Post(camera.OnvifPort(), lapsing, Pull("PT10S", 1));
  // The subscription ends after 2 s. Four seconds leave a margin and still lie below the pull's
  // own 10 s and the client's read timeout of 5 s, so neither of those can be what ended the
  // request.
  EXPECT_LT(std::chrono::steady_clock::now() - start, 4s);
  EXPECT_EQ(lapsed.status, 400);
  EXPECT_NE(lapsed.body.find("ter:ResourceUnknown"), std::string::npos);
  EXPECT_NE(lapsed.body.find("ResourceUnknownFault"), std::string::npos);
  EXPECT_EQ(Post(camera.OnvifPort(), lapsing, Pull("PT0S", 1)).status, 400);  // and later pulls too
  EXPECT_EQ(camera.LiveSubscriptions(), 0);

  // Renew moves the termination time; a pull held past the old one is answered normally.
  const std::string renewed = Subscribe(camera.OnvifPort(), "PT2S");
  // The new PT6S counts from the renewal, so the 3 s pull below crosses the old end at 2 s and
  // finishes well before the new one.
  const Answer renewal =
      Post(camera.OnvifPort(), renewed,
           Envelope(Op("Renew", "http://docs.oasis-open.org/wsn/b-2", "<TerminationTime>PT6S</TerminationTime>")));
  EXPECT_EQ(renewal.status, 200);
  EXPECT_FALSE(Find(renewal.body, "TerminationTime").empty());
  EXPECT_FALSE(Find(renewal.body, "CurrentTime").empty());
  start = std::chrono::steady_clock::now();
  EXPECT_EQ(Post(camera.OnvifPort(), renewed, Pull("PT3S", 1)).status, 200);
  // Shows that the pull really was held past the old end; an early answer would also have had
  // status 200.
  EXPECT_GE(std::chrono::steady_clock::now() - start, 2500ms);
  EXPECT_EQ(camera.LiveSubscriptions(), 1);
}

TEST(FakeCameraScenario, ListedOperationGetsTheConnectionClosedWithoutAReply) {
  fakecam::Options options = Camera(fakecam::AuthMode::None);
  options.scenario.closeConnection = {"GetDeviceInformation"};
  fakecam::FakeCamera camera(options);
  ASSERT_TRUE(camera.Start());
  const auto start = std::chrono::steady_clock::now();
  const Answer closed = Post(camera.OnvifPort(), "/onvif/device_service",
                             Envelope(Op("GetDeviceInformation", "http://www.onvif.org/ver10/device/wsdl")));
  // A silent camera would give status 0 as well, but only after the 5 s read timeout. Ending
  // within 2 s proves that the connection was closed.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
  EXPECT_EQ(closed.status, 0);  // no status line at all
  EXPECT_EQ(Post(camera.OnvifPort(), "/onvif/device_service",
                 Envelope(Op("GetSystemDateAndTime", "http://www.onvif.org/ver10/device/wsdl")))
                .status,
            200);  // other operations are answered
  const auto requests = camera.RequestsFor("GetDeviceInformation");
  // One entry means the client did not repeat the request after the close. The log marks a request
  // closed without a reply with status -1, where the client's own Answer has 0.
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].status, -1);

  fakecam::Scenario parsed;
  std::string error;
  ASSERT_TRUE(fakecam::ParseScenario(R"({"close_connection": ["PullMessages"]})", parsed, error)) << error;
  EXPECT_EQ(parsed.closeConnection, std::set<std::string>{"PullMessages"});
}

// Two kinds of waiting are held at once, an operation that is never answered and a long pull, and
// Stop has to release both.
TEST(FakeCameraLifecycle, StopIsPromptWhileRequestsAreHeld) {
  fakecam::Options options = Camera(fakecam::AuthMode::None);
  options.scenario.neverAnswer = {"GetDeviceInformation"};
  fakecam::FakeCamera camera(options);
  ASSERT_TRUE(camera.Start());
  const std::string path = Subscribe(camera.OnvifPort());
  std::thread silent(
      [&] { Post(camera.OnvifPort(), "/onvif/device_service", Envelope(Op("GetDeviceInformation", kDeviceNs))); });
  std::thread pulling([&] { Post(camera.OnvifPort(), path, Pull("PT60S", 1)); });
  // Both requests must have reached the camera before Stop is timed, or it could return quickly
  // with nothing held. These are EXPECTs because an early return would destroy threads that are
  // still running.
  EXPECT_TRUE(camera.WaitForRequests("GetDeviceInformation", 1, 2s));
  EXPECT_TRUE(camera.WaitForRequests("PullMessages", 1, 2s));
  const auto start = std::chrono::steady_clock::now();
  camera.Stop();
  // The limit of 1.5 s is below the clients' 5 s read timeout, so Stop cannot pass by waiting for
  // them to give up.
  EXPECT_LT(std::chrono::steady_clock::now() - start, kPromptStop);
  silent.join();
  pulling.join();
}

// Start still succeeds and hands out a port number, so a client has an address to try; the
// connection itself fails and Post returns status 0.
TEST(FakeCameraLifecycle, RefusedTcpProbeMeansNothingListens) {
  fakecam::Options options = Camera(fakecam::AuthMode::None);
  options.scenario.refuseTcp = true;
  fakecam::FakeCamera camera(options);
  ASSERT_TRUE(camera.Start());
  EXPECT_GT(camera.OnvifPort(), 0);
  EXPECT_EQ(Post(camera.OnvifPort(), "/onvif/device_service", Envelope(Op("GetSystemDateAndTime", kDeviceNs))).status,
            0);
}

}  // namespace
