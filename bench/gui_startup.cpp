// In-process figures of the program against the simulated recorder, printed
// as median, min and max (run under xvfb-run), with the machine's load: start
// to the first idle event beside a bare toolkit frame, plug-in to "DVR
// Connected" set and painted (first time, and again), the building of the
// model's pages after it, closing the window with the recorder connected
// (every worker thread ended), and the first show of each page not built yet,
// with the three slowest pages. The whole-process comparison with a bare frame
// is bench/startup_vs_bare.py.
#include <wx/app.h>
#include <wx/evtloop.h>
#include <wx/frame.h>
#include <wx/init.h>
#include <wx/log.h>
#include <wx/weakref.h>

#include <algorithm>
#include <cstdlib>
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "app/app.h"
#include "app/main_frame.h"
#include "bench/gui_bench_util.h"
#include "device/page_ids.h"
#include "pages/page_manager.h"
#include "platform/device_monitor.h"
#include "platform/simulated_recorder.h"
#include "widgets/layout_Status.h"
#include "widgets/layout_Tab.h"

namespace {

using gui_bench::Clock;
using gui_bench::Ms;

struct Figures {
  std::vector<double> values;
  void add(double v) { values.push_back(v); }
  void print(const char* title) const {
    std::vector<double> v = values;
    std::sort(v.begin(), v.end());
    std::printf("  %-52s %8.1f ms  (min %.1f, max %.1f, %zu runs)\n", title, v[v.size() / 2], v.front(), v.back(),
                v.size());
  }
};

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

// Destroys the window and lets its deferred deletion run; returns when it is
// gone (its destructor has waited for the worker threads).
template <typename Frame>
Clock::time_point CloseAndWait(Frame* frame) {
  wxWeakRef<Frame> ref(frame);
  frame->Destroy();
  for (int i = 0; i < 1000 && ref; ++i) {
    wxTheApp->ProcessIdle();
    if (ref) Pump();
  }
  return Clock::now();
}

// Plugs the recorder in and waits until the status reads "DVR Connected"
// (the text set) and until the status widget has painted it, which may be
// before the text is seen here.
bool PlugAndWait(platform::SimulatedDrives& drives, platform::DeviceMonitor* monitor, wxMainFrame* main,
                 Figures& set, Figures& painted) {
  layout_Status* status = main->GetStatus();
  bool textSet = false;
  bool paintedSince = false;
  Clock::time_point paintedAt{};
  auto onPaint = [&](wxPaintEvent& event) {
    event.Skip();
    if (!paintedSince && status->GetCurrentText() == "DVR Connected") {
      paintedSince = true;
      paintedAt = Clock::now();
    }
  };
  status->Bind(wxEVT_PAINT, onPaint);
  const Clock::time_point start = Clock::now();
  drives.plug('E', platform::SimulatedRecorder("K53", "1.0.0"));
  monitor->notify_arrival();
  bool done = false;
  for (auto end = start + std::chrono::seconds(20); Clock::now() < end;) {
    if (!textSet && status->GetCurrentText() == "DVR Connected") {
      set.add(Ms(Clock::now() - start));
      textSet = true;
    }
    if (paintedSince) {
      painted.add(Ms(paintedAt - start));
      done = true;
      break;
    }
    // Until the text is set only the program's own events run, as the
    // figure always measured; then the toolkit's too, which paint.
    if (textSet) wxYield();
    else wxTheApp->ProcessPendingEvents();
    std::this_thread::sleep_for(std::chrono::microseconds(100));
  }
  status->Unbind(wxEVT_PAINT, onPaint);
  if (!done) std::fprintf(stderr, "the recorder was not shown as connected within 20 s\n");
  return done;
}

void PullAndWait(platform::SimulatedDrives& drives, platform::DeviceMonitor* monitor, wxMainFrame* main) {
  drives.pull('E');
  monitor->notify_removal();
  for (auto end = Clock::now() + std::chrono::seconds(20); Clock::now() < end;) {
    if (main->GetStatus()->GetCurrentText() == "DVR Disconnected") return;
    wxTheApp->ProcessPendingEvents();
    std::this_thread::sleep_for(std::chrono::microseconds(100));
  }
}

// Shows a page as its tab would; a model page through the Settings tab, as
// after connecting its model. Returns when the window has painted it.
double FirstShow(wxMainFrame* main, int id) {
  const Clock::time_point start = Clock::now();
  int pageId = id;
  if (id != kPageTime && id != kPageOption) {
    main->GetTab(kTabSettings)->SetPageId(id);
  }
  main->OnTabClicked(&pageId);
  main->Update();
  return Ms(Clock::now() - start);
}

}  // namespace

