// The Date Time page built as the main window builds it: layout, the
// recorder-clock snapshot with its summer-time rule, the two remembered
// states, and what a sync hands the bridge (against a simulated recorder's
// drive, so misdated recordings show whether the clock step ran).
#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <wx/datectrl.h>
#include <wx/display.h>
#include <wx/dateevt.h>
#include <wx/frame.h>
#include <wx/modalhook.h>
#include <wx/msgdlg.h>
#include <wx/popupwin.h>
#include <wx/radiobut.h>
#include <wx/settings.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>
#include <wx/calctrl.h>
#include <wx/filename.h>
#include <wx/testing.h>
#include <wx/uiaction.h>
#include <wx/utils.h>
#include <wx/textctrl.h>

#include <algorithm>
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
#include <utility>
#include <vector>

#include "app/app.h"
#include "app/app_module_bridge.h"
#include "app/message_boxes.h"
#include "device/device_state.h"
#include "device/model_table.h"
#include "device/module.h"
#include "device/scsi.h"
#include "pages/app_pageTime.h"
#include "widgets/control_ids.h"
#include "widgets/layout_DateTimePicker.h"
#include "widgets/picker_fields.h"
#include "pages/page_manager.h"
#include "platform/drive_access.h"
#include "platform/simulated_recorder.h"
#include "tests/gui/gui_test_util.h"
#include "tests/gui/page_frame_fixture.h"
#include "widgets/control_ids.h"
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

  // Connected, the custom source chosen, the status back at "DVR Connected".
  void EditCustom() {
    page_->SetState(kPageConnected);
    page_->Activate();
    Choose(page_->GetCustomRadio());
    ASSERT_EQ("DVR Connected", Status());
  }

  // A whole text put into the text control at once (it takes no typing).
  static void Type(layout_FieldPicker* picker, const wxString& text) { picker->GetText()->SetValue(text); }

  static void Key(layout_FieldPicker* picker, int key, int modifiers = wxMOD_NONE) {
    wxKeyEvent event(wxEVT_KEY_DOWN);
    event.m_keyCode = key;
    event.m_altDown = (modifiers & wxMOD_ALT) != 0;
    event.SetEventObject(picker->GetText());
    picker->GetText()->GetEventHandler()->ProcessEvent(event);
  }

  static void Enter(layout_FieldPicker* picker) {
    wxCommandEvent event(wxEVT_TEXT_ENTER, picker->GetText()->GetId());
    event.SetEventObject(picker->GetText());
    picker->GetText()->GetEventHandler()->ProcessEvent(event);
  }

  // Characters typed, one key each, as the text control reports their keys
  // going down (a read-only text sends no character events).
  static void Chars(layout_FieldPicker* picker, const wxString& text) {
    for (wxUniChar c : text) {
      wxKeyEvent event(wxEVT_KEY_DOWN);
      event.m_uniChar = static_cast<wxChar>(c.GetValue());
      event.m_keyCode = c.GetValue() < 128 ? std::toupper(static_cast<int>(c.GetValue())) : WXK_NONE;
      event.SetEventObject(picker->GetText());
      picker->GetText()->GetEventHandler()->ProcessEvent(event);
    }
  }

  // Where the text draws the middle of its character at that index.
  static wxPoint CharMiddle(wxTextCtrl* text, long index) {
    GtkEntry* entry = GTK_ENTRY(text->GetHandle());
    const char* utf8 = gtk_entry_get_text(entry);
    const int byte = static_cast<int>(g_utf8_offset_to_pointer(utf8, index) - utf8);
    PangoRectangle at{};
    pango_layout_index_to_pos(gtk_entry_get_layout(entry), gtk_entry_text_index_to_layout_index(entry, byte), &at);
    int x = 0, y = 0;
    gtk_entry_get_layout_offsets(entry, &x, &y);
    return {x + PANGO_PIXELS(at.x + at.width / 2), y + PANGO_PIXELS(at.y + at.height / 2)};
  }

  static void Click(layout_FieldPicker* picker, long index) {
    wxMouseEvent event(wxEVT_LEFT_DOWN);
    event.SetPosition(CharMiddle(picker->GetText(), index));
    event.SetEventObject(picker->GetText());
    picker->GetText()->GetEventHandler()->ProcessEvent(event);
  }

  static void FocusLost(layout_FieldPicker* picker) {
    wxFocusEvent event(wxEVT_KILL_FOCUS, picker->GetText()->GetId());
    event.SetEventObject(picker->GetText());
    picker->GetText()->GetEventHandler()->ProcessEvent(event);
  }

  // The selection on the text: the field selected, whole.
  static std::pair<long, long> Selection(layout_FieldPicker* picker) {
    long from = -1, to = -1;
    picker->GetText()->GetSelection(&from, &to);
    return {from, to};
  }
  static std::pair<long, long> DateRange(layout_FieldPicker* picker, int field) {
    const picker_fields::Range r = picker_fields::DateFieldRange(picker->GetText()->GetValue(), field);
    return {r.from, r.to};
  }
  static std::pair<long, long> TimeRange(layout_FieldPicker* picker, int field) {
    const picker_fields::Range r = picker_fields::TimeFieldRange(picker->GetText()->GetValue(), field);
    return {r.from, r.to};
  }

  // Change events of the two pickers as the main window hears them.
  int CountChanges() {
    int* count = &changes_;
    frame_->Bind(wxEVT_DATE_CHANGED, [count](wxDateEvent& e) { ++*count; e.Skip(); }, ID_DATE_PICKER);
    frame_->Bind(wxEVT_TIME_CHANGED, [count](wxDateEvent& e) { ++*count; e.Skip(); }, ID_DATE_PICKER);
    return 0;
  }
  int changes_ = 0;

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

