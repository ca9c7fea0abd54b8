/*
 * Turns a raw DeviceRecord into the window-side DeviceState. It decodes the information page's
 * name and firmware text from Windows-1252 to UTF-8, matches the name against model_registry to
 * choose the model, and copies the clock and settings. It then merges one schedule block and
 * keeps, replaces or drops the schedule according to the model's schedule type.
 */
#include "device/device_state.h"

#include <algorithm>
#include <cstring>

#include "schedule/schedule_packet.h"

namespace {

// Layout of the information page.
constexpr std::size_t kInfoNameOffset = 1;
constexpr std::size_t kInfoNameSize = 15;
constexpr std::size_t kInfoVersionLengthOffset = 16;
constexpr std::size_t kInfoVersionOffset = 17;
constexpr std::size_t kInfoVersionSize = 15;
// Reading kInfoVersionSize bytes from kInfoVersionOffset therefore stays inside information.
static_assert(kInfoVersionOffset + kInfoVersionSize == sizeof(DeviceRecord::information),
              "the version text ends with the page");
static_assert(sizeof(DeviceRecord::settings) == kSettingsRecordSize,
              "settings are copied whole");

// Windows-1252 characters 0x80 to 0x9F; the five unassigned bytes map to the
// C1 control of the same value, as Windows does.
constexpr char16_t kCp1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

// Encodes one UTF-16 unit in one to three bytes: 0x20AC (euro) gives E2 82 AC. The inputs never
// reach the surrogate range, so no four-byte form is needed.
void append_utf8(std::string& out, char16_t code) {
  if (code < 0x80) {
    out += static_cast<char>(code);
  } else if (code < 0x800) {
    out += static_cast<char>(0xC0 | (code >> 6));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else {
    out += static_cast<char>(0xE0 | (code >> 12));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  }
}

}  // namespace

std::string ansi_to_utf8(const std::uint8_t* bytes, std::size_t size) {
  std::string out;
  for (std::size_t i = 0; i < size && bytes[i] != 0; ++i) {
    const std::uint8_t byte = bytes[i];
    // Only 0x80 to 0x9F go through the table; every other byte equals its code point, so 0xE9
    // becomes U+00E9.
    append_utf8(out, byte >= 0x80 && byte < 0xA0 ? kCp1252High[byte - 0x80] : char16_t{byte});
  }
  return out;
}

DeviceState::DeviceState() { Reset(); }

void DeviceState::Reset() {
  drive_letter = 0;
  model_id = kDefaultModelId;
  firmware_version.clear();
  time = 0;
  utc_offset = 0;
  daylight_saving = 0;
  settings.fill(0xFF);
  schedule_.reset();
}

void DeviceState::FillFromRecord(DeviceRecord& record) {
  // Set first so that a name matching no registry entry leaves the default model.
  model_id = kDefaultModelId;

  const std::string name = ansi_to_utf8(record.information + kInfoNameOffset, kInfoNameSize);
  for (const auto& entry : model_registry) {
    if (name == entry.second.name) {
      model_id = entry.first;
      break;
    }
  }

  // The raw length byte is clamped to 15 so a bad value cannot read past the page; decoding still
  // stops at an earlier NUL.
  const std::size_t version_length =
      std::min<std::size_t>(record.information[kInfoVersionLengthOffset], kInfoVersionSize);
  firmware_version = ansi_to_utf8(record.information + kInfoVersionOffset, version_length);

  time = record.time;
  utc_offset = record.utc_offset;
  daylight_saving = record.daylight_saving;
  std::memcpy(settings.data(), record.settings, settings.size());

  // The block is merged before the model's type is known; the checks below may then discard it.
  apply_schedule_packet(schedule_, SchedulePacket::FromBytes(record.schedule_packet));

  const ModelRecord& row = lookup_model(model_id);
  if (row.schedule_type == kScheduleTypeNone) {
    schedule_.reset();
    return;
  }
  // A schedule of another type than the model's is dropped and rebuilt empty.
  if (schedule_ && schedule_->type() != row.schedule_type) schedule_.reset();
  if (!schedule_) {
    schedule_ = std::make_unique<ScheduleData>(row.schedule_type);
    // Nothing further to fetch for a schedule made here.
    record.schedule_packet[1] = schedule_block_count(row.schedule_type);
  }
  schedule_->set_capabilities(row.capabilities);
}
