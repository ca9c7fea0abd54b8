// Schedule editor figures against the simulated recorder, printed (run under
// xvfb-run): time from the "Edit..." click to the schedule dialog shown for a
// type 3 schedule (K53, 168 slots, some tasks), and one repaint of the whole
// week grid during a drag, as a forced repaint of the window and as the
// drawing alone. Median, min and max of 7 runs each.
#include <wx/app.h>
#include <wx/dcclient.h>
#include <wx/evtloop.h>
#include <wx/hyperlink.h>
#include <wx/init.h>
#include <wx/log.h>
#include <wx/modalhook.h>
#include <wx/weakref.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

#include "app/app.h"
#include "app/main_frame.h"
#include "bench/gui_bench_util.h"
#include "platform/device_monitor.h"
#include "platform/simulated_recorder.h"
#include "schedule/editor/scheduler_dialog.h"
#include "schedule/editor/table.h"
#include "schedule/editor/table_helper.h"
#include "widgets/control_ids.h"
#include "widgets/layout_Status.h"

namespace {

using gui_bench::Clock;
using gui_bench::Ms;

// The median is v[size / 2] of the sorted copy, so with 7 runs it is the 4th smallest; the vector
// must not be empty.
void Print(const char* what, std::vector<double> v) {
  std::sort(v.begin(), v.end());
  std::printf("  %-52s median %7.2f ms  min %7.2f  max %7.2f\n", what, v[v.size() / 2], v.front(), v.back());
}

// Three rounds, so events queued while earlier ones are handled also run before returning.
void Pump() {
  for (int i = 0; i < 3; ++i) {
    wxTheApp->ProcessPendingEvents();
    wxYield();
  }
}

// Only the type and position are set, and the event goes straight to the window's handler, with no
// real pointer involved.
void Mouse(wxWindow* window, wxEventType type, const wxPoint& pos) {
  wxMouseEvent event(type);
  event.SetPosition(pos);
  event.SetEventObject(window);
  window->GetEventHandler()->ProcessEvent(event);
}

// Runs `inside` as the first thing the schedule dialog's modal loop does.
class InsideDialog : public wxModalDialogHook {
 public:
  explicit InsideDialog(std::function<void(SchedulerDialog*)> inside) : inside_(std::move(inside)) { Register(); }
  ~InsideDialog() override { Unregister(); }

 protected:
  // Any other dialog is not shown and its ShowModal returns wxID_CANCEL, so no other box stops the
  // run; wxID_NONE lets the schedule dialog show, and CallAfter runs inside_ once its modal loop
  // handles events.
  int Enter(wxDialog* dialog) override {
    auto* schedule = dynamic_cast<SchedulerDialog*>(dialog);
    if (schedule == nullptr) return wxID_CANCEL;
    dialog->CallAfter([this, schedule] { inside_(schedule); });
    return wxID_NONE;
  }
  void Exit(wxDialog*) override {}

 private:
  std::function<void(SchedulerDialog*)> inside_;
};

}  // namespace

