// Program-wide constants: the supported recorder models and the registry
// built from them, the five message boxes, the colours and the brand word.
// Everything here is constant data of the core library; the GUI converts the
// colours and styles into its toolkit's types.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "device/page_ids.h"
#include "schedule/schedule_data.h"

// One supported recorder model.
struct ModelRecord {
  std::int32_t id;
  const char* name;          // as the recorder reports it in its information page
  const char* display_name;  // shown after "Model" in the status area
  // The two page bytes follow each other, profiles first, so a settings mode
  // indexes them (see page_for_mode).
  std::uint8_t profiles_page;
  std::uint8_t settings_page;
  std::int32_t schedule_type;  // 2, 3, 4 or kScheduleTypeNone
  CapabilityFlags capabilities;

  // The model's page for a settings mode: its Settings page for
  // kSettingsModeCustom, its Profiles page for any other value (a stored mode
  // outside 0 and 1 must not pick a page that is not the model's).
  constexpr std::uint8_t page_for_mode(std::int32_t mode) const {
    return mode == kSettingsModeCustom ? settings_page : profiles_page;
  }
};

// Model id of a recorder whose name matches no row.
constexpr std::int32_t kDefaultModelId = 1;

inline constexpr std::array<ModelRecord, 6> kModelTable{{
    {0, "K47", "K47", kPageProfilesK47, kPageSettingsK47, kScheduleTypeNone,
     {0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
    {1, "K48", "K48", kPageProfilesK48, kPageSettingsK48, kScheduleTypeThreeHour,
     {1, 1, 1, 1, 0, 0, 0, 0, 0, 0}},
    {5, "K53", "K53", kPageProfilesK53, kPageSettingsK53, kScheduleTypeHourly,
     {1, 1, 1, 1, 0, 0, 0, 0, 0, 0}},
    {10, "K54", "K54", kPageProfilesK54, kPageSettingsK54, kScheduleTypeHourly,
     {1, 1, 1, 1, 0, 0, 0, 0, 0, 0}},
    {3, "KTV85", "KTV85", kPageProfilesKTV85, kPageSettingsKTV85, kScheduleTypeThreeHour,
     {1, 1, 1, 1, 0, 0, 0, 0, 0, 0}},
    {9, "KTV86", "KTV86", kPageProfilesKTV86, kPageSettingsKTV86, kScheduleTypeHourlyExt,
     {1, 1, 1, 1, 1, 1, 1, 1, 1, 0}},
}};

// Model id -> row, ordered by id. Built before main (right after the table)
// and read-only from then on.
extern std::map<std::int32_t, ModelRecord> model_registry;

// The model names of kModelTable, in its order.
std::vector<std::string> model_names();

// Clears the registry and stores every row of kModelTable under its id.
void build_model_registry();

// The registry's row for an id. An id that is not a key yields the row of
// kDefaultModelId; never inserts into the registry and never throws.
const ModelRecord& lookup_model(std::int32_t id);

// Styles of the message boxes, as the toolkit's message-box flags.
constexpr std::int32_t kMessageStyleWarning = 260;       // OK, exclamation icon
constexpr std::int32_t kMessageStyleInformation = 2052;  // OK, information icon

// One message box: English texts, translated when the box is built.
struct MessageRecord {
  const char* caption;
  const char* message;
  std::int32_t style;
};

// Box numbers: rows of kMessageTable.
enum MessageBoxId : int {
  kBoxNoCard = 0,
  kBoxOptionSaved = 1,
  kBoxCustomDateRange = 2,
  kBoxRenameFailed = 3,
  kBoxChooseProfile = 4,
  kMessageBoxCount = 5,
};

inline constexpr std::array<MessageRecord, kMessageBoxCount> kMessageTable{{
    {"Warning!!",
     "SD card is not present in DVR.\nPlease safely eject the DVR,\ninsert a SD card and then "
     "re-connect.",
     kMessageStyleWarning},
    {"Information",
     "The option is saved.\nPlease restart the application\nfor changes take effect.",
     kMessageStyleInformation},
    {"Warning!!", "The custom date cannot be set before year 2010\nand beyond year 2026.",
     kMessageStyleWarning},
    {"Warning!!",
     "The files beyond year 2026 cannot be renamed.\nPlease rename, backup or delete manually.",
     kMessageStyleWarning},
    {"Warning!!", "Please choose one profile before sync settings.", kMessageStyleWarning},
}};

// A colour of our own; the GUI turns it into its toolkit's colour.
struct Rgba {
  std::uint8_t red;
  std::uint8_t green;
  std::uint8_t blue;
  std::uint8_t alpha;
  friend constexpr bool operator==(const Rgba& a, const Rgba& b) {
    return a.red == b.red && a.green == b.green && a.blue == b.blue && a.alpha == b.alpha;
  }
};

inline constexpr Rgba kPanelGrey{235, 235, 235, 255};  // filler panels of the main window
inline constexpr Rgba kWhite{255, 255, 255, 255};      // page panels
inline constexpr Rgba kBlack{0, 0, 0, 255};            // the toolkit's stock black

// Folder name and file-name prefix of recorded files, and the vendor word of
// the recorder's INQUIRY data.
inline constexpr char kBrandWord[] = "Movra";
