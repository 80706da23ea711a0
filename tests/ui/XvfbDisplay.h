// A virtual X display for the dialog tests: Xvfb started on a free display number (it reports the
// number itself), stopped at scope end; and PNG screenshots of parts of it, kept as artifacts.
#pragma once

#include <sys/types.h>

#include <string>

class XvfbDisplay {
 public:
  XvfbDisplay();   // starts Xvfb; Ok() tells whether it came up
  ~XvfbDisplay();  // stops it
  XvfbDisplay(const XvfbDisplay&) = delete;
  XvfbDisplay& operator=(const XvfbDisplay&) = delete;

  bool Ok() const { return !name_.empty(); }
  const std::string& Name() const { return name_; }  // ":N"

 private:
  pid_t pid_ = -1;
  std::string name_;
};

// Saves the screen rectangle of display as a PNG file (folders created); false on failure.
bool SaveScreenPng(const std::string& display, int x, int y, int width, int height, const std::string& path);
// The folder of the dialogs' screenshots: artifacts/dialogs in the build folder.
std::string ArtifactFolder();
