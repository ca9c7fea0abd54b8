/*
 * Simulates removable drives, some of them recorders, that answer pass-through requests the way a
 * real device on the other end of the request area would. SimulatedRecorder is a handle on a
 * shared State that holds the recorder's identity, its pages, a running clock, schedule blocks,
 * fault settings and counters; every copy of a handle reaches the same State. SimulatedDrives maps
 * drive letters to plugged drives and hands out volume handles. pass_through parses the area, lets
 * State::handle answer it under the recorder's lock and turns the outcome into success or failure.
 * The drives lock is always taken before a recorder's lock.
 */
#include "platform/simulated_recorder.h"

#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <thread>

#include "platform/local_time.h"

namespace platform {
namespace {

// Where the request area keeps its fields (the layout of device/scsi.h, read
// here as a target would: from the header fields, not from constants).
constexpr std::size_t kScsiStatus = 2;
constexpr std::size_t kCdbLength = 6;
constexpr std::size_t kSenseInfoLength = 7;
constexpr std::size_t kDataIn = 8;
constexpr std::size_t kDataTransferLength = 12;
constexpr std::size_t kDataBufferOffset = 20;
constexpr std::size_t kSenseInfoOffset = 24;
constexpr std::size_t kCdb = 28;
constexpr std::size_t kMaxCdb = 16;
// Direction byte values; plain drives and mode pages accept only the direction their command
// needs, anything else is refused.
constexpr std::uint8_t kDirectionIn = 1;
constexpr std::uint8_t kDirectionOut = 0;

constexpr std::uint8_t kOpInquiry = 0x12;
constexpr std::uint8_t kOpModeSense6 = 0x1A;
constexpr std::uint8_t kOpModeSelect6 = 0x15;

constexpr std::uint8_t kStatusGood = 0x00;
constexpr std::uint8_t kStatusCheckCondition = 0x02;
constexpr std::uint8_t kSenseIllegalRequest = 0x05;
constexpr std::uint8_t kSenseMediumError = 0x03;
constexpr std::uint8_t kAscUnrecoveredReadError = 0x11;
constexpr std::uint8_t kAscWriteError = 0x0C;
// The reply length a kShortReply fault cuts a data-in reply to, once.
constexpr std::size_t kShortReplyBytes = 8;
constexpr std::uint8_t kAscInvalidOpcode = 0x20;
constexpr std::uint8_t kAscInvalidFieldInCdb = 0x24;
constexpr std::uint8_t kAscInvalidFieldInList = 0x26;

constexpr std::size_t kInquiryLength = 36;
constexpr std::size_t kIdentityOffset = 8;
constexpr std::size_t kBlockDescriptorLength = 8;

// Pages the recorder keeps, with their lengths.
struct PageSpec {
  std::uint8_t code;
  std::uint8_t length;
  bool writable;
};
// mode_sense and mode_select look pages up here; a page missing from this table is refused, and
// mode_select also refuses read-only pages and any length other than the one listed.
constexpr PageSpec kPages[] = {
    {0x27, 32, false},  // information
    {0x24, 12, true},   // clock
    {0x25, 48, true},   // settings
    {0x28, 48, true},   // schedule, one block per subpage
};

const PageSpec* find_page(std::uint8_t code) {
  for (const PageSpec& p : kPages)
    if (p.code == code) return &p;
  return nullptr;
}

constexpr std::array<std::uint8_t, 28> kDefaultIdentity = {
    'M', 'o', 'v', 'r', 'a', 0,   0,   0,                                    // vendor
    'D', 'V', 'R', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ',  // product
    '0', '1', '0', '0'};                                                     // revision

// What a removable drive that is no recorder answers to INQUIRY.
constexpr std::array<std::uint8_t, 28> kPlainIdentity = {
    'G', 'e', 'n', 'e', 'r', 'i', 'c', ' ',
    'F', 'l', 'a', 's', 'h', ' ', 'D', 'i', 's', 'k', ' ', ' ', ' ', ' ', ' ', ' ',
    '8', '.', '0', '7'};

std::uint32_t get_u32(const std::uint8_t* p) {
  return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
         static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

void put_u32(std::uint8_t* p, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}

// Byte 0 stays zero, the model name takes bytes 1 to 15, byte 16 holds the firmware length and the
// firmware text starts at byte 17. Both strings are cut to 15 bytes, so "Recorder" with firmware
// "1.2" gives name bytes 1 to 8, page[16] = 3 and bytes 17 to 19.
SimulatedRecorder::InfoPage build_info_page(const std::string& model,
                                            const std::string& firmware) {
  SimulatedRecorder::InfoPage page{};
  std::size_t name = std::min<std::size_t>(model.size(), 15);
  std::memcpy(page.data() + 1, model.data(), name);  // NUL-ended when shorter
  std::size_t version = std::min<std::size_t>(firmware.size(), 15);
  page[16] = static_cast<std::uint8_t>(version);
  std::memcpy(page.data() + 17, firmware.data(), version);
  return page;
}

// Only ASCII a to z are raised, so 'e' and 'E' name the same drive and anything else keeps its own
// slot.
char normal_letter(char letter) {
  return (letter >= 'a' && letter <= 'z') ? static_cast<char>(letter - 'a' + 'A') : letter;
}

bool is_regular_file(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// The request area as a target sees it: checked header fields and the two
// areas they point at.
struct Request {
  std::uint8_t (&buffer)[kPassThroughBufferSize];
  std::uint8_t cdb[kMaxCdb] = {};
  std::size_t cdb_length = 0;
  std::uint8_t direction = 0;
  std::size_t data_offset = 0;
  std::size_t data_length = 0;
  std::size_t sense_offset = 0;
  std::size_t sense_length = 0;

  explicit Request(std::uint8_t (&b)[kPassThroughBufferSize]) : buffer(b) {}

  // False for an area no driver would accept.
  bool parse() {
    cdb_length = buffer[kCdbLength];
    direction = buffer[kDataIn];
    data_length = get_u32(buffer + kDataTransferLength);
    data_offset = get_u32(buffer + kDataBufferOffset);
    sense_length = buffer[kSenseInfoLength];
    sense_offset = get_u32(buffer + kSenseInfoOffset);
    if (cdb_length == 0 || cdb_length > kMaxCdb) return false;
    if (data_offset > kPassThroughBufferSize ||
        data_length > kPassThroughBufferSize - data_offset)
      return false;
    if (sense_offset > kPassThroughBufferSize ||
        sense_length > kPassThroughBufferSize - sense_offset)
      return false;
    std::memcpy(cdb, buffer + kCdb, cdb_length);
    return true;
  }

  // Valid only after parse() has returned true, because the offset is trusted from then on.
  std::uint8_t* data() { return buffer + data_offset; }
};

}  // namespace

// ---------------------------------------------------------------------------

struct SimulatedRecorder::State {
  enum class Outcome { kDone, kFailed, kPulled };

  mutable std::mutex lock;
  // Bytes 0 to 7 are the vendor, 8 to 23 the product and 24 to 27 the revision, copied as they are
  // to INQUIRY byte 8 onward.
  std::array<std::uint8_t, 28> identity = kDefaultIdentity;
  bool card = true;
  std::string root;
  InfoPage info{};
  // The clock page as last set or written, and when: the time field runs on
  // from there in real time while the clock runs.
  ClockPage clock{};
  std::chrono::steady_clock::time_point clock_set_at = std::chrono::steady_clock::now();
  bool clock_running = true;
  Block settings{};
  // Keyed by the block index each packet carries in its second byte; a missing index reads back as
  // all 0xFF.
  std::map<std::uint8_t, Block> schedule;
  bool block_descriptor = false;
  bool forget = false;
  // -1 means every writable page; otherwise a 6-bit page code.
  int forget_page = -1;
  std::int64_t clock_skew = 0;
  int clock_skews_left = 0;

  int fail_count = 0;
  int short_count = 0;
  std::size_t short_bytes = 0;
  // -1 disables pulling; n lets n requests through and pulls the one after them.
  int pull_countdown = -1;
  int delay_ms = 0;

  struct AimedFault {
    Fault fault;
    bool write;
    std::uint8_t page;
    int block;
    int count;
  };
  std::vector<AimedFault> faults;

  int opens = 0;
  int requests = 0;
  int geometry_requests = 0;
  std::deque<SimulatedCommand> log;

  State() {
    // Unwritten settings read back as all 0xFF, the same as a missing schedule block.
    settings.fill(0xFF);
    // The PC's time, as a clock write of "now" sets it.
    const std::int64_t now = std::chrono::duration_cast<std::chrono::seconds>(
                                 std::chrono::system_clock::now().time_since_epoch())
                                 .count();
    // Bytes 0 to 3 hold the local civil time as seconds and bytes 4 to 7 the UTC offset, both
    // little-endian.
    put_u32(clock.data(), static_cast<std::uint32_t>(datetime_to_time_t(local_civil_time(now))));
    put_u32(clock.data() + 4, static_cast<std::uint32_t>(utc_offset_seconds()));
  }

  // The clock page as the recorder reads it now.
  ClockPage clock_now() const {
    ClockPage page = clock;
    if (!clock_running) return page;
    // Example: a clock written at 1000 and read 90 steady-clock seconds later shows 1090; the UTC
    // offset in bytes 4 to 7 does not change.
    const auto elapsed =
        std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - clock_set_at).count();
    put_u32(page.data(), get_u32(page.data()) + static_cast<std::uint32_t>(elapsed));  // 32 bits wrap, as the field does
    return page;
  }

  // Restarts the real-time count from the page just stored, so clock_now adds only the time that
  // has passed since this call.
  void set_clock(const ClockPage& page) {
    clock = page;
    clock_set_at = std::chrono::steady_clock::now();
  }

  // Answers one request; the caller holds `lock`.
  Outcome handle(std::uint8_t (&buffer)[kPassThroughBufferSize], std::uint32_t& bytes_returned) {
    // A request is counted and logged before any check, so malformed and pulled requests also show
    // up in requests() and commands().
    ++requests;
    Request request(buffer);
    bool well_formed = request.parse();
    const SimulatedCommand& command = record(request);
    // Example: pull_during_request(2) lets two requests through, decrementing to 0, and the third
    // is pulled. A pull beats every other fault and also happens to malformed areas.
    if (pull_countdown == 0) {
      pull_countdown = -1;
      return Outcome::kPulled;
    }
    if (pull_countdown > 0) --pull_countdown;
    if (!well_formed) return Outcome::kFailed;
    if (fail_count > 0) {
      --fail_count;
      return Outcome::kFailed;
    }
    // Injected faults apply only to well-formed requests that got past fail_next_requests.
    // kShortReply and kWrongBlock do not answer by themselves: they set a one-shot flag and the
    // command then runs normally.
    if (std::optional<Fault> fault = aimed_fault(command)) {
      switch (*fault) {
        case Fault::kFail:
          return Outcome::kFailed;
        case Fault::kPull:
          return Outcome::kPulled;
        case Fault::kCheckCondition:
          return check_condition(request);
        case Fault::kShortReply:
          ++short_count;
          short_bytes_once = true;
          break;
        case Fault::kWrongBlock:
          wrong_block_once = true;
          break;
      }
    }
    switch (request.cdb[0]) {
      case kOpInquiry:
        return inquiry(request, bytes_returned);
      case kOpModeSense6:
        return mode_sense(request, bytes_returned);
      case kOpModeSelect6:
        return mode_select(request, bytes_returned);
      default:
        return reject(request, kAscInvalidOpcode);
    }
  }

  // One-shot flags set by aimed faults. reply() clears the first one and a schedule read in
  // mode_sense clears the second.
  bool short_bytes_once = false;
  bool wrong_block_once = false;

  // Takes one use of the first fault aimed at this command.
  std::optional<Fault> aimed_fault(const SimulatedCommand& command) {
    // Only MODE SENSE counts as a read and MODE SELECT as a write; other opcodes never match a
    // fault.
    const bool write = command.opcode == kOpModeSelect6;
    if (!write && command.opcode != kOpModeSense6) return std::nullopt;
    for (auto it = faults.begin(); it != faults.end(); ++it) {
      if (it->write != write || it->page != command.page) continue;
      // A negative block matches any subpage. Once its count runs out the entry is erased; the
      // loop returns right away, so the erased iterator is never used again.
      if (it->block >= 0 && it->block != command.subpage) continue;
      const Fault fault = it->fault;
      if (--it->count <= 0) faults.erase(it);
      return fault;
    }
    return std::nullopt;
  }

  // The device refuses the command, yet the whole length counts as moved.
  Outcome check_condition(Request& request) {
    const bool write = request.cdb[0] == kOpModeSelect6;
    if (!write) std::memset(request.data(), 0, request.data_length);
    request.buffer[kScsiStatus] = kStatusCheckCondition;
    std::uint8_t sense[18] = {};
    sense[0] = 0x70;
    sense[2] = kSenseMediumError;
    sense[7] = 10;
    sense[12] = write ? kAscWriteError : kAscUnrecoveredReadError;
    std::size_t n = std::min(request.sense_length, sizeof sense);
    std::memcpy(request.buffer + request.sense_offset, sense, n);
    request.buffer[kSenseInfoLength] = static_cast<std::uint8_t>(n);
    put_u32(request.buffer + kDataTransferLength, static_cast<std::uint32_t>(request.data_length));
    return Outcome::kDone;
  }

  const SimulatedCommand& record(Request& request) {
    // page and subpage stay 0 for any command that names no page, such as INQUIRY.
    SimulatedCommand command{};
    command.opcode = request.cdb[0];
    if (command.opcode == kOpModeSense6) {
      command.page = request.cdb[2] & 0x3F;
      command.subpage = request.cdb[3];
    } else if (command.opcode == kOpModeSelect6 && request.data_length > 4) {
      // The page starts after the 4-byte header plus the block descriptor length in header byte 3.
      // With no descriptors the page code sits at byte 4, the page length at 5 and the block index
      // at 7, the second data byte that mode_select keys the schedule on.
      std::size_t page_at = 4 + request.data()[3];
      if (page_at < request.data_length) command.page = request.data()[page_at] & 0x3F;
      // A schedule packet names its block in its second byte.
      if (page_at + 3 < request.data_length) command.subpage = request.data()[page_at + 3];
    }
    std::memcpy(command.buffer.data(), request.buffer, kPassThroughBufferSize);
    // The log keeps at most kLogLimit entries and drops the oldest first. The reference returned
    // below points at the newest entry, which the next pop_front does not touch.
    if (log.size() >= SimulatedRecorder::kLogLimit) log.pop_front();
    log.push_back(command);
    return log.back();
  }

  Outcome reject(Request& request, std::uint8_t asc) {
    request.buffer[kScsiStatus] = kStatusCheckCondition;
    std::uint8_t sense[18] = {};
    sense[0] = 0x70;  // current error, fixed format
    sense[2] = kSenseIllegalRequest;
    sense[7] = 10;    // additional sense length
    sense[12] = asc;
    // Fixed-format sense is 18 bytes; only as many as the area's sense length allows are copied,
    // and byte 7 of the area reports how many were.
    std::size_t n = std::min(request.sense_length, sizeof sense);
    std::memcpy(request.buffer + request.sense_offset, sense, n);
    request.buffer[kSenseInfoLength] = static_cast<std::uint8_t>(n);
    // Nothing moved. The caller then reports failure, but the status byte and sense are left in
    // the area.
    put_u32(request.buffer + kDataTransferLength, 0);
    return Outcome::kFailed;
  }

  // Puts a data-in reply into the data area and reports how much came.
  Outcome reply(Request& request, const std::vector<std::uint8_t>& data,
                std::size_t allocation, std::uint32_t& bytes_returned) {
    if (request.direction != kDirectionIn) return reject(request, kAscInvalidFieldInCdb);
    // The reply is the shortest of what the device has, the CDB allocation length and the data
    // area. Example: a 36-byte INQUIRY with allocation 96 into a 255-byte area moves 36.
    std::size_t n = std::min({data.size(), allocation, request.data_length});
    if (short_count > 0) {
      --short_count;
      // A once-only aimed fault cuts to 8 bytes; otherwise the byte count given to
      // short_next_replies applies. Either way the once flag is spent here.
      n = std::min(n, short_bytes_once ? kShortReplyBytes : short_bytes);
      short_bytes_once = false;
    }
    std::memcpy(request.data(), data.data(), n);
    request.buffer[kScsiStatus] = kStatusGood;
    put_u32(request.buffer + kDataTransferLength, static_cast<std::uint32_t>(n));
    bytes_returned = static_cast<std::uint32_t>(request.data_offset + n);
    return Outcome::kDone;
  }

  Outcome inquiry(Request& request, std::uint32_t& bytes_returned) {
    // Byte 1 bit 0 (EVPD) asks for a vital product data page, which the recorder does not have.
    if (request.cdb[1] & 0x01) return reject(request, kAscInvalidFieldInCdb);  // no VPD pages
    std::vector<std::uint8_t> data(kInquiryLength, 0);
    data[0] = 0x00;  // direct-access block device
    data[1] = 0x80;  // removable medium
    data[2] = 0x02;  // version
    data[3] = 0x02;  // response data format
    // The additional length counts the bytes after byte 4: 36 - 5 = 31.
    data[4] = static_cast<std::uint8_t>(kInquiryLength - 5);
    std::copy(identity.begin(), identity.end(), data.begin() + kIdentityOffset);
    return reply(request, data, request.cdb[4], bytes_returned);
  }

  Outcome mode_sense(Request& request, std::uint32_t& bytes_returned) {
    std::uint8_t code = request.cdb[2] & 0x3F;
    std::uint8_t subpage = request.cdb[3];
    const PageSpec* spec = find_page(code);
    // Only the schedule page (0x28) has subpages; any other page asked for with a nonzero subpage
    // is refused.
    if (spec == nullptr || (code != 0x28 && subpage != 0))
      return reject(request, kAscInvalidFieldInCdb);
    std::vector<std::uint8_t> page(spec->length);
    switch (code) {
      case 0x27: std::copy(info.begin(), info.end(), page.begin()); break;
      case 0x24: {
        const ClockPage now = clock_now();
        std::copy(now.begin(), now.end(), page.begin());
        break;
      }
      case 0x25: std::copy(settings.begin(), settings.end(), page.begin()); break;
      default: {
        auto it = schedule.find(subpage);
        if (it == schedule.end()) {
          std::fill(page.begin(), page.end(), 0xFF);
        } else {
          std::copy(it->second.begin(), it->second.end(), page.begin());
          // The block names another index than the one asked for.
          if (wrong_block_once) page[1] = static_cast<std::uint8_t>(subpage + 1);
        }
        // A pending wrong-block fault is spent by any schedule read, even one for a block that
        // does not exist.
        wrong_block_once = false;
      }
    }
    std::size_t descriptors = block_descriptor ? kBlockDescriptorLength : 0;
    // The reply is a 4-byte mode header, an optional 8-byte block descriptor, a 2-byte page header
    // and the page. Mode data length leaves out its own byte. Example: the 12-byte clock page with
    // no descriptor gives 6 + 12 = 18 bytes and data[0] = 17.
    std::vector<std::uint8_t> data(4 + descriptors + 2);
    data[0] = static_cast<std::uint8_t>(data.size() - 1 + page.size());  // mode data length
    data[3] = static_cast<std::uint8_t>(descriptors);
    if (descriptors) data[4 + 6] = 0x02;  // block length 512 (bytes 5..7 of the descriptor)
    data[4 + descriptors] = code;
    data[5 + descriptors] = spec->length;
    data.insert(data.end(), page.begin(), page.end());
    return reply(request, data, request.cdb[4], bytes_returned);
  }

  Outcome mode_select(Request& request, std::uint32_t& bytes_returned) {
    if (request.direction != kDirectionOut) return reject(request, kAscInvalidFieldInCdb);
    // The CDB parameter list length limits how much of the data area is read.
    std::size_t length = std::min<std::size_t>(request.cdb[4], request.data_length);
    const std::uint8_t* list = request.data();
    if (length < 4) return reject(request, kAscInvalidFieldInList);
    std::size_t at = 4 + list[3];  // past the block descriptors
    // Both the page code byte and the page length byte must lie inside the list.
    if (at + 2 > length) return reject(request, kAscInvalidFieldInList);
    const PageSpec* spec = find_page(list[at] & 0x3F);
    std::size_t n = list[at + 1];
    if (spec == nullptr || !spec->writable || n != spec->length || at + 2 + n > length)
      return reject(request, kAscInvalidFieldInList);
    const std::uint8_t* data = list + at + 2;
    // A forgotten write is acknowledged like a stored one, so only reading the page back shows it
    // was dropped.
    if (forget && (forget_page < 0 || forget_page == spec->code)) {
      request.buffer[kScsiStatus] = kStatusGood;
      bytes_returned = static_cast<std::uint32_t>(request.data_offset);
      return Outcome::kDone;
    }
    switch (spec->code) {
      case 0x24: {
        ClockPage written;
        std::copy(data, data + n, written.begin());
        if (clock_skews_left > 0) {
          --clock_skews_left;
          // 32 bits wrap, as the field does.
          put_u32(written.data(), get_u32(written.data()) + static_cast<std::uint32_t>(clock_skew));
        }
        set_clock(written);
        break;
      }
      case 0x25: std::copy(data, data + n, settings.begin()); break;
      default: {
        Block block;
        std::copy(data, data + n, block.begin());
        schedule[block[1]] = block;  // the packet names its own block
      }
    }
    request.buffer[kScsiStatus] = kStatusGood;
    // A write returns no data, so the returned byte count ends where the data area begins.
    bytes_returned = static_cast<std::uint32_t>(request.data_offset);
    return Outcome::kDone;
  }
};

SimulatedRecorder::SimulatedRecorder(const std::string& model_name, const std::string& firmware)
    : state_(std::make_shared<State>()) {
  // No lock is needed here because no other holder of the new State exists yet.
  state_->info = build_info_page(model_name, firmware);
}

void SimulatedRecorder::set_model(const std::string& model_name, const std::string& firmware) {
  std::lock_guard<std::mutex> hold(state_->lock);
  state_->info = build_info_page(model_name, firmware);
}

void SimulatedRecorder::set_identity_bytes(const std::array<std::uint8_t, 28>& bytes) {
  std::lock_guard<std::mutex> hold(state_->lock);
  state_->identity = bytes;
}

void SimulatedRecorder::set_vendor(const std::string& word, std::uint8_t pad) {
  std::lock_guard<std::mutex> hold(state_->lock);
  // Fills the 8 vendor bytes: a longer word is cut and a shorter one is padded with pad. Example:
  // "ABC" with pad ' ' gives "ABC     ".
  for (std::size_t i = 0; i < 8; ++i)
    state_->identity[i] = i < word.size() ? static_cast<std::uint8_t>(word[i]) : pad;
}

std::array<std::uint8_t, 28> SimulatedRecorder::identity_bytes() const {
  std::lock_guard<std::mutex> hold(state_->lock);
  return state_->identity;
}

void SimulatedRecorder::set_card_present(bool present) {
  std::lock_guard<std::mutex> hold(state_->lock);
  state_->card = present;
}

bool SimulatedRecorder::card_present() const {
  std::lock_guard<std::mutex> hold(state_->lock);
  return state_->card;
}

void SimulatedRecorder::set_root(const std::string& folder) {
  std::string root = folder;
  while (root.size() > 1 && root.back() == '/') root.pop_back();
  std::lock_guard<std::mutex> hold(state_->lock);
  state_->root = root;
}

std::string SimulatedRecorder::root() const {
  std::lock_guard<std::mutex> hold(state_->lock);
  return state_->root;
}

void SimulatedRecorder::set_info_page(const InfoPage& page) {
  std::lock_guard<std::mutex> hold(state_->lock);
  state_->info = page;
}

SimulatedRecorder::InfoPage SimulatedRecorder::info_page() const {
  std::lock_guard<std::mutex> hold(state_->lock);
  return state_->info;
}

void SimulatedRecorder::set_clock_page(const ClockPage& page) {
  std::lock_guard<std::mutex> hold(state_->lock);
  state_->set_clock(page);
}

SimulatedRecorder::ClockPage SimulatedRecorder::clock_page() const {
  std::lock_guard<std::mutex> hold(state_->lock);
  return state_->clock_now();
}

void SimulatedRecorder::set_clock_running(bool running) {
  std::lock_guard<std::mutex> hold(state_->lock);
  if (running == state_->clock_running) return;
  // Stores the clock's current reading as the new base first, so stopping keeps the time it had
  // reached and starting again runs on from that point.
  state_->set_clock(state_->clock_now());
  state_->clock_running = running;
}

void SimulatedRecorder::set_settings(const Block& settings) {
  std::lock_guard<std::mutex> hold(state_->lock);
  state_->settings = settings;
}

SimulatedRecorder::Block SimulatedRecorder::settings() const {
  std::lock_guard<std::mutex> hold(state_->lock);
  return state_->settings;
}

void SimulatedRecorder::set_schedule_block(std::uint8_t index, const Block& block) {
  std::lock_guard<std::mutex> hold(state_->lock);
  state_->schedule[index] = block;
}

std::optional<SimulatedRecorder::Block> SimulatedRecorder::schedule_block(
    std::uint8_t index) const {
  std::lock_guard<std::mutex> hold(state_->lock);
  auto it = state_->schedule.find(index);
  if (it == state_->schedule.end()) return std::nullopt;
  return it->second;
}

void SimulatedRecorder::fail_next_requests(int count) {
  std::lock_guard<std::mutex> hold(state_->lock);
  // Negative counts are treated as 0, the same as in the setters that follow.
  state_->fail_count = std::max(count, 0);
}

void SimulatedRecorder::short_next_replies(int count, std::size_t bytes) {
  std::lock_guard<std::mutex> hold(state_->lock);
  state_->short_count = std::max(count, 0);
  state_->short_bytes = bytes;
}

void SimulatedRecorder::pull_during_request(int requests) {
  std::lock_guard<std::mutex> hold(state_->lock);
  state_->pull_countdown = std::max(requests, 0);
}

void SimulatedRecorder::set_request_delay_ms(int ms) {
  std::lock_guard<std::mutex> hold(state_->lock);
  state_->delay_ms = std::max(ms, 0);
}

void SimulatedRecorder::inject_fault(Fault fault, bool write, std::uint8_t page, int count,
                                     int block) {
  if (count <= 0) return;
  std::lock_guard<std::mutex> hold(state_->lock);
  // The page is masked to 6 bits to match the codes aimed_fault compares against.
  state_->faults.push_back({fault, write, static_cast<std::uint8_t>(page & 0x3F), block, count});
}

void SimulatedRecorder::forget_writes(bool forget, int page) {
  std::lock_guard<std::mutex> hold(state_->lock);
  state_->forget = forget;
  state_->forget_page = page < 0 ? -1 : (page & 0x3F);
}

void SimulatedRecorder::skew_next_clock_writes(std::int64_t seconds, int count) {
  std::lock_guard<std::mutex> hold(state_->lock);
  state_->clock_skew = seconds;
  state_->clock_skews_left = std::max(count, 0);
}

void SimulatedRecorder::set_block_descriptor(bool present) {
  std::lock_guard<std::mutex> hold(state_->lock);
  state_->block_descriptor = present;
}

int SimulatedRecorder::volume_opens() const {
  std::lock_guard<std::mutex> hold(state_->lock);
  return state_->opens;
}

int SimulatedRecorder::requests() const {
  std::lock_guard<std::mutex> hold(state_->lock);
  return state_->requests;
}

int SimulatedRecorder::geometry_requests() const {
  std::lock_guard<std::mutex> hold(state_->lock);
  return state_->geometry_requests;
}

std::vector<SimulatedCommand> SimulatedRecorder::commands() const {
  std::lock_guard<std::mutex> hold(state_->lock);
  return std::vector<SimulatedCommand>(state_->log.begin(), state_->log.end());
}

void SimulatedRecorder::clear_log() {
  std::lock_guard<std::mutex> hold(state_->lock);
  // Clears the counters together with the log. Fault settings and pages are not reset.
  state_->log.clear();
  state_->opens = 0;
  state_->requests = 0;
  state_->geometry_requests = 0;
}

// ---------------------------------------------------------------------------

struct SimulatedDrives::Impl {
  // One drive as plugged: a recorder or a plain drive. Handles keep it; once
  // gone (pulled, replaced) every handle to it fails.
  struct Drive {
    std::shared_ptr<SimulatedRecorder::State> recorder;  // null: plain drive
    DriveType type = DriveType::kRemovable;
    // Set when the drive is pulled, replaced or vanishes. Handles already open keep the Drive
    // alive but fail from then on.
    bool gone = false;
  };

