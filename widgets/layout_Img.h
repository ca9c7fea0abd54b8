// A borderless panel that shows one bitmap at its origin.
#pragma once

#include <wx/bitmap.h>
#include <wx/panel.h>

class layout_Img : public wxPanel {
 public:
  layout_Img(wxWindow* parent, const wxSize& size, const wxBitmap& bitmap);
  ~layout_Img() override;

  const wxBitmap& GetBitmap() const { return bitmap_; }

  void OnEraseBackground(wxEraseEvent& event);

 private:
  wxBitmap bitmap_;

  wxDECLARE_EVENT_TABLE();
};
