// The messaging framework: message lifetimes across threads, ordering, stop
// handling and module destruction.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <map>
#include <memory>
#include <mutex>
#include <numeric>
#include <thread>
#include <vector>

#include "device/module.h"
#include "tests/link/recording_module.h"

namespace {

using link_test::kWaitLimit;
using link_test::RecordingModule;
using link_test::TestSubject;

// Message identifiers for the tests. Several tests add small offsets (kPing + 1, kPing + 9) to get
// further distinct ids. Handlers react to kPing alone, so a reply never triggers another reply.
constexpr std::int32_t kPing = 0x4000100;
constexpr std::int32_t kPong = 0x4000101;

// Counts payload releases and remembers which thread released each payload.
class ReleaseLog {
 public:
  // This is a function-local static, so every test shares one log. The release hook is a plain
  // function pointer and cannot reach per-test state, which is why SetUp resets this log before
  // each test.
  static ReleaseLog& instance() {
    static ReleaseLog log;
    return log;
  }
  // Installed through set_payload_release in SetUp, so each payload the framework lets go of is
  // recorded here.
  static void release(void* payload) { instance().record(payload); }

  void reset() {
    std::lock_guard<std::mutex> guard(lock_);
    by_payload_.clear();
    total_ = 0;
  }
  int total() const {
    std::lock_guard<std::mutex> guard(lock_);
    return total_;
  }
  // Returns false when kWaitLimit passes first, so a lost release fails the test instead of
  // hanging it. The comparison is >=, so extra releases still satisfy it.
  bool wait_total(int n) {
    std::unique_lock<std::mutex> guard(lock_);
    return cv_.wait_for(guard, kWaitLimit, [&] { return total_ >= n; });
  }
  // Releases of one payload, tagged by the byte it held.
  int times(char tag) const {
    std::lock_guard<std::mutex> guard(lock_);
    auto it = by_payload_.find(tag);
    return it == by_payload_.end() ? 0 : static_cast<int>(it->second.size());
  }
  // Gives the thread of the first release of that tag. When there was none it gives a
  // default-constructed id, which compares unequal to any running thread.
  std::thread::id releaser(char tag) const {
    std::lock_guard<std::mutex> guard(lock_);
    auto it = by_payload_.find(tag);
    return it == by_payload_.end() || it->second.empty() ? std::thread::id() : it->second[0];
  }

 private:
  // The tag byte is read before std::free, so a payload must be non-null, hold at least one byte
  // and come from the C allocator.
  void record(void* payload) {
    {
      std::lock_guard<std::mutex> guard(lock_);
      by_payload_[*static_cast<char*>(payload)].push_back(std::this_thread::get_id());
      ++total_;
    }
    // Freed only after the lock is dropped, since only the tag was needed.
    std::free(payload);
    // Notifying after unlocking lets a wait_total waiter take lock_ at once.
    cv_.notify_all();
  }

  mutable std::mutex lock_;
  std::condition_variable cv_;
  // One entry per release, so a vector longer than one shows a payload released twice.
  std::map<char, std::vector<std::thread::id>> by_payload_;
  int total_ = 0;
};

// A latch a handler can wait on, with a limit so a broken test cannot hang.
class Gate {
 public:
  // There is no way to close the gate again, so each Gate serves one step. Setting open_ under
  // lock_ keeps a waiter from missing it between its check and its sleep.
  void open() {
    {
      std::lock_guard<std::mutex> guard(lock_);
      open_ = true;
    }
    cv_.notify_all();
  }
  // Returns false after kWaitLimit. A handler blocked here therefore still finishes, and a test
  // that never opens the gate fails instead of hanging.
  bool wait() {
    std::unique_lock<std::mutex> guard(lock_);
    return cv_.wait_for(guard, kWaitLimit, [&] { return open_; });
  }
  bool is_open() const {
    std::lock_guard<std::mutex> guard(lock_);
    return open_;
  }

