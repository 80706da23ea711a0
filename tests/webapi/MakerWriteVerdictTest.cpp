// A camera that answers a write with status 200 may still refuse it in the reply's own words: the
// TVT document's status, Lilin's "NG", Milesight's error text, RaySharp's result. Each maker's
// writes are tables of the replies its camera gives; a write answers true only when the camera did
// not refuse it, and a reply that says nothing either way leaves the answer to the HTTP status.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "tests/webapi/MakerFake.h"
#include "webapi/LilinCGI.h"
#include "webapi/MilesightCGI.h"
#include "webapi/RaySharpCGI.h"
#include "webapi/TVTCGI.h"

using namespace webapi_test;

namespace {

// One write of a maker's adapter: what the fake answers the requests before it, the request whose
// reply carries the camera's verdict, and the call.
template <typename Adapter>
struct WriteCase {
  const char* name;
  std::vector<std::pair<std::string, std::string>> before;  // "VERB /path" and its reply
  std::string write;                                        // "VERB /path?query" of the write
  bool (*run)(Adapter&);
};

// A reply the camera gives a write, and whether it says the write was done.
struct ReplyCase {
  const char* name;
  const char* body;
  bool done;
};

template <typename Adapter>
void ExpectVerdicts(const std::vector<WriteCase<Adapter>>& writes, const std::vector<ReplyCase>& replies) {
  for (const auto& write : writes) {
    for (const auto& reply : replies) {
      SCOPED_TRACE(std::string(write.name) + " answered " + reply.name);
      MakerFake fake;
      for (const auto& [path, body] : write.before) fake.Answer(path, body);
      fake.Answer(write.write, reply.body);
      Adapter adapter;
      adapter.SetConnection("127.0.0.1", fake.Port(), kMakerUser, kMakerPassword);
      EXPECT_EQ(reply.done, write.run(adapter));
      EXPECT_FALSE(fake.RequestsTo(write.write).empty()) << "the write reached the camera";
    }
  }
}

constexpr const char* kTvtStreamConfig =
    R"(<?xml version="1.0" encoding="UTF-8"?><config version="1.0" status="success"><streams type="list" count="1">)"
    R"(<stream><encodeType>h264</encodeType><resolution>1920x1080</resolution><GOP>50</GOP><frameRate>25</frameRate>)"
    R"(<quality>medium</quality><maxBitRate>4096</maxBitRate><bitRateType>VBR</bitRateType></stream></streams></config>)";

const std::vector<WriteCase<TVTCGI>> kTvtWrites = {
    {"Settings",
     {{"POST /GetVideoStreamConfig/1", kTvtStreamConfig}},
     "POST /SetVideoStreamConfig/1",
     [](TVTCGI& a) {
       VendorVideoSettings s{};
       return a.SetVideoSetting(&s);
     }},
    {"Normal", {}, "POST /SetImageConfig/1", [](TVTCGI& a) { return a.SetImageOrientation(0); }},
    {"Rotation", {}, "POST /SetImageConfig/1", [](TVTCGI& a) { return a.SetImageOrientation(2); }},
    {"MirrorToggle", {}, "POST /SetImageConfig/1", [](TVTCGI& a) { return a.SetImageOrientation(4); }},
    {"Illumination",
     {},
     "POST /SetImageConfig/1",
     [](TVTCGI& a) {
       const int32_t white = 1;
       return a.SetIllumination(TVTCGI::kIlluminationKind, &white, 0);
     }},
};

TEST(MakerWriteVerdict, TvtWritesReadTheReplysStatus) {
  ExpectVerdicts(
      kTvtWrites,
      {{"Success", R"(<?xml version="1.0" encoding="UTF-8"?><config version="1.0" status="success"/>)", true},
       {"Failed",
        R"(<?xml version="1.0" encoding="UTF-8"?><config version="1.0" status="failed" errorCode="536870947"/>)",
        false},
       {"OtherStatus", R"(<config status="busy"/>)", false},
       {"WithoutStatus", R"(<config version="1.0"/>)", true},
       {"NoXml", "OK", true},
       {"Empty", "", true}});
}

TEST(MakerWriteVerdict, TvtCruiseCountsOnlyASuccess) {
  const std::vector<WriteCase<TVTCGI>> cruises = {
      {"Start", {}, "POST /PtzRunCruise", [](TVTCGI& a) { return a.RunCruise(0, true); }},
      {"Stop", {}, "POST /PtzStopCruise", [](TVTCGI& a) { return a.RunCruise(0, false); }},
  };
  ExpectVerdicts(cruises, {{"Success", R"(<config status="success"/>)", true},
                           {"Failed", R"(<config status="failed"/>)", false},
                           {"WithoutStatus", "<config/>", false}});
}

// A TVT camera that refuses the image setting naming one element and takes every other.
class RefusesOneImageSetting : public fakecam::MakerWebInterface {
 public:
  explicit RefusesOneImageSetting(std::string element) : element_(std::move(element)) {}
  const char* Name() const override { return "tvt"; }
  bool Serves(const std::string& path) const override { return path == "/SetImageConfig/1"; }
  fakecam::WebReply Handle(const fakecam::WebRequest& request, const fakecam::WebAccount&) override {
    const bool refused = request.body.find("<" + element_) != std::string::npos;
    return fakecam::web::XmlReply(refused ? R"(<config status="failed" errorCode="536870947"/>)"
                                          : R"(<config status="success"/>)");
  }

