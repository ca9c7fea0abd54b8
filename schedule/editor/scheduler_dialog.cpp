#include "schedule/editor/scheduler_dialog.h"

#include <wx/intl.h>
#include <wx/settings.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/weakref.h>

#include <algorithm>

#include "platform/gui/bitmaps.h"
#include "platform/gui/catalog_text.h"
#include "schedule/editor/table.h"
#include "schedule/editor/table_helper.h"
#include "widgets/control_ids.h"
#include "widgets/layout_Img.h"
#include "widgets/layout_ImgButton.h"

const wxEventType EVT_SCHEDULER_OK = wxNewEventType();
const wxEventType EVT_SCHEDULER_CANCEL = wxNewEventType();

wxBEGIN_EVENT_TABLE(SchedulerDialog, wxDialog)
  wx__DECLARE_EVT1(EVT_SCHEDULER_OK, ID_IMAGE_BUTTON, wxCommandEventHandler(SchedulerDialog::OnOk))
  wx__DECLARE_EVT1(EVT_SCHEDULER_CANCEL, ID_IMAGE_BUTTON, wxCommandEventHandler(SchedulerDialog::OnCancel))
wxEND_EVENT_TABLE()

namespace {

constexpr int kStripHeight = 38;
// Room kept right of a widened holder's Cancel caption.
constexpr int kButtonMargin = 10;

// How wide a caption is in the image buttons' font.
int CaptionWidth(wxWindow* parent, const wxString& caption, const wxFont& font) {
  auto* probe = new wxStaticText(parent, wxID_ANY, caption);
  probe->SetFont(font);
  const int width = probe->GetTextExtent(caption).x;
  probe->Destroy();
  return width;
}

struct ButtonSpec {
  const char* caption;  // English, a catalog key
  const char* normal;
  const char* hover;
  const char* pressed;
};
const ButtonSpec kOkButton{wxTRANSLATE("OK"), "IDR_SCHEDULE_BUTTON_TICK_OUT", "IDR_SCHEDULE_BUTTON_TICK_OVER",
                           "IDR_SCHEDULE_BUTTON_TICK_DOWN"};
const ButtonSpec kCancelButton{wxTRANSLATE("Cancel"), "IDR_SCHEDULE_BUTTON_CROSS_OUT",
                               "IDR_SCHEDULE_BUTTON_CROSS_OVER", "IDR_SCHEDULE_BUTTON_CROSS_DOWN"};

// An image button at x on the holder; returns its width.
int AddButton(wxWindow* holder, const ButtonSpec& spec, int x, const wxFont& font, wxEventType type) {
  const wxString caption = wxGetTranslation(spec.caption);
  const int width = CaptionWidth(holder, caption, font) + 40;
  new layout_ImgButton(holder, TrBitmap(spec.normal), TrBitmap(spec.hover), TrBitmap(spec.pressed), wxPoint(x, 0),
                       wxSize(width, kStripHeight), caption, 40, 10, type);
  return width;
}

layout_Img* BorderTop(wxWindow* parent, int width) {
  return new layout_Img(parent, wxSize(width, kStripHeight), LoadResourceBitmap("IDR_PAGE_BORDER_TOP"));
}

}  // namespace

SchedulerDialog::SchedulerDialog(wxLocale* locale, wxWindow* parent, const wxString& title,
                                 std::unique_ptr<ScheduleData>* data)
    : wxDialog(parent, wxID_ANY, title, wxDefaultPosition, wxDefaultSize, wxDEFAULT_DIALOG_STYLE, "dialog"),
      target(data->get()),
      source_(data),
      locale(locale) {
  auto* sizer = new wxBoxSizer(wxVERTICAL);
  auto* strip = new wxBoxSizer(wxHORIZONTAL);

  wxFont font = wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT);
  font.SetPointSize(font.GetPointSize() + 2);
  font = font.Underlined().Bold();

  layout_Img* holder = BorderTop(this, 200);
  const int okWidth = AddButton(holder, kOkButton, 0, font, EVT_SCHEDULER_OK);
  const int cancelWidth = AddButton(holder, kCancelButton, okWidth + 10, font, EVT_SCHEDULER_CANCEL);
  // Long captions widen the holder into the filler beside it, so both
  // buttons show whole and the strip stays as wide as the grid's column.
  const int extra = std::clamp(okWidth + 10 + cancelWidth + kButtonMargin - 200, 0, 180);
  if (extra > 0) {
    holder->SetMinSize(wxSize(200 + extra, kStripHeight));
    holder->SetSize(holder->GetMinSize());
  }

  for (int width : {200, 200, 180 - extra}) strip->Add(BorderTop(this, width), 0, 0);
  strip->Add(holder, 0, 0);

  table = new Table(this, wxSize(700, 480), target);

  sizer->Add(strip, 0, 0);
  sizer->Add(table->GetStrategy()->BuildLayout(this, table), 0, 0);
  SetSizerAndFit(sizer);
  Centre(wxBOTH);
}

SchedulerDialog::~SchedulerDialog() {
  delete table;
  table = nullptr;
}

void SchedulerDialog::OnOk(wxCommandEvent&) {
  const ScheduleData& edited = table->GetSchedule();
  ScheduleData* current = source_->get();
  // The schedule the dialog was opened on may have been replaced meanwhile
  // (and freed: it is only compared). The edit goes into its successor when
  // it fits; the successor keeps its own capabilities.
  if (current != target || current == nullptr) {
    if (current == nullptr || current->type() != edited.type() || current->slot_count() != edited.slot_count()) {
      editDropped_ = true;
      EndModal(wxID_CANCEL);
      return;
    }
    const CapabilityFlags flags = current->capabilities();
    current->Assign(edited);
    current->set_capabilities(flags);
    target = current;
    EndModal(wxID_OK);
    return;
  }
  target->Assign(edited);
  EndModal(wxID_OK);
}

void SchedulerDialog::OnCancel(wxCommandEvent&) { EndModal(wxID_CANCEL); }

void SchedulerDialog::CloseAsCancelled() {
  wxWeakRef<SchedulerDialog> self(this);
  table->CloseTaskDialogs([self] {
    if (self && self->IsModal()) self->EndModal(wxID_CANCEL);
  });
}
