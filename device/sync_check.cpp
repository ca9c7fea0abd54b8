#include "device/sync_check.h"

#include <algorithm>
#include <cstdlib>
#include <iterator>
#include <optional>
#include <utility>

#include "schedule/schedule_packet.h"

namespace {

// The schedule the returned blocks make, or null when a block carries no
// schedule type or another type than block 0.
std::unique_ptr<ScheduleData> returned_schedule(const RecorderRead& read, std::size_t blocks) {
  if (read.blocks.size() < blocks) return nullptr;
  std::unique_ptr<ScheduleData> schedule;
  for (std::size_t b = 0; b < blocks; ++b) {
    std::uint8_t raw[kSchedulePageLength];
    std::copy(read.blocks[b].begin(), read.blocks[b].end(), raw);
    const SchedulePacket packet = SchedulePacket::FromBytes(raw);
    if (schedule_block_count(packet.type) == 0) return nullptr;
    if (schedule && schedule->type() != packet.type) return nullptr;
    apply_schedule_packet(schedule, packet);
  }
  return schedule;
}

bool same_blocks(const ScheduleData& written, const ScheduleData& held) {
  if (written.type() != held.type()) return false;
  const unsigned blocks = schedule_block_count(written.type());
  for (unsigned b = 0; b < blocks; ++b) {
    // Both built now, so the week start they carry is the same.
    SchedulePacket w{}, h{};
    build_schedule_packet(written, static_cast<std::uint8_t>(b), w);
    build_schedule_packet(held, static_cast<std::uint8_t>(b), h);
    std::uint8_t wb[kSchedulePageLength], hb[kSchedulePageLength];
    w.ToBytes(wb);
    h.ToBytes(hb);
    if (!std::equal(std::begin(wb), std::end(wb), std::begin(hb))) return false;
  }
  return true;
}

bool empty(const SyncWrites& writes) { return !writes.settings && !writes.schedule && !writes.clock; }

// The schedule the read returned, of the kind its block 0 names; null when
// the recorder holds none or the blocks do not make one.
std::unique_ptr<ScheduleData> read_schedule(const RecorderRead& read) {
  if (read.blocks.empty()) return nullptr;
  const unsigned blocks = schedule_block_count(read.blocks[0][0]);
  if (blocks == 0) return nullptr;
  return returned_schedule(read, blocks);
}

// The read shows the recorder holding every byte of `record` that counts.
bool holds_bytes(const SettingsRecord& record, const std::bitset<kSettingsRecordSize>& bytes,
                 const RecorderRead& read) {
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (bytes.test(i) && read.settings[i] != record[i]) return false;
  }
  return true;
}

bool is_model_page(std::int32_t page) { return page >= 0 && page < kPageCount && page != kPageTime && page != kPageOption; }

}  // namespace

SyncCheck::SyncCheck() = default;

SyncCheck::PageMarks* SyncCheck::marks(std::int32_t page) {
  return page >= 0 && page < kPageCount ? &pages_[static_cast<std::size_t>(page)] : nullptr;
}

const SyncCheck::PageMarks* SyncCheck::marks(std::int32_t page) const {
  return page >= 0 && page < kPageCount ? &pages_[static_cast<std::size_t>(page)] : nullptr;
}

std::uint64_t SyncCheck::Resolve(SyncTag tag, bool forget_earlier) {
  if (tag == 0) return 0;
  const auto named = std::find_if(tags_.begin(), tags_.end(), [tag](const auto& t) { return t.first == tag; });
  if (named == tags_.end()) return 0;
  const std::uint64_t order = named->second;
  // Full reads come in the order their first page was read, so no later one
  // names a sync before this one. A failed write may come while a read
  // that began before it still gathers its blocks: it forgets nothing.
  if (forget_earlier) tags_.erase(tags_.begin(), named);
  return order;
}

// Every state is worked out here, from what is known of the page.
std::int32_t SyncCheck::StateFrom(const PageFacts& f) {
  if (f.no_card) return kPageNoCard;
  if (!f.connected && !f.outlives_recorder) return kPageDisconnected;
  if (f.unconfirmed) return kPageNotSynced;
  if (f.confirmed && !f.in_doubt) return kPageSynced;
  return f.connected ? kPageConnected : kPageDisconnected;
}

