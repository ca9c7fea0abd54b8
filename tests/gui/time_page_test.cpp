// The Date Time page built as the main window builds it: layout, the
// recorder-clock snapshot with its summer-time rule, the two remembered
// states, and what a sync hands the bridge (against a simulated recorder's
// drive, so misdated recordings show whether the clock step ran).
#include <gtest/gtest.h>
#include <wx/datectrl.h>
#include <wx/dateevt.h>
#include <wx/frame.h>
#include <wx/modalhook.h>
#include <wx/msgdlg.h>
#include <wx/radiobut.h>
#include <wx/settings.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>
#include <wx/testing.h>
#include <wx/timectrl.h>

#include <array>
#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <limits>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "app/app_module_bridge.h"
#include "app/message_boxes.h"
#include "device/device_state.h"
#include "device/model_table.h"
#include "device/module.h"
#include "device/scsi.h"
#include "pages/app_pageTime.h"
#include "widgets/layout_DateTimePicker.h"
#include "pages/control_ids.h"
#include "pages/page_manager.h"
#include "platform/drive_access.h"
#include "platform/simulated_recorder.h"
#include "tests/gui/gui_test_util.h"
#include "tests/gui/page_frame_fixture.h"
#include "widgets/layout_ScolledPanel.h"
#include "widgets/layout_Status.h"
#include "widgets/layout_SyncButton.h"
#include "widgets/layout_Tab.h"

namespace {

using gui_test::BoxRecorder;
using gui_test::ExpectBox;
using gui_test::ScopedTimeZone;

// Every module message the bridge sends, taken as the recorder module would
// take it, without a worker.
class SentMessages : public observer {
 public:
  struct Sent {
    std::int32_t id;
    DeviceRecord record;
  };
  ~SentMessages() {
    while (queued() > 0) dequeue();
  }
  void enqueue(ModuleMessage* message) override {
    Sent sent{message->id, {}};
    if (message->payload != nullptr && message->id != MSG_STOP)
      std::memcpy(&sent.record, message->payload, sizeof sent.record);
    messages.push_back(sent);
    observer::enqueue(message);
    dequeue();
  }
  std::vector<Sent> messages;
};

std::int64_t Utc(int year, int month, int day, int hour, int minute, int second = 0) {
  std::tm tm{};
  tm.tm_year = year - 1900;
  tm.tm_mon = month - 1;
  tm.tm_mday = day;
  tm.tm_hour = hour;
  tm.tm_min = minute;
  tm.tm_sec = second;
  return static_cast<std::int64_t>(timegm(&tm));
}

constexpr char kMisdated[] = "Movra_20301231_120000.avi";

class TimePageTest : public gui_test::PageFrameFixture {
 protected:
  void SetUp() override {
    PageFrameFixture::SetUp();
    // The recorder's drive, with a recording the clock step would rename.
    root_ = std::filesystem::temp_directory_path() /
            ("brelvo_time_page_" + std::to_string(::getpid()) + "_" +
             gui_test::CurrentTestFileName());
    std::filesystem::remove_all(root_);
    std::filesystem::create_directories(root_ / kBrandWord);
    std::ofstream(root_ / kBrandWord / kMisdated).put('x');
    platform::SimulatedRecorder recorder("K53");
    recorder.set_root(root_.string());
    drives_->plug('E', recorder);
    state_.drive_letter = 'E';

    boxes_ = std::make_unique<MessageBoxSet>(nullptr, frame_);
    bridge_ = std::make_unique<app_module_bridge>(&state_, [](std::int32_t, const void*) {}, boxes_.get());
    bridge_->attach(&sent_);
    // As the main window routes the page's events.
    frame_->Bind(wxEVT_RADIOBUTTON, [this](wxCommandEvent&) { page_->UpdateDependents(); }, ID_TIME_SOURCE);
    frame_->Bind(wxEVT_DATE_CHANGED, [this](wxDateEvent&) { page_->SetState(kPageNotSynced); }, ID_DATE_PICKER);
    frame_->Bind(wxEVT_TIME_CHANGED, [this](wxDateEvent&) { page_->SetState(kPageNotSynced); }, ID_DATE_PICKER);

    owned_.reset(MakeManager(bridge_.get(), boxes_.get())->CreatePage(kPageTime));
    page_ = dynamic_cast<app_pageTime*>(owned_.get());
    ASSERT_NE(page_, nullptr);
    frame_->Show();
  }

