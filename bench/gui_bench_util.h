// What the GUI benchmarks share: the toolkit started with its log on stderr,
// and simulated drives with a recorder selection whose device monitor only
// the benchmark raises.
#pragma once

#include <wx/app.h>
#include <wx/init.h>
#include <wx/log.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <utility>

#include "app/app.h"
#include "platform/device_monitor.h"
#include "platform/drive_access.h"
#include "platform/recorder_selection.h"
#include "platform/simulated_recorder.h"

namespace gui_bench {

using Clock = std::chrono::steady_clock;

inline double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

class BenchApp : public wxApp {
 public:
  bool OnInit() override { return true; }
};

// Starts the toolkit; false (with a message) when there is no display.
inline bool StartToolkit(int& argc, char** argv) {
  wxApp::SetInstance(new BenchApp);
  if (!wxEntryStart(argc, argv)) {
    std::fprintf(stderr, "cannot start the toolkit (run under xvfb-run)\n");
    return false;
  }
  wxTheApp->CallOnInit();
  delete wxLog::SetActiveTarget(new wxLogStderr);
  return true;
}

// No configuration file: English, Express mode.
constexpr const char* kNoConfig = "/nonexistent/brelvo-bench/widget.conf";

// Simulated drives in place of the real ones while it lives.
class SimulatedSetup {
 public:
  SimulatedSetup() : drives_(std::make_shared<platform::SimulatedDrives>()), access_(drives_) {}

  platform::SimulatedDrives& drives() { return *drives_; }
  // The monitor of the last selection made; null before the first.
  platform::DeviceMonitor* monitor() const { return monitor_; }
  // For StartProgram: a selection on these drives.
  RecorderSelector selector() {
    return [this](platform::DeviceMonitor::Callback arrival, platform::DeviceMonitor::Callback removal) {
      return platform::quiet_simulated_selection(drives_, std::move(arrival), std::move(removal), &monitor_);
    };
  }

 private:
  std::shared_ptr<platform::SimulatedDrives> drives_;
  platform::ScopedDriveAccess access_;
  platform::DeviceMonitor* monitor_ = nullptr;
};

}  // namespace gui_bench
