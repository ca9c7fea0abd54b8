/*
 * Converts between ScheduleData and the recorder's 48-byte schedule blocks. build_schedule_packet
 * picks a translator by the schedule's type, writes the header and has the translator encode that
 * block's slice of slots. apply_schedule_packet picks one by the packet's type, creates or
 * replaces the schedule when its type differs, then decodes the slice with SetSlot. Block b starts
 * at slot b times the slots per block, so indexes past the week pack as empty and are dropped on
 * decode.
 */
#include "schedule/schedule_packet.h"

#include <cstring>
#include <ctime>

#include "platform/local_time.h"

namespace {

constexpr std::int64_t kSecondsPerDay = 86400;
// 1970-01-01 was a Thursday; Sunday is weekday 0.
constexpr std::int64_t kEpochWeekday = 4;

// Fourteen 3-byte groups of four 6-bit slots: 14 * 4 = 56 slots and 14 * 3 = 42 data bytes, as the
// asserts below check.
constexpr std::size_t kGroupsPerBlock = 14;
constexpr std::size_t kSlotsPerGroup = 4;
constexpr unsigned kSixBitMask = 0x3F;

// Bit i of the 6-bit value (and of byte 0 of the 2-byte form) carries field
// kSixBitFields[i].
constexpr std::size_t kSixBitFields[] = {kSlotRecording,        kSlotVoiceTrigger,
                                         kSlotMotionTrigger,    kSlotVibrationTrigger,
                                         kSlotPirTrigger,       kSlotFurtherFlag};
constexpr unsigned kExternalInBit = 6;
constexpr unsigned kAuxiliaryOutBit = 7;
constexpr unsigned kExternalInContactBit = 0;  // byte 1
constexpr unsigned kAuxiliaryOutContactBit = 1;

static_assert(kGroupsPerBlock * kSlotsPerGroup == kSlotsPerSixBitBlock, "six-bit block layout");
static_assert(kGroupsPerBlock * 3 == sizeof(SchedulePacket::slot_data), "six-bit groups fill it");
static_assert(kSlotsPerTwoByteBlock * 2 == sizeof(SchedulePacket::slot_data),
              "two-byte slots fill it");

bool is_set(const SlotConfig& slot, std::size_t field) { return slot.field[field] != 0; }

// Example: recording and motion set give bits 0 and 2, value 5. Fields outside kSixBitFields are
// dropped.
unsigned pack_six_bits(const SlotConfig& slot) {
  unsigned value = 0;
  for (unsigned bit = 0; bit < 6; ++bit) {
    if (is_set(slot, kSixBitFields[bit])) value |= 1u << bit;
  }
  return value;
}

// Fields of the 6-bit form; every other field stays 0.
SlotConfig unpack_six_bits(unsigned value) {
  SlotConfig slot;
  for (unsigned bit = 0; bit < 6; ++bit) slot.field[kSixBitFields[bit]] = (value >> bit) & 1u;
  return slot;
}

// Runs the action with the translator of a type; false for types without one.
template <typename Action>
bool with_translator(std::int32_t type, Action&& action) {
  // Each translator exists only for the action's call, as a local of its concrete type, which fits
  // the base's protected non-virtual destructor.
  switch (type) {
    case kScheduleTypeThreeHour: {
      DvrSchedulePacketTranslatorI translator;
      action(translator);
      return true;
    }
    case kScheduleTypeHourly: {
      DvrSchedulePacketTranslatorII translator;
      action(translator);
      return true;
    }
    case kScheduleTypeHourlyExt: {
      DvrSchedulePacketTranslatorIII translator;
      action(translator);
      return true;
    }
    default:
      return false;
  }
}

}  // namespace

std::uint32_t SchedulePacket::WeekStart() const {
  return static_cast<std::uint32_t>(week_start[0]) |
         static_cast<std::uint32_t>(week_start[1]) << 8 |
         static_cast<std::uint32_t>(week_start[2]) << 16 |
         static_cast<std::uint32_t>(week_start[3]) << 24;
}

