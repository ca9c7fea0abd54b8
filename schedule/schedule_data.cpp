/*
 * Implements the week of slot configs: the constructor sizes the slot vector from the type table,
 * and FindTask with FillRange lets an editor find the run of equal slots around one slot and
 * overwrite it, even when the run wraps from the last slot into slot 0. Indexes outside the week
 * are tolerated: SetSlot returns null, slot returns an empty slot, and FillRange changes nothing.
 */
#include "schedule/schedule_data.h"

namespace {

// Capability flag i goes with field i, so by default only the first four fields are enabled.
constexpr CapabilityFlags kDefaultCapabilities{1, 1, 1, 1, 0, 0, 0, 0, 0, 0};
constexpr ScheduleTypeInfo kNoSlots{0, 0, 0};

}  // namespace

bool SlotConfig::empty() const {
  for (std::uint8_t value : field) {
    if (value != 0) return false;
  }
  return true;
}

const ScheduleTypeInfo& schedule_type_info(std::int32_t type) {
  // Negative types and types past the table's five rows, 128 included, share the zero-slot row, so
  // such a schedule has no slots.
  if (type < 0 || static_cast<std::size_t>(type) >= kScheduleTypeTable.size()) return kNoSlots;
  return kScheduleTypeTable[static_cast<std::size_t>(type)];
}

ScheduleData::ScheduleData(std::int32_t type)
    : slots_(schedule_type_info(type).slots_per_week),
      capabilities_(kDefaultCapabilities),
      type_(type) {}

ScheduleData::ScheduleData(const ScheduleData& source) = default;

ScheduleData& ScheduleData::operator=(const ScheduleData& source) {
  Assign(source);
  return *this;
}

void ScheduleData::Assign(const ScheduleData& source) {
  if (this == &source) return;
  slots_ = source.slots_;
  capabilities_ = source.capabilities_;
  type_ = source.type_;
}

const SlotConfig* ScheduleData::SetSlot(std::size_t index, const SlotConfig& config) {
  if (index >= slots_.size()) return nullptr;
  slots_[index] = config;
  return &slots_[index];
}

SlotRange ScheduleData::FindTask(std::size_t n) {
  const std::size_t count = slots_.size();
  if (n >= count) {
    const auto index = static_cast<std::uint16_t>(n);
    return {index, index, this};
  }
  const SlotConfig& reference = slots_[n];

  std::size_t last = n;
  std::size_t steps = 0;
  // Walks forward with wrap-around. steps counts equal successors, so it reaches count only when
  // all slots equal the reference: 168 empty slots give steps 168 and the range {0, 167}.
  while (steps < count) {
    const std::size_t next = (last + 1) % count;
    if (slots_[next] != reference) break;
    last = next;
    ++steps;
  }
  if (steps == count) {
    // Every slot of the week is equal: the whole week is one run.
    return {0, static_cast<std::uint16_t>(count - 1), this};
  }

  std::size_t first = n;
  // This ends because some slot differs from the reference. With 8 slots where 6, 7, 0 and 1 are
  // equal and n is 0, last becomes 1 and first becomes 6, giving the wrapping range {6, 1}.
  for (;;) {
    const std::size_t previous = (first + count - 1) % count;
    if (slots_[previous] != reference) break;
    first = previous;
  }
  return {static_cast<std::uint16_t>(first), static_cast<std::uint16_t>(last), this};
}

void ScheduleData::FillRange(const SlotRange& range, const SlotConfig& config) {
  const std::size_t count = slots_.size();
  if (range.first >= count || range.last >= count) return;
  if (range.first <= range.last) {
    for (std::size_t i = range.first; i <= range.last; ++i) slots_[i] = config;
    return;
  }
  for (std::size_t i = 0; i <= range.last; ++i) slots_[i] = config;
  for (std::size_t i = range.first; i < count; ++i) slots_[i] = config;
}

SlotConfig ScheduleData::FirstSlotOf(const SlotRange& range) const { return slot(range.first); }

SlotConfig ScheduleData::slot(std::size_t index) const {
  if (index >= slots_.size()) return SlotConfig{};
  return slots_[index];
}

void delete_schedule_data(ScheduleData* schedule) { delete schedule; }
