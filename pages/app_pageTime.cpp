/*
 * Builds and runs the Time page: three blocks split by two separators, for the PC clock, a custom
 * date and time set with two pickers, and a snapshot of the recorder's clock. The two radio
 * buttons choose the source. UpdateDependents enables only the chosen block's windows and shows
 * the page state kept for that source. SetState keeps one state per source, so not-synced can
 * apply to the custom source while the PC source keeps its own. Sync reads the custom time,
 * refusing out-of-range years through the error box, and sends that time to the recorder bridge,
 * or null when the PC source is chosen.
 */
#include "pages/app_pageTime.h"

#include <wx/datetime.h>
#include <wx/intl.h>
#include <wx/msgdlg.h>
#include <wx/radiobut.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>

#include <ctime>
#include <limits>
#include <new>

#include "device/model_table.h"
#include "device/scsi.h"
#include "pages/app_pageSettings.h"
#include "pages/page_factories.h"
#include "pages/page_manager.h"
#include "platform/gui/bitmaps.h"
#include "platform/gui/gui_font.h"
#include "widgets/control_ids.h"
#include "widgets/layout_DateTimePicker.h"
#include "widgets/layout_ScolledPanel.h"

namespace {

// Blocks start at y 0, 124 and 248. Inside each, the radio or heading sits 27, the labels 53 and
// the values 73 below the block's top, so the custom labels land at 177 and the snapshot values at
// 321.
constexpr int kTimeSeparatorX = 22;
constexpr int kTimeSeparatorWidth = 465;
constexpr int kFirstSeparatorY = 124;
constexpr int kSecondSeparatorY = 248;
constexpr int kRadioX = 40;
constexpr int kLeftColumnX = 57;
constexpr int kRightColumnX = 280;
// Offsets inside a block from its top (the separator above it).
constexpr int kTimeCaptionDy = 27;
constexpr int kLabelDy = 53;
constexpr int kValueDy = 73;
const wxSize kRadioSize(225, 20);

// wxDateTime::Format patterns: day, abbreviated month name and four-digit year, and 24-hour time
// with seconds.
const char kPcDateFormat[] = "%d %b, %Y";
const char kPcTimeFormat[] = "%H:%M:%S";

// A source radio button in the caption font, widened where its caption
// needs more than its usual width.
// indicatorWidth: gui_font::RadioIndicatorWidth of the parent, measured once
// for both radios (each measure builds a radio button of its own).
wxRadioButton* NewSourceRadio(wxWindow* parent, const wxString& caption, int y, long style, const wxFont& font,
                              int indicatorWidth) {
  auto* radio = new wxRadioButton(parent, ID_TIME_SOURCE, caption, wxPoint(kRadioX, y), kRadioSize, style,
                                  wxDefaultValidator, "radioButton");
  radio->SetFont(font);
  const int needed = indicatorWidth + gui_font::TextExtent(radio, caption, font).x;
  // The radio only ever widens: with a 20-pixel indicator, a 190-pixel caption keeps 225, while a
  // 210-pixel caption gives 230.
  if (needed > kRadioSize.x) radio->SetSize(needed, kRadioSize.y);
  return radio;
}

wxStaticText* NewText(wxWindow* parent, const wxString& text, int x, int y) {
  return new wxStaticText(parent, wxID_ANY, text, wxPoint(x, y), wxDefaultSize, 0, "staticText");
}

wxStaticBitmap* NewSeparator(wxWindow* parent, int y) {
  // Each call loads and rescales the line image again, to 465 by 1.
  const wxImage line = LoadResourceImage("IDR_LINE").Rescale(kTimeSeparatorWidth, 1, wxIMAGE_QUALITY_NORMAL);
  return new wxStaticBitmap(parent, wxID_ANY, wxBitmap(line), wxPoint(kTimeSeparatorX, y),
                            wxSize(kTimeSeparatorWidth, 1), 0, "staticBitmap");
}

}  // namespace

// A null message-box set gives a null error box, and ReadCustomTime then refuses without a
// message.
app_pageTime::app_pageTime(const PageManager& m, std::uint16_t id) : layout_Page(m, id) {
  BuildControls(m.bridge, m.messageBoxes != nullptr ? m.messageBoxes->box(kBoxCustomDateRange) : nullptr);
}

