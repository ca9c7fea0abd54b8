// The settings record as a recorder could send it, through the data every
// page family loads and collects it with (the non-GUI path: the record, the
// byte table, the choice lookups): a code a byte knows is found as itself,
// one it does not know is never shown as another, and the record carries its
// 48 bytes unchanged.
#include <cstring>

#include "device/settings_record.h"
#include "fuzz/fuzz_util.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
  std::uint8_t raw[kSettingsRecordSize];
  std::memset(raw, kSettingNotSet, sizeof raw);
  std::memcpy(raw, bytes, std::min(size, sizeof raw));
  const SettingsRecord record(raw);
  std::uint8_t back[kSettingsRecordSize];
  record.CopyTo(back);
  FUZZ_CHECK(std::memcmp(back, raw, sizeof raw) == 0);
  bool blank = true;
  for (std::uint8_t b : raw) blank = blank && b == kSettingNotSet;
  FUZZ_CHECK(record.IsBlank() == blank);

  for (std::size_t byte = 0; byte < kSettingsRecordSize; ++byte) {
    const std::uint8_t code = record[byte];
    const SettingChoiceDef* choice = find_setting_choice(byte, code);
    const int index = setting_choice_index(byte, code);
    const SettingByteInfo* info = setting_byte_info(byte);
    if (byte >= kSettingUsedBytes) FUZZ_CHECK(info == nullptr && choice == nullptr);
    FUZZ_CHECK((choice != nullptr) == (index >= 0));
    if (choice == nullptr) {
      FUZZ_CHECK(setting_label(byte, code) == nullptr);
      continue;
    }
    FUZZ_CHECK(choice->code == code);
    FUZZ_CHECK(info != nullptr && &info->choices[static_cast<std::size_t>(index)] == choice);
    const char* label = setting_label(byte, code);
    FUZZ_CHECK(label != nullptr && label == choice->label);
  }
  return 0;
}
