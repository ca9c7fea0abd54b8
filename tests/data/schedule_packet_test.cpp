/*
 * Checks conversion between ScheduleData and the 48-byte SchedulePacket. The packet is a header of
 * type, block index and a little-endian week start, followed by slot_data from byte 6.
 * build_schedule_packet writes one block of a schedule, with the week start set to the Sunday
 * midnight UTC before the given time, less a UTC offset. apply_schedule_packet decodes a packet
 * into a schedule, creating or retyping it as needed. Types 2 and 3 pack four slots as 6-bit
 * fields into each 3-byte group; type 4 uses two bytes per slot with extra trigger and contact
 * bits. Hostile or out-of-range packets must never write outside the week or leave field values
 * above 1.
 */
#include "schedule/schedule_packet.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <memory>
#include <random>
#include <string>

#include "device/scsi.h"

namespace {

// Wednesday 2024-01-03 12:34:56 UTC; its week starts Sunday 2023-12-31 00:00 UTC.
constexpr std::int64_t kWednesday = 1704285296;
// kWednesday lies 3 days, 12 hours, 34 minutes and 56 seconds (304496 s) after this value.
constexpr std::int64_t kItsSunday = 1703980800;

SlotConfig make_slot(std::initializer_list<std::size_t> fields) {
  SlotConfig slot;
  for (std::size_t f : fields) slot.field[f] = 1;
  return slot;
}

// Sets every byte, header included, to one value so tests can tell which bytes a builder left
// untouched.
SchedulePacket blank_packet(std::uint8_t fill = 0) {
  SchedulePacket packet;
  std::memset(&packet, fill, sizeof packet);
  return packet;
}

// Prefills with 0xEE so untouched bytes stand out. The fixed time and zero offset make the week
// start deterministic.
SchedulePacket build(const ScheduleData& s, std::uint8_t block) {
  SchedulePacket packet = blank_packet(0xEE);
  build_schedule_packet(s, block, packet, kWednesday, 0);
  return packet;
}

// Reads the 24-bit little-endian group of three slot_data bytes that holds four 6-bit slot fields;
// for example, group 9 is bytes 27 to 29.
std::uint32_t group_bits(const SchedulePacket& p, std::size_t group) {
  return p.slot_data[3 * group] | p.slot_data[3 * group + 1] << 8 | p.slot_data[3 * group + 2] << 16;
}

class ScopedTimeZone {
 public:
  // tzset is called after setenv so the C library's time functions pick up the new zone.
  explicit ScopedTimeZone(const char* zone) {
    const char* old = std::getenv("TZ");
    had_ = old != nullptr;
    if (had_) old_ = old;
    setenv("TZ", zone, 1);
    tzset();
  }
  ~ScopedTimeZone() {
    if (had_) {
      setenv("TZ", old_.c_str(), 1);
    } else {
      unsetenv("TZ");
    }
    tzset();
  }

