// The status box left of the sync button: one picture per page state and
// the current status text over it.
#pragma once

#include <wx/bitmap.h>
#include <wx/colour.h>
#include <wx/panel.h>
#include <wx/string.h>

#include <array>

class layout_Status : public wxPanel {
 public:
  static constexpr int kStateCount = 5;  // page states 0..4

  // bitmapNames are resource names (loaded here through LoadResourceBitmap);
  // texts are the status texts of the five page states.
  layout_Status(wxWindow* parent, const std::array<wxString, kStateCount>& bitmapNames,
                const std::array<wxString, kStateCount>& texts, const wxSize& size,
                const wxPoint& textPos, const wxColour& textColour, int fontSize);
  ~layout_Status() override;

  // The page state (0..4) selects the picture; a value out of range shows
  // the picture of the disconnected state. The caller refreshes afterwards.
  void SetState(int state) { state_ = state; }
  int GetState() const { return state_; }

  // The widget's own text of a state (empty for a state out of range).
  wxString GetText(int state) const;

  // The text shown; set by the pages, which then refresh the widget.
  void SetCurrentText(const wxString& text) { currentText_ = text; }
  const wxString& GetCurrentText() const { return currentText_; }

  const wxBitmap& GetStateBitmap(int state) const;

  void OnEraseBackground(wxEraseEvent& event);

 private:
  int state_;
  std::array<wxBitmap, kStateCount> bitmaps_;
  std::array<wxString, kStateCount> texts_;
  wxPoint textPos_;
  wxColour textColour_;
  int fontSize_;
  wxString currentText_;

  wxDECLARE_EVENT_TABLE();
};
