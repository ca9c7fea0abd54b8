#include "app/main_frame.h"

#include <wx/datectrl.h>
#include <wx/dateevt.h>
#include <wx/hyperlink.h>
#include <wx/intl.h>
#include <wx/msgdlg.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/statbmp.h>
#include <wx/timectrl.h>
#include <wx/timer.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <iterator>
#include <functional>
#include <string>
#include <utility>

#include "app/app_module_bridge.h"
#include "app/message_boxes.h"
#include "device/dvr_interface.h"
#include "device/model_table.h"
#include "pages/app_pageOption.h"
#include "pages/app_pageSettings.h"
#include "pages/app_pageTime.h"
#include "pages/page_manager.h"
#include "platform/device_monitor.h"
#include "platform/drive_access.h"
#include "platform/folder_opener.h"
#include "platform/gui/bitmaps.h"
#include "platform/gui/catalog_text.h"
#include "platform/gui/native_focus.h"
#include "schedule/editor/scheduler_dialog.h"
#include "schedule/schedule_packet.h"
#include "widgets/layout_Banner.h"
#include "widgets/layout_Img.h"
#include "widgets/layout_Status.h"
#include "widgets/layout_SyncButton.h"
#include "widgets/layout_Tab.h"
#include "widgets/layout_ScolledPanel.h"

wxBEGIN_EVENT_TABLE(wxMainFrame, wxFrame)
  EVT_ERASE_BACKGROUND(wxMainFrame::OnEraseBackground)
  EVT_RADIOBUTTON(ID_TIME_SOURCE, wxMainFrame::OnControlChanged)
  EVT_DATE_CHANGED(ID_DATE_PICKER, wxMainFrame::OnDateChanged)
  // The time picker shares the date picker's id but raises its own event.
  EVT_TIME_CHANGED(ID_DATE_PICKER, wxMainFrame::OnDateChanged)
  EVT_RADIOBUTTON(ID_SETTING_CHOICE, wxMainFrame::OnControlChanged)
  EVT_COMBOBOX(ID_LANGUAGE_COMBO, wxMainFrame::OnControlChanged)
  EVT_COMBOBOX(ID_MODE_COMBO, wxMainFrame::OnControlChanged)
  EVT_TIMER(ID_CLOCK_TIMER, wxMainFrame::OnTimer)
  EVT_HYPERLINK(ID_SCHEDULE_LINK, wxMainFrame::OnScheduleSettings)
wxEND_EVENT_TABLE()

