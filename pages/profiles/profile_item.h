// One profile row of a Profiles page: a radio button, a bold title, a
// description, an optional window right of the description (the "Edit..."
// link of the scheduled profile) and a separator line under the row.
#pragma once

#include <wx/bitmap.h>
#include <wx/font.h>
#include <wx/radiobut.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>
#include <wx/string.h>
#include <wx/weakref.h>

#include "pages/profiles/profile_presets.h"

class SettingsRecord;

// Height of one profile row.
constexpr int kProfileRowHeight = 124;
constexpr int kProfileRadioX = 40;
constexpr int kProfileDescriptionX = 190;

class ProfileItem {
 public:
  // Texts already translated; the item keeps its own copies of both fonts.
  ProfileItem(const wxString& title, const wxFont& titleFont, const wxString& description,
              const wxFont& descriptionFont, ProfilePreset preset);
  // The windows belong to the panel and go with it.
  ~ProfileItem();
  ProfileItem(const ProfileItem&) = delete;
  ProfileItem& operator=(const ProfileItem&) = delete;

  // Set before CreateControls when the row has one. Not owned.
  void SetExtraWindow(wxWindow* window) { extraWindow_ = window; }

  // Creates the row's windows on the panel in the 124-px row whose top is
  // `top`: radio at x 40, title right of it, description at x 190, the extra
  // window right of the description, each centred on the row by its own
  // height; the separator (the line bitmap stretched to separatorWidth x 1)
  // centred in the row width on the row's bottom line.
  void CreateControls(wxWindow* panel, int rowWidth, int top, const wxBitmap& line, int separatorWidth);

  // Whether the radio button is checked (false before CreateControls).
  bool IsChecked() const;
  // Checks the radio button; raises no event.
  void Check();

  const wxString& GetTitle() const { return title_; }
  const wxString& GetDescription() const { return description_; }
  const wxFont& GetTitleFont() const { return titleFont_; }
  const wxFont& GetDescriptionFont() const { return descriptionFont_; }
  const ProfilePreset& GetPreset() const { return preset_; }
  wxRadioButton* GetRadio() const { return radio_; }
  wxStaticText* GetTitleText() const { return titleText_; }
  wxStaticText* GetDescriptionText() const { return descriptionText_; }
  wxWindow* GetExtraWindow() const { return extraWindow_; }
  wxStaticBitmap* GetSeparator() const { return separator_; }
  // The row's bottom line, where the separator lies and the next row starts.
  int GetSeparatorY() const { return top_ + kProfileRowHeight; }

 private:
  wxWeakRef<wxRadioButton> radio_;
  wxString title_;
  wxFont titleFont_;
  wxString description_;
  wxFont descriptionFont_;
  ProfilePreset preset_;
  wxWeakRef<wxWindow> extraWindow_;
  wxWeakRef<wxStaticBitmap> separator_;
  wxWeakRef<wxStaticText> titleText_;
  wxWeakRef<wxStaticText> descriptionText_;
  int top_ = 0;
};
