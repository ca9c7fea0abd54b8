// The recorder behind the kernel's SCSI target, without a kernel: a command
// ring laid out in memory as target_core_user lays it out, served by the
// ring walker and the recorder.

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "platform/simulated_recorder.h"
#include "tests/kernel/tcmu_recorder.h"
#include "tests/kernel/tcmu_ring.h"
#include "tests/kernel/tcmu_ring_fake.h"

namespace {

using platform::SimulatedRecorder;
using Bytes = std::vector<std::uint8_t>;

constexpr std::uint32_t kRingSize = 64 * 1024;
constexpr std::size_t kMapSize = 1 << 20;
constexpr std::size_t kDataStart = TCMU_FAKE_RING_OFFSET + kRingSize;
constexpr std::size_t kDiskBytes = 1 << 20;

struct Segment {
  std::uint64_t offset;
  std::size_t length;
};

class Ring {
 public:
  // The vector holds kMapSize/8 words of 8 bytes, which covers the whole 1 MiB mapping plus one
  // word beyond it, all zero before the fake lays out its mailbox.
  explicit Ring(bool can_read_length = true) : memory_(kMapSize / 8 + 1, 0) {
    tcmu_fake_init(map(), kRingSize, can_read_length ? 1 : 0);
  }
  void* map() { return memory_.data(); }
  // Offsets here count from the start of the mapping, not from the ring, so a ring offset returned
  // by push needs TCMU_FAKE_RING_OFFSET added before it is passed here.
  std::uint8_t* at(std::uint64_t offset) { return reinterpret_cast<std::uint8_t*>(map()) + offset; }

  // Data segments of these lengths, one after another in the data area.
  std::vector<Segment> segments(std::initializer_list<std::size_t> lengths) {
    // Segments are handed out one after another from next_ and never reused within one Ring, so
    // segments made by separate calls never overlap.
    std::vector<Segment> out;
    for (std::size_t n : lengths) {
      out.push_back({next_, n});
      std::memset(at(next_), 0xCC, n);  // what a reply does not fill stays recognisable
      next_ += n;
    }
    return out;
  }

  // The fake takes offsets and lengths as two parallel C arrays, so the segments are split into
  // two vectors in the same order. The result is the entry's ring offset, or -1 when the command
  // does not fit before the ring's end.
  long push(const Bytes& cdb, const std::vector<Segment>& data) {
    std::vector<std::uint64_t> offsets;
    std::vector<std::size_t> lengths;
    for (const Segment& s : data) {
      offsets.push_back(s.offset);
      lengths.push_back(s.length);
    }
    return tcmu_fake_push_command(map(), cdb.data(), cdb.size(), offsets.data(), lengths.data(),
                                  data.size());
  }

  // The data-in bytes of a reply, segments joined.
  Bytes data(const std::vector<Segment>& data, std::size_t n) {
    // The segments are joined in order and the result is cut to n bytes. If n is more than all
    // segments hold, the whole join comes back shorter than n, which is why callers check the
    // size.
    Bytes out;
    for (const Segment& s : data) out.insert(out.end(), at(s.offset), at(s.offset) + s.length);
    out.resize(std::min(n, out.size()));
    return out;
  }

  void put(const std::vector<Segment>& data, const Bytes& bytes) {
    // Bytes are spread over the segments in order, stopping when either runs out. With fewer bytes
    // than room, the rest of the segments keep their 0xCC fill, and bytes beyond the segments'
    // total are dropped.
    std::size_t i = 0;
    for (const Segment& s : data)
      for (std::size_t k = 0; k < s.length && i < bytes.size(); ++k) *at(s.offset + k) = bytes[i++];
  }

