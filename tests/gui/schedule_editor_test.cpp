// The schedule editor on its own: selection rules, slot pictures, the task
// dialog and the schedule dialog with its grid, run in real modal loops.
#include <gtest/gtest.h>
#include <wx/dcclient.h>
#include <wx/frame.h>
#include <wx/settings.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/uiaction.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "device/model_table.h"
#include "platform/gui/bitmaps.h"
#include "schedule/editor/slot_selection.h"
#include "schedule/editor/task_config_dialog.h"
#include "tests/gui/gui_test_util.h"
#include "tests/gui/schedule_test_util.h"

namespace {

using schedule_test::ModalScript;
using schedule_test::Utf8;

// Builds a SlotConfig whose recording field is always 1, plus a 1 in each listed field. So
// Config({}) is a plain recording task with no trigger, and most cases build on it.
SlotConfig Config(std::initializer_list<SlotField> set) {
  SlotConfig config;
  config.field[kSlotRecording] = 1;
  for (SlotField field : set) config.field[field] = 1;
  return config;
}

// One task for Schedule(): slots first to last, both ends included, all holding config. The
// selection cases show this. For a task at 20..25, a forward drag stops at 19 and a backward drag
// stops at 26.
struct Task {
  int first;
  int last;  // < first: wraps over the week's end
  SlotConfig config;
};

// Creates a ScheduleData of the given type and sets its capability bytes. The default bytes are
// the same as kNoPir. It then fills each task's range with that task's config, in list order. The
// range's third member is passed as nullptr.
std::unique_ptr<ScheduleData> Schedule(std::int32_t type, const std::vector<Task>& tasks,
                                       const CapabilityFlags& flags = {1, 1, 1, 1, 0, 0, 0, 0, 0, 0}) {
  auto schedule = std::make_unique<ScheduleData>(type);
  schedule->set_capabilities(flags);
  for (const Task& task : tasks) {
    schedule->FillRange({static_cast<std::uint16_t>(task.first), static_cast<std::uint16_t>(task.last), nullptr},
                        task.config);
  }
  return schedule;
}

// Ten capability bytes with the first nine set. Compared with kNoPir, the PIR icon and the fourth
// legend entry of the hourly grid appear only with these.
constexpr CapabilityFlags kAllFlags{1, 1, 1, 1, 1, 1, 1, 1, 1, 0};
// Only the first four capability bytes are set. The hourly grid then hides the PIR icon, and its
// fourth legend entry has shown == 0.
constexpr CapabilityFlags kNoPir{1, 1, 1, 1, 0, 0, 0, 0, 0, 0};

// ---- selection rules ---------------------------------------------------------

struct SelectionCase {
  // Used as the gtest test name through PrintTo and the name generator.
  const char* name;
  std::vector<Task> tasks;  // on a type 3 week (168 slots)
  // Slot where the selection starts, as made by MakeSlotSelection.
  int press;
  int moveTo;  // -1: no move
  // Expected bounds after the press and the optional move. first > last means the selection wraps
  // over the week's end.
  int first, last;
};

// Shown in the test names and failure messages instead of the raw bytes.
void PrintTo(const SelectionCase& c, std::ostream* os) { *os << c.name; }

class SelectionRules : public ::testing::TestWithParam<SelectionCase> {};

// Presses a slot on an hourly week of 168 slots, optionally extends to moveTo, and compares the
// selected range. The test owns the selection and must pass it to FreeSlotSelection. Example
// "DragForwardStopsBeforeATask": the task is at 20..25, the press is at 10 and the move is to 30.
// The selection is clamped to 10..19, the free run in front of the task.
TEST_P(SelectionRules, SelectWithinTheDragLimits) {
  const SelectionCase& c = GetParam();
  auto schedule = Schedule(kScheduleTypeHourly, c.tasks);
  SlotSelection* selection = MakeSlotSelection(static_cast<std::uint16_t>(c.press), *schedule);
  if (c.moveTo >= 0) ExtendSlotSelection(selection, static_cast<std::uint16_t>(c.moveTo));
  EXPECT_EQ(selection->selected->first, c.first);
  EXPECT_EQ(selection->selected->last, c.last);
  FreeSlotSelection(selection);
}

// Task config used by every selection case. Only the occupied slots matter here, not the config.
const SlotConfig kAlways = Config({});

// Per the cases, a drag orders slots by number and never crosses the week's end, even where the
// free run wraps. Pressing 160 and moving to 3 goes backwards to 26..160, not 160..3. Pressing 3
// and moving to 165 goes forward to 3..19. Only a press on a wrapping task gives first > last:
// slot 1 or 166 of task 165..2 selects 165..2 whole.
INSTANTIATE_TEST_SUITE_P(
    Cases, SelectionRules,
    ::testing::Values(
        SelectionCase{"DragForwardStopsBeforeATask", {{20, 25, kAlways}}, 10, 30, 10, 19},
        SelectionCase{"DragBackStopsAfterATask", {{20, 25, kAlways}}, 40, 5, 26, 40},
        SelectionCase{"DragAcrossMidnightIntoTheNextDay", {}, 22, 26, 22, 26},
        SelectionCase{"EndOfTheWeekClamps", {{20, 25, kAlways}}, 160, 167, 160, 167},
        SelectionCase{"StartOfTheWeekClamps", {{20, 25, kAlways}}, 10, 0, 0, 10},
        // Free from slot 26 over the week's end to slot 19.
        SelectionCase{"WrappingFreeRunOnlyOnTheSaturdaySide", {{20, 25, kAlways}}, 160, 3, 26, 160},
        SelectionCase{"WrappingFreeRunToTheWeeksEnd", {{20, 25, kAlways}}, 160, 167, 160, 167},
        SelectionCase{"WrappingFreeRunOnlyOnTheSundaySide", {{20, 25, kAlways}}, 3, 165, 3, 19},
        SelectionCase{"PressOnATaskSelectsItWhole", {{20, 25, kAlways}}, 22, -1, 20, 25},
        SelectionCase{"SundaySlotOfAWrappingTask", {{165, 2, kAlways}}, 1, -1, 165, 2},
        SelectionCase{"SaturdaySlotOfAWrappingTask", {{165, 2, kAlways}}, 166, -1, 165, 2}),
    [](const ::testing::TestParamInfo<SelectionCase>& info) { return std::string(info.param.name); });

// Checks the mapping in all three helpers. The grid is 700x480: seven day columns 100 wide, with
// 60-high rows (8 slots a day) or 20-high rows (24 a day). The slot is day * slotsPerDay + row,
// with both coordinates clamped into the grid. Example: (100,60) is column 1, row 1. That gives
// 1*8+1 = 9 on the three-hour grid and 1*24+3 = 27 on the hourly grid. (250,-30) clamps to row 0
// of column 2, giving 16 and 48.
TEST(GridGeometry, EveryPointMapsOntoACellClamped) {
  TableHelperI three;
  TableHelperII hourly(kNoPir);
  TableHelperIII ext(kAllFlags);
  // One probe point and its expected slot on the three-hour grid, and on both hourly grids.
  struct Point {
    wxPoint at;
    int threeHour;
    int hourly;
  };
  const Point points[] = {
      {{-5, -5}, 0, 0},   {{99, 59}, 0, 2},    {{100, 60}, 9, 27},   {{100, 20}, 8, 25},
      {{699, 479}, 55, 167}, {{5000, 5000}, 55, 167}, {{250, -30}, 16, 48}, {{-1, 470}, 7, 23},
  };
  for (const Point& p : points) {
    EXPECT_EQ(three.SlotIndexAt(p.at), p.threeHour) << p.at.x << "," << p.at.y;
    EXPECT_EQ(hourly.SlotIndexAt(p.at), p.hourly) << p.at.x << "," << p.at.y;
    // The hourly-ext helper shares the hourly geometry, so it is checked against the same column.
    EXPECT_EQ(ext.SlotIndexAt(p.at), p.hourly) << p.at.x << "," << p.at.y;
  }
  EXPECT_EQ(three.GetCellSize(), wxSize(100, 60));
  EXPECT_EQ(hourly.GetCellSize(), wxSize(100, 20));
}

// ---- slot pictures -------------------------------------------------------------

// Expected pictures, by slot: base name, then icon names.
using Pictures = std::map<int, std::vector<std::string>>;

// Turns the CellPicture for a slot into names: the base bitmap's name, or "none" if there is no
// base, then each icon name in drawing order. Passing drag and menu selections lets the pictures
// of selected slots be checked.
template <typename Helper>
std::vector<std::string> NamesOf(const Helper& helper, int slot, const SlotSelection* drag = nullptr,
                                 const SlotSelection* menu = nullptr) {
  const CellPicture picture = helper.PictureAt(slot, drag, menu);
  std::vector<std::string> names{picture.base != nullptr ? Utf8(picture.base->name) : "none"};
  for (std::uint16_t i = 0; i < picture.iconCount; ++i) names.push_back(Utf8(picture.icons[i]->name));
  return names;
}

// Refreshes the helper's images from schedule, then walks every slot. Listed slots must match
// their expected names. Unlisted slots must show the free picture when free is given, and are
// skipped when free is nullptr. On the hourly grids, where a cell is 20 high, the free name gains
// a form suffix. Slots 0, 3, 6, … use _EDGE and the rest use _CENTER, so slot 3 is _EDGE and slot
// 4 is _CENTER.
template <typename Helper>
void ExpectPictures(Helper& helper, ScheduleData& schedule, const Pictures& expected, const char* free) {
  helper.UpdateSlotImages(schedule);
  for (std::size_t s = 0; s < schedule.slot_count(); ++s) {
    auto it = expected.find(static_cast<int>(s));
    if (it != expected.end()) {
      EXPECT_EQ(NamesOf(helper, static_cast<int>(s)), it->second) << "slot " << s;
    } else if (free != nullptr) {
      const std::string form = s % 3 == 0 ? "_EDGE" : "_CENTER";
      // The three-hour grid, with 60-high cells, uses the bare free name with no suffix.
      const std::string name = std::string(free) + (helper.GetCellSize().y == 20 ? form : "");
      EXPECT_EQ(NamesOf(helper, static_cast<int>(s)), std::vector<std::string>{name}) << "slot " << s;
    }
  }
}

// Free-slot picture names of the three-hour grid (I) and the hourly grids (II).
const char* const kFreeI = "IDR_SCHEDULE_I_SLOT_EMPTY";
const char* const kFreeII = "IDR_SCHEDULE_II_SLOT_EMPTY";

// Covers the three-hour grid. An empty schedule shows the free picture in all 56 slots. Icons are
// drawn only on a task's first slot; the rest of the task shows only its base picture. Slot 10
// shows MOTION but no PIR icon, although both bytes are set.
TEST(SlotPictures, ThreeHourGrid) {
  TableHelperI helper;
  auto empty = Schedule(kScheduleTypeThreeHour, {});
  ExpectPictures(helper, *empty, {}, kFreeI);

  // One slot with voice and vibration (voice first whatever the byte order),
  // two slots, and the three icons whatever the model's flags.
  auto tasks = Schedule(kScheduleTypeThreeHour,
                        {{3, 3, Config({kSlotVibrationTrigger, kSlotVoiceTrigger})},
                         {10, 11, Config({kSlotMotionTrigger, kSlotPirTrigger})},
                         {20, 23, Config({})}},
                        CapabilityFlags{});
  ExpectPictures(helper, *tasks,
                 {{3, {"IDR_SCHEDULE_I_SLOT_SINGLE", "IDR_SCHEDULE_SLOT_CFG_VOX", "IDR_SCHEDULE_SLOT_CFG_VIB"}},
                  {10, {"IDR_SCHEDULE_I_SLOT_START", "IDR_SCHEDULE_SLOT_CFG_MOTION"}},
                  {11, {"IDR_SCHEDULE_I_SLOT_END"}},
                  {20, {"IDR_SCHEDULE_I_SLOT_START"}},
                  {21, {"IDR_SCHEDULE_I_SLOT_MIDDLE"}},
                  {22, {"IDR_SCHEDULE_I_SLOT_MIDDLE"}},
                  {23, {"IDR_SCHEDULE_I_SLOT_END"}}},
                 kFreeI);

  // The whole week one task: start at Sunday's first slot, end at Saturday's last.
  auto week = Schedule(kScheduleTypeThreeHour, {{0, 55, Config({kSlotVoiceTrigger})}});
  // Passing nullptr for free leaves the unlisted middle slots 2..53 unchecked.
  ExpectPictures(helper, *week,
                 {{0, {"IDR_SCHEDULE_I_SLOT_START", "IDR_SCHEDULE_SLOT_CFG_VOX"}},
                  {1, {"IDR_SCHEDULE_I_SLOT_MIDDLE"}},
                  {54, {"IDR_SCHEDULE_I_SLOT_MIDDLE"}},
                  {55, {"IDR_SCHEDULE_I_SLOT_END"}}},
                 nullptr);
}

// On an hourly task that wraps, the base follows the task order rather than the slot numbers. The
// task is START at 165, MIDDLE through 167, 0 and 1, and END at 2. Suffixes still go by slot
// number, so 165 and 0 are _EDGE.
TEST(SlotPictures, HourlyGridWrappingTaskAndCapabilities) {
  TableHelperII noPir(kNoPir);
  // Saturday 21:00 (slot 165) to Sunday 02:00 (slot 2), PIR byte set but
  // the model has no PIR.
  auto wrap = Schedule(kScheduleTypeHourly, {{165, 2, Config({kSlotPirTrigger, kSlotMotionTrigger})}}, kNoPir);
  // Only motion shows on slot 165. The PIR byte is set, but kNoPir leaves the PIR icon out.
  const Pictures wrapPictures{{165, {"IDR_SCHEDULE_II_SLOT_START_EDGE", "IDR_SCHEDULE_SLOT_CFG_MOTION"}},
                              {166, {"IDR_SCHEDULE_II_SLOT_MIDDLE_CENTER"}},
                              {167, {"IDR_SCHEDULE_II_SLOT_MIDDLE_CENTER"}},
                              {0, {"IDR_SCHEDULE_II_SLOT_MIDDLE_EDGE"}},
                              {1, {"IDR_SCHEDULE_II_SLOT_MIDDLE_CENTER"}},
                              {2, {"IDR_SCHEDULE_II_SLOT_END_CENTER"}}};
  ExpectPictures(noPir, *wrap, wrapPictures, kFreeII);

  // The same schedule on a helper with every capability adds the PIR icon after MOTION. This
  // helper runs UpdateSlotImages on its own through ExpectPictures.
  TableHelperII withPir(kAllFlags);
  ExpectPictures(withPir, *wrap,
                 {{165, {"IDR_SCHEDULE_II_SLOT_START_EDGE", "IDR_SCHEDULE_SLOT_CFG_MOTION",
                         "IDR_SCHEDULE_SLOT_CFG_PIR"}}},
                 nullptr);

  // A menu selection on the wrapping task: every slot of it in its selected
  // form, its icons too; a drag selection hides it.
  SlotSelection* menu = MakeSlotSelection(1, *wrap);
  // A press on slot 1 selects the whole wrapping task 165..2, as in the selection case
  // "SundaySlotOfAWrappingTask". So slot 165 takes the _SELECT base and _SELECT icons even though
  // slot 1 was pressed.
  EXPECT_EQ(NamesOf(withPir, 165, nullptr, menu),
            (std::vector<std::string>{"IDR_SCHEDULE_II_SLOT_START_SELECT_EDGE",
                                      "IDR_SCHEDULE_SLOT_CFG_MOTION_SELECT", "IDR_SCHEDULE_SLOT_CFG_PIR_SELECT"}));
  EXPECT_EQ(NamesOf(withPir, 0, nullptr, menu), std::vector<std::string>{"IDR_SCHEDULE_II_SLOT_MIDDLE_SELECT_EDGE"});
  EXPECT_EQ(NamesOf(withPir, 2, nullptr, menu), std::vector<std::string>{"IDR_SCHEDULE_II_SLOT_END_SELECT_CENTER"});
  // Slot 3 lies just outside the task and keeps its free picture under the menu selection.
  EXPECT_EQ(NamesOf(withPir, 3, nullptr, menu), std::vector<std::string>{"IDR_SCHEDULE_II_SLOT_EMPTY_EDGE"});

  // Slot 50 is free, so the drag starts as a one-slot selection and shows the SINGLE_SELECT base.
  SlotSelection* drag = MakeSlotSelection(50, *wrap);
  EXPECT_EQ(NamesOf(withPir, 50, drag, menu), std::vector<std::string>{"IDR_SCHEDULE_II_SLOT_SINGLE_SELECT_CENTER"});
  // With a drag selection present, the task's slots show their unselected pictures even though the
  // menu selection still covers them.
  EXPECT_EQ(NamesOf(withPir, 165, drag, menu),
            (std::vector<std::string>{"IDR_SCHEDULE_II_SLOT_START_EDGE", "IDR_SCHEDULE_SLOT_CFG_MOTION",
                                      "IDR_SCHEDULE_SLOT_CFG_PIR"}));
  // Extending the drag to 54 gives 50..54. The bases become START, MIDDLE and END, with the suffix
  // still set by slot number: 50 is _CENTER, 51 and 54 are _EDGE.
  ExtendSlotSelection(drag, 54);
  EXPECT_EQ(NamesOf(withPir, 50, drag, menu), std::vector<std::string>{"IDR_SCHEDULE_II_SLOT_START_SELECT_CENTER"});
  EXPECT_EQ(NamesOf(withPir, 51, drag, menu), std::vector<std::string>{"IDR_SCHEDULE_II_SLOT_MIDDLE_SELECT_EDGE"});
  EXPECT_EQ(NamesOf(withPir, 54, drag, menu), std::vector<std::string>{"IDR_SCHEDULE_II_SLOT_END_SELECT_EDGE"});
  // Both selections belong to the test and are freed by hand.
  FreeSlotSelection(drag);
  FreeSlotSelection(menu);
}

// Covers the hourly-ext grid. Fields are listed in reverse order here, yet the icons come out as
// VOX, VIB, MOTION, PIR, EXT_IN, EXT_OUT, all as _V2 bitmaps.
TEST(SlotPictures, HourlyExtGridShowsSixIconsInTheirOrder) {
  TableHelperIII helper(kAllFlags);
  SlotConfig all = Config({kSlotAuxiliaryTriggerOut, kSlotExternalTriggerIn, kSlotPirTrigger, kSlotMotionTrigger,
                           kSlotVibrationTrigger, kSlotVoiceTrigger});
  // Fields the grid cannot show (a contact type without its trigger) draw
  // as nothing more.
  SlotConfig odd = Config({kSlotExternalTriggerInContact});
  // Slot 40 holds only the contact-type byte, so it shows just its SINGLE base with no icon.
  auto schedule = Schedule(kScheduleTypeHourlyExt, {{30, 31, all}, {40, 40, odd}}, kAllFlags);
  ExpectPictures(helper, *schedule,
                 {{30,
                   {"IDR_SCHEDULE_II_SLOT_START_EDGE", "IDR_SCHEDULE_SLOT_CFG_VOX_V2", "IDR_SCHEDULE_SLOT_CFG_VIB_V2",
                    "IDR_SCHEDULE_SLOT_CFG_MOTION_V2", "IDR_SCHEDULE_SLOT_CFG_PIR_V2",
                    "IDR_SCHEDULE_SLOT_CFG_EXT_IN_V2", "IDR_SCHEDULE_SLOT_CFG_EXT_OUT_V2"}},
                  {31, {"IDR_SCHEDULE_II_SLOT_END_CENTER"}},
                  {40, {"IDR_SCHEDULE_II_SLOT_SINGLE_CENTER"}}},
                 kFreeII);
}

// Collects each legend entry's shown value. The three-hour helper has three entries, the hourly
// helper four, and the hourly-ext helper six. The hourly helper's fourth entry is shown only with
// kAllFlags. A mixed byte set hides the third, fourth and sixth entries of the ext legend.
TEST(Legend, EntriesFollowTheCapabilityFlags) {
  auto shown = [](const std::vector<LegendEntry>& entries) {
    std::vector<int> flags;
    for (const LegendEntry& entry : entries) flags.push_back(entry.shown);
    return flags;
  };
  EXPECT_EQ(shown(TableHelperI().LegendEntries()), (std::vector<int>{1, 1, 1}));
  EXPECT_EQ(shown(TableHelperII(kNoPir).LegendEntries()), (std::vector<int>{1, 1, 1, 0}));
  EXPECT_EQ(shown(TableHelperII(kAllFlags).LegendEntries()), (std::vector<int>{1, 1, 1, 1}));
  EXPECT_EQ(shown(TableHelperIII(kAllFlags).LegendEntries()), (std::vector<int>{1, 1, 1, 1, 1, 1}));
  EXPECT_EQ(shown(TableHelperIII({1, 1, 0, 1, 0, 1, 1, 0, 0, 0}).LegendEntries()),
            (std::vector<int>{1, 1, 0, 0, 1, 0}));
  // The sixth ext legend entry is the _V2 external-out remark bitmap.
  EXPECT_EQ(Utf8(TableHelperIII(kAllFlags).LegendEntries()[5].bitmap), "IDR_SCHEDULE_REMARK_EXT_OUT_V2");
}

// Every bitmap name the legends of all three helpers ask for must be found by HasResourceBitmap,
// along with a fixed list of other names used by the editor.
TEST(SlotPictures, EveryNameTheStrategiesLoadExists) {
  TableHelperI a;
  TableHelperII b(kAllFlags);
  TableHelperIII c(kAllFlags);
  for (const auto& entries : {a.LegendEntries(), b.LegendEntries(), c.LegendEntries()}) {
    for (const LegendEntry& entry : entries) EXPECT_TRUE(HasResourceBitmap(entry.bitmap)) << Utf8(entry.bitmap);
  }
  for (const char* name : {"IDR_SCHEDULE_REMARK_TASK", "IDR_SCHEDULE_TIME_BG", "IDR_SCHEDULE_LINE", "IDR_MBINFO",
                           "IDR_PAGE_BORDER_TOP", "IDR_SCHEDULE_BUTTON_TICK_OUT", "IDR_SCHEDULE_BUTTON_CROSS_DOWN"}) {
    EXPECT_TRUE(HasResourceBitmap(name)) << name;
  }
}

// ---- dialogs -----------------------------------------------------------------

class ScheduleEditorTest : public ::testing::Test {
 protected:
  // A shown top-level frame is the parent for every dialog in these tests.
  void SetUp() override {
    frame_ = new wxFrame(nullptr, wxID_ANY, "schedule editor");
    frame_->Show();
  }
  void TearDown() override {
    // gtest evaluates the streamed message only when the check fails. So front() is reached only
    // when unexpected holds at least one entry.
    EXPECT_TRUE(script_.unexpected.empty()) << script_.unexpected.front();
    EXPECT_TRUE(script_.Done()) << "a step did not run";
    // wxWidgets deletes a destroyed top-level window later, at idle time, so gui_test::Yield
    // follows this call.
    frame_->Destroy();
    gui_test::Yield();
  }

