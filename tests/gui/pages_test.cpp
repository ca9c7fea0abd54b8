// The page interface and the page manager: kinds, texts and captions of the
// 41 pages, the states, activation, and the Settings page base (geometry by
// language, focus, scroll to top, sync).
#include <gtest/gtest.h>
#include <wx/button.h>
#include <wx/frame.h>
#include <wx/intl.h>

#include <array>
#include <memory>
#include <vector>

#include "device/settings_record.h"
#include "pages/app_pageSettings.h"
#include "pages/layout_Page.h"
#include "pages/page_manager.h"
#include "tests/gui/gui_test_util.h"
#include "tests/gui/page_frame_fixture.h"
#include "widgets/layout_ScolledPanel.h"
#include "widgets/layout_Status.h"
#include "widgets/layout_SyncButton.h"
#include "widgets/layout_Tab.h"

namespace {

// The main window's side of the creation context, with real widgets.
class PagesTest : public gui_test::PageFrameFixture {
 protected:
  // One manager serves the whole test. Its sink copies every record a page sends into sent_.
  void SetUp() override {
    PageFrameFixture::SetUp();
    manager_ = MakeManager();
  }

  void TearDown() override {
    // Pages go before the manager they were built from, and both go before the frame.
    pages_.clear();
    manager_.reset();
    PageFrameFixture::TearDown();
  }

  std::unique_ptr<PageManager> MakeManager() {
    return PageFrameFixture::MakeManager(nullptr, nullptr, [this](const SettingsRecord& r) { sent_.push_back(r); });
  }

  // This is a factory-built page, owned by pages_ until TearDown.
  layout_Page* Page(std::uint16_t id) {
    pages_.emplace_back(manager_->CreatePage(id));
    return pages_.back().get();
  }
  // The base alone, built by the page construction protocol for that id
  // (the Date Time and Option classes add behaviour of their own).
  template <typename Base = layout_Page>
  layout_Page* BasePage(std::uint16_t id) {
    // The class is constructed directly from the manager and id, without the factory. Only the
    // base behaviour is tested.
    pages_.push_back(std::make_unique<Base>(*manager_, id));
    return pages_.back().get();
  }