void SchedulePacket::SetWeekStart(std::uint32_t seconds) {
  for (int i = 0; i < 4; ++i) week_start[i] = static_cast<std::uint8_t>(seconds >> (8 * i));
}

// A plain byte copy works because every member is a byte and the struct is asserted to be 48
// bytes, so neither padding nor byte order gets in the way.
SchedulePacket SchedulePacket::FromBytes(const std::uint8_t (&bytes)[48]) {
  SchedulePacket packet;
  std::memcpy(&packet, bytes, sizeof packet);
  return packet;
}

void SchedulePacket::ToBytes(std::uint8_t (&bytes)[48]) const {
  std::memcpy(bytes, this, sizeof bytes);
}

// These counts cover the week: 56 slots in one block of 56, 168 in three of 56, and 168 in eight
// of 21.
std::uint8_t schedule_block_count(std::int32_t type) {
  switch (type) {
    case kScheduleTypeThreeHour:
      return 1;
    case kScheduleTypeHourly:
      return 3;
    case kScheduleTypeHourlyExt:
      return 8;
    default:
      return 0;
  }
}

std::int64_t week_start_utc(std::int64_t now_utc) {
  // Floor division, so times before 1970 land in their own week too.
  std::int64_t days = now_utc / kSecondsPerDay;
  // Example: now_utc -1 truncates to day 0, but the negative remainder moves it to day -1.
  if (now_utc % kSecondsPerDay < 0) --days;
  // In C++ % can be negative for negative days; adding 7 keeps weekday in 0..6 with Sunday 0. Day
  // -1 gives weekday 3 and a result of day -4.
  std::int64_t weekday = (days + kEpochWeekday) % 7;
  if (weekday < 0) weekday += 7;
  return (days - weekday) * kSecondsPerDay;
}

std::int64_t week_start_utc() { return week_start_utc(static_cast<std::int64_t>(std::time(nullptr))); }

void DvrSchedulePacketTranslatorI::Encode(SchedulePacket& packet, const ScheduleData& schedule) {
  // Block b covers slots b*56 to b*56+55. schedule.slot returns an empty slot past the week's end,
  // so those slots pack as 0.
  const std::size_t first = std::size_t{packet.block} * kSlotsPerSixBitBlock;
  for (std::size_t group = 0; group < kGroupsPerBlock; ++group) {
    std::uint32_t bits = 0;
    for (std::size_t k = 0; k < kSlotsPerGroup; ++k) {
      const SlotConfig slot = schedule.slot(first + group * kSlotsPerGroup + k);
      // Slot k of a group takes bits 6k to 6k+5 of a 24-bit value stored low byte first. Example:
      // only the second slot recording gives the bytes 0x40, 0, 0.
      bits |= static_cast<std::uint32_t>(pack_six_bits(slot)) << (6 * k);
    }
    for (std::size_t byte = 0; byte < 3; ++byte) {
      packet.slot_data[3 * group + byte] = static_cast<std::uint8_t>(bits >> (8 * byte));
    }
  }
}

void DvrSchedulePacketTranslatorI::Decode(ScheduleData& schedule, const SchedulePacket& packet) {
  const std::size_t first = std::size_t{packet.block} * kSlotsPerSixBitBlock;
  for (std::size_t group = 0; group < kGroupsPerBlock; ++group) {
    std::uint32_t bits = 0;
    for (std::size_t byte = 0; byte < 3; ++byte) {
      bits |= static_cast<std::uint32_t>(packet.slot_data[3 * group + byte]) << (8 * byte);
    }
    for (std::size_t k = 0; k < kSlotsPerGroup; ++k) {
      schedule.SetSlot(first + group * kSlotsPerGroup + k,
                       unpack_six_bits((bits >> (6 * k)) & kSixBitMask));
    }
  }
}

