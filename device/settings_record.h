// The recorder's 48-byte settings record: which byte holds which setting,
// every code a byte takes with the English label of its choice, and the
// constants pages write for settings they do not show.
//
// A page declares each of its rows in one line from the data here, e.g.
//   constexpr SettingRowSpec kRows[] = {{kVideoQualityChoices, 4},
//                                       {kResolutionVgaChoices, 0}, ...};
// and takes captions, labels and codes from the row; no page spells a code or
// a label of its own. Captions and labels are English catalog keys: the GUI
// translates them when it creates its controls (labels whose `translated` is
// false are plain numbers shown as they are).
//
// Everything is constexpr: a choice set naming a code its byte does not have,
// a default the row does not offer or a fixed value outside the byte's codes
// does not compile.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <stdexcept>
#include <string>

constexpr std::size_t kSettingsRecordSize = 48;
// A byte nobody has set; a record of nothing but these carries no settings.
constexpr std::uint8_t kSettingNotSet = 0xFF;

// Byte positions, the same for every model.
constexpr std::size_t kSettingVideoQuality = 0;
constexpr std::size_t kSettingResolution = 1;
constexpr std::size_t kSettingMotionTrigger = 2;
constexpr std::size_t kSettingTimestamp = 3;
constexpr std::size_t kSettingCircularRecording = 4;
constexpr std::size_t kSettingFrameRate = 5;
constexpr std::size_t kSettingSplitFileTime = 6;
constexpr std::size_t kSettingDayNightMode = 7;
constexpr std::size_t kSettingOrientation = 8;
constexpr std::size_t kSettingAutoOnOff = 9;
constexpr std::size_t kSettingVoiceTrigger = 10;
constexpr std::size_t kSettingMic = 11;
constexpr std::size_t kSettingVibrationTrigger = 12;
constexpr std::size_t kSettingVibrationStandby = 13;
constexpr std::size_t kSettingByte14 = 14;  // per-model constant, no row
constexpr std::size_t kSettingLed = 15;
constexpr std::size_t kSettingIndoorLighting = 16;
constexpr std::size_t kSettingExtInContact = 17;
constexpr std::size_t kSettingAuxOutContact = 18;
constexpr std::size_t kSettingAlarmDuration = 19;
constexpr std::size_t kSettingByte20 = 20;  // constant, no row
constexpr std::size_t kSettingPirTrigger = 21;
// Bytes from here to the end stay kSettingNotSet in every record written.
constexpr std::size_t kSettingUsedBytes = 22;

// Codes the program's logic looks at, beyond showing them.
constexpr std::uint8_t kAutoOnOffScheduled = 5;        // byte 9: the schedule goes with the record
constexpr std::uint8_t kVibrationTriggerDisabled = 1;  // byte 12: standby mode has no effect
constexpr std::uint8_t kSettingByte20Value = 2;        // byte 20 wherever a page writes it

// ---------------------------------------------------------------------------
// The record.

class SettingsRecord : public std::array<std::uint8_t, kSettingsRecordSize> {
 public:
  using Bytes = std::array<std::uint8_t, kSettingsRecordSize>;

  // Nothing set: every byte kSettingNotSet.
  constexpr SettingsRecord() : Bytes{} {
    for (auto& b : *this) b = kSettingNotSet;
  }
  // The leading bytes as given, the rest not set: SettingsRecord{4, 3, 0, ...}
  // for a preset.
  constexpr SettingsRecord(std::initializer_list<std::uint8_t> leading) : SettingsRecord() {
    if (leading.size() > kSettingsRecordSize) throw std::length_error("settings record overflow");
    std::size_t i = 0;
    for (std::uint8_t b : leading) (*this)[i++] = b;
  }
  // From the plain array other code keeps the bytes in.
  constexpr SettingsRecord(const Bytes& bytes) : Bytes(bytes) {}  // NOLINT: implicit on purpose
  // From the page image of a device record.
  explicit SettingsRecord(const std::uint8_t (&bytes)[kSettingsRecordSize]);

