#include "pages/page_manager.h"

#include <wx/app.h>
#include <wx/event.h>
#include <wx/intl.h>
#include <wx/window.h>

#include <algorithm>

#include "device/settings_record.h"
#include "pages/app_pageSettings.h"
#include "pages/page_factories.h"
#include "widgets/layout_ScolledPanel.h"
#include "widgets/layout_Status.h"

// Declared extern in the header, so it keeps external linkage.
constexpr PageTableRow kPageTable[kPageCount] = {
    {kPageTime, kPageKindTime, "app_pageTime", CreateTimePage},
    {kPageOption, kPageKindOption, "app_pageOption", CreateOptionPage},
    {kPageSettingsK47, kPageKindSettings, "app_pageSettingsK47", CreateSettingsPageK47},
    {kPageProfilesK47, kPageKindProfiles, "app_pageProfilesK47", CreateProfilesPageK47},
    {kPageSettingsK48, kPageKindSettings, "app_pageSettingsK48", CreateSettingsPageK48},
    {kPageProfilesK48, kPageKindProfiles, "app_pageProfilesK48", CreateProfilesPageK48},
    {kPageSettingsTRQ01, kPageKindSettings, "app_pageSettingsTRQ01", CreateSettingsPageTRQ01},
    {kPageSettingsKTV85, kPageKindSettings, "app_pageSettingsKTV85", CreateSettingsPageKTV85},
    {kPageProfilesKTV85, kPageKindProfiles, "app_pageProfilesKTV85", CreateProfilesPageKTV85},
    {kPageSettingsMV6730, kPageKindSettings, "app_pageSettingsMV6730", CreateSettingsPageMV6730},
    {kPageProfilesMV6730, kPageKindProfiles, "app_pageProfilesMV6730", CreateProfilesPageMV6730},
    {kPageSettingsK53, kPageKindSettings, "app_pageSettingsK53", CreateSettingsPageK53},
    {kPageProfilesK53, kPageKindProfiles, "app_pageProfilesK53", CreateProfilesPageK53},
    {kPageSettingsTRW02, kPageKindSettings, "app_pageSettingsTRW02", CreateSettingsPageTRW02},
    {kPageSettingsK48GEN, kPageKindSettings, "app_pageSettingsK48GEN", CreateSettingsPageK48GEN},
    {kPageProfilesK48GEN, kPageKindProfiles, "app_pageProfilesK48GEN", CreateProfilesPageK48GEN},
    {kPageSettingsMV6915, kPageKindSettings, "app_pageSettingsMV6915", CreateSettingsPageMV6915},
    {kPageProfilesMV6915, kPageKindProfiles, "app_pageProfilesMV6915", CreateProfilesPageMV6915},
    {kPageSettingsTRQ03, kPageKindSettings, "app_pageSettingsTRQ03", CreateSettingsPageTRQ03},
    {kPageSettingsKTV86, kPageKindSettings, "app_pageSettingsKTV86", CreateSettingsPageKTV86},
    {kPageProfilesKTV86, kPageKindProfiles, "app_pageProfilesKTV86", CreateProfilesPageKTV86},
    {kPageSettingsK54, kPageKindSettings, "app_pageSettingsK54", CreateSettingsPageK54},
    {kPageProfilesK54, kPageKindProfiles, "app_pageProfilesK54", CreateProfilesPageK54},
    {kPageSettingsLR2953, kPageKindSettings, "app_pageSettingsLR2953", CreateSettingsPageLR2953},
    {kPageProfilesLR2953, kPageKindProfiles, "app_pageProfilesLR2953", CreateProfilesPageLR2953},
    {kPageSettingsK54GEN, kPageKindSettings, "app_pageSettingsK54GEN", CreateSettingsPageK54GEN},
    {kPageProfilesK54GEN, kPageKindProfiles, "app_pageProfilesK54GEN", CreateProfilesPageK54GEN},
    {kPageSettingsWEF580, kPageKindSettings, "app_pageSettingsWEF580", CreateSettingsPageWEF580},
    {kPageProfilesWEF580, kPageKindProfiles, "app_pageProfilesWEF580", CreateProfilesPageWEF580},
    {kPageSettingsTRQ04, kPageKindSettings, "app_pageSettingsTRQ04", CreateSettingsPageTRQ04},
    {kPageSettingsSPYK53, kPageKindSettings, "app_pageSettingsSPYK53", CreateSettingsPageSPYK53},
    {kPageProfilesSPYK53, kPageKindProfiles, "app_pageProfilesSPYK53", CreateProfilesPageSPYK53},
    {kPageSettingsSPYK54, kPageKindSettings, "app_pageSettingsSPYK54", CreateSettingsPageSPYK54},
    {kPageProfilesSPYK54, kPageKindProfiles, "app_pageProfilesSPYK54", CreateProfilesPageSPYK54},
    {kPageSettingsLR2978, kPageKindSettings, "app_pageSettingsLR2978", CreateSettingsPageLR2978},
    {kPageProfilesLR2978, kPageKindProfiles, "app_pageProfilesLR2978", CreateProfilesPageLR2978},
    {kPageSettingsKTV86TRQ, kPageKindSettings, "app_pageSettingsKTV86TRQ", CreateSettingsPageKTV86TRQ},
    {kPageProfilesWEF581, kPageKindProfiles, "app_pageProfilesWEF581", CreateProfilesPageWEF581},
    {kPageSettingsWEF581, kPageKindSettings, "app_pageSettingsWEF581", CreateSettingsPageWEF581},
    {kPageProfilesDELVOR38C, kPageKindProfiles, "app_pageProfilesDELVOR38C", CreateProfilesPageDELVOR38C},
    {kPageSettingsDELVOR38C, kPageKindSettings, "app_pageSettingsDELVOR38C", CreateSettingsPageDELVOR38C},
};

