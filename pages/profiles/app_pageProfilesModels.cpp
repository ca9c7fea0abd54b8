// The data of every model's Profiles page and the page factories.
#include <wx/intl.h>

#include <iterator>
#include <new>
#include <stdexcept>
#include <vector>

#include "pages/page_factories.h"
#include "pages/profiles/app_pageProfilesList.h"

namespace {

// The car texts name the recorder twice. Their lines were broken in two
// layouts: one for a long name ("MV-6730"), one for a short one ("DVR").
// Each model's texts are catalog keys of their own.
#define BRELVO_CAR_TEXTS_LONG_NAME(name)                                                                           \
  CarTexts {                                                                                                       \
    wxTRANSLATE("When " name " is connected to the lighter through\nthe 5V car adapter, " name                     \
                " will automatically\nstart recording when car is stopped, and stop\nrecording once car is started. " \
                "Together with\nvibration-triggering, this mode is best used for\nfighting against car theft."),   \
    wxTRANSLATE("When " name " is connected to the lighter through\nthe 5V car adapter, " name                     \
                " will automatically\nstart recording when car is started and stop\nrecording when car is stopped."), \
    wxTRANSLATE("When " name " is connected to the lighter through\nthe 5V car adapter, " name                     \
                " will automatically\nstart recording when car is started and keep\nrecording even when car is "   \
                "stopped. Protect your\ncar anytime.")                                                             \
  }
// Holds the same three sentences as the long-name layout, with the line breaks in other places.
// `name` must be a string literal, since it is joined to the neighbouring literals into one
// literal that wxTRANSLATE marks.
#define BRELVO_CAR_TEXTS_SHORT_NAME(name)                                                                          \
  CarTexts {                                                                                                       \
    wxTRANSLATE("When " name " is connected to the lighter through the\n5V car adapter, " name                     \
                " will automatically start\nrecording when car is stopped, and stop recording\nonce car is started. " \
                "Together with vibration-\ntriggering, this mode is best used for fighting\nagainst car theft."),  \
    wxTRANSLATE("When " name " is connected to the lighter through the\n5V car adapter, " name                     \
                " will automatically start\nrecording when car is started and stop recording\nwhen car is stopped."), \
    wxTRANSLATE("When " name " is connected to the lighter through the\n5V car adapter, " name                     \
                " will automatically start\nrecording when car is started and keep recording\neven when car is "   \
                "stopped. Protect your car\nanytime.")                                                             \
  }

// Each constant below holds the three texts with the model's name written in.
constexpr CarTexts kCarTextsMV6730 = BRELVO_CAR_TEXTS_LONG_NAME("MV-6730");
constexpr CarTexts kCarTextsMV6915 = BRELVO_CAR_TEXTS_LONG_NAME("MV-6915");
constexpr CarTexts kCarTextsLR2953 = BRELVO_CAR_TEXTS_LONG_NAME("LR2953");
constexpr CarTexts kCarTextsK48 = BRELVO_CAR_TEXTS_SHORT_NAME("K48");
constexpr CarTexts kCarTextsK53 = BRELVO_CAR_TEXTS_SHORT_NAME("K53");
constexpr CarTexts kCarTextsK54 = BRELVO_CAR_TEXTS_SHORT_NAME("K54");
constexpr CarTexts kCarTextsKTV86 = BRELVO_CAR_TEXTS_SHORT_NAME("KTV86");
// Every page whose texts say "DVR" instead of its own name shares this one: K48GEN, K54GEN,
// WEF580, SPYK53, SPYK54, LR2978, WEF581 and DELVOR38C.
constexpr CarTexts kCarTextsDVR = BRELVO_CAR_TEXTS_SHORT_NAME("DVR");

#undef BRELVO_CAR_TEXTS_LONG_NAME
#undef BRELVO_CAR_TEXTS_SHORT_NAME

// The table picks one of these two per page. The K47, KTV85 and VGA-set pages take the 96-hour
// text. The HD-set and family B pages take the 64-hour one.
constexpr const char* k96Hours = wxTRANSLATE("Used to achieve 96 hours video storing by using\n32GB microSD.");
constexpr const char* k64Hours = wxTRANSLATE("Used to achieve 64 hours video storing by using\n64GB microSD.");

using namespace profile_presets;

// The MV6730 page is 510 px wide, every other one 490.
constexpr ProfilesPageSpec kProfilesPages[] = {
    {kPageProfilesK47, "K47", kK47Profiles, kK47, nullptr, k96Hours, 490},
    {kPageProfilesK48, "K48", kFamilyAProfiles, kVga, &kCarTextsK48, k96Hours, 490},
    {kPageProfilesKTV85, "KTV85", kKtv85Profiles, kKtv85, nullptr, k96Hours, 490},
    {kPageProfilesMV6730, "MV6730", kFamilyAProfiles, kVga, &kCarTextsMV6730, k96Hours, 510},
    {kPageProfilesK53, "K53", kFamilyAProfiles, kHd1, &kCarTextsK53, k64Hours, 490},
    {kPageProfilesK48GEN, "K48GEN", kFamilyAProfiles, kVga, &kCarTextsDVR, k96Hours, 490},
    {kPageProfilesMV6915, "MV6915", kFamilyAProfiles, kHd1, &kCarTextsMV6915, k64Hours, 490},
    {kPageProfilesKTV86, "KTV86", kFamilyBProfiles, kFamilyB, &kCarTextsKTV86, k64Hours, 490},
    {kPageProfilesK54, "K54", kFamilyAProfiles, kHd2, &kCarTextsK54, k64Hours, 490},
    {kPageProfilesLR2953, "LR2953", kFamilyAProfiles, kHd2, &kCarTextsLR2953, k64Hours, 490},
    {kPageProfilesK54GEN, "K54GEN", kFamilyAProfiles, kHd2, &kCarTextsDVR, k64Hours, 490},
    {kPageProfilesWEF580, "WEF580", kFamilyAProfiles, kHd3, &kCarTextsDVR, k64Hours, 490},
    {kPageProfilesSPYK53, "SPYK53", kFamilyAProfiles, kHd1, &kCarTextsDVR, k64Hours, 490},
    {kPageProfilesSPYK54, "SPYK54", kFamilyAProfiles, kHd2, &kCarTextsDVR, k64Hours, 490},
    {kPageProfilesLR2978, "LR2978", kFamilyBProfiles, kFamilyB, &kCarTextsDVR, k64Hours, 490},
    {kPageProfilesWEF581, "WEF581", kFamilyBProfiles, kFamilyB, &kCarTextsDVR, k64Hours, 490},
    {kPageProfilesDELVOR38C, "DELVOR38C", kFamilyBProfiles, kFamilyB, &kCarTextsDVR, k64Hours, 490},
};

// Linear search of the table, returning the entry's index or -1. It is constexpr so the
// static_assert in NewProfilesPage can run it at compile time. For example, kPageProfilesK48 gives
// 1 and an id that no entry has gives -1.
constexpr int SpecIndex(std::uint16_t pageId) {
  for (std::size_t i = 0; i < std::size(kProfilesPages); ++i)
    if (kProfilesPages[i].pageId == pageId) return static_cast<int>(i);
  // ProfilesPageSpecOf turns this into an exception, and the compile-time check turns it into an
  // error.
  return -1;
}

// A model's presets carry its byte 14, like its Settings page.
constexpr bool PresetsCarryModelByte14() {
  // Checks every preset of every page. A preset shorter than byte 14 fails too, so the K47 page's
  // 15-byte presets must still reach that byte.
  for (const ProfilesPageSpec& page : kProfilesPages)
    for (std::size_t i = 0; i < page.count; ++i)
      if (page.presetLength <= kSettingByte14 || page.Preset(i).bytes[kSettingByte14] != setting_byte14(page.model))
        return false;
  return true;
}
// A page paired with a preset set whose rule has another byte14 than setting_byte14 of the page's
// model stops the build.
static_assert(PresetsCarryModelByte14());

// Requires page ids to rise strictly from entry to entry. That also rules out a repeated id, so
// SpecIndex's first match is the only match. A table of one entry passes trivially.
constexpr bool PageIdsInOrder() {
  for (std::size_t i = 1; i < std::size(kProfilesPages); ++i)
    if (kProfilesPages[i - 1].pageId >= kProfilesPages[i].pageId) return false;
  return true;
}
// The factories below rely on this order, since they are written in the same order as the table.
static_assert(PageIdsInOrder(), "one spec per page id, in id order");

// Allocation failure gives null; a failing builder's exception goes on.
template <typename Page>
layout_Page* NewProfilesPage(const PageManager& m, std::uint16_t id) {
  // A Profiles page class whose kPageId has no table entry does not compile. The check runs once
  // for each class the factories below instantiate.
  static_assert(SpecIndex(Page::kPageId) >= 0, "every Profiles class has its spec");
  return new (std::nothrow) Page(m, id);
}

}  // namespace

