// What start-up changes for lightness alone: GDK's GL probe off unless the
// user chose otherwise (and never passed on to programs started later), and
// the default theme's PNG marks, which must look exactly like its SVG ones
// and must never stand over a theme the user chose.
#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <wx/checkbox.h>
#include <wx/dcclient.h>
#include <wx/dcmemory.h>
#include <wx/frame.h>
#include <wx/panel.h>
#include <wx/radiobut.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "app/startup_tuning.h"
#include "tests/gui/gui_test_util.h"

namespace {

// Keeps a variable of the environment as it was.
class SavedVariable {
 public:
  explicit SavedVariable(const char* name) : name_(name) {
    if (const char* value = std::getenv(name)) value_ = value;
  }
  ~SavedVariable() {
    if (value_) setenv(name_, value_->c_str(), 1);
    else unsetenv(name_);
  }

 private:
  const char* name_;
  std::optional<std::string> value_;
};

struct GlCase {
  const char* userValue;  // null: not set
  const char* duringStart;
  const char* afterwards;
};

class GlProbeTest : public ::testing::TestWithParam<GlCase> {};

TEST_P(GlProbeTest, OffDuringStartUnlessTheUserSetItAndNotLeftBehind) {
  const GlCase& c = GetParam();
  SavedVariable saved("GDK_GL");
  if (c.userValue != nullptr) setenv("GDK_GL", c.userValue, 1);
  else unsetenv("GDK_GL");
  auto value = [] {
    const char* v = std::getenv("GDK_GL");
    return std::string(v != nullptr ? v : "(unset)");
  };
  startup_tuning::TurnOffGlProbe();
  EXPECT_EQ(value(), c.duringStart);
  startup_tuning::StartFontsEarly();
  startup_tuning::RestoreGlSetting();
  EXPECT_EQ(value(), c.afterwards);
}

INSTANTIATE_TEST_SUITE_P(UserChoices, GlProbeTest,
                         ::testing::Values(GlCase{nullptr, "disable", "(unset)"},
                                           GlCase{"always", "always", "always"},
                                           GlCase{"", "", ""}));

// Checked and unchecked radio buttons and check boxes, a mixed one, and
// checked ones disabled (as on a page without a recorder).
class MarksFrame {
 public:
  MarksFrame() : frame_(new wxFrame(nullptr, wxID_ANY, "marks")) {
    auto* panel = new wxPanel(frame_);
    panel->SetBackgroundColour(*wxWHITE);
    auto* first = new wxRadioButton(panel, wxID_ANY, "checked", wxPoint(10, 10), wxDefaultSize, wxRB_GROUP);
    new wxRadioButton(panel, wxID_ANY, "not checked", wxPoint(10, 40));
    first->SetValue(true);
    auto* checked = new wxCheckBox(panel, wxID_ANY, "checked", wxPoint(10, 70));
    checked->SetValue(true);
    new wxCheckBox(panel, wxID_ANY, "not checked", wxPoint(10, 100));
    auto* mixed = new wxCheckBox(panel, wxID_ANY, "mixed", wxPoint(10, 130), wxDefaultSize, wxCHK_3STATE);
    mixed->Set3StateValue(wxCHK_UNDETERMINED);
    auto* disabled = new wxRadioButton(panel, wxID_ANY, "disabled", wxPoint(10, 160), wxDefaultSize, wxRB_GROUP);
    disabled->SetValue(true);
    disabled->Disable();
    auto* disabledCheck = new wxCheckBox(panel, wxID_ANY, "disabled", wxPoint(100, 160));
    disabledCheck->SetValue(true);
    disabledCheck->Disable();
    frame_->SetClientSize(200, 200);
    frame_->Show();
    gui_test::WaitFor([this] { return frame_->IsShownOnScreen(); });
  }
  ~MarksFrame() {
    frame_->Destroy();
    gui_test::Yield();
  }

  // What the display shows once everything is restyled and redrawn.
  wxImage Shot() {
    frame_->Refresh();
    frame_->Update();
    gui_test::WaitFor([] { return false; }, 600);  // transitions end, the frame reaches the server
    const wxSize size = frame_->GetClientSize();
    wxBitmap shot(size, 24);
    {
      wxMemoryDC memory(shot);
      wxClientDC screen(frame_);
      memory.Blit(0, 0, size.x, size.y, &screen, 0, 0);
    }
    return shot.ConvertToImage();
  }

 private:
  wxFrame* frame_;
};

void SetThemeName(const char* name) {
  g_object_set(gtk_settings_get_default(), "gtk-theme-name", name, nullptr);
  gui_test::Yield();
}

TEST(ThemeMarksTest, DefaultThemeMarksLookTheSameAndGiveWayToAnyOtherTheme) {
  SavedVariable savedTheme("GTK_THEME");
  unsetenv("GTK_THEME");
  gchar* original = nullptr;
  g_object_get(gtk_settings_get_default(), "gtk-theme-name", &original, nullptr);
  startup_tuning::UseLightThemeMarks();
  SetThemeName("Adwaita");
  ASSERT_TRUE(startup_tuning::LightThemeMarksInUse());
  MarksFrame frame;
  const wxImage light = frame.Shot();

  // A theme that is not there falls back to the default one, drawn with its
  // own (SVG) marks: the rule is gone, the picture must be the same.
  SetThemeName("NoSuchThemeAnywhere");
  EXPECT_FALSE(startup_tuning::LightThemeMarksInUse());
  const wxImage own = frame.Shot();
  ASSERT_EQ(light.GetSize(), own.GetSize());
  int differing = 0;
  const unsigned char* a = light.GetData();
  const unsigned char* b = own.GetData();
  for (int i = 0; i < light.GetWidth() * light.GetHeight() * 3; ++i) differing += a[i] != b[i] ? 1 : 0;
  EXPECT_EQ(differing, 0);

  SetThemeName("Adwaita");
  EXPECT_TRUE(startup_tuning::LightThemeMarksInUse());
  // A theme the user forces for the program is never overridden.
  setenv("GTK_THEME", "HighContrast", 1);
  SetThemeName("Raleigh");
  EXPECT_FALSE(startup_tuning::LightThemeMarksInUse());

  unsetenv("GTK_THEME");
  const std::string before = original != nullptr ? original : "";
  g_free(original);
  SetThemeName(before.empty() ? "Adwaita" : before.c_str());
  EXPECT_EQ(startup_tuning::LightThemeMarksInUse(), before.empty() || before == "Adwaita");
}

}  // namespace