  void CopyTo(std::uint8_t (&out)[kSettingsRecordSize]) const;
  // True when no byte is set (what a Profiles page collects with nothing chosen).
  bool IsBlank() const;
};

// ---------------------------------------------------------------------------
// Codes and labels.

// One code of a byte and the label of its choice.
struct SettingChoiceDef {
  std::uint8_t code;
  const char* label;             // English, a catalog key when translated
  bool translated = true;        // false: a plain number, shown as it is
  const char* alternate = "";    // the label some models show for the same code, if any
};

// Which of a code's two labels a row shows.
enum class SettingLabels : std::uint8_t {
  kStandard,
  kAlternate,  // "Vertical Flip" for orientation 2; "Enable" for car start-up 3
};

// A read-only run of choices.
class SettingChoiceSpan {
 public:
  constexpr SettingChoiceSpan() = default;
  template <std::size_t N>
  constexpr SettingChoiceSpan(const SettingChoiceDef (&choices)[N]) : data_(choices), size_(N) {}
  constexpr const SettingChoiceDef* begin() const { return data_; }
  constexpr const SettingChoiceDef* end() const { return data_ + size_; }
  constexpr std::size_t size() const { return size_; }
  constexpr bool empty() const { return size_ == 0; }
  constexpr const SettingChoiceDef& operator[](std::size_t i) const { return data_[i]; }

 private:
  const SettingChoiceDef* data_ = nullptr;
  std::size_t size_ = 0;
};

// What one byte means: its usual row caption and every code it takes, in the
// order the pages show them. Bytes 14 and 20 have neither.
struct SettingByteInfo {
  std::size_t byte;
  const char* name;     // the position's name, for messages
  const char* caption;  // null for a byte no page shows
  SettingChoiceSpan choices;
};

namespace setting_codes {

// Tables shared by bytes whose codes and labels are the same.
inline constexpr SettingChoiceDef kVideoQuality[] = {{4, "High"}, {2, "Medium"}, {1, "Low"}};
inline constexpr SettingChoiceDef kResolution[] = {
    {3, "1280 x 720"}, {2, "640 x 360"},  // HD pages
    {1, "640 x 480"}, {0, "320 x 240"},   // VGA pages
};
inline constexpr SettingChoiceDef kMotionTrigger[] = {
    {3, "High "}, {2, "Medium"}, {1, "Low "}, {0, "Disable"}};
inline constexpr SettingChoiceDef kEnableOneDisableZero[] = {{1, "Enable"}, {0, "Disable"}};
inline constexpr SettingChoiceDef kFrameRate[] = {{1, "High"}, {0, "Low"}};
inline constexpr SettingChoiceDef kSplitFileTime[] = {
    {1, "10", false}, {2, "15", false}, {3, "20", false}, {4, "30", false}};
inline constexpr SettingChoiceDef kDayNightMode[] = {
    {0, "Day mode"}, {1, "Night mode"}, {2, "Auto switching"}};
inline constexpr SettingChoiceDef kOrientation[] = {
    {1, "Normal"}, {2, "Up-side-down", true, "Vertical Flip"}};
inline constexpr SettingChoiceDef kAutoOnOff[] = {
    {3, "Car-Activate\nRecording", true, "Enable"},
    {2, "Car-Stop\nRecording"},
    {4, "Car-Activate &&\nCar-Stop Recording"},
    {5, "Scheduled\nRecording"},
    {1, "Disable"},
};
inline constexpr SettingChoiceDef kTriggerSensitivity[] = {
    {4, "High "}, {3, "Medium"}, {2, "Low "}, {1, "Disable"}};
inline constexpr SettingChoiceDef kEnableTwoDisableOne[] = {{2, "Enable"}, {1, "Disable"}};
inline constexpr SettingChoiceDef kVibrationStandby[] = {{2, "Fast Wake Up"}, {1, "Power Saving"}};
inline constexpr SettingChoiceDef kLed[] = {{2, "On"}, {1, "Off"}};
inline constexpr SettingChoiceDef kIndoorLighting[] = {
    {1, "50Hz"}, {2, "60Hz"}, {3, "Outdoor"}};  // "Outdoor" on HD pages only
inline constexpr SettingChoiceDef kContactType[] = {
    {3, "Normal\nClose"}, {2, "Normal\nOpen"}, {1, "Disable"}};
inline constexpr SettingChoiceDef kAlarmDuration[] = {
    {4, "1", false}, {3, "5", false}, {2, "During\nRecording"}, {1, "Disable"}};

}  // namespace setting_codes