 private:
  // Records whether TZ existed, since an unset variable must be removed again rather than restored
  // as an empty string.
  bool had_ = false;
  std::string old_;
};

// Block counts are 1 for type 2, 3 for type 3, 8 for type 4, and 0 for every other value. At 56
// slots per type-3 block (14 groups of 3 bytes) and 21 per type-4 block (2 bytes each), every
// block fills the same 42 slot_data bytes.
TEST(SchedulePacket, BlockCounts) {
  struct Case {
    std::int32_t type;
    std::uint8_t blocks;
  };
  for (const Case& c : {Case{2, 1}, Case{3, 3}, Case{4, 8}, Case{0, 0}, Case{1, 0}, Case{5, 0},
                        Case{128, 0}, Case{255, 0}, Case{-2, 0}}) {
    EXPECT_EQ(schedule_block_count(c.type), c.blocks) << c.type;
  }
}

// Times are floored to whole 604800-second weeks from the Sunday before the epoch. The epoch
// itself lies 4 days (345600 s) after that Sunday. A time just before the epoch floors to the same
// Sunday rather than rounding toward zero. A value past 2^31 still floors correctly in 64 bits.
TEST(SchedulePacket, WeekStartIsSundayMidnightUtc) {
  struct Case {
    std::int64_t now;
    std::int64_t sunday;
  };
  const Case cases[] = {
      {kWednesday, kItsSunday},
      {kItsSunday, kItsSunday},             // Sunday 00:00:00 itself
      {1704585599, kItsSunday},             // Saturday 23:59:59
      {1704585600, kItsSunday + 604800},    // next Sunday
      {0, -345600},                         // Thursday 1970-01-01
      {-3600, -345600},                     // before 1970
      {2147483648, 2147299200},             // past 32 bits
  };
  for (const Case& c : cases) EXPECT_EQ(week_start_utc(c.now), c.sunday) << c.now;
}

// With offset 3600 the header holds the week start minus 3600, stored as four bytes with the least
// significant first.
TEST(SchedulePacket, HeaderCarriesTypeBlockAndWeekStartLessOffset) {
  ScheduleData s(3);
  SchedulePacket p = blank_packet();
  build_schedule_packet(s, 2, p, kWednesday, 3600);
  EXPECT_EQ(p.type, 3);
  EXPECT_EQ(p.block, 2);
  EXPECT_EQ(p.WeekStart(), static_cast<std::uint32_t>(kItsSunday - 3600));
  const std::uint32_t expected = static_cast<std::uint32_t>(kItsSunday - 3600);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(p.week_start[i], (expected >> (8 * i)) & 0xFF);
}

// XST-8 is a POSIX zone string meaning eight hours ahead of UTC. utc_offset_seconds therefore
// gives 28800, and the stored week start moves back by that amount.
TEST(SchedulePacket, WeekStartInUtcPlusEight) {
  ScopedTimeZone zone("XST-8");
  ASSERT_EQ(utc_offset_seconds(), 28800);
  ScheduleData s(2);
  SchedulePacket p = blank_packet();
  build_schedule_packet(s, 0, p, kWednesday, utc_offset_seconds());
  EXPECT_EQ(p.WeekStart(), static_cast<std::uint32_t>(kItsSunday - 28800));  // Saturday 16:00 UTC

  // The clock-reading form agrees, unless the week turned over in between.
  const std::int64_t before = week_start_utc();
  // The overload without a time reads the clock and local offset itself. Sampling week_start_utc
  // before and after the call covers a week boundary passing during it.
  build_schedule_packet(s, 0, p);
  const std::int64_t after = week_start_utc();
  EXPECT_TRUE(p.WeekStart() == static_cast<std::uint32_t>(before - 28800) ||
              p.WeekStart() == static_cast<std::uint32_t>(after - 28800));
}

// Types with no packet form leave all 48 bytes at the 0xEE prefill, header included.
TEST(SchedulePacket, TypesWithoutTranslatorWriteNothing) {
  for (std::int32_t type : {0, 1, 5, 128}) {
    SCOPED_TRACE(type);
    ScheduleData s(type);
    const SchedulePacket p = build(s, 0);
    const SchedulePacket untouched = blank_packet(0xEE);
    EXPECT_EQ(std::memcmp(&p, &untouched, sizeof p), 0);
  }
}

// Slot 0's recording flag is bit 0 of byte 0. Slot 3 occupies bits 18 to 23 of the group, so its
// recording bit is bit 18, which is 0x04 in byte 2.
TEST(SchedulePacket, ThreeHourSlotZeroAndSlotThree) {
  ScheduleData s(2);
  s.SetSlot(0, make_slot({kSlotRecording}));
  SchedulePacket p = build(s, 0);
  EXPECT_EQ(p.slot_data[0], 0x01);
  EXPECT_EQ(p.slot_data[1], 0x00);
  EXPECT_EQ(p.slot_data[2], 0x00);

  ScheduleData t(2);
  t.SetSlot(3, make_slot({kSlotRecording}));
  p = build(t, 0);
  EXPECT_EQ(p.slot_data[0], 0x00);
  EXPECT_EQ(p.slot_data[1], 0x00);
  EXPECT_EQ(p.slot_data[2], 0x04);
}

// Field bit b of slot k within a group lands at bit 6k+b of that 24-bit group. For example, slot
// 38 (group 9, k=2) with the PIR bit 4 sets bit 16 of group 9 and touches no other group. Fields 5
// to 8 have no bits in this form.
TEST(SchedulePacket, SixBitFieldPositions) {
  struct Field {
    std::size_t field;
    unsigned bit;
  };
  const Field carried[] = {{kSlotRecording, 0},       {kSlotVoiceTrigger, 1},
                           {kSlotMotionTrigger, 2},   {kSlotVibrationTrigger, 3},
                           {kSlotPirTrigger, 4},      {kSlotFurtherFlag, 5}};
  const std::size_t group = 9;
  for (std::size_t k = 0; k < 4; ++k) {
    for (const Field& f : carried) {
      SCOPED_TRACE(testing::Message() << "slot " << k << " field " << f.field);
      ScheduleData s(2);
      s.SetSlot(4 * group + k, make_slot({f.field}));
      const SchedulePacket p = build(s, 0);
      for (std::size_t g = 0; g < 14; ++g) {
        EXPECT_EQ(group_bits(p, g), g == group ? 1u << (6 * k + f.bit) : 0u) << g;
      }
    }
  }
  // Fields 5 to 8 have no place in this form.
  ScheduleData s(3);
  s.SetSlot(0, make_slot({kSlotExternalTriggerIn, kSlotExternalTriggerInContact,
                          kSlotAuxiliaryTriggerOut, kSlotAuxiliaryTriggerOutContact}));
  EXPECT_EQ(group_bits(build(s, 0), 0), 0u);
}

// Block 1 of type 3 covers slots 56 to 111. Slot 56 is bit 0 of group 0; slot 111 is k=3 in group
// 13, so its PIR bit is 18+4=22. Blocks 0 and 2 carry neither slot. Decoding block 1 into a null
// pointer creates a type-3 schedule with only that block's slots set.
TEST(SchedulePacket, HourlyBlockOneStartsAtSlot56) {
  ScheduleData s(3);
  s.SetSlot(56, make_slot({kSlotRecording}));   // Monday 08:00
  s.SetSlot(111, make_slot({kSlotPirTrigger}));  // last slot of block 1
  for (std::uint8_t block = 0; block < 3; ++block) {
    SCOPED_TRACE(block);
    const SchedulePacket p = build(s, block);
    EXPECT_EQ(group_bits(p, 0), block == 1 ? 1u : 0u);
    EXPECT_EQ(group_bits(p, 13), block == 1 ? 1u << (18 + 4) : 0u);
  }

  SchedulePacket p = build(s, 1);
  std::unique_ptr<ScheduleData> decoded;
  apply_schedule_packet(decoded, p);
  ASSERT_TRUE(decoded);
  EXPECT_EQ(decoded->type(), 3);
  EXPECT_EQ(decoded->slot(56), s.slot(56));
  EXPECT_EQ(decoded->slot(111), s.slot(111));
  EXPECT_TRUE(decoded->slot(0).empty());
}

// For type 4, byte 0 of a slot holds the six common fields in bits 0 to 5, the external input
// trigger in bit 6 (0x40) and the auxiliary output trigger in bit 7 (0x80). Byte 1 holds the input
// contact in bit 0 and the output contact in bit 1. The rows with a contact flag alone show that
// each contact bit is written only when its trigger is set.
TEST(SchedulePacket, ExtendedContactBitsOnlyWithTheirTrigger) {
  struct Case {
    std::uint8_t in, in_contact, out, out_contact;
    std::uint8_t byte0, byte1;
  };
  const Case cases[] = {
      {0, 0, 0, 0, 0x01, 0x00}, {0, 1, 0, 0, 0x01, 0x00}, {1, 0, 0, 0, 0x41, 0x00},
      {1, 1, 0, 0, 0x41, 0x01}, {0, 0, 1, 0, 0x81, 0x00}, {0, 0, 0, 1, 0x01, 0x00},
      {0, 0, 1, 1, 0x81, 0x02}, {1, 1, 1, 1, 0xC1, 0x03}, {0, 1, 0, 1, 0x01, 0x00},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << int(c.in) << int(c.in_contact) << int(c.out)
                                    << int(c.out_contact));
    SlotConfig slot = make_slot({kSlotRecording});
    slot.field[kSlotExternalTriggerIn] = c.in;
    slot.field[kSlotExternalTriggerInContact] = c.in_contact;
    slot.field[kSlotAuxiliaryTriggerOut] = c.out;
    slot.field[kSlotAuxiliaryTriggerOutContact] = c.out_contact;
    ScheduleData s(4);
    // With 21 slots per block, block 3 starts at slot 63, so this is slot 83, stored at bytes 40
    // and 41.
    s.SetSlot(21 * 3 + 20, slot);  // last slot of block 3
    const SchedulePacket p = build(s, 3);
    EXPECT_EQ(p.slot_data[40], c.byte0);
    EXPECT_EQ(p.slot_data[41], c.byte1);
  }
}

