// SCSI requests and mode pages: the bytes that go to the recorder and where
// the replies are read from.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "device/scsi.h"
#include "platform/simulated_recorder.h"
#include "scsi_fixtures.h"

namespace {

using platform::SimulatedDrives;
using platform::SimulatedRecorder;

// Drive letter the fixture plugs the simulated recorder under. Every record and every open_volume
// call in the fixture tests uses it.
constexpr char kLetter = 'E';

// Returns the 128-byte request area the recorder logged for a command. Being a std::array, it
// compares with == against what scsi_fixture::request_area builds from a hex fixture.
std::array<std::uint8_t, 128> area_of(const platform::SimulatedCommand& command) {
  return command.buffer;
}

// Sets TZ for one test and puts the old value back.
class ScopedTimeZone {
 public:
  // Notes whether TZ was set at all and copies its text before setenv replaces it, since the
  // pointer from getenv is not kept valid across setenv. tzset then makes localtime and mktime
  // read the new zone.
  explicit ScopedTimeZone(const char* zone) {
    const char* old = std::getenv("TZ");
    had_ = old != nullptr;
    if (had_) old_ = old;
    ::setenv("TZ", zone, 1);
    ::tzset();
  }
  // Puts back the old TZ, or removes it if there was none, and calls tzset again so that later
  // tests see the earlier zone rather than the one set here.
  ~ScopedTimeZone() {
    if (had_)
      ::setenv("TZ", old_.c_str(), 1);
    else
      ::unsetenv("TZ");
    ::tzset();
  }

 private:
  // Tells the destructor whether to restore old_ with setenv or remove TZ with unsetenv.
  bool had_ = false;
  std::string old_;
};

// POSIX TZ rule with a one-hour standard offset east of UTC and a summer-time period. The time
// tests expect a standard offset of 3600 from it.
constexpr const char* kCentralEurope = "CET-1CEST,M3.5.0,M10.5.0/3";

// Each test gets a new recorder and a new drive set. The recorder is plugged under kLetter, and
// ScopedDriveAccess keeps the set in place for the test's duration.
class ScsiTest : public ::testing::Test {
 protected:
  // Members are built in declaration order, so recorder_ exists first and drives_ exists before
  // scope_ takes it. In reverse order, recorder_ is destroyed last, after the drive set it was
  // plugged into.
  ScsiTest() : drives_(std::make_shared<SimulatedDrives>()), scope_(drives_) {
    recorder_.set_clock_running(false);  // pages read back as they were set
    drives_->plug(kLetter, recorder_);
  }
  // Fails any test that leaves a volume handle open, whatever the test itself checks.
  ~ScsiTest() override { EXPECT_EQ(drives_->open_handles(), 0); }

  // Returns a zeroed record with only the drive letter set. Each test fills in the fields its
  // operation needs.
  DeviceRecord record() const {
    DeviceRecord r{};
    r.drive_letter = kLetter;
    return r;
  }

  // Copies the log into log_ so the returned reference stays valid after the call. If nothing was
  // logged, the EXPECT fails and a default command is added so that front() still has an element
  // to return.
  const platform::SimulatedCommand& only_command() {
    log_ = recorder_.commands();
    EXPECT_EQ(log_.size(), 1u);
    if (log_.empty()) log_.resize(1);
    return log_.front();
  }

