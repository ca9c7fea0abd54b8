// Tells when devices come and go, the way the system told the original
// program: an arrival makes the recorder module scan the drives, a removal
// makes it recheck the ones it knows. Any block device counts; telling which
// one is the recorder is the scan's business.
//
// On Linux the monitor takes udev's events for block devices where udev
// runs: they come once udev has given the device node its owner and mode,
// so a user of the disk group can open it. Where no udev runs (a container,
// a bare system) it listens to the kernel's own events (a netlink uevent
// socket), and tries a new device node that cannot be opened yet again for
// a while, raising one more arrival once it opens. When that socket cannot
// be opened either it lists /sys/block once a second and reports names that
// appeared or went, with the same retry.
//
// It also follows the mount table: a drive is often mounted only after it
// came, so a change of /proc/self/mounts is reported as a removal too, and
// the recorder module looks at the drives it knows again (one mounted since
// gets its root, and its kind is decided again).
//
// The simulated recorder raises the same notifications through
// notify_arrival() and notify_removal().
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
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace platform {

// What one device event means to the monitor.
enum class DeviceEvent { kNone, kArrival, kRemoval, kMountsChanged };

// Reads one kernel uevent datagram ("add@/devices/...\0ACTION=add\0
// SUBSYSTEM=block\0..."): an arrival for a block device added, a removal for
// one removed, nothing for anything else (udev's own rebroadcasts included).
// For an arrival or removal, *device_name (when given) is the device's node
// name under /dev (DEVNAME), or empty when the event names none that is a
// plain file name.
DeviceEvent parse_uevent(const char* data, std::size_t size, std::string* device_name = nullptr);

// Something the monitor waits on for system events: udev's monitor, the
// mount table, or a test's fake.
class EventSource {
 public:
  virtual ~EventSource() = default;
  virtual int fd() const = 0;
  // The poll() events to wait for.
  virtual short events() const = 0;
  // What poll() reported ready means; reads what is there without blocking.
  virtual std::vector<DeviceEvent> take(short revents) = 0;
};

// udev's events for block devices added or removed, through libudev's
// monitor; null when udev does not run (no `running_marker`, udev's control
// socket) or the monitor cannot be had.
std::unique_ptr<EventSource> open_udev_events(const std::string& running_marker = "/run/udev/control");

// Changes of a mount table such as /proc/self/mounts (which signals them
// with POLLPRI); null when it cannot be opened.
std::unique_ptr<EventSource> open_mount_changes(const std::string& table = "/proc/self/mounts");

// Whether the device node opens as the recorder code opens it (read and
// write, read-only for a write-protected medium): 0, or the errno.
int probe_device_node(const std::string& path);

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
    kUdev,     // udev's device events
    kUevent,   // kernel device events
    kPolling,  // listing the sysfs block folder
  };
  using SourceFactory = std::function<std::unique_ptr<EventSource>()>;

  struct Options {
    // Listen to the system at all. Off for a simulated setup, where only
    // notify_* and watched descriptors raise events.
    bool watch_system = true;
    // udev's events, where udev runs: default open_udev_events(); a factory
    // that gives null (or none) goes on to the kernel's events.
    SourceFactory udev_events = [] { return open_udev_events(); };
    // Try the kernel's device events before falling back to polling.
    bool use_uevent = true;
    // The folder the polling fallback lists (tests use a fake tree).
    std::string sysfs_block = "/sys/block";
    std::chrono::milliseconds poll_interval{1000};
    // Without udev: a new device whose node cannot be opened yet (EACCES,
    // EPERM, ENOENT) is tried this often, this many times, and an arrival is
    // raised once it opens. Nodes are looked for in `device_folder`.
    std::string device_folder = "/dev";
    std::chrono::milliseconds open_retry_interval{100};
    int open_retries = 100;
    std::function<int(const std::string& path)> probe_node = probe_device_node;
    // The mount table followed; a factory that gives null (or none) follows
    // none.
    SourceFactory mount_changes = [] { return open_mount_changes(); };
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
  // Whether the mount table is followed while running.
  bool follows_mounts() const { return follows_mounts_.load(); }
  // New device nodes still tried again (kernel events and polling).
  std::size_t nodes_waiting() const;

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

  using Clock = std::chrono::steady_clock;

  void run();
  void close_wake();
  void post(DeviceEvent event);
  void deliver_pending();
  void poll_sysfs();
  void read_uevents();
  void raise(DeviceEvent event);
  // Tries a newly arrived device's node; one that cannot be opened yet is
  // tried again later.
  void probe_new(const std::string& name);
  void forget_node(const std::string& name);
  // Tries the waiting nodes that are due; an arrival when one opened.
  void retry_nodes();
  // When the next waiting node is due; Clock::time_point::max() when none.
  Clock::time_point next_retry() const;
  static int open_uevent_socket();

  struct WaitingNode {
    int tries_left;
    Clock::time_point due;
  };

  Callback on_arrival_;
  Callback on_removal_;
  Options options_;
  std::vector<Watch> watches_;

  std::mutex lock_;                  // guards pending_ and wake_
  std::deque<DeviceEvent> pending_;  // from notify_*
  int wake_[2] = {-1, -1};           // self-pipe: stop and notify_* wake the thread
  int uevent_ = -1;
  std::unique_ptr<EventSource> udev_;
  std::unique_ptr<EventSource> mounts_;
  std::set<std::string> known_devices_;  // polling: names seen at the last look
  mutable std::mutex waiting_lock_;       // guards waiting_
  std::map<std::string, WaitingNode> waiting_;  // node name -> when to try again
  std::atomic<bool> follows_mounts_{false};
  std::atomic<bool> running_{false};
  std::atomic<bool> stopping_{false};
  std::atomic<Source> source_{Source::kNone};
  std::thread thread_;
};

}  // namespace platform