struct StepCase {
  const char* shown;
  long caret;  // where the caret stands
  int key;
  const char* after;
};

TEST_F(TimePageTest, UpAndDownStepTheDateFieldUnderTheCaret) {
  EditCustom();
  CountChanges();
  layout_DatePicker* date = page_->GetDatePicker();
  const StepCase cases[] = {
      {"15 Mar, 2012", 0, WXK_UP, "16 Mar, 2012"},     // day
      {"15 Mar, 2012", 2, WXK_DOWN, "14 Mar, 2012"},   // right after the day
      {"31 Jan, 2012", 1, WXK_UP, "01 Jan, 2012"},     // the day wraps within its month
      {"01 Jan, 2012", 1, WXK_DOWN, "31 Jan, 2012"},
      {"15 Mar, 2012", 4, WXK_UP, "15 Apr, 2012"},     // month
      {"31 Mar, 2012", 6, WXK_DOWN, "29 Feb, 2012"},   // a day the month lacks becomes its last
      {"15 Dec, 2012", 5, WXK_UP, "15 Jan, 2012"},     // the month wraps within its year
      {"15 Mar, 2012", 8, WXK_UP, "15 Mar, 2013"},     // year
      {"29 Feb, 2012", 12, WXK_DOWN, "28 Feb, 2011"},
  };
  int expected = 0;
  for (const StepCase& c : cases) {
    SCOPED_TRACE(std::string(c.shown) + " at " + std::to_string(c.caret));
    const picker_fields::Date d = *picker_fields::ParseDate(c.shown);
    date->SetValue(wxDateTime(static_cast<wxDateTime::wxDateTime_t>(d.day),
                              static_cast<wxDateTime::Month>(d.month - 1), d.year));
    ASSERT_EQ(c.shown, date->GetText()->GetValue());
    date->GetText()->SetInsertionPoint(c.caret);
    const int field = date->FieldAtCaret();
    Key(date, c.key);
    EXPECT_EQ(c.after, date->GetText()->GetValue());
    EXPECT_EQ(c.after, picker_fields::FormatDate(*picker_fields::ParseDate(c.after)));
    EXPECT_EQ(field, date->FieldAtCaret());  // the stepped field stays selected
    EXPECT_EQ(++expected, changes_);
  }
  EXPECT_EQ("Custom Time Not Sync", Status());
}

TEST_F(TimePageTest, UpAndDownStepTheTimeFieldUnderTheCaretAndTheArrowsToo) {
  EditCustom();
  CountChanges();
  layout_TimePicker* time = page_->GetTimePicker();
  const struct {
    int hour, minute, second;
    StepCase step;
  } cases[] = {
      {15, 22, 0, {"15:22:00", 0, WXK_UP, "16:22:00"}},
      {23, 22, 0, {"23:22:00", 2, WXK_UP, "00:22:00"}},  // 24-hour clock, wrapping
      {15, 59, 0, {"15:59:00", 3, WXK_UP, "15:00:00"}},  // minute wraps without a carry
      {15, 22, 0, {"15:22:00", 5, WXK_DOWN, "15:21:00"}},
      {15, 22, 0, {"15:22:00", 6, WXK_DOWN, "15:22:59"}},
      {0, 0, 59, {"00:00:59", 8, WXK_UP, "00:00:00"}},
  };
  int expected = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.step.shown) + " at " + std::to_string(c.step.caret));
    ASSERT_TRUE(time->SetTime(c.hour, c.minute, c.second));
    ASSERT_EQ(c.step.shown, time->GetText()->GetValue());
    time->GetText()->SetInsertionPoint(c.step.caret);
    Key(time, c.step.key);
    EXPECT_EQ(c.step.after, time->GetText()->GetValue());
    EXPECT_EQ(++expected, changes_);
  }
  EXPECT_EQ("Custom Time Not Sync", Status());

  // The arrows step the field the caret is in: the upper one up.
  ASSERT_TRUE(time->SetTime(10, 30, 0));
  time->GetText()->SetInsertionPoint(4);
  layout_PickerButton* arrows = time->GetButton();
  const wxSize size = arrows->GetClientSize();
  for (const auto& [y, after] : {std::pair<int, const char*>{size.y / 4, "10:31:00"}, {size.y * 3 / 4, "10:30:00"}}) {
    for (wxEventType type : {wxEVT_LEFT_DOWN, wxEVT_LEFT_UP}) {
      wxMouseEvent mouse(type);
      mouse.SetPosition(wxPoint(size.x / 2, y));
      mouse.SetEventObject(arrows);
      arrows->GetEventHandler()->ProcessEvent(mouse);
    }
    EXPECT_EQ(after, time->GetText()->GetValue());
  }
  int hour = -1, minute = -1, second = -1;
  EXPECT_TRUE(time->GetTime(&hour, &minute, &second));
  EXPECT_EQ(10, hour);
  EXPECT_EQ(30, minute);
  EXPECT_EQ(expected + 2, changes_);
}

