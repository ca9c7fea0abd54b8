// The per-model Settings pages ("Custom Mode"): rows, captions, labels, codes
// and defaults in screen order, the record each page collects, loading
// records with codes a row lacks, fixed bytes, the dependent controls, the
// "Edit..." link, the K47 note, content heights and the scroll-step table.
#include <gtest/gtest.h>

#include <algorithm>
#include <wx/dcclient.h>
#include <wx/dcmemory.h>
#include <wx/frame.h>
#include <wx/hyperlink.h>
#include <wx/image.h>
#include <wx/intl.h>
#include <wx/settings.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <set>
#include <string>
#include <typeinfo>
#include <vector>

#include "device/settings_record.h"
#include "pages/page_manager.h"
#include "pages/settings/settings_pages.h"
#include "tests/gui/gui_test_util.h"
#include "widgets/control_ids.h"
#include "widgets/layout_ScolledPanel.h"

namespace {

using gui_test::Hex;
using gui_test::Utf8;

// ---------------------------------------------------------------------------
// What the pages must show: one text per row, "caption|label=code|...", the
// default choice marked with '*', and the byte the row writes.

struct ExpectedRow {
  // The expected text of one row as Dump builds it: the caption, then one "|label=code" per choice
  // in screen order, with a '*' after the default's code. Line breaks, doubled ampersands and
  // trailing blanks in labels must match exactly.
  const char* dump;
  // The index in SettingsRecord where CollectSettings writes this row's selected code.
  // EveryRowWritesItsOwnByte checks that selecting a choice changes only this index.
  std::size_t byte;
};
using ExpectedRows = std::vector<ExpectedRow>;

// Row texts shared by several pages. Variants that differ only in their default or in one choice
// get their own constant; kResHdLow and kResHdHigh differ only in where the '*' sits.
const char kVideo[] = "Video Quality|High=4*|Medium=2|Low=1";
const char kResVga[] = "Resolution|640 x 480=1|320 x 240=0*";
const char kResHdLow[] = "Resolution|1280 x 720=3|640 x 360=2*";
const char kResHdHigh[] = "Resolution|1280 x 720=3*|640 x 360=2";
const char kFrameHigh[] = "Frame Rate|High=1*|Low=0";
const char kFrameLow[] = "Frame Rate|High=1|Low=0*";
// A "\n" in a caption is the break the page is given. The caption test compares both sides through
// FlowedCaption, so a break added for width does not matter.
const char kLightVga[] = "Indoor Lighting\nCondition|50Hz=1*|60Hz=2";
const char kLightHd[] = "Indoor Lighting\nCondition|50Hz=1*|60Hz=2|Outdoor=3";
const char kLightHd60[] = "Indoor Lighting\nCondition|50Hz=1|60Hz=2*|Outdoor=3";
const char kDayNight[] = "Day/Night Mode|Day mode=0*|Night mode=1|Auto switching=2";
const char kOrientation[] = "Orientation|Normal=1*|Up-side-down=2";
const char kOrientationFlip[] = "Orientation|Normal=1*|Vertical Flip=2";
const char kTimestamp[] = "Timestamp|Enable=1*|Disable=0";
const char kCircular[] = "Circular\nRecording|Enable=1*|Disable=0";
const char kSplitVga[] = "Split File Time\n(min)|10=1|15=2*|30=4";
const char kSplitHd15[] = "Split File Time\n(min)|10=1|15=2*|20=3";
const char kSplitHd10[] = "Split File Time\n(min)|10=1*|15=2|20=3";
const char kMic[] = "Mic|Enable=2*|Disable=1";
const char kLed[] = "LED On/Off|On=2*|Off=1";
const char kPir[] = "PIR-Trigger|Enable=2|Disable=1*";
// "High " and "Low " keep their trailing blank because Dump appends GetText unchanged, so the
// expected text must carry it too.
const char kVoice[] = "Voice-Trigger\nSensitivity|High =4|Medium=3|Low =2|Disable=1*";
const char kVibrationLow[] = "Vibration-Trigger\nSensitivity|High =4|Medium=3|Low =2*|Disable=1";
const char kVibrationOff[] = "Vibration-Trigger\nSensitivity|High =4|Medium=3|Low =2|Disable=1*";
const char kStandby[] = "Vibration\nStandby Mode|Fast Wake Up=2|Power Saving=1*";
const char kMotionOff[] = "Motion-Trigger\nSensitivity|High =3|Medium=2|Low =1|Disable=0*";
const char kMotionMedium[] = "Motion-Trigger\nSensitivity|High =3|Medium=2*|Low =1|Disable=0";
// The third choice keeps "&&" because GetText returns the label as given. On screen that label
// shows one ampersand.
const char kAutoOnOff[] =
    "Auto On/Off|Car-Activate\nRecording=3|Car-Stop\nRecording=2|Car-Activate &&\nCar-Stop Recording=4|"
    "Scheduled\nRecording=5|Disable=1*";
const char kExtIn[] = "Ext-Trigger In\nContact Type|Normal\nClose=3|Normal\nOpen=2|Disable=1*";
const char kAuxOut[] = "Aux-Trigger Out\nContact Type|Normal\nClose=3|Normal\nOpen=2|Disable=1*";

// Sixteen rows in screen order. The byte column is not sequential: the lighting row is fourth on
// screen but writes byte 16, and motion writes byte 2.
const ExpectedRows kFamilyAVga = {
    {kVideo, 0},     {kResVga, 1},   {kFrameHigh, 5}, {kLightVga, 16},     {kDayNight, 7},   {kOrientation, 8},
    {kTimestamp, 3}, {kCircular, 4}, {kSplitVga, 6},  {kMic, 11},          {kLed, 15},       {kVoice, 10},
    {kVibrationLow, 12}, {kStandby, 13}, {kMotionOff, 2}, {kAutoOnOff, 9},
};
// Same captions and bytes as kFamilyAVga. Only the resolution, frame rate, lighting, split time,
// vibration and motion rows differ, in their choices or their defaults.
const ExpectedRows kFamilyAHd = {
    {kVideo, 0},     {kResHdLow, 1}, {kFrameLow, 5},  {kLightHd, 16},      {kDayNight, 7},   {kOrientation, 8},
    {kTimestamp, 3}, {kCircular, 4}, {kSplitHd15, 6}, {kMic, 11},          {kLed, 15},       {kVoice, 10},
    {kVibrationOff, 12}, {kStandby, 13}, {kMotionMedium, 2}, {kAutoOnOff, 9},
};
// The rows with one row put in place.
ExpectedRows WithRow(ExpectedRows rows, std::size_t index, const ExpectedRow& row) {
  // at() throws for an index past the end. At namespace scope that exception ends the test binary
  // before any test runs, instead of writing outside the vector.
  rows.at(index) = row;
  return rows;
}
// The first rows, then more.
ExpectedRows Joined(const ExpectedRows& rows, std::size_t keep, const ExpectedRows& more) {
  // keep must not exceed rows.size(). Example: Joined(kFamilyAVga, 15, four rows) keeps rows 0 to
  // 14, drops the sixteenth (Auto On/Off, byte 9) and yields 19 rows.
  ExpectedRows out(rows.begin(), rows.begin() + static_cast<std::ptrdiff_t>(keep));
  out.insert(out.end(), more.begin(), more.end());
  return out;
}

// The HD list with index 3, the lighting row, replaced so its default is 60Hz. The row still
// writes byte 16.
const ExpectedRows kFamilyAHd60 = WithRow(kFamilyAHd, 3, {kLightHd60, 16});
// Fifteen VGA rows, then three rows on bytes 17 to 19 and a two-choice Auto On/Off on byte 9.
// Scheduled Recording is therefore choice 0 on KTV85, which is why its linkChoice is 0.
const ExpectedRows kKtv85 = Joined(kFamilyAVga, 15,
                                   {
                                       {"Ext. In\nContact Type|Normal\nClose=3|Normal\nOpen=2|Disable=1*", 17},
                                       {"Ext. Out\nContact Type|Normal\nClose=3|Normal\nOpen=2|Disable=1*", 18},
                                       {"Alarm Duration\n(min)|1=4|5=3|During\nRecording=2|Disable=1*", 19},
                                       {"Auto On/Off|Scheduled\nRecording=5|Disable=1*", 9},
                                   });
// Nineteen rows: the HD layout plus PIR on byte 21 and the two contact-type rows on bytes 17 and
// 18.
const ExpectedRows kFamilyB = {
    {kVideo, 0},     {kResHdHigh, 1}, {kFrameHigh, 5}, {kLightHd, 16}, {kDayNight, 7},      {kOrientation, 8},
    {kTimestamp, 3}, {kCircular, 4},  {kSplitHd10, 6}, {kMic, 11},     {kLed, 15},          {kPir, 21},
    {kVoice, 10},    {kVibrationOff, 12}, {kStandby, 13}, {kMotionMedium, 2}, {kExtIn, 17}, {kAuxOut, 18},
    {kAutoOnOff, 9},
};
// Ten rows in an order of their own, with circular recording before timestamp. There is no byte-9
// row, so TRQ01 gets no Edit link.
const ExpectedRows kTrq01 = {
    {kVideo, 0},    {kResVga, 1},   {kCircular, 4},        {kTimestamp, 3},     {kFrameHigh, 5},
    {kSplitVga, 6}, {kDayNight, 7}, {kOrientationFlip, 8}, {kVibrationLow, 12}, {kMotionOff, 2},
};
// Byte 9's row on TRW02, TRQ03 and TRQ04 has its own caption and two choices, with Scheduled
// Recording at index 0.
const char kScheduledRow[] = "Scheduled\nRecording|Scheduled\nRecording=5|Disable=1*";
const ExpectedRows kTrw02 = {
    {kVideo, 0},     {kResHdHigh, 1}, {kFrameHigh, 5}, {kDayNight, 7},      {kOrientationFlip, 8},
    {kTimestamp, 3}, {kCircular, 4},  {kSplitHd10, 6}, {kPir, 21},          {kVoice, 10},
    {kVibrationOff, 12}, {kMotionMedium, 2}, {kScheduledRow, 9},
};
const ExpectedRows kTrq03 = {
    {kVideo, 0},     {kResHdHigh, 1}, {kFrameHigh, 5}, {kDayNight, 7},      {kOrientationFlip, 8},
    {kTimestamp, 3}, {kCircular, 4},  {kSplitHd10, 6}, {kVoice, 10},        {kVibrationLow, 12},
    {kMotionOff, 2}, {kScheduledRow, 9},
};
// kFamilyB without the Mic row and with the flipped orientation labels. Scheduled Recording stays
// at index 3 of the last row.
const ExpectedRows kKtv86Trq = {
    {kVideo, 0},     {kResHdHigh, 1}, {kFrameHigh, 5}, {kLightHd, 16}, {kDayNight, 7},      {kOrientationFlip, 8},
    {kTimestamp, 3}, {kCircular, 4},  {kSplitHd10, 6}, {kLed, 15},     {kPir, 21},          {kVoice, 10},
    {kVibrationOff, 12}, {kStandby, 13}, {kMotionMedium, 2}, {kExtIn, 17}, {kAuxOut, 18}, {kAutoOnOff, 9},
};
// Byte 9 here offers only codes 3 and 1. Loading 5, 2 or 4 into it therefore falls back to Disable
// (see CodesARowLacksLoadAsItsDefault).
const ExpectedRows kK47 = {
    {kVideo, 0},    {kResVga, 1},   {kCircular, 4},    {kTimestamp, 3}, {kFrameHigh, 5},
    {kSplitVga, 6}, {kDayNight, 7}, {kOrientation, 8}, {kMic, 11},      {kVoice, 10},
    {"Auto Car-Startup\nRecord|Enable=3|Disable=1*", 9},
};

// Every Settings page: its class, its model, its rows, and what it collects
// right after building (the leading bytes; the rest 0xFF).
struct PageCase {
  // Passed to CreatePage and used directly as an index into both manager_->factories and
  // kPageTable.
  std::uint16_t id;
  // A reference to a static type_info. It is compared with typeid(*page) to prove the factory
  // built the model's own subclass, not just some app_pageSettingsRows.
  const std::type_info& type;
  // Used twice: to build the expected class name "app_pageSettings" + model, and as the argument
  // to setting_byte14.
  const char* model;
  // Binds to one of the lists above, so a list shared by several models (kFamilyB by four) is not
  // copied.
  const ExpectedRows& rows;
  // Hex pairs for the leading bytes a newly built page collects. FromHex parses them, and every
  // later byte comes from the record's default construction.
  const char* fresh;
  int linkChoice;  // index of "Scheduled\nRecording" in the row of byte 9, or -1
};

// The two HD fresh records below differ only at index 14, a byte no HD row writes. Pages with
// identical rows can therefore still collect different records.
const char kFreshVga[] = "04 00 00 01 01 01 02 00 01 01 01 02 02 01 01 02 01";
const char kFreshHd1[] = "04 02 02 01 01 00 02 00 01 01 01 02 01 01 01 02 01";
const char kFreshHd2[] = "04 02 02 01 01 00 02 00 01 01 01 02 01 01 02 02 01";
// Twenty-two bytes, because the B layout writes up to byte 21, the PIR row.
const char kFreshB[] = "04 03 02 01 01 01 01 00 01 01 01 02 01 01 02 02 01 01 01 01 02 01";

// One entry per settings page id, twenty-two in all. The first test asserts both the count and
// that no id repeats.
const PageCase kPages[] = {
    {kPageSettingsMV6730, typeid(app_pageSettingsMV6730), "MV6730", kFamilyAVga, kFreshVga, 3},
    {kPageSettingsK48, typeid(app_pageSettingsK48), "K48", kFamilyAVga, kFreshVga, 3},
    {kPageSettingsK48GEN, typeid(app_pageSettingsK48GEN), "K48GEN", kFamilyAVga, kFreshVga, 3},
    {kPageSettingsMV6915, typeid(app_pageSettingsMV6915), "MV6915", kFamilyAHd, kFreshHd1, 3},
    {kPageSettingsK53, typeid(app_pageSettingsK53), "K53", kFamilyAHd, kFreshHd1, 3},
    {kPageSettingsSPYK53, typeid(app_pageSettingsSPYK53), "SPYK53", kFamilyAHd, kFreshHd1, 3},
    {kPageSettingsLR2953, typeid(app_pageSettingsLR2953), "LR2953", kFamilyAHd, kFreshHd2, 3},
    {kPageSettingsK54, typeid(app_pageSettingsK54), "K54", kFamilyAHd, kFreshHd2, 3},
    {kPageSettingsK54GEN, typeid(app_pageSettingsK54GEN), "K54GEN", kFamilyAHd, kFreshHd2, 3},
    {kPageSettingsSPYK54, typeid(app_pageSettingsSPYK54), "SPYK54", kFamilyAHd, kFreshHd2, 3},
    {kPageSettingsWEF580, typeid(app_pageSettingsWEF580), "WEF580", kFamilyAHd60,
     "04 02 02 01 01 00 02 00 01 01 01 02 01 01 02 02 02", 3},
    {kPageSettingsKTV85, typeid(app_pageSettingsKTV85), "KTV85", kKtv85,
     "04 00 00 01 01 01 02 00 01 01 01 02 02 01 01 02 01 01 01 01 02", 0},
    {kPageSettingsLR2978, typeid(app_pageSettingsLR2978), "LR2978", kFamilyB, kFreshB, 3},
    {kPageSettingsKTV86, typeid(app_pageSettingsKTV86), "KTV86", kFamilyB, kFreshB, 3},
    {kPageSettingsWEF581, typeid(app_pageSettingsWEF581), "WEF581", kFamilyB, kFreshB, 3},
    {kPageSettingsDELVOR38C, typeid(app_pageSettingsDELVOR38C), "DELVOR38C", kFamilyB, kFreshB, 3},
    {kPageSettingsTRQ01, typeid(app_pageSettingsTRQ01), "TRQ01", kTrq01,
     "04 00 00 01 01 01 02 00 01 01 01 01 02 01 01 01 02 01 01 01 02", -1},
    {kPageSettingsTRW02, typeid(app_pageSettingsTRW02), "TRW02", kTrw02,
     "04 03 02 01 01 01 01 00 01 01 01 01 01 01 01 01 02 01 01 01 02 01", 0},
    {kPageSettingsTRQ03, typeid(app_pageSettingsTRQ03), "TRQ03", kTrq03,
     "04 03 00 01 01 01 01 00 01 01 01 01 02 01 01 01 02 01 01 01 02 01", 0},
    {kPageSettingsTRQ04, typeid(app_pageSettingsTRQ04), "TRQ04", kTrq03,
     "04 03 00 01 01 01 01 00 01 01 01 01 02 01 02 01 02 01 01 01 02 01", 0},
    {kPageSettingsKTV86TRQ, typeid(app_pageSettingsKTV86TRQ), "KTV86TRQ", kKtv86Trq,
     "04 03 02 01 01 01 01 00 01 01 01 01 01 01 02 02 01 01 01 01 02 01", 3},
    {kPageSettingsK47, typeid(app_pageSettingsK47), "K47", kK47, "04 00 00 01 01 01 02 00 01 01 01 02 01 01 01", -1},
};

// One page of each layout, for the tests that look at geometry.
const std::uint16_t kOnePagePerLayout[] = {
    kPageSettingsK48,   kPageSettingsK53,   kPageSettingsWEF580, kPageSettingsKTV85, kPageSettingsKTV86,
    kPageSettingsTRQ01, kPageSettingsTRW02, kPageSettingsTRQ03,  kPageSettingsKTV86TRQ, kPageSettingsK47,
};

// The leading bytes as written, the rest 0xFF.
SettingsRecord FromHex(const std::string& text) {
  // Default-constructed, so bytes beyond the parsed text keep whatever that construction puts
  // there.
  SettingsRecord record;
  std::size_t i = 0;
  // Reads two hex digits every three characters, so the separators must be single blanks; "0A 1B"
  // gives record[0]=0x0A and record[1]=0x1B. A trailing lone digit is dropped, and parsing stops
  // at kSettingsRecordSize. Non-hex text makes std::stoul throw.
  for (std::size_t pos = 0; pos + 2 <= text.size() && i < kSettingsRecordSize; pos += 3)
    record[i++] = static_cast<std::uint8_t>(std::stoul(text.substr(pos, 2), nullptr, 16));
  return record;
}

// Produces the same format as ExpectedRow::dump by reading choices by index. A default index
// outside 0..count-1 would leave no '*' in the text.
std::string Dump(const SettingOptionGroup& row) {
  std::string out = Utf8(row.GetCaption());
  for (int i = 0; i < row.GetCount(); ++i) {
    const SettingChoice* choice = row.GetChoice(i);
    out += "|" + Utf8(choice->GetText()) + "=" + std::to_string(choice->GetValue());
    if (i == row.GetDefaultIndex()) out += "*";
  }
  return out;
}

// Selects every row's last choice (not the default on most rows), so a load
// that leaves a row alone shows.
void Scramble(app_pageSettingsRows& page) {
  // Rows whose default is already their last choice, such as Disable on Auto On/Off, are unchanged
  // by this. Only the other rows show whether a load touched them.
  for (const auto& row : page.GetRows()) row->Select(row->GetCount() - 1);
}

// Each test gets a frame, a locale and a PageManager. Pages made through Page() are held in pages_
// until TearDown, so raw pointers returned to the test stay valid for the whole test body.
class SettingsPagesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    frame_ = new wxFrame(nullptr, wxID_ANY, "settings pages", wxDefaultPosition, wxSize(700, 600));
    // Counts radio command events that propagate up to the frame. Load tests assert this stays 0,
    // showing that LoadSettings changes selections without raising events.
    frame_->Bind(wxEVT_RADIOBUTTON, [this](wxCommandEvent&) { ++radioEvents_; });
    // Builds the first manager. UseLocale drops any pages and any manager first, so tests can call
    // it again to switch language mid-test.
    UseLocale(wxLANGUAGE_ENGLISH_US);
  }

  void TearDown() override {
    // Pages and the manager go before the frame that parents their panels. Yield then lets the
    // frame's deferred destruction run before the locale the pages read is released.
    pages_.clear();
    manager_.reset();
    frame_->Destroy();
    gui_test::Yield();
    locale_.reset();
  }

  // The main window's locale decides the row geometry; no catalog is loaded.
  void UseLocale(wxLanguage language) {
    pages_.clear();
    manager_.reset();
    // Pages and the manager are dropped before the old locale is replaced, because the manager
    // reads the locale through localePointer_.
    locale_.reset();
    locale_ = std::make_unique<wxLocale>();
    // wxLOCALE_DONT_LOAD_DEFAULT skips the standard catalog, so only the language setting changes.
    locale_->Init(language, wxLOCALE_DONT_LOAD_DEFAULT);
    // The manager gets the address of localePointer_, not a copy of the locale. This must be set
    // before the manager is built on the next line.
    localePointer_ = locale_.get();
    // The last argument receives every record a page sends on Sync; this lambda appends each one
    // to sent_ for SyncHandsTheCollectedRecordOn.
    manager_ = std::make_unique<PageManager>(LocaleField{&localePointer_, &settingsMode_}, frame_, nullptr, nullptr,
                                             nullptr, nullptr, nullptr,
                                             [this](const SettingsRecord& r) { sent_.push_back(r); });
  }

  app_pageSettingsRows* Page(std::uint16_t id) {
    // The owning pointer goes into pages_. The dynamic_cast yields nullptr for a page that is not
    // a rows page, which the first test asserts against.
    pages_.emplace_back(manager_->CreatePage(id));
    return dynamic_cast<app_pageSettingsRows*>(pages_.back().get());
  }

  static SettingsRecord Collect(app_pageSettingsRows& page) {
    SettingsRecord record;
    record.fill(0x5A);  // collecting must overwrite every byte
    // Any byte CollectSettings leaves alone stays 5A and makes the hex differ from the expected
    // record.
    page.CollectSettings(record);
    return record;
  }

  wxFrame* frame_ = nullptr;
  std::unique_ptr<wxLocale> locale_;
  wxLocale* localePointer_ = nullptr;
  // Read by the manager through the LocaleField pointer. It stays at the custom mode for every
  // test here.
  std::int32_t settingsMode_ = kSettingsModeCustom;
  std::unique_ptr<PageManager> manager_;
  std::vector<std::unique_ptr<layout_Page>> pages_;
  std::vector<SettingsRecord> sent_;
  int radioEvents_ = 0;
};