SyncCheck::PageFacts SyncCheck::Facts(std::int32_t page) const {
  PageFacts f;
  f.connected = connected_;
  f.no_card = no_card_page_ == page;
  if (page == kPageTime) {
    // The PC source: updated while the last read showed the clock near the
    // PC's, after a kept clock sync or a read while it was shown.
    f.confirmed = pc_confirmed_;
    f.in_doubt = !clock_near_pc_ || std::any_of(awaited_.begin(), awaited_.end(),
                                                [](const Awaited& a) { return a.writes.clock; });
  } else if (page == kPageOption) {
    // Its choices are the program's: what the configuration holds.
    f.outlives_recorder = option_touched_;
    f.unconfirmed = option_unsent_;
    f.confirmed = option_saved_;
  } else if (const PageMarks* m = marks(page)) {
    f.unconfirmed = m->not_sync;
    f.confirmed = m->saved_due;
    f.in_doubt = !MayReadSaved(page);
  }
  return f;
}

std::int32_t SyncCheck::State(std::int32_t page) const {
  if (page < 0 || page >= kPageCount) return kPageDisconnected;
  return StateFrom(Facts(page));
}

std::int32_t SyncCheck::CustomTimeState() const {
  PageFacts f;
  f.connected = connected_;
  f.no_card = no_card_page_ == kPageTime;
  // A custom time changed after the recorder went is still unsent.
  f.outlives_recorder = custom_touched_;
  f.unconfirmed = custom_unsent_ || custom_unkept_ ||
                  std::any_of(awaited_.begin(), awaited_.end(),
                              [](const Awaited& a) { return a.writes.clock && a.custom_time; });
  f.confirmed = custom_kept_;
  return StateFrom(f);
}

std::int32_t SyncCheck::ShownState(std::int32_t page, bool custom_time) const {
  return page == kPageTime && custom_time ? CustomTimeState() : State(page);
}

void SyncCheck::ControlChanged(std::int32_t page) {
  if (page != kPageTime) Edited(page);
}

void SyncCheck::Edited(std::int32_t page) {
  if (page == kPageTime) {
    custom_unsent_ = true;
    custom_touched_ = true;
    custom_kept_ = false;
    return;
  }
  if (page == kPageOption) {
    option_unsent_ = true;
    option_saved_ = false;
    option_touched_ = true;
    return;
  }
  if (PageMarks* m = marks(page)) {
    m->unsent = true;
    m->not_sync = true;
    m->shown_known = false;
    m->saved_due = false;
  }
}

void SyncCheck::ScheduleConfirmed(std::int32_t page, const ScheduleData& schedule) {
  confirmed_ = std::make_unique<ScheduleData>(schedule);
  holds_shown_schedule_.reset();
  if (PageMarks* m = marks(page)) {
    m->schedule_edit = true;
    m->not_sync = true;
    m->saved_due = false;
  }
}

void SyncCheck::OptionSaved(bool stored) {
  // A save that failed leaves the file's content in doubt.
  option_unsent_ = !stored;
  option_saved_ = stored;
  option_touched_ = true;
}

void SyncCheck::Sent(std::int32_t page, SyncTag tag, SyncWrites writes, const ShownPages& shown) {
  const std::uint64_t order = ++sent_;
  tags_.emplace_back(tag, order);
  // What the page showed went with it; one that said it was not in sync
  // says so until a read shows what became of it.
  if (PageMarks* m = marks(page)) {
    const bool not_sync = m->not_sync;
    *m = PageMarks();
    m->not_sync = not_sync;
    if (writes.settings && is_model_page(page)) {
      m->shown_known = true;
      m->shown = writes.record;
      m->shown_bytes = writes.bytes;
    }
  }
  if (writes.schedule) {
    confirmed_.reset();
    for (PageMarks& m : pages_) m.schedule_edit = false;
  }
  // What this sync writes again is no longer checked for an earlier one.
  bool took_over = false;
  for (Awaited& earlier : awaited_) {
    const bool before = !empty(earlier.writes);
    if (writes.settings) earlier.writes.settings = false;
    if (writes.schedule) earlier.writes.schedule.reset();
    if (writes.clock) earlier.writes.clock = false;
    if (earlier.page != page && before && empty(earlier.writes)) took_over = true;
  }
  awaited_.erase(std::remove_if(awaited_.begin(), awaited_.end(),
                                [](const Awaited& a) { return empty(a.writes); }),
                 awaited_.end());
  if (empty(writes)) return;
  Awaited sync;
  sync.page = page;
  sync.tag = tag;
  sync.order = order;
  sync.writes = std::move(writes);
  sync.took_over = took_over;
  if (sync.writes.clock) {
    sync.custom_time = page == kPageTime && shown.custom_time;
    // Either source's time replaces what the recorder's clock held.
    custom_kept_ = false;
    if (sync.custom_time) custom_unsent_ = custom_unkept_ = false;
  }
  awaited_.push_back(std::move(sync));
}