TEST_F(TimePageTest, TypedDatesAndTimesAreTakenOnlyWhenWhole) {
  EditCustom();
  CountChanges();
  layout_DatePicker* date = page_->GetDatePicker();
  layout_TimePicker* time = page_->GetTimePicker();
  date->SetValue(wxDateTime(15, wxDateTime::Mar, 2012));
  ASSERT_TRUE(time->SetTime(13, 45, 30));

  // No date, or not yet one: the value stays, nothing is announced.
  for (const char* text : {"", "1", "15 Mar, 201", "31 Feb, 2012", "15 Mrz, 2012", "15 Mar 2012", "32 Mar, 2012",
                           "15 Mar, 20122", "x5 Mar, 2012", "15 Mar, 0999"}) {
    Type(date, text);
    EXPECT_EQ(wxDateTime(15, wxDateTime::Mar, 2012), date->GetValue()) << text;
  }
  for (const char* text : {"", "13:45", "24:00:00", "13:60:00", "13:45:60", "1:2:3", "13:45:30:00", "-1:00:00"}) {
    Type(time, text);
    EXPECT_EQ("13:45:30", picker_fields::FormatTime({time->GetValue().GetHour(), time->GetValue().GetMinute(),
                                                     time->GetValue().GetSecond()}))
        << text;
  }
  EXPECT_EQ(0, changes_);
  EXPECT_EQ("DVR Connected", Status());
  // Enter shows the value again.
  Enter(time);
  EXPECT_EQ("13:45:30", time->GetText()->GetValue());

  // Whole ones are taken as they are typed, in any case, with a one-digit day.
  Type(date, "3 apr, 2013");
  EXPECT_EQ(wxDateTime(3, wxDateTime::Apr, 2013), date->GetValue());
  EXPECT_EQ(1, changes_);
  EXPECT_EQ("Custom Time Not Sync", Status());
  Enter(date);
  EXPECT_EQ("03 Apr, 2013", date->GetText()->GetValue());
  Type(time, "7:05:09");
  EXPECT_EQ(2, changes_);
  Enter(time);
  EXPECT_EQ("07:05:09", time->GetText()->GetValue());
  // The same date again announces nothing.
  Type(date, "03 Apr, 2013 ");
  EXPECT_EQ(2, changes_);

  // What was typed is what a sync sends; a typed year outside the range is refused.
  const CustomTimeReading reading = page_->ReadCustomTime();
  ASSERT_EQ(CustomTimeReading::kTime, reading.outcome);
  EXPECT_EQ(datetime_to_time_t(CivilTime{2013, 4, 3, 7, 5, 9}), reading.time);
  Type(date, "03 Apr, 2026");
  EXPECT_EQ(CustomTimeReading::kRefused, page_->ReadCustomTime().outcome);
  ASSERT_EQ(1u, boxRecorder_.shown.size());
  Type(date, "31 Dec, 2025");
  EXPECT_EQ(CustomTimeReading::kTime, page_->ReadCustomTime().outcome);
  Type(date, "01 Jan, 2009");
  EXPECT_EQ(CustomTimeReading::kRefused, page_->ReadCustomTime().outcome);
  EXPECT_EQ(2u, boxRecorder_.shown.size());
}

struct TypingCase {
  const char* shown;  // the value before
  int field;          // the field selected
  const char* typed;
  const char* after;  // the text after the keys
  int fieldAfter;     // the field selected then
  int changes;        // change events sent
};

void PrintTo(const TypingCase& c, std::ostream* os) {
  *os << c.shown << " field " << c.field << " typed \"" << c.typed << "\"";
}

