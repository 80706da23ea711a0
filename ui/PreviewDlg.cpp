/*
 * Runs the profile selection dialog on a device record the caller owns. The constructor only
 * builds and binds the controls; the first init event translates them, queries the device, fills
 * the lists, shows up to two encoder configurations and fetches the still picture. The choice
 * between the media and media2 lists hangs on the record's media2InUse flag, which most later
 * steps read. ShowStream puts a configuration on screen and remembers its token, and OnEdit
 * collects both again for the stream dialog. The chosen names are stored on OK alone, so callers
 * read them after the modal run.
 */
#include "ui/PreviewDlg.h"

#include <wx/choice.h>
#include <wx/dcclient.h>
#include <wx/log.h>
#include <wx/radiobut.h>

#include <algorithm>

#include "core/OnvifDeviceOps.h"
#include "platform/DebugOutput.h"
#include "ui/AdvancedDlg.h"
#include "ui/CLanguage.h"
#include "ui/DialogTemplate.h"
#include "ui/ProfileEditInfo.h"
#include "ui/SnapshotDownload.h"
#include "ui/StreamDlg.h"

namespace {

// The information rows: label, value (stream 1 at the left, stream 2 at the right).
constexpr int kInfoTop = 106;
// Row n starts at 106 + 13n, so the last row, 4, starts at 158 and ends at 166, inside the group
// box that ends at 80 + 96 = 176.
constexpr int kInfoStep = 13;
// One row makes four controls: label and value for each stream. A value's id is its stream's base
// plus the row, so row 3 gives 3011 and 3016. ShowStream and OnEdit use the same offsets, so rows
// can't be reordered here alone.
#define INFO_ROW(label1, label2, text, row)                                                                  \
  {label1, ControlKind::Static, text, 222, kInfoTop + (row)*kInfoStep, 42, 8},                               \
      {PreviewDlg::kStream1Values + (row), ControlKind::Static, "", 266, kInfoTop + (row)*kInfoStep, 48, 8}, \
      {label2, ControlKind::Static, text, 320, kInfoTop + (row)*kInfoStep, 42, 8}, {                         \
    PreviewDlg::kStream2Values + (row), ControlKind::Static, "", 364, kInfoTop + (row)*kInfoStep, 48, 8      \
  }

// The single-stream button must stay directly before the dual-stream one, as it opens their radio
// group. Labels that OnInit translates need an id of their own; the GOV labels have none and keep
// the template text.
constexpr ControlTemplate kControls[] = {
    {PreviewDlg::kPicture, ControlKind::Picture, "", 7, 7, 204, 153},
    {PreviewDlg::kSingle, ControlKind::RadioFirst, "Single Stream", 222, 8, 90, 10},
    {PreviewDlg::kDual, ControlKind::Radio, "Dual Stream", 320, 8, 90, 10},
    {3040, ControlKind::Static, "Cam:", 222, 26, 40, 8},
    {PreviewDlg::kCamera, ControlKind::Combo, "", 266, 24, 124, 60},
    {3041, ControlKind::Static, "Stream1", 222, 44, 40, 8},
    {PreviewDlg::kMainProfile, ControlKind::Combo, "", 266, 42, 124, 80},
    {PreviewDlg::kEditMain, ControlKind::Button, "...", 394, 42, 18, 13},
    {3042, ControlKind::Static, "Stream2", 222, 62, 40, 8},
    {PreviewDlg::kSubProfile, ControlKind::Combo, "", 266, 60, 124, 80},
    {PreviewDlg::kEditSub, ControlKind::Button, "...", 394, 60, 18, 13},
    {3043, ControlKind::Group, "Information", 216, 80, 200, 96},
    {3044, ControlKind::Static, "Stream1", 222, 92, 90, 8},
    {3045, ControlKind::Static, "Stream2", 320, 92, 90, 8},
    INFO_ROW(3046, 3050, "Codec:", 0),
    INFO_ROW(3047, 3051, "Resolution:", 1),
    INFO_ROW(3048, 3052, "Quality:", 2),
    INFO_ROW(3049, 3053, "FPS:", 3),
    INFO_ROW(kIdUnnumbered, kIdUnnumbered, "GOV:", 4),
    {PreviewDlg::kAdvanced, ControlKind::Button, "Advance", 7, 184, 60, 14},
    {kIdOk, ControlKind::DefaultButton, "OK", 296, 184, 55, 14},
    {kIdCancel, ControlKind::Button, "Cancel", 357, 184, 55, 14},
};
#undef INFO_ROW
constexpr DialogTemplate kTemplate{PreviewDlg::kTemplateId, "PreviewDlg", "Select Profile", 420, 205, kControls};

// Counts the first try too, so a failed fetch is repeated once.
constexpr int kSnapshotAttempts = 2;

wxString Text(const std::string& text) { return ToolkitText(text); }
std::string Number(int value) { return std::to_string(value); }

// An index past the end leaves the selection as it was: with one profile in the list, asking for
// item 1 selects nothing new.
void SelectItem(wxChoice* choice, int item) {
  if (item < static_cast<int>(choice->GetCount())) choice->SetSelection(item);
}

}  // namespace

