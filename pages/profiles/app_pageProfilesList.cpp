/*
 * Builds and runs the list-style Profiles page. A text table indexed by ProfileKind, checked at
 * compile time against the enum's order, supplies each row's title and shared description. The
 * constructor lays out one ProfileItem per kind in the spec's display order, each row starting at
 * the previous row's separator, and attaches an "Edit..." link to a scheduled row. A hidden radio
 * button in the same group stands for "nothing checked". LoadSettings checks the row whose preset
 * matches a record and then refreshes the link through UpdateDependents, while CollectSettings
 * turns the checked row's preset back into a record.
 */
#include "pages/profiles/app_pageProfilesList.h"

#include <wx/intl.h>
#include <wx/settings.h>

#include <iterator>

#include "device/settings_record.h"
#include "platform/gui/bitmaps.h"
#include "platform/gui/gui_font.h"
#include "widgets/control_ids.h"
#include "widgets/layout_ScolledPanel.h"

namespace {

// Titles and the descriptions every page shares, by profile; a null
// description is the page's own (car texts, Ultra Long).
struct ProfileKindTexts {
  ProfileKind kind;
  const char* title;
  const char* description;
};

// Entry i must describe kind i, so that TextsOf can index by the enum value; the two
// static_asserts below enforce this order and one entry per kind.
constexpr ProfileKindTexts kProfileKindTexts[] = {
    {ProfileKind::kCarSecurity, wxTRANSLATE("Car Security"), nullptr},
    {ProfileKind::kDrivingRecording, wxTRANSLATE("Driving\nRecording"), nullptr},
    {ProfileKind::kDrivingCarSecurity, wxTRANSLATE("Driving Recording\n&& Car Security"), nullptr},
    {ProfileKind::kMotionTrigger, wxTRANSLATE("Motion-Trigger\nSecurity"),
     wxTRANSLATE("Used to safeguard your home or shop. Starts\nrecording once motion is detected. Save "
                 "memory\nand easy to know when events happen.")},
    {ProfileKind::kMotionVoiceTrigger, wxTRANSLATE("Motion-Trigger\n&& Voice-Trigger\nSecurity"),
     wxTRANSLATE("Used to safeguard your home or shop. Starts\nrecording once motion or voice is detected. "
                 "Save\nmemory and easy to know when events happen.")},
    {ProfileKind::kBodyHeat, wxTRANSLATE("Body Heat\nTrigger"),
     wxTRANSLATE("Used to safeguard your home or shop. Starts\nrecording once body heat is detected. Save "
                 "memory\nand easy to know when events happen. Standby for\n6 months.")},
    {ProfileKind::kUltraLong, wxTRANSLATE("Ultra Long\nRecording"), nullptr},
    {ProfileKind::kExtTriggerInNC, wxTRANSLATE("External\nTrigger In(NC)"),
     wxTRANSLATE("For connecting with external devices,\ne.g. sensor, detector, NC type")},
    {ProfileKind::kExtTriggerInNO, wxTRANSLATE("External\nTrigger In(NO)"),
     wxTRANSLATE("For connecting with external devices,\ne.g. sensor, detector, NO type")},
    // The title's trailing blank is part of its catalog key.
    {ProfileKind::kScheduled, wxTRANSLATE("Scheduled\nRecording "),
     wxTRANSLATE("Start recording at scheduled time.")},
    {ProfileKind::kBestQuality, wxTRANSLATE("Best Quality"),
     wxTRANSLATE("Provide the best quality recording from the DVR,\nhowever, it consumes more card space.")},
};

// Evaluated at compile time: it returns false at the first entry whose kind differs from its
// position, so swapping two rows makes the build fail.
constexpr bool KindTextsInOrder() {
  for (std::size_t i = 0; i < std::size(kProfileKindTexts); ++i)
    if (static_cast<std::size_t>(kProfileKindTexts[i].kind) != i) return false;
  return true;
}
static_assert(KindTextsInOrder(), "kProfileKindTexts is indexed by ProfileKind");
static_assert(std::size(kProfileKindTexts) == static_cast<std::size_t>(ProfileKind::kBestQuality) + 1,
              "every profile has its texts");

const ProfileKindTexts& TextsOf(ProfileKind kind) { return kProfileKindTexts[static_cast<std::size_t>(kind)]; }

// The "Edit..." link of the scheduled profile, light grey and disabled
// until that profile is checked.
wxGenericHyperlinkCtrl* CreateScheduleLink(wxWindow* panel) {
  auto* link = new wxGenericHyperlinkCtrl(panel, ID_SCHEDULE_LINK, _("Edit..."), wxString(), wxDefaultPosition,
                                          wxDefaultSize, wxHL_DEFAULT_STYLE, "hyperlink");
  wxFont font = link->GetFont();
  font.SetPointSize(font.GetPointSize() + 1);
  link->SetFont(font);
  // Sized for the larger font, which a hidden link has not measured yet.
  const wxSize size = gui_font::LinkSize(link);
  link->SetSize(size.x + 12, size.y);
  link->SetBackgroundColour(*wxWHITE);
  link->SetVisited(false);
  // Normal and visited colours are both set, so a link that was clicked looks the same;
  // UpdateDependents later switches both together.
  link->SetNormalColour(*wxLIGHT_GREY);
  link->SetVisitedColour(*wxLIGHT_GREY);
  link->Disable();
  return link;
}

}  // namespace

const char* ProfileTitle(ProfileKind kind) { return TextsOf(kind).title; }

