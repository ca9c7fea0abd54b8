// The request area translated into SG_IO and back, against a fake ioctl.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "platform/sg_io.h"
#include "scsi_fixtures.h"

namespace {

using Area = std::uint8_t[128];

// What the fake saw, and what it answers.
struct FakeSgIo {
  // Seen.
  int calls = 0;
  int fd = -1;
  // Copy of the header at the time of the call. Its pointers still refer to the caller's buffers.
  sg_io_hdr_t seen{};
  std::vector<std::uint8_t> cdb;
  // Filled only for SG_DXFER_TO_DEV requests, from dxferp and dxfer_len.
  std::vector<std::uint8_t> data_out;
  // Answered.
  int result = 0;
  int error = 0;
  int interruptions = 0;  // fail with EINTR this many times first
  std::uint8_t status = 0;
  std::uint16_t host_status = 0;
  std::uint16_t driver_status = 0;
  // Reported unmoved count. The code under test is expected to derive the moved count as dxfer_len
  // minus resid.
  int resid = 0;
  std::vector<std::uint8_t> data_in;
  std::vector<std::uint8_t> sense;

  // The lambda captures this, so the fake must outlive every use of the returned function.
  platform::SgIoFunction function() {
    return [this](int f, sg_io_hdr_t* hdr) { return call(f, hdr); };
  }

