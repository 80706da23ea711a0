#include "ui/AdvancedDlg.h"

#include <wx/choice.h>
#include <wx/listctrl.h>

#include <strings.h>

#include "core/OnvifDeviceOps.h"
#include "ui/CLanguage.h"
#include "ui/DialogTemplate.h"
#include "ui/ProfileEditInfo.h"
#include "ui/StreamDlg.h"

namespace {

// Label ids beside the seven combos and their "..." buttons, in combo order.
constexpr int kRowTop = 7;
constexpr int kRowStep = 18;
// Each row expands to three table entries. Row 3, for example, puts its combo and button at 7 +
// 3*18 = 61 and its label at 63, the extra 2 lowering the smaller text beside the combo.
#define ADVANCED_ROW(label, labelText, combo, button, row)                           \
  {label, ControlKind::Static, labelText, 145, kRowTop + (row)*kRowStep + 2, 74, 8}, \
      {combo, ControlKind::Combo, "", 222, kRowTop + (row)*kRowStep, 150, 80}, {     \
    button, ControlKind::Button, "...", 376, kRowTop + (row)*kRowStep, 18, 13        \
  }
// The information rows: label and value, video column and audio column.
constexpr int kInfoTop = 147;
constexpr int kInfoStep = 11;
// The value starts 60 right of its label, which is 58 wide. Row 5 lies at 147 + 5*11 = 202 and
// ends at 210, inside the group box that reaches down to 134 + 86 = 220.
#define INFO_ROW(label, labelText, value, x, row)                                  \
  {label, ControlKind::Static, labelText, x, kInfoTop + (row)*kInfoStep, 58, 8}, { \
    value, ControlKind::Static, "", (x) + 60, kInfoTop + (row)*kInfoStep, 50, 8    \
  }

// The bare ids are used again in OnInit: the label numbers for translation and the button numbers
// for disabling. Change them in both places.
constexpr ControlTemplate kControls[] = {
    {AdvancedDlg::kProfiles, ControlKind::ReportList, "", 7, 7, 130, 210},
    ADVANCED_ROW(3062, "Video Source:", AdvancedDlg::kVideoSources, AdvancedDlg::kEditVideoSource, 0),
    ADVANCED_ROW(3063, "Video Codec:", AdvancedDlg::kVideoEncoders, AdvancedDlg::kEditVideoEncoder, 1),
    ADVANCED_ROW(3064, "Audio Source:", AdvancedDlg::kAudioSources, 3006, 2),
    ADVANCED_ROW(3065, "Audio Codec:", AdvancedDlg::kAudioEncoders, 3026, 3),
    ADVANCED_ROW(3066, "Video Analytics:", AdvancedDlg::kAnalytics, 3027, 4),
    ADVANCED_ROW(3067, "PTZ:", AdvancedDlg::kPtz, 3028, 5),
    ADVANCED_ROW(3068, "Metadata:", AdvancedDlg::kMetadata, 3029, 6),
    {3069, ControlKind::Group, "Information", 145, 134, 250, 86},
    INFO_ROW(3070, "Video Codec:", AdvancedDlg::kVideoCodec, 150, 0),
    INFO_ROW(3072, "Resolution:", AdvancedDlg::kVideoResolution, 150, 1),
    INFO_ROW(3075, "Quality:", AdvancedDlg::kVideoQuality, 150, 2),
    INFO_ROW(3076, "FPS:", AdvancedDlg::kVideoFrameRate, 150, 3),
    INFO_ROW(3074, "GOV:", AdvancedDlg::kVideoGov, 150, 4),
    INFO_ROW(3077, "Bitrate Limit:", AdvancedDlg::kVideoBitrateLimit, 150, 5),
    INFO_ROW(3071, "Audio Codec:", AdvancedDlg::kAudioCodec, 275, 0),
    INFO_ROW(3073, "Bitrate:", AdvancedDlg::kAudioBitrate, 275, 1),
    INFO_ROW(3078, "Sample Rate:", AdvancedDlg::kAudioSampleRate, 275, 2),
    {AdvancedDlg::kOk, ControlKind::Button, "OK", 280, 229, 55, 14},
    {AdvancedDlg::kCancel, ControlKind::Button, "Cancel", 340, 229, 55, 14},
};
#undef ADVANCED_ROW
#undef INFO_ROW
// The size leaves a margin of 7: the group and the Cancel button end at 395 of 402, and the
// buttons end at 229 + 14 = 243 of 250.
constexpr DialogTemplate kTemplate{AdvancedDlg::kTemplateId, "AdvancedDlg", "Advanced", 402, 250, kControls};

constexpr int kProfileColumnWidth = 200;      // pixels, as the list view's column was inserted
constexpr unsigned char kEmptyMarker = 0xFF;  // a selection reading as this one character counts as empty

wxString Text(const std::string& text) { return ToolkitText(text); }
std::string Number(int value) { return std::to_string(value); }

// Inserts text at position (at the end when the list is shorter) unless the list holds it already;
// answers its position.
int InsertUnique(wxChoice* choice, const std::string& text, unsigned position) {
  // The second argument makes the search case-sensitive, so tokens that differ only in case become
  // separate items.
  const int found = choice->FindString(Text(text), true);
  if (found != wxNOT_FOUND) return found;
  // The position is capped because wxChoice accepts none beyond its item count. With one item
  // listed, a request for position 3 inserts at 1.
  return choice->Insert(Text(text), std::min(position, choice->GetCount()));
}

// The length test comes first, so a text shorter than the prefix fails at once. An empty prefix
// matches every text.
bool StartsWithNoCase(const std::string& text, const std::string& prefix) {
  return text.size() >= prefix.size() && strncasecmp(text.c_str(), prefix.c_str(), prefix.size()) == 0;
}

}  // namespace

