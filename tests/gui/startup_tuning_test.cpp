// What start-up changes for lightness alone: GDK's GL probe off unless the
// user chose otherwise (and never passed on to programs started later), and
// the default theme's PNG marks, which must look like its SVG ones (exactly
// where enabled, within a level of rounding where disabled) and must never
// stand over a theme the user chose.
#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <wx/checkbox.h>
#include <wx/dcclient.h>
#include <wx/dcmemory.h>
#include <wx/frame.h>
#include <wx/panel.h>
#include <wx/radiobut.h>

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <ostream>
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

// The case as the test's name shows it (gtest would print its raw bytes).
void PrintTo(const GlCase& c, std::ostream* os) { *os << (c.userValue != nullptr ? c.userValue : "(unset)"); }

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
  startup_tuning::StartEarlyWork();
  startup_tuning::RestoreGlSetting();
  EXPECT_EQ(value(), c.afterwards);
}

INSTANTIATE_TEST_SUITE_P(UserChoices, GlProbeTest,
                         ::testing::Values(GlCase{nullptr, "disable", "(unset)"},
                                           GlCase{"always", "always", "always"},
                                           GlCase{"", "", ""}),
                         [](const ::testing::TestParamInfo<GlCase>& info) {
                           if (info.param.userValue == nullptr) return std::string("Unset");
                           return *info.param.userValue == 0 ? std::string("Empty") : std::string(info.param.userValue);
                         });

// Checked and unchecked radio buttons and check boxes, a mixed one, and
// checked and mixed ones disabled (as on a page without a recorder).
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
    auto* disabledMixed = new wxCheckBox(panel, wxID_ANY, "mixed", wxPoint(10, 190), wxDefaultSize, wxCHK_3STATE);
    disabledMixed->Set3StateValue(wxCHK_UNDETERMINED);
    disabledMixed->Disable();
    frame_->SetClientSize(200, 230);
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

  // Where the disabled controls lie in Shot's picture.
  bool InDisabled(int x, int y) const {
    // The panel fills the client area, so its children's rectangles are
    // client coordinates.
    for (const wxWindow* child : frame_->GetChildren().front()->GetChildren()) {
      if (!child->IsEnabled() && child->GetRect().Contains(x, y)) return true;
    }
    return false;
  }

 private:
  wxFrame* frame_;
};

// The largest difference of a colour channel in the pixels where inDisabled
// is as given.
int LargestDifference(const wxImage& a, const wxImage& b, const MarksFrame& frame, bool inDisabled) {
  int largest = 0;
  for (int y = 0; y < a.GetHeight(); ++y) {
    for (int x = 0; x < a.GetWidth(); ++x) {
      if (frame.InDisabled(x, y) != inDisabled) continue;
      const int channels[3][2] = {{a.GetRed(x, y), b.GetRed(x, y)},
                                  {a.GetGreen(x, y), b.GetGreen(x, y)},
                                  {a.GetBlue(x, y), b.GetBlue(x, y)}};
      for (const auto& c : channels) largest = std::max(largest, std::abs(c[0] - c[1]));
    }
  }
  return largest;
}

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
  // own (SVG) marks: the rule is gone, the picture must be the same, but for
  // the rounding of the disabled marks' translucent colour: one level inside
  // the marks, where each image rounds once, two on a few of their edge
  // pixels, where the coverage is rounded as well.
  SetThemeName("NoSuchThemeAnywhere");
  EXPECT_FALSE(startup_tuning::LightThemeMarksInUse());
  const wxImage own = frame.Shot();
  ASSERT_EQ(light.GetSize(), own.GetSize());
  EXPECT_EQ(LargestDifference(light, own, frame, false), 0);
  EXPECT_LE(LargestDifference(light, own, frame, true), 2);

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
