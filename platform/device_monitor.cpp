#include "platform/device_monitor.h"

#include <dirent.h>
#include <fcntl.h>
#include <linux/netlink.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <utility>

namespace platform {
namespace {

// Kernel uevents go to the first multicast group; udev rebroadcasts on the
// second in its own format, which we do not need.
constexpr unsigned kKernelEventGroup = 1;
constexpr std::size_t kUeventBufferSize = 16 * 1024;
constexpr int kUeventReceiveBuffer = 256 * 1024;

void close_fd(int& fd) {
  if (fd >= 0) ::close(fd);
  fd = -1;
}

bool plain_node_name(const std::string& name) {
  return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos;
}

// What udev's work (owner, mode, the node itself) may still cure.
bool node_not_ready(int error) { return error == EACCES || error == EPERM || error == ENOENT; }

// Reports a change of a mount table: the kernel marks it with POLLPRI (and
// POLLERR) until the next poll() of the same open file.
class MountChanges : public EventSource {
 public:
  explicit MountChanges(int fd) : fd_(fd) {}
  ~MountChanges() override { ::close(fd_); }
  int fd() const override { return fd_; }
  short events() const override { return POLLPRI; }
  std::vector<DeviceEvent> take(short revents) override {
    if (revents & (POLLPRI | POLLERR)) return {DeviceEvent::kMountsChanged};
    return {};
  }

