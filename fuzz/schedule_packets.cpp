// Schedule blocks of every type, as a recorder could send them, into the
// device state: the schedule always fits the model afterwards, and a block of
// the model's type packs back to the very bytes it came from (less the bits
// the format says are zero).
#include <fuzzer/FuzzedDataProvider.h>

#include <cstring>
#include <string>

#include "device/device_state.h"
#include "device/model_table.h"
#include "device/scsi.h"
#include "fuzz/fuzz_util.h"
#include "schedule/schedule_packet.h"

namespace {

// Slot data as the format keeps it: type 4's second byte carries a contact
// type only while its trigger is set, and its six upper bits are zero.
void normalise(std::uint8_t type, std::uint8_t (&slot_data)[42]) {
  if (type != kScheduleTypeHourlyExt) return;
  for (std::size_t i = 0; i < 21; ++i) {
    const std::uint8_t b0 = slot_data[2 * i];
    std::uint8_t& b1 = slot_data[2 * i + 1];
    b1 = static_cast<std::uint8_t>((b1 & 0x01 & (b0 >> 6)) | (b1 & 0x02 & (b0 >> 6)));
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
  if (model_registry.empty()) build_model_registry();
  FuzzedDataProvider data(bytes, size);
  DeviceState state;
  // A model from the table by name, or any name.
  std::string name;
  if (data.ConsumeBool()) {
    auto it = model_registry.begin();
    std::advance(it, data.ConsumeIntegralInRange<std::size_t>(0, model_registry.size() - 1));
    name = it->second.name;
  } else {
    name = data.ConsumeRandomLengthString(15);
  }
  while (data.remaining_bytes() > 0) {
    DeviceRecord record{};
    record.drive_letter = 'E';
    std::memcpy(record.information + 1, name.data(), std::min<std::size_t>(name.size(), 15));
    record.information[16] = data.ConsumeIntegral<std::uint8_t>();
    const std::vector<std::uint8_t> rest = data.ConsumeBytes<std::uint8_t>(15 + 48 + 48);
    if (!rest.empty()) std::memcpy(record.information + 17, rest.data(), std::min<std::size_t>(rest.size(), 15));
    if (rest.size() > 15) std::memcpy(record.settings, rest.data() + 15, std::min<std::size_t>(rest.size() - 15, 48));
    if (rest.size() > 63) std::memcpy(record.schedule_packet, rest.data() + 63, rest.size() - 63);
    const DeviceRecord sent = record;
    state.FillFromRecord(record);

    const ModelRecord& model = lookup_model(state.model_id);
    FUZZ_CHECK(model_registry.count(state.model_id) == 1);
    FUZZ_CHECK(state.firmware_version.size() <= 15 * 3);
    FUZZ_CHECK(std::memcmp(state.settings.data(), sent.settings, 48) == 0);
    const ScheduleData* schedule = state.schedule();
    if (model.schedule_type == kScheduleTypeNone) {
      FUZZ_CHECK(schedule == nullptr);
      continue;
    }
    FUZZ_CHECK(schedule != nullptr && schedule->type() == model.schedule_type);
    FUZZ_CHECK(schedule->slot_count() == schedule_type_info(model.schedule_type).slots_per_week);
    for (const SlotConfig& slot : schedule->slots())
      for (std::uint8_t f : slot.field) FUZZ_CHECK(f <= 1);

    // Round trip of a block of the model's own type.
    const std::uint8_t type = sent.schedule_packet[0];
    const std::uint8_t block = sent.schedule_packet[1];
    if (type != model.schedule_type || block >= schedule_block_count(type)) continue;
    SchedulePacket packed{};
    build_schedule_packet(*schedule, block, packed);
    FUZZ_CHECK(packed.type == type && packed.block == block);
    SchedulePacket original = SchedulePacket::FromBytes(sent.schedule_packet);
    normalise(type, original.slot_data);
    FUZZ_CHECK(std::memcmp(packed.slot_data, original.slot_data, sizeof packed.slot_data) == 0);
  }
  return 0;
}