 private:
  mutable std::mutex lock_;
  std::condition_variable cv_;
  bool open_ = false;
};

// Exposes the queue so tests can see that one message object is shared.
class PeekModule : public RecordingModule {
 public:
  // Reads the queue under queue_lock_ because the worker may pop from it. The pointer is not owned
  // and is valid only while that message is still queued.
  ModuleMessage* front() const {
    std::lock_guard<std::mutex> guard(queue_lock_);
    return queue_.empty() ? nullptr : queue_.front();
  }
};

class MessagingTest : public ::testing::Test {
 protected:
  // The log is reset before the hook is installed, so counts and thread ids from an earlier test
  // cannot leak in.
  void SetUp() override {
    ReleaseLog::instance().reset();
    set_payload_release(&ReleaseLog::release);
  }
  // Clears the process-wide hook installed in SetUp.
  void TearDown() override { set_payload_release(nullptr); }

  ReleaseLog& log() { return ReleaseLog::instance(); }
};

// No wait is needed: the check runs right after notify, so the payload must be released inside
// notify itself.
TEST_F(MessagingTest, NotifyWithoutObserverFreesThePayloadAtOnce) {
  TestSubject s;
  s.notify(kPing, make_letter_payload('a'));
  EXPECT_EQ(log().times('a'), 1);
}

// Attaching a twice still leaves one queue entry. Both queues point at the same message, whose
// references equal the number of distinct observers. The payload survives the first dequeue and
// goes with the second, when the count reaches zero.
TEST_F(MessagingTest, OneMessageIsSharedAndFreedByTheLastDequeue) {
  PeekModule a, b;
  TestSubject s;
  s.attach(&a);
  s.attach(&b);
  s.attach(&a);  // no duplicates
  s.notify(kPing, make_letter_payload('a'));

  ASSERT_EQ(a.queued(), 1u);
  ASSERT_EQ(b.queued(), 1u);
  ModuleMessage* m = a.front();
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(m, b.front());
  EXPECT_EQ(m->references, 2u);
  EXPECT_EQ(m->id, kPing);
  EXPECT_EQ(m->sender, &s);

  a.dequeue();
  EXPECT_EQ(log().times('a'), 0);
  b.dequeue();
  EXPECT_EQ(log().times('a'), 1);

  s.detach(&a);
  s.detach(&b);
  s.detach(&b);  // absent: no effect
}

// Whichever receiver's thread lets go last frees the message and its payload.
class LastReleaserTest : public MessagingTest, public ::testing::WithParamInterface<int> {};

// GetParam picks which module blocks on the gate for kPing. While blocked, that module holds the
// ping and has the pong queued, so nothing is released even after the fast module has handled
// both. Once the gate opens, the slow thread drops the last reference to each message and must be
// the one that frees 'p'.
TEST_P(LastReleaserTest, PayloadFreedOnceByTheSlowerThread) {
  const int slow_index = GetParam();
  RecordingModule modules[2];
  TestSubject s;
  Gate gate;
  std::thread::id slow_thread;
  std::mutex slow_lock;
  // The thread id is stored under slow_lock because the test thread reads it later.
  modules[slow_index].on_message = [&](const ModuleMessage& m) {
    {
      std::lock_guard<std::mutex> guard(slow_lock);
      slow_thread = std::this_thread::get_id();
    }
    if (m.id == kPing) gate.wait();
  };
  RecordingModule& fast = modules[1 - slow_index];
  RecordingModule& slow = modules[slow_index];
  s.attach(&modules[0]);
  s.attach(&modules[1]);
  ASSERT_TRUE(modules[0].start_thread());
  ASSERT_TRUE(modules[1].start_thread());

  s.notify(kPing, make_letter_payload('p'));
  s.notify(kPong, make_letter_payload('q'));
  // The fast one has handled both, so it has released the first message.
  ASSERT_TRUE(fast.wait_for(kPong).has_value());
  // The total is zero, not one, because the slow module still references both messages.
  EXPECT_EQ(log().total(), 0);

  gate.open();
  ASSERT_TRUE(log().wait_total(2));
  EXPECT_EQ(log().times('p'), 1);
  EXPECT_EQ(log().times('q'), 1);
  {
    std::lock_guard<std::mutex> guard(slow_lock);
    EXPECT_EQ(log().releaser('p'), slow_thread);
  }
  // Two handled messages show the slow handler also ran for the pong after the gate opened.
  EXPECT_EQ(slow.size(), 2u);

  s.detach(&modules[0]);
  s.detach(&modules[1]);
}

INSTANTIATE_TEST_SUITE_P(EitherObserver, LastReleaserTest, ::testing::Values(0, 1));

// Before start_thread, notify only queues: queued() counts waiting messages and size() counts
// handled ones, so 5 and 0. The started worker must drain them in sending order, each id and tag
// matching its position.
TEST_F(MessagingTest, MessagesSentBeforeTheThreadStartsAreHandledInOrder) {
  RecordingModule m;
  TestSubject s;
  s.attach(&m);
  const char tags[] = {'a', 'b', 'c', 'd', 'e'};
  for (int i = 0; i < 5; ++i) s.notify(kPing + i, make_letter_payload(tags[i]));
  EXPECT_EQ(m.queued(), 5u);
  EXPECT_EQ(m.size(), 0u);

  ASSERT_TRUE(m.start_thread());
  EXPECT_FALSE(m.start_thread());  // one worker per module
  ASSERT_TRUE(m.wait_count(5));
  auto got = m.received();
  ASSERT_EQ(got.size(), 5u);
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(got[i].id, kPing + i);
    EXPECT_EQ(got[i].letter(), tags[i]);
  }
  // Handling is recorded before the release, so the releases are awaited separately before
  // detaching.
  ASSERT_TRUE(log().wait_total(5));
  s.detach(&m);
}

