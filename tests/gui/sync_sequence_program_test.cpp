// Seeded random walks through the whole program against the simulated
// recorder: choices on both pages of a model, schedule edits in the real
// editor, syncs of every page against a recorder that keeps, drops, refuses,
// loses read-backs, sets its clock off or answers slowly (with a second sync
// before the first one settles, and once a run more syncs in flight than a
// byte counts), clock syncs, device-change reads, pulls and plugs, of the
// same recorder or of one without a stored schedule. After every step that
// settles the window must keep four promises:
//  1. a page that reads saved holds what the recorder holds;
//  2. a choice the user made or confirmed stays until the recorder is read
//     holding it, the user replaces it or the recorder is pulled;
//  3. the "could not be written" box comes where a sync was not kept, and
//     only there, at most one per full read; a sync answered GOOD is read back;
//  4. a model page that shows what the recorder holds, with nothing of its own
//     pending, does not say "Settings Not Sync"; and once a kept sync of
//     either model page was read back, with nothing sent since and no sync
//     unsettled, such a page reads saved where the recorder holds its counted
//     bytes and, if it shows scheduled recording, the schedule the editor
//     shows. A sync of the page not kept stays its own until a later read
//     shows the recorder holding all it shows; a schedule it sent and the
//     recorder did not keep, until the page or a schedule is synced again.
// The Date Time page's two sources (each while it is shown) and the Option page are judged the same
// way, by what the test knows of the world alone: the recorder's clock
// against the PC's, the custom dates the user set and sent and how the
// recorder took each clock write (the PC source reads updated only with the
// clock within 5 s of the PC's; the custom source only after a kept sync of
// the date it shows, until a clock sync, an edit or a pull; an unsent custom
// date says "Custom Time Not Sync"); the Option page's boxes against the
// configuration file, with saves that fail where its path is a folder ("Option
// Saved" only while the file holds what the boxes show, "Option Not Saved"
// after a change until a save stores it, never merely "DVR Connected" while
// the recorder is out, and a failed save's warning naming the file and the
// reason). A model page that shows scheduled recording reads saved only while
// the recorder holds the schedule its sync would write, and after a plug the
// editor shows the recorder's schedule. Every run reaches both model pages'
// syncs and confirmations, a mode switch, both clock sources edited, switched
// and synced with the clock kept within, at and past 5 s, and the Option
// page's language and saves, failing ones included: what the draws leave out
// is done after them.
// BRELVO_SEQUENCE_SEED picks the seed of a run; a failure prints the seed and
// every step so far, with the parameters each one drew. BRELVO_SEQUENCE_TRACE
// prints every step as it runs.
#include <gtest/gtest.h>
#include <wx/combobox.h>
#include <wx/dateevt.h>
#include <wx/hyperlink.h>
#include <wx/radiobut.h>

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "app/app_module_bridge.h"
#include "app/main_frame.h"
#include "app/message_boxes.h"
#include "device/device_state.h"
#include "device/dvr_interface.h"
#include "device/model_table.h"
#include "device/module.h"
#include "device/scsi.h"
#include "device/settings_record.h"
#include "pages/app_pageOption.h"
#include "pages/app_pageSettings.h"
#include "pages/app_pageTime.h"
#include "pages/profiles/app_pageProfilesList.h"
#include "pages/settings/settings_rows_page.h"
#include "platform/local_time.h"
#include "platform/simulated_recorder.h"
#include "schedule/schedule_packet.h"
#include "tests/gui/gui_test_util.h"
#include "tests/gui/program_fixture.h"
#include "tests/gui/schedule_test_util.h"
#include "widgets/layout_Banner.h"
#include "widgets/layout_DateTimePicker.h"
#include "widgets/layout_SyncButton.h"
#include "widgets/layout_Tab.h"

// A namespace of its own: the GUI tests are built as unity batches, where
// the helpers of other files' anonymous namespaces share one scope.
namespace sync_sequence {

using platform::SimulatedRecorder;
using Fault = SimulatedRecorder::Fault;
using gui_test::kLongWaitMs;
using gui_test::Utf8;
using SteadyClock = std::chrono::steady_clock;

constexpr std::uint64_t kDefaultSeed = 20261216;
constexpr std::uint64_t kMoreSeeds[] = {7, 4242};
// Steps of a run on each seed.
constexpr int kK53Steps = 200;
constexpr int kKtv86Steps = 170;
constexpr int kAny = -100;   // a step parameter drawn when the step runs
constexpr int kPcTime = -1;  // a clock sync of the PC's time
constexpr int kClockSlackSeconds = 5;

// 2011-07-01 10:00:00: far from the PC's time and from every custom date,
// so a clock write the recorder dropped shows.
constexpr std::uint32_t kOldClock = 1309514400u;

void PutU32(std::uint8_t* p, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}
std::uint32_t U32(const std::uint8_t* p) {
  return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
         static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

const ModelRecord& ModelRow(const std::string& name) {
  for (const ModelRecord& row : kModelTable) {
    if (name == row.name) return row;
  }
  return kModelTable.front();
}

const char* PageName(int scsiPage) {
  switch (scsiPage) {
    case kPageSettings: return "settings";
    case kPageSchedule: return "schedule";
    case kPageClock: return "clock";
    default: return "?";
  }
}

// Whether `held` has `wanted` in every byte of `bytes`.
bool Holds(const SettingsRecord& held, const SettingsRecord& wanted, const SettingsBytes& bytes) {
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (bytes.test(i) && held[i] != wanted[i]) return false;
  }
  return true;
}

std::string Differences(const SettingsRecord& held, const SettingsRecord& wanted, const SettingsBytes& bytes) {
  std::ostringstream out;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (bytes.test(i) && held[i] != wanted[i]) out << " byte " << i << ": " << int{held[i]} << " not " << int{wanted[i]};
  }
  return out.str();
}

// The recorder's stored blocks as a schedule; null when it holds none.
std::unique_ptr<ScheduleData> StoredSchedule(const SimulatedRecorder& recorder, std::int32_t type) {
  std::unique_ptr<ScheduleData> schedule;
  const unsigned blocks = schedule_block_count(type);
  for (unsigned b = 0; b < blocks; ++b) {
    const auto block = recorder.schedule_block(static_cast<std::uint8_t>(b));
    if (!block || (*block)[0] != type) return nullptr;
    std::uint8_t raw[48];
    std::copy(block->begin(), block->end(), raw);
    apply_schedule_packet(schedule, SchedulePacket::FromBytes(raw));
  }
  return schedule;
}

// No stored schedule records nothing, as an empty one does.
bool SameSchedule(const ScheduleData* a, const ScheduleData* b) {
  auto blank = [](const ScheduleData* s) {
    return s == nullptr || std::all_of(s->slots().begin(), s->slots().end(), [](const SlotConfig& c) { return c.empty(); });
  };
  if (a == nullptr || b == nullptr) return blank(a) && blank(b);
  return a->type() == b->type() && a->slots() == b->slots();
}

// Whether a recorder with the stored schedule `held` holds `wanted`: one
// that stores none holds no schedule at all, not even an empty one.
bool HoldsSchedule(const ScheduleData* held, const ScheduleData* wanted) {
  return held != nullptr && wanted != nullptr && SameSchedule(held, wanted);
}

std::string Tasks(const ScheduleData* s) {
  if (s == nullptr) return "none";
  std::ostringstream out;
  int runs = 0;
  for (std::size_t i = 0; i < s->slot_count(); ++i) {
    if (s->slot(i).empty() || (i > 0 && s->slot(i) == s->slot(i - 1))) continue;
    std::size_t end = i;
    while (end + 1 < s->slot_count() && s->slot(end + 1) == s->slot(i)) ++end;
    out << (runs++ ? "," : "") << i << "-" << end;
  }
  return runs ? out.str() : "empty";
}

// The blocks of a schedule with a task in its first slots.
void StoreSchedule(SimulatedRecorder& recorder, std::int32_t type) {
  ScheduleData schedule(type);
  SlotConfig task;
  task.field[kSlotRecording] = 1;
  schedule.SetSlot(0, task);
  schedule.SetSlot(1, task);
  for (unsigned b = 0; b < schedule_block_count(type); ++b) {
    SchedulePacket packet{};
    build_schedule_packet(schedule, static_cast<std::uint8_t>(b), packet);
    std::uint8_t raw[48];
    packet.ToBytes(raw);
    SimulatedRecorder::Block block;
    std::copy(std::begin(raw), std::end(raw), block.begin());
    recorder.set_schedule_block(static_cast<std::uint8_t>(b), block);
  }
}

void SendCommand(wxWindow* control, wxEventType type, int selection = 0) {
  wxCommandEvent event(type, control->GetId());
  event.SetEventObject(control);
  event.SetInt(selection);
  control->GetEventHandler()->ProcessEvent(event);
}

// What the recorder does during a step.
struct Behaviour {
  int delayMs = 0;
  int dropPage = -1;     // answered GOOD, nothing kept
  int refusePage = -1;   // its next write is refused
  Fault refusal = Fault::kCheckCondition;
  int refuseBlock = -1;  // only a write whose byte 1 (a schedule's block, the settings' resolution) is this
  int lostReads = 0;     // full reads that break off at the information page
  std::int64_t clockSkew = 0;  // the step's first clock write the recorder keeps is kept this many seconds off
  // A drop or refusal of the settings page starts once the step's first
  // write has landed, so it meets the follow-up sync only.
  bool forFollowUp = false;
};

// kBurst: syncs of a model page as fast as the test can click, on a slow
// recorder, more of them than a byte counts.
// kTimeEdit: the Date Time page's source or custom date changed, nothing
// sent; kOption: the Option page's boxes changed, saved or not.
enum class Kind {
  kChoose, kEditSchedule, kSync, kClockSync, kDeviceChange, kModuleRead, kPull, kPlug, kSwitchMode, kTab, kBurst,
  kTimeEdit, kOption
};
// What the user does after a sync, before it settles.
enum class Then { kNone, kClockSync, kOtherModeSync, kModelSync, kSamePageSync, kToOption, kToDateTime, kPull };
constexpr int kScheduleOff = -2;  // a follow-up's choice: scheduled recording off

// A plug: the recorder as it was pulled, one without a stored schedule, or
// the same one with its schedule blocks cleared.
constexpr int kSameRecorder = 0, kFreshRecorder = 1, kClearedBlocks = 2;
// A plug of the same recorder with its clock set this far off the PC's.
constexpr int kClockOffPlug = 3;

// The Option page's save: none, one that stores, one whose configuration
// path is a folder.
constexpr int kNoSave = 0, kSave = 1, kFailingSave = 2;
constexpr int kToggle = -3;  // kOption: the other settings mode

constexpr int kBurstDelayMs = 12;
constexpr int kBurstSyncs = 265;

struct Step {
  explicit Step(Kind k) : kind(k) {}
  Kind kind;
  // kChoose: byte (Settings page) or profile; kEditSchedule: first slot;
  // kClockSync, kTimeEdit: custom day (kPcTime: the PC source); kPlug: which
  // recorder; kOption: language (-1: unchanged)
  int a = kAny;
  // kChoose: code; kEditSchedule: slots (0: Cancel); kPlug: clock offset;
  // kOption: mode (-1: unchanged, kToggle)
  int b = kAny;
  int save = kNoSave;  // kOption, kSwitchMode; kEditSchedule: kSave to switch the mode first
  Behaviour recorder;
  Then then = Then::kNone;
  int thenA = kAny, thenB = kAny;  // the follow-up's choice (-1: none), or its clock day
  int leaveTo = -1;                // a tab clicked last, before the step settles
  int tab = kTabSettings;          // kTab
};

// Step builders for the fixed sequences.
Step Choose(int byteOrProfile, int code = kAny) { Step s(Kind::kChoose); s.a = byteOrProfile; s.b = code; return s; }
Step Edit(int slot, int count) { Step s(Kind::kEditSchedule); s.a = slot; s.b = count; return s; }
Step Sync(Behaviour b = {}, Then then = Then::kNone, int thenA = kAny, int thenB = kAny) {
  Step s(Kind::kSync);
  s.recorder = b;
  s.then = then;
  s.thenA = thenA;
  s.thenB = thenB;
  return s;
}
Step ClockSync(int day, Behaviour b = {}) { Step s(Kind::kClockSync); s.a = day; s.recorder = b; return s; }
Step Read() { return Step(Kind::kModuleRead); }
Step DeviceChange() { return Step(Kind::kDeviceChange); }
Step SwitchMode(int save = kSave) { Step s(Kind::kSwitchMode); s.save = save; return s; }
Step Tab(int tab) { Step s(Kind::kTab); s.tab = tab; return s; }
Step TimeEdit(int day) { Step s(Kind::kTimeEdit); s.a = day; return s; }
Step Option(int language, int mode, int save) {
  Step s(Kind::kOption);
  s.a = language;
  s.b = mode;
  s.save = save;
  return s;
}
Step PlugIn(int which, int clockOff = 0) { Step s(Kind::kPlug); s.a = which; s.b = clockOff; return s; }