// The record is kept as a pointer and has to outlive the dialog, while info is copied. The
// template must be built before the bindings, because the last one dereferences the picture
// control.
PreviewDlg::PreviewDlg(ONVIF_DEVICE_INDEX* record, const OneOffInfo& info, wxWindow* parent)
    : record_(record), info_(info) {
  CreateFromTemplate(*this, parent, kTemplate);
  Bind(wxEVT_INIT_DIALOG, &PreviewDlg::OnInit, this);
  Bind(wxEVT_BUTTON, &PreviewDlg::OnOk, this, kIdOk);
  Bind(
      wxEVT_BUTTON, [this](wxCommandEvent&) { EndModal(kIdCancel); }, kIdCancel);
  // Closing the window by its frame ends the dialog with the same result as the Cancel button.
  Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent&) { EndModal(kIdCancel); });
  Bind(wxEVT_RADIOBUTTON, &PreviewDlg::OnSingle, this, kSingle);
  Bind(wxEVT_RADIOBUTTON, &PreviewDlg::OnDual, this, kDual);
  Bind(
      wxEVT_BUTTON, [this](wxCommandEvent&) { OnEdit(0); }, kEditMain);
  Bind(
      wxEVT_BUTTON, [this](wxCommandEvent&) { OnEdit(1); }, kEditSub);
  Bind(wxEVT_BUTTON, &PreviewDlg::OnAdvanced, this, kAdvanced);
  Bind(
      wxEVT_CHOICE, [this](wxCommandEvent&) { OnProfileChanged(0); }, kMainProfile);
  Bind(
      wxEVT_CHOICE, [this](wxCommandEvent&) { OnProfileChanged(1); }, kSubProfile);
  // Paint events don't travel up to the parent window, so the handler is bound to the picture
  // control itself.
  FindWindow(kPicture)->Bind(wxEVT_PAINT, &PreviewDlg::OnPaintPicture, this);
}