namespace {

// Row i must hold id i, so the table can be read by id. A row left zero-filled by a short
// initializer carries id 0, so it fails this check for any i above 0.
constexpr bool PageTableInIdOrder() {
  for (int i = 0; i < kPageCount; ++i)
    if (kPageTable[i].id != i) return false;
  return true;
}

// The sync texts of each kind, English (catalog keys).
struct KindTexts {
  // A TabIndex value. TabOf gives a null tab for anything outside 0..kTabCount-1.
  std::int32_t tab;
  const char* synced;
  const char* notSynced;
  const char* caption;
  // Handed to the page panel as its scroll step.
  std::int32_t scrollStep;
};

// Indexed by PageKind value, so the rows must follow the enum's order 0..3. wxTRANSLATE only marks
// the strings for the catalog; they are translated in SyncTextsForKind.
constexpr KindTexts kKindTexts[] = {
    // kPageKindProfiles: one profile row per step.
    {kTabSettings, wxTRANSLATE("Settings Saved"), wxTRANSLATE("Settings Not Sync"),
     wxTRANSLATE("Sync Settings to DVR"), 124},
    // kPageKindSettings: one option row per step.
    {kTabSettings, wxTRANSLATE("Settings Saved"), wxTRANSLATE("Settings Not Sync"),
     wxTRANSLATE("Sync Settings to DVR"), 62},
    // kPageKindOption
    {kTabOption, wxTRANSLATE("Option Saved"), wxTRANSLATE("Option Not Saved"), wxTRANSLATE("Save Option"), 62},
    // kPageKindTime
    {kTabDateTime, wxTRANSLATE("Date Time Updated"), wxTRANSLATE("Custom Time Not Sync"),
     wxTRANSLATE("Sync Date Time to DVR"), 124},
};
// Checks the number of rows only, not their order.
static_assert(sizeof(kKindTexts) / sizeof(kKindTexts[0]) == kPageKindTime + 1, "one row per page kind");

}  // namespace

static_assert(sizeof(kPageTable) / sizeof(kPageTable[0]) == kPageCount, "one row per page id");

