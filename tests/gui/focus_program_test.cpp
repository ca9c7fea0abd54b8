// The keyboard focus stays where the user put it, with the real pointer and
// keys: the main window repaints all the time (each repaint asks the page
// for its default focus), yet a drop-down's list stays open and takes its
// pick, Tab moves between the Option page's two boxes, and the arrows move
// along a Settings page's radio buttons.
#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <wx/combobox.h>
#include <wx/radiobut.h>
#include <wx/uiaction.h>

#include <string>

#include "app/main_frame.h"
#include "pages/app_pageOption.h"
#include "pages/settings/settings_rows_page.h"
#include "platform/simulated_recorder.h"
#include "tests/gui/gui_test_util.h"
#include "tests/gui/program_fixture.h"
#include "widgets/layout_ScolledPanel.h"
#include "widgets/layout_Tab.h"

namespace {

// Whether the focus is on the window or on a part of it (a box's button,
// which the toolkit does not count as focused).
bool FocusIsOn(const wxWindow* window) {
  for (const wxWindow* w = wxWindow::FindFocus(); w != nullptr; w = w->GetParent())
    if (w == window) return true;
  GtkWidget* top = wxGetTopLevelParent(const_cast<wxWindow*>(window))->GetHandle();
  GtkWidget* focus = gtk_window_get_focus(GTK_WINDOW(top));
  return focus != nullptr && (focus == window->GetHandle() || gtk_widget_is_ancestor(focus, window->GetHandle()));
}

std::string FocusName() {
  const wxWindow* w = wxWindow::FindFocus();
  return w != nullptr ? gui_test::Utf8(w->GetClassInfo()->GetClassName()) + " " + gui_test::Utf8(w->GetName())
                      : "nothing";
}

class FocusProgramTest : public gui_test::ProgramFixture<::testing::Test> {
 protected:
  void TearDown() override {
    // Leave the pointer where no later test's window hovers.
    sim_.MouseMove(wxGetDisplaySize().x - 1, wxGetDisplaySize().y - 1);
    gui_test::Yield();
    ProgramFixture::TearDown();
  }

  // Repaints of the whole window, as GTK makes them while the user works.
  void Repaint() {
    for (int i = 0; i < 3; ++i) {
      frame()->Refresh(true);
      frame()->Update();
      gui_test::Yield();
    }
  }

  void ShowTab(int index) {
    if (frame() == nullptr) return;
    int id = frame()->GetTab(index)->GetPageId();
    frame()->OnTabClicked(&id);
    frame()->Raise();
    layout_Page* page = frame()->GetPage(frame()->GetCurrentPage());
    ASSERT_TRUE(gui_test::WaitFor([&] { return page->GetPanel()->IsShownOnScreen(); }));
    // Until GTK has placed and drawn the page's controls.
    gui_test::WaitFor([] { return false; }, 300);
  }

  app_pageOption* StartOnTheOptionPage() {
    Start();
    ShowTab(kTabOption);
    return frame() != nullptr ? dynamic_cast<app_pageOption*>(frame()->GetPage(kPageOption)) : nullptr;
  }

  void ClickAt(const wxPoint& screen) {
    sim_.MouseMove(screen);
    gui_test::Yield();
    sim_.MouseDown();
    gui_test::Yield();
    sim_.MouseUp();
    gui_test::Yield();
  }

