#include "pages/profiles/profile_item.h"

#include <wx/arrstr.h>
#include <wx/image.h>

#include <algorithm>

#include "pages/control_ids.h"

namespace {

// y of a window of height h centred on the row whose top is `top`.
int CentredTop(int top, int h) { return top + (kProfileRowHeight - h) / 2; }

// A text sized for the font it was given. GTK keeps the size measured with
// the default font until the window is first shown, which would clip a
// bold title; so measure the shown lines with the text's own font.
void FitToFont(wxStaticText* text, const wxFont& font) {
  text->SetFont(font);
  int width = 0;
  int height = 0;
  for (const wxString& line : wxSplit(text->GetLabelText(), '\n', '\0')) {
    int w = 0;
    int h = 0;
    text->GetTextExtent(line.empty() ? wxString(" ") : line, &w, &h, nullptr, nullptr, &font);
    width = std::max(width, w);
    height += h;
  }
  const wxSize best = text->GetBestSize();
  text->SetSize(std::max(width, best.x), std::max(height, best.y));
}

}  // namespace

ProfileItem::ProfileItem(const wxString& title, const wxFont& titleFont, const wxString& description,
                         const wxFont& descriptionFont, ProfilePreset preset)
    : title_(title), titleFont_(titleFont), description_(description), descriptionFont_(descriptionFont),
      preset_(preset) {}

ProfileItem::~ProfileItem() = default;

void ProfileItem::CreateControls(wxWindow* panel, int rowWidth, int top, const wxBitmap& line,
                                 int separatorWidth) {
  top_ = top;
  // No group-start flag: all rows of a page form one exclusive group.
  radio_ = new wxRadioButton(panel, ID_SETTING_CHOICE, wxString(), wxDefaultPosition, wxDefaultSize, 0,
                             wxDefaultValidator, "radioButton");
  const wxSize radioSize = radio_->GetSize();
  radio_->Move(kProfileRadioX, CentredTop(top, radioSize.y));

  titleText_ = new wxStaticText(panel, wxID_ANY, title_, wxDefaultPosition, wxDefaultSize, 0, "staticText");
  FitToFont(titleText_, titleFont_);
  titleText_->Move(kProfileRadioX + radioSize.x, CentredTop(top, titleText_->GetSize().y));

  descriptionText_ =
      new wxStaticText(panel, wxID_ANY, description_, wxDefaultPosition, wxDefaultSize, 0, "staticText");
  FitToFont(descriptionText_, descriptionFont_);
  descriptionText_->Move(kProfileDescriptionX, CentredTop(top, descriptionText_->GetSize().y));

  if (extraWindow_) {
    const wxRect description = descriptionText_->GetRect();
    extraWindow_->Move(description.x + description.width, CentredTop(top, extraWindow_->GetSize().y));
  }

  wxImage image = line.ConvertToImage();
  image.Rescale(separatorWidth, 1, wxIMAGE_QUALITY_NORMAL);
  separator_ = new wxStaticBitmap(panel, wxID_ANY, wxBitmap(image), wxPoint((rowWidth - separatorWidth) / 2,
                                  top + kProfileRowHeight), wxSize(separatorWidth, 1), 0, "staticBitmap");
}

bool ProfileItem::IsChecked() const { return radio_ && radio_->GetValue(); }

void ProfileItem::Check() {
  if (radio_) radio_->SetValue(true);
}
