// The sync check against random sequences: syncs of a K53's two pages and
// of the clock from either Date Time source, choices, confirmed schedules,
// option changes and saves (which may fail) and settings-mode switches
// between them, device-change reads, pulls and plugs, against a recorder
// that keeps, drops, refuses or loses a read-back, answers late (its queue
// is worked off in random steps between the user's actions), may hold no
// schedule, may have its clock right, seconds or years off, may set it a few
// seconds to a day off, and may have hundreds of syncs in flight. The check
// decides every page's state; the test keeps only what a window must (the
// values each page shows, the schedule the editor shows) and what it knows
// of the world: what the user did, what the recorder holds (settings,
// schedule, clock), what the configuration file holds, and which syncs and
// failures each read followed. It holds none of the check's marks or rules.
// After every step, and once every sequence has been worked off, the
// promises are asserted for all 41 pages and both Date Time sources:
//   1. a page reads saved or updated only when the recorder (the
//      configuration, for the Option page) holds all it shows;
//   2. a choice or a confirmed schedule stays until the recorder is read
//      holding it, the user replaces it, or the recorder goes; an unsent
//      choice, schedule or custom time says "Not Sync";
//   3. the "could not be written" box comes exactly at a read or a failed
//      write that shows a sync was not kept;
//   4. a page says "Not Sync" only while it holds something unconfirmed,
//      and reads saved wherever the recorder holds what it shows and nothing
//      is in doubt after a kept sync or a read that showed it.
#include "device/sync_check.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bitset>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <map>
#include <optional>
#include <random>
#include <set>
#include <sstream>
#include <string>

#include "schedule/schedule_packet.h"

namespace {

constexpr std::int32_t kS = kPageSettingsK53;
constexpr std::int32_t kP = kPageProfilesK53;
constexpr std::int32_t kT = kPageTime;
constexpr std::int32_t kO = kPageOption;
constexpr int kBlocks = 3;  // the K53's schedule type 3

constexpr int kSynced = kPageSynced, kNotSynced = kPageNotSynced;

using Block = std::array<std::uint8_t, kSchedulePageLength>;

// The bytes both model pages set: the first ten, scheduled recording among them.
std::bitset<kSettingsRecordSize> CountedBytes() {
  std::bitset<kSettingsRecordSize> bytes;
  for (std::size_t i = 0; i < 10; ++i) bytes.set(i);
  return bytes;
}

bool SameCounted(const SettingsRecord& a, const SettingsRecord& b) {
  for (std::size_t i = 0; i < 10; ++i) {
    if (a[i] != b[i]) return false;
  }
  return true;
}

bool SameSchedule(const ScheduleData* a, const ScheduleData* b) {
  if (a == nullptr || b == nullptr) return a == b;
  // Byte for byte: the test is built without optimisation, and this runs
  // at every step.
  static_assert(sizeof(SlotConfig) == sizeof(SlotConfig::field), "a slot is its bytes");
  return a->type() == b->type() && a->slots().size() == b->slots().size() &&
         std::memcmp(a->slots().data(), b->slots().data(), a->slots().size() * sizeof(SlotConfig)) == 0;
}

std::unique_ptr<ScheduleData> ParseBlocks(const std::vector<Block>& blocks) {
  std::unique_ptr<ScheduleData> schedule;
  for (const Block& b : blocks) {
    std::uint8_t raw[kSchedulePageLength];
    std::copy(b.begin(), b.end(), raw);
    const SchedulePacket packet = SchedulePacket::FromBytes(raw);
    if (schedule_block_count(packet.type) == 0) return nullptr;
    apply_schedule_packet(schedule, packet);
  }
  return schedule;
}

std::vector<Block> BlocksOf(const ScheduleData& schedule) {
  std::vector<Block> blocks;
  for (int b = 0; b < kBlocks; ++b) {
    SchedulePacket packet{};
    build_schedule_packet(schedule, static_cast<std::uint8_t>(b), packet);
    std::uint8_t raw[kSchedulePageLength];
    packet.ToBytes(raw);
    blocks.emplace_back();
    std::copy(std::begin(raw), std::end(raw), blocks.back().begin());
  }
  return blocks;
}

// The recorder's clock may lie this far from the time written (and no further)
// for the page to read as updated: what the user is promised, whatever the
// check allows.
constexpr std::int64_t kPromisedClockSlack = 5;

// What the recorder does with the writes of the next sync.
struct Behaviour {
  bool drop_settings = false, drop_schedule = false, drop_clock = false;
  int refuse = -1;             // the index of the write that is refused, -1: none
  int lose_reads = 0;          // full reads that break off
  std::int64_t clock_off = 0;  // the recorder's clock ends this far from the time written
};

// kReadEnd: the rest of a full read whose first pages were read earlier, as
// the bridge asks for a schedule's further blocks one by one.
enum class Kind { kSettings, kBlock, kBlockZero, kTime, kRead, kReadEnd };

struct Request {
  explicit Request(Kind k, SyncTag t = 0) : kind(k), tag(t) {}
  Kind kind;
  SyncTag tag;                // writes: their sync; reads: the sync that owes it, 0: none
  int index = 0;              // writes: the place in their sync
  SettingsRecord settings;
  Block block{};
  std::int64_t time = 0;
  Behaviour behaviour;
  RecorderRead begun;         // kReadEnd: what was read first
  int failures_before = 0;    // kReadEnd: failed writes the window had been told of then
};

// One sync as the test knows it: what it wrote and what the recorder did.
struct SyncRecord {
  std::int32_t page = 0;
  SyncTag tag = 0;
  std::uint64_t order = 0;
  bool settings = false, clock = false;
  SettingsRecord record;
  std::unique_ptr<ScheduleData> schedule;
  std::int64_t time = 0;
  // Parts the recorder did not end up holding, and whether a write was refused.
  bool settings_lost = false, schedule_lost = false, clock_lost = false, refused = false;
  // Parts a later sync wrote again before this one was checked.
  bool settings_over = false, schedule_over = false, clock_over = false;
  bool settled = false;  // checked by a read, or its write failed
  const SyncRecord* taken_by = nullptr;  // the later sync that wrote all it had left again
  int reads_when_settled = 0;
  int confirms_before = 0;  // schedules the user had confirmed when it was sent
  bool custom = false;      // a clock sync of the custom source
};

bool ShowsSchedule(const SettingsRecord& record) { return record[kSettingAutoOnOff] == kAutoOnOffScheduled; }

class Sequence {
 public:
  explicit Sequence(std::uint32_t seed) : rng_(seed), seed_(seed) { Reset(); }

  void Run(int steps) {
    for (int i = 0; i < steps && !::testing::Test::HasFailure(); ++i) Step();
    // What is still queued is worked off, and checked.
    if (!::testing::Test::HasFailure()) {
      Note("work off");
      Drain();
    }
  }

  std::string Log() const {
    std::ostringstream out;
    out << "seed " << seed_ << ":\n" << log_.str();
    return out.str();
  }

