// The Option page built as the main window builds it: its boxes, what a save
// stores in the configuration (only where the configuration exists), the
// settings mode taking effect at once, the restart box once per new language,
// and a panel that stays usable without a recorder.
#include <gtest/gtest.h>
#include <unistd.h>
#include <wx/combobox.h>
#include <wx/frame.h>
#include <wx/intl.h>
#include <wx/log.h>
#include <wx/modalhook.h>
#include <wx/msgdlg.h>
#include <wx/settings.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>
#include <wx/testing.h>

#include <array>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "app/message_boxes.h"
#include "device/model_table.h"
#include "device/page_ids.h"
#include "pages/app_pageOption.h"
#include "pages/page_manager.h"
#include "platform/config_store.h"
#include "tests/gui/gui_test_util.h"
#include "tests/gui/page_frame_fixture.h"
#include "widgets/control_ids.h"
#include "widgets/layout_ScolledPanel.h"
#include "widgets/layout_Status.h"
#include "widgets/layout_SyncButton.h"
#include "widgets/layout_Tab.h"

namespace {

using gui_test::BoxRecorder;
using gui_test::ExpectBox;
using gui_test::ReadFile;

// Each test gets its own folder and configuration path before the frame exists, plus a
// MessageBoxSet over the frame. Pages are built through a page manager, as the main window builds
// them. locale_ stays null unless StartIn makes one, so the page then runs as in English.
class OptionPageTest : public gui_test::PageFrameFixture {
 protected:
  void SetUp() override {
    // The process id and the current test's file name go into the folder name, so separate runs do
    // not share a configuration file. remove_all then clears whatever an earlier run left behind.
    folder_ = std::filesystem::temp_directory_path() /
              ("brelvo_option_page_" + std::to_string(::getpid()) + "_" +
               gui_test::CurrentTestFileName());
    std::filesystem::remove_all(folder_);
    std::filesystem::create_directories(folder_);
    config_ = folder_ / "widget.conf";
    // The earlier value is kept so that TearDown can put it back, or unset the variable when there
    // was none.
    if (const char* old = std::getenv(platform::kConfigFileVariable)) oldConfig_ = old;
    setenv(platform::kConfigFileVariable, config_.c_str(), 1);

    PageFrameFixture::SetUp();
    // This is the box set the page is handed at Build. RestartBox looks up its restart dialog
    // here, so a test can tell that exact dialog apart from a plain warning.
    boxes_ = std::make_unique<MessageBoxSet>(nullptr, frame_);
    frame_->Show();
  }

  void TearDown() override {
    // The page is destroyed first, while the box set it was given and the frame that parents its
    // panel still exist.
    owned_.reset();
    boxes_.reset();
    PageFrameFixture::TearDown();
    delete locale_;  // puts the previous C locale back
    locale_ = nullptr;
    // This restores the environment that SetUp found, so a later test does not inherit a path
    // inside a removed folder.
    if (oldConfig_) setenv(platform::kConfigFileVariable, oldConfig_->c_str(), 1);
    else unsetenv(platform::kConfigFileVariable);
    std::filesystem::remove_all(folder_);
  }

  // The program's locale for a language, as start-up makes it (no default
  // catalog); a missing system locale only logs.
  void StartIn(wxLanguage language) {
    // wxLogNull silences wxWidgets logging until the end of this scope.
    wxLogNull quiet;
    // The fixture owns this locale and deletes it in TearDown, after the frame is gone. The
    // manager is handed the address of locale_, so a locale made before Build is the one the page
    // reads.
    locale_ = new wxLocale;
    locale_->Init(language, 0);
  }

  // Binary mode writes the text byte for byte. The temporary stream closes at the end of the
  // statement, so the file is complete before any page reads it.
  void WriteConfig(const std::string& text) { std::ofstream(config_, std::ios::binary) << text; }

  void Build() {
    // The manager is a temporary that is gone after this statement. It gets no bridge and this
    // fixture's box set, and only the page it creates is kept.
    owned_.reset(MakeManager(nullptr, boxes_.get())->CreatePage(kPageOption));
    page_ = dynamic_cast<app_pageOption*>(owned_.get());
    ASSERT_NE(page_, nullptr);
  }

