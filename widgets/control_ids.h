// Control identifiers: they bind the controls of the pages, widgets and dialogs
// to the main window's event table and to the schedule editor.
#pragma once

enum ControlId : int {
  ID_TIME_SOURCE = 1001,     // "PC Date Time" / "Custom Date Time" radio buttons
  ID_DATE_PICKER = 1002,     // date and time pickers of the Date Time page
  ID_SETTING_CHOICE = 1003,  // every choice and profile radio button
  ID_LANGUAGE_COMBO = 1004,  // "Language" drop-down of the Option page
  ID_MODE_COMBO = 1005,      // "Setting Mode" drop-down of the Option page
  ID_CLOCK_TIMER = 1006,     // the main window's one-second timer
  ID_EDIT_TASK = 1007,       // week grid pop-up "Edit Task"
  ID_DELETE_TASK = 1008,     // week grid pop-up "Delete Task"
  ID_TRIGGER_MODE = 1010,    // radio buttons of the task dialog
  ID_IMAGE_BUTTON = 1011,    // every layout_ImgButton
  ID_SCHEDULE_LINK = 1021,   // the "Edit..." hyperlink of a model page
};