int main(int argc, char** argv) {
  if (!gui_bench::StartToolkit(argc, argv)) return 1;
  gui_bench::SimulatedSetup simulated;
  platform::SimulatedDrives* drives = &simulated.drives();
  wxMainFrame* frame = StartProgram(gui_bench::kNoConfig, simulated.selector());
  drives->plug('E', platform::SimulatedRecorder("K53", "1.0.0"));
  // monitor() stays null until StartProgram has made a selection, so the arrival is raised only
  // after it.
  simulated.monitor()->notify_arrival();
  // On a timeout the loop just ends, and the schedule check below decides.
  for (auto end = Clock::now() + std::chrono::seconds(20);
       frame->GetStatus()->GetCurrentText() != "DVR Connected" && Clock::now() < end;) {
    Pump();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ScheduleData* schedule = frame->GetDeviceState().schedule();
  if (schedule == nullptr || schedule->type() != kScheduleTypeHourly) {
    std::fprintf(stderr, "no type 3 schedule after connecting a K53\n");
    return 1;
  }
  // A few tasks with icons, one across the week's end.
  SlotConfig task;
  task.field[kSlotRecording] = 1;
  task.field[kSlotVoiceTrigger] = 1;
  task.field[kSlotMotionTrigger] = 1;
  for (std::uint16_t day = 0; day < 7; ++day) {
    // One range per day, e.g. day 1 fills slots 32 to 41; the range after the loop starts at 165
    // and runs past the last slot round to 2.
    schedule->FillRange({static_cast<std::uint16_t>(24 * day + 8), static_cast<std::uint16_t>(24 * day + 17), nullptr},
                        task);
  }
  schedule->FillRange({165, 2, nullptr}, task);

  constexpr int kRuns = 7;
  std::vector<double> open, repaint, draw;
  Clock::time_point clicked;
  bool unpainted = false;  // a forced repaint that drew nothing
  InsideDialog hook([&](SchedulerDialog* dialog) {
    open.push_back(Ms(Clock::now() - clicked));
    Pump();
    Table* table = dialog->GetTable();
    // A drag from Monday 02:00 down to 06:00, still held.
    Mouse(table, wxEVT_LEFT_DOWN, wxPoint(150, 50));
    Mouse(table, wxEVT_MOTION, wxPoint(150, 130));
    int erased = 0;
    // Erase events counted during the timed repaint show whether it reached the grid at all.
    auto count = [&erased](wxEraseEvent& event) {
      ++erased;
      event.Skip();
    };
    table->Bind(wxEVT_ERASE_BACKGROUND, count);
    // An untimed repaint first, so the timed one below does not also carry paint left pending by
    // the drag.
    table->Refresh();
    table->Update();
    const int before = erased;
    Clock::time_point start = Clock::now();
    table->Refresh();
    table->Update();
    repaint.push_back(Ms(Clock::now() - start));
    if (erased == before) unpainted = true;
    table->Unbind(wxEVT_ERASE_BACKGROUND, count);
    {
      wxClientDC dc(table);
      start = Clock::now();
      // Draws through the strategy straight onto a client DC with the current drag and menu
      // selections, so no paint or erase event is included.
      table->GetStrategy()->Draw(dc, table->GetDragSelection(), table->GetMenuSelection());
      draw.push_back(Ms(Clock::now() - start));
    }
    // The held left-down may have captured the mouse and no button-up follows, so the capture is
    // released before the dialog ends.
    if (table->HasCapture()) table->ReleaseMouse();
    dialog->EndModal(wxID_CANCEL);
  });
  for (int run = 0; run < kRuns; ++run) {
    // ProcessEvent runs the link handler at once and returns after the hook has ended the dialog,
    // so each run measures one open.
    wxHyperlinkEvent click(frame, ID_SCHEDULE_LINK, wxString());
    clicked = Clock::now();
    frame->GetEventHandler()->ProcessEvent(click);
    Pump();
    wxTheApp->ProcessIdle();
  }

  std::printf("gui_schedule_editor (%d runs)\n", kRuns);
  Print("\"Edit...\" click to dialog shown (type 3):", open);
  Print("whole-grid repaint during a drag (Refresh+Update):", repaint);
  Print("whole-grid drawing alone (Draw on a client DC):", draw);
  if (unpainted) std::printf("  (a forced repaint did not reach the grid: the repaint figure is void)\n");

  drives->pull('E');
  // The weak reference turns null once the frame is actually deleted; up to 1000 rounds of events
  // and idle handling let that happen before the toolkit is cleaned up.
  wxWeakRef<wxMainFrame> ref(frame);
  frame->Destroy();
  for (int i = 0; i < 1000 && ref; ++i) {
    Pump();
    wxTheApp->ProcessIdle();
  }
  wxEntryCleanup();
  return 0;
}
