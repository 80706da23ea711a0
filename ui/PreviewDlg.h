#pragma once
// The profile selection dialog: a still picture of the camera beside the choice of the main and
// (in dual-stream mode) the sub stream profile with each stream's encoder settings; the stream
// settings and the advanced dialog open from it. On OK it keeps the two profile names and the
// single/dual choice.

#include <wx/bitmap.h>
#include <wx/dialog.h>
#include <wx/image.h>

#include <string>

#include "core/DeviceRecord.h"

class PreviewDlg : public wxDialog {
 public:
  // Control ids of template 3000.
  enum : int {
    kTemplateId = 3000,
    kSingle = 3001,
    kDual = 3002,
    kMainProfile = 3003,
    kEditMain = 3004,
    kSubProfile = 3005,
    kEditSub = 3006,
    kStream1Values = 3008,  // codec, resolution, quality, frame rate, GOV: 3008 to 3012
    kStream2Values = 3013,  // the same for stream 2: 3013 to 3017
    kPicture = 3018,
    kCamera = 3021,
    kAdvanced = 3054,
  };
  static constexpr int kValueCount = 5;

  PreviewDlg(ONVIF_DEVICE_INDEX* record, const OneOffInfo& info, wxWindow* parent);

  const std::string& MainProfileName() const { return mainProfileName_; }
  const std::string& SubProfileName() const { return subProfileName_; }
  int32_t Dual() const { return dual_; }
  const wxImage& Snapshot() const { return snapshot_; }

 private:
  void OnInit(wxInitDialogEvent& event);
  void OnPaintPicture(wxPaintEvent& event);
  void OnOk(wxCommandEvent& event);
  void OnSingle(wxCommandEvent& event);
  void OnDual(wxCommandEvent& event);
  void OnEdit(int stream);
  void OnAdvanced(wxCommandEvent& event);
  void OnProfileChanged(int stream);

  bool DeviceReady();
  void FillCombos();
  void ShowStream(int stream, const onvif::VideoEncoderConfig& config, bool media2);
  void SingleProfileMode();
  void RefreshStream(int stream, const std::string& profileName);
  void FetchSnapshot();

  ONVIF_DEVICE_INDEX* record_;
  OneOffInfo info_;
  std::string streamConfigurationTokens_[2];
  std::string mainProfileName_;
  std::string subProfileName_;
  int32_t dual_ = 1;
  wxImage snapshot_;
  wxBitmap scaled_;           // the snapshot at the picture frame's size
  bool initialised_ = false;  // the toolkit may announce the dialog's start more than once
};