bool SyncCheck::Kept(const Awaited& sync, const RecorderRead& read) const {
  const SyncWrites& w = sync.writes;
  if (w.settings && !holds_bytes(w.record, w.bytes, read)) return false;
  if (w.schedule) {
    const std::unique_ptr<ScheduleData> held =
        returned_schedule(read, schedule_block_count(w.schedule->type()));
    if (!held || !same_blocks(*w.schedule, *held)) return false;
  }
  if (w.clock) {
    // The recorder's clock ran on from the written time for as long as lay
    // between the clock write and this read of the clock, both measured
    // where the requests were made: a queue of slow requests does not count.
    if (read.clock.write_tag != sync.tag) return false;
    const std::int64_t expected = read.clock.written + read.clock.ms_since_write / 1000;
    if (std::llabs(read.time - expected) > kClockSlackSeconds) return false;
  }
  return true;
}

void SyncCheck::NotKept(Awaited& sync, SyncAnswer& answer) {
  if (PageMarks* m = marks(sync.page)) m->unkept = m->not_sync = true;
  if (sync.writes.clock) {
    // Neither source's time is known to be on the recorder.
    pc_confirmed_ = false;
    if (sync.custom_time) custom_unkept_ = true;
  }
  for (std::int32_t page = 0; page < kPageCount; ++page) {
    if (page == sync.page || !is_model_page(page)) continue;
    PageMarks& other = pages_[static_cast<std::size_t>(page)];
    other.follows_unkept_settings |= sync.writes.settings;
    other.follows_unkept_schedule |= static_cast<bool>(sync.writes.schedule);
  }
  // A schedule the recorder did not take stays the one the editor and the
  // next sync use, unless the user has confirmed a newer one: it is the
  // page's unsent schedule again.
  if (sync.writes.schedule && !confirmed_) {
    confirmed_ = std::move(sync.writes.schedule);
    if (PageMarks* m = marks(sync.page)) m->schedule_edit = true;
  }
  answer.not_kept.push_back(sync.page);
}

bool SyncCheck::ShowsSchedule(const PageMarks& m) const {
  return !m.shown_known || m.shown[kSettingAutoOnOff] == kAutoOnOffScheduled;
}

bool SyncCheck::HoldsShownSettings(const PageMarks& m, const RecorderRead& read) const {
  return m.shown_known && holds_bytes(m.shown, m.shown_bytes, read);
}

