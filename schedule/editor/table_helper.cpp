/*
 * Builds and draws the week grid for one schedule type from the data of a GridSpec. Each strategy
 * loads its base and trigger-icon bitmaps once, keeps one SlotImage per slot, and maps mouse
 * points to cells. UpdateSlotImages must run after the schedule changes so that the per-slot
 * images match it. Draw then paints every cell from those images and lays the drag or menu
 * selection over them without storing it. BuildLayout creates the day header, hour column,
 * separator lines and legend around the grid, and MakeTableHelper picks the strategy by schedule
 * type.
 */
#include "schedule/editor/table_helper.h"

#include <wx/dc.h>
#include <wx/dcmemory.h>
#include <wx/intl.h>
#include <wx/panel.h>
#include <wx/settings.h>
#include <wx/sizer.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>

#include <algorithm>

#include "platform/gui/bitmaps.h"
#include "platform/gui/catalog_text.h"
#include "schedule/editor/slot_selection.h"
#include "schedule/editor/table.h"
#include "widgets/layout_Img.h"
#include "widgets/widget_place.h"

namespace {

constexpr int kDays = 7;
constexpr int kColumnWidth = 100;
constexpr int kGridHeight = 480;
// The time column plus seven day columns: 80 + 7 × 100 = 780.
constexpr int kLayoutWidth = 780;
constexpr int kTimeColumnWidth = 80;
// A second legend row is placed one row height lower, so a two-row legend needs a panel at least
// 100 high, which is the legendHeight that kHourlyExtGrid gives.
constexpr int kLegendRowHeight = 50;

// Base picture words by kind (0 to 8).
constexpr const char* kKindWords[] = {"SINGLE",        "START",        "MIDDLE",        "END",  "SINGLE_SELECT",
                                      "START_SELECT", "MIDDLE_SELECT", "END_SELECT", "EMPTY"};

const char* const kDayNames[kDays] = {wxTRANSLATE("Sunday"),   wxTRANSLATE("Monday"), wxTRANSLATE("Tuesday"),
                                      wxTRANSLATE("Wednesday"), wxTRANSLATE("Thursday"), wxTRANSLATE("Friday"),
                                      wxTRANSLATE("Saturday")};
const char* const kHourLabels[] = {wxTRANSLATE("00:00"), wxTRANSLATE("03:00"), wxTRANSLATE("06:00"),
                                   wxTRANSLATE("09:00"), wxTRANSLATE("12:00"), wxTRANSLATE("15:00"),
                                   wxTRANSLATE("18:00"), wxTRANSLATE("21:00")};
// The legend captions are keys too.
[[maybe_unused]] const char* const kLegendKeys[] = {
    wxTRANSLATE("Voice-Trigger\nOption"),
    wxTRANSLATE("Vibration-Trigger\nOption"),
    wxTRANSLATE("Motion-Trigger\nOption"),
    wxTRANSLATE("PIR-Trigger\nOption"),
    wxTRANSLATE("Ext-Trigger In\nContact Type\nOption"),
    wxTRANSLATE("Aux-Trigger Out\nContact Type\nOption")};
// Adding a trigger to kGridTriggers without a matching key here stops the build.
static_assert(sizeof(kLegendKeys) / sizeof(kLegendKeys[0]) == kGridTriggers.size(), "one key per trigger");

const wxColour& LabelColour() {
  static const wxColour grey(102, 102, 102);
  return grey;
}

wxStaticText* Label(wxWindow* parent, const wxString& text) {
  auto* label = new wxStaticText(parent, wxID_ANY, text, wxDefaultPosition, wxDefaultSize, 0, "staticText");
  label->SetForegroundColour(LabelColour());
  return label;
}

wxPanel* Panel(wxWindow* parent, const wxSize& size) {
  return new wxPanel(parent, wxID_ANY, wxPoint(0, 0), size, wxTAB_TRAVERSAL | wxNO_BORDER, "panel");
}

wxStaticBitmap* GridLine(wxWindow* parent, int width, int height) {
  wxImage image = LoadResourceImage("IDR_SCHEDULE_LINE");
  image.Rescale(width, height, wxIMAGE_QUALITY_NORMAL);
  return new wxStaticBitmap(parent, wxID_ANY, wxBitmap(image), wxDefaultPosition, wxDefaultSize, 0,
                            "staticBitmap");
}

// One legend item: its picture, its caption and its row (0 or 1).
struct LegendItem {
  wxWindow* icon;
  wxStaticText* text;
  int row;
};

// Places the legend's title and items with these gaps; returns whether every
// caption lies whole inside the panel.
// A text's size in its own font (the toolkit updates its natural size for
// a new font only once the window shows).
void FitText(wxStaticText* text) {
  wxMemoryDC dc;
  dc.SetFont(text->GetFont());
  wxCoord width = 0;
  wxCoord height = 0;
  // The multi-line extent counts every line break, so a three-line caption gets the height of all
  // three lines.
  dc.GetMultiLineTextExtent(text->GetLabel(), &width, &height);
  text->SetSize(width, height);
}

// The title sits at x = 25, centred on the whole panel's height, and items start at the title's
// width plus startGap. Each item is its icon, 8 pixels, its caption, then itemGap. Only captions
// are tested against the panel rectangle at (0, 0); icons are not. Example: a title 60 wide with
// startGap 55 puts the first icon at x = 115.
bool PlaceLegend(wxWindow* panel, wxStaticText* title, const std::vector<LegendItem>& items, int startGap,
                 int itemGap) {
  const wxSize size = panel->GetSize();
  FitText(title);
  widget_place::MoveTo(title, 25, (size.y - title->GetSize().y) / 2);
  const int start = title->GetSize().x + startGap;
  int x = start;
  bool fits = true;
  int row = 0;
  for (const LegendItem& item : items) {
    // A second row starts again under the first item.
    if (item.row != row) {
      row = item.row;
      x = start;
    }
    const int rowOffset = kLegendRowHeight * item.row;
    widget_place::MoveTo(item.icon, x, (kLegendRowHeight - item.icon->GetSize().y) / 2 + rowOffset);
    x += item.icon->GetSize().x + 8;
    FitText(item.text);
    widget_place::MoveTo(item.text, x, (kLegendRowHeight - item.text->GetSize().y) / 2 + rowOffset);
    // Once one caption fails, fits stays false, but the remaining items are still placed, so every
    // item has a position after each pass.
    fits = fits && wxRect(size).Contains(item.text->GetRect());
    x += item.text->GetSize().x + itemGap;
  }
  return fits;
}

// Lays out the legend as designed; where longer captions or a larger font
// would push items past the panel's edge, the gaps narrow and then the
// legend's font shrinks until every caption shows whole.
void LayoutLegend(wxWindow* panel, wxStaticText* title, const std::vector<LegendItem>& items, int startGap,
                  int itemGap) {
  if (PlaceLegend(panel, title, items, startGap, itemGap)) return;
  // The title starts at x = 25, so a start gap of 35 after its width leaves 10 pixels after its
  // right edge.
  constexpr int kTightStartGap = 35;  // 10 pixels after the title
  constexpr int kTightItemGap = 6;
  // std::min keeps a spec's own gaps when they are already tighter than the fallback, so this pass
  // never widens the layout.
  if (PlaceLegend(panel, title, items, std::min(startGap, kTightStartGap), std::min(itemGap, kTightItemGap))) return;
  // Only the captions shrink, by one point per step for at most six steps, while the title keeps
  // its bold font. If the sixth placement still fails, the legend stays placed at that smallest
  // size.
  for (int step = 0; step < 6; ++step) {
    for (const LegendItem& item : items) {
      wxFont font = item.text->GetFont();
      font.SetPointSize(font.GetPointSize() - 1);
      item.text->SetFont(font);
    }
    if (PlaceLegend(panel, title, items, std::min(startGap, kTightStartGap), std::min(itemGap, kTightItemGap))) {
      return;
    }
  }
}

}  // namespace