  // A choice in a box as the toolkit reports it.
  void Choose(wxComboBox* box, const wxString& name) {
    // FindString with true matches case-sensitively. Asserting first reports the missing name
    // rather than selecting wxNOT_FOUND.
    ASSERT_NE(wxNOT_FOUND, box->FindString(name, true)) << name;
    box->SetSelection(box->FindString(name, true));
    // In wxWidgets, SetSelection does not send an event. The test therefore builds the
    // wxEVT_COMBOBOX event a user's choice would send, with the box's id, object and new index,
    // and runs it through the box's own handler.
    wxCommandEvent event(wxEVT_COMBOBOX, box->GetId());
    event.SetEventObject(box);
    event.SetInt(box->GetSelection());
    box->GetEventHandler()->ProcessEvent(event);
  }

  // A fresh store is opened for each read, so the result is what is on disk rather than what the
  // page holds. It gives nullopt when the file cannot be opened for query.
  std::optional<std::string> StoredLanguage() const {
    platform::ConfigStore store;
    if (!store.open(platform::ConfigAccess::kQuery, config_.string())) return std::nullopt;
    return store.query_text(platform::kConfigCurrentLanguage);
  }
  // This does the same for the settings mode, read as a stored number.
  std::optional<std::uint32_t> StoredMode() const {
    platform::ConfigStore store;
    if (!store.open(platform::ConfigAccess::kQuery, config_.string())) return std::nullopt;
    return store.query_number(platform::kConfigCurrentSettingsMode);
  }

  wxMessageDialog* RestartBox() const { return boxes_->box(kBoxOptionSaved); }

  std::filesystem::path folder_;
  std::filesystem::path config_;
  std::optional<std::string> oldConfig_;
  // The tests expect its shown list to stay empty after saves.
  BoxRecorder boxRecorder_;
  std::unique_ptr<MessageBoxSet> boxes_;
  // owned_ holds the page and page_ is a typed, non-owning pointer to the same object. page_ is
  // only valid until owned_ is reset.
  std::unique_ptr<layout_Page> owned_;
  app_pageOption* page_ = nullptr;
};

TEST_F(OptionPageTest, TablesHoldTheExactTexts) {
  // Both arrays follow the table order, where index 2 is en_US. The English name keeps its
  // trailing space, because the comparison is exact.
  const char* const codes[] = {"zh_CN", "zh_TW", "en_US", "fr_FR", "de_DE", "it_IT", "ms_MY"};
  const char* const names[] = {"简体中文", "繁體中文", "English ", "Français", "Deutsch", "Italiano", "Bahasa Melayu"};
  for (int i = 0; i < kLanguageCount; ++i) {
    EXPECT_STREQ(codes[i], kLanguageCodes[i]);
    // The codes start-up takes from the configuration.
    EXPECT_STREQ(codes[i], platform::kConfigLanguageCodes[i]);
    EXPECT_STREQ(names[i], kLanguageNames[i]);
    // LanguageIndexOf is the inverse of the code table for each listed code.
    EXPECT_EQ(i, LanguageIndexOf(codes[i]));
  }
  EXPECT_STREQ("Express Mode", kSettingsModeNames[kSettingsModeExpress]);
  EXPECT_STREQ("Custom Mode", kSettingsModeNames[kSettingsModeCustom]);
  // Exact, case-sensitive comparison; anything else runs in English.
  EXPECT_EQ(2, LanguageIndexOf("de_de"));
  EXPECT_EQ(2, LanguageIndexOf(""));
  EXPECT_EQ(2, LanguageIndexOf("pt_BR"));
}

TEST_F(OptionPageTest, BuiltAsTheTableSays) {
  // This is set before Build because the mode box takes its value from the field when the page is
  // made.
  settingsMode_ = kSettingsModeCustom;
  Build();
  layout_ScolledPanel* panel = page_->GetPanel();
  EXPECT_FALSE(panel->IsShown());
  EXPECT_TRUE(panel->IsThisEnabled());
  // Two rows of 62 px make 124 px, which fits inside the visible height.
  EXPECT_EQ(62, panel->GetStep());
  EXPECT_EQ(0, panel->GetLastRow());  // 124 px: no scrolling
  EXPECT_EQ(wxColour(255, 255, 255), panel->GetBackgroundColour());
  EXPECT_EQ(kPageDisconnected, page_->GetState());

  wxComboBox* language = page_->GetLanguageBox();
  wxComboBox* mode = page_->GetModeBox();
  EXPECT_EQ(ID_LANGUAGE_COMBO, language->GetId());
  EXPECT_EQ(ID_MODE_COMBO, mode->GetId());
  EXPECT_EQ(wxPoint(200, 13), language->GetPosition());
  EXPECT_EQ(wxPoint(200, 75), mode->GetPosition());
  for (wxComboBox* box : {language, mode}) {
    EXPECT_EQ(panel, box->GetParent());
    EXPECT_EQ(wxSize(160, 24), box->GetSize());
    EXPECT_TRUE(box->HasFlag(wxCB_READONLY));
    EXPECT_EQ("comboBox", box->GetName());
  }
  ASSERT_EQ(7u, language->GetCount());
  for (unsigned i = 0; i < 7; ++i) EXPECT_EQ(wxString::FromUTF8(kLanguageNames[i]), language->GetString(i));
  ASSERT_EQ(2u, mode->GetCount());
  EXPECT_EQ("Express Mode", mode->GetString(0));
  EXPECT_EQ("Custom Mode", mode->GetString(1));
  // No locale: English; the mode of the main window.
  EXPECT_EQ("English ", language->GetValue());
  EXPECT_EQ("Custom Mode", mode->GetValue());

  // The captions are one point larger than the system GUI font. The expected size is computed at
  // run time, because that font differs from desktop to desktop.
  const int size = wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT).GetPointSize() + 1;
  std::vector<std::pair<wxString, wxPoint>> captions;
  std::vector<wxPoint> separators;
  for (wxWindow* child : panel->GetChildren()) {
    if (auto* text = dynamic_cast<wxStaticText*>(child)) {
      captions.emplace_back(text->GetLabel(), text->GetPosition());
      EXPECT_EQ(wxFONTWEIGHT_BOLD, text->GetFont().GetWeight());
      EXPECT_EQ(size, text->GetFont().GetPointSize());
      EXPECT_GE(text->GetSize().x, text->GetTextExtent(text->GetLabel()).x);  // not cut off
    }
    if (auto* bitmap = dynamic_cast<wxStaticBitmap*>(child)) {
      separators.push_back(bitmap->GetPosition());
      EXPECT_EQ(wxSize(465, 1), bitmap->GetSize());
    }
  }
  // Each caption sits 4 px below its box's top (17 against 13, 79 against 75), and the rows are 62
  // px apart.
  EXPECT_EQ((std::vector<std::pair<wxString, wxPoint>>{{"Language", {40, 17}}, {"Setting Mode", {40, 79}}}),
            captions);
  // There is a single 1 px line between the two rows, at the 62 px row boundary.
  EXPECT_EQ(std::vector<wxPoint>{wxPoint(22, 62)}, separators);
}