SyncAnswer SyncCheck::Read(const RecorderRead& read, const ShownPages& shown, const PageLoader& load) {
  SyncAnswer answer;
  const std::uint64_t after = Resolve(read.stamp, true);
  // Failed syncs this read began after; those it began before may have
  // written what it does not show.
  unread_failures_.erase(std::remove_if(unread_failures_.begin(), unread_failures_.end(),
                                        [after](const UnreadFailure& f) { return f.order <= after; }),
                         unread_failures_.end());
  const bool stale = !unread_failures_.empty();
  // The first read connects the recorder; it makes no page read as saved.
  const bool was_connected = connected_;
  connected_ = true;
  no_card_page_ = -1;
  clock_near_pc_ = std::llabs(read.time - read.clock.pc_time) <= kClockSlackSeconds;
  // The recorder holds another kind of schedule, or none: a confirmed one
  // is of no use any more.
  if (confirmed_ && (read.schedule_type != confirmed_->type() || read.schedule_slots != confirmed_->slot_count()))
    DropConfirmedSchedule();
  for (auto it = awaited_.begin(); it != awaited_.end();) {
    if (it->order > after) {
      ++it;
      continue;
    }
    if (Kept(*it, read)) {
      answer.kept.push_back(it->page);
      if (it->writes.clock && it->custom_time) {
        custom_kept_ = true;
        custom_unkept_ = false;
      }
      for (PageMarks& m : pages_) {
        if (it->writes.settings) m.follows_unkept_settings = false;
        if (it->writes.schedule) m.follows_unkept_schedule = false;
      }
    } else {
      NotKept(*it, answer);
    }
    it = awaited_.erase(it);
  }
  answer.box = !answer.not_kept.empty();

  // Whether the recorder holds the schedule the user sees: the one reads
  // keep, else the one just read.
  // Worked out only when a page asks: it decodes and builds every block.
  std::optional<bool> holds;
  const auto holds_schedule = [&] {
    if (!holds) {
      const std::unique_ptr<ScheduleData> held = read_schedule(read);
      const ScheduleData* keep = ScheduleToKeep();
      holds = held && (keep == nullptr || same_blocks(*keep, *held));
    }
    return *holds;
  };
  // Kept for the question whether the recorder holds a confirmed schedule.
  last_read_.blocks = read.blocks;
  holds_shown_schedule_.reset();

  const std::int32_t model_pages[] = {shown.settings_page, shown.profiles_page};
  for (std::int32_t id : model_pages) {
    PageMarks* m = marks(id);
    if (m == nullptr || !is_model_page(id)) continue;
    // A page whose sync was not kept, which the recorder now holds all of
    // (another sync wrote the same): the user's choice is confirmed.
    if (!stale && m->unkept && !m->unsent && !Awaits(id) && HoldsShownSettings(*m, read) &&
        ((!ShowsSchedule(*m) && !m->schedule_edit) || holds_schedule())) {
      m->unkept = false;
      m->schedule_edit = false;
      answer.kept.push_back(id);
    }
    // Pages with choices the recorder has not confirmed keep them.
    if (!HoldsChoices(id)) {
      answer.reload.push_back(id);
      m->shown_known = true;
      m->shown = read.settings;
      m->shown_bytes.set();
      if (load && !load(id, read.settings, m->shown, m->shown_bytes)) {
        m->shown = read.settings;
        m->shown_bytes.set();
      }
    }
    // What the read shows the recorder holding of what the page shows is no
    // longer in doubt, unless a failed sync wrote after it began.
    if (stale) continue;
    if (m->follows_unkept_settings && HoldsShownSettings(*m, read)) m->follows_unkept_settings = false;
    if (m->follows_unkept_schedule && holds_schedule()) m->follows_unkept_schedule = false;
  }

  for (std::int32_t id : answer.kept) MarkKept(id, shown);
  // A read while a page is shown, with nothing of it pending, shows it as
  // the recorder holds it.
  const std::int32_t current = ShownState(shown.current, shown.custom_time);
  if (was_connected && (current == kPageConnected || current == kPageNotSynced)) {
    if (is_model_page(shown.current)) {
      for (std::int32_t id : model_pages) {
        if (is_model_page(id) && MayReadSaved(id)) pages_[static_cast<std::size_t>(id)].saved_due = true;
      }
    } else if (shown.current == kPageTime && MayReadSaved(kPageTime)) {
      pc_confirmed_ = true;
    }
    // A read says nothing of what the configuration holds.
  }
  // A model page that shows what was just read, with nothing of its own
  // awaited, does not say it is not in sync (a later sync took over its own).
  for (std::int32_t id : model_pages) {
    if (is_model_page(id) && !Pending(id)) pages_[static_cast<std::size_t>(id)].not_sync = false;
  }
  return answer;
}

SyncAnswer SyncCheck::WriteFailed(SyncTag tag, const ShownPages& shown) {
  SyncAnswer answer;
  answer.box = true;
  const bool known = Resolve(tag, false) != 0;
  const auto failed = std::find_if(awaited_.begin(), awaited_.end(),
                                   [tag](const Awaited& a) { return tag != 0 && a.tag == tag; });
  if (failed != awaited_.end()) {
    answer.read_again = failed->took_over;
    unread_failures_.push_back({failed->order, failed->writes.settings});
    NotKept(*failed, answer);
    awaited_.erase(failed);
  } else if (!known) {
    // A write no sync of ours names.
    if (PageMarks* m = marks(shown.current)) m->unkept = m->not_sync = true;
    if (shown.current == kPageTime) pc_confirmed_ = false;
    answer.not_kept.push_back(shown.current);
  }
  // Otherwise later syncs took over all it wrote, and its page follows them;
  // the user is still told.
  return answer;
}

