// What the pages need of the window around them: somewhere to send what the
// user syncs, and the program's fixed message boxes. The application side
// implements both (the bridge and the message box set), so that the pages do
// not depend on it.
#pragma once

#include <cstdint>

class SettingsRecord;
class wxMessageDialog;

class RecorderRequests {
 public:
  // GUI thread. Sets the recorder's clock to *time, or to now when time is
  // null (the misdated recordings are renamed first).
  virtual void send_time(const std::int64_t* time) = 0;
  // GUI thread. Writes the settings record (and the schedule with it, where
  // the record asks for scheduled recording).
  virtual void send_settings(const SettingsRecord& settings) = 0;

 protected:
  ~RecorderRequests() = default;
};

class PageMessageBoxes {
 public:
  // Box i of the message table (kBoxNoCard to kBoxChooseProfile); null for
  // any other index.
  virtual wxMessageDialog* box(int index) const = 0;

 protected:
  ~PageMessageBoxes() = default;
};