  // Fixed sequences call these directly.
  void Plug() {
    Note("plug");
    connected_ = true;
    queue_.push_back(Request(Kind::kRead));
    Drain();
  }
  void Show(std::int32_t page) {
    Note("show " + std::to_string(page));
    current_ = page;
  }
  void Choose(int value) {
    if (!IsModel(current_) || !Usable(current_)) return;
    SettingsRecord& shown = Shown(current_);
    for (std::size_t i = 0; i < 9; ++i) shown[i] = static_cast<std::uint8_t>((value >> i) & 1);
    shown[kSettingAutoOnOff] = (value & 0x200) != 0 ? kAutoOnOffScheduled : 0;
    Note("choose " + std::to_string(value) + " on " + std::to_string(current_));
    check_.ControlChanged(current_);
    choice_[current_] = shown;
    Changed(current_);
    edited_[current_] = true;
  }
  void Confirm(int slot) {
    if (!IsModel(current_) || !Usable(current_) || !device_schedule_) return;
    Note("confirm a schedule with slot " + std::to_string(slot) + " on " + std::to_string(current_));
    SlotConfig task;
    task.field[kSlotRecording] = 1;
    device_schedule_ = std::make_unique<ScheduleData>(3);
    device_schedule_->SetSlot(static_cast<std::size_t>(slot), task);
    check_.ScheduleConfirmed(current_, *device_schedule_);
    confirmed_ = std::make_unique<ScheduleData>(*device_schedule_);
    user_schedule_ = std::make_unique<ScheduleData>(*device_schedule_);
    schedule_from_ = {current_};
    ++confirms_;
    Changed(current_);
    confirmed_unsent_[current_] = true;
  }
  // The custom date or time changed on the Date Time page, which selects
  // the custom source first.
  void CustomTime(int year) { CustomTimeAt(1262304000 + static_cast<std::int64_t>(year - 2010) * 31536000); }
  // A custom time this many seconds from the PC's clock.
  void CustomTimeNearNow(int seconds) { CustomTimeAt(kNow + seconds); }
  void CustomTimeAt(std::int64_t time) {
    if (current_ != kT) Show(kT);
    if (!Usable(kT)) return;
    if (!custom_source_) CustomSource();
    Note("custom time " + std::to_string(time) + " (PC " + std::to_string(time - kNow) + " s)");
    custom_time_ = time;
    check_.Edited(kT);
    custom_unsent_ = custom_touched_ = true;
    custom_kept_ = false;
  }
  void PcSource() {
    if (current_ != kT) Show(kT);
    if (!Usable(kT)) return;
    Note("PC source");
    custom_source_ = false;
    check_.ControlChanged(kT);
  }
  void CustomSource() {
    if (current_ != kT) Show(kT);
    if (!Usable(kT)) return;
    Note("custom source");
    custom_source_ = true;
    check_.ControlChanged(kT);
  }
  // The Option page, usable with or without a recorder.
  void ChangeOption(bool language, int value) {
    if (current_ != kO) Show(kO);
    Note(std::string("option ") + (language ? "language " : "mode ") + std::to_string(value));
    (language ? option_shown_.first : option_shown_.second) = value;
    check_.ControlChanged(kO);
    option_unsent_ = option_touched_ = true;
    option_saved_ = false;
  }
  void SaveOption(bool fails) {
    if (current_ != kO) Show(kO);
    Note(std::string("save options") + (fails ? ", which fails" : ""));
    // The mode holds for this run either way.
    mode_ = option_shown_.second;
    if (!fails) config_ = option_shown_;
    option_unsent_ = fails;
    option_saved_ = !fails;
    option_touched_ = true;
    check_.OptionSaved(!fails);
  }
  // The Settings tab: the model's page for the settings mode.
  void ShowSettings() { Show(mode_ == kSettingsModeCustom ? kS : kP); }
  void Sync(const Behaviour& b) {
    if (!connected_ || (current_ != kT && !IsModel(current_)) || !Usable(current_)) return;
    std::ostringstream note;
    note << "sync " << current_ << " as " << (tag_ + 1) << " (drop" << (b.drop_settings ? " settings" : "") << (b.drop_schedule ? " schedule" : "")
         << (b.drop_clock ? " clock" : "") << ", refuse " << b.refuse << ", lose " << b.lose_reads << ", clock off "
         << b.clock_off << ")";
    Note(note.str());
    ++tag_;
    auto sync = std::make_unique<SyncRecord>();
    sync->page = current_;
    sync->tag = tag_;
    sync->order = ++sent_;
    sync->confirms_before = confirms_;
    SyncWrites writes;
    std::vector<Request> requests;
    if (current_ == kT) {
      sync->clock = writes.clock = true;
      sync->time = custom_source_ ? custom_time_ : kNow;
      sync->custom = custom_source_;
      Request r(Kind::kTime, tag_);
      r.time = sync->time;
      requests.push_back(r);
    } else {
      sync->settings = writes.settings = true;
      sync->record = writes.record = Shown(current_);
      writes.bytes = CountedBytes();
      Request r(Kind::kSettings, tag_);
      r.settings = sync->record;
      requests.push_back(r);
      if (ShowsSchedule(sync->record) && device_schedule_) {
        sync->schedule = std::make_unique<ScheduleData>(*device_schedule_);
        writes.schedule = std::make_unique<ScheduleData>(*device_schedule_);
        const std::vector<Block> blocks = BlocksOf(*device_schedule_);
        for (int blk = kBlocks - 1; blk >= 0; --blk) {
          Request w(blk == 0 ? Kind::kBlockZero : Kind::kBlock, tag_);
          w.block = blocks[static_cast<std::size_t>(blk)];
          requests.push_back(w);
        }
      }
    }
    for (std::size_t i = 0; i < requests.size(); ++i) {
      requests[i].index = static_cast<int>(i);
      requests[i].behaviour = b;
      queue_.push_back(requests[i]);
    }
    // What it writes again is no longer checked for an earlier one.
    for (auto it = Unsettled(); it != syncs_.cend(); ++it) {
      SyncRecord* s = it->get();
      if (s->settled) continue;
      const bool had_parts = HasPartsLeft(*s);
      s->settings_over |= sync->settings;
      s->schedule_over |= static_cast<bool>(sync->schedule);
      s->clock_over |= sync->clock;
      if (had_parts && !HasPartsLeft(*s)) s->taken_by = sync.get();
    }
    // Another page's settings replace this page's choices.
    if (sync->settings) {
      for (std::int32_t page : {kS, kP}) {
        if (page != current_) choice_.erase(page);
      }
    }
    if (current_ == kT) {
      // Either source's time replaces what the recorder's clock held.
      custom_kept_ = false;
      clock_lost_ = false;
      if (sync->custom) custom_unsent_ = custom_lost_ = false;
    } else {
      Changed(current_);
      edited_[current_] = false;
      confirmed_unsent_[current_] = false;
    }
    if (sync->schedule) {
      // The schedule the editor shows goes with it, whichever page it was
      // confirmed from.
      confirmed_unsent_.clear();
      if (!user_schedule_ || !SameSchedule(user_schedule_.get(), sync->schedule.get())) schedule_from_.clear();
      user_schedule_ = std::make_unique<ScheduleData>(*sync->schedule);
      schedule_from_.insert(current_);
    }
    check_.Sent(current_, tag_, std::move(writes), View());
    syncs_.push_back(std::move(sync));
  }
  // Many syncs of the current page in a row, each with other values, the
  // recorder working off hardly any of them meanwhile: far more syncs are in
  // flight than a byte counts.
  void Burst(int syncs, int work_percent) {
    if (!connected_ || !IsModel(current_)) return;
    Note("burst of " + std::to_string(syncs));
    std::uniform_int_distribution<int> pick(0, 99);
    for (int i = 0; i < syncs && !::testing::Test::HasFailure(); ++i) {
      Choose(i % 2 == 0 ? 0x003 : 0x005);
      Sync(Behaviour{});
      if (pick(rng_) < work_percent) Work(1);
    }
  }
  void DeviceChange() {
    if (!connected_) return;
    Note("device change");
    queue_.push_back(Request(Kind::kRead));
  }
  void Pull() {
    Note("pull");
    connected_ = false;
    queue_.clear();
    reads_ending_ = 0;
    lose_reads_ = 0;
    check_.Pulled();
    for (auto& s : syncs_) s->settled = true;
    choice_.clear();
    confirmed_.reset();
    device_schedule_.reset();
    // What the user did on the model pages goes with the recorder; unsent
    // custom times and options are the program's and stay.
    edited_.clear();
    confirmed_unsent_.clear();
    kept_since_.clear();
    read_shown_.clear();
    user_schedule_.reset();
    schedule_from_.clear();
    reads_since_plug_ = 0;
    pc_due_ = clock_lost_ = false;
    custom_kept_ = custom_lost_ = false;
    custom_touched_ = option_touched_ = false;
    CheckPromises();
  }
  // The recorder works off this many requests.
  void Work(int requests) {
    for (int i = 0; i < requests && !queue_.empty(); ++i) Handle();
    CheckPromises();
  }
  void Drain() { Work(1 << 20); }

