// A hook for tools/soak, and for nothing else: with BRELVO_SOAK_DIR set, the
// program takes commands from that folder (a file "command" holding "time",
// "settings N", "dump" or "quit"), answers every modal box with OK, and
// writes what it does, every box and every status text to "report" there.
// Without the variable nothing of it exists.
#pragma once

class wxMainFrame;

inline constexpr char kSoakDirVariable[] = "BRELVO_SOAK_DIR";

// Installs the hook on the frame when the variable is set.
void InstallSoakHookIfAsked(wxMainFrame* frame);
