// An in-process stand-in for recorders on removable drives: a small SCSI
// target that answers INQUIRY, MODE SENSE(6) and MODE SELECT(6) for the
// vendor pages and keeps what is written, with a folder as its drive root.
// Used by the tests, the benchmarks and by the program when no real recorder
// is at hand. Thread-safe: tests plug and pull from their own thread while the
// recorder module's worker sends requests.
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/drive_access.h"

namespace platform {

// One command the simulated target received.
struct SimulatedCommand {
  std::uint8_t opcode;                 // 0x12, 0x1A or 0x15
  std::uint8_t page;                   // MODE SENSE: page code; MODE SELECT: page of the parameter list
  std::uint8_t subpage;                // MODE SENSE: subpage; MODE SELECT: packet byte 1
  std::array<std::uint8_t, 128> buffer;  // the request area as the target received it
};

// The maker's word a simulated recorder reports in its INQUIRY data; its
// recorded files lie in a folder of that name.
inline constexpr char kSimulatedVendorWord[] = "Movra";

// Copies share one recorder: a test keeps a copy to look at what the drives'
// recorder received and holds.
class SimulatedRecorder {
 public:
  using InfoPage = std::array<std::uint8_t, 32>;
  using ClockPage = std::array<std::uint8_t, 12>;
  using Block = std::array<std::uint8_t, 48>;

  // A recorder of that model, reporting that firmware text, with a card, the
  // vendor word "Movra" zero-padded, settings all 0xFF and no stored schedule.
  explicit SimulatedRecorder(const std::string& model_name = "K53",
                             const std::string& firmware = "1.0.0");

  // Identity.
  void set_model(const std::string& model_name, const std::string& firmware);
  // INQUIRY bytes 8 to 35 (vendor, product, revision), exactly as given.
  void set_identity_bytes(const std::array<std::uint8_t, 28>& bytes);
  // Vendor word written into bytes 8 to 15, the rest of the 8 padded with pad.
  void set_vendor(const std::string& word, std::uint8_t pad = 0);
  std::array<std::uint8_t, 28> identity_bytes() const;

  // Medium and root folder.
  void set_card_present(bool present);
  bool card_present() const;
  void set_root(const std::string& folder);  // must exist; marker files go here
  std::string root() const;

  // Pages as the recorder holds them.
  void set_info_page(const InfoPage& page);
  InfoPage info_page() const;
  // The clock starts at the PC's time when the recorder is made (time plus
  // UTC offset reads as the PC's wall clock, daylight-saving flag 0) and runs
  // in real time; a clock write or set_clock_page sets it, and it runs on
  // from there. clock_page is what a read of the page returns now.
  void set_clock_page(const ClockPage& page);
  ClockPage clock_page() const;
  // A stopped clock keeps the time it reads (for tests that compare exact
  // times); started again it runs on from there.
  void set_clock_running(bool running);
  void set_settings(const Block& settings);
  Block settings() const;
  // Schedule blocks by index; a block never written reads as 48 x 0xFF.
  void set_schedule_block(std::uint8_t index, const Block& block);
  std::optional<Block> schedule_block(std::uint8_t index) const;

  // Faults. A command the target does not know, or a page it does not keep,
  // is answered with CHECK CONDITION (ILLEGAL REQUEST) and the request call
  // reports failure; so do the faults below, the recorder keeping nothing of
  // a failed write.
  void fail_next_requests(int count);                       // request call returns false
  // The next `count` replies carry at most `bytes` data bytes (the request
  // itself succeeds; the transfer-length field says how many came).
  void short_next_replies(int count, std::size_t bytes);
  // The recorder disappears while handling the request that comes after
  // `requests` more requests (0: the very next one fails as the device goes).
  void pull_during_request(int requests);
  // Delay every request by this many milliseconds (to widen races in tests).
  void set_request_delay_ms(int ms);
  // Faults aimed at one page. The next `count` requests that read (MODE
  // SENSE) or write (MODE SELECT) `page` meet the fault; for reads of the
  // schedule page `block` picks the block (-1: any), for writes by the
  // packet's block index. kFail: the request call
  // fails. kShortReply: only 8 data bytes come back. kCheckCondition: the call
  // succeeds with CHECK CONDITION (MEDIUM ERROR) and the whole length reported
  // moved, zeros as data. kWrongBlock: a schedule read answers with the block
  // after the one asked for. kPull: the recorder goes during the request.
  // A faulty write keeps nothing.
  enum class Fault { kFail, kShortReply, kCheckCondition, kWrongBlock, kPull };
  void inject_fault(Fault fault, bool write, std::uint8_t page, int count = 1, int block = -1);

  // While set, MODE SELECT of `page` (-1: every page) is answered GOOD and
  // nothing of it is kept, as a recorder that drops what it is sent.
  void forget_writes(bool forget, int page = -1);

  // The next `count` clock writes the recorder keeps are answered GOOD and
  // keep the written time plus `seconds` (which may be negative), as a
  // recorder whose clock does not take the time it is sent; a count of 0
  // or less takes back what is still to come.
  void skew_next_clock_writes(std::int64_t seconds, int count = 1);

  // MODE SENSE replies carry one 8-byte block descriptor before the page, as
  // some targets send although the recorder does not.
  void set_block_descriptor(bool present);

  // Counters and log. Opens count the volume opens that reached this
  // recorder; requests every pass-through request it received, failed ones
  // included; the log keeps the last kLogLimit of them.
  static constexpr std::size_t kLogLimit = 4096;
  int volume_opens() const;
  int requests() const;
  int geometry_requests() const;
  std::vector<SimulatedCommand> commands() const;
  void clear_log();  // empties the log and sets the three counters to 0

 private:
  friend class SimulatedDrives;
  struct State;
  std::shared_ptr<State> state_;
};

// A set of drive letters, some of which hold simulated recorders.
class SimulatedDrives : public DriveAccess {
 public:
  SimulatedDrives();
  ~SimulatedDrives() override;

  void plug(char letter, const SimulatedRecorder& recorder);
  // Pulls the recorder out: open handles fail from now on, the letter has no drive.
  void pull(char letter);
  // A removable drive that is no recorder (answers INQUIRY with other data),
  // or a fixed disk.
  void add_plain_drive(char letter, DriveType type);
  std::optional<SimulatedRecorder> recorder(char letter) const;

  // DriveAccess
  DriveType drive_type(char letter) override;
  VolumeHandle open_volume(char letter) override;
  bool pass_through(VolumeHandle volume, std::uint8_t (&buffer)[kPassThroughBufferSize],
                    std::uint32_t& bytes_returned) override;
  bool drive_geometry(VolumeHandle volume) override;
  void close_volume(VolumeHandle volume) override;
  bool root_file_exists(char letter, const std::string& name) override;
  std::string drive_root(char letter) override;

  int open_handles() const;  // handles not yet closed (leak check)

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace platform
