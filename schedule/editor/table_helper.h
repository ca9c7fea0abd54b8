// What the week grid leaves to its schedule type: cell geometry and hit
// testing, the surroundings (day names, hour labels, lines, legend), the slot
// pictures and the drawing. Three strategies, one per schedule type; they
// differ only in the data of a GridSpec.
#pragma once

#include <wx/gdicmn.h>
#include <wx/string.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "schedule/editor/slot_images.h"
#include "schedule/schedule_data.h"

class Table;
class wxBoxSizer;
class wxDC;
class wxWindow;
struct SlotSelection;

// A cell of the grid: day column (0 = Sunday) and row of the day.
struct GridCell {
  int day;
  std::uint8_t row;
};

class TableHelper {
 public:
  virtual ~TableHelper();
  virtual wxSize GetCellSize() const = 0;
  // Every point maps onto a cell: points outside the grid are clamped.
  virtual std::uint16_t SlotIndexAt(const wxPoint& point) const = 0;
  virtual GridCell CellAt(const wxPoint& point) const = 0;
  // Builds the grid's surroundings on the dialog and returns their sizer,
  // the grid placed in it.
  virtual wxBoxSizer* BuildLayout(wxWindow* dialog, Table* grid) = 0;
  virtual void UpdateSlotImages(ScheduleData& schedule) = 0;
  virtual void Draw(wxDC& dc, const SlotSelection* drag, const SlotSelection* menu) = 0;
};

// One trigger source: its slot byte, the word of its bitmap names and its
// legend caption. Icon index = position in kGridTriggers.
struct GridTrigger {
  SlotField byte;
  const char* word;
  const char* caption;  // English, a catalog key
};

inline constexpr std::array<GridTrigger, 6> kGridTriggers{{
    {kSlotVoiceTrigger, "VOX", "Voice-Trigger\nOption"},
    {kSlotVibrationTrigger, "VIB", "Vibration-Trigger\nOption"},
    {kSlotMotionTrigger, "MOTION", "Motion-Trigger\nOption"},
    {kSlotPirTrigger, "PIR", "PIR-Trigger\nOption"},
    {kSlotExternalTriggerIn, "EXT_IN", "Ext-Trigger In\nContact Type\nOption"},
    {kSlotAuxiliaryTriggerOut, "EXT_OUT", "Aux-Trigger Out\nContact Type\nOption"},
}};

// What a strategy is made of.
struct GridSpec {
  std::int32_t scheduleType;
  bool keepsCapabilities;  // false: every trigger is shown
  bool hourlyForms;        // edge and centre form of every base picture
  const char* basePrefix;  // base picture names, before the kind's word
  int cellHeight;
  std::size_t triggerCount;  // the first entries of kGridTriggers
  const char* iconSuffix;    // after the trigger's word in icon names
  int iconX, iconY, iconStep;  // first icon's offset in a cell, and the step
  int legendHeight;
  int legendStartGap;
  int legendItemGap;
  bool legendSecondRow;  // trigger items on a row of their own
  int legendIconWidth, legendIconHeight;
};

inline constexpr GridSpec kThreeHourGrid{kScheduleTypeThreeHour, false, false, "IDR_SCHEDULE_I_SLOT_", 60, 3, "",
                                         11, 7, 16, 50, 55, 25, false, 11, 11};
inline constexpr GridSpec kHourlyGrid{kScheduleTypeHourly, true, true, "IDR_SCHEDULE_II_SLOT_", 20, 4, "",
                                      8, 5, 16, 50, 45, 15, false, 11, 11};
inline constexpr GridSpec kHourlyExtGrid{kScheduleTypeHourlyExt, true, true, "IDR_SCHEDULE_II_SLOT_", 20, 6, "_V2",
                                         8, 5, 13, 100, 45, 15, true, 9, 11};

// What one cell shows: a base picture and its icons, in drawing order.
struct CellPicture {
  const SlotBitmap* base = nullptr;
  std::uint16_t iconCount = 0;
  std::array<const SlotBitmap*, 6> icons{};
};

// A legend item while the legend is built.
struct LegendEntry {
  wxString bitmap;
  wxString caption;  // translated
  std::uint8_t shown;
};

template <const GridSpec& Spec>
class TableHelperOf final : public TableHelper {
 public:
  // The capability flags decide which triggers are drawn and listed; a
  // strategy that keeps none shows them all.
  explicit TableHelperOf(const CapabilityFlags& flags = CapabilityFlags{});
  ~TableHelperOf() override;
  TableHelperOf(const TableHelperOf&) = delete;
  TableHelperOf& operator=(const TableHelperOf&) = delete;

  wxSize GetCellSize() const override;
  std::uint16_t SlotIndexAt(const wxPoint& point) const override;
  GridCell CellAt(const wxPoint& point) const override;
  wxBoxSizer* BuildLayout(wxWindow* dialog, Table* grid) override;
  void UpdateSlotImages(ScheduleData& schedule) override;
  void Draw(wxDC& dc, const SlotSelection* drag, const SlotSelection* menu) override;

  // The pictures of a cell as Draw shows them with these selections.
  CellPicture PictureAt(std::size_t slot, const SlotSelection* drag, const SlotSelection* menu) const;
  const SlotImage& ImageAt(std::size_t slot) const { return images_[slot]; }
  std::size_t SlotCount() const { return images_.size(); }
  std::vector<LegendEntry> LegendEntries() const;

  const std::int32_t scheduleType = Spec.scheduleType;
  CapabilityFlags capabilities{};

 private:
  SlotBitmap* Base(std::uint8_t kind, std::size_t slot) const;
  void SetPicture(std::size_t slot, std::uint8_t kind, const SlotConfig* icons);

  std::vector<std::unique_ptr<SlotBitmap>> baseImages;
  std::vector<std::unique_ptr<SlotBitmap>> overlayImages;
  std::array<SlotImage*, 7> columns{};
  std::vector<SlotImage> images_;
};

using TableHelperI = TableHelperOf<kThreeHourGrid>;
using TableHelperII = TableHelperOf<kHourlyGrid>;
using TableHelperIII = TableHelperOf<kHourlyExtGrid>;

// The strategy of a schedule type: 3 and 4 hourly, any other the 3-hour grid.
std::unique_ptr<TableHelper> MakeTableHelper(const ScheduleData& schedule);
