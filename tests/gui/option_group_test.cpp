// Rows of radio choices: wrapping at the right bound, centring, the
// separator under the last line, and the value a row reports.
#include <gtest/gtest.h>
#include <wx/frame.h>
#include <wx/panel.h>

#include "device/settings_record.h"
#include "pages/setting_option_group.h"
#include "platform/gui/bitmaps.h"
#include "tests/gui/gui_test_util.h"
#include "widgets/control_ids.h"

namespace {

// Reduces each placement to an (x, line) pair so a whole row compares in one EXPECT_EQ. qx is the
// first choice's x, gap follows each choice, right is the bound.
std::vector<std::pair<int, int>> Placements(const std::vector<int>& widths, int qx, int gap, int right) {
  std::vector<std::pair<int, int>> out;
  for (const ChoicePlacement& p : WrapChoices(widths, qx, gap, right)) out.emplace_back(p.x, p.line);
  return out;
}

using XLine = std::vector<std::pair<int, int>>;

TEST(OptionGroupWrap, ChoicesPassingTheBoundMoveToANewLine) {
  // 150 + 60 + 10 = 220, + 70 + 10 = 300, + 250 + 10 = 560 > 490.
  EXPECT_EQ((XLine{{150, 0}, {220, 0}, {150, 1}}), Placements({60, 70, 250}, 150, 10, 490));
  // Ending exactly at the bound together with the gap stays.
  EXPECT_EQ((XLine{{150, 0}}), Placements({330}, 150, 10, 490));
  EXPECT_EQ((XLine{{150, 0}, {490, 0}}), Placements({330, 0}, 150, 10, 490 + 10));
  // One pixel more moves, even the first choice: line 0 stays empty.
  EXPECT_EQ((XLine{{150, 1}}), Placements({331}, 150, 10, 490));
  // Too long for any line: each gets a line of its own after an empty one.
  EXPECT_EQ((XLine{{150, 1}, {150, 2}}), Placements({400, 400}, 150, 10, 490));
  // A short choice after a wrapped one continues on the new line.
  EXPECT_EQ((XLine{{150, 0}, {150, 1}, {410, 1}}), Placements({300, 250, 20}, 150, 10, 490));
  // No choices give no placements.
  EXPECT_TRUE(Placements({}, 150, 10, 490).empty());
}

class OptionGroupTest : public ::testing::Test {
 protected:
  void SetUp() override {
    frame_ = new wxFrame(nullptr, wxID_ANY, "option group", wxDefaultPosition, wxSize(700, 600));
    panel_ = new wxPanel(frame_, wxID_ANY, wxDefaultPosition, wxSize(510, 800));
    // What a choice with an empty label measures without an extra window.
    auto* radio = new wxRadioButton(panel_, wxID_ANY, wxString(), wxDefaultPosition, wxDefaultSize, wxRB_GROUP);
    auto* label = new wxStaticText(panel_, wxID_ANY, wxString());
    // Width of a choice with an empty label. MakeRow adds an extra window for the remainder, so
    // each choice measures exactly what the test asks.
    bareWidth_ = radio->GetSize().x + label->GetSize().x;
    radio->Destroy();
    label->Destroy();
    line_ = LoadResourceBitmap("IDR_LINE");
  }
  void TearDown() override {
    // The rows go first, while the panel and the windows each row removes still exist.
    groups_.clear();
    frame_->Destroy();
    gui_test::Yield();
  }

