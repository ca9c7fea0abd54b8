// The preset settings records of the Profiles pages. Every preset is the
// model family's usual settings plus what its profile changes, written by
// byte name and choice label from the settings record's own tables, so a
// preset can only hold codes its bytes have. Sets that several models share
// exist once; the pages point into them.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <stdexcept>

#include "device/settings_record.h"

// The profiles a page can offer.
enum class ProfileKind : std::uint8_t {
  kCarSecurity,
  kDrivingRecording,
  kDrivingCarSecurity,
  kMotionTrigger,
  kMotionVoiceTrigger,
  kBodyHeat,
  kUltraLong,
  kExtTriggerInNC,
  kExtTriggerInNO,
  kScheduled,
  kBestQuality,
};

// The profiles of each kind of page, in display order.
inline constexpr ProfileKind kFamilyAProfiles[] = {
    ProfileKind::kCarSecurity,   ProfileKind::kDrivingRecording,   ProfileKind::kDrivingCarSecurity,
    ProfileKind::kMotionTrigger, ProfileKind::kMotionVoiceTrigger, ProfileKind::kUltraLong,
    ProfileKind::kScheduled,
};
inline constexpr ProfileKind kFamilyBProfiles[] = {
    ProfileKind::kCarSecurity,    ProfileKind::kDrivingRecording,   ProfileKind::kDrivingCarSecurity,
    ProfileKind::kBodyHeat,       ProfileKind::kMotionVoiceTrigger, ProfileKind::kUltraLong,
    ProfileKind::kExtTriggerInNC, ProfileKind::kExtTriggerInNO,     ProfileKind::kScheduled,
};
inline constexpr ProfileKind kKtv85Profiles[] = {
    ProfileKind::kMotionTrigger, ProfileKind::kMotionVoiceTrigger, ProfileKind::kUltraLong,
    ProfileKind::kScheduled,
};
inline constexpr ProfileKind kK47Profiles[] = {ProfileKind::kBestQuality, ProfileKind::kUltraLong};

// What a preset set takes from its models: the bytes their Settings page
// covers and the choices that follow from the recorder's hardware.
struct PresetSetRule {
  std::size_t coveredBytes;     // bytes from 0 the presets set; the rest stay not set
  const char* resolution;       // every profile but Ultra Long
  const char* longResolution;   // Ultra Long
  const char* longMotion;       // Ultra Long's motion-trigger sensitivity
  std::uint8_t byte14;          // the models' constant
  const char* lighting;         // indoor lighting condition
};

