// Publish/subscribe between the recorder module and the bridge: a subject
// sends reference-counted messages to its observers; each observer owns a
// queue drained by one worker thread; a module is both.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <list>
#include <mutex>
#include <set>
#include <thread>
#include <utility>
#include <vector>

// Message identifiers: the whole protocol between the two modules.
enum : std::int32_t {
  MSG_STOP = 0,
  MSG_DRIVE_CANDIDATE = 0x4000000,
  MSG_DRIVE_RECHECK = 0x4000001,
  MSG_DEVICE_CONNECT = 0x4000002,
  MSG_DEVICE_REMOVED = 0x4000003,
  MSG_READ_ALL = 0x4000004,
  MSG_READ_NEXT_BLOCK = 0x4000014,
  MSG_WRITE_TIME = 0x4000015,
  MSG_WRITE_SETTINGS = 0x4000016,
  MSG_WRITE_SCHEDULE = 0x4000017,
  MSG_WRITE_SCHEDULE_BLOCK = 0x4000027,
  MSG_CONNECTED = 0x4001000,
  MSG_NO_MEDIUM = 0x4001001,
  MSG_DATA_READ = 0x4001002,     // payload: a DataRead (device/scsi.h)
  MSG_WRITE_FAILED = 0x4001003,  // a write of a sync failed; payload: the drive letter, the sync's tag
};

class subject;
class observer;
class module;

// One send. Created only by subject::notify; shared by every receiver and
// freed, with its payload, by the last one to release it.
struct ModuleMessage {
  std::mutex lock;            // guards references
  std::uint32_t references;   // receivers still holding the message
  subject* sender;
  std::int32_t id;
  void* payload;              // malloc'ed by the sender, or null; freed with free()
};

// Payloads are plain heap blocks released with free(): a drive letter...
void* make_letter_payload(char letter);
// ...or a copy of any trivially copyable record (a DeviceRecord).
void* make_payload_copy(const void* data, std::size_t size);

// How payloads are released: free() unless replaced. Tests route releases
// through a counter to see that each payload goes exactly once. Set it only
// while no worker thread runs; null restores free().
using PayloadRelease = void (*)(void* payload);
void set_payload_release(PayloadRelease release);

using MessageHandler = void (*)(module* owner, ModuleMessage* message);

class observer {
 public:
  observer();
  virtual void enqueue(ModuleMessage* message);
  // Queues several messages back to back: nothing another thread queues
  // meanwhile lands between them.
  virtual void enqueue_all(const std::vector<ModuleMessage*>& messages);
  // Removes the front message and drops this observer's reference to it.
  // Only called when the queue is not empty.
  virtual void dequeue();

  // The worker thread's procedure.
  static void worker_loop(module* owner);
  // Starts the worker thread (done by the modules' owner after wiring).
  bool start_thread();
  bool thread_started() const { return thread_.joinable(); }
  // Number of queued messages (for tests and diagnostics).
  std::size_t queued() const;
  // How many times a destructor has found a worker late (all observers).
  static unsigned late_worker_reports();

 protected:
  // Not virtual: owners destroy modules through their concrete types.
  ~observer();
  // Waits for the worker thread to end. Past 10 s it logs that the thread is
  // late and keeps waiting: the queue must not go while the thread can run.
  void join_thread();
  // Lets tests shorten the wait before a worker is reported late.
  void set_join_timeout_ms(int ms) { join_timeout_ms_ = ms; }

  std::list<ModuleMessage*> queue_;
  mutable std::mutex queue_lock_;
  // Signalled on every enqueue; an idle worker waits on it.
  std::condition_variable queue_cv_;
  module* owner_ = nullptr;
  MessageHandler handler_ = nullptr;
  std::uint32_t thread_id_ = 0;

 private:
  void mark_done();

  int join_timeout_ms_;
  std::thread thread_;
  std::mutex done_lock_;
  std::condition_variable done_cv_;
  bool done_ = false;
};

class subject {
 public:
  subject();
  virtual void attach(observer* o);
  virtual void detach(observer* o);
  // Sends one message to every attached observer; with none attached the
  // payload is freed at once.
  void notify(std::int32_t id, void* payload);
  // Sends several messages as one unit: each observer gets them back to
  // back, so what its worker sends itself while handling the first comes
  // after the last.
  void notify_all(const std::vector<std::pair<std::int32_t, void*>>& messages);

 protected:
  // Sends MSG_STOP to every observer still attached.
  ~subject();
  // Forgets every observer without telling them.
  void detach_all();

 private:
  std::set<observer*> observers_;
  std::mutex lock_;
};

class module : public observer, public subject {
 public:
  module();
  virtual void handle_message(ModuleMessage* message) = 0;

 protected:
  // A concrete module calls this first in its own destructor, so its worker
  // thread has ended before the module's own members go: sends MSG_STOP to
  // its own thread (and to every observer still attached) and waits for it.
  void stop_worker();
  ~module();

 private:
  bool stopped_ = false;
};

// The handler every module's observer part uses: calls handle_message.
void dispatch_to_module(module* owner, ModuleMessage* message);

// Destructor wait before the worker is reported late.
constexpr int kWorkerJoinTimeoutMs = 10000;
