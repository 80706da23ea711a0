/*
 * Reads which codec and resolutions the camera offers and hands them to the host as one record.
 * GetCodecDetail fills the records of streams 0 and 1 through media2 or media1, as decided at
 * construction, then copies the record of the stream the host asked for. If any step fails it
 * returns false and the host's record stays as it was.
 */
#include "video/CodecDetailGetter.h"

#include <algorithm>

#include "core/Logger.h"
#include "core/OnvifDeviceOps.h"
#include "platform/DebugOutput.h"

namespace {

constexpr size_t kMaxOptionResolutions = 32;  // resolutions of one option set that are looked at
constexpr int kFilledStreams = 2;             // streams 0 and 1 are read from the camera

struct CodeOfEncoding {
  const char* text;
  int32_t code;
};
constexpr CodeOfEncoding kMedia2Codes[] = {
    {"H264", kCodecDetailH264}, {"H265", kCodecDetailH265}, {"JPEG", kCodecDetailJpeg}, {"MPEG4", kCodecDetailMpeg4}};

}  // namespace

// The host's entryOrCount is an entry index on the way in and a count on the way out, so the index
// is saved here before the record is overwritten.
CodecDetailGetter::CodecDetailGetter(ONVIF_DEVICE_INDEX& record, CodecDetailRecord& host)
    : media2_(record.media2InUse != 0), record_(record), host_(host), entry_(host.entryOrCount) {
  onvif::GetSystemDateAndTime(record.context);
}

// Counts the usable resolutions up to the first with a zero side: 1920x1080, 1280x720, 0x0,
// 640x480 gives 2.
size_t CodecDetailGetter::LeadingResolutions(const onvif::VideoEncoderOptions& options, size_t limit) {
  size_t n = 0;
  while (n < options.resolutions.size() && n < limit && options.resolutions[n].width != 0 &&
         options.resolutions[n].height != 0)
    ++n;
  return n;
}

bool CodecDetailGetter::WriteEntry(CodecDetailRecord& out, int32_t code, const onvif::VideoEncoderOptions& options,
                                   size_t count) {
  // The index comes from the host, so it is checked before it is used on the array.
  if (entry_ < 0 || entry_ >= kCodecDetailEntries) return false;
  CodecDetailEntry& entry = out.entries[entry_];
  // Cleared first, so that no pairs of an earlier, longer list remain behind the new ones.
  entry = CodecDetailEntry{};
  entry.codec = code;
  // Never more pairs than the entry holds or than this option set has.
  const size_t pairs = std::min({count, static_cast<size_t>(kCodecDetailPairs), LeadingResolutions(options, count)});
  entry.pairCount = static_cast<uint8_t>(pairs);
  for (size_t i = 0; i < pairs; ++i) {
    entry.pairs[i] = {static_cast<uint16_t>(options.resolutions[i].width),
                      static_cast<uint16_t>(options.resolutions[i].height)};
  }
  return true;
}

bool CodecDetailGetter::FillMedia2(CodecDetailRecord& out) {
  auto& ctx = record_.context;
  if (!onvif::tr2_GetVideoSourceConfigurations(ctx) || !OnvifGetVideoEncoderConfigurationOptions2(record_))
    return false;
  const auto& sets = ctx.media2EncoderOptions;
  int32_t code = 0;
  if (!sets.empty()) {
    // The first option set alone decides the codec code, which is then written for every set.
    for (const auto& known : kMedia2Codes) {
      if (sets.front().encodingText == known.text) code = known.code;
    }
  }
  // Code 0 stands for an unknown encoding and for an empty list alike, so front() below always has
  // an element.
  if (code == 0) {
    platform::OutputDebugString("[ONVIV_64] GetMedia2Codec Failed.\n");
    GetLogger().Logf(3, "[ONVIV_64] GetMedia2Codec Failed.\n");
    return false;
  }
  // The first set's count also caps the others: if it has 3 resolutions and the next has 5, at
  // most 3 of those are written.
  const size_t n = LeadingResolutions(sets.front(), kMaxOptionResolutions);
  for (const auto& set : sets) {
    if (!WriteEntry(out, code, set, n)) return false;
    ++out.entryOrCount;
  }
  return true;
}

bool CodecDetailGetter::FillMedia1(CodecDetailRecord& out) {
  auto& ctx = record_.context;
  if (!onvif::GetVideoSourceConfigurations(ctx)) return false;
  // Asked only when the record holds none yet; a failure here does not end the fill.
  if (ctx.videoEncoderConfigs.empty()) onvif::GetVideoEncoderConfigurations(ctx);
  std::vector<onvif::VideoEncoderOptions> sets;
  if (!OnvifGetVideoEncoderConfigurationOptions(record_, &sets)) return false;
  // The richest kind the camera offers: H264, else JPEG, else MPEG4.
  constexpr std::pair<onvif::VideoEncoding, int32_t> kPreference[] = {{onvif::VideoEncoding::H264, kCodecDetailH264},
                                                                      {onvif::VideoEncoding::Jpeg, kCodecDetailJpeg},
                                                                      {onvif::VideoEncoding::Mpeg4, kCodecDetailMpeg4}};
  // The preference is the outer loop, so the camera's order does not matter: with JPEG listed
  // before H264, H264 is still taken. One set is written and the count ends at 1.
  for (const auto& [encoding, code] : kPreference) {
    for (const auto& set : sets) {
      if (set.encoding != encoding) continue;
      if (!WriteEntry(out, code, set, kMaxOptionResolutions)) return false;
      ++out.entryOrCount;
      return true;
    }
  }
  return false;
}

bool CodecDetailGetter::GetCodecDetail() {
  // Held during the camera requests too, so a second caller using this mutex waits until both
  // streams are read.
  std::lock_guard lock(codecDetailMutex_);
  for (int stream = 0; stream < kFilledStreams; ++stream) {
    CodecDetailRecord& out = records_[stream];
    out.stream = stream;
    out.entryOrCount = 0;
    if (!(media2_ ? FillMedia2(out) : FillMedia1(out))) return false;
  }
  // Read before the assignment below replaces the host's whole record.
  const int32_t wanted = host_.stream;
  if (wanted < 0 || wanted >= kStreamRecords) return false;
  host_ = records_[wanted];
  return true;
}

std::unique_ptr<ICodecDetailGetter> CreateCodecDetailGetter(ONVIF_DEVICE_INDEX& record, CodecDetailRecord& host) {
  return std::make_unique<CodecDetailGetter>(record, host);
}