struct ModelCase {
  const char* name;
  std::int32_t mode;        // the settings mode the program starts in
  bool storedSchedule;      // the recorder holds a schedule at the start
  int profile;              // the profile whose preset the recorder holds
};

// One sync the test sent, and what became of it.
struct SentSyncRecord {
  int number = 0;
  int step = 0;
  int page = -1;
  bool settings = false;
  SettingsRecord record;
  SettingsBytes bytes;
  std::unique_ptr<ScheduleData> schedule;
  bool clock = false;
  std::int64_t clockTime = 0;
  bool customTime = false;
  // Its clock write reached the recorder's clock (neither dropped nor
  // refused), kept this many seconds off what it sent.
  bool clockLanded = false;
  std::int64_t clockSkew = 0;
  SteadyClock::time_point sentAt;
  // Parts a later sync wrote again: their failure need not be told any more.
  bool settingsReplaced = false, scheduleReplaced = false, clockReplaced = false;
  bool failedSettings = false, failedSchedule = false, failedClock = false;
  bool refused = false;    // one of its writes met a refusal
  bool kept = true;
  bool checked = false;    // a full read came after its writes
  int checkedStep = 0;
  bool readsLost = false;  // the reads after its writes broke off
  bool shown = false;      // its failure was told
  bool DueFailure() const {
    return (failedSettings && !settingsReplaced) || (failedSchedule && !scheduleReplaced) ||
           (failedClock && !clockReplaced);
  }
  // The same sync sent again.
  std::shared_ptr<SentSyncRecord> Again() const {
    auto again = std::make_shared<SentSyncRecord>();
    again->step = step;
    again->page = page;
    again->settings = settings;
    again->record = record;
    again->bytes = bytes;
    if (schedule) again->schedule = std::make_unique<ScheduleData>(*schedule);
    again->clock = clock;
    again->clockTime = clockTime;
    again->customTime = customTime;
    again->sentAt = sentAt;
    return again;
  }
};
using SyncPtr = std::shared_ptr<SentSyncRecord>;

// What the test knows of a model page.
struct PageTrack {
  bool pending = false;  // a choice that must stay on the page (promise 2)
  SettingsRecord chosen;
  SettingsBytes bytes;
  bool unsent = false;   // changed since its last sync was sent
  bool unkept = false;   // its last sync was not kept
  SyncPtr last;          // its last sync
  bool scheduleEdit = false;  // a schedule confirmed from it, the page not synced since
  // The step in which a sync of the page was found not kept (0: none), while
  // the page has not been synced in a later step and no read in a later step
  // has shown the recorder holding what the page shows.
  int failedKnownAt = 0;
  // The step in which a sync of the page with a schedule no later sync wrote
  // again was found not kept (0: none): that schedule stays the page's to
  // send, until the page or a schedule is synced in a later step.
  int scheduleFailedAt = 0;
};

struct Snapshot {
  SettingsRecord settings;
  std::unique_ptr<ScheduleData> schedule;
};

class SyncSequenceTest : public gui_test::ProgramFixture<::testing::Test> {
 protected:
  // ---- the run ----------------------------------------------------------

  // Starts the program with a fresh recorder of the model plugged in.
  void Begin(const ModelCase& model, std::uint64_t seed) {
    Close();
    if (drives_->recorder('E')) drives_->pull('E');
    model_ = model;
    row_ = &ModelRow(model.name);
    seed_ = seed;
    rng_.seed(seed);
    log_lines_.clear();
    failed_ = false;
    catcher_->seen.clear();
    recorder_ = SimulatedRecorder(model.name, "1.0");
    const SettingsRecord settings =
        ProfilesPageSpecOf(row_->profiles_page).Preset(static_cast<std::size_t>(model.profile)).ToRecord();
    SimulatedRecorder::Block block;
    std::copy(settings.begin(), settings.end(), block.begin());
    recorder_.set_settings(block);
    SimulatedRecorder::ClockPage clock{};
    PutU32(clock.data(), kOldClock);
    recorder_.set_clock_page(clock);
    if (model.storedSchedule) StoreSchedule(recorder_, row_->schedule_type);
    lostLeft_ = 0;
    refusal_ = -1;
    stepNumber_ = 0;
    syncsSent_ = 0;
    burstAt_ = 0;
    burstDone_ = false;
    clockOffsetKnown_ = false;
    customDateSet_ = customUnsent_ = customUnsentPulled_ = customUnconfirmed_ = false;
    optionChanged_ = optionFailed_ = optionSavedNow_ = false;
    storedLanguage_ = 2;  // en_US
    modeAtSave_ = model.mode;
    reached_.clear();
    WriteConfig(std::string("CurrentLanguage=text:en_US\nCurrentSettingsMode=number:") +
                std::to_string(model.mode) + "\n");
    Start();
    ASSERT_NE(frame(), nullptr);
    Forget();
    Note("start " + std::string(model.name) + (model.mode == kSettingsModeCustom ? " in Custom Mode" : " in Express Mode") +
         (model.storedSchedule ? "" : ", no stored schedule") + ", settings of profile " + std::to_string(model.profile));
    ASSERT_NO_FATAL_FAILURE(Run(Step(Kind::kPlug)));
    ClickTab(kTabSettings);
  }

  // Runs the steps; stops at the first step that breaks a promise.
  void RunSteps(const std::vector<Step>& steps) {
    for (const Step& step : steps) {
      if (failed_) return;
      ASSERT_NO_FATAL_FAILURE(Run(step));
    }
  }

  void RunRandom(int count) {
    // Once a run, more syncs in flight than a byte counts.
    burstAt_ = stepNumber_ + 1 + Draw(count);
    for (int i = 0; i < count && !failed_; ++i) ASSERT_NO_FATAL_FAILURE(Run(NextStep()));
    // Whatever the draws left out is done now, so each run reaches every kind.
    for (const char* kind : kKinds) {
      if (failed_ || reached_.count(kind) != 0) continue;
      Note(std::string("(not reached yet: ") + kind + ")");
      if (std::getenv("BRELVO_SEQUENCE_TRACE") != nullptr)
        std::fprintf(stderr, "[%s seed %llu] not reached yet: %s\n", model_.name, static_cast<unsigned long long>(seed_), kind);
      for (const Step& step : StepsToReach(kind)) {
        if (failed_) break;
        if (!Connected()) {
          ASSERT_NO_FATAL_FAILURE(Run(PlugIn(kSameRecorder)));
        }
        ASSERT_NO_FATAL_FAILURE(Run(step));
      }
    }
    for (const char* kind : kKinds) {
      if (!failed_ && reached_.count(kind) == 0)
        ADD_FAILURE() << model_.name << ", seed " << seed_ << ": the run never reached " << kind << "\nsteps:\n" << Sequence();
    }
  }

  // What every run reaches: both model pages' syncs and confirmations, the
  // settings mode switched, both Date Time sources edited, switched and
  // synced with the clock kept right, at the tolerance's edge or past it,
  // and the Option page's language, saves and a failing save.
  static constexpr const char* kKinds[] = {
      "a Custom page sync", "an Express page sync", "a schedule confirmed on the Custom page",
      "a schedule confirmed on the Express page", "the settings mode switched", "a PC time sync", "a custom time sync",
      "a custom date changed", "the time source switched", "a clock kept 5 s off or less", "a clock kept 6 s off",
      "a language chosen", "an option save", "an option save that fails"};

  void Reach(const std::string& kind) { reached_.insert(kind); }

  std::vector<Step> StepsToReach(const std::string& kind) {
    const bool custom = frame()->GetSettingsMode() == kSettingsModeCustom;
    auto inMode = [&](bool wantCustom, std::vector<Step> steps) {
      if (wantCustom != custom) steps.insert(steps.begin(), Option(-1, wantCustom ? kSettingsModeCustom : kSettingsModeExpress, kSave));
      return steps;
    };
    if (kind == "a Custom page sync") return inMode(true, {Choose(kAny), Sync()});
    if (kind == "an Express page sync") return inMode(false, {Choose(kAny), Sync()});
    if (kind == "a schedule confirmed on the Custom page") return inMode(true, {Edit(kAny, kAny)});
    if (kind == "a schedule confirmed on the Express page") return inMode(false, {Edit(kAny, kAny)});
    if (kind == "the settings mode switched") return {SwitchMode()};
    if (kind == "a PC time sync") return {ClockSync(kPcTime)};
    if (kind == "a custom time sync") return {ClockSync(Draw(4700))};
    if (kind == "a custom date changed") return {TimeEdit(Draw(4700))};
    if (kind == "the time source switched") return {TimeEdit(Draw(4700)), TimeEdit(kPcTime)};
    if (kind == "a clock kept 5 s off or less" || kind == "a clock kept 6 s off") {
      Behaviour b;
      b.clockSkew = (kind == "a clock kept 6 s off" ? 6 : 5) * (Chance(50) ? 1 : -1);
      return {ClockSync(kPcTime, b)};
    }
    if (kind == "a language chosen") return {Option((storedLanguage_ + 1 + Draw(kLanguageCount - 1)) % kLanguageCount, -1, kSave)};
    if (kind == "an option save") return {Option(-1, -1, kSave)};
    return {Option(-1, -1, kFailingSave)};
  }

  // ---- steps ------------------------------------------------------------

  int Draw(int n) { return n <= 0 ? 0 : static_cast<int>(rng_() % static_cast<std::uint64_t>(n)); }
  bool Chance(int percent) { return Draw(100) < percent; }

  Step NextStep() {
    if (!Connected()) {
      if (Chance(10)) return SwitchMode(Chance(15) ? kFailingSave : kSave);
      if (Chance(12)) return Option(kAny, kAny, Chance(50) ? kNoSave : Chance(70) ? kSave : kFailingSave);
      // Now and then a recorder that stores no schedule, or one whose clock
      // is right or seconds off.
      const int roll = Draw(100);
      if (roll < 15) return PlugIn(kFreshRecorder);
      if (roll < 30) return PlugIn(kClearedBlocks);
      if (roll < 50) {
        static const int kOffsets[] = {0, 2, -2, 40, -40, 2 * 366 * 86400};
        return PlugIn(kClockOffPlug, kOffsets[Draw(6)]);
      }
      return PlugIn(kSameRecorder);
    }
    if (!burstDone_ && burstAt_ > 0 && stepNumber_ + 1 >= burstAt_) return Step(Kind::kBurst);
    if (IsModelPage(Current()) && Shown(Current())[kSettingAutoOnOff] == kAutoOnOffScheduled &&
        !HoldsSchedule(StoredSchedule(recorder_, row_->schedule_type).get(), frame()->GetDeviceState().schedule()) &&
        Chance(25)) {
      // A schedule the recorder does not hold yet, on a page that records by
      // it: its write dropped or its read-backs lost, and the page synced
      // again (often without scheduled recording) before it is checked.
      Behaviour b;
      b.delayMs = schedule_block_count(row_->schedule_type) > 4 ? 3 : 5;
      if (Chance(50)) b.lostReads = 1 + Draw(2);
      if (b.lostReads == 0 || Chance(60)) b.dropPage = kPageSchedule;
      Step s = Sync(b);
      if (Chance(70)) {
        s.then = Then::kSamePageSync;
        s.thenA = Chance(75) ? kScheduleOff : kAny;
      }
      return s;
    }
    const int roll = Draw(100);
    if (roll < 26) return Step(Kind::kChoose);
    if (roll < 34) {
      // Now and then from the model's other page, the one shown left as it is.
      Step s(Kind::kEditSchedule);
      if (Chance(40)) s.save = kSave;
      return s;
    }
    if (roll < 55) {
      if (refusal_ < 0 && (Current() == kPageTime || IsModelPage(Current())) && Chance(20)) {
        // A sync the recorder drops part of (what the page shows and the
        // recorder does not hold, where there is such a part), still awaited
        // when the write of the sync that follows it is refused.
        Behaviour b;
        b.delayMs = schedule_block_count(row_->schedule_type) > 4 ? 3 : 5;
        b.refusal = Chance(50) ? Fault::kFail : Fault::kCheckCondition;
        if (Current() == kPageTime) {
          b.dropPage = kPageClock;
          b.refusePage = kPageSettings;
        } else {
          const SettingsRecord shown = Shown(Current());
          const bool settingsHeld = Holds(SettingsRecord(recorder_.settings()), shown, ShownBytes(Current(), shown));
          const bool scheduleNotHeld =
              shown[kSettingAutoOnOff] == kAutoOnOffScheduled &&
              !HoldsSchedule(StoredSchedule(recorder_, row_->schedule_type).get(), frame()->GetDeviceState().schedule());
          b.dropPage = settingsHeld && scheduleNotHeld ? kPageSchedule : kPageSettings;
          b.refusePage = kPageClock;
        }
        return Sync(b, Current() == kPageTime || Chance(40) ? Then::kModelSync : Then::kClockSync);
      }
      Step s = Sync(RandomBehaviour(false));
      // Reads lost under a follow-up leave both syncs to later reads.
      if (s.recorder.delayMs > 0 && (s.recorder.lostReads == 0 || Chance(40)) && Chance(60)) {
        static const Then kThens[] = {Then::kClockSync,    Then::kOtherModeSync, Then::kToOption,
                                      Then::kToDateTime,   Then::kOtherModeSync, Then::kClockSync,
                                      Then::kSamePageSync, Then::kSamePageSync,  Then::kPull};
        s.then = kThens[Draw(Chance(5) ? 9 : 8)];
        if (s.then == Then::kClockSync && Chance(40)) s.then = Then::kModelSync;
        if (s.then == Then::kOtherModeSync) s.thenA = Chance(70) ? kAny : -1;
        // Scheduled recording off leaves the first sync's schedule its own.
        if (s.then == Then::kSamePageSync) s.thenA = Chance(55) ? kScheduleOff : Chance(70) ? kAny : -1;
        if (s.then == Then::kOtherModeSync && Chance(30)) s.leaveTo = Chance(50) ? kTabDateTime : kTabOption;
        if ((s.then == Then::kOtherModeSync || s.then == Then::kSamePageSync) && Chance(50)) {
          s.recorder.forFollowUp = true;
          if (s.recorder.dropPage >= 0) s.recorder.dropPage = kPageSettings;
          if (s.recorder.refusePage >= 0) s.recorder.refusePage = kPageSettings;
        }
        if (s.then == Then::kClockSync || s.then == Then::kModelSync) {
          // The clock write set off, or refused while the other sync is awaited.
          if (Chance(30)) {
            s.recorder.clockSkew = RandomSkew();
          } else if (Chance(35) && s.recorder.refusePage < 0 && refusal_ < 0) {
            s.recorder.refusePage = kPageClock;
            s.recorder.refusal = Chance(50) ? Fault::kFail : Fault::kCheckCondition;
          }
        }
      }
      return s;
    }
    if (roll < 66) return ClockSync(kAny, RandomBehaviour(true));
    if (roll < 71) return TimeEdit(kAny);
    if (roll < 76) return Option(kAny, kAny, Chance(40) ? kNoSave : Chance(70) ? kSave : kFailingSave);
    if (roll < 80) return DeviceChange();
    if (roll < 84) return Read();
    if (roll < 89) return SwitchMode(Chance(15) ? kFailingSave : kSave);
    if (roll < 92) return Tab(Chance(50) ? kTabDateTime : kTabOption);
    if (roll < 96) return Step(Kind::kPull);
    Step s = Sync(Behaviour{15});
    s.then = Then::kPull;
    return s;
  }

