// The banner across the top of the main window: background picture, program
// version, web link, the connected model and its firmware version, and an
// optional bold heading.
#pragma once

#include <wx/bitmap.h>
#include <wx/colour.h>
#include <wx/panel.h>
#include <wx/string.h>

#include <array>

class layout_Banner : public wxPanel {
 public:
  // captions: [0] before the version ("Version "), [1] before the model
  // ("Model "), [2] before the firmware version ("Firmware Version ").
  layout_Banner(wxWindow* parent, const std::array<wxString, 3>& captions, const wxBitmap& bitmap,
                const wxString& versionText, const wxString& linkLabel, const wxString& linkAddress,
                const wxColour& textColour, const wxSize& size, const wxPoint& versionPos,
                const wxPoint& linkPos, const wxPoint& modelPos);
  ~layout_Banner() override;

  // Stores both texts (empty when no recorder is connected) and repaints.
  void SetModelInfo(const wxString& modelText, const wxString& firmwareText);

  // The heading is drawn in bold when not empty; the owner sets it once after
  // construction.
  void SetHeading(const wxString& text, const wxPoint& pos);

  const wxString& GetModelText() const { return modelText_; }
  const wxString& GetFirmwareText() const { return firmwareText_; }
  const wxString& GetLinkAddress() const { return linkAddress_; }
  const wxString& GetHeadingText() const { return headingText_; }
  wxPoint GetHeadingPosition() const { return headingPos_; }

  void OnEraseBackground(wxEraseEvent& event);
  void OnLeftUp(wxMouseEvent& event);

 protected:
  // Opens the address in the default browser (a test seam).
  virtual void OpenLink(const wxString& address);

 private:
  wxBitmap bitmap_;
  wxString versionText_;
  wxPoint versionPos_;
  wxString linkLabel_;
  wxString linkAddress_;
  wxPoint linkPos_;
  wxString modelText_;
  wxString firmwareText_;
  wxPoint modelPos_;
  wxString headingText_;
  wxPoint headingPos_;
  wxColour textColour_;
  std::array<wxString, 3> captions_;

  wxDECLARE_EVENT_TABLE();
};