TEST_F(SettingsPagesTest, EachFactoryMakesItsModelsOwnClass) {
  // Counts kPages at compile time, so adding a page without adding it here fails loudly.
  ASSERT_EQ(22u, sizeof kPages / sizeof kPages[0]);
  std::set<std::uint16_t> ids;
  for (const PageCase& c : kPages) {
    SCOPED_TRACE(c.model);
    ids.insert(c.id);
    // at() throws if the manager has no factory for the id.
    EXPECT_EQ(kPageKindSettings, manager_->factories.at(c.id).kind);
    EXPECT_EQ("app_pageSettings" + std::string(c.model), kPageTable[c.id].className);
    app_pageSettingsRows* page = Page(c.id);
    ASSERT_NE(nullptr, page);
    // typeid on a dereferenced polymorphic pointer gives the dynamic type, so a base or sibling
    // class fails here. On failure the actual type's name is printed.
    EXPECT_TRUE(c.type == typeid(*page)) << typeid(*page).name();
    EXPECT_EQ(setting_byte14(c.model), page->GetByte14());
    // Built hidden and disabled.
    EXPECT_FALSE(page->GetPanel()->IsShown());
    // IsThisEnabled reads the panel's own flag, ignoring whether its parent is enabled.
    EXPECT_FALSE(page->GetPanel()->IsThisEnabled());
    EXPECT_EQ(kPageDisconnected, page->GetState());
  }
  // A duplicated id in kPages would leave fewer than twenty-two entries in the set.
  EXPECT_EQ(22u, ids.size());
}

