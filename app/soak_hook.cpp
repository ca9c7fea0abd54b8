/*
 * Drives a soak run from files in the directory named by kSoakDirVariable: every kPollMs it
 * appends status changes to "report", reads the first line of "command", deletes that file and
 * runs it. The commands sync the Time page, sync the model's Settings page with choices derived
 * from a number, dump the simulated recorder's memory, or close the window. Each modal box is
 * logged and answered OK without being shown. When drive access is simulated and drive 'E' has a
 * recorder, its requests are slowed and dumps read it.
 */
#include "app/soak_hook.h"

#include <wx/modalhook.h>
#include <wx/msgdlg.h>
#include <wx/radiobut.h>
#include <wx/timer.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "app/main_frame.h"
#include "device/device_state.h"
#include "device/model_table.h"
#include "device/settings_record.h"
#include "device/page_ids.h"
#include "pages/settings/settings_rows_page.h"
#include "platform/drive_access.h"
#include "platform/simulated_recorder.h"
#include "schedule/schedule_packet.h"
#include "widgets/layout_Status.h"
#include "widgets/layout_Tab.h"

namespace {

// Every request of the simulated recorder takes this long, so that a pull
// lands in the middle of a sync often enough.
constexpr int kRequestDelayMs = 4;
// Interval of the timer that watches the status text and the command file.
constexpr int kPollMs = 2;

// Two lowercase digits per byte, so bytes 0x0a and 0xff give "0aff"; n of zero gives an empty
// string.
std::string Hex(const std::uint8_t* p, std::size_t n) {
  std::string out;
  char two[3];
  for (std::size_t i = 0; i < n; ++i) {
    std::snprintf(two, sizeof two, "%02x", p[i]);
    out += two;
  }
  return out;
}

class SoakHook : public wxModalDialogHook, public wxTimer {
 public:
  SoakHook(wxMainFrame* frame, std::string dir) : frame_(frame), dir_(std::move(dir)) {
    // Append mode, so the lines of successive runs accumulate in one report.
    report_.open(dir_ + "/report", std::ios::app);
    // The cast yields null unless drive access is simulated; recorder_ then stays empty and the
    // ready line ends in " no-simulator".
    auto drives = std::dynamic_pointer_cast<platform::SimulatedDrives>(platform::current_drive_access());
    if (drives) recorder_ = drives->recorder('E');
    if (recorder_) recorder_->set_request_delay_ms(kRequestDelayMs);
    Write("ready " + std::to_string(::getpid()) + (recorder_ ? "" : " no-simulator"));
    Register();
    Start(kPollMs);
  }
  ~SoakHook() override { Unregister(); }

 private:
  void Write(const std::string& line) {
    report_ << line << std::endl;
  }

  // Returning anything but wxID_NONE skips showing the dialog, and its ShowModal returns wxID_OK.
  // Newlines become spaces so each box is one report line.
  int Enter(wxDialog* dialog) override {
    std::string text;
    if (auto* box = dynamic_cast<wxMessageDialog*>(dialog)) text = std::string(box->GetMessage().utf8_str());
    for (char& c : text)
      if (c == '\n') c = ' ';
    Write("box " + text);
    return wxID_OK;
  }
  void Exit(wxDialog*) override {}

  // The file is deleted before the command runs, so a command is run once even if it opens modal
  // boxes.
  void Notify() override {
    const std::string status(frame_->GetStatus()->GetCurrentText().utf8_str());
    if (status != status_) {
      status_ = status;
      Write("status " + status);
    }
    std::ifstream in(dir_ + "/command");
    if (!in) return;
    std::string command;
    std::getline(in, command);
    in.close();
    ::unlink((dir_ + "/command").c_str());
    Run(command);
  }

  // Goes through the tab callback, the same path as a user's click.
  void Show(int pageId) {
    int id = pageId;
    frame_->OnTabClicked(&id);
  }

  // A missing number leaves n at 0; unknown verbs do nothing.
  void Run(const std::string& command) {
    std::istringstream words(command);
    std::string verb;
    int n = 0;
    words >> verb >> n;
    if (verb == "time") {
      Show(kPageTime);
      Write("sync time");
      frame_->OnSyncClicked();
    } else if (verb == "settings") {
      SyncSettings(n);
    } else if (verb == "dump") {
      Dump();
    } else if (verb == "quit") {
      Write("quit");
      Stop();
      frame_->Close(true);
    }
  }

