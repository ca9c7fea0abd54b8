/*
 * Converts between a settings record and a device record's 48-byte page image, tests for a blank
 * record, and looks up a byte's meaning, choice and label in the shared tables.
 */
#include "device/settings_record.h"

#include <algorithm>

#include "device/scsi.h"

// Both copies below move exactly 48 bytes, so these keep them from overrunning either array.
static_assert(kSettingsRecordSize == kSettingsPageLength, "the record is the settings page");
static_assert(sizeof(DeviceRecord::settings) == kSettingsRecordSize, "device records carry it whole");

SettingsRecord::SettingsRecord(const std::uint8_t (&bytes)[kSettingsRecordSize]) : Bytes{} {
  std::copy(std::begin(bytes), std::end(bytes), begin());
}

void SettingsRecord::CopyTo(std::uint8_t (&out)[kSettingsRecordSize]) const {
  std::copy(begin(), end(), std::begin(out));
}

// A single byte set anywhere, even past the used bytes, makes the record not blank.
bool SettingsRecord::IsBlank() const {
  return std::all_of(begin(), end(), [](std::uint8_t b) { return b == kSettingNotSet; });
}

const SettingByteInfo* setting_byte_info(std::size_t byte) {
  return byte < kSettingUsedBytes ? &kSettingBytes[byte] : nullptr;
}

// The index is only used when non-negative, and setting_choice_index returns -1 for bytes past 21,
// so the table is never read out of range; bytes 14 and 20 have no codes and give null.
const SettingChoiceDef* find_setting_choice(std::size_t byte, std::uint8_t code) {
  const int index = setting_choice_index(byte, code);
  return index < 0 ? nullptr : &kSettingBytes[byte].choices[static_cast<std::size_t>(index)];
}

const char* setting_label(std::size_t byte, std::uint8_t code) {
  const SettingChoiceDef* choice = find_setting_choice(byte, code);
  return choice != nullptr ? choice->label : nullptr;
}