void PreviewDlg::OnInit(wxInitDialogEvent&) {
  // A second pass would query the device again and overwrite what the user has already selected.
  if (initialised_) return;
  initialised_ = true;
  CLanguage language;
  OpenLanguage(language, kLanguageFileName);
  SetTitle(Text(language.GetString("IDS_SELECT_PROFILE")));
  SetLanguageLabel(language, FindWindow(kSingle), "IDS_SINGLE_STREAM");
  SetLanguageLabel(language, FindWindow(kDual), "IDS_DUAL_STREAM");
  for (int id : {3041, 3044}) SetLanguageText(language, FindWindow(id), "IDS_STREAM1");
  for (int id : {3042, 3045}) SetLanguageText(language, FindWindow(id), "IDS_STREAM2");
  SetLanguageText(language, FindWindow(3043), "IDS_INFORMATION");
  const std::pair<int, const char*> labels[] = {{3046, "IDS_CODEC"}, {3050, "IDS_CODEC"},   {3047, "IDS_RES"},
                                                {3051, "IDS_RES"},   {3048, "IDS_QUALITY"}, {3052, "IDS_QUALITY"},
                                                {3049, "IDS_FPS"},   {3053, "IDS_FPS"}};
  for (const auto& [id, text] : labels) SetLanguageLabel(language, FindWindow(id), text);
  SetLanguageText(language, FindWindow(kAdvanced), "IDS_ADVANCE");
  SetLanguageText(language, FindWindow(kIdOk), "IDS_OK");
  SetLanguageText(language, FindWindow(kIdCancel), "IDS_CANCEL");

  // Without a record or an answer from the device the dialog still opens, translated but with
  // empty lists and no picture.
  if (record_ == nullptr || !DeviceReady()) return;
  // SetValue raises no radio event, so OnDual doesn't run; dual_ already starts at 1 to match.
  dynamic_cast<wxRadioButton*>(FindWindow(kDual))->SetValue(true);
  // Has to be set before FillCombos, which picks its profile list by this flag.
  record_->media2InUse = GetMediaInfo(*record_) ? 1 : 0;
  FillCombos();
  SelectItem(ChoiceOf(*this, kMainProfile), 0);
  const bool media2 = record_->media2InUse != 0;
  const auto& configs = media2 ? record_->context.media2VideoEncoderConfigs : record_->context.videoEncoderConfigs;
  if (!configs.empty()) ShowStream(0, configs[0], media2);
  // The first two configurations fill the two columns. With fewer than two there is nothing for
  // stream 2, and the dialog is locked to single-stream mode.
  if (configs.size() >= 2) {
    ShowStream(1, configs[1], media2);
    SelectItem(ChoiceOf(*this, kSubProfile), 1);
  } else {
    SingleProfileMode();
  }
  // Comes last so that the lists and values are already set whatever becomes of the picture.
  FetchSnapshot();
  // Enter confirms the choice shown.
  FindWindow(kIdOk)->SetFocus();
}

// The media2 configurations are requested only when the flag is already set, and only after the
// first request succeeded.
bool PreviewDlg::DeviceReady() {
  if (!onvif::GetVideoEncoderConfigurations(record_->context)) return false;
  return record_->media2InUse == 0 || OnvifGetVideoEncoderConfigurations2(*record_);
}

void PreviewDlg::FillCombos() {
  auto& ctx = record_->context;
  wxChoice* main = ChoiceOf(*this, kMainProfile);
  wxChoice* sub = ChoiceOf(*this, kSubProfile);
  main->Clear();
  sub->Clear();
  // The lists were cleared above, so a failure here leaves them empty instead of showing old
  // names.
  if (!onvif::GetVideoSourceConfigurations(ctx)) return;
  wxChoice* camera = ChoiceOf(*this, kCamera);
  const int sources = GetVideoSourceNum(*record_);
  // A camera number of 2 or more on a device with several sources narrows the list to that camera:
  // number 3 of 4 sources gives just "Cam3", number 1 gives "Cam1" to "Cam4". No sources give an
  // empty list.
  if (sources >= 2 && info_.cameraNumber >= 2) {
    camera->Append(wxString::Format("Cam%d", info_.cameraNumber));
  } else {
    for (int n = 1; n <= sources; ++n) camera->Append(wxString::Format("Cam%d", n));
  }
  SelectItem(camera, 0);
  auto add = [&](const std::string& name) {
    main->Append(Text(name));
    sub->Append(Text(name));
  };
  if (record_->media2InUse != 0) {
    OnvifGetProfiles2(ctx, "VideoSource");
    onvif::tr2_GetVideoSourceConfigurations(ctx);
    OnvifGetVideoEncoderConfigurations2(*record_);
    onvif::GetVideoSources(ctx);
    // Profile i is paired with encoder configuration i, and the loop ends with the shorter list:
    // five profiles and four configurations offer at most four names. A configuration without a
    // token drops its profile. RefreshStream pairs the lists the same way.
    for (size_t i = 0; i < ctx.media2Profiles.size() && i < ctx.media2VideoEncoderConfigs.size(); ++i)
      if (!ctx.media2VideoEncoderConfigs[i].token.empty()) add(ctx.media2Profiles[i].name);
  } else {
    for (const auto& profile : ctx.profiles) {
      onvif::GetVideoSourceConfigurations(ctx);
      // The videoSource test must stay ahead of the token test, which dereferences it. Profiles
      // without a source token are not offered.
      if (onvif::GetVideoSources(ctx) && profile.videoSource && !profile.videoSource->sourceToken.empty())
        add(profile.name);
    }
  }
  // Main gets the first name and sub the second; with a single profile the sub list stays
  // unselected.
  SelectItem(main, 0);
  SelectItem(sub, 1);
}

