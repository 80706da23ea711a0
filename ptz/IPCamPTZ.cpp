#include "ptz/IPCamPTZ.h"

IPCamPTZ::IPCamPTZ(IRTSPClient* client, IPCamCallback* relay, ONVIF_DEVICE_INDEX* record)
    : record_(record), relay_(relay), client_(client) {}

IPCamPTZ::~IPCamPTZ() = default;
