// The profile dialogs shown for real (modal, on a virtual X display) by the profile dialog export
// against the fake camera. A modal-dialog hook plays the user: once a dialog is on screen it reads
// its controls, keeps a screenshot, and presses its buttons.
#include <gtest/gtest.h>

#include <wx/app.h>
#include <wx/choice.h>
#include <wx/dialog.h>
#include <wx/listctrl.h>
#include <wx/modalhook.h>
#include <wx/msgdlg.h>
#include <wx/radiobut.h>
#include <wx/slider.h>
#include <wx/utils.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "app/OnvifMainImp.h"
#include "core/host/HostRecords.h"
#include "onvifclient/OnvifClient.h"
#include "tests/platform/TempFolder.h"
#include "tests/ui/XvfbDisplay.h"
#include "tools/camera-sim/fakecam/FakeCamera.h"
#include "tools/camera-sim/fakecam/Scenario.h"
#include "ui/AdvancedDlg.h"
#include "ui/DialogTemplate.h"
#include "ui/PreviewDlg.h"
#include "ui/StreamDlg.h"

namespace {

constexpr auto kShownBound = std::chrono::seconds(10);         // a dialog is on screen within this time
constexpr auto kPaintSettle = std::chrono::milliseconds(400);  // then given this long to paint
constexpr const char* kPassword = "dialog-pass";

using Script = std::function<void(wxDialog&)>;

// Plays the user: each dialog kind gets its script once it is shown; a message box is answered at once.
class User : public wxModalDialogHook {
 public:
  // An empty script means the dialog is cancelled as soon as it has been shown.
  Script preview, stream, advanced;
  std::vector<std::string> messages;  // texts of the message boxes answered
  int open = 0, mostOpen = 0;         // dialogs on screen at once (the hook runs on the toolkit's thread)

  // The toolkit calls this before the dialog is shown. Any answer but wxID_NONE becomes the result
  // of ShowModal and the dialog stays unshown, so the script cannot run here and is queued
  // instead.
  int Enter(wxDialog* dialog) override {
    if (auto* box = dynamic_cast<wxMessageDialogBase*>(dialog)) {
      messages.push_back(box->GetMessage().utf8_string());
      return wxID_OK;  // answered unshown: no Exit follows
    }
    // Balanced by Exit, which follows for each dialog that is let through. Dialogs nest, so an
    // advanced dialog opened from the preview brings the count to 2.
    mostOpen = std::max(mostOpen, ++open);
    // The dialogs run in their module, so they are told apart by their window names.
    const wxString name = dialog->GetName();
    // Points at the member and not at a copy; whether it holds a script is tested when the queued
    // call runs. A dialog with any other name gets nullptr and is cancelled.
    Script* script = name == "PreviewDlg"    ? &preview
                     : name == "StreamDlg"   ? &stream
                     : name == "AdvancedDlg" ? &advanced
                                             : nullptr;
    // Runs from the dialog's own modal loop, once ShowModal has started it. The captured pointers
    // stay good there: the dialog is still modal and the scripts belong to the fixture.
    dialog->CallAfter([dialog, script] {
      WaitShown(*dialog);
      if (script != nullptr && *script) {
        (*script)(*dialog);
      } else {
        // Without this an unscripted dialog would stay open and the call that showed it would not
        // return.
        dialog->EndModal(kIdCancel);
      }
    });
    return wxID_NONE;
  }
  void Exit(wxDialog*) override { --open; }