// The returned reference points into the static table and stays valid for the program's run.
const ProfilesPageSpec& ProfilesPageSpecOf(std::uint16_t pageId) {
  const int index = SpecIndex(pageId);
  // An unknown id is reported by exception rather than by a null or a fallback entry, so callers
  // must pass one of the table's ids or catch std::out_of_range.
  if (index < 0) throw std::out_of_range("no Profiles page of that id");
  // index is known to be 0 or more here, so the conversion to the array's size type cannot wrap.
  return kProfilesPages[index];
}

// Returns the entries in table order, which the static_assert above makes ascending page-id order.
std::vector<const ProfilesPageSpec*> AllProfilesPageSpecs() {
  std::vector<const ProfilesPageSpec*> specs;
  // Each pointer is the address of a static table entry. The caller gets views only, which stay
  // valid for the program's run and must not be deleted.
  for (const ProfilesPageSpec& page : kProfilesPages) specs.push_back(&page);
  // A fresh vector is built on every call, so callers may reorder or filter it without touching
  // the table.
  return specs;
}

// There are seventeen factories, one per table entry in the same order, each constructing its page
// class for the given manager and id.
layout_Page* CreateProfilesPageK47(const PageManager& m, std::uint16_t id) { return NewProfilesPage<app_pageProfilesK47>(m, id); }
layout_Page* CreateProfilesPageK48(const PageManager& m, std::uint16_t id) { return NewProfilesPage<app_pageProfilesK48>(m, id); }
layout_Page* CreateProfilesPageKTV85(const PageManager& m, std::uint16_t id) { return NewProfilesPage<app_pageProfilesKTV85>(m, id); }
layout_Page* CreateProfilesPageMV6730(const PageManager& m, std::uint16_t id) { return NewProfilesPage<app_pageProfilesMV6730>(m, id); }
layout_Page* CreateProfilesPageK53(const PageManager& m, std::uint16_t id) { return NewProfilesPage<app_pageProfilesK53>(m, id); }
layout_Page* CreateProfilesPageK48GEN(const PageManager& m, std::uint16_t id) { return NewProfilesPage<app_pageProfilesK48GEN>(m, id); }
layout_Page* CreateProfilesPageMV6915(const PageManager& m, std::uint16_t id) { return NewProfilesPage<app_pageProfilesMV6915>(m, id); }
layout_Page* CreateProfilesPageKTV86(const PageManager& m, std::uint16_t id) { return NewProfilesPage<app_pageProfilesKTV86>(m, id); }
// Like every factory here, this one returns null if the page cannot be allocated. The caller must
// check for that before use.
layout_Page* CreateProfilesPageK54(const PageManager& m, std::uint16_t id) { return NewProfilesPage<app_pageProfilesK54>(m, id); }
layout_Page* CreateProfilesPageLR2953(const PageManager& m, std::uint16_t id) { return NewProfilesPage<app_pageProfilesLR2953>(m, id); }
layout_Page* CreateProfilesPageK54GEN(const PageManager& m, std::uint16_t id) { return NewProfilesPage<app_pageProfilesK54GEN>(m, id); }
layout_Page* CreateProfilesPageWEF580(const PageManager& m, std::uint16_t id) { return NewProfilesPage<app_pageProfilesWEF580>(m, id); }
layout_Page* CreateProfilesPageSPYK53(const PageManager& m, std::uint16_t id) { return NewProfilesPage<app_pageProfilesSPYK53>(m, id); }
layout_Page* CreateProfilesPageSPYK54(const PageManager& m, std::uint16_t id) { return NewProfilesPage<app_pageProfilesSPYK54>(m, id); }
layout_Page* CreateProfilesPageLR2978(const PageManager& m, std::uint16_t id) { return NewProfilesPage<app_pageProfilesLR2978>(m, id); }
layout_Page* CreateProfilesPageWEF581(const PageManager& m, std::uint16_t id) { return NewProfilesPage<app_pageProfilesWEF581>(m, id); }
// Last factory, matching the table's last entry. A new model needs a table entry, a page class and
// a factory, or the static_asserts above stop the build.
layout_Page* CreateProfilesPageDELVOR38C(const PageManager& m, std::uint16_t id) { return NewProfilesPage<app_pageProfilesDELVOR38C>(m, id); }
