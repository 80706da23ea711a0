#include "audio/IPCamAudio.h"

IPCamAudio::IPCamAudio(IRTSPClient* client, IPCamCallback* relay, ONVIF_DEVICE_INDEX* record)
    : record_(record), relay_(relay), client_(client) {}

IPCamAudio::~IPCamAudio() = default;