  // Returns after the bound even when the dialog did not appear, so a script then fails on its own
  // checks. The settling time is spent pumping events and not just sleeping, because painting is
  // done by events.
  static void WaitShown(wxDialog& dialog) {
    const auto deadline = std::chrono::steady_clock::now() + kShownBound;
    while (!dialog.IsShownOnScreen() && std::chrono::steady_clock::now() < deadline) Pump();
    const auto settled = std::chrono::steady_clock::now() + kPaintSettle;
    while (std::chrono::steady_clock::now() < settled) Pump();
  }
  static void Pump() {
    // With true, a call made while another yield is under way returns quietly where it would
    // otherwise raise an assertion.
    wxTheApp->Yield(true);
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
};

// The event is handled before Press returns. A button that opens another modal dialog therefore
// holds the script here until that dialog has closed, and the script's next line sees the result.
// A missing button fails the test but leaves only Press, not the script that called it.
void Press(wxDialog& dialog, int id) {
  wxWindow* button = dialog.FindWindow(id);
  ASSERT_NE(button, nullptr) << id;
  wxCommandEvent click(wxEVT_BUTTON, id);
  click.SetEventObject(button);
  button->GetEventHandler()->ProcessEvent(click);
}

// Picks the item whose text matches exactly, upper and lower case included, the way a user would
// pick it from the list.
void Choose(wxDialog& dialog, int id, const std::string& text) {
  auto* choice = dynamic_cast<wxChoice*>(dialog.FindWindow(id));
  ASSERT_NE(choice, nullptr) << id;
  const int item = choice->FindString(wxString::FromUTF8(text.c_str()), true);
  ASSERT_NE(item, wxNOT_FOUND) << text;
  choice->SetSelection(item);
  // SetSelection changes the control without sending an event, so the dialog would not notice the
  // choice. The event is made by hand and carries the control and the item's index for the
  // handler.
  wxCommandEvent changed(wxEVT_CHOICE, id);
  changed.SetEventObject(choice);
  changed.SetInt(item);
  choice->GetEventHandler()->ProcessEvent(changed);
}

// An id with no wxChoice behind it gives an empty list, just as a choice without items does.
std::vector<std::string> Items(wxDialog& dialog, int id) {
  std::vector<std::string> out;
  if (auto* choice = dynamic_cast<wxChoice*>(dialog.FindWindow(id)))
    for (unsigned i = 0; i < choice->GetCount(); ++i) out.push_back(choice->GetString(i).utf8_string());
  return out;
}

std::string Label(wxDialog& dialog, int id) { return ControlText(dialog, id); }

void Screenshot(wxDialog& dialog, const std::string& name) {
  // Screen coordinates, because the picture is taken from the display and not from the window. The
  // dialog must have painted by now, which WaitShown gives it time for before the script starts.
  const wxRect r = dialog.GetScreenRect();
  const char* display = std::getenv("DISPLAY");
  EXPECT_TRUE(
      SaveScreenPng(display != nullptr ? display : "", r.x, r.y, r.width, r.height, ArtifactFolder() + "/" + name))
      << name;
}

// What the camera reports of its encoder configurations, read by a client of our own.
std::vector<onvif::VideoEncoderConfig> CameraEncoders(const fakecam::FakeCamera& camera) {
  // A new context for each call holds nothing from earlier reads, so the answer is what the camera
  // has now and not what a dialog remembered.
  onvif::OnvifDeviceContext ctx;
  onvif::SetDeviceServiceAddress(ctx, "127.0.0.1", camera.OnvifPort(), "admin", kPassword);
  onvif::GetCapabilities(ctx);
  onvif::GetVideoEncoderConfigurations(ctx);
  return ctx.videoEncoderConfigs;
}

// The same through media2, the list the dialogs write on a camera that has it.
std::vector<onvif::VideoEncoderConfig> CameraEncoders2(const fakecam::FakeCamera& camera) {
  onvif::OnvifDeviceContext ctx;
  onvif::SetDeviceServiceAddress(ctx, "127.0.0.1", camera.OnvifPort(), "admin", kPassword);
  onvif::GetCapabilities(ctx);
  // The ONVIF capabilities name the older services; media2 is announced in the service list, so
  // this has to come before the tr2 call.
  onvif::GetServices(ctx);
  onvif::tr2_GetVideoEncoderConfigurations(ctx);
  return ctx.media2VideoEncoderConfigs;
}

// The settings a user sees of one configuration, compared as a whole.
std::string Settings(const onvif::VideoEncoderConfig& c) {
  // One string per configuration lets a test compare a whole list before and after with a single
  // check, and a failure prints every setting side by side.
  return c.token + " " + c.encodingText + " " + std::to_string(c.width) + "x" + std::to_string(c.height) + " q" +
         std::to_string(c.quality) + " fps" + std::to_string(c.frameRateLimit) + " kbps" +
         std::to_string(c.bitrateLimit) + " gov" + std::to_string(c.govLength);
}
// Keeps the camera's order, so two lists with the same configurations in another order compare as
// different.
std::vector<std::string> Settings(const std::vector<onvif::VideoEncoderConfig>& list) {
  std::vector<std::string> out;
  for (const auto& c : list) out.push_back(Settings(c));
  return out;
}

// One virtual display for the whole program: the toolkit keeps its connection once started. At the
// end the toolkit stops before the display goes.
// The dialog module reads its folders and language from the environment when it is first used, so
// the folder for its snapshot and brand settings is one for the whole program too.
class VirtualDisplay : public testing::Environment {
 public:
  static XvfbDisplay* display;
  static TempFolder* folder;
  void TearDown() override {
    // The pointers are null when no suite was set up, and deleting null does nothing. They are
    // cleared so that a later SetUpTestSuite builds a new pair.
    delete display;
    display = nullptr;
    delete folder;
    folder = nullptr;
  }
};
XvfbDisplay* VirtualDisplay::display = nullptr;
TempFolder* VirtualDisplay::folder = nullptr;
// Registered while the program's statics are initialised, so googletest knows it before the tests
// run. Googletest owns the object and deletes it; the pointer here just gives the call a place to
// stand.
const auto* const kVirtualDisplay = testing::AddGlobalTestEnvironment(new VirtualDisplay);

class ProfileDialogs : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    // Keeps the display and folder that already stand, as the toolkit and the dialog module hold
    // on to the ones they first used.
    if (VirtualDisplay::display != nullptr) return;
    VirtualDisplay::display = new XvfbDisplay;
    VirtualDisplay::folder = new TempFolder;
    // These variables have to be set before the first dialog is asked for; a change after that
    // would not reach the module.
    setenv("DISPLAY", VirtualDisplay::display->Name().c_str(), 1);
    setenv("VISTREL_TEMP_DIR", VirtualDisplay::folder->Path().c_str(), 1);
    setenv("VISTREL_WINDOWS_DIR", VirtualDisplay::folder->Path().c_str(), 1);
    setenv("LANG", "en_US.UTF-8", 1);
    // LC_ALL and LC_MESSAGES outrank LANG when the message language is chosen. Left set by the
    // caller's shell, they could turn the English texts the tests compare, such as "Select
    // Profile", into another language.
    unsetenv("LC_ALL");
    unsetenv("LC_MESSAGES");
  }
  void SetUp() override {
    ASSERT_TRUE(VirtualDisplay::display->Ok()) << "Xvfb did not start";
    fakecam::Options options;
    // The user name stays at its default, and Run and the encoder readers log in as "admin" with
    // this password.
    options.password = kPassword;
    options.auth = fakecam::AuthMode::Any;
    camera_ = std::make_unique<fakecam::FakeCamera>(options);
    ASSERT_TRUE(camera_->Start());
    user_.Register();
  }
  void TearDown() override {
    // The toolkit keeps a plain pointer to a registered hook, so it must be taken out before user_
    // is destroyed with the fixture.
    user_.Unregister();
    // TearDown also runs when SetUp stopped early, for example because the display did not start,
    // and then there is no camera.
    if (camera_) camera_->Stop();
  }

