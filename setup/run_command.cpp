#include "run_command.h"

#include <glib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

namespace {

// Where a bare name is looked for when PATH is unset. Never the current
// folder: that is the package's, often a download folder, and glib's own
// fallback ("/bin:/usr/bin:.") would run whatever lies there.
const char kDefaultSearchPath[] = "/usr/local/bin:/usr/bin:/bin";

bool IsExecutableFile(const std::string& path) {
  struct stat info;
  return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && ::access(path.c_str(), X_OK) == 0;
}

// The file a program name is started from, or empty with the reason in
// `why`. A name with a '/' is taken as it is (exec tells what is wrong with
// it). A bare one is looked for in the folders of PATH, in order; "." and
// other relative folders count where PATH names them, but an empty element
// is skipped: it mostly comes from gluing an empty variable on, and would
// mean the current folder without anybody having said so.
std::string ProgramFile(const std::string& name, std::string& why) {
  if (name.find('/') != std::string::npos) return name;
  if (name.empty()) {
    why = "the command names no program";
    return {};
  }
  const char* variable = std::getenv("PATH");
  const std::string folders = variable ? variable : kDefaultSearchPath;
  for (std::size_t from = 0; from <= folders.size();) {
    std::size_t end = folders.find(':', from);
    if (end == std::string::npos) end = folders.size();
    const std::string folder = folders.substr(from, end - from);
    from = end + 1;
    if (folder.empty()) continue;
    std::string file = folder;
    if (file.back() != '/') file += '/';
    file += name;
    if (IsExecutableFile(file)) return file;
  }
  why = variable ? "no executable file of that name in PATH"
                 : std::string("no executable file of that name in ") + kDefaultSearchPath + " (PATH is unset)";
  return {};
}

// One line on stderr: with the window gone, nothing else tells the user
// that the installer never ran.
void SayCannotStart(const std::string& name, const std::string& why) {
  std::fprintf(stderr, "Setup: cannot start \"%s\": %s\n", name.c_str(), why.c_str());
  std::fflush(stderr);
}

void ChildEnded(GPid pid, gint /*status*/, gpointer data) {
  g_spawn_close_pid(pid);
  (*static_cast<std::function<void()>*>(data))();
}

void ForgetEnded(gpointer data) { delete static_cast<std::function<void()>*>(data); }

}  // namespace

bool RunThenCall(const CommandArguments& arguments, std::function<void()> ended) {
  if (arguments.empty()) return false;
  std::string why;
  std::string file = ProgramFile(arguments[0], why);
  if (file.empty()) {
    SayCannotStart(arguments[0], why);
    return false;
  }
  // The file to run, then the arguments as the command gives them: the
  // program still sees the name it was called by as its argv[0].
  std::vector<std::string> words = arguments;
  std::vector<gchar*> argv;
  argv.reserve(words.size() + 2);
  argv.push_back(&file[0]);
  for (std::string& word : words) argv.push_back(&word[0]);
  argv.push_back(nullptr);
  // Not waited for in a loop of its own: the child's end is a source of the
  // main loop, which wakes it without any other event. The child keeps
  // stdin, stdout and stderr.
  GPid pid = 0;
  GError* error = nullptr;
  if (!g_spawn_async(nullptr, argv.data(), nullptr,
                     GSpawnFlags(G_SPAWN_FILE_AND_ARGV_ZERO | G_SPAWN_DO_NOT_REAP_CHILD | G_SPAWN_CHILD_INHERITS_STDIN),
                     nullptr, nullptr, &pid, &error)) {
    SayCannotStart(arguments[0], error ? error->message : "unknown error");
    if (error) g_error_free(error);
    return false;
  }
  // The watch reaps the child even when nobody is left to tell.
  g_child_watch_add_full(G_PRIORITY_DEFAULT, pid, ChildEnded, new std::function<void()>(std::move(ended)),
                         ForgetEnded);
  return true;
}