app_pageTime::~app_pageTime() = default;

// Order matters: the second and third blocks are placed from the separators' read-back positions,
// and the custom windows must exist before CustomSourceWindows disables them.
void app_pageTime::BuildControls(RecorderRequests* bridge, wxMessageDialog* errorBox) {
  bridge_ = bridge;
  errorBox_ = errorBox;
  const wxFont captionFont = app_pageSettings::RowCaptionFont();
  layout_ScolledPanel* panel = GetPanel();
  // The PC texts show the time at building; UpdatePcClock refreshes them.
  const wxDateTime now = wxDateTime::Now();

  const int indicatorWidth = gui_font::RadioIndicatorWidth(panel);
  pcRadio_ = NewSourceRadio(panel, _("PC Date Time"), kTimeCaptionDy, wxRB_GROUP, captionFont, indicatorWidth);
  pcDateLabel_ = NewText(panel, _("Date"), kLeftColumnX, kLabelDy);
  pcTimeLabel_ = NewText(panel, _("Time"), kRightColumnX, kLabelDy);
  pcDateText_ = NewText(panel, now.Format(kPcDateFormat), kLeftColumnX, kValueDy);
  pcTimeText_ = NewText(panel, now.Format(kPcTimeFormat), kRightColumnX, kValueDy);

  firstSeparator_ = NewSeparator(panel, kFirstSeparatorY);
  const int s1 = firstSeparator_->GetPosition().y;
  customRadio_ = NewSourceRadio(panel, _("Custom Date Time"), s1 + kTimeCaptionDy, 0, captionFont, indicatorWidth);
  customDateLabel_ = NewText(panel, _("Date"), kLeftColumnX, s1 + kLabelDy);
  customTimeLabel_ = NewText(panel, _("Time"), kRightColumnX, s1 + kLabelDy);
  // "dd MMM, yyyy" with a drop-down calendar and "HH:mm:ss" with up-down
  // arrows, in every language.
  datePicker_ = new layout_DatePicker(panel, ID_DATE_PICKER, now, wxPoint(kLeftColumnX, s1 + kValueDy));
  timePicker_ = new layout_TimePicker(panel, ID_DATE_PICKER, now, wxPoint(kRightColumnX, s1 + kValueDy));
  // The PC source is selected: the custom source's windows start disabled.
  for (wxWindow* w : CustomSourceWindows()) w->Disable();

  secondSeparator_ = NewSeparator(panel, kSecondSeparatorY);
  const int s2 = secondSeparator_->GetPosition().y;
  wxStaticText* heading = NewText(panel, _("DVR Date Time SnapShot"), kLeftColumnX, s2 + kTimeCaptionDy);
  gui_font::FitText(heading, captionFont);
  snapshotDateLabel_ = NewText(panel, _("Date"), kLeftColumnX, s2 + kLabelDy);
  snapshotTimeLabel_ = NewText(panel, _("Time"), kRightColumnX, s2 + kLabelDy);
  snapshotDateText_ = NewText(panel, _("-- ---, ----"), kLeftColumnX, s2 + kValueDy);
  snapshotTimeText_ = NewText(panel, _("--:--:--"), kRightColumnX, s2 + kValueDy);

  // Both sources start disconnected, matching the disabled panel.
  pcState_ = customState_ = kPageDisconnected;
  pcRadio_->SetValue(true);

  panel->SetContentHeight(s2);
  panel->SetBackgroundColour(wxColour(kWhite.red, kWhite.green, kWhite.blue, kWhite.alpha));
  // Shown: this is the page shown first.
  panel->Disable();
  panel->Show();
}

// This uses the same formats as at building, and changes only the PC block's two values.
void app_pageTime::UpdatePcClock() {
  const wxDateTime now = wxDateTime::Now();
  pcDateText_->SetLabel(now.Format(kPcDateFormat));
  pcTimeText_->SetLabel(now.Format(kPcTimeFormat));
}