TableHelper::~TableHelper() = default;

template <const GridSpec& Spec>
TableHelperOf<Spec>::TableHelperOf(const CapabilityFlags& flags) {
  // Without kept capabilities every flag is 1, so every trigger up to triggerCount gets its icon
  // and its legend entry.
  if (Spec.keepsCapabilities) capabilities = flags;
  else capabilities.fill(1);

  const wxString prefix = Spec.basePrefix;
  if (Spec.hourlyForms) {
    // Index 2 x kind for the edge form, 2 x kind + 1 for the centre form.
    baseImages.resize(18);
    // kSlotFree is loaded alongside the eight drawn kinds 0 to 7. Each kind's number is also the
    // kind stored in its SlotBitmap, which PictureAt reads back to find the selected form.
    for (int kind : {int{kSlotFree}, 0, 1, 2, 3, 4, 5, 6, 7}) {
      for (int centre = 0; centre < 2; ++centre) {
        // Example: with prefix IDR_SCHEDULE_II_SLOT_ and kind 1, entry 2 is named
        // IDR_SCHEDULE_II_SLOT_START_EDGE and entry 3 IDR_SCHEDULE_II_SLOT_START_CENTER.
        baseImages[2 * kind + centre] = std::make_unique<SlotBitmap>(
            prefix + kKindWords[kind] + (centre ? "_CENTER" : "_EDGE"), static_cast<std::uint8_t>(kind));
      }
    }
  } else {
    baseImages.resize(9);
    for (int kind : {int{kSlotFree}, 0, 1, 2, 3, 4, 5, 6, 7}) {
      baseImages[kind] = std::make_unique<SlotBitmap>(prefix + kKindWords[kind], static_cast<std::uint8_t>(kind));
    }
  }

  // Normal forms first, then the selected forms in the same order.
  const std::size_t count = Spec.triggerCount;
  overlayImages.resize(2 * count);
  for (std::size_t i = 0; i < count; ++i) {
    const wxString name = wxString("IDR_SCHEDULE_SLOT_CFG_") + kGridTriggers[i].word + Spec.iconSuffix;
    // Each overlay stores its own index as its kind, i for the normal form and i + count for the
    // selected form, so the selected twin of any icon sits at kind + triggerCount.
    overlayImages[i] = std::make_unique<SlotBitmap>(name, static_cast<std::uint8_t>(i));
    overlayImages[i + count] = std::make_unique<SlotBitmap>(name + "_SELECT", static_cast<std::uint8_t>(i + count));
  }

  const std::size_t perDay = schedule_type_info(Spec.scheduleType).slots_per_day;
  images_.resize(kDays * perDay);
  // columns point into images_, so images_ must not be resized after this, or those pointers would
  // dangle.
  for (int day = 0; day < kDays; ++day) columns[day] = &images_[day * perDay];
}