  Behaviour RandomBehaviour(bool clock) {
    Behaviour b;
    static const int kPages[] = {kPageSettings, kPageSchedule, kPageClock};
    const int roll = Draw(100);
    if (roll < 33) {
      // keeps everything
    } else if (roll < 56) {
      b.dropPage = clock ? kPageClock : kPages[Draw(Chance(80) ? 2 : 3)];
    } else if (roll < 71) {
      if (refusal_ < 0) {
        b.refusePage = clock ? kPageClock : kPages[Draw(2)];
        b.refusal = Chance(50) ? Fault::kFail : Fault::kCheckCondition;
      }
    } else if (roll < 80) {
      // A drop and a refusal, of two pages (a clock write's refusal is a
      // follow-up's).
      const int dropped = clock ? 2 : Draw(3);
      b.dropPage = kPages[dropped];
      if (refusal_ < 0) {
        b.refusePage = dropped == 0 ? kPageSchedule : dropped == 1 ? kPageSettings : kPages[Draw(2)];
        b.refusal = Chance(50) ? Fault::kFail : Fault::kCheckCondition;
      }
    } else {
      b.lostReads = 1 + Draw(2);
      if (Chance(40)) b.dropPage = clock ? kPageClock : (Chance(50) ? kPageSettings : kPageSchedule);
    }
    if (clock && Chance(30)) b.clockSkew = RandomSkew();
    if (Chance(30)) {
      // The KTV86 reads eight blocks: a slow one takes long enough with less.
      static const int kDelays[] = {5, 15, 25};
      b.delayMs = kDelays[Draw(3)] / (schedule_block_count(row_->schedule_type) > 4 ? 2 : 1);
    }
    return b;
  }

  // How far off a clock write is kept: within the program's 5 s, at its
  // edge and just past it, then minutes and hours.
  std::int64_t RandomSkew() {
    static const std::int64_t kSkews[] = {5, -5, 6, -6, 3, -3, 7, -7, 75, -1800, 3 * 3600, -9 * 3600};
    // Half of them at the edge.
    return kSkews[Draw(Chance(50) ? 4 : 12)];
  }

  static std::string Describe(const Behaviour& b) {
    std::ostringstream out;
    std::string sep;
    auto add = [&](const std::string& s) { out << sep << s; sep = ", "; };
    if (b.delayMs > 0) add("delay " + std::to_string(b.delayMs) + " ms");
    if (b.dropPage >= 0) add(std::string("drops ") + PageName(b.dropPage));
    if (b.refusePage >= 0)
      add(std::string("refuses ") + PageName(b.refusePage) +
          (b.refuseBlock >= 0 ? " with byte 1 = " + std::to_string(b.refuseBlock) : std::string()) +
          (b.refusal == Fault::kFail ? " (call fails)" : " (CHECK CONDITION)"));
    if (b.lostReads > 0) add("loses " + std::to_string(b.lostReads) + " full read(s)");
    if (b.clockSkew != 0) add("keeps a clock write " + std::to_string(b.clockSkew) + " s off");
    if (b.forFollowUp && (b.dropPage >= 0 || b.refusePage >= 0)) add("for the follow-up's settings only");
    const std::string text = out.str();
    return text.empty() ? "keeps all" : text;
  }

  void Run(Step step) {
    const auto started = SteadyClock::now();
    ++stepNumber_;
    stepBoxes_ = catcher_->seen.size();
    expectedChooseBoxes_ = 0;
    expectedRestartBoxes_ = 0;
    expectedSaveWarnings_ = 0;
    pluggedNow_ = false;
    noCardAllowed_ = false;
    stepSyncs_.clear();
    dropFrom_ = 0;
    recorder_.clear_log();
    TakeSnapshot(stepStart_);
    drop_ = -1;
    stepSkew_ = 0;
    text_.clear();
    // Faults of earlier steps still waiting in the recorder belong to the log.
    if (refusal_ >= 0) Say(std::string("(a refusal of a ") + PageName(refusal_) + " write still waits)");
    if (lostLeft_ > 0) Say("(" + std::to_string(lostLeft_) + " information-page read(s) still to break off)");
    switch (step.kind) {
      case Kind::kChoose:
        if (!ToModelPage()) break;
        DoChoose(step.a, step.b);
        break;
      case Kind::kEditSchedule:
        if (!ToModelPage()) break;
        if (step.save == kSave) {
          DoSwitchMode();
          ClickTab(kTabSettings);
        }
        ASSERT_NO_FATAL_FAILURE(DoEdit(step.a, step.b));
        break;
      case Kind::kSync:
      case Kind::kClockSync:
        ASSERT_NO_FATAL_FAILURE(DoSync(step));
        break;
      case Kind::kDeviceChange:
        Say("device change");
        monitor_->notify_arrival();
        AwaitRelay();
        break;
      case Kind::kModuleRead:
        Say("full read asked of the recorder module");
        frame()->GetRecorderModule()->notify(MSG_READ_ALL, make_letter_payload('E'));
        break;
      case Kind::kPull:
        Say("pull");
        Pull();
        AwaitRelay();
        EXPECT_TRUE(WaitForStatus("DVR Disconnected")) << StatusText();
        break;
      case Kind::kPlug:
        ASSERT_NO_FATAL_FAILURE(DoPlug(step.a, step.b));
        break;
      case Kind::kTimeEdit:
        DoTimeEdit(step.a);
        break;
      case Kind::kOption:
        DoOption(step.a, step.b, step.save);
        break;
      case Kind::kBurst:
        DoBurst();
        break;
      case Kind::kSwitchMode:
        DoSwitchMode(step.save);
        ClickTab(kTabSettings);
        break;
      case Kind::kTab:
        Say(step.tab == kTabDateTime ? "Date Time tab" : step.tab == kTabOption ? "Option tab" : "Settings tab");
        ClickTab(step.tab);
        break;
    }
    Note(text_);
    Settle();
    recorder_.forget_writes(false);
    recorder_.set_request_delay_ms(0);
    recorder_.skew_next_clock_writes(0, 0);
    Check();
    if (std::getenv("BRELVO_SEQUENCE_TRACE") != nullptr) {
      const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(SteadyClock::now() - started).count();
      std::fprintf(stderr, "[%s seed %llu] %d. %s (%lld ms)\n", model_.name, static_cast<unsigned long long>(seed_),
                   stepNumber_, text_.c_str(), static_cast<long long>(ms));
    }
  }

  // ---- the user's actions -----------------------------------------------

  void Say(const std::string& what) { text_ += (text_.empty() ? "" : "; ") + what; }

  void ClickTab(int tab) { gui_test::Click(frame()->GetTab(tab)); }
  void ClickSync() { gui_test::Click(frame()->GetSyncButton()); }

  int Current() const { return frame()->GetCurrentPage(); }
  bool IsModelPage(int id) const { return id == row_->settings_page || id == row_->profiles_page; }
  app_pageSettings* ModelPage(int id) const { return dynamic_cast<app_pageSettings*>(frame()->GetPage(id)); }
  app_pageTime* TimePage() const { return dynamic_cast<app_pageTime*>(frame()->GetPage(kPageTime)); }
  std::string Name(int id) const {
    return id == row_->settings_page ? "Custom page" : id == row_->profiles_page ? "Express page"
                                                        : id == kPageTime ? "Date Time page" : "page " + std::to_string(id);
  }

  bool Connected() const {
    return frame()->GetDeviceState().drive_letter != 0 && frame()->GetBanner()->GetModelText() == model_.name;
  }

  bool ToModelPage() {
    if (!IsModelPage(Current())) {
      Say("Settings tab");
      ClickTab(kTabSettings);
    }
    return IsModelPage(Current());
  }

  SettingsRecord Shown(int id) const {
    SettingsRecord record;
    if (app_pageSettings* page = ModelPage(id)) page->CollectSettings(record);
    return record;
  }
  SettingsBytes ShownBytes(int id, const SettingsRecord& shown) const {
    app_pageSettings* page = ModelPage(id);
    return page ? page->ChosenBytes(shown) : SettingsBytes();
  }

  // A choice on the current model page: a row's choice on the Settings page
  // (byte, code), a profile on the Profiles page.
  void DoChoose(int a, int b) {
    const int id = Current();
    if (id == row_->settings_page) {
      auto* page = dynamic_cast<app_pageSettingsRows*>(ModelPage(id));
      SettingOptionGroup* row = nullptr;
      int index = -1;
      if (a != kAny) {
        row = page->RowOf(static_cast<std::size_t>(a));
        index = row ? row->IndexOf(static_cast<std::uint8_t>(b)) : -1;
      } else {
        const auto& rows = page->GetRows();
        // Scheduled recording on and off is what the schedule hangs on.
        SettingOptionGroup* autoRow = page->RowOf(kSettingAutoOnOff);
        row = autoRow != nullptr && Chance(30) ? autoRow : rows[static_cast<std::size_t>(Draw(static_cast<int>(rows.size())))].get();
        std::vector<int> usable;
        for (int i = 0; i < row->GetCount(); ++i) {
          if (i != row->GetSelection() && row->GetChoice(i)->GetRadio()->IsEnabled()) usable.push_back(i);
        }
        if (usable.empty()) {
          Say("no other choice in a row");
          return;
        }
        index = usable[static_cast<std::size_t>(Draw(static_cast<int>(usable.size())))];
        if (row == autoRow && row->IndexOf(kAutoOnOffScheduled) >= 0 && row->GetSelection() != row->IndexOf(kAutoOnOffScheduled) && Chance(60))
          index = row->IndexOf(kAutoOnOffScheduled);
      }
      if (row == nullptr || index < 0) {
        Say("no such choice");
        return;
      }
      std::size_t byte = 0;
      for (std::size_t i = 0; i < kSettingsRecordSize; ++i) {
        if (page->RowOf(i) == row) byte = i;
      }
      const int code = row->GetChoice(index)->GetValue();
      Say("choose byte " + std::to_string(byte) + " = " + std::to_string(code) + " on the " + Name(id));
      gui_test::Choose(row->GetChoice(index)->GetRadio());
    } else {
      auto* page = dynamic_cast<app_pageProfilesList*>(ModelPage(id));
      int index = a;
      if (index == kAny) {
        const int scheduled = ScheduledProfile();
        index = scheduled >= 0 && Chance(30) ? scheduled : Draw(static_cast<int>(page->GetItemCount()));
      }
      Say("choose profile " + std::to_string(index) + " on the " + Name(id));
      gui_test::Choose(page->GetItem(static_cast<std::size_t>(index))->GetRadio());
    }
    PageTrack& track = tracks_[id];
    track.pending = true;
    track.chosen = Shown(id);
    track.bytes = ShownBytes(id, track.chosen);
    track.unsent = true;
  }