  // Replaces the camera with one of the given scenario.
  void RestartCamera(const fakecam::Scenario& scenario) {
    camera_->Stop();
    fakecam::Options options;
    options.password = kPassword;
    options.auth = fakecam::AuthMode::Any;
    options.scenario = scenario;
    camera_ = std::make_unique<fakecam::FakeCamera>(options);
    ASSERT_TRUE(camera_->Start());
  }

  // Runs the export; the result record's tokens are copied out and freed.
  int32_t Run(ProfileEditResult& result, int port = 0, const char* password = kPassword) {
    // Blocks until the dialog has closed, which is why scripts may capture a test's locals by
    // reference. The answer is 1 when the dialog was shown, whichever button ended it; OK or
    // Cancel is told by result.ok.
    OneOffInfo info{};
    info.cameraNumber = 1;
    std::snprintf(info.host, sizeof info.host, "127.0.0.1");
    // Asked anew for each run, because a restarted camera may have another port. Port 0 stands for
    // the fixture's own camera.
    info.onvifPort = port != 0 ? port : camera_->OnvifPort();
    std::snprintf(info.user, sizeof info.user, "admin");
    std::snprintf(info.password, sizeof info.password, "%s", password);
    const int32_t shown = GetMainApp().ProfileEditDlg(&info, &result);
    // Null is kept apart from an empty token: a cancelled dialog gives "", a failed login gives
    // "(null)".
    mainToken_ = result.mainToken != nullptr ? result.mainToken : "(null)";
    subToken_ = result.subToken != nullptr ? result.subToken : "(null)";
    // After this the pointers in result must not be read. Tests take the tokens from mainToken_
    // and subToken_, and just the numbers from result.
    std::free(result.mainToken);
    std::free(result.subToken);
    return shown;
  }