template <const GridSpec& Spec>
TableHelperOf<Spec>::~TableHelperOf() = default;

template <const GridSpec& Spec>
wxSize TableHelperOf<Spec>::GetCellSize() const {
  return wxSize(kColumnWidth, Spec.cellHeight);
}

template <const GridSpec& Spec>
GridCell TableHelperOf<Spec>::CellAt(const wxPoint& point) const {
  const int perDay = schedule_type_info(Spec.scheduleType).slots_per_day;
  // Integer division picks the cell, and clamping pins points beyond any edge of the grid to the
  // nearest edge cell. Example: on the hourly grid, with 20-pixel cells, the point (250, 95) gives
  // day 2 and row 4.
  const int day = std::clamp(point.x / kColumnWidth, 0, kDays - 1);
  const int row = std::clamp(point.y / Spec.cellHeight, 0, perDay - 1);
  return {day, static_cast<std::uint8_t>(row)};
}

template <const GridSpec& Spec>
std::uint16_t TableHelperOf<Spec>::SlotIndexAt(const wxPoint& point) const {
  const GridCell cell = CellAt(point);
  // Slots are numbered day by day: slots_per_day × day + row, so Monday's first slot follows
  // Sunday's last.
  return static_cast<std::uint16_t>(schedule_type_info(Spec.scheduleType).slots_per_day * cell.day + cell.row);
}