// Maps the enum to a string literal, so the caller has nothing to free. A value without a case of
// its own reads "UNKNOWN".
const char* VideoCodecName(onvif::VideoEncoding encoding) {
  switch (encoding) {
    case onvif::VideoEncoding::Jpeg: return "JPEG";
    case onvif::VideoEncoding::Mpeg4: return "MPEG4";
    case onvif::VideoEncoding::H264: return "H264";
    case onvif::VideoEncoding::H265: return "H265";
    default: return "UNKNOWN";
  }
}

// The comparison is exact and case-sensitive: "AAC" is recognised, while "aac" gives "UNKNOWN".
const char* AudioCodecName(const std::string& encoding) {
  if (encoding == "G711") return "G711";
  if (encoding == "G726") return "G726";
  if (encoding == "AAC") return "AAC";
  return "UNKNOWN";
}

// Stores the record pointer without taking ownership; null is accepted, and the handlers that use
// the record check for it. The template's buttons and the general ids end the modal loop with the
// same results, so callers need to compare with kIdOk alone.
AdvancedDlg::AdvancedDlg(ONVIF_DEVICE_INDEX* record, wxWindow* parent) : record_(record) {
  CreateFromTemplate(*this, parent, kTemplate);
  SetAffirmativeId(kOk);  // Enter and Escape are the template's OK and Cancel buttons
  SetEscapeId(kCancel);
  // The device queries wait for the init event, which wxWidgets sends when the dialog is about to
  // be shown, so constructing the dialog causes no requests.
  Bind(wxEVT_INIT_DIALOG, &AdvancedDlg::OnInit, this);
  Bind(
      wxEVT_BUTTON, [this](wxCommandEvent&) { EndModal(kIdOk); }, kOk);
  Bind(
      wxEVT_BUTTON, [this](wxCommandEvent&) { EndModal(kIdOk); }, kIdOk);
  Bind(
      wxEVT_BUTTON, [this](wxCommandEvent&) { EndModal(kIdCancel); }, kCancel);
  Bind(
      wxEVT_BUTTON, [this](wxCommandEvent&) { EndModal(kIdCancel); }, kIdCancel);
  Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent&) { EndModal(kIdCancel); });
  Bind(wxEVT_BUTTON, &AdvancedDlg::OnEditVideoEncoder, this, kEditVideoEncoder);
  Bind(wxEVT_LIST_ITEM_SELECTED, &AdvancedDlg::OnProfileSelected, this, kProfiles);
}

