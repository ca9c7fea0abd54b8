// Entry of Setup's tests. Before the toolkit starts (its file-type manager
// reads the desktop files once), HOME and the XDG folders point to a
// temporary home in which a small script is the registered open command of
// Windows Installer packages (.msi); the script writes its argument vector
// to a file. Three other types open with programs that cannot be started
// or are named by a bare name (setup_test_env.h). The tests run from a work
// folder inside that home.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>
#include <wx/filename.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "setup_test_env.h"
#include "tests/gui/gui_test_start.h"

namespace setup_test {

std::string g_root;

std::string Root() { return g_root; }
std::string RecordFile() { return g_root + "/argv.out"; }
std::string RecorderScript() { return g_root + "/record-argv"; }
std::string HoldFile() { return g_root + "/hold"; }
std::string WorkFolder() { return g_root + "/work"; }

const char kMissingProgramPackage[] = "pkg.cab";
const char kMissingProgram[] = "brelvo-no-such-installer";
const char kBrokenProgramPackage[] = "pkg.exe";
std::string BrokenProgram() { return g_root + "/broken-installer"; }
const char kBareProgramPackage[] = "pkg.wim";
const char kBareProgram[] = "brelvo-bare-installer";

}  // namespace setup_test

namespace {

bool WriteFile(const std::string& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary);
  out << text;
  return static_cast<bool>(out);
}

bool MakeHome() {
  // The toolkit lowercases the command of a desktop entry: the folder's
  // name must have no capitals, which mkdtemp's may.
  std::string root;
  for (int n = 0; root.empty(); ++n) {
    if (n == 100) return false;
    const std::string candidate = "/tmp/brelvo-setup-test-" + std::to_string(getpid()) + "-" + std::to_string(n);
    if (mkdir(candidate.c_str(), 0700) == 0) root = candidate;
  }
  setup_test::g_root = root;
  const std::string home = root + "/home";
  const std::string data = home + "/.local/share";
  for (const std::string& dir : {home, home + "/.local", data, data + "/applications", home + "/.config",
                                 home + "/.cache", setup_test::WorkFolder()}) {
    if (mkdir(dir.c_str(), 0700) != 0) return false;
  }
  setenv("HOME", home.c_str(), 1);
  setenv("XDG_DATA_HOME", data.c_str(), 1);
  setenv("XDG_CONFIG_HOME", (home + "/.config").c_str(), 1);
  setenv("XDG_CACHE_HOME", (home + "/.cache").c_str(), 1);

  // One argument a line would not tell blanks and line breaks apart: NULs do.
  const std::string script = setup_test::RecorderScript();
  if (!WriteFile(script, "#!/bin/sh\nprintf '%s\\0' \"$0\" \"$@\" > '" + setup_test::RecordFile() +
                             "'\ni=0\nwhile [ -e '" + setup_test::HoldFile() +
                             "' ] && [ $i -lt 400 ]; do sleep 0.05; i=$((i+1)); done\n") ||
      chmod(script.c_str(), 0700) != 0) {
    return false;
  }
  // Exec refuses it: its interpreter does not exist.
  const std::string broken = setup_test::BrokenProgram();
  if (!WriteFile(broken, "#!/nonexistent/brelvo-shell\n") || chmod(broken.c_str(), 0700) != 0) return false;
  const auto entry = [&](const std::string& name, const std::string& exec, const std::string& type) {
    return WriteFile(data + "/applications/" + name + ".desktop",
                     "[Desktop Entry]\nType=Application\nName=" + name + "\nExec=" + exec +
                         " %f\nMimeType=" + type + ";\nNoDisplay=true\n");
  };
  // The toolkit takes extensions to types from the system's MIME database
  // only: the other packages borrow types of its that lie close to
  // installers, and defaults.list puts these entries before any other.
  return entry("brelvo-setup-test", script, "application/x-msi") &&
         entry("brelvo-setup-missing", setup_test::kMissingProgram, "application/vnd.ms-cab-compressed") &&
         entry("brelvo-setup-broken", broken, "application/x-ms-dos-executable") &&
         entry("brelvo-setup-bare", setup_test::kBareProgram, "application/x-ms-wim") &&
         WriteFile(data + "/applications/defaults.list",
                   "[Default Applications]\napplication/x-msi=brelvo-setup-test.desktop\n"
                   "application/vnd.ms-cab-compressed=brelvo-setup-missing.desktop\n"
                   "application/x-ms-dos-executable=brelvo-setup-broken.desktop\n"
                   "application/x-ms-wim=brelvo-setup-bare.desktop\n") &&
         chdir(setup_test::WorkFolder().c_str()) == 0;
}

}  // namespace

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  // Listing the tests needs neither the toolkit nor a display.
  if (::testing::GTEST_FLAG(list_tests)) return RUN_ALL_TESTS();
  if (!MakeHome()) {
    std::fprintf(stderr, "cannot make the temporary home\n");
    return 1;
  }
  if (!gui_test::StartToolkit(new setup_test::TestSetupApp, argv[0])) return 1;
  const int result = RUN_ALL_TESTS();
  gui_test::StopToolkit();
  wxFileName::Rmdir(setup_test::Root(), wxPATH_RMDIR_RECURSIVE);
  return result;
}
