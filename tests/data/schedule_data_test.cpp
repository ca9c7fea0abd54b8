/*
 * Exercises ScheduleData, a week of per-slot SlotConfig flag sets whose length depends on the
 * schedule type: 56 slots for type 2, 168 for types 3 and 4, and none for any other value.
 * FindTask returns the maximal run of equal slots around a given slot, treating the week as
 * circular. FillRange writes a SlotRange that may wrap past the last slot, and FirstSlotOf reads a
 * range's first config. Ranges carry a pointer back to their schedule. Indices outside the week
 * are ignored rather than written, and copies own their slots independently.
 */
#include "schedule/schedule_data.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <vector>

namespace {

// Builds a config with the listed field indices set to 1 and every other field left as
// default-constructed.
SlotConfig make_slot(std::initializer_list<std::size_t> fields) {
  SlotConfig slot;
  for (std::size_t f : fields) slot.field[f] = 1;
  return slot;
}

// All three configs set recording but differ in their triggers, so adjacent runs of different ones
// count as separate tasks.
const SlotConfig kVoiceTask = make_slot({kSlotRecording, kSlotVoiceTrigger});
const SlotConfig kMotionTask = make_slot({kSlotRecording, kSlotMotionTrigger});
const SlotConfig kVoiceMotionTask = make_slot({kSlotRecording, kSlotVoiceTrigger, kSlotMotionTrigger});

// Every type other than 2, 3 and 4, including negative values and 128, yields an empty schedule. A
// new schedule's capabilities are the first four flags set, whatever its type.
TEST(ScheduleData, ConstructionGivesTheTypesSlotCountAllEmpty) {
  struct Case {
    std::int32_t type;
    std::size_t slots;
  };
  for (const Case& c : {Case{2, 56}, Case{3, 168}, Case{4, 168}, Case{0, 0}, Case{1, 0},
                        Case{128, 0}, Case{-3, 0}}) {
    SCOPED_TRACE(c.type);
    ScheduleData s(c.type);
    EXPECT_EQ(s.type(), c.type);
    EXPECT_EQ(s.slot_count(), c.slots);
    for (const SlotConfig& slot : s.slots()) EXPECT_TRUE(slot.empty());
    EXPECT_EQ(s.capabilities(), (CapabilityFlags{1, 1, 1, 1, 0, 0, 0, 0, 0, 0}));
  }
}

// A range to fill before querying. first may exceed last, which means the range wraps past the
// week's last slot.
struct Fill {
  std::uint16_t first;
  std::uint16_t last;
  SlotConfig config;
};

// query is the slot passed to FindTask; first and last are the expected ends of the run it finds.
struct FindCase {
  const char* what;
  std::int32_t type;
  std::vector<Fill> fills;
  std::size_t query;
  std::uint16_t first;
  std::uint16_t last;
};

// Type 3 has 168 slots. With 164..3 filled, asking at 0, 167 or 164 returns 164..3 because the run
// continues from slot 167 into slot 0, and asking at 80 finds the empty run 4..163. A week of
// equal slots gives 0..last with no wrap. In the last case all 56 slots are filled and slot 30 is
// cleared, so from slot 5 the run grows forward to 29 and backward through 0 to 31, giving first
// 31 and last 29.
TEST(ScheduleData, FindTaskCases) {
  const FindCase cases[] = {
      {"single slot between different neighbours", 3, {{10, 10, kVoiceTask}}, 10, 10, 10},
      {"task across the week's end, asked at slot 0", 3, {{164, 3, kVoiceTask}}, 0, 164, 3},
      {"task across the week's end, asked at slot 167", 3, {{164, 3, kVoiceTask}}, 167, 164, 3},
      {"task across the week's end, asked at its first", 3, {{164, 3, kVoiceTask}}, 164, 164, 3},
      {"empty run around a wrapping task", 3, {{164, 3, kVoiceTask}}, 80, 4, 163},
      {"task ending at the week's last slot does not wrap", 3, {{160, 167, kVoiceTask}}, 161,
       160, 167},
      {"task starting at slot 0 does not wrap", 2, {{0, 5, kVoiceTask}}, 5, 0, 5},
      {"all-equal empty week, type 2", 2, {}, 17, 0, 55},
      {"all-equal empty week, type 3", 3, {}, 100, 0, 167},
      {"all-equal recording week, type 4", 4, {{0, 167, kVoiceTask}}, 0, 0, 167},
      {"all-equal recording week asked at the end", 2, {{0, 55, kVoiceTask}}, 55, 0, 55},
      {"one trigger differs: first task", 3, {{20, 29, kVoiceTask}, {30, 39, kVoiceMotionTask}}, 25,
       20, 29},
      {"one trigger differs: second task", 3, {{20, 29, kVoiceTask}, {30, 39, kVoiceMotionTask}},
       30, 30, 39},
      {"equal neighbours are one task", 3, {{20, 29, kMotionTask}, {30, 39, kMotionTask}}, 22, 20,
       39},
      {"week but one slot wraps around it", 2, {{0, 55, kVoiceTask}, {30, 30, SlotConfig{}}}, 5,
       31, 29},
  };
  for (const FindCase& c : cases) {
    SCOPED_TRACE(c.what);
    ScheduleData s(c.type);
    // Fills are applied in list order, so a later fill overwrites slots an earlier one set, as the
    // cleared slot 30 relies on.
    for (const Fill& fill : c.fills) s.FillRange({fill.first, fill.last, &s}, fill.config);
    const SlotRange range = s.FindTask(c.query);
    EXPECT_EQ(range.first, c.first);
    EXPECT_EQ(range.last, c.last);
    EXPECT_EQ(range.schedule, &s);
  }
}

// A type-0 schedule has no slots, yet FindTask(0) still returns 0..0, and filling that range must
// not create a slot. Slot 56 is one past the end of a 56-slot week; the range found there must
// fill nothing.
TEST(ScheduleData, FindTaskOutsideTheWeekIsHarmless) {
  ScheduleData none(0);
  SlotRange range = none.FindTask(0);
  EXPECT_EQ(range.first, 0);
  EXPECT_EQ(range.last, 0);
  none.FillRange(range, kVoiceTask);  // ignored: no slot 0
  EXPECT_EQ(none.slot_count(), 0u);

  ScheduleData week(2);
  range = week.FindTask(56);
  week.FillRange(range, kVoiceTask);
  for (const SlotConfig& slot : week.slots()) EXPECT_TRUE(slot.empty());
}

// written lists, in ascending order, the slot indices expected to hold the fill config afterwards.
struct FillCase {
  const char* what;
  std::int32_t type;
  std::uint16_t first;
  std::uint16_t last;
  std::vector<std::size_t> written;
};

// With 168 slots, a wrapping range 164..3 writes 164..167 and 0..3. If either end lies outside the
// week, nothing is written at all, not even the in-week part 50..55 of the range 50..56.
TEST(ScheduleData, FillRangeCases) {
  const FillCase cases[] = {
      {"wrapping range", 3, 164, 3, {0, 1, 2, 3, 164, 165, 166, 167}},
      {"plain range", 2, 8, 11, {8, 9, 10, 11}},
      {"single slot", 2, 55, 55, {55}},
      {"whole week", 2, 0, 55, [] {
         std::vector<std::size_t> all;
         for (std::size_t i = 0; i < 56; ++i) all.push_back(i);
         return all;
       }()},
      {"last outside the week", 2, 50, 56, {}},
      {"first outside the week", 2, 60, 3, {}},
  };
  for (const FillCase& c : cases) {
    SCOPED_TRACE(c.what);
    ScheduleData s(c.type);
    s.FillRange({c.first, c.last, &s}, kMotionTask);
    std::vector<std::size_t> written;
    // Slots not holding the fill config must still be empty, so stray writes are caught as well as
    // missing ones.
    for (std::size_t i = 0; i < s.slot_count(); ++i) {
      if (s.slot(i) == kMotionTask) {
        written.push_back(i);
      } else {
        EXPECT_TRUE(s.slot(i).empty()) << i;
      }
    }
    EXPECT_EQ(written, c.written);
  }
}

// A fill of 164..3 is found whole again from slot 2, and FirstSlotOf returns slot 164's config. A
// range starting at 200, past the week, yields an empty config.
TEST(ScheduleData, FillThenFindGivesTheRangeBackAndFirstSlotOfItsConfig) {
  ScheduleData s(3);
  s.FillRange({164, 3, &s}, kVoiceTask);
  const SlotRange range = s.FindTask(2);
  EXPECT_EQ(range.first, 164);
  EXPECT_EQ(range.last, 3);
  EXPECT_EQ(s.FirstSlotOf(range), kVoiceTask);
  EXPECT_TRUE(s.FirstSlotOf({200, 200, &s}).empty());
}

// SetSlot returns a pointer to the stored slot on success. For indices at or past slot_count it
// returns null and leaves the length and contents unchanged.
TEST(ScheduleData, SetSlotWritesInsideTheWeekOnly) {
  ScheduleData s(2);
  const SlotConfig* written = s.SetSlot(55, kVoiceTask);
  ASSERT_NE(written, nullptr);
  EXPECT_EQ(*written, kVoiceTask);
  EXPECT_EQ(s.slot(55), kVoiceTask);

  const ScheduleData before(s);
  EXPECT_EQ(s.SetSlot(56, kMotionTask), nullptr);
  EXPECT_EQ(s.SetSlot(1000, kMotionTask), nullptr);
  EXPECT_EQ(s.slot_count(), 56u);
  EXPECT_EQ(s.slots(), before.slots());
}

// The copy is modified after copying to show the two do not share slot storage. Assign takes on
// the source's type, length and capabilities even when the target was shorter. Self-assignment
// must leave the slots intact, and operator= copies slots the same way.
TEST(ScheduleData, CopyAndAssignAreIndependent) {
  ScheduleData source(4);
  source.SetSlot(7, kVoiceTask);
  source.set_capabilities({1, 1, 1, 1, 1, 1, 1, 1, 1, 0});

  ScheduleData copy(source);
  copy.SetSlot(7, kMotionTask);
  EXPECT_EQ(source.slot(7), kVoiceTask);
  EXPECT_EQ(copy.capabilities(), source.capabilities());

  ScheduleData target(2);  // shorter: takes the source's length
  target.Assign(source);
  EXPECT_EQ(target.type(), 4);
  EXPECT_EQ(target.slot_count(), 168u);
  EXPECT_EQ(target.slots(), source.slots());
  EXPECT_EQ(target.capabilities(), source.capabilities());
  target.Assign(target);
  EXPECT_EQ(target.slots(), source.slots());

  ScheduleData back(3);
  back = copy;
  EXPECT_EQ(back.slot(7), kMotionTask);
}

// delete_schedule_data must treat null as a no-op and free a heap-allocated schedule.
TEST(ScheduleData, DeleteAcceptsNull) {
  delete_schedule_data(nullptr);
  delete_schedule_data(new ScheduleData(3));
}

}  // namespace
