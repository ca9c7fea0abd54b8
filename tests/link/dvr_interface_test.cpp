// The recorder module against simulated recorders: detection, the connect
// rule, reads, writes and recorders that go away.

#include <gtest/gtest.h>

#include <stdlib.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "device/dvr_interface.h"
#include "device/scsi.h"
#include "platform/simulated_recorder.h"
#include "tests/link/recording_module.h"

namespace {

using link_test::payload_size;
using link_test::Received;
using link_test::RecordingModule;
using platform::SimulatedDrives;
using platform::SimulatedRecorder;
using Block = SimulatedRecorder::Block;
using Ids = std::vector<std::int32_t>;

// Never plugged: requests for it come straight back as MSG_NO_MEDIUM.
constexpr char kSentinel = 'Y';

class TempRoot {
 public:
  TempRoot() {
    char pattern[] = "/tmp/brelvo-root-XXXXXX";
    const char* made = mkdtemp(pattern);
    path_ = made ? made : "";
  }
  ~TempRoot() {
    std::error_code ignored;
    if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
  }
  void touch(const std::string& name) const { std::ofstream(path_ + "/" + name) << "x"; }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

Block block_of(std::uint8_t fill, std::uint8_t index) {
  Block b;
  b.fill(fill);
  b[0] = 3;  // schedule type
  b[1] = index;
  return b;
}

void put_u32(std::uint8_t* p, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}

std::uint32_t get_u32(const std::uint8_t* p) {
  return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
         static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

SimulatedRecorder::ClockPage clock_page(std::uint32_t time, std::int32_t offset,
                                        std::int32_t dst) {
  SimulatedRecorder::ClockPage page{};
  put_u32(page.data(), time);
  put_u32(page.data() + 4, static_cast<std::uint32_t>(offset));
  put_u32(page.data() + 8, static_cast<std::uint32_t>(dst));
  return page;
}

template <std::size_t N>
std::vector<std::uint8_t> bytes(const std::uint8_t (&a)[N]) {
  return std::vector<std::uint8_t>(a, a + N);
}
template <std::size_t N>
std::vector<std::uint8_t> bytes(const std::array<std::uint8_t, N>& a) {
  return std::vector<std::uint8_t>(a.begin(), a.end());
}

DeviceRecord record_for(char letter) {
  DeviceRecord r{};
  r.drive_letter = static_cast<std::uint8_t>(letter);
  return r;
}

// What the recorder was asked, as {opcode, page, subpage} triples.
struct Command {
  std::uint8_t opcode, page, subpage;
  bool operator==(const Command& o) const {
    return opcode == o.opcode && page == o.page && subpage == o.subpage;
  }
};
std::ostream& operator<<(std::ostream& os, const Command& c) {
  return os << "{" << int(c.opcode) << "," << int(c.page) << "," << int(c.subpage) << "}";
}
std::vector<Command> commands_of(const SimulatedRecorder& r) {
  std::vector<Command> out;
  for (const auto& c : r.commands()) {
    out.push_back({c.opcode, c.page, static_cast<std::uint8_t>(c.opcode == 0x1A ? c.subpage : 0)});
  }
  return out;
}
const Command kInquiry{0x12, 0, 0};
Command sense(std::uint8_t page, std::uint8_t subpage = 0) { return {0x1A, page, subpage}; }
Command select(std::uint8_t page) { return {0x15, page, 0}; }
const std::vector<Command> kFullRead = {sense(0x27), sense(0x24), sense(0x25), sense(0x28, 0)};

class DvrInterfaceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dvr = std::make_unique<dvr_interface>();
    // Wired as the main window wires them.
    dvr->attach(&bridge);
    dvr->attach(dvr.get());
    bridge.attach(dvr.get());
    ASSERT_TRUE(bridge.start_thread());
  }

  void TearDown() override {
    bridge.detach(dvr.get());
    dvr->detach(&bridge);
    dvr->detach(dvr.get());
    dvr.reset();
    EXPECT_EQ(drives->open_handles(), 0);
  }

  void start() { ASSERT_TRUE(dvr->start_thread()); }

  void send(std::int32_t id, const DeviceRecord& r) {
    bridge.notify(id, make_payload_copy(&r, sizeof r));
  }
  void send_letter(std::int32_t id, char letter) {
    bridge.notify(id, make_letter_payload(letter));
  }
  void send_any(std::int32_t id, char letter) {
    if (payload_size(id) == sizeof(DataRead)) {
      const DataRead read{record_for(letter), {}};
      bridge.notify(id, make_payload_copy(&read, sizeof read));
    } else if (payload_size(id) == sizeof(DeviceRecord)) {
      send(id, record_for(letter));
    } else {
      send_letter(id, letter);
    }
  }

  // Once this returns, every request queued before it has been handled and
  // whatever those requests sent has reached the bridge.
  std::size_t settle() {
    const std::size_t from = bridge.size();
    send_letter(MSG_DEVICE_CONNECT, kSentinel);
    auto at = bridge.wait_for(MSG_NO_MEDIUM, kSentinel, from);
    EXPECT_TRUE(at.has_value()) << "the recorder module did not answer";
    return at ? *at + 1 : bridge.size();
  }

  // Plugs a recorder, scans, and returns the first full read.
  DeviceRecord connect(char letter, const SimulatedRecorder& recorder) {
    drives->plug(letter, recorder);
    const std::size_t from = bridge.size();
    dvr->scan_drives();
    auto at = bridge.wait_for(MSG_DATA_READ, letter, from);
    EXPECT_TRUE(at.has_value()) << "no full read of " << letter;
    // The read can overtake the scan's later candidates on their way to the
    // bridge; let them all arrive so counts taken afterwards are whole.
    settle();
    return at ? bridge.at(*at).record() : DeviceRecord{};
  }

  Ids ids_for(char letter, std::size_t from = 0) const { return bridge.ids(from, letter); }

