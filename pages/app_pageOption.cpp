/*
 * Builds and runs the Option page: a language box and a settings-mode box on the page's scrolled
 * panel, separated by a rescaled line image. BuildControls reads the locale and the context's
 * settings-mode field to preselect both boxes. Sync writes the chosen mode into that field at
 * once, then stores the language code and the mode in the configuration file, creating the file
 * when it cannot be opened. Sync compares the chosen language with the remembered index, so the
 * restart box appears only when a different language is stored. The windows are held weakly, and
 * the destructor deletes only those the panel has not already destroyed.
 */
#include "pages/app_pageOption.h"

#include <wx/arrstr.h>
#include <wx/combobox.h>
#include <wx/intl.h>
#include <wx/msgdlg.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>

#include <algorithm>
#include <cstring>
#include <initializer_list>
#include <new>

#include "device/model_table.h"
#include "device/page_ids.h"
#include "pages/app_pageSettings.h"
#include "pages/page_factories.h"
#include "platform/config_store.h"
#include "platform/gui/bitmaps.h"
#include "platform/gui/gui_font.h"
#include "widgets/control_ids.h"
#include "widgets/layout_ScolledPanel.h"
#include "widgets/layout_SyncButton.h"

// The codes the configuration knows, in the box's order.
const std::array<const char*, kLanguageCount> kLanguageCodes = platform::kConfigLanguageCodes;
// The names sit at the same positions as kLanguageCodes, so one box selection indexes both tables;
// each name goes through the catalog before the box shows it.
const std::array<const char*, kLanguageCount> kLanguageNames = {
    "简体中文", "繁體中文", "English ", "Français", "Deutsch", "Italiano", "Bahasa Melayu"};
const std::array<const char*, 2> kSettingsModeNames = {wxTRANSLATE("Express Mode"), wxTRANSLATE("Custom Mode")};
static_assert(kSettingsModeExpress == 0 && kSettingsModeCustom == 1, "mode names are indexed by mode");

namespace {

// This is the position of English in both tables, and the fallback of LanguageIndexOf.
constexpr int kEnglishIndex = 2;

// Captions sit kCaptionDy and boxes kBoxDy below a row's top. The second row's top is the
// separator's y, 62, and the content ends one row height below that, at 124.
constexpr int kCaptionX = 40;
constexpr int kBoxX = 200;
constexpr int kCaptionDy = 17;
constexpr int kBoxDy = 13;
const wxSize kBoxSize(160, 24);
constexpr int kSeparatorX = 22;
constexpr int kSeparatorY = 62;
constexpr int kSeparatorWidth = 465;
constexpr int kRowHeight = 62;

// selection must be a valid index into items, since it picks both the initial text and the
// selected entry. Read-only keeps the text to one of the items.
wxComboBox* NewReadOnlyBox(wxWindow* parent, int id, int y, const wxArrayString& items, int selection) {
  auto* box = new wxComboBox(parent, id, items[static_cast<std::size_t>(selection)], wxPoint(kBoxX, y + kBoxDy), kBoxSize, items,
                             wxCB_READONLY | wxCB_DROPDOWN, wxDefaultValidator, "comboBox");
  box->SetSelection(selection);
  return box;
}

// A longer translation widens both boxes alike, as far as the panel's
// texts may reach; the toolkit's best width is that of the widest item.
void WidenBoxesToTheirItems(std::initializer_list<wxComboBox*> boxes) {
  int width = kBoxSize.x;
  for (wxComboBox* box : boxes) width = std::max(width, box->GetBestSize().x);
  width = std::min(width, kPageTextRight - kBoxX);
  // Width starts at 160, so boxes never shrink; if no box's best size exceeds 160, nothing is
  // resized.
  if (width == kBoxSize.x) return;
  for (wxComboBox* box : boxes) box->SetSize(width, kBoxSize.y);
}

wxStaticText* NewCaption(wxWindow* parent, const wxString& text, int y, const wxFont& font) {
  auto* caption = new wxStaticText(parent, wxID_ANY, text, wxPoint(kCaptionX, y + kCaptionDy), wxDefaultSize, 0,
                                   "staticText");
  gui_font::FitText(caption, font);
  return caption;
}

// A wxWeakRef becomes null once its window is destroyed elsewhere, so only windows still alive are
// deleted, and none twice.
template <typename T>
void DestroyIfAlive(wxWeakRef<T>& window) {
  if (window) delete window.get();
}

}  // namespace

// The comparison is exact and case-sensitive. An empty name, which is what BuildControls passes
// without a locale, yields the English index.
int LanguageIndexOf(const wxString& canonicalName) {
  for (int i = 0; i < kLanguageCount; ++i) {
    if (canonicalName == kLanguageCodes[static_cast<std::size_t>(i)]) return i;
  }
  return kEnglishIndex;
}

// A null message-box set gives a null restart box, and Sync then skips it.
app_pageOption::app_pageOption(const PageManager& m, std::uint16_t id)
    : layout_Page(m, id), locale_(m.locale) {
  BuildControls(m.localeField, m.messageBoxes != nullptr ? m.messageBoxes->box(kBoxOptionSaved) : nullptr);
}

app_pageOption::~app_pageOption() {
  DestroyIfAlive(modeBox_);
  DestroyIfAlive(modeCaption_);
  DestroyIfAlive(separator_);
  DestroyIfAlive(languageBox_);
}

