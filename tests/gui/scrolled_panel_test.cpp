// The page panel scrolls in whole rows: content height to scroll positions,
// the wheel, scroll-bar events and the per-row step table.
#include <gtest/gtest.h>
#include <wx/frame.h>

#include "tests/gui/gui_test_util.h"
#include "widgets/layout_ScolledPanel.h"

namespace {

class ScrolledPanelTest : public ::testing::Test {
 protected:
  void SetUp() override {
    frame_ = new wxFrame(nullptr, wxID_ANY, "scrolled panel", wxDefaultPosition, wxSize(700, 600));
  }
  void TearDown() override {
    frame_->Destroy();
    gui_test::Yield();
  }

  // A page panel as the pages make it, with its toolkit size set to the
  // visible area so the toolkit's scroll range matches the rows.
  layout_ScolledPanel* MakePanel(int step, int content) {
    auto* panel = new layout_ScolledPanel(step, frame_, 510, 372, 0, 372);
    panel->SetSize(510, 372);
    panel->SetContentHeight(content);
    return panel;
  }

  static bool Wheel(layout_ScolledPanel* panel, int rotation) {
    wxMouseEvent event(wxEVT_MOUSEWHEEL);
    event.m_wheelRotation = rotation;
    event.m_wheelDelta = 120;
    event.m_wheelAxis = wxMOUSE_WHEEL_VERTICAL;
    event.SetEventObject(panel);
    return panel->GetEventHandler()->ProcessEvent(event);
  }

  static bool ScrollBar(layout_ScolledPanel* panel, wxEventType type, int position) {
    wxScrollWinEvent event(type, position, wxVERTICAL);
    event.SetEventObject(panel);
    return panel->GetEventHandler()->ProcessEvent(event);
  }

  // Steps down from row 0 to `row` with the wheel.
  static void WheelTo(layout_ScolledPanel* panel, int row) {
    for (int i = 0; i < 100 && panel->GetCurrentRow() < row; ++i) Wheel(panel, -120);
    ASSERT_EQ(row, panel->GetCurrentRow());
  }

  wxFrame* frame_ = nullptr;
};

struct ContentCase {
  int step;
  int content;
  int lastRow;
  int virtualHeight;
};

TEST_F(ScrolledPanelTest, ContentHeightGivesWholeSteps) {
  const ContentCase cases[] = {
      {62, 992, 10, 992},   // sixteen option rows
      {124, 868, 4, 868},   // seven profile rows
      {62, 400, 1, 434},    // a remainder of 28 px still takes a step
      {62, 372, 0, 372},    // exactly the visible height
      {124, 248, 0, 372},   // shorter than the visible area
      {62, 124, 0, 372},
      {62, 0, 0, 372},
  };
  for (const ContentCase& c : cases) {
    SCOPED_TRACE(testing::Message() << "step " << c.step << " content " << c.content);
    layout_ScolledPanel* panel = MakePanel(c.step, c.content);
    EXPECT_EQ(c.lastRow, panel->GetLastRow());
    EXPECT_EQ(c.virtualHeight, panel->GetVirtualHeight());
    EXPECT_EQ(c.virtualHeight, panel->GetVirtualSize().y);
    EXPECT_EQ(c.step, panel->GetStep());
  }
}

TEST_F(ScrolledPanelTest, FreshPanelCannotScroll) {
  auto* panel = new layout_ScolledPanel(62, frame_, 510, 372, 0, 372);
  EXPECT_EQ(0, panel->GetLastRow());
  EXPECT_EQ(372, panel->GetVirtualHeight());
  EXPECT_EQ(510, panel->GetPanelWidth());
  EXPECT_EQ("panel", panel->GetName());
  EXPECT_TRUE(panel->HasFlag(wxBORDER_NONE));
  int x = 0, y = 0;
  panel->GetScrollPixelsPerUnit(&x, &y);
  EXPECT_EQ(1, x);
  EXPECT_EQ(62, y);
}

TEST_F(ScrolledPanelTest, StepTableEntries) {
  ScrollStepTable plain(4);
  ASSERT_EQ(4, plain.count);
  EXPECT_EQ(0, plain.steps[0].up);
  EXPECT_EQ(1, plain.steps[0].down);
  EXPECT_EQ(1, plain.steps[3].up);
  EXPECT_EQ(0, plain.steps[3].down);

  ScrollStepTable single(1);
  EXPECT_EQ(0, single.steps[0].up);
  EXPECT_EQ(0, single.steps[0].down);
  ScrollStepTable none(0);
  EXPECT_EQ(0, none.count);
  EXPECT_TRUE(none.steps.empty());

  // Last row of 2 lines with P = 10.
  auto table = MakeLastRowStepTable(10, 2);
  ASSERT_TRUE(table);
  ASSERT_EQ(11, table->count);
  for (int row = 0; row <= 10; ++row) {
    SCOPED_TRACE(row);
    EXPECT_EQ(row == 8 ? 2 : row == 10 ? 0 : 1, table->steps[row].down);
    EXPECT_EQ(row == 0 ? 0 : row == 10 ? 2 : 1, table->steps[row].up);
  }
  EXPECT_FALSE(MakeLastRowStepTable(1, 2));  // no entry P - k
}

TEST_F(ScrolledPanelTest, WheelFollowsStepTable) {
  layout_ScolledPanel* panel = MakePanel(62, 992);
  panel->SetStepTable(MakeLastRowStepTable(10, 2));

  std::vector<int> down;
  for (int i = 0; i < 12; ++i) {
    EXPECT_TRUE(Wheel(panel, -120));  // consumed
    down.push_back(panel->GetCurrentRow());
  }
  EXPECT_EQ((std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8, 10, 10, 10, 10}), down);

