#include "platform/folder_opener.h"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <mutex>
#include <thread>
#include <utility>

extern char** environ;

namespace platform {
namespace {

std::mutex& launcher_lock() {
  static std::mutex lock;
  return lock;
}

Launcher& installed_launcher() {
  static Launcher launcher;
  return launcher;
}

// Signals the program may catch or ignore that the started program should
// meet with their defaults.
constexpr int kResetSignals[] = {SIGHUP,  SIGINT,  SIGQUIT, SIGPIPE, SIGALRM, SIGTERM, SIGUSR1,
                                 SIGUSR2, SIGCHLD, SIGTSTP, SIGTTIN, SIGTTOU};

}  // namespace

bool spawn_detached(const std::vector<std::string>& argv) {
  if (argv.empty() || argv[0].empty()) return false;
  std::vector<char*> args;
  args.reserve(argv.size() + 1);
  for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
  args.push_back(nullptr);

  posix_spawnattr_t attributes;
  if (posix_spawnattr_init(&attributes) != 0) return false;
  sigset_t empty;
  sigemptyset(&empty);
  sigset_t defaults;
  sigemptyset(&defaults);
  for (int signal_number : kResetSignals) sigaddset(&defaults, signal_number);
  posix_spawnattr_setsigmask(&attributes, &empty);
  posix_spawnattr_setsigdefault(&attributes, &defaults);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

  pid_t pid = -1;
  const int result = posix_spawnp(&pid, args[0], nullptr, &attributes, args.data(), environ);
  posix_spawnattr_destroy(&attributes);
  if (result != 0) return false;

  // Reap it whenever it ends; the file manager may well outlive the window.
  try {
    std::thread([pid] {
      while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
      }
    }).detach();
  } catch (...) {
    // No thread to be had: the child stays a zombie until we exit, which
    // is still better than not opening the folder.
  }
  return true;
}

bool open_folder(const std::string& folder) {
  if (folder.empty() || folder.find('\0') != std::string::npos) return false;
  const std::string argument = folder[0] == '-' ? "./" + folder : folder;
  Launcher launcher;
  {
    std::lock_guard<std::mutex> hold(launcher_lock());
    launcher = installed_launcher();
  }
  const std::vector<std::string> argv = {kFolderOpenCommand, argument};
  return launcher ? launcher(argv) : spawn_detached(argv);
}

Launcher set_folder_launcher(Launcher launcher) {
  std::lock_guard<std::mutex> hold(launcher_lock());
  return std::exchange(installed_launcher(), std::move(launcher));
}

ScopedFolderLauncher::ScopedFolderLauncher(Launcher launcher)
    : previous_(set_folder_launcher(std::move(launcher))) {}

ScopedFolderLauncher::~ScopedFolderLauncher() { set_folder_launcher(std::move(previous_)); }

}  // namespace platform