template <const GridSpec& Spec>
SlotBitmap* TableHelperOf<Spec>::Base(std::uint8_t kind, std::size_t slot) const {
  if (!Spec.hourlyForms) return baseImages[kind].get();
  // Slots whose index is a multiple of 3 get the edge form and the others get the centre form:
  // slot 6 is an edge cell, while slots 7 and 8 are centre cells.
  return baseImages[2 * kind + (slot % 3 == 0 ? 0 : 1)].get();
}

template <const GridSpec& Spec>
void TableHelperOf<Spec>::SetPicture(std::size_t slot, std::uint8_t kind, const SlotConfig* icons) {
  SlotImage& image = images_[slot];
  image.Reset(Base(kind, slot));
  if (icons == nullptr) return;
  for (std::size_t i = 0; i < Spec.triggerCount; ++i) {
    const SlotField byte = kGridTriggers[i].byte;
    // An icon needs both the slot's trigger byte and the capability flag, so a trigger that is not
    // enabled never shows even when the slot has it set. Icons are added in kGridTriggers order.
    if (icons->field[byte] != 0 && capabilities[byte] != 0) image.AddOverlay(overlayImages[i].get());
  }
}

template <const GridSpec& Spec>
void TableHelperOf<Spec>::UpdateSlotImages(ScheduleData& schedule) {
  // Capping the count at both sizes keeps both the schedule and the image table within their
  // bounds.
  const std::size_t count = std::min(schedule.slot_count(), images_.size());
  std::size_t covered = 0;
  std::size_t a = 0;
  // Each pass paints one run returned by FindTask from slot a, whether free or a task. covered
  // counts the painted slots and ends the loop once all have been done, even after a wrapping run
  // has already painted the start of the week.
  while (covered < count && a < count) {
    const SlotRange run = schedule.FindTask(a);
    const SlotConfig config = schedule.FirstSlotOf(run);
    // A run counts as a task only when its first slot's recording byte is non-zero, and all its
    // cells take their icons from that first slot's configuration.
    const bool task = config.field[kSlotRecording] != 0;
    const std::size_t first = run.first;
    const std::size_t last = run.last;
    auto middle = [&](std::size_t from, std::size_t to) {
      for (std::size_t s = from; s <= to; ++s) SetPicture(s, kSlotMiddle, nullptr);
    };
    if (!task) {
      auto freeRange = [&](std::size_t from, std::size_t to) {
        for (std::size_t s = from; s <= to; ++s) SetPicture(s, kSlotFree, nullptr);
      };
      if (first <= last) freeRange(first, last);
      else {
        freeRange(0, last);
        freeRange(first, count - 1);
      }
    } else if (first == last) {
      SetPicture(first, kSlotSingle, &config);
    } else {
      // A wrapping task starts in Saturday and ends in Sunday.
      if (first < last) middle(first + 1, last - 1);
      else {
        if (last > 0) middle(0, last - 1);
        if (first + 1 < count) middle(first + 1, count - 1);
      }
      SetPicture(first, kSlotStart, &config);
      // Only a single or start cell receives config's icons; end and middle cells are drawn
      // without icons.
      SetPicture(last, kSlotEnd, nullptr);
    }
    // A wrapping run counts both of its pieces. Example: with count = 168, a run from 165 to 2
    // adds 2 + 1 + 168 − 165 = 6.
    covered += first <= last ? last - first + 1 : last + 1 + count - first;
    a = last + 1;
  }
}