  int boxes() const { return boxes_; }
  int State(std::int32_t page) const {
    if (page == kT && custom_source_) return check_.CustomTimeState();
    return check_.State(page);
  }
  const ScheduleData* DeviceSchedule() const { return device_schedule_.get(); }
  const SettingsRecord& ShownOn(std::int32_t page) { return Shown(page); }

  // Recorder contents, for the fixed sequences.
  static constexpr std::int64_t PcNow() { return kNow; }
  void SetClock(std::int64_t time) { clock_ = time; }
  int CustomState() const { return check_.CustomTimeState(); }
  int PcState() const { return check_.State(kT); }
  int OptionState() const { return check_.State(kO); }
  void StoreNoSchedule() {
    stored_.reset();
    held_known_ = false;
  }
  void StoreSchedule(const ScheduleData& schedule) {
    stored_ = BlocksOf(schedule);
    held_known_ = false;
  }

 private:
  static constexpr std::int64_t kNow = 1750000000;

  void Reset() {
    recorder_settings_ = SettingsRecord();
    recorder_settings_[kSettingAutoOnOff] = kAutoOnOffScheduled;
    ScheduleData old(3);
    SlotConfig task;
    task.field[kSlotRecording] = 1;
    old.SetSlot(0, task);
    StoreSchedule(old);
    // Some recorders have never held a schedule.
    std::uniform_int_distribution<int> pick(0, 99);
    if (pick(rng_) < 30) StoreNoSchedule();
    // The recorder's clock: right, seconds off, or years off.
    const int clock = pick(rng_);
    static constexpr std::int64_t kSecondsOff[] = {1, -1, 3, -4, 5, -5, 6, -6, 7, -9};
    if (clock < 40) clock_ = kNow;
    else if (clock < 70) clock_ = kNow + kSecondsOff[pick(rng_) % 10];
    else clock_ = 1300000000;
  }

  // The user's steps are numbered; what the recorder and the window did
  // meanwhile is indented under them.
  void Note(const std::string& what) {
    if (what.empty() || what[0] == ' ') log_ << "  " << what << "\n";
    else log_ << "  " << step_ << ". " << what << "\n";
  }

  static bool IsModel(std::int32_t page) { return page == kS || page == kP; }
  // A disconnected page's panel takes no input.
  bool Usable(std::int32_t page) const { return check_.State(page) != kPageDisconnected; }
  SettingsRecord& Shown(std::int32_t page) { return page == kS ? shown_s_ : shown_p_; }

  ShownPages View() const {
    ShownPages view;
    view.current = current_;
    view.custom_time = custom_source_;
    view.settings_page = kS;
    view.profiles_page = kP;
    return view;
  }

  Behaviour RandomBehaviour() {
    std::uniform_int_distribution<int> pick(0, 99);
    Behaviour b;
    const int f = pick(rng_);
    if (f < 12) b.drop_settings = true;
    else if (f < 22) b.drop_schedule = true;
    else if (f < 30) b.drop_clock = true;
    else if (f < 40) b.refuse = pick(rng_) % 4;
    // Dropped and refused in one sync.
    if (f < 30 && pick(rng_) < 20) b.refuse = pick(rng_) % 4;
    if (pick(rng_) < 15) b.lose_reads = 1 + pick(rng_) % 2;
    if (pick(rng_) < 30) {
      // Within the promise, just outside it, and far off.
      static constexpr std::int64_t kOffsets[] = {1, -2, 4, -4, 5, -5, 6, -6, 7, -7, 60, -600, 3600, -7200, 86400};
      b.clock_off = kOffsets[pick(rng_) % (sizeof kOffsets / sizeof kOffsets[0])];
    }
    return b;
  }

  void Step() {
    ++step_;
    std::uniform_int_distribution<int> pick(0, 999);
    const int r = pick(rng_) / 10;
    if (!connected_) {
      if (r < 15) {
        // The Option page works without a recorder.
        if (pick(rng_) < 600) ChangeOption(pick(rng_) < 500, pick(rng_) % 2);
        else SaveOption(pick(rng_) < 300);
      } else if (r < 60) {
        // Now and then another recorder, which has never held a schedule.
        if (r < 21) StoreNoSchedule();
        Plug();
      } else {
        Note("work 1");
        Work(1);
      }
      return;
    }
    if (pick(rng_) < 1) {
      // Rarely, hundreds of syncs in flight.
      Burst(256 + pick(rng_) % 60, 15);
      return;
    }
    if (r < 14) {
      const int which = pick(rng_) % 4;
      if (which == 0) Show(kT);
      else if (which == 1) Show(kO);
      else ShowSettings();
    } else if (r < 28) {
      Choose(pick(rng_) * 7 % 1024);
    } else if (r < 33) {
      Confirm(pick(rng_) % 168);
    } else if (r < 40) {
      const int what = pick(rng_);
      if (what < 300) CustomTime(2010 + pick(rng_) % 16);
      else if (what < 550) CustomTimeNearNow(pick(rng_) % 17 - 8);
      else if (what < 800) PcSource();
      else CustomSource();
    } else if (r < 44) {
      const int what = pick(rng_);
      if (what < 350) ChangeOption(true, pick(rng_) % 7);
      else if (what < 650) ChangeOption(false, pick(rng_) % 2);
      else SaveOption(pick(rng_) < 300);
    } else if (r < 60) {
      Sync(RandomBehaviour());
    } else if (r < 65) {
      DeviceChange();
    } else if (r < 68) {
      Pull();
    } else if (r < 80) {
      const int requests = 1 + pick(rng_) % 3;
      Note("work " + std::to_string(requests));
      Work(requests);
    } else {
      Note("work all");
      Drain();
    }
  }

  // The recorder module: one request.
  void Handle() {
    Request request = queue_.front();
    queue_.pop_front();
    if (request.kind == Kind::kRead) {
      if (request.tag != 0 && failed_.count(request.tag) != 0) return;  // its sync failed
      if (lose_reads_ > 0) {
        --lose_reads_;
        return;
      }
      RecorderRead read = BeginRead();
      // Now and then the further blocks come after other requests; reads
      // end in the order they began, as the bridge asks for blocks in turn.
      if (schedule_block_count(read.blocks[0][0]) > 1 &&
          (reads_ending_ > 0 || std::uniform_int_distribution<int>(0, 99)(rng_) < 50)) {
        Request end(Kind::kReadEnd);
        end.begun = std::move(read);
        end.failures_before = failures_;
        queue_.push_back(std::move(end));
        ++reads_ending_;
        return;
      }
      EndRead(read);
      Deliver(read, failures_);
      return;
    }
    if (request.kind == Kind::kReadEnd) {
      --reads_ending_;
      EndRead(request.begun);
      Deliver(request.begun, request.failures_before);
      return;
    }
    last_write_tag_ = request.tag;
    if (failed_.count(request.tag) != 0) return;  // the rest of a failed sync
    SyncRecord* sync = Find(request.tag);
    const Behaviour& b = request.behaviour;
    if (request.index == 0) lose_reads_ += b.lose_reads;
    if (b.refuse == request.index) {
      failed_.insert(request.tag);
      if (request.kind == Kind::kTime) clock_tag_ = 0;
      if (sync != nullptr) {
        sync->refused = true;
        if (request.kind == Kind::kSettings) sync->settings_lost = true;
        if (request.kind != Kind::kSettings && request.kind != Kind::kTime) sync->schedule_lost = true;
        if (request.kind == Kind::kTime) sync->clock_lost = true;
      }
      Failed(request.tag);
      return;
    }
    switch (request.kind) {
      case Kind::kSettings:
        if (!b.drop_settings) recorder_settings_ = request.settings;
        break;
      case Kind::kBlock:
      case Kind::kBlockZero: {
        if (!b.drop_schedule) {
          if (!stored_) {
            stored_ = std::vector<Block>(kBlocks);
            for (Block& blk : *stored_) blk.fill(0xFF);
          }
          (*stored_)[request.block[1]] = request.block;
          held_known_ = false;
        }
        break;
      }
      case Kind::kTime:
        clock_tag_ = request.tag;
        clock_written_ = request.time;
        if (!b.drop_clock) clock_ = request.time + b.clock_off;
        break;
      case Kind::kRead:
      case Kind::kReadEnd:
        break;
    }
    if (request.kind != Kind::kBlock) {
      Request reread(Kind::kRead, request.tag);
      queue_.push_back(reread);
    }
    // What the recorder ends up holding of the sync.
    if (sync != nullptr) {
      if (request.kind == Kind::kSettings) sync->settings_lost = !SameCounted(recorder_settings_, sync->record);
      if (request.kind == Kind::kBlockZero) {
        const ScheduleData* held = Held();
        sync->schedule_lost = held == nullptr || held->slots() != sync->schedule->slots();
      }
      if (request.kind == Kind::kTime) sync->clock_lost = std::llabs(clock_ - sync->time) > kPromisedClockSlack;
    }
  }

