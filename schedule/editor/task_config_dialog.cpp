/*
 * Shows a modal dialog that edits one task's SlotConfig. The user chooses between always and
 * triggered recording, and gets a row for each trigger whose capability flag is set; the two
 * contact triggers also get a Normal Close / Normal Open choice. Each TriggerOption points at
 * bytes of the dialog's own copy, edited, and writes into it only when OK is pressed, so Cancel
 * leaves that copy as it was given. Switching the recording mode enables or clears the rows.
 * Pressing OK with triggered recording but no trigger ticked first shows a modal information box,
 * and the dialog then still closes with wxID_OK.
 */
#include "schedule/editor/task_config_dialog.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/intl.h>
#include <wx/panel.h>
#include <wx/radiobut.h>
#include <wx/sizer.h>
#include <wx/statbmp.h>
#include <wx/statbox.h>
#include <wx/stattext.h>

#include <algorithm>

#include "platform/gui/bitmaps.h"
#include "platform/gui/catalog_text.h"
#include "platform/gui/native_radio.h"
#include "widgets/control_ids.h"
#include "widgets/widget_place.h"

// Both mode radios share ID_TRIGGER_MODE, so one handler serves either of them. Cancel has no
// entry here and is left to wxDialog's own wxID_CANCEL handling.
wxBEGIN_EVENT_TABLE(TaskConfigDialog, wxDialog)
  EVT_BUTTON(wxID_OK, TaskConfigDialog::OnOk)
  EVT_RADIOBUTTON(ID_TRIGGER_MODE, TaskConfigDialog::OnTriggerModeChanged)
wxEND_EVENT_TABLE()

namespace {

constexpr int kPanelWidth = 300;

// The rows the dialog may offer, in creation order.
struct TriggerRowSpec {
  const char* caption;  // English, a catalog key
  SlotField trigger;    // also its capability flag
  bool withContactType;
  SlotField contactType;
};
// Rows without a contact type repeat the trigger field as contactType. The constructor never reads
// it, because withContactType is false for those rows.
constexpr TriggerRowSpec kTriggerRows[] = {
    {wxTRANSLATE("Voice-Trigger"), kSlotVoiceTrigger, false, kSlotVoiceTrigger},
    {wxTRANSLATE("Vibration-Trigger"), kSlotVibrationTrigger, false, kSlotVibrationTrigger},
    {wxTRANSLATE("Motion-Trigger"), kSlotMotionTrigger, false, kSlotMotionTrigger},
    {wxTRANSLATE("PIR-Trigger"), kSlotPirTrigger, false, kSlotPirTrigger},
    {wxTRANSLATE("Ext-Trigger In Contact Type"), kSlotExternalTriggerIn, true, kSlotExternalTriggerInContact},
    {wxTRANSLATE("Aux-Trigger Out Contact Type"), kSlotAuxiliaryTriggerOut, true, kSlotAuxiliaryTriggerOutContact},
};

wxStaticText* Text(wxWindow* parent, const wxString& text, const wxPoint& pos = wxDefaultPosition) {
  return new wxStaticText(parent, wxID_ANY, text, pos, wxDefaultSize, 0, "staticText");
}

}  // namespace

TriggerChoice::TriggerChoice(wxWindow* parent, const TriggerChoiceSpec& spec, long radioStyle, int x, int y)
    : caption(spec.caption), value(spec.value) {
  // The radio's own text stays empty: the caption is a window of its own.
  radio = new wxRadioButton(parent, wxID_ANY, wxString(), wxDefaultPosition, wxDefaultSize, radioStyle,
                            wxDefaultValidator, "radioButton");
  text = Text(parent, caption);
  // The height is the taller of radio and caption, and Place centres both on it. The width
  // includes the 5-pixel gap between the radio and its caption.
  height = std::max(radio->GetSize().y, text->GetSize().y);
  width = radio->GetSize().x + text->GetSize().x + 5;
  Place(x, y);
}

void TriggerChoice::Place(int x, int y) {
  widget_place::MoveTo(radio, x, y + (height - radio->GetSize().y) / 2);
  widget_place::MoveTo(text, radio->GetPosition().x + radio->GetSize().x + 5, y + (height - text->GetSize().y) / 2);
  this->x = x;
  this->y = y;
}

