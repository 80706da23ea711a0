/*
 * Plays a camera maker's web interface, where a POST to a command path gets an XML document back.
 * Serves tells whether a path names a known command; Handle checks method and login, splits the
 * path and lets Answer pick the work under the lock. The Get commands print the stream and image
 * settings that the Set commands change, and the cruise commands keep the number of the running
 * cruise. Streams, Illumination and RunningCruise show the same state to other code.
 */
#include "tools/camera-sim/fakecam/TvtWebInterface.h"

#include <pugixml.hpp>

#include <algorithm>
#include <sstream>

namespace fakecam {
namespace {

constexpr const char* kRealm = "TVT IPC";
constexpr const char* kDeclaration = R"(<?xml version="1.0" encoding="UTF-8"?>)";
// The namespace the camera's documents declare.
constexpr const char* kConfigOpen = R"(<config version="1.0" xmlns="http://www.ipc.com/ver10")";
// The camera's error codes: a value outside what it offers, and a body that is no XML.
constexpr const char* kInvalidValue = "536870947";
constexpr const char* kMalformedBody = "536870944";
constexpr int kChannels = 1;  // a camera of its own: channel 1
constexpr int kCruises = 4;   // cruises 1..4 are configured
constexpr int kMinGop = 1;    // GOP range the encoder takes
constexpr int kMaxGop = 250;
constexpr int kMinBitRate = 32;  // kbit/s range of the encoder
constexpr int kMaxBitRate = 16384;
constexpr const char* kQualities[] = {"highest", "higher", "medium", "lower", "lowest"};
constexpr int kRotations[] = {0, 90, 180, 270};
constexpr const char* kIlluminations[] = {"smart", "whiteLight", "irLight"};

// The commands the interface knows; the ones with a channel take it as "/<command>/<n>".
constexpr const char* kCommands[] = {"GetStreamCaps",  "GetVideoStreamConfig", "SetVideoStreamConfig",
                                     "GetImageConfig", "GetImageConfigEx",     "SetImageConfig",
                                     "PtzRunCruise",   "PtzStopCruise"};

// kConfigOpen stops before its tag is closed, so each user adds the status attribute and the
// closing itself. An empty error code leaves that attribute out.
std::string Status(const std::string& status, const std::string& errorCode = "") {
  std::string text = std::string(kDeclaration) + kConfigOpen + " status=\"" + status + "\"";
  if (!errorCode.empty()) text += " errorCode=\"" + errorCode + "\"";
  return text + "/>";
}

WebReply Refused() { return web::XmlReply(Status("failed", kInvalidValue)); }

std::string Lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
  return text;
}

bool IsNumber(const std::string& text) {
  return !text.empty() && std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isdigit(c); });
}

// "/Command" or "/Command/<n>": the command and the channel (0 without one, -1 for a bad one).
void SplitPath(const std::string& path, std::string& command, int& channel) {
  // The search starts behind the leading slash: "/GetImageConfig/1" has its second slash at 15,
  // which gives the command GetImageConfig and the channel text "1".
  const size_t slash = path.find('/', 1);
  command = path.substr(1, slash == std::string::npos ? std::string::npos : slash - 1);
  channel = 0;
  if (slash == std::string::npos) return;
  const std::string number = path.substr(slash + 1);
  // At most three digits keep std::stoi in range: "999" is taken, while "1000", "1/2" and the
  // empty text after a trailing slash give -1, which Answer turns into not found.
  channel = IsNumber(number) && number.size() < 4 ? std::stoi(number) : -1;
}

}  // namespace

// Entry i of the streams is bound by entry i of the capabilities, so both lists need the same
// length and order. The starting values respect their limits: 25 frames per second is the most
// that 1920x1080 allows here.
TvtWebInterface::TvtWebInterface()
    : caps_{{{"h264", "h264plus", "h265", "h265plus", "mjpeg"}, {{"1920x1080", 25}, {"1280x720", 30}}},
            {{"h264", "h265", "mjpeg"}, {{"704x480", 30}, {"640x360", 30}, {"352x240", 30}}}},
      streams_{{"h264", "1920x1080", 50, 25, "higher", 4096, "VBR"},
               {"h264", "704x480", 30, 15, "medium", 512, "CBR"}} {}

// The command name alone counts, in its exact case: "/GetImageConfig/9" is served and then gets
// not found from Answer.
bool TvtWebInterface::Serves(const std::string& path) const {
  std::string command;
  int channel = 0;
  SplitPath(path, command, channel);
  return std::find(std::begin(kCommands), std::end(kCommands), command) != std::end(kCommands);
}