  // The dialog on `schedule`, run modally through `step`; returns its code.
  int RunSchedule(std::unique_ptr<ScheduleData>& schedule, ModalScript::Step step) {
    // The dialog takes the address of the caller's unique_ptr rather than the object. So a
    // replacement of the pointer while the dialog is open is seen at OK, as the replaced-schedule
    // test shows.
    SchedulerDialog dialog(nullptr, frame_, "Schedule Settings", &schedule);
    // The step is queued before ShowModal, because ShowModal does not return until the script
    // closes the dialog.
    script_.Then(std::move(step));
    return dialog.ShowModal();
  }

  // Assumes the dialog the script passes in is the SchedulerDialog opened by RunSchedule.
  static Table* TableOf(wxDialog* dialog) { return static_cast<SchedulerDialog*>(dialog)->GetTable(); }

  // A task dialog step: optionally switch to triggered recording and tick
  // rows, then confirm.
  ModalScript::Step Confirm(std::vector<const char*> ticks = {}, bool triggered = false, const char* open = nullptr) {
    // Captures by value, because the step runs later inside the task dialog's modal loop, after
    // Confirm has returned.
    return [ticks, triggered, open](wxDialog* d) {
      auto* dialog = static_cast<TaskConfigDialog*>(d);
      if (triggered) schedule_test::Choose(dialog->GetTriggeringRadio());
      for (const char* caption : ticks) schedule_test::Tick(schedule_test::Row(dialog, caption)->check, true);
      if (open != nullptr) {
        // choices[1] is the row's second contact choice. TaskDialogModesEnableAndResetTheRows
        // shows it is the "Normal Open" one.
        schedule_test::Choose(schedule_test::Row(dialog, open)->choices[1].radio);
      }
      schedule_test::Press(dialog->GetOkButton());
    };
  }

