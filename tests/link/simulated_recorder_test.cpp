// The simulated recorder as a SCSI target and a set of drives: what it
// answers, what it keeps, and its faults.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <ctime>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "device/scsi.h"
#include "platform/simulated_recorder.h"
#include "scsi_fixtures.h"

namespace {

using platform::DriveType;
using platform::SimulatedDrives;
using platform::SimulatedRecorder;

using Area = std::uint8_t[128];

// A request area from a fixture, to be changed by the test.
struct RawRequest {
  // Each test reads the reply from fixed offsets in these 128 bytes: status at byte 2, the
  // transfer count at bytes 12 to 15, the command bytes from 28, the sense data from 44 and the
  // returned data from 62.
  Area area;
  // Copies 128 bytes of the fixture, so each test can change its own copy without touching the
  // fixture.
  explicit RawRequest(const char* fixture) {
    auto bytes = scsi_fixture::request_area(fixture);
    std::memcpy(area, bytes.data(), sizeof area);
  }
  // Reads a little-endian count, so the bytes 24 00 00 00 give 36. The top byte is cast first
  // because a byte of 0x80 or more, promoted to int and shifted by 24, would overflow a signed
  // int.
  std::uint32_t transferred() const {
    return area[12] | area[13] << 8 | area[14] << 16 | static_cast<std::uint32_t>(area[15]) << 24;
  }
};

// Makes a uniquely named folder under /tmp and removes the folder and everything in it when the
// object goes.
class TempFolder {
 public:
  TempFolder() {
    // mkdtemp replaces the XXXXXX in place, so the template must be a writable array and not a
    // string literal.
    char name[] = "/tmp/brelvo-sim-XXXXXX";
    path_ = ::mkdtemp(name);
  }
  ~TempFolder() {
    std::string command = "rm -rf '" + path_ + "'";
    // A failed removal is only printed, because a destructor must not throw.
    if (std::system(command.c_str()) != 0) std::perror("rm");
  }
  const std::string& path() const { return path_; }
  // Writes one byte, so the file exists and is not empty. The temporary stream is closed at the
  // end of the statement, before the test looks for the file.
  void touch(const std::string& name) const { std::ofstream(path_ + "/" + name) << "x"; }

 private:
  std::string path_;
};

// Each test gets a new drive set with recorder_ plugged in at E. The free functions the tests
// call, such as open_volume and read_time_page, reach those drives while scope_ lives.
class SimulatedRecorderTest : public ::testing::Test {
 protected:
  SimulatedRecorderTest() : drives_(std::make_shared<SimulatedDrives>()), scope_(drives_) {
    drives_->plug('E', recorder_);
  }
  // Every helper and test must close each volume it opens, or this check fails at the end of the
  // test.
  ~SimulatedRecorderTest() override { EXPECT_EQ(drives_->open_handles(), 0); }

  // Sends one raw area to E.
  bool send(Area& area) {
    // Returns false when E is not plugged in.
    platform::VolumeHandle volume = drives_->open_volume('E');
    if (volume == platform::kInvalidVolume) return false;
    std::uint32_t returned = 0;
    bool ok = drives_->pass_through(volume, area, returned);
    // Closed whether or not the request succeeded, which keeps open_handles at 0 for the
    // destructor's check.
    drives_->close_volume(volume);
    return ok;
  }

  // Only the drive letter is set; every other field starts at zero.
  DeviceRecord record() const {
    DeviceRecord r{};
    r.drive_letter = 'E';
    return r;
  }