  std::shared_ptr<SimulatedDrives> drives = std::make_shared<SimulatedDrives>();
  platform::ScopedDriveAccess scoped{drives};
  RecordingModule bridge;
  std::unique_ptr<dvr_interface> dvr;
};

TEST_F(DvrInterfaceTest, ArrivalConnectsTheRecorderAndReadsEveryPage) {
  start();
  SimulatedRecorder recorder("K53", "2.3.4");
  recorder.set_clock_running(false);  // the read shows the time set
  recorder.set_clock_page(clock_page(1700000000u, 3600, 1));
  Block settings;
  settings.fill(0xFF);
  settings[0] = 2;
  settings[9] = 5;
  recorder.set_settings(settings);
  recorder.set_schedule_block(0, block_of(0x11, 0));
  recorder.set_schedule_block(1, block_of(0x22, 1));

  const DeviceRecord r = connect('E', recorder);

  EXPECT_EQ(ids_for('E'), (Ids{MSG_DRIVE_CANDIDATE, MSG_DEVICE_CONNECT, MSG_CONNECTED,
                               MSG_READ_ALL, MSG_DATA_READ}));
  EXPECT_EQ(r.drive_letter, 'E');
  EXPECT_EQ(bytes(r.information), bytes(recorder.info_page()));
  EXPECT_EQ(r.time, 1700000000);
  EXPECT_EQ(r.utc_offset, 3600);
  EXPECT_EQ(r.daylight_saving, 1);
  EXPECT_EQ(bytes(r.settings), bytes(settings));
  EXPECT_EQ(bytes(r.schedule_packet), bytes(block_of(0x11, 0)));

  std::vector<Command> expected = {kInquiry};
  expected.insert(expected.end(), kFullRead.begin(), kFullRead.end());
  EXPECT_EQ(commands_of(recorder), expected);
  // The probe, the medium tests of the connect and of the read, four pages.
  EXPECT_EQ(recorder.volume_opens(), 7);
  EXPECT_EQ(dvr->drives().Find('E').kind, kDriveKindConnectable);

  // Every letter from D to Z was offered, none below.
  int candidates = 0;
  for (const Received& m : bridge.received()) {
    if (m.id != MSG_DRIVE_CANDIDATE) continue;
    ++candidates;
    EXPECT_GE(m.letter(), 'D');
    EXPECT_LE(m.letter(), 'Z');
  }
  EXPECT_EQ(candidates, 23);
}

TEST_F(DvrInterfaceTest, OnlyTheVendorWordEndedByZeroIdentifiesARecorder) {
  struct Case {
    const char* what;
    char letter;
    std::string vendor;
    std::uint8_t pad;
    bool other_product;
    bool recorder;
  };
  const Case cases[] = {
      {"vendor word zero-padded", 'E', "Movra", 0, false, true},
      {"any product and revision", 'F', "Movra", 0, true, true},
      {"vendor word padded with blanks", 'G', "Movra", ' ', false, false},
      {"longer vendor word", 'H', "MovraX", 0, false, false},
      {"other case", 'I', "MOVRA", 0, false, false},
      {"other vendor", 'J', "Generic", ' ', false, false},
  };
  for (const Case& c : cases) {
    SimulatedRecorder recorder;
    recorder.set_vendor(c.vendor, c.pad);
    if (c.other_product) {
      auto id = recorder.identity_bytes();
      const char other[] = "USB Flash Drive 9.99";
      std::memcpy(id.data() + 8, other, 20);
      recorder.set_identity_bytes(id);
    }
    drives->plug(c.letter, recorder);
  }
  drives->add_plain_drive('K', platform::DriveType::kRemovable);
  drives->add_plain_drive('L', platform::DriveType::kFixed);

  start();
  dvr->scan_drives();
  settle();
  for (const Case& c : cases) {
    EXPECT_EQ(dvr->drives().Contains(c.letter), c.recorder) << c.what;
  }
  EXPECT_FALSE(dvr->drives().Contains('K'));
  EXPECT_FALSE(dvr->drives().Contains('L'));
  EXPECT_EQ(dvr->drives().Count(), 2);
}

TEST_F(DvrInterfaceTest, AllFourMarkerFilesMakeATrackedRecorder) {
  const char* names[] = {"info.dat", "schedule.dat", "settings.dat", "time.dat"};
  // Letter E has all four; F to I each lack one.
  std::vector<std::unique_ptr<TempRoot>> roots;
  for (int missing = -1; missing < 4; ++missing) {
    roots.push_back(std::make_unique<TempRoot>());
    for (int i = 0; i < 4; ++i) {
      if (i != missing) roots.back()->touch(names[i]);
    }
    SimulatedRecorder recorder;
    recorder.set_root(roots.back()->path());
    drives->plug(static_cast<char>('E' + missing + 1), recorder);
  }
  EXPECT_TRUE(has_data_files('E'));
  for (char letter = 'F'; letter <= 'I'; ++letter) EXPECT_FALSE(has_data_files(letter)) << letter;

  start();
  dvr->scan_drives();
  settle();
  EXPECT_EQ(dvr->drives().Find('E').kind, kDriveKindTracked);
  for (char letter = 'F'; letter <= 'I'; ++letter) {
    EXPECT_EQ(dvr->drives().Find(letter).kind, kDriveKindConnectable) << letter;
  }
}

TEST_F(DvrInterfaceTest, TrackedRecorderIsNeverConnectedAndGoesQuietly) {
  TempRoot root;
  for (const char* name : kRecorderMarkerFiles) root.touch(name);
  SimulatedRecorder recorder;
  recorder.set_root(root.path());
  drives->plug('E', recorder);
  start();
  dvr->scan_drives();
  settle();
  EXPECT_EQ(dvr->drives().Find('E').kind, kDriveKindTracked);
  EXPECT_EQ(ids_for('E'), Ids{MSG_DRIVE_CANDIDATE});

  drives->pull('E');
  const std::size_t from = bridge.size();
  dvr->recheck_drives();
  settle();
  EXPECT_FALSE(dvr->drives().Contains('E'));
  EXPECT_EQ(ids_for('E', from), Ids{MSG_DRIVE_RECHECK});
}

TEST_F(DvrInterfaceTest, ThreeMarkerFilesStillConnect) {
  TempRoot root;
  root.touch("info.dat");
  root.touch("schedule.dat");
  root.touch("settings.dat");
  SimulatedRecorder recorder;
  recorder.set_root(root.path());
  start();
  const DeviceRecord r = connect('E', recorder);
  EXPECT_EQ(r.drive_letter, 'E');
}

TEST_F(DvrInterfaceTest, OnlyTheFirstOfTwoRecordersIsConnected) {
  SimulatedRecorder first("K53", "1.0"), second("K47", "2.0");
  drives->plug('E', first);
  drives->plug('F', second);
  start();
  dvr->scan_drives();
  ASSERT_TRUE(bridge.wait_for(MSG_DATA_READ, 'E').has_value());
  settle();
  EXPECT_EQ(ids_for('F'), Ids{MSG_DRIVE_CANDIDATE});
  EXPECT_TRUE(dvr->drives().Contains('F'));

  // The connected one goes: it is reported, the other stays unconnected.
  drives->pull('E');
  std::size_t from = bridge.size();
  dvr->recheck_drives();
  ASSERT_TRUE(bridge.wait_for(MSG_DEVICE_REMOVED, 'E', from).has_value());
  settle();
  EXPECT_EQ(ids_for('E', from), (Ids{MSG_DRIVE_RECHECK, MSG_DEVICE_REMOVED}));
  EXPECT_EQ(ids_for('F', from), Ids{MSG_DRIVE_RECHECK});
  EXPECT_TRUE(dvr->drives().Contains('F'));
  EXPECT_FALSE(dvr->drives().Contains('E'));

  // A scan skips it as known; only plugging it in again connects it.
  from = bridge.size();
  dvr->scan_drives();
  settle();
  EXPECT_EQ(ids_for('F', from), Ids{});
  drives->pull('F');
  dvr->recheck_drives();
  ASSERT_TRUE(bridge.wait_for(MSG_DEVICE_REMOVED, 'F', from).has_value());
  drives->plug('F', second);
  from = bridge.size();
  dvr->scan_drives();
  ASSERT_TRUE(bridge.wait_for(MSG_DATA_READ, 'F', from).has_value());
}

TEST_F(DvrInterfaceTest, RecorderWithoutCardIsReportedAndNotRead) {
  SimulatedRecorder recorder;
  recorder.set_card_present(false);
  drives->plug('E', recorder);
  start();
  dvr->scan_drives();
  ASSERT_TRUE(bridge.wait_for(MSG_NO_MEDIUM, 'E').has_value());
  settle();
  EXPECT_EQ(ids_for('E'), (Ids{MSG_DRIVE_CANDIDATE, MSG_DEVICE_CONNECT, MSG_NO_MEDIUM}));
  EXPECT_EQ(commands_of(recorder), std::vector<Command>{kInquiry});
  EXPECT_TRUE(dvr->drives().Contains('E'));
}

TEST_F(DvrInterfaceTest, RequestsForAGoneDriveYieldNoMediumAndTouchNothing) {
  start();
  SimulatedRecorder recorder;
  connect('E', recorder);
  drives->pull('E');
  recorder.clear_log();
  const std::int32_t requests[] = {MSG_WRITE_TIME,  MSG_WRITE_SETTINGS,  MSG_WRITE_SCHEDULE,
                                   MSG_WRITE_SCHEDULE_BLOCK, MSG_READ_NEXT_BLOCK, MSG_READ_ALL,
                                   MSG_DEVICE_CONNECT};
  std::uint8_t tag = 0;
  for (std::int32_t id : requests) {
    SCOPED_TRACE(id);
    const std::size_t from = bridge.size();
    // Each write a sync of its own, tagged as the bridge tags them.
    if (payload_size(id) == sizeof(DeviceRecord)) {
      DeviceRecord r = record_for('E');
      r.information[kRecordTagByte] = ++tag;
      send(id, r);
    } else {
      send_any(id, 'E');
    }
    ASSERT_TRUE(bridge.wait_for(MSG_NO_MEDIUM, 'E', from).has_value());
    settle();
    EXPECT_EQ(ids_for('E', from), Ids{MSG_NO_MEDIUM});
  }
  EXPECT_EQ(recorder.volume_opens(), 0);
  EXPECT_TRUE(recorder.commands().empty());
}

TEST_F(DvrInterfaceTest, RescanPostsNothingForAKnownLetter) {
  start();
  SimulatedRecorder recorder;
  connect('E', recorder);
  const std::size_t from = bridge.size();
  dvr->scan_drives();
  settle();
  EXPECT_EQ(ids_for('E', from), Ids{});
  int candidates = 0;
  for (std::size_t i = from; i < bridge.size(); ++i) {
    if (bridge.at(i).id == MSG_DRIVE_CANDIDATE) ++candidates;
  }
  EXPECT_EQ(candidates, 22);
}

TEST_F(DvrInterfaceTest, ScheduleBlockWriteIsNotFollowedByARead) {
  start();
  SimulatedRecorder recorder;
  connect('E', recorder);
  recorder.clear_log();

  DeviceRecord r = record_for('E');
  const Block block2 = block_of(0x22, 2);
  std::memcpy(r.schedule_packet, block2.data(), block2.size());
  std::size_t from = bridge.size();
  send(MSG_WRITE_SCHEDULE_BLOCK, r);
  settle();
  EXPECT_EQ(ids_for('E', from), Ids{});
  EXPECT_EQ(commands_of(recorder), std::vector<Command>{select(0x28)});
  ASSERT_TRUE(recorder.schedule_block(2).has_value());
  EXPECT_EQ(*recorder.schedule_block(2), block2);

  // The first block is written last, and a full read follows it.
  const Block block0 = block_of(0x33, 0);
  std::memcpy(r.schedule_packet, block0.data(), block0.size());
  recorder.clear_log();
  from = bridge.size();
  send(MSG_WRITE_SCHEDULE, r);
  auto at = bridge.wait_for(MSG_DATA_READ, 'E', from);
  ASSERT_TRUE(at.has_value());
  EXPECT_EQ(ids_for('E', from), (Ids{MSG_READ_ALL, MSG_DATA_READ}));
  EXPECT_EQ(bytes(bridge.at(*at).record().schedule_packet), bytes(block0));
  std::vector<Command> expected = {select(0x28)};
  expected.insert(expected.end(), kFullRead.begin(), kFullRead.end());
  EXPECT_EQ(commands_of(recorder), expected);
}

TEST_F(DvrInterfaceTest, SettingsWithScheduleAreReadInFullTwiceAfterAllWrites) {
  SimulatedRecorder recorder;
  drives->plug('E', recorder);
  DeviceRecord r = record_for('E');
  std::memset(r.settings, 0xFF, sizeof r.settings);
  r.settings[9] = 5;  // scheduled recording
  // Queued as the bridge queues them, before the recorder module gets to them.
  send(MSG_WRITE_SETTINGS, r);
  for (std::uint8_t block : {2, 1, 0}) {
    const Block b = block_of(static_cast<std::uint8_t>(0x40 + block), block);
    std::memcpy(r.schedule_packet, b.data(), b.size());
    send(block == 0 ? MSG_WRITE_SCHEDULE : MSG_WRITE_SCHEDULE_BLOCK, r);
  }
  start();
  auto first = bridge.wait_for(MSG_DATA_READ, 'E');
  ASSERT_TRUE(first.has_value());
  auto second = bridge.wait_for(MSG_DATA_READ, 'E', *first + 1);
  ASSERT_TRUE(second.has_value());
  settle();

  EXPECT_EQ(ids_for('E'), (Ids{MSG_READ_ALL, MSG_READ_ALL, MSG_DATA_READ, MSG_DATA_READ}));
  std::vector<Command> expected = {select(0x25), select(0x28), select(0x28), select(0x28)};
  for (int i = 0; i < 2; ++i) expected.insert(expected.end(), kFullRead.begin(), kFullRead.end());
  EXPECT_EQ(commands_of(recorder), expected);
  const DeviceRecord last = bridge.at(*second).record();
  EXPECT_EQ(last.settings[9], 5);
  EXPECT_EQ(bytes(last.schedule_packet), bytes(block_of(0x40, 0)));
  for (std::uint8_t block : {1, 2}) {
    ASSERT_TRUE(recorder.schedule_block(block).has_value());
    EXPECT_EQ(*recorder.schedule_block(block),
              block_of(static_cast<std::uint8_t>(0x40 + block), block));
  }
}

TEST_F(DvrInterfaceTest, SettingsWriteIsReadBack) {
  start();
  SimulatedRecorder recorder;
  DeviceRecord r = connect('E', recorder);
  r.settings[0] = 1;
  r.settings[3] = 7;
  const std::size_t from = bridge.size();
  send(MSG_WRITE_SETTINGS, r);
  auto at = bridge.wait_for(MSG_DATA_READ, 'E', from);
  ASSERT_TRUE(at.has_value());
  EXPECT_EQ(bytes(bridge.at(*at).record().settings), bytes(r.settings));
  EXPECT_EQ(bytes(recorder.settings()), bytes(r.settings));
}

TEST_F(DvrInterfaceTest, TimeWriteSendsTheStandardOffsetAndNoDaylightFlag) {
  start();
  SimulatedRecorder recorder;
  recorder.set_clock_running(false);  // it keeps the time written
  DeviceRecord r = connect('E', recorder);
  r.time = 1800000000;
  r.utc_offset = 12345;
  r.daylight_saving = 1;
  std::size_t from = bridge.size();
  send(MSG_WRITE_TIME, r);
  auto at = bridge.wait_for(MSG_DATA_READ, 'E', from);
  ASSERT_TRUE(at.has_value());
  EXPECT_EQ(bytes(recorder.clock_page()),
            bytes(clock_page(1800000000u, utc_offset_seconds(), 0)));
  EXPECT_EQ(bridge.at(*at).record().time, 1800000000);

  // Time 0 stands for now.
  r.time = 0;
  const std::int64_t before = now_as_standard_time();
  from = bridge.size();
  send(MSG_WRITE_TIME, r);
  at = bridge.wait_for(MSG_DATA_READ, 'E', from);
  ASSERT_TRUE(at.has_value());
  const std::int64_t after = now_as_standard_time();
  const auto page = recorder.clock_page();
  EXPECT_GE(static_cast<std::int64_t>(get_u32(page.data())), before & 0xFFFFFFFF);
  EXPECT_LE(static_cast<std::int64_t>(get_u32(page.data())), after & 0xFFFFFFFF);
}

TEST_F(DvrInterfaceTest, NextBlockReadsClockAndBlockAndKeepsTheRest) {
  start();
  SimulatedRecorder recorder;
  const Block stored = block_of(0x55, 2);
  recorder.set_schedule_block(2, stored);
  DeviceRecord r = connect('E', recorder);
  recorder.set_clock_running(false);
  recorder.set_clock_page(clock_page(1750000000u, -7200, 0));
  r.information[5] = 0xAB;  // kept from the request, not read again
  r.settings[40] = 0x11;
  r.schedule_packet[1] = 2;
  recorder.clear_log();

  const std::size_t from = bridge.size();
  send(MSG_READ_NEXT_BLOCK, r);
  auto at = bridge.wait_for(MSG_DATA_READ, 'E', from);
  ASSERT_TRUE(at.has_value());
  const DeviceRecord got = bridge.at(*at).record();
  EXPECT_EQ(commands_of(recorder), (std::vector<Command>{sense(0x24), sense(0x28, 2)}));
  EXPECT_EQ(got.time, 1750000000);
  EXPECT_EQ(got.utc_offset, -7200);
  EXPECT_EQ(bytes(got.information), bytes(r.information));
  EXPECT_EQ(bytes(got.settings), bytes(r.settings));
  EXPECT_EQ(bytes(got.schedule_packet), bytes(stored));
  EXPECT_EQ(ids_for('E', from), Ids{MSG_DATA_READ});
}

// The recorder vanishes while it handles the n-th pass-through request.
TEST_F(DvrInterfaceTest, RecorderPulledDuringARequestEndsCleanly) {
  start();
  struct Case {
    std::int32_t request;
    int pull_at;          // requests before the one the recorder vanishes in
    Ids replies;          // what the bridge hears about the letter
  };
  const Case cases[] = {
      {MSG_READ_ALL, 0, {MSG_NO_MEDIUM}},
      {MSG_READ_ALL, 1, {MSG_NO_MEDIUM}},
      {MSG_READ_ALL, 2, {MSG_NO_MEDIUM}},
      {MSG_READ_ALL, 3, {MSG_NO_MEDIUM}},
      {MSG_READ_ALL, 4, {MSG_DATA_READ}},  // after the last page: a full read
      {MSG_READ_NEXT_BLOCK, 0, {MSG_NO_MEDIUM}},
      {MSG_READ_NEXT_BLOCK, 1, {MSG_NO_MEDIUM}},
      // A write that fails as the recorder goes is no saved write.
      {MSG_WRITE_SETTINGS, 0, {MSG_NO_MEDIUM}},
      {MSG_WRITE_TIME, 0, {MSG_NO_MEDIUM}},
      {MSG_WRITE_SCHEDULE, 0, {MSG_NO_MEDIUM}},
      {MSG_WRITE_SCHEDULE_BLOCK, 0, {MSG_NO_MEDIUM}},
      {MSG_DRIVE_CANDIDATE, 0, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.request << " pulled at " << c.pull_at);
    SimulatedRecorder recorder;
    drives->plug('E', recorder);
    recorder.pull_during_request(c.pull_at);
    const std::size_t from = bridge.size();
    send_any(c.request, 'E');
    if (!c.replies.empty()) {
      ASSERT_TRUE(bridge.wait_for(c.replies.back(), 'E', from).has_value());
    }
    settle();
    EXPECT_EQ(ids_for('E', from), c.replies);
    drives->pull('E');
    EXPECT_EQ(drives->open_handles(), 0);
  }
  EXPECT_FALSE(dvr->drives().Contains('E'));
}

// Pulled from another thread while slow requests are under way.
TEST_F(DvrInterfaceTest, RecorderPulledFromOutsideDuringAReadEndsCleanly) {
  start();
  SimulatedRecorder recorder;
  connect('E', recorder);
  recorder.set_request_delay_ms(20);
  recorder.clear_log();
  const std::size_t from = bridge.size();
  send_letter(MSG_READ_ALL, 'E');
  for (int i = 0; i < 500 && recorder.requests() < 2; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  drives->pull('E');
  auto at = bridge.wait_match(
      [](const Received& m) {
        return m.letter() == 'E' && (m.id == MSG_NO_MEDIUM || m.id == MSG_DATA_READ);
      },
      from);
  ASSERT_TRUE(at.has_value());
  dvr->recheck_drives();
  ASSERT_TRUE(bridge.wait_for(MSG_DEVICE_REMOVED, 'E', from).has_value());
}

TEST_F(DvrInterfaceTest, OtherMessagesAreIgnored) {
  start();
  SimulatedRecorder recorder;
  connect('E', recorder);
  recorder.clear_log();
  const std::size_t from = bridge.size();
  const std::int32_t others[] = {0x4000999, MSG_DEVICE_REMOVED, MSG_CONNECTED, MSG_NO_MEDIUM,
                                 0x7fffffff};
  for (std::int32_t id : others) send_letter(id, 'E');
  send(MSG_DATA_READ, record_for('E'));
  bridge.notify(MSG_READ_ALL, nullptr);
  bridge.notify(MSG_WRITE_SETTINGS, nullptr);
  settle();
  EXPECT_EQ(ids_for('E', from), Ids{});
  EXPECT_EQ(recorder.volume_opens(), 0);
}

// The module's own map is in use inside handle_message: destroying the module
// while a probe is under way must wait for it.
TEST_F(DvrInterfaceTest, DestroyedWhileProbingWaitsForTheProbe) {
  start();
  SimulatedRecorder recorder;
  recorder.set_request_delay_ms(200);
  drives->plug('E', recorder);
  dvr->scan_drives();
  // The volume is open and the inquiry is under way.
  for (int i = 0; i < 500 && recorder.volume_opens() == 0; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  EXPECT_EQ(recorder.volume_opens(), 1);
  bridge.detach(dvr.get());
  dvr->detach(&bridge);
  dvr->detach(dvr.get());
  dvr.reset();
  EXPECT_EQ(drives->open_handles(), 0);
  dvr = std::make_unique<dvr_interface>();  // for TearDown
}

TEST_F(DvrInterfaceTest, ScanAndRecheckOnlyQueueMessages) {
  // No worker: whatever the GUI thread's calls do must be in the queue.
  SimulatedRecorder recorder;
  drives->plug('E', recorder);
  dvr->scan_drives();
  EXPECT_EQ(dvr->queued(), 23u);
  EXPECT_EQ(recorder.volume_opens(), 0);
  dvr->recheck_drives();  // nothing known yet
  EXPECT_EQ(dvr->queued(), 23u);
  start();
  ASSERT_TRUE(bridge.wait_for(MSG_DATA_READ, 'E').has_value());
  drives->pull('E');
  dvr->recheck_drives();
  ASSERT_TRUE(bridge.wait_for(MSG_DEVICE_REMOVED, 'E').has_value());
}

TEST(DriveMapTest, KeepsOneEntryPerLetter) {
  auto drives = std::make_shared<SimulatedDrives>();
  platform::ScopedDriveAccess scoped(drives);
  TempRoot root;
  for (const char* name : kRecorderMarkerFiles) root.touch(name);
  SimulatedRecorder tracked;
  tracked.set_root(root.path());
  drives->plug('F', tracked);

  DriveMap map;
  EXPECT_EQ(map.Count(), 0);
  EXPECT_EQ(map.EntryAt(0).drive_letter, 0);
  EXPECT_EQ(map.Add('E').kind, kDriveKindConnectable);
  EXPECT_EQ(map.Add('F').kind, kDriveKindTracked);
  EXPECT_EQ(map.Add('E').kind, kDriveKindConnectable);
  EXPECT_EQ(map.Count(), 2);
  EXPECT_TRUE(map.Contains('E'));
  EXPECT_FALSE(map.Contains('G'));
  EXPECT_EQ(map.Find('F').drive_letter, 'F');
  EXPECT_EQ(map.Find('G').drive_letter, 0);
  EXPECT_EQ(map.Find('G').kind, 0);
  EXPECT_EQ(map.EntryAt(2).kind, 0);
  EXPECT_EQ(map.CountOfKind(kDriveKindConnectable), 1u);
  EXPECT_EQ(map.Letters(), (std::vector<char>{'E', 'F'}));
  map.Remove('E');
  map.Remove('E');
  EXPECT_EQ(map.Count(), 1);
  EXPECT_EQ(map.EntryAt(0).drive_letter, 'F');
}

}  // namespace

// ---------------------------------------------------------------------------
// Faults injected at each read of a full read and at each write of a sync:
// what the bridge hears and what the recorder holds afterwards.

namespace {

using Fault = SimulatedRecorder::Fault;

const char* fault_name(Fault f) {
  switch (f) {
    case Fault::kFail: return "fail";
    case Fault::kShortReply: return "short reply";
    case Fault::kCheckCondition: return "CHECK CONDITION, residue 0";
    case Fault::kWrongBlock: return "wrong block";
    case Fault::kPull: return "pull";
  }
  return "?";
}

Block settings_of(std::uint8_t first) {
  Block b;
  b.fill(0xFF);
  b[0] = first;
  b[9] = 5;  // scheduled recording
  return b;
}

// A K53 (three schedule blocks) with old data in every page.
SimulatedRecorder old_recorder() {
  SimulatedRecorder recorder("K53", "1.2.3");
  recorder.set_clock_running(false);
  recorder.set_clock_page(clock_page(1600000000u, 0, 0));
  recorder.set_settings(settings_of(1));
  for (std::uint8_t b = 0; b < 3; ++b)
    recorder.set_schedule_block(b, block_of(static_cast<std::uint8_t>(0x10 + b), b));
  return recorder;
}

}  // namespace

TEST_F(DvrInterfaceTest, FaultyReadsAreRetriedAndNeverPassedOnAsTheRecordersPages) {
  start();
  struct Case {
    Fault fault;
    std::uint8_t page;
    int block;          // schedule block read (-1 for other pages)
    bool next_block;    // a READ_NEXT_BLOCK of block 1 rather than a full read
    int count;          // requests that meet the fault
  };
  std::vector<Case> cases;
  for (Fault fault : {Fault::kFail, Fault::kShortReply, Fault::kCheckCondition, Fault::kPull}) {
    for (std::uint8_t page : {kPageInfo, kPageClock, kPageSettings})
      cases.push_back({fault, page, -1, false, kPageReadAttempts});
    cases.push_back({fault, kPageSchedule, 0, false, kPageReadAttempts});
    cases.push_back({fault, kPageClock, -1, true, kPageReadAttempts});
    cases.push_back({fault, kPageSchedule, 1, true, kPageReadAttempts});
  }
  // A reply naming another block is the block asked for, at the first try.
  cases.push_back({Fault::kWrongBlock, kPageSchedule, 0, false, kPageReadAttempts});
  cases.push_back({Fault::kWrongBlock, kPageSchedule, 1, true, kPageReadAttempts});
  // Once is not for good: the read is tried again and goes through.
  cases.push_back({Fault::kCheckCondition, kPageInfo, -1, false, 1});
  cases.push_back({Fault::kShortReply, kPageSchedule, 1, true, kPageReadAttempts - 1});
  cases.push_back({Fault::kWrongBlock, kPageSchedule, 0, false, 1});

  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << fault_name(c.fault) << " x" << c.count << " at page 0x"
                                    << std::hex << int(c.page) << std::dec << " block "
                                    << c.block << (c.next_block ? " (next block)" : ""));
    SimulatedRecorder recorder = old_recorder();
    const DeviceRecord first = connect('E', recorder);
    ASSERT_EQ(first.drive_letter, 'E');
    recorder.clear_log();
    recorder.inject_fault(c.fault, false, c.page, c.count, c.block);

    std::size_t from = bridge.size();
    DeviceRecord request = first;
    request.schedule_packet[1] = 1;
    if (c.next_block) send(MSG_READ_NEXT_BLOCK, request);
    else send_letter(MSG_READ_ALL, 'E');
    settle();
    const Ids heard = ids_for('E', from);

    if (c.fault == Fault::kPull) {
      // Gone: reported as such, never as data.
      EXPECT_EQ(heard, (Ids{MSG_NO_MEDIUM}));
      dvr->recheck_drives();
      ASSERT_TRUE(bridge.wait_for(MSG_DEVICE_REMOVED, 'E', from).has_value());
      continue;
    }
    if (c.count >= kPageReadAttempts && c.fault != Fault::kWrongBlock) {
      EXPECT_EQ(heard, Ids{});
      // The recorder was asked again, a few times, and nothing was written.
      int asked = 0;
      for (const auto& command : recorder.commands()) {
        EXPECT_NE(command.opcode, 0x15);
        if (command.opcode == 0x1A && command.page == c.page) ++asked;
      }
      EXPECT_GE(asked, kPageReadAttempts);
      // The next device change reads it again, in full.
      from = bridge.size();
      dvr->scan_drives();
      auto at = bridge.wait_for(MSG_DATA_READ, 'E', from);
      ASSERT_TRUE(at.has_value());
      EXPECT_EQ(ids_for('E', from),
                (Ids{MSG_DRIVE_CANDIDATE, MSG_DEVICE_CONNECT, MSG_CONNECTED, MSG_READ_ALL,
                     MSG_DATA_READ}));
      EXPECT_EQ(bytes(bridge.at(*at).record().information), bytes(recorder.info_page()));
    } else {
      auto at = bridge.wait_for(MSG_DATA_READ, 'E', from);
      ASSERT_TRUE(at.has_value());
      const DeviceRecord got = bridge.at(*at).record();
      EXPECT_EQ(bytes(got.information), bytes(recorder.info_page()));
      EXPECT_EQ(bytes(got.settings), bytes(recorder.settings()));
      const std::uint8_t block = c.next_block ? 1 : 0;
      EXPECT_EQ(bytes(got.schedule_packet), bytes(*recorder.schedule_block(block)));
      if (c.fault == Fault::kWrongBlock) {
        int asked = 0;
        for (const auto& command : recorder.commands())
          if (command.opcode == 0x1A && command.page == kPageSchedule) ++asked;
        EXPECT_EQ(asked, 1);
      }
    }
    // A device change with nothing left to read again posts nothing for it.
    from = bridge.size();
    dvr->scan_drives();
    settle();
    EXPECT_EQ(ids_for('E', from), Ids{});
    drives->pull('E');
    dvr->recheck_drives();
    ASSERT_TRUE(bridge.wait_for(MSG_DEVICE_REMOVED, 'E', from).has_value());
  }
}