// Decoding applies the same rule in reverse: a contact bit whose trigger bit is clear is dropped,
// so 0x00/0xFF gives an empty slot. For 0x3F/0xFC, the six common fields are kept and the high six
// bits of byte 1 are ignored. Block 2 of type 4 starts at slot 42.
TEST(SchedulePacket, ExtendedUnpackIgnoresContactBitsWithoutTrigger) {
  struct Case {
    std::uint8_t byte0, byte1;
    SlotConfig expected;
  };
  const Case cases[] = {
      {0x00, 0x01, SlotConfig{}},
      {0x00, 0xFF, SlotConfig{}},
      {0x40, 0x01, make_slot({kSlotExternalTriggerIn, kSlotExternalTriggerInContact})},
      {0x80, 0x01, make_slot({kSlotAuxiliaryTriggerOut})},
      {0x80, 0x02, make_slot({kSlotAuxiliaryTriggerOut, kSlotAuxiliaryTriggerOutContact})},
      {0x3F, 0xFC, make_slot({0, 1, 2, 3, 4, kSlotFurtherFlag})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << int(c.byte0) << "/" << int(c.byte1));
    SchedulePacket p = blank_packet();
    p.type = 4;
    p.block = 2;
    p.slot_data[0] = c.byte0;
    p.slot_data[1] = c.byte1;
    std::unique_ptr<ScheduleData> s;
    apply_schedule_packet(s, p);
    ASSERT_TRUE(s);
    EXPECT_EQ(s->slot(42), c.expected);
  }
}

