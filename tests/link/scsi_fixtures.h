// Request areas and replies as hex text, 16 bytes a line, offsets on the left
// for the reader only.
#pragma once

#include <array>
#include <cctype>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace scsi_fixture {

// Reads "0000: 2c 00 ..." lines; the part up to a ':' on each line is skipped.
inline std::vector<std::uint8_t> parse_hex(const std::string& text) {
  std::vector<std::uint8_t> bytes;
  std::size_t line_start = 0;
  while (line_start < text.size()) {
    std::size_t end = text.find('\n', line_start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(line_start, end - line_start);
    std::size_t colon = line.find(':');
    if (colon != std::string::npos) line = line.substr(colon + 1);
    int nibble = -1;
    for (char c : line) {
      if (std::isspace(static_cast<unsigned char>(c))) continue;
      if (!std::isxdigit(static_cast<unsigned char>(c))) throw std::invalid_argument("hex");
      int v = std::isdigit(static_cast<unsigned char>(c)) ? c - '0'
                                                          : std::tolower(c) - 'a' + 10;
      if (nibble < 0) {
        nibble = v;
      } else {
        bytes.push_back(static_cast<std::uint8_t>(nibble * 16 + v));
        nibble = -1;
      }
    }
    if (nibble >= 0) throw std::invalid_argument("odd hex digits");
    line_start = end + 1;
  }
  return bytes;
}

inline std::array<std::uint8_t, 128> request_area(const std::string& text) {
  std::vector<std::uint8_t> bytes = parse_hex(text);
  if (bytes.size() != 128) throw std::invalid_argument("a request area has 128 bytes");
  std::array<std::uint8_t, 128> area{};
  std::copy(bytes.begin(), bytes.end(), area.begin());
  return area;
}

// INQUIRY, 63 bytes in.
inline const char* const kInquiryRequest = R"(
0000: 2c 00 00 00 00 00 06 12 01 00 00 00 3f 00 00 00
0010: 1e 00 00 00 3e 00 00 00 2c 00 00 00 12 00 00 00
0020: 3f 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00
0030: 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00
0040: 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00
0050: 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00
0060: 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00
0070: 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00
)";

// MODE SENSE(6) of schedule page 0x28, block 2 in the subpage byte.
inline const char* const kModeSenseScheduleBlock2Request = R"(
0000: 2c 00 00 00 00 00 06 12 01 00 00 00 3f 00 00 00
0010: 1e 00 00 00 3e 00 00 00 2c 00 00 00 1a 00 28 02
0020: 3f 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00
0030: 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00
0040: 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00
0050: 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00
0060: 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00
0070: 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00
)";

// MODE SELECT(6) of clock page 0x24: time 0x65a0b1c2, offset +3600 s, no
// daylight saving. 18 meaningful bytes from 0x3e, the rest of the 63 zero.
inline const char* const kModeSelectClockRequest = R"(
0000: 2c 00 00 00 00 00 06 12 00 00 00 00 3f 00 00 00
0010: 1e 00 00 00 3e 00 00 00 2c 00 00 00 15 00 00 00
0020: 3f 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00
0030: 00 00 00 00 00 00 00 00 00 00 00 00 00 00 12 00
0040: 00 00 24 0c c2 b1 a0 65 10 0e 00 00 00 00 00 00
0050: 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00
0060: 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00
0070: 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00
)";

// What a MODE SENSE of the settings page brings back into the data area at
// 0x3e when the target puts an 8-byte block descriptor before the page, as
// QEMU's disk and the kernel's scsi_debug do: mode header (mode data length
// 0x3d, block descriptor length 8), the descriptor (512-byte blocks), page
// header 25 30, then the 48 settings bytes 00 01 02 ... 2f; 62 bytes moved.
inline const char* const kModeSenseWithDescriptorData = R"(
0000: 3d 00 00 08 00 00 00 00 00 00 02 00 25 30 00 01
0010: 02 03 04 05 06 07 08 09 0a 0b 0c 0d 0e 0f 10 11
0020: 12 13 14 15 16 17 18 19 1a 1b 1c 1d 1e 1f 20 21
0030: 22 23 24 25 26 27 28 29 2a 2b 2c 2d 2e 2f
)";

}  // namespace scsi_fixture
