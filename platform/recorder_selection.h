// Which recorders the program talks to: the real removable drives, or one
// simulated recorder, chosen once at start-up from the environment.
//
// ---------------------------------------------------------------------------
// Trying BrelvoWidget without a recorder
//
//   BRELVO_SIMULATOR=K53 BrelvoWidget
//
// BRELVO_SIMULATOR names the model the simulated recorder reports (a model
// of the program's model table, in any letter case; "1" means K53; any other
// name is refused). Unset,
// empty or "0": the real drives are used. The simulated recorder is plugged
// in at drive E from the start, with a card, firmware "1.0.0", its settings
// not yet set and no schedule. Its drive root is a folder holding a "Movra"
// folder for recorded files:
//   BRELVO_SIMULATOR_ROOT=/some/folder   that folder (created if missing);
//   otherwise $XDG_RUNTIME_DIR/brelvo-simulator, or /tmp/brelvo-simulator-<uid>
//   when XDG_RUNTIME_DIR is not set. The folder is kept after the program
//   ends.
//
// Pulling and plugging it while the program runs:
//   kill -USR2 <pid>   pulls the simulated recorder out
//   kill -USR1 <pid>   plugs it back in (with the settings, clock and
//                      schedule it had)
// (tools/start prints the pid). Each raises the same device removal or
// arrival that a real drive would.
//
// With real drives, plugging and pulling is noticed from udev's device
// events, from the kernel's where no udev runs, or by looking at /sys/block
// once a second where those cannot be received (see device_monitor.h).
// ---------------------------------------------------------------------------
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/device_monitor.h"
#include "platform/simulated_recorder.h"

namespace platform {

inline constexpr char kSimulatorVariable[] = "BRELVO_SIMULATOR";
inline constexpr char kSimulatorRootVariable[] = "BRELVO_SIMULATOR_ROOT";
inline constexpr char kSimulatorDefaultModel[] = "K53";
inline constexpr char kSimulatorFirmware[] = "1.0.0";
inline constexpr char kSimulatorLetter = 'E';
// Longest model name the information page can carry (15 bytes with its NUL).
inline constexpr std::size_t kSimulatorMaxModelLength = 14;

// What the environment asks for.
struct SimulatorChoice {
  bool simulated = false;
  std::string model;  // the model name the recorder reports
  std::string root;   // BRELVO_SIMULATOR_ROOT, empty for the default folder
  std::string error;  // the variable is set but unusable (then not simulated)
};
// `models`: the names a simulated recorder may report (the program's model
// table), spelled as the table spells them.
SimulatorChoice read_simulator_choice(const std::vector<std::string>& models);
// The same for given values of BRELVO_SIMULATOR and BRELVO_SIMULATOR_ROOT.
SimulatorChoice simulator_choice(const std::vector<std::string>& models, const std::string& value,
                                 const std::string& root);

// The default drive root folder described above (not created).
std::string default_simulator_root();

// Creates the root folder, if need be, and its "Movra" folder. Returns the
// folder used; for the default one that is not safely ours (not a folder,
// a link, someone else's), a fresh private folder beside it. Empty, with
// the reason in error, on failure.
std::string prepare_simulator_root(const std::string& requested, std::string& error);

struct RecorderSelection {
  bool simulated = false;
  // The drives in use when simulated (already installed as the drive access),
  // null otherwise.
  std::shared_ptr<SimulatedDrives> drives;
  // The monitor to use, built with the callbacks given and not yet started:
  // start it once notifications can be taken, stop or destroy it before what
  // the callbacks reach goes away. When simulated it watches no system
  // events, only the pull/plug signals.
  std::unique_ptr<DeviceMonitor> monitor;
  // Simulated recorder: its letter, model and drive root.
  char letter = 0;
  std::string model;
  std::string root;
  // Whether SIGUSR1 / SIGUSR2 pull and plug it (only one selection at a time
  // can hold them; they go back to what they were when the monitor goes).
  bool signals = false;
  // Why the simulator that was asked for could not be set up; the real
  // drives are used then. For the program's log.
  std::string error;
};

// Reads the environment and sets up what it asks for. With the simulator it
// installs the SimulatedDrives as the drive access (not undone later).
RecorderSelection install_recorder_selection(const std::vector<std::string>& models,
                                             DeviceMonitor::Callback on_arrival,
                                             DeviceMonitor::Callback on_removal);

// The simulated drives given, with a monitor that watches no system events
// and is raised only by whoever holds it (tests and benchmarks): *monitor is
// set to it.
RecorderSelection quiet_simulated_selection(std::shared_ptr<SimulatedDrives> drives,
                                            DeviceMonitor::Callback on_arrival,
                                            DeviceMonitor::Callback on_removal, DeviceMonitor** monitor);

}  // namespace platform