  wxUIActionSimulator sim_;
};

TEST_F(FocusProgramTest, TheLanguageListStaysOpenAndTakesThePick) {
  app_pageOption* page = StartOnTheOptionPage();
  ASSERT_NE(page, nullptr);
  wxComboBox* box = page->GetLanguageBox();
  ASSERT_EQ(box->GetSelection(), 2);  // "English "
  int opened = 0;
  int closed = 0;
  box->Bind(wxEVT_COMBOBOX_DROPDOWN, [&](wxCommandEvent& e) { ++opened; e.Skip(); });
  box->Bind(wxEVT_COMBOBOX_CLOSEUP, [&](wxCommandEvent& e) { ++closed; e.Skip(); });

  // The arrow at the box's right end opens the list.
  const wxRect rect = box->GetScreenRect();
  ClickAt(wxPoint(rect.GetRight() - 8, rect.y + rect.height / 2));
  ASSERT_TRUE(gui_test::WaitFor([&] { return opened == 1; })) << "the list did not open";
  Repaint();
  EXPECT_EQ(closed, 0) << "a repaint closed the list";
  EXPECT_TRUE(FocusIsOn(box)) << FocusName();

  // One down in the list and take it.
  sim_.Char(WXK_DOWN);
  gui_test::Yield();
  sim_.Char(WXK_RETURN);
  ASSERT_TRUE(gui_test::WaitFor([&] { return closed == 1; })) << "the list did not close";
  EXPECT_EQ(box->GetSelection(), 3);  // "Français"
  EXPECT_EQ(StatusText(), "Option Not Saved");
  Repaint();
  EXPECT_TRUE(FocusIsOn(box)) << FocusName();
}

TEST_F(FocusProgramTest, TabMovesBetweenTheOptionBoxes) {
  app_pageOption* page = StartOnTheOptionPage();
  ASSERT_NE(page, nullptr);
  wxComboBox* language = page->GetLanguageBox();
  wxComboBox* mode = page->GetModeBox();
  // Into the page from the keyboard: Tab from the page's tab onwards.
  ASSERT_EQ(wxWindow::FindFocus(), frame()->GetTab(kTabOption)) << FocusName();
  for (int presses = 0; presses < 12 && !FocusIsOn(language); ++presses) {
    sim_.Char(WXK_TAB);
    Repaint();
  }
  ASSERT_TRUE(FocusIsOn(language)) << FocusName();

  // The box's text and its button are one stop each.
  for (int presses = 0; presses < 3 && !FocusIsOn(mode); ++presses) {
    sim_.Char(WXK_TAB);
    Repaint();
  }
  EXPECT_TRUE(FocusIsOn(mode)) << FocusName();
  Repaint();
  EXPECT_TRUE(FocusIsOn(mode)) << FocusName();

  sim_.Char(WXK_TAB, wxMOD_SHIFT);
  Repaint();
  EXPECT_TRUE(FocusIsOn(language)) << FocusName();
  Repaint();
  EXPECT_TRUE(FocusIsOn(language)) << FocusName();

  // Another page: the focus goes to that page's tab.
  ShowTab(kTabDateTime);
  Repaint();
  EXPECT_EQ(wxWindow::FindFocus(), frame()->GetTab(kTabDateTime)) << FocusName();
}

TEST_F(FocusProgramTest, ArrowsMoveAlongASettingsRow) {
  WriteConfig("CurrentSettingsMode=number:1\n");
  platform::SimulatedRecorder recorder("K53");
  Start();
  PlugAndWait(recorder);
  ShowTab(kTabSettings);
  auto* page = dynamic_cast<app_pageSettingsRows*>(frame()->GetPage(frame()->GetCurrentPage()));
  ASSERT_NE(page, nullptr);
  ASSERT_TRUE(page->GetPanel()->IsEnabled());
  SettingOptionGroup& row = *page->GetRows().front();
  ASSERT_GE(row.GetCount(), 2);
  wxRadioButton* first = row.GetChoice(0)->GetRadio();
  wxRadioButton* second = row.GetChoice(1)->GetRadio();

  const wxRect rect = first->GetScreenRect();
  ClickAt(wxPoint(rect.x + rect.width / 2, rect.y + rect.height / 2));
  ASSERT_TRUE(gui_test::WaitFor([&] { return FocusIsOn(first) && first->GetValue(); })) << FocusName();
  Repaint();
  EXPECT_TRUE(FocusIsOn(first)) << FocusName();

  sim_.Char(WXK_RIGHT);
  EXPECT_TRUE(gui_test::WaitFor([&] { return FocusIsOn(second); })) << FocusName();
  Repaint();
  EXPECT_TRUE(FocusIsOn(second)) << FocusName();
  EXPECT_TRUE(second->GetValue());
  EXPECT_EQ(StatusText(), "Settings Not Sync");

  sim_.Char(WXK_LEFT);
  EXPECT_TRUE(gui_test::WaitFor([&] { return FocusIsOn(first); })) << FocusName();
  Repaint();
  EXPECT_TRUE(FocusIsOn(first)) << FocusName();
  EXPECT_TRUE(first->GetValue());
}

}  // namespace