  std::vector<int> up;
  for (int i = 0; i < 11; ++i) {
    Wheel(panel, 120);
    up.push_back(panel->GetCurrentRow());
  }
  EXPECT_EQ((std::vector<int>{8, 7, 6, 5, 4, 3, 2, 1, 0, 0, 0}), up);
}

TEST_F(ScrolledPanelTest, WheelRotationOnlyGivesDirection) {
  layout_ScolledPanel* panel = MakePanel(62, 992);
  Wheel(panel, -720);  // six notches at once: still one step
  EXPECT_EQ(1, panel->GetCurrentRow());
  Wheel(panel, 0);     // no rotation counts as down
  EXPECT_EQ(2, panel->GetCurrentRow());
  Wheel(panel, 360);
  EXPECT_EQ(1, panel->GetCurrentRow());
}

TEST_F(ScrolledPanelTest, WheelAtTheEndsKeepsThePosition) {
  layout_ScolledPanel* panel = MakePanel(62, 400);
  Wheel(panel, 120);
  EXPECT_EQ(0, panel->GetCurrentRow());
  Wheel(panel, -120);
  Wheel(panel, -120);
  EXPECT_EQ(1, panel->GetCurrentRow());

  layout_ScolledPanel* fixed = MakePanel(124, 124);  // the Option page
  for (int rotation : {-120, 120, -120}) {
    EXPECT_TRUE(Wheel(fixed, rotation));
    EXPECT_EQ(0, fixed->GetCurrentRow());
  }
}

TEST_F(ScrolledPanelTest, ThumbShorterThanTheDownStepDoesNotScroll) {
  frame_->Show();
  layout_ScolledPanel* panel = MakePanel(62, 992);
  panel->SetStepTable(MakeLastRowStepTable(10, 2));
  WheelTo(panel, 8);

  EXPECT_TRUE(ScrollBar(panel, wxEVT_SCROLLWIN_THUMBTRACK, 9));
  EXPECT_EQ(8, panel->GetCurrentRow());
  // Nor does the toolkit's own scrolling move the view behind our back.
  EXPECT_EQ(8, panel->GetViewStart().y);

  ScrollBar(panel, wxEVT_SCROLLWIN_THUMBRELEASE, 10);
  EXPECT_EQ(10, panel->GetCurrentRow());
  EXPECT_EQ(10, panel->GetViewStart().y);

  // Upwards the first step is taken even when it passes the target.
  ScrollBar(panel, wxEVT_SCROLLWIN_THUMBTRACK, 9);
  EXPECT_EQ(8, panel->GetCurrentRow());
  EXPECT_EQ(8, panel->GetViewStart().y);
}

TEST_F(ScrolledPanelTest, ThumbPastTheEndStopsAtTheLastRow) {
  layout_ScolledPanel* panel = MakePanel(62, 992);
  ScrollBar(panel, wxEVT_SCROLLWIN_THUMBTRACK, 50);
  EXPECT_EQ(10, panel->GetCurrentRow());
  ScrollBar(panel, wxEVT_SCROLLWIN_THUMBTRACK, -5);
  EXPECT_EQ(0, panel->GetCurrentRow());

  panel->SetStepTable(MakeLastRowStepTable(10, 2));
  ScrollBar(panel, wxEVT_SCROLLWIN_THUMBTRACK, 50);
  EXPECT_EQ(10, panel->GetCurrentRow());
}

TEST_F(ScrolledPanelTest, EveryScrollBarEventActsThroughItsPosition) {
  layout_ScolledPanel* panel = MakePanel(62, 992);
  // The type is not looked at: a "line up" that reports a lower row moves up.
  const struct {
    wxEventType type;
    int position;
    int row;
  } steps[] = {
      {wxEVT_SCROLLWIN_LINEDOWN, 1, 1}, {wxEVT_SCROLLWIN_PAGEDOWN, 7, 7}, {wxEVT_SCROLLWIN_LINEUP, 6, 6},
      {wxEVT_SCROLLWIN_BOTTOM, 10, 10}, {wxEVT_SCROLLWIN_PAGEUP, 4, 4},  {wxEVT_SCROLLWIN_TOP, 0, 0},
      {wxEVT_SCROLLWIN_LINEDOWN, 0, 0},
  };
  for (const auto& s : steps) {
    EXPECT_TRUE(ScrollBar(panel, s.type, s.position));
    EXPECT_EQ(s.row, panel->GetCurrentRow());
  }
}

TEST_F(ScrolledPanelTest, ZeroStepsInATableDoNotHang) {
  layout_ScolledPanel* panel = MakePanel(62, 992);
  // A table shorter than the rows and with a dead entry: rows past it move
  // by one, the dead row stays.
  auto table = std::make_unique<ScrollStepTable>(4);
  table->steps[2].down = 0;
  panel->SetStepTable(std::move(table));
  ScrollBar(panel, wxEVT_SCROLLWIN_THUMBTRACK, 9);
  EXPECT_EQ(2, panel->GetCurrentRow());
}

TEST_F(ScrolledPanelTest, ScrollToTopShowsTheFirstRow) {
  frame_->Show();
  layout_ScolledPanel* panel = MakePanel(124, 868);
  WheelTo(panel, 3);
  EXPECT_EQ(3, panel->GetViewStart().y);
  panel->ScrollToTop();
  EXPECT_EQ(0, panel->GetCurrentRow());
  EXPECT_EQ(0, panel->GetViewStart().y);
  Wheel(panel, -120);
  EXPECT_EQ(1, panel->GetCurrentRow());
}

}  // namespace
