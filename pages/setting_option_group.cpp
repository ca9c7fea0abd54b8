#include "pages/setting_option_group.h"

#include <wx/image.h>
#include <wx/intl.h>

#include "device/settings_record.h"
#include "platform/gui/gui_font.h"
#include "platform/gui/native_radio.h"
#include "widgets/control_ids.h"

namespace {

// Top of a window of height h centred on the 62-px line at `top`; the
// division truncates toward zero, also for windows taller than the line.
int CentredOnLine(int top, int h) { return top + (kOptionLineHeight - h) / 2; }

// One step of the wrapping rule for a choice of width w just put at
// next_x on the line of `line`: advances next_x, and reports whether the
// choice moves to the start of a new line.
bool AdvancePastChoice(int& next_x, int& line, int w, int choices_x, int gap, int right) {
  next_x = next_x + w + gap;
  if (next_x <= right) return false;
  ++line;
  next_x = choices_x + w + gap;
  return true;
}

}  // namespace

SettingChoice::SettingChoice(const ChoiceSpec& spec) : text_(spec.text), value_(spec.value) {}

SettingChoice::~SettingChoice() {
  // The panel may already be gone (the weak references are then null).
  if (radio_) radio_->Destroy();
  if (label_) label_->Destroy();
}

void SettingChoice::Create(wxWindow* parent, int x, int top, long radioStyle) {
  const wxString radioLabel = wxGetTranslation(wxString());
  radio_ = new wxRadioButton(parent, ID_SETTING_CHOICE, radioLabel, wxDefaultPosition,
                             gui_font::RadioSize(parent, radioLabel), radioStyle, wxDefaultValidator, "radioButton");
  native_radio::ReportChangesOnly(radio_);
  // The label is shown as the caller gave it.
  label_ = gui_font::NewFittedText(parent, text_, wxNullFont);
  Place(x, top);
  UpdateWidth();
}

void SettingChoice::FitWithin(int width) {
  if (!radio_ || !label_ || width_ <= width) return;
  const int room = width - radio_->GetSize().x - (extraWindow_ ? extraWindow_->GetSize().x : 0);
  gui_font::FitTextWithin(label_, label_->GetFont(), room);
  UpdateWidth();
}

void SettingChoice::UpdateWidth() {
  width_ = radio_->GetSize().x + label_->GetSize().x;
  if (extraWindow_) width_ += extraWindow_->GetSize().x;
}

void SettingChoice::Place(int x, int top) {
  if (!radio_ || !label_) return;
  const wxSize radio = radio_->GetSize();
  radio_->Move(x, CentredOnLine(top, radio.y));
  const wxSize label = label_->GetSize();
  const int label_x = x + radio.x;
  label_->Move(label_x, CentredOnLine(top, label.y));
  if (extraWindow_) extraWindow_->Move(label_x + label.x, CentredOnLine(top, extraWindow_->GetSize().y));
}

bool SettingChoice::IsSelected() const { return radio_ && radio_->GetValue(); }

void SettingChoice::Select() {
  if (radio_) radio_->SetValue(true);
}

std::vector<ChoicePlacement> WrapChoices(const std::vector<int>& widths, int choicesX, int gap, int right) {
  std::vector<ChoicePlacement> out;
  out.reserve(widths.size());
  int next_x = choicesX;
  int line = 0;
  for (int w : widths) {
    const int x = next_x;
    if (AdvancePastChoice(next_x, line, w, choicesX, gap, right)) {
      out.push_back({choicesX, line});
    } else {
      out.push_back({x, line});
    }
  }
  return out;
}

SettingOptionGroup::SettingOptionGroup(int count, const wxString& caption, const wxFont& font,
                                       const ChoiceSpec* specs, int defaultIndex)
    : caption_(caption), font_(font), defaultIndex_(defaultIndex) {
  if (specs == nullptr) count = 0;
  for (int i = 0; i < count; ++i) choices_.push_back(std::make_unique<SettingChoice>(specs[i]));
}

