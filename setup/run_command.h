// Starts the installer's command without waiting in a loop of its own: its
// end reaches the main loop as an event source, which wakes it.
#pragma once

#include <functional>

#include "open_command.h"

// Starts the command, the windows left as they are (the caller keeps input
// away), and calls `ended` from the event loop once it has ended and been
// reaped; its exit code tells Setup nothing. A program named without a '/'
// is looked for in PATH, never in the current folder unless PATH names it
// (an unset PATH stands for /usr/local/bin:/usr/bin:/bin). False, and
// `ended` is never called, when it could not be started; stderr then says
// which program and why.
bool RunThenCall(const CommandArguments& arguments, std::function<void()> ended);
