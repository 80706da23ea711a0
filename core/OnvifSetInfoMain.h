// One-off queries about a camera that is not connected: each builds its own device record,
// logs in once, answers and lets the record go.
#pragma once

#include <cstdint>

#include "core/DeviceRecord.h"
#include "core/host/HostRecords.h"

#pragma pack(push, 8)
constexpr int kProfileImageEntries = 10;  // room in the caller's ProfileImageInfo array

// Per-profile image information (608 bytes).
struct ProfileImageInfo {
  char token[64];              // 0
  int32_t width;               // 64
  int32_t height;              // 68
  char codec[32];              // 72: "JPEG", "MPEG4", "H264", "H265" or "UNKNOWN"
  char makerModel[64];         // 104
  uint8_t imaging[440];        // 168: imaging block
};
static_assert(sizeof(ProfileImageInfo) == 608);
static_assert(offsetof(ProfileImageInfo, imaging) == 168);

// Record of VistrelSetInfo 366 and ONVIFSetInfo 7.
struct ProfileImageQuery {
  uint8_t reserved0[8];        // 0
  const OneOffInfo* camera;    // 8
  ProfileImageInfo* entries;   // 16: room for 10
  int32_t request;             // 24: 0 means nothing is asked
  int32_t second;              // 28: not read
};
static_assert(offsetof(ProfileImageQuery, camera) == 8);
static_assert(offsetof(ProfileImageQuery, entries) == 16);
static_assert(offsetof(ProfileImageQuery, request) == 24);
static_assert(offsetof(ProfileImageQuery, second) == 28);
#pragma pack(pop)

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
  bool OnvifSetInfo_GetProfile(ONVIF_DEVICE_INDEX* record, int32_t capacity, int32_t stride, char* output, int32_t& count);
  bool OnvifSetInfo_GetProfile2(ONVIF_DEVICE_INDEX* record, int32_t capacity, int32_t stride, char* output, int32_t& count);
  bool GetImagingInfo(ONVIF_DEVICE_INDEX& record, uint8_t* block, int profileIndex);
};

OnvifSetInfoMain& GetOnvifSetInfoMain();