// Digits replace the selected field's value at once and move on once the
// field is full; a key that would give no value is refused, and the field
// stays as it was.
TEST_F(TimePageTest, DigitsTypedReplaceTheFieldAndMoveOnWhenItIsFull) {
  EditCustom();
  CountChanges();
  layout_TimePicker* time = page_->GetTimePicker();
  const TypingCase timeCases[] = {
      {"15:22:07", 0, "08", "08:22:07", 1, 2},        // "0" is hour 00 at once
      {"15:22:07", 0, "8", "08:22:07", 1, 1},         // no hour 8x: full at once
      {"15:22:07", 0, "1", "01:22:07", 0, 1},         // may take a second digit
      {"15:22:07", 0, "23", "23:22:07", 1, 2},
      {"15:22:07", 0, "24", "02:22:07", 0, 1},        // no hour 24: the 4 refused
      {"15:22:07", 0, "081530", "08:15:30", 2, 6},    // field after field
      {"15:22:07", 0, "08:15:00", "08:15:00", 2, 5},  // a whole time typed
      {"15:22:07", 0, "1:5:9", "01:05:09", 2, 3},     // a separator ends a field
      {"15:22:07", 1, "59", "15:59:07", 2, 2},
      {"15:22:07", 1, "6", "15:06:07", 2, 1},
      {"15:22:07", 2, "5", "15:22:05", 2, 1},
      {"15:22:07", 2, "599", "15:22:09", 2, 3},       // the last field starts again
      {"15:22:07", 2, "07", "15:22:07", 2, 2},        // back to the value: each change told
      {"15:22:07", 0, "a-", "15:22:07", 0, 0},        // letters, and a separator with nothing typed
  };
  for (const TypingCase& c : timeCases) {
    SCOPED_TRACE(::testing::PrintToString(c));
    const picker_fields::Time t = *picker_fields::ParseTime(c.shown);
    ASSERT_TRUE(time->SetTime(t.hour, t.minute, t.second));
    time->SelectField(c.field);
    const int before = changes_;
    Chars(time, c.typed);
    EXPECT_EQ(c.changes, changes_ - before);
    EXPECT_EQ(c.after, time->GetText()->GetValue());
    EXPECT_EQ(c.fieldAfter, time->GetField());
    EXPECT_EQ(TimeRange(time, c.fieldAfter), Selection(time));
    int hour = -1, minute = -1, second = -1;
    time->GetTime(&hour, &minute, &second);
    EXPECT_EQ(c.after, picker_fields::FormatTime({hour, minute, second}));
  }

  layout_DatePicker* date = page_->GetDatePicker();
  const TypingCase dateCases[] = {
      {"15 Mar, 2012", 0, "08", "08 Mar, 2012", 1, 2},
      {"15 Mar, 2012", 0, "4", "04 Mar, 2012", 1, 1},          // no day 4x
      {"15 Mar, 2012", 0, "31", "31 Mar, 2012", 1, 2},
      {"30 Apr, 2012", 0, "31", "03 Apr, 2012", 0, 1},         // April has no 31st: refused
      {"15 Feb, 2012", 0, "3", "03 Feb, 2012", 1, 1},          // no day 3x in February
      {"15 Feb, 2011", 0, "29", "02 Feb, 2011", 0, 1},         // nor a 29th in 2011
      {"15 Mar, 2012", 0, "00", "01 Mar, 2012", 0, 1},         // a 0 is the lowest day; no day 00
      {"15 Mar, 2012", 0, "09", "09 Mar, 2012", 1, 2},
      {"15 Mar, 2012", 1, "4", "15 Apr, 2012", 2, 1},          // the month by its number
      {"15 Mar, 2012", 1, "12", "15 Dec, 2012", 2, 2},
      {"15 Mar, 2012", 1, "13", "15 Jan, 2012", 1, 1},         // no month 13
      {"15 Mar, 2012", 1, "09", "15 Sep, 2012", 2, 2},
      {"31 Mar, 2012", 1, "04", "30 Apr, 2012", 2, 2},         // the month's last day
      {"31 Mar, 2012", 1, "02", "29 Feb, 2012", 2, 2},
      {"15 Mar, 2012", 2, "2015", "15 Mar, 2015", 2, 1},       // digits from the left
      {"15 Mar, 2012", 2, "1999", "15 Mar, 1999", 2, 4},
      {"15 Mar, 2012", 2, "0", "15 Mar, 2012", 2, 0},          // no year 0xxx
      {"29 Feb, 2012", 2, "2020", "29 Feb, 2020", 2, 2},       // the day comes back with a leap year
      {"29 Feb, 2012", 2, "2021", "28 Feb, 2021", 2, 2},
      {"15 Mar, 2012", 0, "08032015", "08 Mar, 2015", 2, 5},   // a whole date typed
      {"15 Mar, 2012", 0, "8.3.2015", "08 Mar, 2015", 2, 2},
      {"15 Mar, 2012", 0, "1/3/2015", "01 Mar, 2015", 2, 2},
      {"15 Mar, 2012", 1, "m", "15 Mar, 2012", 1, 0},
  };
  for (const TypingCase& c : dateCases) {
    SCOPED_TRACE(::testing::PrintToString(c));
    const picker_fields::Date d = *picker_fields::ParseDate(c.shown);
    date->SetValue(wxDateTime(static_cast<wxDateTime::wxDateTime_t>(d.day),
                              static_cast<wxDateTime::Month>(d.month - 1), d.year));
    date->SelectField(c.field);
    const int before = changes_;
    Chars(date, c.typed);
    EXPECT_EQ(c.changes, changes_ - before);
    EXPECT_EQ(c.after, date->GetText()->GetValue());
    EXPECT_EQ(c.after, picker_fields::FormatDate({date->GetValue().GetYear(), date->GetValue().GetMonth() + 1,
                                                  date->GetValue().GetDay()}));
    EXPECT_EQ(c.fieldAfter, date->GetField());
    EXPECT_EQ(DateRange(date, c.fieldAfter), Selection(date));
  }
  EXPECT_EQ("Custom Time Not Sync", Status());
}

// Left and Right go to the field beside, Home and End to the first and the
// last; a click selects the field under it. A field left ends its typing:
// the next digit there starts anew.
TEST_F(TimePageTest, KeysAndClicksMoveBetweenFields) {
  EditCustom();
  CountChanges();
  layout_TimePicker* time = page_->GetTimePicker();
  layout_DatePicker* date = page_->GetDatePicker();
  ASSERT_TRUE(time->SetTime(15, 22, 7));
  date->SetValue(wxDateTime(15, wxDateTime::Mar, 2012));
  for (layout_FieldPicker* picker : {static_cast<layout_FieldPicker*>(time), static_cast<layout_FieldPicker*>(date)}) {
    const bool isTime = picker == time;
    auto range = [&](int field) { return isTime ? TimeRange(picker, field) : DateRange(picker, field); };
    picker->SelectField(1);
    const struct {
      int key;
      int field;
    } moves[] = {{WXK_LEFT, 0}, {WXK_LEFT, 0}, {WXK_RIGHT, 1}, {WXK_RIGHT, 2}, {WXK_RIGHT, 2},
                 {WXK_HOME, 0}, {WXK_END, 2},  {WXK_LEFT, 1}};
    for (const auto& m : moves) {
      Key(picker, m.key);
      EXPECT_EQ(m.field, picker->GetField()) << m.key;
      EXPECT_EQ(range(m.field), Selection(picker)) << m.key;
    }
    // A click on each character selects its field.
    const wxString text = picker->GetText()->GetValue();
    for (long i = 0; i < static_cast<long>(text.size()); ++i) {
      if (!wxIsdigit(text[i]) && !wxIsalpha(text[i])) continue;
      picker->SelectField(i == 0 ? 2 : 0);
      Click(picker, i);
      const int field = isTime ? picker_fields::TimeFieldAt(text, i) : picker_fields::DateFieldAt(text, i);
      EXPECT_EQ(field, picker->GetField()) << text << " at " << i;
      EXPECT_EQ(range(field), Selection(picker)) << text << " at " << i;
    }
    EXPECT_EQ(text, picker->GetText()->GetValue());
  }
  EXPECT_EQ(0, changes_);

  // One digit in the hour, then Right: the minute starts anew, the hour stays.
  time->SelectField(0);
  Chars(time, "1");
  Key(time, WXK_RIGHT);
  Chars(time, "5");
  EXPECT_EQ("01:05:07", time->GetText()->GetValue());
  EXPECT_EQ(1, time->GetField());
  // Likewise after a click, and after Up.
  Click(time, 0);
  Chars(time, "2");
  Click(time, 1);
  Chars(time, "3");
  EXPECT_EQ("03:05:07", time->GetText()->GetValue());
  time->SelectField(0);
  Chars(time, "1");
  Key(time, WXK_UP);
  EXPECT_EQ("02:05:07", time->GetText()->GetValue());
  Chars(time, "1");
  EXPECT_EQ("01:05:07", time->GetText()->GetValue());
  EXPECT_EQ(7, changes_);
  // A caret put in the text by other means chooses its field.
  time->GetText()->SetInsertionPoint(7);
  EXPECT_EQ(2, time->GetField());
  EXPECT_EQ(TimeRange(time, 2), Selection(time));
}