// Every full read names the last sync written before it, so the window can
// tell which syncs a read comes after, and carries how its clock relates to
// the last clock write, both times taken here.
TEST_F(DvrInterfaceTest, FullReadsNameTheLastWriteAndTheirClocksReadBack) {
  start();
  SimulatedRecorder recorder = old_recorder();
  const std::size_t plugged = bridge.size();
  connect('E', recorder);
  const auto first = bridge.wait_for(MSG_DATA_READ, 'E', plugged);
  ASSERT_TRUE(first.has_value());
  EXPECT_EQ(bridge.at(*first).stamp(), 0u);
  auto read_after = [&](std::int32_t id, DeviceRecord r) {
    const std::size_t from = bridge.size();
    send(id, r);
    auto at = bridge.wait_for(MSG_DATA_READ, 'E', from);
    EXPECT_TRUE(at.has_value());
    settle();
    return at ? bridge.at(*at) : link_test::Received{};
  };
  auto tagged = [&](std::uint8_t tag) {
    DeviceRecord r = record_for('E');
    r.information[kRecordTagByte] = tag;
    return r;
  };

  // Slow requests: the clock is read two requests after it was written.
  recorder.set_request_delay_ms(100);
  recorder.set_clock_running(true);
  DeviceRecord clock = tagged(7);
  clock.time = 1900000000;
  const link_test::Received after_clock = read_after(MSG_WRITE_TIME, clock);
  EXPECT_EQ(after_clock.stamp(), 7);
  EXPECT_EQ(after_clock.clock().write_tag, 7);
  EXPECT_EQ(after_clock.clock().written, 1900000000);
  EXPECT_GE(after_clock.clock().ms_since_write, 200);
  EXPECT_LE(std::llabs(after_clock.record().time -
                       (1900000000 + after_clock.clock().ms_since_write / 1000)), 1);
  recorder.set_request_delay_ms(0);

  // A later sync of the settings, then a read that follows no write: both
  // name the settings' sync, and the clock's write is still the one known.
  DeviceRecord settings = tagged(8);
  const Block new_settings = settings_of(2);
  std::memcpy(settings.settings, new_settings.data(), new_settings.size());
  for (const link_test::Received& read : {read_after(MSG_WRITE_SETTINGS, settings),
                                          read_after(MSG_READ_ALL, record_for('E'))}) {
    EXPECT_EQ(read.stamp(), 8);
    EXPECT_EQ(read.clock().write_tag, 7);
    EXPECT_EQ(read.clock().written, 1900000000);
  }
  // The further-block read carries it as well.
  DeviceRecord block = record_for('E');
  block.schedule_packet[1] = 1;
  EXPECT_EQ(read_after(MSG_READ_NEXT_BLOCK, block).clock().write_tag, 7);

  // A failed write names its sync; a failed clock write leaves no clock known.
  recorder.inject_fault(Fault::kCheckCondition, true, kPageClock);
  std::size_t from = bridge.size();
  send(MSG_WRITE_TIME, tagged(9));
  auto failed = bridge.wait_for(MSG_WRITE_FAILED, 'E', from);
  ASSERT_TRUE(failed.has_value());
  EXPECT_EQ(bridge.at(*failed).payload, (std::vector<std::uint8_t>{'E', 9}));
  settle();
  const link_test::Received later = read_after(MSG_READ_ALL, record_for('E'));
  EXPECT_EQ(later.stamp(), 9);
  EXPECT_EQ(later.clock().write_tag, 0);
}