  SimulatedRecorder recorder_;
  std::shared_ptr<SimulatedDrives> drives_;
  platform::ScopedDriveAccess scope_;
  // Holds the copy that only_command's reference points into. The next only_command call replaces
  // it, which invalidates any earlier reference.
  std::vector<platform::SimulatedCommand> log_;
};

// The data buffer is first filled with 0xEE. The later zero checks on bytes 36 to 62 then prove
// that the call wrote all 63 bytes, not only the 36 the target sent.
TEST_F(ScsiTest, InquirySendsTheFixedRequestArea) {
  ScsiRequest request;
  ASSERT_TRUE(open_volume(request, kLetter));
  std::uint8_t data[63];
  std::memset(data, 0xEE, sizeof data);
  ASSERT_TRUE(scsi_inquiry(request, data));
  close_volume(request);

  EXPECT_EQ(area_of(only_command()), scsi_fixture::request_area(scsi_fixture::kInquiryRequest));
  // The 63 data bytes come back whole: the 36 the target sent, zeros after.
  EXPECT_EQ(data[0], 0x00);
  // Bytes 8 to 35 of the reply must be the recorder's 28 identity bytes.
  EXPECT_EQ(0, std::memcmp(data + 8, recorder_.identity_bytes().data(), 28));
  for (int i = 36; i < 63; ++i) EXPECT_EQ(data[i], 0) << i;
}

// The block to read is chosen by byte 1 of the record's schedule packet. The request fixture
// expects page 0x28 with 02 in the subpage byte.
TEST_F(ScsiTest, ScheduleReadAsksForTheRecordsBlockInTheSubpage) {
  SimulatedRecorder::Block stored;
  for (std::size_t i = 0; i < stored.size(); ++i) stored[i] = static_cast<std::uint8_t>(0x40 + i);
  stored[0] = 3;  // a stored schedule of three blocks
  stored[1] = 7;  // the recorder's own idea of the index
  // Stored under block 2 only, so the read finds this data only if the subpage byte carried 2.
  recorder_.set_schedule_block(2, stored);

  DeviceRecord r = record();
  // Selects block 2. After the read, the packet's byte 1 is whatever the recorder returned, not
  // this value.
  r.schedule_packet[1] = 2;
  ASSERT_TRUE(read_schedule_page(r));

  EXPECT_EQ(area_of(only_command()),
            scsi_fixture::request_area(scsi_fixture::kModeSenseScheduleBlock2Request));
  // The packet is the block as returned, its byte 1 included: which block
  // was asked for is the reader's to know.
  EXPECT_EQ(0, std::memcmp(r.schedule_packet, stored.data(), 48));
  // Shows that byte 1 was overwritten with the recorder's 7 rather than kept as the requested 2.
  EXPECT_EQ(r.schedule_packet[1], 7);
}

// write_time_page builds a MODE SELECT of the clock page. It must match the fixture byte for byte,
// including the zero fill behind the 18 meaningful bytes.
TEST_F(ScsiTest, ClockWriteSendsEighteenBytesInAZeroFilledTransfer) {
  DeviceRecord r = record();
  r.time = 0x165A0B1C2LL;  // only the low 32 bits travel
  r.utc_offset = 3600;
  r.daylight_saving = 0;
  ASSERT_TRUE(write_time_page(r));

  EXPECT_EQ(area_of(only_command()),
            scsi_fixture::request_area(scsi_fixture::kModeSelectClockRequest));
  // A nonzero time goes out as given and is not replaced; only time 0 means "now" (see the last
  // test).
  EXPECT_EQ(r.time, 0x165A0B1C2LL);  // a given time is left as it was
  // Low 32 bits of the time, little-endian (c2 b1 a0 65), then offset 3600 = 0x0e10 little-endian
  // in four bytes, then the daylight byte 0 and zeros.
  SimulatedRecorder::ClockPage expected = {0xc2, 0xb1, 0xa0, 0x65, 0x10, 0x0e, 0, 0, 0, 0, 0, 0};
  EXPECT_EQ(recorder_.clock_page(), expected);
}

// The settings page is read once with an 8-byte block descriptor ahead of it and once without.
// Both times it must land whole at r.settings.
TEST_F(ScsiTest, PageDataIsTakenBehindTheBlockDescriptorsTheHeaderDeclares) {
  SimulatedRecorder::Block stored;
  for (std::size_t i = 0; i < stored.size(); ++i) stored[i] = static_cast<std::uint8_t>(i);
  recorder_.set_settings(stored);
  recorder_.set_block_descriptor(true);

  DeviceRecord r = record();
  ASSERT_TRUE(read_settings_page(r));
  EXPECT_EQ(0, std::memcmp(r.settings, stored.data(), 48));

  // Without descriptors the page lands as stored too.
  recorder_.set_block_descriptor(false);
  // Refilled with 0xEE so that the second read is shown to write the page rather than leave the
  // first result in place.
  std::memset(r.settings, 0xEE, sizeof r.settings);
  ASSERT_TRUE(read_settings_page(r));
  EXPECT_EQ(0, std::memcmp(r.settings, stored.data(), 48));
}

// A drive that answers every request with one canned data area and count.
class CannedReplyDrive : public platform::DriveAccess {
 public:
  // reply is the content put at offset 62 of the area. moved is the count reported back, and it
  // may be larger or smaller than reply.
  CannedReplyDrive(std::vector<std::uint8_t> reply, std::uint32_t moved) : reply_(std::move(reply)), moved_(moved) {}
  platform::DriveType drive_type(char) override { return platform::DriveType::kRemovable; }
  // Returns a fixed handle; this drive never checks which handle it is given.
  platform::VolumeHandle open_volume(char) override { return 3; }
  // Imitates a completed pass-through. It zeroes the 63-byte data area at 62, copies at most 63
  // reply bytes there, and sets status byte 2 to 0. It writes moved little-endian at offset 12 and
  // reports 62 + moved as bytes_returned.
  bool pass_through(platform::VolumeHandle, std::uint8_t (&buffer)[platform::kPassThroughBufferSize],
                    std::uint32_t& bytes_returned) override {
    std::memset(buffer + 62, 0, 63);
    std::memcpy(buffer + 62, reply_.data(), std::min<std::size_t>(reply_.size(), 63));
    buffer[2] = 0;
    for (int i = 0; i < 4; ++i) buffer[12 + i] = static_cast<std::uint8_t>(moved_ >> (8 * i));
    bytes_returned = 62 + moved_;
    return true;
  }
  bool drive_geometry(platform::VolumeHandle) override { return true; }
  void close_volume(platform::VolumeHandle) override {}
  bool root_file_exists(char, const std::string&) override { return false; }
  std::string drive_root(char) override { return std::string(); }