  void TearDown() override {
    owned_.reset();
    bridge_->detach(&sent_);
    bridge_.reset();
    boxes_.reset();
    PageFrameFixture::TearDown();
    std::filesystem::remove_all(root_);
  }

  bool MisdatedFileKeptItsName() const { return std::filesystem::exists(root_ / kBrandWord / kMisdated); }

  // A click on a radio button as the toolkit reports it.
  void Choose(wxRadioButton* radio) {
    radio->SetValue(true);
    wxCommandEvent event(wxEVT_RADIOBUTTON, radio->GetId());
    event.SetEventObject(radio);
    event.SetInt(1);
    radio->GetEventHandler()->ProcessEvent(event);
  }

  void ChangeDate(const wxDateTime& date) {
    page_->GetDatePicker()->SetValue(date);
    wxDateEvent event(page_->GetDatePicker(), date, wxEVT_DATE_CHANGED);
    page_->GetDatePicker()->GetEventHandler()->ProcessEvent(event);
  }

  void SetCustom(int year, wxDateTime::Month month, int day, int hour, int minute, int second) {
    Choose(page_->GetCustomRadio());
    page_->GetDatePicker()->SetValue(wxDateTime(static_cast<wxDateTime::wxDateTime_t>(day), month, year));
    page_->GetTimePicker()->SetTime(hour, minute, second);
  }

  wxString Status() const { return status_->GetCurrentText(); }

  std::shared_ptr<platform::SimulatedDrives> drives_ = std::make_shared<platform::SimulatedDrives>();
  platform::ScopedDriveAccess access_{drives_};
  std::filesystem::path root_;
  DeviceState state_;
  SentMessages sent_;
  BoxRecorder boxRecorder_;
  std::unique_ptr<MessageBoxSet> boxes_;
  std::unique_ptr<app_module_bridge> bridge_;
  std::unique_ptr<layout_Page> owned_;
  app_pageTime* page_ = nullptr;
};

TEST_F(TimePageTest, BuiltAsTheTableSays) {
  layout_ScolledPanel* panel = page_->GetPanel();
  EXPECT_EQ(124, panel->GetStep());
  EXPECT_TRUE(panel->IsShown());  // the page shown first is not hidden
  EXPECT_FALSE(panel->IsThisEnabled());
  EXPECT_EQ(0, panel->GetLastRow());  // 248 px of content: no scrolling
  EXPECT_EQ(wxColour(255, 255, 255), panel->GetBackgroundColour());

  const struct {
    wxWindow* window;
    wxPoint position;
    int id;
  } windows[] = {
      {page_->GetPcRadio(), {40, 27}, ID_TIME_SOURCE},
      {page_->GetPcDateLabel(), {57, 53}, -1},
      {page_->GetPcTimeLabel(), {280, 53}, -1},
      {page_->GetPcDateText(), {57, 73}, -1},
      {page_->GetPcTimeText(), {280, 73}, -1},
      {page_->GetCustomRadio(), {40, 151}, ID_TIME_SOURCE},
      {page_->GetCustomDateLabel(), {57, 177}, -1},
      {page_->GetCustomTimeLabel(), {280, 177}, -1},
      {page_->GetDatePicker(), {57, 197}, ID_DATE_PICKER},
      {page_->GetTimePicker(), {280, 197}, ID_DATE_PICKER},
      {page_->GetSnapshotDateText(), {57, 321}, -1},
      {page_->GetSnapshotTimeText(), {280, 321}, -1},
  };
  for (const auto& w : windows) {
    SCOPED_TRACE(w.window->GetName().utf8_str());
    EXPECT_EQ(panel, w.window->GetParent());
    EXPECT_EQ(w.position, w.window->GetPosition());
    if (w.id >= 0) {
      EXPECT_EQ(w.id, w.window->GetId());
    }
  }
  EXPECT_EQ(wxSize(225, 20), page_->GetPcRadio()->GetSize());
  EXPECT_EQ("PC Date Time", page_->GetPcRadio()->GetLabel());
  EXPECT_EQ("Custom Date Time", page_->GetCustomRadio()->GetLabel());
  EXPECT_TRUE(page_->GetPcRadio()->GetValue());
  EXPECT_FALSE(page_->GetCustomRadio()->GetValue());
  EXPECT_EQ("-- ---, ----", page_->GetSnapshotDateText()->GetLabel());
  EXPECT_EQ("--:--:--", page_->GetSnapshotTimeText()->GetLabel());

  const int size = wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT).GetPointSize() + 1;
  for (wxWindow* w : {static_cast<wxWindow*>(page_->GetPcRadio()), static_cast<wxWindow*>(page_->GetCustomRadio())}) {
    EXPECT_EQ(wxFONTWEIGHT_BOLD, w->GetFont().GetWeight());
    EXPECT_EQ(size, w->GetFont().GetPointSize());
  }

