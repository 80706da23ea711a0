// The stream capability text: key=value lines, each ended by a line feed, naming streams, codecs,
// resolutions, frame rates, GOP, rate control and bitrate ranges. The camera makers' adapters
// write the same grammar from their own interfaces.
#pragma once

#include <string>

#include "core/DeviceRecord.h"
#include "core/host/VideoRecords.h"
#include "video/VideoEncoderConfig.h"

// The text for an ONVIF camera from its encoder configuration and, when given, its options.
std::string WriteCapabilityText(const IVideoEncoderConfig& config, const IVideoEncoderConfigOptions* options);

// Builds the text from the camera's media2 encoder configurations and options and copies it, with
// its ending zero, into the buffer record when it fits; the needed size is written in every case
// the text was built. Media1-only cameras get no text (false).
bool BuildOnvifCapabilityText(ONVIF_DEVICE_INDEX& record, ProfileInfoBuffer* buffer);
