// One-off queries about a camera that is not connected: each builds its own device record,
// logs in once, answers and lets the record go.
#pragma once

#include <cstdint>

#include "core/DeviceRecord.h"
#include "core/host/HostRecords.h"

class OnvifSetInfoMain {
 public:
  int32_t EnableSubStream(const OneOffInfo& camera, int32_t value);
  int32_t GetModelName(int32_t a, int32_t b, void* output, const OneOffInfo* camera);
  int32_t OnvifGetProfileName(int32_t capacity, int32_t stride, void* output, const OneOffInfo* camera);
  int32_t GetProfileSpecificName(int32_t capacity, int32_t stride, void* output, const OneOffInfo* camera);
  int32_t GetVideoSourceNum(const OneOffInfo* camera);
  int32_t GetProfileImageInfo(int32_t a, int32_t b, void* output, const OneOffInfo* camera);
  int32_t GetProfileAndImage(ProfileImageQuery& query);
  static const char* GetCodecName(int encoding);

 private:
  // Profile names into slots of stride bytes; false when the profile list cannot be read.
  bool OnvifSetInfo_GetProfile(ONVIF_DEVICE_INDEX* record, int32_t capacity, int32_t stride, char* output,
                               int32_t& count);
  bool OnvifSetInfo_GetProfile2(ONVIF_DEVICE_INDEX* record, int32_t capacity, int32_t stride, char* output,
                                int32_t& count);
  bool GetImagingInfo(ONVIF_DEVICE_INDEX& record, ImagingBlock& block, int profileIndex);
};

OnvifSetInfoMain& GetOnvifSetInfoMain();