  std::unique_ptr<fakecam::FakeCamera> camera_;
  User user_;
  std::string mainToken_, subToken_;
};

TEST_F(ProfileDialogs, ShowsTheSnapshotAndProfilesAndReturnsTheChosenTokens) {
  user_.preview = [](wxDialog& d) {
    // The cast relies on User::Enter, which hands this script to a dialog named "PreviewDlg" and
    // to no other.
    auto& dialog = static_cast<PreviewDlg&>(d);
    EXPECT_EQ(dialog.GetTitle().utf8_string(), "Select Profile");
    EXPECT_EQ(Items(dialog, PreviewDlg::kMainProfile), (std::vector<std::string>{"mainStream", "subStream"}));
    EXPECT_EQ(Items(dialog, PreviewDlg::kSubProfile), (std::vector<std::string>{"mainStream", "subStream"}));
    EXPECT_EQ(Items(dialog, PreviewDlg::kCamera), (std::vector<std::string>{"Cam1"}));
    // A stream's values have consecutive ids from the base: + 0 is the codec, + 1 the resolution,
    // + 3 the frame rate.
    EXPECT_EQ(Label(dialog, PreviewDlg::kStream1Values + 1), "1920x1080");
    EXPECT_EQ(Label(dialog, PreviewDlg::kStream2Values + 1), "640x360");
    ASSERT_TRUE(dialog.Snapshot().IsOk());
    EXPECT_EQ(dialog.Snapshot().GetWidth(), 1920);
    EXPECT_TRUE(dynamic_cast<wxRadioButton*>(dialog.FindWindow(PreviewDlg::kDual))->GetValue());
    Screenshot(dialog, "profile-selection.png");
    // The user swaps the streams: sub stream profile as main, main stream profile as sub.
    Choose(dialog, PreviewDlg::kMainProfile, "subStream");
    Choose(dialog, PreviewDlg::kSubProfile, "mainStream");
    // The first stream's values follow the choice at once, before OK is pressed.
    EXPECT_EQ(Label(dialog, PreviewDlg::kStream1Values + 1), "640x360");
    Press(dialog, kIdOk);
  };
  ProfileEditResult result{};
  EXPECT_EQ(Run(result), 1);
  EXPECT_EQ(result.ok, 1);
  EXPECT_EQ(result.dual, 1);
  // mainStream is Profile_1 and subStream is Profile_2, so the swapped choice must give the tokens
  // crosswise.
  EXPECT_EQ(mainToken_, "Profile_2");
  EXPECT_EQ(subToken_, "Profile_1");
}

TEST_F(ProfileDialogs, CancelAnswersShownWithEmptyTokens) {
  user_.preview = [](wxDialog& d) { Press(d, kIdCancel); };
  ProfileEditResult result{};
  // Cancelling still counts as shown; result.ok is what tells it from OK.
  EXPECT_EQ(Run(result), 1);
  EXPECT_EQ(result.ok, 0);
  EXPECT_EQ(mainToken_, "");
  EXPECT_EQ(subToken_, "");
}

TEST_F(ProfileDialogs, SingleStreamGivesNoSubTokenAndDualZero) {
  user_.preview = [](wxDialog& d) {
    auto* single = dynamic_cast<wxRadioButton*>(d.FindWindow(PreviewDlg::kSingle));
    single->SetValue(true);
    // SetValue sends no event either, so the click is delivered by hand. It is what makes the
    // dialog disable the sub stream list checked below.
    wxCommandEvent clicked(wxEVT_RADIOBUTTON, PreviewDlg::kSingle);
    clicked.SetEventObject(single);
    single->GetEventHandler()->ProcessEvent(clicked);
    EXPECT_FALSE(d.FindWindow(PreviewDlg::kSubProfile)->IsEnabled());
    Press(d, kIdOk);
  };
  ProfileEditResult result{};
  EXPECT_EQ(Run(result), 1);
  EXPECT_EQ(result.ok, 1);
  EXPECT_EQ(result.dual, 0);
  EXPECT_EQ(mainToken_, "Profile_1");
  EXPECT_EQ(subToken_, "");
}