  static bool HasPartsLeft(const SyncRecord& s) {
    return (s.settings && !s.settings_over) || (s.schedule && !s.schedule_over) || (s.clock && !s.clock_over);
  }

  static bool Lost(const SyncRecord& s) {
    return (s.settings && s.settings_lost && !s.settings_over) || (s.schedule && s.schedule_lost && !s.schedule_over) ||
           (s.clock && s.clock_lost && !s.clock_over);
  }

  // Tags count the syncs from 1, in the order sent.
  SyncRecord* Find(SyncTag tag) {
    if (tag == 0 || tag > syncs_.size()) return nullptr;
    SyncRecord* sync = syncs_[tag - 1].get();
    return sync->settled ? nullptr : sync;
  }

  // A write failed: the window's MSG_WRITE_FAILED.
  void Failed(SyncTag tag) {
    Note("  write of " + std::to_string(tag) + " failed");
    const SyncAnswer answer = check_.WriteFailed(tag, View());
    Note("    states " + States());
    SyncRecord* sync = Find(tag);
    EXPECT_TRUE(answer.box) << Log();
    if (sync != nullptr) {
      sync->settled = true;
      sync->reads_when_settled = reads_;
      if (sync->clock && !sync->clock_over) ClockLost(*sync);
      // What the recorder holds of the page is in doubt until a read begun
      // after the failure.
      at_read_[sync->page] = false;
    }
    if (answer.read_again) queue_.push_back(Request(Kind::kRead));
    ++boxes_;
    ++failures_;
    failed_since_read_ = true;
  }

  std::string States() const {
    std::ostringstream out;
    out << "S " << check_.State(kS) << ", P " << check_.State(kP) << ", T " << check_.State(kT) << "/"
        << check_.CustomTimeState() << ", O " << check_.State(kO);
    return out.str();
  }

  // The schedule the recorder holds, decoded once for each change.
  const ScheduleData* Held() {
    if (!held_known_) {
      held_ = stored_ ? ParseBlocks(*stored_) : nullptr;
      held_known_ = true;
    }
    return held_.get();
  }
  // The schedule the recorder holds is the one the editor shows.
  bool HoldsEditorsSchedule() {
    if (editor_held_) return *editor_held_;
    if (caching_) {
      caching_ = false;
      editor_held_ = HoldsEditorsSchedule();
      caching_ = true;
      return *editor_held_;
    }
    const ScheduleData* held = Held();
    return held != nullptr && SameSchedule(held, device_schedule_.get());
  }

  // A full read's first pages: information, clock, settings, block 0.
  RecorderRead BeginRead() const {
    RecorderRead read;
    read.stamp = last_write_tag_;
    read.settings = recorder_settings_;
    Block none;
    none.fill(0xFF);
    read.blocks.push_back(stored_ ? (*stored_)[0] : none);
    read.time = clock_;
    read.clock.write_tag = clock_tag_;
    read.clock.written = clock_written_;
    read.clock.pc_time = kNow;
    read.schedule_type = 3;
    read.schedule_slots = 168;
    return read;
  }
  // ... and the further blocks of a stored schedule, as they are now.
  void EndRead(RecorderRead& read) const {
    if (!stored_ || schedule_block_count(read.blocks[0][0]) == 0) return;
    for (int b = 1; b < kBlocks; ++b) read.blocks.push_back((*stored_)[static_cast<std::size_t>(b)]);
  }

  // A full read reached the window: what the bridge and the window do.
  // failures_before: the failed writes the window had been told of when its
  // first pages were read; a write that failed since may have written what
  // it does not show.
  void Deliver(const RecorderRead& read, int failures_before) {
    const bool stale = failures_before != failures_;
    Note("  read stamped " + std::to_string(read.stamp) + (stale ? ", begun before a failure" : ""));
    ++reads_;
    if (!stale) {
      failed_since_read_ = false;
      confirms_at_read_ = confirms_;
    }

    // Which awaited syncs this read shows were not kept, as the user sees
    // it, and whether it shows a sync of a model page kept.
    const std::uint64_t after = OrderOf(read.stamp);
    bool expect_box = false;
    bool model_sync_kept = false;
    for (auto it = Unsettled(); it != syncs_.cend(); ++it) {
      SyncRecord* s = it->get();
      if (s->settled || s->order > after) continue;
      s->settled = true;
      if (Lost(*s)) {
        expect_box = true;
        if (s->clock && !s->clock_over) ClockLost(*s);
      } else if (IsModel(s->page) && HasPartsLeft(*s)) {
        model_sync_kept = true;
      } else if (s->clock && !s->clock_over) {
        // The recorder's clock took the time written.
        pc_due_ = true;
        if (s->custom && !custom_unsent_) custom_kept_ = true;
      }
    }
    const bool first = reads_since_plug_++ == 0;
    read_clock_ = read.time;

    // The bridge takes the read over; a block of no schedule type leaves
    // the schedule as it was.
    device_settings_ = read.settings;
    if (std::unique_ptr<ScheduleData> held = ParseBlocks(read.blocks)) device_schedule_ = std::move(held);
    else if (!device_schedule_) device_schedule_ = std::make_unique<ScheduleData>(3);

    const SyncAnswer answer = check_.Read(read, View());
    Note("    states " + States() + (answer.box ? ", box" : ""));
    EXPECT_EQ(answer.box, expect_box) << Log();
    if (const ScheduleData* keep = check_.ScheduleToKeep()) device_schedule_ = std::make_unique<ScheduleData>(*keep);
    for (std::int32_t page : answer.reload) Shown(page) = device_settings_;
    if (answer.box) ++boxes_;

    // What the read shows the recorder holding is no longer the user's to keep.
    for (auto it = choice_.begin(); it != choice_.end();) {
      if (SameCounted(it->second, read.settings)) it = choice_.erase(it);
      else ++it;
    }
    if (confirmed_) {
      const std::unique_ptr<ScheduleData> held = ParseBlocks(read.blocks);
      if (held && held->slots() == confirmed_->slots()) confirmed_.reset();
    }
    if (stale) return;
    // What the read showed of each page, as the world stands.
    if (user_schedule_) {
      const std::unique_ptr<ScheduleData> held = ParseBlocks(read.blocks);
      if (held && SameSchedule(held.get(), user_schedule_.get())) {
        user_schedule_.reset();
        schedule_from_.clear();
      }
    }
    for (std::int32_t page : {kS, kP}) at_read_[page] = SameCounted(Shown(page), read.settings);
    if (model_sync_kept) kept_since_[kS] = kept_since_[kP] = true;
    // A read while a model page is shown, with nothing in doubt, shows both
    // model pages as the recorder holds them.
    if (!first && IsModel(current_) && !AnyUnsettled()) {
      for (std::int32_t page : {kS, kP}) {
        if (HoldsAllShown(page) && !Unconfirmed(page)) read_shown_[page] = true;
      }
    }
    // ... and of the PC source, with no clock sync in doubt.
    const bool clock_awaited = std::any_of(Unsettled(), syncs_.cend(), [](const auto& s) {
      return !s->settled && s->clock && !s->clock_over;
    });
    if (!first && current_ == kT && !clock_lost_ && !clock_awaited && !(custom_source_ && custom_kept_)) pc_due_ = true;
  }

