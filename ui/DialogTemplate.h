#pragma once
// Dialog templates as tables: each control with its id, kind, template text and place in dialog
// units (a quarter of the font's average character width, an eighth of its height), built onto a
// toolkit dialog by one function. Windows' result codes are kept as the dialogs' modal results.

#include <span>
#include <string>

class wxChoice;
class wxDialog;
class wxString;
class wxWindow;
class CLanguage;

inline constexpr int kIdOk = 1;           // IDOK: the dialog's OK button and modal result
inline constexpr int kIdCancel = 2;       // IDCANCEL
inline constexpr int kIdUnnumbered = -1;  // a static the code never reaches (template text only)

enum class ControlKind {
  Static,   // text label, left-aligned
  Picture,  // a frame the dialog paints into
  Button,
  DefaultButton,  // the button Enter presses
  RadioFirst,     // first radio button of a group
  Radio,          // further radio button of the group
  Combo,          // drop-down list
  Group,          // group box
  Slider,         // horizontal trackbar
  ReportList,     // list view in report mode
};

struct ControlTemplate {
  int id;
  ControlKind kind;
  const char* text;         // template text
  int x, y, width, height;  // dialog units
};

struct DialogTemplate {
  int id;
  const char* name;  // the dialog class's name, the window's name (what tests find a dialog by)
  const char* caption;
  int width, height;  // client area in dialog units
  std::span<const ControlTemplate> controls;
};

// Creates the dialog's window from the template (caption, size) and every control on it in template order.
bool CreateFromTemplate(wxDialog& dialog, wxWindow* parent, const DialogTemplate& dialogTemplate);

// Language texts onto controls (ids as in the language file); an empty text leaves the template's.
void SetLanguageText(CLanguage& table, wxWindow* window, const char* id);
void SetLanguageLabel(CLanguage& table, wxWindow* window, const char* id);  // the text with ":"
// The text of control id of dialog: a static's or button's label, a list's selected item ("" when none).
std::string ControlText(wxWindow& dialog, int id);
// The drop-down list control id of dialog (null when there is none).
wxChoice* ChoiceOf(const wxWindow& dialog, int id);
// An 8-bit text of the plug-in (UTF-8) as the toolkit's string.
wxString ToolkitText(const std::string& text);
// Sets a static's label.
void SetControlText(wxWindow& dialog, int id, const std::string& text);