 private:
  std::vector<std::uint8_t> reply_;
  std::uint32_t moved_;
};

TEST(ScsiReplyTest, ReplyWhoseDeclaredDescriptorsLeaveNoRoomForThePageIsRefused) {
  const std::vector<std::uint8_t> with_descriptor =
      scsi_fixture::parse_hex(scsi_fixture::kModeSenseWithDescriptorData);
  // Returns a copy of the descriptor reply with byte 3, the block descriptor length, replaced by
  // the given value.
  auto with_length = [&](std::uint8_t descriptors) {
    std::vector<std::uint8_t> reply = with_descriptor;
    reply[3] = descriptors;
    return reply;
  };
  // A reply with no descriptors: 4-byte mode header, 2-byte page header and 48 settings bytes, 54
  // in all. Byte 0, the mode data length, excludes itself, so it is 53.
  std::vector<std::uint8_t> plain(4 + 2 + 48);
  plain[0] = static_cast<std::uint8_t>(plain.size() - 1);
  // Page code and page length, the same 25 30 page header as the descriptor fixture.
  plain[4] = 0x25;
  plain[5] = 48;
  for (std::size_t i = 0; i < 48; ++i) plain[6 + i] = static_cast<std::uint8_t>(i);
  struct Case {
    const char* name;
    std::vector<std::uint8_t> reply;
    std::uint32_t moved;
    bool read;
  };
  // With a descriptor the page ends at 4 + 8 + 2 + 48 = 62 bytes, so 61 moved is one byte short.
  // 54 covers only what a plain reply needs. Length 16 needs 70 bytes but 63 moved, and 255 needs
  // far more. Plain replies are accepted at 54 or 63.
  const Case cases[] = {
      {"no descriptors", plain, 54, true},
      {"no descriptors, longer transfer", plain, 63, true},
      {"8-byte descriptor", with_descriptor, 62, true},
      {"8-byte descriptor, one page byte short", with_descriptor, 61, false},
      {"8-byte descriptor counted only as far as without", with_descriptor, 54, false},
      {"descriptors past the transfer", with_length(16), 63, false},
      {"descriptor length 255", with_length(255), 63, false},
  };
  for (const Case& c : cases) {
    // Installs a new canned drive for this case only. The scope restores the previous access when
    // the iteration ends.
    platform::ScopedDriveAccess scope(std::make_shared<CannedReplyDrive>(c.reply, c.moved));
    DeviceRecord r{};
    r.drive_letter = 'E';
    // The 0xEE fill lets refused cases prove that the settings were left untouched.
    std::memset(r.settings, 0xEE, sizeof r.settings);
    EXPECT_EQ(read_settings_page(r), c.read) << c.name;
    for (std::size_t i = 0; i < 48; ++i) {
      EXPECT_EQ(r.settings[i], c.read ? i : 0xEE) << c.name << " byte " << i;
      // Stops at the first wrong byte so a failing case reports one message rather than 48.
      if (r.settings[i] != (c.read ? i : 0xEE)) break;
    }
  }
}

TEST(ScsiReplyTest, ShortPagesFollowTheDescriptorsToo) {
  // The clock page behind an 8-byte descriptor: 4 + 8 + 2 + 12 bytes.
  std::vector<std::uint8_t> reply(26);
  // Mode data length 25, which is 26 minus the length byte itself.
  reply[0] = 25;
  // Declares an 8-byte block descriptor, so the page header starts at 4 + 8 = 12.
  reply[3] = 8;
  // Clock page code 0x24 with length 12, followed by the 12 page bytes at offset 14.
  reply[12] = 0x24;
  reply[13] = 12;
  // Time 0x60001000 little-endian, offset 10 0e 00 00 = 3600, daylight byte 1.
  const std::uint8_t clock[12] = {0x00, 0x10, 0x00, 0x60, 0x10, 0x0E, 0, 0, 1, 0, 0, 0};
  std::memcpy(reply.data() + 14, clock, sizeof clock);
  // 26 bytes moved covers the page. 25 ends one byte inside it, so the read must fail and leave
  // the zeroed record as it was.
  for (const std::uint32_t moved : {26u, 25u}) {
    platform::ScopedDriveAccess scope(std::make_shared<CannedReplyDrive>(reply, moved));
    DeviceRecord r{};
    r.drive_letter = 'E';
    EXPECT_EQ(read_time_page(r), moved == 26) << moved;
    EXPECT_EQ(r.time, moved == 26 ? 0x60001000 : 0) << moved;
    EXPECT_EQ(r.utc_offset, moved == 26 ? 3600 : 0) << moved;
    EXPECT_EQ(r.daylight_saving, moved == 26 ? 1 : 0) << moved;
  }
}

TEST_F(ScsiTest, InfoBytesArriveRawWithLongVersionAndNameWithoutNul) {
  SimulatedRecorder::InfoPage page;
  // Fills every byte with 'v' so that any byte not set below is nonzero and distinct.
  page.fill('v');
  page[0] = 0x5A;
  std::memcpy(page.data() + 1, "ABCDEFGHIJKLMNO", 15);  // all 15 name bytes, no NUL
  // Byte 16 is given 20, more than the 15-byte name it belongs with. read_info_page is still
  // expected to copy the 32 bytes as they are, without checking.
  page[16] = 20;                                        // longer than the 15 it may be
  recorder_.set_info_page(page);

  DeviceRecord r = record();
  ASSERT_TRUE(read_info_page(r));
  EXPECT_EQ(0, std::memcmp(r.information, page.data(), 32));
  // Nothing spills past the information field.
  EXPECT_EQ(r.time, 0);
}

TEST_F(ScsiTest, TimeReadKeepsTheUpperHalfZeroAndTheOffsetSigned) {
  // time 0xF0000000 (past 2097 as unsigned), offset -18000 s, daylight flag 1
  recorder_.set_clock_page({0x00, 0x00, 0x00, 0xF0, 0xB0, 0xB9, 0xFF, 0xFF, 1, 0, 0, 0});
  DeviceRecord r = record();
  // Starts at -1, so the read must clear the upper 32 bits rather than only replace the low ones.
  r.time = -1;
  ASSERT_TRUE(read_time_page(r));
  // The 32-bit value 0xF0000000 is taken as unsigned. It is not sign-extended into a negative
  // time.
  EXPECT_EQ(r.time, 0xF0000000LL);
  // Bytes b0 b9 ff ff read as a signed 32-bit value, 0xFFFFB9B0, give -18000.
  EXPECT_EQ(r.utc_offset, -18000);
  EXPECT_EQ(r.daylight_saving, 1);
}

TEST_F(ScsiTest, WritesKeepWhatWasSent) {
  DeviceRecord r = record();
  for (int i = 0; i < 48; ++i) r.settings[i] = static_cast<std::uint8_t>(100 + i);
  for (int i = 0; i < 48; ++i) r.schedule_packet[i] = static_cast<std::uint8_t>(i * 3);
  // Block index 5 in byte 1 of the packet. The recorder files the written block under that index.
  r.schedule_packet[1] = 5;
  ASSERT_TRUE(write_settings_page(r));
  ASSERT_TRUE(write_schedule_page(r));

  EXPECT_EQ(0, std::memcmp(recorder_.settings().data(), r.settings, 48));
  ASSERT_TRUE(recorder_.schedule_block(5).has_value());
  EXPECT_EQ(0, std::memcmp(recorder_.schedule_block(5)->data(), r.schedule_packet, 48));

  // Writes carry no subpage: the block index travels in the packet.
  auto log = recorder_.commands();
  ASSERT_EQ(log.size(), 2u);
  // The CDB starts at offset 28. Its bytes 2 and 3 stay zero for MODE SELECT because the index is
  // not passed as a subpage.
  EXPECT_EQ(log[1].buffer[28 + 2], 0);
  EXPECT_EQ(log[1].buffer[28 + 3], 0);
  // First parameter-list byte: page length plus 4 header and 2 page-header bytes, 48 + 6 = 54. The
  // clock write gives 12 + 6 = 18 here.
  EXPECT_EQ(log[1].buffer[62], 48 + 6);
  // Page code at 62 + 4 and page length at 67. The 48 page bytes follow from 68, and everything
  // after them must be zero.
  EXPECT_EQ(log[1].buffer[66], 0x28);
  EXPECT_EQ(log[1].buffer[67], 48);
  for (int i = 68 + 48; i < 128; ++i) EXPECT_EQ(log[1].buffer[i], 0) << i;
}

TEST_F(ScsiTest, EveryPageOperationOpensOnceAndCloses) {
  DeviceRecord r = record();
  const std::function<bool(DeviceRecord&)> operations[] = {
      read_info_page,    read_time_page,      write_time_page,    read_settings_page,
      write_settings_page, read_schedule_page, write_schedule_page};
  int n = 0;
  for (const auto& op : operations) {
    // Reset on each pass so that write_time_page sends a given time, not the current time it sends
    // for 0.
    r.time = 1;
    EXPECT_TRUE(op(r)) << n;
    ++n;
    // Each operation adds exactly one open and one request, and its handle is closed before it
    // returns.
    EXPECT_EQ(recorder_.volume_opens(), n);
    EXPECT_EQ(recorder_.requests(), n);
    EXPECT_EQ(drives_->open_handles(), 0);
  }
}

TEST_F(ScsiTest, FailedRequestCopiesNothing) {
  struct Case {
    const char* name;
    std::function<void(SimulatedRecorder&)> fault;
  };
  const Case cases[] = {
      {"request fails", [](SimulatedRecorder& rec) { rec.fail_next_requests(1); }},
      {"reply ends inside the page", [](SimulatedRecorder& rec) { rec.short_next_replies(1, 20); }},
      {"pulled during the request", [](SimulatedRecorder& rec) { rec.pull_during_request(0); }},
  };
  for (const Case& c : cases) {
    // Plugs the recorder in again before each case, whatever state the previous case left it in.
    drives_->plug(kLetter, recorder_);
    c.fault(recorder_);
    DeviceRecord r = record();
    // 0xAA marks the untouched state; any copy out of a failed or short reply would change it.
    std::memset(r.settings, 0xAA, 48);
    EXPECT_FALSE(read_settings_page(r)) << c.name;
    for (int i = 0; i < 48; ++i) ASSERT_EQ(r.settings[i], 0xAA) << c.name << " byte " << i;
    EXPECT_EQ(drives_->open_handles(), 0) << c.name;
  }
  // A reply that covers the page is enough, however short.
  drives_->plug(kLetter, recorder_);
  // 18 bytes covers the clock page: a 4-byte mode header, a 2-byte page header and 12 page bytes.
  // This is fewer than the 63 asked for.
  recorder_.short_next_replies(1, 6 + 12);
  DeviceRecord r = record();
  EXPECT_TRUE(read_time_page(r));
}

// last_scsi_failure must tell a failed call (nothing moved) from a call that returned with a short
// transfer or a device status. describe must print the moved count.
TEST_F(ScsiTest, FailureLogGivesTheBytesActuallyMoved) {
  struct Case {
    const char* name;
    std::function<void(SimulatedRecorder&)> fault;
    bool call_failed;
    std::uint8_t status;
    std::uint32_t moved;
  };
  const Case cases[] = {
      {"request fails", [](SimulatedRecorder& rec) { rec.fail_next_requests(1); }, true, 0, 0},
      {"pulled during the request", [](SimulatedRecorder& rec) { rec.pull_during_request(0); }, true, 0, 0},
      {"reply ends inside the page", [](SimulatedRecorder& rec) { rec.short_next_replies(1, 20); }, false, 0, 20},
      {"refused with the whole length moved",
       [](SimulatedRecorder& rec) { rec.inject_fault(SimulatedRecorder::Fault::kCheckCondition, false, 0x25); },
       false, 2, 63},
  };
  for (const Case& c : cases) {
    drives_->plug(kLetter, recorder_);
    c.fault(recorder_);
    DeviceRecord r = record();
    EXPECT_FALSE(read_settings_page(r)) << c.name;
    const ScsiFailure failure = last_scsi_failure();
    EXPECT_EQ(failure.call_failed, c.call_failed) << c.name;
    EXPECT_EQ(failure.status, c.status) << c.name;
    EXPECT_EQ(failure.transferred, c.moved) << c.name;
    // describe(failure) must contain the count in the form ", N bytes,", for example ", 20 bytes,"
    // for the short reply.
    const std::string moved = ", " + std::to_string(c.moved) + " bytes,";
    EXPECT_NE(describe(failure).find(moved), std::string::npos) << c.name << ": " << describe(failure);
  }
}

// A drive whose behaviour the test scripts: it can refuse opens and scribble
// into the area while reporting a failed request.
class ScriptedAccess : public platform::DriveAccess {
 public:
  bool open_ok = true;
  // Requests fail unless a test sets this. Each one still writes garbage into the area first.
  bool request_ok = false;
  int opens = 0, requests = 0, closes = 0;

