#include "pages/app_pageTime.h"

#include <wx/datectrl.h>
#include <wx/datetime.h>
#include <wx/intl.h>
#include <wx/msgdlg.h>
#include <wx/radiobut.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>
#include <wx/timectrl.h>

#include <ctime>
#include <limits>
#include <new>

#include "app/app_module_bridge.h"
#include "app/message_boxes.h"
#include "device/model_table.h"
#include "device/scsi.h"
#include "pages/app_pageSettings.h"
#include "pages/control_ids.h"
#include "pages/page_factories.h"
#include "pages/page_manager.h"
#include "platform/gui/bitmaps.h"
#include "platform/gui/gui_font.h"
#include "widgets/layout_ScolledPanel.h"

const std::array<const char*, 12> kMonthNames = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                 "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

namespace {

// Month lengths of the summer-time day roll. February never rolls (it has no
// summer time), so leap years do not matter.
constexpr int kDaysPerMonth[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
static_assert(sizeof(kDaysPerMonth) / sizeof(kDaysPerMonth[0]) == 12, "one length per month name");

// Summer time starts and ends at 02:00 of the recorder's standard time.
constexpr int kSummerTimeSwitchHour = 2;
// Until 1986 summer time started on the last Sunday of April.
constexpr int kFirstYearOfEarlyStart = 1987;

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

const char kPcDateFormat[] = "%d %b, %Y";
const char kPcTimeFormat[] = "%H:%M:%S";

// Weekday (0 = Sunday) of day `day` of the month of `t`.
int WeekdayOfDay(const DeviceClockFields& t, int day) { return ((t.weekday + day - t.day) % 7 + 7) % 7; }

int FirstSunday(const DeviceClockFields& t) { return 1 + (7 - WeekdayOfDay(t, 1)) % 7; }

int LastSundayOnOrBefore(const DeviceClockFields& t, int day) { return day - WeekdayOfDay(t, day); }

bool InSummerTime(const DeviceClockFields& t) {
  switch (t.month) {
    case 4: case 5: case 6: case 7: case 8:  // May to September
      return true;
    case 3: {  // April: from 02:00 of the starting Sunday on
      const int start = t.year >= kFirstYearOfEarlyStart ? FirstSunday(t) : LastSundayOnOrBefore(t, 30);
      return t.day > start || (t.day == start && t.hour >= kSummerTimeSwitchHour);
    }
    case 9: {  // October: until 02:00 of the last Sunday
      const int end = LastSundayOnOrBefore(t, 31);
      return t.day < end || (t.day == end && t.hour < kSummerTimeSwitchHour);
    }
    default:
      return false;
  }
}

void AddSummerHour(DeviceClockFields& t) {
  if (++t.hour < 24) return;
  t.hour = 0;
  t.weekday = (t.weekday + 1) % 7;
  ++t.yearDay;
  if (++t.day > kDaysPerMonth[t.month]) {
    t.day = 1;
    ++t.month;  // never past December: summer time ends in October
  }
}

// A source radio button in the caption font, widened where its caption
// needs more than its usual width.
wxRadioButton* NewSourceRadio(wxWindow* parent, const wxString& caption, int y, long style, const wxFont& font) {
  auto* radio = new wxRadioButton(parent, ID_TIME_SOURCE, caption, wxPoint(kRadioX, y), kRadioSize, style,
                                  wxDefaultValidator, "radioButton");
  radio->SetFont(font);
  const int needed = gui_font::RadioIndicatorWidth(parent) + gui_font::TextExtent(radio, caption, font).x;
  if (needed > kRadioSize.x) radio->SetSize(needed, kRadioSize.y);
  return radio;
}

wxStaticText* NewText(wxWindow* parent, const wxString& text, int x, int y) {
  return new wxStaticText(parent, wxID_ANY, text, wxPoint(x, y), wxDefaultSize, 0, "staticText");
}

wxStaticBitmap* NewSeparator(wxWindow* parent, int y) {
  const wxImage line = LoadResourceImage("IDR_LINE").Rescale(kTimeSeparatorWidth, 1, wxIMAGE_QUALITY_NORMAL);
  return new wxStaticBitmap(parent, wxID_ANY, wxBitmap(line), wxPoint(kTimeSeparatorX, y),
                            wxSize(kTimeSeparatorWidth, 1), 0, "staticBitmap");
}

}  // namespace

std::optional<DeviceClockFields> DeviceClockSnapshot(std::int64_t time, std::int32_t utcOffset,
                                                     std::int32_t daylightSaving) {
  std::int64_t t = 0;
  if (__builtin_add_overflow(time, static_cast<std::int64_t>(utcOffset), &t)) {
    t = utcOffset < 0 ? 0 : std::numeric_limits<std::int64_t>::max();
  }
  if (t < 0) t = 0;
  if (t > std::numeric_limits<std::time_t>::max()) return std::nullopt;
  // Broken down as it stands: the sum already is the recorder's local time.
  const std::time_t seconds = static_cast<std::time_t>(t);
  std::tm tm{};
  if (gmtime_r(&seconds, &tm) == nullptr) return std::nullopt;
  DeviceClockFields fields{tm.tm_year + 1900, tm.tm_mon,  tm.tm_mday, tm.tm_hour,
                           tm.tm_min,         tm.tm_sec,  tm.tm_wday, tm.tm_yday};
  if (daylightSaving != 0 && InSummerTime(fields)) AddSummerHour(fields);
  if (fields.year <= 1970) return std::nullopt;
  return fields;
}

app_pageTime::app_pageTime(const PageManager& m, std::uint16_t id) : layout_Page(m, id) {
  BuildControls(m.bridge, m.messageBoxes != nullptr ? m.messageBoxes->box(kBoxCustomDateRange) : nullptr);
}

app_pageTime::~app_pageTime() = default;

void app_pageTime::BuildControls(app_module_bridge* bridge, wxMessageDialog* errorBox) {
  bridge_ = bridge;
  errorBox_ = errorBox;
  const wxFont captionFont = app_pageSettings::RowCaptionFont();
  layout_ScolledPanel* panel = GetPanel();
  const wxDateTime now = wxDateTime::Now();

  pcRadio_ = NewSourceRadio(panel, _("PC Date Time"), kTimeCaptionDy, wxRB_GROUP, captionFont);
  pcDateLabel_ = NewText(panel, _("Date"), kLeftColumnX, kLabelDy);
  pcTimeLabel_ = NewText(panel, _("Time"), kRightColumnX, kLabelDy);
  pcDateText_ = NewText(panel, now.Format(kPcDateFormat), kLeftColumnX, kValueDy);
  pcTimeText_ = NewText(panel, now.Format(kPcTimeFormat), kRightColumnX, kValueDy);

  firstSeparator_ = NewSeparator(panel, kFirstSeparatorY);
  const int s1 = firstSeparator_->GetPosition().y;
  customRadio_ = NewSourceRadio(panel, _("Custom Date Time"), s1 + kTimeCaptionDy, 0, captionFont);
  customDateLabel_ = NewText(panel, _("Date"), kLeftColumnX, s1 + kLabelDy);
  customTimeLabel_ = NewText(panel, _("Time"), kRightColumnX, s1 + kLabelDy);
  // The toolkit's pickers take no display format here; showing the century
  // keeps the year that decides acceptance in full view.
  datePicker_ = new wxDatePickerCtrl(panel, ID_DATE_PICKER, now, wxPoint(kLeftColumnX, s1 + kValueDy), wxDefaultSize,
                                     wxDP_DROPDOWN | wxDP_SHOWCENTURY, wxDefaultValidator, "datectrl");
  timePicker_ = new wxTimePickerCtrl(panel, ID_DATE_PICKER, now, wxPoint(kRightColumnX, s1 + kValueDy), wxDefaultSize,
                                     wxTP_DEFAULT, wxDefaultValidator, "datectrl");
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

  pcState_ = customState_ = kPageDisconnected;
  pcRadio_->SetValue(true);

  panel->SetContentHeight(s2);
  panel->SetBackgroundColour(wxColour(kWhite.red, kWhite.green, kWhite.blue, kWhite.alpha));
  // Shown: this is the page shown first.
  panel->Disable();
  panel->Show();
}

void app_pageTime::UpdatePcClock() {
  const wxDateTime now = wxDateTime::Now();
  pcDateText_->SetLabel(now.Format(kPcDateFormat));
  pcTimeText_->SetLabel(now.Format(kPcTimeFormat));
}

void app_pageTime::ShowDeviceTime(std::int64_t time, std::int32_t utcOffset, std::int32_t daylightSaving) {
  const std::optional<DeviceClockFields> t = DeviceClockSnapshot(time, utcOffset, daylightSaving);
  if (!t) return;
  snapshotDateText_->SetLabel(wxString::Format(_("%02u "), static_cast<unsigned>(t->day)) +
                              kMonthNames[static_cast<std::size_t>(t->month)] +
                              wxString::Format(_(", %04u"), static_cast<unsigned>(t->year)));
  snapshotTimeText_->SetLabel(wxString::Format(_("%02u:%02u:%02u"), static_cast<unsigned>(t->hour),
                                               static_cast<unsigned>(t->minute), static_cast<unsigned>(t->second)));
}

std::array<wxWindow*, 4> app_pageTime::PcSourceWindows() const {
  return {pcDateLabel_, pcTimeLabel_, pcDateText_, pcTimeText_};
}

std::array<wxWindow*, 4> app_pageTime::CustomSourceWindows() const {
  return {customDateLabel_, customTimeLabel_, datePicker_, timePicker_};
}

bool app_pageTime::IsCustomSource() const { return !pcRadio_->GetValue(); }

void app_pageTime::UpdateDependents() {
  const bool pc = !IsCustomSource();
  for (wxWindow* w : PcSourceWindows()) w->Enable(pc);
  for (wxWindow* w : CustomSourceWindows()) w->Enable(!pc);
  layout_Page::SetState(pc ? pcState_ : customState_);
}

void app_pageTime::SetState(std::int32_t state) {
  switch (state) {
    case kPageConnected:
    case kPageNoCard:
    case kPageSynced:
      pcState_ = customState_ = state;
      break;
    case kPageDisconnected:
      pcState_ = customState_ = state;
      GetPanel()->Disable();
      break;
    case kPageNotSynced:
      customState_ = state;
      break;
    default:
      break;
  }
  layout_Page::SetState(IsCustomSource() ? customState_ : pcState_);
}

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
  if (!customRadio_->GetValue()) return {CustomTimeReading::kNow, 0};
  const wxDateTime date = datePicker_->GetValue();
  int hour = 0, minute = 0, second = 0;
  const bool haveTime = timePicker_->GetTime(&hour, &minute, &second);
  const int year = date.IsValid() ? date.GetYear() : 0;
  if (!haveTime || year < kFirstCustomYear || year > kLastCustomYear) {
    if (errorBox_ != nullptr) errorBox_->ShowModal();
    return {CustomTimeReading::kRefused, 0};
  }
  const CivilTime fields{year, static_cast<int>(date.GetMonth()) + 1, date.GetDay(), hour, minute, second};
  return {CustomTimeReading::kTime, datetime_to_time_t(fields)};
}

layout_Page* CreateTimePage(const PageManager& m, std::uint16_t id) { return new (std::nothrow) app_pageTime(m, id); }
