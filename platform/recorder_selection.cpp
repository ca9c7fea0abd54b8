/*
 * Decides once, from two environment variables, whether the program uses the real removable drives
 * or one simulated recorder. simulator_choice checks the model against the given table, and
 * prepare_simulator_root makes the recorder's folder. install_recorder_selection then plugs the
 * recorder into SimulatedDrives, installs them as the drive access and builds a DeviceMonitor that
 * watches no system events. SIGUSR1 and SIGUSR2 reach that monitor's thread through a pipe: the
 * handler only writes a byte, and the pipe's callback plugs or pulls the recorder and raises
 * arrival or removal.
 */
#include "platform/recorder_selection.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <utility>


namespace platform {
namespace {

std::string env(const char* name) {
  const char* value = std::getenv(name);
  return value ? std::string(value) : std::string();
}

// Folds only the ASCII letters a to z; every other byte must match exactly. The bytes are taken
// unsigned so that bytes of 128 and above compare as themselves.
bool same_ascii_ignoring_case(const std::string& a, const std::string& b) {
  const std::size_t size = b.size();
  if (a.size() != size) return false;
  for (std::size_t i = 0; i < size; ++i) {
    auto x = static_cast<unsigned char>(a[i]);
    auto y = static_cast<unsigned char>(b[i]);
    if (x >= 'a' && x <= 'z') x = static_cast<unsigned char>(x - 'a' + 'A');
    if (y >= 'a' && y <= 'z') y = static_cast<unsigned char>(y - 'a' + 'A');
    if (x != y) return false;
  }
  return true;
}

bool is_folder(const std::string& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// mkdir -p; existing folders are fine.
bool make_folders(const std::string& path, mode_t mode) {
  if (path.empty()) return false;
  // Makes each prefix up to a slash in turn: "/a/b" tries "/a", then "/a/b"; "a/b" tries "a", then
  // "a/b". The search starts at index 1 so a leading slash yields no empty prefix.
  for (std::size_t slash = path.find('/', 1); ; slash = path.find('/', slash + 1)) {
    const std::string part = path.substr(0, slash);
    if (!part.empty() && ::mkdir(part.c_str(), mode) != 0 && errno != EEXIST) return false;
    if (slash == std::string::npos) break;
  }
  return is_folder(path);
}

// A folder we made for ourselves: a real folder (no link), ours, closed to others.
bool privately_ours(const std::string& path) {
  struct stat info {};
  return ::lstat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode) &&
         info.st_uid == ::geteuid() && (info.st_mode & 0022) == 0;
}

// --- SIGUSR1 / SIGUSR2: the signal handler only writes one byte to a pipe,
// which the monitor's thread reads.

constexpr char kPlugByte = '+';
constexpr char kPullByte = '-';

std::atomic<int> signal_pipe_write{-1};
// The handler can interrupt any code, including code that holds a lock, so the atomic must not use
// a lock of its own.
static_assert(std::atomic<int>::is_always_lock_free, "used from a signal handler");

extern "C" void on_simulator_signal(int signal_number) {
  // errno is saved and restored because the handler can run between a failing call and its errno
  // check in the interrupted code.
  const int saved = errno;
  const int fd = signal_pipe_write.load(std::memory_order_relaxed);
  if (fd >= 0) {
    // SIGUSR1 plugs and any other signal (SIGUSR2) pulls. On a full non-blocking pipe the write
    // fails and the byte is dropped rather than blocking the handler.
    const char byte = signal_number == SIGUSR1 ? kPlugByte : kPullByte;
    (void)!::write(fd, &byte, 1);
  }
  errno = saved;
}

class SignalPipe {
 public:
  // Null when another selection holds the signals or they cannot be set.
  static std::shared_ptr<SignalPipe> install() {
    auto pipe = std::shared_ptr<SignalPipe>(new SignalPipe());
    if (::pipe2(pipe->fds_, O_CLOEXEC | O_NONBLOCK) != 0) return nullptr;
    int expected = -1;
    // Only the first SignalPipe to swap -1 for its write end owns the signals. A later one gets
    // null, and its destructor closes only its own descriptors.
    if (!signal_pipe_write.compare_exchange_strong(expected, pipe->fds_[1])) return nullptr;
    pipe->owner_ = true;
    struct sigaction action {};
    action.sa_handler = on_simulator_signal;
    sigemptyset(&action.sa_mask);
    // With SA_RESTART, system calls that the signal interrupts resume instead of failing with
    // EINTR.
    action.sa_flags = SA_RESTART;
    if (::sigaction(SIGUSR1, &action, &pipe->old_usr1_) != 0) return nullptr;
    pipe->usr1_set_ = true;
    if (::sigaction(SIGUSR2, &action, &pipe->old_usr2_) != 0) return nullptr;
    pipe->usr2_set_ = true;
    return pipe;
  }

