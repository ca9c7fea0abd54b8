// The program's one top-level window. It owns everything that lives during a
// run: banner, status row, sync button, the four tabs, the 41 pages, the
// message boxes, the bridge and the recorder module with their worker
// threads, the clock timer, the locale and the device state. It keeps four
// things consistent: the page shown, the page the Settings tab leads to, the
// state of every page and the banner's model line.
#pragma once

#include <wx/frame.h>

#include <array>
#include <cstdint>
#include <memory>

#include "device/device_state.h"
#include "device/page_ids.h"
#include "device/sync_check.h"
#include "pages/layout_Page.h"
#include "widgets/control_ids.h"

class app_module_bridge;
class dvr_interface;
class layout_Banner;
class layout_Status;
class layout_SyncButton;
class layout_Tab;
class MessageBoxSet;
class PageSet;
class wxBoxSizer;
class wxDateEvent;
class wxDialog;
class wxHyperlinkEvent;
class wxLocale;
class wxTimer;
class wxTimerEvent;

namespace platform {
class DeviceMonitor;
}

// Caption, system menu, minimise and close box, clip children: the default
// frame style without resize border and maximise box.
constexpr long kMainFrameStyle =
    wxCAPTION | wxSYSTEM_MENU | wxMINIMIZE_BOX | wxCLOSE_BOX | wxCLIP_CHILDREN;
static_assert(kMainFrameStyle == 0x20401C00, "the window can be neither resized nor maximised");

// Client size the window opens at (and cannot go below).
constexpr int kMainClientWidth = 660;
constexpr int kMainClientHeight = 545;

class wxMainFrame : public wxFrame {
 public:
  // Takes ownership of the locale (also when construction fails part-way).
  // Ends built, laid out and centred, not yet shown; the worker threads run
  // and the first drive scan is queued.
  wxMainFrame(const wxString& title, wxLocale* locale, std::int32_t settingsMode);
  ~wxMainFrame() override;
  wxMainFrame(const wxMainFrame&) = delete;
  wxMainFrame& operator=(const wxMainFrame&) = delete;

  // Activates the current page, deactivates the others, marks its tab, lays
  // out, then shows or hides the window.
  bool Show(bool show = true) override;

  // Takes the monitor of device arrivals and removals and starts it; it is
  // stopped first thing when the window goes. Its callbacks must hand over
  // to the GUI thread (see app/app.h).
  void AdoptDeviceMonitor(std::unique_ptr<platform::DeviceMonitor> monitor);

  // GUI thread: a device came (scan the unknown drive letters) or went
  // (recheck the known ones), whatever kind of device it was.
  void OnDeviceArrival();
  void OnDeviceRemoval();

  // Shows a page; a model page is shown only through the Settings tab.
  void SwitchPage(std::int32_t pageId);

  // Callbacks of the tabs and the sync button.
  void OnTabClicked(int* pageId);
  void OnFolderTabClicked(int* pageId);
  void OnSyncClicked();
  void OnSyncButtonResized();

  // Event-table handlers.
  void OnControlChanged(wxCommandEvent& event);
  void OnDateChanged(wxDateEvent& event);
  void OnTimer(wxTimerEvent& event);
  void OnEraseBackground(wxEraseEvent& event);
  void OnScheduleSettings(wxHyperlinkEvent& event);

  // The bridge's window handler (GUI thread, one notification at a time).
  void OnDeviceNotification(std::int32_t id, const void* payload);

  // Read and written by the pages and the schedule editor.
  std::int32_t GetSettingsMode() const { return settingsMode; }
  void SetSettingsMode(std::int32_t mode) { settingsMode = mode; }
  DeviceState& GetDeviceState() { return deviceState; }
  layout_Page* GetPage(std::int32_t pageId) const;
  layout_Tab* GetTab(std::int32_t tabIndex) const;
  std::int32_t GetCurrentPage() const { return currentPage; }
  layout_Banner* GetBanner() const { return banner; }
  layout_Status* GetStatus() const { return status; }
  layout_SyncButton* GetSyncButton() const { return syncButton; }
  app_module_bridge* GetBridge() const { return bridge.get(); }
  dvr_interface* GetRecorderModule() const { return recorderModule.get(); }
  MessageBoxSet* GetMessageBoxes() const { return messageBoxes.get(); }
  wxLocale* GetLocale() const { return locale; }
  // Whether the compact layout variant (German, French, Italian, Malay) is used.
  bool IsCompactVariant() const { return compactVariant_; }

 private:
  // Points the Settings tab at the connected model's page for the mode.
  void UpdateSettingsTab();
  // Steps of MSG_DEVICE_REMOVED, also run after MSG_NO_MEDIUM's box.
  void OnRecorderGone();
  void OnRecorderDataRead();
  // What the window shows, for the sync check.
  ShownPages Shown() const;
  // Shows the state the sync check gives every page.
  void ShowSyncStates();
  // Puts the schedule that reads must not replace into the device state: a
  // confirmed one not sent yet, else that of a sync still awaited.
  void KeepUsersSchedule();
  // Puts the current page's state back into the status widget.
  void ShowCurrentState();
  // The current page, or null while none is built.
  layout_Page* Current() const { return GetPage(currentPage); }

  // Owned first so it goes last, also when the constructor throws.
  std::unique_ptr<wxLocale> localeOwner_;

  wxBoxSizer* contentSizer = nullptr;
  wxBoxSizer* statusSizer = nullptr;
  layout_Banner* banner = nullptr;
  layout_Status* status = nullptr;
  layout_SyncButton* syncButton = nullptr;
  std::array<layout_Tab*, kTabCount> tabs{};
  std::unique_ptr<PageSet> pages;  // each built when first needed
  std::int32_t currentPage = kPageTime;
  wxLocale* locale = nullptr;
  std::int32_t settingsMode = kSettingsModeExpress;
  DeviceState deviceState;
  std::unique_ptr<wxTimer> clockTimer;
  std::unique_ptr<MessageBoxSet> messageBoxes;
  // The schedule dialog while it is open; the editor hooks in through
  // OnScheduleSettings.
  wxDialog* scheduleDialog = nullptr;
  std::unique_ptr<app_module_bridge> bridge;
  std::unique_ptr<dvr_interface> recorderModule;

  // What became of every sync, which choices reads must leave alone, and
  // the state of every page.
  SyncCheck syncCheck_;
  // While the schedule editor's OK is passed on as a changed choice: the
  // page is not in sync, but its own choices are unchanged.
  bool confirmingSchedule_ = false;

  std::unique_ptr<platform::DeviceMonitor> deviceMonitor_;
  bool compactVariant_ = false;

  wxDECLARE_EVENT_TABLE();
};
