#include "core/IPCamConnection.h"

#include <cstring>

#include "core/host/CommandIds.h"
#include "platform/DebugOutput.h"

IPCamConnection::IPCamConnection(IRTSPClient* client, IPCamCallback* relay, ONVIF_DEVICE_INDEX* record)
    : record_(record), relay_(relay), client_(client) {}

IPCamConnection::~IPCamConnection() = default;

bool IPCamConnection::Extend(int32_t command, void* argument, int64_t) {
  if (command == CMD_VS_ENABLE_ONVIF_EVENT2) {
    if (argument == nullptr) return false;
    uint32_t enable = 0;
    std::memcpy(&enable, static_cast<const uint8_t*>(argument) + 4, sizeof enable);
    platform::DebugPrintf("[ONVIF_64] IPCamConnection: CMD_VS_ENABLE_ONVIF_EVENT2 token=%s, enable=%u\n",
                          record_->profileToken.c_str(), enable);
    // The event pull thread is not part of this build: a start reports that nothing started.
    return enable == 0;
  }
  return true;
}