// A text with its line breaks as blanks (a break after a hyphen as nothing).
wxString FlowedCaption(wxString text) {
  // Runs before the plain replacement, or "-\n" would turn into "- ". Example:
  // "Vibration-\nTrigger" becomes "Vibration-Trigger".
  text.Replace("-\n", "-");
  text.Replace("\n", " ");
  return text;
}

TEST_F(SettingsPagesTest, RowsInScreenOrderWithCaptionsLabelsCodesAndDefaults) {
  for (const PageCase& c : kPages) {
    SCOPED_TRACE(c.model);
    app_pageSettingsRows* page = Page(c.id);
    const auto& rows = page->GetRows();
    // ASSERT returns from the whole test body, so a wrong row count also skips the later pages
    // rather than indexing past c.rows.
    ASSERT_EQ(c.rows.size(), rows.size());
    for (std::size_t i = 0; i < rows.size(); ++i) {
      SCOPED_TRACE(i);
      EXPECT_EQ(c.rows[i].dump, Dump(*rows[i]));
      // Every row of a newly built page starts on its default.
      EXPECT_EQ(rows[i]->GetDefaultIndex(), rows[i]->GetSelection());
      // Labels show as given: "&&" is one ampersand on screen.
      const SettingChoice* first = rows[i]->GetChoice(0);
      // A caption too wide for its column flows onto other lines.
      EXPECT_EQ(first->GetText(), first->GetLabel()->GetLabel());
      // Flowing both sides lets the caption pass whether the page broke it where the source did or
      // where the column width forced it.
      EXPECT_EQ(FlowedCaption(rows[i]->GetCaption()), FlowedCaption(rows[i]->GetCaptionText()->GetLabel()));
    }
  }
}