  // A row whose choices measure exactly `widths`: empty labels, and an extra
  // window making up the rest.
  SettingOptionGroup* MakeRow(const std::vector<int>& widths, int defaultIndex = 0) {
    std::vector<ChoiceSpec> specs;
    // Codes are 1, 2, 3… in order, so a choice's code is its index plus one.
    for (std::size_t i = 0; i < widths.size(); ++i) specs.push_back({wxString(), static_cast<std::uint8_t>(i + 1)});
    groups_.push_back(std::make_unique<SettingOptionGroup>("Caption\nTwo lines", font_, specs, defaultIndex));
    SettingOptionGroup* group = groups_.back().get();
    for (std::size_t i = 0; i < widths.size(); ++i) {
      const int extra = widths[i] - bareWidth_;
      // A non-positive extra would mean the wanted width cannot be reached with an empty label.
      EXPECT_GT(extra, 0) << "a bare choice is wider than the width wanted";
      auto* window = new wxPanel(panel_, wxID_ANY, wxDefaultPosition, wxSize(extra, 9));
      group->GetChoice(static_cast<int>(i))->SetExtraWindow(window);
    }
    return group;
  }

  // Each line is 62 pixels high, and a window is centred in its line. For example, a window 20
  // high on a line at 100 gets top 100 + 21 = 121.
  static int CentredTop(int top, const wxWindow* w) { return top + (62 - w->GetSize().y) / 2; }

  wxFrame* frame_ = nullptr;
  wxPanel* panel_ = nullptr;
  int bareWidth_ = 0;
  wxBitmap line_;
  wxFont font_ = wxFont(wxFontInfo(10).Bold());
  std::vector<std::unique_ptr<SettingOptionGroup>> groups_;
};

TEST_F(OptionGroupTest, ThirdChoiceWrapsOntoASecondLine) {
  // Needed so MakeRow's extra window for the 60-wide choice has a positive width.
  ASSERT_LT(bareWidth_, 60);
  SettingOptionGroup* row = MakeRow({60, 70, 250});
  const int top = 100;
  // The arguments are the panel, a right bound of 490, the row top, caption x 30, first-choice x
  // 150, gap 10, the line bitmap and a separator width of 465.
  row->Create(panel_, 490, top, 30, 150, 10, line_, 465);

  const int xs[] = {150, 220, 150};
  // Only the third choice wraps (560 > 490), so only its line starts 62 lower.
  const int tops[] = {top, top, top + 62};
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    SettingChoice* c = row->GetChoice(i);
    EXPECT_EQ(std::vector<int>({60, 70, 250})[i], c->GetWidth());
    wxRadioButton* radio = c->GetRadio();
    EXPECT_EQ(wxPoint(xs[i], CentredTop(tops[i], radio)), radio->GetPosition());
    EXPECT_EQ(ID_SETTING_CHOICE, radio->GetId());
    EXPECT_EQ("radioButton", radio->GetName());
    // Label directly right of the radio button, the extra window right of it.
    wxStaticText* label = c->GetLabel();
    EXPECT_EQ(wxPoint(xs[i] + radio->GetSize().x, CentredTop(tops[i], label)), label->GetPosition());
    wxWindow* extra = c->GetExtraWindow();
    EXPECT_EQ(wxPoint(label->GetPosition().x + label->GetSize().x, CentredTop(tops[i], extra)),
              extra->GetPosition());
  }
  // Only the first radio starts a group, so the row's choices form one radio group.
  EXPECT_TRUE(row->GetChoice(0)->GetRadio()->HasFlag(wxRB_GROUP));
  EXPECT_FALSE(row->GetChoice(1)->GetRadio()->HasFlag(wxRB_GROUP));

  // Two lines of 62 give 124; the separator sits right under them at 100 + 124.
  EXPECT_EQ(124, row->GetHeight());
  EXPECT_EQ(2, row->GetLineCount());
  EXPECT_EQ(top + 124, row->GetSeparatorY());

  wxStaticText* caption = row->GetCaptionText();
  ASSERT_NE(nullptr, caption);
  EXPECT_EQ("Caption\nTwo lines", caption->GetLabel());
  EXPECT_TRUE(caption->GetFont().GetWeight() == wxFONTWEIGHT_BOLD);
  // The caption is centred on the row's whole height, not on its first line.
  EXPECT_EQ(wxPoint(30, top + (124 - caption->GetSize().y) / 2), caption->GetPosition());