  // A clock sync's time did not reach the recorder.
  void ClockLost(const SyncRecord& sync) {
    clock_lost_ = true;
    pc_due_ = false;
    if (sync.custom) custom_lost_ = true;
  }

  // The page's own last change (a choice, a confirmed schedule, a sync):
  // what reads showed of it before counts no more.
  void Changed(std::int32_t page) {
    kept_since_[page] = false;
    read_shown_[page] = false;
    at_read_[page] = false;
  }

  // The recorder holds all the page shows: its counted settings and, when it
  // records by schedule, the schedule its next sync would write (the
  // editor's).
  bool HoldsAllShown(std::int32_t page) {
    if (!SameCounted(Shown(page), recorder_settings_)) return false;
    return !ShowsSchedule(Shown(page)) || HoldsEditorsSchedule();
  }

  // The page holds something the recorder has not confirmed: a choice not
  // shown held by the last read, a schedule confirmed from it or sent by it
  // not seen on the recorder, a sync still to be checked.
  bool Unconfirmed(std::int32_t page) {
    if (Flag(edited_, page) || Flag(confirmed_unsent_, page) || !Flag(at_read_, page)) return true;
    if (user_schedule_ && schedule_from_.count(page) != 0) return true;
    // ... or it records by a schedule the recorder does not hold.
    if (ShowsSchedule(Shown(page)) && !HoldsEditorsSchedule()) return true;
    return AnyUnsettled();
  }

  std::uint64_t OrderOf(SyncTag tag) const {
    return tag == 0 || tag > syncs_.size() ? 0 : syncs_[tag - 1]->order;
  }

  // The syncs from the first one not settled on (syncs settle mostly in
  // the order sent, so the scans stay short with hundreds sent).
  std::vector<std::unique_ptr<SyncRecord>>::const_iterator Unsettled() {
    while (settled_before_ < syncs_.size() && syncs_[settled_before_]->settled) ++settled_before_;
    return syncs_.begin() + static_cast<std::ptrdiff_t>(settled_before_);
  }
  bool AnyUnsettled() {
    return std::any_of(Unsettled(), syncs_.cend(), [](const auto& s) { return !s->settled; });
  }

  bool Flag(const std::map<std::int32_t, bool>& flags, std::int32_t page) const {
    const auto it = flags.find(page);
    return it != flags.end() && it->second;
  }

  void CheckPromises() {
    if (::testing::Test::HasFailure()) return;
    // Nothing changes while the promises are looked at.
    caching_ = true;
    struct Forget {
      Sequence& sequence;
      ~Forget() {
        sequence.caching_ = false;
        sequence.editor_held_.reset();
      }
    } forget{*this};
    // 2. The user's choices stay.
    for (const auto& [page, chosen] : choice_) {
      ASSERT_TRUE(SameCounted(Shown(page), chosen)) << "page " << page << " lost its choice\n" << Log();
    }
    if (confirmed_) {
      ASSERT_TRUE(SameSchedule(device_schedule_.get(), confirmed_.get())) << "the confirmed schedule was lost\n" << Log();
    }
    CheckOptionPage();
    if (!connected_) {
      for (std::int32_t page = 0; page < kPageCount; ++page) {
        if (page != kO) ASSERT_EQ(check_.State(page), kPageDisconnected) << "page " << page << "\n" << Log();
      }
      const int custom = check_.CustomTimeState();
      if (custom_touched_ && custom_unsent_) ASSERT_EQ(custom, kNotSynced) << "custom source\n" << Log();
      else ASSERT_EQ(custom, kPageDisconnected) << "custom source\n" << Log();
      return;
    }
    // Pages of other models are merely connected.
    for (std::int32_t page = 0; page < kPageCount; ++page) {
      if (page != kT && page != kO && !IsModel(page)) {
        ASSERT_EQ(check_.State(page), kPageConnected) << "page " << page << "\n" << Log();
      }
    }
    // An unsent choice or confirmed schedule says so.
    for (std::int32_t page : {kS, kP}) {
      if (Flag(edited_, page) || (Flag(confirmed_unsent_, page) && user_schedule_)) {
        ASSERT_EQ(check_.State(page), kNotSynced) << "page " << page << " holds something unsent\n" << Log();
      }
    }
    if (custom_unsent_) ASSERT_EQ(check_.CustomTimeState(), kNotSynced) << "an unsent custom time\n" << Log();
    ASSERT_NE(check_.State(kT), kNotSynced) << "the PC source has no not-synced text\n" << Log();
    if (!queue_.empty()) return;
    // Settled: the recorder has worked off every request.
    const bool settled = reads_since_plug_ > 0 && !AnyUnsettled() && !failed_since_read_;
    for (std::int32_t page : {kS, kP}) {
      const int state = check_.State(page);
      // 1. Saved: the recorder holds all it shows.
      if (state == kSynced) {
        ASSERT_TRUE(SameCounted(Shown(page), recorder_settings_)) << "page " << page << " reads saved\n" << Log();
        ASSERT_TRUE(!ShowsSchedule(Shown(page)) || HoldsEditorsSchedule())
            << "page " << page << " reads saved without the schedule its sync would write\n" << Log();
      }
      // 4. Not in sync only while it holds something unconfirmed.
      if (state == kNotSynced) {
        ASSERT_TRUE(Unconfirmed(page)) << "page " << page << " says not in sync, holding nothing unconfirmed\n"
                                       << Log();
      }
      // ... and saved wherever the recorder holds what it shows with nothing
      // in doubt, after a kept sync or a read that showed it.
      if (settled && (Flag(kept_since_, page) || Flag(read_shown_, page)) && !Unconfirmed(page) &&
          HoldsAllShown(page) && (!ShowsSchedule(Shown(page)) || confirms_ == confirms_at_read_)) {
        ASSERT_EQ(state, kSynced) << "page " << page << " holds what the recorder holds but does not read saved\n"
                                  << Log();
      }
    }
    // The editor shows the recorder's schedule unless the user's own has
    // still to reach it.
    const ScheduleData* held = Held();
    if (settled && held != nullptr && !user_schedule_) {
      ASSERT_TRUE(SameSchedule(held, device_schedule_.get())) << "the editor does not show the recorder's schedule\n"
                                                             << Log();
    }
    // The clock: the PC source reads updated only while the last read showed
    // the recorder's clock near the PC's; the custom one only after a kept
    // sync of its own time, until the next edit, clock sync or pull.
    const bool near = std::llabs(read_clock_ - kNow) <= kPromisedClockSlack;
    const int pc = check_.State(kT), custom = check_.CustomTimeState();
    if (pc == kSynced) {
      ASSERT_TRUE(near && std::llabs(clock_ - kNow) <= kPromisedClockSlack) << "the PC source reads updated\n" << Log();
    }
    if (settled && near && pc_due_) ASSERT_EQ(pc, kSynced) << "the PC source does not read updated\n" << Log();
    if (custom == kSynced) ASSERT_TRUE(custom_kept_) << "the custom source reads updated\n" << Log();
    if (settled && custom_kept_) ASSERT_EQ(custom, kSynced) << "the custom source does not read updated\n" << Log();
    if (custom == kNotSynced) {
      const bool custom_awaited = std::any_of(Unsettled(), syncs_.cend(), [](const auto& s) {
        return !s->settled && s->clock && s->custom && !s->clock_over;
      });
      ASSERT_TRUE(custom_unsent_ || custom_lost_ || custom_awaited)
          << "the custom source says not in sync, holding nothing unconfirmed\n" << Log();
    }
  }

