#pragma once
// The advanced profile dialog: the camera's profiles, the configurations they use per kind, and the
// video and audio encoder settings of the selected profile. It changes nothing itself; the stream
// settings dialog opens from it for the video encoder.

#include <wx/dialog.h>

#include <string>

#include "core/DeviceRecord.h"

class wxListEvent;

class AdvancedDlg : public wxDialog {
 public:
  // Control ids of template 3004.
  enum : int {
    kTemplateId = 3004,
    kProfiles = 3023,
    kVideoSources = 3003,
    kVideoEncoders = 3005,
    kAudioSources = 3019,
    kAudioEncoders = 3020,
    kAnalytics = 3021,
    kPtz = 3024,
    kMetadata = 3025,
    kEditVideoSource = 3000,
    kEditVideoEncoder = 3004,
    kVideoCodec = 3030,
    kVideoResolution = 3031,
    kVideoGov = 3032,
    kVideoFrameRate = 3033,
    kVideoQuality = 3034,
    kAudioBitrate = 3035,
    kAudioCodec = 3036,
    kVideoBitrateLimit = 3037,
    kAudioSampleRate = 3038,
    kOk = 3081,
    kCancel = 3082,
  };

  AdvancedDlg(ONVIF_DEVICE_INDEX* record, wxWindow* parent);

 private:
  void OnInit(wxInitDialogEvent& event);
  void OnProfileSelected(wxListEvent& event);
  void OnEditVideoEncoder(wxCommandEvent& event);
  void ShowSelectedProfile();
  void FillCombos();

  ONVIF_DEVICE_INDEX* record_;
  std::string shownEncoderToken_;  // the video encoder configuration whose settings are shown
};

// Codec names of the advanced dialog (media1 encodings and audio encodings).
const char* VideoCodecName(onvif::VideoEncoding encoding);
const char* AudioCodecName(const std::string& encoding);