namespace {

// Border pieces are loaded under their own names.
wxStaticBitmap* ScaledBorder(wxWindow* parent, const char* name, int width, int height) {
  wxImage image = LoadResourceImage(name);
  image.Rescale(width, height, wxIMAGE_QUALITY_NORMAL);
  return new wxStaticBitmap(parent, wxID_ANY, wxBitmap(image), wxDefaultPosition, wxDefaultSize, 0);
}

wxStaticBitmap* NaturalBorder(wxWindow* parent, const char* name) {
  return new wxStaticBitmap(parent, wxID_ANY, LoadResourceBitmap(name), wxDefaultPosition, wxDefaultSize, 0);
}

wxPanel* Filler(wxWindow* parent, int height) {
  auto* panel = new wxPanel(parent, wxID_ANY, wxDefaultPosition, wxSize(120, height), wxBORDER_NONE);
  panel->SetBackgroundColour(wxColour(kPanelGrey.red, kPanelGrey.green, kPanelGrey.blue));
  native_focus::KeepOutOfKeyboardTraversal(panel);
  return panel;
}

wxBoxSizer* BoxSizer(int orientation, int minWidth, int minHeight) {
  auto* sizer = new wxBoxSizer(orientation);
  if (minWidth > 0 || minHeight > 0) sizer->SetMinSize(minWidth, minHeight);
  return sizer;
}

// The layout numbers that depend on the language.
struct LanguageVariant {
  wxPoint statusTextPos;
  int statusFontSize;
  int syncFontSize;
};
constexpr int kVariantEnglish = 0;
constexpr int kVariantCompact = 1;
const LanguageVariant kLanguageVariants[] = {
    {wxPoint(44, 10), 11, 11},  // English, and every language not listed as compact
    {wxPoint(44, 11), 9, 9},    // German, French, Italian, Malay
};

// Languages of the compact variant, compared with the catalog's texts.
const char* const kCompactLanguages[] = {"de_DE", "fr_FR", "it_IT", "ms_MY"};

bool UsesCompactVariant(const wxLocale* locale) {
  const wxString name = locale != nullptr ? locale->GetCanonicalName() : wxString();
  if (name == Tr("en_US")) return false;
  for (const char* code : kCompactLanguages) {
    if (name == Tr(code)) return true;
  }
  return false;
}

// Status pictures and texts, by page state.
struct StatusRow {
  const char* bitmap;
  const char* text;
};
constexpr StatusRow kStatusRows[] = {
    {"IDR_STATUS_CONNECTED", wxTRANSLATE("DVR Connected")},
    {"IDR_STATUS_DISCONNECTED", wxTRANSLATE("DVR Disconnected")},
    {"IDR_STATUS_WARNING", wxTRANSLATE("No SD Card Detected")},
    {"IDR_STATUS_TICK", ""},     // the page's own synced text is shown
    {"IDR_STATUS_WARNING", ""},  // the page's own not-synced text is shown
};
static_assert(sizeof(kStatusRows) / sizeof(kStatusRows[0]) == layout_Status::kStateCount,
              "one status row per page state");

// The tabs in screen order.
struct TabRow {
  std::int32_t index;
  const char* caption;
  const char* normal;
  const char* hover;
  const char* pressed;
  int captionRight;
  int captionCentre;
};
constexpr TabRow kTabRows[] = {
    {kTabDateTime, wxTRANSLATE("Date Time"), "IDR_TAB_TIME_OUT", "IDR_TAB_TIME_OVER", "IDR_TAB_TIME_DOWN", 65, 40},
    {kTabSettings, wxTRANSLATE("Settings"), "IDR_TAB_SETTINGS_OUT", "IDR_TAB_SETTINGS_OVER",
     "IDR_TAB_SETTINGS_DOWN", 60, 40},
    {kTabOption, wxTRANSLATE("Option"), "IDR_TAB_OPTION_OUT", "IDR_TAB_OPTION_OVER", "IDR_TAB_OPTION_DOWN", 65, 40},
    // The Folder tab never looks pressed: its normal picture stands in.
    {kTabFolder, wxTRANSLATE("Folder"), "IDR_TAB_VID_FOLDER_OUT", "IDR_TAB_VID_FOLDER_OVER",
     "IDR_TAB_VID_FOLDER_OUT", 60, 40},
};
static_assert(sizeof(kTabRows) / sizeof(kTabRows[0]) == kTabCount, "one row per tab");

const wxSize kTabSize(120, 80);

}  // namespace

