/*
 * Builds the stream dialog from a control table, fills its lists from the camera's encoder
 * options, and writes the user's picks back to one encoder configuration. OnInit loads the lists
 * and sets qualityOffered_, which ReadControls later uses to decide whether a quality belongs to
 * the choice. OnApply gathers the controls into one StreamChoice and hands it to the media2 path,
 * then to the media1 path when the first did not succeed. Both paths find the configuration by the
 * token in info_, alter a copy of it and send that copy.
 */
#include "ui/StreamDlg.h"

#include <wx/choice.h>
#include <wx/slider.h>
#include <wx/stattext.h>

#include <strings.h>

#include <algorithm>

#include "core/OnvifDeviceOps.h"
#include "ui/CLanguage.h"
#include "ui/DialogTemplate.h"

namespace {

// Each row holds id, kind, text, position and size. The label ids 3055 to 3061 have no name in the
// enum, but OnInit looks labels up by these numbers to translate them, so a changed id must be
// changed there too.
constexpr ControlTemplate kControls[] = {
    {3055, ControlKind::Static, "Video Encoder:", 7, 10, 62, 8},
    {StreamDlg::kCodec, ControlKind::Combo, "", 72, 8, 116, 60},
    {3058, ControlKind::Static, "Resolution:", 7, 28, 62, 8},
    {StreamDlg::kResolution, ControlKind::Combo, "", 72, 26, 116, 80},
    {3057, ControlKind::Static, "Quality:", 7, 46, 62, 8},
    {StreamDlg::kQuality, ControlKind::Slider, "", 70, 43, 96, 14},
    {StreamDlg::kQualityValue, ControlKind::Static, "0", 170, 46, 18, 8},
    {3061, ControlKind::Static, "FPS:", 7, 64, 62, 8},
    {StreamDlg::kFrameRate, ControlKind::Combo, "", 72, 62, 116, 80},
    {3059, ControlKind::Static, "Bitrate:", 7, 82, 62, 8},
    {StreamDlg::kBitrate, ControlKind::Combo, "", 72, 80, 116, 80},
    {3060, ControlKind::Static, "Gov:", 7, 100, 62, 8},
    {StreamDlg::kGovLength, ControlKind::Combo, "", 72, 98, 116, 80},
    {StreamDlg::kApply, ControlKind::Button, "OK", 72, 124, 55, 14},
    {StreamDlg::kClose, ControlKind::Button, "Cancel", 133, 124, 55, 14},
};
constexpr DialogTemplate kTemplate{StreamDlg::kTemplateId, "StreamDlg", "Profile", 196, 146, kControls};

void AddText(wxChoice* choice, const std::string& text) { choice->Append(wxString::FromUTF8(text.c_str())); }

// Selects the item equal to text without regard to case; none selected when there is none.
void SelectNoCase(wxChoice* choice, const std::string& text) {
  // Clearing first matters: without it a text missing from the list would leave the earlier
  // selection standing, and OK would send that to the camera.
  choice->SetSelection(wxNOT_FOUND);
  for (unsigned i = 0; i < choice->GetCount(); ++i) {
    if (strcasecmp(choice->GetString(i).utf8_string().c_str(), text.c_str()) == 0) {
      choice->SetSelection(static_cast<int>(i));
      return;
    }
  }
}

std::optional<std::string> Selected(const wxChoice* choice) {
  const int selected = choice->GetSelection();
  // The absent value carries through StreamChoice to the apply functions, which then leave the
  // field of the configuration alone.
  if (selected == wxNOT_FOUND) return std::nullopt;
  return choice->GetString(static_cast<unsigned>(selected)).utf8_string();
}

// The result points into the given vector, so it is valid only while that vector lives and is not
// changed. Null means that the camera listed no options for this encoding.
const onvif::VideoEncoderOptions* OptionsOf(const std::vector<onvif::VideoEncoderOptions>& options,
                                            onvif::VideoEncoding encoding) {
  for (const auto& entry : options)
    if (entry.encoding == encoding) return &entry;
  return nullptr;
}

}  // namespace

