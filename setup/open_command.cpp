#include "open_command.h"

#include <wx/cmdline.h>
#include <wx/mimetype.h>
#include <wx/utils.h>

namespace {

// Stands in for the path while the toolkit expands the command: a plain
// word, so the toolkit neither quotes nor escapes it, and it can be found
// again after the command is split into words.
const wxString kPathMarker = "BrelvoSetupPackagePath0x5e7u9";

}  // namespace

CommandArguments OpenCommandArguments(const wxFileType& type, const wxString& path) {
  wxString command;
  if (!type.GetOpenCommand(&command, wxFileType::MessageParameters(kPathMarker, wxString())) ||
      command.empty()) {
    return {};
  }
  const wxArrayString words = wxCmdLineParser::ConvertStringToArgs(command, wxCMD_LINE_SPLIT_UNIX);
  CommandArguments arguments;
  bool placed = false;
  for (const wxString& word : words) {
    wxString argument = word;
    if (argument.Replace(kPathMarker, path) > 0) placed = true;
    arguments.push_back(argument);
  }
  if (arguments.empty()) return {};
  if (!placed) arguments.push_back(path);
  return arguments;
}

void AppendTransform(CommandArguments& arguments, const wxString& transform) {
  const wxString property = wxString(transform).Trim(false);
  if (!property.empty()) arguments.push_back(property);
}

long RunAndWait(const CommandArguments& arguments) {
  if (arguments.empty()) return -1;
  std::vector<wxWCharBuffer> buffers;
  buffers.reserve(arguments.size());
  std::vector<const wchar_t*> argv;
  for (const wxString& argument : arguments) {
    buffers.push_back(argument.wc_str());
    argv.push_back(buffers.back().data());
  }
  argv.push_back(nullptr);
  return wxExecute(argv.data(), wxEXEC_SYNC);
}
