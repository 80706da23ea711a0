// bench/events: what one notification costs and how late it reaches the host.
//  1. A PullMessages reply of 100 notifications (the fake camera's shapes, every topic of the
//     registry) parsed and dispatched to a host callback (JSON report included), in microseconds of
//     the thread's CPU time per notification, against a libxml2 parse of the same reply in the same
//     binary; the median of several measurements, as the machine may be shared.
//  2. The latency from the camera raising a notification to the host callback receiving its record,
//     through a real subscription and a held PullMessages, against one pull round trip.
// Prints "bench <name> ours=<value> peer=<value> ratio=<ours/peer>" lines (lower is better).
#include <libxml/parser.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <pugixml.hpp>

#include "bench/BenchFigures.h"
#include "core/DeviceRecord.h"
#include "core/host/EventPackets.h"
#include "events/EventReporter.h"
#include "events/PullMessageRequest.h"
#include "events/PullMsgCtrl.h"
#include "events/TopicRegistry.h"
#include "onvifclient/ReplyParsers.h"
#include "platform/DebugOutput.h"
#include "platform/Event.h"
#include "tools/camera-sim/fakecam/FakeCamera.h"

namespace {

constexpr int kNotificationsPerReply = 100;              // one full reply of a busy camera
constexpr int kDefaultParseRounds = 200;                 // replies parsed per measurement
constexpr int kDefaultRepeats = 7;                       // measurements; the median counts (others share the machine)
constexpr int kLatencySamples = 20;                      // notifications raised one at a time
constexpr auto kLatencyWait = std::chrono::seconds(5);   // a record that takes longer counts as lost
constexpr auto kSettle = std::chrono::milliseconds(50);  // lets the loop re-arm its held pull

const char* const kTopics[] = {"tns1:Device/Trigger/DigitalInput",
                               "tns1:Device/Trigger/Relay",
                               "tns1:RuleEngine/CellMotionDetector/Motion",
                               "tns1:RuleEngine/LineDetector/Crossed",
                               "tns1:RuleEngine/FieldDetector/ObjectsInside",
                               "tns1:UserAlarm/IVA/CareArticle",
                               "tns1:UserAlarm/IVA/RemainArticle",
                               "tns1:VideoSource/ImageTooBlurry/AnalyticsService",
                               "tns1:VideoSource/GlobalSceneChange/AnalyticsService",
                               "tns1:RuleEngine/CountAggregation/Counter",
                               "tns1:RuleEngine/TamperDetector/Tamper",
                               "tns1:VideoSource/GlobalSceneChange/ImagingService",
                               "tns1:UserAlarm/IVA/HumanShapeDetect"};

std::string ReplyText() {
  std::string body;
  for (int i = 0; i < kNotificationsPerReply; ++i) {
    const char* topic = kTopics[i % (sizeof kTopics / sizeof kTopics[0])];
    body +=
        "<wsnt:NotificationMessage><wsnt:SubscriptionReference><wsa:Address>http://127.0.0.1:8080/onvif/"
        "events_service/sub/1</wsa:Address></wsnt:SubscriptionReference><wsnt:Topic Dialect=\"http://"
        "www.onvif.org/ver10/tev/topicExpression/ConcreteSet\">" +
        std::string(topic) +
        "</wsnt:Topic><wsnt:ProducerReference><wsa:Address>http://127.0.0.1:8080/onvif/events_service"
        "</wsa:Address></wsnt:ProducerReference><wsnt:Message><tt:Message UtcTime=\"2026-12-26T04:03:09Z\" "
        "PropertyOperation=\"Changed\"><tt:Source><tt:SimpleItem Name=\"InputToken\" Value=\"digitalinputtoken00" +
        std::to_string(i % 8 + 1) +
        "\"/></tt:Source><tt:Data><tt:SimpleItem Name=\"State\" Value=\"true\"/></tt:Data></tt:Message>"
        "</wsnt:Message></wsnt:NotificationMessage>";
  }
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><env:Envelope xmlns:env=\"http://www.w3.org/2003/05/"
         "soap-envelope\" xmlns:tev=\"http://www.onvif.org/ver10/events/wsdl\" xmlns:wsnt=\"http://"
         "docs.oasis-open.org/wsn/b-2\" xmlns:wsa=\"http://www.w3.org/2005/08/addressing\" xmlns:tt=\"http://"
         "www.onvif.org/ver10/schema\" xmlns:tns1=\"http://www.onvif.org/ver10/topics\"><env:Body>"
         "<tev:PullMessagesResponse><tev:CurrentTime>2026-12-26T04:03:09Z</tev:CurrentTime><tev:TerminationTime>"
         "2026-12-26T04:04:09Z</tev:TerminationTime>" +
         body + "</tev:PullMessagesResponse></env:Body></env:Envelope>";
}

// Host callback that only counts, as a host that copies and queues would.
class CountingHost final : public CVistrelObjectCallback {
 public:
  void EventCallback(tagVR_STA_CALLBACK_INFO* event, int64_t) override {
    std::lock_guard lock(mutex_);
    ++events_;
    if (event->eventType == EVENT_TYPE_IO) {
      ++records_;
      lastRecord_ = std::chrono::steady_clock::now();
      changed_.notify_all();
    }
  }
  // Waits for the record count to exceed seen; the arrival time of that record.
  bool WaitRecord(size_t seen, std::chrono::steady_clock::time_point& at) {
    std::unique_lock lock(mutex_);
    if (!changed_.wait_for(lock, kLatencyWait, [&] { return records_ > seen; })) return false;
    at = lastRecord_;
    return true;
  }
  size_t Records() {
    std::lock_guard lock(mutex_);
    return records_;
  }
  size_t Events() {
    std::lock_guard lock(mutex_);
    return events_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  size_t events_ = 0;
  size_t records_ = 0;
  std::chrono::steady_clock::time_point lastRecord_;
};

pugi::xml_node ResponseElement(const pugi::xml_document& doc) {
  return doc.first_element_by_path("env:Envelope/env:Body/tev:PullMessagesResponse");
}

// CPU time of the calling thread: what the work costs, whatever else runs on the machine.
struct ThreadCpuClock {
  using duration = std::chrono::nanoseconds;
  static duration now() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return std::chrono::seconds(ts.tv_sec) + std::chrono::nanoseconds(ts.tv_nsec);
  }
};

struct Phases {
  double ours, parse, report, dispatch, libxml2;  // microseconds per notification
};

double MicrosPerNotification(ThreadCpuClock::duration elapsed, int rounds) {
  return std::chrono::duration<double, std::micro>(elapsed).count() / (rounds * kNotificationsPerReply);
}

Phases ParseAndDispatchOnce(const std::string& text, int rounds) {
  ONVIF_DEVICE_INDEX record;
  record.context.deviceInfo.manufacturer = "FakeCam";
  record.context.deviceInfo.model = "FC-200";
  CountingHost host;
  PullMessageRequest request;
  request.record = &record;
  request.relay = &host;
  const TopicRegistry& registry = GetTopicRegistry();

  ThreadCpuClock::duration parse{}, report{}, dispatch{};
  for (int round = 0; round < rounds; ++round) {
    const auto t0 = ThreadCpuClock::now();
    pugi::xml_document doc;
    doc.load_buffer(text.data(), text.size());
    onvif::PullMessagesResponse response;
    onvif::parse::PullMessagesReply(ResponseElement(doc), response);
    const auto t1 = ThreadCpuClock::now();
    EventReporter reporter([&](tagVR_STA_CALLBACK_INFO* info) { host.EventCallback(info, 0); });
    reporter.Report(response, request);
    const auto t2 = ThreadCpuClock::now();
    for (const auto& message : response.messages) {
      request.currentTime = static_cast<int32_t>(response.currentTime);
      request.message = &message;
      DispatchTopic(registry, &request);
    }
    const auto t3 = ThreadCpuClock::now();
    parse += t1 - t0;
    report += t2 - t1;
    dispatch += t3 - t2;
  }
  const auto ours = parse + report + dispatch;

  const auto libxmlStart = ThreadCpuClock::now();
  for (int round = 0; round < rounds; ++round) {
    xmlDocPtr doc = xmlReadMemory(text.data(), static_cast<int>(text.size()), "reply.xml", nullptr, XML_PARSE_NONET);
    xmlFreeDoc(doc);
  }
  const auto libxml = ThreadCpuClock::now() - libxmlStart;
  return {MicrosPerNotification(ours, rounds), MicrosPerNotification(parse, rounds),
          MicrosPerNotification(report, rounds), MicrosPerNotification(dispatch, rounds),
          MicrosPerNotification(libxml, rounds)};
}

void ParseAndDispatch(const std::string& text, int rounds, int repeats) {
  std::vector<double> ours, parse, report, dispatch, libxml2;
  for (int i = 0; i < repeats; ++i) {
    const Phases p = ParseAndDispatchOnce(text, rounds);
    ours.push_back(p.ours);
    parse.push_back(p.parse);
    report.push_back(p.report);
    dispatch.push_back(p.dispatch);
    libxml2.push_back(p.libxml2);
  }
  // us of CPU per notification: parse, JSON report and dispatch (ours) against a libxml2 parse alone.
  PrintFigure("events-cpu-us-per-notification", Median(ours), Median(libxml2));
  Note(
      "events: %d notifications x %d rounds x %d repeats; median us per notification: parse %.3f, "
      "JSON report %.3f, dispatch %.3f\n",
      kNotificationsPerReply, rounds, repeats, Median(parse), Median(report), Median(dispatch));
}

void Latency() {
  fakecam::Options options;
  options.password = "bench-pw";
  options.auth = fakecam::AuthMode::Any;
  fakecam::FakeCamera camera(options);
  if (!camera.Start()) {
    std::fprintf(stderr, "events: the fake camera did not start; no latency figure\n");
    return;
  }
  ONVIF_DEVICE_INDEX record;
  onvif::SetDeviceServiceAddress(record.context, "127.0.0.1", camera.OnvifPort(), "admin", options.password);
  CountingHost host;
  platform::ManualResetEvent stop(false), ended(false);
  PullMessageRequest request;
  request.record = &record;
  request.relay = &host;
  request.stopEvent = &stop;
  request.endedEvent = &ended;
  PullMsgCtrl ctrl;
  std::thread loop([&] { ctrl.Pull(&request); });
  camera.WaitForRequests("PullMessages", 1, kLatencyWait);

  fakecam::Notification n;
  n.topic = "tns1:Device/Trigger/DigitalInput";
  n.source = {{"InputToken", "1"}};
  n.data = {{"LogicalState", "true"}};
  std::vector<double> samples;
  const auto pullStart = std::chrono::steady_clock::now();
  for (int i = 0; i < kLatencySamples; ++i) {
    std::this_thread::sleep_for(kSettle);
    const size_t seen = host.Records();
    const auto raised = std::chrono::steady_clock::now();
    camera.Notify(n);
    std::chrono::steady_clock::time_point arrived;
    if (!host.WaitRecord(seen, arrived)) break;
    samples.push_back(std::chrono::duration<double, std::milli>(arrived - raised).count());
  }
  const double wall = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - pullStart).count();
  const size_t pulls = camera.RequestsFor("PullMessages").size();
  stop.Set();
  onvif::CancelPendingRequests(record.context);
  loop.join();
  if (samples.empty()) {
    std::fprintf(stderr, "events: no notification reached the host; no latency figure\n");
    return;
  }
  // ms from the camera raising a notification to the host's record, against one pull round trip.
  PrintFigure("events-latency-ms", Median(samples), pulls > 0 ? wall / static_cast<double>(pulls) : 0.0);
  Note("events: %zu notifications, worst latency %.3f ms\n", samples.size(),
       *std::max_element(samples.begin(), samples.end()));
}

}  // namespace

int main(int argc, char** argv) {
  int rounds = kDefaultParseRounds;
  int repeats = kDefaultRepeats;
  bool latency = true;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--rounds" && i + 1 < argc) {
      rounds = std::max(1, std::atoi(argv[++i]));
    } else if (arg == "--repeats" && i + 1 < argc) {
      repeats = std::max(1, std::atoi(argv[++i]));
    } else if (arg == "--no-latency") {
      latency = false;  // the parse alone, as under an instruction counter
    } else if (arg == "--verbose" && i + 1 < argc) {
      SetVerbose(std::atoi(argv[++i]) != 0);
    } else {
      std::fprintf(stderr, "usage: events-bench [--rounds N] [--repeats R] [--no-latency] [--verbose 1]\n");
      return 2;
    }
  }
  platform::SetDebugSink([](std::string_view) {});  // measure the work, not the terminal
  xmlInitParser();
  ParseAndDispatch(ReplyText(), rounds, repeats);
  if (latency) Latency();
  xmlCleanupParser();
  return 0;
}
