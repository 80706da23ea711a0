/*
 * Wraps the dialogs in plain calls that create them on the stack, run them modally and return
 * copied results, so no toolkit object outlives a call. Names chosen in the preview dialog become
 * tokens in a separate step, which reads the record's profile lists.
 */
#include "ui/ProfileDialogs.h"

#include <wx/msgdlg.h>

#include "ui/CLanguage.h"
#include "ui/PreviewDlg.h"

namespace {

// A template because the media and media2 lists are searched alike; it needs only name and token
// of an element.
template <typename Profiles>
ProfileTokens TokensIn(const Profiles& profiles, const std::string& mainName, const std::string& subName) {
  ProfileTokens tokens;
  for (const auto& profile : profiles) {
    if (profile.name == mainName) {
      tokens.main = profile.token;
    } else if (profile.name == subName) {
      tokens.sub = profile.token;
    }
  }
  return tokens;
}

}  // namespace

void ShowConnectFailMessage() {
  CLanguage language;
  OpenLanguage(language, kLanguageFileName);
  wxMessageDialog box(nullptr, wxString::FromUTF8(language.GetString("IDS_CONNECT_FAIL").c_str()),
                      wxMessageBoxCaptionStr, wxOK);
  box.ShowModal();
}

ProfileSelection RunPreviewDialog(ONVIF_DEVICE_INDEX& record, const OneOffInfo& info) {
  PreviewDlg dialog(&record, info, nullptr);
  ProfileSelection selection;
  selection.modalResult = dialog.ShowModal();
  selection.dual = dialog.Dual();
  selection.mainProfileName = dialog.MainProfileName();
  selection.subProfileName = dialog.SubProfileName();
  return selection;
}

ProfileTokens TokensOfProfileNames(const ONVIF_DEVICE_INDEX& record, const std::string& mainName,
                                   const std::string& subName) {
  // Held until the return, so the list can't change under the search by code taking the same lock.
  const auto lock = onvif::LockContext(record.context);
  return record.media2InUse != 0 ? TokensIn(record.context.media2Profiles, mainName, subName)
                                 : TokensIn(record.context.profiles, mainName, subName);
}
