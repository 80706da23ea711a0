/*
 * Maps the topic text of a notification to the object that handles it. The constructor fills the
 * map once from a static table. DispatchTopic then asks KeyFor for a key contained in the topic,
 * Find for the object under that key, and runs Handle on the request. The pull threads share these
 * objects, so state kept in one of them would be shared between cameras.
 */
#include "events/TopicRegistry.h"

#include <functional>

#include "core/host/EventPackets.h"
#include "events/IO_Input.h"
#include "events/IO_Output.h"
#include "events/Motion.h"
#include "events/PullMessageRequest.h"
#include "events/PullMessageTopicBase.h"
#include "events/Unrecognized.h"

namespace {

// KeyFor returns references, so these two fallback results must be strings that outlive the call.
const std::string kMotionKey = "Motion";
const std::string kUnrecognizedKey = "Unrecognized";

// One registry entry: the key and how its object is made.
struct TopicEntry {
  const char* key;
  std::function<std::unique_ptr<ITopic>()> make;
};

template <class T>
std::function<std::unique_ptr<ITopic>()> Make() {
  return [] { return std::make_unique<T>(); };
}
// The code is captured by value, so the maker stays usable after this function has returned.
std::function<std::unique_ptr<ITopic>()> Analytics(int32_t code) {
  return [code] { return std::make_unique<VAOnvifBase>(code); };
}

// Every key gets an object of its own; the map orders them byte by byte.
const std::vector<TopicEntry>& Entries() {
  static const std::vector<TopicEntry> entries = {
      {"AlarmIn", Make<IO_Input>()},
      {"Alarmin", Make<IO_Input>()},
      {"DigitalInput", Make<IO_Input>()},
      {"Motion", Make<Motion>()},
      {"MotionAlarm", Make<Motion>()},
      {"Relay", Make<IO_Output>()},
      {"Unrecognized", Make<Unrecognized>()},
      {"alarmout", Make<IO_Output>()},
      {"digitalinput", Make<IO_Input>()},
      {"io/port", Make<IO_Input>()},
      {"relay", Make<IO_Output>()},
      {"relaytoken", Make<IO_Output>()},
      {"tns1:RuleEngine/CountAggregation/Counter", Analytics(EVENT_TYPE_VA_PEOPLE_COUNT)},  // VA_PeopleCount
      {"tns1:RuleEngine/FieldDetector/ObjectsInside", Analytics(EVENT_TYPE_VA_INTRUSION)},  // VA_Intrusion
      {"tns1:RuleEngine/LineDetector/Crossed", Analytics(EVENT_TYPE_VA_CROSS_LINE)},        // VA_CrossLine
      {"tns1:RuleEngine/TamperDetector/Tamper", Analytics(EVENT_TYPE_VA_TAMPER)},           // VA_TamperDetect
      {"tns1:UserAlarm/IVA/CareArticle", Analytics(EVENT_TYPE_VA_OBJECT_REMOVE)},           // VA_ObjectRemove
      {"tns1:UserAlarm/IVA/HumanShapeDetect", Analytics(EVENT_TYPE_VA_HUMAN_SHAPE)},        // VA_HumanShapeDetect
      {"tns1:UserAlarm/IVA/RemainArticle", Analytics(EVENT_TYPE_VA_OBJECT_LEFT)},           // VA_ObjectLeft
      {"tns1:VideoSource/GlobalSceneChange/AnalyticsService",
       Analytics(EVENT_TYPE_VA_SCENE_CHANGE)},  // VA_GlobalSceneChange
      {"tns1:VideoSource/GlobalSceneChange/ImagingService",
       Analytics(EVENT_TYPE_VA_TAMPER_SCENE_CHANGE)},                                          // VA_TamperSceneChange
      {"tns1:VideoSource/ImageTooBlurry/AnalyticsService", Analytics(EVENT_TYPE_VA_DEFOCUS)},  // VA_ObjectDefocus
  };
  return entries;
}

}  // namespace

TopicRegistry::TopicRegistry() {
  // emplace keeps the first object if a key is listed twice, so a repeated entry would be dropped
  // silently.
  for (const TopicEntry& entry : Entries()) topics_.emplace(entry.key, entry.make());
}

ITopic* TopicRegistry::Find(const std::string& key) const {
  auto it = topics_.find(key);
  return it == topics_.end() ? nullptr : it->second.get();
}

const std::string& TopicRegistry::KeyFor(const std::string& topic) const {
  // "MotionDetected" contains "Motion" too, so one test serves both spellings.
  if (topic.find(kMotionKey) != std::string::npos) return kMotionKey;
  // Matching is case-sensitive, and uppercase sorts before lowercase: a topic containing both
  // "digitalinput" and "Relay" gets "Relay". The returned key lives in the map, as long as the
  // registry does.
  for (const auto& [key, object] : topics_)
    if (topic.find(key) != std::string::npos) return key;
  return kUnrecognizedKey;
}

const TopicRegistry& GetTopicRegistry() {
  // A function-local static is built once even when several threads make the first call together.
  static const TopicRegistry registry;
  return registry;
}

bool DispatchTopic(const TopicRegistry& registry, PullMessageRequest* request) {
  if (request == nullptr || request->message == nullptr) return false;
  ITopic* topic = registry.Find(registry.KeyFor(request->message->topic));
  // The result is Handle's own, so false can mean either no object or a failed handling.
  return topic != nullptr && topic->Handle(request);
}