  // Scheduled recording off on the current model page: another choice of
  // its row on the Settings page, a profile without it on the Profiles page.
  void ChooseUnscheduled() {
    const int id = Current();
    if (id == row_->settings_page) {
      auto* page = dynamic_cast<app_pageSettingsRows*>(ModelPage(id));
      SettingOptionGroup* row = page->RowOf(kSettingAutoOnOff);
      if (row == nullptr || Shown(id)[kSettingAutoOnOff] != kAutoOnOffScheduled) return;
      for (int i = 0; i < row->GetCount(); ++i) {
        const int code = row->GetChoice(i)->GetValue();
        if (code != kAutoOnOffScheduled && row->GetChoice(i)->GetRadio()->IsEnabled()) {
          DoChoose(kSettingAutoOnOff, code);
          return;
        }
      }
    } else if (id == row_->profiles_page) {
      const ProfilesPageSpec& presets = ProfilesPageSpecOf(row_->profiles_page);
      std::vector<int> unscheduled;
      for (std::size_t i = 0; i < presets.count; ++i) {
        if (presets.Preset(i).ToRecord()[kSettingAutoOnOff] != kAutoOnOffScheduled) unscheduled.push_back(static_cast<int>(i));
      }
      if (!unscheduled.empty()) DoChoose(unscheduled[static_cast<std::size_t>(Draw(static_cast<int>(unscheduled.size())))], kAny);
    }
  }

  int ScheduledProfile() const {
    const ProfilesPageSpec& presets = ProfilesPageSpecOf(row_->profiles_page);
    for (std::size_t i = 0; i < presets.count; ++i) {
      if (presets.Preset(i).ToRecord()[kSettingAutoOnOff] == kAutoOnOffScheduled) return static_cast<int>(i);
    }
    return -1;
  }

  wxGenericHyperlinkCtrl* ScheduleLink(int id) const {
    if (auto* settings = dynamic_cast<app_pageSettingsRows*>(ModelPage(id))) return settings->GetScheduleLink();
    if (auto* profiles = dynamic_cast<app_pageProfilesList*>(ModelPage(id))) return profiles->GetScheduleLink();
    return nullptr;
  }

  // The editor from the page's "Edit...": a drag over free slots, the task
  // dialog's OK, then the editor's OK; count 0 leaves it with Cancel.
  void DoEdit(int slot, int count) {
    const int id = Current();
    wxGenericHyperlinkCtrl* link = ScheduleLink(id);
    if (link == nullptr || !link->IsThisEnabled()) {
      // The link is there while scheduled recording is chosen.
      if (id == row_->settings_page) {
        DoChoose(kSettingAutoOnOff, kAutoOnOffScheduled);
      } else if (ScheduledProfile() >= 0) {
        DoChoose(ScheduledProfile(), kAny);
      }
      link = ScheduleLink(id);
      if (link == nullptr || !link->IsThisEnabled()) {
        Say("no Edit... link");
        return;
      }
    }
    const bool cancel = count == 0;
    std::string did;
    // The fixture's catcher would answer the editor's dialogs at once.
    catcher_->Unregister();
    {
      schedule_test::ModalScript script;
      script.Then([&](wxDialog* dialog) {
        Table* table = static_cast<SchedulerDialog*>(dialog)->GetTable();
        const ScheduleData& schedule = table->GetSchedule();
        const int perDay = schedule_type_info(schedule.type()).slots_per_day;
        const int slots = static_cast<int>(schedule.slot_count());
        int first = slot;
        if (first == kAny || first < 0 || first >= slots || !schedule.slot(static_cast<std::size_t>(first)).empty()) {
          std::vector<int> free;
          for (int s = 0; s < slots; ++s) {
            if (schedule.slot(static_cast<std::size_t>(s)).empty()) free.push_back(s);
          }
          first = free.empty() ? -1 : free[static_cast<std::size_t>(Draw(static_cast<int>(free.size())))];
        }
        const int wanted = count == kAny ? 1 + Draw(3) : std::max(count, 1);
        if (first >= 0 && !cancel) {
          int last = first;
          const int dayEnd = (first / perDay + 1) * perDay - 1;
          while (last < dayEnd && last - first + 1 < wanted && schedule.slot(static_cast<std::size_t>(last + 1)).empty()) ++last;
          did = "slots " + std::to_string(first) + "-" + std::to_string(last);
          script.Then([](wxDialog* task) { schedule_test::Press(static_cast<TaskConfigDialog*>(task)->GetOkButton()); });
          schedule_test::DragSlots(table, first, last);
        }
        schedule_test::ClickImageButton(dialog, cancel || first < 0 ? EVT_SCHEDULER_CANCEL : EVT_SCHEDULER_OK);
      });
      wxHyperlinkEvent event(link, link->GetId(), link->GetURL());
      link->GetEventHandler()->ProcessEvent(event);
      for (const std::string& title : script.unexpected) Fail(2, "the editor met an unexpected dialog: " + title);
      for (const std::string& message : script.messages) catcher_->seen.push_back({"", message, StatusText()});
      if (!script.Done()) Fail(2, "the editor's script did not run to its end");
    }
    catcher_->Register();
    if (cancel || did.empty()) {
      Say("Edit... on the " + Name(id) + ", Cancel");
      return;
    }
    Say("Edit... on the " + Name(id) + ": task over " + did + ", OK");
    if (const ScheduleData* schedule = frame()->GetDeviceState().schedule()) {
      confirmed_ = std::make_unique<ScheduleData>(*schedule);
      confirmedFrom_ = id;
      Reach(id == row_->settings_page ? "a schedule confirmed on the Custom page" : "a schedule confirmed on the Express page");
      tracks_[id].unsent = true;
      tracks_[id].scheduleEdit = true;
    }
  }

  // The other settings mode, saved (the mode changes even where the save fails).
  void DoSwitchMode(int save = kSave) {
    const int mode = frame()->GetSettingsMode() == kSettingsModeCustom ? kSettingsModeExpress : kSettingsModeCustom;
    DoOption(-1, mode, save);
  }

  app_pageOption* OptionPage() const { return dynamic_cast<app_pageOption*>(frame()->GetPage(kPageOption)); }

  // Changes on the Option page, then its save if asked.
  void DoOption(int language, int mode, int save) {
    if (Current() != kPageOption) ClickTab(kTabOption);
    app_pageOption* option = OptionPage();
    wxComboBox* languageBox = option->GetLanguageBox();
    wxComboBox* modeBox = option->GetModeBox();
    if (language == kAny) language = Chance(50) ? -1 : Draw(kLanguageCount);
    if (mode == kAny) mode = Chance(50) ? -1 : kToggle;
    if (mode == kToggle) mode = modeBox->GetSelection() == kSettingsModeCustom ? kSettingsModeExpress : kSettingsModeCustom;
    std::string did = "Option page:";
    if (language >= 0 && language != languageBox->GetSelection()) {
      languageBox->SetSelection(language);
      SendCommand(languageBox, wxEVT_COMBOBOX, language);
      did += std::string(" language ") + kLanguageCodes[static_cast<std::size_t>(language)];
      optionChanged_ = true;
      optionSavedNow_ = false;
      Reach("a language chosen");
    }
    if (mode >= 0 && mode != modeBox->GetSelection()) {
      modeBox->SetSelection(mode);
      SendCommand(modeBox, wxEVT_COMBOBOX, mode);
      did += mode == kSettingsModeCustom ? " Custom Mode" : " Express Mode";
      optionChanged_ = true;
      optionSavedNow_ = false;
    }
    if (did == "Option page:") did += " nothing changed";
    if (save == kNoSave) {
      Say(did + ", not saved");
      return;
    }
    const int shownLanguage = languageBox->GetSelection();
    const int shownMode = modeBox->GetSelection();
    const std::string aside = configPath_ + ".aside";
    struct stat info {};
    const bool hadFile = ::stat(configPath_.c_str(), &info) == 0;
    if (save == kFailingSave) {
      // A folder where the file should be: root, as CI runs, is not stopped
      // by permissions. What the file held is put back afterwards.
      if (hadFile && ::rename(configPath_.c_str(), aside.c_str()) != 0) Fail(0, "could not move the configuration aside");
      if (::mkdir(configPath_.c_str(), 0700) != 0) Fail(0, "could not make a folder of the configuration path");
    }
    ClickSync();
    if (save == kFailingSave) {
      ::rmdir(configPath_.c_str());
      if (hadFile && ::rename(aside.c_str(), configPath_.c_str()) != 0) Fail(0, "could not put the configuration back");
      ++expectedSaveWarnings_;
      optionFailed_ = true;
      optionSavedNow_ = false;
      Say(did + ", saved to a configuration path that is a folder");
      Reach("an option save that fails");
    } else {
      // The restart box comes once per language saved.
      if (shownLanguage != storedLanguage_) {
        ++expectedRestartBoxes_;
        storedLanguage_ = shownLanguage;
      }
      optionChanged_ = false;
      optionFailed_ = false;
      optionSavedNow_ = Connected();
      Say(did + ", saved");
      Reach("an option save");
    }
    if (frame()->GetSettingsMode() != shownMode) Fail(0, "the Option page did not set the mode it shows");
    if (shownMode != mode && mode >= 0) Fail(0, "the Option page's mode box does not show the mode chosen");
    if (shownMode != modeAtSave_) Reach("the settings mode switched");
    modeAtSave_ = shownMode;
  }

  // The Date Time page: the other source, or a custom date (a day after
  // 2012-01-01), nothing sent.
  void DoTimeEdit(int day) {
    if (Current() != kPageTime) {
      Say("Date Time tab");
      ClickTab(kTabDateTime);
    }
    app_pageTime* time = TimePage();
    if (day == kAny && customDateSet_ && Chance(40)) {
      wxRadioButton* other = time->IsCustomSource() ? time->GetPcRadio() : time->GetCustomRadio();
      other->SetValue(true);
      SendCommand(other, wxEVT_RADIOBUTTON);
      Say(time->IsCustomSource() ? "custom source chosen" : "PC source chosen");
      Reach("the time source switched");
      return;
    }
    PrepareClock(day == kAny ? Draw(4700) : day);
    Say(day == kPcTime ? "PC source chosen" : "custom date changed, not sent");
  }

  // Sets the Date Time page's source, and the custom date `day` days after
  // 2012-01-01; returns what its sync sends (0: the PC's time).
  std::int64_t PrepareClock(int day) {
    app_pageTime* time = TimePage();
    if (day < 0) {
      if (time->IsCustomSource()) Reach("the time source switched");
      time->GetPcRadio()->SetValue(true);
      SendCommand(time->GetPcRadio(), wxEVT_RADIOBUTTON);
      return 0;
    }
    if (!time->IsCustomSource()) Reach("the time source switched");
    time->GetCustomRadio()->SetValue(true);
    SendCommand(time->GetCustomRadio(), wxEVT_RADIOBUTTON);
    layout_DatePicker* picker = time->GetDatePicker();
    picker->SetValue(wxDateTime(1, wxDateTime::Jan, 2012, 12, 0, 0) + wxDateSpan::Days(day));
    wxDateEvent changed(picker, picker->GetValue(), wxEVT_DATE_CHANGED);
    picker->GetEventHandler()->ProcessEvent(changed);
    customUnsent_ = true;
    customUnsentPulled_ = false;
    customUnconfirmed_ = true;
    customDateSet_ = true;
    Reach("a custom date changed");
    const CustomTimeReading reading = time->ReadCustomTime();
    return reading.outcome == CustomTimeReading::kTime ? reading.time : 0;
  }

  // One click of the sync button on the current page, noted as the test
  // knows it; returns whether something was sent.
  bool SyncCurrent() {
    const SyncPtr sync = NextSync();
    if (!sync) return false;
    if (!sync->clock && sync->record.IsBlank()) {
      ++expectedChooseBoxes_;
      Say("sync the " + Name(sync->page) + " with no profile chosen");
      ClickSync();
      return false;
    }
    if (!ClickSyncOf(*sync)) return false;
    Sent(sync);
    std::string what = "sync #" + std::to_string(sync->number) + " of the " + Name(sync->page);
    if (sync->clock) {
      what += sync->customTime ? " (custom time " + Utf8(wxDateTime(static_cast<time_t>(sync->clockTime)).FormatISOCombined(' ')) + ")"
                               : " (PC time)";
    } else if (sync->schedule) {
      what += " (with schedule " + Tasks(sync->schedule.get()) + ")";
    }
    Say(what);
    return true;
  }