  std::unique_ptr<PageManager> manager_;
  std::vector<std::unique_ptr<layout_Page>> pages_;
  std::vector<SettingsRecord> sent_;
};

// Per kind: tab, sync texts, caption, scroll step.
struct KindExpectation {
  std::int32_t kind;
  std::int32_t tab;
  const char* synced;
  const char* notSynced;
  const char* caption;
  int step;
};
// The table is indexed by kind value (kKinds[kind]), so its order must follow the kind constants.
constexpr KindExpectation kKinds[] = {
    {kPageKindProfiles, kTabSettings, "Settings Saved", "Settings Not Sync", "Sync Settings to DVR", 124},
    {kPageKindSettings, kTabSettings, "Settings Saved", "Settings Not Sync", "Sync Settings to DVR", 62},
    {kPageKindOption, kTabOption, "Option Saved", "Option Not Saved", "Save Option", 62},
    {kPageKindTime, kTabDateTime, "Date Time Updated", "Custom Time Not Sync", "Sync Date Time to DVR", 124},
};

TEST_F(PagesTest, TableNamesEveryPageWithItsKind) {
  // There are 41 entries, for ids 0 to 40.
  ASSERT_EQ(41u, manager_->factories.size());
  ASSERT_EQ(41u, manager_->syncTexts.size());
  EXPECT_EQ(kPageKindTime, manager_->factories.at(kPageTime).kind);
  EXPECT_EQ(kPageKindOption, manager_->factories.at(kPageOption).kind);
  // Ids 37 to 40: the Profiles page comes first.
  EXPECT_EQ(kPageKindSettings, manager_->factories.at(36).kind);
  EXPECT_EQ(kPageKindProfiles, manager_->factories.at(37).kind);
  EXPECT_EQ(kPageKindSettings, manager_->factories.at(38).kind);
  EXPECT_EQ(kPageKindProfiles, manager_->factories.at(39).kind);
  EXPECT_EQ(kPageKindSettings, manager_->factories.at(40).kind);
  EXPECT_STREQ("app_pageProfilesWEF581", kPageTable[37].className);
  EXPECT_STREQ("app_pageSettingsDELVOR38C", kPageTable[40].className);
  // 22 Settings and 17 Profiles pages, plus the Date Time and Option pages, make 41.
  int settings = 0, profiles = 0;
  for (const PageTableRow& row : kPageTable) {
    const std::string name = row.className;
    if (row.kind == kPageKindSettings) {
      ++settings;
      // rfind with position 0 only matches at the start, so this is a prefix test.
      EXPECT_EQ(0u, name.rfind("app_pageSettings", 0)) << name;
    } else if (row.kind == kPageKindProfiles) {
      ++profiles;
      EXPECT_EQ(0u, name.rfind("app_pageProfiles", 0)) << name;
    }
  }
  EXPECT_EQ(22, settings);
  EXPECT_EQ(17, profiles);
}

TEST_F(PagesTest, EveryFactoryMakesAPageOfItsKind) {
  for (std::uint16_t id = 0; id < kPageCount; ++id) {
    SCOPED_TRACE(id);
    layout_Page* page = Page(id);
    ASSERT_NE(nullptr, page);
    const std::int32_t kind = manager_->factories.at(id).kind;
    const KindExpectation& k = kKinds[kind];
    EXPECT_EQ(kPageDisconnected, page->GetState());
    EXPECT_EQ(tabs_[k.tab], page->GetTab());
    EXPECT_EQ(k.synced, page->GetSyncedText());
    EXPECT_EQ(k.notSynced, page->GetNotSyncedText());
    EXPECT_EQ(k.caption, page->GetCaption());
    ASSERT_NE(nullptr, page->GetPanel());
    EXPECT_EQ(frame_, page->GetPanel()->GetParent());
    EXPECT_EQ(k.step, page->GetPanel()->GetStep());
    EXPECT_EQ(372, page->GetPanel()->GetVisibleHeight());
    EXPECT_EQ(510, page->GetPanel()->GetPanelWidth());
    // A Profiles page also casts to app_pageSettings, which is why only kinds Settings and
    // Profiles have the Settings base.
    const bool settingsBase = dynamic_cast<app_pageSettings*>(page) != nullptr;
    const bool profilesBase = dynamic_cast<app_pageProfiles*>(page) != nullptr;
    EXPECT_EQ(kind == kPageKindSettings || kind == kPageKindProfiles, settingsBase);
    EXPECT_EQ(kind == kPageKindProfiles, profilesBase);
    // Model pages start hidden and disabled until the main window shows one.
    if (settingsBase) {
      EXPECT_FALSE(page->GetPanel()->IsShown());
      EXPECT_FALSE(page->GetPanel()->IsThisEnabled());
    }
  }
}

TEST_F(PagesTest, UnknownIdMakesNoPage) {
  // 41 is the first id past the table, and 0xFFFF is the largest uint16 value.
  EXPECT_EQ(nullptr, manager_->CreatePage(41));
  EXPECT_EQ(nullptr, manager_->CreatePage(0xFFFF));
  // Texts of an unknown id are the Settings ones rather than garbage.
  EXPECT_EQ("Sync Settings to DVR", manager_->SyncTextsOf(500).syncCaption);
  // Kind 9 is not a known kind, so it gets the Settings step of 62.
  EXPECT_EQ(62, PageManager::SyncTextsForKind(9).scrollStep);
}

TEST_F(PagesTest, StatesShowTheirTexts) {
  const std::uint16_t ids[] = {kPageTime, kPageOption, kPageSettingsK53, kPageProfilesK53};
  for (std::uint16_t id : ids) {
    SCOPED_TRACE(id);
    // Using the bare base classes keeps the per-model classes' own behaviour out of the check.
    layout_Page* page = id == kPageSettingsK53   ? BasePage<app_pageSettings>(id)
                        : id == kPageProfilesK53 ? BasePage<app_pageProfiles>(id)
                                                 : BasePage(id);
    const KindExpectation& k = kKinds[manager_->factories.at(id).kind];
    const struct {
      std::int32_t state;
      wxString text;
    } cases[] = {{kPageConnected, "DVR Connected"},
                 {kPageDisconnected, "DVR Disconnected"},
                 {kPageNoCard, "No SD Card Detected"},
                 {kPageSynced, k.synced},
                 {kPageNotSynced, k.notSynced}};
    for (const auto& c : cases) {
      page->SetState(c.state);
      EXPECT_EQ(c.state, page->GetState());
      // The status widget is shared by every page and shows whichever page set a state last.
      EXPECT_EQ(c.state, status_->GetState());  // picks the state's bitmap
      EXPECT_EQ(c.text, status_->GetCurrentText());
    }
    // A value outside the five is stored and shows no text.
    page->SetState(7);
    EXPECT_EQ(7, page->GetState());
    EXPECT_EQ("", status_->GetCurrentText());
  }
}

TEST_F(PagesTest, ActivateEnablesByStateAndShowsTheCaption) {
  layout_Page* time = BasePage(kPageTime);
  layout_Page* settings = BasePage<app_pageSettings>(kPageSettingsK48);
  layout_Page* profiles = BasePage<app_pageProfiles>(kPageProfilesK48);
  const struct {
    std::int32_t state;
    bool enabled;
  } cases[] = {{kPageDisconnected, false}, {kPageConnected, true}, {kPageNoCard, false},
               {kPageSynced, true},        {kPageDisconnected, false}, {kPageNotSynced, true}};
  for (layout_Page* page : {time, settings, profiles}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(testing::Message() << page->GetCaption() << " state " << c.state);
      page->SetState(c.state);
      page->Activate();
      EXPECT_EQ(c.enabled, page->GetPanel()->IsThisEnabled());
      EXPECT_TRUE(page->GetPanel()->IsShown());
      EXPECT_EQ(page->GetCaption(), syncButton_->GetCaption());
      page->Deactivate();
      EXPECT_FALSE(page->GetPanel()->IsShown());
    }
  }
  // SetState alone never changes a shown panel's enabled state.
  settings->SetState(kPageConnected);
  settings->Activate();
  settings->SetState(kPageNoCard);
  EXPECT_TRUE(settings->GetPanel()->IsThisEnabled());
}

