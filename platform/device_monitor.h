// Tells when devices come and go, the way the system told the original
// program: an arrival makes the recorder module scan the drives, a removal
// makes it recheck the ones it knows. Any block device counts; telling which
// one is the recorder is the scan's business.
//
// On Linux the monitor listens to the kernel's device events (a netlink
// uevent socket, no udev library) for block devices being added or removed.
// When that socket cannot be opened it lists /sys/block once a second and
// reports names that appeared or went. The simulated recorder raises the same
// notifications through notify_arrival() and notify_removal().
//
// Callbacks run on the monitor's own thread, one at a time, in the order the
// events came; the GUI side hands them over to its own thread. They must not
// block for long and must not call stop() or destroy the monitor.
#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace platform {

// What one kernel device event means to the monitor.
enum class DeviceEvent { kNone, kArrival, kRemoval };

// Reads one kernel uevent datagram ("add@/devices/...\0ACTION=add\0
// SUBSYSTEM=block\0..."): an arrival for a block device added, a removal for
// one removed, nothing for anything else (udev's own rebroadcasts included).
DeviceEvent parse_uevent(const char* data, std::size_t size);

// The names listed in a folder (the block devices under /sys/block). False
// when the folder cannot be read.
bool list_block_devices(const std::string& folder, std::set<std::string>& names);

class DeviceMonitor {
 public:
  using Callback = std::function<void()>;
  // Called on the monitor's thread when a watched descriptor can be read.
  using FdHandler = std::function<void(int fd)>;

  enum class Source {
    kNone,     // not running, or running on notify_* and watched descriptors only
    kUevent,   // kernel device events
    kPolling,  // listing the sysfs block folder
  };

  struct Options {
    // Listen to the system at all. Off for a simulated setup, where only
    // notify_* and watched descriptors raise events.
    bool watch_system = true;
    // Try the kernel's device events before falling back to polling.
    bool use_uevent = true;
    // The folder the polling fallback lists (tests use a fake tree).
    std::string sysfs_block = "/sys/block";
    std::chrono::milliseconds poll_interval{1000};
  };

  DeviceMonitor(Callback on_arrival, Callback on_removal);
  DeviceMonitor(Callback on_arrival, Callback on_removal, Options options);
  ~DeviceMonitor();  // stops
  DeviceMonitor(const DeviceMonitor&) = delete;
  DeviceMonitor& operator=(const DeviceMonitor&) = delete;

  // Starts the thread. False if it is already running or cannot start.
  bool start();
  // Ends the thread and waits for it; prompt, as the thread only ever waits
  // in poll() on a descriptor that stop() wakes. Safe to call twice.
  void stop();
  bool running() const { return running_.load(); }
  // Where system events come from while running.
  Source source() const { return source_.load(); }

  // Raise the callbacks on the monitor's thread (from any thread, also from
  // inside a callback). Kept until the monitor runs.
  void notify_arrival();
  void notify_removal();

  // Also wait on a descriptor; the handler is called on the monitor's thread
  // whenever it can be read, and must read it (or it is called again at
  // once). The monitor keeps the handler until it is destroyed but never
  // closes the descriptor. Only before start().
  bool watch_fd(int fd, FdHandler handler);

 private:
  struct Watch {
    int fd;
    FdHandler handler;
  };

  void run();
  void close_wake();
  void post(DeviceEvent event);
  void deliver_pending();
  void poll_sysfs();
  void read_uevents();
  static int open_uevent_socket();

  Callback on_arrival_;
  Callback on_removal_;
  Options options_;
  std::vector<Watch> watches_;

  std::mutex lock_;                  // guards pending_ and wake_
  std::deque<DeviceEvent> pending_;  // from notify_*
  int wake_[2] = {-1, -1};           // self-pipe: stop and notify_* wake the thread
  int uevent_ = -1;
  std::set<std::string> known_devices_;  // polling: names seen at the last look
  std::atomic<bool> running_{false};
  std::atomic<bool> stopping_{false};
  std::atomic<Source> source_{Source::kNone};
  std::thread thread_;
};

}  // namespace platform
