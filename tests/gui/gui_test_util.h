// Small helpers for tests that run real windows.
#pragma once

#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/evtloop.h>
#include <wx/dialog.h>
#include <wx/modalhook.h>
#include <wx/msgdlg.h>
#include <wx/testing.h>
#include <wx/toplevel.h>
#include <wx/utils.h>

#include <stdlib.h>
#include <time.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace gui_test {

// Lets the toolkit handle pending events (paint, size, queued calls).
inline void Yield() {
  for (int i = 0; i < 3; ++i) {
    wxTheApp->ProcessPendingEvents();
    wxYield();
  }
}

// Runs the event loop until the condition holds or the time is up. Returns
// whether the condition held.
inline bool WaitFor(const std::function<bool()>& condition, int timeout_ms = 5000) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  while (!condition()) {
    if (std::chrono::steady_clock::now() > end) return false;
    Yield();
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

// Destroys every top-level window still open and lets the deferred deletes run.
inline void DestroyAllTopLevels() {
  for (auto* w : wxTopLevelWindows) w->Destroy();
  for (int i = 0; i < 5 && !wxTopLevelWindows.empty(); ++i) Yield();
  if (wxTheApp) wxTheApp->ProcessIdle();
}

// The running test's name as one path component: a parameterised test's
// name carries a '/', which would put its folder inside another that no one
// removes.
inline std::string CurrentTestFileName() {
  std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
  for (char& c : name)
    if (c == '/') c = '_';
  return name;
}

inline std::string Utf8(const wxString& s) { return std::string(s.utf8_str()); }

// Bytes as "0A FF ...", so a failed comparison shows where they differ.
template <typename Bytes>
std::string Hex(const Bytes& bytes) {
  static const char kDigits[] = "0123456789ABCDEF";
  std::string out;
  for (auto b : bytes) {
    const auto v = static_cast<unsigned char>(b);
    if (!out.empty()) out += ' ';
    out += kDigits[v >> 4];
    out += kDigits[v & 15];
  }
  return out;
}

// Answers the one message box a test expects with OK, after running
// `during` (if given) while the box is up.
class ExpectBox : public wxExpectModalBase<wxMessageDialog, ExpectBox> {
 public:
  explicit ExpectBox(const wxMessageDialog* expected, std::function<void()> during = {})
      : expected_(expected), during_(std::move(during)) {}

 protected:
  int OnInvoked(wxMessageDialog* dialog) const override {
    EXPECT_EQ(dialog, expected_) << "unexpected box: " << dialog->GetMessage().utf8_str();
    if (during_) during_();
    return wxID_OK;
  }

 private:
  const wxMessageDialog* expected_;
  std::function<void()> during_;
};

// Answers every modal box that no wxTEST_DIALOG expects, so an unexpected
// box fails the test instead of hanging it; notes each one shown.
class BoxRecorder : public wxModalDialogHook {
 public:
  BoxRecorder() { Register(); }
  ~BoxRecorder() override { Unregister(); }
  std::vector<wxDialog*> shown;

 protected:
  int Enter(wxDialog* dialog) override {
    shown.push_back(dialog);
    return wxID_OK;
  }
};

// A whole file's bytes; empty when it cannot be read.
inline std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

// Sets TZ for the scope and restores what it was.
class ScopedTimeZone {
 public:
  explicit ScopedTimeZone(const char* zone) {
    if (const char* old = std::getenv("TZ")) old_ = old;
    setenv("TZ", zone, 1);
    tzset();
  }
  ~ScopedTimeZone() {
    if (old_) {
      setenv("TZ", old_->c_str(), 1);
    } else {
      unsetenv("TZ");
    }
    tzset();
  }
  ScopedTimeZone(const ScopedTimeZone&) = delete;
  ScopedTimeZone& operator=(const ScopedTimeZone&) = delete;

 private:
  std::optional<std::string> old_;
};

}  // namespace gui_test