TEST_F(PagesTest, AfterStartEveryPageReadsDisconnected) {
  for (std::uint16_t id = 0; id < kPageCount; ++id) {
    SCOPED_TRACE(id);
    layout_Page* page = Page(id);
    // Setting a page's own state again pushes its text onto the shared status widget.
    page->SetState(page->GetState());
    page->Activate();
    EXPECT_EQ("DVR Disconnected", status_->GetCurrentText());
    // The Option page keeps its panel enabled once its class is built.
    if (id != kPageOption) {
      EXPECT_FALSE(page->GetPanel()->IsThisEnabled());
    }
    page->Deactivate();
  }
}

// A Settings page with rows, as the per-model classes build them.
class RowsPage : public app_pageSettings {
 public:
  RowsPage(const PageManager& m, std::uint16_t id) : app_pageSettings(m, id) {}

  // Each single row has choices A (1) and B (2) and selects index 1, so its value is 2. The last
  // row selects index 0.
  void AddRows(int single, const std::vector<ChoiceSpec>& last) {
    for (int i = 0; i < single; ++i)
      groups.push_back(std::make_unique<SettingOptionGroup>("Row", RowCaptionFont(),
                                                            std::vector<ChoiceSpec>{{"A", 1}, {"B", 2}}, 1));
    groups.push_back(std::make_unique<SettingOptionGroup>("Last", RowCaptionFont(), last, 0));
  }
  // LayoutRows returns the total height, and the defaults are selected once the rows are placed.
  int Layout(bool steps) {
    const int height = LayoutRows(steps);
    SelectDefaults();
    return height;
  }
  const std::vector<std::unique_ptr<SettingOptionGroup>>& Rows() const { return groups; }

