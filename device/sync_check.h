// Decides what became of each sync, whether the recorder kept what it was
// sent, which of the user's choices reads must leave alone meanwhile, and so
// the state every page shows.
//
// Every sync is checked against the first full read that comes after its
// writes: the recorder module stamps a full read with the tag of the last
// write it handled before it, so a read stamped T comes after the writes of
// sync T and of every sync sent before T. That read is the sync's own
// read-back or, when the read-back was lost, the next full read that
// succeeds. A later sync takes over what it writes again from an earlier one
// still awaited (settings, schedule, clock each on their own); the part it
// does not write stays awaited under the earlier sync.
//
// No toolkit here: the main window feeds the events in, shows the states this
// answers and reloads the pages it names, so a test can drive it through
// thousands of sequences.
#pragma once

#include <array>
#include <bitset>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "device/page_ids.h"
#include "device/scsi.h"
#include "device/settings_record.h"
#include "schedule/schedule_data.h"

// What one sync wrote.
struct SyncWrites {
  bool settings = false;
  SettingsRecord record;
  std::bitset<kSettingsRecordSize> bytes;  // the bytes of the record that count
  std::unique_ptr<ScheduleData> schedule;  // as written, when it was
  bool clock = false;                      // the time written comes back with the read
};

// A full read as the recorder answered it.
struct RecorderRead {
  SyncTag stamp = 0;  // the sync whose writes were the last before it; 0: none
  SettingsRecord settings;
  // Schedule blocks from block 0 on, the bytes as returned; a recorder with
  // no stored schedule answers block 0 without a schedule type.
  std::vector<std::array<std::uint8_t, kSchedulePageLength>> blocks;
  std::int64_t time = 0;  // the recorder's clock as read
  ClockReadBack clock;    // how that read relates to the last clock write and the PC's clock
  // The schedule the window holds after this read: its type and number of
  // slots; type 0 for none (a model without schedule).
  std::int32_t schedule_type = 0;
  std::size_t schedule_slots = 0;
};

// What the window shows as an event comes.
struct ShownPages {
  std::int32_t current = kPageTime;  // the page shown
  bool custom_time = false;          // the Date Time page's custom source is selected
  // The connected model's two pages.
  std::int32_t settings_page = -1;
  std::int32_t profiles_page = -1;
};

// What a read or a failed write showed: pages whose sync was kept (or whose
// choice, not kept before, a read showed the recorder holding), pages
// whose sync was not kept (they keep the user's choices and say so), the
// model pages to load the read's settings into, and whether the "could not
// be written" box is due (once).
struct SyncAnswer {
  std::vector<std::int32_t> kept;
  std::vector<std::int32_t> not_kept;
  std::vector<std::int32_t> reload;
  bool box = false;
  // The failed sync had taken over what earlier syncs of other pages wrote,
  // whose read-backs are still to come or were lost: a full read tells those
  // pages what the recorder holds, as no read-back of the failed one does.
  bool read_again = false;
};

// Loads a read's settings into a model page whose choices the recorder has
// confirmed, and says what the page now shows and which bytes of it count;
// false when that cannot be told yet (the read's whole record is taken).
using PageLoader = std::function<bool(std::int32_t page, const SettingsRecord& read, SettingsRecord& shows,
                                      std::bitset<kSettingsRecordSize>& bytes)>;

// How far a read-back clock may lie from the written time plus the time
// that passed between the write and the read.
constexpr std::int64_t kClockSlackSeconds = 5;

class SyncCheck {
 public:
  SyncCheck();

  // The user changed a choice of the page: a setting, a profile, an option,
  // the custom date or time. The page is not in sync (on the Date Time page,
  // its custom source).
  void Edited(std::int32_t page);
  // A control of the page changed: a choice, a profile or an option is an
  // edit; the Date Time page's time source is none (each source keeps its
  // own state).
  void ControlChanged(std::int32_t page);
  // The user confirmed a schedule in the editor opened from the page; reads
  // keep it until a sync sends it.
  void ScheduleConfirmed(std::int32_t page, const ScheduleData& schedule);
  // A sync of the page went out under this tag.
  void Sent(std::int32_t page, SyncTag tag, SyncWrites writes, const ShownPages& shown);
  // The Option page saved its options; stored: the configuration now holds
  // what the page shows.
  void OptionSaved(bool stored);
  // A write of the sync with this tag failed. A tag no sync was sent with
  // counts against the current page.
  SyncAnswer WriteFailed(SyncTag tag, const ShownPages& shown);
  // A full read came in: checks every awaited sync it comes after, and loads
  // the pages it names in `reload` through `load`, when given.
  SyncAnswer Read(const RecorderRead& read, const ShownPages& shown, const PageLoader& load = {});
  // The recorder has no card: the current page says so until it is gone.
  void NoCard(std::int32_t current);
  // The recorder went: nothing is awaited and no choice of the model pages
  // is kept any more; an unsent custom time and the options, which are the
  // program's, stay.
  void Pulled();

  // The state the page shows; for the Date Time page, that of its PC source.
  std::int32_t State(std::int32_t page) const;
  // The state of the Date Time page's custom source.
  std::int32_t CustomTimeState() const;
  // The schedule reads must not replace: one confirmed and not sent yet (or
  // sent and not kept), else that of a sync still awaited; null for none.
  const ScheduleData* ScheduleToKeep() const;

 private:
  // The recorder now holds another kind of schedule: a confirmed one is of
  // no use any more.
  void DropConfirmedSchedule();

