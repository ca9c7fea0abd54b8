// Device arrival and removal: kernel events, the sysfs polling fallback and
// the notifications the simulated recorder raises.
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/device_monitor.h"

namespace {

using platform::DeviceEvent;
using platform::DeviceMonitor;
using ::testing::ElementsAre;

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
    EXPECT_EQ(platform::parse_uevent(c.data.data(), c.data.size()), c.expected) << c.name;
  }
  EXPECT_EQ(platform::parse_uevent(nullptr, 10), DeviceEvent::kNone);
}

// Collects callbacks as they come, with the thread they came on.
class Recorder {
 public:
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
    changed_.notify_all();
  }
  // Waits up to a few seconds for n events; returns what arrived.
  std::vector<std::string> wait_for(std::size_t n) {
    std::unique_lock<std::mutex> hold(lock_);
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
    std::string pattern = "/tmp/brelvo-sysfs-test-XXXXXX";
    path_ = ::mkdtemp(pattern.data()) ? pattern : std::string();
  }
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
  void add(const std::string& name) { ASSERT_EQ(::mkdir((path_ + "/" + name).c_str(), 0755), 0); }
  void remove(const std::string& name) { ASSERT_EQ(::rmdir((path_ + "/" + name).c_str()), 0); }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

DeviceMonitor::Options polling(const std::string& folder) {
  DeviceMonitor::Options options;
  options.use_uevent = false;
  options.sysfs_block = folder;
  options.poll_interval = std::chrono::milliseconds(10);
  return options;
}

DeviceMonitor::Options simulated_only() {
  DeviceMonitor::Options options;
  options.watch_system = false;
  return options;
}

TEST(DeviceMonitorTest, PollingFallbackReportsDevicesThatComeAndGo) {
  FakeSysfs sysfs;
  ASSERT_FALSE(sysfs.path().empty());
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
  for (std::thread::id id : events.threads()) EXPECT_NE(id, std::this_thread::get_id());
}

TEST(DeviceMonitorTest, UnreadableSysfsFolderRaisesNothingUntilItCanBeRead) {
  FakeSysfs sysfs;
  const std::string folder = sysfs.path() + "/block";
  Recorder events;
  DeviceMonitor monitor(events.arrival(), events.removal(), polling(folder));
  ASSERT_TRUE(monitor.start());
  ASSERT_EQ(::mkdir(folder.c_str(), 0755), 0);
  ASSERT_EQ(::mkdir((folder + "/sdc").c_str(), 0755), 0);
  EXPECT_THAT(events.wait_for(1), ElementsAre("arrival"));
  // Gone again at once: what was known stays known, no removal.
  const std::string moved = sysfs.path() + "/moved";
  ASSERT_EQ(::rename(folder.c_str(), moved.c_str()), 0);
  monitor.notify_arrival();
  EXPECT_THAT(events.wait_for(2), ElementsAre("arrival", "arrival"));
  monitor.stop();
  ::rmdir((moved + "/sdc").c_str());
}

TEST(DeviceMonitorTest, NotificationsFromTheSimulatorRaiseCallbacksInOrder) {
  Recorder events;
  DeviceMonitor monitor(events.arrival(), events.removal(), simulated_only());
  monitor.notify_removal();  // before the start: kept
  ASSERT_TRUE(monitor.start());
  EXPECT_EQ(monitor.source(), DeviceMonitor::Source::kNone);
  monitor.notify_arrival();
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
    monitor.stop();
    // And it can run again.
    ASSERT_TRUE(monitor.start());
    monitor.notify_arrival();
    EXPECT_THAT(events.wait_for(1), ElementsAre("arrival"));
  }  // destructor stops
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
  monitor.notify_removal();  // not delivered: the monitor is stopping
  EXPECT_THAT(events.wait_for(1), ElementsAre("arrival"));
  monitor.stop();
  EXPECT_THAT(events.wait_for(1), ElementsAre("arrival"));
}

}  // namespace
