// A run of slots the user selects on the week grid: with the left button by
// dragging over free slots, or a whole task with the right button.
#pragma once

#include <cstdint>
#include <memory>

#include "schedule/schedule_data.h"

struct SlotSelection {
  std::uint16_t anchor = 0;   // slot the selection started on
  std::uint16_t current = 0;  // slot it reaches to now
  std::unique_ptr<SlotRange> selected;
  std::unique_ptr<SlotRange> limits;  // where a drag may extend it
};

// A free slot selects itself, within the free run around it cut at the
// week's end on the slot's side; a task slot selects the whole task (which
// may wrap over the week's end) and never extends.
SlotSelection* MakeSlotSelection(std::uint16_t slot, ScheduleData& schedule);
// Moves the moving end to the slot, clamped into the limits. Returns whether
// the selection changed.
bool ExtendSlotSelection(SlotSelection* selection, std::uint16_t slot);
// The configuration of the selection's first slot.
SlotConfig SelectionFirstSlot(const SlotSelection* selection, const ScheduleData& schedule);
void FreeSlotSelection(SlotSelection* selection);

// Whether a slot lies in a range, wrapping ranges included.
bool RangeContains(const SlotRange& range, std::uint16_t slot);
