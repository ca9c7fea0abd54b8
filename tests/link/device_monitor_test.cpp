// Device arrival and removal: kernel events, the sysfs polling fallback and
// the notifications the simulated recorder raises.
#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/device_monitor.h"

namespace {

using platform::DeviceEvent;
using platform::DeviceMonitor;
using ::testing::ElementsAre;

// Each field, the last one included, is followed by a NUL, giving the NUL-separated layout of a
// kernel uevent message.
std::string uevent(std::initializer_list<std::string> fields) {
  std::string data;
  for (const std::string& field : fields) {
    data += field;
    data += '\0';
  }
  return data;
}

struct UeventCase {
  std::string name;
  std::string data;
  DeviceEvent expected;
};

TEST(ParseUeventTest, OnlyBlockDevicesAddedOrRemovedCount) {
  // Taking sizeof minus 1 drops the literal's implicit NUL, so the final SUBSYSTEM field really
  // has no terminator and must still be read to its end.
  static const char kUnterminated[] = "remove@/block/sdc\0ACTION=remove\0SUBSYSTEM=block";
  const std::vector<UeventCase> cases = {
      {"disk added",
       uevent({"add@/devices/pci0000:00/usb1/1-1/host6/block/sdb", "ACTION=add",
               "DEVPATH=/devices/pci0000:00/usb1/1-1/host6/block/sdb", "SUBSYSTEM=block",
               "MAJOR=8", "MINOR=16", "DEVNAME=sdb", "DEVTYPE=disk", "SEQNUM=4711"}),
       DeviceEvent::kArrival},
      {"partition removed",
       uevent({"remove@/devices/x/block/sdb/sdb1", "ACTION=remove", "SUBSYSTEM=block",
               "DEVTYPE=partition"}),
       DeviceEvent::kRemoval},
      {"media change", uevent({"change@/devices/x/block/sdb", "ACTION=change", "SUBSYSTEM=block"}),
       DeviceEvent::kNone},
      {"usb device added", uevent({"add@/devices/x/usb1/1-1", "ACTION=add", "SUBSYSTEM=usb"}),
       DeviceEvent::kNone},
      {"udev rebroadcast", uevent({"libudev", "ACTION=add", "SUBSYSTEM=block"}), DeviceEvent::kNone},
      {"no action", uevent({"add@/devices/x/block/sdb", "SUBSYSTEM=block"}), DeviceEvent::kNone},
      {"last field unterminated",
       std::string(kUnterminated, sizeof kUnterminated - 1), DeviceEvent::kRemoval},
      {"look-alike key", uevent({"add@/block/sdb", "XACTION=add", "SUBSYSTEM=block"}),
       DeviceEvent::kNone},
      {"empty", "", DeviceEvent::kNone},
  };
  for (const UeventCase& c : cases) {
    // Only an add or remove whose SUBSYSTEM is block yields an event. A change, another subsystem,
    // a message that does not start with an action header, a missing ACTION key, or a key merely
    // ending in ACTION all yield kNone.
    EXPECT_EQ(platform::parse_uevent(c.data.data(), c.data.size()), c.expected) << c.name;
  }
  // A null buffer with a nonzero length must give kNone rather than be read.
  EXPECT_EQ(platform::parse_uevent(nullptr, 10), DeviceEvent::kNone);
}

TEST(ParseUeventTest, ArrivalsAndRemovalsNameTheirNode) {
  struct Case {
    std::string name;
    std::string data;
    DeviceEvent expected;
    std::string node;
  };
  const std::vector<Case> cases = {
      {"disk added", uevent({"add@/devices/x/block/sdb", "ACTION=add", "SUBSYSTEM=block", "DEVNAME=sdb"}),
       DeviceEvent::kArrival, "sdb"},
      {"partition removed",
       uevent({"remove@/devices/x/block/sdb/sdb1", "ACTION=remove", "SUBSYSTEM=block", "DEVNAME=sdb1"}),
       DeviceEvent::kRemoval, "sdb1"},
      {"no node", uevent({"add@/devices/x/block/sdb", "ACTION=add", "SUBSYSTEM=block"}), DeviceEvent::kArrival, ""},
      {"node outside /dev",
       uevent({"add@/devices/x/block/sdb", "ACTION=add", "SUBSYSTEM=block", "DEVNAME=../etc/x"}),
       DeviceEvent::kArrival, ""},
      {"node in a subfolder",
       uevent({"add@/devices/x/block/sdb", "ACTION=add", "SUBSYSTEM=block", "DEVNAME=disk/sdb"}),
       DeviceEvent::kArrival, ""},
      {"dot", uevent({"add@/devices/x/block/sdb", "ACTION=add", "SUBSYSTEM=block", "DEVNAME=.."}),
       DeviceEvent::kArrival, ""},
      {"change", uevent({"change@/devices/x/block/sdb", "ACTION=change", "SUBSYSTEM=block", "DEVNAME=sdb"}),
       DeviceEvent::kNone, ""},
      {"usb device", uevent({"add@/devices/x/usb1/1-1", "ACTION=add", "SUBSYSTEM=usb", "DEVNAME=bus/usb/001/002"}),
       DeviceEvent::kNone, ""},
  };
  for (const Case& c : cases) {
    // The sentinel shows that parse_uevent overwrites the node in every case, clearing it to empty
    // when there is no event or no acceptable name.
    std::string node = "left over";
    EXPECT_EQ(platform::parse_uevent(c.data.data(), c.data.size(), &node), c.expected) << c.name;
    EXPECT_EQ(node, c.node) << c.name;
  }
}

// Collects callbacks as they come, with the thread they came on.
class Recorder {
 public:
  // The lambdas capture this, so a Recorder must outlive any monitor holding them. Each test
  // declares it before the monitor so that destruction runs in the opposite order.
  DeviceMonitor::Callback arrival() {
    return [this] { add("arrival"); };
  }
  DeviceMonitor::Callback removal() {
    return [this] { add("removal"); };
  }
  void add(const std::string& event) {
    std::lock_guard<std::mutex> hold(lock_);
    events_.push_back(event);
    threads_.push_back(std::this_thread::get_id());
    // Both the event and its thread are appended under the lock before waking waiters, so a woken
    // wait_for sees the two lists in step.
    changed_.notify_all();
  }
  // Waits up to a few seconds for n events; returns what arrived.
  std::vector<std::string> wait_for(std::size_t n) {
    std::unique_lock<std::mutex> hold(lock_);
    // The wait gives up after five seconds and returns whatever arrived, so a missing event shows
    // up as a short list in the matcher instead of hanging the test.
    changed_.wait_for(hold, std::chrono::seconds(5), [&] { return events_.size() >= n; });
    return events_;
  }
  std::vector<std::thread::id> threads() {
    std::lock_guard<std::mutex> hold(lock_);
    return threads_;
  }