// A tag takes four bytes: far more syncs than a byte counts may be in flight,
// and each read and failure must name exactly the one it follows.
TEST_F(DvrInterfaceTest, TagsWiderThanAByteComeBackWhole) {
  // The whole failure payload, which the recording keeps only two bytes of;
  // shared, as the worker may still run when the test's body has ended.
  struct Failure {
    std::mutex lock;
    std::vector<std::uint8_t> bytes;
  };
  auto failure = std::make_shared<Failure>();
  bridge.on_message = [failure](const ModuleMessage& message) {
    if (message.id != MSG_WRITE_FAILED || message.payload == nullptr) return;
    const auto* bytes = static_cast<const std::uint8_t*>(message.payload);
    std::lock_guard<std::mutex> guard(failure->lock);
    failure->bytes.assign(bytes, bytes + kWriteFailedSize);
  };
  start();
  SimulatedRecorder recorder = old_recorder();
  const DeviceRecord plugged = connect('E', recorder);
  auto tagged = [&](SyncTag tag) {
    DeviceRecord r = record_for('E');
    put_sync_tag(r, tag);
    return r;
  };
  // Two tags with one low byte.
  for (const SyncTag tag : {SyncTag{0x00000107}, SyncTag{0x12345607}}) {
    std::size_t from = bridge.size();
    DeviceRecord clock = tagged(tag);
    clock.time = 1900000000;
    send(MSG_WRITE_TIME, clock);
    auto read = bridge.wait_for(MSG_DATA_READ, 'E', from);
    ASSERT_TRUE(read.has_value());
    settle();
    EXPECT_EQ(bridge.at(*read).stamp(), tag);
    EXPECT_EQ(bridge.at(*read).clock().write_tag, tag);
    // The information page comes back as the recorder answered it: the tag
    // goes beside the record, not into it.
    EXPECT_EQ(bridge.at(*read).record().information[kRecordTagByte], plugged.information[kRecordTagByte]);
  }
  recorder.inject_fault(Fault::kCheckCondition, true, kPageSettings);
  std::size_t from = bridge.size();
  send(MSG_WRITE_SETTINGS, tagged(0xCAFE0109));
  ASSERT_TRUE(bridge.wait_for(MSG_WRITE_FAILED, 'E', from).has_value());
  settle();
  std::lock_guard<std::mutex> guard(failure->lock);
  EXPECT_EQ(failure->bytes, (std::vector<std::uint8_t>{'E', 0x09, 0x01, 0xFE, 0xCA}));
}

