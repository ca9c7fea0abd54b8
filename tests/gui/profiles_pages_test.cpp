// The per-model Profiles pages ("Express Mode"): each page's profiles with
// their texts and presets, the record a page collects, which profile a
// loaded record checks, the "Edit..." link, row geometry and scrolling.
// Expected presets are written out here from the recorder's documented
// profile tables, not taken from the program.
#include <gtest/gtest.h>
#include <wx/dcmemory.h>
#include <wx/dcclient.h>
#include <wx/frame.h>
#include <wx/hyperlink.h>
#include <wx/image.h>
#include <wx/settings.h>
#include <wx/uiaction.h>

#include <array>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <typeinfo>
#include <vector>

#include "device/settings_record.h"
#include "pages/page_manager.h"
#include "pages/profiles/app_pageProfilesList.h"
#include "tests/gui/gui_test_util.h"
#include "widgets/control_ids.h"
#include "widgets/layout_ScolledPanel.h"

namespace {

using gui_test::Hex;
using gui_test::Utf8;

using Record = std::array<std::uint8_t, kSettingsRecordSize>;
using Set = std::vector<Record>;

// Every byte is 0xFF, which these tests treat as a record with nothing set. An unchecked page must
// collect exactly this.
Record Blank() {
  Record r;
  r.fill(0xFF);
  return r;
}

// Rows of leading bytes, the rest 0xFF.
Set FromRows(const std::vector<std::vector<int>>& rows) {
  // Each inner vector becomes one record, with row[i] written to byte i. Bytes past the row's
  // length keep Blank's 0xFF, so the row {4, 3} gives bytes 4, 3, then 0xFF to the end.
  Set set;
  for (const auto& row : rows) {
    Record r = Blank();
    for (std::size_t i = 0; i < row.size(); ++i) r[i] = static_cast<std::uint8_t>(row[i]);
    set.push_back(r);
  }
  return set;
}

// Columns as the tables print them: one line per byte, one value per profile.
Set FromColumns(const std::vector<std::vector<int>>& bytes) {
  // The number of profiles comes from the first column's length. bytes[b][p] lands in byte b of
  // profile p, so FamilyB's column 9 {2, 3, 4, 1, 1, 1, 1, 1, 5} fills byte 9 of profiles 0 to 8.
  // Bytes after the last column stay 0xFF.
  Set set(bytes.front().size(), Blank());
  for (std::size_t b = 0; b < bytes.size(); ++b)
    for (std::size_t p = 0; p < bytes[b].size(); ++p) set[p][b] = static_cast<std::uint8_t>(bytes[b][p]);
  return set;
}

// Family A, HD-1: bytes 0 to 16 per profile.
Set Hd1() {
  // Rows follow the order of the Family A profiles in Profiles(), Car Security first and Scheduled
  // Recording last. Each row's byte 14 and byte 16 is 1, which Hd2 and Hd3 rely on.
  return FromRows({
      {4, 3, 0, 1, 1, 1, 2, 0, 1, 2, 1, 2, 3, 1, 1, 1, 1},
      {4, 3, 0, 0, 1, 1, 2, 0, 1, 3, 1, 2, 1, 1, 1, 2, 1},
      {4, 3, 0, 0, 1, 1, 2, 0, 1, 4, 1, 2, 3, 1, 1, 2, 1},
      {4, 3, 2, 1, 1, 1, 2, 0, 1, 1, 1, 2, 1, 1, 1, 1, 1},
      {4, 3, 2, 1, 1, 1, 2, 0, 1, 1, 3, 2, 1, 1, 1, 1, 1},
      {4, 2, 2, 1, 1, 0, 2, 0, 1, 1, 1, 2, 1, 1, 1, 2, 1},
      {4, 3, 0, 1, 1, 1, 2, 0, 1, 5, 1, 2, 1, 1, 1, 2, 1},
  });
}

// VGA: byte 1 is 1, or 0 for Ultra Long, whose byte 2 is 0 too.
Set Vga() {
  // The set starts as a copy of Hd1. Every profile's byte 1 becomes 1, except index 5 (Ultra
  // Long), which becomes 0 and also gets 0 in byte 2. So Hd1's row 5, {4, 2, 2, ...}, turns into
  // {4, 0, 0, ...}.
  Set set = Hd1();
  for (std::size_t i = 0; i < set.size(); ++i) set[i][1] = i == 5 ? 0 : 1;
  set[5][2] = 0;
  return set;
}

// Each profile's byte 14 goes from Hd1's 1 to 2. Each HD-2 preset therefore differs from its HD-1
// counterpart in that byte alone.
Set Hd2() {
  Set set = Hd1();
  for (Record& r : set) r[14] = 2;
  return set;
}

// Byte 16 goes from 1 to 2 on top of Hd2. HD-3 and HD-2 presets therefore differ only there.
Set Hd3() {
  Set set = Hd2();
  for (Record& r : set) r[16] = 2;
  return set;
}

// There are 22 columns (bytes 0 to 21) of nine values, one per Family B profile in the order
// Profiles() lists them. Bytes 22 to 47 stay 0xFF.
Set FamilyB() {
  return FromColumns({
      {4, 4, 4, 4, 4, 4, 4, 4, 4},  // 0
      {3, 3, 3, 3, 3, 2, 3, 3, 3},  // 1
      {0, 0, 0, 0, 2, 2, 2, 2, 0},  // 2
      {1, 0, 0, 1, 1, 1, 1, 1, 1},  // 3
      {1, 1, 1, 1, 1, 1, 1, 1, 1},  // 4
      {1, 1, 1, 1, 1, 0, 1, 1, 1},  // 5
      {2, 2, 2, 2, 2, 2, 1, 1, 2},  // 6
      {0, 0, 0, 0, 0, 0, 0, 0, 0},  // 7
      {1, 1, 1, 1, 1, 1, 1, 1, 1},  // 8
      {2, 3, 4, 1, 1, 1, 1, 1, 5},  // 9
      {1, 1, 1, 1, 3, 1, 1, 1, 1},  // 10
      {2, 2, 2, 2, 2, 2, 2, 2, 2},  // 11
      {3, 1, 3, 1, 1, 1, 3, 3, 1},  // 12
      {1, 1, 1, 1, 1, 1, 2, 2, 1},  // 13
      {2, 2, 2, 2, 2, 2, 2, 2, 2},  // 14
      {1, 2, 2, 1, 1, 2, 2, 2, 2},  // 15
      {1, 1, 1, 1, 1, 1, 1, 1, 1},  // 16
      {1, 1, 1, 1, 1, 1, 3, 2, 1},  // 17
      {1, 1, 1, 1, 1, 1, 1, 1, 1},  // 18
      {1, 1, 1, 1, 1, 1, 1, 1, 1},  // 19
      {2, 2, 2, 2, 2, 2, 2, 2, 2},  // 20
      {1, 1, 1, 2, 1, 1, 1, 1, 1},  // 21
  });
}

// There are 21 columns (bytes 0 to 20) of four values, for Motion-Trigger, Motion & Voice, Ultra
// Long and Scheduled in that order.
Set Ktv85() {
  return FromColumns({
      {4, 4, 4, 4}, {1, 1, 0, 1}, {2, 2, 0, 0}, {1, 1, 1, 1}, {1, 1, 1, 1}, {1, 1, 0, 1}, {2, 2, 2, 2},
      {0, 0, 0, 0}, {1, 1, 1, 1}, {1, 1, 1, 5}, {1, 3, 1, 1}, {2, 2, 2, 2}, {1, 1, 1, 1}, {1, 1, 1, 1},
      {1, 1, 1, 1}, {1, 1, 2, 2}, {1, 1, 1, 1}, {1, 1, 1, 1}, {1, 1, 1, 1}, {1, 1, 1, 1}, {2, 2, 2, 2},
  });
}

// What the K47 page sends: 15 bytes, then nothing set.
Set K47() {
  // Best Quality comes first and Ultra Long second. Bytes 15 onwards stay 0xFF, matching the 15
  // bytes that Compared() gives for this page.
  return FromRows({
      {4, 1, 0, 1, 1, 1, 2, 0, 1, 1, 1, 2, 1, 1, 1},
      {4, 0, 0, 1, 1, 0, 2, 0, 1, 1, 1, 2, 1, 1, 1},
  });
}

// ---------------------------------------------------------------------------
// Texts.

const char kMotionText[] =
    "Used to safeguard your home or shop. Starts\nrecording once motion is detected. Save memory\nand easy to "
    "know when events happen.";
// This text is shared by the Family A, Family B and KTV85 lists, so a change here moves all three.
const char kMotionVoiceText[] =
    "Used to safeguard your home or shop. Starts\nrecording once motion or voice is detected. Save\nmemory and "
    "easy to know when events happen.";
// This is the last profile of every family except K47. ScheduledIndex() relies on that position.
const char kScheduledText[] = "Start recording at scheduled time.";
// Profiles() picks this text when the case's hours96 is true, and k64Text otherwise.
const char k96Text[] = "Used to achieve 96 hours video storing by using\n32GB microSD.";
const char k64Text[] = "Used to achieve 64 hours video storing by using\n64GB microSD.";

// The car texts with the recorder's name at each '@'.
const char* const kLayout1[] = {
    "When @ is connected to the lighter through\nthe 5V car adapter, @ will automatically\nstart recording when "
    "car is stopped, and stop\nrecording once car is started. Together with\nvibration-triggering, this mode is "
    "best used for\nfighting against car theft.",
    "When @ is connected to the lighter through\nthe 5V car adapter, @ will automatically\nstart recording when "
    "car is started and stop\nrecording when car is stopped.",
    "When @ is connected to the lighter through\nthe 5V car adapter, @ will automatically\nstart recording when "
    "car is started and keep\nrecording even when car is stopped. Protect your\ncar anytime.",
};
// These are the same three car texts as kLayout1 with the line breaks in other places. The case's
// layout field chooses between them, and the texts test compares the exact break positions as well
// as the flowed text.
const char* const kLayout2[] = {
    "When @ is connected to the lighter through the\n5V car adapter, @ will automatically start\nrecording when "
    "car is stopped, and stop recording\nonce car is started. Together with vibration-\ntriggering, this mode is "
    "best used for fighting\nagainst car theft.",
    "When @ is connected to the lighter through the\n5V car adapter, @ will automatically start\nrecording when "
    "car is started and stop recording\nwhen car is stopped.",
    "When @ is connected to the lighter through the\n5V car adapter, @ will automatically start\nrecording when "
    "car is started and keep recording\neven when car is stopped. Protect your car\nanytime.",
};

// The text is copied character by character, with each '@' replaced by the whole name. For
// example, "When @ is" with "K48" becomes "When K48 is".
std::string Named(const char* text, const std::string& name) {
  std::string out;
  for (const char* p = text; *p != '\0'; ++p) {
    if (*p == '@') out += name;
    else out += *p;
  }
  return out;
}

// The expected texts exactly as the page stores them. Titles keep "&&", which a wx label shows as
// a single '&', and keep any trailing blank.
struct Profile {
  std::string title;
  std::string description;
};

// The family picks the profile list: 7 profiles for kA, 9 for kB, 4 for kKtv85 and 2 for kK47.
enum class Family { kA, kB, kKtv85, kK47 };

// Any layout other than 1 picks kLayout2. This includes the 0 of the KTV85 and K47 rows, whose
// lists hold no car texts. hours96 chooses the Ultra Long description for every family.
std::vector<Profile> Profiles(Family family, int layout, const std::string& name, bool hours96) {
  const char* const* car = layout == 1 ? kLayout1 : kLayout2;
  const std::string ultra = hours96 ? k96Text : k64Text;
  switch (family) {
    case Family::kA:
      return {{"Car Security", Named(car[0], name)},
              {"Driving\nRecording", Named(car[1], name)},
              {"Driving Recording\n&& Car Security", Named(car[2], name)},
              {"Motion-Trigger\nSecurity", kMotionText},
              {"Motion-Trigger\n&& Voice-Trigger\nSecurity", kMotionVoiceText},
              {"Ultra Long\nRecording", ultra},
              {"Scheduled\nRecording ", kScheduledText}};
    case Family::kB:
      return {{"Car Security", Named(car[0], name)},
              {"Driving\nRecording", Named(car[1], name)},
              {"Driving Recording\n&& Car Security", Named(car[2], name)},
              {"Body Heat\nTrigger",
               "Used to safeguard your home or shop. Starts\nrecording once body heat is detected. Save "
               "memory\nand easy to know when events happen. Standby for\n6 months."},
              {"Motion-Trigger\n&& Voice-Trigger\nSecurity", kMotionVoiceText},
              {"Ultra Long\nRecording", ultra},
              {"External\nTrigger In(NC)", "For connecting with external devices,\ne.g. sensor, detector, NC type"},
              {"External\nTrigger In(NO)", "For connecting with external devices,\ne.g. sensor, detector, NO type"},
              {"Scheduled\nRecording ", kScheduledText}};
    case Family::kKtv85:
      return {{"Motion-Trigger\nSecurity", kMotionText},
              {"Motion-Trigger\n&& Voice-Trigger\nSecurity", kMotionVoiceText},
              {"Ultra Long\nRecording", ultra},
              {"Scheduled\nRecording ", kScheduledText}};
    case Family::kK47:
      return {{"Best Quality",
               "Provide the best quality recording from the DVR,\nhowever, it consumes more card space."},
              {"Ultra Long\nRecording", ultra}};
  }
  // This is reached only by a value outside the enum, and gives an empty list.
  return {};
}

// Names the preset table a page sends. Several pages share one table, as kProfilesPages shows.
enum class SetName { kVga, kHd1, kHd2, kHd3, kB, kKtv85, kK47 };

// Each call builds a fresh Set by value, so callers may change the result freely.
Set SetOf(SetName name) {
  switch (name) {
    case SetName::kVga: return Vga();
    case SetName::kHd1: return Hd1();
    case SetName::kHd2: return Hd2();
    case SetName::kHd3: return Hd3();
    case SetName::kB: return FamilyB();
    case SetName::kKtv85: return Ktv85();
    case SetName::kK47: return K47();
  }
  return {};
}

// One row per Profiles page.
struct ProfilesPageCase {
  // The page id handed to PageManager::CreatePage, also used as the trace label.
  std::uint16_t id;
  // The exact dynamic class the factory for id must produce. It is compared with typeid, so a
  // subclass does not pass.
  const std::type_info& type;
  Family family;
  int layout;  // of the car texts
  const char* name;  // in the car texts
  // Selects k96Text rather than k64Text for Ultra Long.
  bool hours96;
  // The preset table the page's profiles must collect, in profile order.
  SetName set;
  // The width the 465-pixel separators are centred in. 490 puts them at x = 12, and 510 (MV-6730)
  // at x = 22.
  int rowWidth;
};

// Tests reach rows by position: index 0 must stay K47 and index 4 must stay K53.
const ProfilesPageCase kProfilesPages[] = {
    {kPageProfilesK47, typeid(app_pageProfilesK47), Family::kK47, 0, "", true, SetName::kK47, 490},
    {kPageProfilesK48, typeid(app_pageProfilesK48), Family::kA, 2, "K48", true, SetName::kVga, 490},
    {kPageProfilesKTV85, typeid(app_pageProfilesKTV85), Family::kKtv85, 0, "", true, SetName::kKtv85, 490},
    {kPageProfilesMV6730, typeid(app_pageProfilesMV6730), Family::kA, 1, "MV-6730", true, SetName::kVga, 510},
    {kPageProfilesK53, typeid(app_pageProfilesK53), Family::kA, 2, "K53", false, SetName::kHd1, 490},
    {kPageProfilesK48GEN, typeid(app_pageProfilesK48GEN), Family::kA, 2, "DVR", true, SetName::kVga, 490},
    {kPageProfilesMV6915, typeid(app_pageProfilesMV6915), Family::kA, 1, "MV-6915", false, SetName::kHd1, 490},
    {kPageProfilesKTV86, typeid(app_pageProfilesKTV86), Family::kB, 2, "KTV86", false, SetName::kB, 490},
    {kPageProfilesK54, typeid(app_pageProfilesK54), Family::kA, 2, "K54", false, SetName::kHd2, 490},
    {kPageProfilesLR2953, typeid(app_pageProfilesLR2953), Family::kA, 1, "LR2953", false, SetName::kHd2, 490},
    {kPageProfilesK54GEN, typeid(app_pageProfilesK54GEN), Family::kA, 2, "DVR", false, SetName::kHd2, 490},
    {kPageProfilesWEF580, typeid(app_pageProfilesWEF580), Family::kA, 2, "DVR", false, SetName::kHd3, 490},
    {kPageProfilesSPYK53, typeid(app_pageProfilesSPYK53), Family::kA, 2, "DVR", false, SetName::kHd1, 490},
    {kPageProfilesSPYK54, typeid(app_pageProfilesSPYK54), Family::kA, 2, "DVR", false, SetName::kHd2, 490},
    {kPageProfilesLR2978, typeid(app_pageProfilesLR2978), Family::kB, 2, "DVR", false, SetName::kB, 490},
    {kPageProfilesWEF581, typeid(app_pageProfilesWEF581), Family::kB, 2, "DVR", false, SetName::kB, 490},
    {kPageProfilesDELVOR38C, typeid(app_pageProfilesDELVOR38C), Family::kB, 2, "DVR", false, SetName::kB, 490},
};

// Builds the expected profile list for one row of kProfilesPages from that row's fields.
std::vector<Profile> ProfilesOf(const ProfilesPageCase& c) { return Profiles(c.family, c.layout, c.name, c.hours96); }
// Index of the scheduled profile, or -1.
int ScheduledIndex(const ProfilesPageCase& c) { return c.family == Family::kK47 ? -1 : static_cast<int>(ProfilesOf(c).size()) - 1; }
// Bytes the page compares: all 48, or 15 on the K47 page.
std::size_t Compared(const ProfilesPageCase& c) { return c.family == Family::kK47 ? 15 : kSettingsRecordSize; }

// ---------------------------------------------------------------------------

class ProfilesPagesTest : public ::testing::Test {
 protected:
  // The frame records the id of each radio event it sees, so tests can tell a click from a load.
  // The manager gets the locale and mode by address, and these members are declared before
  // manager_ so they outlive it. Every record the manager hands to its send callback is appended
  // to sent_.
  void SetUp() override {
    frame_ = new wxFrame(nullptr, wxID_ANY, "profiles", wxDefaultPosition, wxSize(600, 500));
    frame_->Bind(wxEVT_RADIOBUTTON, [this](wxCommandEvent& e) { radioEvents_.push_back(e.GetId()); });
    manager_ = std::make_unique<PageManager>(LocaleField{&locale_, &settingsMode_}, frame_, nullptr, nullptr,
                                             nullptr, nullptr, nullptr,
                                             [this](const SettingsRecord& r) { sent_.push_back(r); });
  }

