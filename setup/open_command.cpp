/*
 * Builds the argument list that opens the installer package with the system's handler. The
 * handler's open command is requested with a marker in place of the file name and split into
 * words. Each marker is then replaced by the real path, so a path containing blanks or quotes
 * never passes through the splitter. AppendTransform then adds the language's transform words.
 */
#include "open_command.h"

#include <wx/cmdline.h>
#include <wx/mimetype.h>


const char kOpenCommandPathMarker[] = "BrelvoSetupPackagePath0x5e7u9";

namespace {

std::string Bytes(const wxString& text) { return text.utf8_string(); }

// Every marker in `word` replaced by `path`; the path itself is not looked at
// again, whatever it holds.
bool PutPath(std::string& word, const std::string& path) {
  const std::string marker = kOpenCommandPathMarker;
  std::string out;
  bool placed = false;
  std::size_t from = 0;
  for (std::size_t at; (at = word.find(marker, from)) != std::string::npos; from = at + marker.size()) {
    out.append(word, from, at - from);
    out += path;
    placed = true;
  }
  if (!placed) return false;
  out.append(word, from, std::string::npos);
  word = std::move(out);
  return true;
}

}  // namespace

CommandArguments SplitOpenCommand(const wxString& command, const std::string& path) {
  const wxArrayString words = wxCmdLineParser::ConvertStringToArgs(command, wxCMD_LINE_SPLIT_UNIX);
  CommandArguments arguments;
  bool placed = false;
  for (const wxString& word : words) {
    std::string argument = Bytes(word);
    if (PutPath(argument, path)) placed = true;
    arguments.push_back(std::move(argument));
  }
  // A command with no words yields an empty list. If no word held the marker, the path is appended
  // as the last argument.
  if (arguments.empty()) return {};
  if (!placed) arguments.push_back(path);
  return arguments;
}

CommandArguments OpenCommandArguments(const wxFileType& type, const std::string& path) {
  wxString command;
  if (!type.GetOpenCommand(&command, wxFileType::MessageParameters(kOpenCommandPathMarker, wxString())) ||
      command.empty()) {
    return {};
  }
  return SplitOpenCommand(command, path);
}

void AppendTransform(CommandArguments& arguments, const wxString& transform) {
  for (const wxString& word : wxCmdLineParser::ConvertStringToArgs(transform, wxCMD_LINE_SPLIT_UNIX))
    arguments.push_back(Bytes(word));
}
