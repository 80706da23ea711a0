// The process-wide map from topic key to topic object, and the dispatch of one notification.
#pragma once

#include <map>
#include <memory>
#include <string>

#include "events/ITopic.h"

struct PullMessageRequest;

class TopicRegistry {
 public:
  // The 22 keys and their objects; read-only once built.
  TopicRegistry();
  // The object under a key, or null.
  ITopic* Find(const std::string& key) const;
  // The key whose object handles a topic text: "Motion" for any motion topic, else the first key
  // (map order) contained in the text, else "Unrecognized".
  const std::string& KeyFor(const std::string& topic) const;
  const std::map<std::string, std::unique_ptr<ITopic>>& Topics() const { return topics_; }

 private:
  std::map<std::string, std::unique_ptr<ITopic>> topics_;
};

// The registry every camera's pull thread uses, built on first use.
const TopicRegistry& GetTopicRegistry();

// Finds the topic object for the request's message and returns the result of its Handle.
bool DispatchTopic(const TopicRegistry& registry, PullMessageRequest* request);
