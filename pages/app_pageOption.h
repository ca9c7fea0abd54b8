// The Option page: the interface language (stored, takes effect at the next
// start, which a message box tells) and the settings mode (takes effect at
// once and is stored too). Usable without a recorder: its panel is never
// disabled.
#pragma once

#include <wx/combobox.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>
#include <wx/weakref.h>

#include <array>
#include <cstdint>

#include "pages/layout_Page.h"
#include "pages/page_manager.h"

class wxLocale;
class wxMessageDialog;

constexpr int kLanguageCount = 7;
// Codes stored as CurrentLanguage, and the names the language box shows
// (UTF-8, shown as they are in every language; "English " ends in a blank).
extern const std::array<const char*, kLanguageCount> kLanguageCodes;
extern const std::array<const char*, kLanguageCount> kLanguageNames;
// Indexed by settings mode.
extern const std::array<const char*, 2> kSettingsModeNames;

// The index into kLanguageCodes of a locale's canonical name; English's
// when it is none of them (the program then runs with the English texts).
int LanguageIndexOf(const wxString& canonicalName);

class app_pageOption : public layout_Page {
 public:
  // The page construction protocol, then BuildControls with the context's
  // locale and settings-mode fields and its restart box.
  app_pageOption(const PageManager& m, std::uint16_t id);
  // Deletes the boxes, the caption and the separator.
  ~app_pageOption() override;

  // The restart box may be null (nothing is shown then); so may the fields.
  void BuildControls(LocaleField field, wxMessageDialog* restartBox);

  // Shows the panel with the "Save Option" caption; never disables it.
  void Activate() override;
  // Sets the main window's settings mode, stores language and mode when the
  // configuration exists, and tells about a restart once per new language.
  void Sync() override;
  // Whether the last save stored the options (true before any save).
  bool WasStored() const { return stored_; }

  int GetLanguageIndex() const { return languageIndex_; }
  wxComboBox* GetLanguageBox() const { return languageBox_; }
  wxComboBox* GetModeBox() const { return modeBox_; }

 private:
  wxMessageDialog* restartBox_ = nullptr;
  int languageIndex_ = 0;
  bool stored_ = true;
  wxLocale* locale_ = nullptr;
  std::int32_t* modeField_ = nullptr;
  // Children of the panel; weak so a panel destroyed first leaves nothing dangling.
  wxWeakRef<wxComboBox> languageBox_;
  wxWeakRef<wxStaticBitmap> separator_;
  wxWeakRef<wxStaticText> modeCaption_;
  wxWeakRef<wxComboBox> modeBox_;
};