// Sync relies on this having run: it sets modeField_, restartBox_ and languageIndex_, which Sync
// reads.
void app_pageOption::BuildControls(LocaleField field, wxMessageDialog* restartBox) {
  modeField_ = field.settingsMode;
  restartBox_ = restartBox;
  const wxFont captionFont = app_pageSettings::RowCaptionFont();

  wxArrayString languages;
  for (const char* name : kLanguageNames) languages.Add(wxGetTranslation(wxString::FromUTF8(name)));
  wxArrayString modes;
  for (const char* name : kSettingsModeNames) modes.Add(wxGetTranslation(name));

  // The context's locale wins; the field's locale is used only when the context gave none.
  if (locale_ == nullptr && field.locale != nullptr) locale_ = *field.locale;
  languageIndex_ = LanguageIndexOf(locale_ != nullptr ? locale_->GetCanonicalName() : wxString());

  layout_ScolledPanel* panel = GetPanel();
  NewCaption(panel, _("Language"), 0, captionFont);
  languageBox_ = NewReadOnlyBox(panel, ID_LANGUAGE_COMBO, 0, languages, languageIndex_);
  const wxImage line = LoadResourceImage("IDR_LINE").Rescale(kSeparatorWidth, 1, wxIMAGE_QUALITY_NORMAL);
  separator_ = new wxStaticBitmap(panel, wxID_ANY, wxBitmap(line), wxPoint(kSeparatorX, kSeparatorY),
                                  wxSize(kSeparatorWidth, 1), 0, "staticBitmap");
  // The mode row is placed from the separator's actual position, y 62, so moving the separator
  // moves the row with it.
  const int y = separator_->GetPosition().y;
  modeCaption_ = NewCaption(panel, _("Setting Mode"), y, captionFont);
  // A mode the box cannot show (never stored by this page) shows Express,
  // which is how the rest of the program treats it.
  const std::int32_t mode = modeField_ != nullptr ? *modeField_ : kSettingsModeExpress;
  modeBox_ = NewReadOnlyBox(panel, ID_MODE_COMBO, y, modes, mode == kSettingsModeCustom ? 1 : 0);
  // Both boxes get one width so their right edges line up.
  WidenBoxesToTheirItems({languageBox_.get(), modeBox_.get()});

  panel->SetContentHeight(y + kRowHeight);
  panel->SetBackgroundColour(wxColour(kWhite.red, kWhite.green, kWhite.blue, kWhite.alpha));
  // The panel stays hidden until Activate shows it.
  panel->Hide();
}

void app_pageOption::Activate() {
  if (layout_SyncButton* button = GetSyncButton()) {
    button->SetCaption(GetCaption());
    button->Refresh();
  }
  GetPanel()->Show();
}

void app_pageOption::Sync() {
  // A box already destroyed reads as wxNOT_FOUND, which skips both the mode field and the stored
  // mode.
  const int language = languageBox_ ? languageBox_->GetSelection() : wxNOT_FOUND;
  const int mode = modeBox_ ? modeBox_->GetSelection() : wxNOT_FOUND;
  const bool languageChosen = language >= 0 && language < kLanguageCount;
  // The mode takes effect here even when storing below fails.
  if (mode >= 0 && modeField_ != nullptr) *modeField_ = mode;

  // The first save makes the configuration file when no installer did.
  const std::string path = platform::config_path();
  platform::ConfigStore store;
  stored_ = false;
  if (store.open(platform::ConfigAccess::kSetValue, path) ||
      (platform::create_config_file(path) && store.open(platform::ConfigAccess::kSetValue, path))) {
    stored_ = true;
    // stored_ stays true only if every attempted write succeeds, because the mode result is and-ed
    // with the language result. A selection outside the table writes no language.
    if (languageChosen)
      stored_ = store.set_text(platform::kConfigCurrentLanguage, kLanguageCodes[static_cast<std::size_t>(language)]);
    if (mode >= 0)
      stored_ = store.set_number(platform::kConfigCurrentSettingsMode, static_cast<std::uint32_t>(mode)) && stored_;
    store.close();
  }

  if (!stored_) {
    // Nothing is said to be saved that was not: no restart box, and the
    // language is offered for saving again.
    // The file, and the system's reason, so the user can put it right.
    wxString message = _("The options could not be saved to %s.");
    const wxString file = path.empty() ? wxString("~/.config/brelvo/widget.conf") : wxString::FromUTF8(path.c_str());
    const int error = platform::last_config_error();
    message.Replace("%s", error != 0 ? file + " (" + wxString::FromUTF8(std::strerror(error)) + ")" : file);
    wxMessageDialog box(GetPanel(), message, _("Warning!!"), wxOK | wxICON_WARNING);
    box.ShowModal();
    return;
  }
  // The remembered index changes only after a successful store, and only then is the restart box
  // shown.
  if (languageChosen && language != languageIndex_) {
    languageIndex_ = language;
    if (restartBox_ != nullptr) restartBox_->ShowModal();
  }
}

// Allocation failure yields null for the factory's caller instead of throwing.
layout_Page* CreateOptionPage(const PageManager& m, std::uint16_t id) {
  return new (std::nothrow) app_pageOption(m, id);
}
