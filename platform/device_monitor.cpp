#include "platform/device_monitor.h"

#include <dirent.h>
#include <fcntl.h>
#include <linux/netlink.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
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

void drain(int fd) {
  char buffer[64];
  while (::read(fd, buffer, sizeof buffer) > 0) {
  }
}

}  // namespace

DeviceEvent parse_uevent(const char* data, std::size_t size) {
  if (!data || size == 0) return DeviceEvent::kNone;
  std::string action;
  std::string subsystem;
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
  }
  if (subsystem != "block") return DeviceEvent::kNone;
  // "change" is left out on purpose: udev raises one whenever a block device
  // opened for writing is closed, which our own recorder I/O does.
  if (action == "add") return DeviceEvent::kArrival;
  if (action == "remove") return DeviceEvent::kRemoval;
  return DeviceEvent::kNone;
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
    if (options_.use_uevent) uevent_ = open_uevent_socket();
    if (uevent_ >= 0) {
      source = Source::kUevent;
    } else {
      source = Source::kPolling;
      // What is there now was seen by the start-up scan; only changes count.
      if (!list_block_devices(options_.sysfs_block, known_devices_)) known_devices_.clear();
    }
  }
  source_.store(source);
  stopping_.store(false);
  running_.store(true);
  try {
    thread_ = std::thread([this] { run(); });
  } catch (...) {
    running_.store(false);
    source_.store(Source::kNone);
    close_fd(uevent_);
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
  close_wake();
  known_devices_.clear();
  running_.store(false);
  source_.store(Source::kNone);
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
  const bool added = std::any_of(now.begin(), now.end(), [&](const std::string& name) {
    return !known_devices_.count(name);
  });
  known_devices_ = std::move(now);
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
    const DeviceEvent event = parse_uevent(buffer.data(), static_cast<std::size_t>(n));
    if (event == DeviceEvent::kArrival && on_arrival_) on_arrival_();
    if (event == DeviceEvent::kRemoval && on_removal_) on_removal_();
  }
}

void DeviceMonitor::run() {
  using Clock = std::chrono::steady_clock;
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
    const std::size_t first_watch = fds.size();
    for (std::size_t i = 0; i < watches_.size(); ++i) {
      if (!watch_live[i]) continue;
      fds.push_back(pollfd{watches_[i].fd, POLLIN, 0});
      watch_of.push_back(i);
    }

    int timeout = -1;
    if (polling) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(next_poll - Clock::now());
      timeout = static_cast<int>(std::max<std::chrono::milliseconds::rep>(0, left.count()));
    }
    const int ready = ::poll(fds.data(), fds.size(), timeout);
    if (ready < 0 && errno != EINTR) break;  // cannot wait: end rather than spin
    if (stopping_.load()) break;

    if (ready > 0) {
      if (fds[0].revents) drain(wake_[0]);
      if (uevent_ >= 0 && fds[1].revents) read_uevents();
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
  }
}

}  // namespace platform