void DvrSchedulePacketTranslatorIII::Encode(SchedulePacket& packet, const ScheduleData& schedule) {
  const std::size_t first = std::size_t{packet.block} * kSlotsPerTwoByteBlock;
  // Example: block 7 covers slots 147 to 167, the last of 168.
  for (std::size_t i = 0; i < kSlotsPerTwoByteBlock; ++i) {
    const SlotConfig slot = schedule.slot(first + i);
    unsigned low = pack_six_bits(slot);
    unsigned high = 0;
    // A contact bit is written only while its trigger is set, so a contact field left over in a
    // slot without that trigger never reaches the packet.
    if (is_set(slot, kSlotExternalTriggerIn)) {
      low |= 1u << kExternalInBit;
      if (is_set(slot, kSlotExternalTriggerInContact)) high |= 1u << kExternalInContactBit;
    }
    if (is_set(slot, kSlotAuxiliaryTriggerOut)) {
      low |= 1u << kAuxiliaryOutBit;
      if (is_set(slot, kSlotAuxiliaryTriggerOutContact)) high |= 1u << kAuxiliaryOutContactBit;
    }
    packet.slot_data[2 * i] = static_cast<std::uint8_t>(low);
    packet.slot_data[2 * i + 1] = static_cast<std::uint8_t>(high);
  }
}

void DvrSchedulePacketTranslatorIII::Decode(ScheduleData& schedule, const SchedulePacket& packet) {
  const std::size_t first = std::size_t{packet.block} * kSlotsPerTwoByteBlock;
  for (std::size_t i = 0; i < kSlotsPerTwoByteBlock; ++i) {
    const unsigned low = packet.slot_data[2 * i];
    const unsigned high = packet.slot_data[2 * i + 1];
    SlotConfig slot = unpack_six_bits(low & kSixBitMask);
    const bool external_in = (low >> kExternalInBit) & 1u;
    const bool auxiliary_out = (low >> kAuxiliaryOutBit) & 1u;
    slot.field[kSlotExternalTriggerIn] = external_in;
    // Contact bits count only under a set trigger bit, the same rule Encode follows.
    slot.field[kSlotExternalTriggerInContact] = external_in && ((high >> kExternalInContactBit) & 1u);
    slot.field[kSlotAuxiliaryTriggerOut] = auxiliary_out;
    slot.field[kSlotAuxiliaryTriggerOutContact] =
        auxiliary_out && ((high >> kAuxiliaryOutContactBit) & 1u);
    schedule.SetSlot(first + i, slot);
  }
}

void build_schedule_packet(const ScheduleData& schedule, std::uint8_t block,
                           SchedulePacket& packet, std::int64_t now_utc,
                           std::int32_t utc_offset) {
  // For an unknown type the lambda never runs, so the packet, header included, stays as it was.
  with_translator(schedule.type(), [&](DvrSchedulePacketTranslator& translator) {
    packet.type = static_cast<std::uint8_t>(schedule.type());
    packet.block = block;
    // Only the low 32 bits travel.
    packet.SetWeekStart(static_cast<std::uint32_t>(week_start_utc(now_utc) - utc_offset));
    translator.Encode(packet, schedule);
  });
}

void build_schedule_packet(const ScheduleData& schedule, std::uint8_t block,
                           SchedulePacket& packet) {
  // The clock is read once per call, so blocks built on either side of a week boundary carry
  // different week starts.
  build_schedule_packet(schedule, block, packet, static_cast<std::int64_t>(std::time(nullptr)),
                        utc_offset_seconds());
}

void apply_schedule_packet(std::unique_ptr<ScheduleData>& schedule, const SchedulePacket& packet) {
  const std::int32_t type = packet.type;
  with_translator(type, [&](DvrSchedulePacketTranslator& translator) {
    // Replacing the schedule drops all of its old slots, so the other blocks must be applied
    // again. When the type matches, slots outside this block are kept.
    if (!schedule || schedule->type() != type) schedule = std::make_unique<ScheduleData>(type);
    translator.Decode(*schedule, packet);
  });
}
