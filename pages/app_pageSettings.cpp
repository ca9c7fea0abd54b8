#include "pages/app_pageSettings.h"

#include <wx/intl.h>
#include <wx/settings.h>

#include "device/model_table.h"
#include "device/settings_record.h"
#include "platform/gui/bitmaps.h"
#include "platform/gui/gui_font.h"
#include "widgets/layout_ScolledPanel.h"
#include "widgets/layout_Tab.h"

SettingRowGeometry SettingRowGeometryFor(const wxString& canonicalName) {
  if (canonicalName == _("en_US")) return {30, 150, 10};
  if (canonicalName == _("de_DE")) return {30, 180, 10};
  if (canonicalName == _("fr_FR")) return {30, 170, 10};
  return {40, 190, 10};
}

int LayoutOptionGroups(wxWindow* parent, const std::vector<std::unique_ptr<SettingOptionGroup>>& groups, int top,
                       const SettingRowGeometry& geometry, const wxBitmap& separator, int right,
                       int separatorWidth) {
  int y = top;
  for (const auto& group : groups) {
    group->Create(parent, right, y, geometry.captionX, geometry.choicesX, geometry.gap, separator, separatorWidth);
    y = group->GetSeparatorY();
  }
  return y;
}

app_pageSettings::app_pageSettings(const PageManager& m, std::uint16_t id)
    : layout_Page(m, id), locale_(m.locale) {
  InitCommon(m.settingsSink);
}

app_pageSettings::~app_pageSettings() {
  // Rows first: their windows are children of the panel, like the target.
  groups.clear();
  if (focusTarget_) focusTarget_->Destroy();
}

void app_pageSettings::InitCommon(SettingsSink bridge) {
  bridge_ = std::move(bridge);
  // An empty text outside the visible part of the panel. It was to take the
  // keyboard focus off the radio buttons; GTK gives no text the focus, and
  // a choice the user focused keeps it, so the page's default focus is the
  // layout_Page one.
  focusTarget_ = new wxStaticText(GetPanel(), wxID_ANY, wxGetTranslation(wxString()), wxPoint(-10, -10),
                                  wxDefaultSize, 0, "staticText");
  GetPanel()->SetBackgroundColour(wxColour(kWhite.red, kWhite.green, kWhite.blue, kWhite.alpha));
}

void app_pageSettings::SetState(std::int32_t state) {
  if (state == kPageDisconnected) GetPanel()->ScrollToTop();
  layout_Page::SetState(state);
}

void app_pageSettings::Sync() {
  if (GetState() == kPageDisconnected) return;
  SettingsRecord record;
  CollectSettings(record);
  if (bridge_) bridge_(record);
}

wxString app_pageSettings::GetLanguageName() const {
  return locale_ != nullptr ? locale_->GetCanonicalName() : wxString();
}

std::int32_t app_pageSettings::GetCaptionX() { return SettingRowGeometryFor(GetLanguageName()).captionX; }

std::int32_t app_pageSettings::GetChoicesX() { return SettingRowGeometryFor(GetLanguageName()).choicesX; }

std::int32_t app_pageSettings::GetChoiceGap() { return 10; }

void app_pageSettings::CollectSettings(SettingsRecord&) {}

void app_pageSettings::LoadSettings(const SettingsRecord&) {}

SettingsBytes app_pageSettings::ChosenBytes(const SettingsRecord&) const { return {}; }

wxFont app_pageSettings::RowCaptionFont() { return gui_font::CaptionFont(); }

int app_pageSettings::LayoutRows(bool lastRowSteps) {
  const SettingRowGeometry geometry{GetCaptionX(), GetChoicesX(), GetChoiceGap()};
  // The separator is loaded by its own name, not through the catalog.
  const int bottom = LayoutOptionGroups(GetPanel(), groups, 0, geometry, LoadResourceBitmap("IDR_LINE"));
  if (groups.empty()) return bottom;

  SettingOptionGroup& last = *groups.back();
  if (last.GetSeparator() != nullptr) last.GetSeparator()->Hide();
  GetPanel()->SetContentHeight(bottom);
  if (lastRowSteps) {
    const int previous = groups.size() > 1 ? groups[groups.size() - 2]->GetSeparatorY() : 0;
    const int lines = (bottom - previous) / kOptionLineHeight;
    // Null when the page is too short for such a table: it then scrolls by
    // single steps.
    GetPanel()->SetStepTable(MakeLastRowStepTable(GetPanel()->GetLastRow(), lines));
  }
  return bottom;
}

void app_pageSettings::SelectDefaults() {
  for (const auto& group : groups) group->SelectDefault();
}

app_pageProfiles::~app_pageProfiles() = default;