// What was typed stays when the picker loses the focus or Enter is pressed,
// and is what a sync sends.
TEST_F(TimePageTest, TypingIsKeptWhenThePickerIsLeft) {
  EditCustom();
  CountChanges();
  layout_TimePicker* time = page_->GetTimePicker();
  layout_DatePicker* date = page_->GetDatePicker();
  ASSERT_TRUE(time->SetTime(15, 22, 7));
  date->SetValue(wxDateTime(15, wxDateTime::Mar, 2012));
  time->SelectField(0);
  Chars(time, "1");
  FocusLost(time);
  EXPECT_EQ("01:22:07", time->GetText()->GetValue());
  Chars(time, "8");  // a new typing: the hour field was left
  EXPECT_EQ("08:22:07", time->GetText()->GetValue());
  date->SelectField(2);
  Chars(date, "20");
  FocusLost(date);
  EXPECT_EQ("15 Mar, 2012", date->GetText()->GetValue());
  date->SelectField(2);
  Chars(date, "201");
  Enter(date);
  Chars(date, "1");  // the year starts anew
  EXPECT_EQ("15 Mar, 1012", date->GetText()->GetValue());
  date->SelectField(2);
  Chars(date, "2011");
  date->SelectField(1);
  Chars(date, "1");
  FocusLost(date);
  EXPECT_EQ("15 Jan, 2011", date->GetText()->GetValue());
  const CustomTimeReading reading = page_->ReadCustomTime();
  ASSERT_EQ(CustomTimeReading::kTime, reading.outcome);
  EXPECT_EQ(datetime_to_time_t(CivilTime{2011, 1, 15, 8, 22, 7}), reading.time);
  EXPECT_TRUE(boxRecorder_.shown.empty());
}

// The calendar is built when it first drops down; a day chosen there is
// taken and announced; its pop-up counts as inside the page.
TEST_F(TimePageTest, CalendarDropsDownAndItsDayIsTaken) {
  EditCustom();
  CountChanges();
  layout_DatePicker* date = page_->GetDatePicker();
  date->SetValue(wxDateTime(15, wxDateTime::Mar, 2012));
  EXPECT_EQ(nullptr, date->GetCalendar());
  Key(date, WXK_DOWN, wxMOD_ALT);
  ASSERT_NE(nullptr, date->GetCalendar());
  EXPECT_TRUE(date->IsCalendarShown());
  EXPECT_EQ(wxDateTime(15, wxDateTime::Mar, 2012), date->GetCalendar()->GetDate());
  bool inPage = false;
  for (wxWindow* w = date->GetCalendar(); w != nullptr; w = w->GetParent()) inPage = inPage || w == page_->GetPanel();
  EXPECT_TRUE(inPage);

  date->GetCalendar()->SetDate(wxDateTime(20, wxDateTime::Mar, 2012));
  wxCalendarEvent picked(date->GetCalendar(), date->GetCalendar()->GetDate(), wxEVT_CALENDAR_SEL_CHANGED);
  date->GetCalendar()->GetEventHandler()->ProcessEvent(picked);
  EXPECT_EQ(wxDateTime(20, wxDateTime::Mar, 2012), date->GetValue());
  EXPECT_EQ("20 Mar, 2012", date->GetText()->GetValue());
  EXPECT_EQ(1, changes_);
  EXPECT_EQ("Custom Time Not Sync", Status());
  date->CloseCalendar();
  EXPECT_FALSE(date->IsCalendarShown());
  // A typed date shows in the calendar the next time.
  Type(date, "01 Feb, 2011");
  date->OpenCalendar();
  EXPECT_EQ(wxDateTime(1, wxDateTime::Feb, 2011), date->GetCalendar()->GetDate());
  date->CloseCalendar();
}

class TimePageLanguageTest : public TimePageTest, public ::testing::WithParamInterface<const char*> {
 protected:
  // The page built anew in the language's locale and catalog, as the
  // program starts in it.
  void BuildInLanguage() {
    char cwd[4096];
    ASSERT_NE(::getcwd(cwd, sizeof cwd), nullptr);
    ASSERT_EQ(::chdir(wxPathOnly(BRELVO_CATALOG_DIR).utf8_str()), 0);
    languageLocale_.reset(CreateProgramLocale(GetParam()));
    ASSERT_EQ(::chdir(cwd), 0);
    ASSERT_NE(languageLocale_, nullptr);
    locale_ = languageLocale_.get();
    owned_.reset(MakeManager(bridge_.get(), boxes_.get())->CreatePage(kPageTime));
    page_ = dynamic_cast<app_pageTime*>(owned_.get());
    ASSERT_NE(page_, nullptr);
  }

  void TearDown() override {
    owned_.reset();
    page_ = nullptr;
    locale_ = nullptr;
    languageLocale_.reset();
    TimePageTest::TearDown();
  }