TEST_F(SettingsPagesTest, EveryRowWritesItsOwnByte) {
  for (const PageCase& c : kPages) {
    SCOPED_TRACE(c.model);
    app_pageSettingsRows* page = Page(c.id);
    // Collected once per page. Each expected record is this one with a single byte changed.
    const SettingsRecord fresh = Collect(*page);
    const auto& rows = page->GetRows();
    for (std::size_t i = 0; i < rows.size(); ++i) {
      for (int choice = 0; choice < rows[i]->GetCount(); ++choice) {
        // Selecting, for example, "Medium" on Video Quality must change byte 0 to 2 and nothing
        // else.
        rows[i]->Select(choice);
        SettingsRecord expected = fresh;
        expected[c.rows[i].byte] = rows[i]->GetChoice(choice)->GetValue();
        EXPECT_EQ(Hex(expected), Hex(Collect(*page))) << "row " << i << " choice " << choice;
      }
      // Resets the row before moving on, so changes from earlier rows never pile up in the
      // collected record.
      rows[i]->SelectDefault();
    }
  }
}

TEST_F(SettingsPagesTest, FreshPageCollectsItsDefaultsAndFixedBytes) {
  for (const PageCase& c : kPages) {
    SCOPED_TRACE(c.model);
    app_pageSettingsRows* page = Page(c.id);
    EXPECT_EQ(Hex(FromHex(c.fresh)), Hex(Collect(*page)));
  }
}