// Each round sends a unit of three with notify_all. Handling kPing makes the worker queue kPing +
// 9 to itself while b and c may still be arriving. A round passes only if the reply lands after
// all three. Twenty rounds give interleaving a chance to show.
TEST_F(MessagingTest, MessagesSentAsOneUnitComeBeforeWhatTheWorkerSendsItself) {
  RecordingModule m;
  // The module observes itself, so its own notify reaches its own queue. The matching detach comes
  // last.
  m.attach(&m);
  TestSubject s;
  s.attach(&m);
  // Handling the first of a unit makes the worker send itself a reply at
  // once, as the recorder module queues its read-back after a write.
  m.on_message = [&m](const ModuleMessage& message) {
    if (message.id == kPing) m.notify(kPing + 9, make_letter_payload('r'));
  };
  ASSERT_TRUE(m.start_thread());
  for (int round = 0; round < 20; ++round) {
    // Counting from the size before the round makes ids(from) hold this round's four ids alone.
    const std::size_t from = m.size();
    s.notify_all({{kPing, make_letter_payload('a')},
                  {kPing + 1, make_letter_payload('b')},
                  {kPing + 2, make_letter_payload('c')}});
    ASSERT_TRUE(m.wait_count(from + 4));
    EXPECT_EQ(m.ids(from), (std::vector<std::int32_t>{kPing, kPing + 1, kPing + 2, kPing + 9})) << round;
  }
  s.detach(&m);
  m.detach(&m);
}

// The stop is second in the queue, so the worker handles kPing, ends on the stop, and never hands
// b or c to the handler. Destroying the module releases them. The stop carries no payload, so the
// three logged releases are a, b and c.
TEST_F(MessagingTest, StopIsNeverHandledAndWhatFollowsIsReleasedUnhandled) {
  TestSubject s;
  std::vector<std::int32_t> handled;  // written by the worker, read after it ended
  auto m = std::make_unique<RecordingModule>();
  m->on_message = [&](const ModuleMessage& msg) { handled.push_back(msg.id); };
  s.attach(m.get());
  s.notify(kPing, make_letter_payload('a'));
  s.notify(MSG_STOP, nullptr);
  s.notify(kPing + 1, make_letter_payload('b'));
  s.notify(kPing + 2, make_letter_payload('c'));
  ASSERT_TRUE(m->start_thread());
  ASSERT_TRUE(m->wait_for(kPing).has_value());
  s.detach(m.get());
  // Destroying the module ends the worker and releases the queued payloads, so handled is read
  // only after this line.
  m.reset();

  EXPECT_EQ(handled, std::vector<std::int32_t>{kPing});
  EXPECT_EQ(log().total(), 3);
  EXPECT_EQ(log().times('b'), 1);
  EXPECT_EQ(log().times('c'), 1);
}