// Indexed by byte position.
inline constexpr SettingByteInfo kSettingBytes[kSettingUsedBytes] = {
    {kSettingVideoQuality, "kSettingVideoQuality", "Video Quality", setting_codes::kVideoQuality},
    {kSettingResolution, "kSettingResolution", "Resolution", setting_codes::kResolution},
    {kSettingMotionTrigger, "kSettingMotionTrigger", "Motion-Trigger\nSensitivity",
     setting_codes::kMotionTrigger},
    {kSettingTimestamp, "kSettingTimestamp", "Timestamp", setting_codes::kEnableOneDisableZero},
    {kSettingCircularRecording, "kSettingCircularRecording", "Circular\nRecording",
     setting_codes::kEnableOneDisableZero},
    {kSettingFrameRate, "kSettingFrameRate", "Frame Rate", setting_codes::kFrameRate},
    {kSettingSplitFileTime, "kSettingSplitFileTime", "Split File Time\n(min)",
     setting_codes::kSplitFileTime},
    {kSettingDayNightMode, "kSettingDayNightMode", "Day/Night Mode", setting_codes::kDayNightMode},
    {kSettingOrientation, "kSettingOrientation", "Orientation", setting_codes::kOrientation},
    {kSettingAutoOnOff, "kSettingAutoOnOff", "Auto On/Off", setting_codes::kAutoOnOff},
    {kSettingVoiceTrigger, "kSettingVoiceTrigger", "Voice-Trigger\nSensitivity",
     setting_codes::kTriggerSensitivity},
    {kSettingMic, "kSettingMic", "Mic", setting_codes::kEnableTwoDisableOne},
    {kSettingVibrationTrigger, "kSettingVibrationTrigger", "Vibration-Trigger\nSensitivity",
     setting_codes::kTriggerSensitivity},
    {kSettingVibrationStandby, "kSettingVibrationStandby", "Vibration\nStandby Mode",
     setting_codes::kVibrationStandby},
    {kSettingByte14, "kSettingByte14", nullptr, {}},
    {kSettingLed, "kSettingLed", "LED On/Off", setting_codes::kLed},
    {kSettingIndoorLighting, "kSettingIndoorLighting", "Indoor Lighting\nCondition",
     setting_codes::kIndoorLighting},
    {kSettingExtInContact, "kSettingExtInContact", "Ext-Trigger In\nContact Type",
     setting_codes::kContactType},
    {kSettingAuxOutContact, "kSettingAuxOutContact", "Aux-Trigger Out\nContact Type",
     setting_codes::kContactType},
    {kSettingAlarmDuration, "kSettingAlarmDuration", "Alarm Duration\n(min)",
     setting_codes::kAlarmDuration},
    {kSettingByte20, "kSettingByte20", nullptr, {}},
    {kSettingPirTrigger, "kSettingPirTrigger", "PIR-Trigger", setting_codes::kEnableTwoDisableOne},
};

namespace setting_codes {
constexpr bool positions_in_order() {
  for (std::size_t i = 0; i < kSettingUsedBytes; ++i)
    if (kSettingBytes[i].byte != i) return false;
  return true;
}
static_assert(positions_in_order(), "kSettingBytes is indexed by byte position");
}  // namespace setting_codes