  // Every slot is marked unset, then video quality comes from the first row. With no rows the
  // value is 4.
  void CollectSettings(SettingsRecord& record) override {
    for (auto& b : record) b = kSettingNotSet;
    record[kSettingVideoQuality] = groups.empty() ? 4 : groups.front()->GetValue();
  }
};

TEST_F(PagesTest, RowsLayOutTopToBottomWithALastRowStep) {
  RowsPage page(*manager_, kPageSettingsK53);
  // A last row of two lines: its only choices are too wide to share one.
  const wxString wide(wxString('W', 40));
  page.AddRows(15, {{wide, 1}, {wide, 2}});
  const int height = page.Layout(true);
  const auto& rows = page.Rows();
  ASSERT_EQ(16u, rows.size());
  for (std::size_t i = 0; i < 15; ++i) {
    // Rows start at 0 and are 62 px apart.
    EXPECT_EQ(static_cast<int>(62 * i), rows[i]->GetTop());
    EXPECT_TRUE(rows[i]->GetSeparator()->IsShown());
  }
  const int lines = rows.back()->GetLineCount();
  ASSERT_GE(lines, 2);
  // For a two-line last row: 15×62 + 2×62 = 1054.
  EXPECT_EQ(15 * 62 + 62 * lines, height);
  EXPECT_FALSE(rows.back()->GetSeparator()->IsShown());
  layout_ScolledPanel* panel = page.GetPanel();
  // This is the ceiling of (height − 372) / 62. For 1054: (682 + 61) / 62 = 11.
  const int last = (height - 372 + 61) / 62;
  EXPECT_EQ(last, panel->GetLastRow());
  const ScrollStepTable* table = panel->GetStepTable();
  ASSERT_NE(nullptr, table);
  ASSERT_EQ(last + 1, table->count);
  // The entry lines rows above the last one steps down, and the last entry steps up, by the last
  // row's whole line count. The tall row therefore scrolls as one unit.
  EXPECT_EQ(lines, table->steps[last - lines].down);
  EXPECT_EQ(lines, table->steps[last].up);
  // Defaults selected.
  EXPECT_EQ(2, rows.front()->GetValue());
  EXPECT_EQ(0, rows.back()->GetSelection());

  RowsPage plain(*manager_, kPageSettingsK54);
  plain.AddRows(15, {{"A", 1}});
  // 15×62 + 62 = 992. The last row is (992 − 372 + 61) / 62 = 10, and without steps there is no
  // table.
  EXPECT_EQ(992, plain.Layout(false));
  EXPECT_EQ(10, plain.GetPanel()->GetLastRow());
  EXPECT_EQ(nullptr, plain.GetPanel()->GetStepTable());
}

TEST_F(PagesTest, SyncSendsUnlessDisconnected) {
  RowsPage page(*manager_, kPageSettingsK53);
  // A new page starts disconnected, so nothing is sent.
  page.Sync();
  EXPECT_TRUE(sent_.empty());

  page.SetState(kPageNoCard);
  page.Sync();
  ASSERT_EQ(1u, sent_.size());
  // 4 because this page has no rows. The last slot shows that all the other slots stay unset.
  EXPECT_EQ(4, sent_[0][kSettingVideoQuality]);
  EXPECT_EQ(kSettingNotSet, sent_[0][kSettingsRecordSize - 1]);

  // Connected, synced and not-synced each send, which brings the total to 4.
  for (std::int32_t state : {kPageConnected, kPageSynced, kPageNotSynced}) page.SetState(state), page.Sync();
  EXPECT_EQ(4u, sent_.size());
  page.SetState(kPageDisconnected);
  page.Sync();
  EXPECT_EQ(4u, sent_.size());
}