TEST_F(DvrInterfaceTest, FailedWritesAreReportedAndNotReadBackAsSaved) {
  start();
  enum Write { kSettings, kBlock2, kBlock1, kBlock0, kTime };
  struct Case {
    Fault fault;
    Write at;
    Ids heard;               // what the bridge hears about the drive after the writes
    bool new_settings;       // what the recorder holds afterwards
    std::array<bool, 3> new_blocks;
  };
  const Ids kSaved = {MSG_READ_ALL, MSG_READ_ALL, MSG_DATA_READ, MSG_DATA_READ};
  const std::array<bool, 3> kOld = {false, false, false};
  const Case cases[] = {
      {Fault::kFail, kSettings, {MSG_WRITE_FAILED}, false, kOld},
      {Fault::kCheckCondition, kSettings, {MSG_WRITE_FAILED}, false, kOld},
      {Fault::kPull, kSettings, {MSG_NO_MEDIUM}, false, kOld},
      {Fault::kFail, kBlock2, {MSG_READ_ALL, MSG_WRITE_FAILED}, true, kOld},
      {Fault::kCheckCondition, kBlock1, {MSG_READ_ALL, MSG_WRITE_FAILED}, true, {false, false, true}},
      {Fault::kPull, kBlock1, {MSG_READ_ALL, MSG_NO_MEDIUM}, true, {false, false, true}},
      {Fault::kFail, kBlock0, {MSG_READ_ALL, MSG_WRITE_FAILED}, true, {false, true, true}},
      {Fault::kCheckCondition, kTime, {MSG_WRITE_FAILED}, false, kOld},
      {Fault::kPull, kTime, {MSG_NO_MEDIUM}, false, kOld},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << fault_name(c.fault) << " at write " << c.at);
    SimulatedRecorder recorder = old_recorder();
    connect('E', recorder);
    const auto old_clock = recorder.clock_page();
    switch (c.at) {
      case kSettings: recorder.inject_fault(c.fault, true, kPageSettings); break;
      case kTime: recorder.inject_fault(c.fault, true, kPageClock); break;
      default:
        recorder.inject_fault(c.fault, true, kPageSchedule, 1, 2 - (c.at - kBlock2));
    }
    const std::size_t from = bridge.size();
    DeviceRecord r = record_for('E');
    if (c.at == kTime) {
      r.time = 1900000000;
      send(MSG_WRITE_TIME, r);
    } else {
      // The sync as the bridge sends it.
      const Block settings = settings_of(2);
      std::memcpy(r.settings, settings.data(), settings.size());
      send(MSG_WRITE_SETTINGS, r);
      for (std::uint8_t block : {2, 1, 0}) {
        const Block b = block_of(static_cast<std::uint8_t>(0x40 + block), block);
        std::memcpy(r.schedule_packet, b.data(), b.size());
        send(block == 0 ? MSG_WRITE_SCHEDULE : MSG_WRITE_SCHEDULE_BLOCK, r);
      }
    }
    settle();
    settle();  // and the reads the writes queued
    {
      // The worker may read an earlier write back before the later writes
      // are queued; such a read comes before the failure, never after it.
      Ids heard = ids_for('E', from);
      ASSERT_FALSE(heard.empty());
      EXPECT_EQ(heard.back(), c.heard.back());
      heard.erase(std::remove(heard.begin(), heard.end(), MSG_DATA_READ), heard.end());
      EXPECT_EQ(heard, c.heard);
    }
    EXPECT_EQ(bytes(recorder.settings()), bytes(settings_of(c.new_settings ? 2 : 1)));
    for (std::uint8_t b = 0; b < 3; ++b) {
      const std::uint8_t fill = static_cast<std::uint8_t>((c.new_blocks[b] ? 0x40 : 0x10) + b);
      EXPECT_EQ(*recorder.schedule_block(b), block_of(fill, b)) << "block " << int(b);
    }
    if (c.at == kTime) {
      EXPECT_EQ(bytes(recorder.clock_page()), bytes(old_clock));
    }
    // The next sync, fault-free, goes through and is read back twice.
    if (c.fault != Fault::kPull && c.at != kTime) {
      const std::size_t again = bridge.size();
      send(MSG_WRITE_SETTINGS, r);
      send(MSG_WRITE_SCHEDULE, r);
      auto first = bridge.wait_for(MSG_DATA_READ, 'E', again);
      ASSERT_TRUE(first.has_value());
      ASSERT_TRUE(bridge.wait_for(MSG_DATA_READ, 'E', *first + 1).has_value());
      // Each write queues its read-back; whether the second write comes
      // before the first read-back depends on when the worker wakes.
      Ids heard = ids_for('E', again);
      std::sort(heard.begin(), heard.end());
      EXPECT_EQ(heard, kSaved);
    }
    drives->pull('E');
    dvr->recheck_drives();
    settle();
  }
}

