#include "widgets/layout_ScolledPanel.h"

#include <algorithm>

ScrollStepTable::ScrollStepTable(std::int32_t count)
    : count(std::max<std::int32_t>(count, 0)), steps(static_cast<std::size_t>(this->count), ScrollStep{1, 1}) {
  if (this->count == 0) return;
  steps.front().up = 0;
  steps.back().down = 0;
}

std::unique_ptr<ScrollStepTable> MakeLastRowStepTable(std::int32_t last_row, std::int32_t lines) {
  if (lines < 1 || last_row < lines) return nullptr;
  auto table = std::make_unique<ScrollStepTable>(last_row + 1);
  table->steps[static_cast<std::size_t>(last_row - lines)].down = lines;
  table->steps[static_cast<std::size_t>(last_row)].up = lines;
  return table;
}

wxBEGIN_EVENT_TABLE(layout_ScolledPanel, wxScrolled<wxPanel>)
  EVT_MOUSEWHEEL(layout_ScolledPanel::OnMouseWheel)
  EVT_SCROLLWIN(layout_ScolledPanel::OnScrollWin)
wxEND_EVENT_TABLE()

layout_ScolledPanel::layout_ScolledPanel(std::int32_t step, wxWindow* parent, std::int32_t width,
                                         std::int32_t visible_height, std::int32_t virtual_width,
                                         std::int32_t content_height)
    // Born at its page size: GTK cannot lay out the scroll bars of a smaller
    // window and complains at every allocation.
    : wxScrolled<wxPanel>(parent, wxID_ANY, wxDefaultPosition, wxSize(width, visible_height), wxBORDER_NONE,
                          "panel"),
      width_(width),
      visibleHeight_(visible_height),
      virtualWidth_(virtual_width),
      // A step below one pixel would divide by zero below.
      step_(std::max<std::int32_t>(step, 1)) {
  SetScrollRate(1, step_);
  SetContentHeight(content_height);
}

layout_ScolledPanel::~layout_ScolledPanel() = default;

void layout_ScolledPanel::SetContentHeight(std::int32_t content_height) {
  const std::int32_t d = content_height - visibleHeight_;
  lastRow_ = d <= 0 ? 0 : (d + step_ - 1) / step_;
  virtualHeight_ = visibleHeight_ + step_ * lastRow_;
  SetVirtualSize(virtualWidth_, virtualHeight_);
}

void layout_ScolledPanel::ScrollWindow(int dx, int dy, const wxRect*) {
  if (dx == 0 && dy == 0) return;
  // GTK's own scrolling re-allocates every child, hidden ones too, which it
  // reports as a critical error; moving the children here leaves the hidden
  // ones be. Positions stay relative to the visible part, as before.
  for (wxWindow* child : GetChildren()) {
    const wxPoint at = child->GetPosition();
    child->SetSize(at.x + dx, at.y + dy, wxDefaultCoord, wxDefaultCoord, wxSIZE_USE_EXISTING | wxSIZE_ALLOW_MINUS_ONE);
  }
  Refresh();
}

void layout_ScolledPanel::SetStepTable(std::unique_ptr<ScrollStepTable> table) { stepTable_ = std::move(table); }

std::int32_t layout_ScolledPanel::DownStepAt(std::int32_t row) const {
  if (!stepTable_) return 1;
  if (row < 0 || row >= stepTable_->count) return 1;
  return stepTable_->steps[static_cast<std::size_t>(row)].down;
}

std::int32_t layout_ScolledPanel::UpStepAt(std::int32_t row) const {
  if (!stepTable_) return 1;
  if (row < 0 || row >= stepTable_->count) return 1;
  return stepTable_->steps[static_cast<std::size_t>(row)].up;
}

void layout_ScolledPanel::StepDown() {
  currentRow_ += DownStepAt(currentRow_);
  if (currentRow_ >= lastRow_) currentRow_ = lastRow_;
}

void layout_ScolledPanel::StepUp() {
  currentRow_ -= UpStepAt(currentRow_);
  if (currentRow_ < 0) currentRow_ = 0;
}

void layout_ScolledPanel::ScrollToCurrentRow() { Scroll(xPosition_, currentRow_); }

void layout_ScolledPanel::ScrollToTop() {
  currentRow_ = 0;
  ScrollToCurrentRow();
}

void layout_ScolledPanel::OnMouseWheel(wxMouseEvent& event) {
  // One step per event, whatever the size of the rotation.
  if (event.GetWheelRotation() <= 0) {
    StepDown();
  } else {
    StepUp();
  }
  ScrollToCurrentRow();
}

void layout_ScolledPanel::OnScrollWin(wxScrollWinEvent& event) {
  // There is no horizontal scrolling; such events are swallowed.
  if (event.GetOrientation() != wxVERTICAL) return;
  const std::int32_t p = event.GetPosition();
  if (p > currentRow_) {
    // A target closer than the step at this row is ignored.
    if (stepTable_ && p < currentRow_ + DownStepAt(currentRow_)) return;
    while (currentRow_ != lastRow_ && currentRow_ < p) {
      const std::int32_t before = currentRow_;
      StepDown();
      if (currentRow_ <= before) break;  // a zero step in the table: stay, do not spin
    }
  } else if (p == currentRow_) {
    return;
  } else {
    while (currentRow_ != 0 && currentRow_ > p) {
      const std::int32_t before = currentRow_;
      StepUp();
      if (currentRow_ >= before) break;
    }
  }
  ScrollToCurrentRow();
}
