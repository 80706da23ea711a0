// Reply classification and the per-operation parsers on small fixtures.
#include <gtest/gtest.h>

#include <ctime>

#include "onvifclient/ClientSettings.h"
#include "onvifclient/ReplyParsers.h"
#include "onvifclient/SoapReply.h"
#include "onvifclient/XmlNav.h"

namespace onvif {
namespace {

// Builds a SOAP 1.2 envelope around body, which is inserted as raw XML and must already be well
// formed. The envelope prefix is a parameter because cameras differ in it. The prefixes a to d and
// ter are declared here for the fixtures; a body that uses another prefix declares it itself.
std::string Wrap(const std::string& envPrefix, const std::string& body) {
  return "<" + envPrefix + ":Envelope xmlns:" + envPrefix +
         "=\"http://www.w3.org/2003/05/soap-envelope\" "
         "xmlns:a=\"http://www.onvif.org/ver10/device/wsdl\" xmlns:b=\"http://www.onvif.org/ver10/schema\" "
         "xmlns:c=\"http://www.onvif.org/ver10/media/wsdl\" xmlns:d=\"http://www.onvif.org/ver20/media/wsdl\" "
         "xmlns:ter=\"http://www.onvif.org/ver10/error\"><" +
         envPrefix + ":Body>" + body + "</" + envPrefix + ":Body></" + envPrefix + ":Envelope>";
}

// One reply as it arrives, body and HTTP status, with the error code and authorization flag it
// must lead to.
struct ClassifyCase {
  const char* name;
  std::string body;
  long status;
  int error;
  bool authorization;
};
// Found by the test library through the namespace of ClassifyCase. Without it, a failure message
// would show the raw bytes of the struct in place of the case name.
void PrintTo(const ClassifyCase& c, std::ostream* os) { *os << c.name; }

// The plain TESTs below reuse this suite name. They do not collide, because the parameterized
// tests are registered under the instantiation prefix, as Cases/ReplyClassification.
class ReplyClassification : public testing::TestWithParam<ClassifyCase> {};

TEST_P(ReplyClassification, GivesTheContractErrorCode) {
  const auto& c = GetParam();
  const SoapReply reply = SoapReply::Parse(c.body, c.status);
  EXPECT_EQ(reply.error, c.error);
  EXPECT_EQ(reply.authorizationFault, c.authorization);
}

// The outer code says only Sender; the authorization failure is named in the subcode. The prefix
// differs from the "s" of the other fixtures, so the fault must be recognized whatever the
// envelope prefix is.
const std::string kAuthFault =
    Wrap("SOAP-ENV",
         "<SOAP-ENV:Fault><SOAP-ENV:Code><SOAP-ENV:Value>SOAP-ENV:Sender</SOAP-ENV:Value><SOAP-ENV:Subcode>"
         "<SOAP-ENV:Value>ter:NotAuthorized</SOAP-ENV:Value></SOAP-ENV:Subcode></SOAP-ENV:Code><SOAP-ENV:Reason>"
         "<SOAP-ENV:Text xml:lang=\"en\">Sender not Authorized</SOAP-ENV:Text></SOAP-ENV:Reason></SOAP-ENV:Fault>");

// The cases pin how body and status combine. An empty body is kErrNoBody with status 200 but a
// refusal with the authorization flag with 401. An HTML page is kErrNotSoap with 200 but a plain
// refusal with 500. A fault is a refusal in both cases, and only the NotAuthorized one sets the
// flag. An envelope with nothing in its Body counts as a parse failure, not as success.
INSTANTIATE_TEST_SUITE_P(
    Cases, ReplyClassification,
    testing::Values(ClassifyCase{"EmptyBody", "", 200, kErrNoBody, false},
                    ClassifyCase{"Truncated", "<s:Envelope xmlns:s=\"x\"><s:Body><a:Get", 200, kErrParse, false},
                    ClassifyCase{"NotXml", "hello world", 200, kErrParse, false},
                    ClassifyCase{"HtmlPage", "<html><body>login</body></html>", 200, kErrNotSoap, false},
                    ClassifyCase{"EmptySoapBody", Wrap("s", ""), 200, kErrParse, false},
                    ClassifyCase{"AuthorizationFault", kAuthFault, 400, kErrRefused, true},
                    ClassifyCase{"OtherFault",
                                 Wrap("s",
                                      "<s:Fault><s:Code><s:Value>s:Receiver</s:Value></s:Code>"
                                      "<s:Reason><s:Text>busy</s:Text></s:Reason></s:Fault>"),
                                 500, kErrRefused, false},
                    ClassifyCase{"UnauthorizedStatusWithoutBody", "", 401, kErrRefused, true},
                    ClassifyCase{"ServerErrorPage", "<html/>", 500, kErrRefused, false},
                    ClassifyCase{"Success", Wrap("s", "<a:GetHostnameResponse/>"), 200, kErrNone, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ReplyClassification, OversizedBodyIsAParseFailure) {
  // One byte beyond the limit, the smallest size that must be turned away.
  const std::string big(kMaxReplyBytes + 1, ' ');
  EXPECT_EQ(SoapReply::Parse(big, 200).error, kErrParse);
}

TEST(ReplyClassification, FaultTextsAreKept) {
  const SoapReply reply = SoapReply::Parse(kAuthFault, 400);
  // Codes are kept as written, prefix included, and are not reduced to their local names.
  EXPECT_EQ(reply.faultCode, "SOAP-ENV:Sender");
  EXPECT_EQ(reply.faultSubcode, "ter:NotAuthorized");
  EXPECT_EQ(reply.faultReason, "Sender not Authorized");
}

TEST(ReplyClassification, EntityDeclarationsAreNotExpanded) {
  const std::string body = "<!DOCTYPE r [<!ENTITY big \"AAAAAAAAAAAAAAAA\">]>" +
                           Wrap("s",
                                "<a:GetHostnameResponse><a:HostnameInformation><b:Name>&big;</b:Name>"
                                "</a:HostnameInformation></a:GetHostnameResponse>");
  const SoapReply reply = SoapReply::Parse(body, 200);
  // Two outcomes are accepted: the reply may be rejected because of its DOCTYPE, or it may be
  // parsed with the entity left unexpanded. Only the second gives a name to look at.
  if (reply.error == kErrNone) {
    HostnameInformation info;
    ASSERT_TRUE(parse::HostnameReply(reply.response, info));
    EXPECT_EQ(info.name.find("AAAA"), std::string::npos);
  }
}

// The same reply spelt with the prefixes different cameras use.
class DeviceInformationPrefixes : public testing::TestWithParam<const char*> {};

// Cameras choose their own prefix for the device namespace, or none at all, so the parser may not
// compare full element names.
TEST_P(DeviceInformationPrefixes, AreMatchedByLocalName) {
  const std::string p = GetParam();
  // For "tds" the element names start with "tds:" and the declaration is xmlns:tds=...; for the
  // empty prefix the names stand bare and the declaration becomes the default xmlns=...
  const std::string open = p.empty() ? "" : p + ":";
  const std::string ns = p.empty() ? " xmlns=\"http://www.onvif.org/ver10/device/wsdl\""
                                   : " xmlns:" + p + "=\"http://www.onvif.org/ver10/device/wsdl\"";
  // The response element declares its own namespace, since Wrap knows none of these prefixes. The
  // model is 80 letters long, so that it overruns the field it is stored in.
  const std::string body =
      Wrap("env", "<" + open + "GetDeviceInformationResponse" + ns + "><" + open + "Manufacturer>Maker</" + open +
                      "Manufacturer><" + open + "Model>" + std::string(80, 'M') + "</" + open + "Model></" + open +
                      "GetDeviceInformationResponse>");
  const SoapReply reply = SoapReply::Parse(body, 200);
  ASSERT_EQ(reply.error, kErrNone);
  DeviceInformation info;
  ASSERT_TRUE(parse::DeviceInformationReply(reply.response, info));
  EXPECT_EQ(info.manufacturer, "Maker");
  EXPECT_EQ(info.model.size(), kMaxDeviceInfoChars);  // cut to the host record's field
}

// No name generator is given, so the tests are numbered. The empty prefix could not serve as a
// test name.
INSTANTIATE_TEST_SUITE_P(Prefixes, DeviceInformationPrefixes, testing::Values("tds", "ns2", ""));

// A pugi::xml_node is only a handle into a document it does not own. The reply therefore moves
// into keep, which must live as long as the caller uses the returned node; assigning keep again
// makes earlier nodes invalid.
pugi::xml_node Response(const std::string& body, std::unique_ptr<SoapReply>& keep) {
  keep = std::make_unique<SoapReply>(SoapReply::Parse(Wrap("s", body), 200));
  return keep->response;
}

// The first profile carries every configuration read here and the second has just a name, so one
// fixture covers both present and absent parts.
TEST(ProfilesReply, ReadsConfigurationsOfEveryProfile) {
  std::unique_ptr<SoapReply> keep;
  const auto r = Response(
      "<c:GetProfilesResponse><c:Profiles token=\"p1\" fixed=\"true\"><b:Name>Main</b:Name>"
      "<b:VideoSourceConfiguration token=\"vsc\"><b:SourceToken>vs0</b:SourceToken>"
      "<b:Bounds x=\"0\" y=\"0\" width=\"1920\" height=\"1080\"/></b:VideoSourceConfiguration>"
      "<b:VideoEncoderConfiguration token=\"ve\"><b:Encoding>H264</b:Encoding><b:Resolution><b:Width>1920</b:Width>"
      "<b:Height>1080</b:Height></b:Resolution><b:Quality>4.5</b:Quality><b:RateControl><b:FrameRateLimit>25"
      "</b:FrameRateLimit><b:EncodingInterval>1</b:EncodingInterval><b:BitrateLimit>2048</b:BitrateLimit>"
      "</b:RateControl><b:H264><b:GovLength>50</b:GovLength><b:H264Profile>Main</b:H264Profile></b:H264>"
      "<b:SessionTimeout>PT10S</b:SessionTimeout></b:VideoEncoderConfiguration>"
      "<b:AudioEncoderConfiguration token=\"ae\"><b:Encoding>G711</b:Encoding></b:AudioEncoderConfiguration>"
      "<b:PTZConfiguration token=\"ptz\"><b:NodeToken>n</b:NodeToken></b:PTZConfiguration></c:Profiles>"
      "<c:Profiles token=\"p2\"><b:Name>Sub</b:Name></c:Profiles></c:GetProfilesResponse>",
      keep);
  std::vector<MediaProfile> profiles;
  ASSERT_TRUE(parse::ProfilesReply(r, profiles));
  ASSERT_EQ(profiles.size(), 2u);
  const auto& p = profiles[0];
  EXPECT_EQ(p.token, "p1");
  EXPECT_TRUE(p.fixed);
  // Checked before the parts are dereferenced below; a missing one would make those reads
  // undefined.
  ASSERT_TRUE(p.videoSource && p.videoEncoder && p.audioEncoder && p.ptz);
  EXPECT_EQ(p.videoSource->sourceToken, "vs0");
  EXPECT_EQ(p.videoSource->bounds.width, 1920);
  // The video encoding is turned into an enum value, while the audio encoding further down stays
  // text.
  EXPECT_EQ(p.videoEncoder->encoding, VideoEncoding::H264);
  EXPECT_EQ(p.videoEncoder->height, 1080);
  EXPECT_FLOAT_EQ(p.videoEncoder->quality, 4.5f);
  EXPECT_EQ(p.videoEncoder->bitrateLimit, 2048);
  // GovLength and the profile name are nested in the H264 element, one level deeper than the
  // resolution and the rate control.
  EXPECT_EQ(p.videoEncoder->govLength, 50);
  EXPECT_EQ(p.videoEncoder->profile, "Main");
  // The timeout is kept as the duration text and is not converted to seconds.
  EXPECT_EQ(p.videoEncoder->sessionTimeout, "PT10S");
  EXPECT_EQ(p.audioEncoder->encoding, "G711");
  EXPECT_EQ(p.ptz->token, "ptz");
  // A configuration missing from the reply stays unset, and values of the first profile must not
  // carry over.
  EXPECT_FALSE(profiles[1].videoEncoder);
}

// Media2 puts some options into attributes holding lists separated by spaces, and others into
// child elements. The fixture mixes both forms in one Options element.
TEST(Media2EncoderOptions, ReadsListAttributes) {
  std::unique_ptr<SoapReply> keep;
  const auto r = Response(
      "<d:GetVideoEncoderConfigurationOptionsResponse><d:Options GovLengthRange=\"1 150\" "
      "FrameRatesSupported=\"30 25 12.5\" ProfilesSupported=\"Main High\" ConstantBitRateSupported=\"true\">"
      "<b:Encoding>H264</b:Encoding><b:QualityRange><b:Min>1</b:Min><b:Max>6</b:Max></b:QualityRange>"
      "<b:ResolutionsAvailable><b:Width>1920</b:Width><b:Height>1080</b:Height></b:ResolutionsAvailable>"
      "<b:ResolutionsAvailable><b:Width>1280</b:Width><b:Height>720</b:Height></b:ResolutionsAvailable>"
      "<b:BitrateRange><b:Min>64</b:Min><b:Max>8192</b:Max></b:BitrateRange></d:Options>"
      "</d:GetVideoEncoderConfigurationOptionsResponse>",
      keep);
  std::vector<VideoEncoderOptions> options;
  ASSERT_TRUE(parse::Media2EncoderOptionsReply(r, options));
  ASSERT_EQ(options.size(), 1u);
  // The attribute "1 150" is a pair of minimum and maximum, whereas the bitrate range comes from
  // Min and Max elements.
  EXPECT_EQ(options[0].govLength.max, 150);
  // One of the three rates is 12.5, so the list has to accept fractions.
  EXPECT_EQ(options[0].frameRatesSupported.size(), 3u);
  EXPECT_EQ(options[0].profiles, (std::vector<std::string>{"Main", "High"}));
  // Each resolution is a sibling element of the same name, so the parser must collect them all and
  // not stop at the first.
  EXPECT_EQ(options[0].resolutions.size(), 2u);
  EXPECT_EQ(options[0].bitrate.max, 8192);
  EXPECT_TRUE(options[0].constantBitRateSupported);
}

TEST(PullMessagesReply, ReadsTopicTimesAndItems) {
  std::unique_ptr<SoapReply> keep;
  const auto r = Response(
      "<tev:PullMessagesResponse xmlns:tev=\"http://www.onvif.org/ver10/events/wsdl\" "
      "xmlns:wsnt=\"http://docs.oasis-open.org/wsn/b-2\" xmlns:tns1=\"http://www.onvif.org/ver10/topics\">"
      "<tev:CurrentTime>2024-05-01T10:00:00Z</tev:CurrentTime>"
      "<tev:TerminationTime>2024-05-01T10:01:00.500+01:00</tev:TerminationTime>"
      "<wsnt:NotificationMessage><wsnt:Topic Dialect=\"d\">tns1:Device/Trigger/DigitalInput</wsnt:Topic>"
      "<wsnt:Message><b:Message UtcTime=\"2024-05-01T09:59:59Z\" PropertyOperation=\"Initialized\">"
      "<b:Source><b:SimpleItem Name=\"InputToken\" Value=\"in0\"/></b:Source>"
      "<b:Data><b:SimpleItem Name=\"LogicalState\" Value=\"true\"/><b:ElementItem Name=\"Extra\"><q>1</q>"
      "</b:ElementItem></b:Data></b:Message></wsnt:Message></wsnt:NotificationMessage>"
      "</tev:PullMessagesResponse>",
      keep);
  PullMessagesResponse out;
  ASSERT_TRUE(parse::PullMessagesReply(r, out));
  // This is 2024-05-01T10:00:00Z in seconds since 1970.
  EXPECT_EQ(out.currentTime, 1714557600);
  // The zone is one hour ahead of UTC, so 10:01:00.500+01:00 is 09:01:00 UTC: 60 seconds added for
  // the minute, 3600 taken off for the zone, and the half second dropped.
  EXPECT_EQ(out.terminationTime, 1714557660 - 3600);
  ASSERT_EQ(out.messages.size(), 1u);
  const auto& m = out.messages[0];
  EXPECT_EQ(m.topic, "tns1:Device/Trigger/DigitalInput");
  EXPECT_EQ(m.topicDialect, "d");
  EXPECT_EQ(m.utcTime, 1714557599);
  EXPECT_EQ(m.propertyOperation, "Initialized");
  // Compared as a whole, so a flag set for something the message lacks fails the test just as a
  // missing flag does.
  EXPECT_EQ(m.flags, kMsgHasPropertyOperation | kMsgHasSource | kMsgHasData);
  ASSERT_EQ(m.source.simple.size(), 1u);
  EXPECT_EQ(m.source.simple[0].value, "in0");
  // The data holds a SimpleItem and an ElementItem. They go into separate lists, so the simple one
  // has a single entry.
  ASSERT_EQ(m.data.simple.size(), 1u);
  EXPECT_EQ(m.data.simple[0].name, "LogicalState");
  ASSERT_EQ(m.data.elements.size(), 1u);
  // Only the content of the ElementItem is kept, as XML text without the element around it.
  EXPECT_EQ(m.data.elements[0].xml, "<q>1</q>");
  EXPECT_TRUE(m.subscriptionReference.empty());  // the message names neither reference
  EXPECT_TRUE(m.producerReference.empty());
}

TEST(RenewReply, TerminationTimeIsRequiredAndCurrentTimeOptional) {
  // current and termination are compared only when ok is true. The zeros in the failing rows are
  // placeholders.
  struct Case {
    const char* name;
    std::string content;
    bool ok;
    std::time_t current, termination;
  };
  const std::string ns = " xmlns:wsnt=\"http://docs.oasis-open.org/wsn/b-2\"";
  // The two times are 60 seconds apart: 1798279200 is 10:00:00Z on that day and 1798279260 is
  // 10:01:00Z. In the row without a current time the parse succeeds and the field is 0.
  const Case cases[] = {
      {"both",
       "<wsnt:RenewResponse" + ns +
           "><wsnt:TerminationTime>2026-12-26T10:01:00Z</wsnt:TerminationTime>"
           "<wsnt:CurrentTime>2026-12-26T10:00:00Z</wsnt:CurrentTime></wsnt:RenewResponse>",
       true, 1798279200, 1798279260},
      {"no current time",
       "<wsnt:RenewResponse" + ns +
           "><wsnt:TerminationTime>2026-12-26T10:01:00Z"
           "</wsnt:TerminationTime></wsnt:RenewResponse>",
       true, 0, 1798279260},
      {"no termination time", "<wsnt:RenewResponse" + ns + "/>", false, 0, 0},
      {"another response", "<wsnt:UnsubscribeResponse" + ns + "/>", false, 0, 0},
  };
  for (const Case& c : cases) {
    // The response is loaded as the root element, without an envelope, so document_element() is
    // what the parser expects. The document owns that node and must outlive the call.
    pugi::xml_document doc;
    ASSERT_TRUE(doc.load_string(c.content.c_str())) << c.name;
    // A new state for each row, so that a time read in one case cannot make the next one pass.
    SubscriptionState state;
    EXPECT_EQ(c.ok, parse::RenewReply(doc.document_element(), state)) << c.name;
    if (!c.ok) continue;
    EXPECT_EQ(c.current, state.currentTime) << c.name;
    EXPECT_EQ(c.termination, state.terminationTime) << c.name;
  }
}

// The camera identifies the subscription by these parameters, and the client has to send them back
// in the headers of later requests. They are stored as a text fragment, cut off from the response
// element that declared their prefix.
TEST(CreatePullPointReply, ReferenceParametersKeepTheirNamespaces) {
  std::unique_ptr<SoapReply> keep;
  const auto r = Response(
      "<tev:CreatePullPointSubscriptionResponse xmlns:tev=\"http://www.onvif.org/ver10/events/wsdl\" "
      "xmlns:w=\"http://www.w3.org/2005/08/addressing\" xmlns:sub=\"urn:s\"><tev:SubscriptionReference>"
      "<w:Address>http://10.0.0.2/pull/3</w:Address><w:ReferenceParameters><sub:Id>3</sub:Id>"
      "</w:ReferenceParameters></tev:SubscriptionReference></tev:CreatePullPointSubscriptionResponse>",
      keep);
  SubscriptionState state;
  ASSERT_TRUE(parse::CreatePullPointReply(r, state));
  EXPECT_EQ(state.address, "http://10.0.0.2/pull/3");
  pugi::xml_document doc;
  // The fragment may hold several elements, so it is given a single root to load. pugixml does not
  // check prefixes, so loading proves only that the XML is well formed; the attribute check below
  // proves that the declaration came along.
  ASSERT_TRUE(doc.load_string(("<h>" + state.referenceParameters + "</h>").c_str()));
  // pugixml matches names literally, prefix included. The sub declaration stood on the response
  // element, so it appears on Id only if the parser copied it there.
  EXPECT_STREQ(doc.child("h").child("sub:Id").attribute("xmlns:sub").value(), "urn:s");
}

TEST(ServicesReply, Media2AddressSetsTheMedia2Flag) {
  std::unique_ptr<SoapReply> keep;
  const auto r = Response(
      "<a:GetServicesResponse><a:Service><a:Namespace>http://www.onvif.org/ver20/media/wsdl</a:Namespace>"
      "<a:XAddr>http://10.0.0.2:8080/onvif/media2</a:XAddr></a:Service></a:GetServicesResponse>",
      keep);
  Capabilities caps;
  ASSERT_TRUE(parse::ServicesReply(r, caps));
  // The service is recognized by its ver20 media namespace, not by the path in its address.
  EXPECT_TRUE(caps.hasMedia2);
  // The address is split into its parts, with the port taken from the URL and not the default of
  // 80.
  EXPECT_EQ(caps.media2.port, 8080);
  EXPECT_EQ(caps.media2.path, "/onvif/media2");
}

// A service URL and the parts it must split into. With present false the remaining fields are not
// compared.
struct UrlCase {
  const char* url;
  bool present;
  bool secure;
  const char* host;
  int port;
  const char* path;
};
// Prints the URL alone, so that a failure shows which address was split wrongly.
void PrintTo(const UrlCase& c, std::ostream* os) { *os << c.url; }

class ServiceAddressUrls : public testing::TestWithParam<UrlCase> {};

TEST_P(ServiceAddressUrls, SplitAsAnnounced) {
  const auto& c = GetParam();
  const ServiceAddress a = ServiceAddress::FromUrl(c.url);
  EXPECT_EQ(a.present, c.present);
  // A rejected URL promises nothing about the other fields, so they are left unchecked.
  if (!c.present) return;
  EXPECT_EQ(a.secure, c.secure);
  EXPECT_EQ(a.host, c.host);
  EXPECT_EQ(a.port, c.port);
  EXPECT_EQ(a.path, c.path);
}

// These rows fix the rules: plain http without a port means 80, the brackets of an IPv6 host are
// removed, a user name and password are dropped, and surrounding spaces and line breaks are
// trimmed. Another scheme, a port above 65535 or an empty string gives an address that is not
// present.
INSTANTIATE_TEST_SUITE_P(
    Urls, ServiceAddressUrls,
    testing::Values(UrlCase{"http://10.1.2.3/onvif/media", true, false, "10.1.2.3", 80, "/onvif/media"},
                    UrlCase{"https://cam:8443/x", true, true, "cam", 8443, "/x"},
                    UrlCase{"http://[fe80::1]:81/y", true, false, "fe80::1", 81, "/y"},
                    UrlCase{"http://user:pw@10.0.0.9/z", true, false, "10.0.0.9", 80, "/z"},
                    UrlCase{"  http://h/p \n", true, false, "h", 80, "/p"},
                    UrlCase{"ftp://h/p", false, false, "", 0, ""}, UrlCase{"http://h:99999/p", false, false, "", 0, ""},
                    UrlCase{"", false, false, "", 0, ""}));

// The four valid texts all name the same instant, so they must give the same number.
TEST(XmlNav, DateTimesWithZonesAndFractions) {
  EXPECT_EQ(xml::ParseDateTime("2024-05-01T10:00:00Z"), 1714557600);
  // Fractions are cut off, not rounded.
  EXPECT_EQ(xml::ParseDateTime("2024-05-01T10:00:00.250Z"), 1714557600);
  // An offset ahead of UTC is subtracted: 12:00 minus 2:00 is 10:00.
  EXPECT_EQ(xml::ParseDateTime("2024-05-01T12:00:00+02:00"), 1714557600);
  // An offset behind UTC is added, minutes included: 05:30 plus 4:30 is 10:00.
  EXPECT_EQ(xml::ParseDateTime("2024-05-01T05:30:00-04:30"), 1714557600);
  // Invalid texts give 0, the same value as the start of 1970, so a caller cannot tell the two
  // apart. The rows cover a month out of range, a year too long for a number field and a date
  // without a time.
  for (const char* invalid : {"", "garbage", "2024-13-01T00:00:00Z", "99999999999-01-01T00:00:00Z", "2024-05-01"})
    EXPECT_EQ(xml::ParseDateTime(invalid), 0) << invalid;
}

// The calendar arithmetic counts as timegm does, across leap days, century years and the days,
// hours and seconds that run past their field (a camera's 24:00:00 or leap second).
TEST(XmlNav, DateTimesCountAsTheCLibraryDoes) {
  // The fields repeat the text as numbers, so the expected value is computed without the parser
  // under test.
  struct Case {
    const char* text;
    int year, month, day, hour, minute, second;
  };
  // Overrunning fields roll over: 31 February 2024 is 2 March, 24:00:00 on 31 December 2023 is
  // midnight of 1 January 2024, and 23:59:60 is the first second of 2017. The year 2100 is not a
  // leap year. The 2038 row is 2147483648, one more than a signed 32-bit value can hold, and the
  // 1969 row is -1.
  const Case cases[] = {
      {"1970-01-01T00:00:00Z", 1970, 1, 1, 0, 0, 0},      {"1969-12-31T23:59:59Z", 1969, 12, 31, 23, 59, 59},
      {"2000-02-29T12:00:00Z", 2000, 2, 29, 12, 0, 0},    {"2100-03-01T00:00:00Z", 2100, 3, 1, 0, 0, 0},
      {"2024-02-31T08:00:00Z", 2024, 2, 31, 8, 0, 0},     {"2023-12-31T24:00:00Z", 2023, 12, 31, 24, 0, 0},
      {"2016-12-31T23:59:60Z", 2016, 12, 31, 23, 59, 60}, {"2038-01-19T03:14:08Z", 2038, 1, 19, 3, 14, 8},
      {"0001-01-01T00:00:00Z", 1, 1, 1, 0, 0, 0},         {"9999-12-31T23:59:59Z", 9999, 12, 31, 23, 59, 59},
  };
  for (const Case& c : cases) {
    std::tm tm{};
    // tm counts years from 1900 and months from 0, so year 1 becomes -1899 and January becomes 0.
    tm.tm_year = c.year - 1900;
    tm.tm_mon = c.month - 1;
    tm.tm_mday = c.day;
    tm.tm_hour = c.hour;
    tm.tm_min = c.minute;
    tm.tm_sec = c.second;
    // timegm reads the fields as UTC and normalizes those out of range. mktime would apply the
    // local time zone and make the result depend on the machine.
    EXPECT_EQ(xml::ParseDateTime(c.text), timegm(&tm)) << c.text;
  }
}

TEST(XmlNav, DurationsInSeconds) {
  EXPECT_EQ(xml::ParseDuration("PT30S"), 30);
  EXPECT_EQ(xml::ParseDuration("PT1M5S"), 65);
  // One day and one hour: 86400 + 3600.
  EXPECT_EQ(xml::ParseDuration("P1DT1H"), 90000);
  // Without the leading P the text is not a duration. The result for invalid text is -1, which
  // cannot be confused with a valid length of zero.
  EXPECT_EQ(xml::ParseDuration("30"), -1);
  // Exponents and signs are refused, although a general number parser would accept them; the first
  // would also be far beyond the range of an integer.
  EXPECT_EQ(xml::ParseDuration("PT1e300S"), -1);
  EXPECT_EQ(xml::ParseDuration("PT-5S"), -1);
}

}  // namespace
}  // namespace onvif
