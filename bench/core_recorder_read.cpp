// How long a recorder takes from being offered (MSG_DRIVE_CANDIDATE) to its
// full read reaching the bridge (MSG_DATA_READ), against a simulated recorder,
// and how many volume opens a full read costs.

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <mutex>
#include <vector>

#include "device/dvr_interface.h"
#include "platform/simulated_recorder.h"

namespace {

using Clock = std::chrono::steady_clock;

// Stands in for the bridge: notes when a message about a letter arrives.
class Waiter final : public module {
 public:
  // stop_worker runs before the members are destroyed, since handle_message locks lock_ and
  // signals cv_.
  ~Waiter() { stop_worker(); }

  void handle_message(ModuleMessage* message) override {
    // Messages without a payload are ignored; for the rest the payload's first byte is the drive
    // letter, only the latest message is kept, and seen_ counts every one.
    if (message->payload == nullptr) return;
    std::lock_guard<std::mutex> guard(lock_);
    last_id_ = message->id;
    last_letter_ = *static_cast<const char*>(message->payload);
    arrived_ = Clock::now();
    ++seen_;
    cv_.notify_all();
  }

  // Waits for the next message with that id about that letter; its arrival time.
  bool wait(std::int32_t id, char letter, Clock::time_point* when) {
    std::unique_lock<std::mutex> guard(lock_);
    // Waits at most 10 s for a message newer than the last consumed one whose id and letter both
    // match; since only the latest is kept, a later message about something else hides an earlier
    // match.
    bool ok = cv_.wait_for(guard, std::chrono::seconds(10), [&] {
      return seen_ > consumed_ && last_id_ == id && last_letter_ == letter;
    });
    // Moved up even after a timeout, so the next wait accepts only messages that come after this
    // call.
    consumed_ = seen_;
    if (ok && when != nullptr) *when = arrived_;
    return ok;
  }
  // Called just before each request, so a reply left from an earlier step cannot satisfy the wait
  // that follows.
  void mark() {
    std::lock_guard<std::mutex> guard(lock_);
    consumed_ = seen_;
  }

 private:
  std::mutex lock_;
  std::condition_variable cv_;
  std::int32_t last_id_ = -1;
  char last_letter_ = 0;
  Clock::time_point arrived_;
  unsigned seen_ = 0;
  unsigned consumed_ = 0;
};

// Takes a copy, so sorting leaves the caller's order alone; an even count averages the two middle
// values, e.g. {3, 1, 4, 2} sorts to {1, 2, 3, 4} and gives (2 + 3) / 2 = 2.5. It needs at least
// one value.
double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  const std::size_t n = v.size();
  return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

}  // namespace

int main() {
  constexpr int kRuns = 20;
  constexpr char kLetter = 'E';

  auto drives = std::make_shared<platform::SimulatedDrives>();
  platform::ScopedDriveAccess scoped(drives);
  platform::SimulatedRecorder recorder("K53", "1.0.0");

  Waiter bridge;
  auto dvr = std::make_unique<dvr_interface>();
  dvr->attach(&bridge);
  dvr->attach(dvr.get());
  bridge.attach(dvr.get());
  if (!bridge.start_thread() || !dvr->start_thread()) {
    std::fprintf(stderr, "could not start the worker threads\n");
    return 1;
  }

  std::vector<double> arrival_ms;
  std::vector<double> read_ms;
  int arrival_opens = 0;
  int read_opens = 0;
  bool ok = true;
  for (int run = 0; run < kRuns && ok; ++run) {
    drives->plug(kLetter, recorder);
    // The log is cleared after the plug, so the opens counted are those from the candidate message
    // to its read.
    recorder.clear_log();
    bridge.mark();
    const Clock::time_point sent = Clock::now();
    dvr->notify(MSG_DRIVE_CANDIDATE, make_letter_payload(kLetter));
    Clock::time_point got;
    ok = bridge.wait(MSG_DATA_READ, kLetter, &got);
    if (!ok) break;
    arrival_ms.push_back(std::chrono::duration<double, std::milli>(got - sent).count());
    // Only the last run's count is kept and printed.
    arrival_opens = recorder.volume_opens();

    // One full read on its own.
    recorder.clear_log();
    bridge.mark();
    const Clock::time_point asked = Clock::now();
    dvr->notify(MSG_READ_ALL, make_letter_payload(kLetter));
    ok = bridge.wait(MSG_DATA_READ, kLetter, &got);
    if (!ok) break;
    read_ms.push_back(std::chrono::duration<double, std::milli>(got - asked).count());
    read_opens = recorder.volume_opens();

    // Unplug, so the next run finds it anew.
    drives->pull(kLetter);
    bridge.mark();
    // The removal reply is awaited so that the next run offers the letter afresh.
    dvr->recheck_drives();
    ok = bridge.wait(MSG_DEVICE_REMOVED, kLetter, nullptr);
  }

  // Each attach made above is undone before dvr is destroyed.
  bridge.detach(dvr.get());
  dvr->detach(&bridge);
  dvr->detach(dvr.get());
  dvr.reset();
  if (!ok) {
    std::fprintf(stderr, "a reply did not come\n");
    return 1;
  }

  std::printf("runs: %d\n", kRuns);
  std::printf("MSG_DRIVE_CANDIDATE to MSG_DATA_READ: median %.1f ms (min %.1f, max %.1f)\n",
              median(arrival_ms), *std::min_element(arrival_ms.begin(), arrival_ms.end()),
              *std::max_element(arrival_ms.begin(), arrival_ms.end()));
  std::printf("MSG_READ_ALL to MSG_DATA_READ: median %.1f ms (min %.1f, max %.1f)\n", median(read_ms),
              *std::min_element(read_ms.begin(), read_ms.end()), *std::max_element(read_ms.begin(), read_ms.end()));
  std::printf("volume opens per full read (MSG_READ_ALL): %d\n", read_opens);
  std::printf("volume opens from candidate to first full read: %d\n", arrival_opens);
  std::printf("open handles left: %d\n", drives->open_handles());
  return 0;
}
