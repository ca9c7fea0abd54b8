// The layouts of the Settings pages, one per family or single-model page:
// rows in screen order as (choice set, default code) from the settings-record
// data, and the bytes written without a row. Byte 14 comes with the model.
#pragma once

#include <wx/translation.h>

#include "device/settings_record.h"
#include "pages/settings/settings_rows_page.h"

namespace settings_layout {

// ---------------------------------------------------------------------------
// Family A: MV6730, K48, K48GEN (VGA); MV6915, K53, SPYK53, LR2953, K54,
// K54GEN, SPYK54 (HD); WEF580 (HD with 60 Hz lighting by default).

inline constexpr SettingRows<16> kFamilyAVgaRows{{
    {kVideoQualityChoices, 4},
    {kResolutionVgaChoices, 0},
    {kFrameRateChoices, 1},
    {kIndoorLightingVgaChoices, 1},
    {kDayNightModeChoices, 0},
    {kOrientationChoices, 1},
    {kTimestampChoices, 1},
    {kCircularRecordingChoices, 1},
    {kSplitFileTimeVgaChoices, 2},
    {kMicChoices, 2},
    {kLedChoices, 2},
    {kVoiceTriggerChoices, 1},
    {kVibrationTriggerChoices, 2},
    {kVibrationStandbyChoices, 1},
    {kMotionTriggerChoices, 0},
    {kAutoOnOffChoices, 1},
}};

// The variants differ in the resolutions, "Outdoor", the third split time
// and some defaults.
inline constexpr SettingRows<16> kFamilyAHdRows = Changed(kFamilyAVgaRows, {
    {kResolutionHdChoices, 2},
    {kFrameRateChoices, 0},
    {kIndoorLightingHdChoices, 1},
    {kSplitFileTimeHdChoices, 2},
    {kVibrationTriggerChoices, 1},
    {kMotionTriggerChoices, 2},
});

inline constexpr SettingRows<16> kFamilyAHd60HzRows = Changed(kFamilyAHdRows, {{kIndoorLightingHdChoices, 2}});

// ---------------------------------------------------------------------------
// KTV85: the family A VGA rows but its "Auto On/Off", then the contact types,
// the alarm and an "Auto On/Off" of scheduled recording or nothing.

inline constexpr SettingRows<4> kKtv85LastRows{{
    {kExtInContactKtv85Choices, 1},
    {kAuxOutContactKtv85Choices, 1},
    {kAlarmDurationChoices, 1},
    {kAutoOnOffScheduleOnlyChoices, 1},
}};
inline constexpr SettingRows<19> kKtv85Rows = Joined(Without(kFamilyAVgaRows, kSettingAutoOnOff), kKtv85LastRows);
inline constexpr FixedSetting kKtv85Fixed[] = {{kSettingByte20, kSettingByte20Value}};

// ---------------------------------------------------------------------------
// Family B: LR2978, KTV86, WEF581, DELVOR38C.

inline constexpr SettingRows<19> kFamilyBRows{{
    {kVideoQualityChoices, 4},
    {kResolutionHdChoices, 3},
    {kFrameRateChoices, 1},
    {kIndoorLightingHdChoices, 1},
    {kDayNightModeChoices, 0},
    {kOrientationChoices, 1},
    {kTimestampChoices, 1},
    {kCircularRecordingChoices, 1},
    {kSplitFileTimeHdChoices, 1},
    {kMicChoices, 2},
    {kLedChoices, 2},
    {kPirTriggerChoices, 1},
    {kVoiceTriggerChoices, 1},
    {kVibrationTriggerChoices, 1},
    {kVibrationStandbyChoices, 1},
    {kMotionTriggerChoices, 2},
    {kExtInContactChoices, 1},
    {kAuxOutContactChoices, 1},
    {kAutoOnOffChoices, 1},
}};
inline constexpr FixedSetting kFamilyBFixed[] = {{kSettingAlarmDuration, 1}, {kSettingByte20, kSettingByte20Value}};

// KTV86TRQ: family B without "Mic", orientation 2 reading "Vertical Flip".
inline constexpr SettingRows<18> kKtv86TrqRows =
    Changed(Without(kFamilyBRows, kSettingMic), {{kOrientationFlipChoices, 1}});
inline constexpr FixedSetting kKtv86TrqFixed[] = {
    {kSettingMic, 1}, {kSettingAlarmDuration, 1}, {kSettingByte20, kSettingByte20Value}};

// ---------------------------------------------------------------------------
// TRQ01, TRW02, TRQ03 and TRQ04 write the same constants for the settings
// none of them shows: mic, standby, LED and contacts off, 60 Hz, no alarm.

inline constexpr FixedSettings<8> kTrFixed{{
    {kSettingMic, 1},
    {kSettingVibrationStandby, 1},
    {kSettingLed, 1},
    {kSettingIndoorLighting, 2},
    {kSettingExtInContact, 1},
    {kSettingAuxOutContact, 1},
    {kSettingAlarmDuration, 1},
    {kSettingByte20, kSettingByte20Value},
}};

// ---------------------------------------------------------------------------
// TRQ01 and K47 (VGA) begin alike.

inline constexpr SettingRows<7> kVgaCameraRows{{
    {kVideoQualityChoices, 4},
    {kResolutionVgaChoices, 0},
    {kCircularRecordingChoices, 1},
    {kTimestampChoices, 1},
    {kFrameRateChoices, 1},
    {kSplitFileTimeVgaChoices, 2},
    {kDayNightModeChoices, 0},
}};

inline constexpr SettingRows<3> kTrq01LastRows{{
    {kOrientationFlipChoices, 1},
    {kVibrationTriggerChoices, 2},
    {kMotionTriggerChoices, 0},
}};
inline constexpr SettingRows<10> kTrq01Rows = Joined(kVgaCameraRows, kTrq01LastRows);
inline constexpr FixedSettings<10> kTrq01Fixed =
    Joined(kTrFixed, FixedSettings<2>{{{kSettingAutoOnOff, 1}, {kSettingVoiceTrigger, 1}}});

inline constexpr SettingRows<4> kK47LastRows{{
    {kOrientationChoices, 1},
    {kMicChoices, 2},
    {kVoiceTriggerChoices, 1},
    {kCarStartupChoices, 1},
}};
inline constexpr SettingRows<11> kK47Rows = Joined(kVgaCameraRows, kK47LastRows);
inline constexpr FixedSetting kK47Fixed[] = {
    {kSettingMotionTrigger, 0}, {kSettingVibrationTrigger, 1}, {kSettingVibrationStandby, 1}};
inline constexpr SettingChoiceNote kK47Note{kSettingAutoOnOff, 3, wxTRANSLATE("(Will stop record when\n      car-shutdown!!)")};

// ---------------------------------------------------------------------------
// TRW02, and TRQ03 and TRQ04: HD, with a row of their own for scheduled
// recording.

inline constexpr SettingRows<13> kTrw02Rows{{
    {kVideoQualityChoices, 4},
    {kResolutionHdChoices, 3},
    {kFrameRateChoices, 1},
    {kDayNightModeChoices, 0},
    {kOrientationFlipChoices, 1},
    {kTimestampChoices, 1},
    {kCircularRecordingChoices, 1},
    {kSplitFileTimeHdChoices, 1},
    {kPirTriggerChoices, 1},
    {kVoiceTriggerChoices, 1},
    {kVibrationTriggerChoices, 1},
    {kMotionTriggerChoices, 2},
    {kScheduledRecordingChoices, 1},
}};
// TRQ03 and TRQ04: TRW02 without PIR, vibration "Low " and motion off by default.
inline constexpr SettingRows<12> kTrq03Rows =
    Changed(Without(kTrw02Rows, kSettingPirTrigger), {{kVibrationTriggerChoices, 2}, {kMotionTriggerChoices, 0}});
inline constexpr FixedSettings<9> kTrq03Fixed = Joined(kTrFixed, FixedSettings<1>{{{kSettingPirTrigger, 1}}});

}  // namespace settings_layout

