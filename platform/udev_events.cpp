// udev's device events through libudev's monitor: udev sends them once its
// rules have run, so the device node already has its owner and mode.
#include <libudev.h>
#include <poll.h>
#include <unistd.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "platform/device_monitor.h"

namespace platform {
namespace {

constexpr int kReceiveBuffer = 256 * 1024;

class UdevEvents : public EventSource {
 public:
  UdevEvents(udev* context, udev_monitor* monitor) : udev_(context), monitor_(monitor) {}
  ~UdevEvents() override {
    udev_monitor_unref(monitor_);
    udev_unref(udev_);
  }
  UdevEvents(const UdevEvents&) = delete;
  UdevEvents& operator=(const UdevEvents&) = delete;

  int fd() const override { return udev_monitor_get_fd(monitor_); }
  short events() const override { return POLLIN; }

  std::vector<DeviceEvent> take(short revents) override {
    std::vector<DeviceEvent> events;
    if (!(revents & POLLIN)) return events;
    // The monitor's socket does not block: read until it is empty.
    while (udev_device* device = udev_monitor_receive_device(monitor_)) {
      const char* action = udev_device_get_action(device);
      // "change" is left out, as with the kernel's events: udev raises one
      // whenever a block device opened for writing is closed.
      if (action != nullptr && std::strcmp(action, "add") == 0) events.push_back(DeviceEvent::kArrival);
      if (action != nullptr && std::strcmp(action, "remove") == 0) events.push_back(DeviceEvent::kRemoval);
      udev_device_unref(device);
    }
    return events;
  }

 private:
  udev* udev_;
  udev_monitor* monitor_;
};

}  // namespace

std::unique_ptr<EventSource> open_udev_events(const std::string& running_marker) {
  // Without a running udev its monitor would stay silent for good.
  if (running_marker.empty() || ::access(running_marker.c_str(), F_OK) != 0) return nullptr;
  udev* context = udev_new();
  if (context == nullptr) return nullptr;
  udev_monitor* monitor = udev_monitor_new_from_netlink(context, "udev");
  if (monitor == nullptr || udev_monitor_filter_add_match_subsystem_devtype(monitor, "block", nullptr) < 0 ||
      udev_monitor_enable_receiving(monitor) < 0) {
    if (monitor != nullptr) udev_monitor_unref(monitor);
    udev_unref(context);
    return nullptr;
  }
  // A burst (a hub with several drives) should not overflow the queue.
  udev_monitor_set_receive_buffer_size(monitor, kReceiveBuffer);
  return std::make_unique<UdevEvents>(context, monitor);
}

}  // namespace platform