 private:
  std::mutex lock_;
  std::condition_variable changed_;
  std::vector<std::string> events_;
  std::vector<std::thread::id> threads_;
};

class FakeSysfs {
 public:
  FakeSysfs() {
    // mkdtemp rewrites the X's in the buffer in place. On failure the path is left empty, which
    // the first polling test asserts against.
    std::string pattern = "/tmp/brelvo-sysfs-test-XXXXXX";
    path_ = ::mkdtemp(pattern.data()) ? pattern : std::string();
  }
  // Only empty folders one level down are removed, as rmdir fails on anything else. This is enough
  // for the device folders the tests create.
  ~FakeSysfs() {
    if (DIR* dir = ::opendir(path_.c_str())) {
      while (const dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        if (name != "." && name != "..") ::rmdir((path_ + "/" + name).c_str());
      }
      ::closedir(dir);
    }
    ::rmdir(path_.c_str());
  }
  // ASSERT_EQ in a void helper ends only the helper, not the calling test, on failure.
  void add(const std::string& name) { ASSERT_EQ(::mkdir((path_ + "/" + name).c_str(), 0755), 0); }
  void remove(const std::string& name) { ASSERT_EQ(::rmdir((path_ + "/" + name).c_str()), 0); }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

// Turns off udev, the kernel socket and mount watching, so polling of `folder` is the only source
// left. A 10 ms interval keeps the tests quick.
DeviceMonitor::Options polling(const std::string& folder) {
  DeviceMonitor::Options options;
  options.udev_events = nullptr;
  options.use_uevent = false;
  options.mount_changes = nullptr;
  options.sysfs_block = folder;
  options.device_folder = folder + "/dev";  // none there: new nodes are not tried
  options.probe_node = nullptr;
  options.poll_interval = std::chrono::milliseconds(10);
  return options;
}

// With watch_system off, only notifications and watched descriptors reach the callbacks, and
// source() stays kNone.
DeviceMonitor::Options simulated_only() {
  DeviceMonitor::Options options;
  options.watch_system = false;
  return options;
}

// An event source the test drives through a pipe: each byte written is one
// event ('a' arrival, 'r' removal, 'm' mount table changed).
class PipeSource : public platform::EventSource {
 public:
  PipeSource(int read_end, short events) : read_end_(read_end), events_(events) {}
  int fd() const override { return read_end_; }
  short events() const override { return events_; }
  // revents is ignored. A non-blocking read of up to 64 bytes returns -1 on an empty pipe, so the
  // loop then adds nothing. Bytes other than a, r and m are skipped.
  std::vector<DeviceEvent> take(short revents) override {
    std::vector<DeviceEvent> out;
    char bytes[64];
    const ssize_t n = ::read(read_end_, bytes, sizeof bytes);
    for (ssize_t i = 0; i < n; ++i) {
      if (bytes[i] == 'a') out.push_back(DeviceEvent::kArrival);
      if (bytes[i] == 'r') out.push_back(DeviceEvent::kRemoval);
      if (bytes[i] == 'm') out.push_back(DeviceEvent::kMountsChanged);
    }
    return out;
  }

