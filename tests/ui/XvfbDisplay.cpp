#include "tests/ui/XvfbDisplay.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <wx/image.h>
#include <wx/init.h>

#include <chrono>
#include <filesystem>
#include <string>

namespace {

constexpr int kStartBoundMs = 10000;  // Xvfb reports its display within this time
constexpr const char* kScreenGeometry = "1280x900x24";

int ChannelShift(unsigned long mask) {
  int shift = 0;
  while (mask != 0 && (mask & 1) == 0) {
    mask >>= 1;
    ++shift;
  }
  return shift;
}

}  // namespace

XvfbDisplay::XvfbDisplay() {
  int channel[2];
  if (pipe(channel) != 0) return;
  pid_ = fork();
  if (pid_ == 0) {
    prctl(PR_SET_PDEATHSIG, SIGTERM);  // a test that dies leaves no display behind
    close(channel[0]);
    const std::string fd = std::to_string(channel[1]);
    execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", kScreenGeometry, "-nolisten", "tcp", "-noreset",
           static_cast<char*>(nullptr));
    _exit(127);
  }
  close(channel[1]);
  std::string number;
  pollfd wait{channel[0], POLLIN, 0};
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kStartBoundMs);
  while (pid_ > 0 && std::chrono::steady_clock::now() < deadline) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (poll(&wait, 1, static_cast<int>(left.count())) <= 0) break;
    char c = 0;
    if (read(channel[0], &c, 1) != 1) break;
    if (c == '\n') {
      name_ = ":" + number;
      break;
    }
    number += c;
  }
  close(channel[0]);
}

XvfbDisplay::~XvfbDisplay() {
  if (pid_ <= 0) return;
  kill(pid_, SIGTERM);
  waitpid(pid_, nullptr, 0);
}

bool SaveScreenPng(const std::string& display, int x, int y, int width, int height, const std::string& path) {
  Display* connection = XOpenDisplay(display.c_str());
  if (connection == nullptr || width <= 0 || height <= 0) {
    if (connection != nullptr) XCloseDisplay(connection);
    return false;
  }
  XImage* shot = XGetImage(connection, DefaultRootWindow(connection), x, y, static_cast<unsigned>(width),
                           static_cast<unsigned>(height), AllPlanes, ZPixmap);
  if (shot == nullptr) {
    XCloseDisplay(connection);
    return false;
  }
  wxInitializer toolkit;  // the image handlers need the toolkit's base
  wxImage image(width, height);
  const int red = ChannelShift(shot->red_mask), green = ChannelShift(shot->green_mask),
            blue = ChannelShift(shot->blue_mask);
  for (int row = 0; row < height; ++row) {
    for (int column = 0; column < width; ++column) {
      const unsigned long pixel = XGetPixel(shot, column, row);
      image.SetRGB(column, row, static_cast<unsigned char>((pixel & shot->red_mask) >> red),
                   static_cast<unsigned char>((pixel & shot->green_mask) >> green),
                   static_cast<unsigned char>((pixel & shot->blue_mask) >> blue));
    }
  }
  XDestroyImage(shot);
  XCloseDisplay(connection);
  std::error_code error;
  std::filesystem::create_directories(std::filesystem::path(path).parent_path(), error);
  if (wxImage::FindHandler(wxBITMAP_TYPE_PNG) == nullptr) wxImage::AddHandler(new wxPNGHandler);
  return image.SaveFile(wxString::FromUTF8(path.c_str()), wxBITMAP_TYPE_PNG);
}

std::string ArtifactFolder() { return std::string(VISTREL_TEST_ARTIFACT_DIR) + "/dialogs"; }