// No thread was started, so destruction at the end of the block must release both payloads without
// calling the handler. With no worker to wait for, it must not count as a late worker.
TEST_F(MessagingTest, DestroyingAModuleWithoutThreadReleasesItsQueue) {
  const unsigned late_before = observer::late_worker_reports();
  bool called = false;
  {
    TestSubject s;
    RecordingModule m;
    m.on_message = [&](const ModuleMessage&) { called = true; };
    s.attach(&m);
    s.notify(kPing, make_letter_payload('a'));
    s.notify(kPong, make_letter_payload('b'));
    s.detach(&m);
  }
  EXPECT_FALSE(called);
  EXPECT_EQ(log().total(), 2);
  EXPECT_EQ(observer::late_worker_reports(), late_before);
}

// Destroying s while m is attached sends m a stop after the ping. Waiting for the ping's release
// puts the worker past it before a new subject sends the pong, which then stays unhandled.
TEST_F(MessagingTest, DestroyedSubjectSendsStopToItsObservers) {
  RecordingModule m;
  ASSERT_TRUE(m.start_thread());
  {
    TestSubject s;
    s.attach(&m);
    s.notify(kPing, make_letter_payload('a'));
  }
  ASSERT_TRUE(m.wait_for(kPing).has_value());
  ASSERT_TRUE(log().wait_total(1));
  // The worker has ended on that stop: what comes now is never handled.
  TestSubject later;
  later.attach(&m);
  later.notify(kPong, make_letter_payload('b'));
  later.detach(&m);
  EXPECT_EQ(m.ids(), std::vector<std::int32_t>{kPing});
}

// An id far from kPing and a negative one pass through unchanged. The -5 message has no payload,
// so exactly one release is awaited. Waiting for -5 is enough because messages are handled in
// order.
TEST_F(MessagingTest, IdentifiersOutsideTheTableReachTheHandler) {
  RecordingModule m;
  TestSubject s;
  s.attach(&m);
  ASSERT_TRUE(m.start_thread());
  s.notify(0x7123456, make_letter_payload('x'));
  s.notify(-5, nullptr);
  ASSERT_TRUE(m.wait_for(-5).has_value());
  EXPECT_EQ(m.ids(), (std::vector<std::int32_t>{0x7123456, -5}));
  ASSERT_TRUE(log().wait_total(1));
  s.detach(&m);
}

// A module with a member its handler uses: its destructor stops the worker
// before the member goes.
class ModuleWithMembers final : public module {
 public:
  // table_ holds 1000 ones, so sum_ becomes 1000 once the handler gets past its gate.
  ModuleWithMembers(Gate& entered, std::atomic<bool>& done_when_stopped)
      : entered_(entered), done_when_stopped_(done_when_stopped), table_(1000, 1) {}
  // Opening destroying_ lets the blocked handler continue. stop_worker runs in this body because
  // table_ is destroyed right after it; a worker still running then could read a destroyed vector.
  // done_when_stopped_ records whether the handler had finished when stop_worker returned.
  ~ModuleWithMembers() {
    destroying_.open();
    stop_worker();
    done_when_stopped_ = handler_done_.load();
  }
  // Opening entered_ tells the test the handler is running. It then blocks until the destructor
  // begins, so destruction always starts mid-handler.
  void handle_message(ModuleMessage*) override {
    entered_.open();
    destroying_.wait();
    sum_ = std::accumulate(table_.begin(), table_.end(), 0);
    handler_done_ = true;
  }
  int sum_ = 0;

 private:
  Gate& entered_;
  std::atomic<bool>& done_when_stopped_;
  Gate destroying_;
  std::vector<int> table_;
  std::atomic<bool> handler_done_{false};
};