// Two syncs queued before the recorder module got to the first, as when a
// clock sync follows a settings sync within moments: a refused write ends the
// read-backs and blocks of its own sync only.
TEST_F(DvrInterfaceTest, AFailedWriteEndsOnlyTheReadBacksOfItsOwnSync) {
  start();
  constexpr std::uint8_t kT1 = 41, kT2 = 42;
  constexpr std::int64_t kOldTime = 1600000000, kNewTime = 1900000000;
  // A settings sync tagged kT1 with its three blocks, a clock sync tagged
  // kT2, or a plain full read as the bridge asks for one.
  enum Item { kSettingsSync, kClockSync, kPlainRead };
  enum Refused { kSettings, kBlock2, kBlock1, kTime };
  struct Read {
    std::uint8_t tag;
    std::int64_t time;
  };
  struct Case {
    const char* what;
    std::vector<Item> queued;
    Refused refused;
    Ids heard;
    std::vector<Read> reads;  // the full reads reported, in order
    std::uint8_t failed_tag;
    bool new_settings;
    std::array<bool, 3> new_blocks;
    bool new_clock;
  };
  const std::array<bool, 3> kOld = {false, false, false};
  const std::array<bool, 3> kNew = {true, true, true};
  const Case cases[] = {
      {"clock refused after a whole settings sync",
       {kSettingsSync, kClockSync}, kTime,
       {MSG_READ_ALL, MSG_READ_ALL, MSG_WRITE_FAILED, MSG_DATA_READ, MSG_DATA_READ},
       {{kT2, kOldTime}, {kT2, kOldTime}}, kT2, true, kNew, false},
      {"settings refused, then a clock sync",
       {kSettingsSync, kClockSync}, kSettings,
       {MSG_WRITE_FAILED, MSG_READ_ALL, MSG_DATA_READ},
       {{kT2, kNewTime}}, kT1, false, kOld, true},
      {"a block refused after the settings were written, then a clock sync",
       {kSettingsSync, kClockSync}, kBlock1,
       {MSG_READ_ALL, MSG_WRITE_FAILED, MSG_READ_ALL, MSG_DATA_READ},
       {{kT2, kNewTime}}, kT1, true, {false, false, true}, true},
      {"a plain read while the failed sync's read-back is queued",
       {kSettingsSync, kPlainRead, kClockSync}, kBlock2,
       {MSG_READ_ALL, MSG_WRITE_FAILED, MSG_DATA_READ, MSG_READ_ALL, MSG_DATA_READ},
       {{kT1, kOldTime}, {kT2, kNewTime}}, kT1, true, kOld, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SimulatedRecorder recorder = old_recorder();
    connect('E', recorder);
    recorder.clear_log();
    switch (c.refused) {
      case kSettings: recorder.inject_fault(Fault::kFail, true, kPageSettings); break;
      case kBlock2: recorder.inject_fault(Fault::kCheckCondition, true, kPageSchedule, 1, 2); break;
      case kBlock1: recorder.inject_fault(Fault::kFail, true, kPageSchedule, 1, 1); break;
      case kTime: recorder.inject_fault(Fault::kCheckCondition, true, kPageClock); break;
    }
    std::vector<std::pair<std::int32_t, void*>> batch;
    auto add = [&](std::int32_t id, const DeviceRecord& r) {
      batch.emplace_back(id, make_payload_copy(&r, sizeof r));
    };
    for (Item item : c.queued) {
      DeviceRecord r = record_for('E');
      if (item == kPlainRead) {
        batch.emplace_back(MSG_READ_ALL, make_letter_payload('E'));
      } else if (item == kClockSync) {
        r.information[kRecordTagByte] = kT2;
        r.time = kNewTime;
        add(MSG_WRITE_TIME, r);
      } else {
        r.information[kRecordTagByte] = kT1;
        const Block settings = settings_of(2);
        std::memcpy(r.settings, settings.data(), settings.size());
        add(MSG_WRITE_SETTINGS, r);
        for (std::uint8_t block : {2, 1, 0}) {
          const Block b = block_of(static_cast<std::uint8_t>(0x40 + block), block);
          std::memcpy(r.schedule_packet, b.data(), b.size());
          add(block == 0 ? MSG_WRITE_SCHEDULE : MSG_WRITE_SCHEDULE_BLOCK, r);
        }
      }
    }
    const std::size_t from = bridge.size();
    bridge.notify_all(batch);
    settle();
    settle();  // and the reads the writes queued

    EXPECT_EQ(ids_for('E', from), c.heard);
    std::vector<Received> reads, failures;
    for (std::size_t i = from; i < bridge.size(); ++i) {
      const Received m = bridge.at(i);
      if (m.letter() != 'E') continue;
      if (m.id == MSG_DATA_READ) reads.push_back(m);
      if (m.id == MSG_WRITE_FAILED) failures.push_back(m);
    }
    ASSERT_EQ(reads.size(), c.reads.size());
    for (std::size_t i = 0; i < reads.size(); ++i) {
      SCOPED_TRACE(i);
      EXPECT_EQ(reads[i].stamp(), c.reads[i].tag);
      EXPECT_EQ(reads[i].record().time, c.reads[i].time);
      if (c.reads[i].time == kNewTime) {
        EXPECT_EQ(reads[i].clock().write_tag, kT2);
      }
    }
    ASSERT_EQ(failures.size(), 1u);
    EXPECT_EQ(failures[0].payload, (std::vector<std::uint8_t>{'E', c.failed_tag}));
    // A read-back that is not done asks the recorder nothing.
    int full_reads = 0;
    for (const Command& command : commands_of(recorder))
      if (command == sense(0x27)) ++full_reads;
    EXPECT_EQ(full_reads, static_cast<int>(c.reads.size()));

    EXPECT_EQ(bytes(recorder.settings()), bytes(settings_of(c.new_settings ? 2 : 1)));
    for (std::uint8_t b = 0; b < 3; ++b) {
      const std::uint8_t fill = static_cast<std::uint8_t>((c.new_blocks[b] ? 0x40 : 0x10) + b);
      EXPECT_EQ(*recorder.schedule_block(b), block_of(fill, b)) << "block " << int(b);
    }
    EXPECT_EQ(get_u32(recorder.clock_page().data()),
              static_cast<std::uint32_t>(c.new_clock ? kNewTime : kOldTime));

    drives->pull('E');
    dvr->recheck_drives();
    settle();
  }
}

// A sync whose recorder is found gone is one box, however many blocks it
// has; the next sync is tried again.
TEST_F(DvrInterfaceTest, ASyncWhoseRecorderIsGoneIsReportedOnce) {
  start();
  SimulatedRecorder recorder = old_recorder();
  connect('E', recorder);
  drives->pull('E');
  recorder.clear_log();
  std::vector<std::pair<std::int32_t, void*>> batch;
  DeviceRecord r = record_for('E');
  r.information[kRecordTagByte] = 7;
  batch.emplace_back(MSG_WRITE_SETTINGS, make_payload_copy(&r, sizeof r));
  for (std::uint8_t block : {2, 1, 0}) {
    r.schedule_packet[1] = block;
    batch.emplace_back(block == 0 ? MSG_WRITE_SCHEDULE : MSG_WRITE_SCHEDULE_BLOCK,
                       make_payload_copy(&r, sizeof r));
  }
  r.information[kRecordTagByte] = 8;
  batch.emplace_back(MSG_WRITE_TIME, make_payload_copy(&r, sizeof r));
  const std::size_t from = bridge.size();
  bridge.notify_all(batch);
  settle();
  EXPECT_EQ(ids_for('E', from), (Ids{MSG_NO_MEDIUM, MSG_NO_MEDIUM}));
  EXPECT_EQ(recorder.volume_opens(), 0);
}

TEST(SimulatedRecorderLogTest, KeepsOnlyTheLatestRequests) {
  auto drives = std::make_shared<SimulatedDrives>();
  platform::ScopedDriveAccess scoped(drives);
  SimulatedRecorder recorder;
  drives->plug('E', recorder);
  DeviceRecord r = record_for('E');
  const int n = static_cast<int>(SimulatedRecorder::kLogLimit) + 10;
  for (int i = 0; i < n; ++i) ASSERT_TRUE(read_settings_page(r));
  EXPECT_EQ(recorder.requests(), n);
  EXPECT_EQ(recorder.commands().size(), SimulatedRecorder::kLogLimit);
}

// Pulled during a request and plugged back before the removal was looked at:
// the letter never left the map, yet the plug-in connects it again.
TEST_F(DvrInterfaceTest, RecorderPulledMidRequestAndPluggedBackIsConnectedAgain) {
  start();
  SimulatedRecorder recorder = old_recorder();
  connect('E', recorder);
  recorder.pull_during_request(1);
  std::size_t from = bridge.size();
  send_letter(MSG_READ_ALL, 'E');
  ASSERT_TRUE(bridge.wait_for(MSG_NO_MEDIUM, 'E', from).has_value());
  drives->plug('E', recorder);
  from = bridge.size();
  dvr->recheck_drives();  // the pull's removal, seen after the plug
  dvr->scan_drives();     // the plug's arrival
  auto at = bridge.wait_for(MSG_DATA_READ, 'E', from);
  ASSERT_TRUE(at.has_value());
  settle();
  const Ids heard = ids_for('E', from);
  EXPECT_EQ(std::count(heard.begin(), heard.end(), MSG_DEVICE_CONNECT), 1);
  EXPECT_EQ(std::count(heard.begin(), heard.end(), MSG_DATA_READ), 1);
  EXPECT_EQ(std::count(heard.begin(), heard.end(), MSG_DEVICE_REMOVED), 0);
  EXPECT_EQ(bytes(bridge.at(*at).record().settings), bytes(settings_of(1)));
}

// A recorder whose schedule replies name other blocks: each is decoded as the
// block asked for, and the mismatch is logged once per connection.
TEST_F(DvrInterfaceTest, ScheduleRepliesNamingAnotherBlockAreLoggedOncePerConnection) {
  start();
  auto mismatch_lines = [](const std::string& log) {
    int n = 0;
    for (std::size_t at = log.find("taken as block"); at != std::string::npos;
         at = log.find("taken as block", at + 1))
      ++n;
    return n;
  };
  for (int connection = 0; connection < 2; ++connection) {
    SCOPED_TRACE(connection);
    SimulatedRecorder recorder = old_recorder();
    recorder.inject_fault(Fault::kWrongBlock, false, kPageSchedule, 100);
    testing::internal::CaptureStderr();
    const DeviceRecord first = connect('E', recorder);
    std::size_t from = bridge.size();
    DeviceRecord request = first;
    request.schedule_packet[1] = 2;
    send(MSG_READ_NEXT_BLOCK, request);
    auto at = bridge.wait_for(MSG_DATA_READ, 'E', from);
    ASSERT_TRUE(at.has_value());
    settle();
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_EQ(bytes(first.schedule_packet), bytes(*recorder.schedule_block(0)));
    EXPECT_EQ(bytes(bridge.at(*at).record().schedule_packet), bytes(*recorder.schedule_block(2)));
    EXPECT_EQ(mismatch_lines(log), 1) << log;
    from = bridge.size();
    drives->pull('E');
    dvr->recheck_drives();
    ASSERT_TRUE(bridge.wait_for(MSG_DEVICE_REMOVED, 'E', from).has_value());
  }
}
