// Every text the program shows is whole, in every language: each page of
// every model (built through the page manager, as the main window builds
// them), the main window's tabs, status texts, sync captions and banner.
// A text is cut when its control is narrower or lower than the text drawn in
// the control's font, when it reaches past its page panel, or when it runs
// into a neighbour.
#include <gtest/gtest.h>
#include <wx/arrstr.h>
#include <wx/combobox.h>
#include <wx/frame.h>
#include <wx/hyperlink.h>
#include <wx/intl.h>
#include <wx/radiobut.h>
#include <wx/settings.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>
#include <wx/filename.h>

#include <unistd.h>

#include <algorithm>
#include <array>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "app/app.h"
#include "app/app_module_bridge.h"
#include "app/main_frame.h"
#include "app/message_boxes.h"
#include "device/page_ids.h"
#include "device/model_table.h"
#include "pages/layout_Page.h"
#include "pages/page_manager.h"
#include "platform/drive_access.h"
#include "platform/simulated_recorder.h"
#include "tests/gui/gui_test_util.h"
#include "widgets/layout_Banner.h"
#include "widgets/layout_ScolledPanel.h"
#include "widgets/layout_Status.h"
#include "widgets/layout_SyncButton.h"
#include "widgets/layout_Tab.h"

namespace {

using gui_test::Utf8;

// Width and height of a text in a font, line by line: measured here on its
// own, not with the program's helpers.
wxSize Extent(const wxWindow* window, const wxString& text, const wxFont& font) {
  wxSize size(0, 0);
  for (const wxString& line : wxSplit(text, '\n', '\0')) {
    int w = 0;
    int h = 0;
    window->GetTextExtent(line.empty() ? wxString(" ") : line, &w, &h, nullptr, nullptr, &font);
    if (!line.empty()) size.x = std::max(size.x, w);
    size.y += h;
  }
  return size;
}

// The room a radio button's indicator takes beside its label.
int RadioIndicatorWidth(wxWindow* parent) {
  auto* probe = new wxRadioButton(parent, wxID_ANY, wxString(), wxDefaultPosition, wxDefaultSize, wxRB_SINGLE);
  const int width = probe->GetBestSize().x;
  probe->Destroy();
  return width;
}

// The width a drop-down of the box's kind and font needs to show the item.
int ComboWidthFor(wxComboBox* box, const wxString& item) {
  auto* probe = new wxComboBox(box->GetParent(), wxID_ANY, item, wxPoint(-500, -500), wxDefaultSize,
                               wxArrayString(1, &item), box->GetWindowStyleFlag());
  probe->SetFont(box->GetFont());
  probe->InvalidateBestSize();
  const int width = probe->GetBestSize().x;
  probe->Destroy();
  return width;
}

// The text a window shows, or empty when it shows none of its own.
wxString ShownText(wxWindow* w) {
  if (auto* text = dynamic_cast<wxStaticText*>(w)) return text->GetLabelText();
  if (auto* radio = dynamic_cast<wxRadioButton*>(w)) return radio->GetLabelText();
  if (auto* link = dynamic_cast<wxGenericHyperlinkCtrl*>(w)) return link->GetLabel();
  return wxString();
}

std::string OneLine(const wxString& text) {
  wxString s = text;
  s.Replace("\n", "\\n");
  return Utf8(s);
}

class Faults {
 public:
  void Add(const std::string& where, const std::string& what) { lines_.push_back(where + ": " + what); }
  bool empty() const { return lines_.empty(); }
  std::string Report() const {
    std::ostringstream out;
    out << lines_.size() << " cut or overlapping texts:\n";
    for (std::size_t i = 0; i < lines_.size() && i < 80; ++i) out << "  " << lines_[i] << "\n";
    return out.str();
  }

 private:
  std::vector<std::string> lines_;
};

class TextFitTest : public ::testing::TestWithParam<const char*> {
 protected:
  void SetUp() override {
    // The program's "./lang" is the build's catalog folder.
    char cwd[4096];
    ASSERT_NE(::getcwd(cwd, sizeof cwd), nullptr);
    oldCwd_ = cwd;
    ASSERT_EQ(::chdir(wxPathOnly(BRELVO_CATALOG_DIR).utf8_str()), 0);
    locale_ = CreateProgramLocale(GetParam());
    // The frame takes the locale; no drive is there for it to find.
    frame_ = new wxMainFrame("text fit", locale_, kSettingsModeExpress);
    frame_->Show();
    gui_test::Yield();
  }

