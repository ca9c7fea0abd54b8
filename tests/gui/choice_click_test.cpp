// A click or key on the choice already selected changes nothing, with the
// real pointer and keys: no selection event gets past the control, so the
// status stays as it was. A click on another choice still sends exactly one
// event and changes the choice, and the arrow keys still move the choice.
#include <gtest/gtest.h>
#include <wx/frame.h>
#include <wx/panel.h>
#include <wx/radiobut.h>
#include <wx/uiaction.h>

#include <functional>
#include <map>
#include <string>

#include "app/main_frame.h"
#include "pages/app_pageTime.h"
#include "pages/profiles/app_pageProfilesList.h"
#include "pages/settings/settings_rows_page.h"
#include "platform/gui/native_radio.h"
#include "platform/simulated_recorder.h"
#include "schedule/editor/task_config_dialog.h"
#include "tests/gui/gui_test_util.h"
#include "tests/gui/program_fixture.h"
#include "widgets/layout_DateTimePicker.h"
#include "widgets/layout_ScolledPanel.h"
#include "widgets/layout_SyncButton.h"
#include "widgets/layout_Tab.h"

namespace {

// The real pointer and keyboard. Each gesture returns once the toolkit has
// seen its release and everything it set off has run.
class RealInput {
 public:
  // Leaves the pointer where no later test's window hovers; while the
  // windows still exist.
  void Park() {
    sim_.MouseMove(wxGetDisplaySize().x - 1, wxGetDisplaySize().y - 1);
    gui_test::Yield();
  }

  bool Click(wxWindow* window) {
    int& releases = Count(mouseUps_, window, wxEVT_LEFT_UP);
    const int before = releases;
    const wxRect rect = window->GetScreenRect();
    sim_.MouseMove(rect.x + rect.width / 2, rect.y + rect.height / 2);
    gui_test::Yield();
    sim_.MouseDown();
    gui_test::Yield();
    sim_.MouseUp();
    return Settled(releases, before);
  }

  // A key pressed and released; the window is where the focus is when the
  // key comes up (an arrow has moved it by then).
  bool Key(int key, wxWindow* focused) {
    int& releases = Count(keyUps_, focused, wxEVT_KEY_UP);
    const int before = releases;
    sim_.Char(key);
    return Settled(releases, before);
  }

 private:
  template <typename Tag>
  static int& Count(std::map<wxWindow*, int>& counts, wxWindow* window, const Tag& type) {
    auto found = counts.find(window);
    if (found != counts.end()) return found->second;
    int& count = counts[window];
    window->Bind(type, [&count](typename Tag::EventClass& e) {
      ++count;
      e.Skip();
    });
    return count;
  }

  static bool Settled(const int& count, int before) {
    const bool seen = gui_test::WaitFor([&] { return count > before; });
    gui_test::Yield();
    return seen;
  }

  wxUIActionSimulator sim_;
  std::map<wxWindow*, int> mouseUps_;
  std::map<wxWindow*, int> keyUps_;
};

// The arrow key that leads from one radio button to the other.
int ArrowFromTo(const wxWindow* from, const wxWindow* to) {
  const wxPoint a = from->GetScreenPosition();
  const wxPoint b = to->GetScreenPosition();
  if (a.y != b.y) return b.y < a.y ? WXK_UP : WXK_DOWN;
  return b.x < a.x ? WXK_LEFT : WXK_RIGHT;
}

// Until GTK has mapped and drawn a window shown just now.
void WaitUntilDrawn(wxWindow* window) {
  ASSERT_TRUE(gui_test::WaitFor([&] { return window->IsShownOnScreen(); }));
  gui_test::WaitFor([] { return false; }, 300);
}

enum class ChoiceKind { kSettingsRow, kProfile, kTimeSource };

struct ChoiceCase {
  const char* name;
  ChoiceKind kind;
  int settingsMode;
  int tab;
  const char* saved;    // the status once the page is synced
  const char* changed;  // the status after another choice is clicked
};

// Shown in the test names and failure messages.
void PrintTo(const ChoiceCase& c, std::ostream* os) { *os << c.name; }

class ChoiceClickTest : public gui_test::ProgramFixture<::testing::TestWithParam<ChoiceCase>> {
 protected:
  void TearDown() override {
    input_.Park();
    ProgramFixture::TearDown();
  }

  void ShowTab(int index) {
    int id = frame()->GetTab(index)->GetPageId();
    frame()->OnTabClicked(&id);
    frame()->Raise();
    WaitUntilDrawn(frame()->GetPage(frame()->GetCurrentPage())->GetPanel());
  }

  layout_Page* current() const { return frame()->GetPage(frame()->GetCurrentPage()); }