  ~SignalPipe() {
    // The old handlers go back first, then the global write end is cleared, and only then are the
    // descriptors closed, so the handler never writes to a closed descriptor number.
    if (usr1_set_) ::sigaction(SIGUSR1, &old_usr1_, nullptr);
    if (usr2_set_) ::sigaction(SIGUSR2, &old_usr2_, nullptr);
    if (owner_) signal_pipe_write.store(-1);
    for (int fd : fds_) {
      if (fd >= 0) ::close(fd);
    }
  }

  int read_end() const { return fds_[0]; }

 private:
  SignalPipe() = default;
  int fds_[2] = {-1, -1};
  bool owner_ = false;
  bool usr1_set_ = false;
  bool usr2_set_ = false;
  struct sigaction old_usr1_ {};
  struct sigaction old_usr2_ {};
};

}  // namespace

SimulatorChoice read_simulator_choice(const std::vector<std::string>& models) {
  return simulator_choice(models, env(kSimulatorVariable), env(kSimulatorRootVariable));
}

SimulatorChoice simulator_choice(const std::vector<std::string>& models, const std::string& value,
                                 const std::string& root) {
  SimulatorChoice choice;
  // Unset, empty or "0" gives the default choice: not simulated and no error.
  if (value.empty() || value == "0") return choice;
  std::string model = value == "1" ? std::string(kSimulatorDefaultModel) : value;
  // A model of the table in any case takes the table's spelling. Any other
  // name is refused: the program would take such a recorder for another
  // model and simulate what was not asked for.
  bool known = false;
  std::string names;
  for (const std::string& name : models) {
    // The loop does not stop at a match: "k53" becomes the table's spelling "K53", and the loop
    // keeps gathering every name for the error text.
    if (same_ascii_ignoring_case(model, name)) {
      model = name;
      known = true;
    }
    names += names.empty() ? "" : ", ";
    names += name;
  }
  if (!known) {
    choice.error = std::string(kSimulatorVariable) + "=" + value + ": no such model; the simulated recorder can be " +
                   names + " (or 1 for " + kSimulatorDefaultModel + ")";
    return choice;
  }
  choice.simulated = true;
  choice.model = model;
  choice.root = root;
  return choice;
}

std::string default_simulator_root() {
  const std::string runtime = env("XDG_RUNTIME_DIR");
  // Only an absolute runtime folder is used; otherwise a user id of 1000 gives
  // /tmp/brelvo-simulator-1000.
  if (!runtime.empty() && runtime[0] == '/') return runtime + "/brelvo-simulator";
  return "/tmp/brelvo-simulator-" + std::to_string(::geteuid());
}

std::string prepare_simulator_root(const std::string& requested, std::string& error) {
  std::string root = requested;
  if (root.empty()) {
    root = default_simulator_root();
    // A fixed name in a shared folder may have been taken by someone else:
    // use it only if it is ours alone, or else make a fresh one.
    if (::mkdir(root.c_str(), 0700) != 0 && errno != EEXIST) root.clear();
    if (!root.empty() && !privately_ours(root)) {
      std::string fresh = default_simulator_root() + "-XXXXXX";
      // mkdtemp replaces the XXXXXX with a unique suffix and creates the folder with mode 0700.
      root = ::mkdtemp(fresh.data()) ? fresh : std::string();
    }
    if (root.empty()) {
      error = "cannot create a folder for the simulated recorder beside " +
              default_simulator_root() + ": " + std::strerror(errno);
      return std::string();
    }
  } else if (!make_folders(root, 0755)) {
    error = "cannot create the simulated recorder's folder " + root + ": " + std::strerror(errno);
    return std::string();
  }
  // Absolute from here on: it is handed out as the drive's root.
  char resolved[PATH_MAX];
  // If realpath fails, the path stays as it was given.
  if (::realpath(root.c_str(), resolved)) root = resolved;
  const std::string recordings = root + "/" + kSimulatedVendorWord;
  // An existing "Movra" passes only if it is a folder; a file of that name fails.
  if (::mkdir(recordings.c_str(), 0755) != 0 && !(errno == EEXIST && is_folder(recordings))) {
    error = "cannot create " + recordings + ": " + std::strerror(errno);
    return std::string();
  }
  return root;
}

RecorderSelection install_recorder_selection(const std::vector<std::string>& models,
                                             DeviceMonitor::Callback on_arrival,
                                             DeviceMonitor::Callback on_removal) {
  RecorderSelection selection;
  const SimulatorChoice choice = read_simulator_choice(models);
  selection.error = choice.error;
  std::string root;
  if (choice.simulated) {
    root = prepare_simulator_root(choice.root, selection.error);
    // An unknown model leaves choice.simulated false, so its error is kept and the real drives are
    // used, as they are when the folder fails.
    if (!root.empty()) selection.error.clear();
    else selection.error += "; using the real drives";
  }
  if (root.empty()) {
    selection.monitor = std::make_unique<DeviceMonitor>(std::move(on_arrival), std::move(on_removal));
    return selection;
  }

  SimulatedRecorder recorder(choice.model, kSimulatorFirmware);
  // The recorder gets its card and root before it is plugged and before the drives become the
  // drive access.
  recorder.set_card_present(true);
  recorder.set_root(root);
  auto drives = std::make_shared<SimulatedDrives>();
  drives->plug(kSimulatorLetter, recorder);
  install_drive_access(drives);

  DeviceMonitor::Options options;
  options.watch_system = false;
  selection.monitor =
      std::make_unique<DeviceMonitor>(std::move(on_arrival), std::move(on_removal), options);

  // Without the signals the recorder is still simulated, only never pulled or plugged.
  if (std::shared_ptr<SignalPipe> pipe = SignalPipe::install()) {
    DeviceMonitor* monitor = selection.monitor.get();
    // The handler keeps the pipe (and with it the signal handlers) for as
    // long as the monitor lives; it runs on the monitor's thread.
    selection.signals = monitor->watch_fd(
        pipe->read_end(), [pipe, drives, recorder, monitor](int fd) {
          char bytes[64];
          ssize_t n;
          // The pipe is non-blocking, so reading stops once it is drained. Each byte is checked
          // against the current state, so a second '+' while plugged raises nothing.
          while ((n = ::read(fd, bytes, sizeof bytes)) > 0) {
            for (ssize_t i = 0; i < n; ++i) {
              const bool present = drives->recorder(kSimulatorLetter).has_value();
              if (bytes[i] == kPlugByte && !present) {
                drives->plug(kSimulatorLetter, recorder);
                monitor->notify_arrival();
              } else if (bytes[i] == kPullByte && present) {
                drives->pull(kSimulatorLetter);
                monitor->notify_removal();
              }
            }
          }
        });
  }

  selection.simulated = true;
  selection.drives = std::move(drives);
  selection.letter = kSimulatorLetter;
  selection.model = choice.model;
  selection.root = root;
  return selection;
}

// monitor must point to writable storage; it receives the monitor still owned by the returned
// selection.
RecorderSelection quiet_simulated_selection(std::shared_ptr<SimulatedDrives> drives,
                                            DeviceMonitor::Callback on_arrival,
                                            DeviceMonitor::Callback on_removal, DeviceMonitor** monitor) {
  RecorderSelection selection;
  selection.simulated = true;
  selection.drives = std::move(drives);
  DeviceMonitor::Options options;
  options.watch_system = false;
  selection.monitor = std::make_unique<DeviceMonitor>(std::move(on_arrival), std::move(on_removal), options);
  *monitor = selection.monitor.get();
  return selection;
}

}  // namespace platform
