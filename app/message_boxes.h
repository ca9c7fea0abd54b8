// The five fixed message boxes of the program, built once from kMessageTable
// with the texts of the current catalog and shown modally by their users.
#pragma once

#include <array>
#include <memory>

#include <wx/msgdlg.h>

#include "device/model_table.h"

class wxLocale;
class wxWindow;

class MessageBoxSet {
 public:
  // Builds box i from row i of kMessageTable. The locale is only kept for the
  // set's owner. Build the set after the catalog is loaded.
  MessageBoxSet(wxLocale* locale, wxWindow* parent);
  // Deletes the five boxes (the parent may be gone already).
  ~MessageBoxSet();
  MessageBoxSet(const MessageBoxSet&) = delete;
  MessageBoxSet& operator=(const MessageBoxSet&) = delete;

  // Box i (kBoxNoCard to kBoxChooseProfile); null for any other index.
  wxMessageDialog* box(int index) const;
  wxLocale* locale() const { return locale_; }

 private:
  wxLocale* locale_;
  std::array<std::unique_ptr<wxMessageDialog>, kMessageBoxCount> boxes_;
};
