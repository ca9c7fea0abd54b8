#include "device/sync_check.h"

#include <algorithm>
#include <cstdlib>
#include <iterator>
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

}  // namespace

SyncCheck::PageMarks* SyncCheck::marks(std::int32_t page) {
  return page >= 0 && page < kPageCount ? &pages_[static_cast<std::size_t>(page)] : nullptr;
}

const SyncCheck::PageMarks* SyncCheck::marks(std::int32_t page) const {
  return page >= 0 && page < kPageCount ? &pages_[static_cast<std::size_t>(page)] : nullptr;
}

void SyncCheck::Edited(std::int32_t page) {
  if (PageMarks* m = marks(page)) m->unsent = true;
}

void SyncCheck::ScheduleConfirmed(std::int32_t page, const ScheduleData& schedule) {
  confirmed_ = std::make_unique<ScheduleData>(schedule);
  if (PageMarks* m = marks(page)) m->schedule_edit = true;
}

void SyncCheck::Sent(std::int32_t page, std::uint8_t tag, SyncWrites writes) {
  const std::uint64_t order = ++sent_;
  order_of_tag_[tag] = order;
  // What the page showed went with it.
  if (PageMarks* m = marks(page)) *m = PageMarks();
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
  awaited_.push_back(std::move(sync));
}

bool SyncCheck::Kept(const Awaited& sync, const RecorderRead& read) const {
  const SyncWrites& w = sync.writes;
  if (w.settings) {
    for (std::size_t i = 0; i < w.bytes.size(); ++i) {
      if (w.bytes.test(i) && read.settings[i] != w.record[i]) return false;
    }
  }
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
  if (PageMarks* m = marks(sync.page)) m->unkept = true;
  for (std::int32_t page = 0; page < kPageCount; ++page) {
    if (page == sync.page || page == kPageTime || page == kPageOption) continue;
    PageMarks& other = pages_[static_cast<std::size_t>(page)];
    other.follows_unkept_settings |= sync.writes.settings;
    other.follows_unkept_schedule |= static_cast<bool>(sync.writes.schedule);
  }
  // A schedule the recorder did not take stays the one the editor and the
  // next sync use, unless the user has confirmed a newer one.
  if (sync.writes.schedule && !confirmed_) confirmed_ = std::move(sync.writes.schedule);
  answer.not_kept.push_back(sync.page);
}

SyncAnswer SyncCheck::Read(const RecorderRead& read) {
  SyncAnswer answer;
  const std::uint64_t after = read.stamp != 0 ? order_of_tag_[read.stamp] : 0;
  for (auto it = awaited_.begin(); it != awaited_.end();) {
    if (it->order > after) {
      ++it;
      continue;
    }
    if (Kept(*it, read)) {
      answer.kept.push_back(it->page);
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
  return answer;
}

SyncAnswer SyncCheck::WriteFailed(std::uint8_t tag, std::int32_t current_page) {
  SyncAnswer answer;
  answer.box = true;
  const auto failed = std::find_if(awaited_.begin(), awaited_.end(),
                                   [tag](const Awaited& a) { return tag != 0 && a.tag == tag; });
  if (failed != awaited_.end()) {
    answer.read_again = failed->took_over;
    NotKept(*failed, answer);
    awaited_.erase(failed);
  } else if (tag == 0 || order_of_tag_[tag] == 0) {
    // A write no sync of ours names.
    if (PageMarks* m = marks(current_page)) m->unkept = true;
    answer.not_kept.push_back(current_page);
  }
  // Otherwise later syncs took over all it wrote, and its page follows them;
  // the user is still told.
  return answer;
}

void SyncCheck::Pulled() {
  pages_ = {};
  awaited_.clear();
  confirmed_.reset();
}

bool SyncCheck::HasUnsentEdits(std::int32_t page) const {
  const PageMarks* m = marks(page);
  return m != nullptr && m->unsent;
}

bool SyncCheck::Awaits(std::int32_t page) const {
  return std::any_of(awaited_.begin(), awaited_.end(), [page](const Awaited& a) { return a.page == page; });
}

bool SyncCheck::OnlyUnsentEdits(std::int32_t page) const {
  const PageMarks* m = marks(page);
  return m != nullptr && m->unsent && !m->unkept && !Awaits(page);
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
  return m != nullptr && (m->follows_unkept_settings || m->follows_unkept_schedule);
}

bool SyncCheck::MayReadSaved(std::int32_t page) const {
  if (Pending(page) || FollowsUnkept(page)) return false;
  if (page == kPageTime || page == kPageOption) return true;
  return std::none_of(awaited_.begin(), awaited_.end(), [](const Awaited& a) { return a.writes.settings; });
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
  for (PageMarks& m : pages_) m.schedule_edit = false;
}