 private:
  int read_end_;
  short events_;
};

class FakeEvents {
 public:
  FakeEvents() {
    // On failure both ends become -1, so the factory then hands out a source on an invalid
    // descriptor.
    if (::pipe2(fds_, O_CLOEXEC | O_NONBLOCK) != 0) fds_[0] = fds_[1] = -1;
  }
  ~FakeEvents() {
    ::close(fds_[0]);
    ::close(fds_[1]);
  }
  // Every call makes a new source on the same read end, which FakeEvents keeps and closes. It must
  // therefore be declared before the monitor that uses the factory.
  DeviceMonitor::SourceFactory factory() {
    return [this] { return std::make_unique<PipeSource>(fds_[0], POLLIN); };
  }
  void send(const std::string& events) { ASSERT_EQ(::write(fds_[1], events.data(), events.size()), ssize_t(events.size())); }

 private:
  int fds_[2];
};

// A factory that yields no source makes udev look unavailable, so the monitor falls back to the
// next source.
DeviceMonitor::SourceFactory no_source() {
  return [] { return std::unique_ptr<platform::EventSource>(); };
}

// Device nodes that open after a given number of tries (or never), with the
// paths tried counted.
class FakeNodes {
 public:
  void refuse(const std::string& path, int times, int error = EACCES) {
    std::lock_guard<std::mutex> hold(lock_);
    left_[path] = {times, error};
  }
  // The probe returns 0 for an opened node or the errno stored for the path, and counts every
  // call, successes included. For example, refuse(path, 2, EACCES) gives EACCES, EACCES, then 0,
  // which is three tries. A count of -1 is never decremented, so that path always fails.
  std::function<int(const std::string&)> probe() {
    return [this](const std::string& path) {
      std::lock_guard<std::mutex> hold(lock_);
      ++tries_[path];
      auto it = left_.find(path);
      if (it == left_.end() || it->second.first == 0) return 0;
      if (it->second.first > 0) --it->second.first;
      return it->second.second;
    };
  }
  int tries(const std::string& path) {
    std::lock_guard<std::mutex> hold(lock_);
    return tries_[path];
  }