TEST_F(SettingsPagesTest, SyncHandsTheCollectedRecordOn) {
  app_pageSettingsRows* page = Page(kPageSettingsKTV86);
  page->RowOf(kSettingAutoOnOff)->SelectValue(kAutoOnOffScheduled);
  // Only the state decides: after SetState(kPageConnected), one Sync sends exactly one record.
  page->Sync();  // disconnected: nothing goes
  EXPECT_TRUE(sent_.empty());
  page->SetState(kPageConnected);
  page->Sync();
  ASSERT_EQ(1u, sent_.size());
  // The sent record equals what Collect gives, including the Scheduled code just selected at the
  // Auto On/Off byte.
  EXPECT_EQ(Hex(Collect(*page)), Hex(sent_[0]));
  EXPECT_EQ(kAutoOnOffScheduled, sent_[0][kSettingAutoOnOff]);
}

TEST_F(SettingsPagesTest, BlankRecordLoadsEveryRowAtItsDefault) {
  for (const PageCase& c : kPages) {
    SCOPED_TRACE(c.model);
    app_pageSettingsRows* page = Page(c.id);
    Scramble(*page);
    // A default-constructed record. After the scramble, getting back the fresh bytes shows every
    // row returned to its default.
    page->LoadSettings(SettingsRecord());
    EXPECT_EQ(Hex(FromHex(c.fresh)), Hex(Collect(*page)));
  }
  // Counted over all twenty-two pages together.
  EXPECT_EQ(0, radioEvents_) << "loading raises no change events";
}

TEST_F(SettingsPagesTest, OfferedCodesLoadAndCollectUnchanged) {
  for (const PageCase& c : kPages) {
    SCOPED_TRACE(c.model);
    app_pageSettingsRows* page = Page(c.id);
    // Every row at its last choice, then a fresh page loads that record.
    Scramble(*page);
    const SettingsRecord record = Collect(*page);
    // The same page is reused. Resetting the rows first means a row the load skipped would collect
    // its default and spoil the match.
    for (const auto& row : page->GetRows()) row->SelectDefault();
    page->LoadSettings(record);
    EXPECT_EQ(Hex(record), Hex(Collect(*page)));
  }
  EXPECT_EQ(0, radioEvents_);
}

// Codes a row does not offer select its default; the next sync writes it.
TEST_F(SettingsPagesTest, CodesARowLacksLoadAsItsDefault) {
  struct Case {
    std::uint16_t id;
    std::size_t byte;
    std::uint8_t loaded;
    std::uint8_t collected;
  };
  // Example: on K48, resolution offers 1 and 0 with 0 as default, so loading 3 collects 0. The
  // KTV86TRQ cases load codes that row does offer, 3 and 4, and expect them kept.
  const Case cases[] = {
      {kPageSettingsK48, kSettingResolution, 3, 0},        {kPageSettingsK48, kSettingResolution, 2, 0},
      {kPageSettingsK48, kSettingSplitFileTime, 3, 2},     {kPageSettingsK48, kSettingIndoorLighting, 3, 1},
      {kPageSettingsK53, kSettingSplitFileTime, 4, 2},     {kPageSettingsK53, kSettingResolution, 1, 2},
      {kPageSettingsWEF580, kSettingIndoorLighting, 9, 2}, {kPageSettingsK54, kSettingMotionTrigger, 7, 2},
      {kPageSettingsKTV85, kSettingAutoOnOff, 3, 1},       {kPageSettingsKTV85, kSettingAutoOnOff, 2, 1},
      {kPageSettingsKTV85, kSettingAlarmDuration, 0, 1},   {kPageSettingsKTV85, kSettingAlarmDuration, 5, 1},
      {kPageSettingsKTV86, kSettingSplitFileTime, 4, 1},   {kPageSettingsKTV86, kSettingPirTrigger, 0, 1},
      {kPageSettingsTRQ01, kSettingResolution, 3, 0},      {kPageSettingsTRQ01, kSettingSplitFileTime, 3, 2},
      {kPageSettingsTRW02, kSettingResolution, 1, 3},      {kPageSettingsTRW02, kSettingResolution, 0, 3},
      {kPageSettingsTRW02, kSettingSplitFileTime, 4, 1},   {kPageSettingsTRW02, kSettingAutoOnOff, 2, 1},
      {kPageSettingsTRW02, kSettingAutoOnOff, 3, 1},       {kPageSettingsTRW02, kSettingAutoOnOff, 4, 1},
      {kPageSettingsTRQ03, kSettingAutoOnOff, 3, 1},       {kPageSettingsTRQ04, kSettingAutoOnOff, 4, 1},
      {kPageSettingsKTV86TRQ, kSettingAutoOnOff, 3, 3},    {kPageSettingsKTV86TRQ, kSettingAutoOnOff, 4, 4},
      {kPageSettingsK47, kSettingAutoOnOff, 5, 1},         {kPageSettingsK47, kSettingAutoOnOff, 2, 1},
      {kPageSettingsK47, kSettingAutoOnOff, 4, 1},         {kPageSettingsK47, kSettingResolution, 3, 0},
      {kPageSettingsK47, kSettingSplitFileTime, 3, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "page " << c.id << " byte " << c.byte << " = " << int(c.loaded));
    app_pageSettingsRows* page = Page(c.id);
    Scramble(*page);
    // Starts from the scrambled record so every other byte is off its default and must also
    // survive the load.
    SettingsRecord record = Collect(*page);
    record[c.byte] = c.loaded;
    page->LoadSettings(record);
    SettingsRecord expected = record;
    // Only the byte under test may differ from what was loaded.
    expected[c.byte] = c.collected;
    EXPECT_EQ(Hex(expected), Hex(Collect(*page)));
  }
  EXPECT_EQ(0, radioEvents_);
}

TEST_F(SettingsPagesTest, FixedBytesAreIgnoredOnLoadAndRewrittenOnCollect) {
  for (const PageCase& c : kPages) {
    SCOPED_TRACE(c.model);
    app_pageSettingsRows* page = Page(c.id);
    const SettingsRecord fresh = Collect(*page);
    std::set<std::size_t> rowBytes;
    // Bytes written by some row. The loop below changes every other byte.
    for (const ExpectedRow& row : c.rows) rowBytes.insert(row.byte);
    // Every byte without a row (fixed, byte 14, unused) changed, to a code
    // of the byte where it has codes.
    SettingsRecord record = fresh;
    for (std::size_t b = 0; b < kSettingsRecordSize; ++b) {
      if (rowBytes.count(b) != 0) continue;
      // Guarantees each changed byte differs from the fresh value: a 2 becomes 1, and anything
      // else becomes 2.
      record[b] = fresh[b] == 2 ? 1 : 2;
    }
    page->LoadSettings(record);
    // Still equal to fresh: the load ignored those bytes, and collecting rewrote them from the
    // page rather than from the loaded record.
    EXPECT_EQ(Hex(fresh), Hex(Collect(*page)));
  }
}

