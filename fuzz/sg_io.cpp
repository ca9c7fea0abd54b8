// The SG_IO translation of any request area and any reply the kernel can
// give: the kernel is only ever handed buffers of the lengths it is told,
// nothing lands outside the request area's own fields, and a transport
// failure never reads as success.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstring>
#include <vector>

#include "fuzz/fuzz_util.h"
#include "platform/sg_io.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
  FuzzedDataProvider data(bytes, size);
  std::uint8_t area[platform::kPassThroughBufferSize] = {};
  const std::vector<std::uint8_t> request = data.ConsumeBytes<std::uint8_t>(sizeof area);
  if (!request.empty()) std::memcpy(area, request.data(), request.size());
  if (data.ConsumeBool()) {  // mostly well-formed areas, to get past the checks
    area[0] = 44;
    area[1] = 0;
    area[6] = 6;
    area[7] = 18;
    area[8] = data.ConsumeIntegralInRange<std::uint8_t>(0, 2);
    const std::uint32_t values[] = {63, 30, 62, 44};
    for (int i = 0; i < 4; ++i) std::memcpy(area + 12 + 4 * i, &values[i], 4);
  }
  std::uint8_t before[sizeof area];
  std::memcpy(before, area, sizeof area);

  const int rc = data.ConsumeBool() ? 0 : -1;
  const unsigned char status = data.ConsumeIntegral<unsigned char>();
  const unsigned short host = data.ConsumeBool() ? 0 : data.ConsumeIntegral<unsigned short>();
  const unsigned short driver = data.ConsumeBool() ? 0 : data.ConsumeIntegral<unsigned short>();
  const int resid = data.ConsumeIntegral<int>();
  const unsigned char sb_len_wr = data.ConsumeIntegral<unsigned char>();
  const std::vector<std::uint8_t> reply = data.ConsumeRemainingBytes<std::uint8_t>();
  bool called = false;

  auto kernel = [&](int fd, sg_io_hdr_t* hdr) {
    FUZZ_CHECK(fd == 3 && hdr->interface_id == 'S');
    FUZZ_CHECK(hdr->cmd_len >= 1 && hdr->cmd_len <= 16 && hdr->cmdp != nullptr);
    FUZZ_CHECK(hdr->dxfer_len <= platform::kPassThroughBufferSize);
    FUZZ_CHECK((hdr->dxfer_len == 0) == (hdr->dxferp == nullptr));
    called = true;
    // The kernel writes what it says it wrote, within what it was given
    // (ASan sees any write past the buffers it was handed).
    if (hdr->dxfer_direction == SG_DXFER_FROM_DEV && hdr->dxferp) {
      const std::size_t n = std::min<std::size_t>(hdr->dxfer_len, reply.size());
      if (n != 0) std::memcpy(hdr->dxferp, reply.data(), n);
    }
    const std::size_t sense = std::min<std::size_t>({hdr->mx_sb_len, sb_len_wr, reply.size()});
    if (hdr->sbp && sense != 0) std::memcpy(hdr->sbp, reply.data(), sense);
    hdr->sb_len_wr = static_cast<unsigned char>(sense);
    hdr->status = status;
    hdr->host_status = host;
    hdr->driver_status = driver;
    hdr->resid = resid;
    if (rc < 0) errno = EIO;
    return rc;
  };
  std::uint32_t returned = 12345;
  const bool ok = platform::sg_pass_through(3, area, returned, kernel);
  if (!called) {
    // Refused unsent: the area is as it was.
    FUZZ_CHECK(!ok && std::memcmp(area, before, sizeof area) == 0);
    return 0;
  }
  if (ok) {
    FUZZ_CHECK(rc == 0 && host == 0);
    const unsigned d = driver & 0x0F;
    FUZZ_CHECK(d == 0 || d == 8);
  }
  // The header the driver does not fill stays as sent: length, ids, cdb,
  // offsets and time-out.
  FUZZ_CHECK(std::memcmp(area, before, 2) == 0);
  FUZZ_CHECK(std::memcmp(area + 3, before + 3, 4) == 0);
  FUZZ_CHECK(std::memcmp(area + 16, before + 16, 28) == 0);
  std::uint32_t moved;
  std::memcpy(&moved, area + 12, 4);
  std::uint32_t asked;
  std::memcpy(&asked, before + 12, 4);
  if (rc == 0) FUZZ_CHECK(moved <= asked);
  FUZZ_CHECK(returned <= platform::kPassThroughBufferSize);
  return 0;
}