  wxStaticBitmap* separator = row->GetSeparator();
  ASSERT_NE(nullptr, separator);
  // The separator is centred in the 490 bound: (490 - 465) / 2 = 12.
  EXPECT_EQ(wxPoint((490 - 465) / 2, top + 124), separator->GetPosition());
  EXPECT_EQ(wxSize(465, 1), separator->GetSize());
  EXPECT_EQ(465, separator->GetBitmap().GetWidth());
  EXPECT_EQ(1, separator->GetBitmap().GetHeight());
}

TEST_F(OptionGroupTest, ChoiceEndingAtTheBoundStaysOnItsLine) {
  // 150 + 60 + 10 = 220, + 260 + 10 = 490: exactly the bound.
  SettingOptionGroup* row = MakeRow({60, 260});
  row->Create(panel_, 490, 0, 30, 150, 10, line_, 465);
  EXPECT_EQ(62, row->GetHeight());
  EXPECT_EQ(220, row->GetChoice(1)->GetRadio()->GetPosition().x);
  EXPECT_EQ(62, row->GetSeparator()->GetPosition().y);

  // 220 + 261 + 10 = 491 > 490, so the second choice wraps. This row starts at 62, so its second
  // line begins at 124.
  SettingOptionGroup* over = MakeRow({60, 261});
  over->Create(panel_, 490, 62, 30, 150, 10, line_, 465);
  EXPECT_EQ(124, over->GetHeight());
  wxRadioButton* moved = over->GetChoice(1)->GetRadio();
  EXPECT_EQ(wxPoint(150, CentredTop(124, moved)), moved->GetPosition());
}

TEST_F(OptionGroupTest, VeryLongChoicesLeaveTheFirstLineEmpty) {
  SettingOptionGroup* row = MakeRow({400, 400});
  row->Create(panel_, 490, 0, 30, 150, 10, line_, 465);
  EXPECT_EQ(186, row->GetHeight());
  wxRadioButton* first = row->GetChoice(0)->GetRadio();
  wxRadioButton* second = row->GetChoice(1)->GetRadio();
  EXPECT_EQ(wxPoint(150, CentredTop(62, first)), first->GetPosition());
  EXPECT_EQ(wxPoint(150, CentredTop(124, second)), second->GetPosition());
  EXPECT_EQ(186, row->GetSeparator()->GetPosition().y);
  EXPECT_EQ((186 - row->GetCaptionText()->GetSize().y) / 2, row->GetCaptionText()->GetPosition().y);
}

TEST_F(OptionGroupTest, RealLabelsWrapAsTheRuleSays) {
  // The same rule with the toolkit's own label widths.
  const std::vector<ChoiceSpec> specs = {{"Car-Activate\nRecording", 3}, {"Car-Stop\nRecording", 2},
                                         {"Car-Activate &&\nCar-Stop Recording", 4}, {"Scheduled\nRecording", 5},
                                         {"Disable", 1}};
  SettingOptionGroup row("Auto On/Off", font_, specs, 4);
  row.Create(panel_, 490, 0, 30, 190, 10, line_, 465);
  std::vector<int> widths;
  for (int i = 0; i < row.GetCount(); ++i) widths.push_back(row.GetChoice(i)->GetWidth());
  // The expected placements come from the same rule applied to the measured widths, so the test
  // holds whatever the font's label widths are.
  const std::vector<ChoicePlacement> expected = WrapChoices(widths, 190, 10, 490);
  int lines = 1;
  for (int i = 0; i < row.GetCount(); ++i) {
    SCOPED_TRACE(i);
    wxRadioButton* radio = row.GetChoice(i)->GetRadio();
    EXPECT_EQ(expected[i].x, radio->GetPosition().x);
    // The row's top is 0, so line n starts at 62n.
    EXPECT_EQ(CentredTop(62 * expected[i].line, radio), radio->GetPosition().y);
    // The line count is the highest line used plus one, and at least one.
    lines = std::max(lines, expected[i].line + 1);
  }
  EXPECT_EQ(62 * lines, row.GetHeight());
  // The label keeps its text; the doubled ampersand shows as one.
  EXPECT_EQ("Car-Activate &\nCar-Stop Recording", row.GetChoice(2)->GetLabel()->GetLabelText());
}