TEST_F(SettingsPagesTest, StandbyRowFollowsVibrationTriggering) {
  // Six pages, one per layout that has the standby row.
  const std::uint16_t withStandby[] = {kPageSettingsK48,   kPageSettingsK53,   kPageSettingsWEF580,
                                       kPageSettingsKTV85, kPageSettingsKTV86, kPageSettingsKTV86TRQ};
  for (std::uint16_t id : withStandby) {
    SCOPED_TRACE(id);
    app_pageSettingsRows* page = Page(id);
    SettingOptionGroup* vibration = page->RowOf(kSettingVibrationTrigger);
    SettingOptionGroup* standby = page->RowOf(kSettingVibrationStandby);
    ASSERT_NE(nullptr, vibration);
    ASSERT_NE(nullptr, standby);
    // True only when every standby radio matches the wanted state and every label remains enabled.
    auto radiosEnabled = [standby](bool enabled) {
      for (int i = 0; i < standby->GetCount(); ++i) {
        if (standby->GetChoice(i)->GetRadio()->IsThisEnabled() != enabled) return false;
        if (!standby->GetChoice(i)->GetLabel()->IsThisEnabled()) return false;  // labels stay
      }
      return true;
    };
    // As built, before any record: enabled whatever the vibration default.
    EXPECT_TRUE(radiosEnabled(true));

    // Example: K48's vibration default is Low (code 2), so defaultOff is false; K53's is Disable
    // (code 1), so it is true. Codes the row lacks load as that default.
    const bool defaultOff = vibration->GetChoice(vibration->GetDefaultIndex())->GetValue() == 1;
    const struct {
      std::uint8_t vibration;
      bool enabled;
    } cases[] = {{1, false}, {4, true}, {2, true}, {3, true}, {0x42, !defaultOff}, {kSettingNotSet, !defaultOff}};
    for (const auto& k : cases) {
      SCOPED_TRACE(int(k.vibration));
      SettingsRecord record = Collect(*page);
      record[kSettingVibrationTrigger] = k.vibration;
      record[kSettingVibrationStandby] = 2;  // "Fast Wake Up"
      page->LoadSettings(record);
      EXPECT_TRUE(radiosEnabled(k.enabled));
      // The selection stays, shown and written.
      EXPECT_EQ(0, standby->GetSelection());
      EXPECT_EQ(2, Collect(*page)[kSettingVibrationStandby]);
    }
    // A click elsewhere, then the main window's call.
    vibration->SelectValue(4);
    // A selection change made in code does not update the standby row by itself; the page only
    // follows after UpdateDependents.
    page->UpdateDependents();
    EXPECT_TRUE(radiosEnabled(true));
    vibration->SelectValue(1);
    page->UpdateDependents();
    EXPECT_TRUE(radiosEnabled(false));
  }
  for (std::uint16_t id : {kPageSettingsTRQ01, kPageSettingsTRW02, kPageSettingsTRQ03, kPageSettingsK47}) {
    EXPECT_EQ(nullptr, Page(id)->RowOf(kSettingVibrationStandby)) << id;
  }
}

TEST_F(SettingsPagesTest, EditLinkIsLiveOnlyWhileScheduledRecordingIsSelected) {
  const wxColour blue(0, 0, 255);
  const wxColour grey(192, 192, 192);
  for (const PageCase& c : kPages) {
    SCOPED_TRACE(c.model);
    app_pageSettingsRows* page = Page(c.id);
    // FindWindow returns the first descendant with that id, so the link must be the only window
    // under the panel carrying ID_SCHEDULE_LINK.
    wxWindow* byId = page->GetPanel()->FindWindow(ID_SCHEDULE_LINK);
    wxGenericHyperlinkCtrl* link = page->GetScheduleLink();
    // Pages with linkChoice -1 must have neither the link nor any window with its id.
    if (c.linkChoice < 0) {
      EXPECT_EQ(nullptr, link);
      EXPECT_EQ(nullptr, byId);
      continue;
    }
    ASSERT_NE(nullptr, link);
    EXPECT_EQ(byId, link);
    EXPECT_EQ(page->GetPanel(), link->GetParent());
    EXPECT_EQ("hyperlink", link->GetName());
    EXPECT_EQ("Edit...", link->GetLabel());
    EXPECT_EQ(wxColour(255, 255, 255), link->GetBackgroundColour());
    EXPECT_FALSE(link->GetVisited());
    // One point larger than the default GUI font.
    EXPECT_EQ(wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT).GetPointSize() + 1, link->GetFont().GetPointSize());

    // The extra window of its choice: right of the label, centred on the
    // choice's line, counted in the choice's width.
    SettingOptionGroup* row = page->RowOf(kSettingAutoOnOff);
    SettingChoice* choice = row->GetChoice(c.linkChoice);
    EXPECT_EQ(kAutoOnOffScheduled, choice->GetValue());
    // The link hangs on the Scheduled choice of the byte-9 row, whose code is kAutoOnOffScheduled.
    EXPECT_EQ(link, choice->GetExtraWindow());
    const wxRect label = choice->GetLabel()->GetRect();
    const wxRect radio = choice->GetRadio()->GetRect();
    // wxRect::GetRight is x + width - 1, so the link starts in the first column after the label.
    EXPECT_EQ(label.GetRight() + 1, link->GetPosition().x);
    // Compares doubled centres (top + bottom) to avoid halving. A difference of at most 2 keeps
    // the centres within one pixel.
    EXPECT_LE(std::abs((link->GetRect().GetTop() + link->GetRect().GetBottom()) -
                       (radio.GetTop() + radio.GetBottom())),
              2);
    // The choice's width spans radio, label and link, so row wrapping accounts for the link.
    EXPECT_EQ(radio.width + label.width + link->GetSize().x, choice->GetWidth());

    // As built: light grey and disabled.
    EXPECT_FALSE(link->IsThisEnabled());
    EXPECT_EQ(grey, link->GetNormalColour());
    EXPECT_EQ(grey, link->GetVisitedColour());

    const struct {
      std::uint8_t loaded;
      bool live;
    } loads[] = {{kAutoOnOffScheduled, true}, {kSettingNotSet, false}, {5, true}, {1, false}, {0x33, false}};
    for (const auto& l : loads) {
      SCOPED_TRACE(int(l.loaded));
      // Marking it visited before each load checks that the visited colour is set along with the
      // normal one.
      link->SetVisited(true);  // a visited link looks like any other
      SettingsRecord record = Collect(*page);
      record[kSettingAutoOnOff] = l.loaded;
      page->LoadSettings(record);
      EXPECT_EQ(l.live, link->IsThisEnabled());
      EXPECT_EQ(l.live ? blue : grey, link->GetNormalColour());
      EXPECT_EQ(l.live ? blue : grey, link->GetVisitedColour());
    }
    // Clicks, as the main window follows each with UpdateDependents.
    for (int i = 0; i < row->GetCount(); ++i) {
      row->Select(i);
      page->UpdateDependents();
      // Only the choice at linkChoice enables the link, and each UpdateDependents call
      // re-evaluates it.
      EXPECT_EQ(i == c.linkChoice, link->IsThisEnabled()) << "choice " << i;
    }
  }
}