  // Separators and the heading, found among the panel's children.
  std::vector<wxPoint> separators;
  bool heading = false;
  for (wxWindow* child : panel->GetChildren()) {
    if (auto* bitmap = dynamic_cast<wxStaticBitmap*>(child)) {
      separators.push_back(bitmap->GetPosition());
      EXPECT_EQ(wxSize(465, 1), bitmap->GetSize());
    }
    if (auto* text = dynamic_cast<wxStaticText*>(child); text && text->GetLabel() == "DVR Date Time SnapShot") {
      heading = true;
      EXPECT_EQ(wxPoint(57, 275), text->GetPosition());
      EXPECT_EQ(wxFONTWEIGHT_BOLD, text->GetFont().GetWeight());
      EXPECT_GE(text->GetSize().x, text->GetTextExtent(text->GetLabel()).x);  // not cut off
    }
  }
  EXPECT_EQ((std::vector<wxPoint>{{22, 124}, {22, 248}}), separators);
  EXPECT_TRUE(heading);

  // The PC source is selected; the custom one's windows wait.
  for (wxWindow* w : {static_cast<wxWindow*>(page_->GetDatePicker()), static_cast<wxWindow*>(page_->GetTimePicker()),
                      static_cast<wxWindow*>(page_->GetCustomDateLabel()),
                      static_cast<wxWindow*>(page_->GetCustomTimeLabel())}) {
    EXPECT_FALSE(w->IsThisEnabled());
  }
  EXPECT_TRUE(page_->GetPcDateText()->IsThisEnabled());
  EXPECT_EQ(kPageDisconnected, page_->GetPcState());
  EXPECT_EQ(kPageDisconnected, page_->GetCustomState());
}

TEST_F(TimePageTest, PcClockShowsLocalTime) {
  ScopedTimeZone zone("XST-9");  // nine hours east of UTC
  const auto local = [](const char* format) {
    const std::time_t now = std::time(nullptr);
    std::tm tm{};
    localtime_r(&now, &tm);
    char text[64];
    std::strftime(text, sizeof text, format, &tm);
    return wxString(text);
  };
  page_->GetPcDateText()->SetLabel("x");
  page_->GetPcTimeText()->SetLabel("x");
  const wxString dateBefore = local("%d %b, %Y"), timeBefore = local("%H:%M:%S");
  page_->UpdatePcClock();
  const wxString dateAfter = local("%d %b, %Y"), timeAfter = local("%H:%M:%S");
  const wxString date = page_->GetPcDateText()->GetLabel();
  const wxString time = page_->GetPcTimeText()->GetLabel();
  EXPECT_TRUE(date == dateBefore || date == dateAfter) << date;
  EXPECT_TRUE(time == timeBefore || time == timeAfter) << time;
}

struct SnapshotCase {
  const char* what;
  std::int64_t time;
  std::int32_t offset;
  std::int32_t dst;
  const char* date;
  const char* clock;
};

void PrintTo(const SnapshotCase& c, std::ostream* os) { *os << c.what; }

