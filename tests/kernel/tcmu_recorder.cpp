/*
 * Answers SCSI commands from a target_core_user command ring on behalf of a simulated recorder.
 * open() maps a uio device's ring, or attach() takes a ring already in memory. start() runs run()
 * on its own thread, which waits on the device descriptor and a wake pipe and calls serve(), which
 * hands queued entries to tcmu_ring_serve with the static answer() callback. answer() gathers
 * data-out segments and calls execute(), which picks by opcode between the in-memory disk
 * (disk_transfer), fixed replies, and pass-through requests to the simulator (through_simulator).
 * answer() then scatters data-in back into the segments and fills the ring reply.
 */
#include "tests/kernel/tcmu_recorder.h"

#include "tests/kernel/tcmu_ring.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>

namespace kernel_test {
namespace {

constexpr char kLetter = 'E';  // the simulator's own letter; the kernel names the disk
// Block size of the in-memory disk; the disk is sized in whole blocks and READ CAPACITY reports
// this length.
constexpr std::uint32_t kBlockSize = 512;

// SCSI status bytes, then the sense keys and additional sense codes used in the fixed-format sense
// that Reply::check and REQUEST SENSE build.
constexpr std::uint8_t kStatusGood = 0x00;
constexpr std::uint8_t kStatusCheckCondition = 0x02;
constexpr std::uint8_t kSenseNotReady = 0x02;
constexpr std::uint8_t kSenseHardwareError = 0x04;
constexpr std::uint8_t kSenseIllegalRequest = 0x05;
constexpr std::uint8_t kAscInvalidOpcode = 0x20;
constexpr std::uint8_t kAscLbaOutOfRange = 0x21;
constexpr std::uint8_t kAscInvalidFieldInCdb = 0x24;
constexpr std::uint8_t kAscMediumNotPresent = 0x3A;
constexpr std::uint8_t kAscInternalTargetFailure = 0x44;

// SCSI operation codes that execute() dispatches on; the READ CAPACITY(16) service action is
// matched against the low five bits of CDB byte 1 under opcode 0x9E.
constexpr std::uint8_t kOpTestUnitReady = 0x00;
constexpr std::uint8_t kOpRequestSense = 0x03;
constexpr std::uint8_t kOpRead6 = 0x08;
constexpr std::uint8_t kOpWrite6 = 0x0A;
constexpr std::uint8_t kOpInquiry = 0x12;
constexpr std::uint8_t kOpModeSelect6 = 0x15;
constexpr std::uint8_t kOpModeSense6 = 0x1A;
constexpr std::uint8_t kOpStartStopUnit = 0x1B;
constexpr std::uint8_t kOpPreventAllow = 0x1E;
constexpr std::uint8_t kOpReadCapacity10 = 0x25;
constexpr std::uint8_t kOpRead10 = 0x28;
constexpr std::uint8_t kOpWrite10 = 0x2A;
constexpr std::uint8_t kOpVerify10 = 0x2F;
constexpr std::uint8_t kOpSynchronizeCache10 = 0x35;
constexpr std::uint8_t kOpServiceActionIn16 = 0x9E;
constexpr std::uint8_t kServiceReadCapacity16 = 0x10;

// The simulator's request area (the layout the recorder code sends).
constexpr std::size_t kAreaLength = 0;
// Byte offsets of fields in the request area handed to drives_.pass_through; the CDB slot at 28
// runs up to the header end at 44, sense follows at 44 for kAreaSense bytes, and data starts after
// the sense.
constexpr std::size_t kAreaStatus = 2;
constexpr std::size_t kAreaCdbLength = 6;
constexpr std::size_t kAreaSenseLength = 7;
constexpr std::size_t kAreaDirection = 8;
constexpr std::size_t kAreaTransfer = 12;
constexpr std::size_t kAreaTimeout = 16;
constexpr std::size_t kAreaDataOffset = 20;
constexpr std::size_t kAreaSenseOffset = 24;
constexpr std::size_t kAreaCdb = 28;
constexpr std::size_t kAreaHeader = 44;
constexpr std::size_t kAreaSense = 18;
constexpr std::size_t kAreaData = kAreaHeader + kAreaSense;
// Data capacity left in the pass-through buffer after the data offset; through_simulator caps
// every transfer to it.
constexpr std::size_t kAreaMaxData = platform::kPassThroughBufferSize - kAreaData;

// Little-endian accessors serve the request area's fields; the big-endian ones below serve CDB and
// capacity fields.
std::uint32_t get_le32(const std::uint8_t* p) {
  return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
         static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

void put_le32(std::uint8_t* p, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}

// Accumulates most significant byte first, so bytes {0x00,0x00,0x08,0x00} with bytes=4 give 2048;
// bytes must not exceed 8.
std::uint64_t get_be(const std::uint8_t* p, int bytes) {
  std::uint64_t v = 0;
  for (int i = 0; i < bytes; ++i) v = v << 8 | p[i];
  return v;
}

// Writes from the last byte backwards, shifting v right by 8 each step, so put_be(p, 2047, 4)
// gives 00 00 07 FF.
void put_be(std::uint8_t* p, std::uint64_t v, int bytes) {
  for (int i = bytes - 1; i >= 0; --i, v >>= 8) p[i] = static_cast<std::uint8_t>(v);
}

// Length of a command block by its opcode's group code.
std::size_t command_length(std::uint8_t opcode) {
  // The group code is the opcode's top three bits: 0x00–0x1F give 6, 0x80–0x9F (such as 0x9E) give
  // 16, 0xA0–0xBF give 12, and all other groups (such as 0x25–0x35) give 10.
  switch (opcode >> 5) {
    case 0: return 6;
    case 4: return 16;
    case 5: return 12;
    default: return 10;
  }
}

// Opcodes whose data go from the initiator to the target.
bool moves_data_out(std::uint8_t opcode) {
  // Only for these opcodes does answer() copy the segments into data_out; every other command is
  // treated as data-in or no data.
  return opcode == kOpModeSelect6 || opcode == kOpWrite6 || opcode == kOpWrite10;
}

}  // namespace

// What execute() produces for one command, before answer() copies it into the ring's reply.
struct TcmuRecorder::Reply {
  std::uint8_t status = kStatusGood;
  std::vector<std::uint8_t> sense;
  std::vector<std::uint8_t> data;  // data-in, at most the transfer length