void SyncCheck::MarkKept(std::int32_t page, const ShownPages& shown) {
  if (page == kPageTime) {
    pc_confirmed_ = true;
    return;
  }
  if (page != shown.settings_page && page != shown.profiles_page) return;
  // The recorder holds what the model's pages show, as far as the user has
  // not changed them since: they read as saved once nothing withholds it.
  for (std::int32_t id : {shown.settings_page, shown.profiles_page}) {
    if (is_model_page(id)) pages_[static_cast<std::size_t>(id)].saved_due = true;
  }
}

void SyncCheck::NoCard(std::int32_t current) { no_card_page_ = current; }

void SyncCheck::Pulled() {
  pages_ = {};
  awaited_.clear();
  tags_.clear();
  unread_failures_.clear();
  confirmed_.reset();
  holds_shown_schedule_.reset();
  last_read_.blocks.clear();
  connected_ = false;
  no_card_page_ = -1;
  clock_near_pc_ = pc_confirmed_ = false;
  custom_unkept_ = custom_kept_ = false;
  // Unsent custom times and options stay: they are the program's.
  custom_touched_ = option_touched_ = false;
}

bool SyncCheck::Awaits(std::int32_t page) const {
  return std::any_of(awaited_.begin(), awaited_.end(), [page](const Awaited& a) { return a.page == page; });
}

bool SyncCheck::HoldsChoices(std::int32_t page) const {
  const PageMarks* m = marks(page);
  if (m == nullptr) return false;
  if (m->unsent || m->unkept) return true;
  return std::any_of(awaited_.begin(), awaited_.end(), [page](const Awaited& a) {
    return a.page == page && (a.writes.settings || a.writes.clock);
  });
}

bool SyncCheck::Pending(std::int32_t page) const {
  const PageMarks* m = marks(page);
  if (m == nullptr) return false;
  return HoldsChoices(page) || m->schedule_edit || Awaits(page);
}

bool SyncCheck::FollowsUnkept(std::int32_t page) const {
  const PageMarks* m = marks(page);
  // A schedule half written counts only for a page that records by it.
  return m != nullptr && (m->follows_unkept_settings || (m->follows_unkept_schedule && ShowsSchedule(*m)));
}

bool SyncCheck::MayReadSaved(std::int32_t page) const {
  if (Pending(page) || FollowsUnkept(page)) return false;
  if (!is_model_page(page)) return page >= 0 && page < kPageCount;
  // A page that records by schedule: its next sync would write the
  // confirmed schedule, from whichever of the model's pages it was
  // confirmed, or the one read, which a recorder without one lacks.
  if (ShowsSchedule(pages_[static_cast<std::size_t>(page)]) && !HoldsScheduleShown()) return false;
  // Settings still to come, or written by a failed sync no read has
  // followed yet, may not be what the page shows.
  return std::none_of(awaited_.begin(), awaited_.end(), [](const Awaited& a) { return a.writes.settings; }) &&
         std::none_of(unread_failures_.begin(), unread_failures_.end(),
                      [](const UnreadFailure& f) { return f.settings; });
}

bool SyncCheck::HoldsScheduleShown() const {
  // Worked out once a page asks: it decodes (and builds) every block.
  if (!holds_shown_schedule_) {
    const std::unique_ptr<ScheduleData> held = read_schedule(last_read_);
    holds_shown_schedule_ = held && (!confirmed_ || same_blocks(*confirmed_, *held));
  }
  return *holds_shown_schedule_;
}

const ScheduleData* SyncCheck::ScheduleToKeep() const {
  if (confirmed_) return confirmed_.get();
  // At most one awaited sync holds a schedule: a later one takes it over.
  for (const Awaited& a : awaited_) {
    if (a.writes.schedule) return a.writes.schedule.get();
  }
  return nullptr;
}

void SyncCheck::DropConfirmedSchedule() {
  confirmed_.reset();
  holds_shown_schedule_.reset();
  for (PageMarks& m : pages_) m.schedule_edit = false;
}