  // Parent of the dialogs; created in SetUp and destroyed in TearDown.
  wxFrame* frame_ = nullptr;
  // Queue of steps, each run on the next modal dialog. It also records the dialog titles and any
  // dialog no step expected; TearDown checks both.
  ModalScript script_;
};

TEST_F(ScheduleEditorTest, CreateEditDeleteChangeTheGridsCopyOnlyAndOkCopiesBack) {
  // The wrapping task 165..2 must come through the round trip untouched; the last check looks at
  // its slot 0.
  auto schedule = Schedule(kScheduleTypeHourly, {{165, 2, Config({kSlotVoiceTrigger})}}, kNoPir);
  const ScheduleData before = *schedule;
  std::vector<SlotConfig> seen;
  int result = RunSchedule(schedule, [&](wxDialog* dialog) {
    Table* table = TableOf(dialog);
    // Create: the default task records always; it joins an equal neighbour.
    script_.Then(Confirm());
    // Each drag opens the task dialog modally on release, so its Confirm step must already be
    // queued.
    schedule_test::DragSlots(table, 10, 12);
    script_.Then(Confirm());
    // A backward drag gives 13..14. Its default plain-recording config equals that of 10..12, so
    // the two join into one task.
    schedule_test::DragSlots(table, 14, 13);
    ScheduleData copy = table->GetSchedule();
    EXPECT_EQ(copy.FindTask(11).first, 10);
    EXPECT_EQ(copy.FindTask(11).last, 14);
    // Cancel leaves the copy as it was.
    script_.Then([](wxDialog* d) { d->Close(); });
    schedule_test::DragSlots(table, 40, 41);
    EXPECT_TRUE(table->GetSchedule().slot(40).empty());
    EXPECT_EQ(schedule->slots(), before.slots()) << "the caller's schedule changed before OK";
    // Snapshot of the dialog's copy just before OK, so the copy-back can be compared slot by slot.
    seen = table->GetSchedule().slots();
    schedule_test::ClickImageButton(dialog, EVT_SCHEDULER_OK);
  });
  EXPECT_EQ(result, wxID_OK);
  EXPECT_EQ(schedule->slots(), seen);
  EXPECT_EQ(schedule->slot(10), Config({}));
  EXPECT_EQ(schedule->slot(14), Config({}));
  // The joined task ends at 14; slot 15 stays free.
  EXPECT_TRUE(schedule->slot(15).empty());
  EXPECT_EQ(schedule->slot(0), Config({kSlotVoiceTrigger}));
}

TEST_F(ScheduleEditorTest, CancelAndCloseBoxLeaveTheCallersScheduleUnchangedAfterEdits) {
  // Runs once with the Cancel image button and once with the dialog's close box. Both must give
  // wxID_CANCEL and leave the slots as they were.
  for (bool closeBox : {false, true}) {
    auto schedule = Schedule(kScheduleTypeThreeHour, {{5, 7, Config({kSlotMotionTrigger})}});
    const ScheduleData before = *schedule;
    const int result = RunSchedule(schedule, [&](wxDialog* dialog) {
      Table* table = TableOf(dialog);
      // Switching to triggered and ticking voice stores Config({kSlotVoiceTrigger}) into every
      // slot of the drag 20..30.
      script_.Then(Confirm({"Voice-Trigger"}, true));
      schedule_test::DragSlots(table, 20, 30);
      ASSERT_EQ(table->GetSchedule().slot(25), Config({kSlotVoiceTrigger}));
      if (closeBox) dialog->Close();
      else schedule_test::ClickImageButton(dialog, EVT_SCHEDULER_CANCEL);
    });
    EXPECT_EQ(result, wxID_CANCEL);
    EXPECT_EQ(schedule->slots(), before.slots());
  }
}

// OK with no edit still writes into the same ScheduleData object. The pointer the caller holds
// stays as it was, and the slots are unchanged.
TEST_F(ScheduleEditorTest, OkWithoutEditStillCopiesBack) {
  auto schedule = Schedule(kScheduleTypeHourlyExt, {{100, 110, Config({kSlotExternalTriggerIn})}}, kAllFlags);
  const ScheduleData before = *schedule;
  ScheduleData* object = schedule.get();
  EXPECT_EQ(RunSchedule(schedule, [](wxDialog* d) { schedule_test::ClickImageButton(d, EVT_SCHEDULER_OK); }),
            wxID_OK);
  EXPECT_EQ(schedule.get(), object);
  EXPECT_EQ(schedule->slots(), before.slots());
}

// A recorder read may replace the schedule while the dialog is open: OK then
// goes into the successor when the edit fits it, and otherwise into nothing.
TEST_F(ScheduleEditorTest, OkAfterTheScheduleWasReplacedGoesIntoASuccessorOfTheSameType) {
  // One replacement case: what to trace, the successor's type, and whether the edit should reach
  // it.
  struct Case {
    const char* what;
    std::int32_t successorType;  // kScheduleTypeNone: the schedule is gone
    bool kept;
  };
  const Case cases[] = {
      {"same type", kScheduleTypeHourly, true},
      {"another type", kScheduleTypeThreeHour, false},
      {"gone", kScheduleTypeNone, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto schedule = Schedule(kScheduleTypeHourly, {});
    std::unique_ptr<ScheduleData> successor;
    if (c.successorType != kScheduleTypeNone) successor = Schedule(c.successorType, {});
    // The successor's flags, or all zero when there is none. Clearing byte 0 makes them differ
    // from the dialog's copy. The check at the end then shows that OK keeps the successor's own
    // capabilities.
    CapabilityFlags flags = successor ? successor->capabilities() : CapabilityFlags{};
    if (successor) {
      flags[0] = 0;  // the successor's own capabilities stay
      successor->set_capabilities(flags);
    }
    std::unique_ptr<ScheduleData> old;
    bool dropped = false;
    const int result = RunSchedule(schedule, [&](wxDialog* dialog) {
      script_.Then(Confirm());
      schedule_test::DragSlots(TableOf(dialog), 1, 2);
      // The dialog holds the address of schedule, so moving the successor into it here is what the
      // dialog finds at OK.
      old = std::move(schedule);  // a recorder read replaced it meanwhile
      schedule = std::move(successor);
      schedule_test::ClickImageButton(dialog, EVT_SCHEDULER_OK);
      // EditDropped is read inside the step, while the dialog still exists.
      dropped = static_cast<SchedulerDialog*>(dialog)->EditDropped();
    });
    EXPECT_EQ(result, c.kept ? wxID_OK : wxID_CANCEL);
    EXPECT_EQ(dropped, !c.kept);
    // The replaced schedule never receives the edit of slots 1..2.
    EXPECT_TRUE(old->slot(1).empty());
    if (schedule) {
      EXPECT_EQ(schedule->type(), c.successorType);
      // Slot 1 is filled only when the successor kept the edit (same type); for another type it
      // stays empty.
      EXPECT_EQ(!schedule->slot(1).empty(), c.kept);
      EXPECT_EQ(schedule->capabilities(), flags);
    }
  }
}

// A left press on occupied slot 31 starts no drag and takes no capture. A right press on free slot
// 50 opens no menu. A left press on free slot 60 does start a drag, and a right press during it
// still opens no menu.
TEST_F(ScheduleEditorTest, LeftPressOnATaskAndRightPressOnAFreeSlotDoNothing) {
  auto schedule = Schedule(kScheduleTypeHourly, {{30, 33, Config({})}});
  RunSchedule(schedule, [&](wxDialog* dialog) {
    Table* table = TableOf(dialog);
    schedule_test::Mouse(table, wxEVT_LEFT_DOWN, schedule_test::CellCentre(table, 31));
    EXPECT_EQ(table->GetDragSelection(), nullptr);
    EXPECT_FALSE(table->HasCapture());
    schedule_test::Mouse(table, wxEVT_LEFT_UP, schedule_test::CellCentre(table, 31));
    schedule_test::Mouse(table, wxEVT_RIGHT_DOWN, schedule_test::CellCentre(table, 50));
    EXPECT_EQ(table->GetMenuSelection(), nullptr);
    // A right press during a drag is ignored.
    schedule_test::Mouse(table, wxEVT_LEFT_DOWN, schedule_test::CellCentre(table, 60));
    EXPECT_TRUE(table->HasCapture());
    schedule_test::Mouse(table, wxEVT_RIGHT_DOWN, schedule_test::CellCentre(table, 31));
    EXPECT_EQ(table->GetMenuSelection(), nullptr);
    // The release at 60 ends the drag and opens the Create Task dialog, so a closing step is
    // queued first.
    script_.Then([](wxDialog* d) { d->Close(); });
    schedule_test::Mouse(table, wxEVT_LEFT_UP, schedule_test::CellCentre(table, 60));
    EXPECT_FALSE(table->HasCapture());
    schedule_test::ClickImageButton(dialog, EVT_SCHEDULER_CANCEL);
  });
  // Only two dialogs opened. So the press on the task and both right presses opened none.
  EXPECT_EQ(script_.titles, (std::vector<std::string>{"Schedule Settings", "Create Task"}));
}

// The pop-up menu, driven by the keyboard as a user would.
TEST_F(ScheduleEditorTest, MenuEditsAWrappingTaskWholeAndDeletesATaskAtOnce) {
  auto schedule = Schedule(kScheduleTypeHourly, {{165, 2, Config({kSlotVoiceTrigger})}, {50, 52, Config({})}}, kNoPir);
  SlotConfig initial;
  const int result = RunSchedule(schedule, [&](wxDialog* dialog) {
    Table* table = TableOf(dialog);
    // CallAfter defers the keys to the event loop, so they reach the pop-up menu that the
    // following right press opens. Per the comments, one Down before Return picks edit and two
    // pick delete.
    auto pick = [table](int downs) {
      table->CallAfter([downs] {
        wxUIActionSimulator sim;
        for (int i = 0; i < downs; ++i) sim.Char(WXK_DOWN);
        sim.Char(WXK_RETURN);
      });
    };
    // Edit from a Sunday slot of the task that starts on Saturday.
    script_.Then([&](wxDialog* d) {
      // GetEdited, read before Confirm, gives the config the edit dialog opened with: the wrapping
      // task's voice config.
      initial = static_cast<TaskConfigDialog*>(d)->GetEdited();
      Confirm({"Motion-Trigger"})(d);
    });
    pick(1);
    schedule_test::Mouse(table, wxEVT_RIGHT_DOWN, schedule_test::CellCentre(table, 1));
    // Waits until the menu selection is cleared, which marks the menu as handled; the limit is
    // 3000.
    gui_test::WaitFor([&] { return table->GetMenuSelection() == nullptr; }, 3000);
    // Delete, without asking.
    pick(2);
    schedule_test::Mouse(table, wxEVT_RIGHT_DOWN, schedule_test::CellCentre(table, 51));
    gui_test::WaitFor([&] { return table->GetMenuSelection() == nullptr; }, 3000);
    schedule_test::ClickImageButton(dialog, EVT_SCHEDULER_OK);
  });
  EXPECT_EQ(result, wxID_OK);
  EXPECT_EQ(initial, Config({kSlotVoiceTrigger}));
  // The edit made from slot 1 reached all six slots of the task, from Saturday 165 to Sunday 2.
  for (int s : {165, 166, 167, 0, 1, 2}) EXPECT_EQ(schedule->slot(s), Config({kSlotVoiceTrigger, kSlotMotionTrigger})) << s;
  for (int s : {50, 51, 52}) EXPECT_TRUE(schedule->slot(s).empty()) << s;
}

// ---- task dialog -------------------------------------------------------------

struct RowsCase {
  // Test name, shown through PrintTo.
  const char* name;
  CapabilityFlags flags;
  // Row captions in their expected order, with each row's check-box y in ys. The check box sits at
  // x 55 and its label at x 75.
  std::vector<const char*> rows;
  std::vector<int> ys;
  // The panel's minimum size, which is also the dialog's client size, and the y of the OK and
  // Cancel buttons.
  wxSize panel;
  int buttonsY;
};

// Shown in the test names and failure messages instead of the raw bytes.
void PrintTo(const RowsCase& c, std::ostream* os) { *os << c.name; }

class TaskDialogRows : public ScheduleEditorTest, public ::testing::WithParamInterface<RowsCase> {};

TEST_P(TaskDialogRows, OfferedRowsAndGeometry) {
  const RowsCase& c = GetParam();
  // Opened on Config({}), a plain recording task, so the always radio is set and every row check
  // box is disabled.
  TaskConfigDialog dialog(frame_, "Create Task", "Create", "Cancel", c.flags, Config({}));
  ASSERT_EQ(dialog.GetOptions().size(), c.rows.size());
  for (std::size_t i = 0; i < c.rows.size(); ++i) {
    const auto& option = dialog.GetOptions()[i];
    EXPECT_EQ(Utf8(option.label->GetLabel()), c.rows[i]);
    EXPECT_EQ(option.check->GetPosition(), wxPoint(55, c.ys[i]));
    EXPECT_EQ(option.label->GetPosition(), wxPoint(75, c.ys[i]));
    // Opened on an always-recording task: every row disabled.
    EXPECT_FALSE(option.check->IsEnabled());
  }
  EXPECT_EQ(dialog.GetPanel()->GetMinSize(), c.panel);
  EXPECT_EQ(dialog.GetClientSize(), c.panel);
  EXPECT_EQ(dialog.GetOkButton()->GetPosition().y, c.buttonsY);
  // Cancel starts 15 pixels right of OK's right edge.
  EXPECT_EQ(dialog.GetCancelButton()->GetPosition().x,
            dialog.GetOkButton()->GetPosition().x + dialog.GetOkButton()->GetSize().x + 15);
  EXPECT_TRUE(dialog.GetAlwaysRadio()->GetValue());
  for (wxWindow* child : dialog.GetPanel()->GetChildren()) {
    if (auto* box = dynamic_cast<wxStaticBox*>(child)) {
      // The group box sits at 15,15 and is 270 wide, ending at x 285; its height is the panel
      // height less 75. For the 260-high panel that is 185.
      EXPECT_EQ(box->GetRect(), wxRect(15, 15, 270, c.panel.y - 75));
    }
  }
}

// Type4 rows step 30 from 105 up to 225, then the aux row follows at 305. OnlyExternalIn has the
// single external-in row at 105, a 250-high panel and buttons at 205.
INSTANTIATE_TEST_SUITE_P(
    Models, TaskDialogRows,
    ::testing::Values(RowsCase{"Type2And3",
                               kModelTable[2].capabilities,
                               {"Voice-Trigger", "Vibration-Trigger", "Motion-Trigger"},
                               {105, 135, 165},
                               wxSize(300, 260),
                               215},
                      RowsCase{"Type4",
                               kModelTable[5].capabilities,
                               {"Voice-Trigger", "Vibration-Trigger", "Motion-Trigger", "PIR-Trigger",
                                "Ext-Trigger In Contact Type", "Aux-Trigger Out Contact Type"},
                               {105, 135, 165, 195, 225, 305},
                               wxSize(300, 450),
                               405},
                      RowsCase{"OnlyExternalIn", {1, 0, 0, 0, 0, 1, 1, 0, 0, 0}, {"Ext-Trigger In Contact Type"},
                               {105}, wxSize(300, 250), 205}),
    [](const ::testing::TestParamInfo<RowsCase>& info) { return std::string(info.param.name); });

// A computed coordinate of -1 is a place like any other: the toolkit's Move
// would take it for "keep the old one".
TEST_F(ScheduleEditorTest, AChoicePlacedAtMinusOneLandsThere) {
  // The radio and text are centred vertically in choice.height, and the text starts 5 pixels right
  // of the radio.
  TriggerChoice choice(frame_, {"Normal Close", 0}, wxRB_GROUP, 40, 30);
  const int radioDy = (choice.height - choice.radio->GetSize().y) / 2;
  const int textDy = (choice.height - choice.text->GetSize().y) / 2;
  const int textDx = choice.radio->GetSize().x + 5;
  // Covers -1 in x, in y and in both for the choice's own place. The fourth point puts the text
  // itself at (-1,-1), and the last is an ordinary place.
  const wxPoint places[] = {{-1, 12}, {7, -1}, {-1, -1}, {-1 - textDx, -1 - textDy}, {7, 12}};
  for (const wxPoint& at : places) {
    SCOPED_TRACE(std::to_string(at.x) + "," + std::to_string(at.y));
    choice.Place(at.x, at.y);
    EXPECT_EQ(choice.radio->GetPosition(), wxPoint(at.x, at.y + radioDy));
    EXPECT_EQ(choice.text->GetPosition(), wxPoint(at.x + textDx, at.y + textDy));
  }
}

TEST_F(ScheduleEditorTest, TaskDialogModesEnableAndResetTheRows) {
  // A triggered external-in config with its contact byte, plus the further-flag byte set.
  SlotConfig initial = Config({kSlotExternalTriggerIn, kSlotExternalTriggerInContact});
  initial.field[kSlotFurtherFlag] = 1;
  TaskConfigDialog dialog(frame_, "Edit Task", "OK", "Cancel", kAllFlags, initial);
  const auto* ext = schedule_test::Row(&dialog, "Ext-Trigger In Contact Type");
  const auto* aux = schedule_test::Row(&dialog, "Aux-Trigger Out Contact Type");
  ASSERT_TRUE(ext && aux);
  // Opens triggered, the external box ticked with "Normal Open" enabled.
  EXPECT_TRUE(dialog.GetTriggeringRadio()->GetValue());
  EXPECT_TRUE(ext->check->GetValue());
  EXPECT_TRUE(ext->choices[1].radio->GetValue());
  EXPECT_TRUE(ext->choices[1].radio->IsEnabled());
  EXPECT_TRUE(aux->check->IsEnabled());
  // The aux box is not ticked, so its contact choices start disabled.
  EXPECT_FALSE(aux->choices[0].radio->IsEnabled());
  // The contact choices follow their box.
  schedule_test::Tick(aux->check, true);
  EXPECT_TRUE(aux->choices[0].radio->IsEnabled());
  schedule_test::Tick(aux->check, false);
  EXPECT_FALSE(aux->choices[0].radio->IsEnabled());
  schedule_test::Tick(aux->check, true);
  // Aux is ticked and set to its second choice before returning to always, so the reset to the
  // first choice can be seen.
  schedule_test::Choose(aux->choices[1].radio);
  // Back to always: every box cleared, both contact types "Normal Close".
  schedule_test::Choose(dialog.GetAlwaysRadio());
  for (const auto& option : dialog.GetOptions()) {
    EXPECT_FALSE(option.check->GetValue());
    EXPECT_FALSE(option.check->IsEnabled());
  }
  EXPECT_TRUE(ext->choices[0].radio->GetValue());
  EXPECT_TRUE(aux->choices[0].radio->GetValue());
  EXPECT_FALSE(ext->choices[0].radio->IsEnabled());
  // Triggered again: boxes enabled, choices only with their box.
  schedule_test::Choose(dialog.GetTriggeringRadio());
  EXPECT_TRUE(ext->check->IsEnabled());
  EXPECT_FALSE(ext->choices[0].radio->IsEnabled());
}

struct StoredTaskCase {
  // Test name, shown through PrintTo.
  const char* name;
  CapabilityFlags flags;
  SlotConfig initial;
  // triggered, ticks and normalOpen are passed to Confirm. normalOpen names the row whose second
  // contact choice is chosen, or nullptr for none.
  bool triggered;
  std::vector<const char*> ticks;
  const char* normalOpen;
  SlotConfig expected;
  // Whether OK must open the "Information" warning before the dialog closes.
  bool warning;
};

// Shown in the test names and failure messages instead of the raw bytes.
void PrintTo(const StoredTaskCase& c, std::ostream* os) { *os << c.name; }

class TaskDialogStores : public ScheduleEditorTest, public ::testing::WithParamInterface<StoredTaskCase> {};

// Runs the task dialog with one Confirm step. When a warning is expected, a second step handles
// the warning dialog that opens from OK. While the warning is open GetWarning returns it, and
// after ShowModal returns GetWarning is nullptr again.
TEST_P(TaskDialogStores, OkStoresTheRowsAndWarnsWithoutASource) {
  const StoredTaskCase& c = GetParam();
  TaskConfigDialog dialog(frame_, "Create Task", "Create", "Cancel", c.flags, c.initial);
  script_.Then(Confirm(c.ticks, c.triggered, c.normalOpen));
  bool warned = false;
  if (c.warning) {
    script_.Then([&](wxDialog* d) {
      warned = true;
      EXPECT_EQ(Utf8(d->GetTitle()), "Information");
      EXPECT_EQ(static_cast<TaskConfigDialog::TaskConfigWarning*>(d), dialog.GetWarning());
      d->Close();
    });
  }
  EXPECT_EQ(dialog.ShowModal(), wxID_OK);
  EXPECT_EQ(warned, c.warning);
  EXPECT_EQ(dialog.GetWarning(), nullptr);
  EXPECT_EQ(dialog.GetEdited(), c.expected);
}

// Copies config and sets each listed field to the given byte value, for bytes that Config's 0/1
// fields cannot express.
SlotConfig With(SlotConfig config, std::initializer_list<std::pair<SlotField, int>> bytes) {
  for (const auto& b : bytes) config.field[b.first] = static_cast<std::uint8_t>(b.second);
  return config;
}

// "TriggeredWithoutSourceWarnsAndRecordsAlways" stores Config({}), the plain recording task, after
// the warning. In "BytesWithoutARowKept", kNoPir offers no PIR row, so the PIR byte and the
// further-flag byte pass through as they were.
INSTANTIATE_TEST_SUITE_P(
    Cases, TaskDialogStores,
    ::testing::Values(
        StoredTaskCase{"DefaultCreatesAlways", kNoPir, Config({}), false, {}, nullptr, Config({}), false},
        StoredTaskCase{"TriggeredVoiceAndMotion", kNoPir, Config({}), true, {"Voice-Trigger", "Motion-Trigger"},
                   nullptr, Config({kSlotVoiceTrigger, kSlotMotionTrigger}), false},
        StoredTaskCase{"ExternalNormalOpen", kAllFlags, Config({}), true, {"Ext-Trigger In Contact Type"},
                   "Ext-Trigger In Contact Type",
                   Config({kSlotExternalTriggerIn, kSlotExternalTriggerInContact}), false},
        StoredTaskCase{"TriggeredWithoutSourceWarnsAndRecordsAlways", kAllFlags, Config({}), true, {}, nullptr,
                   Config({}), true},
        // Bytes without a row, and byte 9, pass through unchanged.
        StoredTaskCase{"BytesWithoutARowKept", kNoPir, With(Config({kSlotPirTrigger}), {{kSlotFurtherFlag, 1}}), true,
                   {"Vibration-Trigger"}, nullptr,
                   With(Config({kSlotPirTrigger, kSlotVibrationTrigger}), {{kSlotFurtherFlag, 1}}), false}),
    [](const ::testing::TestParamInfo<StoredTaskCase>& info) { return std::string(info.param.name); });

// ---- captions in three languages ------------------------------------------------

class CaptionsFit : public ScheduleEditorTest, public ::testing::WithParamInterface<const char*> {};

// Every text lies whole inside the window it is on.
void ExpectTextsInside(wxWindow* window) {
  // Recurses over the window tree, skipping top-level children such as open dialogs. Each static
  // text's position, relative to its parent, plus its multi-line extent in its own font must fit
  // the parent's client area.
  for (wxWindow* child : window->GetChildren()) {
    if (child->IsTopLevel()) continue;
    const wxRect inside(wxPoint(0, 0), window->GetClientSize());
    if (auto* text = dynamic_cast<wxStaticText*>(child)) {
      wxClientDC dc(text);
      dc.SetFont(text->GetFont());
      int w = 0, h = 0;
      dc.GetMultiLineTextExtent(text->GetLabel(), &w, &h);
      const wxRect need(text->GetPosition(), wxSize(w, h));
      EXPECT_TRUE(inside.Contains(need)) << Utf8(text->GetLabel()) << " at " << need.x << "," << need.y << " "
                                         << w << "x" << h << " in " << inside.width << "x" << inside.height;
    }
    ExpectTextsInside(child);
  }
}

// In each locale, checks the schedule dialog of every model that has a schedule type. The client
// area must be 780 wide. Its height is 38+35+1+480+2 plus 50, or plus 100 for type 4: 606 or 656.
// The 480 matches the grid height. Each image button must be at least its caption width plus 40,
// with the caption measured bold and underlined at the GUI font plus 2 points.
TEST_P(CaptionsFit, ScheduleDialogsOfEveryTypeShowEveryCaptionWhole) {
  schedule_test::ScopedLanguage language(GetParam());
  ASSERT_TRUE(language.loaded());
  for (const ModelRecord& model : kModelTable) {
    if (model.schedule_type == kScheduleTypeNone) continue;
    auto schedule = Schedule(model.schedule_type, {}, model.capabilities);
    SchedulerDialog dialog(nullptr, frame_, "Schedule Settings", &schedule);
    EXPECT_EQ(dialog.GetClientSize().x, 780) << model.name;
    EXPECT_EQ(dialog.GetClientSize().y, 38 + 35 + 1 + 480 + 2 + (model.schedule_type == 4 ? 100 : 50));
    ExpectTextsInside(&dialog);
    // The image buttons fit their captions in the caption font.
    wxFont font = wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT);
    font.SetPointSize(font.GetPointSize() + 2);
    wxClientDC dc(&dialog);
    dc.SetFont(font.Underlined().Bold());
    layout_ImgButton* ok = schedule_test::ImageButton(&dialog, EVT_SCHEDULER_OK);
    layout_ImgButton* cancel = schedule_test::ImageButton(&dialog, EVT_SCHEDULER_CANCEL);
    ASSERT_TRUE(ok && cancel);
    EXPECT_GE(ok->GetSize().x, 40 + dc.GetTextExtent(ok->GetCaption()).x);
    EXPECT_GE(cancel->GetSize().x, 40 + dc.GetTextExtent(cancel->GetCaption()).x);
    // Cancel starts OK's width plus 10 within their shared parent, and that parent ends at x 780.
    EXPECT_EQ(cancel->GetPosition().x, ok->GetSize().x + 10);
    EXPECT_LE(cancel->GetRect().GetRight() + 1, cancel->GetParent()->GetSize().x);
    EXPECT_EQ(cancel->GetParent()->GetRect().GetRight() + 1, 780);
  }
  // The task dialog is checked with both flag sets, so both the short and the long row lists are
  // covered. 285 is the right edge of the group box (15 + 270), which row captions and both mode
  // radios must not pass.
  for (const CapabilityFlags& flags : {kNoPir, kAllFlags}) {
    TaskConfigDialog task(frame_, _("Create Task"), _("Create"), _("Cancel"), flags, Config({}));
    ExpectTextsInside(&task);
    // Captions stay inside the group box.
    for (const auto& option : task.GetOptions()) EXPECT_LE(option.label->GetRect().GetRight(), 285);
    for (wxRadioButton* mode : {task.GetAlwaysRadio(), task.GetTriggeringRadio()}) {
      EXPECT_LE(mode->GetPosition().x + mode->GetBestSize().x, 285) << Utf8(mode->GetLabel());
    }
    // The warning dialog is built but not shown, since only its layout is measured.
    TaskConfigDialog::TaskConfigWarning warning(&task);
    ExpectTextsInside(&warning);
  }
}

// Seven locales; each must load through ScopedLanguage before anything is measured.
INSTANTIATE_TEST_SUITE_P(Languages, CaptionsFit,
                         ::testing::Values("en_US", "de_DE", "fr_FR", "it_IT", "ms_MY", "zh_CN", "zh_TW"));

}  // namespace
