// The page interface: every page of the main window (Date Time, Option and
// the per-model Settings and Profiles pages) is a layout_Page. A page is no
// window; it keeps its state, its status texts, its sync caption and the
// windows it works with, above all its page panel. The main window drives
// every page through the seven virtual operations below.
#pragma once

#include <wx/string.h>

#include <array>
#include <cstdint>

#include "device/page_ids.h"

class layout_ScolledPanel;
class layout_Status;
class layout_SyncButton;
class layout_Tab;
class PageManager;

enum PageKind : std::int32_t {
  kPageKindProfiles = 0,
  kPageKindSettings = 1,
  kPageKindOption = 2,
  kPageKindTime = 3,
};

// Indexes into the main window's array of four tabs (not the screen order).
enum TabIndex : std::int32_t {
  kTabDateTime = 0,
  kTabOption = 1,
  kTabSettings = 2,
  kTabFolder = 3,  // no page belongs to it
};
constexpr int kTabCount = 4;

// Page panels: 510 px wide, 372 px visible.
constexpr std::int32_t kPagePanelWidth = 510;
constexpr std::int32_t kPagePanelVisibleHeight = 372;
// Where the texts of a page end at the latest: left of a scroll bar.
constexpr std::int32_t kPageTextRight = kPagePanelWidth - 15;

class layout_Page {
 public:
  // texts: [0] shown in kPageSynced, [1] in kPageNotSynced. Nothing given is
  // owned. The page starts in kPageDisconnected.
  layout_Page(layout_Status* status, const std::array<wxString, 2>& texts,
              layout_SyncButton* syncButton, const wxString& caption, layout_Tab* tab,
              layout_ScolledPanel* panel);
  // The page construction protocol: creates the page panel on m's frame with
  // the scroll step of page `id`, then takes m's status widget, sync button,
  // texts, caption and the tab of the page.
  layout_Page(const PageManager& m, std::uint16_t id);
  // Deletes no window: the panel belongs to the main window's window tree.
  virtual ~layout_Page();
  layout_Page(const layout_Page&) = delete;
  layout_Page& operator=(const layout_Page&) = delete;

  // Enables or disables the panel by the state, puts the caption on the sync
  // button and shows the panel.
  virtual void Activate();
  // Hides the panel.
  virtual void Deactivate();
  // Leaves the focus where it is inside the page (its panel or a pop-up
  // opened from there) or in another window of the program; else focus to
  // the page's tab.
  virtual void SetDefaultFocus();
  // Updates controls that depend on others; nothing here.
  virtual void UpdateDependents();
  // Stores the state and shows its picture and text in the status widget.
  virtual void SetState(std::int32_t state);
  // Sends the page's data to the recorder (or saves it); nothing here.
  virtual void Sync();

  // Read by the main window.
  std::int32_t GetState() const { return state_; }
  layout_Tab* GetTab() const { return tab_; }
  layout_ScolledPanel* GetPanel() const { return panel_; }
  // Whether the keyboard focus is on the page: on its panel, inside it, or in
  // a pop-up (a list, a calendar) whose parents lead into the panel.
  bool HasFocusInside() const;

  const wxString& GetSyncedText() const { return texts_[0]; }
  const wxString& GetNotSyncedText() const { return texts_[1]; }
  const wxString& GetCaption() const { return caption_; }

 protected:
  layout_Status* GetStatus() const { return status_; }
  layout_SyncButton* GetSyncButton() const { return syncButton_; }
  // Whether SetDefaultFocus is to leave the focus alone: on the page, or
  // with another top-level window of the program (a dialog), or nowhere
  // while the page's window is not the active one.
  bool KeepsFocus() const;

 private:
  std::int32_t state_ = kPageDisconnected;
  layout_Status* status_;
  std::array<wxString, 2> texts_;
  layout_SyncButton* syncButton_;
  wxString caption_;
  layout_Tab* tab_;
  layout_ScolledPanel* panel_;
};
