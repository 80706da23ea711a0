// The fish-eye lens record: the relay keeps what the stream sends on the stream's thread while the
// host asks the video object for it on its own thread (run under ThreadSanitizer as well).
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <thread>

#include "core/DeviceRecord.h"
#include "core/IPCamCallback.h"
#include "core/host/CommandIds.h"
#include "core/host/HostInterfaces.h"
#include "core/host/IRTSPClient.h"
#include "core/host/VideoRecords.h"
#include "video/IPCamVideo.h"

namespace {

constexpr int kRecords = 2000;  // records the stream sends while the host keeps asking

// Host side that reads every fish-eye record it is handed, as a host copies it.
class ReadingHost : public CVistrelObjectCallback {
 public:
  void VideoRawCallback(VideoFrameInfo*, int64_t) override {}
  void EventCallback(tagVR_STA_CALLBACK_INFO* event, int64_t) override {
    if (event->eventType != EVENT_TYPE_FISHEYE_INFO || event->dataLength != sizeof(FishEyeLens)) return;
    FishEyeLens lens;
    std::memcpy(&lens, event->data, sizeof lens);
    if (lens.width != lens.radius) torn = true;
  }
  void Extend(uint32_t, void*, int64_t) override {}
  std::atomic<bool> torn{false};
};

// A record whose fields all hold one number, so a read that mixes two records shows.
FishEyeLens Lens(int32_t n) {
  FishEyeLens lens{};
  lens.width = lens.height = lens.centerX = lens.centerY = lens.radius = n;
  return lens;
}

TEST(FishEyeRecord, StreamWritesWhileTheHostReadsGiveWholeRecords) {
  ONVIF_DEVICE_INDEX record;
  record.context.deviceInfo.manufacturer = "tarnovale_2";  // the brand whose lens record comes with the stream
  record.metadataGate = 1;
  IPCamCallback relay(nullptr, &record);
  ReadingHost host;
  relay.Extend(EXTEND_SET_HOST_CALLBACK, &host, 0);
  IPCamVideo video(nullptr, &relay, &record);

  std::atomic<bool> done{false};
  std::thread stream([&] {
    for (int32_t n = 1; n <= kRecords; ++n) {
      FishEyeLens lens = Lens(n);
      relay.Extend(RTSP_EXTEND_FISHEYE_INFO, &lens, 0);
    }
    done = true;
  });
  bool torn = false;
  while (!done) {
    FishEyeInfo result{};
    if (!video.GetFishEyeSetting(FishEyeQuery{}, result)) continue;
    FishEyeLens lens;
    std::memcpy(&lens, &result, sizeof lens);
    torn = torn || lens.width != lens.radius || lens.height != lens.centerX;
  }
  stream.join();
  EXPECT_FALSE(torn);
  EXPECT_FALSE(host.torn);
  FishEyeInfo last{};
  ASSERT_TRUE(video.GetFishEyeSetting(FishEyeQuery{}, last));
  FishEyeLens lens;
  std::memcpy(&lens, &last, sizeof lens);
  EXPECT_EQ(kRecords, lens.radius);
  EXPECT_EQ(kFishEyeTypeTarnovale2, lens.type);
}

}  // namespace