// Index of a code in its byte's table, or -1 (unknown code, byte without
// codes, byte past the used ones). Constant evaluation avoids comparing
// addresses with null: sanitizer builds cannot fold that.
constexpr int setting_choice_index(std::size_t byte, std::uint8_t code) {
  if (byte >= kSettingUsedBytes) return -1;
  const SettingChoiceSpan choices = kSettingBytes[byte].choices;
  for (std::size_t i = 0; i < choices.size(); ++i)
    if (choices[i].code == code) return static_cast<int>(i);
  return -1;
}

// The choice of a code of a byte, or null.
const SettingChoiceDef* find_setting_choice(std::size_t byte, std::uint8_t code);

// The byte's meaning, or null past the used bytes.
const SettingByteInfo* setting_byte_info(std::size_t byte);
// The standard label of a code of a byte, or null when the byte has no such code.
const char* setting_label(std::size_t byte, std::uint8_t code);

// ---------------------------------------------------------------------------
// Choice sets: the choices one kind of row offers, in screen order, with its
// caption. Models that offer other subsets, orders, captions or labels of the
// same codes have sets of their own below, all referring to the tables above.

class SettingChoiceSet {
 public:
  static constexpr std::size_t kMaxChoices = 5;

  // With the byte's usual caption.
  constexpr SettingChoiceSet(std::size_t byte, std::initializer_list<std::uint8_t> codes,
                             SettingLabels labels = SettingLabels::kStandard)
      : byte_(byte), labels_(labels) {
    Fill(codes);
    caption_ = kSettingBytes[byte].caption;
  }
  // With a caption of its own.
  constexpr SettingChoiceSet(std::size_t byte, std::initializer_list<std::uint8_t> codes,
                             const char* caption, SettingLabels labels = SettingLabels::kStandard)
      : byte_(byte), caption_(caption), labels_(labels) {
    Fill(codes);
  }

  constexpr std::size_t Byte() const { return byte_; }
  constexpr const char* Caption() const { return caption_; }
  constexpr std::size_t Count() const { return count_; }
  constexpr const SettingChoiceDef& Choice(std::size_t i) const {
    return kSettingBytes[byte_].choices[entries_[i]];
  }
  constexpr std::uint8_t Code(std::size_t i) const { return Choice(i).code; }
  constexpr const char* Label(std::size_t i) const {
    const SettingChoiceDef& c = Choice(i);
    return labels_ == SettingLabels::kAlternate && c.alternate[0] != '\0' ? c.alternate : c.label;
  }
  constexpr bool Translated(std::size_t i) const { return Choice(i).translated; }
  // Index of the choice of that code, or -1 when the set does not offer it.
  constexpr int IndexOf(std::uint8_t code) const {
    for (std::size_t i = 0; i < count_; ++i)
      if (Code(i) == code) return static_cast<int>(i);
    return -1;
  }
  constexpr bool Offers(std::uint8_t code) const { return IndexOf(code) >= 0; }

 private:
  constexpr void Fill(std::initializer_list<std::uint8_t> codes) {
    if (byte_ >= kSettingUsedBytes || kSettingBytes[byte_].choices.empty())
      throw std::logic_error("byte has no choices");
    if (codes.size() == 0 || codes.size() > kMaxChoices)
      throw std::logic_error("a row has one to five choices");
    for (std::uint8_t code : codes) {
      const int entry = setting_choice_index(byte_, code);
      if (entry < 0) throw std::logic_error("code not in the byte's table");
      if (IndexOf(code) >= 0) throw std::logic_error("code offered twice");
      entries_[count_++] = static_cast<std::uint8_t>(entry);
    }
  }

  std::size_t byte_;
  const char* caption_ = "";
  SettingLabels labels_;
  std::uint8_t entries_[kMaxChoices] = {};  // indexes into the byte's table
  std::size_t count_ = 0;
};