TaskConfigDialog::TriggerOption::TriggerOption(wxWindow* panel, const wxString& caption, std::uint8_t* enableByte,
                                               std::uint8_t* choiceByte, int x, int y,
                                               const std::vector<TriggerChoiceSpec>& specs)
    : enableByte(enableByte) {
  check = new wxCheckBox(panel, wxID_ANY, wxString(), wxPoint(x, y), wxDefaultSize, 0, wxDefaultValidator, "check");
  check->SetValue(*enableByte != 0);
  label = Text(panel, caption, wxPoint(x + 20, y));
  // Each newline in the caption adds 10 pixels: a two-line caption gives 35.
  height = 25 + 10 * static_cast<int>(std::count(caption.begin(), caption.end(), '\n'));
  // Without choices the checkbox gets no handler, and only its value matters, read later by
  // StoreToConfig and OnOk.
  if (specs.empty()) return;

  check->Bind(wxEVT_CHECKBOX, &TriggerOption::OnCheckClicked);
  this->choiceByte = choiceByte;
  const wxPoint origin = check->GetPosition();
  const int h0 = height;
  for (std::size_t i = 0; i < specs.size(); ++i) {
    // Choices stack 25 pixels apart under the caption, indented 20 pixels. The first choice opens
    // a new radio group, so each option's pair is exclusive only within itself.
    choices.emplace_back(panel, specs[i], i == 0 ? wxRB_GROUP : 0, origin.x + 20,
                         origin.y + h0 + 25 * static_cast<int>(i));
    // The choice whose value matches the stored byte as zero or non-zero starts checked: a stored
    // 0 selects the choice whose value is 0, and anything else selects the one with a non-zero
    // value.
    if ((specs[i].value != 0) == (*choiceByte != 0)) choices.back().radio->SetValue(true);
    height += 25;
  }
  // Choices start disabled unless the trigger byte is already set.
  EnableChoices(*enableByte != 0);
}

void TaskConfigDialog::TriggerOption::EnableChoices(bool enable) {
  for (TriggerChoice& choice : choices) {
    choice.radio->Enable(enable);
    choice.text->Enable(enable);
  }
}

void TaskConfigDialog::TriggerOption::SelectDefaultChoice() {
  for (TriggerChoice& choice : choices) {
    // Checking Normal Close clears the other radio of its group; without a Normal Close choice
    // nothing changes.
    if (choice.value == kContactNormalClose) {
      choice.radio->SetValue(true);
      return;
    }
  }
}

void TaskConfigDialog::TriggerOption::StoreToConfig() {
  *enableByte = check->GetValue() ? 1 : 0;
  // choiceByte stays null for options built without choices, so only the enable byte is written.
  if (choiceByte == nullptr) return;
  for (const TriggerChoice& choice : choices) {
    if (choice.radio->GetValue()) {
      *choiceByte = choice.value != 0 ? 1 : 0;
      return;
    }
  }
}

void TaskConfigDialog::TriggerOption::OnCheckClicked(wxCommandEvent& event) {
  auto* box = dynamic_cast<wxCheckBox*>(event.GetEventObject());
  wxWindow* panel = box != nullptr ? box->GetParent() : nullptr;
  // The handler is bound without an option object, so it walks from the checkbox to its panel and
  // then to the dialog. Any other parent chain makes it do nothing.
  auto* dialog = panel != nullptr ? dynamic_cast<TaskConfigDialog*>(panel->GetParent()) : nullptr;
  if (dialog == nullptr) return;
  for (TriggerOption& option : dialog->options) {
    if (option.check == box) option.EnableChoices(event.IsChecked());
  }
}

TaskConfigDialog::TaskConfigDialog(wxWindow* parent, const wxString& title, const wxString& okCaption,
                                   const wxString& cancelCaption, const CapabilityFlags& capabilities,
                                   const SlotConfig& initial)
    : wxDialog(parent, wxID_ANY, title, wxDefaultPosition, wxDefaultSize, wxDEFAULT_DIALOG_STYLE, "dialog"),
      edited(initial) {
  auto* sizer = new wxBoxSizer(wxVERTICAL);
  auto* panel = new wxPanel(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL | wxNO_BORDER, "panel");
  panel_ = panel;

  radioAlways = new wxRadioButton(panel, ID_TRIGGER_MODE, _("Always record"), wxPoint(35, 45), wxDefaultSize,
                                  wxRB_GROUP, wxDefaultValidator, "radioButton");
  radioTriggering = new wxRadioButton(panel, ID_TRIGGER_MODE, _("Triggering record"), wxPoint(35, 75),
                                      wxDefaultSize, 0, wxDefaultValidator, "radioButton");
  native_radio::ReportChangesOnly(radioAlways);
  native_radio::ReportChangesOnly(radioTriggering);
  radioAlways->SetValue(true);
  radioTriggering->SetValue(false);

  const std::vector<TriggerChoiceSpec> contactTypes = {{_("Normal Close"), kContactNormalClose},
                                                       {_("Normal Open"), kContactNormalOpen}};
  // The first row sits at y = h − 65 = 105, under the mode radios at 45 and 75. Each row then adds
  // its height plus 5, so a plain 25-high row moves the next row to 135.
  int h = 170;
  options.reserve(std::size(kTriggerRows));
  for (const TriggerRowSpec& row : kTriggerRows) {
    // A trigger whose flag is 0 gets no row, and its bytes in edited stay as the initial
    // configuration gave them.
    if (capabilities[row.trigger] == 0) continue;
    // The row's bytes are addresses inside edited, a member of this dialog, so they stay valid for
    // as long as the options do.
    options.emplace_back(panel, Tr(row.caption), &edited.field[row.trigger],
                         row.withContactType ? &edited.field[row.contactType] : nullptr, 55, h - 65,
                         row.withContactType ? contactTypes : std::vector<TriggerChoiceSpec>{});
    h += options.back().height + 5;
  }

  const bool triggered =
      std::any_of(options.begin(), options.end(), [](const TriggerOption& o) { return o.check->GetValue(); });
  // The mode follows the initial ticks: any ticked trigger selects Triggering record. Otherwise
  // Always record stays selected and every row is disabled.
  if (triggered) {
    radioTriggering->SetValue(true);
  } else {
    for (TriggerOption& option : options) {
      option.check->Disable();
      option.label->Disable();
      option.EnableChoices(false);
    }
  }

  // The group box ends 75 pixels above h, which leaves room for the buttons placed at h − 45.
  new wxStaticBox(panel, wxID_ANY, _("Extra Options"), wxPoint(15, 15), wxSize(kPanelWidth - 30, h - 75), 0,
                  "groupBox");

  okButton = new wxButton(panel, wxID_OK, okCaption, wxDefaultPosition, wxSize(80, 30), 0, wxDefaultValidator,
                          "button");
  cancelButton = new wxButton(panel, wxID_CANCEL, cancelCaption, wxDefaultPosition, wxSize(80, 30), 0,
                              wxDefaultValidator, "button");
  const int wOk = okButton->GetSize().x;
  const int wCancel = cancelButton->GetSize().x;
  // The two buttons are centred as a pair 15 pixels apart: with both 80 wide, OK starts at (300 −
  // 175) / 2 = 62 and Cancel at 157.
  widget_place::MoveTo(okButton, (kPanelWidth - wOk - wCancel - 15) / 2, h - 45);
  widget_place::MoveTo(cancelButton, okButton->GetPosition().x + wOk + 15, h - 45);

  panel->SetMinSize(wxSize(kPanelWidth, h));
  sizer->Add(panel, 1, wxEXPAND);
  SetSizerAndFit(sizer);
  Centre(wxBOTH);
}