namespace profile_presets {

// The code of a choice of a byte, by its label; a label the byte does not
// have does not compile.
constexpr std::uint8_t Code(std::size_t byte, const char* label) {
  const SettingChoiceSpan choices = kSettingBytes[byte].choices;
  for (std::size_t i = 0; i < choices.size(); ++i)
    if (setting_codes::same_text(choices[i].label, label)) return choices[i].code;
  throw std::logic_error("no choice of that label");
}

// One preset as a whole record.
constexpr SettingsRecord Compose(ProfileKind kind, const PresetSetRule& set) {
  SettingsRecord r;
  auto put = [&r](std::size_t byte, const char* label) { r[byte] = Code(byte, label); };
  // What every profile shares.
  put(kSettingVideoQuality, "High");
  put(kSettingResolution, set.resolution);
  put(kSettingMotionTrigger, "Disable");
  put(kSettingTimestamp, "Enable");
  put(kSettingCircularRecording, "Enable");
  put(kSettingFrameRate, "High");
  put(kSettingSplitFileTime, "15");
  put(kSettingDayNightMode, "Day mode");
  put(kSettingOrientation, "Normal");
  put(kSettingAutoOnOff, "Disable");
  put(kSettingVoiceTrigger, "Disable");
  put(kSettingMic, "Enable");
  put(kSettingVibrationTrigger, "Disable");
  put(kSettingVibrationStandby, "Power Saving");
  r[kSettingByte14] = set.byte14;
  put(kSettingLed, "Off");
  put(kSettingIndoorLighting, set.lighting);
  put(kSettingExtInContact, "Disable");
  put(kSettingAuxOutContact, "Disable");
  put(kSettingAlarmDuration, "Disable");
  r[kSettingByte20] = kSettingByte20Value;
  put(kSettingPirTrigger, "Disable");

  // What the profile changes.
  switch (kind) {
    case ProfileKind::kCarSecurity:
      put(kSettingAutoOnOff, "Car-Stop\nRecording");
      put(kSettingVibrationTrigger, "Medium");
      break;
    case ProfileKind::kDrivingRecording:
      put(kSettingTimestamp, "Disable");
      put(kSettingAutoOnOff, "Car-Activate\nRecording");
      put(kSettingLed, "On");
      break;
    case ProfileKind::kDrivingCarSecurity:
      put(kSettingTimestamp, "Disable");
      put(kSettingAutoOnOff, "Car-Activate &&\nCar-Stop Recording");
      put(kSettingVibrationTrigger, "Medium");
      put(kSettingLed, "On");
      break;
    case ProfileKind::kMotionTrigger:
      put(kSettingMotionTrigger, "Medium");
      break;
    case ProfileKind::kMotionVoiceTrigger:
      put(kSettingMotionTrigger, "Medium");
      put(kSettingVoiceTrigger, "Medium");
      break;
    case ProfileKind::kBodyHeat:
      put(kSettingPirTrigger, "Enable");
      break;
    case ProfileKind::kUltraLong:
      put(kSettingResolution, set.longResolution);
      put(kSettingMotionTrigger, set.longMotion);
      put(kSettingFrameRate, "Low");
      put(kSettingLed, "On");
      break;
    case ProfileKind::kExtTriggerInNC:
    case ProfileKind::kExtTriggerInNO:
      put(kSettingMotionTrigger, "Medium");
      put(kSettingSplitFileTime, "10");
      put(kSettingVibrationTrigger, "Medium");
      put(kSettingVibrationStandby, "Fast Wake Up");
      put(kSettingLed, "On");
      put(kSettingExtInContact, kind == ProfileKind::kExtTriggerInNC ? "Normal\nClose" : "Normal\nOpen");
      break;
    case ProfileKind::kScheduled:
      r[kSettingAutoOnOff] = kAutoOnOffScheduled;
      put(kSettingLed, "On");
      break;
    case ProfileKind::kBestQuality:
      break;
  }
  for (std::size_t i = set.coveredBytes; i < kSettingsRecordSize; ++i) r[i] = kSettingNotSet;
  return r;
}

template <std::size_t Length>
constexpr bool SameBytes(const std::uint8_t* a, const std::uint8_t* b) {
  for (std::size_t i = 0; i < Length; ++i)
    if (a[i] != b[i]) return false;
  return true;
}

inline constexpr char kVgaHigh[] = "640 x 480";
inline constexpr char kVgaLow[] = "320 x 240";
inline constexpr char kHdHigh[] = "1280 x 720";
inline constexpr char kHdLow[] = "640 x 360";

// Family A pages cover bytes 0 to 16, KTV85 0 to 20, family B 0 to 21; the
// K47 page keeps 15-byte presets.
inline constexpr PresetSetRule kVgaRule{17, kVgaHigh, kVgaLow, "Disable", 1, "50Hz"};
inline constexpr PresetSetRule kHd1Rule{17, kHdHigh, kHdLow, "Medium", 1, "50Hz"};
inline constexpr PresetSetRule kHd2Rule{17, kHdHigh, kHdLow, "Medium", 2, "50Hz"};
inline constexpr PresetSetRule kHd3Rule{17, kHdHigh, kHdLow, "Medium", 2, "60Hz"};
inline constexpr PresetSetRule kFamilyBRule{22, kHdHigh, kHdLow, "Medium", 2, "50Hz"};
inline constexpr PresetSetRule kKtv85Rule{21, kVgaHigh, kVgaLow, "Disable", 1, "50Hz"};
inline constexpr PresetSetRule kK47Rule{15, kVgaHigh, kVgaLow, "Disable", 1, "50Hz"};

constexpr std::size_t kK47PresetLength = 15;

}  // namespace profile_presets

