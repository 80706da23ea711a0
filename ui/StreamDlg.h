#pragma once
// The stream settings dialog: codec, resolution, quality, frame rate, bitrate and GOV length of one
// profile's stream, offered from the camera's media1 encoder options and written back on OK (3079)
// through media2, else media1.

#include <wx/dialog.h>

#include "core/DeviceRecord.h"
#include "ui/ProfileEditInfo.h"
#include "ui/StreamSettings.h"

class StreamDlg : public wxDialog {
 public:
  // Control ids of template 3002.
  enum : int {
    kTemplateId = 3002,
    kCodec = 3003,
    kResolution = 3005,
    kQuality = 3022,
    kQualityValue = 3039,
    kFrameRate = 3019,
    kBitrate = 3020,
    kGovLength = 3021,
    kApply = 3079,
    kClose = 3080,
  };

  StreamDlg(const ProfileEditInfo* info, ONVIF_DEVICE_INDEX* record, wxWindow* parent);

  // The controls as they stand (absent: a list without a selection, a quality without a range).
  StreamChoice ReadControls() const;
  const ProfileEditInfo& Info() const { return info_; }

 private:
  void OnInit(wxInitDialogEvent& event);
  void OnApply(wxCommandEvent& event);
  void OnSlider(wxScrollEvent& event);
  void OnCharHook(wxKeyEvent& event);
  bool ApplyMedia2(const StreamChoice& choice);
  bool ApplyMedia1(const StreamChoice& choice);
  // The bitrate limit of the edited stream's own configuration, as the camera last reported it.
  std::optional<int> OwnBitrate() const;
  // A copy of the edited stream's configuration in list, taken under the context's lock.
  std::optional<onvif::VideoEncoderConfig> EditedConfiguration(
      const std::vector<onvif::VideoEncoderConfig>& list) const;

  ProfileEditInfo info_;
  ONVIF_DEVICE_INDEX* record_;
  bool qualityOffered_ = false;  // the camera gave a quality range to choose from
};
