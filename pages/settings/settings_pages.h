// The Settings page ("Custom Mode") of every model: one named type per model
// over its family's layout and, for byte 14, the model's constant. Adding a
// model of a family is one line here and its factory in settings_pages.cpp.
#pragma once

#include "device/settings_record.h"
#include "pages/settings/settings_layouts.h"
#include "pages/settings/settings_rows_page.h"

// Family A, VGA.
class app_pageSettingsMV6730 final : public app_pageSettingsOf<kSettingsFamilyA_VGA, setting_byte14("MV6730")> {
 public:
  using app_pageSettingsOf::app_pageSettingsOf;
};
// Same rows and fixed bytes as MV6730's page. setting_byte14 is evaluated at compile time because
// its result is a template argument, so each model name must be one it accepts in a constant
// expression.
class app_pageSettingsK48 final : public app_pageSettingsOf<kSettingsFamilyA_VGA, setting_byte14("K48")> {
 public:
  using app_pageSettingsOf::app_pageSettingsOf;
};
// A separate class although its rows match K48's: the Byte14 template arguments differ, so the two
// are distinct instantiations of app_pageSettingsOf.
class app_pageSettingsK48GEN final : public app_pageSettingsOf<kSettingsFamilyA_VGA, setting_byte14("K48GEN")> {
 public:
  using app_pageSettingsOf::app_pageSettingsOf;
};

// Family A, HD.
class app_pageSettingsMV6915 final : public app_pageSettingsOf<kSettingsFamilyA_HD, setting_byte14("MV6915")> {
 public:
  using app_pageSettingsOf::app_pageSettingsOf;
};
// kSettingsFamilyA_HD lists no fixed bytes, so CollectSettings fills only the row bytes and byte
// 14 on top of a fresh record.
class app_pageSettingsK53 final : public app_pageSettingsOf<kSettingsFamilyA_HD, setting_byte14("K53")> {
 public:
  using app_pageSettingsOf::app_pageSettingsOf;
};
// Each model class instantiates app_pageSettingsOf again, and each instantiation checks the
// IsSound static_assert on its layout.
class app_pageSettingsSPYK53 final : public app_pageSettingsOf<kSettingsFamilyA_HD, setting_byte14("SPYK53")> {
 public:
  using app_pageSettingsOf::app_pageSettingsOf;
};
// The constructor is inherited, so the factory's two arguments reach app_pageSettingsRows together
// with this layout and byte 14.
class app_pageSettingsLR2953 final : public app_pageSettingsOf<kSettingsFamilyA_HD, setting_byte14("LR2953")> {
 public:
  using app_pageSettingsOf::app_pageSettingsOf;
};
// This layout has rows for both the vibration trigger and the vibration standby byte, so
// UpdateDependents greys the standby radios while the trigger shows its disabled code.
class app_pageSettingsK54 final : public app_pageSettingsOf<kSettingsFamilyA_HD, setting_byte14("K54")> {
 public:
  using app_pageSettingsOf::app_pageSettingsOf;
};
// Differs from K54's page in byte 14 only.
class app_pageSettingsK54GEN final : public app_pageSettingsOf<kSettingsFamilyA_HD, setting_byte14("K54GEN")> {
 public:
  using app_pageSettingsOf::app_pageSettingsOf;
};
// Differs from SPYK53's page in byte 14 only; the two use different layouts (HD rows on both).
class app_pageSettingsSPYK54 final : public app_pageSettingsOf<kSettingsFamilyA_HD, setting_byte14("SPYK54")> {
 public:
  using app_pageSettingsOf::app_pageSettingsOf;
};

// Family A, HD with 60 Hz lighting by default.
class app_pageSettingsWEF580 final : public app_pageSettingsOf<kSettingsFamilyA_HD60Hz, setting_byte14("WEF580")> {
 public:
  using app_pageSettingsOf::app_pageSettingsOf;
};

// KTV85.
class app_pageSettingsKTV85 final : public app_pageSettingsOf<kSettingsKTV85, setting_byte14("KTV85")> {
 public:
  using app_pageSettingsOf::app_pageSettingsOf;
};

// Family B.
class app_pageSettingsLR2978 final : public app_pageSettingsOf<kSettingsFamilyB, setting_byte14("LR2978")> {
 public:
  using app_pageSettingsOf::app_pageSettingsOf;
};
// Family B writes the alarm duration and byte 20 as fixed values, since none of its 19 rows covers
// those bytes.
class app_pageSettingsKTV86 final : public app_pageSettingsOf<kSettingsFamilyB, setting_byte14("KTV86")> {
 public:
  using app_pageSettingsOf::app_pageSettingsOf;
};
// The family B pages share kSettingsFamilyB, so a change to its rows, defaults or fixed bytes
// reaches all four models.
class app_pageSettingsWEF581 final : public app_pageSettingsOf<kSettingsFamilyB, setting_byte14("WEF581")> {
 public:
  using app_pageSettingsOf::app_pageSettingsOf;
};
// Differs from LR2978's page in byte 14 only.
class app_pageSettingsDELVOR38C final : public app_pageSettingsOf<kSettingsFamilyB, setting_byte14("DELVOR38C")> {
 public:
  using app_pageSettingsOf::app_pageSettingsOf;
};

// TRQ01 and TRW02.
class app_pageSettingsTRQ01 final : public app_pageSettingsOf<kSettingsTRQ01, setting_byte14("TRQ01")> {
 public:
  using app_pageSettingsOf::app_pageSettingsOf;
};
// TRW02's fixed bytes are kTrFixed alone. TRQ01 and TRQ03 add extra constants to that table for
// further bytes they keep off the screen.
class app_pageSettingsTRW02 final : public app_pageSettingsOf<kSettingsTRW02, setting_byte14("TRW02")> {
 public:
  using app_pageSettingsOf::app_pageSettingsOf;
};

// TRQ03 and TRQ04 (they differ in byte 14 only), KTV86TRQ.
class app_pageSettingsTRQ03 final : public app_pageSettingsOf<kSettingsTRQ03_TRQ04, setting_byte14("TRQ03")> {
 public:
  using app_pageSettingsOf::app_pageSettingsOf;
};
// Uses the same layout object as TRQ03, so any edit to kSettingsTRQ03_TRQ04 changes both pages.
class app_pageSettingsTRQ04 final : public app_pageSettingsOf<kSettingsTRQ03_TRQ04, setting_byte14("TRQ04")> {
 public:
  using app_pageSettingsOf::app_pageSettingsOf;
};
// The mic byte is written as a fixed 1 because this layout drops the Mic row; IsSound would reject
// the layout if a row and a fixed entry held the same byte.
class app_pageSettingsKTV86TRQ final : public app_pageSettingsOf<kSettingsKTV86TRQ, setting_byte14("KTV86TRQ")> {
 public:
  using app_pageSettingsOf::app_pageSettingsOf;
};

// K47.
class app_pageSettingsK47 final : public app_pageSettingsOf<kSettingsK47, setting_byte14("K47")> {
 public:
  using app_pageSettingsOf::app_pageSettingsOf;
};