WebReply TvtWebInterface::Handle(const WebRequest& request, const WebAccount& account) {
  if (request.method != "POST") return web::MethodNotAllowed("POST");
  if (!web::BasicAccepted(request, account)) return web::BasicChallenge(kRealm);
  std::string command;
  int channel = 0;
  SplitPath(request.Path(), command, channel);
  // Answer and the methods it calls take no lock themselves and rely on this one, held until the
  // reply is built, so the getters below cannot see a command half done.
  std::lock_guard lock(mutex_);
  return Answer(command, channel, request.body);
}

WebReply TvtWebInterface::Answer(const std::string& command, int channel, const std::string& body) {
  // Channel 0 means the path had none: "/GetImageConfig/1" and "/GetStreamCaps" pass,
  // "/GetImageConfig" and "/GetStreamCaps/1" do not.
  const bool takesChannel = command != "GetStreamCaps" && command != "PtzRunCruise" && command != "PtzStopCruise";
  if (takesChannel && (channel < 1 || channel > kChannels)) return web::NotFound();
  if (!takesChannel && channel != 0) return web::NotFound();
  if (command == "GetStreamCaps") return web::XmlReply(StreamCapsDocument());
  if (command == "GetVideoStreamConfig") return web::XmlReply(StreamConfigDocument());
  if (command == "SetVideoStreamConfig") return SetStreams(body);
  if (command == "GetImageConfig") return web::XmlReply(ImageDocument(false));
  if (command == "GetImageConfigEx") return web::XmlReply(ImageDocument(true));
  if (command == "SetImageConfig") return SetImage(body);
  // Takes whatever the tests above left over, so a command added to kCommands needs its own test
  // before this line.
  return Cruise(body, command == "PtzRunCruise");
}

std::string TvtWebInterface::StreamCapsDocument() const {
  std::ostringstream text;
  text << kDeclaration << kConfigOpen << " status=\"success\"><streamList type=\"list\" count=\"" << caps_.size()
       << "\">";
  for (size_t i = 0; i < caps_.size(); ++i) {
    text << "<item id=\"" << i + 1 << "\"><encodeTypeCaps type=\"list\">";
    for (const auto& codec : caps_[i].codecs) text << "<item>" << codec << "</item>";
    text << "</encodeTypeCaps><resolutionCaps type=\"list\">";
    for (const auto& size : caps_[i].sizes)
      text << "<item maxFrameRate=\"" << size.maxFrameRate << "\">" << size.text << "</item>";
    text << "</resolutionCaps></item>";
  }
  text << "</streamList></config>";
  return text.str();
}

std::string TvtWebInterface::StreamConfigDocument() const {
  std::ostringstream text;
  text << kDeclaration << kConfigOpen << " status=\"success\"><streams type=\"list\" count=\"" << streams_.size()
       << "\">";
  for (size_t i = 0; i < streams_.size(); ++i) {
    const Stream& s = streams_[i];
    // The values need no escaping because SetStreams lets through just the texts of its lists and
    // numbers in range. It reads these same element names back.
    text << "<stream id=\"" << i + 1 << "\"><name>" << (i == 0 ? "mainStream" : "subStream") << "</name><encodeType>"
         << s.encodeType << "</encodeType><resolution>" << s.resolution << "</resolution><GOP>" << s.gop
         << "</GOP><frameRate>" << s.frameRate << "</frameRate><quality>" << s.quality << "</quality><maxBitRate>"
         << s.maxBitRate << "</maxBitRate><bitRateType>" << s.bitRateType << "</bitRateType></stream>";
  }
  text << "</streams></config>";
  return text.str();
}

std::string TvtWebInterface::ImageDocument(bool extended) const {
  const auto flag = [](bool on) { return on ? "true" : "false"; };
  std::ostringstream text;
  text << kDeclaration << kConfigOpen << " status=\"success\"><image>"
       << "<mirrorSwitch type=\"boolean\" default=\"false\">" << flag(mirror_) << "</mirrorSwitch>"
       << "<flipSwitch type=\"boolean\" default=\"false\">" << flag(flip_) << "</flipSwitch>"
       << "<imageRotao type=\"imageRotaoMode\" default=\"0\">" << rotation_ << "</imageRotao>";
  // The plain document leaves the illumination out, though SetImageConfig can change it either
  // way.
  if (extended) text << "<illumination><illuminationMode>" << illumination_ << "</illuminationMode></illumination>";
  text << "</image></config>";
  return text.str();
}