void AdvancedDlg::OnInit(wxInitDialogEvent&) {
  if (record_ == nullptr) return;
  auto& ctx = record_->context;
  OnvifGetVideoEncoderConfigurations2(*record_);
  onvif::GetAudioEncoderConfigurations(ctx);

  CLanguage language;
  OpenLanguage(language, kLanguageFileName);
  SetTitle(Text(language.GetString("IDS_ADVANCE")));
  const std::pair<int, const char*> labels[] = {
      {3062, "IDS_VIDEO_SOURCE"}, {3063, "IDS_VIDEO_CODEC"},     {3064, "IDS_AUDIO_SOURCE"},
      {3065, "IDS_AUDIO_CODEC"},  {3066, "IDS_VIDEO_ANALYTICS"}, {3067, "IDS_PTZ"},
      {3068, "IDS_METADATA"},     {3070, "IDS_VIDEO_CODEC"},     {3071, "IDS_AUDIO_CODEC"},
      {3072, "IDS_RES"},          {3073, "IDS_BITRATE"},         {3075, "IDS_QUALITY"},
      {3076, "IDS_FPS"},          {3077, "IDS_BITRATE_LIMIT"},   {3078, "IDS_SAMPLE_RATE"}};
  for (const auto& [id, text] : labels) SetLanguageLabel(language, FindWindow(id), text);
  SetLanguageText(language, FindWindow(3069), "IDS_INFORMATION");
  SetLanguageText(language, FindWindow(kOk), "IDS_OK");
  SetLanguageText(language, FindWindow(kCancel), "IDS_CANCEL");

  auto* list = dynamic_cast<wxListCtrl*>(FindWindow(kProfiles));
  list->InsertColumn(0, "Profile", wxLIST_FORMAT_LEFT, kProfileColumnWidth);
  if (record_->media2InUse != 0) {
    for (size_t i = 0; i < ctx.profiles.size() && i < ctx.media2Profiles.size(); ++i)
      if (ctx.profiles[i].videoEncoder) list->InsertItem(static_cast<long>(i), Text(ctx.media2Profiles[i].token));
  }
  if (!ctx.media2VideoEncoderConfigs.empty()) {
    const auto& v = ctx.media2VideoEncoderConfigs.front();
    shownEncoderToken_ = v.token;
    SetControlText(*this, kVideoCodec, v.encodingText);
    SetControlText(*this, kVideoResolution, Number(v.width) + "x" + Number(v.height));
    SetControlText(*this, kVideoQuality, Number(static_cast<int>(v.quality)));
    SetControlText(*this, kVideoFrameRate, Number(v.frameRateLimit));
    SetControlText(*this, kVideoGov, Number(v.govLength));
    SetControlText(*this, kVideoBitrateLimit, Number(v.bitrateLimit));
  }
  if (!ctx.audioEncoderConfigs.empty()) {
    const auto& a = ctx.audioEncoderConfigs.front();
    SetControlText(*this, kAudioCodec, AudioCodecName(a.encoding));
    SetControlText(*this, kAudioBitrate, Number(a.bitrate));
    SetControlText(*this, kAudioSampleRate, Number(a.sampleRate));
  }
  onvif::GetVideoEncoderConfigurations(ctx);
  onvif::tr2_GetVideoSourceConfigurations(ctx);
  FillCombos();
  for (int id : {static_cast<int>(kEditVideoSource), 3006, 3026, 3027, 3028, 3029})
    if (wxWindow* button = FindWindow(id)) button->Disable();
}

// Needs a record, which OnInit has checked. The lists are filled when media2 is in use; otherwise
// they stay empty and the count checks at the end leave them alone.
void AdvancedDlg::FillCombos() {
  auto& ctx = record_->context;
  wxChoice* sources = ChoiceOf(*this, kVideoSources);
  wxChoice* encoders = ChoiceOf(*this, kVideoEncoders);
  wxChoice* audioSources = ChoiceOf(*this, kAudioSources);
  wxChoice* audioEncoders = ChoiceOf(*this, kAudioEncoders);
  wxChoice* analytics = ChoiceOf(*this, kAnalytics);
  wxChoice* ptz = ChoiceOf(*this, kPtz);
  wxChoice* metadata = ChoiceOf(*this, kMetadata);
  if (record_->media2InUse != 0) {
    for (size_t i = 0; i < ctx.profiles.size(); ++i) {
      const auto& p = ctx.profiles[i];
      const unsigned at = static_cast<unsigned>(i);
      if (p.videoSource) {
        // A profile adds at most one item per list, so the list never holds more than i items here
        // and a new token goes to the end. Earlier selections therefore keep their index. If
        // profiles 0 and 1 share a source and profile 2 has another, the second source is asked
        // for at 2 and lands at 1.
        const int item = InsertUnique(sources, p.videoSource->token, at);
        // Preselects the token that equals the first source in the context. The empty check must
        // come first, because front() on an empty vector is undefined.
        if (!ctx.videoSources.empty() && p.videoSource->token == ctx.videoSources.front().token)
          sources->SetSelection(item);
      }
      if (p.videoEncoder) {
        const int item = InsertUnique(encoders, p.videoEncoder->token, at);
        if (!ctx.videoEncoderConfigs.empty() && p.videoEncoder->token == ctx.videoEncoderConfigs.front().token)
          encoders->SetSelection(item);
      }
      if (p.audioSource) InsertUnique(audioSources, p.audioSource->token, at);
      if (p.audioEncoder) {
        const int item = InsertUnique(audioEncoders, p.audioEncoder->token, at);
        if (!ctx.audioEncoderConfigs.empty() && p.audioEncoder->token == ctx.audioEncoderConfigs.front().token)
          audioEncoders->SetSelection(item);
      }
      if (p.analytics) InsertUnique(analytics, p.analytics->token, at);
      if (p.metadata) {
        bool listed = false;
        // Metadata is compared more loosely than the other kinds: a token counts as listed when an
        // existing item begins with it, ignoring case. With "META1" in the list, "meta1" is not
        // added.
        for (unsigned k = 0; k < metadata->GetCount(); ++k)
          listed = listed || StartsWithNoCase(metadata->GetString(k).utf8_string(), p.metadata->token);
        if (!listed) metadata->Insert(Text(p.metadata->token), std::min(at, metadata->GetCount()));
      }
    }
    std::vector<onvif::PtzConfig> configurations;
    if (onvif::GetPtzConfigurations(ctx, configurations)) {
      // Each configuration is selected as it is handled, so the last one returned stays selected.
      // Selecting right after the insertion keeps the index valid.
      for (const auto& c : configurations)
        ptz->SetSelection(InsertUnique(ptz, c.token, static_cast<unsigned>(ctx.profiles.size())));
    }
  }
  // An empty selection (or one reading as the marker character) shows the first item.
  for (wxChoice* choice : {sources, encoders, audioSources, audioEncoders, analytics, ptz}) {
    // wxNOT_FOUND is tested before GetString, which needs a valid index. Selections made above
    // stay as they are, since their text is not empty.
    const int selected = choice->GetSelection();
    const std::string text =
        selected == wxNOT_FOUND ? std::string() : choice->GetString(static_cast<unsigned>(selected)).utf8_string();
    if ((text.empty() || (text.size() == 1 && static_cast<unsigned char>(text[0]) == kEmptyMarker)) &&
        choice->GetCount() > 0)
      choice->SetSelection(0);
  }
  // Metadata takes no part in the loop above, so its first item is selected here.
  for (wxChoice* choice : {analytics, metadata})
    if (choice->GetCount() > 0) choice->SetSelection(0);
}