  // What a click of the sync button on the current page sends, as the test
  // knows it; null where it sends nothing.
  SyncPtr NextSync() const {
    const int id = Current();
    auto sync = std::make_shared<SentSyncRecord>();
    sync->step = stepNumber_;
    sync->page = id;
    std::int64_t customTime = 0;
    if (id == kPageTime) {
      sync->clock = true;
      customTime = TimePage()->IsCustomSource() ? TimePage()->ReadCustomTime().time : 0;
    } else if (IsModelPage(id)) {
      sync->record = Shown(id);
      sync->bytes = ShownBytes(id, sync->record);
      sync->settings = !sync->record.IsBlank();
      const ScheduleData* schedule = frame()->GetDeviceState().schedule();
      if (sync->settings && sync->record[kSettingAutoOnOff] == kAutoOnOffScheduled && schedule != nullptr &&
          schedule_block_count(schedule->type()) > 0)
        sync->schedule = std::make_unique<ScheduleData>(*schedule);
    } else {
      return nullptr;
    }
    sync->customTime = customTime != 0;
    sync->clockTime = customTime != 0 ? customTime : now_as_standard_time();
    sync->sentAt = SteadyClock::now();
    return sync;
  }

  bool ClickSyncOf(const SentSyncRecord& sync) {
    const SyncTag before = frame()->GetBridge()->last_sync().tag;
    ClickSync();
    if (frame()->GetBridge()->last_sync().tag != before) return true;
    Fail(0, "the sync of the " + Name(sync.page) + " sent nothing");
    return false;
  }

  // What the test knows once a sync went out.
  void Sent(const SyncPtr& sync) {
    sync->number = ++syncsSent_;
    for (const SyncPtr& other : syncs_) {
      if (sync->settings) other->settingsReplaced = true;
      if (sync->schedule) other->scheduleReplaced = true;
      if (sync->clock) other->clockReplaced = true;
    }
    if (sync->clock) {
      lastClock_ = sync;
      if (sync->customTime) {
        customUnsent_ = false;
        customUnsentPulled_ = false;
        customUnconfirmed_ = true;  // until a read shows it kept
      }
      Reach(sync->customTime ? "a custom time sync" : "a PC time sync");
    } else {
      Reach(sync->page == row_->settings_page ? "a Custom page sync" : "an Express page sync");
      PageTrack& track = tracks_[sync->page];
      track.unsent = false;
      track.unkept = false;
      track.scheduleEdit = false;
      // A failure found in an earlier step is the page's no longer; one its
      // earlier syncs meet from now on is.
      if (track.failedKnownAt < stepNumber_) track.failedKnownAt = 0;
      if (track.scheduleFailedAt < stepNumber_) track.scheduleFailedAt = 0;
      track.last = sync;
      lastModelSync_ = sync;
      if (sync->schedule) {
        lastScheduleSync_ = sync;
        for (auto& other : tracks_) {
          other.second.scheduleEdit = false;
          if (other.second.scheduleFailedAt < stepNumber_) other.second.scheduleFailedAt = 0;
        }
      }
      // The other page's choice is replaced by this one.
      tracks_[sync->page == row_->settings_page ? row_->profiles_page : row_->settings_page].pending = false;
    }
    syncs_.push_back(sync);
    stepSyncs_.push_back(sync);
  }

  // Syncs of the current model page, clicked as fast as the test can while
  // the recorder takes 12 ms a request: more than a byte counts are in
  // flight before the first one is read back. Scheduled recording is turned
  // off first, so the recorder's log holds all the step's requests.
  void DoBurst() {
    burstDone_ = true;
    if (!ToModelPage()) return;
    const int id = Current();
    if (Shown(id).IsBlank() || Shown(id)[kSettingAutoOnOff] == kAutoOnOffScheduled) ChooseUnscheduled();
    const SyncPtr first = NextSync();
    if (!first || !first->settings || first->schedule) {
      Say("no burst: the " + Name(id) + " has scheduled recording or no profile");
      return;
    }
    const int count = kBurstSyncs + Draw(36);
    std::vector<SyncPtr> burst;
    recorder_.set_request_delay_ms(kBurstDelayMs);
    for (int i = 0; i < count; ++i) {
      SyncPtr sync = i == 0 ? first : first->Again();
      if (!ClickSyncOf(*sync)) break;
      burst.push_back(std::move(sync));
    }
    // All of them are in flight now; the rest is answered at once.
    recorder_.set_request_delay_ms(0);
    for (const SyncPtr& sync : burst) Sent(sync);
    if (!burst.empty())
      Say(std::to_string(burst.size()) + " syncs #" + std::to_string(burst.front()->number) + "-#" +
          std::to_string(burst.back()->number) + " of the " + Name(id) + " as fast as the test clicks, the recorder " +
          std::to_string(kBurstDelayMs) + " ms a request meanwhile");
  }

  // Faults of pages other than the settings page take effect at once; those
  // of the settings page too unless they wait for the follow-up.
  void ApplyFaults(const Behaviour& b, bool settingsPage) {
    if (b.dropPage >= 0 && (b.dropPage == kPageSettings) == settingsPage) {
      dropFrom_ = static_cast<int>(recorder_.commands().size());
      TakeSnapshot(dropBase_);
      recorder_.forget_writes(true, b.dropPage);
      drop_ = b.dropPage;
    }
    if (b.refusePage >= 0 && (b.refusePage == kPageSettings) == settingsPage && refusal_ < 0) {
      refusalFrom_ = static_cast<int>(recorder_.commands().size());
      recorder_.inject_fault(b.refusal, true, static_cast<std::uint8_t>(b.refusePage), 1, b.refuseBlock);
      refusal_ = b.refusePage;
      refusalBlock_ = b.refuseBlock;
    }
  }

  void DoSync(const Step& step) {
    Behaviour b = step.recorder;
    if (step.kind == Kind::kClockSync) {
      const int day = step.a == kAny ? (Chance(50) ? kPcTime : Draw(4700)) : step.a;
      if (Current() != kPageTime) {
        Say("Date Time tab");
        ClickTab(kTabDateTime);
      }
      PrepareClock(day);
    } else if (Current() != kPageTime && !ToModelPage()) {
      return;
    }
    // Reads lost with nothing sent would only wait for later steps.
    if (IsModelPage(Current()) && Shown(Current()).IsBlank()) b.lostReads = 0;
    Say("recorder " + Describe(b));
    recorder_.set_request_delay_ms(b.delayMs);
    if (b.clockSkew != 0) {
      recorder_.skew_next_clock_writes(b.clockSkew);
      stepSkew_ = b.clockSkew;
    }
    if (b.lostReads > 0) {
      recorder_.inject_fault(Fault::kCheckCondition, false, kPageInfo, b.lostReads * kPageReadAttempts);
      lostLeft_ += b.lostReads * kPageReadAttempts;
    }
    ApplyFaults(b, false);
    if (!b.forFollowUp) ApplyFaults(b, true);
    const bool sent = SyncCurrent();
    if (b.forFollowUp) {
      // Once the first sync's first write is in the log it is done: a fault
      // from here on cannot meet it.
      if (sent) {
        gui_test::WaitFor([&] {
          for (const platform::SimulatedCommand& c : recorder_.commands())
            if (c.opcode == scsi_layout::kOpModeSelect6) return true;
          return false;
        }, kLongWaitMs);
      }
      ApplyFaults(b, true);
    }
    switch (step.then) {
      case Then::kNone:
        break;
      case Then::kClockSync: {
        const int day = step.thenA == kAny ? (Chance(50) ? kPcTime : Draw(4700)) : step.thenA;
        Say("Date Time tab");
        ClickTab(kTabDateTime);
        PrepareClock(day);
        SyncCurrent();
        break;
      }
      case Then::kModelSync:
        if (Current() == kPageTime) {
          Say("Settings tab");
          ClickTab(kTabSettings);
        } else {
          Say("Date Time tab");
          ClickTab(kTabDateTime);
        }
        SyncCurrent();
        break;
      case Then::kOtherModeSync:
        DoSwitchMode();
        ClickTab(kTabSettings);
        if (step.thenA != -1) DoChoose(step.thenA, step.thenB);
        SyncCurrent();
        break;
      case Then::kSamePageSync:
        if (Current() == kPageTime) {
          PrepareClock(step.thenA == kAny || step.thenA == kScheduleOff ? (Chance(50) ? kPcTime : Draw(4700)) : step.thenA);
        } else if (step.thenA == kScheduleOff) {
          ChooseUnscheduled();
        } else if (step.thenA != -1) {
          DoChoose(step.thenA, step.thenB);
        }
        SyncCurrent();
        break;
      case Then::kToOption:
        Say("Option tab");
        ClickTab(kTabOption);
        break;
      case Then::kToDateTime:
        Say("Date Time tab");
        ClickTab(kTabDateTime);
        break;
      case Then::kPull:
        Say("pull");
        noCardAllowed_ = true;
        Pull();
        AwaitRelay();
        EXPECT_TRUE(WaitForStatus("DVR Disconnected")) << StatusText();
        break;
    }
    if (step.leaveTo >= 0) {
      Say(step.leaveTo == kTabDateTime ? "Date Time tab" : step.leaveTo == kTabOption ? "Option tab" : "Settings tab");
      ClickTab(step.leaveTo);
    }
  }

  void DoPlug(int which, int clockOff) {
    if (which == kClockOffPlug) {
      SimulatedRecorder::ClockPage clock{};
      PutU32(clock.data(), static_cast<std::uint32_t>(now_as_standard_time() + clockOff));
      PutU32(clock.data() + 4, static_cast<std::uint32_t>(utc_offset_seconds()));
      recorder_.set_clock_page(clock);
      clockOffsetKnown_ = false;
      Say("its clock set " + std::to_string(clockOff) + " s off the PC's");
    }
    if (which == kFreshRecorder) {
      // Faults waiting in the pulled one go with it.
      const ProfilesPageSpec& presets = ProfilesPageSpecOf(row_->profiles_page);
      const int profile = Draw(static_cast<int>(presets.count));
      recorder_ = SimulatedRecorder(model_.name, "1.0");
      const SettingsRecord settings = presets.Preset(static_cast<std::size_t>(profile)).ToRecord();
      SimulatedRecorder::Block block;
      std::copy(settings.begin(), settings.end(), block.begin());
      recorder_.set_settings(block);
      lostLeft_ = 0;
      refusal_ = -1;
      clockOffsetKnown_ = true;
      clockOffset_ = 0;
      Say("another recorder, with no stored schedule, the settings of profile " + std::to_string(profile) +
          " and the PC's time");
    } else if (which == kClearedBlocks) {
      SimulatedRecorder::Block cleared;
      cleared.fill(0xFF);
      for (unsigned b = 0; b < schedule_block_count(row_->schedule_type); ++b)
        recorder_.set_schedule_block(static_cast<std::uint8_t>(b), cleared);
      Say("its schedule blocks cleared");
    }
    Say("plug");
    Plug(recorder_);
    AwaitRelay();
    // A read that breaks off leaves the recorder unread until the next
    // device change.
    const int reads = lostLeft_ / kPageReadAttempts + 1;
    for (int tries = 1;; ++tries) {
      Settle();
      if (Connected() || tries >= reads) break;
      monitor_->notify_arrival();
      AwaitRelay();
    }
    if (!Connected()) Fail(0, "the recorder did not connect");
    pluggedNow_ = true;
  }

  // ---- settling and what the test knows ---------------------------------

  // The monitor hands a device event to the GUI thread from a thread of its
  // own, after a while: waits (without handling events) until the hand-over
  // is queued, which is the first event queued since everything settled.
  void AwaitRelay() {
    const auto end = SteadyClock::now() + std::chrono::milliseconds(kLongWaitMs);
    while (!wxTheApp->HasPendingEvents() && SteadyClock::now() < end) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    if (!wxTheApp->HasPendingEvents()) Fail(0, "the device monitor did not hand the event over");
  }

  // Nothing is under way: read in this order, each one stays empty once
  // the one before it is (the GUI thread is ours, the module only hears
  // from it and from itself, and the bridge's worker hands each notification
  // to the GUI thread before it takes it off its queue).
  bool Quiet() const {
    return frame()->GetRecorderModule()->queued() == 0 && frame()->GetBridge()->queued() == 0 &&
           !wxTheApp->HasPendingEvents();
  }