wxMainFrame::wxMainFrame(const wxString& title, wxLocale* locale, std::int32_t settingsMode)
    : localeOwner_(locale) {
  // 1. The frame itself.
  Create(nullptr, wxID_ANY, title, wxDefaultPosition, wxDefaultSize, kMainFrameStyle);

  // 2. The device state starts reset.
  this->locale = locale;
  this->settingsMode = settingsMode;

  // 3.
  SetIcon(LoadResourceIcon("IDR_MAINFRAME"));

  // 4.
  messageBoxes = std::make_unique<MessageBoxSet>(locale, this);
  scheduleDialog = nullptr;

  // 5.
  bridge = std::make_unique<app_module_bridge>(
      &deviceState, [this](std::int32_t id, const void* payload) { OnDeviceNotification(id, payload); },
      messageBoxes.get());
  recorderModule = std::make_unique<dvr_interface>();

  // 6. The sizer tree, empty.
  wxBoxSizer* root = BoxSizer(wxVERTICAL, 0, 0);
  wxBoxSizer* bannerRow = BoxSizer(wxVERTICAL, 660, 120);
  wxBoxSizer* body = BoxSizer(wxHORIZONTAL, 0, 0);
  wxBoxSizer* tabColumn = BoxSizer(wxVERTICAL, 120, 545);
  wxBoxSizer* rightPart = BoxSizer(wxVERTICAL, 540, 545);
  statusSizer = BoxSizer(wxHORIZONTAL, 540, 15);
  wxBoxSizer* pageArea = BoxSizer(wxHORIZONTAL, 540, 545);
  wxBoxSizer* leftColumn = BoxSizer(wxVERTICAL, 15, 545);
  contentSizer = BoxSizer(wxVERTICAL, 510, 545);
  wxBoxSizer* rightColumn = BoxSizer(wxVERTICAL, 15, 545);
  wxBoxSizer* bottomRow = BoxSizer(wxHORIZONTAL, 540, 15);
  root->Add(bannerRow, 0, wxEXPAND);
  root->Add(body, 1, wxFIXED_MINSIZE);
  body->Add(tabColumn, 0, wxEXPAND);
  body->Add(rightPart, 1, wxFIXED_MINSIZE);
  rightPart->Add(statusSizer, 0, wxEXPAND);
  rightPart->Add(pageArea, 1, wxEXPAND);
  rightPart->Add(bottomRow, 0, wxEXPAND);
  pageArea->Add(leftColumn, 0, wxEXPAND);
  pageArea->Add(contentSizer, 1, wxEXPAND);
  pageArea->Add(rightColumn, 0, wxEXPAND);
  SetSizer(root);
  SetMinClientSize(wxSize(kMainClientWidth, kMainClientHeight));

  // 7. The banner.
  const std::array<wxString, 3> captions = {Tr("Version "), Tr("Model "), Tr("Firmware Version ")};
  banner = new layout_Banner(this, captions, TrBitmap("IDR_BANNER"), Tr("1.11.1"), Tr(""),
                             Tr("www.brelvo.com"), wxColour(kBlack.red, kBlack.green, kBlack.blue),
                             wxSize(660, 120), wxPoint(32, 75), wxPoint(32, 90), wxPoint(182, 75));
  banner->SetHeading(wxString(), wxPoint(32, 60));
  banner->SetToolTip(Tr("Visit the Brelvo home page"));
  bannerRow->Add(banner, 0, wxEXPAND);

  // 8. Status widget and sync button in the language's variant.
  compactVariant_ = UsesCompactVariant(locale);
  const LanguageVariant& variant = kLanguageVariants[compactVariant_ ? kVariantCompact : kVariantEnglish];
  std::array<wxString, layout_Status::kStateCount> statusBitmaps;
  std::array<wxString, layout_Status::kStateCount> statusTexts;
  for (int i = 0; i < layout_Status::kStateCount; ++i) {
    statusBitmaps[i] = Tr(kStatusRows[i].bitmap);
    statusTexts[i] = Tr(kStatusRows[i].text);
  }
  status = new layout_Status(this, statusBitmaps, statusTexts, wxSize(235, 38), variant.statusTextPos, *wxBLACK,
                             variant.statusFontSize);
  syncButton = new layout_SyncButton(this, TrBitmap("IDR_SYNC_OUT"), TrBitmap("IDR_SYNC_OVER"),
                                     TrBitmap("IDR_SYNC_DOWN"), Tr(""), *wxBLUE, 44, 10,
                                     [this] { OnSyncClicked(); }, [this] { OnSyncButtonResized(); },
                                     variant.syncFontSize);

  // 9. Borders of the status row, the page frame and the bottom row.
  // (Alignment flags are meaningless along a box sizer's own direction; the
  // items that sit at the right end get there by the stretching item.)
  statusSizer->Add(ScaledBorder(this, "IDR_PAGE_BORDER_LEFT", 15, 38), 0, 0);
  statusSizer->Add(new layout_Img(this, wxSize(15, 38), LoadResourceBitmap("IDR_PAGE_BORDER_TOP")), 0, 0);
  statusSizer->Add(status, 0, 0);
  statusSizer->Add(new layout_Img(this, wxDefaultSize, LoadResourceBitmap("IDR_PAGE_BORDER_TOP")), 1, wxEXPAND);
  statusSizer->Add(syncButton, 0, 0);
  statusSizer->Add(ScaledBorder(this, "IDR_PAGE_BORDER_RIGHT", 15, 38), 0, 0);
  leftColumn->Add(ScaledBorder(this, "IDR_PAGE_BORDER_LEFT", 15, 545), 0, wxEXPAND);
  rightColumn->Add(ScaledBorder(this, "IDR_PAGE_BORDER_RIGHT", 15, 545), 0, wxEXPAND);
  bottomRow->Add(NaturalBorder(this, "IDR_PAGE_BORDER_BOTTOM_LEFT"), 0, 0);
  bottomRow->Add(ScaledBorder(this, "IDR_PAGE_BORDER_BOTTOM", 660, 15), 1, wxEXPAND);
  bottomRow->Add(NaturalBorder(this, "IDR_PAGE_BORDER_BOTTOM_RIGHT"), 0, 0);

  // 10. The tabs in screen order, between the two fillers.
  tabColumn->Add(Filler(this, 15), 1, wxEXPAND);
  const std::int32_t settingsPage = lookup_model(deviceState.model_id).page_for_mode(settingsMode);
  for (const TabRow& row : kTabRows) {
    const bool folder = row.index == kTabFolder;
    const int pageId = row.index == kTabDateTime ? kPageTime
                       : row.index == kTabOption ? kPageOption
                       : row.index == kTabSettings ? settingsPage
                                                   : 0;
    std::function<void(int*)> onClick;
    if (folder) onClick = [this](int* id) { OnFolderTabClicked(id); };
    else onClick = [this](int* id) { OnTabClicked(id); };
    tabs[row.index] = new layout_Tab(this, TrBitmap(row.normal), TrBitmap(row.hover), TrBitmap(row.pressed),
                                     kTabSize, pageId, Tr(row.caption), row.captionRight, row.captionCentre,
                                     *wxBLACK, std::move(onClick));
    tabColumn->Add(tabs[row.index], 1, wxEXPAND);
  }
  tabColumn->Add(Filler(this, 80), 1, wxEXPAND);

  // 11. The 41 pages, each hidden on its own panel.
  pages = std::make_unique<PageSet>(std::make_unique<PageManager>(
      LocaleField{&this->locale, &this->settingsMode}, this, tabs.data(), status, syncButton, bridge.get(),
      messageBoxes.get()));

  // 12. The Date Time page first.
  currentPage = kPageTime;
  if (layout_Page* first = Current()) contentSizer->Add(first->GetPanel(), 1, wxEXPAND);
  tabs[kTabDateTime]->SetSelected(true);
  tabs[kTabDateTime]->SetState(kWidgetPressed);

  // 13. The window opens at its minimum client size, centred.
  SetClientSize(wxSize(kMainClientWidth, kMainClientHeight));
  Layout();
  Centre(wxBOTH);

  // 14.
  clockTimer = std::make_unique<wxTimer>(this, ID_CLOCK_TIMER);
  clockTimer->Start(1000, wxTIMER_CONTINUOUS);

  // 15. The bridge's requests go to the recorder module; what the recorder
  // module sends goes to the bridge and back to itself.
  bridge->attach(recorderModule.get());
  recorderModule->attach(bridge.get());
  recorderModule->attach(recorderModule.get());

  // 16.
  bridge->start_thread();
  recorderModule->start_thread();

  // 17.
  recorderModule->scan_drives();
}