  std::unique_ptr<wxLocale> languageLocale_;
};

// The pickers read alike in every language: the PC date's "%d %b, %Y" with
// the language's month, a 24-hour time, both whole in their fields. With
// BRELVO_TIME_SHOTS set to a folder, the page is kept there as a screenshot
// per language, the calendar open.
TEST_P(TimePageLanguageTest, PickersShowTheDateAndTimeFormatsInTheLanguage) {
  ASSERT_NO_FATAL_FAILURE(BuildInLanguage());
  EditCustom();
  CountChanges();
  layout_DatePicker* date = page_->GetDatePicker();
  layout_TimePicker* time = page_->GetTimePicker();
  const wxDateTime when(16, wxDateTime::Dec, 2024, 15, 22, 7);
  date->SetValue(when);
  ASSERT_TRUE(time->SetTime(15, 22, 7));
  EXPECT_EQ(when.Format("%d %b, %Y"), date->GetText()->GetValue());
  EXPECT_TRUE(date->GetText()->GetValue().StartsWith("16 "));
  EXPECT_TRUE(date->GetText()->GetValue().EndsWith(", 2024"));
  EXPECT_EQ("15:22:07", time->GetText()->GetValue());

  // Every month's text fits its field, and reads back as typed.
  for (int month = 1; month <= 12; ++month) {
    const wxString text = picker_fields::FormatDate({2024, month, 28});
    EXPECT_LE(date->GetText()->GetSizeFromTextSize(date->GetText()->GetTextExtent(text).x).x,
              date->GetText()->GetSize().x)
        << text.utf8_str();
    Type(date, text);
    EXPECT_EQ(wxDateTime(28, static_cast<wxDateTime::Month>(month - 1), 2024), date->GetValue()) << text.utf8_str();
  }
  EXPECT_LE(time->GetText()->GetSizeFromTextSize(time->GetText()->GetTextExtent("20:00:00").x).x,
            time->GetText()->GetSize().x);
  // Both pickers on the page, the time clear of the date.
  EXPECT_LT(date->GetRect().GetRight(), time->GetPosition().x);
  EXPECT_LE(time->GetRect().GetRight(), page_->GetPanel()->GetClientSize().x);
  EXPECT_EQ(12, changes_);
  EXPECT_EQ(CustomTimeReading::kTime, page_->ReadCustomTime().outcome);

  // The month, shown by its name, takes its number and Up and Down; a
  // click on the name selects it.
  date->SetValue(when);
  const wxString shown = date->GetText()->GetValue();
  Click(date, picker_fields::DateFieldRange(shown, 1).to - 1);
  EXPECT_EQ(1, date->GetField()) << shown.utf8_str();
  Chars(date, "05");
  EXPECT_EQ(picker_fields::FormatDate({2024, 5, 16}), date->GetText()->GetValue());
  EXPECT_EQ(2, date->GetField());
  Key(date, WXK_LEFT);
  Key(date, WXK_UP);
  EXPECT_EQ(picker_fields::FormatDate({2024, 6, 16}), date->GetText()->GetValue());
  Key(date, WXK_DOWN);
  Key(date, WXK_DOWN);
  EXPECT_EQ(picker_fields::FormatDate({2024, 4, 16}), date->GetText()->GetValue());
  EXPECT_EQ(DateRange(date, 1), Selection(date));
  EXPECT_EQ(wxDateTime(16, wxDateTime::Apr, 2024), date->GetValue());

  if (const char* folder = std::getenv("BRELVO_TIME_SHOTS")) {
    date->SetValue(when);
    date->OpenCalendar();
    gui_test::WaitFor([] { return false; }, 300);
    // The calendar is a window of its own: take the whole screen (ImageMagick's import).
    const std::string file = std::string(folder) + "/time_" + GetParam() + ".png";
    const char* const argv[] = {"import", "-window", "root", file.c_str(), nullptr};
    EXPECT_EQ(0, wxExecute(argv, wxEXEC_SYNC)) << file;
    date->CloseCalendar();
  }
}

// The calendar as GTK draws it on white.
class DrawnCalendar {
 public:
  explicit DrawnCalendar(GtkWidget* calendar)
      : width_(gtk_widget_get_allocated_width(calendar)),
        height_(gtk_widget_get_allocated_height(calendar)),
        surface_(cairo_image_surface_create(CAIRO_FORMAT_RGB24, width_, height_)) {
    cairo_t* cr = cairo_create(surface_);
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_paint(cr);
    gtk_widget_draw(calendar, cr);
    cairo_destroy(cr);
    cairo_surface_flush(surface_);
  }
  ~DrawnCalendar() { cairo_surface_destroy(surface_); }
  DrawnCalendar(const DrawnCalendar&) = delete;
  DrawnCalendar& operator=(const DrawnCalendar&) = delete;

  // Dark ink: the days of the month shown and the header; any ink also
  // takes the grey weekday names and the other months' days. The frame
  // around it is no ink.
  bool Dark(int x, int y) const { return InFrame(x) && Luma(x, y) < 110; }
  bool Inked(int x, int y) const { return InFrame(x) && Luma(x, y) < 235; }