TEST_F(OptionPageTest, DestroyedPageTakesItsWindowsButLeavesThePanel) {
  Build();
  layout_ScolledPanel* panel = page_->GetPanel();
  owned_.reset();
  // Only the "Language" caption, which the page does not keep, stays.
  ASSERT_EQ(1u, panel->GetChildren().size());
  EXPECT_EQ("Language", dynamic_cast<wxStaticText*>(panel->GetChildren().front())->GetLabel());
}

TEST_F(OptionPageTest, PageOutlivingItsPanelDoesNotTouchIt) {
  Build();
  // Deleting the panel deletes its child boxes too. The page then reports a null language box, so
  // it has noticed they are gone.
  delete page_->GetPanel();
  EXPECT_EQ(nullptr, page_->GetLanguageBox());
  owned_.reset();  // must not delete the gone windows again
}

TEST_F(OptionPageTest, ModeOutsideTheBoxShowsExpress) {
  // The mode box only has indices 0 and 1, so 7 falls back to index 0.
  settingsMode_ = 7;
  Build();
  EXPECT_EQ("Express Mode", page_->GetModeBox()->GetValue());
}

TEST_F(OptionPageTest, NewLanguageIsStoredAndTheRestartBoxShownOnce) {
  // The saved language is German and the saved mode is Express (0).
  WriteConfig("CurrentLanguage=text:de_DE\nCurrentSettingsMode=number:0\n");
  StartIn(wxLANGUAGE_GERMAN);
  // Everything below depends on the system having made the locale as de_DE.
  ASSERT_EQ("de_DE", locale_->GetCanonicalName());
  Build();
  EXPECT_EQ("Deutsch", page_->GetLanguageBox()->GetValue());
  // Index 4 is de_DE in the code table.
  EXPECT_EQ(4, page_->GetLanguageIndex());

  Choose(page_->GetLanguageBox(), "English ");
  // wxTEST_DIALOG runs Sync and fails unless the listed modal dialog, here that exact restart box,
  // is shown during the call.
  wxTEST_DIALOG(page_->Sync(), ExpectBox(RestartBox()).Describe("restart box"));
  EXPECT_EQ("en_US", StoredLanguage());
  // A save writes the mode as well, even though it is unchanged.
  EXPECT_EQ(0u, StoredMode());
  // After a save, the index follows what was stored. The next save therefore compares 2 with 2 and
  // shows no box.
  EXPECT_EQ(2, page_->GetLanguageIndex());

  // Saved again without a change: stored again, no box.
  page_->Sync();
  EXPECT_TRUE(boxRecorder_.shown.empty());
  EXPECT_EQ("en_US", StoredLanguage());

  // Back to the language the program runs in: that is a change of the saved one.
  Choose(page_->GetLanguageBox(), "繁體中文");
  // The comparison is with the last stored index (2), not with the running locale. Index 1
  // differs, so the box appears.
  wxTEST_DIALOG(page_->Sync(), ExpectBox(RestartBox()).Describe("restart box"));
  EXPECT_EQ("zh_TW", StoredLanguage());
  // Both keys are rewritten in place, in their original order, with nothing added.
  EXPECT_EQ("CurrentLanguage=text:zh_TW\nCurrentSettingsMode=number:0\n", ReadFile(config_));
  EXPECT_TRUE(boxRecorder_.shown.empty());
}