wxMainFrame::~wxMainFrame() {
  // No device event may reach the window from here on.
  if (deviceMonitor_) deviceMonitor_->stop();
  deviceMonitor_.reset();

  // 1.
  Show(false);

  // 2. Unwire first, so no message of one module reaches the other once it
  // is gone.
  recorderModule->detach(recorderModule.get());
  recorderModule->detach(bridge.get());
  bridge->detach(recorderModule.get());

  // 3.
  clockTimer->Stop();
  clockTimer.reset();

  // 4.
  pages->Clear();

  // 5. Each waits for its worker thread.
  recorderModule.reset();
  bridge.reset();

  // 6.
  if (scheduleDialog != nullptr) {
    scheduleDialog->Destroy();
    scheduleDialog = nullptr;
  }

  // 7.
  messageBoxes.reset();

  // 8.
  deviceState.Reset();

  // 9.
  locale = nullptr;
  localeOwner_.reset();

  // 10. The frame destroys its child windows.
}

bool wxMainFrame::Show(bool show) {
  pages->ActivateOnly(currentPage);
  if (layout_Page* page = Current()) {
    if (layout_Tab* tab = page->GetTab()) {
      tab->SetSelected(true);
      tab->SetState(kWidgetPressed);
    }
  }
  contentSizer->Layout();
  statusSizer->Layout();
  return wxFrame::Show(show);
}