  // The bands of rows holding ink of that kind, top and bottom.
  template <typename Ink>
  std::vector<std::pair<int, int>> Bands(Ink ink) const {
    std::vector<std::pair<int, int>> bands;
    for (int y = 0; y < height_; ++y) {
      bool any = false;
      for (int x = 0; x < width_ && !any; ++x) any = ink(x, y);
      if (!any) continue;
      if (!bands.empty() && bands.back().second == y - 1) bands.back().second = y;
      else bands.emplace_back(y, y);
    }
    return bands;
  }
  // The runs of inked columns within a band; runs closer than `join` are one.
  template <typename Ink>
  std::vector<std::pair<int, int>> Runs(Ink ink, std::pair<int, int> band, int join = 1) const {
    std::vector<std::pair<int, int>> runs;
    for (int x = 0; x < width_; ++x) {
      bool inked = false;
      for (int y = band.first; y <= band.second && !inked; ++y) inked = ink(x, y);
      if (!inked) continue;
      if (!runs.empty() && x - runs.back().second <= join) runs.back().second = x;
      else runs.emplace_back(x, x);
    }
    return runs;
  }

 private:
  bool InFrame(int x) const { return x >= kFrame && x < width_ - kFrame; }
  int Luma(int x, int y) const {
    const unsigned char* data = cairo_image_surface_get_data(surface_);
    const std::uint32_t pixel =
        reinterpret_cast<const std::uint32_t*>(data + y * cairo_image_surface_get_stride(surface_))[x];
    const int r = (pixel >> 16) & 0xff, g = (pixel >> 8) & 0xff, b = pixel & 0xff;
    return (299 * r + 587 * g + 114 * b) / 1000;
  }

  static constexpr int kFrame = 3;
  int width_;
  int height_;
  cairo_surface_t* surface_;
};

// The blank between one day and the next, in each row of the drawn calendar
// that shows seven two-digit days in dark ink (fourteen digits: the other
// months' days and the weekday names are grey).
std::vector<int> GapsBetweenTwoDigitDays(const DrawnCalendar& drawn) {
  auto dark = [&](int x, int y) { return drawn.Dark(x, y); };
  std::vector<int> gaps;
  for (const auto& band : drawn.Bands(dark)) {
    const auto runs = drawn.Runs(dark, band);
    if (runs.size() == 14) {
      for (std::size_t day = 1; day < 7; ++day) gaps.push_back(runs[2 * day].first - runs[2 * day - 1].second - 1);
    }
  }
  return gaps;
}

// The weekday names' row: the first band of text (no line) below the header
// that holds no dark ink. Its words, letters closer than a blank taken as
// one word.
std::size_t WeekdayNameWords(const DrawnCalendar& drawn, int blank) {
  auto dark = [&](int x, int y) { return drawn.Dark(x, y); };
  auto inked = [&](int x, int y) { return drawn.Inked(x, y); };
  for (const auto& band : drawn.Bands(inked)) {
    if (band.second - band.first < 3 || !drawn.Runs(dark, band).empty()) continue;
    return drawn.Runs(inked, band, blank).size();
  }
  return 0;
}

// Two-digit days stand apart in the drop-down calendar, two blanks at least
// between one and the next (the one-ideograph Chinese weekday names alone
// leave them touching), and so do the weekday names. The calendar is whole and on the screen. GTK takes
// the weekday names once per process: the test speaks for its language when
// it runs on its own, as ctest runs it.
TEST_P(TimePageLanguageTest, CalendarDaysStandApart) {
  ASSERT_NO_FATAL_FAILURE(BuildInLanguage());
  EditCustom();
  layout_DatePicker* date = page_->GetDatePicker();
  // The selected day in the first row.
  date->SetValue(wxDateTime(1, wxDateTime::Dec, 2024));
  date->OpenCalendar();
  wxCalendarCtrl* calendar = date->GetCalendar();
  ASSERT_NE(calendar, nullptr);
  auto* widget = static_cast<GtkWidget*>(calendar->GetHandle());
  ASSERT_TRUE(GTK_IS_CALENDAR(widget));
  ASSERT_TRUE(gui_test::WaitFor([widget] { return gtk_widget_get_mapped(widget) != FALSE; }));
  gui_test::Yield();

  const DrawnCalendar drawn(widget);
  const std::vector<int> gaps = GapsBetweenTwoDigitDays(drawn);
  ASSERT_GE(gaps.size(), 6u) << "no row of seven two-digit days told apart";
  const int blank = calendar->GetTextExtent(" ").x;
  ASSERT_GT(blank, 0);
  EXPECT_GE(*std::min_element(gaps.begin(), gaps.end()), 2 * blank);
  // The widest weekday names do not run into their neighbours either.
  EXPECT_EQ(WeekdayNameWords(drawn, blank), 7u);

  int minimum = 0;
  int natural = 0;
  gtk_widget_get_preferred_width(widget, &minimum, &natural);
  EXPECT_GE(gtk_widget_get_allocated_width(widget), natural);
  gtk_widget_get_preferred_height(widget, &minimum, &natural);
  EXPECT_GE(gtk_widget_get_allocated_height(widget), natural);
  const wxRect popup = date->GetCalendarPopup()->GetScreenRect();
  EXPECT_TRUE(popup.Contains(calendar->GetScreenRect()));
  EXPECT_TRUE(wxDisplay(date->GetCalendarPopup()).GetGeometry().Contains(popup));
  date->CloseCalendar();
}

INSTANTIATE_TEST_SUITE_P(Languages, TimePageLanguageTest,
                         ::testing::Values("en_US", "de_DE", "fr_FR", "it_IT", "ms_MY", "zh_CN", "zh_TW"),
                         [](const ::testing::TestParamInfo<const char*>& info) { return std::string(info.param); });

}  // namespace

