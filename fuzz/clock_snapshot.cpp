// The clock page as any recorder could send it, read by the recorder link and
// shown as the Date Time page's snapshot: every field of the texts is in its
// range, the time is the page's time moved by the offset and, with the flag
// set and only in summer months, by one hour, and no translation of the
// formats can break the texts.
#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cstring>
#include <ctime>
#include <memory>
#include <vector>

#include "device/scsi.h"
#include "fuzz/fuzz_util.h"
#include "pages/device_clock.h"
#include "platform/drive_access.h"

namespace {

// A drive that answers every request with GOOD and the page given.
class ClockDrive : public platform::DriveAccess {
 public:
  explicit ClockDrive(const std::vector<std::uint8_t>& page) : page_(page) {}

  platform::DriveType drive_type(char) override { return platform::DriveType::kRemovable; }
  platform::VolumeHandle open_volume(char) override { return 7; }
  bool pass_through(platform::VolumeHandle, std::uint8_t (&buffer)[platform::kPassThroughBufferSize],
                    std::uint32_t& bytes_returned) override {
    buffer[scsi_layout::kScsiStatus] = 0;
    const std::uint32_t moved = scsi_layout::kTransferSize;
    std::memcpy(buffer + scsi_layout::kDataTransferLength, &moved, sizeof moved);
    std::memcpy(buffer + scsi_layout::kPageData, page_.data(), page_.size());
    bytes_returned = static_cast<std::uint32_t>(scsi_layout::kData + moved);
    return true;
  }
  bool drive_geometry(platform::VolumeHandle) override { return true; }
  void close_volume(platform::VolumeHandle) override {}
  bool root_file_exists(char, const std::string&) override { return false; }
  std::string drive_root(char) override { return std::string(); }

 private:
  std::vector<std::uint8_t> page_;
};

std::uint32_t u32(const std::vector<std::uint8_t>& p, std::size_t at) {
  return static_cast<std::uint32_t>(p[at]) | static_cast<std::uint32_t>(p[at + 1]) << 8 |
         static_cast<std::uint32_t>(p[at + 2]) << 16 | static_cast<std::uint32_t>(p[at + 3]) << 24;
}

bool digits(const std::string& text, std::size_t at, std::size_t count) {
  if (at + count > text.size()) return false;
  for (std::size_t i = at; i < at + count; ++i)
    if (text[i] < '0' || text[i] > '9') return false;
  return true;
}

int number(const std::string& text, std::size_t at, std::size_t count) {
  return std::stoi(text.substr(at, count));
}

bool leap(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
  FuzzedDataProvider data(bytes, size);
  std::vector<std::uint8_t> page = data.ConsumeBytes<std::uint8_t>(kClockPageLength);
  page.resize(kClockPageLength);
  platform::ScopedDriveAccess scoped(std::make_shared<ClockDrive>(page));

  DeviceRecord record{};
  record.drive_letter = 'E';
  FUZZ_CHECK(read_time_page(record));
  FUZZ_CHECK(record.time == static_cast<std::int64_t>(u32(page, 0)));
  FUZZ_CHECK(record.utc_offset == static_cast<std::int32_t>(u32(page, 4)));

  const std::optional<DeviceClockFields> fields =
      DeviceClockSnapshot(record.time, record.utc_offset, record.daylight_saving);
  const std::int64_t local = std::max<std::int64_t>(0, record.time + record.utc_offset);
  // Only a clock in 1970 or earlier shows nothing.
  FUZZ_CHECK(fields.has_value() == (local >= 365 * 86400));
  if (fields) {
    // The calendar's own reading of the local time, or of an hour later:
    // never with the flag clear or outside April to October, always from May
    // to September.
    std::tm standard{}, summer{};
    const std::time_t now = static_cast<std::time_t>(local), later = static_cast<std::time_t>(local + 3600);
    FUZZ_CHECK(gmtime_r(&now, &standard) != nullptr && gmtime_r(&later, &summer) != nullptr);
    const auto same = [&](const std::tm& tm) {
      return fields->year == tm.tm_year + 1900 && fields->month == tm.tm_mon && fields->day == tm.tm_mday &&
             fields->hour == tm.tm_hour && fields->minute == tm.tm_min && fields->second == tm.tm_sec &&
             fields->weekday == tm.tm_wday && fields->yearDay == tm.tm_yday;
    };
    const bool may_shift = record.daylight_saving != 0 && standard.tm_mon >= 3 && standard.tm_mon <= 9;
    const bool must_shift = record.daylight_saving != 0 && standard.tm_mon >= 4 && standard.tm_mon <= 8;
    FUZZ_CHECK((!must_shift && same(standard)) || (may_shift && same(summer)));

    // "DD Mon, YYYY" and "HH:MM:SS", every field in range.
    const DeviceClockTexts texts = DeviceClockSnapshotTexts(*fields);
    FUZZ_CHECK(texts.date.size() == 12 && texts.time.size() == 8);
    FUZZ_CHECK(digits(texts.date, 0, 2) && texts.date[2] == ' ' && texts.date.compare(6, 2, ", ") == 0 &&
               digits(texts.date, 8, 4));
    const int day = number(texts.date, 0, 2);
    const int year = number(texts.date, 8, 4);
    int month = -1;
    for (int m = 0; m < 12; ++m)
      if (texts.date.compare(3, 3, kMonthNames[static_cast<std::size_t>(m)]) == 0) month = m;
    FUZZ_CHECK(month >= 0 && year > 1970 && year < 2200);
    static const int kLength[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    FUZZ_CHECK(day >= 1 && day <= kLength[month] + (month == 1 && leap(year)));
    FUZZ_CHECK(digits(texts.time, 0, 2) && texts.time[2] == ':' && digits(texts.time, 3, 2) &&
               texts.time[5] == ':' && digits(texts.time, 6, 2));
    FUZZ_CHECK(number(texts.time, 0, 2) < 24 && number(texts.time, 3, 2) < 60 && number(texts.time, 6, 2) < 60);

    // A translation of the formats, however wrong, makes texts and nothing worse.
    DeviceClockFormats formats;
    formats.day = data.ConsumeRandomLengthString(16);
    formats.year = data.ConsumeRandomLengthString(16);
    formats.time = data.ConsumeRandomLengthString(24);
    const DeviceClockTexts translated = DeviceClockSnapshotTexts(*fields, formats);
    FUZZ_CHECK(translated.date.size() <= 3 + 100 * (formats.day.size() + formats.year.size()));
    FUZZ_CHECK(translated.time.size() <= 100 * formats.time.size());
  }
  return 0;
}
