// A simulated recorder behind the kernel's SCSI stack: serves the command
// ring of a target_core_user device (its /dev/uioN, mapped) with the
// project's own simulated recorder, so the kernel's sd driver and SG_IO see
// the recorder's answers. INQUIRY, MODE SENSE(6) and MODE SELECT(6) go to the
// simulator as pass-through requests; what sd needs to attach a disk (TEST
// UNIT READY, READ CAPACITY, REQUEST SENSE, READ/WRITE of a small in-memory
// disk and a few no-ops) is answered here.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "platform/simulated_recorder.h"

struct tcmu_ring_segment;
struct tcmu_ring_reply;

namespace kernel_test {

class TcmuRecorder {
 public:
  TcmuRecorder(const platform::SimulatedRecorder& recorder, std::size_t disk_bytes);
  ~TcmuRecorder();  // stops
  TcmuRecorder(const TcmuRecorder&) = delete;
  TcmuRecorder& operator=(const TcmuRecorder&) = delete;

  // Opens the uio device (e.g. "/dev/uio0") and maps its ring of map_size
  // bytes. False with a reason on failure.
  bool open(const std::string& uio_device, std::size_t map_size, std::string& error);
  // Serves a ring already in memory instead (tests lay one out by hand);
  // serve() then answers what is queued, with no device to tell.
  bool attach(void* map, std::size_t map_size);
  // Answers every queued command; how many entries were taken, -1 for a ring
  // that cannot be read.
  long serve();
  // Serves the ring on a thread of its own until stop().
  bool start();
  void stop();

  // Commands completed so far, and how many went to the simulator.
  int commands() const { return commands_.load(); }
  int simulator_commands() const { return simulator_commands_.load(); }

 private:
  struct Reply;
  void run();
  static void answer(void* context, const unsigned char* cdb, const tcmu_ring_segment* segments,
                     std::size_t count, tcmu_ring_reply* reply);
  void execute(const std::uint8_t* cdb, std::size_t cdb_length,
               std::vector<std::uint8_t>& data_out, std::size_t transfer, Reply& reply);
  void through_simulator(const std::uint8_t* cdb, std::size_t cdb_length, bool data_in,
                         const std::vector<std::uint8_t>& data_out, std::size_t transfer,
                         Reply& reply);
  void disk_transfer(std::uint64_t lba, std::uint32_t blocks, bool write,
                     const std::vector<std::uint8_t>& data_out, std::size_t transfer,
                     Reply& reply);

  platform::SimulatedRecorder recorder_;
  platform::SimulatedDrives drives_;
  platform::VolumeHandle volume_ = platform::kInvalidVolume;
  std::vector<std::uint8_t> disk_;
  int fd_ = -1;
  void* map_ = nullptr;
  bool owns_map_ = false;
  std::size_t map_size_ = 0;
  int wake_[2] = {-1, -1};
  std::thread thread_;
  std::atomic<bool> stopping_{false};
  std::atomic<int> commands_{0};
  std::atomic<int> simulator_commands_{0};
};

// Reads the size of map 0 of a uio device from sysfs ("/sys/class/uio/uio0").
std::size_t uio_map_size(const std::string& sysfs_folder);

}  // namespace kernel_test