// The preview script runs first although it is set second: its press on kEditSub opens the stream
// dialog, whose script then runs to its end inside that press.
TEST_F(ProfileDialogs, StreamDialogChangesTheEditedStreamOnTheCamera) {
  user_.stream = [](wxDialog& d) {
    EXPECT_EQ(d.GetTitle().utf8_string(), "subStream");
    EXPECT_EQ(Items(d, StreamDlg::kCodec), (std::vector<std::string>{"H264", "H265", "JPEG"}));
    EXPECT_EQ(ControlText(d, StreamDlg::kResolution), "640x360");
    EXPECT_EQ(ControlText(d, StreamDlg::kFrameRate), "25");
    EXPECT_EQ(ControlText(d, StreamDlg::kGovLength), "25");
    // The bitrate shown is the sub stream's own, not the first configuration's.
    EXPECT_EQ(Items(d, StreamDlg::kBitrate), (std::vector<std::string>{"4096", "512"}));
    EXPECT_EQ(ControlText(d, StreamDlg::kBitrate), "512");
    EXPECT_EQ(dynamic_cast<wxSlider*>(d.FindWindow(StreamDlg::kQuality))->GetValue(), 4);
    Choose(d, StreamDlg::kResolution, "352x288");
    Choose(d, StreamDlg::kFrameRate, "15");
    Screenshot(d, "stream-settings.png");
    Press(d, StreamDlg::kApply);
  };
  user_.preview = [](wxDialog& d) {
    Press(d, PreviewDlg::kEditSub);
    // Back from the stream dialog the sub stream shows what the camera now has.
    EXPECT_EQ(Label(d, PreviewDlg::kStream2Values + 1), "352x288");
    EXPECT_EQ(Label(d, PreviewDlg::kStream2Values + 3), "15");
    // Cancelling the preview does not undo the edit. Apply in the stream dialog already wrote it
    // to the camera, as the checks below show.
    Press(d, kIdCancel);
  };
  ProfileEditResult result{};
  EXPECT_EQ(Run(result), 1);
  const auto encoders = CameraEncoders(*camera_);
  ASSERT_EQ(encoders.size(), 2u);
  EXPECT_EQ(encoders[1].width, 352);
  EXPECT_EQ(encoders[1].height, 288);
  EXPECT_EQ(encoders[1].frameRateLimit, 15);
  // Bitrate and GOV length were not touched in the dialog, so the write must carry the old values
  // along with the new size and frame rate.
  EXPECT_EQ(encoders[1].bitrateLimit, 512);
  EXPECT_EQ(encoders[1].govLength, 25);
  EXPECT_EQ(encoders[0].width, 1920);  // the main stream is untouched
  EXPECT_EQ(encoders[0].bitrateLimit, 4096);
}

TEST_F(ProfileDialogs, EnterInTheStreamDialogChangesNothing) {
  user_.stream = [](wxDialog& d) {
    Choose(d, StreamDlg::kResolution, "352x288");
    // Nothing else in this script ends the dialog, so the test gets past this point because Enter
    // closes it. The resolution chosen just before must be dropped and not applied.
    wxKeyEvent enter(wxEVT_CHAR_HOOK);
    enter.m_keyCode = WXK_RETURN;
    d.GetEventHandler()->ProcessEvent(enter);
  };
  user_.preview = [](wxDialog& d) {
    Press(d, PreviewDlg::kEditMain);
    Press(d, kIdCancel);
  };
  ProfileEditResult result{};
  EXPECT_EQ(Run(result), 1);
  // Checked on the camera's side as well: no write was sent at all, which is stricter than finding
  // the old width again.
  EXPECT_TRUE(camera_->RequestsFor("SetVideoEncoderConfiguration").empty());
  EXPECT_EQ(CameraEncoders(*camera_).at(0).width, 1920);
}