  // The Option page against what the configuration file holds.
  void CheckOptionPage() {
    const int state = check_.State(kO);
    const bool shown = connected_ || option_touched_;
    if (!shown) {
      ASSERT_EQ(state, kPageDisconnected) << "Option page\n" << Log();
      return;
    }
    if (state == kSynced) ASSERT_EQ(config_, option_shown_) << "the Option page reads saved\n" << Log();
    if (option_unsent_) ASSERT_EQ(state, kNotSynced) << "the Option page's change is not saved\n" << Log();
    if (option_saved_) ASSERT_EQ(state, kSynced) << "the Option page's save stored what it shows\n" << Log();
    if (state == kNotSynced) ASSERT_TRUE(option_unsent_) << "the Option page says not saved\n" << Log();
  }

  std::mt19937 rng_;
  std::uint32_t seed_;
  int step_ = 0;
  std::ostringstream log_;
  SyncCheck check_;

  // The recorder and its module.
  SettingsRecord recorder_settings_;
  std::optional<std::vector<Block>> stored_;
  std::unique_ptr<ScheduleData> held_;  // stored_ decoded, while held_known_
  bool held_known_ = false;
  std::int64_t clock_ = 1300000000;
  std::deque<Request> queue_;
  std::set<SyncTag> failed_;
  SyncTag last_write_tag_ = 0;
  SyncTag clock_tag_ = 0;
  std::int64_t clock_written_ = 0;
  int lose_reads_ = 0;
  int reads_ = 0;  // full reads that reached the window
  bool failed_since_read_ = false;
  int failures_ = 0;  // failed writes the window was told of
  int confirms_at_read_ = 0;  // schedules confirmed when a read last began after every failure
  int reads_ending_ = 0;  // reads begun whose further blocks are still queued
  bool connected_ = false;

  // The window: what it shows besides the states.
  std::int32_t current_ = kT;
  bool custom_source_ = false;
  std::int64_t custom_time_ = kNow;
  SettingsRecord shown_s_, shown_p_;
  SettingsRecord device_settings_;
  std::unique_ptr<ScheduleData> device_schedule_;
  int boxes_ = 0;

  // What the user did and what each sync wrote.
  SyncTag tag_ = 0;
  std::uint64_t sent_ = 0;
  std::vector<std::unique_ptr<SyncRecord>> syncs_;
  std::size_t settled_before_ = 0;  // syncs_ before this one are all settled
  std::optional<bool> editor_held_;  // while the promises are looked at
  bool caching_ = false;
  std::map<std::int32_t, SettingsRecord> choice_;
  std::unique_ptr<ScheduleData> confirmed_;
  int confirms_ = 0;

