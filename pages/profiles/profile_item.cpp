#include "pages/profiles/profile_item.h"

#include <wx/image.h>

#include "pages/layout_Page.h"
#include "platform/gui/gui_font.h"
#include "platform/gui/native_radio.h"
#include "widgets/control_ids.h"

namespace {

// y of a window of height h centred on the row whose top is `top`.
int CentredTop(int top, int h) { return top + (kProfileRowHeight - h) / 2; }

// Room kept between a title and the description column.
constexpr int kTitleGap = 3;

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
  radio_ = new wxRadioButton(panel, ID_SETTING_CHOICE, wxString(), wxDefaultPosition,
                             gui_font::RadioSize(panel, wxString()), 0, wxDefaultValidator, "radioButton");
  native_radio::ReportChangesOnly(radio_);
  // As a button created at its default size.
  radio_->SetMinSize(wxDefaultSize);
  const wxSize radioSize = radio_->GetSize();
  radio_->Move(kProfileRadioX, CentredTop(top, radioSize.y));

  // Titles and descriptions wrap where they would run into the next column.
  const int titleX = kProfileRadioX + radioSize.x;
  titleText_ = gui_font::NewFittedText(panel, title_, titleFont_, kProfileDescriptionX - kTitleGap - titleX);
  titleText_->Move(titleX, CentredTop(top, titleText_->GetSize().y));

  const int extraWidth = extraWindow_ ? extraWindow_->GetSize().x : 0;
  descriptionText_ = gui_font::NewFittedText(panel, description_, descriptionFont_,
                                             kPageTextRight - kProfileDescriptionX - extraWidth);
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
