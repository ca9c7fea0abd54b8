// Opening a drive root in the file manager: the folder always reaches the
// opener as one argument, untouched, whatever it holds.
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/folder_opener.h"

namespace {

using ::testing::ElementsAre;

// Stands in for the real launcher: it keeps every argument list it is handed and answers with a
// fixed result, so the tests see exactly what would be started without starting anything.
class RecordingLauncher {
 public:
  platform::Launcher launcher(bool result = true) {
    // The lambda captures this, so the RecordingLauncher must outlive any scope that installs it;
    // each test declares the recording before its ScopedFolderLauncher, so the scope is torn down
    // first.
    return [this, result](const std::vector<std::string>& argv) {
      calls.push_back(argv);
      return result;
    };
  }
  std::vector<std::vector<std::string>> calls;
};

TEST(FolderOpenerTest, HostileFolderNamesArriveAsOneUnchangedArgument) {
  const std::vector<std::string> folders = {
      "/media/user/MOVRA DVR",
      "/media/user/it's \"quoted\"",
      "/mnt/a; rm -rf ~",
      "/mnt/$(touch /tmp/brelvo-pwned)",
      "/mnt/`id`",
      "/mnt/&& reboot | cat > x < y",
      "/mnt/*?[glob]{a,b}~",
      "/mnt/back\\slash",
      "/mnt/new\nline\ttab",
      "/mnt/%s %n %1",
      "/media/\xC3\xBC\x6E\xC3\xAF",
      "relative folder",
  };
  // Each folder gets its own recording and scope, so every pass must see exactly one call of its
  // own, not one added to the earlier ones.
  for (const std::string& folder : folders) {
    RecordingLauncher recording;
    platform::ScopedFolderLauncher scope(recording.launcher());
    EXPECT_TRUE(platform::open_folder(folder));
    ASSERT_EQ(recording.calls.size(), 1u) << folder;
    // The argument list is exactly two entries, the program and the folder byte for byte. Nothing
    // is quoted or escaped, so semicolons, backticks, globs, newlines and percent signs stay inert
    // as long as no shell or format parser ever sees them.
    EXPECT_THAT(recording.calls[0], ElementsAre("xdg-open", folder));
  }
}

TEST(FolderOpenerTest, LeadingDashCannotPassForAnOption) {
  RecordingLauncher recording;
  platform::ScopedFolderLauncher scope(recording.launcher());
  EXPECT_TRUE(platform::open_folder("--help"));
  ASSERT_EQ(recording.calls.size(), 1u);
  // A folder starting with a dash is handed over as "./--help", so the opener cannot read it as an
  // option.
  EXPECT_THAT(recording.calls[0], ElementsAre("xdg-open", "./--help"));
}

TEST(FolderOpenerTest, EmptyOrNulFolderIsRefusedWithoutStartingAnything) {
  RecordingLauncher recording;
  platform::ScopedFolderLauncher scope(recording.launcher());
  EXPECT_FALSE(platform::open_folder(""));
  // The length 13 keeps the embedded NUL: "/media/a" is 8 bytes, the NUL 1 and "/etc" 4. Such a
  // folder could not pass through a C argument list without being cut at the NUL, so it is refused
  // before any launcher runs.
  EXPECT_FALSE(platform::open_folder(std::string("/media/a\0/etc", 13)));
  EXPECT_TRUE(recording.calls.empty());
}

TEST(FolderOpenerTest, LauncherResultIsPassedOnAndScopesNest) {
  RecordingLauncher outer, inner;
  {
    platform::ScopedFolderLauncher outer_scope(outer.launcher(true));
    {
      // The inner scope's launcher answers false, and open_folder passes that false on. Once the
      // inner scope ends, the outer launcher is back in place, so "/media/y" reaches only the
      // outer one.
      platform::ScopedFolderLauncher inner_scope(inner.launcher(false));
      EXPECT_FALSE(platform::open_folder("/media/x"));
    }
    EXPECT_TRUE(platform::open_folder("/media/y"));
  }
  ASSERT_EQ(inner.calls.size(), 1u);
  ASSERT_EQ(outer.calls.size(), 1u);
  EXPECT_EQ(outer.calls[0][1], "/media/y");
}

std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream buffer;
  buffer << in.rdbuf();
  return buffer.str();
}

// True once this process has no child left, neither running nor a zombie.
bool no_children_left() {
  // Gives children up to about five seconds (500 tries of 10 ms) to go. WNOWAIT leaves a zombie in
  // place, so this check never reaps a child itself and cannot hide one that spawn_detached failed
  // to reap. ECHILD means nothing is left.
  for (int i = 0; i < 500; ++i) {
    siginfo_t info{};
    if (::waitid(P_ALL, 0, &info, WEXITED | WNOHANG | WNOWAIT) != 0 && errno == ECHILD) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

TEST(FolderOpenerTest, RealSpawnPassesArgumentsWithoutAShellAndReapsTheChild) {
  char pattern[] = "/tmp/brelvo-opener-test-XXXXXX";
  // mkdtemp rewrites the XXXXXX in place, so pattern then holds the new folder's path.
  ASSERT_NE(::mkdtemp(pattern), nullptr);
  const std::string folder = pattern;
  const std::string out = folder + "/out";
  const std::string done = folder + "/done";
  // If any shell parsed this text, the $( ) part would create "pwned" inside the temporary folder.
  const std::string hostile = "/mnt/it's $(touch " + folder + "/pwned); `id` \"x\" *";
  // The test's own little program: writes its argument, then a marker.
  const std::vector<std::string> argv = {
      "sh", "-c", "printf %s \"$1\" > \"$0\" && : > \"$2\"", out, hostile, done};
  // Inside the script, $0 is out, $1 the hostile text and $2 done. The hostile text is only ever
  // expanded as the quoted "$1", so it reaches the file unparsed, provided spawn_detached hands
  // the list over as it is.
  ASSERT_TRUE(platform::spawn_detached(argv));

  struct stat info {};
  // Waits up to about five seconds for the marker. The script writes it only after out is
  // complete.
  for (int i = 0; i < 500 && ::stat(done.c_str(), &info) != 0; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_EQ(read_file(out), hostile);
  // A failing stat means "pwned" was never created.
  EXPECT_NE(::stat((folder + "/pwned").c_str(), &info), 0);
  EXPECT_TRUE(no_children_left());

  ::unlink(out.c_str());
  ::unlink(done.c_str());
  ::rmdir(folder.c_str());
}

TEST(FolderOpenerTest, ProgramThatCannotStartIsReported) {
  // An unknown program and an empty argument list both yield false, and neither may leave a child
  // behind.
  EXPECT_FALSE(platform::spawn_detached({"brelvo-no-such-program-anywhere"}));
  EXPECT_FALSE(platform::spawn_detached({}));
  EXPECT_TRUE(no_children_left());
}

}  // namespace
