#include "events/IPCamIOCtrl.h"

IPCamIOCtrl::IPCamIOCtrl(IRTSPClient* client, IPCamCallback* relay, ONVIF_DEVICE_INDEX* record)
    : record_(record), relay_(relay), client_(client) {}

IPCamIOCtrl::~IPCamIOCtrl() = default;
