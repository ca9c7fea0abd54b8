#include "run_command.h"

#include <glib.h>

#include <string>
#include <utility>
#include <vector>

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
