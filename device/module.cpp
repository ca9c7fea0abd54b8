#include "device/module.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <system_error>

namespace {

std::atomic<PayloadRelease> g_payload_release{nullptr};
std::atomic<unsigned> g_late_worker_reports{0};

void release_payload(void* payload) {
  if (payload == nullptr) return;
  PayloadRelease release = g_payload_release.load(std::memory_order_acquire);
  if (release != nullptr) {
    release(payload);
  } else {
    std::free(payload);
  }
}

}  // namespace

void* make_letter_payload(char letter) {
  auto* payload = static_cast<char*>(std::malloc(1));
  if (payload != nullptr) *payload = letter;
  return payload;
}

void* make_payload_copy(const void* data, std::size_t size) {
  void* payload = std::malloc(size == 0 ? 1 : size);
  if (payload != nullptr && size != 0) std::memcpy(payload, data, size);
  return payload;
}

void set_payload_release(PayloadRelease release) {
  g_payload_release.store(release, std::memory_order_release);
}

// ---------------------------------------------------------------------------
// observer

observer::observer() : join_timeout_ms_(kWorkerJoinTimeoutMs) {}

observer::~observer() {
  join_thread();
  // Whatever is still queued (messages behind MSG_STOP, or everything when no
  // thread ran) is released unhandled.
  for (;;) {
    {
      std::lock_guard<std::mutex> guard(queue_lock_);
      if (queue_.empty()) break;
    }
    observer::dequeue();
  }
}

void observer::enqueue(ModuleMessage* message) {
  std::lock_guard<std::mutex> guard(queue_lock_);
  queue_.push_back(message);
  // Signalled under the lock: once the worker has seen MSG_STOP the observer
  // may go, so nothing may touch it after the lock is released.
  queue_cv_.notify_one();
}

void observer::enqueue_all(const std::vector<ModuleMessage*>& messages) {
  std::lock_guard<std::mutex> guard(queue_lock_);
  queue_.insert(queue_.end(), messages.begin(), messages.end());
  queue_cv_.notify_one();
}

void observer::dequeue() {
  ModuleMessage* message;
  {
    std::lock_guard<std::mutex> guard(queue_lock_);
    if (queue_.empty()) return;
    message = queue_.front();
    queue_.pop_front();
  }
  bool last;
  {
    std::lock_guard<std::mutex> guard(message->lock);
    last = --message->references == 0;
  }
  if (last) {
    release_payload(message->payload);
    delete message;
  }
}

std::size_t observer::queued() const {
  std::lock_guard<std::mutex> guard(queue_lock_);
  return queue_.size();
}

unsigned observer::late_worker_reports() {
  return g_late_worker_reports.load();
}

void observer::worker_loop(module* owner) {
  observer* self = owner;
  bool running = true;
  std::unique_lock<std::mutex> guard(self->queue_lock_);
  while (running) {
    // Idle until a message comes; MSG_STOP wakes it like any other.
    self->queue_cv_.wait(guard, [self] { return !self->queue_.empty(); });
    ModuleMessage* message = self->queue_.front();
    guard.unlock();
    if (message->id == MSG_STOP) {
      running = false;
    } else {
      self->handler_(owner, message);
    }
    self->dequeue();
    guard.lock();
  }
  guard.unlock();
  self->mark_done();
}

void observer::mark_done() {
  {
    std::lock_guard<std::mutex> guard(done_lock_);
    done_ = true;
  }
  done_cv_.notify_all();
}

bool observer::start_thread() {
  if (thread_.joinable() || owner_ == nullptr) return false;
  try {
    thread_ = std::thread(&observer::worker_loop, owner_);
  } catch (const std::system_error&) {
    return false;
  }
  thread_id_ = static_cast<std::uint32_t>(std::hash<std::thread::id>{}(thread_.get_id()));
  return true;
}

void observer::join_thread() {
  if (!thread_.joinable()) return;
  {
    std::unique_lock<std::mutex> guard(done_lock_);
    auto done = [this] { return done_; };
    if (!done_cv_.wait_for(guard, std::chrono::milliseconds(join_timeout_ms_), done)) {
      // A pass-through request may block for its whole time-out; the queue
      // and the module stay until the thread is really gone.
      std::fprintf(stderr, "module worker thread %u is late to stop after %d ms; still waiting\n",
                   static_cast<unsigned>(thread_id_), join_timeout_ms_);
      g_late_worker_reports.fetch_add(1);
      done_cv_.wait(guard, done);
    }
  }
  thread_.join();
}

// ---------------------------------------------------------------------------
// subject

subject::subject() = default;

subject::~subject() {
  notify(MSG_STOP, nullptr);
}

void subject::attach(observer* o) {
  std::lock_guard<std::mutex> guard(lock_);
  observers_.insert(o);
}

void subject::detach(observer* o) {
  std::lock_guard<std::mutex> guard(lock_);
  observers_.erase(o);
}

void subject::detach_all() {
  std::lock_guard<std::mutex> guard(lock_);
  observers_.clear();
}

void subject::notify(std::int32_t id, void* payload) {
  std::lock_guard<std::mutex> guard(lock_);
  if (observers_.empty()) {
    release_payload(payload);
    return;
  }
  auto* message = new ModuleMessage;
  message->references = static_cast<std::uint32_t>(observers_.size());
  message->sender = this;
  message->id = id;
  message->payload = payload;
  // Lock order: this subject's lock, then each observer's queue lock.
  for (observer* o : observers_) o->enqueue(message);
}

void subject::notify_all(const std::vector<std::pair<std::int32_t, void*>>& messages) {
  std::lock_guard<std::mutex> guard(lock_);
  if (observers_.empty()) {
    for (const auto& m : messages) release_payload(m.second);
    return;
  }
  std::vector<ModuleMessage*> batch;
  batch.reserve(messages.size());
  for (const auto& m : messages) {
    auto* message = new ModuleMessage;
    message->references = static_cast<std::uint32_t>(observers_.size());
    message->sender = this;
    message->id = m.first;
    message->payload = m.second;
    batch.push_back(message);
  }
  for (observer* o : observers_) o->enqueue_all(batch);
}

// ---------------------------------------------------------------------------
// module

module::module() {
  owner_ = this;
  handler_ = &dispatch_to_module;
}

void module::stop_worker() {
  if (stopped_) return;
  stopped_ = true;
  attach(this);
  notify(MSG_STOP, nullptr);
  // MSG_STOP has gone to everyone; the subject destructor must not send it again.
  detach_all();
  join_thread();
}

module::~module() {
  // Concrete modules normally stopped the worker already; if not, the subject
  // destructor's MSG_STOP reaches the own thread too.
  if (!stopped_) attach(this);
}

void dispatch_to_module(module* owner, ModuleMessage* message) {
  owner->handle_message(message);
}