static_assert(PageTableInIdOrder(), "the page table is in id order");

// An out-of-range kind, such as 7, falls back to row 1, the Settings texts. The translations are
// looked up at each call, in the locale current then.
PageSyncTexts PageManager::SyncTextsForKind(std::int32_t kind) {
  if (kind < kPageKindProfiles || kind > kPageKindTime) kind = kPageKindSettings;
  const KindTexts& row = kKindTexts[kind];
  return PageSyncTexts{row.tab, wxGetTranslation(row.synced), wxGetTranslation(row.notSynced),
                       wxGetTranslation(row.caption), row.scrollStep};
}

// fallbackTexts_ answers SyncTextsOf for ids past the end of syncTexts.
PageManager::PageManager(LocaleField localeField, wxWindow* frame, layout_Tab* const* tabs,
                         layout_Status* status, layout_SyncButton* syncButton, RecorderRequests* bridge,
                         PageMessageBoxes* messageBoxes, SettingsSink settingsSink)
    : locale(localeField.locale != nullptr ? *localeField.locale : nullptr),
      frame(frame),
      tabs(tabs),
      status(status),
      syncButton(syncButton),
      localeField(localeField),
      bridge(bridge),
      messageBoxes(messageBoxes),
      settingsSink(std::move(settingsSink)),
      fallbackTexts_(SyncTextsForKind(kPageKindSettings)) {
  // With no sink given, settings records go straight to the bridge. With neither a sink nor a
  // bridge, the sink stays empty.
  if (!this->settingsSink && bridge != nullptr) {
    this->settingsSink = [bridge](const SettingsRecord& record) { bridge->send_settings(record); };
  }
  // Keyed by id; the id-order assertion rules out two rows sharing an id.
  for (const PageTableRow& row : kPageTable) factories[row.id] = PageFactoryEntry{row.kind, row.factory};
  syncTexts.reserve(factories.size());
  // Walks ids 0..size-1, which works because the table's ids run contiguously from 0. The result
  // is that syncTexts[id] belongs to page id, and SyncTextsOf is a plain vector lookup. An id
  // missing from the map would get the Settings texts.
  for (std::size_t id = 0; id < factories.size(); ++id) {
    const auto entry = factories.find(static_cast<std::uint16_t>(id));
    syncTexts.push_back(SyncTextsForKind(entry != factories.end() ? entry->second.kind : kPageKindSettings));
  }
}

PageManager::~PageManager() {
  syncTexts.clear();
  factories.clear();
}

layout_Page* PageManager::CreatePage(std::uint16_t id) const {
  const auto entry = factories.find(id);
  // An unknown id or an empty factory yields null, which PageSet records as a failed page.
  if (entry == factories.end() || entry->second.factory == nullptr) return nullptr;
  return entry->second.factory(*this, id);
}

const PageSyncTexts& PageManager::SyncTextsOf(std::uint16_t id) const {
  // Ids past the end get the Settings-kind texts, the same as unknown kinds.
  return id < syncTexts.size() ? syncTexts[id] : fallbackTexts_;
}

layout_Tab* PageManager::TabOf(std::uint16_t id) const {
  if (tabs == nullptr) return nullptr;
  const std::int32_t tab = SyncTextsOf(id).tab;
  // For example, the Time page's kind row gives tab 0, kTabDateTime, so the result is tabs[0].
  return tab >= 0 && tab < kTabCount ? tabs[tab] : nullptr;
}

layout_ScolledPanel* PageManager::CreatePagePanel(std::uint16_t id) const {
  // The panel is parented to the manager's frame and is 510 px wide with 372 px visible. The page
  // that receives it does not delete it.
  auto* panel = new layout_ScolledPanel(SyncTextsOf(id).scrollStep, frame, kPagePanelWidth, kPagePanelVisibleHeight,
                                        0, kPagePanelVisibleHeight);
  // Hidden while the page builds its controls, so that none of them is shown
  // (and styled) one by one on a window already on screen; the page shows or
  // hides its panel when it is built.
  panel->Hide();
  return panel;
}

