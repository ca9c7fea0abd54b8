/*
 * Builds, extends and frees slot selections over the week. A selection holds a fixed anchor, a
 * moving end, the selected range and the limits a drag may reach. A range whose first slot exceeds
 * its last wraps over the week's end.
 */
#include "schedule/editor/slot_selection.h"

#include <algorithm>

SlotSelection* MakeSlotSelection(std::uint16_t slot, ScheduleData& schedule) {
  auto* selection = new SlotSelection;
  selection->anchor = slot;
  selection->current = slot;
  selection->selected = std::make_unique<SlotRange>(schedule.FindTask(slot));
  selection->limits = std::make_unique<SlotRange>(schedule.FindTask(slot));
  // On a free slot, the selection shrinks to the pressed slot alone, and the found run is kept
  // only as limits.
  if (schedule.slot(slot).field[kSlotRecording] == 0) {
    selection->selected->first = slot;
    selection->selected->last = slot;
    SlotRange& limits = *selection->limits;
    // A drag never crosses the week's end: a free run that wraps is cut on
    // the side the press was on.
    if (limits.first > limits.last) {
      // For example, limits 600..20 become 600..last slot on a press at 610, or 0..20 on a press
      // at 5.
      if (slot >= limits.first) limits.last = static_cast<std::uint16_t>(schedule.slot_count() - 1);
      else limits.first = 0;
    }
  }
  return selection;
}

bool ExtendSlotSelection(SlotSelection* selection, std::uint16_t slot) {
  if (selection == nullptr) return false;
  const SlotRange& limits = *selection->limits;
  // A task selection's limits may wrap; it is never extended.
  if (limits.first > limits.last) return false;
  // Clamping keeps a drag that leaves the free run pinned at the run's edge, so it never reaches
  // into a task.
  slot = std::clamp(slot, limits.first, limits.last);
  if (slot == selection->current) return false;
  selection->current = slot;
  // The anchor stays fixed, so a drag can pass it: anchor 10 and slot 7 give 7..10.
  selection->selected->first = std::min(selection->anchor, slot);
  selection->selected->last = std::max(selection->anchor, slot);
  return true;
}

SlotConfig SelectionFirstSlot(const SlotSelection* selection, const ScheduleData& schedule) {
  if (selection == nullptr) return SlotConfig{};
  return schedule.FirstSlotOf(*selection->selected);
}

void FreeSlotSelection(SlotSelection* selection) { delete selection; }

bool RangeContains(const SlotRange& range, std::uint16_t slot) {
  // For example, the wrapping range 600..20 contains 610 and 5, but not 300.
  if (range.first <= range.last) return range.first <= slot && slot <= range.last;
  return slot <= range.last || slot >= range.first;
}