// The module is reset while its handler is blocked. The test passes only if stop_worker waited for
// the handler, shown by done_when_stopped, and the payload was released exactly once.
TEST_F(MessagingTest, StopWorkerWaitsForTheHandlerBeforeMembersGo) {
  Gate entered;
  std::atomic<bool> done_when_stopped{false};
  TestSubject s;
  auto m = std::make_unique<ModuleWithMembers>(entered, done_when_stopped);
  s.attach(m.get());
  ASSERT_TRUE(m->start_thread());
  s.notify(kPing, make_letter_payload('a'));
  ASSERT_TRUE(entered.wait());
  s.detach(m.get());
  m.reset();  // the handler is still running here
  EXPECT_TRUE(done_when_stopped);
  EXPECT_EQ(log().times('a'), 1);
}

// With a 20 ms join timeout and a handler blocked on release, destroying the module must count a
// late worker yet keep waiting, so destroyed stays false until the gate opens. Destruction runs on
// its own thread so this one can poll the counter, up to 500 times 10 ms.
TEST_F(MessagingTest, LateWorkerIsReportedAndStillAwaited) {
  Gate entered, release;
  std::atomic<bool> handler_finished{false};
  std::atomic<bool> destroyed{false};
  auto m = std::make_unique<RecordingModule>();
  m->set_join_timeout_ms(20);
  m->on_message = [&](const ModuleMessage&) {
    entered.open();
    release.wait();
    handler_finished = true;
  };
  ASSERT_TRUE(m->start_thread());
  TestSubject s;
  s.attach(m.get());
  s.notify(kPing, make_letter_payload('a'));
  s.detach(m.get());
  ASSERT_TRUE(entered.wait());

  const unsigned late_before = observer::late_worker_reports();
  std::thread destroyer([&] {
    m.reset();
    destroyed = true;
  });
  for (int i = 0; i < 500 && observer::late_worker_reports() == late_before; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_GT(observer::late_worker_reports(), late_before);
  EXPECT_FALSE(destroyed);  // still waiting for the handler
  release.open();
  destroyer.join();
  EXPECT_TRUE(handler_finished);
  EXPECT_EQ(log().times('a'), 1);
}

// Senders on several threads at once, and handlers that send in turn: every
// payload is released exactly once.
TEST_F(MessagingTest, ConcurrentSendersAndRepliesReleaseEveryPayloadOnce) {
  // Two senders each send 200 pings to a and b. Each handler answers a ping with a pong to the
  // other module, and a pong triggers nothing, so each module handles 400 pings plus 400 pongs, 4
  // * kPerSender. Releases total 400 's' (each shared message freed once) plus 800 'r', which is 6
  // * kPerSender.
  constexpr int kPerSender = 200;
  RecordingModule a, b;
  TestSubject s;
  a.on_message = [&](const ModuleMessage& m) {
    if (m.id == kPing) a.notify(kPong, make_letter_payload('r'));
  };
  b.on_message = [&](const ModuleMessage& m) {
    if (m.id == kPing) b.notify(kPong, make_letter_payload('r'));
  };
  s.attach(&a);
  s.attach(&b);
  // a.attach(&b) makes b an observer of a, so a's pong goes to b, and likewise the other way.
  a.attach(&b);
  b.attach(&a);
  ASSERT_TRUE(a.start_thread());
  ASSERT_TRUE(b.start_thread());
  auto send = [&] {
    for (int i = 0; i < kPerSender; ++i) s.notify(kPing, make_letter_payload('s'));
  };
  std::thread t1(send), t2(send);
  t1.join();
  t2.join();
  ASSERT_TRUE(a.wait_count(4 * kPerSender));
  ASSERT_TRUE(b.wait_count(4 * kPerSender));
  ASSERT_TRUE(log().wait_total(6 * kPerSender));
  EXPECT_EQ(log().times('s'), 2 * kPerSender);
  EXPECT_EQ(log().times('r'), 4 * kPerSender);
  a.detach(&b);
  b.detach(&a);
  s.detach(&a);
  s.detach(&b);
}

}  // namespace