  // What the world says of each model page: changed since its last sync, a
  // schedule confirmed from it and not sent, shown held by the last read,
  // a model sync kept since its last change, a read that showed it with
  // nothing in doubt since.
  std::map<std::int32_t, bool> edited_, confirmed_unsent_, at_read_, kept_since_, read_shown_;
  // The last schedule the user confirmed or a sync sent, until a read shows
  // the recorder holding it, and the pages it came from.
  std::unique_ptr<ScheduleData> user_schedule_;
  std::set<std::int32_t> schedule_from_;
  int reads_since_plug_ = 0;
  std::int64_t read_clock_ = 0;  // the recorder's clock at the last read
  // The clock: a clock sync's time taken or a read while the page was shown
  // since the last one lost; the last one lost; a custom time changed and
  // not sent, its last sync taken (no edit or clock sync since) or lost;
  // changed since the recorder went.
  bool pc_due_ = false, clock_lost_ = false;
  bool custom_unsent_ = false, custom_kept_ = false, custom_lost_ = false, custom_touched_ = false;
  // The Option page: language and mode shown, and as the configuration file
  // holds them; changed or a save failed since the last save that stored
  // them; the last save stored them; changed or saved since the recorder went.
  std::pair<int, int> option_shown_{2, 0}, config_{2, 0};
  bool option_unsent_ = false, option_saved_ = false, option_touched_ = false;
  std::int32_t mode_ = kSettingsModeExpress;
};

std::uint32_t BaseSeed() {
  const char* seed = std::getenv("BRELVO_SEQUENCE_SEED");
  return seed != nullptr ? static_cast<std::uint32_t>(std::strtoul(seed, nullptr, 10)) : 20261216u;
}

TEST(SyncCheckSequences, RandomSequencesKeepTheUsersPromises) {
  // Thousands of sequences of a few dozen steps each.
  constexpr int kSequences = 4000;
  const std::uint32_t base = BaseSeed();
  for (int i = 0; i < kSequences && !::testing::Test::HasFailure(); ++i) {
    Sequence sequence(base + static_cast<std::uint32_t>(i));
    sequence.Run(60);
  }
}

// The faults that were seen, as fixed sequences.

TEST(SyncCheckSequences, RefusedClockWriteDoesNotStopTheCheckOfASettingsSync) {
  for (const bool dropped : {false, true}) {
    Sequence s(1);
    s.Plug();
    s.Show(kS);
    s.Choose(0x201);
    s.Sync(Behaviour{dropped});
    s.Show(kT);
    Behaviour refuse;
    refuse.refuse = 0;
    s.Sync(refuse);
    s.Drain();
    ASSERT_FALSE(::testing::Test::HasFailure()) << s.Log();
    EXPECT_EQ(s.State(kS), dropped ? kNotSynced : kSynced) << s.Log();
    EXPECT_EQ(s.boxes(), dropped ? 2 : 1) << s.Log();
  }
}

TEST(SyncCheckSequences, ScheduleDroppedByARecorderWithoutOneIsNotSaved) {
  Sequence s(2);
  s.StoreNoSchedule();
  s.Plug();
  s.Show(kS);
  s.Choose(0x200);
  s.Confirm(40);
  Behaviour drop;
  drop.drop_schedule = true;
  s.Sync(drop);
  s.Drain();
  ASSERT_FALSE(::testing::Test::HasFailure()) << s.Log();
  EXPECT_EQ(s.State(kS), kNotSynced);
  EXPECT_EQ(s.boxes(), 1);
  ASSERT_NE(s.DeviceSchedule(), nullptr);
  EXPECT_EQ(s.DeviceSchedule()->slot(40).field[kSlotRecording], 1);
}

TEST(SyncCheckSequences, SettingsOnlySyncOfThePageLeavesTheEarlierSchedulesCheck) {
  Sequence s(3);
  s.Plug();
  s.Show(kS);
  s.Choose(0x200);
  s.Confirm(50);
  Behaviour drop;
  drop.drop_schedule = true;
  drop.lose_reads = 2;
  s.Sync(drop);
  s.Drain();
  EXPECT_EQ(s.State(kS), kNotSynced);
  s.Choose(0x001);  // scheduled recording off
  s.Sync(Behaviour{});
  s.Drain();
  ASSERT_FALSE(::testing::Test::HasFailure()) << s.Log();
  EXPECT_EQ(s.boxes(), 1);
  EXPECT_EQ(s.State(kS), kNotSynced);
  ASSERT_NE(s.DeviceSchedule(), nullptr);
  EXPECT_EQ(s.DeviceSchedule()->slot(50).field[kSlotRecording], 1);
}

TEST(SyncCheckSequences, PageWhoseSyncALaterOneTookOverFollowsIt) {
  struct Case {
    bool later_kept;
    bool first_read_back_lost;
  };
  for (const Case c : {Case{true, false}, Case{false, false}, Case{true, true}, Case{false, true}}) {
    Sequence s(4);
    s.Plug();
    s.Show(kS);
    s.Choose(0x003);
    Behaviour first;
    first.lose_reads = c.first_read_back_lost ? 1 : 0;
    s.Sync(first);
    s.Work(1);  // its settings are written, the read-back is still to come
    s.Show(kO);
    s.Show(kP);
    s.Choose(0x005);
    Behaviour b;
    if (!c.later_kept) {
      b.refuse = 0;
    }
    s.Sync(b);
    s.Drain();
    ASSERT_FALSE(::testing::Test::HasFailure()) << s.Log();
    // It shows the recorder's values: the first read-back, or the read that
    // follows the refusal when that one was lost, brought them.
    EXPECT_NE(s.State(kS), kNotSynced) << s.Log();
    const SettingsRecord held = c.later_kept ? SettingsRecord{1, 0, 1, 0, 0, 0, 0, 0, 0, 0}
                                             : SettingsRecord{1, 1, 0, 0, 0, 0, 0, 0, 0, 0};
    EXPECT_TRUE(SameCounted(s.ShownOn(kS), held)) << s.Log();
    if (c.later_kept) {
      EXPECT_EQ(s.State(kS), kSynced) << s.Log();
    }
    EXPECT_EQ(s.State(kP), c.later_kept ? kSynced : kNotSynced) << s.Log();
  }
}

// The check driven by hand, for the tables below.
namespace by_hand {

ShownPages K53(std::int32_t current) {
  ShownPages view;
  view.current = current;
  view.settings_page = kS;
  view.profiles_page = kP;
  return view;
}

RecorderRead ReadOf(SyncTag stamp, const SettingsRecord& settings) {
  RecorderRead read;
  read.stamp = stamp;
  read.settings = settings;
  Block none;
  none.fill(0xFF);
  read.blocks.push_back(none);
  return read;
}

}  // namespace by_hand

TEST(SyncCheckTags, AReadBackIsNeverTakenForALaterSyncsHoweverManyAreInFlight) {
  using namespace by_hand;
  for (const int in_flight : {200, 264, 265, 266, 300}) {
    SCOPED_TRACE(in_flight);
    SyncCheck check;
    check.Read(ReadOf(0, SettingsRecord()), K53(kS));
    // Each sync of the page sends other values.
    std::vector<SettingsRecord> sent(static_cast<std::size_t>(in_flight) + 1);
    for (int i = 1; i <= in_flight; ++i) {
      SyncWrites writes;
      writes.settings = true;
      writes.record[0] = static_cast<std::uint8_t>(i & 0xFF);
      writes.record[1] = static_cast<std::uint8_t>(i >> 8);
      writes.bytes.set(0);
      writes.bytes.set(1);
      sent[static_cast<std::size_t>(i)] = writes.record;
      check.Sent(kS, static_cast<SyncTag>(i), std::move(writes), K53(kS));
    }
    // The 10th sync's read-back: it follows none of the later syncs' writes.
    const SyncAnswer early = check.Read(ReadOf(10, sent[10]), K53(kS));
    EXPECT_FALSE(early.box);
    EXPECT_TRUE(early.not_kept.empty());
    EXPECT_NE(check.State(kS), kPageSynced);
    EXPECT_NE(check.State(kS), kPageNotSynced);
    // The last one's read-back shows every write kept.
    const SyncAnswer last = check.Read(ReadOf(static_cast<SyncTag>(in_flight), sent.back()), K53(kS));
    EXPECT_FALSE(last.box);
    EXPECT_EQ(check.State(kS), kPageSynced);
  }
}

// A full read gathers its schedule blocks one by one, so a failed write of a
// later sync may reach the check before a read that began earlier.
TEST(SyncCheckTags, AFailureBeforeTheEndOfAnEarlierReadLeavesThatRead) {
  using namespace by_hand;
  SettingsRecord old;
  old[0] = 1;
  SyncCheck check;
  check.Read(ReadOf(0, old), K53(kP));
  SyncWrites settings;
  settings.settings = true;
  settings.record[0] = 2;
  settings.bytes.set(0);
  check.Sent(kP, 1, std::move(settings), K53(kP));
  SyncWrites clock;
  clock.clock = true;
  check.Sent(kT, 2, std::move(clock), K53(kP));
  EXPECT_TRUE(check.WriteFailed(2, K53(kP)).box);
  // The read that began after the first sync's write: the recorder dropped it.
  const SyncAnswer read = check.Read(ReadOf(1, old), K53(kP));
  EXPECT_TRUE(read.box);
  EXPECT_EQ(read.not_kept, std::vector<std::int32_t>{kP});
  EXPECT_EQ(check.State(kP), kPageNotSynced);
}

TEST(SyncCheckTags, AReadBegunBeforeAFailedWriteDoesNotShowWhatItWrote) {
  using namespace by_hand;
  SettingsRecord old;
  old[0] = 1;
  SyncCheck check;
  check.Read(ReadOf(0, old), K53(kP));
  check.Read(ReadOf(0, old), K53(kP));
  EXPECT_EQ(check.State(kP), kPageSynced);
  // The Settings page sends other settings and a schedule; the settings are
  // written, a block is refused.
  SyncWrites writes;
  writes.settings = true;
  writes.record[0] = 2;
  writes.record[kSettingAutoOnOff] = kAutoOnOffScheduled;
  writes.bytes.set(0);
  writes.bytes.set(kSettingAutoOnOff);
  writes.schedule = std::make_unique<ScheduleData>(3);
  check.Sent(kS, 1, std::move(writes), K53(kP));
  check.WriteFailed(1, K53(kP));
  EXPECT_NE(check.State(kP), kPageSynced);
  // A read that began before those writes ends now: it shows the old settings,
  // which the recorder may no longer hold.
  check.Read(ReadOf(0, old), K53(kP));
  EXPECT_NE(check.State(kP), kPageSynced);
  // One that began after them shows what the recorder holds.
  SettingsRecord now = old;
  now[0] = 2;
  now[kSettingAutoOnOff] = kAutoOnOffScheduled;
  const SyncAnswer after = check.Read(ReadOf(1, now), K53(kP));
  EXPECT_NE(std::find(after.reload.begin(), after.reload.end(), kP), after.reload.end());
  // It records by a schedule the recorder may hold half of.
  EXPECT_NE(check.State(kP), kPageSynced);
}

TEST(SyncCheckClock, TheClockIsKeptWithinFiveSecondsOfTheTimeWritten) {
  using namespace by_hand;
  struct Case {
    std::int64_t off;  // the read-back clock from the written time plus the time passed
    bool kept;
  };
  const Case cases[] = {{0, true},   {4, true},     {-4, true},     {5, true},      {-5, true},
                        {6, false}, {-6, false},   {7, false},     {-7, false},    {3600, false},
                        {-3600, false}, {86400, false}};
  for (const std::int64_t passed_ms : {0, 2600}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message() << "off " << c.off << " s, " << passed_ms << " ms passed");
      SyncCheck check;
      check.Read(ReadOf(0, SettingsRecord()), K53(kT));
      SyncWrites writes;
      writes.clock = true;
      check.Sent(kT, 1, std::move(writes), K53(kT));
      RecorderRead read = ReadOf(1, SettingsRecord());
      read.clock.write_tag = 1;
      read.clock.written = 1750000000;
      read.clock.ms_since_write = passed_ms;
      read.time = read.clock.written + passed_ms / 1000 + c.off;
      // The PC's time was written, and the PC's clock ran on as the recorder's.
      read.clock.pc_time = read.clock.written + passed_ms / 1000;
      const SyncAnswer answer = check.Read(read, K53(kT));
      EXPECT_EQ(answer.box, !c.kept);
      EXPECT_EQ(check.State(kT), c.kept ? kPageSynced : kPageConnected);
    }
  }
}

// A sync not kept withholds "Saved" only for what the page shows and the
// recorder may not hold.

TEST(SyncCheckSequences, ProfileKeptAfterACustomScheduleThatWasNotReadsSaved) {
  for (const bool refused : {false, true}) {
    SCOPED_TRACE(refused ? "refused" : "dropped");
    Sequence s(5);
    s.Plug();
    s.Show(kS);
    s.Choose(0x201);  // scheduled recording
    s.Confirm(40);
    Behaviour lose_schedule;
    if (refused) lose_schedule.refuse = 1;
    else lose_schedule.drop_schedule = true;
    s.Sync(lose_schedule);
    // Before that is checked, a profile without scheduled recording.
    s.Show(kO);
    s.Show(kP);
    s.Choose(0x004);
    s.Sync(Behaviour{});
    s.Drain();
    ASSERT_FALSE(::testing::Test::HasFailure()) << s.Log();
    EXPECT_EQ(s.boxes(), 1) << s.Log();
    EXPECT_EQ(s.State(kP), kSynced) << s.Log();
    EXPECT_EQ(s.State(kS), kNotSynced) << s.Log();
    // Later reads change nothing of that.
    s.DeviceChange();
    s.Drain();
    EXPECT_EQ(s.State(kP), kSynced) << s.Log();
  }
}