WebReply TvtWebInterface::SetStreams(const std::string& body) {
  pugi::xml_document doc;
  if (!doc.load_string(body.c_str())) return web::XmlReply(Status("failed", kMalformedBody));
  const pugi::xml_node list = doc.child("config").child("streams");
  // Changes go into a copy that replaces the streams once all have passed, so a bad second stream
  // leaves the first as it was too.
  std::vector<Stream> next = streams_;
  size_t i = 0;
  // Streams are matched by their place in the list; the id attribute is not read. Nodes beyond the
  // last known stream are ignored.
  for (pugi::xml_node node = list.first_child(); node && i < next.size(); node = node.next_sibling(), ++i) {
    Stream& s = next[i];
    const StreamCaps& caps = caps_[i];
    if (const auto e = node.child("encodeType")) s.encodeType = Lower(e.text().get());
    if (const auto e = node.child("resolution")) s.resolution = e.text().get();
    // An element left out keeps the current value. An empty one becomes -1 and pugixml reads "abc"
    // as 0; both lie below the lower limits and are refused.
    if (const auto e = node.child("GOP")) s.gop = e.text().as_int(-1);
    if (const auto e = node.child("frameRate")) s.frameRate = e.text().as_int(-1);
    if (const auto e = node.child("quality")) s.quality = Lower(e.text().get());
    if (const auto e = node.child("maxBitRate")) s.maxBitRate = e.text().as_int(-1);
    if (const auto e = node.child("bitRateType")) s.bitRateType = e.text().get();
    const auto size =
        std::find_if(caps.sizes.begin(), caps.sizes.end(), [&](const Size& z) { return z.text == s.resolution; });
    // The frame rate limit depends on the new resolution, so the check waits until all elements
    // are read: on the first stream 30 is refused at 1920x1080 but taken with 1280x720. The test
    // for the end of the list must stand before size is dereferenced.
    const bool valid = std::find(caps.codecs.begin(), caps.codecs.end(), s.encodeType) != caps.codecs.end() &&
                       size != caps.sizes.end() && s.frameRate >= 1 && s.frameRate <= size->maxFrameRate &&
                       s.gop >= kMinGop && s.gop <= kMaxGop && s.maxBitRate >= kMinBitRate &&
                       s.maxBitRate <= kMaxBitRate &&
                       std::find(std::begin(kQualities), std::end(kQualities), s.quality) != std::end(kQualities) &&
                       (Lower(s.bitRateType) == "vbr" || Lower(s.bitRateType) == "cbr");
    if (!valid) return Refused();
  }
  streams_ = next;
  return web::XmlReply(Status("success"));
}

WebReply TvtWebInterface::SetImage(const std::string& body) {
  pugi::xml_document doc;
  if (!doc.load_string(body.c_str())) return web::XmlReply(Status("failed", kMalformedBody));
  const pugi::xml_node image = doc.child("config").child("image");
  if (!image) return Refused();
  // Elements with other names are passed over, and settings the document leaves out keep their
  // values.
  for (pugi::xml_node node : image.children()) {
    const std::string name = node.name(), value = node.text().get();
    if ((name == "mirrorSwitch" || name == "flipSwitch") && value != "true" && value != "false") return Refused();
    if (name == "mirrorSwitch") mirror_ = value == "true";
    if (name == "flipSwitch") flip_ = value == "true";
    if (name == "imageRotao") {
      const int angle = node.text().as_int(-1);
      if (std::find(std::begin(kRotations), std::end(kRotations), angle) == std::end(kRotations)) return Refused();
      rotation_ = angle;
    }
    if (name == "illumination") {
      // Without an illuminationMode child the text is empty, which matches no known mode and is
      // refused.
      const std::string mode = node.child("illuminationMode").text().get();
      if (std::find(std::begin(kIlluminations), std::end(kIlluminations), mode) == std::end(kIlluminations))
        return Refused();
      illumination_ = mode;
    }
  }
  return web::XmlReply(Status("success"));
}

WebReply TvtWebInterface::Cruise(const std::string& body, bool start) {
  pugi::xml_document doc;
  if (!doc.load_string(body.c_str())) return web::XmlReply(Status("failed", kMalformedBody));
  const int id = doc.child("cruiseInfo").child("id").text().as_int(0);
  // A stop must name the running cruise, while a start replaces whichever one runs: after a start
  // of 2, stopping 3 is refused and stopping 2 sets the number back to 0. With nothing running
  // every stop is refused, since valid ids begin at 1. A missing id reads as 0 and is refused too.
  if (id < 1 || id > kCruises || (!start && runningCruise_ != id)) return Refused();
  runningCruise_ = start ? id : 0;
  return web::XmlReply(Status("success"));
}

// Hands out a copy made under the lock, so the caller can keep it while later requests change the
// streams.
std::vector<TvtWebInterface::Stream> TvtWebInterface::Streams() const {
  std::lock_guard lock(mutex_);
  return streams_;
}

std::string TvtWebInterface::Illumination() const {
  std::lock_guard lock(mutex_);
  return illumination_;
}

int TvtWebInterface::RunningCruise() const {
  std::lock_guard lock(mutex_);
  return runningCruise_;
}

}  // namespace fakecam
