// Opens a folder (a recorder's drive root) in the desktop's file manager.
// The command is started directly, never through a shell, with the folder as
// its own argument, so no folder name can change what is run. It runs on its
// own; nobody waits for it or looks at how it ended.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace platform {

// The desktop's opener for files and folders.
inline constexpr char kFolderOpenCommand[] = "xdg-open";

// Starts a command: argv[0] is looked up in PATH. Returns whether it started.
using Launcher = std::function<bool(const std::vector<std::string>& argv)>;

// The real launcher: spawns the program without a shell, with the signal
// mask and dispositions reset, and reaps it from a detached thread so no
// zombie is left. Does not wait for it to end.
bool spawn_detached(const std::vector<std::string>& argv);

// Starts {kFolderOpenCommand, folder} through the installed launcher. A
// folder that is empty or holds a NUL is refused (false); one beginning with
// '-' is passed as "./-..." so it cannot be taken for an option.
bool open_folder(const std::string& folder);

// Replaces the launcher (tests record the argv instead of running it); an
// empty one goes back to spawn_detached. Returns the previous one.
Launcher set_folder_launcher(Launcher launcher);

// Uses a launcher for the lifetime of a scope.
class ScopedFolderLauncher {
 public:
  explicit ScopedFolderLauncher(Launcher launcher);
  ~ScopedFolderLauncher();
  ScopedFolderLauncher(const ScopedFolderLauncher&) = delete;
  ScopedFolderLauncher& operator=(const ScopedFolderLauncher&) = delete;

 private:
  Launcher previous_;
};

}  // namespace platform