TEST_F(SettingsPagesTest, LinkIsTwelvePixelsWiderThanItsLabelNeeds) {
  app_pageSettingsRows* page = Page(kPageSettingsK53);
  auto* reference = new wxGenericHyperlinkCtrl(page->GetPanel(), wxID_ANY, "Edit...", "", wxDefaultPosition,
                                               wxDefaultSize, wxHL_DEFAULT_STYLE, "hyperlink");
  // The label needs its text in the link's own, larger font.
  const wxFont font = page->GetScheduleLink()->GetFont();
  int w = 0, h = 0;
  // Passing the font measures "Edit..." in the link's enlarged font rather than the reference
  // control's own.
  reference->GetTextExtent("Edit...", &w, &h, nullptr, nullptr, &font);
  // Width is the larger of the default control width and the measured text, plus 12 pixels. The
  // height gets no padding.
  EXPECT_EQ(std::max(reference->GetSize().x, w) + 12, page->GetScheduleLink()->GetSize().x);
  EXPECT_EQ(std::max(reference->GetSize().y, h), page->GetScheduleLink()->GetSize().y);
  reference->Destroy();
}

TEST_F(SettingsPagesTest, K47NoteStandsBesideEnable) {
  app_pageSettingsRows* page = Page(kPageSettingsK47);
  wxStaticText* note = page->GetNote();
  ASSERT_NE(nullptr, note);
  EXPECT_EQ("(Will stop record when\n      car-shutdown!!)", note->GetLabel());
  EXPECT_EQ("staticText", note->GetName());
  SettingOptionGroup* row = page->RowOf(kSettingAutoOnOff);
  ASSERT_NE(nullptr, row);
  SettingChoice* enable = row->GetChoice(0);
  EXPECT_EQ("Enable", enable->GetText());
  EXPECT_EQ(note, enable->GetExtraWindow());
  // The note sits one pixel past the label's last column, the same rule as the Edit link.
  EXPECT_EQ(enable->GetLabel()->GetRect().GetRight() + 1, note->GetPosition().x);
  // Whichever choice is checked, the note stays.
  for (int i = 0; i < row->GetCount(); ++i) {
    row->Select(i);
    page->UpdateDependents();
    // Unlike the link, the note does not follow the selection.
    EXPECT_TRUE(note->IsShown());
  }
  for (const PageCase& c : kPages) {
    if (c.id != kPageSettingsK47) {
      // Each call builds another page, and pages_ keeps all of them until TearDown.
      EXPECT_EQ(nullptr, Page(c.id)->GetNote()) << c.model;
    }
  }
}

// Rows one under the other from y 0, separators under each but the last,
// the content height at the last separator.
void ExpectRowsStacked(app_pageSettingsRows& page, int captionX, int choicesX) {
  const auto& rows = page.GetRows();
  int top = 0;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    SCOPED_TRACE(i);
    const SettingOptionGroup& row = *rows[i];
    EXPECT_EQ(top, row.GetTop());
    EXPECT_GE(row.GetLineCount(), 1);
    // Row heights are whole multiples of the 62-pixel scroll step, so every row boundary is a
    // scroll position.
    EXPECT_EQ(0, row.GetHeight() % 62);
    EXPECT_EQ(captionX, row.GetCaptionText()->GetPosition().x);
    // The caption is centred in the row, rounded down; a 124-pixel row with a 34-pixel caption
    // puts it at top + 45.
    EXPECT_EQ(top + (row.GetHeight() - row.GetCaptionText()->GetSize().y) / 2,
              row.GetCaptionText()->GetPosition().y);
    EXPECT_EQ(choicesX, row.GetChoice(0)->GetRadio()->GetPosition().x);
    wxStaticBitmap* separator = row.GetSeparator();
    EXPECT_EQ(wxPoint(12, row.GetSeparatorY()), separator->GetPosition());
    EXPECT_EQ(wxSize(465, 1), separator->GetSize());
    // Every row's separator is placed, but the last one is hidden.
    EXPECT_EQ(i + 1 < rows.size(), separator->IsShown());
    // The next row starts at this separator, so the final value of top is the content height.
    top = row.GetSeparatorY();
  }
  const layout_ScolledPanel* panel = page.GetPanel();
  // The visible height 372 rounded up in 62-pixel steps. Example: content 992 gives (620 + 61) /
  // 62 = 10, and content 400 gives 1.
  const int lastRow = top <= 372 ? 0 : (top - 372 + 61) / 62;
  EXPECT_EQ(lastRow, panel->GetLastRow());
  EXPECT_EQ(372 + 62 * lastRow, panel->GetVirtualHeight());
  EXPECT_EQ(62, panel->GetStep());
}

TEST_F(SettingsPagesTest, RowsStackFromTheTopAndSetTheContentHeight) {
  for (const PageCase& c : kPages) {
    SCOPED_TRACE(c.model);
    // In English, captions start at x 30 and the first radio at x 150.
    ExpectRowsStacked(*Page(c.id), 30, 150);
  }
  // The Chinese locale moves both columns right, to 40 and 190, with no catalog loaded.
  UseLocale(wxLANGUAGE_CHINESE_SIMPLIFIED);
  for (std::uint16_t id : kOnePagePerLayout) {
    SCOPED_TRACE(id);
    ExpectRowsStacked(*Page(id), 40, 190);
  }
}

// Pages whose "Auto On/Off" row, when it wraps, scrolls as one block.
bool HasStepTable(std::uint16_t id) {
  // These six pages have no step table. ExpectLastRowSteps runs on every other page in
  // kOnePagePerLayout.
  return id != kPageSettingsKTV85 && id != kPageSettingsTRQ01 && id != kPageSettingsTRW02 &&
         id != kPageSettingsTRQ03 && id != kPageSettingsTRQ04 && id != kPageSettingsK47;
}

