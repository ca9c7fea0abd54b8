// The page manager: the table of the 41 page ids with their kinds and
// factories, the per-page sync texts, and the creation context every page
// constructor reads. The main window's PageSet keeps one to build its pages
// with; nothing in a page refers to it afterwards.
#pragma once

#include <wx/string.h>

#include <array>
#include <bitset>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "device/page_ids.h"
#include "device/settings_record.h"
#include "pages/layout_Page.h"
#include "pages/page_services.h"
#include "platform/gui/frame_clock.h"

class layout_ScolledPanel;
class layout_Status;
class layout_SyncButton;
class layout_Tab;
class SettingsRecord;
class wxIdleEvent;
class wxLocale;
class wxWindow;

// Where the Settings and Profiles pages hand the record they collected when
// the user syncs. The main window's bridge is behind it (send_settings).
using SettingsSink = std::function<void(const SettingsRecord&)>;

// The main window's locale and settings-mode fields: the pages read the
// locale through it, the Option page writes the mode.
struct LocaleField {
  wxLocale* const* locale = nullptr;
  std::int32_t* settingsMode = nullptr;
};

struct PageSyncTexts {
  std::int32_t tab;        // TabIndex of the page
  wxString syncedText;     // status text of kPageSynced
  wxString notSyncedText;  // status text of kPageNotSynced
  wxString syncCaption;    // sync-button caption while the page is shown
  std::int32_t scrollStep; // pixels per scroll position of the page panel
};

// Allocates one page of its class, or returns null when the allocation fails.
using PageFactory = layout_Page* (*)(const PageManager& m, std::uint16_t id);

struct PageFactoryEntry {
  std::int32_t kind;  // PageKind
  PageFactory factory;
};

// One row of the page table.
struct PageTableRow {
  std::uint16_t id;
  std::int32_t kind;
  const char* className;
  PageFactory factory;
};
extern const PageTableRow kPageTable[kPageCount];

class PageManager {
 public:
  // Looks the sync texts up in the current catalog now. `locale` is read
  // from localeField once. When no settings sink is given, the pages' records
  // go to bridge->send_settings.
  PageManager(LocaleField localeField, wxWindow* frame, layout_Tab* const* tabs,
              layout_Status* status, layout_SyncButton* syncButton, RecorderRequests* bridge,
              PageMessageBoxes* messageBoxes, SettingsSink settingsSink = {});
  ~PageManager();
  PageManager(const PageManager&) = delete;
  PageManager& operator=(const PageManager&) = delete;

  // The page of that id made by its factory; null for an id outside the
  // table or when the factory fails.
  layout_Page* CreatePage(std::uint16_t id) const;

  // The sync texts of an id (those of the Settings kind for an id outside
  // the table).
  const PageSyncTexts& SyncTextsOf(std::uint16_t id) const;
  // The tab of an id's kind, or null when no tabs were given.
  layout_Tab* TabOf(std::uint16_t id) const;
  // Step 1 of the page construction protocol: a hidden page panel on
  // the frame with the id's scroll step, 510 x 372, content height 372.
  layout_ScolledPanel* CreatePagePanel(std::uint16_t id) const;

  // The sync texts of a kind, translated now (a kind outside 0..3 gets the
  // Settings row).
  static PageSyncTexts SyncTextsForKind(std::int32_t kind);

  // The creation context. The manager owns only factories and syncTexts.
  std::map<std::uint16_t, PageFactoryEntry> factories;
  wxLocale* locale = nullptr;
  wxWindow* frame;
  layout_Tab* const* tabs;  // the main window's four tabs, by TabIndex
  layout_Status* status;
  layout_SyncButton* syncButton;
  std::vector<PageSyncTexts> syncTexts;  // indexed by page id
  LocaleField localeField;
  RecorderRequests* bridge;
  PageMessageBoxes* messageBoxes;
  SettingsSink settingsSink;

 private:
  PageSyncTexts fallbackTexts_;
};

// The main window's 41 pages, by id. A page is built the first time it is
// needed (Get), so start-up builds only the page shown. Until then a stand-in
// with the page's texts, caption and tab keeps its state and shows it in the
// status widget as the page would; the page takes that state over when it is
// built, and nothing else can tell a page built late from one built at start.
// This is the one place that knows which pages are built.
class PageSet {
 public:
  explicit PageSet(std::unique_ptr<PageManager> manager);
  ~PageSet();
  PageSet(const PageSet&) = delete;
  PageSet& operator=(const PageSet&) = delete;

  // The page of that id, built now if it is not yet; null for an id outside
  // the table or when its factory fails.
  layout_Page* Get(std::int32_t id);

  std::int32_t GetState(std::int32_t id) const;
  void SetState(std::int32_t id, std::int32_t state);
  // LoadSettings of a Settings or Profiles page (nothing for other pages).
  // A page not built yet takes the record when it is built, which is at an
  // idle moment after the window's next frame is drawn (or when it is first
  // needed): the window answers and shows what changed first.
  void LoadSettings(std::int32_t id, const SettingsRecord& record);
  // What a built Settings or Profiles page shows, and the bytes of it that
  // count; false for a page not built yet or of another kind.
  bool Shows(std::int32_t id, SettingsRecord& record, std::bitset<kSettingsRecordSize>& bytes) const;
  // Activate of that page, Deactivate of every other, in id order.
  void ActivateOnly(std::int32_t id);
  // Deletes the pages in id order.
  void Clear();

 private:
  struct Slot {
    std::unique_ptr<layout_Page> page;                // once built
    std::unique_ptr<layout_Page> standIn;             // until then
    std::unique_ptr<SettingsRecord> loadedSettings;   // loaded before it was built
    bool failed = false;                              // the factory gave nothing
  };
  // The page, or its stand-in while it is not built; null outside the table.
  layout_Page* StateHolder(std::int32_t id) const;
  void BuildWhenIdle(std::int32_t id);
  void BuildAfterNextFrame();
  void StartIdleBuilds();
  void StopBuilds();
  void OnIdle(wxIdleEvent& event);

  std::vector<std::int32_t> toBuild_;  // in the order asked
  frame_clock::AfterNextFrame frameDrawn_;  // while the window's next frame is awaited
  bool idleBound_ = false;

  std::unique_ptr<PageManager> manager_;
  std::array<Slot, kPageCount> slots_;
};
