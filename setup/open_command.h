// Turns a file type's registered open command into an argument vector and
// runs it, so the package path reaches the installer as one argument
// whatever characters it holds: nothing goes through a shell.
#pragma once

#include <wx/string.h>

#include <vector>

class wxFileType;

using CommandArguments = std::vector<wxString>;

// The open command of `type` for `path`, split into arguments with `path` as
// (part of) one of them; empty when the type has no open command.
CommandArguments OpenCommandArguments(const wxFileType& type, const wxString& path);

// Adds a transform text (a blank, then the installer property) to the
// arguments: the text after its leading blanks is one more argument, taken
// as it is, quotes included; an empty text adds nothing.
void AppendTransform(CommandArguments& arguments, const wxString& transform);

// Runs the command and waits for it to end; returns its exit code, or -1
// when it could not be started.
long RunAndWait(const CommandArguments& arguments);