void PreviewDlg::ShowStream(int stream, const onvif::VideoEncoderConfig& config, bool media2) {
  const int first = stream == 0 ? kStream1Values : kStream2Values;
  const char* codec = VideoCodecName(config.encoding);
  const int gov = config.govLength;
  SetControlText(*this, first, media2 ? config.encodingText : std::string(codec));
  SetControlText(*this, first + 1, Number(config.width) + "x" + Number(config.height));
  SetControlText(*this, first + 2, Number(static_cast<int>(config.quality)));
  SetControlText(*this, first + 3, Number(config.frameRateLimit));
  SetControlText(*this, first + 4, Number(gov));
  // OnEdit needs this token to tell the stream dialog which configuration is on screen.
  streamConfigurationTokens_[stream] = config.token;
}

// Used when the device offers no second configuration: the dual button is disabled and the stream
// 2 values are blanked. As SetValue doesn't trigger OnSingle, dual_ is cleared here directly.
void PreviewDlg::SingleProfileMode() {
  FindWindow(kDual)->Disable();
  dynamic_cast<wxRadioButton*>(FindWindow(kSingle))->SetValue(true);
  for (int i = 0; i < kValueCount; ++i) SetControlText(*this, kStream2Values + i, "");
  FindWindow(kSubProfile)->Disable();
  dual_ = 0;
}

void PreviewDlg::OnSingle(wxCommandEvent&) {
  dual_ = 0;
  // The values are hidden, not erased, so OnDual can bring them back without asking the device.
  for (int i = 0; i < kValueCount; ++i) FindWindow(kStream2Values + i)->Hide();
  FindWindow(kSubProfile)->Disable();
  FindWindow(kEditSub)->Disable();
  // With nothing selected ControlText returns "", which makes OnOk store an empty sub profile
  // name.
  ChoiceOf(*this, kSubProfile)->SetSelection(wxNOT_FOUND);
}

void PreviewDlg::OnDual(wxCommandEvent&) {
  dual_ = 1;
  for (int i = 0; i < kValueCount; ++i) FindWindow(kStream2Values + i)->Show();
  FindWindow(kSubProfile)->Enable();
  FindWindow(kEditSub)->Enable();
  SelectItem(ChoiceOf(*this, kSubProfile), 1);
}

void PreviewDlg::OnProfileChanged(int stream) {
  RefreshStream(stream, ControlText(*this, stream == 0 ? kMainProfile : kSubProfile));
}

void PreviewDlg::RefreshStream(int stream, const std::string& profileName) {
  if (record_ == nullptr) return;
  // If either request fails, the values already on screen stay.
  if (!onvif::GetVideoEncoderConfigurations(record_->context) || !OnvifGetVideoEncoderConfigurations2(*record_)) return;
  dynamic_cast<wxRadioButton*>(FindWindow(kDual))->SetValue(true);
  const auto& ctx = record_->context;
  for (size_t i = 0; i < ctx.media2Profiles.size() && i < ctx.media2VideoEncoderConfigs.size(); ++i) {
    // The first profile with the name wins, and an unknown name changes nothing.
    if (ctx.media2Profiles[i].name == profileName) {
      ShowStream(stream, ctx.media2VideoEncoderConfigs[i], true);
      return;
    }
  }
}

// The stream dialog's starting values are read back from the controls, so it opens with exactly
// what is shown. The profile's token is looked up by name in the list the flag selects and stays
// as initialised when no profile matches.
void PreviewDlg::OnEdit(int stream) {
  if (record_ == nullptr) return;
  const int combo = stream == 0 ? kMainProfile : kSubProfile;
  const int first = stream == 0 ? kStream1Values : kStream2Values;
  ProfileEditInfo info;
  info.stream = stream;
  info.configurationToken = streamConfigurationTokens_[stream];
  info.profileName = ControlText(*this, combo);
  const auto& ctx = record_->context;
  if (record_->media2InUse != 0) {
    const auto it = std::find_if(ctx.media2Profiles.begin(), ctx.media2Profiles.end(),
                                 [&](const auto& p) { return p.name == info.profileName; });
    if (it != ctx.media2Profiles.end()) info.profileToken = it->token;
  } else {
    const auto it = std::find_if(ctx.profiles.begin(), ctx.profiles.end(),
                                 [&](const auto& p) { return p.name == info.profileName; });
    if (it != ctx.profiles.end()) info.profileToken = it->token;
  }
  info.codec = ControlText(*this, first);
  info.resolution = ControlText(*this, first + 1);
  info.quality = ControlText(*this, first + 2);
  info.frameRate = ControlText(*this, first + 3);
  info.govLength = ControlText(*this, first + 4);
  StreamDlg dialog(&info, record_, this);
  // Only OK leads to a new query; after any other result the shown values are left alone.
  if (dialog.ShowModal() == kIdOk) RefreshStream(stream, info.profileName);
}