// The profile information is copied, and a null info gives an empty one. The record is kept as a
// bare pointer, so it must outlive the dialog; it may be null, which OnInit and OnApply test for.
StreamDlg::StreamDlg(const ProfileEditInfo* info, ONVIF_DEVICE_INDEX* record, wxWindow* parent)
    : info_(info != nullptr ? *info : ProfileEditInfo{}), record_(record) {
  // The controls must exist before the bindings below, because FindWindow(kQuality) is
  // dereferenced at once.
  CreateFromTemplate(*this, parent, kTemplate);
  SetEscapeId(kClose);  // Escape is the template's Cancel button
  Bind(wxEVT_INIT_DIALOG, &StreamDlg::OnInit, this);
  Bind(wxEVT_BUTTON, &StreamDlg::OnApply, this, kApply);
  Bind(
      wxEVT_BUTTON, [this](wxCommandEvent&) { EndModal(kIdCancel); }, kClose);
  Bind(
      wxEVT_BUTTON, [this](wxCommandEvent&) { EndModal(kIdCancel); }, kIdCancel);
  Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent&) { EndModal(kIdCancel); });
  Bind(wxEVT_CHAR_HOOK, &StreamDlg::OnCharHook, this);
  // Two events are bound so that the number beside the slider follows the thumb while it is
  // dragged and also takes the position where a change ends.
  FindWindow(kQuality)->Bind(wxEVT_SCROLL_CHANGED, &StreamDlg::OnSlider, this);
  FindWindow(kQuality)->Bind(wxEVT_SCROLL_THUMBTRACK, &StreamDlg::OnSlider, this);
}