  void Settle() {
    const auto end = SteadyClock::now() + std::chrono::milliseconds(2 * kLongWaitMs);
    int calm = 0;
    while (calm < 2) {
      if (SteadyClock::now() > end) {
        Fail(0, "the recorder module and the bridge did not come to rest");
        return;
      }
      gui_test::Yield();
      calm = Quiet() ? calm + 1 : 0;
      if (calm == 0) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
  }

  void TakeSnapshot(Snapshot& snapshot) const {
    snapshot.settings = SettingsRecord(recorder_.settings());
    snapshot.schedule = StoredSchedule(recorder_, row_->schedule_type);
  }

  // Everything of the connection ends with a pull; the Date Time page's
  // custom date and the Option page's choices stay on their pages.
  void Forget() {
    if (customUnsent_) customUnsentPulled_ = true;
    // The next recorder holds no custom date of the page's.
    if (customDateSet_) customUnconfirmed_ = true;
    optionSavedNow_ = false;
    tracks_.clear();
    tracks_[row_->settings_page];
    tracks_[row_->profiles_page];
    confirmed_.reset();
    syncs_.clear();
    lastClock_.reset();
    lastModelSync_.reset();
    lastScheduleSync_.reset();
  }

  std::int64_t RecorderClock() const { return U32(recorder_.clock_page().data()); }
  bool ClockHolds(const SentSyncRecord& sync) const {
    const auto elapsed = std::chrono::duration_cast<std::chrono::seconds>(SteadyClock::now() - sync.sentAt).count();
    return std::llabs(RecorderClock() - (sync.clockTime + elapsed)) <= kClockSlackSeconds;
  }

  // ---- the promises -----------------------------------------------------

  void Fail(int promise, const std::string& what) {
    violations_.push_back((promise > 0 ? "promise " + std::to_string(promise) + ": " : "harness: ") + what);
  }

  void Note(const std::string& text) {
    if (text.empty()) return;
    log_lines_.push_back("  " + std::to_string(stepNumber_) + ". " + text);
  }

  std::string Sequence() const {
    std::string all;
    for (const std::string& line : log_lines_) all += line + "\n";
    return all;
  }

  void Check() {
    const bool connected = Connected();
    const bool pulled = !connected || noCardAllowed_;
    // What the recorder received in this step, in order.
    const std::vector<platform::SimulatedCommand> commands = recorder_.commands();
    std::vector<int> lastWrite(stepSyncs_.size(), -1);
    std::vector<int> cleanReads, brokenReads;
    int next = 0, current = -1, refusedNow = 0;
    for (int i = 0; i < static_cast<int>(commands.size()); ++i) {
      const platform::SimulatedCommand& c = commands[static_cast<std::size_t>(i)];
      if (c.opcode == scsi_layout::kOpModeSelect6) {
        if (c.page == kPageSettings || c.page == kPageClock) {
          if (next >= static_cast<int>(stepSyncs_.size())) {
            Fail(0, std::string("a ") + PageName(c.page) + " write that no sync of the step sent");
            continue;
          }
          current = next++;
          if ((c.page == kPageClock) != stepSyncs_[static_cast<std::size_t>(current)]->clock)
            Fail(0, "the writes reached the recorder in another order than the syncs were sent");
        }
        if (current < 0) {
          Fail(0, "a schedule write before any settings write of the step");
          continue;
        }
        SentSyncRecord& sync = *stepSyncs_[static_cast<std::size_t>(current)];
        lastWrite[static_cast<std::size_t>(current)] = i;
        if (refusal_ == c.page && i >= refusalFrom_ && (refusalBlock_ < 0 || refusalBlock_ == c.subpage)) {
          sync.refused = true;
          ++refusedNow;
          refusal_ = -1;
        } else if (drop_ == c.page && i >= dropFrom_) {
          // Nothing of the page changes while it is dropped.
          if (c.page == kPageSettings) sync.failedSettings = !Holds(dropBase_.settings, sync.record, sync.bytes);
          if (c.page == kPageSchedule && sync.schedule)
            sync.failedSchedule = !HoldsSchedule(dropBase_.schedule.get(), sync.schedule.get());
        } else if (c.page == kPageClock) {
          // The first clock write the recorder takes gets the step's skew.
          sync.clockLanded = true;
          sync.clockSkew = stepSkew_;
          stepSkew_ = 0;
          clockOffsetKnown_ = !sync.customTime;
          clockOffset_ = sync.clockSkew;
          if (sync.clockSkew != 0 && std::llabs(sync.clockSkew) <= kClockSlackSeconds + 1)
            Reach(std::llabs(sync.clockSkew) <= kClockSlackSeconds ? "a clock kept 5 s off or less" : "a clock kept 6 s off");
        }
      } else if (c.opcode == scsi_layout::kOpModeSense6 && c.page == kPageInfo) {
        if (lostLeft_ > 0) {
          --lostLeft_;
          brokenReads.push_back(i);
        } else {
          cleanReads.push_back(i);
        }
      }
    }
    refusalFrom_ = 0;  // a refusal still waiting meets the next write of its page
    drop_ = -1;

    // Promise 3, part one: each sync answered GOOD is read back.
    for (std::size_t k = 0; k < stepSyncs_.size(); ++k) {
      SentSyncRecord& sync = *stepSyncs_[k];
      // A clock write the recorder took is kept as far off as the recorder
      // set it; one it dropped left the clock as it was.
      if (sync.clock) sync.failedClock = sync.clockLanded ? std::llabs(sync.clockSkew) > kClockSlackSeconds : !ClockHolds(sync);
      if (sync.refused) {
        sync.failedSettings = sync.settings;
        sync.failedSchedule = sync.schedule != nullptr;
        sync.failedClock = sync.clock;
      }
      sync.kept = !sync.refused && !sync.failedSettings && !sync.failedSchedule && !sync.failedClock;
      if (pulled) continue;
      if (lastWrite[k] < 0) {
        Fail(3, "sync #" + std::to_string(sync.number) + " of the " + Name(sync.page) + " never reached the recorder");
        continue;
      }
      if (sync.refused) continue;
      const auto after = [&](const std::vector<int>& reads) {
        return std::any_of(reads.begin(), reads.end(), [&](int r) { return r > lastWrite[k]; });
      };
      if (after(cleanReads)) {
        sync.checked = true;
        sync.checkedStep = stepNumber_;
      } else if (after(brokenReads)) {
        sync.readsLost = true;
      } else {
        Fail(3, "sync #" + std::to_string(sync.number) + " of the " + Name(sync.page) +
                    " was answered GOOD but no full read followed its writes");
      }
    }
    // Syncs of earlier steps whose reads broke off: the first full read checks them.
    std::vector<SyncPtr> due;
    for (const SyncPtr& sync : syncs_) {
      if (sync->step != stepNumber_ && !sync->checked && !sync->refused && !cleanReads.empty() && !pulled) {
        sync->checked = true;
        sync->checkedStep = stepNumber_;
      }
      if (!sync->kept && !sync->shown && !sync->refused && sync->checkedStep == stepNumber_ && sync->DueFailure())
        due.push_back(sync);
    }
    for (const SyncPtr& sync : stepSyncs_) {
      PageTrack* track = IsModelPage(sync->page) ? &tracks_[sync->page] : nullptr;
      if (track != nullptr && track->last == sync && !sync->kept) track->unkept = true;
    }
    // Syncs of a model page found not kept in this step: refused now, or
    // read back now.
    for (const SyncPtr& sync : syncs_) {
      if (sync->kept || !IsModelPage(sync->page) || pulled) continue;
      if ((sync->refused && sync->step == stepNumber_) || (sync->checked && sync->checkedStep == stepNumber_)) {
        tracks_[sync->page].failedKnownAt = stepNumber_;
        if (sync->schedule && !sync->scheduleReplaced) tracks_[sync->page].scheduleFailedAt = stepNumber_;
      }
    }
    readNow_ = !cleanReads.empty() && !pulled;

    // Promise 3, part two: the boxes.
    int failedBoxes = 0, chooseBoxes = 0, restartBoxes = 0, saveWarnings = 0;
    for (std::size_t i = stepBoxes_; i < catcher_->seen.size(); ++i) {
      const std::string& message = catcher_->seen[i].message;
      if (message == kWriteFailedMessage.message) {
        ++failedBoxes;
      } else if (message == kMessageTable[kBoxChooseProfile].message) {
        ++chooseBoxes;
      } else if (message == kMessageTable[kBoxNoCard].message) {
        if (!noCardAllowed_) Fail(3, "a no-card box without a pull during a request");
      } else if (message == kMessageTable[kBoxOptionSaved].message) {
        ++restartBoxes;
      } else if (message.rfind("The options could not be saved", 0) == 0) {
        ++saveWarnings;
        // The file and the system's reason.
        if (message.find(configPath_) == std::string::npos || message.find(std::strerror(EISDIR)) == std::string::npos)
          Fail(3, "the warning of a failed save does not name the file and \"" + std::string(std::strerror(EISDIR)) +
                      "\": " + message);
      } else {
        Fail(3, "an unexpected box: " + catcher_->seen[i].caption + ": " + message);
      }
    }
    if (restartBoxes != expectedRestartBoxes_)
      Fail(3, std::to_string(restartBoxes) + " \"restart\" boxes, " + std::to_string(expectedRestartBoxes_) +
                  " expected (one for each save that stored a new language)");
    if (saveWarnings != expectedSaveWarnings_)
      Fail(3, std::to_string(saveWarnings) + " warnings of a failed save, " + std::to_string(expectedSaveWarnings_) + " expected");
    if (chooseBoxes != expectedChooseBoxes_)
      Fail(3, std::to_string(chooseBoxes) + " \"choose one profile\" boxes, " + std::to_string(expectedChooseBoxes_) + " expected");
    // A failure may be told when the read that shows it comes, or later
    // while no read has shown it yet.
    const bool anyUnshown = std::any_of(syncs_.begin(), syncs_.end(), [&](const SyncPtr& s) {
      return !s->kept && !s->shown && (!s->checked || s->checkedStep == stepNumber_);
    });
    if (failedBoxes > 0 && refusedNow == 0 && !anyUnshown)
      Fail(3, "a \"could not be written\" box though every sync so far was kept or told");
    if (failedBoxes > refusedNow + static_cast<int>(cleanReads.size()) && !pulled)
      Fail(3, std::to_string(failedBoxes) + " \"could not be written\" boxes for " + std::to_string(refusedNow) +
                  " refused write(s) and " + std::to_string(cleanReads.size()) + " full read(s)");
    const int wanted = refusedNow + (due.empty() ? 0 : 1);
    if (failedBoxes < wanted && !pulled) {
      std::string which;
      for (const SyncPtr& s : due) which += " #" + std::to_string(s->number);
      Fail(3, std::to_string(failedBoxes) + " \"could not be written\" box(es) where " + std::to_string(wanted) +
                  " must come (" + std::to_string(refusedNow) + " refused write(s); not kept and read back:" +
                  (which.empty() ? " none" : which) + ")");
    }
    for (const SyncPtr& sync : syncs_) {
      if (sync->refused && sync->step == stepNumber_) sync->shown = true;
    }
    for (const SyncPtr& sync : due) sync->shown = true;
    if (failedBoxes > wanted) {
      for (const SyncPtr& sync : syncs_) {
        if (!sync->kept) sync->shown = true;
      }
    }

    if (!connected) {
      Forget();
      CheckOptionPage(false);
    } else {
      CheckPages();
      CheckTimePage();
      CheckOptionPage(true);
    }
    if (lostLeft_ < 0) lostLeft_ = 0;
    if (!violations_.empty()) {
      std::string all;
      for (const std::string& v : violations_) all += "  " + v + "\n";
      // Whether the window was still busy: what comes within half a second more.
      const std::size_t boxes = catcher_->seen.size();
      const std::size_t requests = recorder_.commands().size();
      gui_test::WaitFor([] { return false; }, 500);
      const auto later = recorder_.commands();
      all += "  requests of the step:";
      for (std::size_t i = 0; i < later.size(); ++i) all += (i == requests ? " | " : " ") + Request(later[i]);
      all += "\n  within 500 ms more: " + std::to_string(catcher_->seen.size() - boxes) + " box(es), " +
             std::to_string(later.size() - requests) + " request(s)\n";
      ADD_FAILURE() << model_.name << ", seed " << seed_ << ", after step " << stepNumber_ << ":\n"
                    << all << State() << "steps:\n" << Sequence();
      violations_.clear();
      failed_ = true;
    }
  }

  // "W settings", "R schedule 2" and so on.
  static std::string Request(const platform::SimulatedCommand& c) {
    const char* kind = c.opcode == scsi_layout::kOpModeSelect6 ? "W " : c.opcode == scsi_layout::kOpModeSense6 ? "R " : "I";
    if (c.opcode == scsi_layout::kOpInquiry) return kind;
    std::string page = c.page == kPageInfo ? "info" : PageName(c.page);
    if (c.page == kPageSchedule) page += " " + std::to_string(c.subpage);
    return kind + page;
  }

  static const char* StateName(int state) {
    switch (state) {
      case kPageConnected: return "connected";
      case kPageDisconnected: return "disconnected";
      case kPageNoCard: return "no card";
      case kPageSynced: return "saved";
      case kPageNotSynced: return "not sync";
      default: return "?";
    }
  }

  // What the window and the recorder hold now, for a failure's message.
  std::string State() const {
    std::ostringstream out;
    out << "status: " << StatusText() << "\n";
    if (frame() == nullptr || row_ == nullptr) return out.str();
    const SettingsRecord held(recorder_.settings());
    out << "recorder: settings " << gui_test::Hex(std::vector<std::uint8_t>(held.begin(), held.begin() + kSettingUsedBytes))
        << "; schedule " << Tasks(StoredSchedule(recorder_, row_->schedule_type).get()) << "; clock " << RecorderClock() << "\n";
    for (const int id : {row_->settings_page, row_->profiles_page}) {
      const SettingsRecord shown = Shown(id);
      const SettingsBytes bytes = ShownBytes(id, shown);
      out << Name(id) << ": " << StateName(frame()->GetPage(id)->GetState()) << ", shows";
      for (std::size_t i = 0; i < kSettingUsedBytes; ++i) {
        if (bytes.test(i)) out << " " << i << "=" << int{shown[i]};
      }
      if (auto* profiles = dynamic_cast<app_pageProfilesList*>(ModelPage(id))) out << " (profile " << profiles->GetCheckedIndex() << ")";
      auto found = tracks_.find(id);
      if (found != tracks_.end()) {
        const PageTrack& t = found->second;
        out << "; test: " << (t.pending ? "choice pending, " : "") << (t.unsent ? "unsent, " : "") << (t.unkept ? "unkept, " : "")
            << (t.scheduleEdit ? "schedule confirmed, " : "")
            << (t.failedKnownAt > 0 ? "a sync found not kept at step " + std::to_string(t.failedKnownAt) + ", " : "")
            << (t.scheduleFailedAt > 0 ? "its schedule not kept at step " + std::to_string(t.scheduleFailedAt) + ", " : "")
            << "last sync " << (t.last ? "#" + std::to_string(t.last->number) : std::string("none"));
      }
      out << "\n";
    }
    out << "Date Time page: " << StateName(TimePage()->GetState()) << "; editor's schedule "
        << Tasks(frame()->GetDeviceState().schedule()) << (confirmed_ ? "; confirmed " + Tasks(confirmed_.get()) : std::string()) << "\n";
    for (const SyncPtr& sync : syncs_) {
      out << "sync #" << sync->number << " (" << Name(sync->page) << ", step " << sync->step << "): "
          << (sync->refused ? "refused" : sync->kept ? "kept" : "not kept")
          << (sync->failedSettings ? ", settings failed" : "") << (sync->failedSchedule ? ", schedule failed" : "")
          << (sync->failedClock ? ", clock failed" : "")
          << (sync->checked ? ", read back at step " + std::to_string(sync->checkedStep) : sync->readsLost ? ", reads lost" : ", not read back")
          << (sync->shown ? ", told" : "") << "\n";
    }
    return out.str();
  }

  void CheckPages() {
    const SettingsRecord held(recorder_.settings());
    const std::unique_ptr<ScheduleData> stored = StoredSchedule(recorder_, row_->schedule_type);
    // Every sync so far answered: refused, or read back.
    const bool settled = std::all_of(syncs_.begin(), syncs_.end(), [](const SyncPtr& s) { return s->checked || s->refused; });
    // The last sync of a model page was kept and read back, and nothing was
    // sent after that read (a step's syncs all go out before its reads come).
    const bool keptAndRead =
        lastModelSync_ && lastModelSync_->kept && lastModelSync_->checked &&
        std::all_of(syncs_.begin(), syncs_.end(), [&](const SyncPtr& s) { return s->step <= lastModelSync_->checkedStep; });
    for (const int id : {row_->settings_page, row_->profiles_page}) {
      layout_Page* page = frame()->GetPage(id);
      PageTrack& track = tracks_[id];
      const SettingsRecord shown = Shown(id);
      const SettingsBytes bytes = ShownBytes(id, shown);
      const bool showsRecorder = Holds(held, shown, bytes);
      const int state = page->GetState();
      const bool awaited = track.last && !track.last->checked && !track.last->refused && track.last->readsLost;

      // 1. Saved holds what the recorder holds: with scheduled recording
      // shown, the schedule its sync would write too.
      if (state == kPageSynced) {
        if (!showsRecorder) Fail(1, "the " + Name(id) + " reads saved, but the recorder holds" + Differences(held, shown, bytes));
        const ScheduleData* wanted = frame()->GetDeviceState().schedule();
        // (A recorder that stores none and an empty editor agree: nothing
        // was confirmed. One that did not keep a schedule sent is judged above.)
        if (shown[kSettingAutoOnOff] == kAutoOnOffScheduled && settled && wanted != nullptr &&
            schedule_block_count(wanted->type()) > 0 && !SameSchedule(stored.get(), wanted))
          Fail(1, "the " + Name(id) + " reads saved with scheduled recording, but the recorder's schedule is " +
                      Tasks(stored.get()) + " and its sync would write " + Tasks(wanted) +
                      (confirmed_ ? " (confirmed on the " + Name(confirmedFrom_) + ")" : std::string()));
        const SyncPtr& last = track.last;
        if (last && last->schedule && last == lastScheduleSync_ && !awaited && !HoldsSchedule(stored.get(), last->schedule.get()))
          Fail(1, "the " + Name(id) + " reads saved, but the recorder's schedule is " + Tasks(stored.get()) +
                      ", its sync #" + std::to_string(last->number) + " wrote " + Tasks(last->schedule.get()));
      }

      // 2. A choice stays until the recorder holds it.
      if (track.pending) {
        if (Holds(held, track.chosen, track.bytes)) {
          track.pending = false;
        } else if (!Holds(shown, track.chosen, track.bytes)) {
          Fail(2, "the user's choice on the " + Name(id) + " is gone, the recorder never held it:" +
                      Differences(shown, track.chosen, track.bytes));
          track.pending = false;
        }
      }

      // 4. What is the page's own: a choice not sent, its sync still
      // awaited, a schedule confirmed from it until the recorder holds it,
      // a schedule its sync sent and the recorder did not keep; a sync of it
      // found not kept counts until a later read shows the recorder holding
      // all the page shows (the schedule only where it shows scheduled
      // recording).
      const SyncPtr& last = track.last;
      const bool scheduled = shown[kSettingAutoOnOff] == kAutoOnOffScheduled;
      const bool holdsAll = showsRecorder && (!scheduled || HoldsSchedule(stored.get(), frame()->GetDeviceState().schedule()));
      const bool nothingOwn =
          !track.unsent && (!last || last->checked || last->refused) && !track.scheduleEdit && track.scheduleFailedAt == 0;
      if (track.failedKnownAt > 0 && stepNumber_ > track.failedKnownAt && readNow_ && settled && nothingOwn && holdsAll)
        track.failedKnownAt = 0;

      // Showing the recorder with nothing of its own pending is no "Not Sync".
      const bool ownPending = track.unsent || track.unkept || awaited || (confirmed_ && confirmedFrom_ == id) ||
                              track.scheduleFailedAt > 0 || track.failedKnownAt > 0;
      // With scheduled recording shown, that includes the schedule its sync
      // would write, whichever page it was confirmed on.
      if (holdsAll && !ownPending && state == kPageNotSynced)
        Fail(4, "the " + Name(id) + " says Not Sync, though it shows what the recorder holds and has nothing pending");
      if (holdsAll && !ownPending && last && last->kept && last->checked && last == lastModelSync_ && state != kPageSynced &&
          state != kPageNotSynced)
        Fail(4, "the " + Name(id) + "'s sync #" + std::to_string(last->number) +
                    " was kept and read back, but the page does not read saved");

      // And it reads saved after a kept sync of either model page, read back
      // with nothing sent since and no sync unsettled, where the recorder
      // holds all it shows.
      if (keptAndRead && settled && nothingOwn && track.failedKnownAt == 0 && holdsAll && state != kPageSynced)
        Fail(4, "the " + Name(id) + " shows what the recorder holds" + (scheduled ? " (its schedule too)" : "") +
                    " with nothing of its own pending, after sync #" + std::to_string(lastModelSync_->number) +
                    " was kept and read back, but reads " + StateName(state));
    }

    // 2. The confirmed schedule stays what the editor and the next sync use.
    if (confirmed_) {
      const ScheduleData* shown = frame()->GetDeviceState().schedule();
      if (SameSchedule(stored.get(), confirmed_.get())) {
        confirmed_.reset();
      } else if (!SameSchedule(shown, confirmed_.get())) {
        Fail(2, "the schedule the user confirmed (" + Tasks(confirmed_.get()) + ") is gone: the editor has " +
                    Tasks(shown) + ", the recorder " + Tasks(stored.get()));
        confirmed_.reset();
      }
    }

    // 1. After a plug the editor shows the recorder's schedule, whatever
    // the user confirmed before the pull.
    if (pluggedNow_ && !confirmed_ && !SameSchedule(frame()->GetDeviceState().schedule(), stored.get()))
      Fail(1, "after the plug the editor's schedule is " + Tasks(frame()->GetDeviceState().schedule()) +
                  ", the recorder's " + Tasks(stored.get()));
  }

  static std::string Quoted(const char* text) { return std::string("\"") + text + "\""; }

  // The status texts of the Date Time and Option pages by state.
  static std::string StatusOf(int page, int state) {
    switch (state) {
      case kPageConnected: return "DVR Connected";
      case kPageDisconnected: return "DVR Disconnected";
      case kPageNoCard: return "No SD Card Detected";
      case kPageSynced: return page == kPageTime ? "Date Time Updated" : "Option Saved";
      case kPageNotSynced: return page == kPageTime ? "Custom Time Not Sync" : "Option Not Saved";
      default: return "?";
    }
  }

  // Both sources of the Date Time page, judged by the recorder's clock, the
  // user's custom dates and the clock syncs as the recorder took them.
  void CheckTimePage() {
    app_pageTime* time = TimePage();
    // The source the user sees; the other one is judged once it is chosen,
    // which shows the check's state for it.
    const bool customShown = time->IsCustomSource();
    const int pc = customShown ? kAny : time->GetPcState();
    const int custom = customShown ? time->GetCustomState() : kAny;
    if (Current() == kPageTime && StatusText() != StatusOf(kPageTime, customShown ? custom : pc))
      Fail(1, "the Date Time page's status reads \"" + StatusText() + "\" for its " + (customShown ? "custom" : "PC") +
                  " source's " + StateName(customShown ? custom : pc));
    // A clock sync whose read-backs broke off leaves the page to the next read.
    const bool clockDoubt =
        std::any_of(syncs_.begin(), syncs_.end(), [](const SyncPtr& s) { return s->clock && !s->checked && !s->refused; });
    const bool settled = std::all_of(syncs_.begin(), syncs_.end(), [](const SyncPtr& s) { return s->checked || s->refused; });
    const std::int64_t measured = RecorderClock() - now_as_standard_time();
    // Where the test set the clock to the PC's time it knows how far off it
    // is; elsewhere it reads the clock, to the second.
    const bool pcHeld = clockOffsetKnown_ ? std::llabs(clockOffset_) <= kClockSlackSeconds
                                          : std::llabs(measured) <= kClockSlackSeconds + 1;
    const std::string clockText = "the recorder's clock is " +
                                  std::to_string(clockOffsetKnown_ ? clockOffset_ : measured) + " s off the PC's";
    if (pc == kPageSynced && !clockDoubt && !pcHeld)
      Fail(1, "the PC source reads \"Date Time Updated\", but " + clockText);
    if (pc == kPageNotSynced) Fail(4, "the PC source says \"Custom Time Not Sync\"");
    const SyncPtr& last = lastClock_;
    if (!customShown && last && !last->customTime && last->clockLanded && last->kept && last->checked && settled &&
        pc != kPageSynced)
      Fail(4, "the PC source's sync #" + std::to_string(last->number) + " was kept " + std::to_string(last->clockSkew) +
                  " s off and read back, but the source reads " + StateName(pc));

    // The custom source holds what the recorder holds only after a kept
    // sync of the custom date it shows, until a clock sync or a pull.
    const bool lastCustom = last && last->customTime;
    const bool customHeld = lastCustom && last->kept && !customUnsent_;
    if (customHeld && last->checked) customUnconfirmed_ = false;
    if (custom == kPageSynced && !clockDoubt && !customHeld)
      Fail(1, "the custom source reads \"Date Time Updated\", but " +
                  std::string(customUnsent_ ? "its custom date was changed and not sent"
                              : !last ? "no clock sync came since the plug"
                              : !lastCustom ? "the last clock sync, #" + std::to_string(last->number) + ", sent the PC's time"
                                            : "its sync #" + std::to_string(last->number) + " was not kept (" + clockText + ")"));
    if (custom == kPageNotSynced && !customUnsent_ && !customUnsentPulled_ && !customUnconfirmed_)
      Fail(4, "the custom source says \"Custom Time Not Sync\", though its custom date was sent and kept");
    if (customShown && customUnsent_ && !customUnsentPulled_ && custom != kPageNotSynced)
      Fail(2, "the custom date changed and not sent is gone without \"Custom Time Not Sync\": the custom source reads " +
                  std::string(StateName(custom)));
    if (customShown && customHeld && last->clockLanded && last->checked && settled && custom != kPageSynced)
      Fail(4, "the custom source's sync #" + std::to_string(last->number) + " was kept and read back, but it reads " +
                  StateName(custom));
  }

  // What the configuration file holds: the values as the program writes
  // them ("Name=type:value" or "Name=value"), the first line of a name.
  bool ConfigHolds(int language, int mode, std::string* text = nullptr) const {
    std::ifstream in(configPath_);
    std::string line, code, number;
    bool haveCode = false, haveNumber = false;
    auto lower = [](std::string t) {
      for (char& c : t) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      return t;
    };
    while (std::getline(in, line)) {
      const std::size_t eq = line.find('=');
      if (eq == std::string::npos) continue;
      const std::string name = lower(line.substr(0, eq));
      std::string value = line.substr(eq + 1);
      for (const char* type : {"text:", "number:"}) {
        if (value.rfind(type, 0) == 0) value = value.substr(std::strlen(type));
      }
      if (name == lower(platform::kConfigCurrentLanguage) && !haveCode) {
        haveCode = true;
        code = value;
      } else if (name == lower(platform::kConfigCurrentSettingsMode) && !haveNumber) {
        haveNumber = true;
        number = value;
      }
    }
    if (text != nullptr) *text = "language " + (haveCode ? code : "none") + ", mode " + (haveNumber ? number : "none");
    return haveCode && haveNumber && language >= 0 && language < kLanguageCount &&
           code == kLanguageCodes[static_cast<std::size_t>(language)] && number == std::to_string(mode);
  }

  // The Option page, judged by what its boxes show, what the configuration
  // file holds and the saves the user made.
  void CheckOptionPage(bool connected) {
    app_pageOption* option = OptionPage();
    const int state = option->GetState();
    if (Current() == kPageOption && StatusText() != StatusOf(kPageOption, state))
      Fail(1, "the Option page's status reads \"" + StatusText() + "\" for its state " + StateName(state));
    // The page is usable without a recorder: what it says then is judged by
    // the configuration too, but it is never merely connected.
    if (!connected && state == kPageConnected) Fail(1, "the Option page reads connected while the recorder is out");
    std::string held;
    const bool holds = ConfigHolds(option->GetLanguageBox()->GetSelection(), option->GetModeBox()->GetSelection(), &held);
    const std::string shows = std::string("language ") +
                              kLanguageCodes[static_cast<std::size_t>(std::max(0, option->GetLanguageBox()->GetSelection()))] +
                              ", mode " + std::to_string(option->GetModeBox()->GetSelection());
    if (state == kPageSynced && !holds)
      Fail(1, "the Option page reads \"Option Saved\" and shows " + shows + ", but the configuration holds " + held);
    if (state == kPageNotSynced && holds && !optionChanged_ && !optionFailed_)
      Fail(4, "the Option page says \"Option Not Saved\", though the configuration holds all it shows (" + shows + ")");
    if (!connected) return;
    if (optionChanged_ && !holds && state != kPageNotSynced)
      Fail(2, "the Option page shows " + shows + ", which no save stored (the configuration holds " + held +
                  "), but it reads " + StateName(state));
    if (optionSavedNow_ && !optionChanged_ && state != kPageSynced)
      Fail(4, "the Option page's save stored what it shows (" + shows + "), but it reads " + StateName(state));
  }

  // ---- members ----------------------------------------------------------

  ModelCase model_{};
  const ModelRecord* row_ = nullptr;
  std::uint64_t seed_ = 0;
  std::mt19937_64 rng_;
  SimulatedRecorder recorder_;
  std::vector<std::string> log_lines_;
  std::vector<std::string> violations_;
  std::string text_;
  bool failed_ = false;
  int stepNumber_ = 0;
  int syncsSent_ = 0;

  std::map<int, PageTrack> tracks_;
  std::unique_ptr<ScheduleData> confirmed_;
  int confirmedFrom_ = -1;  // the page whose "Edit..." confirmed it
  std::vector<SyncPtr> syncs_;
  std::vector<SyncPtr> stepSyncs_;
  SyncPtr lastClock_, lastModelSync_, lastScheduleSync_;

  // Faults as they stand in the recorder: info-page attempts still to break
  // off, the page of a refusal not met yet and from which log entry on it
  // counts, the page dropped during the step and from which entry on.
  int lostLeft_ = 0;
  int refusal_ = -1;
  int refusalBlock_ = -1;
  int refusalFrom_ = 0;
  int drop_ = -1;
  int dropFrom_ = 0;
  Snapshot stepStart_, dropBase_;

  // The recorder's clock: how far off the PC's, where the test set it so.
  bool clockOffsetKnown_ = false;
  std::int64_t clockOffset_ = 0;
  std::int64_t stepSkew_ = 0;  // the step's skew, until a clock write takes it

  // The Date Time page as the user left it.
  bool customDateSet_ = false;       // the pickers hold a date of the test's
  bool customUnsent_ = false;        // a custom date changed since the last custom sync went out
  bool customUnsentPulled_ = false;  // ... and the recorder was pulled since
  bool customUnconfirmed_ = false;   // set or sent, and no kept custom sync of it read back since

  // The Option page.
  bool optionChanged_ = false;   // a box changed since the last save that stored
  bool optionFailed_ = false;    // the last save stored nothing
  bool optionSavedNow_ = false;  // its save stored what it shows, no change or pull since
  int storedLanguage_ = 2;       // of the last save that stored, else the language the program runs in
  int modeAtSave_ = 0;
  int expectedRestartBoxes_ = 0;
  int expectedSaveWarnings_ = 0;

  bool pluggedNow_ = false;
  std::set<std::string> reached_;  // what the run has done, of the kinds below

  bool readNow_ = false;  // a full read of the step got past the information page
  int burstAt_ = 0;       // the step of the run's burst of syncs
  bool burstDone_ = false;

  std::size_t stepBoxes_ = 0;
  int expectedChooseBoxes_ = 0;
  bool noCardAllowed_ = false;
};

// The scheduled profiles (K53: 6, KTV86: 8) and driving recording (1).
const ModelCase kK53Custom{"K53", kSettingsModeCustom, true, 6};
const ModelCase kK53Express{"K53", kSettingsModeExpress, true, 1};
const ModelCase kKtv86Custom{"KTV86", kSettingsModeCustom, true, 8};

std::vector<std::uint64_t> Seeds() {
  if (const char* text = std::getenv("BRELVO_SEQUENCE_SEED")) return {std::strtoull(text, nullptr, 0)};
  std::vector<std::uint64_t> seeds{kDefaultSeed};
  seeds.insert(seeds.end(), std::begin(kMoreSeeds), std::end(kMoreSeeds));
  return seeds;
}

// Every third seed starts with a recorder that stores no schedule.
ModelCase ForSeed(ModelCase model, std::uint64_t seed) {
  model.storedSchedule = seed % 3 != 0;
  return model;
}

TEST_F(SyncSequenceTest, RandomStepsOnK53KeepThePromises) {
  for (const std::uint64_t seed : Seeds()) {
    // Even seeds start in Custom Mode, odd ones in Express Mode.
    ASSERT_NO_FATAL_FAILURE(Begin(ForSeed(seed % 2 == 0 ? kK53Custom : kK53Express, seed), seed));
    ASSERT_NO_FATAL_FAILURE(RunRandom(kK53Steps));
  }
}

TEST_F(SyncSequenceTest, RandomStepsOnKTV86KeepThePromises) {
  for (const std::uint64_t seed : Seeds()) {
    ASSERT_NO_FATAL_FAILURE(Begin(ForSeed(kKtv86Custom, seed), seed));
    ASSERT_NO_FATAL_FAILURE(RunRandom(kKtv86Steps));
  }
}

// A settings sync followed at once by a clock sync whose write is refused:
// the settings are still read back, saved when kept, told when not.
TEST_F(SyncSequenceTest, SettingsSyncThenRefusedClockSyncStillChecksTheSettings) {
  for (const bool dropped : {false, true}) {
    ASSERT_NO_FATAL_FAILURE(Begin(kK53Custom, kDefaultSeed));
    Behaviour b;
    b.delayMs = 40;
    b.refusePage = kPageClock;
    if (dropped) b.dropPage = kPageSettings;
    ASSERT_NO_FATAL_FAILURE(RunSteps({Choose(kSettingVideoQuality, 2), Choose(kSettingDayNightMode, 2),
                                      Sync(b, Then::kClockSync, kPcTime)}));
  }
}

// KTV86 without a stored schedule: a task confirmed and synced, the
// schedule dropped, is no "Settings Saved".
TEST_F(SyncSequenceTest, DroppedScheduleOfARecorderWithoutOneIsToldAndNotSync) {
  ASSERT_NO_FATAL_FAILURE(Begin(ModelCase{"KTV86", kSettingsModeCustom, false, 8}, kDefaultSeed));
  Behaviour b;
  b.dropPage = kPageSchedule;
  ASSERT_NO_FATAL_FAILURE(RunSteps({Edit(34, 3), Sync(b)}));
  if (!failed_) {
    EXPECT_EQ(StatusText(), "Settings Not Sync");
  }
}

// The schedule dropped and both read-backs lost; then scheduled recording off
// and the same page synced: the schedule's failure is told and the user's
// schedule stays the editor's.
TEST_F(SyncSequenceTest, DroppedScheduleWhoseReadBacksWereLostIsToldByTheNextSyncOfThePage) {
  ASSERT_NO_FATAL_FAILURE(Begin(kKtv86Custom, kDefaultSeed));
  Behaviour lost;
  lost.dropPage = kPageSchedule;
  lost.lostReads = 2;
  ASSERT_NO_FATAL_FAILURE(RunSteps({Edit(58, 2), Choose(kSettingAutoOnOff, kAutoOnOffScheduled), Sync(lost),
                                    Choose(kSettingAutoOnOff, 1), Sync()}));
}

// A Custom sync on a slow recorder, then Express Mode and a profile synced
// before it settles. The profile's sync takes over the settings the Custom
// one wrote; when it fails, the Custom page shows what the recorder holds and
// must not say "Settings Not Sync", whichever page is shown meanwhile.
TEST_F(SyncSequenceTest, CustomSyncOvertakenByAProfileSyncLeavesTheCustomPageInStep) {
  struct Case {
    int drop;
    int refuse;
    int leaveTo;
  };
  for (const Case c : {Case{-1, kPageSettings, -1}, Case{-1, kPageSettings, kTabOption}, Case{kPageSettings, -1, -1},
                       Case{kPageSettings, -1, kTabDateTime}, Case{-1, -1, kTabOption}}) {
    ASSERT_NO_FATAL_FAILURE(Begin(kK53Custom, kDefaultSeed));
    Behaviour b;
    b.delayMs = 30;
    if (c.refuse >= 0) {
      // Profile 1 records in 1280 x 720 (byte 1 = 3), the Custom page in
      // 640 x 360: the refusal meets the profile's write only, which goes
      // out before the Custom sync's read-back.
      b.refusePage = c.refuse;
      b.refuseBlock = 3;
    } else if (c.drop >= 0) {
      // A drop meets every write of its page: it starts once the Custom
      // sync's write has landed.
      b.dropPage = c.drop;
      b.forFollowUp = true;
    }
    // Without scheduled recording the Custom sync writes only settings, all
    // of which the profile's sync writes again; profile 1 is driving
    // recording, without a schedule.
    Step sync = Sync(b, Then::kOtherModeSync, 1);
    sync.leaveTo = c.leaveTo;
    ASSERT_NO_FATAL_FAILURE(RunSteps({Choose(kSettingAutoOnOff, 1), Choose(kSettingResolution, 2), sync}));
  }
}

// The PC's time set on a recorder that keeps it 5 s off is kept: no box, and
// the PC source reads "Date Time Updated", then and at the next read; 6 s off
// is told and never reads updated. The same for a custom date.
TEST_F(SyncSequenceTest, ClockKeptAtTheToleranceReadsUpdatedAndOneSecondPastIsTold) {
  for (const std::int64_t skew : {5, -5, 6, -6}) {
    for (const int day : {kPcTime, 2000}) {
      ASSERT_NO_FATAL_FAILURE(Begin(kK53Custom, kDefaultSeed));
      Behaviour b;
      b.clockSkew = skew;
      ASSERT_NO_FATAL_FAILURE(RunSteps({ClockSync(day, b), Read(), DeviceChange()}));
      if (failed_) return;
      const std::int32_t state = day == kPcTime ? TimePage()->GetPcState() : TimePage()->GetCustomState();
      EXPECT_EQ(state == kPageSynced, std::llabs(skew) <= kClockSlackSeconds)
          << "skew " << skew << (day == kPcTime ? ", PC time" : ", custom time") << ": " << StateName(state);
    }
  }
}

// A slow recorder, 12 ms a request, and syncs of the Custom page clicked as
// fast as the test can: more of them than a byte counts are in flight before
// the first read-back. The recorder keeps them all: no box, and the page
// reads saved once they are read back.
TEST_F(SyncSequenceTest, MoreSyncsInFlightThanAByteCountsAreAllReadBackAsSaved) {
  ASSERT_NO_FATAL_FAILURE(Begin(kK53Custom, kDefaultSeed));
  ASSERT_NO_FATAL_FAILURE(RunSteps({Choose(kSettingAutoOnOff, 1), Choose(kSettingResolution, 2), Step(Kind::kBurst)}));
  if (!failed_) {
    EXPECT_GT(syncsSent_, 255);
    EXPECT_EQ(StatusText(), "Settings Saved");
    for (const gui_test::SeenDialog& seen : catcher_->seen) EXPECT_NE(seen.message, kWriteFailedMessage.message);
  }
}

}  // namespace sync_sequence