void wxMainFrame::AdoptDeviceMonitor(std::unique_ptr<platform::DeviceMonitor> monitor) {
  if (deviceMonitor_) deviceMonitor_->stop();
  deviceMonitor_ = std::move(monitor);
  if (deviceMonitor_ && !deviceMonitor_->start()) {
    wxLogWarning("%s", Tr("Plugging and unplugging of recorders cannot be followed."));
  }
}

void wxMainFrame::OnDeviceArrival() {
  if (recorderModule) recorderModule->scan_drives();
}

void wxMainFrame::OnDeviceRemoval() {
  if (recorderModule) recorderModule->recheck_drives();
}

layout_Page* wxMainFrame::GetPage(std::int32_t pageId) const {
  return pages ? pages->Get(pageId) : nullptr;
}

layout_Tab* wxMainFrame::GetTab(std::int32_t tabIndex) const {
  if (tabIndex < 0 || tabIndex >= kTabCount) return nullptr;
  return tabs[static_cast<std::size_t>(tabIndex)];
}

void wxMainFrame::SwitchPage(std::int32_t pageId) {
  layout_Page* target = GetPage(pageId);
  if (target == nullptr) return;
  // 1. Model pages only through the Settings tab.
  if (target->GetTab() == tabs[kTabSettings]) {
    const std::int32_t settingsPage = tabs[kTabSettings]->GetPageId();
    if (GetPage(settingsPage) == nullptr) return;
    pageId = settingsPage;
    target = GetPage(pageId);
  }
  // 2. Not when the page stays: hiding and showing its panel again would
  // repaint all of it for nothing.
  layout_Page* current = Current();
  if (current != nullptr && current != target) current->Deactivate();
  // 3.
  if (current != nullptr && current->GetPanel() != target->GetPanel()) {
    if (!contentSizer->Replace(current->GetPanel(), target->GetPanel(), false)) {
      contentSizer->Add(target->GetPanel(), 1, wxEXPAND);
    }
  }
  // 4.
  currentPage = pageId;
  target->Activate();
  // 5. Only what changed repaints: a panel shown or hidden, the status and
  // the sync button (their setters refresh them) and the tabs (refreshed
  // where they change), never the whole window.
  contentSizer->Layout();
  statusSizer->Layout();
}

void wxMainFrame::OnTabClicked(int* pageId) {
  if (pageId == nullptr) return;
  const std::int32_t id = *pageId;
  // 1.
  if (id == currentPage) return;
  layout_Page* target = GetPage(id);
  if (target == nullptr) return;
  // 2.
  if (layout_Page* current = Current()) {
    if (layout_Tab* tab = current->GetTab()) {
      tab->SetSelected(false);
      tab->SetState(kWidgetNormal);
      tab->Refresh();
    }
  }
  // 3.
  if (layout_Tab* tab = target->GetTab()) {
    tab->SetSelected(true);
    tab->SetState(kWidgetPressed);
    tab->Refresh();
  }
  // 4. Puts the page's status into the status widget.
  target->SetState(target->GetState());
  // 5.
  SwitchPage(id);
}

void wxMainFrame::OnFolderTabClicked(int*) {
  if (deviceState.drive_letter != 0) {
    // The drive's root as its own argument, never through a shell; a
    // failure to start the file manager is not reported.
    const std::string root =
        platform::drive_access().drive_root(static_cast<char>(deviceState.drive_letter));
    platform::open_folder(root);
    return;
  }
  wxMessageDialog box(this, Tr("DVR disconnected."), Tr("Information"), wxOK | wxICON_INFORMATION);
  box.ShowModal();
}