int main(int argc, char** argv) {
  if (!gui_bench::StartToolkit(argc, argv)) return 1;
  gui_bench::SimulatedSetup simulated;
  platform::SimulatedDrives* drives = &simulated.drives();
  const RecorderSelector select = simulated.selector();
  const std::string noConfig = gui_bench::kNoConfig;

  constexpr int kRuns = 11;
  Figures bare, program, firstConnect, firstPainted, modelPages, againConnect, againPainted, close;
  for (int run = 0; run < kRuns; ++run) {
    Clock::time_point start = Clock::now();
    auto* frame = new wxFrame(nullptr, wxID_ANY, "bare frame");
    frame->SetClientSize(660, 545);
    frame->Show();
    bare.add(Ms(RunUntilFirstIdle() - start));
    CloseAndWait(frame);

    start = Clock::now();
    wxMainFrame* main = StartProgram(noConfig, select);
    program.add(Ms(RunUntilFirstIdle() - start));

    if (!PlugAndWait(*drives, simulated.monitor(), main, firstConnect, firstPainted)) return 1;
    // The model's two pages are built after that frame, one per idle moment.
    start = Clock::now();
    RunUntilFirstIdle();
    RunUntilFirstIdle();
    modelPages.add(Ms(Clock::now() - start));
    PullAndWait(*drives, simulated.monitor(), main);
    if (!PlugAndWait(*drives, simulated.monitor(), main, againConnect, againPainted)) return 1;
    Pump();

    start = Clock::now();
    close.add(Ms(CloseAndWait(main) - start));
    drives->pull('E');
  }

  // The first show of every page, each in a program that has shown no page
  // but the Date Time page, with a K53 connected; a page's figure is its
  // median over the passes, each pass a program of its own.
  constexpr int kFirstShowPasses = 11;
  std::vector<std::vector<double>> perPage(kPageCount);
  for (int pass = 0; pass < kFirstShowPasses; ++pass) {
    drives->plug('E', platform::SimulatedRecorder("K53", "1.0.0"));
    wxMainFrame* main = StartProgram(noConfig, select);
    RunUntilFirstIdle();
    for (auto end = Clock::now() + std::chrono::seconds(20);
         Clock::now() < end && main->GetStatus()->GetCurrentText() != "DVR Connected";) {
      Pump();
    }
    for (int id = 1; id < kPageCount; ++id) {
      if (id == kPageSettingsK53 || id == kPageProfilesK53) continue;  // built when it connected
      perPage[id].push_back(FirstShow(main, id));
      Pump();
    }
    CloseAndWait(main);
    drives->pull('E');
  }
  Figures firstShow;
  std::vector<std::pair<double, int>> byPage;
  for (int id = 1; id < kPageCount; ++id) {
    if (perPage[id].empty()) continue;
    std::vector<double>& v = perPage[id];
    std::sort(v.begin(), v.end());
    firstShow.add(v[v.size() / 2]);
    byPage.emplace_back(v[v.size() / 2], id);
  }
  std::sort(byPage.rbegin(), byPage.rend());

  double load[3] = {0, 0, 0};
  const bool haveLoad = getloadavg(load, 3) == 3;
  std::printf("gui_startup (median, min, max)\n");
  if (haveLoad) std::printf("  load average at the end: %.2f %.2f %.2f (1, 5, 15 min)\n", load[0], load[1], load[2]);
  program.print("start to first idle, BrelvoWidget:");
  bare.print("start to first idle, bare 660 x 545 frame:");
  std::vector<double> p = program.values, b = bare.values;
  std::sort(p.begin(), p.end());
  std::sort(b.begin(), b.end());
  std::printf("  %-52s %8.2f\n", "ratio of the medians:", p[p.size() / 2] / b[b.size() / 2]);
  firstConnect.print("plug-in to \"DVR Connected\" set, first time:");
  firstPainted.print("plug-in to \"DVR Connected\" painted, first time:");
  modelPages.print("then the model's two pages built (two idle turns):");
  againConnect.print("plug-in to \"DVR Connected\" set, plugged again:");
  againPainted.print("plug-in to \"DVR Connected\" painted, plugged again:");
  close.print("closing with a recorder connected (threads ended):");
  firstShow.print("first show of a page not built yet (over pages):");
  for (std::size_t i = 0; i < byPage.size() && i < 3; ++i) {
    const std::vector<double>& v = perPage[byPage[i].second];
    std::printf("  %-52s %8.1f ms  (min %.1f, max %.1f: %s)\n", i == 0 ? "slowest first shows (median of passes):" : "",
                byPage[i].first, v.front(), v.back(), kPageTable[byPage[i].second].className);
  }

  wxEntryCleanup();
  return 0;
}
