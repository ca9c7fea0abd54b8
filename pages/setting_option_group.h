// One row of a Settings page: a bold caption at the left and a line of radio
// choices that wraps onto further 62-px lines when the choices do not fit,
// with a thin separator under the row.
#pragma once

#include <wx/bitmap.h>
#include <wx/font.h>
#include <wx/radiobut.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>
#include <wx/string.h>
#include <wx/weakref.h>

#include <cstdint>
#include <memory>
#include <vector>

class SettingRowSpec;

// Height of one line of a row.
constexpr int kOptionLineHeight = 62;

// One choice as the page gives it: the label (already translated) and the
// code it stands for in the settings record.
struct ChoiceSpec {
  wxString text;
  std::uint8_t value;
};

class SettingChoice {
 public:
  explicit SettingChoice(const ChoiceSpec& spec);
  // Destroys the radio button and the label (not the extra window).
  ~SettingChoice();
  SettingChoice(const SettingChoice&) = delete;
  SettingChoice& operator=(const SettingChoice&) = delete;

  // Creates the radio button (id ID_SETTING_CHOICE, no label) and the label
  // on the parent and places them on the 62-px line whose top is `top`.
  void Create(wxWindow* parent, int x, int top, long radioStyle);
  // Radio at x, label right of it, extra window right of the label; each
  // centred on the line by its own height. Sizes stay.
  void Place(int x, int top);

  // A window shown right of the label (the "Edit..." link); set before the
  // group is created. Not owned.
  void SetExtraWindow(wxWindow* window) { extraWindow_ = window; }
  wxWindow* GetExtraWindow() const { return extraWindow_; }

  const wxString& GetText() const { return text_; }
  std::uint8_t GetValue() const { return value_; }
  // Wraps the label when the choice is wider than width (radio, label and
  // extra window together); the place stays until the next Place.
  void FitWithin(int width);

  // Radio width + label width (+ extra window width); 0 before Create.
  int GetWidth() const { return width_; }
  wxRadioButton* GetRadio() const { return radio_; }
  wxStaticText* GetLabel() const { return label_; }
  bool IsSelected() const;
  // Checks the radio button; sends no event.
  void Select();

 private:
  void UpdateWidth();

  wxString text_;
  wxWeakRef<wxRadioButton> radio_;
  wxWeakRef<wxStaticText> label_;
  std::uint8_t value_;
  int width_ = 0;
  wxWeakRef<wxWindow> extraWindow_;
};

// Where a choice of a row lands: its x and its line (0 = the row's first).
struct ChoicePlacement {
  int x;
  int line;
};

// The wrapping rule of a row. After a choice is put at the running x its
// end plus the gap is taken; when that passes the right bound (strictly) the
// choice moves to the start of a new line. A choice too wide even for a
// fresh line moves as well, so a line can stay empty.
std::vector<ChoicePlacement> WrapChoices(const std::vector<int>& widths, int choicesX, int gap, int right);

class SettingOptionGroup {
 public:
  // Creates one choice per spec; no window yet.
  SettingOptionGroup(int count, const wxString& caption, const wxFont& font, const ChoiceSpec* specs,
                     int defaultIndex);
  SettingOptionGroup(const wxString& caption, const wxFont& font, const std::vector<ChoiceSpec>& specs,
                     int defaultIndex);
  // Destroys the choices; caption, separator and extra windows stay children
  // of the panel.
  ~SettingOptionGroup();
  SettingOptionGroup(const SettingOptionGroup&) = delete;
  SettingOptionGroup& operator=(const SettingOptionGroup&) = delete;

  // Creates and places the row's windows on the parent: choices from
  // choicesX on lines of 62 px starting at top, wrapping at `right`; the
  // caption at captionX centred on the whole row; the separator, the bitmap
  // scaled to separatorWidth x 1, centred under the last line.
  void Create(wxWindow* parent, int right, int top, int captionX, int choicesX, int gap,
              const wxBitmap& separator, int separatorWidth);

  // The code of the first selected choice, else the default choice's.
  std::uint8_t GetValue() const;
  // Index of the first selected choice, or -1.
  int GetSelection() const;
  // Checks a choice (no event); an index out of range checks nothing.
  void Select(int index);
  void SelectDefault() { Select(defaultIndex_); }
  // Checks the first choice of that code, else the default; returns the
  // index checked.
  int SelectValue(std::uint8_t value);
  // Index of the first choice of that code, or -1.
  int IndexOf(std::uint8_t value) const;

  int GetCount() const { return static_cast<int>(choices_.size()); }
  SettingChoice* GetChoice(int index) const;
  int GetDefaultIndex() const { return defaultIndex_; }
  const wxString& GetCaption() const { return caption_; }
  const wxFont& GetFont() const { return font_; }

  // Known after Create.
  wxStaticText* GetCaptionText() const { return captionText_; }
  wxStaticBitmap* GetSeparator() const { return separator_; }
  int GetTop() const { return top_; }
  int GetHeight() const { return height_; }
  int GetLineCount() const { return height_ / kOptionLineHeight; }
  // The y of the separator: where the next row starts.
  int GetSeparatorY() const { return top_ + height_; }

 private:
  wxString caption_;
  wxFont font_;
  std::vector<std::unique_ptr<SettingChoice>> choices_;
  int defaultIndex_;
  wxWeakRef<wxStaticBitmap> separator_;
  wxWeakRef<wxStaticText> captionText_;
  int top_ = 0;
  int height_ = 0;
};

// A group for a row of the settings-record data: caption and labels looked
// up in the current catalog (plain numbers as they are), the row's default.
std::unique_ptr<SettingOptionGroup> MakeOptionGroup(const SettingRowSpec& row, const wxFont& captionFont);