  // Builds 18 bytes of fixed-format sense: byte 2 carries the key, byte 7 says 10 more bytes
  // follow, byte 12 carries the ASC; data is left as it is.
  void check(std::uint8_t key, std::uint8_t asc) {
    status = kStatusCheckCondition;
    sense.assign(18, 0);
    sense[0] = 0x70;  // current error, fixed format
    sense[2] = key;
    sense[7] = 10;
    sense[12] = asc;
  }
};

// Reads the first whitespace-separated token of the sysfs size file; strtoull with base 0 accepts
// a "0x" prefix, so "0x1000" gives 4096, and a missing or empty file gives 0.
std::size_t uio_map_size(const std::string& sysfs_folder) {
  std::ifstream in(sysfs_folder + "/maps/map0/size");
  std::string text;
  in >> text;
  return text.empty() ? 0 : static_cast<std::size_t>(std::strtoull(text.c_str(), nullptr, 0));
}

// The disk is rounded down to whole blocks: 1000 bytes give one 512-byte block. The recorder
// member is plugged under kLetter and its volume kept open for through_simulator.
TcmuRecorder::TcmuRecorder(const platform::SimulatedRecorder& recorder, std::size_t disk_bytes)
    : recorder_(recorder), disk_(disk_bytes / kBlockSize * kBlockSize, 0) {
  drives_.plug(kLetter, recorder_);
  volume_ = drives_.open_volume(kLetter);
}

// Stopping first keeps the serving thread from touching the map or descriptor while they are
// released; only a map made by open() is unmapped, since an attached one belongs to the caller.
TcmuRecorder::~TcmuRecorder() {
  stop();
  if (owns_map_) ::munmap(map_, map_size_);
  if (fd_ >= 0) ::close(fd_);
  drives_.close_volume(volume_);
}

// On failure the descriptor, and the map if made, stay recorded so the destructor still releases
// them.
bool TcmuRecorder::open(const std::string& uio_device, std::size_t map_size, std::string& error) {
  fd_ = ::open(uio_device.c_str(), O_RDWR | O_CLOEXEC);
  if (fd_ < 0) {
    error = uio_device + ": " + std::strerror(errno);
    return false;
  }
  void* map = ::mmap(nullptr, map_size, PROT_READ | PROT_WRITE, MAP_SHARED, fd_, 0);
  if (map == MAP_FAILED) {
    error = "mmap of " + uio_device + ": " + std::strerror(errno);
    return false;
  }
  map_ = map;
  map_size_ = map_size;
  owns_map_ = true;
  // The map is recorded before the check, so a ring that fails it is still unmapped later and a
  // following attach() is refused.
  if (tcmu_ring_check(map_, map_size_) != 0) {
    error = "no command ring of a known version in " + uio_device;
    return false;
  }
  return true;
}

// Refuses a second map; owns_map_ stays false so the caller keeps ownership, and fd_ stays -1 so
// start() refuses and serve() sends no kick.
bool TcmuRecorder::attach(void* map, std::size_t map_size) {
  if (map_ != nullptr || tcmu_ring_check(map, map_size) != 0) return false;
  map_ = map;
  map_size_ = map_size;
  return true;
}

// Needs both an open device and a map, and refuses while a thread already runs; the wake pipe
// lives from here until stop().
bool TcmuRecorder::start() {
  if (fd_ < 0 || map_ == nullptr || thread_.joinable()) return false;
  if (::pipe2(wake_, O_CLOEXEC) != 0) return false;
  stopping_ = false;
  thread_ = std::thread([this] { run(); });
  return true;
}

// The byte on the wake pipe ends a poll that waits without timeout; the join comes before closing
// the pipe so run() never polls closed descriptors.
void TcmuRecorder::stop() {
  if (!thread_.joinable()) return;
  stopping_ = true;
  const char byte = 0;
  (void)!::write(wake_[1], &byte, 1);
  thread_.join();
  ::close(wake_[0]);
  ::close(wake_[1]);
  wake_[0] = wake_[1] = -1;
}

// Returns, ending the thread, on a ring error, a poll failure other than EINTR, a failed event
// read, or any event on the wake pipe.
void TcmuRecorder::run() {
  // Commands queued before the thread started are served at once.
  if (serve() < 0) return;
  while (!stopping_) {
    // Waits for the kernel's interrupt on the uio descriptor and for stop()'s byte on the pipe's
    // read end.
    pollfd fds[2] = {{fd_, POLLIN, 0}, {wake_[0], POLLIN, 0}};
    if (::poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      return;
    }
    if (fds[1].revents != 0) return;
    if (fds[0].revents & POLLIN) {
      std::uint32_t events;
      // Reading the four-byte event count acknowledges the interrupt; its value is not used.
      if (::read(fd_, &events, sizeof events) != sizeof events && errno != EINTR) return;
    }
    // Each pass drains everything queued, so several kernel notifications may be answered by one
    // call.
    if (serve() < 0) return;
  }
}

// A result of -1 is logged; the kernel is told only when entries were taken and a device is open.
long TcmuRecorder::serve() {
  const long taken = tcmu_ring_serve(map_, map_size_, &TcmuRecorder::answer, this);
  if (taken < 0) std::fprintf(stderr, "tcmu recorder: the command ring cannot be read\n");
  if (taken > 0 && fd_ >= 0) {
    // Tells the kernel the tail moved.
    const std::uint32_t kick = 0;
    (void)!::write(fd_, &kick, sizeof kick);
  }
  return taken;
}

// Static trampoline for the C ring walker: context is the TcmuRecorder, and transfer is the sum of
// all segment lengths.
void TcmuRecorder::answer(void* context, const unsigned char* cdb,
                          const tcmu_ring_segment* segments, std::size_t count,
                          tcmu_ring_reply* ring_reply) {
  auto* self = static_cast<TcmuRecorder*>(context);
  std::size_t transfer = 0;
  for (std::size_t i = 0; i < count; ++i) transfer += segments[i].length;
  std::vector<std::uint8_t> data_out;
  const bool out = moves_data_out(cdb[0]);
  if (out) {
    data_out.reserve(transfer);
    for (std::size_t i = 0; i < count; ++i)
      data_out.insert(data_out.end(), segments[i].data, segments[i].data + segments[i].length);
  }

  Reply reply;
  // The CDB length comes from the opcode's group, not from the ring entry.
  self->execute(cdb, command_length(cdb[0]), data_out, transfer, reply);

  // Scatters reply data over the segments in order until it runs out; with segments of 512 and 512
  // and 600 bytes of data, the first gets 512, the second 88, and its other bytes stay untouched.
  std::size_t at = 0;
  for (std::size_t i = 0; i < count && at < reply.data.size(); ++i) {
    const std::size_t n = std::min(segments[i].length, reply.data.size() - at);
    std::memcpy(segments[i].data, reply.data.data() + at, n);
    at += n;
  }
  ring_reply->status = reply.status;
  // Sense longer than the ring reply's 18-byte buffer is truncated.
  ring_reply->sense_length = std::min(reply.sense.size(), sizeof ring_reply->sense);
  if (ring_reply->sense_length > 0)
    std::memcpy(ring_reply->sense, reply.sense.data(), ring_reply->sense_length);
  // A short read is reported only for a good data-in reply; REQUEST SENSE giving 18 bytes over a
  // 96-byte transfer reports 18. The ring walker passes it on only if the mailbox allows.
  if (!out && reply.status == kStatusGood && reply.data.size() < transfer) {
    ring_reply->short_read = 1;
    ring_reply->read_length = static_cast<std::uint32_t>(reply.data.size());
  }
  // Counts every answered command, including those ending in CHECK CONDITION.
  ++self->commands_;
}

void TcmuRecorder::execute(const std::uint8_t* cdb, std::size_t cdb_length,
                           std::vector<std::uint8_t>& data_out, std::size_t transfer,
                           Reply& reply) {
  // Card presence is read once here; disk_transfer reads it again itself.
  const bool card = recorder_.card_present();
  const std::uint64_t blocks = disk_.size() / kBlockSize;
  switch (cdb[0]) {
    case kOpInquiry:
    case kOpModeSense6:
    case kOpModeSelect6:
      // INQUIRY and MODE SENSE move data in, MODE SELECT moves data out.
      through_simulator(cdb, cdb_length, cdb[0] != kOpModeSelect6, data_out, transfer, reply);
      return;
    case kOpTestUnitReady:
      if (!card) reply.check(kSenseNotReady, kAscMediumNotPresent);
      return;
    // Sense is built fresh each time rather than from the last error: NO SENSE with a card, NOT
    // READY with medium absent without one; cut to the allocation length in byte 4 and to the
    // transfer.
    case kOpRequestSense: {
      std::vector<std::uint8_t> sense(18, 0);
      sense[0] = 0x70;
      sense[7] = 10;
      if (!card) {
        sense[2] = kSenseNotReady;
        sense[12] = kAscMediumNotPresent;
      }
      sense.resize(std::min<std::size_t>({sense.size(), cdb[4], transfer}));
      reply.data = sense;
      return;
    }
    // Answered GOOD with no data and without looking at the card.
    case kOpStartStopUnit:
    case kOpPreventAllow:
    case kOpSynchronizeCache10:
    case kOpVerify10:
      return;
    // Reports the last LBA and the block length big-endian; a 1 MiB disk has 2048 blocks, so the
    // last LBA is 2047.
    case kOpReadCapacity10: {
      if (!card) return reply.check(kSenseNotReady, kAscMediumNotPresent);
      std::vector<std::uint8_t> data(8, 0);
      put_be(data.data(), blocks - 1, 4);
      put_be(data.data() + 4, kBlockSize, 4);
      data.resize(std::min(data.size(), transfer));
      reply.data = data;
      return;
    }
    case kOpServiceActionIn16: {
      // The service action is checked before the card, so a wrong one gives ILLEGAL REQUEST even
      // without a card.
      if ((cdb[1] & 0x1F) != kServiceReadCapacity16)
        return reply.check(kSenseIllegalRequest, kAscInvalidFieldInCdb);
      if (!card) return reply.check(kSenseNotReady, kAscMediumNotPresent);
      std::vector<std::uint8_t> data(32, 0);
      put_be(data.data(), blocks - 1, 8);
      put_be(data.data() + 8, kBlockSize, 4);
      // The 32-byte reply is cut to the allocation length in bytes 10–13 and to the transfer.
      data.resize(std::min<std::size_t>({data.size(), get_be(cdb + 10, 4), transfer}));
      reply.data = data;
      return;
    }
    case kOpRead6:
    case kOpWrite6: {
      // 21-bit LBA from bytes 1–3; a transfer length of 0 means 256 blocks.
      const std::uint64_t lba = get_be(cdb + 1, 3) & 0x1FFFFF;
      const std::uint32_t count = cdb[4] == 0 ? 256 : cdb[4];
      return disk_transfer(lba, count, cdb[0] == kOpWrite6, data_out, transfer, reply);
    }
    case kOpRead10:
    case kOpWrite10:
      // 32-bit LBA from bytes 2–5 and 16-bit block count from bytes 7–8; a count of 0 moves
      // nothing.
      return disk_transfer(get_be(cdb + 2, 4), static_cast<std::uint32_t>(get_be(cdb + 7, 2)),
                           cdb[0] == kOpWrite10, data_out, transfer, reply);
    default:
      // Every other opcode is refused as ILLEGAL REQUEST with an invalid opcode.
      reply.check(kSenseIllegalRequest, kAscInvalidOpcode);
  }
}

void TcmuRecorder::disk_transfer(std::uint64_t lba, std::uint32_t blocks, bool write,
                                 const std::vector<std::uint8_t>& data_out, std::size_t transfer,
                                 Reply& reply) {
  if (!recorder_.card_present()) return reply.check(kSenseNotReady, kAscMediumNotPresent);
  const std::uint64_t total = disk_.size() / kBlockSize;
  // Comparing blocks with total - lba avoids overflowing lba + blocks; with 2048 blocks, LBA 2040
  // and 16 blocks fail since 16 > 8, while LBA 2048 with 0 blocks passes.
  if (lba > total || blocks > total - lba) return reply.check(kSenseIllegalRequest, kAscLbaOutOfRange);
  // Bytes moved are capped by the segments' total: 2 blocks over a 512-byte transfer move 512.
  const std::size_t bytes = std::min<std::size_t>(static_cast<std::size_t>(blocks) * kBlockSize, transfer);
  std::uint8_t* at = disk_.data() + lba * kBlockSize;
  // A write copies no more than both the range and the data given; otherwise the range is returned
  // as read data.
  if (write && !data_out.empty())
    std::memcpy(at, data_out.data(), std::min(bytes, data_out.size()));
  else
    reply.data.assign(at, at + bytes);
}

void TcmuRecorder::through_simulator(const std::uint8_t* cdb, std::size_t cdb_length,
                                     bool data_in, const std::vector<std::uint8_t>& data_out,
                                     std::size_t transfer, Reply& reply) {
  ++simulator_commands_;
  // The recorder's request area holds at most 66 data bytes; every request
  // of the recorder code fits, and the kernel's own longer ones are cut.
  const std::size_t length = std::min(transfer, kAreaMaxData);
  // Zeroing the area leaves every field not set below at 0.
  std::uint8_t area[platform::kPassThroughBufferSize] = {};
  area[kAreaLength] = kAreaHeader;
  area[kAreaCdbLength] = static_cast<std::uint8_t>(cdb_length);
  area[kAreaSenseLength] = kAreaSense;
  // Direction 2 when nothing moves, 1 for data-in, 0 for data-out.
  area[kAreaDirection] = length == 0 ? 2 : (data_in ? 1 : 0);
  put_le32(area + kAreaTransfer, static_cast<std::uint32_t>(length));
  put_le32(area + kAreaTimeout, 30);
  // Data and sense offsets point inside the same area, right after the header.
  put_le32(area + kAreaDataOffset, kAreaData);
  put_le32(area + kAreaSenseOffset, kAreaHeader);
  std::memcpy(area + kAreaCdb, cdb, cdb_length);
  if (!data_in && !data_out.empty())
    std::memcpy(area + kAreaData, data_out.data(), std::min(length, data_out.size()));

  std::uint32_t returned = 0;
  const bool carried = drives_.pass_through(volume_, area, returned);
  // Only a failed call that left GOOD status becomes a HARDWARE ERROR; a failed call with another
  // status falls through and reports the device's status and sense.
  if (!carried && area[kAreaStatus] == kStatusGood) {
    // The simulator's request call failed without an answer of the device.
    return reply.check(kSenseHardwareError, kAscInternalTargetFailure);
  }
  reply.status = area[kAreaStatus];
  if (reply.status != kStatusGood) {
    // The sense length comes from the area but is capped at the buffer's 18 bytes.
    const std::size_t n = std::min<std::size_t>(area[kAreaSenseLength], kAreaSense);
    reply.sense.assign(area + kAreaHeader, area + kAreaHeader + n);
  }
  if (data_in) {
    // The transfer field read back counts the bytes moved, capped by the requested length so the
    // copy stays within the area.
    const std::size_t moved = std::min<std::size_t>(get_le32(area + kAreaTransfer), length);
    reply.data.assign(area + kAreaData, area + kAreaData + moved);
  }
}

}  // namespace kernel_test