  void TearDown() override {
    pages_.clear();
    if (frame_ != nullptr) frame_->Destroy();
    gui_test::DestroyAllTopLevels();
    if (!oldCwd_.empty()) {
      EXPECT_EQ(::chdir(oldCwd_.c_str()), 0);
    }
  }

  // The main window's own texts: tabs, status texts of every state and page
  // kind, sync captions, banner lines.
  void CheckMainWindow(Faults& faults) {
    const std::string where = std::string(GetParam()) + " main window";
    const wxFont gui = wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT);
    for (int i = 0; i < kTabCount; ++i) {
      layout_Tab* tab = frame_->GetTab(i);
      // Drawn right-aligned on its right edge (65 or 60), at least 4 px off
      // the window's left edge as every other text, its lines' middle at 40.
      const int right = i == kTabSettings || i == kTabFolder ? 60 : 65;
      const wxSize shown = Extent(tab, tab->GetShownCaption(), gui);
      if (right - shown.x < 4)
        faults.Add(where, "tab caption \"" + OneLine(tab->GetShownCaption()) + "\" starts " +
                              std::to_string(right - shown.x) + " px from the window's edge");
      if (shown.y > 2 * 40)
        faults.Add(where, "tab caption \"" + OneLine(tab->GetShownCaption()) + "\" is higher than its tab");
    }

    const bool compact = frame_->IsCompactVariant();
    wxFont statusFont = gui;
    statusFont.SetPointSize(compact ? 9 : 11);
    statusFont.MakeBold();
    layout_Status* status = frame_->GetStatus();
    wxArrayString statusTexts;
    for (int s = 0; s < layout_Status::kStateCount; ++s) statusTexts.Add(status->GetText(s));
    wxArrayString captions;
    for (int kind = kPageKindProfiles; kind <= kPageKindTime; ++kind) {
      const PageSyncTexts texts = PageManager::SyncTextsForKind(kind);
      statusTexts.Add(texts.syncedText);
      statusTexts.Add(texts.notSyncedText);
      captions.Add(texts.syncCaption);
    }
    for (const wxString& text : statusTexts) {
      if (44 + Extent(status, text, statusFont).x > status->GetSize().x)
        faults.Add(where, "status text \"" + OneLine(text) + "\" runs past the status area");
    }

    // The status row is 540 px: two borders, the status, the sync button and
    // the right border.
    const int syncRoom = 540 - 15 - 15 - status->GetSize().x - 15;
    layout_SyncButton* sync = frame_->GetSyncButton();
    const wxString before = sync->GetCaption();
    for (const wxString& caption : captions) {
      sync->SetCaption(caption);
      if (sync->ComputeFittedSize().x > syncRoom)
        faults.Add(where, "sync caption \"" + OneLine(caption) + "\" is wider than the room of the sync button");
    }
    sync->SetCaption(before);

    layout_Banner* banner = frame_->GetBanner();
    const wxString version = _("Version ") + _("1.11.1");
    if (32 + Extent(banner, version, gui).x > 182)
      faults.Add(where, "banner line \"" + OneLine(version) + "\" runs into the model line");
    for (const ModelRecord& model : kModelTable) {
      const wxString line = _("Model ") + wxString::FromUTF8(model.display_name);
      if (182 + Extent(banner, line, gui).x > banner->GetSize().x)
        faults.Add(where, "banner line \"" + OneLine(line) + "\" runs past the banner");
    }
  }