TEST_F(ProfileDialogs, StreamDialogWithoutTheCamerasOptionsWritesNothingTheUserLeftAlone) {
  fakecam::Scenario scenario;
  std::string error;
  ASSERT_TRUE(
      fakecam::LoadScenarioFile(std::string(CAMERA_SIM_SCENARIOS) + "/encoder-options-refused.json", scenario, error))
      << error;
  RestartCamera(scenario);
  // Read after the restart and before any dialog opens, so it describes the camera the dialog is
  // about to edit.
  const auto before = Settings(CameraEncoders2(*camera_));
  ASSERT_EQ(before.size(), 2u);
  user_.stream = [](wxDialog& d) {
    auto* quality = dynamic_cast<wxSlider*>(d.FindWindow(StreamDlg::kQuality));
    EXPECT_FALSE(quality->IsEnabled());                        // no range to choose from
    EXPECT_EQ(ControlText(d, StreamDlg::kQualityValue), "4");  // the camera's own quality
    EXPECT_TRUE(Items(d, StreamDlg::kResolution).empty());
    Screenshot(d, "stream-settings-without-options.png");
    // Apply is pressed with no choice made. With the resolution list empty and the slider
    // disabled, the dialog has to fall back on the camera's present values and not on blanks or
    // zeros.
    Press(d, StreamDlg::kApply);
  };
  user_.preview = [](wxDialog& d) {
    Press(d, PreviewDlg::kEditMain);
    Press(d, kIdCancel);
  };
  ProfileEditResult result{};
  EXPECT_EQ(Run(result), 1);
  EXPECT_FALSE(camera_->RequestsFor("GetVideoEncoderConfigurationOptions").empty());
  // Shows that the scenario was in force: the dialog did ask for the options and was refused.
  // Otherwise the unchanged settings would say nothing about this case.
  EXPECT_EQ(camera_->RequestsFor("GetVideoEncoderConfigurationOptions").front().status, 400);
  EXPECT_EQ(Settings(CameraEncoders2(*camera_)), before);
  EXPECT_EQ(CameraEncoders(*camera_).at(0).quality, 4);
}