  // EINTR interruptions are returned first without recording anything. Then the request is
  // recorded, and only a successful call writes data, sense truncated to mx_sb_len, and the status
  // fields.
  int call(int f, sg_io_hdr_t* hdr) {
    ++calls;
    if (interruptions > 0) {
      --interruptions;
      errno = EINTR;
      return -1;
    }
    fd = f;
    seen = *hdr;
    const auto* c = static_cast<const std::uint8_t*>(hdr->cmdp);
    cdb.assign(c, c + hdr->cmd_len);
    if (hdr->dxfer_direction == SG_DXFER_TO_DEV) {
      const auto* d = static_cast<const std::uint8_t*>(hdr->dxferp);
      data_out.assign(d, d + hdr->dxfer_len);
    }
    if (result < 0) {
      errno = error;
      return result;
    }
    if (hdr->dxfer_direction == SG_DXFER_FROM_DEV && !data_in.empty())
      std::memcpy(hdr->dxferp, data_in.data(), std::min<std::size_t>(data_in.size(), hdr->dxfer_len));
    std::size_t sense_n = std::min<std::size_t>(sense.size(), hdr->mx_sb_len);
    if (sense_n) std::memcpy(hdr->sbp, sense.data(), sense_n);
    hdr->sb_len_wr = static_cast<unsigned char>(sense_n);
    hdr->status = status;
    // Follows the sg convention of status shifted right by one, so CHECK CONDITION 0x02 gives
    // 0x01.
    hdr->masked_status = static_cast<unsigned char>((status >> 1) & 0x7F);
    hdr->host_status = host_status;
    hdr->driver_status = driver_status;
    hdr->resid = resid;
    return 0;
  }
};

void load(Area& area, const char* fixture) {
  auto bytes = scsi_fixture::request_area(fixture);
  std::memcpy(area, bytes.data(), sizeof area);
}

// Little-endian read. The cast on the top byte keeps a value of 0x80 or more shifted by 24 out of
// signed int overflow.
std::uint32_t u32_at(const Area& area, std::size_t at) {
  return area[at] | area[at + 1] << 8 | area[at + 2] << 16 |
         static_cast<std::uint32_t>(area[at + 3]) << 24;
}

TEST(SgIoTest, DataInRequestIsTranslatedFieldByField) {
  FakeSgIo fake;
  for (int i = 0; i < 36; ++i) fake.data_in.push_back(static_cast<std::uint8_t>(0x80 + i));
  // 63 - 36 = 27 unmoved, so 36 bytes count as moved.
  fake.resid = 63 - 36;
  Area area;
  load(area, scsi_fixture::kModeSenseScheduleBlock2Request);
  std::uint32_t returned = 0;
  ASSERT_TRUE(platform::sg_pass_through(42, area, returned, fake.function()));

  EXPECT_EQ(fake.calls, 1);
  EXPECT_EQ(fake.fd, 42);
  EXPECT_EQ(fake.seen.interface_id, 'S');
  EXPECT_EQ(fake.seen.dxfer_direction, SG_DXFER_FROM_DEV);
  EXPECT_EQ(fake.seen.cmd_len, 6);
  // The 6-byte CDB taken from the area: the mode sense with page 0x28 and block 2 in the subpage
  // byte.
  EXPECT_EQ(fake.cdb, (std::vector<std::uint8_t>{0x1A, 0x00, 0x28, 0x02, 0x3F, 0x00}));
  EXPECT_EQ(fake.seen.dxfer_len, 63u);
  EXPECT_EQ(fake.seen.mx_sb_len, 18);
  EXPECT_EQ(fake.seen.timeout, 30000u);
  EXPECT_NE(fake.seen.sbp, nullptr);

  // The reply lands in the data area; the rest of it stays as it was.
  for (int i = 0; i < 36; ++i) EXPECT_EQ(area[62 + i], 0x80 + i) << i;
  for (int i = 62 + 36; i < 128; ++i) EXPECT_EQ(area[i], 0) << i;
  // dxfer_len minus resid, 63 - 27 = 36, written little-endian at offset 12.
  EXPECT_EQ(u32_at(area, 12), 36u);  // bytes actually moved
  EXPECT_EQ(area[2], 0);
  // Header size 62 plus the 36 data bytes.
  EXPECT_EQ(returned, 62u + 36u);
}

TEST(SgIoTest, DataOutRequestCarriesTheParameterList) {
  FakeSgIo fake;
  Area area;
  load(area, scsi_fixture::kModeSelectClockRequest);
  std::uint8_t before[128];
  std::memcpy(before, area, sizeof area);
  std::uint32_t returned = 0;
  ASSERT_TRUE(platform::sg_pass_through(3, area, returned, fake.function()));

  EXPECT_EQ(fake.seen.dxfer_direction, SG_DXFER_TO_DEV);
  EXPECT_EQ(fake.cdb, (std::vector<std::uint8_t>{0x15, 0x00, 0x00, 0x00, 0x3F, 0x00}));
  // The whole 63-byte list from offset 62 goes out, including its zero fill.
  ASSERT_EQ(fake.data_out.size(), 63u);
  EXPECT_EQ(0, std::memcmp(fake.data_out.data(), before + 62, 63));
  // Nothing comes back into the list.
  EXPECT_EQ(0, std::memcmp(area + 62, before + 62, 63));
}

TEST(SgIoTest, DeviceStatusAndSenseAreKeptWhereTheAreaSays) {
  FakeSgIo fake;
  fake.status = 0x02;          // CHECK CONDITION
  fake.driver_status = 0x08;   // DRIVER_SENSE: sense came back, the transport is fine
  fake.resid = 63;
  fake.sense = {0x70, 0, 0x05, 0, 0, 0, 0, 10, 0, 0, 0, 0, 0x24, 0};
  for (int i = 0; i < 10; ++i) fake.sense.push_back(0xEE);  // more than the 18 asked for
  Area area;
  load(area, scsi_fixture::kInquiryRequest);
  std::uint32_t returned = 0;
  // A CHECK CONDITION with working transport still returns true. The device's verdict is left in
  // the area for the caller.
  EXPECT_TRUE(platform::sg_pass_through(3, area, returned, fake.function()));
  EXPECT_EQ(area[2], 0x02);
  // Only the first 18 of the 24 offered sense bytes are taken, and their count goes into byte 7.
  EXPECT_EQ(0, std::memcmp(area + 44, fake.sense.data(), 18));
  EXPECT_EQ(area[7], 18);
  // resid 63 means nothing moved, and the data area stays zero.
  EXPECT_EQ(u32_at(area, 12), 0u);
  for (int i = 62; i < 128; ++i) EXPECT_EQ(area[i], 0) << i;
}

TEST(SgIoTest, TransportFailuresReportFalse) {
  struct Case {
    const char* name;
    int result;
    int error;
    std::uint16_t host;
    std::uint16_t driver;
    int resid;
    bool ok;
    std::uint32_t moved;  // what the transfer-length field reports back
  };
  // Only "all well" and a driver status with just suggestion and sense bits succeed. Every other
  // host or driver status fails with 0 moved, even where resid alone would give 63 - 27 = 36.
  const Case cases[] = {
      {"all well", 0, 0, 0, 0, 27, true, 36},
      {"sense with a suggestion", 0, 0, 0, 0x18, 27, true, 36},  // SUGGEST_RETRY | DRIVER_SENSE
      {"ioctl fails", -1, EIO, 0, 0, 0, false, 0},
      {"device gone", -1, ENODEV, 0, 0, 0, false, 0},
      {"host: no connect, never sent", 0, 0, 0x01, 0, 0, false, 0},
      {"host: time-out", 0, 0, 0x03, 0, 27, false, 0},
      {"host: reset", 0, 0, 0x08, 0, 0, false, 0},
      {"driver: error", 0, 0, 0, 0x04, 0, false, 0},
      {"driver: time-out", 0, 0, 0, 0x06, 27, false, 0},
      {"driver: hard error with sense", 0, 0, 0, 0x07 | 0x10, 0, false, 0},
  };
  for (const Case& c : cases) {
    FakeSgIo fake;
    fake.result = c.result;
    fake.error = c.error;
    fake.host_status = c.host;
    fake.driver_status = c.driver;
    fake.resid = c.resid;
    fake.data_in.assign(36, 0x41);
    Area area;
    load(area, scsi_fixture::kInquiryRequest);
    std::uint32_t returned = 0;
    EXPECT_EQ(platform::sg_pass_through(3, area, returned, fake.function()), c.ok) << c.name;
    EXPECT_EQ(fake.calls, 1) << c.name;
    EXPECT_EQ(u32_at(area, 12), c.moved) << c.name;
    // Data the transport did not carry is not taken in.
    EXPECT_EQ(area[62], c.moved != 0 ? 0x41 : 0) << c.name;
  }
}

TEST(SgIoTest, InterruptedIoctlIsRetried) {
  FakeSgIo fake;
  fake.interruptions = 2;
  fake.data_in.assign(36, 1);
  Area area;
  load(area, scsi_fixture::kInquiryRequest);
  std::uint32_t returned = 0;
  EXPECT_TRUE(platform::sg_pass_through(3, area, returned, fake.function()));
  // Two EINTR failures are retried, so the third call succeeds.
  EXPECT_EQ(fake.calls, 3);
}

TEST(SgIoTest, MalformedAreaIsRefusedUnsent) {
  struct Case {
    const char* name;
    std::size_t at;
    std::uint8_t value;
  };
  // Each case breaks one header field. The request must be refused before any ioctl, and the area
  // must be left byte for byte as it was.
  const Case cases[] = {
      {"header length", 0, 40},
      {"no command block", 6, 0},
      {"command block too long", 6, 17},
      {"unknown direction", 8, 3},
      {"data past the end", 12, 67},         // 62 + 67 > 128
      {"data inside the header", 20, 10},
      {"sense past the end", 7, 85},         // 44 + 85 > 128
      {"sense offset past the end", 24, 200},
  };
  for (const Case& c : cases) {
    FakeSgIo fake;
    Area area;
    load(area, scsi_fixture::kInquiryRequest);
    area[c.at] = c.value;
    std::uint32_t returned = 0;
    Area before;
    std::memcpy(before, area, sizeof area);
    EXPECT_FALSE(platform::sg_pass_through(3, area, returned, fake.function())) << c.name;
    EXPECT_EQ(fake.calls, 0) << c.name;
    EXPECT_EQ(std::memcmp(area, before, sizeof area), 0) << c.name;  // left as it was
  }
}

}  // namespace
