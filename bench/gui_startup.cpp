// Start-up figures of the program against the simulated recorder, printed
// (run under xvfb-run): time from start to the first idle event with all 41
// pages built, the same for a bare toolkit frame, their ratio, peak memory,
// and the time from plugging a recorder in to "DVR Connected".
#include <wx/app.h>
#include <wx/evtloop.h>
#include <wx/frame.h>
#include <wx/init.h>
#include <wx/log.h>
#include <wx/weakref.h>

#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <thread>
#include <vector>

#include "app/app.h"
#include "app/main_frame.h"
#include "platform/device_monitor.h"
#include "platform/simulated_recorder.h"
#include "widgets/layout_Status.h"

namespace {

using Clock = std::chrono::steady_clock;

class BenchApp : public wxApp {
 public:
  bool OnInit() override { return true; }
};

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

long PeakKiB() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

// Runs the event loop until the first idle event; returns when it came.
Clock::time_point RunUntilFirstIdle() {
  wxGUIEventLoop loop;
  Clock::time_point idle{};
  auto onIdle = [&](wxIdleEvent& event) {
    event.Skip();
    if (idle == Clock::time_point{}) {
      idle = Clock::now();
      loop.Exit();
    }
  };
  wxTheApp->Bind(wxEVT_IDLE, onIdle);
  loop.Run();
  wxTheApp->Unbind(wxEVT_IDLE, onIdle);
  return idle;
}

void Pump() {
  for (int i = 0; i < 3; ++i) {
    wxTheApp->ProcessPendingEvents();
    wxYield();
  }
}

// Destroys the window and lets its deferred deletion run.
template <typename Frame>
void CloseAndWait(Frame* frame) {
  wxWeakRef<Frame> ref(frame);
  frame->Destroy();
  for (int i = 0; i < 1000 && ref; ++i) {
    Pump();
    wxTheApp->ProcessIdle();
  }
}

}  // namespace

int main(int argc, char** argv) {
  wxApp::SetInstance(new BenchApp);
  if (!wxEntryStart(argc, argv)) {
    std::fprintf(stderr, "cannot start the toolkit (run under xvfb-run)\n");
    return 1;
  }
  wxTheApp->CallOnInit();
  delete wxLog::SetActiveTarget(new wxLogStderr);
  const long toolkitKiB = PeakKiB();

  auto drives = std::make_shared<platform::SimulatedDrives>();
  platform::ScopedDriveAccess access(drives);
  platform::DeviceMonitor* monitor = nullptr;
  const RecorderSelector select = [&](platform::DeviceMonitor::Callback arrival,
                                      platform::DeviceMonitor::Callback removal) {
    platform::RecorderSelection selection;
    selection.simulated = true;
    selection.drives = drives;
    platform::DeviceMonitor::Options options;
    options.watch_system = false;
    selection.monitor = std::make_unique<platform::DeviceMonitor>(std::move(arrival), std::move(removal), options);
    monitor = selection.monitor.get();
    return selection;
  };

  constexpr int kRuns = 7;
  std::vector<double> bare, program, connect;
  for (int run = 0; run < kRuns; ++run) {
    Clock::time_point start = Clock::now();
    auto* frame = new wxFrame(nullptr, wxID_ANY, "bare frame");
    frame->Show();
    bare.push_back(Ms(RunUntilFirstIdle() - start));
    CloseAndWait(frame);

    // No configuration file: English, Express mode.
    start = Clock::now();
    wxMainFrame* main = StartProgram("/nonexistent/brelvo-bench/widget.conf", select);
    program.push_back(Ms(RunUntilFirstIdle() - start));

    start = Clock::now();
    drives->plug('E', platform::SimulatedRecorder("K53", "1.0.0"));
    monitor->notify_arrival();
    bool connected = false;
    for (auto end = start + std::chrono::seconds(20); Clock::now() < end;) {
      if (main->GetStatus()->GetCurrentText() == "DVR Connected") {
        connected = true;
        break;
      }
      Pump();
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    if (!connected) {
      std::fprintf(stderr, "the recorder was not shown as connected within 20 s\n");
      return 1;
    }
    connect.push_back(Ms(Clock::now() - start));
    drives->pull('E');
    CloseAndWait(main);
  }

  const double bareMs = Median(bare);
  const double programMs = Median(program);
  std::printf("gui_startup (median of %d runs)\n", kRuns);
  std::printf("  start to first idle, BrelvoWidget (41 pages): %8.1f ms\n", programMs);
  std::printf("  start to first idle, bare toolkit frame:      %8.1f ms\n", bareMs);
  std::printf("  ratio:                                        %8.1f\n", programMs / bareMs);
  std::printf("  plug-in to \"DVR Connected\":                   %8.1f ms\n", Median(connect));
  std::printf("  peak memory: %ld KiB (%ld KiB with the toolkit started)\n", PeakKiB(), toolkitKiB);

  wxEntryCleanup();
  return 0;
}
