// The RTSP client object that TnvRTSP_Client.so makes, its control codes and its exports.
// Shared by the library and by the plug-in that loads it.
#pragma once

#include <cstdint>

class CVistrelObjectCallback;

// Control codes of IRTSPClient::Control and the data each one takes.
// Flag: one byte holding 1. Integer: 32 bits.
constexpr int RTSP_CTRL_SET_MAC = 1;             // 6-byte camera MAC
constexpr int RTSP_CTRL_SET_CALLBACK = 2;        // CVistrelObjectCallback* that receives everything
constexpr int RTSP_CTRL_OPEN_BACK_CHANNEL = 4;   // scratch area (unused); answers whether it opened
constexpr int RTSP_CTRL_CLOSE_BACK_CHANNEL = 5;  // null
constexpr int RTSP_CTRL_SEND_AUDIO = 6;          // RtspAudioChunk* of G.711 mu-law bytes
constexpr int RTSP_CTRL_GET_LOCAL_IP = 7;        // uint32_t* receiving the local IPv4 address
constexpr int RTSP_CTRL_METADATA = 8;            // integer: RTSP_METADATA_OFF or RTSP_METADATA_ON
constexpr int SET_RTSP_STRICT_MODE = 9;          // integer strict-mode value (stored)
constexpr int RTSP_CTRL_MODE_10 = 10;            // flag (stored)
constexpr int SET_ENABLE_SEI = 12;               // flag (stored)
constexpr int RTSP_CTRL_CODEC_EXTRA_INFO = 14;   // integer codec-extra value
constexpr int RTSP_CTRL_MODE_15 = 15;            // flag (stored)
constexpr int RTSP_CTRL_TWO_WAY_UDP = 17;        // integer 1: carry the stream over UDP
constexpr int RTSP_CTRL_MODE_18 = 18;            // flag (stored)
constexpr int RTSP_CTRL_MODE_19 = 19;            // flag (stored)
// Own addition: int32_t* receiving 1 when the last started session ended by itself (the camera
// closed the connection or went away) and the client stopped it, else 0. A client without the
// code answers false, and the caller then knows nothing either way.
constexpr int RTSP_CTRL_SESSION_ENDED = 20;

// Values of RTSP_CTRL_METADATA.
constexpr int32_t RTSP_METADATA_ON = 0;
constexpr int32_t RTSP_METADATA_OFF = 4;

// Bit of the codec-extra value that selects YUY2 pictures from RTSP_Decode (otherwise 24-bit BGR).
constexpr int32_t RTSP_CODEC_EXTRA_YUY2 = 8;

// Codes of CVistrelObjectCallback::Extend as the client sends them.
constexpr uint32_t RTSP_EXTEND_UNIVIEW_VA = 1;    // RtpDataInfo of kind 27
constexpr uint32_t RTSP_EXTEND_FISHEYE_INFO = 2;  // 148-byte FishEyeInfo
constexpr uint32_t RTSP_EXTEND_MILESIGHT_VA = 3;  // RtpDataInfo of kind 28
constexpr uint32_t RTSP_EXTEND_METADATA = 4;      // RtpDataInfo holding one ONVIF metadata document

// Data of RTSP_CTRL_SEND_AUDIO.
struct RtspAudioChunk {
  const uint8_t* data;  // 0: G.711 mu-law bytes
  uint32_t length;      // 8: number of bytes
};
static_assert(sizeof(RtspAudioChunk) == 16);

// One RTSP session toward a camera. Made by CreateKWB, freed only by ReleaseKWB. Its own threads
// call the callback object; every operation may be called from the host's threads meanwhile.
class IRTSPClient {
 public:
  // slot 0, never called by the plug-in
  virtual void Reserved() = 0;
  // opens the stream and delivers its frames; user/password at most 31 characters, time-out in seconds
  virtual bool RTSP_Start(const char* uri, const char* user, const char* password, int mode, int codecExtra, bool flag,
                          CVistrelObjectCallback* callback, int timeoutSeconds) = 0;
  // decodes the next video frame into a picture handed to VideoBmpCallback
  virtual bool RTSP_Decode() = 0;
  // closes the stream; no callback runs after it returns
  virtual bool RTSP_Stop() = 0;
  // switches delivery of the camera's audio to AudioRawCallback on or off
  virtual bool GetAudioRawData(bool enable) = 0;
  // one control code with its data (see the RTSP_CTRL_* table)
  virtual bool Control(int code, void* data) = 0;

 protected:
  ~IRTSPClient() = default;
};

// Exports of TnvRTSP_Client.so.
extern "C" {
typedef IRTSPClient* (*CreateKWBFn)();
typedef void (*ReleaseKWBFn)(IRTSPClient*);
}
constexpr const char* kCreateKWBName = "CreateKWB";
constexpr const char* kReleaseKWBName = "ReleaseKWB";