TEST_F(PagesTest, ProfilesBaseSendsWhatItCollects) {
  // The base collects nothing: the bridge gets the all-unset record (and
  // refuses it with its box).
  std::unique_ptr<layout_Page> page = std::make_unique<app_pageProfiles>(*manager_, kPageProfilesK53);
  page->SetState(kPageConnected);
  page->Sync();
  ASSERT_EQ(1u, sent_.size());
  EXPECT_TRUE(sent_[0].IsBlank());
}

TEST_F(PagesTest, DisconnectScrollsBackToTheTop) {
  RowsPage page(*manager_, kPageSettingsK53);
  page.AddRows(15, {{"A", 1}});
  page.Layout(false);
  layout_ScolledPanel* panel = page.GetPanel();
  // The panel is given the visible size so that there is room to scroll.
  panel->SetSize(510, 372);
  page.SetState(kPageConnected);
  // Five steps down make row 5 current, and ScrollToCurrentRow moves the view there.
  for (int i = 0; i < 5; ++i) panel->StepDown();
  panel->ScrollToCurrentRow();
  ASSERT_EQ(5, panel->GetCurrentRow());

  page.SetState(kPageNoCard);  // no scrolling for the other states
  EXPECT_EQ(5, panel->GetCurrentRow());
  // Only Disconnected resets both the current row and the view origin to 0.
  page.SetState(kPageDisconnected);
  EXPECT_EQ(0, panel->GetCurrentRow());
  EXPECT_EQ(0, panel->GetViewStart().y);
  EXPECT_EQ("DVR Disconnected", status_->GetCurrentText());

  wxMouseEvent wheel(wxEVT_MOUSEWHEEL);
  // A rotation of −120 with a delta of 120 is one notch down, which moves one row.
  wheel.m_wheelRotation = -120;
  wheel.m_wheelDelta = 120;
  panel->GetEventHandler()->ProcessEvent(wheel);
  EXPECT_EQ(1, panel->GetCurrentRow());
}

TEST_F(PagesTest, SettingsBaseSetsUpThePanel) {
  RowsPage page(*manager_, kPageSettingsK53);
  EXPECT_EQ(wxColour(255, 255, 255), page.GetPanel()->GetBackgroundColour());
  wxStaticText* target = page.GetFocusTarget();
  ASSERT_NE(nullptr, target);
  EXPECT_EQ(page.GetPanel(), target->GetParent());
  // The focus target is an empty label placed outside the visible area at (−10, −10).
  EXPECT_EQ(wxPoint(-10, -10), target->GetPosition());
  EXPECT_EQ("", target->GetLabel());
  EXPECT_EQ(10, page.GetChoiceGap());
}