void wxMainFrame::OnSyncClicked() {
  layout_Page* page = Current();
  if (page == nullptr) return;
  // 1.
  const SyncTag before = bridge->last_sync().tag;
  page->Sync();
  const SyncTag tag = bridge->last_sync().tag;
  if (tag != before) {
    // Sent: what the page showed went with it, and its check is awaited.
    SyncWrites writes = bridge->take_last_writes();
    if (auto* settingsPage = dynamic_cast<app_pageSettings*>(page)) {
      SettingsRecord collected;
      settingsPage->CollectSettings(collected);
      writes.bytes = settingsPage->ChosenBytes(collected);
    }
    syncCheck_.Sent(currentPage, tag, std::move(writes), Shown());
    ShowSyncStates();
  }
  // 2. The Option page may just have changed the settings mode.
  if (page->GetTab() == tabs[kTabOption]) {
    UpdateSettingsTab();
    const auto* option = dynamic_cast<const app_pageOption*>(page);
    syncCheck_.OptionSaved(option == nullptr || option->WasStored());
    ShowSyncStates();
  }
}

void wxMainFrame::OnSyncButtonResized() {
  if (statusSizer != nullptr) statusSizer->Layout();
}

void wxMainFrame::OnControlChanged(wxCommandEvent&) {
  layout_Page* page = Current();
  if (page == nullptr) return;
  page->UpdateDependents();
  if (!confirmingSchedule_) {
    syncCheck_.ControlChanged(currentPage);
    ShowSyncStates();
  }
}

void wxMainFrame::OnDateChanged(wxDateEvent&) {
  if (Current() == nullptr) return;
  syncCheck_.Edited(currentPage);
  ShowSyncStates();
}

void wxMainFrame::OnTimer(wxTimerEvent&) {
  if (auto* timePage = dynamic_cast<app_pageTime*>(GetPage(kPageTime))) timePage->UpdatePcClock();
}

void wxMainFrame::OnEraseBackground(wxEraseEvent&) {
  // Consumed: the frame's own background is never painted.
  if (layout_Page* page = Current()) page->SetDefaultFocus();
}

void wxMainFrame::OnScheduleSettings(wxHyperlinkEvent&) {
  if (scheduleDialog != nullptr) {
    scheduleDialog->Destroy();
    scheduleDialog = nullptr;
  }
  // The link is usable only with a schedule; a click that races a removal
  // finds none.
  if (deviceState.schedule() == nullptr) return;
  auto* dialog = new SchedulerDialog(locale, this, Tr("Schedule Settings"), deviceState.schedule_slot());
  scheduleDialog = dialog;
  const int result = dialog->ShowModal();
  if (result == wxID_OK && deviceState.schedule() != nullptr) {
    // Kept over later reads until a sync sends it; the current page is no
    // longer in sync.
    syncCheck_.ScheduleConfirmed(currentPage, *deviceState.schedule());
    ShowSyncStates();
    // As a changed choice would, but the page's own choices are unchanged.
    wxCommandEvent changed(wxEVT_COMMAND_RADIOBUTTON_SELECTED, ID_SETTING_CHOICE);
    changed.SetEventObject(this);
    confirmingSchedule_ = true;
    GetEventHandler()->ProcessEvent(changed);
    confirmingSchedule_ = false;
  } else if (result != wxID_OK && dialog == scheduleDialog && dialog->EditDropped()) {
    if (wxMessageDialog* box = messageBoxes->schedule_not_kept_box()) box->ShowModal();
  }
  if (scheduleDialog != nullptr) {
    scheduleDialog->Destroy();
    scheduleDialog = nullptr;
  }
}

void wxMainFrame::UpdateSettingsTab() {
  tabs[kTabSettings]->SetPageId(lookup_model(deviceState.model_id).page_for_mode(settingsMode));
}

void wxMainFrame::OnDeviceNotification(std::int32_t id, const void*) {
  switch (id) {
    case MSG_DEVICE_REMOVED:
      OnRecorderGone();
      break;
    case MSG_NO_MEDIUM:
      syncCheck_.NoCard(currentPage);
      ShowSyncStates();
      if (wxMessageDialog* box = messageBoxes->box(kBoxNoCard)) box->ShowModal();
      OnRecorderGone();
      break;
    case MSG_DATA_READ:
      OnRecorderDataRead();
      break;
    case MSG_WRITE_FAILED: {
      const SyncAnswer answer = syncCheck_.WriteFailed(bridge->notified_tag(), Shown());
      ShowSyncStates();
      if (answer.read_again) bridge->read_again();
      if (answer.box) {
        if (wxMessageDialog* box = messageBoxes->write_failed_box()) box->ShowModal();
      }
      break;
    }
    default:
      break;
  }
}

