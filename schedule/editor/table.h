// The week grid of the schedule dialog: seven day columns, Sunday first, one
// cell per slot. Tasks are made by dragging over free slots, and edited or
// deleted from a pop-up menu. Every edit changes the grid's own copy only.
#pragma once

#include <wx/panel.h>

#include <functional>
#include <memory>

#include "schedule/editor/slot_selection.h"
#include "schedule/schedule_data.h"

class SchedulerDialog;
class TableHelper;
class TaskConfigDialog;
class wxMenu;

class Table : public wxPanel {
 public:
  Table(SchedulerDialog* parent, const wxSize& size, const ScheduleData* source);
  ~Table() override;
  Table(const Table&) = delete;
  Table& operator=(const Table&) = delete;

  // Closes an open task warning, then an open task dialog, as their close
  // boxes would. The modal loops unwind once control returns to them; then
  // (at once when nothing was open) `whenClosed` runs.
  void CloseTaskDialogs(std::function<void()> whenClosed = {});

  void OnLeftDown(wxMouseEvent& event);
  void OnMotion(wxMouseEvent& event);
  void OnLeftUp(wxMouseEvent& event);
  void OnRightDown(wxMouseEvent& event);
  void OnEditTask(wxCommandEvent& event);
  void OnDeleteTask(wxCommandEvent& event);
  void OnEraseBackground(wxEraseEvent& event);
  void OnCaptureLost(wxMouseCaptureLostEvent& event);

  const ScheduleData& GetSchedule() const { return schedule; }
  TableHelper* GetStrategy() const { return strategy.get(); }
  const SlotSelection* GetDragSelection() const { return dragSelection.get(); }
  const SlotSelection* GetMenuSelection() const { return menuSelection.get(); }
  TaskConfigDialog* GetTaskDialog() const { return taskDialog.get(); }
  wxMenu* GetMenu() const { return menu.get(); }

 private:
  // Shows a fresh task dialog on a configuration; on OK writes the result
  // over the range. Returns when the dialog is gone.
  void RunTaskDialog(const wxString& title, const wxString& okCaption, const SlotConfig& initial,
                     const SlotRange& range);
  struct SelectionDeleter {
    void operator()(SlotSelection* selection) const { FreeSlotSelection(selection); }
  };
  using Selection = std::unique_ptr<SlotSelection, SelectionDeleter>;

  [[maybe_unused]] SchedulerDialog* owner;
  std::unique_ptr<wxMenu> menu;
  ScheduleData schedule;
  Selection dragSelection;
  Selection menuSelection;
  std::unique_ptr<TableHelper> strategy;
  std::unique_ptr<TaskConfigDialog> taskDialog;
  // Set by CloseTaskDialogs while a task dialog unwinds.
  std::function<void()> afterTaskDialog_;

  wxDECLARE_EVENT_TABLE();
};