  void Sync() { gui_test::Click(frame()->GetSyncButton()); }

  // Counts the selection events that reach the main window.
  void CountEvents() {
    frame()->Bind(wxEVT_RADIOBUTTON, [this](wxCommandEvent& e) {
      ++events_;
      e.Skip();
    });
  }

  RealInput input_;
  int events_ = 0;
};

TEST_P(ChoiceClickTest, TheSelectedChoiceTakesNoClick) {
  const ChoiceCase& c = GetParam();
  WriteConfig("CurrentSettingsMode=number:" + std::to_string(c.settingsMode) + "\n");
  platform::SimulatedRecorder recorder("K53");
  Start();
  PlugAndWait(recorder);
  ShowTab(c.tab);
  CountEvents();

  wxRadioButton* selected = nullptr;
  wxRadioButton* other = nullptr;
  // What the page shows of the other choice, where it shows more than the
  // status.
  std::function<bool()> changedShown;
  switch (c.kind) {
    case ChoiceKind::kSettingsRow: {
      auto* page = dynamic_cast<app_pageSettingsRows*>(current());
      ASSERT_NE(page, nullptr);
      SettingOptionGroup& row = *page->GetRows().front();
      const int at = row.GetSelection();
      ASSERT_GE(at, 0);
      ASSERT_GE(row.GetCount(), 2);
      selected = row.GetChoice(at)->GetRadio();
      other = row.GetChoice(at == 0 ? 1 : at - 1)->GetRadio();
      break;
    }
    case ChoiceKind::kProfile: {
      auto* page = dynamic_cast<app_pageProfilesList*>(current());
      ASSERT_NE(page, nullptr);
      // Unset settings match no profile: the user picks the first one.
      selected = page->GetItem(0)->GetRadio();
      other = page->GetItem(1)->GetRadio();
      ASSERT_FALSE(selected->GetValue());
      ASSERT_TRUE(input_.Click(selected));
      ASSERT_TRUE(selected->GetValue());
      EXPECT_EQ(events_, 1);
      events_ = 0;
      break;
    }
    case ChoiceKind::kTimeSource: {
      auto* page = dynamic_cast<app_pageTime*>(current());
      ASSERT_NE(page, nullptr);
      selected = page->GetPcRadio();
      other = page->GetCustomRadio();
      changedShown = [page] { return page->GetDatePicker()->IsEnabled() && page->GetTimePicker()->IsEnabled(); };
      break;
    }
  }
  ASSERT_TRUE(selected->GetValue());
  Sync();
  ASSERT_TRUE(WaitForStatus(c.saved)) << StatusText();

  // On the choice already selected: by the pointer, then by the space bar.
  ASSERT_TRUE(input_.Click(selected));
  EXPECT_EQ(events_, 0);
  EXPECT_EQ(StatusText(), c.saved);
  EXPECT_TRUE(selected->GetValue());
  if (changedShown) EXPECT_FALSE(changedShown());
  ASSERT_TRUE(input_.Key(WXK_SPACE, selected));
  EXPECT_EQ(events_, 0);
  EXPECT_EQ(StatusText(), c.saved);

  // On another choice: one event, and the page shows the change.
  ASSERT_TRUE(input_.Click(other));
  EXPECT_EQ(events_, 1);
  EXPECT_TRUE(other->GetValue());
  EXPECT_FALSE(selected->GetValue());
  EXPECT_EQ(StatusText(), c.changed);
  if (changedShown) EXPECT_TRUE(changedShown());
  ASSERT_TRUE(input_.Key(WXK_SPACE, other));
  EXPECT_EQ(events_, 1);

  // The arrow back selects the first choice again, with one event.
  ASSERT_TRUE(input_.Key(ArrowFromTo(other, selected), selected));
  EXPECT_EQ(events_, 2);
  EXPECT_TRUE(selected->GetValue());
  if (changedShown) EXPECT_FALSE(changedShown());
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, ChoiceClickTest,
    ::testing::Values(ChoiceCase{"SettingsRow", ChoiceKind::kSettingsRow, kSettingsModeCustom, kTabSettings,
                                 "Settings Saved", "Settings Not Sync"},
                      ChoiceCase{"Profile", ChoiceKind::kProfile, kSettingsModeExpress, kTabSettings,
                                 "Settings Saved", "Settings Not Sync"},
                      ChoiceCase{"TimeSource", ChoiceKind::kTimeSource, kSettingsModeExpress, kTabDateTime,
                                 "Date Time Updated", "DVR Connected"}),
    [](const ::testing::TestParamInfo<ChoiceCase>& info) { return std::string(info.param.name); });

// Radio buttons on a frame of their own, clicked for real.
class ClickFrameTest : public ::testing::Test {
 protected:
  void SetUp() override {
    frame_ = new wxFrame(nullptr, wxID_ANY, "choices");
    frame_->Show();
  }
  void TearDown() override {
    input_.Park();
    frame_->Destroy();
    gui_test::Yield();
  }