// An all-0xFF block 0 of type 2 or 3 is decoded in place into the existing schedule. Slots 0 to 55
// get the six carried fields set and the four extended ones cleared; slots past the block keep
// every field.
TEST(SchedulePacket, SixBitUnpackClearsFieldsFiveToEight) {
  for (std::int32_t type : {2, 3}) {
    SCOPED_TRACE(type);
    SlotConfig all;
    all.field.fill(1);
    auto s = std::make_unique<ScheduleData>(type);
    for (std::size_t i = 0; i < s->slot_count(); ++i) s->SetSlot(i, all);
    ScheduleData* before = s.get();

    SchedulePacket p = blank_packet(0xFF);
    p.type = static_cast<std::uint8_t>(type);
    p.block = 0;
    apply_schedule_packet(s, p);
    ASSERT_EQ(s.get(), before);  // decoded into the existing schedule
    const SlotConfig expected = make_slot({0, 1, 2, 3, 4, kSlotFurtherFlag});
    for (std::size_t i = 0; i < 56; ++i) EXPECT_EQ(s->slot(i), expected) << i;
    for (std::size_t i = 56; i < s->slot_count(); ++i) EXPECT_EQ(s->slot(i), all) << i;
  }
}

// A packet whose type has no decoding neither creates a schedule from null nor changes an existing
// schedule's type or slots.
TEST(SchedulePacket, OtherPacketTypesChangeNothing) {
  for (int type : {0, 1, 5, 127, 128, 0xFF}) {
    SCOPED_TRACE(type);
    SchedulePacket p = blank_packet(0xFF);
    p.type = static_cast<std::uint8_t>(type);
    p.block = 0;

    std::unique_ptr<ScheduleData> none;
    apply_schedule_packet(none, p);
    EXPECT_FALSE(none);

    auto s = std::make_unique<ScheduleData>(3);
    s->SetSlot(4, make_slot({kSlotRecording}));
    const ScheduleData before(*s);
    apply_schedule_packet(s, p);
    ASSERT_TRUE(s);
    EXPECT_EQ(s->type(), 3);
    EXPECT_EQ(s->slots(), before.slots());
  }
}

// A packet of a different type replaces the schedule with a 168-slot type-4 one, so the old slot 0
// is gone. Byte 2 is the first byte of slot 1 in the two-byte form.
TEST(SchedulePacket, BlockOfAnotherTypeIsNotReadIntoTheSchedule) {
  auto s = std::make_unique<ScheduleData>(2);
  s->SetSlot(0, make_slot({kSlotRecording}));
  SchedulePacket p = blank_packet();
  p.type = 4;
  p.slot_data[2] = 0x01;  // slot 1 recording in the two-byte form
  apply_schedule_packet(s, p);
  ASSERT_TRUE(s);
  EXPECT_EQ(s->type(), 4);
  EXPECT_EQ(s->slot_count(), 168u);
  EXPECT_TRUE(s->slot(0).empty());
  EXPECT_EQ(s->slot(1), make_slot({kSlotRecording}));
}

// Block 0xFF lies past every week, so the builder must zero all of slot_data rather than read past
// the slots. Applying a packet whose block is 0xFF must leave the target's slots unchanged.
TEST(SchedulePacket, BlockIndexBeyondTheWeekStaysInBounds) {
  for (std::int32_t type : {2, 3, 4}) {
    SCOPED_TRACE(type);
    ScheduleData s(type);
    SlotConfig all;
    all.field.fill(1);
    for (std::size_t i = 0; i < s.slot_count(); ++i) s.SetSlot(i, all);
    const SchedulePacket p = build(s, 0xFF);
    for (std::uint8_t byte : p.slot_data) EXPECT_EQ(byte, 0);

    std::unique_ptr<ScheduleData> target = std::make_unique<ScheduleData>(s);
    SchedulePacket hostile = blank_packet(0xFF);
    hostile.type = static_cast<std::uint8_t>(type);
    apply_schedule_packet(target, hostile);
    EXPECT_EQ(target->slots(), s.slots());
  }
}

