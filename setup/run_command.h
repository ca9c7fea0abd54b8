// Starts the installer's command without waiting in a loop of its own: its
// end reaches the main loop as an event source, which wakes it.
#pragma once

#include <functional>

#include "open_command.h"

// Starts the command, the windows left as they are (the caller keeps input
// away), and calls `ended` from the event loop once it has ended and been
// reaped; its exit code tells Setup nothing. False, and `ended` is never
// called, when it could not be started.
bool RunThenCall(const CommandArguments& arguments, std::function<void()> ended);