TEST_F(OptionGroupTest, ValueIsTheSelectedChoiceElseTheDefault) {
  const std::vector<ChoiceSpec> specs = {{"High ", 4}, {"Medium", 3}, {"Low ", 2}, {"Disable", 1}};
  // Before Create there is no radio button, so nothing is selected.
  SettingOptionGroup unbuilt("Voice", font_, specs, 3);
  // Default index 3 is "Disable", so the value is its code, 1.
  EXPECT_EQ(-1, unbuilt.GetSelection());
  EXPECT_EQ(1, unbuilt.GetValue());

  SettingOptionGroup row("Voice", font_, specs, 2);
  row.Create(panel_, 490, 0, 30, 150, 10, line_, 465);
  row.SelectDefault();
  // Default index 2 is "Low ", code 2; Select(1) then gives "Medium", code 3.
  EXPECT_EQ(2, row.GetSelection());
  EXPECT_EQ(2, row.GetValue());
  row.Select(1);
  EXPECT_EQ(3, row.GetValue());
  EXPECT_FALSE(row.GetChoice(2)->IsSelected());
  // A code the row does not offer selects the default.
  EXPECT_EQ(2, row.SelectValue(0xFF));
  EXPECT_EQ(2, row.GetValue());
  EXPECT_EQ(0, row.SelectValue(4));
  EXPECT_EQ(4, row.GetValue());

  // A default outside the row reports "not set" rather than reading past it.
  SettingOptionGroup broken("Broken", font_, specs, 7);
  // Index 7 is past the four choices.
  EXPECT_EQ(kSettingNotSet, broken.GetValue());
}

TEST_F(OptionGroupTest, SelectingSendsNoEvent) {
  int events = 0;
  // Radio events rise from the radios to the panel, so any event the row sends would be counted
  // here.
  panel_->Bind(wxEVT_RADIOBUTTON, [&](wxCommandEvent&) { ++events; });
  SettingOptionGroup row("Mic", font_, {{"Enable", 2}, {"Disable", 1}}, 0);
  row.Create(panel_, 490, 0, 30, 150, 10, line_, 465);
  row.Select(1);
  row.SelectValue(2);
  gui_test::Yield();
  EXPECT_EQ(0, events);
}

TEST_F(OptionGroupTest, DestroyingTheRowKeepsCaptionAndSeparator) {
  const std::vector<ChoiceSpec> specs = {{"Enable", 2}, {"Disable", 1}};
  auto row = std::make_unique<SettingOptionGroup>("Mic", font_, specs, 0);
  row->Create(panel_, 490, 0, 30, 150, 10, line_, 465);
  const size_t before = panel_->GetChildren().size();
  row.reset();
  gui_test::Yield();
  // Two radio buttons and two labels go; caption and separator stay.
  EXPECT_EQ(before - 4, panel_->GetChildren().size());
}

TEST_F(OptionGroupTest, RowFromTheSettingsData) {
  const SettingRowSpec spec(kSplitFileTimeHdChoices, 2);
  std::unique_ptr<SettingOptionGroup> row = MakeOptionGroup(spec, font_);
  EXPECT_EQ("Split File Time\n(min)", row->GetCaption());
  ASSERT_EQ(3, row->GetCount());
  EXPECT_EQ(1, row->GetDefaultIndex());
  EXPECT_EQ("10", row->GetChoice(0)->GetText());
  EXPECT_EQ(3, row->GetChoice(2)->GetValue());
  // Default index 1 holds code 2, so the unbuilt row reports 2.
  EXPECT_EQ(2, row->GetValue());
}

}  // namespace
