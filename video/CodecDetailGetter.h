// Per-codec resolution details of a camera's two streams (CMD_VS_GET_CODEC_DETAIL3), made for one command.
#pragma once

#include <memory>
#include <mutex>

#include "core/DeviceRecord.h"
#include "core/host/VideoRecords.h"

class ICodecDetailGetter {
 public:
  virtual ~ICodecDetailGetter() = default;
  virtual bool GetCodecDetail() = 0;  // fills the host's record with its stream's details
};

class CodecDetailGetter final : public ICodecDetailGetter {
 public:
  CodecDetailGetter(ONVIF_DEVICE_INDEX& record, CodecDetailRecord& host);
  bool GetCodecDetail() override;

  // The leading resolutions of one option set that are all non-zero, at most limit of them.
  static size_t LeadingResolutions(const onvif::VideoEncoderOptions& options, size_t limit);

 private:
  bool FillMedia2(CodecDetailRecord& out);
  bool FillMedia1(CodecDetailRecord& out);
  // The host's entry, written with the codec and at most kCodecDetailPairs of the resolutions.
  bool WriteEntry(CodecDetailRecord& out, int32_t code, const onvif::VideoEncoderOptions& options, size_t count);

  static constexpr int kStreamRecords = 5;  // stream numbers the host may ask for
  CodecDetailRecord records_[kStreamRecords]{};
  std::mutex codecDetailMutex_;
  bool media2_;
  ONVIF_DEVICE_INDEX& record_;
  CodecDetailRecord& host_;
  int32_t entry_;  // the entry the host asked for
};

std::unique_ptr<ICodecDetailGetter> CreateCodecDetailGetter(ONVIF_DEVICE_INDEX& record, CodecDetailRecord& host);
