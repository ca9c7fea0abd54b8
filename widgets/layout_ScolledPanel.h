// The page panel: a scrolled panel that scrolls vertically in whole rows of
// the page's content and follows an optional per-row table of step sizes.
#pragma once

#include <wx/panel.h>
#include <wx/scrolwin.h>

#include <cstdint>
#include <memory>
#include <vector>

// Rows one step moves up or down when the current row is this entry's row.
struct ScrollStep {
  std::int32_t up;
  std::int32_t down;
};

// One entry per scroll position 0 .. count - 1; every step is 1 but the up
// step of row 0 and the down step of the last row, which are 0.
struct ScrollStepTable {
  explicit ScrollStepTable(std::int32_t count);

  std::int32_t count;
  std::vector<ScrollStep> steps;
};

// The table a page hands its panel when its last row takes `lines` lines:
// one step down from last_row - lines reaches the end, one step up from the
// end passes the whole row. Null when last_row < lines (no such entry).
std::unique_ptr<ScrollStepTable> MakeLastRowStepTable(std::int32_t last_row, std::int32_t lines);

class layout_ScolledPanel : public wxScrolled<wxPanel> {
 public:
  // step: pixels per scroll position; width is stored only; the visible
  // height sets how much content fits without scrolling.
  layout_ScolledPanel(std::int32_t step, wxWindow* parent, std::int32_t width,
                      std::int32_t visible_height, std::int32_t virtual_width,
                      std::int32_t content_height);
  ~layout_ScolledPanel() override;

  void SetContentHeight(std::int32_t content_height);
  // Takes ownership; null removes the table.
  void SetStepTable(std::unique_ptr<ScrollStepTable> table);
  const ScrollStepTable* GetStepTable() const { return stepTable_.get(); }

  // Move the current row by one step; the view follows on the next scroll.
  void StepDown();
  void StepUp();
  // Shows the current row.
  void ScrollToCurrentRow();
  // Current row 0 and the top of the page shown.
  void ScrollToTop();

  std::int32_t GetCurrentRow() const { return currentRow_; }
  std::int32_t GetLastRow() const { return lastRow_; }
  std::int32_t GetStep() const { return step_; }
  std::int32_t GetVisibleHeight() const { return visibleHeight_; }
  std::int32_t GetVirtualHeight() const { return virtualHeight_; }
  std::int32_t GetPanelWidth() const { return width_; }

  // Scrolls by moving the children (see the .cpp for why).
  void ScrollWindow(int dx, int dy, const wxRect* rect = nullptr) override;

  void OnMouseWheel(wxMouseEvent& event);
  void OnScrollWin(wxScrollWinEvent& event);

 private:
  // Rows a step moves from `row`; rows outside the table move by 1.
  std::int32_t DownStepAt(std::int32_t row) const;
  std::int32_t UpStepAt(std::int32_t row) const;

  std::int32_t xPosition_ = 0;
  std::int32_t currentRow_ = 0;
  std::int32_t width_;
  std::int32_t visibleHeight_;
  std::int32_t virtualWidth_;
  std::int32_t virtualHeight_ = 0;
  std::int32_t step_;
  std::int32_t lastRow_ = 0;
  std::unique_ptr<ScrollStepTable> stepTable_;

  wxDECLARE_EVENT_TABLE();
};