  SimulatedRecorder recorder_;
  std::shared_ptr<SimulatedDrives> drives_;
  // Declared after drives_ because members are built in declaration order and scope_ is built from
  // drives_. It is also destroyed before drives_.
  platform::ScopedDriveAccess scope_;
};

TEST_F(SimulatedRecorderTest, InquiryAnswersADirectAccessRemovableDevice) {
  RawRequest request(scsi_fixture::kInquiryRequest);
  ASSERT_TRUE(send(request.area));
  const std::uint8_t* data = request.area + 62;
  EXPECT_EQ(data[0], 0x00);  // direct-access block device
  EXPECT_EQ(data[1], 0x80);  // removable
  // The additional length excludes the first 5 bytes, so 31 + 5 = 36, which matches the transfer
  // count.
  EXPECT_EQ(data[4], 31);    // 36 bytes in all
  EXPECT_EQ(request.transferred(), 36u);
  // 8 vendor bytes, padded with NULs, then 16 product bytes and 4 revision bytes: 28 in all.
  const char expected[] = "Movra\0\0\0DVR             0100";
  EXPECT_EQ(0, std::memcmp(data + 8, expected, 28));
  EXPECT_EQ(request.area[2], 0x00);  // GOOD
}

TEST_F(SimulatedRecorderTest, VendorBytesAreSetAsGiven) {
  recorder_.set_vendor("Movra", ' ');
  auto id = recorder_.identity_bytes();
  EXPECT_EQ(0, std::memcmp(id.data(), "Movra   DVR", 11));
  recorder_.set_vendor("Other");
  id = recorder_.identity_bytes();
  EXPECT_EQ(0, std::memcmp(id.data(), "Other\0\0\0DVR", 11));

  std::array<std::uint8_t, 28> exact;
  // Every byte is different, so a shifted or reordered copy would not compare equal.
  for (std::size_t i = 0; i < exact.size(); ++i) exact[i] = static_cast<std::uint8_t>(0xA0 + i);
  recorder_.set_identity_bytes(exact);
  std::uint8_t data[63];
  ScsiRequest request;
  // Goes through the library's own request path instead of send.
  ASSERT_TRUE(open_volume(request, 'E'));
  ASSERT_TRUE(scsi_inquiry(request, data));
  close_volume(request);
  EXPECT_EQ(0, std::memcmp(data + 8, exact.data(), 28));
}

TEST(SimulatedRecorderInfoTest, InfoPageIsBuiltFromModelAndFirmware) {
  struct Case {
    const char* model;
    const char* firmware;
    const char* name_bytes;  // bytes 1..15
    std::uint8_t length;     // byte 16
    const char* version_bytes;  // bytes 17..31
  };
  // The page holds byte 0 as zero, the model NUL-padded in bytes 1 to 15, the firmware length in
  // byte 16 and the firmware text in bytes 17 to 31. The length is capped at 15, as the last case
  // shows.
  const Case cases[] = {
      {"K53", "1.0.0", "K53\0\0\0\0\0\0\0\0\0\0\0\0", 5, "1.0.0\0\0\0\0\0\0\0\0\0\0"},
      {"KTV86TRQ", "", "KTV86TRQ\0\0\0\0\0\0\0", 0, "\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0"},
      // Exactly 15: no room for a NUL. Longer texts are cut to the 15 bytes.
      {"ABCDEFGHIJKLMNO", "V123456789ABCDE", "ABCDEFGHIJKLMNO", 15, "V123456789ABCDE"},
      {"ABCDEFGHIJKLMNOPQR", "V123456789ABCDEFGH", "ABCDEFGHIJKLMNO", 15, "V123456789ABCDE"},
  };
  for (const Case& c : cases) {
    SimulatedRecorder recorder(c.model, c.firmware);
    auto page = recorder.info_page();
    EXPECT_EQ(page[0], 0) << c.model;
    EXPECT_EQ(0, std::memcmp(page.data() + 1, c.name_bytes, 15)) << c.model;
    EXPECT_EQ(page[16], c.length) << c.model;
    EXPECT_EQ(0, std::memcmp(page.data() + 17, c.version_bytes, 15)) << c.model;
  }
  // An explicit page wins over the model until the model is set again.
  SimulatedRecorder recorder;
  SimulatedRecorder::InfoPage explicit_page;
  explicit_page.fill(0x7E);
  recorder.set_info_page(explicit_page);
  EXPECT_EQ(recorder.info_page(), explicit_page);
  // Setting the model drops the explicit page. "2" has length 1, so byte 16 reads 1.
  recorder.set_model("K47", "2");
  EXPECT_EQ(recorder.info_page()[1], 'K');
  EXPECT_EQ(recorder.info_page()[16], 1);
}

TEST_F(SimulatedRecorderTest, ModeSenseRepliesHeaderPageHeaderAndData) {
  struct Case {
    std::uint8_t page;
    std::uint8_t subpage;
    std::uint8_t length;
  };
  // The last case asks for page 0x28 with subpage 6, the block written just below.
  const Case cases[] = {{0x27, 0, 32}, {0x24, 0, 12}, {0x25, 0, 48}, {0x28, 0, 48}, {0x28, 6, 48}};
  SimulatedRecorder::Block block6;
  block6.fill(0x33);
  recorder_.set_schedule_block(6, block6);
  for (const Case& c : cases) {
    RawRequest request(scsi_fixture::kModeSenseScheduleBlock2Request);
    // Bytes 2 and 3 of the command, which starts at offset 28, hold the page code and the subpage.
    request.area[28 + 2] = c.page;
    request.area[28 + 3] = c.subpage;
    ASSERT_TRUE(send(request.area)) << int(c.page);
    const std::uint8_t* data = request.area + 62;
    // The mode data length excludes its own byte. The reply is a 4-byte header, a 2-byte page
    // header and the page, so for page 0x28: 6 + 48 = 54 bytes, and byte 0 holds 53.
    EXPECT_EQ(data[0], 5 + c.length);  // mode data length
    EXPECT_EQ(data[1], 0);
    EXPECT_EQ(data[2], 0);
    EXPECT_EQ(data[3], 0);             // no block descriptors
    EXPECT_EQ(data[4], c.page);
    EXPECT_EQ(data[5], c.length);
    EXPECT_EQ(request.transferred(), 6u + c.length);
    // Everything after the reply, from 62 + 6 + length on, must stay zero.
    for (int i = 68 + c.length; i < 128; ++i) EXPECT_EQ(request.area[i], 0) << i;
  }
  DeviceRecord r = record();
  // Byte 1 of the packet picks which schedule block read_schedule_page reads.
  r.schedule_packet[1] = 6;
  ASSERT_TRUE(read_schedule_page(r));
  EXPECT_EQ(0, std::memcmp(r.schedule_packet, block6.data(), 48));
}

TEST_F(SimulatedRecorderTest, BlocksNeverWrittenReadAsAllFF) {
  DeviceRecord r = record();
  r.schedule_packet[1] = 4;
  ASSERT_TRUE(read_schedule_page(r));
  for (std::uint8_t b : r.schedule_packet) EXPECT_EQ(b, 0xFF);
  // An empty optional tells an unwritten block from a block written as all 0xFF.
  EXPECT_FALSE(recorder_.schedule_block(4).has_value());
  ASSERT_TRUE(read_settings_page(r));
  for (std::uint8_t b : r.settings) EXPECT_EQ(b, 0xFF);  // settings start all 0xFF
}

TEST_F(SimulatedRecorderTest, ModeSelectKeepsClockSettingsAndBlocksByPacketIndex) {
  // With the clock stopped, a read returns exactly the time that was written.
  recorder_.set_clock_running(false);
  DeviceRecord r = record();
  r.time = 1700000000;
  r.utc_offset = -3600;
  ASSERT_TRUE(write_time_page(r));
  for (int i = 0; i < 48; ++i) r.settings[i] = static_cast<std::uint8_t>(i);
  ASSERT_TRUE(write_settings_page(r));
  for (std::uint8_t index : {std::uint8_t{0}, std::uint8_t{2}, std::uint8_t{7}}) {
    // Byte 0 carries a value unique to each index, so reading one block back shows which write it
    // kept.
    std::memset(r.schedule_packet, 0x10 + index, 48);
    r.schedule_packet[1] = index;
    ASSERT_TRUE(write_schedule_page(r));
  }

  DeviceRecord back = record();
  ASSERT_TRUE(read_time_page(back));
  EXPECT_EQ(back.time, 1700000000);
  EXPECT_EQ(back.utc_offset, -3600);
  ASSERT_TRUE(read_settings_page(back));
  EXPECT_EQ(0, std::memcmp(back.settings, r.settings, 48));
  for (std::uint8_t index : {std::uint8_t{0}, std::uint8_t{2}, std::uint8_t{7}}) {
    back.schedule_packet[1] = index;
    ASSERT_TRUE(read_schedule_page(back));
    EXPECT_EQ(back.schedule_packet[0], 0x10 + index);
    EXPECT_EQ(back.schedule_packet[1], index);
  }
  // The log starts with the five MODE SELECTs (0x15): the clock page 0x24 first and the last
  // schedule write, page 0x28, at index 4. The reads come after them.
  auto log = recorder_.commands();
  ASSERT_GE(log.size(), 5u);
  EXPECT_EQ(log[0].opcode, 0x15);
  EXPECT_EQ(log[0].page, 0x24);
  EXPECT_EQ(log[4].page, 0x28);
}

TEST_F(SimulatedRecorderTest, WhatTheTargetDoesNotKnowFailsWithIllegalRequest) {
  struct Case {
    const char* name;
    const char* fixture;
    int at;
    std::uint8_t value;
  };
  // Each case changes one byte. Offset 28 is the opcode, 29 the vital-product-data bit, 30 the
  // page code, 66 and 67 the page code and length in the data sent, and 8 the transfer direction.
  const Case cases[] = {
      {"TEST UNIT READY", scsi_fixture::kInquiryRequest, 28, 0x00},
      {"READ(6)", scsi_fixture::kInquiryRequest, 28, 0x08},
      {"vital product data", scsi_fixture::kInquiryRequest, 29, 0x01},
      {"sense of an unknown page", scsi_fixture::kModeSenseScheduleBlock2Request, 30, 0x08},
      {"subpage of the settings page", scsi_fixture::kModeSenseScheduleBlock2Request, 30, 0x25},
      {"select of the information page", scsi_fixture::kModeSelectClockRequest, 66, 0x27},
      {"select with the wrong length", scsi_fixture::kModeSelectClockRequest, 67, 11},
      {"select sent as data in", scsi_fixture::kModeSelectClockRequest, 8, 1},
  };
  recorder_.set_clock_running(false);
  for (const Case& c : cases) {
    recorder_.set_clock_page({});
    RawRequest request(c.fixture);
    request.area[c.at] = c.value;
    EXPECT_FALSE(send(request.area)) << c.name;
    EXPECT_EQ(request.area[2], 0x02) << c.name;       // CHECK CONDITION
    EXPECT_EQ(request.area[44], 0x70) << c.name;      // fixed-format sense
    EXPECT_EQ(request.area[44 + 2], 0x05) << c.name;  // ILLEGAL REQUEST
    EXPECT_EQ(request.transferred(), 0u) << c.name;
    EXPECT_EQ(recorder_.clock_page(), SimulatedRecorder::ClockPage{}) << c.name;
  }
}

// Whole seconds between two moments, rounded down or up.
std::int64_t floor_seconds(std::chrono::steady_clock::duration d) {
  return std::chrono::duration_cast<std::chrono::seconds>(d).count();
}
std::int64_t ceil_seconds(std::chrono::steady_clock::duration d) {
  return std::chrono::ceil<std::chrono::seconds>(d).count();
}

TEST_F(SimulatedRecorderTest, ClockStartsAtThePcTimeAndRunsOnFromEachWrite) {
  using std::chrono::steady_clock;
  // The PC's time as a clock write of "now" sends it.
  const auto pc_time = [] { return datetime_to_time_t(local_civil_time(std::time(nullptr))) & 0xFFFFFFFF; };
  // Taken before the recorder is built, so the recorder's starting time cannot be earlier than
  // this.
  const std::int64_t made_after = pc_time();
  SimulatedRecorder made;
  drives_->plug('F', made);
  DeviceRecord r = record();
  r.drive_letter = 'F';
  ASSERT_TRUE(read_time_page(r));
  EXPECT_GE(r.time, made_after);
  EXPECT_LE(r.time, pc_time());
  EXPECT_EQ(r.utc_offset, utc_offset_seconds());
  EXPECT_EQ(r.daylight_saving, 0);

  r.time = 1500000000;
  r.utc_offset = 7200;
  const auto before_write = steady_clock::now();
  ASSERT_TRUE(write_time_page(r));
  const auto after_write = steady_clock::now();
  // Longer than one second, so the clock must have moved on by at least one whole second.
  std::this_thread::sleep_for(std::chrono::milliseconds(1100));
  DeviceRecord back = r;
  const auto before_read = steady_clock::now();
  ASSERT_TRUE(read_time_page(back));
  const auto after_read = steady_clock::now();
  // Real time from the written time on.
  EXPECT_GE(back.time, 1500000000 + std::max<std::int64_t>(1, floor_seconds(before_read - after_write)));
  // The widest span, from before the write to after the read, rounded up, for example 1.15 s gives
  // 2.
  EXPECT_LE(back.time, 1500000000 + ceil_seconds(after_read - before_write));
  EXPECT_EQ(back.utc_offset, 7200);
  EXPECT_EQ(made.clock_page()[4], 0x20);  // the page reads as a MODE SENSE does

  // Stopped, it keeps the time it read.
  made.set_clock_running(false);
  const SimulatedRecorder::ClockPage stopped = made.clock_page();
  std::this_thread::sleep_for(std::chrono::milliseconds(1100));
  EXPECT_EQ(made.clock_page(), stopped);
  // Removed from the drive set before the local recorder goes out of scope.
  drives_->pull('F');
}

TEST_F(SimulatedRecorderTest, SkewedClockWritesKeepTheWrittenTimePlusTheSkew) {
  recorder_.set_clock_running(false);
  DeviceRecord r = record();
  const auto write_then_read = [&](std::int64_t time) {
    r.time = time;
    EXPECT_TRUE(write_time_page(r));
    DeviceRecord back = record();
    EXPECT_TRUE(read_time_page(back));
    return back.time;
  };
  // One write, then the clock takes the time again.
  recorder_.skew_next_clock_writes(8);
  EXPECT_EQ(write_then_read(1700000000), 1700000008);
  EXPECT_EQ(write_then_read(1700000000), 1700000000);

  // Behind by hours, for two writes; a dropped write is not one of them.
  recorder_.skew_next_clock_writes(-3 * 3600, 2);
  // Clock-page writes are dropped but still answered as if they succeeded. The read returns the
  // earlier time, and the dropped write does not use up a skewed write.
  recorder_.forget_writes(true, 0x24);
  EXPECT_EQ(write_then_read(1600000000), 1700000000);
  recorder_.forget_writes(false);
  EXPECT_EQ(write_then_read(1600000000), 1600000000 - 3 * 3600);
  EXPECT_EQ(write_then_read(1600000100), 1600000100 - 3 * 3600);
  EXPECT_EQ(write_then_read(1600000200), 1600000200);

  // Neither is a refused write, and a count of 0 takes the skew back.
  recorder_.skew_next_clock_writes(3);
  // The next clock write is refused. The refused write does not use up the pending skew, so the
  // write after it still gets +3.
  recorder_.inject_fault(SimulatedRecorder::Fault::kFail, true, 0x24);
  r.time = 1500000000;
  EXPECT_FALSE(write_time_page(r));
  EXPECT_EQ(write_then_read(1500000000), 1500000003);
  recorder_.skew_next_clock_writes(3);
  // A count of 0 cancels the pending skew of 3.
  recorder_.skew_next_clock_writes(0, 0);
  EXPECT_EQ(write_then_read(1500000000), 1500000000);

  // Other pages are written as sent.
  recorder_.skew_next_clock_writes(5);
  for (int i = 0; i < 48; ++i) r.settings[i] = static_cast<std::uint8_t>(i);
  ASSERT_TRUE(write_settings_page(r));
  EXPECT_EQ(recorder_.settings()[4], 4);
  EXPECT_EQ(write_then_read(1500000000), 1500000005);
}

TEST_F(SimulatedRecorderTest, FailingAndShortRequestsComeInTheNumbersAsked) {
  // The next two requests fail, whichever page they ask for.
  recorder_.fail_next_requests(2);
  DeviceRecord r = record();
  EXPECT_FALSE(read_info_page(r));
  r.settings[0] = 1;
  EXPECT_FALSE(write_settings_page(r));
  EXPECT_EQ(recorder_.settings()[0], 0xFF);  // a failed write keeps nothing
  EXPECT_TRUE(read_info_page(r));

  // One reply is cut to 10 bytes. The reply after it is whole again: 6 + 48 = 54.
  recorder_.short_next_replies(1, 10);
  RawRequest request(scsi_fixture::kModeSenseScheduleBlock2Request);
  EXPECT_TRUE(send(request.area));
  EXPECT_EQ(request.transferred(), 10u);
  for (int i = 62 + 10; i < 128; ++i) EXPECT_EQ(request.area[i], 0) << i;
  RawRequest again(scsi_fixture::kModeSenseScheduleBlock2Request);
  EXPECT_TRUE(send(again.area));
  EXPECT_EQ(again.transferred(), 54u);
  // Counts failed requests too: two failed, one info read and two sends.
  EXPECT_EQ(recorder_.requests(), 5);
}

TEST_F(SimulatedRecorderTest, PulledBetweenRequests) {
  platform::VolumeHandle volume = drives_->open_volume('E');
  ASSERT_NE(volume, platform::kInvalidVolume);
  EXPECT_TRUE(drives_->drive_geometry(volume));
  drives_->pull('E');

  RawRequest request(scsi_fixture::kInquiryRequest);
  std::uint32_t returned = 0;
  EXPECT_FALSE(drives_->pass_through(volume, request.area, returned));
  EXPECT_FALSE(drives_->drive_geometry(volume));
  drives_->close_volume(volume);
  EXPECT_EQ(drives_->drive_type('E'), DriveType::kNoRootDir);
  EXPECT_EQ(drives_->open_volume('E'), platform::kInvalidVolume);
  EXPECT_FALSE(drives_->recorder('E').has_value());

  // Plugged in again it answers as before, with what it kept.
  drives_->plug('E', recorder_);
  EXPECT_TRUE(send(request.area));
}

TEST_F(SimulatedRecorderTest, PulledDuringARequest) {
  // After one more answered request, the recorder is pulled out while it answers the next.
  recorder_.pull_during_request(1);
  DeviceRecord r = record();
  EXPECT_TRUE(read_info_page(r));
  EXPECT_FALSE(read_time_page(r));  // the recorder goes while answering this one
  EXPECT_EQ(drives_->drive_type('E'), DriveType::kNoRootDir);
  EXPECT_FALSE(read_settings_page(r));
  // The settings read never reached the recorder: its volume could not be opened, so only two
  // opens and two requests are counted.
  EXPECT_EQ(recorder_.requests(), 2);
  EXPECT_EQ(recorder_.volume_opens(), 2);
}

TEST_F(SimulatedRecorderTest, GeometryNeedsACard) {
  platform::VolumeHandle volume = drives_->open_volume('E');
  EXPECT_TRUE(drives_->drive_geometry(volume));
  recorder_.set_card_present(false);
  EXPECT_FALSE(drives_->drive_geometry(volume));
  // The recorder still answers without its card.
  RawRequest request(scsi_fixture::kInquiryRequest);
  std::uint32_t returned = 0;
  EXPECT_TRUE(drives_->pass_through(volume, request.area, returned));
  drives_->close_volume(volume);
  // Both geometry requests are counted, the failed one included.
  EXPECT_EQ(recorder_.geometry_requests(), 2);
}

TEST_F(SimulatedRecorderTest, MarkerFilesAreRealFilesInTheRoot) {
  TempFolder root;
  root.touch("info.dat");
  ::mkdir((root.path() + "/time.dat").c_str(), 0700);  // a folder is no file
  EXPECT_EQ(drives_->drive_root('E'), "");
  EXPECT_FALSE(drives_->root_file_exists('E', "info.dat"));

  // The trailing slash is not part of the root that drive_root reports.
  recorder_.set_root(root.path() + "/");
  EXPECT_EQ(drives_->drive_root('E'), root.path());
  EXPECT_TRUE(drives_->root_file_exists('E', "info.dat"));
  EXPECT_FALSE(drives_->root_file_exists('E', "settings.dat"));
  EXPECT_FALSE(drives_->root_file_exists('E', "time.dat"));
  // substr(5) drops "/tmp/", so this path names the same info.dat from outside the root. It is
  // still refused.
  EXPECT_FALSE(drives_->root_file_exists('E', "../" + root.path().substr(5) + "/info.dat"));
  // F is not plugged in.
  EXPECT_FALSE(drives_->root_file_exists('F', "info.dat"));

  recorder_.set_card_present(false);  // no card, no filesystem
  EXPECT_FALSE(drives_->root_file_exists('E', "info.dat"));
  EXPECT_EQ(drives_->drive_root('E'), "");
}

TEST_F(SimulatedRecorderTest, PlainDrivesAreNoRecorders) {
  drives_->add_plain_drive('F', DriveType::kRemovable);
  drives_->add_plain_drive('C', DriveType::kFixed);
  EXPECT_EQ(drives_->drive_type('F'), DriveType::kRemovable);
  EXPECT_EQ(drives_->drive_type('C'), DriveType::kFixed);
  EXPECT_EQ(drives_->drive_type('G'), DriveType::kNoRootDir);
  EXPECT_FALSE(drives_->recorder('F').has_value());

  ScsiRequest request;
  ASSERT_TRUE(open_volume(request, 'F'));
  std::uint8_t data[63];
  ASSERT_TRUE(scsi_inquiry(request, data));
  EXPECT_NE(0, std::memcmp(data + 8, "Movra", 5));
  std::uint8_t page[32];
  // A plain drive answers INQUIRY but has no recorder page 0x27.
  EXPECT_FALSE(scsi_mode_sense(request, page, 32, 0x27, 0));
  EXPECT_TRUE(drives_->drive_geometry(request.volume));
  close_volume(request);
  EXPECT_EQ(drives_->drive_root('F'), "");
}

TEST_F(SimulatedRecorderTest, CopiesShareOneRecorder) {
  auto copy = drives_->recorder('E');
  ASSERT_TRUE(copy.has_value());
  // A zeroed block written through the copy is seen through recorder_.
  copy->set_settings(SimulatedRecorder::Block{});
  EXPECT_EQ(recorder_.settings()[0], 0);
  DeviceRecord r = record();
  read_info_page(r);
  EXPECT_EQ(copy->requests(), 1);
  EXPECT_EQ(copy->commands().size(), 1u);
  // Clearing the log also resets the request count, for every copy.
  copy->clear_log();
  EXPECT_EQ(recorder_.requests(), 0);
  EXPECT_TRUE(recorder_.commands().empty());
}

// Requests from two threads while a third pulls and plugs the recorder:
// every request either answers or fails cleanly, and no handle is left open.
TEST_F(SimulatedRecorderTest, RequestsRacePullsCleanly) {
  // The delay widens the window in which a pull can land in the middle of a request.
  recorder_.set_request_delay_ms(1);
  std::atomic<bool> stop{false};
  auto reader = [&] {
    for (int i = 0; i < 60; ++i) {
      DeviceRecord r = record();
      if (read_settings_page(r)) {
        // Settings are never written, so any read that succeeds must return all 0xFF. The ASSERT
        // returns only from this lambda.
        for (std::uint8_t b : r.settings) ASSERT_EQ(b, 0xFF);
      }
    }
  };
  std::thread a(reader), b(reader);
  std::thread plugger([&] {
    // stop is set only once both readers have finished.
    while (!stop) {
      drives_->pull('E');
      std::this_thread::yield();
      drives_->plug('E', recorder_);
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
  });
  a.join();
  b.join();
  stop = true;
  plugger.join();
  EXPECT_EQ(drives_->open_handles(), 0);
  // A pull that lands between an open and its request leaves an open with no request, so opens can
  // exceed requests but never fall below them.
  EXPECT_GE(recorder_.volume_opens(), recorder_.requests());
  // Plugged in for good, it answers again.
  drives_->plug('E', recorder_);
  DeviceRecord r = record();
  EXPECT_TRUE(read_settings_page(r));
}

}  // namespace