// ---------------------------------------------------------------------------
// PageSet

PageSet::PageSet(std::unique_ptr<PageManager> manager) : manager_(std::move(manager)) {
  for (std::uint16_t id = 0; id < kPageCount; ++id) {
    const PageSyncTexts& texts = manager_->SyncTextsOf(id);
    slots_[id].standIn = std::make_unique<layout_Page>(
        manager_->status, std::array<wxString, 2>{texts.syncedText, texts.notSyncedText}, manager_->syncButton,
        texts.syncCaption, manager_->TabOf(id), nullptr);
  }
}

// Clear unbinds the idle handler while manager_, which holds the frame, still exists.
PageSet::~PageSet() { Clear(); }

layout_Page* PageSet::Get(std::int32_t id) {
  if (id < 0 || id >= kPageCount) return nullptr;
  Slot& slot = slots_[static_cast<std::size_t>(id)];
  // A failed slot returns null every time after, without calling the factory again.
  if (slot.page || slot.failed) return slot.page.get();
  if (!slot.standIn) return nullptr;  // cleared

  // Building shows nothing: the status widget keeps what it shows, and the
  // page comes up hidden, as every page not shown is.
  layout_Status* status = manager_->status;
  // Saved because building and the state transfer below write to the status widget; it is restored
  // after, so a page built in the background changes nothing on screen.
  const int shownState = status != nullptr ? status->GetState() : 0;
  const wxString shownText = status != nullptr ? status->GetCurrentText() : wxString();
  slot.page.reset(manager_->CreatePage(static_cast<std::uint16_t>(id)));
  if (!slot.page) {
    slot.failed = true;
    return nullptr;
  }
  // A record applies only to a page that is an app_pageSettings; for any other page it is dropped.
  if (slot.loadedSettings) {
    if (auto* settingsPage = dynamic_cast<app_pageSettings*>(slot.page.get()))
      settingsPage->LoadSettings(*slot.loadedSettings);
    slot.loadedSettings.reset();
  }
  if (slot.page->GetState() != slot.standIn->GetState()) slot.page->SetState(slot.standIn->GetState());
  if (status != nullptr) {
    status->SetState(shownState);
    status->SetCurrentText(shownText);
  }
  // From here on, StateHolder answers with the real page.
  slot.standIn.reset();
  return slot.page.get();
}

layout_Page* PageSet::StateHolder(std::int32_t id) const {
  if (id < 0 || id >= kPageCount) return nullptr;
  const Slot& slot = slots_[static_cast<std::size_t>(id)];
  if (slot.page) return slot.page.get();
  // A page whose factory failed is no page: nothing to set or read.
  return slot.failed ? nullptr : slot.standIn.get();
}

std::int32_t PageSet::GetState(std::int32_t id) const {
  const layout_Page* page = StateHolder(id);
  return page != nullptr ? page->GetState() : kPageDisconnected;
}

void PageSet::SetState(std::int32_t id, std::int32_t state) {
  if (layout_Page* page = StateHolder(id)) page->SetState(state);
}

void PageSet::LoadSettings(std::int32_t id, const SettingsRecord& record) {
  layout_Page* page = StateHolder(id);
  if (page == nullptr) return;
  // A built page loads the record at once. Otherwise only settings and profiles kinds keep it, and
  // an id absent from the factories counts as Option, so it is ignored. A second record before the
  // build replaces the first.
  Slot& slot = slots_[static_cast<std::size_t>(id)];
  if (slot.page) {
    if (auto* settingsPage = dynamic_cast<app_pageSettings*>(page)) settingsPage->LoadSettings(record);
    return;
  }
  const std::int32_t kind = manager_->factories.count(static_cast<std::uint16_t>(id)) != 0
                                ? manager_->factories.at(static_cast<std::uint16_t>(id)).kind
                                : kPageKindOption;
  if (kind != kPageKindSettings && kind != kPageKindProfiles) return;
  slot.loadedSettings = std::make_unique<SettingsRecord>(record);
  BuildWhenIdle(id);
}

