/*
 * Checks the 48-byte settings record, where unset bytes hold 0xFF, and the tables that describe
 * it. Covered are the fixed byte position of each setting, per-byte info with captions and choice
 * codes, and SettingChoiceSet groups of codes with labels. SettingRowSpec rows pick a default code
 * and map a stored byte to the choice shown. FixedSetting writes bytes that have no row, and
 * setting_byte14 looks up byte 14 per model. Declarations naming an unoffered code, repeating one,
 * listing none or pointing at a byte without choices throw. Collecting a page's declared defaults
 * must reproduce that page's known record bytes.
 */
#include "device/settings_record.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>
#include <vector>

namespace {

using ::testing::ElementsAreArray;

// The used bytes 0 to 21 each have an info row whose name and byte match; bytes 22 to 47 have
// none. Bytes 14 and 20 have rows but no caption or choices.
TEST(SettingsRecord, BytePositions) {
  struct Case {
    std::size_t position;
    std::size_t expected;
    const char* name;
  };
  const Case cases[] = {
      {kSettingVideoQuality, 0, "kSettingVideoQuality"},
      {kSettingResolution, 1, "kSettingResolution"},
      {kSettingMotionTrigger, 2, "kSettingMotionTrigger"},
      {kSettingTimestamp, 3, "kSettingTimestamp"},
      {kSettingCircularRecording, 4, "kSettingCircularRecording"},
      {kSettingFrameRate, 5, "kSettingFrameRate"},
      {kSettingSplitFileTime, 6, "kSettingSplitFileTime"},
      {kSettingDayNightMode, 7, "kSettingDayNightMode"},
      {kSettingOrientation, 8, "kSettingOrientation"},
      {kSettingAutoOnOff, 9, "kSettingAutoOnOff"},
      {kSettingVoiceTrigger, 10, "kSettingVoiceTrigger"},
      {kSettingMic, 11, "kSettingMic"},
      {kSettingVibrationTrigger, 12, "kSettingVibrationTrigger"},
      {kSettingVibrationStandby, 13, "kSettingVibrationStandby"},
      {kSettingByte14, 14, "kSettingByte14"},
      {kSettingLed, 15, "kSettingLed"},
      {kSettingIndoorLighting, 16, "kSettingIndoorLighting"},
      {kSettingExtInContact, 17, "kSettingExtInContact"},
      {kSettingAuxOutContact, 18, "kSettingAuxOutContact"},
      {kSettingAlarmDuration, 19, "kSettingAlarmDuration"},
      {kSettingByte20, 20, "kSettingByte20"},
      {kSettingPirTrigger, 21, "kSettingPirTrigger"},
  };
  // Ties the case count to kSettingUsedBytes at build time, so a setting added without a case here
  // fails to compile.
  static_assert(sizeof(cases) / sizeof(cases[0]) == kSettingUsedBytes, "one case per used byte");
  for (const Case& c : cases) {
    EXPECT_EQ(c.position, c.expected) << c.name;
    ASSERT_NE(setting_byte_info(c.expected), nullptr) << c.name;
    EXPECT_STREQ(setting_byte_info(c.expected)->name, c.name);
    EXPECT_EQ(setting_byte_info(c.expected)->byte, c.expected);
  }
  EXPECT_EQ(kSettingsRecordSize, 48u);
  EXPECT_EQ(setting_byte_info(22), nullptr);
  EXPECT_EQ(setting_byte_info(47), nullptr);
  // Bytes without a row have no caption and no codes.
  EXPECT_EQ(setting_byte_info(kSettingByte14)->caption, nullptr);
  EXPECT_TRUE(setting_byte_info(kSettingByte14)->choices.empty());
  EXPECT_EQ(setting_byte_info(kSettingByte20)->caption, nullptr);
  EXPECT_TRUE(setting_byte_info(kSettingByte20)->choices.empty());
}

// One expected choice: its stored code, its displayed label, and whether the label is flagged as
// translated. The purely numeric labels here are not flagged.
struct Choice {
  int code;
  std::string label;
  bool translated;
};

// set refers to one of the library's constant sets; captions and labels may contain line breaks.
struct SetCase {
  const char* what;
  const SettingChoiceSet& set;
  std::size_t byte;
  std::string caption;
  std::vector<Choice> choices;
};

// Several sets share a byte: the HD and VGA variants of resolution, split time and lighting, two
// orientation sets, and five sets on byte 9. Choices must appear in exactly the listed order.
// Trailing spaces in some labels are part of the expected text.
TEST(SettingsRecord, ChoiceSetsCarryExactCodesAndTexts) {
  const SetCase cases[] = {
      {"video quality", kVideoQualityChoices, 0, "Video Quality",
       {{4, "High", true}, {2, "Medium", true}, {1, "Low", true}}},
      {"resolution HD", kResolutionHdChoices, 1, "Resolution",
       {{3, "1280 x 720", true}, {2, "640 x 360", true}}},
      {"resolution VGA", kResolutionVgaChoices, 1, "Resolution",
       {{1, "640 x 480", true}, {0, "320 x 240", true}}},
      {"motion", kMotionTriggerChoices, 2, "Motion-Trigger\nSensitivity",
       {{3, "High ", true}, {2, "Medium", true}, {1, "Low ", true}, {0, "Disable", true}}},
      {"timestamp", kTimestampChoices, 3, "Timestamp", {{1, "Enable", true}, {0, "Disable", true}}},
      {"circular", kCircularRecordingChoices, 4, "Circular\nRecording",
       {{1, "Enable", true}, {0, "Disable", true}}},
      {"frame rate", kFrameRateChoices, 5, "Frame Rate", {{1, "High", true}, {0, "Low", true}}},
      {"split HD", kSplitFileTimeHdChoices, 6, "Split File Time\n(min)",
       {{1, "10", false}, {2, "15", false}, {3, "20", false}}},
      {"split VGA", kSplitFileTimeVgaChoices, 6, "Split File Time\n(min)",
       {{1, "10", false}, {2, "15", false}, {4, "30", false}}},
      {"day/night", kDayNightModeChoices, 7, "Day/Night Mode",
       {{0, "Day mode", true}, {1, "Night mode", true}, {2, "Auto switching", true}}},
      {"orientation", kOrientationChoices, 8, "Orientation",
       {{1, "Normal", true}, {2, "Up-side-down", true}}},
      {"orientation flip", kOrientationFlipChoices, 8, "Orientation",
       {{1, "Normal", true}, {2, "Vertical Flip", true}}},
      {"auto on/off", kAutoOnOffChoices, 9, "Auto On/Off",
       {{3, "Car-Activate\nRecording", true},
        {2, "Car-Stop\nRecording", true},
        {4, "Car-Activate &&\nCar-Stop Recording", true},
        {5, "Scheduled\nRecording", true},
        {1, "Disable", true}}},
      {"auto on/off KTV85", kAutoOnOffScheduleOnlyChoices, 9, "Auto On/Off",
       {{5, "Scheduled\nRecording", true}, {1, "Disable", true}}},
      {"scheduled row", kScheduledRecordingChoices, 9, "Scheduled\nRecording",
       {{5, "Scheduled\nRecording", true}, {1, "Disable", true}}},
      {"K47 car start-up", kCarStartupChoices, 9, "Auto Car-Startup\nRecord",
       {{3, "Enable", true}, {1, "Disable", true}}},
      {"voice", kVoiceTriggerChoices, 10, "Voice-Trigger\nSensitivity",
       {{4, "High ", true}, {3, "Medium", true}, {2, "Low ", true}, {1, "Disable", true}}},
      {"mic", kMicChoices, 11, "Mic", {{2, "Enable", true}, {1, "Disable", true}}},
      {"vibration", kVibrationTriggerChoices, 12, "Vibration-Trigger\nSensitivity",
       {{4, "High ", true}, {3, "Medium", true}, {2, "Low ", true}, {1, "Disable", true}}},
      {"standby", kVibrationStandbyChoices, 13, "Vibration\nStandby Mode",
       {{2, "Fast Wake Up", true}, {1, "Power Saving", true}}},
      {"LED", kLedChoices, 15, "LED On/Off", {{2, "On", true}, {1, "Off", true}}},
      {"lighting HD", kIndoorLightingHdChoices, 16, "Indoor Lighting\nCondition",
       {{1, "50Hz", true}, {2, "60Hz", true}, {3, "Outdoor", true}}},
      {"lighting VGA", kIndoorLightingVgaChoices, 16, "Indoor Lighting\nCondition",
       {{1, "50Hz", true}, {2, "60Hz", true}}},
      {"ext in", kExtInContactChoices, 17, "Ext-Trigger In\nContact Type",
       {{3, "Normal\nClose", true}, {2, "Normal\nOpen", true}, {1, "Disable", true}}},
      {"aux out", kAuxOutContactChoices, 18, "Aux-Trigger Out\nContact Type",
       {{3, "Normal\nClose", true}, {2, "Normal\nOpen", true}, {1, "Disable", true}}},
      {"ext in KTV85", kExtInContactKtv85Choices, 17, "Ext. In\nContact Type",
       {{3, "Normal\nClose", true}, {2, "Normal\nOpen", true}, {1, "Disable", true}}},
      {"ext out KTV85", kAuxOutContactKtv85Choices, 18, "Ext. Out\nContact Type",
       {{3, "Normal\nClose", true}, {2, "Normal\nOpen", true}, {1, "Disable", true}}},
      {"alarm", kAlarmDurationChoices, 19, "Alarm Duration\n(min)",
       {{4, "1", false}, {3, "5", false}, {2, "During\nRecording", true}, {1, "Disable", true}}},
      {"PIR", kPirTriggerChoices, 21, "PIR-Trigger", {{2, "Enable", true}, {1, "Disable", true}}},
  };
  for (const SetCase& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(c.set.Byte(), c.byte);
    EXPECT_EQ(std::string(c.set.Caption()), c.caption);
    std::vector<Choice> got;
    for (std::size_t i = 0; i < c.set.Count(); ++i)
      got.push_back({c.set.Code(i), c.set.Label(i), c.set.Translated(i)});
    ASSERT_EQ(got.size(), c.choices.size());
    for (std::size_t i = 0; i < got.size(); ++i) {
      EXPECT_EQ(got[i].code, c.choices[i].code) << i;
      EXPECT_EQ(got[i].label, c.choices[i].label) << i;
      EXPECT_EQ(got[i].translated, c.choices[i].translated) << i;
      // IndexOf must invert Code for each offered code, giving back its position in the set.
      EXPECT_EQ(c.set.IndexOf(static_cast<std::uint8_t>(c.choices[i].code)), static_cast<int>(i));
    }
  }
}

// setting_label looks a code up by byte rather than by set. On byte 8, code 2 gives the standard
// orientation label. On byte 6, code 4 gives 30, which only the VGA split set offers. Unknown
// codes, bytes with no choices and bytes past the record all give null.
TEST(SettingsRecord, LabelLookup) {
  struct Case {
    std::size_t byte;
    int code;
    const char* label;  // null: none
  };
  const Case cases[] = {
      {kSettingVideoQuality, 4, "High"},
      {kSettingVideoQuality, 3, nullptr},  // unknown code
      {kSettingVideoQuality, 0xFF, nullptr},
      {kSettingMotionTrigger, 0, "Disable"},
      {kSettingVoiceTrigger, 0, nullptr},  // voice has no code 0
      {kSettingVoiceTrigger, 4, "High "},
      {kSettingOrientation, 2, "Up-side-down"},  // the standard label
      {kSettingAutoOnOff, 3, "Car-Activate\nRecording"},
      {kSettingAutoOnOff, 0, nullptr},
      {kSettingSplitFileTime, 4, "30"},
      {kSettingSplitFileTime, 5, nullptr},
      {kSettingIndoorLighting, 3, "Outdoor"},
      {kSettingAlarmDuration, 2, "During\nRecording"},
      {kSettingByte14, 1, nullptr},  // no row, no labels
      {kSettingByte20, 2, nullptr},
      {22, 0xFF, nullptr},
      {1000, 1, nullptr},
  };
  for (const Case& c : cases) {
    const char* got = setting_label(c.byte, static_cast<std::uint8_t>(c.code));
    if (c.label == nullptr) {
      EXPECT_EQ(got, nullptr) << c.byte << "/" << c.code;
    } else {
      ASSERT_NE(got, nullptr) << c.byte << "/" << c.code;
      EXPECT_STREQ(got, c.label);
    }
  }
  // Offers and IndexOf agree per set: code 3 belongs to the HD resolution set, so the VGA set does
  // not offer it and IndexOf returns -1.
  EXPECT_FALSE(kVideoQualityChoices.Offers(3));
  EXPECT_EQ(kResolutionVgaChoices.IndexOf(3), -1);
  EXPECT_TRUE(kResolutionVgaChoices.Offers(0));
  EXPECT_FALSE(kAutoOnOffScheduleOnlyChoices.Offers(3));
}

// Within each used byte's table, codes are unique, never the not-set marker, and always labelled.
// A byte has choices exactly when it has a caption.
TEST(SettingsRecord, EveryByteTableHasDistinctCodes) {
  for (std::size_t b = 0; b < kSettingUsedBytes; ++b) {
    std::set<int> codes;
    for (const SettingChoiceDef& c : kSettingBytes[b].choices) {
      EXPECT_TRUE(codes.insert(c.code).second) << "byte " << b << " code " << int(c.code);
      EXPECT_NE(c.code, kSettingNotSet);
      ASSERT_NE(c.label, nullptr);
    }
    EXPECT_EQ(kSettingBytes[b].choices.empty(), kSettingBytes[b].caption == nullptr) << b;
  }
}

// Default-constructed and value-initialised records are both all 0xFF and blank. A short
// initializer list fills the leading bytes and leaves the rest at 0xFF. Any single byte other than
// 0xFF, even the last, makes the record non-blank.
TEST(SettingsRecord, RecordBytes) {
  const SettingsRecord blank;
  EXPECT_TRUE(blank.IsBlank());
  for (std::uint8_t b : blank) EXPECT_EQ(b, 0xFF);
  const SettingsRecord empty{};
  EXPECT_TRUE(empty.IsBlank());

  constexpr SettingsRecord preset{4, 0, 0, 1};
  EXPECT_FALSE(preset.IsBlank());
  EXPECT_EQ(preset[0], 4);
  EXPECT_EQ(preset[1], 0);
  EXPECT_EQ(preset[3], 1);
  for (std::size_t i = 4; i < kSettingsRecordSize; ++i) EXPECT_EQ(preset[i], 0xFF) << i;

  SettingsRecord one_set;
  one_set[47] = 0;
  EXPECT_FALSE(one_set.IsBlank());

  // Prefilling the page with 0x11 shows that CopyTo overwrites all 48 bytes and the pointer
  // constructor reads them all back.
  std::uint8_t page[kSettingsRecordSize];
  std::memset(page, 0x11, sizeof page);
  preset.CopyTo(page);
  const SettingsRecord back(page);
  EXPECT_EQ(back, preset);

  const std::array<std::uint8_t, kSettingsRecordSize> plain = preset;  // slices to the bytes
  const SettingsRecord from_plain = plain;
  EXPECT_EQ(from_plain, preset);

  // A list of 49 values, one more than the record holds, must throw rather than truncate.
  EXPECT_THROW(SettingsRecord(std::initializer_list<std::uint8_t>{
                   1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1,
                   1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1}),
               std::length_error);
}

// Each call breaks one rule: a code the set does not offer, a duplicate code, no codes at all, a
// byte without choices, or byte 30 past the used range. A row default must be offered by its set.
// A fixed value must be one its byte allows, so mic code 0 and byte 14 value 3 are refused. An
// unknown model name makes setting_byte14 throw out_of_range.
TEST(SettingsRecord, BadDeclarationsAreRefused) {
  // At compile time these do not build; at run time they throw.
  EXPECT_THROW(SettingChoiceSet(kSettingVideoQuality, {3}), std::logic_error);
  EXPECT_THROW(SettingChoiceSet(kSettingVideoQuality, {4, 4}), std::logic_error);
  EXPECT_THROW(SettingChoiceSet(kSettingVideoQuality, {}), std::logic_error);
  EXPECT_THROW(SettingChoiceSet(kSettingByte14, {1}), std::logic_error);
  EXPECT_THROW(SettingChoiceSet(30, {1}), std::logic_error);
  EXPECT_THROW(SettingRowSpec(kResolutionVgaChoices, 3), std::logic_error);
  EXPECT_THROW(FixedSetting(kSettingMic, 0), std::logic_error);
  EXPECT_THROW(FixedSetting(kSettingByte14, 3), std::logic_error);
  EXPECT_THROW(FixedSetting(kSettingByte20, 1), std::logic_error);
  EXPECT_THROW(FixedSetting(30, 1), std::logic_error);
  EXPECT_THROW(setting_byte14("NOPE"), std::out_of_range);
}

// The second constructor argument is the default code, not an index. IndexFor reads the row's byte
// and returns that code's index if the set offers it, otherwise the default's index. So VGA
// resolution shows 0 for stored 3 or 0xFF, and split time HD falls back from 4 to 2 but keeps 3.
// For the schedule-only auto set {5, 1}, default code 1 sits at index 1.
TEST(SettingsRecord, LoadRuleFallsBackToDefault) {
  constexpr SettingRowSpec vga_resolution{kResolutionVgaChoices, 0};
  constexpr SettingRowSpec ktv85_auto{kAutoOnOffScheduleOnlyChoices, 1};
  constexpr SettingRowSpec split_hd{kSplitFileTimeHdChoices, 2};
  struct Case {
    const SettingRowSpec& row;
    int byte_value;
    std::uint8_t shown_code;
  };
  const Case cases[] = {
      {vga_resolution, 1, 1}, {vga_resolution, 3, 0}, {vga_resolution, 2, 0},
      {vga_resolution, 0xFF, 0}, {ktv85_auto, 5, 5}, {ktv85_auto, 3, 1},
      {ktv85_auto, 2, 1}, {ktv85_auto, 0xFF, 1}, {split_hd, 4, 2},
      {split_hd, 3, 3},
  };
  for (const Case& c : cases) {
    SettingsRecord record;
    record[c.row.Byte()] = static_cast<std::uint8_t>(c.byte_value);
    EXPECT_EQ(c.row.Choices().Code(c.row.IndexFor(record)), c.shown_code) << c.byte_value;
  }
  EXPECT_EQ(ktv85_auto.DefaultIndex(), 1u);
  EXPECT_EQ(ktv85_auto.DefaultCode(), 1);
}

// Byte 14 depends only on the model name, taking 1 or 2. The lookup table holds exactly one entry
// per name listed. The static_assert shows setting_byte14 can be evaluated in constant
// expressions.
TEST(SettingsRecord, ByteFourteenByModel) {
  const std::vector<std::string> ones = {"MV6730", "MV6915", "K48",   "K53",   "K48GEN", "SPYK53",
                                         "KTV85",  "TRQ01",  "TRW02", "TRQ03", "K47"};
  const std::vector<std::string> twos = {"LR2953", "K54",    "K54GEN", "WEF580",   "SPYK54",
                                         "LR2978", "KTV86",  "WEF581", "DELVOR38C", "TRQ04",
                                         "KTV86TRQ"};
  for (const auto& m : ones) EXPECT_EQ(setting_byte14(m.c_str()), 1) << m;
  for (const auto& m : twos) EXPECT_EQ(setting_byte14(m.c_str()), 2) << m;
  EXPECT_EQ(std::size(kModelByte14), ones.size() + twos.size());
  static_assert(setting_byte14("K53") == 1 && setting_byte14("KTV86") == 2, "usable as constants");
}

// Pages declare rows and fixed bytes from the data; collecting the defaults of
// such declarations gives the records the pages are known to write.
template <std::size_t R, std::size_t F>
SettingsRecord collect_defaults(const SettingRowSpec (&rows)[R], const FixedSetting (&fixed)[F]) {
  // Starts from an all-0xFF record, writes each row's default code to its byte, then applies the
  // fixed bytes, so a fixed setting on a row's byte would override the row.
  SettingsRecord record;
  for (const SettingRowSpec& row : rows) record[row.Byte()] = row.DefaultCode();
  write_fixed_settings(record, fixed);
  return record;
}

// Copies the record's bytes into ints for element-wise matching.
std::vector<int> bytes_of(const SettingsRecord& r) { return std::vector<int>(r.begin(), r.end()); }

// Pads the given leading values with 0xFF to the full 48 bytes, the unset value for every byte no
// declaration writes.
std::vector<int> leading_then_unset(std::vector<int> leading) {
  leading.resize(kSettingsRecordSize, 0xFF);
  return leading;
}

// In the first page, rows set bytes 0 to 13, 15 and 16, and byte 14 comes from the model lookup.
// For example, vibration standby default 1 lands at byte 13 and lighting default 1 at byte 16, so
// 17 leading bytes are set.
TEST(SettingsRecord, RowDeclarationsGiveThePagesDefaults) {
  constexpr SettingRowSpec family_a_hd[] = {
      {kVideoQualityChoices, 4},      {kResolutionHdChoices, 2},    {kFrameRateChoices, 0},
      {kIndoorLightingHdChoices, 1},  {kDayNightModeChoices, 0},    {kOrientationChoices, 1},
      {kTimestampChoices, 1},         {kCircularRecordingChoices, 1}, {kSplitFileTimeHdChoices, 2},
      {kMicChoices, 2},               {kLedChoices, 2},             {kVoiceTriggerChoices, 1},
      {kVibrationTriggerChoices, 1},  {kVibrationStandbyChoices, 1}, {kMotionTriggerChoices, 2},
      {kAutoOnOffChoices, 1},
  };
  constexpr FixedSetting k53_fixed[] = {{kSettingByte14, setting_byte14("K53")}};
  EXPECT_THAT(bytes_of(collect_defaults(family_a_hd, k53_fixed)),
              ElementsAreArray(leading_then_unset({4, 2, 2, 1, 1, 0, 2, 0, 1, 1, 1, 2, 1, 1, 1, 2, 1})));

  // Rows and fixed settings together cover all 22 used bytes; fixed byte 20 takes
  // kSettingByte20Value, expected here as 2.
  constexpr SettingRowSpec trq03[] = {
      {kVideoQualityChoices, 4},     {kResolutionHdChoices, 3},      {kFrameRateChoices, 1},
      {kDayNightModeChoices, 0},     {kOrientationFlipChoices, 1},   {kTimestampChoices, 1},
      {kCircularRecordingChoices, 1}, {kSplitFileTimeHdChoices, 1},  {kVoiceTriggerChoices, 1},
      {kVibrationTriggerChoices, 2}, {kMotionTriggerChoices, 0},     {kScheduledRecordingChoices, 1},
  };
  constexpr FixedSetting trq03_fixed[] = {
      {kSettingMic, 1}, {kSettingVibrationStandby, 1}, {kSettingByte14, setting_byte14("TRQ03")},
      {kSettingLed, 1}, {kSettingIndoorLighting, 2},   {kSettingExtInContact, 1},
      {kSettingAuxOutContact, 1}, {kSettingAlarmDuration, 1}, {kSettingByte20, kSettingByte20Value},
      {kSettingPirTrigger, 1},
  };
  EXPECT_THAT(bytes_of(collect_defaults(trq03, trq03_fixed)),
              ElementsAreArray(leading_then_unset(
                  {4, 3, 0, 1, 1, 1, 1, 0, 1, 1, 1, 1, 2, 1, 1, 1, 2, 1, 1, 1, 2, 1})));

  // Motion and vibration trigger bytes are fixed rather than rows, and the car start-up row writes
  // byte 9, so the set bytes end at 14.
  constexpr SettingRowSpec k47[] = {
      {kVideoQualityChoices, 4},      {kResolutionVgaChoices, 0}, {kCircularRecordingChoices, 1},
      {kTimestampChoices, 1},         {kFrameRateChoices, 1},     {kSplitFileTimeVgaChoices, 2},
      {kDayNightModeChoices, 0},      {kOrientationChoices, 1},   {kMicChoices, 2},
      {kVoiceTriggerChoices, 1},      {kCarStartupChoices, 1},
  };
  constexpr FixedSetting k47_fixed[] = {{kSettingMotionTrigger, 0},
                                        {kSettingVibrationTrigger, 1},
                                        {kSettingVibrationStandby, 1},
                                        {kSettingByte14, setting_byte14("K47")}};
  EXPECT_THAT(bytes_of(collect_defaults(k47, k47_fixed)),
              ElementsAreArray(leading_then_unset({4, 0, 0, 1, 1, 1, 2, 0, 1, 1, 1, 2, 1, 1, 1})));
}

}  // namespace