// When DeviceClockSnapshot yields nothing, the snapshot texts keep what they showed. The day, year
// and clock patterns come from the catalog, as UTF-8.
void app_pageTime::ShowDeviceTime(std::int64_t time, std::int32_t utcOffset, std::int32_t daylightSaving) {
  const std::optional<DeviceClockFields> t = DeviceClockSnapshot(time, utcOffset, daylightSaving);
  if (!t) return;
  const DeviceClockTexts texts = DeviceClockSnapshotTexts(
      *t, {_("%02u ").utf8_string(), _(", %04u").utf8_string(), _("%02u:%02u:%02u").utf8_string()});
  snapshotDateText_->SetLabel(wxString::FromUTF8(texts.date));
  snapshotTimeText_->SetLabel(wxString::FromUTF8(texts.time));
}

std::array<wxWindow*, 4> app_pageTime::PcSourceWindows() const {
  return {pcDateLabel_, pcTimeLabel_, pcDateText_, pcTimeText_};
}

std::array<wxWindow*, 4> app_pageTime::CustomSourceWindows() const {
  return {customDateLabel_, customTimeLabel_, datePicker_, timePicker_};
}

// Only the PC radio is read, so the custom source is exactly the PC radio unchecked.
bool app_pageTime::IsCustomSource() const { return !pcRadio_->GetValue(); }

void app_pageTime::UpdateDependents() {
  const bool pc = !IsCustomSource();
  for (wxWindow* w : PcSourceWindows()) w->Enable(pc);
  for (wxWindow* w : CustomSourceWindows()) w->Enable(!pc);
  layout_Page::SetState(pc ? pcState_ : customState_);
}

// Connected, no-card, synced and disconnected apply to both sources. Not-synced applies to the
// custom source only, and the PC source keeps its stored state. Any other value stores nothing and
// re-shows the current source's state.
void app_pageTime::SetState(std::int32_t state) {
  switch (state) {
    case kPageConnected:
    case kPageNoCard:
    case kPageSynced:
    case kPageDisconnected:
      ShowStates(state, state);
      break;
    case kPageNotSynced:
      ShowStates(pcState_, state);
      break;
    default:
      layout_Page::SetState(IsCustomSource() ? customState_ : pcState_);
      break;
  }
}

// Both states are stored before the current source's state is shown. A disconnected PC state also
// disables the whole panel.
void app_pageTime::ShowStates(std::int32_t pcState, std::int32_t customState) {
  pcState_ = pcState;
  customState_ = customState;
  if (pcState == kPageDisconnected) GetPanel()->Disable();
  layout_Page::SetState(IsCustomSource() ? customState_ : pcState_);
}

// Nothing is sent while disconnected or without a bridge.
void app_pageTime::Sync() {
  if (GetState() == kPageDisconnected) return;
  const CustomTimeReading reading = ReadCustomTime();
  // The user was told the date is refused; setting the PC's time instead
  // would do what was not asked.
  if (reading.outcome == CustomTimeReading::kRefused) return;
  if (bridge_ == nullptr) return;
  bridge_->send_time(reading.outcome == CustomTimeReading::kTime ? &reading.time : nullptr);
}

CustomTimeReading app_pageTime::ReadCustomTime() {
  // With the PC radio checked, this returns kNow without reading the pickers.
  if (!customRadio_->GetValue()) return {CustomTimeReading::kNow, 0};
  const wxDateTime date = datePicker_->GetValue();
  int hour = 0, minute = 0, second = 0;
  const bool haveTime = timePicker_->GetTime(&hour, &minute, &second);
  // An invalid date gives year 0, which is refused like any year outside kFirstCustomYear to
  // kLastCustomYear. A time the picker cannot give is refused the same way.
  const int year = date.IsValid() ? date.GetYear() : 0;
  if (!haveTime || year < kFirstCustomYear || year > kLastCustomYear) {
    if (errorBox_ != nullptr) errorBox_->ShowModal();
    return {CustomTimeReading::kRefused, 0};
  }
  // wxDateTime months count from 0, hence the +1: index 2 becomes month 3.
  const CivilTime fields{year, static_cast<int>(date.GetMonth()) + 1, date.GetDay(), hour, minute, second};
  return {CustomTimeReading::kTime, datetime_to_time_t(fields)};
}

// Allocation failure yields null for the factory's caller instead of throwing.
layout_Page* CreateTimePage(const PageManager& m, std::uint16_t id) { return new (std::nothrow) app_pageTime(m, id); }