// Fields the packet form of a type does not carry come back as 0.
SlotConfig carried_part(std::int32_t type, SlotConfig slot) {
  // Types 2 and 3 have no room for fields 5 to 8. Type 4 keeps them, but a contact flag survives
  // only alongside its trigger, matching the encoder's rule.
  if (type != 4) {
    for (std::size_t f = kSlotExternalTriggerIn; f <= kSlotAuxiliaryTriggerOutContact; ++f) {
      slot.field[f] = 0;
    }
    return slot;
  }
  if (!slot.field[kSlotExternalTriggerIn]) slot.field[kSlotExternalTriggerInContact] = 0;
  if (!slot.field[kSlotAuxiliaryTriggerOut]) slot.field[kSlotAuxiliaryTriggerOutContact] = 0;
  return slot;
}

// Each source slot gets random 0/1 values for all its fields. Each block is encoded and applied in
// turn to the same pointer, with the first block creating the schedule. The result must match the
// source on every field the type carries. The fixed seed makes any failure repeatable.
TEST(SchedulePacket, EncodeThenDecodeRoundTripsEveryCarriedField) {
  std::mt19937 random(20240103);
  for (std::int32_t type : {2, 3, 4}) {
    for (int round = 0; round < 20; ++round) {
      SCOPED_TRACE(testing::Message() << "type " << type << " round " << round);
      ScheduleData source(type);
      for (std::size_t i = 0; i < source.slot_count(); ++i) {
        SlotConfig slot;
        for (std::uint8_t& value : slot.field) value = random() & 1;
        source.SetSlot(i, slot);
      }
      std::unique_ptr<ScheduleData> decoded;
      const std::uint8_t blocks = schedule_block_count(type);
      for (std::uint8_t block = 0; block < blocks; ++block) {
        apply_schedule_packet(decoded, build(source, block));
      }
      ASSERT_TRUE(decoded);
      ASSERT_EQ(decoded->type(), type);
      ASSERT_EQ(decoded->slot_count(), source.slot_count());
      for (std::size_t i = 0; i < source.slot_count(); ++i) {
        ASSERT_EQ(decoded->slot(i), carried_part(type, source.slot(i))) << "slot " << i;
      }
    }
  }
}

// Byte 0 is the type, byte 1 the block, bytes 2 to 5 the little-endian week start, and slot_data
// starts at byte 6. ToBytes must restore the original 48 bytes exactly.
TEST(SchedulePacket, BytesRoundTrip) {
  std::uint8_t bytes[48];
  for (int i = 0; i < 48; ++i) bytes[i] = static_cast<std::uint8_t>(i * 7 + 1);
  const SchedulePacket p = SchedulePacket::FromBytes(bytes);
  EXPECT_EQ(p.type, bytes[0]);
  EXPECT_EQ(p.block, bytes[1]);
  EXPECT_EQ(p.WeekStart(), bytes[2] | bytes[3] << 8 | bytes[4] << 16 |
                               static_cast<std::uint32_t>(bytes[5]) << 24);
  EXPECT_EQ(p.slot_data[0], bytes[6]);
  std::uint8_t back[48] = {};
  p.ToBytes(back);
  EXPECT_EQ(std::memcmp(back, bytes, 48), 0);
}

// Runs 3000 random packets, with odd rounds forced to types 2 to 4. Rounds divisible by three
// start from an existing schedule, the rest from null. Any schedule left afterwards must have its
// type's slot count and hold only 0 or 1 in each field.
TEST(SchedulePacket, HostilePacketsNeverLeaveTheWeek) {
  std::mt19937 random(7);
  for (int round = 0; round < 3000; ++round) {
    std::uint8_t bytes[48];
    for (std::uint8_t& b : bytes) b = static_cast<std::uint8_t>(random());
    if (round % 2) bytes[0] = static_cast<std::uint8_t>(2 + round % 3);
    const SchedulePacket p = SchedulePacket::FromBytes(bytes);
    std::unique_ptr<ScheduleData> s;
    if (round % 3 == 0) s = std::make_unique<ScheduleData>(2 + round % 3);
    apply_schedule_packet(s, p);
    if (s) {
      EXPECT_EQ(s->slot_count(), schedule_type_info(s->type()).slots_per_week);
      for (const SlotConfig& slot : s->slots()) {
        for (std::uint8_t value : slot.field) ASSERT_LE(value, 1);
      }
    }
  }
}

}  // namespace
