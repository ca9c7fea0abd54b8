// The Profiles page every model's "Express Mode" class is: a scrolling list
// of profile rows whose radio buttons form one exclusive group. The checked
// profile's preset is the record a sync sends; a record from the recorder
// checks the profile whose preset equals it, or none. Models differ only in
// the data of their ProfilesPageSpec.
#pragma once

#include <wx/hyperlink.h>
#include <wx/radiobut.h>
#include <wx/weakref.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "device/page_ids.h"
#include "pages/app_pageSettings.h"
#include "pages/profiles/profile_item.h"
#include "pages/profiles/profile_presets.h"

// The descriptions of the three car profiles, which name the recorder.
struct CarTexts {
  const char* carSecurity;
  const char* drivingRecording;
  const char* drivingCarSecurity;
};

// Everything that makes one model's Profiles page.
struct ProfilesPageSpec {
  template <std::size_t Length, std::size_t N>
  constexpr ProfilesPageSpec(std::uint16_t pageId, const char* model, const ProfileKind (&kinds)[N],
                             const PresetSet<Length, N>& presets, const CarTexts* carTexts,
                             const char* ultraLongText, int rowWidth)
      : pageId(pageId), model(model), kinds(kinds), count(N), presetBytes(presets.bytes.data()),
        presetLength(Length), carTexts(carTexts), ultraLongText(ultraLongText), rowWidth(rowWidth) {}

  // The preset of profile i.
  constexpr ProfilePreset Preset(std::size_t i) const { return {presetBytes + i * presetLength, presetLength}; }

  std::uint16_t pageId;
  const char* model;
  const ProfileKind* kinds;  // display order
  std::size_t count;
  const std::uint8_t* presetBytes;  // the page's preset set, one preset after the other
  std::size_t presetLength;
  const CarTexts* carTexts;      // null on pages without car profiles
  const char* ultraLongText;     // catalog key of the Ultra Long description
  int rowWidth;                  // centres the separators
};

// Width of every profile separator.
constexpr int kProfileSeparatorWidth = 465;

// English title and description (catalog keys) of a profile on a page.
const char* ProfileTitle(ProfileKind kind);
const char* ProfileDescription(ProfileKind kind, const ProfilesPageSpec& spec);

class app_pageProfilesList : public app_pageProfiles {
 public:
  // The base page, then the rows, the "Edit..." link where the page has a
  // scheduled profile, and the content height; the panel stays hidden and
  // disabled.
  app_pageProfilesList(const PageManager& m, std::uint16_t id, const ProfilesPageSpec& spec);
  ~app_pageProfilesList() override;

  // The link is usable (blue, enabled) exactly while the scheduled profile
  // is checked.
  void UpdateDependents() override;
  // The checked profile's preset, or a record with nothing set.
  void CollectSettings(SettingsRecord& record) override;
  // Checks the profile whose preset the record holds, or none; no events.
  void LoadSettings(const SettingsRecord& record) override;
  // The set bytes of the preset that a Settings page offers choices for.
  SettingsBytes ChosenBytes(const SettingsRecord& collected) const override;

  std::size_t GetItemCount() const { return items.size(); }
  ProfileItem* GetItem(std::size_t i) const { return items.at(i).get(); }
  // Index of the checked profile, or -1.
  int GetCheckedIndex() const;
  // Null on pages without a scheduled profile.
  wxGenericHyperlinkCtrl* GetScheduleLink() const { return link_; }
  const ProfilesPageSpec& GetSpec() const { return spec_; }

 protected:
  // Rows in display order; index 0 is the top row.
  std::vector<std::unique_ptr<ProfileItem>> items;

 private:
  void BuildControls();
  // Unchecks every profile.
  void CheckNone();

  const ProfilesPageSpec& spec_;
  wxWeakRef<wxGenericHyperlinkCtrl> link_;
  int linkItem_ = -1;
  // GTK cannot clear a radio group: this hidden member of the group holds
  // the "no profile chosen" state.
  wxWeakRef<wxRadioButton> noProfile_;
};

// One class per model, told apart by page id; each runs the list page over
// its model's data.
template <PageId Id>
class app_pageProfilesOf final : public app_pageProfilesList {
 public:
  static constexpr PageId kPageId = Id;
  app_pageProfilesOf(const PageManager& m, std::uint16_t id);
};

// The spec of a Profiles page id; throws std::out_of_range for another id.
const ProfilesPageSpec& ProfilesPageSpecOf(std::uint16_t pageId);
// Every Profiles page's spec, in page-id order.
std::vector<const ProfilesPageSpec*> AllProfilesPageSpecs();

template <PageId Id>
app_pageProfilesOf<Id>::app_pageProfilesOf(const PageManager& m, std::uint16_t id)
    : app_pageProfilesList(m, id, ProfilesPageSpecOf(Id)) {}

using app_pageProfilesK47 = app_pageProfilesOf<kPageProfilesK47>;
using app_pageProfilesK48 = app_pageProfilesOf<kPageProfilesK48>;
using app_pageProfilesKTV85 = app_pageProfilesOf<kPageProfilesKTV85>;
using app_pageProfilesMV6730 = app_pageProfilesOf<kPageProfilesMV6730>;
using app_pageProfilesK53 = app_pageProfilesOf<kPageProfilesK53>;
using app_pageProfilesK48GEN = app_pageProfilesOf<kPageProfilesK48GEN>;
using app_pageProfilesMV6915 = app_pageProfilesOf<kPageProfilesMV6915>;
using app_pageProfilesKTV86 = app_pageProfilesOf<kPageProfilesKTV86>;
using app_pageProfilesK54 = app_pageProfilesOf<kPageProfilesK54>;
using app_pageProfilesLR2953 = app_pageProfilesOf<kPageProfilesLR2953>;
using app_pageProfilesK54GEN = app_pageProfilesOf<kPageProfilesK54GEN>;
using app_pageProfilesWEF580 = app_pageProfilesOf<kPageProfilesWEF580>;
using app_pageProfilesSPYK53 = app_pageProfilesOf<kPageProfilesSPYK53>;
using app_pageProfilesSPYK54 = app_pageProfilesOf<kPageProfilesSPYK54>;
using app_pageProfilesLR2978 = app_pageProfilesOf<kPageProfilesLR2978>;
using app_pageProfilesWEF581 = app_pageProfilesOf<kPageProfilesWEF581>;
using app_pageProfilesDELVOR38C = app_pageProfilesOf<kPageProfilesDELVOR38C>;
