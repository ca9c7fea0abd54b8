/*
 * Checks how DeviceState fills itself from a recorder's DeviceRecord: the model found from the
 * name bytes, the firmware version text, the clock and settings copied, and the schedule built,
 * kept or replaced from the packet. Each test builds a record with make_record, passes it to
 * FillFromRecord and compares the state, and several also read the record back, because
 * FillFromRecord writes the block index into schedule_packet[1]. A seeded random test pushes
 * thousands of arbitrary records through one state and checks that model, version length and
 * schedule always agree with the model table.
 */
#include "device/device_state.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>

#include "device/model_table.h"
#include "schedule/schedule_packet.h"

namespace {

// Packet type the tests use for a record with no stored schedule; make_record then leaves every
// slot byte of the packet at zero.
constexpr std::uint8_t kNoPacket = 0xFF;

// A record as the recorder module sends it: name, version and one block.
DeviceRecord make_record(const char* name, std::uint8_t packet_type, std::uint8_t block = 0) {
  // Value-initialised, so name bytes after the copied ones are zero and end the name.
  DeviceRecord r{};
  r.drive_letter = 'F';
  // The name takes bytes 1 to 15 of information; at most 15 bytes are copied, so a 15-byte name
  // has no NUL after it.
  std::memcpy(r.information + 1, name, std::min<std::size_t>(std::strlen(name), 15));
  // Byte 16 is the version's length, 3 for the three bytes "1.0" written from byte 17.
  r.information[16] = 3;
  std::memcpy(r.information + 17, "1.0", 3);
  r.time = 1704285296;
  r.utc_offset = -18000;
  r.daylight_saving = 1;
  for (int i = 0; i < 48; ++i) r.settings[i] = static_cast<std::uint8_t>(i);
  std::memset(r.schedule_packet, 0, 48);
  r.schedule_packet[0] = packet_type;
  r.schedule_packet[1] = block;
  // The FillRules cases trace where this byte lands: slot 0 for K53 block 0, slot 112 for K53
  // block 2, slot 21 for KTV86 block 1.
  if (packet_type != kNoPacket) r.schedule_packet[6] = 0x01;  // first slot of the block records
  return r;
}

// What FillFromRecord must produce for that set byte: a default SlotConfig whose recording field
// alone is 1.
SlotConfig recording() {
  SlotConfig slot;
  slot.field[kSlotRecording] = 1;
  return slot;
}

// The state with no recorder, both as constructed and after Reset: model 1, settings all 0xFF and
// no schedule.
void expect_reset(const DeviceState& state) {
  EXPECT_EQ(state.drive_letter, 0);
  EXPECT_EQ(state.model_id, 1);
  EXPECT_EQ(state.firmware_version, "");
  EXPECT_EQ(state.time, 0);
  EXPECT_EQ(state.utc_offset, 0);
  EXPECT_EQ(state.daylight_saving, 0);
  for (std::uint8_t b : state.settings) EXPECT_EQ(b, 0xFF);
  EXPECT_EQ(state.schedule(), nullptr);
}

// Reset must also drop a schedule that a fill created, not only clear the plain fields.
TEST(DeviceState, StartsAndResetsToNoRecorder) {
  DeviceState state;
  expect_reset(state);
  DeviceRecord r = make_record("K53", 3);
  state.drive_letter = 'F';
  state.FillFromRecord(r);
  ASSERT_NE(state.schedule(), nullptr);
  state.Reset();
  expect_reset(state);
}

// One FillRules row: the record's name, packet type and block going in; the model, schedule type,
// block index left in the record and the one recording slot expected.
struct FillCase {
  const char* what;
  const char* name;
  std::uint8_t packet_type;
  std::uint8_t block;
  std::int32_t model_id;
  std::int32_t schedule_type;  // kScheduleTypeNone: no schedule
  std::uint8_t block_index_after;
  int recording_slot;  // slot that must record, or -1 for an empty schedule
};

TEST(DeviceState, FillRules) {
  // Unknown and case-mismatched names fall back to model 1 with a type 2 schedule; a type 3 packet
  // then does not fit, giving an empty schedule and block index 1, while a type 2 packet is taken.
  // K47 (model 0) gets no schedule whatever the packet.
  const FillCase cases[] = {
      {"K53 keeps its block 0", "K53", 3, 0, 5, 3, 0, 0},
      {"K53 block 2", "K53", 3, 2, 5, 3, 2, 112},
      {"K48 three-hour block", "K48", 2, 0, 1, 2, 0, 0},
      {"KTV86 two-byte block 1", "KTV86", 4, 1, 9, 4, 1, 21},
      {"unknown name, hourly packet", "K99", 3, 0, 1, 2, 1, -1},
      {"names are case-sensitive", "k53", 3, 0, 1, 2, 1, -1},
      {"unknown name, three-hour packet", "ZZZ", 2, 0, 1, 2, 0, 0},
      {"no stored schedule", "K54", kNoPacket, 0, 10, 3, 3, -1},
      {"no stored schedule, extended model", "KTV86", kNoPacket, 0, 9, 4, 8, -1},
      {"packet type 0", "KTV85", 0, 0, 3, 2, 1, -1},
      {"packet of another type than the model's", "KTV86", 2, 0, 9, 4, 8, -1},
      {"K47 with an hourly packet", "K47", 3, 0, 0, kScheduleTypeNone, 0, -1},
      {"K47 with no packet", "K47", kNoPacket, 0, 0, kScheduleTypeNone, 0, -1},
      {"K47 with a three-hour packet", "K47", 2, 0, 0, kScheduleTypeNone, 0, -1},
  };
  for (const FillCase& c : cases) {
    SCOPED_TRACE(c.what);
    DeviceState state;
    state.drive_letter = 'F';
    DeviceRecord r = make_record(c.name, c.packet_type, c.block);
    state.FillFromRecord(r);
    EXPECT_EQ(state.drive_letter, 'F');
    EXPECT_EQ(state.model_id, c.model_id);
    // The index written back into the record: the packet's own block when the packet is taken,
    // otherwise a value the rows give per model (1, 3 or 8).
    EXPECT_EQ(r.schedule_packet[1], c.block_index_after);
    if (c.schedule_type == kScheduleTypeNone) {
      EXPECT_EQ(state.schedule(), nullptr);
      continue;
    }
    ASSERT_NE(state.schedule(), nullptr);
    const ScheduleData& s = *state.schedule();
    EXPECT_EQ(s.type(), c.schedule_type);
    // Slot count and capabilities come from the model's schedule type and row, not from the
    // packet.
    EXPECT_EQ(s.slot_count(), schedule_type_info(c.schedule_type).slots_per_week);
    EXPECT_EQ(s.capabilities(), lookup_model(c.model_id).capabilities);
    for (std::size_t i = 0; i < s.slot_count(); ++i) {
      // Every other slot must stay default; a recording_slot of -1 matches no index, so the whole
      // schedule must be empty.
      EXPECT_EQ(s.slot(i), static_cast<int>(i) == c.recording_slot ? recording() : SlotConfig{})
          << i;
    }
  }
}

// A second block of the same model goes into the same ScheduleData object: block 0's slot 0 stays
// and block 1 adds slot 56, and schedule_slot() holds that same pointer.
TEST(DeviceState, FurtherBlocksAddToTheSchedule) {
  DeviceState state;
  DeviceRecord r = make_record("K53", 3, 0);
  state.FillFromRecord(r);
  ScheduleData* schedule = state.schedule();
  r = make_record("K53", 3, 1);
  state.FillFromRecord(r);
  EXPECT_EQ(state.schedule(), schedule);
  EXPECT_EQ(state.schedule()->slot(0), recording());
  EXPECT_EQ(state.schedule()->slot(56), recording());
  EXPECT_EQ(r.schedule_packet[1], 1);
  EXPECT_EQ(state.schedule_slot()->get(), state.schedule());
}

// A K48 record with no packet replaces the K53 schedule with an empty one of type 2 and sets the
// block index to 1.
TEST(DeviceState, ScheduleOfAnotherModelIsReplaced) {
  DeviceState state;
  DeviceRecord r = make_record("K53", 3);
  state.FillFromRecord(r);
  r = make_record("K48", kNoPacket);
  state.FillFromRecord(r);
  ASSERT_NE(state.schedule(), nullptr);
  EXPECT_EQ(state.schedule()->type(), 2);
  EXPECT_TRUE(state.schedule()->slot(0).empty());
  EXPECT_EQ(r.schedule_packet[1], 1);
}

TEST(DeviceState, ClockAndSettingsAreCopied) {
  DeviceState state;
  DeviceRecord r = make_record("K53", 3);
  state.FillFromRecord(r);
  EXPECT_EQ(state.time, 1704285296);
  EXPECT_EQ(state.utc_offset, -18000);
  EXPECT_EQ(state.daylight_saving, 1);
  for (int i = 0; i < 48; ++i) EXPECT_EQ(state.settings[i], i);
}

// The name is read up to its first NUL or all 15 bytes: garbage after a NUL is ignored, "KTV86"
// followed by ten 'X' bytes is not KTV86, and a trailing blank is kept, so both fall back to model
// 1.
TEST(DeviceState, NameEndsAtNulOrAtFifteenBytes) {
  struct Case {
    const char* what;
    std::uint8_t name[15];
    std::int32_t model_id;
  };
  const Case cases[] = {
      {"garbage after the NUL", {'K', '5', '3', 0, 'X', 'Y', 'Z', 1, 2, 3, 4, 5, 6, 7, 8}, 5},
      {"no NUL at all", {'K', 'T', 'V', '8', '6', 'X', 'X', 'X', 'X', 'X', 'X', 'X', 'X', 'X', 'X'},
       1},
      {"trailing blank", {'K', '5', '4', ' ', 0}, 1},
      {"empty", {0}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    DeviceRecord r = make_record("", kNoPacket);
    std::memcpy(r.information + 1, c.name, 15);
    r.information[16] = 4;  // the version's length byte is not part of the name
    std::memcpy(r.information + 17, "v2.1", 4);
    DeviceState state;
    state.FillFromRecord(r);
    EXPECT_EQ(state.model_id, c.model_id);
    EXPECT_EQ(state.firmware_version, "v2.1");
  }
}

// The length byte limits how many of the 15 bytes are taken, held to 15 for 200 and 255; a NUL
// inside the length ends the text early, and bytes are converted as Windows-1252 to UTF-8.
TEST(DeviceState, FirmwareVersionText) {
  struct Case {
    const char* what;
    std::uint8_t length;
    const char* bytes;  // 15 bytes of page
    std::string expected;
  };
  const Case cases[] = {
      {"length 0", 0, "1.2.3xxxxxxxxxx", ""},
      {"length 5", 5, "1.2.3xxxxxxxxxx", "1.2.3"},
      {"length 15", 15, "ABCDEFGHIJKLMNO", "ABCDEFGHIJKLMNO"},
      {"length 200 is held to the page", 200, "ABCDEFGHIJKLMNO", "ABCDEFGHIJKLMNO"},
      {"length 255", 255, "ABCDEFGHIJKLMNO", "ABCDEFGHIJKLMNO"},
      {"Latin-1 letter", 4, "V\xE9.1xxxxxxxxxxx", "V\xC3\xA9.1"},
      {"Windows-1252 euro sign", 2, "\x80" "1xxxxxxxxxxxxx", "\xE2\x82\xAC" "1"},
      {"stops at a NUL inside the length", 6, "1.0\0zzzzzzzzzzz", "1.0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    DeviceRecord r = make_record("K48", kNoPacket);
    r.information[16] = c.length;
    std::memcpy(r.information + 17, c.bytes, 15);
    DeviceState state;
    state.FillFromRecord(r);
    EXPECT_EQ(state.firmware_version, c.expected);
  }
}

// ASCII stays as it is, 0x80 becomes the three-byte euro sign, 0x81 (unassigned in Windows-1252)
// becomes U+0081, and 0xA0 to 0xFF become the Latin-1 code points.
TEST(AnsiToUtf8, Windows1252Characters) {
  struct Case {
    std::uint8_t byte;
    const char* utf8;
  };
  const Case cases[] = {
      {'A', "A"},          {0x7F, "\x7F"},          {0x80, "\xE2\x82\xAC"},
      {0x81, "\xC2\x81"},  {0x8A, "\xC5\xA0"},      {0x99, "\xE2\x84\xA2"},
      {0x9F, "\xC5\xB8"},  {0xA0, "\xC2\xA0"},      {0xFF, "\xC3\xBF"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ansi_to_utf8(&c.byte, 1), c.utf8) << int(c.byte);
  }
}

// UTF-8 characters in a text (bytes that do not continue one).
std::size_t characters(const std::string& text) {
  std::size_t count = 0;
  // Counts bytes not of the form 10xxxxxx, so "V\xC3\xA9.1" counts 4 characters in 5 bytes.
  for (unsigned char ch : text) count += (ch & 0xC0) != 0x80;
  return count;
}

TEST(DeviceState, HostileRecordsAreAccepted) {
  // Fixed seed, so a failing round repeats on every run.
  std::mt19937 random(152);
  DeviceState state;
  for (int round = 0; round < 5000; ++round) {
    DeviceRecord r;
    auto* bytes = reinterpret_cast<std::uint8_t*>(&r);
    for (std::size_t i = 0; i < sizeof r; ++i) bytes[i] = static_cast<std::uint8_t>(random());
    // Steer half the records into known models and packet types.
    if (round % 2) {
      // A real row's name, padded with NUL to 15 bytes; packet types 2 to 4 and blocks 0 to 8.
      const ModelRecord& row = kModelTable[random() % kModelTable.size()];
      std::memset(r.information + 1, 0, 15);
      std::memcpy(r.information + 1, row.name, std::strlen(row.name));
      r.schedule_packet[0] = static_cast<std::uint8_t>(2 + random() % 3);
      r.schedule_packet[1] %= 9;
    }
    // Resetting every seventh round makes fills run both on a fresh state and on whatever earlier
    // records left.
    if (round % 7 == 0) state.Reset();
    state.FillFromRecord(r);

    // Whatever the bytes, the model must be registered, and the version may hold at most 15
    // characters even though UTF-8 can stretch them to more bytes.
    ASSERT_EQ(model_registry.count(state.model_id), 1u);
    ASSERT_LE(characters(state.firmware_version), 15u);
    const ModelRecord& row = lookup_model(state.model_id);
    if (row.schedule_type == kScheduleTypeNone) {
      ASSERT_EQ(state.schedule(), nullptr);
    } else {
      ASSERT_NE(state.schedule(), nullptr);
      ASSERT_EQ(state.schedule()->type(), row.schedule_type);
      ASSERT_EQ(state.schedule()->slot_count(),
                schedule_type_info(row.schedule_type).slots_per_week);
      ASSERT_EQ(state.schedule()->capabilities(), row.capabilities);
    }
  }
}

}  // namespace
