#include "open_command.h"

#include <wx/cmdline.h>
#include <wx/mimetype.h>

#include <glib.h>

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

namespace {

void ChildEnded(GPid pid, gint /*status*/, gpointer data) {
  g_spawn_close_pid(pid);
  (*static_cast<std::function<void()>*>(data))();
}

void ForgetEnded(gpointer data) { delete static_cast<std::function<void()>*>(data); }

}  // namespace

bool RunThenCall(const CommandArguments& arguments, std::function<void()> ended) {
  if (arguments.empty()) return false;
  std::vector<std::string> words = arguments;
  std::vector<gchar*> argv;
  argv.reserve(words.size() + 1);
  for (std::string& word : words) argv.push_back(&word[0]);
  argv.push_back(nullptr);
  // Not waited for in a loop of its own: the child's end is a source of the
  // main loop, which wakes it without any other event. The program is looked
  // for in PATH when it is a bare name; the child keeps stdin, stdout and
  // stderr.
  GPid pid = 0;
  GError* error = nullptr;
  if (!g_spawn_async(nullptr, argv.data(), nullptr,
                     GSpawnFlags(G_SPAWN_SEARCH_PATH | G_SPAWN_DO_NOT_REAP_CHILD | G_SPAWN_CHILD_INHERITS_STDIN),
                     nullptr, nullptr, &pid, &error)) {
    g_error_free(error);
    return false;
  }
  // The watch reaps the child even when nobody is left to tell.
  g_child_watch_add_full(G_PRIORITY_DEFAULT, pid, ChildEnded, new std::function<void()>(std::move(ended)),
                         ForgetEnded);
  return true;
}
