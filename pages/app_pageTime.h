// The Date Time page: sets the recorder's clock from the PC's clock or from a
// custom date and time, and shows the recorder's clock as last read. It keeps
// one page state per time source, so a changed custom time reads "Custom
// Time Not Sync" only while the custom source is selected.
#pragma once

#include <array>
#include <cstdint>
#include <optional>

#include "pages/device_clock.h"
#include "pages/layout_Page.h"

class RecorderRequests;
class layout_DatePicker;
class layout_TimePicker;
class PageManager;
class wxMessageDialog;
class wxRadioButton;
class wxStaticBitmap;
class wxStaticText;
class wxWindow;

// What the custom source yields for a sync.
struct CustomTimeReading {
  enum Outcome {
    kNow,      // PC source selected: the recorder takes the PC's current time
    kTime,     // custom time accepted: `time` holds it
    kRefused,  // custom year outside 2010..2025: the user was told, nothing is to be sent
  };
  Outcome outcome;
  std::int64_t time;
};

// Custom years accepted.
constexpr int kFirstCustomYear = 2010;
constexpr int kLastCustomYear = 2025;

class app_pageTime : public layout_Page {
 public:
  // The page construction protocol, then BuildControls with the context's
  // bridge and its date-range box.
  app_pageTime(const PageManager& m, std::uint16_t id);
  // The windows go with the panel.
  ~app_pageTime() override;

  // Neither is owned; either may be null (nothing is sent / shown then).
  void BuildControls(RecorderRequests* bridge, wxMessageDialog* errorBox);

  // The PC clock texts from the current local time (main window's timer).
  void UpdatePcClock();
  // The recorder-clock snapshot; unchanged for a time in 1970 or earlier.
  void ShowDeviceTime(std::int64_t time, std::int32_t utcOffset, std::int32_t daylightSaving);

  // Enables the controls of the selected source and shows its state.
  void UpdateDependents() override;
  // Remembers the state per source (not-synced applies to the custom source
  // only) and shows the selected source's one.
  void SetState(std::int32_t state) override;
  // Both sources' states as given, and the selected one's shown; the panel
  // is disabled while the PC source's is kPageDisconnected.
  void ShowStates(std::int32_t pcState, std::int32_t customState);
  // Unless disconnected: the custom time, or now for the PC source, to the
  // bridge. A refused custom date sends nothing.
  void Sync() override;

  // The custom date and time, read as local time. Shows the error box for a
  // year outside 2010..2025.
  CustomTimeReading ReadCustomTime();

  std::int32_t GetPcState() const { return pcState_; }
  std::int32_t GetCustomState() const { return customState_; }
  bool IsCustomSource() const;

  // The page's windows, for the main window's event routing and for tests.
  wxRadioButton* GetPcRadio() const { return pcRadio_; }
  wxRadioButton* GetCustomRadio() const { return customRadio_; }
  wxStaticText* GetPcDateLabel() const { return pcDateLabel_; }
  wxStaticText* GetPcTimeLabel() const { return pcTimeLabel_; }
  wxStaticText* GetPcDateText() const { return pcDateText_; }
  wxStaticText* GetPcTimeText() const { return pcTimeText_; }
  wxStaticText* GetCustomDateLabel() const { return customDateLabel_; }
  wxStaticText* GetCustomTimeLabel() const { return customTimeLabel_; }
  layout_DatePicker* GetDatePicker() const { return datePicker_; }
  layout_TimePicker* GetTimePicker() const { return timePicker_; }
  wxStaticText* GetSnapshotDateText() const { return snapshotDateText_; }
  wxStaticText* GetSnapshotTimeText() const { return snapshotTimeText_; }

 private:
  // The labels and values of each source, enabled while it is selected.
  std::array<wxWindow*, 4> PcSourceWindows() const;
  std::array<wxWindow*, 4> CustomSourceWindows() const;

  wxMessageDialog* errorBox_ = nullptr;
  RecorderRequests* bridge_ = nullptr;
  wxRadioButton* pcRadio_ = nullptr;
  wxStaticText* pcDateLabel_ = nullptr;
  wxStaticText* pcTimeLabel_ = nullptr;
  wxStaticText* pcDateText_ = nullptr;
  wxStaticText* pcTimeText_ = nullptr;
  wxStaticBitmap* firstSeparator_ = nullptr;
  wxRadioButton* customRadio_ = nullptr;
  wxStaticText* customDateLabel_ = nullptr;
  wxStaticText* customTimeLabel_ = nullptr;
  layout_DatePicker* datePicker_ = nullptr;
  layout_TimePicker* timePicker_ = nullptr;
  wxStaticBitmap* secondSeparator_ = nullptr;
  wxStaticText* snapshotDateLabel_ = nullptr;
  wxStaticText* snapshotTimeLabel_ = nullptr;
  wxStaticText* snapshotDateText_ = nullptr;
  wxStaticText* snapshotTimeText_ = nullptr;
  std::int32_t pcState_ = kPageDisconnected;
  std::int32_t customState_ = kPageDisconnected;
};