 private:
  std::string element_;
};

TEST(MakerWriteVerdict, TvtNormalPictureNeedsEachOfItsThreeWrites) {
  for (const char* element : {"mirrorSwitch", "flipSwitch", "imageRotao"}) {
    SCOPED_TRACE(element);
    MakerFake fake(std::make_unique<RefusesOneImageSetting>(element));
    TVTCGI adapter;
    adapter.SetConnection("127.0.0.1", fake.Port(), kMakerUser, kMakerPassword);
    EXPECT_FALSE(adapter.SetImageOrientation(0));
    EXPECT_EQ(3u, fake.RequestsTo("POST /SetImageConfig/1").size()) << "every write is still sent";
  }
  MakerFake fake(std::make_unique<RefusesOneImageSetting>("none"));
  TVTCGI adapter;
  adapter.SetConnection("127.0.0.1", fake.Port(), kMakerUser, kMakerPassword);
  EXPECT_TRUE(adapter.SetImageOrientation(0));
}

TEST(MakerWriteVerdict, LilinWriteReadsTheReplysWord) {
  const std::vector<WriteCase<LilinCGI>> writes = {
      {"Settings", {}, "GET /set_sencode_info?stream1_etype=1", [](LilinCGI& a) {
         VendorVideoSettings s{};
         s.streamCount = 1;
         return a.SetVideoSetting(&s);
       }}};
  ExpectVerdicts(writes, {{"Ok", "OK\n", true},
                          {"Ng", "NG\n", false},
                          {"NgInLowerCaseAfterBlanks", " \r\nng", false},
                          {"NgWithAReason", "NG: stream1_fps", false},
                          {"AnotherWordBeginningWithNg", "NGINX", true},
                          {"Empty", "", true}});
}

TEST(MakerWriteVerdict, MilesightWritesReadTheReplysText) {
  const std::vector<WriteCase<MilesightCGI>> writes = {
      {"Settings",
       {},
       "GET /cgi-bin/operator/operator.cgi?action=set.video.general&media_profile_codec_0=0",
       [](MilesightCGI& a) {
         VendorVideoSettings s{};
         s.streamCount = 1;
         return a.SetVideoSetting(&s);
       }},
      {"Rotation",
       {},
       "GET /cgi-bin/operator/operator.cgi?action=set.camera.setting&imaging_settings_image_rotation=1",
       [](MilesightCGI& a) { return a.SetImageOrientation(2); }},
  };
  ExpectVerdicts(writes, {{"Ok", "OK\n", true},
                          {"Error", "Error: invalid parameter\n", false},
                          {"ErrorInLowerCase", "error", false},
                          {"AnotherWordBeginningWithError", "Errorless", true},
                          {"Empty", "", true}});
}

TEST(MakerWriteVerdict, RaySharpImageWriteReadsTheResult) {
  const std::vector<std::pair<std::string, std::string>> session = {
      {"POST /API/Web/Login", R"({"result":"success"})"},
      {"POST /API/Login/DeviceInfo/Get", R"({"result":"success"})"},
      {"POST /API/ChannelConfig/ImageControl/Get",
       R"({"result":"success","data":{"channel_info":{"CH1":{"mirror_mode":"Close","angle_rotation":"0"}}}})"},
  };
  const std::vector<WriteCase<RaySharpCGI>> writes = {
      {"Rotation", session, "POST /API/ChannelConfig/ImageControl/Set",
       [](RaySharpCGI& a) { return a.SetImageOrientation(2, 0); }},
      {"MirrorToggle", session, "POST /API/ChannelConfig/ImageControl/Set",
       [](RaySharpCGI& a) { return a.SetImageOrientation(4, 0); }},
  };
  ExpectVerdicts(writes, {{"Success", R"({"result":"success"})", true},
                          {"Failed", R"({"result":"failed","error_code":"invalid_param"})", false}});
}

}  // namespace
