#pragma once
// The LAPI HTTP client and the LAPI reply parsers and body builders. One process-wide handler serves
// every LAPI command; its only mutable member is the Digest counter, an atomic shared by all threads.

#include <atomic>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>

#include <json/value.h>

#include "webapi/HttpSettings.h"
#include "webapi/LapiRecords.h"
#include "webapi/LapiRequest.h"

// Verb numbers of a request (the ones the LAPI uses).
enum LapiVerb : std::int32_t {
  kLapiPost = 0,
  kLapiGet = 1,
  kLapiPut = 3,
};

class UniviewHttpHandler {
 public:
  // Where the Basic request's three diagnostic lines go (the plug-in's switchable logger); level 3.
  using LogSink = void (*)(int level, const char* text);

  explicit UniviewHttpHandler(webapi::HttpSettings settings = {});
  UniviewHttpHandler(const UniviewHttpHandler&) = delete;
  UniviewHttpHandler& operator=(const UniviewHttpHandler&) = delete;

  // Sends without credentials and answers one 401 with Digest on a fresh connection; true only when
  // the final status is 200, the reply body then in request.response. Never throws.
  bool SendHttpRequestUseDigest(std::int32_t verb, const std::string& url, LapiRequest& request) noexcept;
  // Sends without credentials and answers a 401 that offers Basic with Basic authorization (also with
  // an empty password); same result. Never throws.
  bool SendHttpRequestUseBasic(std::int32_t verb, const std::string& url, LapiRequest& request) noexcept;
  // The whole Authorization line answering challenge for uri; takes the next count of the counter.
  std::string BuildDigestAuthorization(std::string_view challenge, std::string_view uri, std::int32_t verb,
                                       const LapiRequest& request);
  // The nonce count of the next Digest answer.
  std::int32_t DigestCounter() const noexcept { return counter_.load(); }

  // Installs the sink of the Basic request's lines (none: they are not written).
  static void SetLogSink(LogSink sink);

  // ---- replies and bodies (each reads request.response and never throws) ----
  // 40 to 45: sets the recorded-patrol flag of every listed ID from 0 to 255.
  bool ParseRecordedPatrolInfos(LapiRequest& request);
  // 46: true when the camera reports both PTZ and recorded patrols.
  bool checkUniviewHavePTZ(LapiRequest& request);
  // 47, 48: writes the fixed auto-tracking body unless an AI function is still being set.
  bool SetAutoTrackingBody(LapiRequest& request, bool enable);
  // 60: the rotation into request.result.
  bool getUniviewImageRotation(LapiRequest& request);
  // 54 to 59: the Data object with the new rotation into the body.
  bool SetImageRotationBody(LapiRequest& request, std::int32_t rotation);
  // 64: the Data object with stream request.number enabled into document.
  bool SetStreamEnabledBody(LapiRequest& request, std::string& document);
  // 62: Data.StreamCapabilityNum into request.result.
  bool ParseStreamCapabilityNum(LapiRequest& request);
  // 63, 65: appends the camera's video modes to request.videoModes.
  bool ParseVideoModes(LapiRequest& request);
  // 61: the bit-rate type of stream request.number into request.result (0 CBR, 1 VBR, 2 smart).
  bool ParseBitRateType(LapiRequest& request);
  // 50 to 53: the Data object with the bit-rate type and smart mode of stream request.number.
  bool SetBitRateTypeBody(LapiRequest& request, const std::string& bitRateType, const std::string& smartMode);
  // 65: the first video mode that fits the wanted size, as a Mode document, into the body.
  bool SetCaptureModeBody(LapiRequest& request, std::uint32_t width, std::uint32_t height);
  // 404, 405: true when the reply is a readable document.
  bool getNetworkInterfaces(LapiRequest& request);
  // The parsed reply with its status stored into status (see the command set); null when no JSON.
  Json::Value ParseResponseStatus(LapiRequest& request, LapiStatusRecord* status);
  // 410: the stream list into list.
  bool ParseVideoStreamInfos(LapiRequest& request, LapiStreamInfoList* list);
  // 412: the capabilities into record.
  bool ParseVideoCapabilities(LapiRequest& request, LapiVideoCapabilityRecord* record);

 private:
  bool Send(std::int32_t verb, const std::string& url, LapiRequest& request, bool digest);
  static bool WriteBody(LapiRequest& request, std::string_view text);

  std::atomic<std::int32_t> counter_{1};
  std::map<std::int32_t, std::string> verbNames_;
  webapi::HttpSettings settings_;
};

// The process-wide handler, built on first use and kept until unload.
UniviewHttpHandler& GetUniviewHttpHandler();