 private:
  int fd_;
};

void drain(int fd) {
  char buffer[64];
  while (::read(fd, buffer, sizeof buffer) > 0) {
  }
}

}  // namespace

DeviceEvent parse_uevent(const char* data, std::size_t size, std::string* device_name) {
  if (device_name) device_name->clear();
  if (!data || size == 0) return DeviceEvent::kNone;
  std::string action;
  std::string subsystem;
  std::string name;
  std::size_t start = 0;
  bool header = true;
  while (start < size) {
    const void* nul = std::memchr(data + start, '\0', size - start);
    const std::size_t end = nul ? static_cast<std::size_t>(static_cast<const char*>(nul) - data) : size;
    const std::string field(data + start, end - start);
    start = end + 1;
    if (header) {
      // The kernel's own messages begin with "action@devpath"; anything else
      // (udev's "libudev" frames, junk) is not ours.
      if (field.find('@') == std::string::npos) return DeviceEvent::kNone;
      header = false;
      continue;
    }
    if (field.compare(0, 7, "ACTION=") == 0) action = field.substr(7);
    else if (field.compare(0, 10, "SUBSYSTEM=") == 0) subsystem = field.substr(10);
    else if (field.compare(0, 8, "DEVNAME=") == 0) name = field.substr(8);
  }
  if (subsystem != "block") return DeviceEvent::kNone;
  // "change" is left out on purpose: udev raises one whenever a block device
  // opened for writing is closed, which our own recorder I/O does.
  DeviceEvent event = DeviceEvent::kNone;
  if (action == "add") event = DeviceEvent::kArrival;
  if (action == "remove") event = DeviceEvent::kRemoval;
  // Only a node directly in /dev is ours to try.
  if (event != DeviceEvent::kNone && device_name && plain_node_name(name)) *device_name = name;
  return event;
}

std::unique_ptr<EventSource> open_mount_changes(const std::string& table) {
  const int fd = ::open(table.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return nullptr;
  return std::make_unique<MountChanges>(fd);
}

int probe_device_node(const std::string& path) {
  int fd = ::open(path.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0 && errno == EROFS) fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return errno;
  ::close(fd);
  return 0;
}

bool list_block_devices(const std::string& folder, std::set<std::string>& names) {
  DIR* dir = ::opendir(folder.c_str());
  if (!dir) return false;
  names.clear();
  while (const dirent* entry = ::readdir(dir)) {
    const std::string name = entry->d_name;
    if (name == "." || name == "..") continue;
    names.insert(name);
  }
  ::closedir(dir);
  return true;
}

DeviceMonitor::DeviceMonitor(Callback on_arrival, Callback on_removal)
    : DeviceMonitor(std::move(on_arrival), std::move(on_removal), Options()) {}

DeviceMonitor::DeviceMonitor(Callback on_arrival, Callback on_removal, Options options)
    : on_arrival_(std::move(on_arrival)),
      on_removal_(std::move(on_removal)),
      options_(std::move(options)) {}

DeviceMonitor::~DeviceMonitor() { stop(); }

int DeviceMonitor::open_uevent_socket() {
  const int fd = ::socket(AF_NETLINK, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK,
                          NETLINK_KOBJECT_UEVENT);
  if (fd < 0) return -1;
  sockaddr_nl address{};
  address.nl_family = AF_NETLINK;
  address.nl_pid = 0;  // the kernel picks our port
  address.nl_groups = kKernelEventGroup;
  if (::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
    ::close(fd);
    return -1;
  }
  // A burst (a hub with several drives) should not overflow the queue; a
  // smaller buffer than asked for is fine.
  const int size = kUeventReceiveBuffer;
  ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &size, sizeof size);
  return fd;
}

bool DeviceMonitor::start() {
  if (thread_.joinable()) return false;
  int wake[2];
  if (::pipe2(wake, O_CLOEXEC | O_NONBLOCK) != 0) return false;
  {
    std::lock_guard<std::mutex> hold(lock_);
    wake_[0] = wake[0];
    wake_[1] = wake[1];
  }
  Source source = Source::kNone;
  if (options_.watch_system) {
    if (options_.udev_events) udev_ = options_.udev_events();
    if (!udev_ && options_.use_uevent) uevent_ = open_uevent_socket();
    if (udev_) {
      source = Source::kUdev;
    } else if (uevent_ >= 0) {
      source = Source::kUevent;
    } else {
      source = Source::kPolling;
      // What is there now was seen by the start-up scan; only changes count.
      if (!list_block_devices(options_.sysfs_block, known_devices_)) known_devices_.clear();
    }
    if (options_.mount_changes) mounts_ = options_.mount_changes();
  }
  source_.store(source);
  follows_mounts_.store(mounts_ != nullptr);
  stopping_.store(false);
  running_.store(true);
  try {
    thread_ = std::thread([this] { run(); });
  } catch (...) {
    running_.store(false);
    source_.store(Source::kNone);
    follows_mounts_.store(false);
    close_fd(uevent_);
    udev_.reset();
    mounts_.reset();
    close_wake();
    return false;
  }
  return true;
}

void DeviceMonitor::stop() {
  if (!thread_.joinable()) return;
  stopping_.store(true);
  {
    std::lock_guard<std::mutex> hold(lock_);
    if (wake_[1] >= 0) {
      const char byte = 's';
      (void)!::write(wake_[1], &byte, 1);
    }
  }
  // From inside a callback the thread ends once the callback returns; the
  // owner's later stop() or destructor joins it.
  if (std::this_thread::get_id() == thread_.get_id()) return;
  thread_.join();
  close_fd(uevent_);
  udev_.reset();
  mounts_.reset();
  close_wake();
  known_devices_.clear();
  {
    std::lock_guard<std::mutex> hold(waiting_lock_);
    waiting_.clear();
  }
  running_.store(false);
  source_.store(Source::kNone);
  follows_mounts_.store(false);
}

std::size_t DeviceMonitor::nodes_waiting() const {
  std::lock_guard<std::mutex> hold(waiting_lock_);
  return waiting_.size();
}

void DeviceMonitor::raise(DeviceEvent event) {
  if (stopping_.load()) return;
  // A change of the mount table has the known drives looked at again.
  const Callback& callback = event == DeviceEvent::kArrival ? on_arrival_ : on_removal_;
  if (event != DeviceEvent::kNone && callback) callback();
}

void DeviceMonitor::probe_new(const std::string& name) {
  if (!plain_node_name(name) || !options_.probe_node || options_.open_retries <= 0) return;
  const int error = options_.probe_node(options_.device_folder + "/" + name);
  if (!node_not_ready(error)) {
    forget_node(name);
    return;
  }
  std::lock_guard<std::mutex> hold(waiting_lock_);
  waiting_[name] = WaitingNode{options_.open_retries, Clock::now() + options_.open_retry_interval};
}

void DeviceMonitor::forget_node(const std::string& name) {
  std::lock_guard<std::mutex> hold(waiting_lock_);
  waiting_.erase(name);
}

DeviceMonitor::Clock::time_point DeviceMonitor::next_retry() const {
  std::lock_guard<std::mutex> hold(waiting_lock_);
  Clock::time_point next = Clock::time_point::max();
  for (const auto& entry : waiting_) next = std::min(next, entry.second.due);
  return next;
}

void DeviceMonitor::retry_nodes() {
  std::vector<std::string> due;
  {
    std::lock_guard<std::mutex> hold(waiting_lock_);
    const Clock::time_point now = Clock::now();
    for (const auto& entry : waiting_)
      if (entry.second.due <= now) due.push_back(entry.first);
  }
  bool opened = false;
  for (const std::string& name : due) {
    if (stopping_.load()) return;
    const std::string path = options_.device_folder + "/" + name;
    const int error = options_.probe_node(path);
    std::lock_guard<std::mutex> hold(waiting_lock_);
    auto it = waiting_.find(name);
    if (it == waiting_.end()) continue;
    if (error == 0) {
      opened = true;
      waiting_.erase(it);
    } else if (!node_not_ready(error) || --it->second.tries_left <= 0) {
      std::fprintf(stderr, "%s could not be opened (%s); it is looked at again when it is plugged in again\n",
                   path.c_str(), std::strerror(error));
      waiting_.erase(it);
    } else {
      it->second.due = Clock::now() + options_.open_retry_interval;
    }
  }
  // The scan looks at every letter not yet known, so one arrival will do.
  if (opened) raise(DeviceEvent::kArrival);
}

void DeviceMonitor::close_wake() {
  std::lock_guard<std::mutex> hold(lock_);
  close_fd(wake_[0]);
  close_fd(wake_[1]);
}

bool DeviceMonitor::watch_fd(int fd, FdHandler handler) {
  if (fd < 0 || !handler || thread_.joinable()) return false;
  watches_.push_back(Watch{fd, std::move(handler)});
  return true;
}

void DeviceMonitor::notify_arrival() { post(DeviceEvent::kArrival); }
void DeviceMonitor::notify_removal() { post(DeviceEvent::kRemoval); }

void DeviceMonitor::post(DeviceEvent event) {
  std::lock_guard<std::mutex> hold(lock_);
  pending_.push_back(event);
  // A full pipe already holds a wake-up, so a failed write loses nothing.
  if (wake_[1] >= 0) {
    const char byte = 'n';
    (void)!::write(wake_[1], &byte, 1);
  }
}

void DeviceMonitor::deliver_pending() {
  for (;;) {
    DeviceEvent event;
    {
      std::lock_guard<std::mutex> hold(lock_);
      if (pending_.empty()) return;
      event = pending_.front();
      pending_.pop_front();
    }
    const Callback& callback = event == DeviceEvent::kArrival ? on_arrival_ : on_removal_;
    if (callback) callback();
    if (stopping_.load()) return;
  }
}

void DeviceMonitor::poll_sysfs() {
  std::set<std::string> now;
  if (!list_block_devices(options_.sysfs_block, now)) return;  // keep what we knew
  const bool removed = std::any_of(known_devices_.begin(), known_devices_.end(),
                                   [&](const std::string& name) { return !now.count(name); });
  std::vector<std::string> new_names;
  for (const std::string& name : now)
    if (!known_devices_.count(name)) new_names.push_back(name);
  for (const std::string& name : known_devices_)
    if (!now.count(name)) forget_node(name);
  const bool added = !new_names.empty();
  known_devices_ = std::move(now);
  for (const std::string& name : new_names) probe_new(name);
  // Removal first: a drive swapped within one look is rechecked, then scanned.
  if (removed && on_removal_) on_removal_();
  if (added && !stopping_.load() && on_arrival_) on_arrival_();
}

void DeviceMonitor::read_uevents() {
  std::vector<char> buffer(kUeventBufferSize);
  for (;;) {
    sockaddr_nl sender{};
    socklen_t sender_size = sizeof sender;
    const ssize_t n = ::recvfrom(uevent_, buffer.data(), buffer.size(), 0,
                                 reinterpret_cast<sockaddr*>(&sender), &sender_size);
    if (n < 0) {
      if (errno == EINTR) continue;
      if (errno == ENOBUFS) {
        // Events were lost: recheck what is known and scan for the rest.
        if (on_removal_) on_removal_();
        if (on_arrival_) on_arrival_();
        continue;
      }
      return;  // EAGAIN: all read
    }
    if (stopping_.load()) return;
    if (sender.nl_pid != 0) continue;  // only the kernel speaks here
    std::string name;
    const DeviceEvent event = parse_uevent(buffer.data(), static_cast<std::size_t>(n), &name);
    // Before udev has set the node's owner and mode it may not open yet.
    if (event == DeviceEvent::kArrival) probe_new(name);
    if (event == DeviceEvent::kRemoval) forget_node(name);
    if (event == DeviceEvent::kArrival && on_arrival_) on_arrival_();
    if (event == DeviceEvent::kRemoval && on_removal_) on_removal_();
  }
}

void DeviceMonitor::run() {
  const bool polling = source_.load() == Source::kPolling;
  const auto interval = std::max(options_.poll_interval, std::chrono::milliseconds(1));
  auto next_poll = Clock::now() + interval;
  std::vector<bool> watch_live(watches_.size(), true);

  while (!stopping_.load()) {
    deliver_pending();
    if (stopping_.load()) break;

    std::vector<pollfd> fds;
    std::vector<std::size_t> watch_of;  // pollfd index -> watch index
    fds.push_back(pollfd{wake_[0], POLLIN, 0});
    if (uevent_ >= 0) fds.push_back(pollfd{uevent_, POLLIN, 0});
    const std::size_t at_udev = fds.size();
    if (udev_) fds.push_back(pollfd{udev_->fd(), udev_->events(), 0});
    const std::size_t at_mounts = fds.size();
    if (mounts_) fds.push_back(pollfd{mounts_->fd(), mounts_->events(), 0});
    const std::size_t first_watch = fds.size();
    for (std::size_t i = 0; i < watches_.size(); ++i) {
      if (!watch_live[i]) continue;
      fds.push_back(pollfd{watches_[i].fd, POLLIN, 0});
      watch_of.push_back(i);
    }

    Clock::time_point wake_at = next_retry();
    if (polling) wake_at = std::min(wake_at, next_poll);
    int timeout = -1;
    if (wake_at != Clock::time_point::max()) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(wake_at - Clock::now());
      // Rounded up: waking a little early would only spin.
      timeout = static_cast<int>(std::max<std::chrono::milliseconds::rep>(0, left.count() + 1));
    }
    const int ready = ::poll(fds.data(), fds.size(), timeout);
    if (ready < 0 && errno != EINTR) break;  // cannot wait: end rather than spin
    if (stopping_.load()) break;

    if (ready > 0) {
      if (fds[0].revents) drain(wake_[0]);
      if (uevent_ >= 0 && fds[1].revents) read_uevents();
      if (udev_ && fds[at_udev].revents)
        for (DeviceEvent event : udev_->take(fds[at_udev].revents)) raise(event);
      if (mounts_ && fds[at_mounts].revents) {
        // One recheck however many changes came together.
        const std::vector<DeviceEvent> changes = mounts_->take(fds[at_mounts].revents);
        if (!changes.empty()) raise(DeviceEvent::kMountsChanged);
      }
      for (std::size_t k = first_watch; k < fds.size() && !stopping_.load(); ++k) {
        const short events = fds[k].revents;
        const std::size_t w = watch_of[k - first_watch];
        if (events & POLLIN) {
          watches_[w].handler(watches_[w].fd);
        } else if (events & (POLLHUP | POLLERR | POLLNVAL)) {
          watch_live[w] = false;  // nothing more will come
        }
      }
    }
    if (polling && Clock::now() >= next_poll && !stopping_.load()) {
      poll_sysfs();
      next_poll = Clock::now() + interval;
    }
    if (!stopping_.load()) retry_nodes();
  }
}

}  // namespace platform
