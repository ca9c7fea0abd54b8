// The whole program as a user meets it, for tests: the real start-up runs
// in-process in a folder of the test's own (the current folder meanwhile, so
// "./lang" holds only what the test puts there) with a configuration path of
// its own, simulated drives and a device monitor that only the test raises.
// Every log record is kept, and every modal dialog that no wxTEST_DIALOG
// expects is answered with OK and noted.
#pragma once

#include <gtest/gtest.h>
#include <wx/log.h>
#include <wx/modalhook.h>
#include <wx/msgdlg.h>
#include <wx/radiobut.h>
#include <wx/weakref.h>

#include <dirent.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "app/app.h"
#include "app/main_frame.h"
#include "platform/config_store.h"
#include "platform/device_monitor.h"
#include "platform/simulated_recorder.h"
#include "tests/gui/gui_test_util.h"
#include "widgets/layout_Status.h"
#include "widgets/layout_Tab.h"

namespace gui_test {

constexpr int kLongWaitMs = 10000;

// A mouse click as the widgets receive it: button down and up inside.
inline void Click(wxWindow* window) {
  for (wxEventType type : {wxEVT_LEFT_DOWN, wxEVT_LEFT_UP}) {
    wxMouseEvent event(type);
    event.SetPosition(wxPoint(3, 3));
    event.SetEventObject(window);
    window->GetEventHandler()->ProcessEvent(event);
  }
}

// What a click on a radio button does: it gets checked and its command event
// travels up to the main window.
inline void Choose(wxRadioButton* radio) {
  radio->SetValue(true);
  wxCommandEvent event(wxEVT_RADIOBUTTON, radio->GetId());
  event.SetEventObject(radio);
  event.SetInt(1);
  radio->GetEventHandler()->ProcessEvent(event);
}

inline void RemoveTree(const std::string& path) {
  struct stat info {};
  if (::lstat(path.c_str(), &info) != 0) return;
  if (S_ISDIR(info.st_mode)) {
    if (DIR* dir = ::opendir(path.c_str())) {
      while (const dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        if (name != "." && name != "..") RemoveTree(path + "/" + name);
      }
      ::closedir(dir);
    }
    ::rmdir(path.c_str());
  } else {
    ::unlink(path.c_str());
  }
}

// Every log record of the run, kept for the test to read.
class CapturedLog : public wxLog {
 public:
  struct Record {
    wxLogLevel level;
    std::string text;
  };
  std::vector<Record> records;

  bool Has(wxLogLevel level, const std::string& part) const {
    for (const Record& r : records) {
      if (r.level == level && r.text.find(part) != std::string::npos) return true;
    }
    return false;
  }
  bool HasProblems() const {
    for (const Record& r : records) {
      if (r.level <= wxLOG_Warning) return true;
    }
    return false;
  }
  std::string All() const {
    std::string all;
    for (const Record& r : records) all += r.text + "\n";
    return all;
  }

 protected:
  void DoLogRecord(wxLogLevel level, const wxString& msg, const wxLogRecordInfo&) override {
    records.push_back({level, Utf8(msg)});
  }
};

// What a dialog looked like when it was shown, and what the window showed.
struct SeenDialog {
  std::string caption;  // a message box's caption, else the dialog's title
  std::string message;
  std::string status;  // the status text while the dialog was up
};

// Answers every modal dialog that no wxTEST_DIALOG expects with OK and notes
// it, so an unexpected box fails the test instead of hanging it.
class DialogCatcher : public wxModalDialogHook {
 public:
  explicit DialogCatcher(std::function<std::string()> status) : status_(std::move(status)) { Register(); }
  ~DialogCatcher() override { Unregister(); }
  std::vector<SeenDialog> seen;

 protected:
  int Enter(wxDialog* dialog) override {
    SeenDialog s;
    if (auto* box = dynamic_cast<wxMessageDialog*>(dialog)) {
      s.caption = Utf8(box->GetCaption());
      s.message = Utf8(box->GetMessage());
    } else {
      s.caption = Utf8(dialog->GetTitle());
    }
    s.status = status_();
    seen.push_back(s);
    return wxID_OK;
  }
  void Exit(wxDialog*) override {}