TEST_F(ProfileDialogs, AdvancedEditOfTheSelectedProfileChangesNothingTheUserLeftAlone) {
  const auto before = Settings(CameraEncoders2(*camera_));
  ASSERT_EQ(before.size(), 2u);
  std::string edited;
  user_.stream = [&](wxDialog& d) {
    // Remembers which configuration the stream dialog was opened on, to be compared once Run has
    // returned.
    edited = static_cast<StreamDlg&>(d).Info().configurationToken;
    EXPECT_EQ(ControlText(d, StreamDlg::kResolution), "640x360");
    Press(d, StreamDlg::kApply);
  };
  user_.advanced = [](wxDialog& d) {
    auto* list = dynamic_cast<wxListCtrl*>(d.FindWindow(AdvancedDlg::kProfiles));
    ASSERT_EQ(list->GetItemCount(), 2);
    list->SetItemState(1, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
    // Lets the dialog handle the new selection before its fields are read.
    User::Pump();
    // Row 1 is Profile_2. Had the dialog stayed on row 0, this would read 1920x1080 and the edit
    // would go to the wrong configuration.
    ASSERT_EQ(ControlText(d, AdvancedDlg::kVideoResolution), "640x360");
    // Three dialogs are now nested: preview, advanced and stream. The press returns once the
    // stream script has applied.
    Press(d, AdvancedDlg::kEditVideoEncoder);
    Press(d, AdvancedDlg::kOk);
  };
  user_.preview = [](wxDialog& d) {
    Press(d, PreviewDlg::kAdvanced);
    Press(d, kIdCancel);
  };
  ProfileEditResult result{};
  EXPECT_EQ(Run(result), 1);
  EXPECT_EQ(edited, "VideoEncoderConfig_2");  // Profile_2's own configuration
  // A write was sent, so the equal lists below mean that it carried the same values, not that
  // nothing was written.
  EXPECT_FALSE(camera_->RequestsFor("SetVideoEncoderConfiguration").empty());
  EXPECT_EQ(Settings(CameraEncoders2(*camera_)), before);
}

TEST_F(ProfileDialogs, AdvancedDialogListsEachProfilesConfigurations) {
  user_.advanced = [](wxDialog& d) {
    auto* list = dynamic_cast<wxListCtrl*>(d.FindWindow(AdvancedDlg::kProfiles));
    ASSERT_EQ(list->GetItemCount(), 2);
    EXPECT_EQ(list->GetItemText(0).utf8_string(), "Profile_1");
    EXPECT_EQ(list->GetItemText(1).utf8_string(), "Profile_2");
    // Both profiles share one video source, audio source and encoder, analytics and PTZ configuration.
    EXPECT_EQ(Items(d, AdvancedDlg::kVideoSources), (std::vector<std::string>{"VideoSourceConfig_1"}));
    // The list offers every encoder configuration of the camera, while the selected item is the
    // one the profile in row 0 uses.
    EXPECT_EQ(Items(d, AdvancedDlg::kVideoEncoders),
              (std::vector<std::string>{"VideoEncoderConfig_1", "VideoEncoderConfig_2"}));
    EXPECT_EQ(ControlText(d, AdvancedDlg::kVideoEncoders), "VideoEncoderConfig_1");
    EXPECT_EQ(Items(d, AdvancedDlg::kAudioSources), (std::vector<std::string>{"AudioSourceConfig_1"}));
    EXPECT_EQ(Items(d, AdvancedDlg::kAudioEncoders), (std::vector<std::string>{"AudioEncoderConfig_1"}));
    EXPECT_EQ(Items(d, AdvancedDlg::kAnalytics), (std::vector<std::string>{"VideoAnalyticsConfig_1"}));
    EXPECT_EQ(Items(d, AdvancedDlg::kPtz), (std::vector<std::string>{"PTZConfig_1"}));
    EXPECT_EQ(ControlText(d, AdvancedDlg::kVideoResolution), "1920x1080");
    EXPECT_EQ(ControlText(d, AdvancedDlg::kAudioCodec), "G711");
    EXPECT_EQ(ControlText(d, AdvancedDlg::kAudioSampleRate), "8");
    EXPECT_TRUE(d.FindWindow(AdvancedDlg::kEditVideoEncoder)->IsEnabled());
    EXPECT_FALSE(d.FindWindow(AdvancedDlg::kEditVideoSource)->IsEnabled());
    list->SetItemState(1, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
    User::Pump();
    // Resolution and bitrate change with the selected row, which shows that the fields belong to
    // the profile and not to the first configuration.
    EXPECT_EQ(ControlText(d, AdvancedDlg::kVideoResolution), "640x360");
    EXPECT_EQ(ControlText(d, AdvancedDlg::kVideoBitrateLimit), "512");
    Screenshot(d, "advanced.png");
    Press(d, AdvancedDlg::kOk);
  };
  user_.preview = [](wxDialog& d) {
    Press(d, PreviewDlg::kAdvanced);
    Press(d, kIdOk);
  };
  ProfileEditResult result{};
  EXPECT_EQ(Run(result), 1);
  EXPECT_EQ(result.ok, 1);
}

TEST_F(ProfileDialogs, Media1CameraListsItsProfilesAndAppliesThroughMedia1) {
  camera_->Stop();
  fakecam::Options options;
  options.password = kPassword;
  options.auth = fakecam::AuthMode::Any;
  // Without media2 the dialogs have to list and write through the older media service, where the
  // other tests meet a camera that offers both.
  options.scenario.media2 = false;
  camera_ = std::make_unique<fakecam::FakeCamera>(options);
  ASSERT_TRUE(camera_->Start());
  user_.stream = [](wxDialog& d) {
    EXPECT_EQ(ControlText(d, StreamDlg::kResolution), "1920x1080");
    EXPECT_EQ(ControlText(d, StreamDlg::kBitrate), "4096");
    Choose(d, StreamDlg::kResolution, "1280x720");
    Press(d, StreamDlg::kApply);
  };
  user_.preview = [](wxDialog& d) {
    EXPECT_EQ(Items(d, PreviewDlg::kMainProfile), (std::vector<std::string>{"mainStream", "subStream"}));
    EXPECT_EQ(Label(d, PreviewDlg::kStream1Values), "H264");
    EXPECT_EQ(Label(d, PreviewDlg::kStream2Values + 1), "640x360");
    Press(d, PreviewDlg::kEditMain);
    Press(d, kIdOk);
  };
  ProfileEditResult result{};
  EXPECT_EQ(Run(result), 1);
  EXPECT_EQ(mainToken_, "Profile_1");
  EXPECT_EQ(subToken_, "Profile_2");
  // The operation has the same name in both services. As this camera has no media2, a write that
  // took effect went through media1, and CameraEncoders reads it back the same way.
  EXPECT_FALSE(camera_->RequestsFor("SetVideoEncoderConfiguration").empty());
  const auto encoders = CameraEncoders(*camera_);
  ASSERT_EQ(encoders.size(), 2u);
  EXPECT_EQ(encoders[0].width, 1280);
  // The bitrate was left alone and must come through the write unchanged.
  EXPECT_EQ(encoders[0].bitrateLimit, 4096);
  EXPECT_EQ(encoders[1].width, 640);
}

TEST_F(ProfileDialogs, EveryHostThreadGetsItsDialogAndItsAnswer) {
  user_.preview = [](wxDialog& d) { Press(d, kIdCancel); };
  ProfileEditResult first{};
  ASSERT_EQ(Run(first), 1);
  // Another host thread, the first one still there: its own dialog shows and answers its tokens.
  user_.preview = [](wxDialog& d) { Press(d, kIdOk); };
  // Starts at a value the export does not give in these tests, so a thread that never stored its
  // answer would show.
  int32_t other = -1;
  std::string otherMain, otherSub;
  // Joined at once: the first thread waits here, still alive, and the fixture's token members are
  // used by one thread at a time. That makes it fine to call Run from the new thread.
  std::thread([&] {
    ProfileEditResult result{};
    other = Run(result);
    otherMain = mainToken_;
    otherSub = subToken_;
  }).join();
  EXPECT_EQ(other, 1);
  EXPECT_EQ(otherMain, "Profile_1");
  EXPECT_EQ(otherSub, "Profile_2");
}

TEST_F(ProfileDialogs, HostThreadsAskingAtOnceTakeTheirTurns) {
  // Set once before the threads start and then left alone, as all three dialogs share it.
  user_.preview = [](wxDialog& d) { Press(d, kIdOk); };
  constexpr int kThreads = 3;
  // Sized in advance, so each thread writes its own element and no vector grows while others write
  // to it.
  std::vector<int32_t> shown(kThreads, -1);
  std::vector<std::string> mains(kThreads);
  std::vector<std::thread> threads;
  for (int i = 0; i < kThreads; ++i) {
    threads.emplace_back([&, i] {
      // The record is filled here and not through Run, which would have the threads overwrite the
      // shared mainToken_ and subToken_.
      OneOffInfo info{};
      info.cameraNumber = 1;
      std::snprintf(info.host, sizeof info.host, "127.0.0.1");
      info.onvifPort = camera_->OnvifPort();
      std::snprintf(info.user, sizeof info.user, "admin");
      std::snprintf(info.password, sizeof info.password, "%s", kPassword);
      ProfileEditResult result{};
      shown[static_cast<size_t>(i)] = GetMainApp().ProfileEditDlg(&info, &result);
      mains[static_cast<size_t>(i)] = result.mainToken != nullptr ? result.mainToken : "(null)";
      std::free(result.mainToken);
      std::free(result.subToken);
    });
  }
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(shown, std::vector<int32_t>(kThreads, 1));
  EXPECT_EQ(mains, std::vector<std::string>(kThreads, "Profile_1"));
  // The hook counts each dialog from before it is shown until it has ended, so two overlapping
  // ones would have left 2 here.
  EXPECT_EQ(user_.mostOpen, 1);  // one dialog at a time
}

TEST_F(ProfileDialogs, FailedLoginShowsTheMessageAndAnswersZero) {
  ProfileEditResult result{};
  // No script is set: the message box is answered by the hook itself, and no preview dialog should
  // follow. Port 0 keeps the fixture's camera, so the password is the one thing wrong.
  EXPECT_EQ(Run(result, 0, "wrong-password"), 0);
  EXPECT_EQ(mainToken_, "(null)");
  EXPECT_EQ(subToken_, "(null)");
  EXPECT_EQ(user_.messages, (std::vector<std::string>{"Cannot connect to the camera."}));
}

TEST_F(ProfileDialogs, SnapshotFileIsCreatedAfreshNeverThroughALink) {
  const TempFolder& temp = *VirtualDisplay::folder;
  const std::string victim = temp.Write("victim.txt", "keep me");
  // An earlier test may have left its snapshot under this name, and symlink fails on an existing
  // name. The result is ignored because a missing file is just as good.
  unlink(temp.File("preview.jpg").c_str());
  ASSERT_EQ(symlink(victim.c_str(), temp.File("preview.jpg").c_str()), 0);
  user_.preview = [](wxDialog& d) {
    EXPECT_TRUE(static_cast<PreviewDlg&>(d).Snapshot().IsOk());
    Press(d, kIdCancel);
  };
  ProfileEditResult result{};
  EXPECT_EQ(Run(result), 1);
  // Writing through the link would have replaced this text with picture data.
  EXPECT_EQ(temp.Read("victim.txt"), "keep me");
  struct stat info {};
  // lstat looks at the name itself. stat would follow a link that was still there and report the
  // regular file behind it, so the next check would pass wrongly.
  ASSERT_EQ(lstat(temp.File("preview.jpg").c_str(), &info), 0);
  EXPECT_TRUE(S_ISREG(info.st_mode));
  // Exactly read and write for the owner, with nothing for group or others.
  EXPECT_EQ(info.st_mode & 0777, 0600u);
  EXPECT_EQ(temp.Read("preview.jpg").substr(0, 2), "\xFF\xD8");  // a JPEG
}

}  // namespace
