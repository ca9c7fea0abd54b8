/*
 * A week-grid panel that edits its own copy of the schedule. A strategy draws the grid and maps
 * mouse positions to slots. A left drag over free slots opens a modal task dialog that creates a
 * task over the dragged range. A right press on a task pops up a menu to edit or delete that whole
 * task. CloseTaskDialogs lets the owner shut an open task dialog and defers its callback until the
 * handler that showed the dialog has returned.
 */
#include "schedule/editor/table.h"

#include <wx/intl.h>
#include <wx/menu.h>

#include <utility>

#include "schedule/editor/scheduler_dialog.h"
#include "schedule/editor/table_helper.h"
#include "schedule/editor/task_config_dialog.h"
#include "widgets/control_ids.h"
#include "widgets/widget_paint.h"

wxBEGIN_EVENT_TABLE(Table, wxPanel)
  EVT_LEFT_DOWN(Table::OnLeftDown)
  EVT_MOTION(Table::OnMotion)
  EVT_LEFT_UP(Table::OnLeftUp)
  EVT_RIGHT_DOWN(Table::OnRightDown)
  EVT_MENU(ID_EDIT_TASK, Table::OnEditTask)
  EVT_MENU(ID_DELETE_TASK, Table::OnDeleteTask)
  EVT_ERASE_BACKGROUND(Table::OnEraseBackground)
  // The toolkit insists that a window holding the mouse hears of losing it.
  EVT_MOUSE_CAPTURE_LOST(Table::OnCaptureLost)
wxEND_EVENT_TABLE()

namespace {

// A new task records always until its dialog says otherwise.
SlotConfig NewTaskConfig() {
  SlotConfig config;
  config.field[kSlotRecording] = 1;
  return config;
}

}  // namespace

Table::Table(SchedulerDialog* parent, const wxSize& size, const ScheduleData* source)
    : wxPanel(parent, wxID_ANY, wxPoint(0, 0), size, wxTAB_TRAVERSAL | wxNO_BORDER, "panel"),
      owner(parent),
      menu(std::make_unique<wxMenu>()),
      schedule(*source) {
  SetBackgroundColour(*wxWHITE);
  // Erase events reach a GTK window only with this style; they draw it all.
  SetBackgroundStyle(wxBG_STYLE_ERASE);
  menu->Append(ID_EDIT_TASK, _("Edit Task"), wxString());
  menu->Append(ID_DELETE_TASK, _("Delete Task"), wxString());
  strategy = MakeTableHelper(schedule);
  // Slot images must exist before the first erase event draws the grid.
  strategy->UpdateSlotImages(schedule);
}

Table::~Table() {
  // Selections and the dialog go with their holders; the menu gives its
  // items back first.
  taskDialog.reset();
  // The menu items are removed by id before the menu itself goes with its pointer.
  menu->Delete(ID_EDIT_TASK);
  menu->Delete(ID_DELETE_TASK);
}

void Table::OnLeftDown(wxMouseEvent& event) {
  const std::uint16_t s = strategy->SlotIndexAt(event.GetPosition());
  // Presses on task slots start no drag.
  if (schedule.slot(s).field[kSlotRecording] != 0) return;
  // An existing drag is kept, so a press after lost capture continues it instead of starting over.
  if (!dragSelection) dragSelection.reset(MakeSlotSelection(s, schedule));
  if (!HasCapture()) CaptureMouse();
  Refresh(true);
}

void Table::OnMotion(wxMouseEvent& event) {
  // The selection is frozen while a task dialog is open.
  if (!dragSelection || taskDialog) return;
  if (ExtendSlotSelection(dragSelection.get(), strategy->SlotIndexAt(event.GetPosition()))) Refresh(true);
}

void Table::OnLeftUp(wxMouseEvent&) {
  if (!dragSelection) return;
  if (HasCapture()) ReleaseMouse();
  menuSelection.reset();
  const SlotRange range = *dragSelection->selected;
  RunTaskDialog(_("Create Task"), _("Create"), NewTaskConfig(), range);
  dragSelection.reset();
  Refresh(true);
  // A close requested during the dialog runs here, once ShowModal has returned and the selection
  // is gone; exchange clears the callback first so it runs only once.
  if (afterTaskDialog_) std::exchange(afterTaskDialog_, nullptr)();
}

void Table::OnRightDown(wxMouseEvent& event) {
  const std::uint16_t s = strategy->SlotIndexAt(event.GetPosition());
  // The menu appears only on task slots and never during a drag.
  if (schedule.slot(s).field[kSlotRecording] == 0 || dragSelection) return;
  menuSelection.reset(MakeSlotSelection(s, schedule));
  Refresh(true);
  PopupMenu(menu.get(), event.GetPosition());
}

void Table::OnEditTask(wxCommandEvent&) {
  if (!menuSelection) return;
  const SlotRange range = *menuSelection->selected;
  // The dialog starts from the task's first-slot configuration, and an OK result refills the whole
  // task range.
  RunTaskDialog(_("Edit Task"), _("OK"), SelectionFirstSlot(menuSelection.get(), schedule), range);
  menuSelection.reset();
  Refresh(true);
  if (afterTaskDialog_) std::exchange(afterTaskDialog_, nullptr)();
}

void Table::OnDeleteTask(wxCommandEvent&) {
  if (!menuSelection) return;
  // The whole task, including a wrapping one, is overwritten with a default configuration.
  schedule.FillRange(*menuSelection->selected, SlotConfig{});
  strategy->UpdateSlotImages(schedule);
  menuSelection.reset();
  Refresh(true);
}

void Table::RunTaskDialog(const wxString& title, const wxString& okCaption, const SlotConfig& initial,
                          const SlotRange& range) {
  taskDialog.reset();
  taskDialog = std::make_unique<TaskConfigDialog>(this, title, okCaption, _("Cancel"), schedule.capabilities(),
                                                  initial);
  // Only an OK result writes the edited configuration into the range and rebuilds the images.
  if (taskDialog->ShowModal() == wxID_OK) {
    schedule.FillRange(range, taskDialog->GetEdited());
    strategy->UpdateSlotImages(schedule);
  }
  // Once this is cleared, CloseTaskDialogs finds no dialog and runs its callback at once.
  taskDialog.reset();
}

void Table::OnEraseBackground(wxEraseEvent& event) {
  widget_paint::EraseDC paint(this, event);
  // Erasing draws the whole grid, highlighting the drag and menu selections.
  strategy->Draw(paint.dc(), dragSelection.get(), menuSelection.get());
}

void Table::OnCaptureLost(wxMouseCaptureLostEvent&) {
  // The drag stays until the next left release reaches the grid.
}

void Table::CloseTaskDialogs(std::function<void()> whenClosed) {
  // With no modal task dialog open, there is nothing to wait for.
  if (!taskDialog || !taskDialog->IsModal()) {
    if (whenClosed) whenClosed();
    return;
  }
  afterTaskDialog_ = std::move(whenClosed);
  // The warning first: closing it lets the task dialog's OK go on, which
  // ends that dialog too.
  if (TaskConfigDialog::TaskConfigWarning* warning = taskDialog->GetWarning()) {
    if (warning->IsModal()) {
      warning->Close();
      return;
    }
  }
  // Close does not wait; the stored callback runs when the handler's ShowModal returns.
  taskDialog->Close();
}
