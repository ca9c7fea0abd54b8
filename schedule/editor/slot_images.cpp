/*
 * Loads slot bitmaps by resource name, and keeps each slot's base picture plus a list of trigger
 * icons that grows by one entry for each overlay added.
 */
#include "schedule/editor/slot_images.h"

#include "platform/gui/bitmaps.h"

SlotBitmap::SlotBitmap(const wxString& name, std::uint8_t kind) : wxBitmap(LoadResourceBitmap(name)), kind(kind), name(name) {}

void SlotImage::AddOverlay(SlotBitmap* icon) {
  // Copies the old pointers into an array one entry longer; only the array is owned, never the
  // icons.
  std::unique_ptr<SlotBitmap*[]> grown(new SlotBitmap*[overlayCount + 1]);
  for (std::uint16_t i = 0; i < overlayCount; ++i) grown[i] = overlays[i];
  grown[overlayCount] = icon;
  overlays = std::move(grown);
  ++overlayCount;
}

void SlotImage::Reset(SlotBitmap* picture) {
  base = picture;
  overlays.reset();
  overlayCount = 0;
}