void StreamDlg::OnInit(wxInitDialogEvent&) {
  // Without a record there is nothing to ask, so the lists stay empty and the labels keep the
  // template's English texts.
  if (record_ == nullptr) return;
  auto& ctx = record_->context;
  std::vector<onvif::VideoEncoderOptions> options;
  OnvifGetVideoEncoderConfigurationOptionsByToken(*record_, info_.profileToken, &options);  // none when it fails

  wxChoice* codec = ChoiceOf(*this, kCodec);
  wxChoice* resolution = ChoiceOf(*this, kResolution);
  wxChoice* frameRate = ChoiceOf(*this, kFrameRate);
  wxChoice* bitrate = ChoiceOf(*this, kBitrate);
  wxChoice* gov = ChoiceOf(*this, kGovLength);
  auto* quality = dynamic_cast<wxSlider*>(FindWindow(kQuality));

  // These three pointers refer to elements of the local options vector and are null for an
  // encoding the camera did not report. The vector must not grow while they are in use.
  const auto* jpeg = OptionsOf(options, onvif::VideoEncoding::Jpeg);
  const auto* mpeg4 = OptionsOf(options, onvif::VideoEncoding::Mpeg4);
  const auto* h264 = OptionsOf(options, onvif::VideoEncoding::H264);
  // The resolutions follow the encoding of the camera's first configuration.
  const onvif::VideoEncoderOptions* sizes = nullptr;
  // With H265 in the first configuration the H264 entry supplies the sizes. With no configuration,
  // or an encoding outside the cases, sizes stays null and the resolution list stays empty.
  if (!ctx.videoEncoderConfigs.empty()) {
    switch (ctx.videoEncoderConfigs.front().encoding) {
      case onvif::VideoEncoding::Jpeg: sizes = jpeg; break;
      case onvif::VideoEncoding::Mpeg4: sizes = mpeg4; break;
      case onvif::VideoEncoding::H264:
      case onvif::VideoEncoding::H265: sizes = h264; break;
      default: break;
    }
  }
  constexpr size_t kMaxResolutions = 32;  // the options record has room for this many
  if (sizes != nullptr) {
    for (size_t i = 0; i < sizes->resolutions.size() && i < kMaxResolutions; ++i) {
      const auto& r = sizes->resolutions[i];
      // A pair with a zero side is skipped but still counts towards the limit. The text form, such
      // as 1920x1080, is what ParseResolutionText splits again on OK.
      if (r.width != 0 && r.height != 0) AddText(resolution, std::to_string(r.width) + "x" + std::to_string(r.height));
    }
  }
  // Each name goes to the top: the list reads H264, H265, MPEG4, JPEG.
  if (jpeg != nullptr) codec->Insert("JPEG", 0);
  if (mpeg4 != nullptr) codec->Insert("MPEG4", 0);
  if (h264 != nullptr) {
    // The H265 choice depends on the H264 entry as well; there is no lookup for an H265 entry of
    // its own.
    codec->Insert("H265", 0);
    codec->Insert("H264", 0);
  }
  // Without the camera's quality range (its options refused, or a range of no width) the slider
  // cannot offer a choice: it stays still and the camera keeps its quality.
  const onvif::IntRange qualityRange = options.empty() ? onvif::IntRange{} : options.front().quality;
  // A range of 1 to 5 enables the slider, while 3 to 3 or the default empty range does not.
  // ReadControls then leaves the quality out of the choice.
  qualityOffered_ = qualityRange.max > qualityRange.min;
  if (qualityOffered_) {
    quality->SetRange(qualityRange.min, qualityRange.max);
    quality->SetPageSize(1);
  } else {
    quality->Disable();
  }
  if (h264 != nullptr) {
    // Frame rates are offered in steps of one: a maximum of 25 gives 1 to 25. A maximum of 0 adds
    // no item.
    for (int rate = 1; rate <= h264->frameRate.max; ++rate) AddText(frameRate, std::to_string(rate));
    for (int length = 0; length < h264->govLength.max; ++length) AddText(gov, std::to_string(length));
  }
  // The bitrates come from the limits of the existing configurations, with duplicates dropped:
  // limits 4096, 1024 and 4096 give the two items 4096 and 1024.
  for (const auto& config : ctx.videoEncoderConfigs) {
    const wxString text = wxString::Format("%d", config.bitrateLimit);
    if (bitrate->FindString(text, true) == wxNOT_FOUND) bitrate->Append(text);
  }
  for (wxChoice* list : {codec, resolution, frameRate, bitrate, gov})
    if (list->GetCount() > 0) list->SetSelection(0);
  quality->SetValue(0);
  quality->SetValue(NumberOfText(info_.quality));
  // When no range was offered the number comes straight from the profile's text, since the
  // disabled slider's own range need not contain it.
  SetControlText(*this, kQualityValue,
                 std::to_string(qualityOffered_ ? quality->GetValue() : NumberOfText(info_.quality)));
  // From here each list is set to the profile's current value, or to no selection when the value
  // is not among its items. An unselected list leaves that setting unchanged on OK.
  SelectNoCase(resolution, info_.resolution);
  SelectNoCase(codec, info_.codec);
  SelectNoCase(frameRate, info_.frameRate);
  SelectNoCase(gov, info_.govLength);
  // The bitrate shown is the edited stream's own (none selected when the list lacks it).
  const std::optional<int> own = OwnBitrate();
  // The text in info_ wins when there is one; the limit of the stream's own configuration only
  // fills in for an empty text.
  SelectNoCase(bitrate, info_.bitrate.empty() && own ? std::to_string(*own) : info_.bitrate);

  CLanguage language;
  OpenLanguage(language, kLanguageFileName);
  SetLanguageLabel(language, FindWindow(3055), "IDS_VIDEO_ENCODER");
  SetLanguageLabel(language, FindWindow(3058), "IDS_RES");
  SetLanguageLabel(language, FindWindow(3057), "IDS_QUALITY");
  SetLanguageLabel(language, FindWindow(3061), "IDS_FPS");
  SetLanguageLabel(language, FindWindow(3059), "IDS_BITRATE");
  SetLanguageText(language, FindWindow(kApply), "IDS_OK");
  SetLanguageText(language, FindWindow(kClose), "IDS_CANCEL");
  SetTitle(wxString::FromUTF8(info_.profileName.c_str()));
}