namespace {

// With the pointer: a click on a day of the calendar takes it and closes
// the calendar; a click on the month arrows turns the page and keeps it open.
TEST_F(TimePageTest, ClickOnACalendarDayTakesItAndCloses) {
  EditCustom();
  CountChanges();
  frame_->Raise();
  gui_test::Yield();
  layout_DatePicker* date = page_->GetDatePicker();
  date->SetValue(wxDateTime(15, wxDateTime::Mar, 2012));
  wxUIActionSimulator pointer;
  const wxPoint button = date->GetButton()->GetScreenRect().GetPosition() + date->GetButton()->GetSize() / 2;
  pointer.MouseMove(button);
  pointer.MouseClick();
  ASSERT_TRUE(gui_test::WaitFor([date] { return date->IsCalendarShown(); }));
  wxCalendarCtrl* calendar = date->GetCalendar();
  gui_test::WaitFor([] { return false; }, 200);
  // The next month's arrow, at the header's left part.
  const wxRect area = calendar->GetScreenRect();
  pointer.MouseMove(area.GetPosition() + wxPoint(area.width * 47 / 100, 10));
  pointer.MouseClick();
  gui_test::WaitFor([] { return false; }, 300);
  EXPECT_TRUE(date->IsCalendarShown());
  // Keys move through the days, select one and keep it open.
  const wxDateTime turned = date->GetValue();
  pointer.Char(WXK_RIGHT);
  pointer.Char(WXK_SPACE);
  gui_test::WaitFor([] { return false; }, 300);
  EXPECT_TRUE(date->IsCalendarShown());
  EXPECT_NE(turned, date->GetValue());
  EXPECT_EQ(calendar->GetDate(), date->GetValue());
  const int changesAfterTurn = changes_;
  // A day in the middle of the grid.
  pointer.MouseMove(area.GetPosition() + wxPoint(area.width / 2, area.height * 3 / 5));
  pointer.MouseClick();
  EXPECT_TRUE(gui_test::WaitFor([date] { return !date->IsCalendarShown(); }));
  EXPECT_GE(changes_, changesAfterTurn);
  EXPECT_EQ(calendar->GetDate(), date->GetValue());
  EXPECT_EQ("Custom Time Not Sync", Status());
}


// By real keys and clicks, as the user goes: a click into the hour, "08",
// Tab out; the date's month by its number, Up, Left, Right.
TEST_F(TimePageTest, PickersTakeRealKeysFieldByField) {
  EditCustom();
  CountChanges();
  frame_->Raise();
  gui_test::Yield();
  layout_TimePicker* time = page_->GetTimePicker();
  layout_DatePicker* date = page_->GetDatePicker();
  ASSERT_TRUE(time->SetTime(15, 22, 7));
  time->SelectField(2);
  date->SetValue(wxDateTime(15, wxDateTime::Mar, 2012));
  wxUIActionSimulator input;
  auto clickAt = [&input](wxTextCtrl* text, long index) {
    input.MouseMove(text->ClientToScreen(CharMiddle(text, index)));
    input.MouseClick();
  };
  auto typed = [&input](const char* keys) {
    for (const char* k = keys; *k != 0; ++k) input.Char(*k);
  };
  auto shows = [](layout_FieldPicker* picker, const char* text) {
    return gui_test::WaitFor([picker, text] { return picker->GetText()->GetValue() == text; });
  };
  auto selects = [](layout_FieldPicker* picker, int field) {
    return gui_test::WaitFor([picker, field] { return picker->GetText()->HasFocus() && picker->GetField() == field; });
  };

  clickAt(time->GetText(), 1);
  if (!gui_test::WaitFor([time] { return time->GetText()->HasFocus(); }))
    GTEST_SKIP() << "the display gives no keyboard focus";
  EXPECT_TRUE(selects(time, 0));
  typed("08");
  EXPECT_TRUE(shows(time, "08:22:07")) << time->GetText()->GetValue();
  EXPECT_EQ(1, time->GetField());
  input.Char(WXK_TAB);
  EXPECT_TRUE(gui_test::WaitFor([time] { return !time->GetText()->HasFocus(); }));
  EXPECT_EQ("08:22:07", time->GetText()->GetValue());
  int hour = -1, minute = -1, second = -1;
  time->GetTime(&hour, &minute, &second);
  EXPECT_EQ(8, hour);
  EXPECT_EQ(22, minute);
  EXPECT_EQ(2, changes_);

  // Keys into the minute: Up, Down twice, a refused letter, then Right.
  clickAt(time->GetText(), 4);
  EXPECT_TRUE(selects(time, 1));
  input.Char(WXK_UP);
  input.Char(WXK_DOWN);
  input.Char(WXK_DOWN);
  input.Char('x');
  input.Char(WXK_RIGHT);
  EXPECT_TRUE(selects(time, 2));
  EXPECT_EQ("08:21:07", time->GetText()->GetValue());

  const wxString shown = date->GetText()->GetValue();
  clickAt(date->GetText(), picker_fields::DateFieldRange(shown, 1).from);
  EXPECT_TRUE(selects(date, 1));
  typed("12");  // full: on to the year
  input.Char(WXK_LEFT);
  input.Char(WXK_UP);  // December wraps to January
  input.Char(WXK_LEFT);
  typed("5");
  input.Char(WXK_RIGHT);
  typed("2015");
  EXPECT_TRUE(shows(date, "05 Jan, 2015")) << date->GetText()->GetValue();
  EXPECT_EQ(wxDateTime(5, wxDateTime::Jan, 2015), date->GetValue());
  EXPECT_EQ(2, date->GetField());
  EXPECT_EQ("Custom Time Not Sync", Status());

  // Tab into the time picker: its second is still the field selected, and shown so.
  input.Char(WXK_TAB);
  EXPECT_TRUE(gui_test::WaitFor(
      [time] { return time->GetText()->HasFocus() && Selection(time) == TimeRange(time, 2); }));
  typed("3");
  EXPECT_TRUE(shows(time, "08:21:03")) << time->GetText()->GetValue();
}

}  // namespace
