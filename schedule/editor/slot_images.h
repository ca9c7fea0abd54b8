// The pictures the week grid is drawn from: one base picture per slot (free,
// or where the slot lies in its task) and the trigger icons of a task's first
// slot.
#pragma once

#include <wx/bitmap.h>
#include <wx/string.h>

#include <cstdint>
#include <memory>

// Kinds of base pictures; the selected form of kind k is k + kSlotSelected.
enum SlotKind : std::uint8_t {
  kSlotSingle = 0,
  kSlotStart = 1,
  kSlotMiddle = 2,
  kSlotEnd = 3,
  kSlotSelected = 4,
  kSlotFree = 8,
};

// A bitmap loaded by its own resource name (no catalog lookup), with its kind
// in its table: the base picture's kind, or a trigger icon's index.
class SlotBitmap : public wxBitmap {
 public:
  SlotBitmap(const wxString& name, std::uint8_t kind);
  std::uint8_t kind;
  wxString name;  // for diagnostics and tests
};

// The picture of one slot. The bitmaps belong to the strategy; only the
// overlay array is owned.
struct SlotImage {
  SlotBitmap* base = nullptr;
  std::uint16_t overlayCount = 0;
  std::unique_ptr<SlotBitmap*[]> overlays;

  void AddOverlay(SlotBitmap* icon);
  // Sets the base picture and drops every icon (null releases the picture).
  void Reset(SlotBitmap* picture);
};
