// INQUIRY data and the replies of the information, clock, settings and
// schedule pages, as any device could send them, through the recorder
// interface: what a read takes must be exactly the page bytes of a reply that
// succeeded, and nothing else may change.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstring>
#include <memory>
#include <vector>

#include "device/dvr_interface.h"
#include "device/scsi.h"
#include "fuzz/fuzz_util.h"
#include "platform/drive_access.h"

namespace {

// A drive whose every answer comes from the fuzzer's bytes.
class FuzzedDrive : public platform::DriveAccess {
 public:
  explicit FuzzedDrive(FuzzedDataProvider& data) : data_(data) {}

  platform::DriveType drive_type(char) override { return platform::DriveType::kRemovable; }
  platform::VolumeHandle open_volume(char) override {
    if (data_.ConsumeProbability<float>() < 0.05f) return platform::kInvalidVolume;
    ++open_;
    return 7;
  }
  bool pass_through(platform::VolumeHandle volume, std::uint8_t (&buffer)[platform::kPassThroughBufferSize],
                    std::uint32_t& bytes_returned) override {
    FUZZ_CHECK(volume == 7 && open_ > 0);
    // What the request asked for stays as sent; the reply goes where a driver
    // puts it: status, sense, transfer length, data.
    const bool call_ok = data_.ConsumeBool();
    const bool refused = data_.ConsumeBool();
    const std::uint8_t status = data_.ConsumeIntegral<std::uint8_t>();
    buffer[2] = refused ? status : 0;
    const std::uint8_t moved = data_.ConsumeIntegralInRange<std::uint8_t>(0, 63);
    std::memcpy(buffer + 12, &moved, 1);
    buffer[13] = buffer[14] = buffer[15] = 0;
    std::vector<std::uint8_t> reply = data_.ConsumeBytes<std::uint8_t>(63);
    if (!reply.empty()) std::memcpy(buffer + 62, reply.data(), reply.size());
    last_reply.assign(buffer + 62, buffer + 125);
    last_ok = call_ok && buffer[2] == 0;
    last_moved = moved;
    bytes_returned = 62u + moved;
    return call_ok;
  }
  bool drive_geometry(platform::VolumeHandle) override { return data_.ConsumeBool(); }
  void close_volume(platform::VolumeHandle volume) override {
    FUZZ_CHECK(volume == 7 && open_ > 0);
    --open_;
  }
  bool root_file_exists(char, const std::string&) override { return false; }
  std::string drive_root(char) override { return std::string(); }

  int open_ = 0;
  std::vector<std::uint8_t> last_reply;
  bool last_ok = false;
  std::uint8_t last_moved = 0;

 private:
  FuzzedDataProvider& data_;
};

std::vector<std::uint8_t> bytes_of(const DeviceRecord& r) {
  const auto* p = reinterpret_cast<const std::uint8_t*>(&r);
  return std::vector<std::uint8_t>(p, p + sizeof r);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
  FuzzedDataProvider data(bytes, size);
  auto drive = std::make_shared<FuzzedDrive>(data);
  platform::ScopedDriveAccess scoped(drive);

  // Identification: only the vendor word ended by zero, from a reply that
  // succeeded in full, makes a recorder.
  const bool recorder = is_recorder_drive('E');
  if (recorder) {
    FUZZ_CHECK(drive->last_ok && drive->last_moved >= 36);
    FUZZ_CHECK(std::memcmp(drive->last_reply.data() + 8, "Movra", 6) == 0);
  }
  has_medium('E');

  DeviceRecord record{};
  record.drive_letter = 'E';
  while (data.remaining_bytes() > 0) {
    const DeviceRecord before = record;
    const int which = data.ConsumeIntegralInRange(0, 3);
    if (which == 3) record.schedule_packet[1] = data.ConsumeIntegral<std::uint8_t>();
    const DeviceRecord asked = record;
    drive->last_ok = false;
    bool ok = false;
    std::size_t at = 0, n = 0;
    switch (which) {
      case 0: ok = read_info_page(record); at = offsetof(DeviceRecord, information); n = 32; break;
      case 1: ok = read_time_page(record); break;
      case 2: ok = read_settings_page(record); at = offsetof(DeviceRecord, settings); n = 48; break;
      default: ok = read_schedule_page(record); at = offsetof(DeviceRecord, schedule_packet); n = 48; break;
    }
    const std::size_t needed = which == 1 ? 12 : (which == 0 ? 32 : 48);
    if (!ok) {
      // A failed read leaves the record as it was.
      FUZZ_CHECK(bytes_of(record) == bytes_of(asked));
      continue;
    }
    // The page follows the block descriptors the mode header declares.
    const std::size_t page_at = 6 + drive->last_reply[3];
    FUZZ_CHECK(drive->last_ok && drive->last_moved >= page_at + needed);
    if (which == 1) {
      std::uint32_t t;
      std::memcpy(&t, drive->last_reply.data() + page_at, 4);
      FUZZ_CHECK(record.time == static_cast<std::int64_t>(t));
      continue;
    }
    // Exactly the page bytes, into exactly the field.
    auto after = bytes_of(record);
    auto expected = bytes_of(before);
    std::memcpy(expected.data() + at, drive->last_reply.data() + page_at, n);
    // The schedule packet too, the index the recorder named included.
    FUZZ_CHECK(after == expected);
  }
  FUZZ_CHECK(drive->open_ == 0);
  return 0;
}