const SnapshotCase kSnapshots[] = {
    {"July with summer time", Utc(2011, 7, 1, 10, 0), 0, 1, "01 Jul, 2011", "11:00:00"},
    {"offset added first", Utc(2011, 7, 1, 9, 0), 3600, 1, "01 Jul, 2011", "11:00:00"},
    {"negative offset", Utc(2011, 7, 1, 12, 0), -7200, 1, "01 Jul, 2011", "11:00:00"},
    {"first Sunday of April before 02:00", Utc(2011, 4, 3, 1, 30), 0, 1, "03 Apr, 2011", "01:30:00"},
    {"first Sunday of April at 02:00", Utc(2011, 4, 3, 2, 0), 0, 1, "03 Apr, 2011", "03:00:00"},
    {"second Sunday of April", Utc(2011, 4, 10, 0, 30), 0, 1, "10 Apr, 2011", "01:30:00"},
    {"last day of March", Utc(2011, 3, 31, 12, 0), 0, 1, "31 Mar, 2011", "12:00:00"},
    {"April 1986 before its last Sunday", Utc(1986, 4, 6, 3, 0), 0, 1, "06 Apr, 1986", "03:00:00"},
    {"last Sunday of April 1986 before 02:00", Utc(1986, 4, 27, 1, 59), 0, 1, "27 Apr, 1986", "01:59:00"},
    {"last Sunday of April 1986 at 02:00", Utc(1986, 4, 27, 2, 0), 0, 1, "27 Apr, 1986", "03:00:00"},
    {"last Sunday of October before 02:00", Utc(2011, 10, 30, 1, 59), 0, 1, "30 Oct, 2011", "02:59:00"},
    {"last Sunday of October at 02:00", Utc(2011, 10, 30, 2, 0), 0, 1, "30 Oct, 2011", "02:00:00"},
    {"after the last Sunday of October", Utc(2011, 10, 31, 1, 0), 0, 1, "31 Oct, 2011", "01:00:00"},
    {"day roll into July", Utc(2011, 6, 30, 23, 30), 0, 1, "01 Jul, 2011", "00:30:00"},
    {"day roll inside May", Utc(2011, 5, 14, 23, 5, 9), 0, 1, "15 May, 2011", "00:05:09"},
    {"day roll into October", Utc(2011, 9, 30, 23, 30), 0, 1, "01 Oct, 2011", "00:30:00"},
    {"flag clear in July", Utc(2011, 7, 1, 10, 0), 0, 0, "01 Jul, 2011", "10:00:00"},
    {"flag clear at the month end", Utc(2011, 6, 30, 23, 30), 0, 0, "30 Jun, 2011", "23:30:00"},
    {"January", Utc(2011, 1, 5, 8, 7, 6), 0, 1, "05 Jan, 2011", "08:07:06"},
    {"first moment of 1971", Utc(1971, 1, 1, 0, 0), 0, 0, "01 Jan, 1971", "00:00:00"},
};

class TimePageSnapshotTest : public TimePageTest, public ::testing::WithParamInterface<SnapshotCase> {};

TEST_P(TimePageSnapshotTest, ShowsTheRecorderClock) {
  const SnapshotCase& c = GetParam();
  page_->ShowDeviceTime(c.time, c.offset, c.dst);
  EXPECT_EQ(c.date, page_->GetSnapshotDateText()->GetLabel());
  EXPECT_EQ(c.clock, page_->GetSnapshotTimeText()->GetLabel());
}

INSTANTIATE_TEST_SUITE_P(Cases, TimePageSnapshotTest, ::testing::ValuesIn(kSnapshots),
                         [](const ::testing::TestParamInfo<SnapshotCase>& info) {
                           std::string name;
                           for (const char* p = info.param.what; *p; ++p)
                             if (std::isalnum(static_cast<unsigned char>(*p))) name += *p;
                           return name;
                         });

TEST_F(TimePageTest, ClockIn1970OrEarlierKeepsTheShownTexts) {
  const struct {
    std::int64_t time;
    std::int32_t offset;
  } ignored[] = {
      {3599, -3600},  // sums to -1, taken as 0
      {0, 0},
      {Utc(1970, 12, 31, 23, 59, 59), 0},
      {Utc(1970, 12, 31, 23, 30), 0},  // the summer flag does not apply in December
      {std::numeric_limits<std::int64_t>::min(), -1},
      {std::numeric_limits<std::int64_t>::max(), 3600},  // no calendar holds it
  };
  for (const auto& c : ignored) {
    page_->ShowDeviceTime(c.time, c.offset, 1);
    EXPECT_EQ("-- ---, ----", page_->GetSnapshotDateText()->GetLabel()) << c.time;
    EXPECT_EQ("--:--:--", page_->GetSnapshotTimeText()->GetLabel()) << c.time;
  }
  page_->ShowDeviceTime(Utc(2012, 2, 29, 6, 0), 0, 1);
  for (const auto& c : ignored) page_->ShowDeviceTime(c.time, c.offset, 0);
  EXPECT_EQ("29 Feb, 2012", page_->GetSnapshotDateText()->GetLabel());
  EXPECT_EQ("06:00:00", page_->GetSnapshotTimeText()->GetLabel());
}

