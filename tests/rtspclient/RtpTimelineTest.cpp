// Presentation times over TCP: the first packet's arrival, then the sender's RTP clock.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "rtspclient/RtpTimeline.h"

namespace {

using rtspclient::RtpTimeline;

constexpr int64_t kMs = 1000000;  // nanoseconds
constexpr int64_t kNoArrival = -1;

struct Packet {
  uint32_t rtpTime;
  int64_t arrivalNs;
  int64_t expectedNs;
};

struct TimelineCase {
  const char* name;
  uint32_t clockRate;
  std::vector<Packet> packets;
};

class RtpTimelineTest : public testing::TestWithParam<TimelineCase> {};

TEST_P(RtpTimelineTest, GivesTheExpectedTimes) {
  const TimelineCase& c = GetParam();
  RtpTimeline timeline(c.clockRate);
  for (size_t i = 0; i < c.packets.size(); ++i) {
    EXPECT_EQ(timeline.Stamp(c.packets[i].rtpTime, c.packets[i].arrivalNs), c.packets[i].expectedNs) << "packet " << i;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RtpTimelineTest,
    testing::Values(
        TimelineCase{"FirstArrivalThenTheRtpClock",
                     90000,
                     {{1000, 500 * kMs, 500 * kMs}, {1000, kNoArrival, 500 * kMs}, {4600, kNoArrival, 540 * kMs}}},
        // Later arrival times (a burst after a stall) do not move the line: the sender's clock does.
        TimelineCase{"LaterArrivalsDoNotMoveTheLine",
                     90000,
                     {{0, 100 * kMs, 100 * kMs}, {3600, 900 * kMs, 140 * kMs}, {7200, 901 * kMs, 180 * kMs}}},
        TimelineCase{"WrapOfTheRtpTime",
                     90000,
                     {{0xFFFFF000u, 0, 0}, {0xFFFFF000u + 3600u, kNoArrival, 40 * kMs}, {3104, kNoArrival, 80 * kMs}}},
        // B-frames: a packet shown before the one sent first.
        TimelineCase{"StepBackBeforeTheAnchorStopsAtZero",
                     90000,
                     {{9000, 0, 0}, {5400, kNoArrival, 0}, {12600, kNoArrival, 40 * kMs}}},
        TimelineCase{"StepBackWithinTheStream",
                     90000,
                     {{0, 1000 * kMs, 1000 * kMs}, {7200, kNoArrival, 1080 * kMs}, {3600, kNoArrival, 1040 * kMs}}},
        // A restarted sender clock: the times go on from the last one instead of jumping.
        TimelineCase{"JumpOfTheRtpClockGoesOnFromTheLastTime",
                     90000,
                     {{0, 0, 0},
                      {3600, kNoArrival, 40 * kMs},
                      {2000000000u, kNoArrival, 40 * kMs},
                      {2000003600u, kNoArrival, 80 * kMs}}},
        TimelineCase{
            "AudioClock", 8000, {{0, 20 * kMs, 20 * kMs}, {160, kNoArrival, 40 * kMs}, {8160, kNoArrival, 1040 * kMs}}},
        TimelineCase{"UnknownClockRateIsTheVideoRate", 0, {{0, 0, 0}, {90000, kNoArrival, 1000 * kMs}}},
        TimelineCase{"NoArrivalOnTheFirstPacketStartsAtZero", 90000, {{77, kNoArrival, 0}, {3677, 5, 40 * kMs}}},
        // More than a day of stream: wraps of the RTP time, and no overflow of the tick product.
        TimelineCase{"HoursOfStream", 90000,
                     [] {
                       std::vector<Packet> packets{{0, 0, 0}};
                       uint32_t rtp = 0;
                       for (int second = 1; second <= 30 * 3600; ++second) {
                         rtp += 90000;
                         packets.push_back({rtp, kNoArrival, int64_t{second} * 1000 * kMs});
                       }
                       return packets;
                     }()}),
    [](const testing::TestParamInfo<TimelineCase>& info) { return std::string(info.param.name); });

}  // namespace