TEST(SyncCheckSequences, CustomPageWithoutScheduleReadsSavedAgainAfterAProfileScheduleWasNotKept) {
  Sequence s(6);
  s.Plug();
  s.Show(kS);
  s.Choose(0x001);
  s.Sync(Behaviour{});
  s.Drain();
  EXPECT_EQ(s.State(kS), kSynced);
  s.Show(kO);
  s.Show(kP);
  s.Choose(0x202);
  s.Confirm(60);
  Behaviour drop;
  drop.drop_schedule = true;
  s.Sync(drop);
  s.Drain();
  EXPECT_EQ(s.boxes(), 1);
  s.Choose(0x004);
  s.Sync(Behaviour{});
  s.Drain();
  s.Show(kO);
  s.Show(kS);
  for (int read = 0; read < 2; ++read) {
    s.DeviceChange();
    s.Drain();
    ASSERT_FALSE(::testing::Test::HasFailure()) << s.Log();
    EXPECT_TRUE(SameCounted(s.ShownOn(kS), s.ShownOn(kP))) << s.Log();
    EXPECT_EQ(s.State(kS), kSynced) << s.Log();
  }
}

TEST(SyncCheckSequences, PageNotKeptReadsSavedOnceTheOtherPageSyncsTheSameBytes) {
  for (const bool changed_since : {false, true}) {
    SCOPED_TRACE(changed_since ? "changed since" : "unchanged");
    Sequence s(7);
    s.Plug();
    s.Show(kS);
    s.Choose(0x003);
    Behaviour drop;
    drop.drop_settings = true;
    s.Sync(drop);
    s.Drain();
    EXPECT_EQ(s.boxes(), 1);
    EXPECT_EQ(s.State(kS), kNotSynced);
    if (changed_since) s.Choose(0x007);
    const SettingsRecord custom = s.ShownOn(kS);
    s.Show(kO);
    s.Show(kP);
    s.Choose(0x003);
    s.Sync(Behaviour{});
    s.Drain();
    ASSERT_FALSE(::testing::Test::HasFailure()) << s.Log();
    EXPECT_EQ(s.boxes(), 1) << s.Log();
    EXPECT_EQ(s.State(kP), kSynced) << s.Log();
    // It keeps its values either way.
    EXPECT_TRUE(SameCounted(s.ShownOn(kS), custom)) << s.Log();
    EXPECT_EQ(s.State(kS), changed_since ? kNotSynced : kSynced) << s.Log();
  }
}

// The Date Time page's two sources and the Option page.

TEST(SyncCheckClock, ThePcSourceReadsUpdatedOnlyWhileARecorderClockIsNearThePcs) {
  struct Case {
    std::int64_t off;  // the recorder's clock from the PC's
    bool updated;
  };
  const Case cases[] = {{0, true}, {5, true}, {-5, true}, {6, false}, {-6, false}, {-450000000, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.off);
    Sequence s(8);
    s.SetClock(Sequence::PcNow() + c.off);
    s.Plug();
    s.Show(kT);
    s.DeviceChange();
    s.Drain();
    ASSERT_FALSE(::testing::Test::HasFailure()) << s.Log();
    EXPECT_EQ(s.PcState(), c.updated ? kSynced : kPageConnected) << s.Log();
    // A custom source nothing was sent from is merely connected.
    EXPECT_EQ(s.CustomState(), kPageConnected) << s.Log();
  }
}

TEST(SyncCheckClock, TheCustomSourceReadsUpdatedOnlyAfterAKeptSyncOfItsOwnTime) {
  Sequence s(9);
  s.SetClock(Sequence::PcNow());
  s.Plug();
  s.Show(kT);
  s.DeviceChange();
  s.Drain();
  EXPECT_EQ(s.PcState(), kSynced);
  s.CustomTime(2015);
  EXPECT_EQ(s.CustomState(), kNotSynced);
  EXPECT_EQ(s.PcState(), kSynced);
  s.Sync(Behaviour{});
  s.Drain();
  ASSERT_FALSE(::testing::Test::HasFailure()) << s.Log();
  // The recorder's clock holds the custom time, years from the PC's.
  EXPECT_EQ(s.CustomState(), kSynced) << s.Log();
  EXPECT_EQ(s.PcState(), kPageConnected) << s.Log();
  s.CustomTime(2016);
  EXPECT_EQ(s.CustomState(), kNotSynced) << s.Log();
  // A kept sync of the PC's time leaves the unsent custom time unsent.
  s.PcSource();
  s.Sync(Behaviour{});
  s.Drain();
  ASSERT_FALSE(::testing::Test::HasFailure()) << s.Log();
  EXPECT_EQ(s.PcState(), kSynced) << s.Log();
  EXPECT_EQ(s.CustomState(), kNotSynced) << s.Log();
  // ... which stays the program's over a pull.
  s.Pull();
  EXPECT_EQ(s.CustomState(), kPageDisconnected) << s.Log();
  s.Plug();
  EXPECT_EQ(s.CustomState(), kNotSynced) << s.Log();
  s.CustomSource();
  s.Sync(Behaviour{});
  s.Drain();
  EXPECT_EQ(s.CustomState(), kSynced) << s.Log();
  s.PcSource();
  s.Sync(Behaviour{});
  s.Drain();
  ASSERT_FALSE(::testing::Test::HasFailure()) << s.Log();
  EXPECT_EQ(s.CustomState(), kPageConnected) << s.Log();
}

TEST(SyncCheckOption, TheOptionPageReadsSavedOnlyOnceASaveStoredWhatItShows) {
  Sequence s(10);
  s.Plug();
  s.Show(kO);
  s.DeviceChange();
  s.Drain();
  // A read says nothing of what the configuration holds.
  EXPECT_EQ(s.OptionState(), kPageConnected) << s.Log();
  s.ChangeOption(false, 1);
  EXPECT_EQ(s.OptionState(), kNotSynced);
  // The change outlives the recorder.
  s.Pull();
  EXPECT_EQ(s.OptionState(), kPageDisconnected);
  s.Plug();
  EXPECT_EQ(s.OptionState(), kNotSynced) << s.Log();
  s.DeviceChange();
  s.Drain();
  EXPECT_EQ(s.OptionState(), kNotSynced) << s.Log();
  // A save that stored nothing is no save.
  s.SaveOption(true);
  EXPECT_EQ(s.OptionState(), kNotSynced);
  s.SaveOption(false);
  EXPECT_EQ(s.OptionState(), kSynced);
  s.Pull();
  s.Plug();
  EXPECT_EQ(s.OptionState(), kSynced) << s.Log();
  ASSERT_FALSE(::testing::Test::HasFailure()) << s.Log();
}

TEST(SyncCheckSequences, APageThatRecordsByScheduleIsNotSavedWhileTheOtherHoldsAConfirmedSchedule) {
  for (const bool by_schedule : {true, false}) {
    SCOPED_TRACE(by_schedule ? "records by schedule" : "records without");
    Sequence s(11);
    ScheduleData old(3);
    SlotConfig task;
    task.field[kSlotRecording] = 1;
    old.SetSlot(0, task);
    s.StoreSchedule(old);
    s.Plug();
    s.Show(kP);
    s.Choose(by_schedule ? 0x201 : 0x001);
    s.Sync(Behaviour{});
    s.Drain();
    EXPECT_EQ(s.State(kP), kSynced) << s.Log();
    s.Show(kS);
    s.Confirm(70);
    EXPECT_EQ(s.State(kS), kNotSynced) << s.Log();
    s.Show(kP);
    for (int read = 0; read < 2; ++read) {
      s.DeviceChange();
      s.Drain();
      ASSERT_FALSE(::testing::Test::HasFailure()) << s.Log();
      EXPECT_EQ(s.State(kP), by_schedule ? kPageConnected : kSynced) << s.Log();
    }
  }
}

}  // namespace
