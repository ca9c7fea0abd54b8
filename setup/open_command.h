// Turns a file type's registered open command into an argument vector (which
// run_command.h starts), so the package path reaches the installer as one
// argument whatever bytes it holds: nothing goes through a shell or a text
// encoding.
#pragma once

#include <wx/string.h>

#include <string>
#include <vector>

class wxFileType;

// Arguments as the program to run gets them: bytes.
using CommandArguments = std::vector<std::string>;

// Stands in for the path while the toolkit expands the command: a plain
// word, so the toolkit neither quotes nor escapes it, and it can be found
// again after the command is split into words.
extern const char kOpenCommandPathMarker[];

// An open command expanded with kOpenCommandPathMarker for the path, split
// into words as a command line is, with `path` put where the marker is (also
// inside a word), or as one more word when the command has no marker. Empty
// when the command has no words.
CommandArguments SplitOpenCommand(const wxString& command, const std::string& path);

// The open command of `type` for `path`, split as above; empty when the type
// has no open command.
CommandArguments OpenCommandArguments(const wxFileType& type, const std::string& path);

// Adds a transform text (a blank, then the installer property) to the
// arguments as a command line gives it: TRANSFORMS=":de-de.mst" becomes the
// one argument TRANSFORMS=:de-de.mst; an empty text adds nothing.
void AppendTransform(CommandArguments& arguments, const wxString& transform);