TaskConfigDialog::~TaskConfigDialog() {
  if (warning != nullptr) {
    delete warning;
    warning = nullptr;
  }
}

void TaskConfigDialog::OnTriggerModeChanged(wxCommandEvent&) {
  const bool always = radioAlways->GetValue();
  for (TriggerOption& option : options) {
    if (always) {
      // Always record clears every tick and resets the contact choices to Normal Close; these
      // changes reach edited only if OK is pressed.
      option.check->SetValue(false);
      option.SelectDefaultChoice();
    }
    option.check->Enable(!always);
    option.label->Enable(!always);
    // In Triggering mode, a row's contact choices are enabled only while its box is ticked.
    option.EnableChoices(!always && option.check->GetValue());
  }
}

void TaskConfigDialog::OnOk(wxCommandEvent&) {
  bool anyTicked = false;
  for (TriggerOption& option : options) {
    // Every row writes its bytes before the check, so edited already holds the final ticks when
    // the warning appears.
    option.StoreToConfig();
    anyTicked = anyTicked || option.check->GetValue();
  }
  if (!radioAlways->GetValue() && !anyTicked) {
    // The warning is kept in a member for as long as its modal loop runs, and is deleted once it
    // returns.
    delete warning;
    warning = new TaskConfigWarning(this);
    warning->ShowModal();
    delete warning;
    warning = nullptr;
  }
  // The warning informs; the task is confirmed all the same.
  EndModal(wxID_OK);
}

TaskConfigDialog::TaskConfigWarning::TaskConfigWarning(wxWindow* parent)
    : wxDialog(parent, wxID_ANY, _("Information"), wxDefaultPosition, wxDefaultSize, wxDEFAULT_DIALOG_STYLE,
               "dialog") {
  auto* sizer = new wxBoxSizer(wxVERTICAL);
  auto* upper = new wxPanel(this, wxID_ANY, wxDefaultPosition, wxSize(343, 88), wxTAB_TRAVERSAL | wxNO_BORDER, "panel");
  upper->SetBackgroundColour(*wxWHITE);
  new wxStaticBitmap(upper, wxID_ANY, LoadResourceBitmap("IDR_MBINFO"), wxPoint(25, 28), wxSize(32, 32), 0,
                     "staticBitmap");
  wxStaticText* text = Text(upper, _("No trigger source checked, DVR always perform\nrecord in task."));
  const wxSize extent = text->GetSize();
  widget_place::MoveTo(text, 66, (88 - extent.y) / 2);
  // The width is the text's left edge of 66 plus a 25-pixel margin, and the OK button is placed 95
  // pixels from that right edge. Example: a text 280 wide gives a width of 371 and puts the button
  // at x = 276.
  const int width = extent.x + 91;
  upper->SetMinSize(wxSize(width, 88));

  auto* lower = new wxPanel(this, wxID_ANY, wxDefaultPosition, wxSize(343, 52), wxTAB_TRAVERSAL | wxNO_BORDER, "panel");
  new wxButton(lower, wxID_OK, _("OK"), wxPoint(width - 95, 13), wxSize(86, 26), 0, wxDefaultValidator, "button");
  lower->SetMinSize(wxSize(width, 52));

  sizer->Add(upper, 0, 0);
  sizer->Add(lower, 0, 0);
  SetSizerAndFit(sizer);
  Centre(wxBOTH);
}