// The table over the panel's positions: one step everywhere, none past
// either end, and the last row's lines at once into and out of the end.
void ExpectLastRowSteps(app_pageSettingsRows& page) {
  layout_ScolledPanel* panel = page.GetPanel();
  const ScrollStepTable* table = panel->GetStepTable();
  ASSERT_NE(nullptr, table);
  const int last = panel->GetLastRow();
  const int lines = page.GetRows().back()->GetLineCount();
  // One entry per scroll position, from 0 to the last row.
  ASSERT_EQ(last + 1, table->count);
  for (int row = 0; row <= last; ++row) {
    SCOPED_TRACE(row);
    // Example with last 10 and a two-line row: down is 1 at rows 0 to 7 and at row 9, 2 at row 8
    // and 0 at row 10. Up is 0 at row 0, 2 at row 10 and 1 elsewhere, as MakeLastRowStepTable(10,
    // 2) gives.
    const int down = row == last ? 0 : row == last - lines ? lines : 1;
    const int up = row == 0 ? 0 : row == last ? lines : 1;
    EXPECT_EQ(down, table->steps[static_cast<std::size_t>(row)].down);
    EXPECT_EQ(up, table->steps[static_cast<std::size_t>(row)].up);
  }
  // Stepping: from lines above the end one step reaches it, and back.
  panel->ScrollToTop();
  // Reaches last - lines one step at a time. The ASSERT confirms the table moves single rows
  // before that point.
  for (int i = 0; i < last - lines; ++i) panel->StepDown();
  ASSERT_EQ(last - lines, panel->GetCurrentRow());
  panel->StepDown();
  EXPECT_EQ(last, panel->GetCurrentRow());
  panel->StepUp();
  // One step up from the end skips the whole wrapped row.
  EXPECT_EQ(last - lines, panel->GetCurrentRow());
}

TEST_F(SettingsPagesTest, WrappedAutoOnOffRowScrollsAsOneBlock) {
  int tables = 0;
  int wrapped = 0;
  for (wxLanguage language : {wxLANGUAGE_ENGLISH_US, wxLANGUAGE_CHINESE_SIMPLIFIED}) {
    UseLocale(language);
    for (std::uint16_t id : kOnePagePerLayout) {
      SCOPED_TRACE(testing::Message() << "page " << id << " in " << locale_->GetCanonicalName());
      app_pageSettingsRows* page = Page(id);
      const ScrollStepTable* table = page->GetPanel()->GetStepTable();
      // A page outside HasStepTable must have no table in either language.
      if (!HasStepTable(id)) {
        EXPECT_EQ(nullptr, table);
        continue;
      }
      // Only counted in Chinese, where the wider first-choice x forces the row to wrap.
      if (language == wxLANGUAGE_CHINESE_SIMPLIFIED) {
        ++tables;
        if (page->GetRows().back()->GetLineCount() >= 2) ++wrapped;
      }
      ExpectLastRowSteps(*page);
    }
  }
  // From the first-choice x of 190 the five choices of "Auto On/Off" cannot
  // share one line (300 px for five radio buttons with their labels).
  EXPECT_EQ(tables, wrapped);
  // Of the ten layout pages, K48, K53, WEF580, KTV86 and KTV86TRQ have tables.
  EXPECT_EQ(5, tables);
}

TEST_F(SettingsPagesTest, WithoutATableEveryStepIsOneRow) {
  UseLocale(wxLANGUAGE_CHINESE_SIMPLIFIED);
  for (std::uint16_t id : {kPageSettingsKTV85, kPageSettingsTRW02, kPageSettingsTRQ03}) {
    SCOPED_TRACE(id);
    layout_ScolledPanel* panel = Page(id)->GetPanel();
    ASSERT_EQ(nullptr, panel->GetStepTable());
    const int last = panel->GetLastRow();
    // Needs more than one position, so that StepUp from the end shows a single-row move rather
    // than a return to the top.
    ASSERT_GT(last, 1);
    for (int i = 0; i < last; ++i) panel->StepDown();
    EXPECT_EQ(last, panel->GetCurrentRow());
    panel->StepUp();
    // Without a table each step moves one row in both directions.
    EXPECT_EQ(last - 1, panel->GetCurrentRow());
  }
}

// Pictures of the K53 and KTV86 pages at the top and at the end, for a
// look by eye: run with --gtest_also_run_disabled_tests; BRELVO_SHOTS names
// the folder (default /tmp).
TEST_F(SettingsPagesTest, DISABLED_Screenshots) {
  const char* folder = std::getenv("BRELVO_SHOTS");
  const std::string dir = folder != nullptr ? folder : "/tmp";
  // Registers the PNG handler only if none is registered yet, so repeated runs do not add a
  // second.
  if (wxImage::FindHandler(wxBITMAP_TYPE_PNG) == nullptr) wxImage::AddHandler(new wxPNGHandler);
  // Sizes the frame's client area to the panel's visible size so the captured area is fully on
  // screen.
  frame_->SetClientSize(510, 372);
  frame_->Show();
  for (const auto& shot : {std::make_pair(kPageSettingsK53, "K53"), std::make_pair(kPageSettingsKTV86, "KTV86")}) {
    app_pageSettingsRows* page = Page(shot.first);
    layout_ScolledPanel* panel = page->GetPanel();
    panel->SetSize(0, 0, 510, 372);
    // The page is connected so its controls are drawn in the live state.
    page->SetState(kPageConnected);
    SettingsRecord record = Collect(*page);
    record[kSettingAutoOnOff] = kAutoOnOffScheduled;
    // Scheduled Recording makes the Edit link blue, and vibration code 1 greys the standby radios,
    // so both dependent states show in the pictures.
    record[kSettingVibrationTrigger] = 1;
    page->LoadSettings(record);
    page->Activate();
    for (const char* where : {"top", "end"}) {
      // Tells "end" from "top" by the first letter.
      if (where[0] == 'e') {
        while (panel->GetCurrentRow() < panel->GetLastRow()) panel->StepDown();
        // StepDown only moves the current row; this call brings the view to it before the capture.
        panel->ScrollToCurrentRow();
      }
      // Let the toolkit draw in its own time (forcing an update right after
      // a scroll leaves GTK labels undrawn; radio buttons animate).
      gui_test::WaitFor([] { return false; }, 800);
      wxClientDC dc(panel);
      wxBitmap bitmap(510, 372);
      wxMemoryDC memory(bitmap);
      memory.Blit(0, 0, 510, 372, &dc, 0, 0);
      // Copies the panel's screen pixels into the bitmap. The bitmap must be deselected from the
      // memory DC before SaveFile.
      memory.SelectObject(wxNullBitmap);
      const std::string file = dir + "/settings_" + shot.second + "_" + where + ".png";
      EXPECT_TRUE(bitmap.SaveFile(file, wxBITMAP_TYPE_PNG)) << file;
    }
    // Deactivated before the next page is built and shown in the same frame.
    page->Deactivate();
  }
}

}  // namespace
