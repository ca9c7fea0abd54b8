// Helpers for the schedule editor's tests: scripted steps that run inside
// real modal loops, mouse gestures on the week grid, and the controls of the
// dialogs.
#pragma once

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/dialog.h>
#include <wx/intl.h>
#include <wx/modalhook.h>
#include <wx/msgdlg.h>
#include <wx/radiobut.h>
#include <wx/translation.h>
#include <wx/weakref.h>

#include <deque>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "schedule/editor/scheduler_dialog.h"
#include "schedule/editor/table.h"
#include "schedule/editor/table_helper.h"
#include "schedule/editor/task_config_dialog.h"
#include "tests/gui/gui_test_util.h"
#include "widgets/control_ids.h"
#include "widgets/layout_ImgButton.h"

namespace schedule_test {

using gui_test::Utf8;

// Lets modal dialogs really run; each one that shows takes the next step,
// which runs inside its modal loop and must end it. A dialog without a step
// is cancelled at once and noted.
class ModalScript : public wxModalDialogHook {
 public:
  using Step = std::function<void(wxDialog*)>;
  ModalScript() { Register(); }
  ~ModalScript() override { Unregister(); }
  ModalScript(const ModalScript&) = delete;
  ModalScript& operator=(const ModalScript&) = delete;

  ModalScript& Then(Step step) {
    steps_.push_back({std::move(step), wxID_NONE});
    return *this;
  }
  // The next dialog is answered at once with that code, without showing.
  ModalScript& ThenAnswer(int code) {
    steps_.push_back({nullptr, code});
    return *this;
  }
  bool Done() const { return steps_.empty(); }

  std::vector<std::string> titles;      // every dialog that showed
  std::vector<std::string> messages;    // the texts of the message boxes among them
  std::vector<std::string> unexpected;  // the ones without a step

 protected:
  int Enter(wxDialog* dialog) override {
    auto* box = dynamic_cast<wxMessageDialog*>(dialog);
    titles.push_back(Utf8(box != nullptr ? box->GetCaption() : dialog->GetTitle()));
    if (box != nullptr) messages.push_back(Utf8(box->GetMessage()));
    if (steps_.empty()) {
      unexpected.push_back(titles.back());
      return wxID_CANCEL;
    }
    Entry entry = std::move(steps_.front());
    steps_.pop_front();
    if (entry.answer != wxID_NONE) return entry.answer;
    Step step = std::move(entry.step);
    wxWeakRef<wxDialog> ref(dialog);
    dialog->CallAfter([ref, step] {
      if (ref) step(ref.get());
    });
    return wxID_NONE;
  }
  void Exit(wxDialog*) override {}

 private:
  struct Entry {
    Step step;
    int answer;
  };
  std::deque<Entry> steps_;
};

// Loads the build's catalog of a language for the helper's lifetime.
class ScopedLanguage {
 public:
  explicit ScopedLanguage(const char* code) {
    if (std::string(code) == "en_US") return;
#ifdef BRELVO_CATALOG_DIR
    wxFileTranslationsLoader::AddCatalogLookupPathPrefix(BRELVO_CATALOG_DIR);
#endif
    auto* translations = new wxTranslations;
    translations->SetLanguage(code);
    wxTranslations::Set(translations);
    loaded_ = translations->AddCatalog(code);
  }
  ~ScopedLanguage() { wxTranslations::Set(nullptr); }
  bool loaded() const { return loaded_; }

 private:
  bool loaded_ = true;
};

inline void Mouse(wxWindow* window, wxEventType type, const wxPoint& pos) {
  wxMouseEvent event(type);
  event.SetPosition(pos);
  event.SetEventObject(window);
  window->GetEventHandler()->ProcessEvent(event);
}

// The centre of a slot's cell.
inline wxPoint CellCentre(const Table* table, int slot) {
  const int perDay = schedule_type_info(table->GetSchedule().type()).slots_per_day;
  const wxSize cell = table->GetStrategy()->GetCellSize();
  return wxPoint(cell.x * (slot / perDay) + cell.x / 2, cell.y * (slot % perDay) + cell.y / 2);
}

// Press on one point, move to the other, release there.
inline void Drag(Table* table, const wxPoint& from, const wxPoint& to) {
  Mouse(table, wxEVT_LEFT_DOWN, from);
  Mouse(table, wxEVT_MOTION, to);
  Mouse(table, wxEVT_LEFT_UP, to);
}
inline void DragSlots(Table* table, int from, int to) { Drag(table, CellCentre(table, from), CellCentre(table, to)); }

inline void Command(wxWindow* control, wxEventType type, int id, int value = 1) {
  wxCommandEvent event(type, id);
  event.SetEventObject(control);
  event.SetInt(value);
  control->GetEventHandler()->ProcessEvent(event);
}

inline void Choose(wxRadioButton* radio) {
  radio->SetValue(true);
  Command(radio, wxEVT_RADIOBUTTON, radio->GetId());
}

inline void Tick(wxCheckBox* check, bool on) {
  check->SetValue(on);
  Command(check, wxEVT_CHECKBOX, check->GetId(), on ? 1 : 0);
}

inline void Press(wxButton* button) { Command(button, wxEVT_BUTTON, button->GetId()); }

// The row of a task dialog whose caption is that English text.
inline const TaskConfigDialog::TriggerOption* Row(const TaskConfigDialog* dialog, const char* caption) {
  for (const auto& option : dialog->GetOptions()) {
    if (option.label->GetLabel() == wxGetTranslation(caption)) return &option;
  }
  return nullptr;
}

// The image button of the schedule dialog that sends that event type.
inline layout_ImgButton* ImageButton(wxWindow* dialog, wxEventType type) {
  for (wxWindow* child : dialog->GetChildren()) {
    if (auto* button = dynamic_cast<layout_ImgButton*>(child)) {
      if (button->GetClickEventType() == type) return button;
    }
    if (layout_ImgButton* found = ImageButton(child, type)) return found;
  }
  return nullptr;
}

inline void ClickImageButton(wxWindow* dialog, wxEventType type) {
  layout_ImgButton* button = ImageButton(dialog, type);
  if (button == nullptr) return;
  Mouse(button, wxEVT_LEFT_DOWN, wxPoint(3, 3));
  Mouse(button, wxEVT_LEFT_UP, wxPoint(3, 3));
}

}  // namespace schedule_test