  void CheckPage(std::uint16_t id, layout_Page* page, Faults& faults, int indicator) {
    const std::string where = std::string(GetParam()) + " " + kPageTable[id].className;
    layout_ScolledPanel* panel = page->GetPanel();
    page->SetState(kPageConnected);
    page->Activate();
    const bool scrolls = panel->GetLastRow() > 0;
    const int right = kPagePanelWidth - (scrolls ? wxSystemSettings::GetMetric(wxSYS_VSCROLL_X, panel) : 0);
    const int bottom = panel->GetVirtualHeight();

    struct Shown {
      wxWindow* window;
      wxRect rect;
      std::string name;
    };
    std::vector<Shown> shown;
    for (wxWindow* w : panel->GetChildren()) {
      if (!w->IsShown()) continue;
      const wxString text = ShownText(w);
      const bool isText = dynamic_cast<wxStaticText*>(w) != nullptr;
      if (isText && text.empty()) continue;  // the focus target, no text of its own
      const wxRect rect = w->GetRect();
      const std::string name = text.empty() ? Utf8(w->GetName()) : "\"" + OneLine(text) + "\"";
      shown.push_back({w, rect, name});

      if (!text.empty()) {
        wxSize needed = Extent(w, text, w->GetFont());
        if (dynamic_cast<wxRadioButton*>(w) != nullptr) needed.x += indicator;
        if (rect.width < needed.x || rect.height < needed.y)
          faults.Add(where, name + " is " + std::to_string(rect.width) + "x" + std::to_string(rect.height) +
                                " for a text of " + std::to_string(needed.x) + "x" + std::to_string(needed.y));
      }
      if (auto* box = dynamic_cast<wxComboBox*>(w)) {
        // Each item as the box shows it when chosen: a box of the same kind
        // holding that item alone says how wide it has to be.
        for (const wxString& item : box->GetStrings()) {
          const int needed = ComboWidthFor(box, item);
          if (needed > rect.width)
            faults.Add(where, "choice \"" + OneLine(item) + "\" needs a box of " + std::to_string(needed) +
                                  " px, its box is " + std::to_string(rect.width));
        }
      }
      if (rect.x < 0 || rect.GetRight() >= right || rect.y < 0 || rect.GetBottom() >= bottom)
        faults.Add(where, name + " at " + std::to_string(rect.x) + "," + std::to_string(rect.y) + " " +
                              std::to_string(rect.width) + "x" + std::to_string(rect.height) +
                              " reaches past the page (" + std::to_string(right) + "x" + std::to_string(bottom) + ")");
    }
    for (std::size_t i = 0; i < shown.size(); ++i) {
      for (std::size_t j = i + 1; j < shown.size(); ++j) {
        if (shown[i].rect.Intersects(shown[j].rect))
          faults.Add(where, shown[i].name + " overlaps " + shown[j].name);
      }
    }
    page->Deactivate();
  }

  std::string oldCwd_;
  wxLocale* locale_ = nullptr;
  wxMainFrame* frame_ = nullptr;
  std::vector<std::unique_ptr<layout_Page>> pages_;
  // The window looks at no real drive.
  platform::ScopedDriveAccess access_{std::make_shared<platform::SimulatedDrives>()};
};

TEST_P(TextFitTest, EveryTextOfEveryPageShowsWhole) {
  Faults faults;
  CheckMainWindow(faults);

  std::array<layout_Tab*, kTabCount> tabs{};
  for (int i = 0; i < kTabCount; ++i) tabs[static_cast<std::size_t>(i)] = frame_->GetTab(i);
  wxLocale* locale = frame_->GetLocale();
  std::int32_t mode = kSettingsModeExpress;
  PageManager manager(LocaleField{&locale, &mode}, frame_, tabs.data(), frame_->GetStatus(),
                      frame_->GetSyncButton(), frame_->GetBridge(), frame_->GetMessageBoxes());
  const int indicator = RadioIndicatorWidth(frame_);
  for (int id = 0; id < kPageCount; ++id) {
    pages_.emplace_back(manager.CreatePage(static_cast<std::uint16_t>(id)));
    ASSERT_NE(pages_.back(), nullptr) << id;
    CheckPage(static_cast<std::uint16_t>(id), pages_.back().get(), faults, indicator);
  }
  EXPECT_TRUE(faults.empty()) << faults.Report();
}

INSTANTIATE_TEST_SUITE_P(Languages, TextFitTest,
                         ::testing::Values("en_US", "de_DE", "fr_FR", "it_IT", "ms_MY", "zh_CN", "zh_TW"),
                         [](const ::testing::TestParamInfo<const char*>& info) { return std::string(info.param); });

}  // namespace