 private:
  std::mutex lock_;
  std::map<std::string, std::pair<int, int>> left_;  // path -> {refusals left (-1: always), errno}
  std::map<std::string, int> tries_;
};

// Waits a few seconds at most for the condition.
bool eventually(const std::function<bool()>& condition) {
  // The condition is polled every millisecond and gives up once five seconds have passed.
  const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (!condition()) {
    if (std::chrono::steady_clock::now() > limit) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

TEST(DeviceMonitorTest, PollingFallbackReportsDevicesThatComeAndGo) {
  FakeSysfs sysfs;
  ASSERT_FALSE(sysfs.path().empty());
  // Whatever is present when the monitor starts becomes its baseline: sda raises no arrival, yet
  // its later removal is reported.
  sysfs.add("sda");  // there before the start: no event
  Recorder events;
  DeviceMonitor monitor(events.arrival(), events.removal(), polling(sysfs.path()));
  ASSERT_TRUE(monitor.start());
  EXPECT_EQ(monitor.source(), DeviceMonitor::Source::kPolling);

  sysfs.add("sdb");
  EXPECT_THAT(events.wait_for(1), ElementsAre("arrival"));
  sysfs.remove("sdb");
  EXPECT_THAT(events.wait_for(2), ElementsAre("arrival", "removal"));
  sysfs.remove("sda");
  EXPECT_THAT(events.wait_for(3), ElementsAre("arrival", "removal", "removal"));
  monitor.stop();
  // Every callback ran on the monitor's own thread, not the test's.
  for (std::thread::id id : events.threads()) EXPECT_NE(id, std::this_thread::get_id());
}

TEST(DeviceMonitorTest, UnreadableSysfsFolderRaisesNothingUntilItCanBeRead) {
  FakeSysfs sysfs;
  // The block folder does not exist when the monitor starts, yet start still succeeds and polling
  // begins once the folder appears.
  const std::string folder = sysfs.path() + "/block";
  Recorder events;
  DeviceMonitor monitor(events.arrival(), events.removal(), polling(folder));
  ASSERT_TRUE(monitor.start());
  ASSERT_EQ(::mkdir(folder.c_str(), 0755), 0);
  ASSERT_EQ(::mkdir((folder + "/sdc").c_str(), 0755), 0);
  EXPECT_THAT(events.wait_for(1), ElementsAre("arrival"));
  // Gone again at once: what was known stays known, no removal.
  const std::string moved = sysfs.path() + "/moved";
  // Renaming the folder away makes it unreadable. The notify_arrival serves as a marker: had a
  // removal for sdc come first, the second event would read "removal".
  ASSERT_EQ(::rename(folder.c_str(), moved.c_str()), 0);
  monitor.notify_arrival();
  EXPECT_THAT(events.wait_for(2), ElementsAre("arrival", "arrival"));
  monitor.stop();
  ::rmdir((moved + "/sdc").c_str());
}

TEST(DeviceMonitorTest, NotificationsFromTheSimulatorRaiseCallbacksInOrder) {
  Recorder events;
  DeviceMonitor monitor(events.arrival(), events.removal(), simulated_only());
  // A notification queued before start is delivered first once the thread runs.
  monitor.notify_removal();  // before the start: kept
  ASSERT_TRUE(monitor.start());
  EXPECT_EQ(monitor.source(), DeviceMonitor::Source::kNone);
  monitor.notify_arrival();
  // Notifications from another thread join the same queue in call order behind the earlier ones.
  std::thread other([&] {
    monitor.notify_removal();
    monitor.notify_arrival();
  });
  other.join();
  EXPECT_THAT(events.wait_for(4), ElementsAre("removal", "arrival", "removal", "arrival"));
  monitor.stop();
  for (std::thread::id id : events.threads()) EXPECT_NE(id, std::this_thread::get_id());
}

TEST(DeviceMonitorTest, CallbackMayNotifyAgain) {
  Recorder events;
  DeviceMonitor* self = nullptr;
  bool first = true;
  DeviceMonitor monitor(
      [&] {
        events.add("arrival");
        if (first) {
          first = false;
          // The callback runs on the monitor thread and queues another notification there, which
          // must be delivered after it returns rather than deadlock.
          self->notify_removal();
        }
      },
      events.removal(), simulated_only());
  self = &monitor;
  ASSERT_TRUE(monitor.start());
  monitor.notify_arrival();
  EXPECT_THAT(events.wait_for(2), ElementsAre("arrival", "removal"));
}

TEST(DeviceMonitorTest, WatchedDescriptorIsServedOnTheMonitorThread) {
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  Recorder events;
  DeviceMonitor monitor(events.arrival(), events.removal(), simulated_only());
  ASSERT_TRUE(monitor.watch_fd(fds[0], [&](int fd) {
    char byte = 0;
    if (::read(fd, &byte, 1) == 1) events.add(std::string("read ") + byte);
  }));
  ASSERT_TRUE(monitor.start());
  // Descriptors can only be added before start, so this second registration is refused.
  EXPECT_FALSE(monitor.watch_fd(fds[0], [](int) {}));  // only before the start
  ASSERT_EQ(::write(fds[1], "x", 1), 1);
  EXPECT_THAT(events.wait_for(1), ElementsAre("read x"));
  ::close(fds[1]);  // hung up: dropped, no busy loop, stop still prompt
  monitor.notify_arrival();
  EXPECT_THAT(events.wait_for(2), ElementsAre("read x", "arrival"));
  monitor.stop();
  ::close(fds[0]);
  EXPECT_NE(events.threads().front(), std::this_thread::get_id());
}

TEST(DeviceMonitorTest, StopsPromptlyWhateverItWaitsOn) {
  FakeSysfs sysfs;
  DeviceMonitor::Options slow = polling(sysfs.path());
  slow.poll_interval = std::chrono::hours(1);
  // The three setups are the real system with default options, polling with an hour between looks,
  // and simulation only. Each gives the thread a different thing to block on when stop is called.
  const std::vector<DeviceMonitor::Options> setups = {DeviceMonitor::Options(), slow,
                                                      simulated_only()};
  for (const DeviceMonitor::Options& options : setups) {
    Recorder events;
    DeviceMonitor monitor(events.arrival(), events.removal(), options);
    ASSERT_TRUE(monitor.start());
    EXPECT_TRUE(monitor.running());
    EXPECT_FALSE(monitor.start());  // already running
    monitor.stop();                 // would hang the test if the thread did not wake
    EXPECT_FALSE(monitor.running());
    EXPECT_EQ(monitor.source(), DeviceMonitor::Source::kNone);
    // A second stop on a stopped monitor must return at once.
    monitor.stop();
    // And it can run again.
    ASSERT_TRUE(monitor.start());
    monitor.notify_arrival();
    EXPECT_THAT(events.wait_for(1), ElementsAre("arrival"));
  }  // destructor stops
  // A monitor that never started must also destruct cleanly.
  DeviceMonitor never_started([] {}, [] {});
}

TEST(DeviceMonitorTest, StopFromInsideACallbackDoesNotDeadlock) {
  Recorder events;
  DeviceMonitor* self = nullptr;
  DeviceMonitor monitor(
      [&] {
        self->stop();
        events.add("arrival");
      },
      events.removal(), simulated_only());
  self = &monitor;
  ASSERT_TRUE(monitor.start());
  monitor.notify_arrival();
  // Stopping from inside the callback marks the monitor as stopping, so this removal is never
  // delivered, and the second stop and wait still see only the arrival.
  monitor.notify_removal();  // not delivered: the monitor is stopping
  EXPECT_THAT(events.wait_for(1), ElementsAre("arrival"));
  monitor.stop();
  EXPECT_THAT(events.wait_for(1), ElementsAre("arrival"));
}

TEST(DeviceMonitorTest, UdevEventsAreTakenWhereUdevRuns) {
  FakeEvents udev;
  Recorder events;
  DeviceMonitor::Options options;
  options.udev_events = udev.factory();
  options.mount_changes = nullptr;
  DeviceMonitor monitor(events.arrival(), events.removal(), options);
  ASSERT_TRUE(monitor.start());
  EXPECT_EQ(monitor.source(), DeviceMonitor::Source::kUdev);
  udev.send("a");
  EXPECT_THAT(events.wait_for(1), ElementsAre("arrival"));
  // Both bytes go in one write and come out as two events, in the order written.
  udev.send("ra");
  EXPECT_THAT(events.wait_for(3), ElementsAre("arrival", "removal", "arrival"));
  monitor.stop();
  EXPECT_EQ(monitor.source(), DeviceMonitor::Source::kNone);
}

TEST(DeviceMonitorTest, WithoutUdevTheKernelsEventsOrPollingAreUsed) {
  FakeSysfs sysfs;
  struct Case {
    const char* name;
    bool udev;
    bool uevent;
    DeviceMonitor::Source expected;
  };
  // The kernel's socket opens wherever the tests run, containers included.
  const Case cases[] = {
      {"udev", true, true, DeviceMonitor::Source::kUdev},
      {"no udev", false, true, DeviceMonitor::Source::kUevent},
      {"no udev, no kernel events", false, false, DeviceMonitor::Source::kPolling},
  };
  for (const Case& c : cases) {
    FakeEvents udev;
    DeviceMonitor::Options options = polling(sysfs.path());
    options.udev_events = c.udev ? udev.factory() : no_source();
    options.use_uevent = c.uevent;
    DeviceMonitor monitor([] {}, [] {}, options);
    ASSERT_TRUE(monitor.start()) << c.name;
    EXPECT_EQ(monitor.source(), c.expected) << c.name;
  }
  // udev's monitor is not even asked for where udev does not run.
  EXPECT_EQ(platform::open_udev_events(sysfs.path() + "/no-such-control"), nullptr);
  EXPECT_EQ(platform::open_udev_events(""), nullptr);
}

TEST(DeviceMonitorTest, AChangeOfTheMountTableAsksForOneRecheck) {
  FakeEvents mounts;
  Recorder events;
  DeviceMonitor::Options options = simulated_only();
  options.watch_system = true;
  options.mount_changes = mounts.factory();
  FakeEvents udev;  // stays silent
  options.udev_events = udev.factory();
  DeviceMonitor monitor(events.arrival(), events.removal(), options);
  ASSERT_TRUE(monitor.start());
  EXPECT_TRUE(monitor.follows_mounts());
  mounts.send("m");
  // A mount table change is reported through the removal callback, as one recheck.
  EXPECT_THAT(events.wait_for(1), ElementsAre("removal"));
  // Changes that come together make one recheck.
  mounts.send("mmm");
  EXPECT_THAT(events.wait_for(2), ElementsAre("removal", "removal"));
  monitor.notify_arrival();
  EXPECT_THAT(events.wait_for(3), ElementsAre("removal", "removal", "arrival"));
  monitor.stop();
  EXPECT_FALSE(monitor.follows_mounts());
}

TEST(DeviceMonitorTest, TheMountTableIsFollowedThroughItsOwnFile) {
  // /proc/self/mounts signals a change with POLLPRI, never with plain input.
  std::unique_ptr<platform::EventSource> mounts = platform::open_mount_changes();
  ASSERT_NE(mounts, nullptr);
  // The source asks only for POLLPRI. Plain input on the table yields nothing, while POLLPRI
  // yields one kMountsChanged even when POLLERR comes with it.
  EXPECT_EQ(mounts->events(), POLLPRI);
  EXPECT_TRUE(mounts->take(POLLIN).empty());
  EXPECT_EQ(mounts->take(POLLPRI | POLLERR), std::vector<DeviceEvent>{DeviceEvent::kMountsChanged});
  EXPECT_EQ(platform::open_mount_changes("/no/such/table"), nullptr);
  // Simulated setups follow no mount table.
  DeviceMonitor monitor([] {}, [] {}, simulated_only());
  ASSERT_TRUE(monitor.start());
  EXPECT_FALSE(monitor.follows_mounts());
}

TEST(DeviceMonitorTest, ANodeThatOpensLateRaisesOneMoreArrival) {
  FakeSysfs sysfs;
  // polling() points device_folder at the folder's dev subfolder, so a device named sdb is probed
  // at this path. The fake probe stands in for opening it.
  const std::string node = sysfs.path() + "/dev/sdb";
  struct Case {
    const char* name;
    int refusals;  // -1: never opens
    int error;
    std::vector<std::string> events;
    int tries;
  };
  // EACCES, EPERM and ENOENT are retried, and an open that succeeds later raises one more arrival.
  // A node that never opens is tried 1 + open_retries = 4 times without a second arrival. Any
  // other error, such as ENXIO, stops retries after the first try.
  const Case cases[] = {
      {"opens at once", 0, 0, {"arrival"}, 1},
      {"group and mode set a little later", 2, EACCES, {"arrival", "arrival"}, 3},
      {"not permitted yet", 1, EPERM, {"arrival", "arrival"}, 2},
      {"node made a little later", 1, ENOENT, {"arrival", "arrival"}, 2},
      {"never opens: given up", -1, EACCES, {"arrival"}, 1 + 3},
      {"fails otherwise: not tried again", -1, ENXIO, {"arrival"}, 1},
  };
  for (const Case& c : cases) {
    FakeNodes nodes;
    nodes.refuse(node, c.refusals, c.error);
    Recorder events;
    DeviceMonitor::Options options = polling(sysfs.path());
    options.probe_node = nodes.probe();
    options.open_retry_interval = std::chrono::milliseconds(1);
    options.open_retries = 3;
    DeviceMonitor monitor(events.arrival(), events.removal(), options);
    ASSERT_TRUE(monitor.start()) << c.name;
    sysfs.add("sdb");
    EXPECT_THAT(events.wait_for(c.events.size()), ::testing::ContainerEq(c.events)) << c.name;
    // The try count must be reached and the waiting list must be empty before the extra removal is
    // used to show nothing more is tried.
    ASSERT_TRUE(eventually([&] { return nodes.tries(node) >= c.tries && monitor.nodes_waiting() == 0; }))
        << c.name;
    // Nothing waits any more, so nothing more is tried or raised.
    monitor.notify_removal();
    std::vector<std::string> expected = c.events;
    expected.push_back("removal");
    EXPECT_THAT(events.wait_for(expected.size()), ::testing::ContainerEq(expected)) << c.name;
    EXPECT_EQ(nodes.tries(node), c.tries) << c.name;
    monitor.stop();
    sysfs.remove("sdb");
  }
}

TEST(DeviceMonitorTest, ANodeThatGoesIsNotTriedAgain) {
  FakeSysfs sysfs;
  FakeNodes nodes;
  const std::string node = sysfs.path() + "/dev/sdc";
  nodes.refuse(node, -1);
  Recorder events;
  DeviceMonitor::Options options = polling(sysfs.path());
  options.probe_node = nodes.probe();
  // With an hour between retries, the node stays waiting after its first failed try. Removing the
  // device must drop it from the waiting list without trying it again.
  options.open_retry_interval = std::chrono::hours(1);
  DeviceMonitor monitor(events.arrival(), events.removal(), options);
  ASSERT_TRUE(monitor.start());
  sysfs.add("sdc");
  EXPECT_THAT(events.wait_for(1), ElementsAre("arrival"));
  EXPECT_TRUE(eventually([&] { return monitor.nodes_waiting() == 1; }));
  sysfs.remove("sdc");
  EXPECT_THAT(events.wait_for(2), ElementsAre("arrival", "removal"));
  EXPECT_EQ(monitor.nodes_waiting(), 0u);
  EXPECT_EQ(nodes.tries(node), 1);
}

}  // namespace