void AdvancedDlg::OnProfileSelected(wxListEvent& event) {
  if (event.GetIndex() >= 0) ShowSelectedProfile();
}

void AdvancedDlg::ShowSelectedProfile() {
  if (record_ == nullptr || record_->media2InUse == 0) return;
  auto* list = dynamic_cast<wxListCtrl*>(FindWindow(kProfiles));
  const auto& ctx = record_->context;
  for (long item = list->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED); item != -1;
       item = list->GetNextItem(item, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED)) {
    const std::string token = list->GetItemText(item).utf8_string();
    const auto profile =
        std::find_if(ctx.profiles.begin(), ctx.profiles.end(), [&](const auto& p) { return p.token == token; });
    if (profile == ctx.profiles.end()) continue;
    if (profile->videoEncoder) {
      const auto& v = *profile->videoEncoder;
      shownEncoderToken_ = v.token;
      SetControlText(*this, kVideoCodec, VideoCodecName(v.encoding));
      SetControlText(*this, kVideoResolution, Number(v.width) + "x" + Number(v.height));
      SetControlText(*this, kVideoQuality, Number(static_cast<int>(v.quality)));
      SetControlText(*this, kVideoFrameRate, Number(v.frameRateLimit));
      SetControlText(*this, kVideoGov, Number(v.govLength));
      SetControlText(*this, kVideoBitrateLimit, Number(v.bitrateLimit));
    }
    if (profile->audioEncoder) {
      const auto& a = *profile->audioEncoder;
      SetControlText(*this, kAudioCodec, AudioCodecName(a.encoding));
      SetControlText(*this, kAudioBitrate, Number(a.bitrate));
      SetControlText(*this, kAudioSampleRate, Number(a.sampleRate));
    }
  }
}

void AdvancedDlg::OnEditVideoEncoder(wxCommandEvent&) {
  if (record_ == nullptr) return;
  auto* list = dynamic_cast<wxListCtrl*>(FindWindow(kProfiles));
  const long selected = list->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED);
  ProfileEditInfo info;
  info.stream = 0;
  // The configuration whose settings the dialog shows, the selected profile's own: the combo lists
  // every profile's configuration and does not follow the selection.
  info.configurationToken = shownEncoderToken_;
  info.profileToken = selected == -1 ? std::string() : list->GetItemText(selected).utf8_string();
  info.codec = ControlText(*this, kVideoCodec);
  info.resolution = ControlText(*this, kVideoResolution);
  info.quality = ControlText(*this, kVideoQuality);
  info.frameRate = ControlText(*this, kVideoFrameRate);
  info.govLength = ControlText(*this, kVideoGov);
  StreamDlg dialog(&info, record_, this);
  if (dialog.ShowModal() == kIdOk) ShowSelectedProfile();
}