template <const GridSpec& Spec>
CellPicture TableHelperOf<Spec>::PictureAt(std::size_t c, const SlotSelection* drag,
                                           const SlotSelection* menu) const {
  const SlotImage& image = images_[c];
  CellPicture picture;
  picture.base = image.base;
  bool selected = false;
  bool icons = true;
  // A drag hides the menu selection.
  if (drag != nullptr) {
    const std::size_t f = drag->selected->first;
    const std::size_t g = drag->selected->last;
    if (f <= c && c <= g) {
      const std::uint8_t kind = f == g ? kSlotSingle : c == f ? kSlotStart : c == g ? kSlotEnd : kSlotMiddle;
      picture.base = Base(kind + kSlotSelected, c);
      selected = true;
      icons = f == g || c == f;
    }
  } else if (menu != nullptr && image.base != nullptr && image.base->kind < kSlotSelected &&
             RangeContains(*menu->selected, static_cast<std::uint16_t>(c))) {
    // The menu selection only restyles cells whose stored base is not already a selected form,
    // keeping the cell's own shape in its selected version.
    picture.base = Base(image.base->kind + kSlotSelected, c);
    selected = true;
  }
  if (!icons) return picture;
  const std::size_t half = Spec.triggerCount;
  // At most six icons are kept, the size of CellPicture::icons.
  picture.iconCount = std::min<std::uint16_t>(image.overlayCount, picture.icons.size());
  for (std::uint16_t i = 0; i < picture.iconCount; ++i) {
    const SlotBitmap* icon = image.overlays[i];
    // In a selected cell, each icon is swapped for its selected twin at kind + triggerCount.
    picture.icons[i] = selected ? overlayImages[icon->kind + half].get() : icon;
  }
  return picture;
}

template <const GridSpec& Spec>
void TableHelperOf<Spec>::Draw(wxDC& dc, const SlotSelection* drag, const SlotSelection* menu) {
  // Every cell is repainted from scratch. The DC is cleared, then each 100-pixel day column is
  // drawn top to bottom.
  dc.Clear();
  dc.SetBackgroundMode(wxTRANSPARENT);
  const std::size_t perDay = schedule_type_info(Spec.scheduleType).slots_per_day;
  for (int day = 0; day < kDays; ++day) {
    const int x = kColumnWidth * day;
    for (std::size_t row = 0; row < perDay; ++row) {
      const int y = static_cast<int>(row) * Spec.cellHeight;
      const CellPicture picture = PictureAt(perDay * day + row, drag, menu);
      if (picture.base != nullptr) dc.DrawBitmap(*picture.base, x, y, false);
      for (std::uint16_t i = 0; i < picture.iconCount; ++i) {
        // Example: on the hourly grid, a cell's third icon lands at x + 8 + 2 × 16 = x + 40 and y
        // + 5.
        dc.DrawBitmap(*picture.icons[i], x + Spec.iconX + Spec.iconStep * i, y + Spec.iconY, false);
      }
    }
  }
}

template <const GridSpec& Spec>
std::vector<LegendEntry> TableHelperOf<Spec>::LegendEntries() const {
  std::vector<LegendEntry> entries;
  for (std::size_t i = 0; i < Spec.triggerCount; ++i) {
    const GridTrigger& trigger = kGridTriggers[i];
    // shown carries the trigger's capability flag; BuildLayout skips entries whose flag is 0.
    entries.push_back({wxString("IDR_SCHEDULE_REMARK_") + trigger.word + Spec.iconSuffix, Tr(trigger.caption),
                       capabilities[trigger.byte]});
  }
  return entries;
}