SettingOptionGroup::SettingOptionGroup(const wxString& caption, const wxFont& font,
                                       const std::vector<ChoiceSpec>& specs, int defaultIndex)
    : SettingOptionGroup(static_cast<int>(specs.size()), caption, font, specs.data(), defaultIndex) {}

SettingOptionGroup::~SettingOptionGroup() = default;

void SettingOptionGroup::Create(wxWindow* parent, int right, int top, int captionX, int choicesX, int gap,
                                const wxBitmap& separator, int separatorWidth) {
  top_ = top;
  int line_top = top;
  int line = 0;
  int height = kOptionLineHeight;
  int next_x = choicesX;
  for (std::size_t i = 0; i < choices_.size(); ++i) {
    SettingChoice& choice = *choices_[i];
    // The first choice starts the row's radio group.
    choice.Create(parent, next_x, line_top, i == 0 ? wxRB_GROUP : 0);
    // A choice wider than a whole line wraps its label instead.
    choice.FitWithin(right - choicesX);
    choice.Place(next_x, line_top);
    if (AdvancePastChoice(next_x, line, choice.GetWidth(), choicesX, gap, right)) {
      line_top += kOptionLineHeight;
      height += kOptionLineHeight;
      choice.Place(choicesX, line_top);
    }
  }
  height_ = height;

  // A caption wider than its column wraps onto more lines.
  captionText_ = gui_font::NewFittedText(parent, caption_, font_, choicesX - gap - captionX);
  captionText_->Move(captionX, top + (height - captionText_->GetSize().y) / 2);

  wxBitmap line_bitmap;
  if (separator.IsOk() && separatorWidth > 0) {
    wxImage image = separator.ConvertToImage();
    image.Rescale(separatorWidth, 1, wxIMAGE_QUALITY_NORMAL);
    line_bitmap = wxBitmap(image);
  }
  // On the bottom edge of the last line, which is the next row's top.
  const wxPoint at((right - separatorWidth) / 2, line_top + kOptionLineHeight);
  separator_ = new wxStaticBitmap(parent, wxID_ANY, line_bitmap, at, wxSize(separatorWidth, 1), 0, "staticBitmap");
}

int SettingOptionGroup::GetSelection() const {
  for (std::size_t i = 0; i < choices_.size(); ++i)
    if (choices_[i]->IsSelected()) return static_cast<int>(i);
  return -1;
}

std::uint8_t SettingOptionGroup::GetValue() const {
  const int selected = GetSelection();
  if (selected >= 0) return choices_[static_cast<std::size_t>(selected)]->GetValue();
  const SettingChoice* fallback = GetChoice(defaultIndex_);
  return fallback != nullptr ? fallback->GetValue() : kSettingNotSet;
}

void SettingOptionGroup::Select(int index) {
  if (SettingChoice* choice = GetChoice(index)) choice->Select();
}

int SettingOptionGroup::IndexOf(std::uint8_t value) const {
  for (std::size_t i = 0; i < choices_.size(); ++i)
    if (choices_[i]->GetValue() == value) return static_cast<int>(i);
  return -1;
}

int SettingOptionGroup::SelectValue(std::uint8_t value) {
  int index = IndexOf(value);
  if (index < 0) index = defaultIndex_;
  Select(index);
  return index;
}

SettingChoice* SettingOptionGroup::GetChoice(int index) const {
  if (index < 0 || index >= GetCount()) return nullptr;
  return choices_[static_cast<std::size_t>(index)].get();
}

std::unique_ptr<SettingOptionGroup> MakeOptionGroup(const SettingRowSpec& row, const wxFont& captionFont) {
  const SettingChoiceSet& set = row.Choices();
  std::vector<ChoiceSpec> specs;
  specs.reserve(set.Count());
  for (std::size_t i = 0; i < set.Count(); ++i) {
    const wxString label = wxString::FromUTF8(set.Label(i));
    specs.push_back({set.Translated(i) ? wxGetTranslation(label) : label, set.Code(i)});
  }
  return std::make_unique<SettingOptionGroup>(wxGetTranslation(wxString::FromUTF8(set.Caption())), captionFont,
                                              specs, static_cast<int>(row.DefaultIndex()));
}
