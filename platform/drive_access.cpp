/*
 * Keeps one process-wide DriveAccess in a mutex-guarded slot. The first use fills an empty slot
 * with the Linux implementation. install_drive_access replaces it, and ScopedDriveAccess swaps one
 * in and puts the old one back when it ends.
 */
#include "platform/drive_access.h"

#include <mutex>
#include <utility>

#include "platform/linux_drive_access.h"

namespace platform {
namespace {

std::mutex& access_lock() {
  static std::mutex lock;
  return lock;
}

std::shared_ptr<DriveAccess>& installed() {
  static std::shared_ptr<DriveAccess> access;
  return access;
}

}  // namespace

std::shared_ptr<DriveAccess> current_drive_access() {
  std::lock_guard<std::mutex> hold(access_lock());
  // An empty slot, whether at first use or after installing null, gets a fresh Linux
  // implementation.
  if (!installed()) installed() = std::make_shared<LinuxDriveAccess>();
  return installed();
}

DriveAccess& drive_access() { return *current_drive_access(); }

void install_drive_access(std::shared_ptr<DriveAccess> access) {
  std::lock_guard<std::mutex> hold(access_lock());
  installed() = std::move(access);  // null: back to the Linux one on next use
}

ScopedDriveAccess::ScopedDriveAccess(std::shared_ptr<DriveAccess> access) {
  std::lock_guard<std::mutex> hold(access_lock());
  // Swapping under the lock captures exactly the implementation replaced, so nested scopes restore
  // correctly when they end in reverse order.
  previous_ = std::exchange(installed(), std::move(access));
}

ScopedDriveAccess::~ScopedDriveAccess() { install_drive_access(std::move(previous_)); }

}  // namespace platform
