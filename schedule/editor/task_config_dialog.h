// The dialog that sets how one task records: always, or when one of the
// model's trigger sources fires (with the contact type of the external
// trigger input and the auxiliary output).
#pragma once

#include <wx/dialog.h>
#include <wx/string.h>

#include <cstdint>
#include <vector>

#include "schedule/schedule_data.h"

class wxButton;
class wxCheckBox;
class wxRadioButton;
class wxStaticText;
class wxWindow;

// A choice as its row describes it: translated caption and byte value.
struct TriggerChoiceSpec {
  wxString caption;
  std::uint8_t value;
};

// One contact-type choice: a radio button without text and its caption.
struct TriggerChoice {
  TriggerChoice(wxWindow* parent, const TriggerChoiceSpec& spec, long radioStyle, int x, int y);
  void Place(int x, int y);

  wxRadioButton* radio = nullptr;
  wxStaticText* text = nullptr;
  wxString caption;
  std::uint8_t value = 0;
  int x = 0, y = 0;
  int width = 0, height = 0;
};

class TaskConfigDialog : public wxDialog {
 public:
  // One trigger row. A plain value: its windows belong to the dialog's panel.
  class TriggerOption {
   public:
    TriggerOption(wxWindow* panel, const wxString& caption, std::uint8_t* enableByte, std::uint8_t* choiceByte,
                  int x, int y, const std::vector<TriggerChoiceSpec>& choices);

    void EnableChoices(bool enable);
    void SelectDefaultChoice();
    void StoreToConfig();
    // Finds its row by the sending check box, so rows may be copied.
    static void OnCheckClicked(wxCommandEvent& event);

    wxCheckBox* check = nullptr;
    wxStaticText* label = nullptr;
    std::uint8_t* enableByte = nullptr;
    std::vector<TriggerChoice> choices;
    std::uint8_t* choiceByte = nullptr;
    int height = 0;
  };

  class TaskConfigWarning : public wxDialog {
   public:
    explicit TaskConfigWarning(wxWindow* parent);
  };

  TaskConfigDialog(wxWindow* parent, const wxString& title, const wxString& okCaption, const wxString& cancelCaption,
                   const CapabilityFlags& capabilities, const SlotConfig& initial);
  ~TaskConfigDialog() override;

  void OnOk(wxCommandEvent& event);
  void OnTriggerModeChanged(wxCommandEvent& event);

  // The result after wxID_OK.
  const SlotConfig& GetEdited() const { return edited; }
  // The warning while it is shown, else null.
  TaskConfigWarning* GetWarning() const { return warning; }
  wxRadioButton* GetAlwaysRadio() const { return radioAlways; }
  wxRadioButton* GetTriggeringRadio() const { return radioTriggering; }
  wxButton* GetOkButton() const { return okButton; }
  wxButton* GetCancelButton() const { return cancelButton; }
  const std::vector<TriggerOption>& GetOptions() const { return options; }
  wxWindow* GetPanel() const { return panel_; }

 private:
  wxRadioButton* radioAlways = nullptr;
  wxRadioButton* radioTriggering = nullptr;
  std::vector<TriggerOption> options;
  wxButton* okButton = nullptr;
  wxButton* cancelButton = nullptr;
  SlotConfig edited;
  TaskConfigWarning* warning = nullptr;
  wxWindow* panel_ = nullptr;

  wxDECLARE_EVENT_TABLE();
};
