// The weekly recording schedule of a recorder: one SlotConfig per time slot
// of the week. A task is a maximal run of equal slots; runs wrap from the
// week's last slot to slot 0 (Saturday night into Sunday morning).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

// Schedule types as the recorder and the model table know them.
constexpr std::int32_t kScheduleTypeThreeHour = 2;  // 3-hour slots, 56 a week
constexpr std::int32_t kScheduleTypeHourly = 3;     // 1-hour slots, 168 a week
constexpr std::int32_t kScheduleTypeHourlyExt = 4;  // 1-hour slots with trigger in/out
constexpr std::int32_t kScheduleTypeNone = 128;     // model without schedule

// Index of each field of a SlotConfig; capability flag i goes with field i.
enum SlotField : std::size_t {
  kSlotRecording = 0,
  kSlotVoiceTrigger = 1,
  kSlotMotionTrigger = 2,
  kSlotVibrationTrigger = 3,
  kSlotPirTrigger = 4,
  kSlotExternalTriggerIn = 5,
  kSlotExternalTriggerInContact = 6,   // 0 Normal Close, 1 Normal Open
  kSlotAuxiliaryTriggerOut = 7,
  kSlotAuxiliaryTriggerOutContact = 8,  // 0 Normal Close, 1 Normal Open
  kSlotFurtherFlag = 9,  // carried in packets; only ever holds what the recorder sent
  kSlotFieldCount = 10,
};

constexpr std::uint8_t kContactNormalClose = 0;
constexpr std::uint8_t kContactNormalOpen = 1;

using CapabilityFlags = std::array<std::uint8_t, kSlotFieldCount>;

// Ten one-byte fields, each 0 or 1. All zero: the slot belongs to no task.
struct SlotConfig {
  std::array<std::uint8_t, kSlotFieldCount> field{};

  bool empty() const;
  friend bool operator==(const SlotConfig& a, const SlotConfig& b) { return a.field == b.field; }
  friend bool operator!=(const SlotConfig& a, const SlotConfig& b) { return !(a == b); }
};

// One row of kScheduleTypeTable.
struct ScheduleTypeInfo {
  std::uint8_t hours_per_slot;
  std::uint8_t slots_per_day;
  std::uint16_t slots_per_week;
};

// Indexed by schedule type; types 0 and 1 have no slots.
constexpr std::array<ScheduleTypeInfo, 5> kScheduleTypeTable{{
    {0, 0, 0},
    {0, 0, 0},
    {3, 8, 56},    // kScheduleTypeThreeHour
    {1, 24, 168},  // kScheduleTypeHourly
    {1, 24, 168},  // kScheduleTypeHourlyExt
}};

// The row of a type; a type outside the table (128 included) has no slots.
const ScheduleTypeInfo& schedule_type_info(std::int32_t type);

class ScheduleData;

// Slots first to last, both inside. last < first: the range runs from first to
// the week's end and on from slot 0 to last.
struct SlotRange {
  std::uint16_t first;
  std::uint16_t last;
  ScheduleData* schedule;
};

class ScheduleData {
 public:
  // Capability flags 1,1,1,1,0,...; as many empty slots as the type has.
  explicit ScheduleData(std::int32_t type);
  ScheduleData(const ScheduleData& source);
  ScheduleData& operator=(const ScheduleData& source);

  // Makes this schedule equal to the source: flags, type and every slot.
  void Assign(const ScheduleData& source);
  // Writes one slot and returns it; an index at or beyond the slot count
  // changes nothing and returns null.
  const SlotConfig* SetSlot(std::size_t index, const SlotConfig& config);
  // The run of slots equal to slot n around it (wrapping at the week's end);
  // {0, N-1} when every slot of the week is equal. For n outside the week the
  // result is {n, n}, which FillRange ignores.
  SlotRange FindTask(std::size_t n);
  // Writes the config into every slot of the range (wrapping when last <
  // first). A range with an end outside the week changes nothing.
  void FillRange(const SlotRange& range, const SlotConfig& config);
  // The slot at the range's first end; an empty slot when that is outside.
  SlotConfig FirstSlotOf(const SlotRange& range) const;

  std::int32_t type() const { return type_; }
  std::size_t slot_count() const { return slots_.size(); }
  const std::vector<SlotConfig>& slots() const { return slots_; }
  // The slot at an index; an empty slot when the index is outside the week.
  SlotConfig slot(std::size_t index) const;

  const CapabilityFlags& capabilities() const { return capabilities_; }
  void set_capabilities(const CapabilityFlags& flags) { capabilities_ = flags; }

 private:
  std::vector<SlotConfig> slots_;
  CapabilityFlags capabilities_;
  std::int32_t type_;
};

// Frees a schedule made with new (null is allowed).
void delete_schedule_data(ScheduleData* schedule);