std::optional<int> StreamDlg::OwnBitrate() const {
  // The media1 list is searched first, so its limit is taken when both lists hold the token.
  for (const auto* list : {&record_->context.videoEncoderConfigs, &record_->context.media2VideoEncoderConfigs})
    if (const auto config = EditedConfiguration(*list)) return config->bitrateLimit;
  return std::nullopt;
}

void StreamDlg::OnSlider(wxScrollEvent& event) {
  SetControlText(*this, kQualityValue, std::to_string(event.GetPosition()));
  // Skipping lets the slider's normal handling of the event go on.
  event.Skip();
}

void StreamDlg::OnCharHook(wxKeyEvent& event) {
  // Enter closes the dialog as OK without changing anything on the camera.
  if (event.GetKeyCode() == WXK_RETURN || event.GetKeyCode() == WXK_NUMPAD_ENTER) {
    EndModal(kIdOk);
    return;
  }
  // Other keys must be passed on, or Escape and typing in the lists would stop working.
  event.Skip();
}

StreamChoice StreamDlg::ReadControls() const {
  StreamChoice choice;
  choice.codec = Selected(ChoiceOf(*this, kCodec));
  choice.resolution = Selected(ChoiceOf(*this, kResolution));
  choice.frameRate = Selected(ChoiceOf(*this, kFrameRate));
  choice.bitrate = Selected(ChoiceOf(*this, kBitrate));
  choice.govLength = Selected(ChoiceOf(*this, kGovLength));
  // The slider's position is read only when the camera gave a range, so a disabled slider's
  // position cannot overwrite the camera's quality.
  if (qualityOffered_) choice.quality = dynamic_cast<wxSlider*>(FindWindow(kQuality))->GetValue();
  return choice;
}

void StreamDlg::OnApply(wxCommandEvent&) {
  if (record_ != nullptr) {
    const StreamChoice choice = ReadControls();
    // Media2 is tried only when the device uses it. A failed refresh, an unknown token or a
    // refused write there all lead to the media1 attempt with the same choice.
    const bool applied = record_->media2InUse != 0 && ApplyMedia2(choice);
    if (!applied) ApplyMedia1(choice);
  }
  EndModal(kIdOk);
}

std::optional<onvif::VideoEncoderConfig> StreamDlg::EditedConfiguration(
    const std::vector<onvif::VideoEncoderConfig>& list) const {
  // The lock covers the search and the copy, and is released on return. Callers work on the copy,
  // so no reference into the shared list outlives the lock.
  const auto lock = onvif::LockContext(record_->context);
  const auto it =
      std::find_if(list.begin(), list.end(), [&](const auto& c) { return c.token == info_.configurationToken; });
  if (it == list.end()) return std::nullopt;
  return *it;
}

bool StreamDlg::ApplyMedia2(const StreamChoice& choice) {
  // The configurations are fetched anew, so the copy starts from the camera's present values and
  // the fields the user did not choose go back as they were.
  if (!OnvifGetVideoEncoderConfigurations2(*record_)) return false;
  std::optional<onvif::VideoEncoderConfig> config = EditedConfiguration(record_->context.media2VideoEncoderConfigs);
  if (!config) return false;
  ApplyChoiceToMedia2(*config, choice);
  return OnvifSetVideoEncoderConfiguration2(*record_, *config);
}

bool StreamDlg::ApplyMedia1(const StreamChoice& choice) {
  // Unlike the media2 path this one fetches nothing first: it starts from the media1
  // configurations already held in the context.
  std::optional<onvif::VideoEncoderConfig> config = EditedConfiguration(record_->context.videoEncoderConfigs);
  if (!config) return false;
  ApplyChoiceToMedia1(*config, choice);
  return OnvifSetVideoEncoderConfiguration(*record_, *config);
}