// The three car kinds read the page's CarTexts and give an empty string on a page without them;
// Ultra Long reads the spec; every other kind uses the shared table.
const char* ProfileDescription(ProfileKind kind, const ProfilesPageSpec& spec) {
  const CarTexts* car = spec.carTexts;
  switch (kind) {
    case ProfileKind::kCarSecurity:
      return car != nullptr ? car->carSecurity : "";
    case ProfileKind::kDrivingRecording:
      return car != nullptr ? car->drivingRecording : "";
    case ProfileKind::kDrivingCarSecurity:
      return car != nullptr ? car->drivingCarSecurity : "";
    case ProfileKind::kUltraLong:
      return spec.ultraLongText;
    default:
      return TextsOf(kind).description;
  }
}

app_pageProfilesList::app_pageProfilesList(const PageManager& m, std::uint16_t id, const ProfilesPageSpec& spec)
    : app_pageProfiles(m, id), spec_(spec) {
  BuildControls();
}

app_pageProfilesList::~app_pageProfilesList() = default;

void app_pageProfilesList::BuildControls() {
  layout_ScolledPanel* panel = GetPanel();
  // Created before the rows so that it joins their group, and checked: a
  // fresh page has no profile chosen.
  noProfile_ = new wxRadioButton(panel, wxID_ANY, wxString(), wxDefaultPosition,
                                 gui_font::RadioSize(panel, wxString()), 0, wxDefaultValidator, "noProfile");
  // As a button created at its default size; never shown, so never styled.
  noProfile_->SetMinSize(wxDefaultSize);
  noProfile_->Hide();
  noProfile_->SetValue(true);

  const wxFont titleFont = RowCaptionFont();
  const wxFont descriptionFont = *wxNORMAL_FONT;
  // Loaded by its own name, not through the catalog.
  const wxBitmap line = LoadResourceBitmap("IDR_LINE");

  items.reserve(spec_.count);
  // Each row is placed at top, and top then moves to that row's separator, so after the loop it
  // holds the last separator's y, which becomes the content height.
  int top = 0;
  for (std::size_t i = 0; i < spec_.count; ++i) {
    const ProfileKind kind = spec_.kinds[i];
    auto item = std::make_unique<ProfileItem>(wxGetTranslation(ProfileTitle(kind)), titleFont,
                                              wxGetTranslation(ProfileDescription(kind, spec_)), descriptionFont,
                                              spec_.Preset(i));
    // linkItem_ records which row's check state UpdateDependents reads to colour and enable the
    // link.
    if (kind == ProfileKind::kScheduled) {
      link_ = CreateScheduleLink(panel);
      linkItem_ = static_cast<int>(i);
      item->SetExtraWindow(link_);
    }
    item->CreateControls(panel, spec_.rowWidth, top, line, kProfileSeparatorWidth);
    top = item->GetSeparatorY();
    items.push_back(std::move(item));
  }
  // The last row's separator is hidden so no line trails after the final profile, though the
  // content height still reaches its y.
  if (!items.empty() && items.back()->GetSeparator() != nullptr) items.back()->GetSeparator()->Hide();
  panel->SetContentHeight(top);

  panel->Hide();
  panel->Disable();
}

// The rows share one exclusive group, so the first checked row is the only one; -1 means the
// hidden noProfile_ button holds the check.
int app_pageProfilesList::GetCheckedIndex() const {
  for (std::size_t i = 0; i < items.size(); ++i)
    if (items[i]->IsChecked()) return static_cast<int>(i);
  return -1;
}

void app_pageProfilesList::CheckNone() {
  // Checking the hidden group member unchecks every visible row; the weak reference is null once
  // the button is destroyed.
  if (noProfile_) noProfile_->SetValue(true);
}

void app_pageProfilesList::UpdateDependents() {
  // Pages without a scheduled row have no link, so there is nothing to update.
  if (!link_) return;
  // For example, with linkItem_ 9 and row 9 checked, the link turns blue and is enabled; any other
  // check makes it grey and disabled.
  const bool scheduled = linkItem_ >= 0 && items[static_cast<std::size_t>(linkItem_)]->IsChecked();
  const wxColour& colour = scheduled ? *wxBLUE : *wxLIGHT_GREY;
  link_->SetNormalColour(colour);
  link_->SetVisitedColour(colour);
  link_->Enable(scheduled);
}

void app_pageProfilesList::CollectSettings(SettingsRecord& record) {
  // Reset first, so a page with no row checked yields a record with nothing set.
  record = SettingsRecord();
  for (const auto& item : items) {
    if (item->IsChecked()) {
      record = item->GetPreset().ToRecord();
      return;
    }
  }
}

void app_pageProfilesList::LoadSettings(const SettingsRecord& record) {
  ProfileItem* match = nullptr;
  // The first row in display order whose preset matches wins; without a match the hidden button
  // takes the check.
  for (const auto& item : items) {
    if (item->GetPreset().Matches(record)) {
      match = item.get();
      break;
    }
  }
  if (match != nullptr)
    match->Check();
  else
    CheckNone();
  // Loading raises no events, so the link state is refreshed here explicitly.
  UpdateDependents();
}

SettingsBytes app_pageProfilesList::ChosenBytes(const SettingsRecord& collected) const {
  SettingsBytes bytes;
  for (std::size_t i = 0; i < kSettingUsedBytes; ++i) {
    // Byte i counts only when the preset sets it and kSettingBytes lists choices for it: a byte
    // left at kSettingNotSet, or one with no choices, stays clear.
    if (collected[i] != kSettingNotSet && kSettingBytes[i].choices.size() != 0) bytes.set(i);
  }
  return bytes;
}