// The main window asks the page for its default focus at every repaint of
// its background: a picker being typed into keeps the focus.
TEST_F(TimePageTest, PickerBeingEditedKeepsTheFocus) {
  page_->SetState(kPageConnected);
  page_->Activate();
  page_->GetCustomRadio()->SetValue(true);
  page_->UpdateDependents();
  frame_->Raise();
  page_->GetDatePicker()->SetFocus();
  gui_test::Yield();
  auto inPicker = [this] {
    for (wxWindow* w = wxWindow::FindFocus(); w != nullptr; w = w->GetParent())
      if (w == page_->GetDatePicker()) return true;
    return false;
  };
  if (!inPicker()) GTEST_SKIP() << "the display gives no keyboard focus";
  page_->SetDefaultFocus();
  gui_test::Yield();
  EXPECT_TRUE(inPicker());
  // Outside the page the tab takes it, as before.
  tabs_[kTabOption]->SetFocus();
  page_->SetDefaultFocus();
  EXPECT_EQ(wxWindow::FindFocus(), page_->GetTab());
}

TEST_F(TimePageTest, EachSourceKeepsItsState) {
  page_->SetState(kPageConnected);
  page_->Activate();
  EXPECT_TRUE(page_->GetPanel()->IsThisEnabled());
  EXPECT_EQ("DVR Connected", Status());

  Choose(page_->GetCustomRadio());
  EXPECT_FALSE(page_->GetPcRadio()->GetValue());  // one group
  for (wxWindow* w : {static_cast<wxWindow*>(page_->GetDatePicker()), static_cast<wxWindow*>(page_->GetTimePicker()),
                      static_cast<wxWindow*>(page_->GetCustomDateLabel()),
                      static_cast<wxWindow*>(page_->GetCustomTimeLabel())}) {
    EXPECT_TRUE(w->IsThisEnabled());
  }
  for (wxWindow* w : {static_cast<wxWindow*>(page_->GetPcDateText()), static_cast<wxWindow*>(page_->GetPcTimeText()),
                      static_cast<wxWindow*>(page_->GetPcDateLabel()),
                      static_cast<wxWindow*>(page_->GetPcTimeLabel())}) {
    EXPECT_FALSE(w->IsThisEnabled());
  }
  EXPECT_EQ("DVR Connected", Status());  // choosing a source changes nothing yet

  ChangeDate(wxDateTime(3, wxDateTime::Mar, 2012));
  EXPECT_EQ("Custom Time Not Sync", Status());
  EXPECT_EQ(kPageNotSynced, page_->GetState());
  EXPECT_EQ(kPageConnected, page_->GetPcState());

  Choose(page_->GetPcRadio());
  EXPECT_EQ("DVR Connected", Status());
  EXPECT_EQ(kPageConnected, page_->GetState());
  EXPECT_FALSE(page_->GetDatePicker()->IsThisEnabled());
  EXPECT_TRUE(page_->GetPcDateText()->IsThisEnabled());

  // A changed time, too, marks the custom source only.
  wxDateEvent timeChange(page_->GetTimePicker(), wxDateTime::Now(), wxEVT_TIME_CHANGED);
  page_->GetTimePicker()->GetEventHandler()->ProcessEvent(timeChange);
  EXPECT_EQ("DVR Connected", Status());
  Choose(page_->GetCustomRadio());
  EXPECT_EQ("Custom Time Not Sync", Status());

  // Synced and connection changes apply to both.
  page_->SetState(kPageSynced);
  EXPECT_EQ("Date Time Updated", Status());
  Choose(page_->GetPcRadio());
  EXPECT_EQ("Date Time Updated", Status());
  page_->SetState(kPageNoCard);
  EXPECT_EQ(kPageNoCard, page_->GetCustomState());
  EXPECT_TRUE(page_->GetPanel()->IsThisEnabled());  // only Activate reacts to no card
  page_->SetState(kPageDisconnected);
  EXPECT_FALSE(page_->GetPanel()->IsThisEnabled());
  EXPECT_EQ("DVR Disconnected", Status());
  EXPECT_EQ(kPageDisconnected, page_->GetCustomState());
}