  // What a user does: a choice on each row of the model's Settings page,
  // scheduled recording, a schedule of its own in the editor, then sync.
  void SyncSettings(int n) {
    DeviceState& state = frame_->GetDeviceState();
    // Drive letter 0 means no recorder is connected.
    if (state.drive_letter == 0) {
      Write("sync settings " + std::to_string(n) + " skipped: no recorder");
      return;
    }
    const ModelRecord& model = lookup_model(state.model_id);
    Show(model.settings_page);
    auto* page = dynamic_cast<app_pageSettingsRows*>(frame_->GetPage(model.settings_page));
    if (page == nullptr || frame_->GetCurrentPage() != model.settings_page) {
      Write("sync settings " + std::to_string(n) + " skipped: not in Custom Mode");
      return;
    }
    for (const auto& row : page->GetRows()) {
      // Adding the count keeps the remainder non-negative for n down to minus the count; n = 5 on
      // a three-choice row picks (5 + 3) % 3 = 2.
      int pick = static_cast<int>((n + row->GetCount()) % row->GetCount());
      // Forces scheduled recording where the row offers it, so the schedule written below takes
      // effect.
      if (row.get() == page->RowOf(kSettingAutoOnOff) && row->IndexOf(kAutoOnOffScheduled) >= 0)
        pick = row->IndexOf(kAutoOnOffScheduled);
      wxRadioButton* radio = row->GetChoice(pick)->GetRadio();
      // Disabled choices are left as they are.
      if (!radio->IsEnabled()) continue;
      radio->SetValue(true);
      // The event is processed so the page's own handler sees the change as a click.
      wxCommandEvent event(wxEVT_RADIOBUTTON, radio->GetId());
      event.SetEventObject(radio);
      event.SetInt(1);
      radio->GetEventHandler()->ProcessEvent(event);
    }
    SettingsRecord record;
    page->CollectSettings(record);
    std::string blocks;
    if (ScheduleData* schedule = state.schedule()) {
      for (std::size_t s = 0; s < schedule->slot_count(); ++s) {
        SlotConfig slot;
        // Recording is on in every fifth slot; with n = 2, slots 3, 8, 13 and so on.
        slot.field[kSlotRecording] = (s + static_cast<std::size_t>(n)) % 5 == 0 ? 1 : 0;
        schedule->SetSlot(s, slot);
      }
      // Each block is built and packed to 48 bytes exactly as a sync would send it, so the report
      // holds bytes to compare with a later dump.
      for (unsigned b = 0; b < schedule_block_count(schedule->type()); ++b) {
        SchedulePacket packet{};
        build_schedule_packet(*schedule, static_cast<std::uint8_t>(b), packet);
        std::uint8_t bytes[48];
        packet.ToBytes(bytes);
        blocks += " " + Hex(bytes, sizeof bytes);
      }
    }
    Write("sync settings " + std::to_string(n) + " " + Hex(record.data(), record.size()) + blocks);
    frame_->OnSyncClicked();
  }

  void Dump() {
    if (!recorder_) {
      Write("dump none");
      return;
    }
    const auto settings = recorder_->settings();
    const auto clock = recorder_->clock_page();
    std::string line = "dump " + Hex(clock.data(), clock.size()) + " " + Hex(settings.data(), settings.size());
    // Reads eight schedule blocks; a block the recorder lacks is written as "-".
    for (std::uint8_t b = 0; b < 8; ++b) {
      auto block = recorder_->schedule_block(b);
      line += " " + (block ? Hex(block->data(), block->size()) : std::string("-"));
    }
    Write(line + " log " + std::to_string(recorder_->commands().size()));
  }

  wxMainFrame* frame_;
  std::string dir_;
  std::ofstream report_;
  std::optional<platform::SimulatedRecorder> recorder_;
  std::string status_;
};

}  // namespace

void InstallSoakHookIfAsked(wxMainFrame* frame) {
  const char* dir = std::getenv(kSoakDirVariable);
  // Nothing is installed unless the variable is set and not empty and the frame is not null.
  if (dir == nullptr || *dir == '\0' || frame == nullptr) return;
  auto* hook = new SoakHook(frame, dir);
  // The hook lives until the frame itself is destroyed; Skip lets other destroy handlers run.
  frame->Bind(wxEVT_DESTROY, [frame, hook](wxWindowDestroyEvent& event) {
    if (event.GetEventObject() == frame) delete hook;
    event.Skip();
  });
}
