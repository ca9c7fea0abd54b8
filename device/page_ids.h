// Page ids (the index into the main window's page array) and the settings
// modes. Shared by the model table and the GUI so both use one set of numbers.
#pragma once

#include <cstdint>

enum PageId : std::uint8_t {
  kPageTime = 0,
  kPageOption = 1,
  kPageSettingsK47 = 2,
  kPageProfilesK47 = 3,
  kPageSettingsK48 = 4,
  kPageProfilesK48 = 5,
  kPageSettingsTRQ01 = 6,
  kPageSettingsKTV85 = 7,
  kPageProfilesKTV85 = 8,
  kPageSettingsMV6730 = 9,
  kPageProfilesMV6730 = 10,
  kPageSettingsK53 = 11,
  kPageProfilesK53 = 12,
  kPageSettingsTRW02 = 13,
  kPageSettingsK48GEN = 14,
  kPageProfilesK48GEN = 15,
  kPageSettingsMV6915 = 16,
  kPageProfilesMV6915 = 17,
  kPageSettingsTRQ03 = 18,
  kPageSettingsKTV86 = 19,
  kPageProfilesKTV86 = 20,
  kPageSettingsK54 = 21,
  kPageProfilesK54 = 22,
  kPageSettingsLR2953 = 23,
  kPageProfilesLR2953 = 24,
  kPageSettingsK54GEN = 25,
  kPageProfilesK54GEN = 26,
  kPageSettingsWEF580 = 27,
  kPageProfilesWEF580 = 28,
  kPageSettingsTRQ04 = 29,
  kPageSettingsSPYK53 = 30,
  kPageProfilesSPYK53 = 31,
  kPageSettingsSPYK54 = 32,
  kPageProfilesSPYK54 = 33,
  kPageSettingsLR2978 = 34,
  kPageProfilesLR2978 = 35,
  kPageSettingsKTV86TRQ = 36,
  // From here on the Profiles page of a model comes before its Settings page.
  kPageProfilesWEF581 = 37,
  kPageSettingsWEF581 = 38,
  kPageProfilesDELVOR38C = 39,
  kPageSettingsDELVOR38C = 40,
};

constexpr int kPageCount = 41;

// Settings modes: which of a model's two pages the Settings tab shows.
constexpr std::int32_t kSettingsModeExpress = 0;  // the model's Profiles page
constexpr std::int32_t kSettingsModeCustom = 1;   // the model's Settings page

// Page states: select the status text and picture and, when the page is
// activated, whether its panel is enabled (states 1 and 2 disable it).
enum PageState : std::int32_t {
  kPageConnected = 0,
  kPageDisconnected = 1,
  kPageNoCard = 2,
  kPageSynced = 3,
  kPageNotSynced = 4,
};