inline constexpr SettingChoiceSet kVideoQualityChoices{kSettingVideoQuality, {4, 2, 1}};
inline constexpr SettingChoiceSet kResolutionHdChoices{kSettingResolution, {3, 2}};
inline constexpr SettingChoiceSet kResolutionVgaChoices{kSettingResolution, {1, 0}};
inline constexpr SettingChoiceSet kMotionTriggerChoices{kSettingMotionTrigger, {3, 2, 1, 0}};
inline constexpr SettingChoiceSet kTimestampChoices{kSettingTimestamp, {1, 0}};
inline constexpr SettingChoiceSet kCircularRecordingChoices{kSettingCircularRecording, {1, 0}};
inline constexpr SettingChoiceSet kFrameRateChoices{kSettingFrameRate, {1, 0}};
inline constexpr SettingChoiceSet kSplitFileTimeHdChoices{kSettingSplitFileTime, {1, 2, 3}};
inline constexpr SettingChoiceSet kSplitFileTimeVgaChoices{kSettingSplitFileTime, {1, 2, 4}};
inline constexpr SettingChoiceSet kDayNightModeChoices{kSettingDayNightMode, {0, 1, 2}};
// "Up-side-down": families A and B, KTV85, K47.
inline constexpr SettingChoiceSet kOrientationChoices{kSettingOrientation, {1, 2}};
// "Vertical Flip": TRQ01, TRW02, TRQ03, TRQ04, KTV86TRQ.
inline constexpr SettingChoiceSet kOrientationFlipChoices{kSettingOrientation, {1, 2},
                                                          SettingLabels::kAlternate};
// Families A and B, KTV86TRQ.
inline constexpr SettingChoiceSet kAutoOnOffChoices{kSettingAutoOnOff, {3, 2, 4, 5, 1}};
// KTV85: scheduled recording or nothing.
inline constexpr SettingChoiceSet kAutoOnOffScheduleOnlyChoices{kSettingAutoOnOff, {5, 1}};
// TRW02, TRQ03, TRQ04: a row of its own, captioned like its first choice.
inline constexpr SettingChoiceSet kScheduledRecordingChoices{kSettingAutoOnOff, {5, 1},
                                                             "Scheduled\nRecording"};
// K47: car-activated recording as "Enable".
inline constexpr SettingChoiceSet kCarStartupChoices{
    kSettingAutoOnOff, {3, 1}, "Auto Car-Startup\nRecord", SettingLabels::kAlternate};
inline constexpr SettingChoiceSet kVoiceTriggerChoices{kSettingVoiceTrigger, {4, 3, 2, 1}};
inline constexpr SettingChoiceSet kMicChoices{kSettingMic, {2, 1}};
inline constexpr SettingChoiceSet kVibrationTriggerChoices{kSettingVibrationTrigger, {4, 3, 2, 1}};
inline constexpr SettingChoiceSet kVibrationStandbyChoices{kSettingVibrationStandby, {2, 1}};
inline constexpr SettingChoiceSet kLedChoices{kSettingLed, {2, 1}};
inline constexpr SettingChoiceSet kIndoorLightingHdChoices{kSettingIndoorLighting, {1, 2, 3}};
inline constexpr SettingChoiceSet kIndoorLightingVgaChoices{kSettingIndoorLighting, {1, 2}};
// Family B, KTV86TRQ.
inline constexpr SettingChoiceSet kExtInContactChoices{kSettingExtInContact, {3, 2, 1}};
inline constexpr SettingChoiceSet kAuxOutContactChoices{kSettingAuxOutContact, {3, 2, 1}};
// KTV85.
inline constexpr SettingChoiceSet kExtInContactKtv85Choices{kSettingExtInContact, {3, 2, 1},
                                                            "Ext. In\nContact Type"};
inline constexpr SettingChoiceSet kAuxOutContactKtv85Choices{kSettingAuxOutContact, {3, 2, 1},
                                                             "Ext. Out\nContact Type"};