  // Pages go before the manager that made them, and the manager before the frame. Yield lets wx
  // finish the frame's delayed destruction before the next test.
  void TearDown() override {
    pages_.clear();
    manager_.reset();
    frame_->Destroy();
    gui_test::Yield();
  }

  // The page is kept in pages_, so it lives until TearDown. A factory that makes something other
  // than a profiles page gives nullptr here, which the EXPECT reports.
  app_pageProfilesList* Page(const ProfilesPageCase& c) {
    pages_.emplace_back(manager_->CreatePage(c.id));
    auto* page = dynamic_cast<app_pageProfilesList*>(pages_.back().get());
    EXPECT_NE(page, nullptr);
    return page;
  }

  // The record is pre-filled with zeros rather than 0xFF. Any byte the page fails to write then
  // shows as 0 and breaks a comparison with a preset or with Blank.
  static Record Collect(app_pageProfilesList* page) {
    SettingsRecord r;
    r.fill(0);  // the page must set every byte
    page->CollectSettings(r);
    return r;
  }

  // Copies the array into a SettingsRecord and passes it to the page's LoadSettings.
  static void Load(app_pageProfilesList* page, const Record& r) { page->LoadSettings(SettingsRecord(r)); }

  wxFrame* frame_ = nullptr;
  // Stays null; only its address reaches the manager.
  wxLocale* locale_ = nullptr;
  // The manager reads this mode through the pointer given in SetUp.
  std::int32_t settingsMode_ = kSettingsModeExpress;
  std::unique_ptr<PageManager> manager_;
  // Owns every page made by Page(), keeping the raw pointers the tests hold valid.
  std::vector<std::unique_ptr<layout_Page>> pages_;
  // Records that Sync handed to the manager's send callback, in order.
  std::vector<SettingsRecord> sent_;
  // Ids of radio events seen by the frame. Loads must leave it empty, and a click must add
  // ID_SETTING_CHOICE.
  std::vector<int> radioEvents_;
};

// A freshly made page is expected to be hidden, disabled and disconnected, with the right number
// of profiles, none checked. Collecting from it must give all 0xFF.
TEST_F(ProfilesPagesTest, EveryFactoryMakesItsOwnClassHiddenDisabledWithNothingChecked) {
  for (const ProfilesPageCase& c : kProfilesPages) {
    SCOPED_TRACE(c.id);
    app_pageProfilesList* page = Page(c);
    ASSERT_NE(page, nullptr);
    EXPECT_TRUE(typeid(*page) == c.type) << typeid(*page).name();
    EXPECT_EQ(manager_->factories.at(c.id).kind, kPageKindProfiles);
    EXPECT_FALSE(page->GetPanel()->IsShown());
    EXPECT_FALSE(page->GetPanel()->IsThisEnabled());
    EXPECT_EQ(page->GetState(), kPageDisconnected);
    ASSERT_EQ(page->GetItemCount(), ProfilesOf(c).size());
    EXPECT_EQ(page->GetCheckedIndex(), -1);
    EXPECT_EQ(Collect(page), Blank());
  }
  // Seventeen distinct classes.
  for (std::size_t i = 0; i < std::size(kProfilesPages); ++i)
    for (std::size_t j = i + 1; j < std::size(kProfilesPages); ++j) EXPECT_FALSE(kProfilesPages[i].type == kProfilesPages[j].type);
}

// A text with its line breaks as blanks (a break after a hyphen as nothing).
std::string Flowed(wxString text) {
  // "-\n" is replaced first, so "vibration-\ntriggering" joins as "vibration-triggering". In the
  // other order it would become "vibration- triggering".
  text.Replace("-\n", "-");
  text.Replace("\n", " ");
  return Utf8(text);
}

// The title is expected in bold at one point above the default GUI font. The description is
// expected in wxNORMAL_FONT.
TEST_F(ProfilesPagesTest, TitlesAndDescriptionsAreEachPagesOwnTexts) {
  const wxFont gui = wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT);
  for (const ProfilesPageCase& c : kProfilesPages) {
    SCOPED_TRACE(c.id);
    app_pageProfilesList* page = Page(c);
    const std::vector<Profile> expected = ProfilesOf(c);
    ASSERT_EQ(page->GetItemCount(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
      SCOPED_TRACE(i);
      const ProfileItem* item = page->GetItem(i);
      EXPECT_EQ(Utf8(item->GetTitle()), expected[i].title);
      EXPECT_EQ(Utf8(item->GetDescription()), expected[i].description);
      // Shown as given, or flowed onto other lines where it would not fit.
      EXPECT_EQ(Flowed(item->GetTitleText()->GetLabel()), Flowed(wxString::FromUTF8(expected[i].title)));
      EXPECT_EQ(Flowed(item->GetDescriptionText()->GetLabel()),
                Flowed(wxString::FromUTF8(expected[i].description)));
      EXPECT_EQ(item->GetTitleFont().GetWeight(), wxFONTWEIGHT_BOLD);
      EXPECT_EQ(item->GetTitleFont().GetPointSize(), gui.GetPointSize() + 1);
      EXPECT_EQ(item->GetTitleText()->GetFont().GetWeight(), wxFONTWEIGHT_BOLD);
      EXPECT_EQ(item->GetDescriptionFont(), *wxNORMAL_FONT);
    }
  }
}

// Each profile is checked in turn without reloading. Each check must move GetCheckedIndex and
// change the collected record to exactly that profile's preset. The preset's length must be 15 on
// K47 and the full record size elsewhere.
TEST_F(ProfilesPagesTest, CheckingAProfileCollectsExactlyItsPreset) {
  for (const ProfilesPageCase& c : kProfilesPages) {
    SCOPED_TRACE(c.id);
    app_pageProfilesList* page = Page(c);
    const Set expected = SetOf(c.set);
    ASSERT_EQ(page->GetItemCount(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
      SCOPED_TRACE(i);
      page->GetItem(i)->Check();
      EXPECT_EQ(page->GetCheckedIndex(), static_cast<int>(i));
      EXPECT_EQ(Hex(Collect(page)), Hex(expected[i]));
      EXPECT_EQ(page->GetItem(i)->GetPreset().length, Compared(c));
    }
  }
}

// All pages are created first, so each page's first preset can be compared against every other
// page's while all are alive. The bytes fields must be equal exactly when two rows name the same
// SetName.
TEST_F(ProfilesPagesTest, PresetsOfOnePageArePairwiseDifferentAndEqualSetsAreOneTable) {
  std::vector<app_pageProfilesList*> pages;
  for (const ProfilesPageCase& c : kProfilesPages) pages.push_back(Page(c));
  for (std::size_t p = 0; p < pages.size(); ++p) {
    SCOPED_TRACE(kProfilesPages[p].id);
    const Set expected = SetOf(kProfilesPages[p].set);
    for (std::size_t i = 0; i < expected.size(); ++i)
      for (std::size_t j = i + 1; j < expected.size(); ++j) EXPECT_NE(expected[i], expected[j]) << i << " " << j;
    // Pages of one set point at the same presets; other sets share none.
    for (std::size_t q = 0; q < pages.size(); ++q) {
      const bool same = kProfilesPages[p].set == kProfilesPages[q].set;
      EXPECT_EQ(same, pages[p]->GetItem(0)->GetPreset().bytes == pages[q]->GetItem(0)->GetPreset().bytes)
          << kProfilesPages[q].id;
    }
  }
  // No VGA preset is an HD one; HD-1 and HD-2 differ in byte 14, HD-2 and
  // HD-3 in byte 16.
  for (const Record& vga : Vga())
    for (SetName hd : {SetName::kHd1, SetName::kHd2, SetName::kHd3})
      for (const Record& r : SetOf(hd)) EXPECT_NE(vga, r);
}

// Loading each preset in turn must check only that profile. On pages with a link, it must enable
// the link, blue, only for the scheduled index, and grey it otherwise. After all loads,
// radioEvents_ must still be empty, because loading raises no change events.
TEST_F(ProfilesPagesTest, LoadingAPresetChecksExactlyThatProfileAndSetsTheLink) {
  for (const ProfilesPageCase& c : kProfilesPages) {
    SCOPED_TRACE(c.id);
    app_pageProfilesList* page = Page(c);
    const Set expected = SetOf(c.set);
    for (std::size_t k = 0; k < expected.size(); ++k) {
      SCOPED_TRACE(k);
      Load(page, expected[k]);
      EXPECT_EQ(page->GetCheckedIndex(), static_cast<int>(k));
      for (std::size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(page->GetItem(i)->IsChecked(), i == k);
      if (wxGenericHyperlinkCtrl* link = page->GetScheduleLink()) {
        const bool scheduled = static_cast<int>(k) == ScheduledIndex(c);
        EXPECT_EQ(link->IsThisEnabled(), scheduled);
        EXPECT_EQ(link->GetNormalColour(), scheduled ? *wxBLUE : *wxLIGHT_GREY);
        EXPECT_EQ(link->GetVisitedColour(), scheduled ? *wxBLUE : *wxLIGHT_GREY);
      }
      // What it checked is what a sync sends.
      EXPECT_EQ(Hex(Collect(page)), Hex(expected[k]));
    }
  }
  EXPECT_TRUE(radioEvents_.empty()) << "loading raised change events";
}

// How a record that matches no preset is made from one that does.
struct Mismatch {
  const char* what;
  // Changes the record in place. Most entries toggle between two values, so the byte changes
  // whatever the preset held; byte 9, for example, goes 1 to 3 and anything else to 1.
  void (*spoil)(Record&);
  bool k47Matches;  // the K47 page compares bytes 0 to 14 only
};

// The bytes set here hold another value in every table: byte 0 is 4 throughout, byte 16 is never
// 3, and bytes 22 and 47 are 0xFF everywhere. k47Matches is true exactly for the changes at byte
// 15 or later.
const Mismatch kMismatches[] = {
    {"byte 0 off", [](Record& r) { r[0] = 2; }, false},
    {"byte 9 off", [](Record& r) { r[9] = r[9] == 1 ? 3 : 1; }, false},
    {"byte 14 of the other models", [](Record& r) { r[14] = r[14] == 1 ? 2 : 1; }, false},
    {"byte 16 off", [](Record& r) { r[16] = 3; }, true},
    {"byte 17 set", [](Record& r) { r[17] = r[17] == 1 ? 2 : 1; }, true},
    {"byte 21 set", [](Record& r) { r[21] = r[21] == 2 ? 1 : 2; }, true},
    {"byte 22 set", [](Record& r) { r[22] = 0; }, true},
    {"byte 47 set", [](Record& r) { r[47] = 1; }, true},
    {"all not set", [](Record& r) { r = Blank(); }, false},
};

// For every preset and every mismatch, a neighbouring preset is loaded first; (k + 1) % size
// wraps, so on K47 preset 1 is preceded by preset 0. The spoilt load must then clear that check
// and grey the link.
TEST_F(ProfilesPagesTest, ARecordOffInOneComparedByteChecksNothing) {
  for (const ProfilesPageCase& c : kProfilesPages) {
    SCOPED_TRACE(c.id);
    app_pageProfilesList* page = Page(c);
    const Set expected = SetOf(c.set);
    for (std::size_t k = 0; k < expected.size(); ++k) {
      for (const Mismatch& m : kMismatches) {
        SCOPED_TRACE(testing::Message() << "preset " << k << ", " << m.what);
        Record spoilt = expected[k];
        m.spoil(spoilt);
        // Start from a checked profile: loading must clear it.
        Load(page, expected[(k + 1) % expected.size()]);
        Load(page, spoilt);
        // Only K47 with a change beyond its 15 bytes still matches. It then checks preset k and
        // collects its stored preset, not the spoilt record.
        const bool matches = c.family == Family::kK47 && m.k47Matches;
        EXPECT_EQ(page->GetCheckedIndex(), matches ? static_cast<int>(k) : -1);
        if (wxGenericHyperlinkCtrl* link = page->GetScheduleLink()) {
          EXPECT_FALSE(link->IsThisEnabled());
          EXPECT_EQ(link->GetNormalColour(), *wxLIGHT_GREY);
        }
        EXPECT_EQ(Hex(Collect(page)), Hex(matches ? expected[k] : Blank()));
      }
    }
  }
}

// Only the first 15 bytes decide what the K47 page checks, and only those are written on collect.
TEST_F(ProfilesPagesTest, K47ComparesAndSendsItsFifteenBytes) {
  app_pageProfilesList* page = Page(kProfilesPages[0]);
  ASSERT_EQ(page->GetSpec().pageId, kPageProfilesK47);
  // Best Quality whatever bytes 15 to 47 hold.
  Record r = Blank();
  const std::uint8_t best[] = {4, 1, 0, 1, 1, 1, 2, 0, 1, 1, 1, 2, 1, 1, 1};
  for (std::size_t i = 0; i < 15; ++i) r[i] = best[i];
  // Bytes 15 to 47 are filled with i * 7, truncated to a byte (47 * 7 = 329 gives 73). The load
  // must check Best Quality anyway.
  for (std::size_t i = 15; i < r.size(); ++i) r[i] = static_cast<std::uint8_t>(i * 7);
  Load(page, r);
  EXPECT_EQ(page->GetCheckedIndex(), 0);
  // Ultra Long sends its 15 bytes and 33 bytes not set.
  page->GetItem(1)->Check();
  Record sent = Collect(page);
  const std::uint8_t ultra[] = {4, 0, 0, 1, 1, 0, 2, 0, 1, 1, 1, 2, 1, 1, 1};
  for (std::size_t i = 0; i < 15; ++i) EXPECT_EQ(sent[i], ultra[i]) << i;
  for (std::size_t i = 15; i < sent.size(); ++i) EXPECT_EQ(sent[i], 0xFF) << i;
  // No link and nothing that depends on the choice.
  EXPECT_EQ(page->GetScheduleLink(), nullptr);
  EXPECT_EQ(page->GetPanel()->FindWindow(ID_SCHEDULE_LINK), nullptr);
  // K47 has no link, so UpdateDependents must leave the checked profile as it was.
  page->UpdateDependents();
  EXPECT_EQ(page->GetCheckedIndex(), 1);
}

// On a connected page with nothing checked, Sync must send one blank record. After Scheduled
// Recording (index 6 on K53) is checked, it must send Hd1()[6], whose kSettingAutoOnOff byte
// equals kAutoOnOffScheduled.
TEST_F(ProfilesPagesTest, SyncHandsTheCheckedPresetOrANothingSetRecordOn) {
  app_pageProfilesList* page = Page(kProfilesPages[4]);  // K53
  page->SetState(kPageConnected);
  page->Sync();
  ASSERT_EQ(sent_.size(), 1u);
  EXPECT_TRUE(sent_[0].IsBlank());
  page->GetItem(6)->Check();
  page->Sync();
  ASSERT_EQ(sent_.size(), 2u);
  EXPECT_EQ(Hex(sent_[1]), Hex(Hd1()[6]));
  EXPECT_EQ(sent_[1][kSettingAutoOnOff], kAutoOnOffScheduled);
  // Not while disconnected.
  page->SetState(kPageDisconnected);
  // A disconnected page must not call the send callback at all.
  page->Sync();
  EXPECT_EQ(sent_.size(), 2u);
}

// Only pages with a scheduled profile are covered; K47's ScheduledIndex of -1 skips it. The link
// must sit on the scheduled row as its extra window and start disabled and grey. Check() alone is
// not expected to change it; UpdateDependents does.
TEST_F(ProfilesPagesTest, TheEditLinkFollowsTheScheduledProfile) {
  for (const ProfilesPageCase& c : kProfilesPages) {
    if (ScheduledIndex(c) < 0) continue;
    SCOPED_TRACE(c.id);
    app_pageProfilesList* page = Page(c);
    wxGenericHyperlinkCtrl* link = page->GetScheduleLink();
    ASSERT_NE(link, nullptr);
    EXPECT_EQ(link->GetId(), ID_SCHEDULE_LINK);
    EXPECT_EQ(link->GetName(), "hyperlink");
    EXPECT_EQ(link->GetLabel(), "Edit...");
    EXPECT_EQ(link->GetParent(), page->GetPanel());
    EXPECT_EQ(link->GetBackgroundColour(), *wxWHITE);
    EXPECT_FALSE(link->GetVisited());
    EXPECT_FALSE(link->IsThisEnabled());
    EXPECT_EQ(link->GetNormalColour(), *wxLIGHT_GREY);
    EXPECT_EQ(link->GetVisitedColour(), *wxLIGHT_GREY);
    const std::size_t scheduled = static_cast<std::size_t>(ScheduledIndex(c));
    EXPECT_EQ(page->GetItem(scheduled)->GetExtraWindow(), link);
    // As the main window does after a click on a profile.
    page->GetItem(scheduled)->Check();
    page->UpdateDependents();
    EXPECT_TRUE(link->IsThisEnabled());
    // Literal RGB values pin the exact enabled and disabled colours.
    EXPECT_EQ(link->GetNormalColour(), wxColour(0, 0, 255));
    EXPECT_EQ(link->GetVisitedColour(), wxColour(0, 0, 255));
    page->GetItem(0)->Check();
    page->UpdateDependents();
    EXPECT_FALSE(link->IsThisEnabled());
    EXPECT_EQ(link->GetNormalColour(), wxColour(192, 192, 192));
    EXPECT_EQ(link->GetVisitedColour(), wxColour(192, 192, 192));
  }
}

// Row i starts at 124 * i. Each control is centred in its row, so for row 2 a 20-pixel-high radio
// sits at 248 + (124 - 20) / 2 = 300. The radio is at x 40 with the title right after it, the
// description is at x 190, and any extra window comes right after the description.
TEST_F(ProfilesPagesTest, RowsArePlacedIn124PixelRowsWithSeparatorsBetween) {
  for (const ProfilesPageCase& c : kProfilesPages) {
    SCOPED_TRACE(c.id);
    app_pageProfilesList* page = Page(c);
    const std::size_t count = page->GetItemCount();
    for (std::size_t i = 0; i < count; ++i) {
      SCOPED_TRACE(i);
      const ProfileItem* item = page->GetItem(i);
      const int top = 124 * static_cast<int>(i);
      const wxRect radio = item->GetRadio()->GetRect();
      const wxRect title = item->GetTitleText()->GetRect();
      const wxRect description = item->GetDescriptionText()->GetRect();
      EXPECT_EQ(item->GetRadio()->GetId(), ID_SETTING_CHOICE);
      EXPECT_EQ(item->GetRadio()->GetName(), "radioButton");
      EXPECT_EQ(item->GetRadio()->GetLabel(), "");
      EXPECT_FALSE(item->GetRadio()->HasFlag(wxRB_GROUP));
      EXPECT_EQ(radio.GetPosition(), wxPoint(40, top + (124 - radio.height) / 2));
      EXPECT_EQ(title.GetPosition(), wxPoint(40 + radio.width, top + (124 - title.height) / 2));
      EXPECT_EQ(description.GetPosition(), wxPoint(190, top + (124 - description.height) / 2));
      // Multi-line texts are centred like one-line ones, and fit the row;
      // the bold title is sized for its own font, so no line is clipped.
      int linesHeight = 0;
      // Each title line is measured in the title's own bold font, and the label must be wide and
      // tall enough for all of them.
      for (const wxString& line : wxSplit(item->GetTitleText()->GetLabelText(), '\n', '\0')) {
        int w = 0, h = 0;
        item->GetTitleText()->GetTextExtent(line, &w, &h, nullptr, nullptr, &item->GetTitleFont());
        EXPECT_GE(title.width, w) << Utf8(line);
        linesHeight += h;
      }
      EXPECT_GE(title.height, linesHeight);
      EXPECT_LE(description.height, 124);
      if (wxWindow* extra = item->GetExtraWindow()) {
        EXPECT_EQ(extra->GetPosition(),
                  wxPoint(description.x + description.width, top + (124 - extra->GetSize().y) / 2));
      }
      wxStaticBitmap* separator = item->GetSeparator();
      ASSERT_NE(separator, nullptr);
      EXPECT_EQ(separator->GetName(), "staticBitmap");
      // Each separator is one pixel high, 465 wide, centred in rowWidth, and lies on the row's
      // bottom edge.
      EXPECT_EQ(separator->GetRect(), wxRect((c.rowWidth - 465) / 2, top + 124, 465, 1));
      EXPECT_EQ(separator->IsShown(), i + 1 < count) << "only the last separator is hidden";
    }
    // The content ends at the last row's bottom; one scroll step per row.
    const int content = 124 * static_cast<int>(count);
    layout_ScolledPanel* panel = page->GetPanel();
    EXPECT_EQ(panel->GetStep(), 124);
    EXPECT_EQ(panel->GetStepTable(), nullptr);
    // 372 pixels, three rows, are visible; lastRow is the remainder in rows, rounded up. For 7
    // rows: content 868, (868 - 372 + 123) / 124 = 4, virtual height 372 + 496 = 868. For 2 rows:
    // 248 ≤ 372, so 0 and 372.
    const int lastRow = content > 372 ? (content - 372 + 123) / 124 : 0;
    EXPECT_EQ(panel->GetLastRow(), lastRow);
    EXPECT_EQ(panel->GetVirtualHeight(), 372 + 124 * lastRow);
  }
}

// The expected row count and scroll limits of one page, written out by hand.
struct ScrollCase {
  std::uint16_t id;
  int rows;
  int lastRow;
  int virtualHeight;
};

TEST_F(ProfilesPagesTest, ContentHeightsAndScrollSteps) {
  // These values repeat the lastRow formula of the previous test for 7, 9, 4 and 2 rows.
  const ScrollCase cases[] = {
      {kPageProfilesK53, 7, 4, 868},       // family A: 868 px in 4 steps
      {kPageProfilesMV6730, 7, 4, 868},
      {kPageProfilesKTV86, 9, 6, 1116},    // family B
      {kPageProfilesKTV85, 4, 1, 496},
      {kPageProfilesK47, 2, 0, 372},       // 248 px: does not scroll
  };
  for (const ScrollCase& s : cases) {
    SCOPED_TRACE(s.id);
    const ProfilesPageCase* c = nullptr;
    // Looks the page up by id, so the case list does not depend on kProfilesPages' order.
    for (const ProfilesPageCase& p : kProfilesPages)
      if (p.id == s.id) c = &p;
    ASSERT_NE(c, nullptr);
    app_pageProfilesList* page = Page(*c);
    EXPECT_EQ(page->GetItemCount(), static_cast<std::size_t>(s.rows));
    // The last separator's y, 124 * rows, is where the content ends.
    EXPECT_EQ(page->GetItem(page->GetItemCount() - 1)->GetSeparatorY(), 124 * s.rows);
    layout_ScolledPanel* panel = page->GetPanel();
    EXPECT_EQ(panel->GetLastRow(), s.lastRow);
    EXPECT_EQ(panel->GetVirtualHeight(), s.virtualHeight);
    // Down one row per step to the last row, and no further.
    for (int step = 1; step <= s.lastRow + 2; ++step) {
      panel->StepDown();
      EXPECT_EQ(panel->GetCurrentRow(), std::min(step, s.lastRow));
    }
    // Losing the recorder shows the top again.
    page->SetState(kPageDisconnected);
    EXPECT_EQ(panel->GetCurrentRow(), 0);
  }
}

// The panel is sized, the frame shown, and the page connected and activated, so real mouse input
// can reach a radio. Each click must raise a radio event with ID_SETTING_CHOICE and check that
// profile. Clicking 2 then 0 shows that a new click moves the check.
TEST_F(ProfilesPagesTest, AClickChecksOneProfileAndReachesTheWindowAsASettingChoice) {
  app_pageProfilesList* page = Page(kProfilesPages[4]);  // K53
  page->GetPanel()->SetSize(kPagePanelWidth, kPagePanelVisibleHeight);
  frame_->Show();
  page->SetState(kPageConnected);
  page->Activate();
  gui_test::Yield();
  ASSERT_TRUE(page->GetPanel()->IsEnabled());

  wxUIActionSimulator sim;
  for (std::size_t target : {2u, 0u}) {
    SCOPED_TRACE(target);
    radioEvents_.clear();
    wxRadioButton* radio = page->GetItem(target)->GetRadio();
    const wxRect rect = radio->GetScreenRect();
    // The pointer is moved first and events yielded, so the click lands on the radio's centre.
    sim.MouseMove(rect.x + rect.width / 2, rect.y + rect.height / 2);
    gui_test::Yield();
    sim.MouseClick();
    ASSERT_TRUE(gui_test::WaitFor([&] { return !radioEvents_.empty(); }));
    EXPECT_EQ(radioEvents_.front(), ID_SETTING_CHOICE);
    EXPECT_EQ(page->GetCheckedIndex(), static_cast<int>(target));
  }
  // Leave the pointer where no later test's window hovers.
  sim.MouseMove(wxGetDisplaySize().x - 1, wxGetDisplaySize().y - 1);
  gui_test::Yield();
}

// Pictures of two pages as shown, for a look by eye: set
// BRELVO_SCREENSHOT_DIR to the folder that gets them.
TEST_F(ProfilesPagesTest, ScreenshotsOfTheK53AndKtv86Pages) {
  // Skipped unless the variable names a folder. The PNG handler is added only if none is
  // registered yet.
  const char* dir = std::getenv("BRELVO_SCREENSHOT_DIR");
  if (dir == nullptr) GTEST_SKIP() << "BRELVO_SCREENSHOT_DIR not set";
  if (wxImage::FindHandler(wxBITMAP_TYPE_PNG) == nullptr) wxImage::AddHandler(new wxPNGHandler);
  // Pages are built before their window is shown, as in the program.
  std::vector<std::pair<const ProfilesPageCase*, app_pageProfilesList*>> shots;
  // Both pages are created before the frame is shown.
  for (const ProfilesPageCase& c : kProfilesPages)
    if (c.id == kPageProfilesK53 || c.id == kPageProfilesKTV86) shots.emplace_back(&c, Page(c));
  frame_->SetClientSize(kPagePanelWidth, kPagePanelVisibleHeight);
  frame_->Move(0, 0);
  frame_->Show();
  for (const auto& [c, page] : shots) {
    layout_ScolledPanel* panel = page->GetPanel();
    panel->SetSize(0, 0, kPagePanelWidth, kPagePanelVisibleHeight);
    page->SetState(kPageConnected);
    // back() is the scheduled profile on both pages, so each shot shows the link enabled.
    Load(page, SetOf(c->set).back());  // the scheduled profile, link enabled
    page->Activate();
    // Shots are taken every three rows, one visible screenful apart: rows 0 and 3 on K53 (lastRow
    // 4), and 0, 3 and 6 on KTV86 (lastRow 6).
    for (int row = 0; row <= panel->GetLastRow(); row += 3) {
      while (panel->GetCurrentRow() < row) panel->StepDown();
      panel->ScrollToCurrentRow();
      // Let the toolkit finish drawing (radio buttons animate their check).
      gui_test::WaitFor([] { return false; }, 800);
      wxBitmap shot(kPagePanelWidth, kPagePanelVisibleHeight);
      {
        // The DCs are scoped so they are released before the bitmap is saved.
        wxClientDC screen(panel);
        wxMemoryDC memory(shot);
        memory.Blit(0, 0, kPagePanelWidth, kPagePanelVisibleHeight, &screen, 0, 0);
      }
      const std::string path =
          std::string(dir) + "/profiles_" + std::to_string(c->id) + "_row" + std::to_string(row) + ".png";
      EXPECT_TRUE(shot.SaveFile(path, wxBITMAP_TYPE_PNG)) << path;
    }
    // Deactivated before the next page is shown in the same frame.
    page->Deactivate();
  }
}

}  // namespace
