// Base of every per-model Settings page ("Custom Mode") and, through
// app_pageProfiles, of every Profiles page ("Express Mode"). It gives the
// language-dependent geometry of a settings row, turns the page's controls
// into a settings record when the user syncs and scrolls back to the top
// when the recorder goes.
#pragma once

#include <wx/font.h>
#include <wx/stattext.h>
#include <wx/string.h>
#include <wx/weakref.h>

#include <bitset>
#include <cstdint>
#include <memory>
#include <vector>

#include "pages/layout_Page.h"
#include "pages/page_manager.h"
#include "pages/setting_option_group.h"

class SettingsRecord;
class wxLocale;

// Positions of a settings record (48 bytes).
using SettingsBytes = std::bitset<48>;

// x of the row captions, x of a row's first choice, gap between choices.
struct SettingRowGeometry {
  int captionX;
  int choicesX;
  int gap;
};

// The geometry for a locale's canonical name, compared with the catalog's
// "en_US", "de_DE" and "fr_FR"; every other language gets the last line.
SettingRowGeometry SettingRowGeometryFor(const wxString& canonicalName);

// Right bound of the choices and width of the separators of every row.
constexpr int kSettingRowRight = 490;
constexpr int kSettingSeparatorWidth = 465;

// Lays the groups out one under the other on the parent, the first at `top`,
// each next one at the previous one's separator; returns the last one's
// separator y (top when there is no group).
int LayoutOptionGroups(wxWindow* parent, const std::vector<std::unique_ptr<SettingOptionGroup>>& groups, int top,
                       const SettingRowGeometry& geometry, const wxBitmap& separator,
                       int right = kSettingRowRight, int separatorWidth = kSettingSeparatorWidth);

class app_pageSettings : public layout_Page {
 public:
  // The page construction protocol, the locale of the context, InitCommon.
  app_pageSettings(const PageManager& m, std::uint16_t id);
  // Deletes the focus target (and the page's groups).
  ~app_pageSettings() override;

  // Back to the first row on disconnection, then the base.
  void SetState(std::int32_t state) override;
  // Unless disconnected: collects the record and hands it to the sink (also
  // in the no-card state).
  void Sync() override;

  virtual std::int32_t GetCaptionX();
  virtual std::int32_t GetChoicesX();
  virtual std::int32_t GetChoiceGap();
  // Every page class overrides both; the base does nothing.
  virtual void CollectSettings(SettingsRecord& record);
  virtual void LoadSettings(const SettingsRecord& record);
  // The bytes of a record collected from the page that its own rows (or its
  // profile) chose, leaving out fixed and unset bytes: what the recorder
  // must hold afterwards for a sync of it to count. None in the base.
  virtual SettingsBytes ChosenBytes(const SettingsRecord& collected) const;

  wxLocale* GetLocale() const { return locale_; }
  wxStaticText* GetFocusTarget() const { return focusTarget_; }
  // The locale's canonical name ("" without a locale).
  wxString GetLanguageName() const;

  // The caption font of every row: the default GUI font 1 pt larger, bold.
  static wxFont RowCaptionFont();

 protected:
  void InitCommon(SettingsSink bridge);

  // For the page builders, after filling `groups` (and setting any extra
  // window): lays the rows out from y 0 with this page's geometry, IDR_LINE
  // separators, hides the last separator and makes its y the content height.
  // With lastRowSteps the panel gets the step table that scrolls the last
  // row in one step. Returns the content height.
  int LayoutRows(bool lastRowSteps);
  // Checks every row's default choice.
  void SelectDefaults();
  // The page's rows in screen order, filled by the page class.
  std::vector<std::unique_ptr<SettingOptionGroup>> groups;

 private:
  wxLocale* locale_ = nullptr;
  SettingsSink bridge_;
  wxWeakRef<wxStaticText> focusTarget_;
};

// Base of the Profiles pages; adds nothing.
class app_pageProfiles : public app_pageSettings {
 public:
  app_pageProfiles(const PageManager& m, std::uint16_t id) : app_pageSettings(m, id) {}
  ~app_pageProfiles() override;
};