void PageSet::BuildWhenIdle(std::int32_t id) {
  // Each id is queued once. Only the first entry of an empty queue starts the wait; later ones
  // join the pending run.
  if (std::find(toBuild_.begin(), toBuild_.end(), id) != toBuild_.end()) return;
  const bool first = toBuild_.empty();
  toBuild_.push_back(id);
  if (first) BuildAfterNextFrame();
}

// A page takes several milliseconds to build; built before the window's next
// frame it would hold back what the window shows (the status after a plug),
// so the building waits until that frame is drawn.
void PageSet::BuildAfterNextFrame() {
  // Once the frame is drawn, the callback drops the wait and starts the idle builds. If Start
  // returns false, the builds begin at once.
  if (!frameDrawn_.Start(manager_->frame, [this] {
        StopBuilds();
        StartIdleBuilds();
      }))
    StartIdleBuilds();
}

void PageSet::StartIdleBuilds() {
  // The flag keeps the handler from being bound twice. Without a frame nothing is bound, and the
  // queue stays as it is.
  if (idleBound_ || manager_->frame == nullptr) return;
  manager_->frame->Bind(wxEVT_IDLE, &PageSet::OnIdle, this);
  idleBound_ = true;
  // Wakes the idle loop, so an idle event comes even with no other event pending.
  if (wxTheApp != nullptr) wxTheApp->WakeUpIdle();
}

// Stops waiting for a frame and for idle moments; toBuild_ stays as it is.
void PageSet::StopBuilds() {
  frameDrawn_.Cancel();
  if (idleBound_ && manager_->frame != nullptr) manager_->frame->Unbind(wxEVT_IDLE, &PageSet::OnIdle, this);
  idleBound_ = false;
}

void PageSet::OnIdle(wxIdleEvent& event) {
  // Lets other idle handlers of the frame run as well.
  event.Skip();
  if (toBuild_.empty()) return;
  // One page per idle moment, so the window keeps answering in between.
  const std::int32_t id = toBuild_.front();
  toBuild_.erase(toBuild_.begin());
  // Get returns an id that is already built as it stands, for example one that ActivateOnly built
  // in the meantime.
  Get(id);
  if (!toBuild_.empty()) {
    // Asks for another idle event, so the next page follows without waiting for input.
    event.RequestMore();
  } else {
    StopBuilds();
  }
}

bool PageSet::Shows(std::int32_t id, SettingsRecord& record, std::bitset<kSettingsRecordSize>& bytes) const {
  if (id < 0 || id >= kPageCount) return false;
  // Only built settings pages report anything; for any other id the record and bytes are left
  // untouched and the result is false.
  auto* page = dynamic_cast<app_pageSettings*>(slots_[static_cast<std::size_t>(id)].page.get());
  if (page == nullptr) return false;
  page->CollectSettings(record);
  bytes = page->ChosenBytes(record);
  return true;
}

void PageSet::ActivateOnly(std::int32_t id) {
  for (std::int32_t other = 0; other < kPageCount; ++other) {
    if (other == id) {
      // Builds the page if needed. If its factory fails, no page is activated, while the others
      // are still hidden.
      if (layout_Page* page = Get(other)) page->Activate();
    } else if (slots_[static_cast<std::size_t>(other)].page) {
      // A page not built yet is hidden already: pages are built hidden.
      slots_[static_cast<std::size_t>(other)].page->Deactivate();
    }
  }
}

void PageSet::Clear() {
  // Stops the builds first, so that OnIdle cannot call Get for a slot that is being cleared.
  // Afterwards every id gives null and reports kPageDisconnected.
  StopBuilds();
  toBuild_.clear();
  for (Slot& slot : slots_) {
    slot.page.reset();
    slot.standIn.reset();
  }
}
