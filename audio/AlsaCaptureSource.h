// The machine's capture device through ALSA: its "default" input unless told otherwise, recorded
// without blocking so that every wait is bounded.
#pragma once

#include <memory>
#include <string>

#include "audio/CapturePacer.h"
#include "audio/ICaptureSource.h"

typedef struct _snd_pcm snd_pcm_t;
struct AlsaFunctions;

class AlsaCaptureSource final : public ICaptureSource {
 public:
  // device: an ALSA PCM name ("default" is what the user's configuration makes of it)
  explicit AlsaCaptureSource(std::string device = kDefaultDevice);
  ~AlsaCaptureSource() override;

  static constexpr const char* kDefaultDevice = "default";

  CaptureOpenResult Open(const CaptureFormat& format, int* errorCode) override;
  bool Start() override;
  void Stop() override;
  int Read(uint8_t* data, int bytes, std::chrono::milliseconds bound) override;
  void Close() override;

 private:
  // brings the device back after an overrun or a suspend; false when it stays broken
  bool Recover(int error);

  std::string device_;
  const AlsaFunctions* alsa_ = nullptr;  // set by the first Open
  snd_pcm_t* pcm_ = nullptr;
  CaptureFormat format_;
  std::unique_ptr<CapturePacer> pacer_;
};