void PreviewDlg::OnAdvanced(wxCommandEvent&) {
  AdvancedDlg dialog(record_, this);
  dialog.ShowModal();
}

// Both names are copied out of the controls before the modal loop ends. Cancel skips this, leaving
// them empty, though dual_ still follows the radio buttons.
void PreviewDlg::OnOk(wxCommandEvent&) {
  mainProfileName_ = ControlText(*this, kMainProfile);
  subProfileName_ = ControlText(*this, kSubProfile);
  EndModal(kIdOk);
}

void PreviewDlg::FetchSnapshot() {
  platform::OutputDebugString("[ONVIF_64] Get Snapshot Uri Start\n");
  auto& ctx = record_->context;
  if (ctx.profiles.empty() || ctx.profiles.front().token.empty()) {
    platform::OutputDebugString("[ONVIF_64] Invalid Profile Token or Profile not found\n");
    return;
  }
  // Copied, because ctx itself is passed to the calls below and the token shouldn't depend on its
  // profile list staying unchanged.
  const std::string token = ctx.profiles.front().token;
  // A failed request, an empty URI and an HTTP status other than 200 each use up one attempt, and
  // every attempt asks for the URI afresh.
  for (int attempt = 1; attempt <= kSnapshotAttempts; ++attempt) {
    std::string uri;
    if (!onvif::GetSnapshotUri(ctx, token, uri)) {
      platform::DebugPrintf("[ONVIF_64] GetSnapshotUri failed on attempt %d\n", attempt);
      continue;
    }
    if (uri.empty()) {
      platform::OutputDebugString("[ONVIF_64] Received empty URI\n");
      continue;
    }
    uri = FixSnapshotUri(uri, ctx.deviceService.host, ctx.deviceService.port);
    std::string picture;
    const int status = SendDLWHttpRequest(uri, ctx.userName, ctx.password, picture);
    // Status 200 ends the search even when the picture is empty or can't be decoded; neither case
    // is retried.
    if (status == 200) {
      platform::OutputDebugString("[ONVIF_64] Snapshot URI verified successfully\n");
      if (!picture.empty()) {
        wxLogNull quiet;  // a picture that does not decode only leaves the frame empty
        // LoadFile takes a file name, so the downloaded result is used as a path here, not as
        // image bytes.
        if (!snapshot_.LoadFile(Text(picture))) platform::OutputDebugString("[ONVIF_64] Snapshot is no picture\n");
      }
      return;
    }
    platform::DebugPrintf("[ONVIF_64] HTTP request failed with status: %d\n", status);
  }
  platform::OutputDebugString("[ONVIF_64] Get Snapshot failed after retries\n");
}

void PreviewDlg::OnPaintPicture(wxPaintEvent& event) {
  auto* frame = dynamic_cast<wxWindow*>(event.GetEventObject());
  // A paint handler has to create its wxPaintDC even when it draws nothing, or the area may never
  // count as repainted.
  wxPaintDC dc(frame);
  if (!snapshot_.IsOk()) return;
  const wxSize size = frame->GetClientSize();
  // The scaled copy is reused until the frame's size changes, which avoids a high-quality rescale
  // on every repaint. The picture is stretched to fill the frame, whatever its proportions.
  if (!scaled_.IsOk() || scaled_.GetSize() != size)
    scaled_ = wxBitmap(snapshot_.Scale(size.GetWidth(), size.GetHeight(), wxIMAGE_QUALITY_HIGH));
  dc.DrawBitmap(scaled_, 0, 0);
}