// The main window asks for the default focus at every repaint of its
// background: what the user focused on the page, in a window opened from it
// or in a window of its own keeps the focus; from elsewhere in the main
// window the focus goes to the page's tab.
TEST_F(PagesTest, DefaultFocusStaysOnThePageElseGoesToTheTab) {
  // The frame has to be shown before any of its windows can take focus.
  frame_->Show();
  RowsPage page(*manager_, kPageSettingsK53);
  page.AddRows(1, {{"A", 1}});
  page.Layout(false);
  page.GetPanel()->SetSize(510, 372);
  page.SetState(kPageConnected);
  page.Activate();
  wxRadioButton* radio = page.Rows().front()->GetChoice(0)->GetRadio();
  // A window opened from a control of the page, as a drop-down calendar is.
  auto* opened = new wxFrame(radio, wxID_ANY, "opened", wxPoint(600, 0), wxSize(120, 60));
  auto* inOpened = new wxButton(opened, wxID_ANY, "in");
  // A window of its own over the main window, as a dialog is.
  auto* other = new wxFrame(frame_, wxID_ANY, "other", wxPoint(600, 200), wxSize(120, 60));
  auto* inOther = new wxButton(other, wxID_ANY, "other");
  // This raises the window's top-level parent and waits up to 2000 ms for focus to arrive. It
  // returns false when the display never gives it.
  auto focusOn = [](wxWindow* w) {
    wxGetTopLevelParent(w)->Raise();
    w->SetFocus();
    return gui_test::WaitFor([w] { return wxWindow::FindFocus() == w; }, 2000);
  };
  const struct {
    const char* where;
    std::int32_t state;
    wxWindow* focused;
    wxWindow* expected;
  } cases[] = {
      {"a choice", kPageConnected, radio, radio},
      {"a window opened from the page", kPageNotSynced, inOpened, inOpened},
      {"another window", kPageSynced, inOther, inOther},
      {"another tab", kPageConnected, tabs_[kTabOption], tabs_[kTabSettings]},
      {"another tab, disconnected", kPageDisconnected, tabs_[kTabOption], tabs_[kTabSettings]},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.where);
    // Only the extra window that the case uses is shown.
    opened->Show(c.focused == inOpened);
    other->Show(c.focused == inOther);
    page.SetState(c.state);
    if (!focusOn(c.focused)) {
      ADD_FAILURE() << "the display gives no focus to " << c.focused->GetName();
      continue;
    }
    page.SetDefaultFocus();
    gui_test::Yield();
    // Focus changes asynchronously, so the test waits before comparing.
    gui_test::WaitFor([&] { return wxWindow::FindFocus() == c.expected; }, 2000);
    EXPECT_EQ(wxWindow::FindFocus(), c.expected)
        << "focus is on " << (wxWindow::FindFocus() ? wxWindow::FindFocus()->GetName() : wxString("nothing"));
  }
  opened->Destroy();
  other->Destroy();
}

TEST(SettingsGeometry, ByLanguageName) {
  const struct {
    const char* name;
    int captionX;
    int choicesX;
  } cases[] = {{"en_US", 30, 150}, {"de_DE", 30, 180}, {"fr_FR", 30, 170}, {"zh_CN", 40, 190},
               {"zh_TW", 40, 190}, {"it_IT", 40, 190}, {"ms_MY", 40, 190}, {"", 40, 190},
               {"en_us", 40, 190}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const SettingRowGeometry g = SettingRowGeometryFor(c.name);
    EXPECT_EQ(c.captionX, g.captionX);
    EXPECT_EQ(c.choicesX, g.choicesX);
    // The gap is 10 for every name.
    EXPECT_EQ(10, g.gap);
  }
}

TEST_F(PagesTest, GeometryFollowsTheMainWindowsLocale) {
  const struct {
    wxLanguage language;
    int captionX;
    int choicesX;
  } cases[] = {{wxLANGUAGE_GERMAN, 30, 180}, {wxLANGUAGE_FRENCH, 30, 170}, {wxLANGUAGE_CHINESE_SIMPLIFIED, 40, 190},
               {wxLANGUAGE_ENGLISH_US, 30, 150}};
  for (const auto& c : cases) {
    // No catalog is loaded: the locale alone decides.
    auto locale = std::make_unique<wxLocale>();
    locale->Init(c.language, wxLOCALE_DONT_LOAD_DEFAULT);
    SCOPED_TRACE(locale->GetCanonicalName());
    // The field is swapped and the manager rebuilt, so each new page reads this locale.
    locale_ = locale.get();
    manager_ = MakeManager();
    RowsPage page(*manager_, kPageSettingsK53);
    EXPECT_EQ(locale_, page.GetLocale());
    EXPECT_EQ(c.captionX, page.GetCaptionX());
    EXPECT_EQ(c.choicesX, page.GetChoicesX());
    // The field is cleared before the unique_ptr deletes the locale at the end of the iteration,
    // so it never points at a deleted object.
    locale_ = nullptr;
  }
}

}  // namespace
