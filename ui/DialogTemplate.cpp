/*
 * Builds a dialog's window and controls from a constant table, then gives the dialogs small
 * helpers to translate, read and write those controls by id. CreateFromTemplate has to run first,
 * since the helpers find controls with FindWindow on the created dialog. Texts cross between the
 * plug-in's UTF-8 strings and wxString here, through ToolkitText on the way in and utf8_string on
 * the way out.
 */
#include "ui/DialogTemplate.h"

#include <wx/button.h>
#include <wx/choice.h>
#include <wx/dialog.h>
#include <wx/listctrl.h>
#include <wx/radiobut.h>
#include <wx/slider.h>
#include <wx/statbox.h>
#include <wx/stattext.h>

#include <string>

#include "ui/CLanguage.h"

// The result is null both when the id is missing and when the control is of another kind.
wxChoice* ChoiceOf(const wxWindow& dialog, int id) { return dynamic_cast<wxChoice*>(dialog.FindWindow(id)); }

wxString ToolkitText(const std::string& text) { return wxString::FromUTF8(text.c_str()); }

// The controls are created with plain new and never deleted here: the dialog is their parent and
// destroys them with itself. False means the window was not created, and no control is built then.
bool CreateFromTemplate(wxDialog& dialog, wxWindow* parent, const DialogTemplate& t) {
  if (!dialog.Create(parent, wxID_ANY, t.caption, wxDefaultPosition, wxDefaultSize, wxDEFAULT_DIALOG_STYLE, t.name))
    return false;
  // The conversion uses the dialog's own font, so it can only follow Create. With an average
  // character 8 pixels wide and 16 high, 420 x 205 units become 420*8/4 = 840 by 205*16/8 = 410
  // pixels.
  dialog.SetClientSize(dialog.ConvertDialogToPixels(wxSize(t.width, t.height)));
  for (const ControlTemplate& c : t.controls) {
    const wxPoint at = dialog.ConvertDialogToPixels(wxPoint(c.x, c.y));
    const wxSize size = dialog.ConvertDialogToPixels(wxSize(c.width, c.height));
    const wxString text = wxString::FromUTF8(c.text);
    switch (c.kind) {
      case ControlKind::Static: new wxStaticText(&dialog, c.id, text, at, size, wxST_NO_AUTORESIZE); break;
      case ControlKind::Picture: new wxWindow(&dialog, c.id, at, size, wxBORDER_SUNKEN); break;
      case ControlKind::Button: new wxButton(&dialog, c.id, text, at, size); break;
      case ControlKind::DefaultButton: (new wxButton(&dialog, c.id, text, at, size))->SetDefault(); break;
      // wxRB_GROUP starts a new group that the Radio entries after it join, so the table's order
      // decides which buttons exclude each other.
      case ControlKind::RadioFirst: new wxRadioButton(&dialog, c.id, text, at, size, wxRB_GROUP); break;
      case ControlKind::Radio: new wxRadioButton(&dialog, c.id, text, at, size); break;
      case ControlKind::Combo:
        // A drop-down list's template height includes its open list; the closed box takes its own height.
        new wxChoice(&dialog, c.id, at, wxSize(size.GetWidth(), -1));
        break;
      case ControlKind::Group: new wxStaticBox(&dialog, c.id, text, at, size); break;
      case ControlKind::Slider: new wxSlider(&dialog, c.id, 0, 0, 1, at, size, wxSL_HORIZONTAL); break;
      case ControlKind::ReportList:
        new wxListCtrl(&dialog, c.id, at, size, wxLC_REPORT | wxLC_SINGLE_SEL | wxBORDER_SUNKEN);
        break;
    }
  }
  dialog.SetAffirmativeId(kIdOk);
  dialog.SetEscapeId(kIdCancel);
  return true;
}

void SetLanguageText(CLanguage& table, wxWindow* window, const char* id) {
  if (window == nullptr) return;
  const std::string text = table.GetString(id);
  if (!text.empty()) window->SetLabel(ToolkitText(text));
}

void SetLanguageLabel(CLanguage& table, wxWindow* window, const char* id) {
  if (window == nullptr) return;
  const std::string text = table.GetString(id);
  if (!text.empty()) window->SetLabel(ToolkitText(text + ":"));
}

std::string ControlText(wxWindow& dialog, int id) {
  wxWindow* window = dialog.FindWindow(id);
  // A drop-down list is tested for first because its text is the selected item, not its label.
  if (auto* choice = dynamic_cast<wxChoice*>(window)) {
    const int selected = choice->GetSelection();
    // wxNOT_FOUND is -1, which the unsigned cast would turn into a huge index, so it is answered
    // with "" beforehand.
    return selected == wxNOT_FOUND ? std::string() : choice->GetString(static_cast<unsigned>(selected)).utf8_string();
  }
  return window == nullptr ? std::string() : window->GetLabel().utf8_string();
}

void SetControlText(wxWindow& dialog, int id, const std::string& text) {
  if (wxWindow* window = dialog.FindWindow(id)) window->SetLabel(ToolkitText(text));
}
