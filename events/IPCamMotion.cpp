#include "events/IPCamMotion.h"

IPCamMotion::IPCamMotion(IRTSPClient* client, IPCamCallback* relay, ONVIF_DEVICE_INDEX* record)
    : record_(record), relay_(relay), client_(client) {}

IPCamMotion::~IPCamMotion() = default;