// The layouts the page classes name. Where "Auto On/Off" offers all five
// modes it is the last row and may wrap; it then scrolls as one block.
inline constexpr SettingsPageLayout kSettingsFamilyA_VGA{settings_layout::kFamilyAVgaRows, {}, true};
inline constexpr SettingsPageLayout kSettingsFamilyA_HD{settings_layout::kFamilyAHdRows, {}, true};
inline constexpr SettingsPageLayout kSettingsFamilyA_HD60Hz{settings_layout::kFamilyAHd60HzRows, {}, true};
inline constexpr SettingsPageLayout kSettingsKTV85{settings_layout::kKtv85Rows, settings_layout::kKtv85Fixed, false};
inline constexpr SettingsPageLayout kSettingsFamilyB{settings_layout::kFamilyBRows, settings_layout::kFamilyBFixed,
                                                     true};
inline constexpr SettingsPageLayout kSettingsKTV86TRQ{settings_layout::kKtv86TrqRows, settings_layout::kKtv86TrqFixed,
                                                      true};
inline constexpr SettingsPageLayout kSettingsTRQ01{settings_layout::kTrq01Rows, settings_layout::kTrq01Fixed, false};
inline constexpr SettingsPageLayout kSettingsTRW02{settings_layout::kTrw02Rows, settings_layout::kTrFixed, false};
inline constexpr SettingsPageLayout kSettingsTRQ03_TRQ04{settings_layout::kTrq03Rows, settings_layout::kTrq03Fixed,
                                                         false};
inline constexpr SettingsPageLayout kSettingsK47{settings_layout::kK47Rows, settings_layout::kK47Fixed, false, true,
                                                 settings_layout::kK47Note};