TEST_F(OptionPageTest, ModeTakesEffectAtOnceAndIsStored) {
  // The file has a comment line and no mode key.
  WriteConfig("# installed\nCurrentLanguage=text:en_US\n");
  StartIn(wxLANGUAGE_ENGLISH_US);
  Build();
  Choose(page_->GetModeBox(), "Custom Mode");
  EXPECT_EQ(kSettingsModeExpress, settingsMode_);  // only a save applies it
  page_->Sync();
  // The save writes the chosen mode into settingsMode_ through the field pointer the manager
  // holds.
  EXPECT_EQ(kSettingsModeCustom, settingsMode_);
  EXPECT_EQ(1u, StoredMode());
  EXPECT_EQ("en_US", StoredLanguage());
  EXPECT_TRUE(boxRecorder_.shown.empty());  // the language did not change

  Choose(page_->GetModeBox(), "Express Mode");
  page_->Sync();
  EXPECT_EQ(kSettingsModeExpress, settingsMode_);
  EXPECT_EQ(0u, StoredMode());
  // The comment line and the existing key stay as they were, and the missing mode key is appended
  // at the end.
  EXPECT_EQ("# installed\nCurrentLanguage=text:en_US\nCurrentSettingsMode=number:0\n", ReadFile(config_));
}