template <const GridSpec& Spec>
wxBoxSizer* TableHelperOf<Spec>::BuildLayout(wxWindow* dialog, Table* grid) {
  auto* column = new wxBoxSizer(wxVERTICAL);
  auto* middle = new wxBoxSizer(wxHORIZONTAL);

  wxPanel* header = Panel(dialog, wxSize(kLayoutWidth, 35));
  wxPanel* times = Panel(dialog, wxSize(kTimeColumnWidth, kGridHeight));
  wxPanel* legend = Panel(dialog, wxSize(kLayoutWidth, Spec.legendHeight));
  header->SetBackgroundColour(*wxWHITE);
  times->SetBackgroundColour(*wxWHITE);
  legend->SetBackgroundColour(wxColour(255, 255, 225));

  for (int day = 0; day < kDays; ++day) {
    wxStaticText* name = Label(header, Tr(kDayNames[day]));
    // Day names are centred over their column, shifted right past the time column: a Sunday label
    // 40 wide lands at 80 + (100 − 40) / 2 = 110.
    widget_place::MoveTo(name, kTimeColumnWidth + kColumnWidth * day + (kColumnWidth - name->GetSize().x) / 2, 15);
  }

  new layout_Img(times, wxSize(kTimeColumnWidth, kGridHeight), LoadResourceBitmap("IDR_SCHEDULE_TIME_BG"));
  for (int k = 0; k < 8; ++k) {
    wxStaticText* hour = Label(times, Tr(kHourLabels[k]));
    // Labels are right-aligned at x = 72 and spaced 60 pixels apart, so the eight labels span the
    // 480-pixel grid height.
    widget_place::MoveTo(hour, 72 - hour->GetSize().x, 5 + 60 * k);
  }

  wxStaticText* title = Label(legend, Tr("LEGEND:"));
  const wxFont base = wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT);
  title->SetFont(wxFont(base.GetPointSize(), wxFONTFAMILY_DEFAULT, wxFONTSTYLE_NORMAL, wxFONTWEIGHT_BOLD, false,
                        wxEmptyString, wxFONTENCODING_DEFAULT));
  std::vector<LegendItem> items;
  // The recording-task item always comes first, on row 0, whatever row the trigger items take.
  items.push_back({new layout_Img(legend, wxSize(95, 35), LoadResourceBitmap("IDR_SCHEDULE_REMARK_TASK")),
                   Label(legend, Tr("Recording\nTask")), 0});
  const wxSize iconSize(Spec.legendIconWidth, Spec.legendIconHeight);
  for (const LegendEntry& entry : LegendEntries()) {
    if (entry.shown == 0) continue;
    items.push_back({new layout_Img(legend, iconSize, LoadResourceBitmap(entry.bitmap)), Label(legend, entry.caption),
                     Spec.legendSecondRow ? 1 : 0});
  }
  // Layout runs only after every caption exists, because LayoutLegend measures all of them and may
  // shrink all of them together.
  LayoutLegend(legend, title, items, Spec.legendStartGap, Spec.legendItemGap);

  // Alignment along a box sizer's own direction means nothing (and the
  // toolkit rejects it): the items follow each other in order.
  middle->Add(times, 0, 0);
  middle->Add(grid, 0, 0);
  column->Add(header, 0, 0);
  column->Add(GridLine(dialog, kLayoutWidth, 1), 0, 0);
  column->Add(middle, 1, wxEXPAND);
  column->Add(GridLine(dialog, kLayoutWidth, 2), 0, 0);
  column->Add(legend, 0, 0);
  return column;
}

// The member definitions live only in this file, so these explicit instantiations are what
// TableHelperI, TableHelperII and TableHelperIII link against elsewhere.
template class TableHelperOf<kThreeHourGrid>;
template class TableHelperOf<kHourlyGrid>;
template class TableHelperOf<kHourlyExtGrid>;

std::unique_ptr<TableHelper> MakeTableHelper(const ScheduleData& schedule) {
  switch (schedule.type()) {
    case kScheduleTypeHourly:
      return std::make_unique<TableHelperII>(schedule.capabilities());
    case kScheduleTypeHourlyExt:
      return std::make_unique<TableHelperIII>(schedule.capabilities());
    default:
      // Any other type gets the three-hour grid. Its default flags have no effect, since that spec
      // shows every trigger.
      return std::make_unique<TableHelperI>();
  }
}