  struct Awaited {
    std::int32_t page = 0;
    SyncTag tag = 0;
    std::uint64_t order = 0;  // sent as the order-th sync
    SyncWrites writes;
    bool took_over = false;   // from an awaited sync of another page
    bool custom_time = false; // a clock sync of the Date Time page's custom source
  };
  struct PageMarks {
    bool unsent = false;          // a choice changed since the page's last sync
    bool unkept = false;          // the page's last sync was not kept
    bool schedule_edit = false;   // a schedule confirmed from the page, not sent
    // A sync of another page was not kept since this page's last sync, and
    // no read has shown the recorder holding that part of what this page
    // shows since: for the settings, and for the schedule.
    bool follows_unkept_settings = false;
    bool follows_unkept_schedule = false;
    // What a model page shows, as far as known: the record it sent last or
    // was loaded with last, and the bytes of it that count; unknown once the
    // user changes it.
    bool shown_known = false;
    SettingsRecord shown;
    std::bitset<kSettingsRecordSize> shown_bytes;
    // A sync of the model was kept since the page's own last change, or a
    // read showed the page with nothing of it pending: it reads as saved
    // once nothing withholds it.
    bool saved_due = false;
    // The page said it was not in sync (a choice, a confirmed schedule, a
    // sync not kept) and no read has shown it with nothing pending since.
    bool not_sync = false;
  };
  // What a page's state is worked out from.
  struct PageFacts {
    bool connected = false;          // a recorder is connected and read
    bool no_card = false;            // it was found without a card while the page was shown
    bool outlives_recorder = false;  // the page's own choices, changed since the recorder went
    bool unconfirmed = false;        // it holds something the recorder (or configuration) has not confirmed
    bool confirmed = false;          // a kept sync, a confirming read or a save is due to show
    bool in_doubt = false;           // ... but something still to come or lost may change what is held
  };
  static std::int32_t StateFrom(const PageFacts& facts);
  PageFacts Facts(std::int32_t page) const;

  bool Kept(const Awaited& sync, const RecorderRead& read) const;
  void NotKept(Awaited& sync, SyncAnswer& answer);
  PageMarks* marks(std::int32_t page);
  const PageMarks* marks(std::int32_t page) const;
  // The order of the sync sent with this tag, or 0 for none known; for a
  // read, forgets the syncs before it, which no later read can name.
  std::uint64_t Resolve(SyncTag tag, bool forget_earlier);

  // Whether the page holds choices the recorder has not confirmed (changed
  // since its last sync, its last sync not kept, or its settings or clock
  // still awaited): reads must not replace them.
  bool HoldsChoices(std::int32_t page) const;
  // ... or anything else of the page's own is not yet confirmed (a
  // schedule confirmed from it, or its schedule still awaited): the page
  // may neither read as saved nor give up its "Not Sync".
  bool Pending(std::int32_t page) const;
  // ... and, for a model page, no settings of the model are awaited, which
  // would write over what it shows, and no sync not kept may have left the
  // recorder without part of what it shows: the page may read as saved.
  bool MayReadSaved(std::int32_t page) const;
  bool FollowsUnkept(std::int32_t page) const;
  bool Awaits(std::int32_t page) const;
  // The page shows scheduled recording, or what it shows is not known.
  bool ShowsSchedule(const PageMarks& m) const;
  // The read shows the recorder holding every counted byte the page shows.
  bool HoldsShownSettings(const PageMarks& m, const RecorderRead& read) const;

  std::int32_t ShownState(std::int32_t page, bool custom_time) const;
  void MarkKept(std::int32_t page, const ShownPages& shown);

  std::array<PageMarks, kPageCount> pages_{};
  std::vector<Awaited> awaited_;  // in send order
  std::uint64_t sent_ = 0;
  // The syncs a later stamp may still name, in send order: tag and order.
  std::deque<std::pair<SyncTag, std::uint64_t>> tags_;
  std::unique_ptr<ScheduleData> confirmed_;
  // Syncs whose write failed and that no read has begun after since: the
  // recorder may hold part of them, which reads begun earlier do not show.
  struct UnreadFailure {
    std::uint64_t order;
    bool settings;  // it wrote settings of its own
  };
  std::vector<UnreadFailure> unread_failures_;
  bool connected_ = false;
  std::int32_t no_card_page_ = -1;

  // The Date Time page's two sources. The PC source reads updated only
  // while the last read showed the recorder's clock near the PC's; the
  // custom one only after a kept sync of its own time.
  bool clock_near_pc_ = false;
  bool pc_confirmed_ = false;   // a kept clock sync, or a read while the page was shown
  bool custom_unsent_ = false;  // a custom time changed and not sent
  bool custom_unkept_ = false;  // the last custom time sent was not kept
  bool custom_kept_ = false;    // ... was kept, and no clock sync or edit since
  bool custom_touched_ = false; // changed since the recorder went
  // The Option page's choices are the program's: they outlive the recorder.
  bool option_unsent_ = false;   // changed, or a save failed, since the last save that stored them
  bool option_saved_ = false;    // the last save stored what the page shows
  bool option_touched_ = false;  // changed or saved since the recorder went
  // Whether the last read showed the recorder holding a schedule, and the
  // confirmed one when there is one: what the next sync of a page that
  // records by schedule would write. Worked out when asked.
  bool HoldsScheduleShown() const;
  RecorderRead last_read_;  // its schedule blocks
  mutable std::optional<bool> holds_shown_schedule_;
};