TEST_F(OptionPageTest, FirstSaveCreatesTheConfigurationAndItsFolders) {
  // Neither the file nor its folders exist yet.
  const std::filesystem::path nested = folder_ / "config" / "brelvo" / "widget.conf";
  // config_ is redirected so that StoredLanguage and StoredMode read the nested file.
  config_ = nested;
  setenv(platform::kConfigFileVariable, nested.c_str(), 1);
  StartIn(wxLANGUAGE_FRENCH);
  Build();
  Choose(page_->GetLanguageBox(), "Italiano");
  Choose(page_->GetModeBox(), "Custom Mode");
  // The locale is French (index 3) and the choice is Italian (index 5). One save therefore stores
  // both values and asks for a restart.
  wxTEST_DIALOG(page_->Sync(), ExpectBox(RestartBox()).Describe("restart box"));
  EXPECT_EQ(kSettingsModeCustom, settingsMode_);
  EXPECT_EQ(StoredLanguage(), "it_IT");
  EXPECT_EQ(StoredMode(), 1u);
  // The whole permission set is compared, so the folder must be exactly 0700 and the file exactly
  // 0600, with no group or other bits.
  EXPECT_EQ(std::filesystem::status(folder_ / "config").permissions(), std::filesystem::perms::owner_all);
  EXPECT_EQ(std::filesystem::status(nested).permissions(),
            std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
  page_->SetState(kPageSynced);
  EXPECT_EQ("Option Saved", status_->GetCurrentText());
}

TEST_F(OptionPageTest, SaveThatStoresNothingSaysSoAndShowsNoRestartBox) {
  // A file where a folder would have to be: nothing can be made there.
  std::ofstream(folder_ / "blocked") << "x";
  const std::filesystem::path impossible = folder_ / "blocked" / "widget.conf";
  setenv(platform::kConfigFileVariable, impossible.c_str(), 1);
  StartIn(wxLANGUAGE_FRENCH);
  Build();
  Choose(page_->GetLanguageBox(), "Italiano");
  Choose(page_->GetModeBox(), "Custom Mode");
  // This expectation answers any message dialog with OK without checking its text. The restart box
  // must not appear here.
  wxTEST_DIALOG(page_->Sync(), wxExpectModal<wxMessageDialog>(wxID_OK).Describe("warning"));
  // The mode still holds for this run; the window is told nothing was stored.
  EXPECT_EQ(kSettingsModeCustom, settingsMode_);
  EXPECT_FALSE(page_->WasStored());
  // The language stays offered for saving: once it can be stored, the
  // restart box follows.
  setenv(platform::kConfigFileVariable, config_.c_str(), 1);
  wxTEST_DIALOG(page_->Sync(), ExpectBox(RestartBox()).Describe("restart box"));
  EXPECT_EQ(StoredLanguage(), "it_IT");
  page_->SetState(kPageSynced);
  EXPECT_EQ("Option Saved", status_->GetCurrentText());
}

// Answers a warning with OK and keeps its text.
class KeepMessage : public wxExpectModalBase<wxMessageDialog, KeepMessage> {
 public:
  explicit KeepMessage(std::string* message) : message_(message) {}

 protected:
  int OnInvoked(wxMessageDialog* dialog) const override {
    *message_ = dialog->GetMessage().utf8_string();
    return wxID_OK;
  }

 private:
  std::string* message_;
};

// Three paths are tried, each of which makes the save fail for a different system error.
TEST_F(OptionPageTest, AFailedSaveNamesTheFileAndTheSystemsReason) {
  std::filesystem::create_directories(folder_ / "a folder");
  std::ofstream(folder_ / "a file") << "x";
  std::filesystem::create_directories(folder_ / "locked");
  std::ofstream(folder_ / "locked" / "widget.conf") << "";
  // Taking write permission off the folder stops anything from being created or replaced inside
  // it.
  std::filesystem::permissions(folder_ / "locked", std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
  struct Case {
    std::filesystem::path path;
    const char* reason;
    bool stops_root;  // permissions do not stop root
  };
  // The reasons are the usual strerror texts for EISDIR, ENOTDIR and EACCES.
  const Case cases[] = {
      {folder_ / "a folder", "Is a directory", true},
      {folder_ / "a file" / "widget.conf", "Not a directory", true},
      {folder_ / "locked" / "widget.conf", "Permission denied", false},
  };
  Build();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path.string());
    // Under root the folder's permissions do not block the save, so that case is skipped.
    if (!c.stops_root && ::geteuid() == 0) continue;
    setenv(platform::kConfigFileVariable, c.path.c_str(), 1);
    Choose(page_->GetModeBox(), "Custom Mode");
    std::string message;
    wxTEST_DIALOG(page_->Sync(), KeepMessage(&message).Describe("warning"));
    EXPECT_FALSE(page_->WasStored());
    // The warning must contain both the full path and the system's text.
    EXPECT_NE(message.find(c.path.string()), std::string::npos) << message;
    EXPECT_NE(message.find(c.reason), std::string::npos) << message;
  }
  // Write permission is given back so that TearDown's remove_all can delete the file inside.
  std::filesystem::permissions(folder_ / "locked", std::filesystem::perms::owner_all);
}

TEST_F(OptionPageTest, PanelStaysEnabledInEveryState) {
  Build();
  const struct {
    std::int32_t state;
    const char* status;
  } cases[] = {{kPageDisconnected, "DVR Disconnected"}, {kPageNoCard, "No SD Card Detected"},
               {kPageConnected, "DVR Connected"},       {kPageNotSynced, "Option Not Saved"},
               {kPageSynced, "Option Saved"},           {kPageDisconnected, "DVR Disconnected"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.state);
    page_->SetState(c.state);
    page_->Activate();
    EXPECT_TRUE(page_->GetPanel()->IsShown());
    EXPECT_TRUE(page_->GetPanel()->IsThisEnabled());
    EXPECT_EQ(c.status, status_->GetCurrentText());
    // The button caption is the same in every state.
    EXPECT_EQ("Save Option", syncButton_->GetCaption());
    page_->Deactivate();
    EXPECT_FALSE(page_->GetPanel()->IsShown());
  }
  // Saving works without a recorder too.
  WriteConfig("");
  // Even in the disconnected state, a save goes to the file.
  page_->SetState(kPageDisconnected);
  Choose(page_->GetModeBox(), "Custom Mode");
  page_->Sync();
  EXPECT_EQ(1u, StoredMode());
}

}  // namespace