  wxFrame* frame_ = nullptr;
  RealInput input_;
};

// What the program itself does to a button leaves no trace on the next click:
// a choice it selected takes no click, and the events it sends itself pass.
TEST_F(ClickFrameTest, TheProgramsOwnChangesDoNotCountAsClicks) {
  auto* panel = new wxPanel(frame_);
  auto* first = new wxRadioButton(panel, wxID_ANY, "first", wxPoint(20, 20), wxDefaultSize, wxRB_GROUP);
  auto* second = new wxRadioButton(panel, wxID_ANY, "second", wxPoint(20, 60));
  for (wxRadioButton* radio : {first, second}) native_radio::ReportChangesOnly(radio);
  int events = 0;
  panel->Bind(wxEVT_RADIOBUTTON, [&](wxCommandEvent&) { ++events; });
  frame_->SetClientSize(200, 120);
  frame_->Raise();
  WaitUntilDrawn(second);
  ASSERT_TRUE(first->GetValue());

  // Selected by the program, as a page loads what the recorder holds.
  second->SetValue(true);
  ASSERT_TRUE(input_.Click(second));
  EXPECT_EQ(events, 0);
  first->SetValue(true);
  second->SetValue(true);
  ASSERT_TRUE(input_.Key(WXK_SPACE, second));
  EXPECT_EQ(events, 0);

  // An event the program sends passes, selected or not.
  wxCommandEvent sent(wxEVT_RADIOBUTTON, second->GetId());
  sent.SetEventObject(second);
  second->GetEventHandler()->ProcessEvent(sent);
  EXPECT_EQ(events, 1);

  ASSERT_TRUE(input_.Click(first));
  EXPECT_EQ(events, 2);
  EXPECT_TRUE(first->GetValue());
  EXPECT_FALSE(second->GetValue());
}

// The task dialog's two modes: a click on the mode already chosen must not
// reset the rows as a change to "Always record" does.
TEST_F(ClickFrameTest, TheChosenTaskModeTakesNoClick) {
  // Records always, with "Normal Open" kept for the external input.
  SlotConfig initial;
  initial.field[kSlotRecording] = 1;
  initial.field[kSlotExternalTriggerInContact] = kContactNormalOpen;
  const CapabilityFlags all{1, 1, 1, 1, 1, 1, 1, 1, 1, 0};
  TaskConfigDialog dialog(frame_, "Edit Task", "OK", "Cancel", all, initial);
  int events = 0;
  dialog.Bind(wxEVT_RADIOBUTTON, [&](wxCommandEvent& e) {
    ++events;
    e.Skip();
  });
  dialog.Show();
  dialog.Raise();
  WaitUntilDrawn(&dialog);
  const TaskConfigDialog::TriggerOption* external = nullptr;
  for (const auto& option : dialog.GetOptions())
    if (option.choiceByte == &dialog.GetEdited().field[kSlotExternalTriggerInContact]) external = &option;
  ASSERT_NE(external, nullptr);
  wxRadioButton* always = dialog.GetAlwaysRadio();
  wxRadioButton* triggering = dialog.GetTriggeringRadio();
  ASSERT_TRUE(always->GetValue());
  ASSERT_TRUE(external->choices[1].radio->GetValue());

  ASSERT_TRUE(input_.Click(always));
  EXPECT_EQ(events, 0);
  EXPECT_TRUE(always->GetValue());
  EXPECT_TRUE(external->choices[1].radio->GetValue()) << "the contact type was reset";
  ASSERT_TRUE(input_.Key(WXK_SPACE, always));
  EXPECT_EQ(events, 0);
  EXPECT_TRUE(external->choices[1].radio->GetValue()) << "the contact type was reset";

  ASSERT_TRUE(input_.Click(triggering));
  EXPECT_EQ(events, 1);
  EXPECT_TRUE(triggering->GetValue());
  for (const auto& option : dialog.GetOptions()) EXPECT_TRUE(option.check->IsEnabled());
  ASSERT_TRUE(input_.Click(triggering));
  EXPECT_EQ(events, 1);

  // Back to always recording: the rows are cleared and disabled.
  ASSERT_TRUE(input_.Key(ArrowFromTo(triggering, always), always));
  EXPECT_EQ(events, 2);
  EXPECT_TRUE(always->GetValue());
  EXPECT_TRUE(external->choices[0].radio->GetValue());
  for (const auto& option : dialog.GetOptions()) EXPECT_FALSE(option.check->IsEnabled());
}

}  // namespace
