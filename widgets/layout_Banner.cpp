/*
 * Draws the whole banner in its erase-background handler: the picture first, then the
 * caption-prefixed version, the link label (or the address when the label counts as empty), the
 * model and firmware lines when set, and the bold heading last. SetModelInfo stores its texts and
 * repaints at once, while SetHeading only stores them, so the heading appears at the next repaint.
 * A left-button release anywhere on the panel opens the link address through the virtual OpenLink,
 * unless the address counts as empty.
 */
#include "widgets/layout_Banner.h"

#include <wx/intl.h>
#include <wx/settings.h>
#include <wx/utils.h>

#include "platform/gui/native_focus.h"
#include "widgets/widget_paint.h"

wxBEGIN_EVENT_TABLE(layout_Banner, wxPanel)
  EVT_ERASE_BACKGROUND(layout_Banner::OnEraseBackground)
  EVT_LEFT_UP(layout_Banner::OnLeftUp)
wxEND_EVENT_TABLE()

namespace {

// The banner counts a text as empty when it equals the catalog's
// translation of the empty text.
bool IsEmptyText(const wxString& text) { return text == wxGetTranslation(wxString()); }

}  // namespace

layout_Banner::layout_Banner(wxWindow* parent, const std::array<wxString, 3>& captions, const wxBitmap& bitmap,
                             const wxString& versionText, const wxString& linkLabel, const wxString& linkAddress,
                             const wxColour& textColour, const wxSize& size, const wxPoint& versionPos,
                             const wxPoint& linkPos, const wxPoint& modelPos)
    : wxPanel(parent, wxID_ANY, wxDefaultPosition, size, wxBORDER_NONE, "panel"),
      bitmap_(bitmap),
      versionText_(versionText),
      versionPos_(versionPos),
      linkLabel_(linkLabel),
      linkAddress_(linkAddress),
      linkPos_(linkPos),
      modelPos_(modelPos),
      headingPos_(0, 0),
      textColour_(textColour),
      captions_(captions) {
  // With the erase style the toolkit sends erase events, and every bit of the banner is drawn
  // there; the panel has no paint handler.
  SetBackgroundStyle(wxBG_STYLE_ERASE);
  native_focus::KeepOutOfKeyboardTraversal(this);  // takes no keys
}

layout_Banner::~layout_Banner() = default;

void layout_Banner::SetModelInfo(const wxString& modelText, const wxString& firmwareText) {
  modelText_ = modelText;
  firmwareText_ = firmwareText;
  Refresh();
}

void layout_Banner::SetHeading(const wxString& text, const wxPoint& pos) {
  headingText_ = text;
  // No Refresh here: the new heading shows at the panel's next repaint.
  headingPos_ = pos;
}

void layout_Banner::OnEraseBackground(wxEraseEvent& event) {
  widget_paint::EraseDC paint(this, event);
  wxDC& dc = paint.dc();
  wxFont font = wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT);
  dc.SetFont(font);
  widget_paint::DrawPicture(dc, bitmap_);
  dc.SetTextForeground(textColour_);
  dc.DrawText(captions_[0] + versionText_, versionPos_);
  // A label that counts as empty shows the bare address in its place.
  dc.DrawText(IsEmptyText(linkLabel_) ? linkAddress_ : linkLabel_, linkPos_);
  if (!IsEmptyText(modelText_)) dc.DrawText(captions_[1] + modelText_, modelPos_);
  if (!IsEmptyText(firmwareText_)) {
    // The firmware line sits 15 pixels under the model line, e.g. a model at (300, 40) puts the
    // firmware at (300, 55).
    dc.DrawText(captions_[2] + firmwareText_, modelPos_.x, modelPos_.y + 15);
  }
  if (!IsEmptyText(headingText_)) {
    // Bold is set only after every other text is drawn, so only the heading is bold.
    dc.SetFont(font.Bold());
    dc.DrawText(headingText_, headingPos_);
  }
}

void layout_Banner::OnLeftUp(wxMouseEvent&) {
  // Any release on the panel counts, not only one over the link text.
  if (!IsEmptyText(linkAddress_)) OpenLink(linkAddress_);
}

void layout_Banner::OpenLink(const wxString& address) { wxLaunchDefaultBrowser(address); }