TEST_F(TimePageTest, PcSourceSyncSetsTheClockToNow) {
  page_->SetState(kPageConnected);
  page_->Sync();
  ASSERT_EQ(1u, sent_.messages.size());
  EXPECT_EQ(MSG_WRITE_TIME, sent_.messages[0].id);
  EXPECT_EQ('E', sent_.messages[0].record.drive_letter);
  EXPECT_EQ(0, sent_.messages[0].record.time);  // now
  EXPECT_FALSE(MisdatedFileKeptItsName());
  EXPECT_TRUE(boxRecorder_.shown.empty());
}

TEST_F(TimePageTest, DisconnectedPageSendsNothing) {
  SetCustom(2012, wxDateTime::Jan, 1, 0, 0, 0);
  page_->Sync();
  Choose(page_->GetPcRadio());
  page_->Sync();
  EXPECT_TRUE(sent_.messages.empty());
  EXPECT_TRUE(MisdatedFileKeptItsName());
}

struct YearCase {
  int year;
  bool accepted;
};

void PrintTo(const YearCase& c, std::ostream* os) { *os << c.year; }

class TimePageYearTest : public TimePageTest, public ::testing::WithParamInterface<YearCase> {};

TEST_P(TimePageYearTest, CustomYearDecidesWhetherTheClockIsWritten) {
  const YearCase& c = GetParam();
  ScopedTimeZone zone("XST-2");  // two hours east of UTC, no summer time
  page_->SetState(kPageConnected);
  SetCustom(c.year, wxDateTime::Mar, 15, 13, 45, 30);
  page_->SetState(kPageNotSynced);

  if (c.accepted) {
    page_->Sync();
    EXPECT_TRUE(boxRecorder_.shown.empty());
    ASSERT_EQ(1u, sent_.messages.size());
    EXPECT_EQ(MSG_WRITE_TIME, sent_.messages[0].id);
    EXPECT_EQ('E', sent_.messages[0].record.drive_letter);
    // The custom fields read as local time.
    EXPECT_EQ(Utc(c.year, 3, 15, 11, 45, 30), sent_.messages[0].record.time);
    EXPECT_FALSE(MisdatedFileKeptItsName());
  } else {
    wxTEST_DIALOG(page_->Sync(), ExpectBox(boxes_->box(kBoxCustomDateRange)).Describe("custom date box"));
    EXPECT_TRUE(boxRecorder_.shown.empty());
    // Refused: neither the renaming nor the clock write ran.
    EXPECT_TRUE(sent_.messages.empty());
    EXPECT_TRUE(MisdatedFileKeptItsName());
    EXPECT_EQ("Custom Time Not Sync", Status());
  }
}

INSTANTIATE_TEST_SUITE_P(Years, TimePageYearTest,
                         ::testing::Values(YearCase{2009, false}, YearCase{2010, true}, YearCase{2025, true},
                                           YearCase{2026, false}),
                         [](const ::testing::TestParamInfo<YearCase>& info) {
                           return std::to_string(info.param.year);
                         });

TEST_F(TimePageTest, ReadCustomTimeTellsRefusedFromPcSource) {
  EXPECT_EQ(CustomTimeReading::kNow, page_->ReadCustomTime().outcome);
  SetCustom(2030, wxDateTime::Dec, 31, 23, 59, 59);
  EXPECT_EQ(CustomTimeReading::kRefused, page_->ReadCustomTime().outcome);
  ASSERT_EQ(1u, boxRecorder_.shown.size());
  EXPECT_EQ(boxes_->box(kBoxCustomDateRange), boxRecorder_.shown[0]);
  SetCustom(2011, wxDateTime::Dec, 31, 23, 59, 59);
  const CustomTimeReading reading = page_->ReadCustomTime();
  EXPECT_EQ(CustomTimeReading::kTime, reading.outcome);
  EXPECT_EQ(datetime_to_time_t(CivilTime{2011, 12, 31, 23, 59, 59}), reading.time);
  EXPECT_EQ(1u, boxRecorder_.shown.size());
}

}  // namespace