 private:
  std::vector<std::uint64_t> memory_;  // 8-byte aligned, as a mapping is
  // This starts at kDataStart, the first byte after the ring, so data never lands inside the ring.
  std::uint64_t next_ = kDataStart;
};

SimulatedRecorder::Block settings_of(std::uint8_t first) {
  SimulatedRecorder::Block b;
  b.fill(0xFF);
  for (std::uint8_t i = 0; i < 22; ++i) b[i] = static_cast<std::uint8_t>(first + i);
  return b;
}

// A 63-byte MODE SELECT list with the page code at byte 4, the page length at byte 5 and the block
// from byte 6. With the 48-byte block the cases expect, byte 0 is 54, the data takes bytes 6 to
// 53, and bytes 54 to 62 stay zero.
Bytes mode_select_list(std::uint8_t page, const SimulatedRecorder::Block& data) {
  Bytes list(63, 0);
  list[0] = static_cast<std::uint8_t>(data.size() + 6);
  list[4] = page;
  list[5] = static_cast<std::uint8_t>(data.size());
  std::copy(data.begin(), data.end(), list.begin() + 6);
  return list;
}

// One command and what its reply must look like. A status of 0 means GOOD and 2 means CHECK
// CONDITION.
struct Case {
  std::string name;
  Bytes cdb;
  std::vector<std::size_t> segments;  // lengths of the data segments
  Bytes data_out;                     // for commands that carry data
  bool card;
  bool fault;                         // the recorder refuses the next settings write
  std::uint8_t status;
  std::uint8_t sense_key, asc;        // with CHECK CONDITION
  long read_length;                   // -1: the whole transfer
  std::size_t check_from, check_length;  // reply bytes to compare with `expect`
  Bytes expect;
};

TEST(TcmuRecorderTest, AnswersTheKernelsCommandsAndTheRecordersThroughTheSimulator) {
  const Bytes movra = {'M', 'o', 'v', 'r', 'a', 0, 0, 0};
  const SimulatedRecorder::Block held = settings_of(1), sent = settings_of(40);
  Bytes held_page(held.begin(), held.end());
  // The READ CAPACITY(10) case traces kDiskBytes: 1 MiB of 512-byte blocks makes 2048 blocks, so
  // the last block address is 0x7FF and the block length is 0x200. READ(10) at block 0x800 (2048)
  // is one past that, which gives ASC 0x21.
  const Case cases[] = {
      {"INQUIRY as the kernel scans", {0x12, 0, 0, 0, 36, 0}, {36}, {}, true, false, 0, 0, 0, -1, 8, 8, movra},
      {"INQUIRY longer than its data", {0x12, 0, 0, 0, 96, 0}, {96}, {}, true, false, 0, 0, 0, 36, 1, 1, {0x80}},
      {"INQUIRY of a VPD page", {0x12, 1, 0x80, 0, 64, 0}, {64}, {}, true, false, 2, 5, 0x24, -1, 0, 0, {}},
      {"MODE SENSE of the settings page", {0x1A, 0, 0x25, 0, 63, 0}, {63}, {}, true, false, 0, 0, 0, 54, 4, 2, {0x25, 48}},
      {"MODE SENSE page split over segments", {0x1A, 0, 0x25, 0, 63, 0}, {7, 30, 26}, {}, true, false, 0, 0, 0, 54, 6, 48, held_page},
      {"MODE SENSE of every page, as sd asks", {0x1A, 0, 0x3F, 0, 192, 0}, {192}, {}, true, false, 2, 5, 0x24, -1, 0, 0, {}},
      {"MODE SELECT of the settings page", {0x15, 0, 0, 0, 63, 0}, {20, 43}, mode_select_list(0x25, sent), true, false, 0, 0, 0, -1, 0, 0, {}},
      {"MODE SELECT the recorder refuses", {0x15, 0, 0, 0, 63, 0}, {63}, mode_select_list(0x25, sent), true, true, 2, 3, 0x0C, -1, 0, 0, {}},
      {"MODE SELECT of the read-only page", {0x15, 0, 0, 0, 63, 0}, {63}, mode_select_list(0x27, sent), true, false, 2, 5, 0x26, -1, 0, 0, {}},
      {"TEST UNIT READY", {0x00, 0, 0, 0, 0, 0}, {}, {}, true, false, 0, 0, 0, -1, 0, 0, {}},
      {"TEST UNIT READY without a card", {0x00, 0, 0, 0, 0, 0}, {}, {}, false, false, 2, 2, 0x3A, -1, 0, 0, {}},
      {"READ CAPACITY(10)", {0x25, 0, 0, 0, 0, 0, 0, 0, 0, 0}, {8}, {}, true, false, 0, 0, 0, -1, 0, 8, {0, 0, 0x07, 0xFF, 0, 0, 0x02, 0}},
      {"READ CAPACITY(10) without a card", {0x25, 0, 0, 0, 0, 0, 0, 0, 0, 0}, {8}, {}, false, false, 2, 2, 0x3A, -1, 0, 0, {}},
      {"READ(10) past the disk's end", {0x28, 0, 0, 0, 0x08, 0, 0, 0, 1, 0}, {512}, {}, true, false, 2, 5, 0x21, -1, 0, 0, {}},
      {"an unknown command", {0x4D, 0, 0, 0, 0, 0, 0, 0, 64, 0}, {64}, {}, true, false, 2, 5, 0x20, -1, 0, 0, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case gets a fresh recorder, ring and target, so a settings write or an injected fault
    // cannot leak into the next case.
    SimulatedRecorder recorder;
    recorder.set_settings(held);
    recorder.set_card_present(c.card);
    if (c.fault) recorder.inject_fault(SimulatedRecorder::Fault::kCheckCondition, true, 0x25);
    Ring ring;
    kernel_test::TcmuRecorder target(recorder, kDiskBytes);
    ASSERT_TRUE(target.attach(ring.map(), kMapSize));
    std::vector<Segment> data;
    // Each length gets its own segment. Because segments are allocated consecutively, they still
    // sit back to back in the data area.
    for (std::size_t n : c.segments) data.push_back(ring.segments({n})[0]);
    ring.put(data, c.data_out);
    const long at = ring.push(c.cdb, data);
    ASSERT_GE(at, 0);

    // serve reports how many ring entries it handled, and here the single command is the only
    // entry.
    ASSERT_EQ(target.serve(), 1);
    // The tail catching up with the head shows the entry was both answered and consumed.
    EXPECT_EQ(tcmu_fake_tail(ring.map()), tcmu_fake_head(ring.map()));
    EXPECT_EQ(tcmu_fake_status(ring.map(), at), c.status);
    const std::uint8_t* sense = tcmu_fake_sense(ring.map(), at);
    if (c.status == 2) {
      // The sense data must be fixed-format current sense (0x70), with the sense key in the low
      // nibble of byte 2 and the additional sense code in byte 12.
      EXPECT_EQ(sense[0], 0x70);
      EXPECT_EQ(sense[2] & 0x0F, c.sense_key);
      EXPECT_EQ(sense[12], c.asc);
    }
    EXPECT_EQ(tcmu_fake_read_length(ring.map(), at), c.read_length);
    if (!c.expect.empty()) {
      const Bytes reply = ring.data(data, c.check_from + c.check_length);
      ASSERT_EQ(reply.size(), c.check_from + c.check_length);
      EXPECT_EQ(Bytes(reply.begin() + c.check_from, reply.end()), c.expect);
    }
    // Only a MODE SELECT (opcode 0x15) that ended GOOD may change the recorder's settings. Every
    // other case, including the refused and read-only-page writes, must leave `held` in place.
    const bool written = c.cdb[0] == 0x15 && c.status == 0;
    EXPECT_EQ(recorder.settings(), written ? sent : held);
    // With the tail already at the head, a second serve finds nothing and must return 0.
    EXPECT_EQ(target.serve(), 0) << "a command answered twice";
  }
}

TEST(TcmuRecorderTest, DiskBlocksWrittenAreReadBack) {
  SimulatedRecorder recorder;
  Ring ring;
  kernel_test::TcmuRecorder target(recorder, kDiskBytes);
  ASSERT_TRUE(target.attach(ring.map(), kMapSize));
  Bytes block(1024);
  for (std::size_t i = 0; i < block.size(); ++i) block[i] = static_cast<std::uint8_t>(i * 7 + 3);
  const auto out = ring.segments({300, 724});
  ring.put(out, block);
  // Block address 0x07FE is 2046 and the count is 2, so the write covers blocks 2046 and 2047.
  // That is 1024 bytes, spread over segments of 300 and 724.
  const long write = ring.push({0x2A, 0, 0, 0, 0x07, 0xFE, 0, 0, 2, 0}, out);  // the last two blocks
  // The read uses a different split (1000 and 24) from the write, so the test checks that data
  // follows byte order across segment boundaries rather than segment shapes.
  const auto in = ring.segments({1000, 24});
  const long read = ring.push({0x28, 0, 0, 0, 0x07, 0xFE, 0, 0, 2, 0}, in);
  // Both commands are queued before one serve, which answers them in ring order, so the write
  // lands before the read.
  ASSERT_EQ(target.serve(), 2);
  EXPECT_EQ(tcmu_fake_status(ring.map(), write), 0);
  EXPECT_EQ(tcmu_fake_status(ring.map(), read), 0);
  EXPECT_EQ(ring.data(in, 1024), block);
}

// Paddings and task management notices are stepped over, the ring wraps, and
// each command is answered in its own entry.
TEST(TcmuRingTest, StepsOverPaddingsAndNoticesAndWraps) {
  SimulatedRecorder recorder;
  Ring ring;
  kernel_test::TcmuRecorder target(recorder, kDiskBytes);
  ASSERT_TRUE(target.attach(ring.map(), kMapSize));
  // At 65280, 256 bytes remain before the ring's end: the 64-byte notice takes 65280 to 65343, and
  // the 192-byte padding fills 65344 to 65535. That brings the head back to 0.
  tcmu_fake_move_to(ring.map(), kRingSize - 256);
  const long notice = tcmu_fake_push_other(ring.map(), 2, 64);
  const long pad = tcmu_fake_push_other(ring.map(), 0, 192);
  ASSERT_EQ(tcmu_fake_head(ring.map()), 0u);
  const auto first = ring.segments({36});
  const long inquiry = ring.push({0x12, 0, 0, 0, 36, 0}, first);
  const auto second = ring.segments({63});
  const long sense = ring.push({0x1A, 0, 0x27, 0, 63, 0}, second);
  ASSERT_EQ(inquiry, 0);
  ASSERT_GE(notice, 0);
  ASSERT_GE(pad, 0);

  // The walk handles four entries (the notice, the padding and the two commands), while commands()
  // below counts only the two commands.
  EXPECT_EQ(target.serve(), 4);
  EXPECT_EQ(tcmu_fake_tail(ring.map()), tcmu_fake_head(ring.map()));
  EXPECT_EQ(tcmu_fake_status(ring.map(), inquiry), 0);
  // Byte 8 of the INQUIRY data is where the vendor field begins, matching the 'M' of the first
  // case's expected vendor bytes.
  EXPECT_EQ(ring.data(first, 13)[8], 'M');
  EXPECT_EQ(tcmu_fake_status(ring.map(), sense), 0);
  EXPECT_EQ(ring.data(second, 6)[4], 0x27);
  EXPECT_EQ(target.commands(), 2);
  // Nothing was written into the padding.
  EXPECT_EQ(*ring.at(TCMU_FAKE_RING_OFFSET + pad + 16), 0xEE);
}

TEST(TcmuRingTest, AnEntryThatCannotBeReadStopsTheWalkBeforeIt) {
  struct Bad {
    const char* name;
    bool zero_length;  // else: a segment outside the mapping
  };
  for (const Bad& bad : {Bad{"zero length", true}, Bad{"segment outside the mapping", false}}) {
    SCOPED_TRACE(bad.name);
    SimulatedRecorder recorder;
    Ring ring;
    kernel_test::TcmuRecorder target(recorder, kDiskBytes);
    ASSERT_TRUE(target.attach(ring.map(), kMapSize));
    const auto good_data = ring.segments({36});
    const long good = ring.push({0x12, 0, 0, 0, 36, 0}, good_data);
    // Both corrupt shapes follow a good entry. The second shape's segment starts 8 bytes before
    // the mapping's end and runs 36 bytes, so it reaches 28 bytes past the mapping.
    const long corrupt = bad.zero_length
                             ? tcmu_fake_push_zero_length(ring.map())
                             : ring.push({0x12, 0, 0, 0, 36, 0}, {Segment{kMapSize - 8, 36}});
    ASSERT_GE(corrupt, 0);
    // serve returns -1 for the walk, yet the good entry before the corrupt one is still answered.
    // The tail stops exactly at the corrupt entry, so that entry stays unconsumed.
    EXPECT_EQ(target.serve(), -1);
    EXPECT_EQ(tcmu_fake_status(ring.map(), good), 0);
    EXPECT_EQ(tcmu_fake_tail(ring.map()), static_cast<std::uint32_t>(corrupt));
    EXPECT_EQ(target.commands(), 1);
  }
}

TEST(TcmuRingTest, ShortRepliesGiveTheirLengthOnlyWhereTheKernelTakesIt) {
  for (bool can : {true, false}) {
    SCOPED_TRACE(can ? "kernel takes read lengths" : "kernel does not");
    SimulatedRecorder recorder;
    Ring ring(can);
    kernel_test::TcmuRecorder target(recorder, kDiskBytes);
    ASSERT_TRUE(target.attach(ring.map(), kMapSize));
    const long at = ring.push({0x1A, 0, 0x24, 0, 63, 0}, ring.segments({63}));
    ASSERT_EQ(target.serve(), 1);
    // The page 0x24 reply is 18 bytes, shorter than the 63 asked for. The read length appears only
    // when the mailbox was set up with the capability; otherwise the fake reports -1.
    EXPECT_EQ(tcmu_fake_read_length(ring.map(), at), can ? 18 : -1);
  }
}

TEST(TcmuRingTest, RefusesAMappingWithoutAKnownMailbox) {
  SimulatedRecorder recorder;
  Ring ring;
  kernel_test::TcmuRecorder target(recorder, kDiskBytes);
  std::uint8_t* version = ring.at(0);
  // The mailbox version byte sits at offset 0 of the mapping, and 9 is not the version
  // tcmu_fake_init writes.
  version[0] = 9;
  EXPECT_FALSE(target.attach(ring.map(), kMapSize));
  // Re-initialising restores a known mailbox on the same memory, so the next refusal comes only
  // from the size passed to attach. The same target is attached repeatedly after failed attempts.
  tcmu_fake_init(ring.map(), kRingSize, 1);
  EXPECT_FALSE(target.attach(ring.map(), TCMU_FAKE_RING_OFFSET + kRingSize / 2));  // ring past the end
  EXPECT_TRUE(target.attach(ring.map(), kMapSize));
}

}  // namespace