// A read-only view of one preset: its bytes stand for the leading bytes of a
// settings record.
struct ProfilePreset {
  const std::uint8_t* bytes = nullptr;
  std::size_t length = 0;

  // The record a sync sends: the preset's bytes, nothing else set.
  constexpr SettingsRecord ToRecord() const {
    SettingsRecord record;
    for (std::size_t i = 0; i < length; ++i) record[i] = bytes[i];
    return record;
  }
  // Whether the record holds the preset in the bytes the preset covers.
  constexpr bool Matches(const SettingsRecord& record) const {
    for (std::size_t i = 0; i < length; ++i)
      if (record[i] != bytes[i]) return false;
    return true;
  }
};

// The presets of a page's profiles, each `Length` bytes, one after the other.
template <std::size_t Length, std::size_t Count>
struct PresetSet {
  static_assert(Length <= kSettingsRecordSize, "a preset is at most a whole record");
  static constexpr std::size_t kLength = Length;
  static constexpr std::size_t kCount = Count;

  constexpr ProfilePreset operator[](std::size_t i) const { return {bytes.data() + i * Length, Length}; }

  std::array<std::uint8_t, Length * Count> bytes;
};

namespace profile_presets {

// The set of a page's profiles. Presets that are not pairwise different do
// not compile: at most one profile of a page may match a record.
template <std::size_t Length, std::size_t Count>
constexpr PresetSet<Length, Count> ComposeSet(const ProfileKind (&kinds)[Count], const PresetSetRule& rule) {
  PresetSet<Length, Count> set{};
  for (std::size_t i = 0; i < Count; ++i) {
    const SettingsRecord record = Compose(kinds[i], rule);
    for (std::size_t b = 0; b < Length; ++b) set.bytes[i * Length + b] = record[b];
  }
  for (std::size_t i = 0; i < Count; ++i)
    for (std::size_t j = i + 1; j < Count; ++j)
      if (SameBytes<Length>(set.bytes.data() + i * Length, set.bytes.data() + j * Length))
        throw std::logic_error("two profiles of a page have the same preset");
  return set;
}

}  // namespace profile_presets

// The preset sets, each page's kProfilePresets. Family A: VGA (MV6730, K48,
// K48GEN), HD-1 (MV6915, K53, SPYK53), HD-2 (LR2953, K54, K54GEN, SPYK54),
// HD-3 (WEF580); family B (LR2978, KTV86, WEF581, DELVOR38C); KTV85; K47
// with 15-byte presets.
namespace profile_presets {
constexpr std::size_t kWhole = kSettingsRecordSize;
inline constexpr auto kVga = ComposeSet<kWhole>(kFamilyAProfiles, kVgaRule);
inline constexpr auto kHd1 = ComposeSet<kWhole>(kFamilyAProfiles, kHd1Rule);
inline constexpr auto kHd2 = ComposeSet<kWhole>(kFamilyAProfiles, kHd2Rule);
inline constexpr auto kHd3 = ComposeSet<kWhole>(kFamilyAProfiles, kHd3Rule);
inline constexpr auto kFamilyB = ComposeSet<kWhole>(kFamilyBProfiles, kFamilyBRule);
inline constexpr auto kKtv85 = ComposeSet<kWhole>(kKtv85Profiles, kKtv85Rule);
inline constexpr auto kK47 = ComposeSet<kK47PresetLength>(kK47Profiles, kK47Rule);
}  // namespace profile_presets
