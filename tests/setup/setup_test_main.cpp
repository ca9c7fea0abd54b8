// Entry of Setup's tests. Before the toolkit starts (its file-type manager
// reads the desktop files once), HOME and the XDG folders point to a
// temporary home in which a small script is the registered open command of
// Windows Installer packages (.msi); the script writes its argument vector
// to a file. The tests run from a work folder inside that home.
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
  return WriteFile(data + "/applications/brelvo-setup-test.desktop",
                   "[Desktop Entry]\nType=Application\nName=Argument recorder\nExec=" + script +
                       " %f\nMimeType=application/x-msi;\nNoDisplay=true\n") &&
         WriteFile(data + "/applications/defaults.list",
                   "[Default Applications]\napplication/x-msi=brelvo-setup-test.desktop\n") &&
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