inline constexpr SettingChoiceSet kAlarmDurationChoices{kSettingAlarmDuration, {4, 3, 2, 1}};
inline constexpr SettingChoiceSet kPirTriggerChoices{kSettingPirTrigger, {2, 1}};

// ---------------------------------------------------------------------------
// Page rows and fixed bytes.

// One row of a Settings page: a choice set and its default, given by code.
class SettingRowSpec {
 public:
  constexpr SettingRowSpec(const SettingChoiceSet& choices, std::uint8_t default_code)
      : choices_(choices), default_index_(0) {
    const int index = choices.IndexOf(default_code);
    if (index < 0) throw std::logic_error("default not offered by the row");
    default_index_ = static_cast<std::size_t>(index);
  }

  constexpr const SettingChoiceSet& Choices() const { return choices_; }
  constexpr std::size_t Byte() const { return choices_.Byte(); }
  constexpr std::size_t DefaultIndex() const { return default_index_; }
  constexpr std::uint8_t DefaultCode() const { return choices_.Code(default_index_); }
  // The choice a loaded record selects: the first whose code equals the
  // row's byte, else the default (0xFF and codes the row lacks alike).
  constexpr std::size_t IndexFor(const SettingsRecord& record) const {
    const int index = choices_.IndexOf(record[Byte()]);
    return index < 0 ? default_index_ : static_cast<std::size_t>(index);
  }

 private:
  SettingChoiceSet choices_;
  std::size_t default_index_;
};

// The per-model constant of byte 14; the Settings page and the presets of a
// model write the same value.
struct ModelByte14 {
  const char* model;
  std::uint8_t value;
};
inline constexpr ModelByte14 kModelByte14[] = {
    {"MV6730", 1}, {"MV6915", 1}, {"K48", 1},       {"K53", 1},       {"K48GEN", 1},
    {"SPYK53", 1}, {"KTV85", 1},  {"TRQ01", 1},     {"TRW02", 1},     {"TRQ03", 1},
    {"K47", 1},    {"LR2953", 2}, {"K54", 2},       {"K54GEN", 2},    {"WEF580", 2},
    {"SPYK54", 2}, {"LR2978", 2}, {"KTV86", 2},     {"WEF581", 2},    {"DELVOR38C", 2},
    {"TRQ04", 2},  {"KTV86TRQ", 2},
};

namespace setting_codes {
constexpr bool same_text(const char* a, const char* b) {
  while (*a != '\0' && *a == *b) ++a, ++b;
  return *a == *b;
}
}  // namespace setting_codes

// Byte 14 of a model: setting_byte14("K53") is 1. An unknown model does not
// compile where a constant is needed, and throws std::out_of_range otherwise.
constexpr std::uint8_t setting_byte14(const char* model) {
  for (const ModelByte14& m : kModelByte14)
    if (setting_codes::same_text(m.model, model)) return m.value;
  throw std::out_of_range("model without a byte 14 constant");
}

// A byte a page writes without showing a row for it.
class FixedSetting {
 public:
  constexpr FixedSetting(std::size_t byte, std::uint8_t value) : byte_(byte), value_(value) {
    const bool ok = byte == kSettingByte14   ? (value == 1 || value == 2)
                    : byte == kSettingByte20 ? value == kSettingByte20Value
                                             : setting_choice_index(byte, value) >= 0;
    if (!ok) throw std::logic_error("fixed value is not a code of its byte");
  }
  constexpr std::size_t Byte() const { return byte_; }
  constexpr std::uint8_t Value() const { return value_; }

 private:
  std::size_t byte_;
  std::uint8_t value_;
};

template <std::size_t N>
constexpr void write_fixed_settings(SettingsRecord& record, const FixedSetting (&fixed)[N]) {
  for (const FixedSetting& f : fixed) record[f.Byte()] = f.Value();
}
