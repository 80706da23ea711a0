/*
 * Runs the path from a device record to a protocol name. MakePTZInfoQuery supplies the record and
 * model, Parse adds the brand, and the acquirer it selects completes the query. The capability
 * query is separate from this path: one function pointer shared by the whole process, which can be
 * swapped while other threads use it.
 */
#include "ptz/PTZInfoParser.h"

#include <atomic>
#include <cstring>
#include <exception>

#include "ptz/PTZUngroup.h"
#include "ptz/Tarnovale2.h"
#include "ptz/Tarnovale4.h"
#include "ptz/Uniview.h"
#include "webapi/LapiDeviceRequest.h"
#include "webapi/UniviewAPI.h"

namespace {

constexpr int kTarnovale2 = 0, kTarnovale4 = 1, kUniview = 2, kUngrouped = 3;  // acquirer numbers

// The maker's own answer: LAPI command 46 on the camera's device address.
bool LapiPtzCapability(ONVIF_DEVICE_INDEX& record) {
  LapiRequest request;
  request.commandId = LAPI_CMD_GET_PTZ_CAPABILITY;
  InitLapiRequestFromDevice(request, &record);
  return ExecuteUniviewAPI(GetUniviewAPIMap(), &request);
}

// A function-local static is built on first use, so the query is ready even for calls made during
// static initialisation.
std::atomic<PTZInfoParser::PtzCapabilityQuery>& CapabilityQuery() {
  static std::atomic<PTZInfoParser::PtzCapabilityQuery> query{&LapiPtzCapability};
  return query;
}

}  // namespace

PTZInfoParser::PTZInfoParser() { RegisterAcquirers(); }

// Rebuilds both maps without taking parseMutex_, so it must not overlap a Parse.
void PTZInfoParser::RegisterAcquirers() {
  brands_ = {{"Tarnovale_2", kTarnovale2}, {"Tarnovale_4", kTarnovale4}, {"UNIVIEW", kUniview}};
  acquirers_.clear();
  acquirers_[kTarnovale2] = std::make_unique<Tarnovale2>();
  acquirers_[kTarnovale4] = std::make_unique<Tarnovale4>();
  acquirers_[kUniview] = std::make_unique<Uniview>();
  acquirers_[kUngrouped] = std::make_unique<PTZUngroup>();
}

bool PTZInfoParser::Parse(PTZInfoQuery* query) {
  try {
    if (query == nullptr || query->deviceRecord == nullptr) return false;
    std::lock_guard<std::mutex> lock(parseMutex_);
    std::string manufacturer;
    {
      // The context lock covers just the copy of the text and is released before the acquirer
      // runs.
      auto contextLock = onvif::LockContext(query->deviceRecord->context);
      manufacturer = query->deviceRecord->context.deviceInfo.manufacturer;
    }
    std::memset(query->brand, 0, sizeof query->brand);
    std::memcpy(query->brand, manufacturer.data(), std::min(manufacturer.size(), sizeof query->brand - 1));
    // Searches with the full text, not the brand field, which is cut at 99 characters. "UNIVIEW"
    // gives number 2, while "Uniview" is not in the map and gives 3.
    auto brand = brands_.find(manufacturer);
    const int number = brand == brands_.end() ? kUngrouped : brand->second;
    return acquirers_.at(number)->Acquire(query);
  } catch (const std::exception&) {
    return false;
  }
}

PTZInfoParser::PtzCapabilityQuery PTZInfoParser::SetPtzCapabilityQuery(PtzCapabilityQuery query) {
  return CapabilityQuery().exchange(query);
}

bool PTZInfoParser::AskPtzCapability(ONVIF_DEVICE_INDEX& record) {
  // Loading the pointer once means the null check and the call see the same function, even if
  // another thread replaces it in between.
  const PtzCapabilityQuery query = CapabilityQuery().load();
  return query != nullptr && query(record);
}

IPTZInfoParser& GetPTZInfoParser() {
  static PTZInfoParser parser;
  return parser;
}

// The query keeps a pointer to the record, so the record must outlive it.
PTZInfoQuery MakePTZInfoQuery(ONVIF_DEVICE_INDEX& record) {
  PTZInfoQuery query;
  query.deviceRecord = &record;
  std::string model;
  {
    auto lock = onvif::LockContext(record.context);
    model = record.context.deviceInfo.model;
  }
  std::memcpy(query.model, model.data(), std::min(model.size(), sizeof query.model - 1));
  return query;
}