  platform::DriveType drive_type(char) override { return platform::DriveType::kRemovable; }
  platform::VolumeHandle open_volume(char) override {
    ++opens;
    // A refused open returns kInvalidVolume and still counts in opens.
    return open_ok ? 7 : platform::kInvalidVolume;
  }
  bool pass_through(platform::VolumeHandle, std::uint8_t (&buffer)[128],
                    std::uint32_t& bytes_returned) override {
    ++requests;
    // Fills everything from the sense offset 44 to the end with 0x55 and claims all 128 bytes came
    // back. A caller that copied from a failed request would show 0x55.
    std::memset(buffer + 44, 0x55, 128 - 44);  // garbage where sense and data go
    bytes_returned = 128;
    return request_ok;
  }
  bool drive_geometry(platform::VolumeHandle) override { return true; }
  void close_volume(platform::VolumeHandle) override { ++closes; }
  bool root_file_exists(char, const std::string&) override { return false; }
  std::string drive_root(char) override { return std::string(); }
};

TEST(ScsiFailureTest, VolumeThatDoesNotOpenSendsNothing) {
  auto access = std::make_shared<ScriptedAccess>();
  access->open_ok = false;
  platform::ScopedDriveAccess scope(access);
  DeviceRecord r{};
  r.drive_letter = 'F';
  EXPECT_FALSE(read_info_page(r));
  EXPECT_FALSE(write_settings_page(r));
  r.time = 0;
  EXPECT_FALSE(write_time_page(r));
  // Each of the three operations tries to open once. With the open refused, nothing is sent and
  // nothing is closed.
  EXPECT_EQ(access->opens, 3);
  EXPECT_EQ(access->requests, 0);
  EXPECT_EQ(access->closes, 0);
  // The information field stays zeroed after the refused read.
  for (std::uint8_t b : r.information) EXPECT_EQ(b, 0);
}

TEST(ScsiFailureTest, FailedRequestLeavesTheRecordAsItWas) {
  auto access = std::make_shared<ScriptedAccess>();
  platform::ScopedDriveAccess scope(access);
  DeviceRecord r{};
  r.drive_letter = 'F';
  r.time = 1234;
  r.utc_offset = 60;
  std::memset(r.schedule_packet, 0x11, 48);
  // Here the open succeeds and the request fails, so each read must leave its part of the record
  // as set above.
  EXPECT_FALSE(read_info_page(r));
  EXPECT_FALSE(read_time_page(r));
  EXPECT_FALSE(read_schedule_page(r));
  for (std::uint8_t b : r.information) EXPECT_EQ(b, 0);
  EXPECT_EQ(r.time, 1234);
  EXPECT_EQ(r.utc_offset, 60);
  for (std::uint8_t b : r.schedule_packet) EXPECT_EQ(b, 0x11);
  std::uint8_t inquiry[63] = {};
  ScsiRequest request;
  ASSERT_TRUE(open_volume(request, 'F'));
  // scsi_inquiry must not copy the 0x55 garbage into the caller's buffer when the request fails.
  EXPECT_FALSE(scsi_inquiry(request, inquiry));
  close_volume(request);
  for (std::uint8_t b : inquiry) EXPECT_EQ(b, 0);
  // Every successful open was matched by a close, including those inside the failed page
  // operations.
  EXPECT_EQ(access->opens, access->closes);
}

TEST(ScsiFailureTest, PagesThatCannotFitTheTransferAreNotSent) {
  auto access = std::make_shared<ScriptedAccess>();
  platform::ScopedDriveAccess scope(access);
  ScsiRequest request;
  ASSERT_TRUE(open_volume(request, 'F'));
  std::uint8_t page[64] = {};
  // 58 page bytes need 4 + 2 + 58 = 64 bytes, one more than the 63-byte data area. Sense and
  // select are both refused before sending. A null page buffer with a 12-byte clock page is
  // refused too.
  EXPECT_FALSE(scsi_mode_sense(request, page, 58, 0x25, 0));
  EXPECT_FALSE(scsi_mode_select(request, 58, page, 0x25));
  EXPECT_FALSE(scsi_mode_sense(request, nullptr, 12, 0x24, 0));
  close_volume(request);
  EXPECT_EQ(access->requests, 0);
}

TEST_F(ScsiTest, LongestPageFillsTheTransferToItsLastByte) {
  ScsiRequest request;
  ASSERT_TRUE(open_volume(request, kLetter));
  std::uint8_t page[57];
  for (int i = 0; i < 57; ++i) page[i] = static_cast<std::uint8_t>(i + 1);
  scsi_mode_select(request, sizeof page, page, 0x25);  // the recorder refuses the length
  close_volume(request);
  auto area = only_command().buffer;
  // The parameter list fills the area from 62 to 124: length byte 57 + 6 = 63, and the page's last
  // byte, 57, at offset 124.
  EXPECT_EQ(area[62], 63);
  // Last of the 63 data bytes: 62 + 4 + 2 + 56 = 124.
  EXPECT_EQ(area[124], 57);
  // Offset 125 lies past the 63-byte transfer and must stay zero.
  EXPECT_EQ(area[125], 0);
}

// --- time ------------------------------------------------------------------

TEST(ScsiTimeTest, StandardOffsetWhateverTheSeason) {
  // utc_offset_seconds gives the standard offset, east positive, whether or not summer time is in
  // force now. A zone without a summer rule, such as IST, gives its plain offset.
  struct Case {
    const char* zone;
    std::int32_t offset;
  };
  const Case cases[] = {
      {kCentralEurope, 3600},
      {"EST5EDT,M3.2.0,M11.1.0", -18000},
      {"NZST-12NZDT,M9.5.0,M4.1.0/3", 43200},
      {"IST-5:30", 19800},
      {"UTC0", 0},
  };
  for (const Case& c : cases) {
    ScopedTimeZone zone(c.zone);
    EXPECT_EQ(utc_offset_seconds(), c.offset) << c.zone;
  }
}

TEST(ScsiTimeTest, CivilTimeIsConvertedAsStandardTime) {
  ScopedTimeZone zone(kCentralEurope);
  struct Case {
    CivilTime fields;
    std::int64_t expected;  // seconds as if standard time held all year
  };
  const Case cases[] = {
      {{2024, 1, 15, 12, 0, 0}, 1705316400},   // winter: true UTC 11:00
      {{2024, 7, 1, 12, 0, 0}, 1719831600},    // summer: one hour past true UTC 10:00
      {{2024, 3, 31, 2, 30, 0}, 1711848600},   // the hour that summer time skips
      {{2038, 1, 19, 4, 14, 8}, 2147483648},   // past the signed 32-bit range
  };
  // Each expected value is the wall time minus one hour, even in summer. For example, 2024-07-01
  // 12:00 gives 10:00 UTC plus one hour.
  for (const Case& c : cases) {
    EXPECT_EQ(datetime_to_time_t(c.fields), c.expected) << c.fields.year << "-" << c.fields.month;
    // Recorder time plus the standard offset reads as the wall clock.
    std::tm tm{};
    tm.tm_year = c.fields.year - 1900;
    tm.tm_mon = c.fields.month - 1;
    tm.tm_mday = c.fields.day;
    tm.tm_hour = c.fields.hour;
    tm.tm_min = c.fields.minute;
    tm.tm_sec = c.fields.second;
    // Adding the standard offset back gives timegm of the same fields. So the conversion always
    // subtracts 3600 here, never the two-hour summer offset.
    EXPECT_EQ(datetime_to_time_t(c.fields) + utc_offset_seconds(), ::timegm(&tm));
  }
}

TEST(ScsiTimeTest, LocalCivilTimeShowsTheWallClock) {
  ScopedTimeZone zone(kCentralEurope);
  // Unlike datetime_to_time_t, this applies summer time: 10:00 UTC in July shows 12:00.
  CivilTime summer = local_civil_time(1719828000);  // 2024-07-01 10:00 UTC
  EXPECT_EQ(summer.year, 2024);
  EXPECT_EQ(summer.month, 7);
  EXPECT_EQ(summer.day, 1);
  EXPECT_EQ(summer.hour, 12);
  EXPECT_EQ(summer.minute, 0);
  // 11:00 UTC in January also shows 12:00, with only the standard hour added.
  CivilTime winter = local_civil_time(1705316400);
  EXPECT_EQ(winter.hour, 12);
}

// The value a clock write of "now" may send, for now = t.
std::int64_t standard_now(std::time_t t) {
  std::tm tm{};
  localtime_r(&t, &tm);
  // Adds an hour when localtime reports summer time. For a July moment t in the central European
  // zone, the result is t + 3600, matching the summer case of datetime_to_time_t.
  return static_cast<std::int64_t>(t) + (tm.tm_isdst > 0 ? 3600 : 0);
}

TEST_F(ScsiTest, ClockWriteOfTimeZeroSendsNowAndKeepsIt) {
  ScopedTimeZone zone(kCentralEurope);
  DeviceRecord r = record();
  r.time = 0;
  r.utc_offset = utc_offset_seconds();
  // The current time is taken before and after the call, so the "now" the write used must lie
  // between the two converted bounds.
  std::time_t before = std::time(nullptr);
  ASSERT_TRUE(write_time_page(r));
  std::time_t after = std::time(nullptr);

  EXPECT_GE(r.time, standard_now(before));
  EXPECT_LE(r.time, standard_now(after));
  // What went out is what the record now holds.
  auto clock = recorder_.clock_page();
  // Reassembles the little-endian time from bytes 0 to 3. The cast on the top byte keeps the shift
  // by 24 out of signed int overflow.
  std::uint32_t sent = clock[0] | clock[1] << 8 | clock[2] << 16 |
                       static_cast<std::uint32_t>(clock[3]) << 24;
  EXPECT_EQ(sent, static_cast<std::uint32_t>(r.time));
  // Offset 3600, 0x0e10 little-endian, as set from utc_offset_seconds above.
  EXPECT_EQ(clock[4], 0x10);
  EXPECT_EQ(clock[5], 0x0e);
}

}  // namespace
