/*
 * Builds and runs a Settings page from its layout. The constructor makes one option group per row,
 * hangs the Edit... link and any note on their choices, lays out the rows and selects defaults,
 * then leaves the panel hidden and disabled. LoadSettings later selects each row from a record and
 * refreshes the controls that depend on other rows. CollectSettings writes a fresh record from the
 * selections, the fixed bytes and byte 14. RowOf and both settings passes find rows by position,
 * so groups must stay in the layout's row order.
 */
#include "pages/settings/settings_rows_page.h"

#include <wx/intl.h>

#include "device/model_table.h"
#include "platform/gui/gui_font.h"
#include "widgets/control_ids.h"
#include "widgets/layout_ScolledPanel.h"

namespace {

// The link's normal and visited colours always change together, so a link
// once clicked looks like one never clicked.
void SetLinkColours(wxGenericHyperlinkCtrl* link, const wxColour& colour) {
  link->SetNormalColour(colour);
  link->SetVisitedColour(colour);
}

// The stock blue and "LIGHT GREY".
wxColour LinkEnabledColour() { return wxColour(0, 0, 255); }
wxColour LinkDisabledColour() { return wxColour(192, 192, 192); }

}  // namespace

// layout_ holds a reference, so the layout must outlive the page; the constexpr layouts named by
// app_pageSettingsOf do.
app_pageSettingsRows::app_pageSettingsRows(const PageManager& m, std::uint16_t id, const SettingsPageLayout& layout,
                                           std::uint8_t byte14)
    : app_pageSettings(m, id), layout_(layout), byte14_(byte14) {
  BuildControls();
}

app_pageSettingsRows::~app_pageSettingsRows() = default;

void app_pageSettingsRows::BuildControls() {
  const wxFont captionFont = RowCaptionFont();
  groups.reserve(layout_.rows.size());
  // Groups are made one per row, in layout order; RowOf, CollectSettings and LoadSettings rely on
  // groups[i] belonging to rows[i].
  for (const SettingRowSpec& row : layout_.rows) groups.push_back(MakeOptionGroup(row, captionFont));

  // Extra windows go on their choices before the rows are laid out, so each
  // choice's width includes its window.
  if (SettingOptionGroup* schedule = RowOf(kSettingAutoOnOff)) {
    // IndexOf gives -1 when the row does not offer the scheduled code. The link is made only when
    // GetChoice returns a choice for the index it is given.
    if (SettingChoice* choice = schedule->GetChoice(schedule->IndexOf(kAutoOnOffScheduled))) {
      scheduleLink_ = CreateScheduleLink();
      choice->SetExtraWindow(scheduleLink_);
    }
  }
  if (layout_.hasNote) {
    const SettingChoiceNote& note = layout_.note;
    SettingOptionGroup* row = RowOf(note.byte);
    if (SettingChoice* choice = row != nullptr ? row->GetChoice(row->IndexOf(note.code)) : nullptr) {
      note_ = new wxStaticText(GetPanel(), wxID_ANY, wxGetTranslation(wxString::FromUTF8(note.text)),
                               wxDefaultPosition, wxDefaultSize, 0, "staticText");
      choice->SetExtraWindow(note_);
    }
  }

  LayoutRows(layout_.lastRowSteps);
  // Defaults are selected after layout, once every radio button exists.
  SelectDefaults();
  GetPanel()->Hide();
  GetPanel()->Disable();
}

wxGenericHyperlinkCtrl* app_pageSettingsRows::CreateScheduleLink() {
  auto* link = new wxGenericHyperlinkCtrl(GetPanel(), ID_SCHEDULE_LINK, _("Edit..."), wxEmptyString,
                                          wxDefaultPosition, wxDefaultSize, wxHL_DEFAULT_STYLE, "hyperlink");
  wxFont font = link->GetFont();
  font.SetPointSize(font.GetPointSize() + 1);
  link->SetFont(font);
  // Sized for the larger font, which a hidden link has not measured yet.
  const wxSize size = gui_font::LinkSize(link);
  // The width is 12 px more than measured. This width counts in the choice's width and so in how
  // the Auto On/Off row wraps.
  link->SetSize(size.x + 12, size.y);
  link->SetBackgroundColour(wxColour(kWhite.red, kWhite.green, kWhite.blue, kWhite.alpha));
  // The link starts unvisited, grey and disabled; UpdateDependents turns it blue and enables it
  // only while scheduled recording is selected.
  link->SetVisited(false);
  SetLinkColours(link, LinkDisabledColour());
  link->Disable();
  return link;
}

SettingOptionGroup* app_pageSettingsRows::RowOf(std::size_t byte) const {
  // The search stops at the shorter of rows and groups, so a byte whose row has no group gives
  // null.
  for (std::size_t i = 0; i < layout_.rows.size() && i < groups.size(); ++i)
    if (layout_.rows[i].Byte() == byte) return groups[i].get();
  return nullptr;
}

void app_pageSettingsRows::UpdateDependents() {
  // Standby mode means nothing while vibration triggering is off; its
  // selection stays and is still written.
  const SettingOptionGroup* vibration = RowOf(kSettingVibrationTrigger);
  const SettingOptionGroup* standby = RowOf(kSettingVibrationStandby);
  if (vibration != nullptr && standby != nullptr) {
    const int off = vibration->IndexOf(kVibrationTriggerDisabled);
    // A row without the disabled code (off is -1) never disables standby. With no selection,
    // GetSelection is -1, which differs from any valid off, so standby stays enabled.
    const bool enable = off < 0 || vibration->GetSelection() != off;
    for (int i = 0; i < standby->GetCount(); ++i)
      if (wxRadioButton* radio = standby->GetChoice(i)->GetRadio()) radio->Enable(enable);
  }

  if (scheduleLink_) {
    const SettingOptionGroup* schedule = RowOf(kSettingAutoOnOff);
    const bool scheduled =
        schedule != nullptr && schedule->GetSelection() == schedule->IndexOf(kAutoOnOffScheduled);
    SetLinkColours(scheduleLink_, scheduled ? LinkEnabledColour() : LinkDisabledColour());
    scheduleLink_->Enable(scheduled);
    // Refresh makes the link repaint at once in its new colours.
    scheduleLink_->Refresh();
  }
}

void app_pageSettingsRows::CollectSettings(SettingsRecord& record) {
  // The record is reset first, so bytes the layout neither shows nor fixes keep the default
  // record's state rather than the caller's old values.
  record = SettingsRecord();
  for (std::size_t i = 0; i < layout_.rows.size() && i < groups.size(); ++i)
    record[layout_.rows[i].Byte()] = groups[i]->GetValue();
  // IsSound keeps row bytes, fixed bytes and byte 14 apart, so these three passes never overwrite
  // one another.
  for (const FixedSetting& fixed : layout_.fixed) record[fixed.Byte()] = fixed.Value();
  record[kSettingByte14] = byte14_;
}

void app_pageSettingsRows::LoadSettings(const SettingsRecord& record) {
  for (std::size_t i = 0; i < layout_.rows.size() && i < groups.size(); ++i)
    groups[i]->Select(static_cast<int>(layout_.rows[i].IndexFor(record)));
  UpdateDependents();
}

SettingsBytes app_pageSettingsRows::ChosenBytes(const SettingsRecord&) const {
  SettingsBytes bytes;
  // Only row bytes are set. Fixed bytes and byte 14 are written by CollectSettings but not
  // reported here, and the collected record plays no part.
  for (const SettingRowSpec& row : layout_.rows) bytes.set(row.Byte());
  return bytes;
}
