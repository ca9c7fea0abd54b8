// The window side's picture of the connected recorder, filled from every
// DeviceRecord that arrives. Touched on the GUI thread only; it has no lock.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "device/model_table.h"
#include "device/scsi.h"
#include "device/settings_record.h"
#include "schedule/schedule_data.h"

class DeviceState {
 public:
  // Starts reset: no recorder.
  DeviceState();

  // No drive, model kDefaultModelId, empty version, clock 0, settings all
  // 0xFF, no schedule.
  void Reset();
  // Takes model, firmware version, clock, settings and one schedule block from
  // a record. Sets the record's block index (packet byte 1) to the block count
  // when the schedule had to be made afresh, so no further blocks are fetched.
  // Accepts any bytes in the record.
  void FillFromRecord(DeviceRecord& record);

  // The schedule, or null (model without schedule, or no data yet).
  ScheduleData* schedule() const { return schedule_.get(); }
  // Where the schedule pointer lives. The schedule editor keeps this address
  // rather than the schedule itself, since a fill may replace or delete the
  // schedule while the editor is open: read *schedule_slot() each time.
  std::unique_ptr<ScheduleData>* schedule_slot() { return &schedule_; }

  std::uint8_t drive_letter = 0;  // 0: none; set by the bridge
  std::int32_t model_id = kDefaultModelId;  // key into model_registry
  std::string firmware_version;   // UTF-8
  std::int32_t utc_offset = 0;    // seconds east of UTC
  std::int32_t daylight_saving = 0;
  std::int64_t time = 0;          // recorder clock, seconds since 1970 UTC
  SettingsRecord settings;

 private:
  std::unique_ptr<ScheduleData> schedule_;
};

// Text in the recorders' 8-bit code page (Windows-1252) as UTF-8, up to the
// first NUL or `size` bytes, whichever comes first.
std::string ansi_to_utf8(const std::uint8_t* bytes, std::size_t size);