ShownPages wxMainFrame::Shown() const {
  ShownPages shown;
  shown.current = currentPage;
  if (auto* timePage = dynamic_cast<app_pageTime*>(GetPage(kPageTime))) shown.custom_time = timePage->IsCustomSource();
  const ModelRecord& model = lookup_model(deviceState.model_id);
  shown.settings_page = model.settings_page;
  shown.profiles_page = model.profiles_page;
  return shown;
}

void wxMainFrame::ShowSyncStates() {
  for (std::int32_t id = 0; id < kPageCount; ++id) {
    const std::int32_t state = syncCheck_.State(id);
    if (id == kPageTime) {
      auto* timePage = dynamic_cast<app_pageTime*>(GetPage(kPageTime));
      if (timePage == nullptr) continue;
      const std::int32_t custom = syncCheck_.CustomTimeState();
      if (timePage->GetPcState() == state && timePage->GetCustomState() == custom) continue;
      timePage->ShowStates(state, custom);
      continue;
    }
    if (pages->GetState(id) != state) pages->SetState(id, state);
  }
  // The status widget shows the last state set, which may be another page's.
  ShowCurrentState();
}

void wxMainFrame::ShowCurrentState() {
  layout_Page* page = Current();
  if (page == nullptr) return;
  // The Date Time page shows the state of its selected source.
  if (page == GetPage(kPageTime)) page->UpdateDependents();
  else page->SetState(page->GetState());
}

void wxMainFrame::KeepUsersSchedule() {
  ScheduleData* read = deviceState.schedule();
  const ScheduleData* kept = syncCheck_.ScheduleToKeep();
  // The check has dropped a confirmed schedule of another kind than the one
  // read; one still awaited of another kind is not shown either.
  if (read == nullptr || kept == nullptr || read->type() != kept->type() || read->slot_count() != kept->slot_count())
    return;
  const CapabilityFlags flags = read->capabilities();
  read->Assign(*kept);
  read->set_capabilities(flags);
}

void wxMainFrame::OnRecorderGone() {
  syncCheck_.Pulled();
  banner->SetModelInfo(Tr(""), Tr(""));
  // An open schedule dialog ends as cancelled once its task dialogs have;
  // OnScheduleSettings then destroys it.
  if (auto* dialog = dynamic_cast<SchedulerDialog*>(scheduleDialog)) dialog->CloseAsCancelled();
  UpdateSettingsTab();
  ShowSyncStates();
  SwitchPage(currentPage);
}

void wxMainFrame::OnRecorderDataRead() {
  const ModelRecord& model = lookup_model(deviceState.model_id);
  banner->SetModelInfo(wxString::FromUTF8(model.display_name), wxString::FromUTF8(deviceState.firmware_version));

  // The awaited syncs this read comes after decide every page's state.
  // Pages with choices the recorder has not confirmed keep them; the others
  // show what was read.
  const PageLoader load = [this](std::int32_t id, const SettingsRecord& record, SettingsRecord& shows,
                                 SettingsBytes& bytes) {
    pages->LoadSettings(id, record);
    return pages->Shows(id, shows, bytes);
  };
  const SyncAnswer answer = syncCheck_.Read(bridge->last_read(), Shown(), load);
  // A schedule confirmed or sent and not yet checked stays what the editor shows.
  KeepUsersSchedule();

  if (auto* timePage = dynamic_cast<app_pageTime*>(GetPage(kPageTime))) {
    timePage->ShowDeviceTime(deviceState.time, deviceState.utc_offset, deviceState.daylight_saving);
  }

  UpdateSettingsTab();
  ShowSyncStates();

  SwitchPage(currentPage);
  // Drawn now rather than at the toolkit's next frame, which may be most of
  // a frame away: what the recorder answered shows at once.
  Update();
  if (answer.box) {
    if (wxMessageDialog* box = messageBoxes->write_failed_box()) box->ShowModal();
  }
}
