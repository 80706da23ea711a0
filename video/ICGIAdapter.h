#pragma once
// The interface through which the video subsystem uses a camera maker's web-API adapter, and the
// two records the adapters exchange with it.

#include <cstddef>
#include <cstdint>

// Host record of the stream capability text request (32 bytes).
struct ProfileInfoBuffer {
    std::uint32_t channel;   // 0: channel number
    std::uint32_t reserved4; // 4
    char* buffer;            // 8: the host's text buffer
    std::uint32_t size;      // 16: buffer size in bytes
    std::uint32_t needed;    // 20: text length plus 1, written by the plug-in
    std::uint8_t reserved24[8];
};
static_assert(sizeof(ProfileInfoBuffer) == 32);
static_assert(offsetof(ProfileInfoBuffer, buffer) == 8 && offsetof(ProfileInfoBuffer, size) == 16 &&
              offsetof(ProfileInfoBuffer, needed) == 20);

// Stream entries a settings block holds.
inline constexpr std::size_t kVendorVideoStreams = 8;

// One stream's encoder settings; rate control 1 is the variable-bitrate mode, 2 the constant-bitrate
// mode, 3 the smart-stream mode, each with its own bitrate and frame-rate pair.
struct VendorVideoEntry {
    std::int32_t width;
    std::int32_t height;
    std::int32_t codec;        // 0 H.264, 1 H.265, 2 MJPEG
    std::int32_t gop;
    std::int32_t rateControl;  // 0 none, 1, 2, 3
    std::int32_t quality;
    std::int32_t bitrate1, frameRate1;
    std::int32_t bitrate2, frameRate2;
    std::int32_t bitrate3, frameRate3;
};
static_assert(sizeof(VendorVideoEntry) == 12 * 4);

// The per-stream settings block exchanged between the video-settings strategies and the adapters.
struct VendorVideoSettings {
    std::int32_t selector;     // channel selector
    std::int32_t streamCount;  // at most kVendorVideoStreams
    VendorVideoEntry streams[kVendorVideoStreams];
};
static_assert(sizeof(VendorVideoSettings) == 8 + 8 * 48);

class ICGIAdapter {
public:
    virtual void SetConnection(const char* host, int port, const char* user, const char* password) = 0;  // target of the following requests
    virtual bool GetProfileInfo(ProfileInfoBuffer* info) = 0;           // stream capability text and its needed size
    virtual bool ActivateDevice(const char* newPassword) = 0;           // first password of a factory-new camera
    virtual bool GetVideoSetting(VendorVideoSettings* settings) = 0;    // the camera's per-stream encoder settings
    virtual bool SetVideoSetting(VendorVideoSettings* settings) = 0;    // writes the block's settings to the camera
};