  mutable std::mutex lock;  // taken before a recorder's own lock, never after
  std::map<char, std::shared_ptr<Drive>> drives;
  std::map<VolumeHandle, std::shared_ptr<Drive>> handles;
  // Handles come from this counter and are never reused, so a closed handle cannot come back to
  // life as someone else's.
  VolumeHandle next_handle = 1000;

  std::shared_ptr<Drive> at(char letter) const {
    auto it = drives.find(normal_letter(letter));
    return it == drives.end() ? nullptr : it->second;
  }

  std::shared_ptr<Drive> open_drive(VolumeHandle volume) const {
    auto it = handles.find(volume);
    if (it == handles.end() || it->second->gone) return nullptr;
    return it->second;
  }

  void put(char letter, std::shared_ptr<Drive> drive) {
    auto& slot = drives[normal_letter(letter)];
    // Plugging over a letter makes the drive that sat there gone, which fails every handle already
    // open on it.
    if (slot) slot->gone = true;
    slot = std::move(drive);
  }

  // The recorder went away by itself: every letter it sat in loses its drive.
  void vanish(const std::shared_ptr<SimulatedRecorder::State>& recorder) {
    // The same recorder can sit in more than one letter, so all of them are checked.
    for (auto it = drives.begin(); it != drives.end();) {
      if (it->second->recorder == recorder) {
        it->second->gone = true;
        it = drives.erase(it);
      } else {
        ++it;
      }
    }
  }
};

SimulatedDrives::SimulatedDrives() : impl_(std::make_unique<Impl>()) {}
SimulatedDrives::~SimulatedDrives() = default;

void SimulatedDrives::plug(char letter, const SimulatedRecorder& recorder) {
  auto drive = std::make_shared<Impl::Drive>();
  // The drive shares the recorder's State, so setting changes made later through the
  // SimulatedRecorder reach the plugged drive.
  drive->recorder = recorder.state_;
  std::lock_guard<std::mutex> hold(impl_->lock);
  impl_->put(letter, std::move(drive));
}

void SimulatedDrives::pull(char letter) {
  std::lock_guard<std::mutex> hold(impl_->lock);
  auto it = impl_->drives.find(normal_letter(letter));
  if (it == impl_->drives.end()) return;
  // Handles stay in the handle map until close_volume, so open_handles still counts them, but
  // every call on them fails.
  it->second->gone = true;
  impl_->drives.erase(it);
}

void SimulatedDrives::add_plain_drive(char letter, DriveType type) {
  auto drive = std::make_shared<Impl::Drive>();
  drive->type = type;
  std::lock_guard<std::mutex> hold(impl_->lock);
  impl_->put(letter, std::move(drive));
}

std::optional<SimulatedRecorder> SimulatedDrives::recorder(char letter) const {
  std::lock_guard<std::mutex> hold(impl_->lock);
  auto drive = impl_->at(letter);
  if (!drive || !drive->recorder) return std::nullopt;
  SimulatedRecorder recorder;
  // The returned handle shares this drive's State, so changes made through it reach the plugged
  // recorder.
  recorder.state_ = drive->recorder;
  return recorder;
}

DriveType SimulatedDrives::drive_type(char letter) {
  std::lock_guard<std::mutex> hold(impl_->lock);
  auto drive = impl_->at(letter);
  // A letter with nothing plugged reports kNoRootDir.
  return drive ? drive->type : DriveType::kNoRootDir;
}

VolumeHandle SimulatedDrives::open_volume(char letter) {
  std::lock_guard<std::mutex> hold(impl_->lock);
  auto drive = impl_->at(letter);
  if (!drive) return kInvalidVolume;
  if (drive->recorder) {
    std::lock_guard<std::mutex> hold_recorder(drive->recorder->lock);
    // Opens are counted on the recorder only; plain drives give out handles without counting.
    ++drive->recorder->opens;
  }
  VolumeHandle volume = impl_->next_handle++;
  impl_->handles[volume] = drive;
  return volume;
}

bool SimulatedDrives::pass_through(VolumeHandle volume,
                                   std::uint8_t (&buffer)[kPassThroughBufferSize],
                                   std::uint32_t& bytes_returned) {
  // A request call that fails moves nothing.
  auto failed = [&buffer] {
    // Zeroing the transfer length means a failed call never reports data as moved.
    put_u32(buffer + kDataTransferLength, 0);
    return false;
  };
  std::shared_ptr<Impl::Drive> drive;
  {
    std::lock_guard<std::mutex> hold(impl_->lock);
    drive = impl_->open_drive(volume);
  }
  if (!drive) return failed();

  if (!drive->recorder) {
    // A plain drive knows INQUIRY only, and is no recorder.
    Request request(buffer);
    // A plain drive answers INQUIRY only, as a data-in request, and fails every other command
    // without status or sense.
    if (!request.parse() || request.cdb[0] != kOpInquiry || request.direction != kDirectionIn)
      return failed();
    std::uint8_t data[kInquiryLength] = {};
    // Peripheral type 0x05 for a CD-ROM and 0x00 otherwise; the removable bit is clear only for
    // fixed drives. The identity is kPlainIdentity, so the drive is not taken for a recorder.
    data[0] = drive->type == DriveType::kCdRom ? 0x05 : 0x00;
    data[1] = drive->type == DriveType::kFixed ? 0x00 : 0x80;
    data[3] = 0x02;
    data[4] = kInquiryLength - 5;
    std::copy(kPlainIdentity.begin(), kPlainIdentity.end(), data + kIdentityOffset);
    std::size_t n = std::min<std::size_t>({sizeof data, request.cdb[4], request.data_length});
    std::memcpy(request.data(), data, n);
    put_u32(buffer + kDataTransferLength, static_cast<std::uint32_t>(n));
    bytes_returned = static_cast<std::uint32_t>(request.data_offset + n);
    return true;
  }

  int delay;
  {
    std::lock_guard<std::mutex> hold(drive->recorder->lock);
    delay = drive->recorder->delay_ms;
  }
  // The sleep takes no lock, so another thread can pull or replace the drive meanwhile; the gone
  // check below catches that.
  if (delay > 0) std::this_thread::sleep_for(std::chrono::milliseconds(delay));

  // The drives lock is held across handle() so that the drive cannot go between the gone check and
  // the answer, and so that vanish can run right after a pull.
  std::lock_guard<std::mutex> hold(impl_->lock);
  if (drive->gone) return failed();  // pulled while the request was under way
  SimulatedRecorder::State::Outcome outcome;
  {
    std::lock_guard<std::mutex> hold_recorder(drive->recorder->lock);
    outcome = drive->recorder->handle(buffer, bytes_returned);
  }
  if (outcome == SimulatedRecorder::State::Outcome::kPulled) impl_->vanish(drive->recorder);
  // A refused command also ends here: the call fails with zero bytes moved, but the status byte
  // and sense written by reject are left in the area.
  if (outcome != SimulatedRecorder::State::Outcome::kDone) return failed();
  return true;
}

bool SimulatedDrives::drive_geometry(VolumeHandle volume) {
  std::lock_guard<std::mutex> hold(impl_->lock);
  auto drive = impl_->open_drive(volume);
  if (!drive) return false;
  if (!drive->recorder) return true;  // plain drives always hold a medium
  std::lock_guard<std::mutex> hold_recorder(drive->recorder->lock);
  ++drive->recorder->geometry_requests;
  // A recorder reports a medium only while its card is present; each call is counted, even when it
  // returns false.
  return drive->recorder->card;
}

void SimulatedDrives::close_volume(VolumeHandle volume) {
  std::lock_guard<std::mutex> hold(impl_->lock);
  // Erasing an unknown handle does nothing, so closing a handle twice does no harm.
  impl_->handles.erase(volume);
}

bool SimulatedDrives::root_file_exists(char letter, const std::string& name) {
  // Only a single name directly under the root is allowed; ".", ".." and any name containing '/'
  // are refused, so the check cannot leave the root folder.
  if (name.empty() || name == "." || name == ".." || name.find('/') != std::string::npos)
    return false;
  std::string root = drive_root(letter);
  return !root.empty() && is_regular_file(root + "/" + name);
}

std::string SimulatedDrives::drive_root(char letter) {
  std::lock_guard<std::mutex> hold(impl_->lock);
  auto drive = impl_->at(letter);
  // Plain drives, recorders without a card and recorders with no root set all give an empty root,
  // which root_file_exists treats as absent.
  if (!drive || !drive->recorder) return std::string();
  std::lock_guard<std::mutex> hold_recorder(drive->recorder->lock);
  return drive->recorder->card ? drive->recorder->root : std::string();
}

int SimulatedDrives::open_handles() const {
  std::lock_guard<std::mutex> hold(impl_->lock);
  // Counts handles not yet closed, including ones whose drive has gone.
  return static_cast<int>(impl_->handles.size());
}

}  // namespace platform