 private:
  std::function<std::string()> status_;
};

// Base is ::testing::Test or ::testing::TestWithParam<...>.
template <typename Base>
class ProgramFixture : public Base {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/brelvo-program-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    dir_ = pattern;
    configPath_ = dir_ + "/widget.conf";
    char cwd[4096];
    ASSERT_NE(::getcwd(cwd, sizeof cwd), nullptr);
    oldCwd_ = cwd;
    ASSERT_EQ(::chdir(dir_.c_str()), 0);
    const char* config = std::getenv(platform::kConfigFileVariable);
    hadConfigVariable_ = config != nullptr;
    if (config) oldConfigVariable_ = config;
    // No file there unless the test writes one: "en_US" and "Express Mode".
    ::setenv(platform::kConfigFileVariable, configPath_.c_str(), 1);
    oldLog_ = wxLog::SetActiveTarget(log_ = new CapturedLog);
    catcher_ = std::make_unique<DialogCatcher>([this] { return StatusText(); });
  }

  void TearDown() override {
    Close();
    catcher_.reset();
    delete wxLog::SetActiveTarget(oldLog_);
    if (hadConfigVariable_) ::setenv(platform::kConfigFileVariable, oldConfigVariable_.c_str(), 1);
    else ::unsetenv(platform::kConfigFileVariable);
    EXPECT_EQ(::chdir(oldCwd_.c_str()), 0);
    RemoveTree(dir_);
  }

  void WriteConfig(const std::string& content) { std::ofstream(configPath_, std::ios::trunc) << content; }

  // The program's start-up with our drives and a monitor that only the test
  // raises; catalogsBesideProgram stands for the lang folder beside the
  // executable.
  void Start(const wxString& catalogsBesideProgram = wxString()) {
    frame_ = StartProgram(configPath_, [this](platform::DeviceMonitor::Callback arrival,
                                              platform::DeviceMonitor::Callback removal) {
      return platform::quiet_simulated_selection(drives_, std::move(arrival), std::move(removal), &monitor_);
    }, catalogsBesideProgram);
    ASSERT_NE(frame(), nullptr);
    Yield();
  }

  // Closes the window (when open) and waits until it is gone.
  void Close() {
    if (frame() == nullptr) return;
    frame()->Close(true);
    EXPECT_TRUE(WaitFor([this] { return frame() == nullptr; }, kLongWaitMs));
    monitor_ = nullptr;
  }

  wxMainFrame* frame() const { return frame_; }
  std::string StatusText() const {
    return frame() != nullptr ? Utf8(frame()->GetStatus()->GetCurrentText()) : std::string();
  }
  bool WaitForStatus(const std::string& text) {
    return WaitFor([&] { return StatusText() == text; }, kLongWaitMs);
  }

  // Plugs a recorder in, or pulls it, and tells the program a device came or went.
  void Plug(const platform::SimulatedRecorder& recorder, char letter = 'E') {
    drives_->plug(letter, recorder);
    monitor_->notify_arrival();
  }
  void Pull(char letter = 'E') {
    drives_->pull(letter);
    monitor_->notify_removal();
  }
  void PlugAndWait(const platform::SimulatedRecorder& recorder, const std::string& connected = "DVR Connected") {
    Plug(recorder);
    ASSERT_TRUE(WaitForStatus(connected)) << StatusText();
  }

  std::string dir_;
  std::string configPath_;
  std::string oldCwd_;
  bool hadConfigVariable_ = false;
  std::string oldConfigVariable_;
  CapturedLog* log_ = nullptr;
  wxLog* oldLog_ = nullptr;
  std::unique_ptr<DialogCatcher> catcher_;
  std::shared_ptr<platform::SimulatedDrives> drives_ = std::make_shared<platform::SimulatedDrives>();
  platform::ScopedDriveAccess access_{drives_};
  wxWeakRef<wxMainFrame> frame_;
  platform::DeviceMonitor* monitor_ = nullptr;
};

}  // namespace gui_test
