// A module for tests: records every message it handles (id and a copy of the
// payload) and lets the test wait for a given one, without fixed sleeps.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <functional>
#include <mutex>
#include <optional>
#include <vector>

#include "device/module.h"
#include "device/scsi.h"

namespace link_test {

// Payload sizes of the protocol: a record for the requests about one recorder
// and for MSG_DATA_READ, one letter byte otherwise.
inline std::size_t payload_size(std::int32_t id) {
  switch (id) {
    case MSG_READ_NEXT_BLOCK:
    case MSG_WRITE_TIME:
    case MSG_WRITE_SETTINGS:
    case MSG_WRITE_SCHEDULE:
    case MSG_WRITE_SCHEDULE_BLOCK:
      return sizeof(DeviceRecord);
    case MSG_DATA_READ:
      return sizeof(DataRead);
    case MSG_WRITE_FAILED:
      return 2;
    default:
      return 1;
  }
}

struct Received {
  std::int32_t id;
  std::vector<std::uint8_t> payload;  // empty for a null payload

  char letter() const { return payload.empty() ? 0 : static_cast<char>(payload[0]); }
  DeviceRecord record() const {
    DeviceRecord r{};
    if (payload.size() >= sizeof r) std::memcpy(&r, payload.data(), sizeof r);
    return r;
  }
  // MSG_DATA_READ's clock read-back.
  ClockReadBack clock() const {
    DataRead read{};
    if (payload.size() == sizeof read) std::memcpy(&read, payload.data(), sizeof read);
    return read.clock;
  }
  // MSG_DATA_READ's stamp: the tag of the last write before it.
  SyncTag stamp() const {
    DataRead read{};
    if (payload.size() == sizeof read) std::memcpy(&read, payload.data(), sizeof read);
    return read.stamp;
  }
};

constexpr std::chrono::milliseconds kWaitLimit{5000};

class RecordingModule : public module {
 public:
  // Runs inside handle_message before the message is recorded.
  std::function<void(const ModuleMessage&)> on_message;

  // Virtual: tests derive their own kinds and hold them as this one.
  virtual ~RecordingModule() { stop_worker(); }

  void handle_message(ModuleMessage* message) override {
    if (on_message) on_message(*message);
    Received r{message->id, {}};
    if (message->payload != nullptr) {
      const auto* bytes = static_cast<const std::uint8_t*>(message->payload);
      r.payload.assign(bytes, bytes + payload_size(message->id));
    }
    {
      std::lock_guard<std::mutex> guard(lock_);
      received_.push_back(std::move(r));
    }
    cv_.notify_all();
  }

  // Position of the first message at or after `from` that matches; nothing
  // when none came within the limit.
  std::optional<std::size_t> wait_match(const std::function<bool(const Received&)>& match,
                                        std::size_t from = 0,
                                        std::chrono::milliseconds limit = kWaitLimit) {
    std::unique_lock<std::mutex> guard(lock_);
    std::optional<std::size_t> found;
    cv_.wait_for(guard, limit, [&] {
      for (std::size_t i = from; i < received_.size(); ++i) {
        if (match(received_[i])) {
          found = i;
          return true;
        }
      }
      return false;
    });
    return found;
  }

  // The same for one id (and one letter, when given).
  std::optional<std::size_t> wait_for(std::int32_t id, char letter = 0, std::size_t from = 0,
                                      std::chrono::milliseconds limit = kWaitLimit) {
    return wait_match(
        [&](const Received& r) { return r.id == id && (letter == 0 || r.letter() == letter); },
        from, limit);
  }

  // Waits until at least `n` messages were handled.
  bool wait_count(std::size_t n, std::chrono::milliseconds limit = kWaitLimit) {
    std::unique_lock<std::mutex> guard(lock_);
    return cv_.wait_for(guard, limit, [&] { return received_.size() >= n; });
  }

  std::vector<Received> received() const {
    std::lock_guard<std::mutex> guard(lock_);
    return received_;
  }
  Received at(std::size_t i) const {
    std::lock_guard<std::mutex> guard(lock_);
    return received_.at(i);
  }
  std::size_t size() const {
    std::lock_guard<std::mutex> guard(lock_);
    return received_.size();
  }
  // Ids received at or after `from`, optionally only those about one letter.
  std::vector<std::int32_t> ids(std::size_t from = 0, char letter = 0) const {
    std::lock_guard<std::mutex> guard(lock_);
    std::vector<std::int32_t> out;
    for (std::size_t i = from; i < received_.size(); ++i) {
      if (letter == 0 || received_[i].letter() == letter) out.push_back(received_[i].id);
    }
    return out;
  }

  using observer::set_join_timeout_ms;

 private:
  mutable std::mutex lock_;
  std::condition_variable cv_;
  std::vector<Received> received_;
};

// A plain sender (the subject destructor is protected).
class TestSubject : public subject {
 public:
  ~TestSubject() {}
};

}  // namespace link_test
