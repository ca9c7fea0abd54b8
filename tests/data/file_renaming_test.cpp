/*
 * Checks rename_misdated_files on a simulated recorder: entries in the recordings folder whose
 * year field reads 2026 or later get underscores put in front, more of them when a name is taken,
 * and a callback (the box) runs when no free name is found. The fixture makes a temporary root
 * with a "Movra" folder, plugs a K53 SimulatedRecorder as drive E with that root and installs the
 * simulated drives for the test's lifetime. Each case builds entries, runs, then compares the
 * names, which original content ended under which name, and the multiset of all contents before
 * and after. Other tests cover parsing the year field, the link-based move and symbolic links.
 */
#include "device/file_renaming.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "platform/drive_access.h"
#include "platform/simulated_recorder.h"

namespace fs = std::filesystem;

namespace {

// The field is the four characters after the first '_', fewer when the name is shorter, counted in
// characters so a two-byte é counts as one; the year is a strtol-style base-10 parse of that
// field: leading blanks and one sign allowed, stopping at the first non-digit ("20x6" gives 20), 0
// when no digit follows ("+-20", "abcd").
TEST(FileYear, FieldAndValue) {
  struct Case {
    std::string name;
    std::string field;
    long year;
  };
  const Case cases[] = {
      {"Movra_20261231_120000", "2026", 2026},
      {"Movra_2030", "2030", 2030},
      {"Movra_203", "203", 203},
      {"Movra_", "", 0},
      {"Movra", "", 0},
      {"", "", 0},
      {"Movra_abcd", "abcd", 0},
      {"Movra_ 2030", " 203", 203},
      {"Movra_\t\t99", "\t\t99", 99},
      {"Movra_-2030", "-203", -203},
      {"Movra_+2030", "+203", 203},
      {"Movra_20x6", "20x6", 20},
      {"Movra_+-20", "+-20", 0},
      {"Movra_\xC3\xA9" "2030", "\xC3\xA9" "203", 0},  // counted in characters
      {"M\xC3\xB6vra_2030", "2030", 2030},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(file_year_field(c.name), c.field) << c.name;
    EXPECT_EQ(file_year(c.name), c.year) << c.name;
  }
}

// kFolder holds inner.avi with the entry's content so a moved folder can be traced; kEmptyFolder
// holds nothing and adds nothing to the content multiset.
enum class Kind { kFile, kFolder, kEmptyFolder };

struct Entry {
  std::string name;
  Kind kind;
};

// After a run: which name holds what was under which name before.
struct Outcome {
  std::string name;
  // Empty when the name must hold an empty folder.
  std::string was;
};

struct RenameCase {
  const char* what;
  std::vector<Entry> before;
  std::vector<Outcome> after;
  // How many times the box callback must run.
  int boxes;
};

std::string underscores(int n) { return std::string(static_cast<std::size_t>(n), '_'); }

// The content names the original entry, so after renames each file's origin can be read back.
std::string content_of(const std::string& original_name) { return "recording " + original_name; }

std::string read_file(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

void write_file(const fs::path& p, const std::string& text) {
  std::ofstream out(p, std::ios::binary);
  out << text;
}

// Every file below a folder, by path relative to it, with its content.
std::map<std::string, std::string> snapshot(const fs::path& folder) {
  std::map<std::string, std::string> files;
  for (const auto& e : fs::recursive_directory_iterator(folder))
    if (e.is_regular_file()) files[fs::relative(e.path(), folder).string()] = read_file(e.path());
  return files;
}

// A multiset of contents ignores names but counts duplicates: equal before and after means no
// content was lost, doubled or overwritten.
std::multiset<std::string> contents(const std::map<std::string, std::string>& files) {
  std::multiset<std::string> out;
  for (const auto& f : files) out.insert(f.second);
  return out;
}

class RenameTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp replaces the X's, giving each test its own root.
    char pattern[] = "/tmp/brelvo-rename-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    root_ = pattern;
    folder_ = root_ / "Movra";
    fs::create_directory(folder_);
    platform::SimulatedRecorder recorder("K53");
    recorder.set_root(root_.string());
    drives_->plug('E', recorder);
  }
  void TearDown() override {
    // The error_code overload keeps teardown from throwing even when the root is already gone.
    std::error_code ignored;
    fs::remove_all(root_, ignored);
  }

  void make(const Entry& e) {
    const fs::path p = folder_ / e.name;
    switch (e.kind) {
      case Kind::kFile:
        write_file(p, content_of(e.name));
        break;
      case Kind::kFolder:
        fs::create_directory(p);
        write_file(p / "inner.avi", content_of(e.name));
        break;
      case Kind::kEmptyFolder:
        fs::create_directory(p);
        break;
    }
  }

  int run(char letter = 'E') {
    int boxes = 0;
    // Counts each call of the box callback; the default drive is the one SetUp plugged.
    rename_misdated_files(letter, "Movra", [&boxes] { ++boxes; });
    return boxes;
  }

  std::vector<std::string> names() const {
    std::vector<std::string> out;
    for (const auto& e : fs::directory_iterator(folder_)) out.push_back(e.path().filename().string());
    // Sorted so comparisons do not depend on directory order.
    std::sort(out.begin(), out.end());
    return out;
  }

  fs::path root_;
  fs::path folder_;
  std::shared_ptr<platform::SimulatedDrives> drives_ = std::make_shared<platform::SimulatedDrives>();
  // Built from drives_, so drives_ must be declared first: members are initialised in declaration
  // order.
  platform::ScopedDriveAccess scope_{drives_};
};

TEST_F(RenameTest, Cases) {
  const std::string base = "Movra_20261231_120000";
  // The base name plus versions with one to nine leading underscores: every candidate is taken, so
  // nothing moves and the box runs once, showing no tenth underscore is tried.
  std::vector<Entry> nine_taken = {{"Movra_2030", Kind::kFile}};
  std::vector<Outcome> nine_kept = {{"Movra_2030", "Movra_2030"}};
  for (int n = 1; n <= 9; ++n) {
    nine_taken.push_back({underscores(n) + "Movra_2030", Kind::kFile});
    nine_kept.push_back({underscores(n) + "Movra_2030", underscores(n) + "Movra_2030"});
  }
  std::vector<Entry> eight_and_folder = nine_taken;
  // A folder in the way blocks a candidate just as a file does.
  eight_and_folder.back().kind = Kind::kFolder;  // the ninth name is a folder

  const RenameCase cases[] = {
      {"misdated file", {{base, Kind::kFile}}, {{"_" + base, base}}, 0},
      {"first new name taken",
       {{base, Kind::kFile}, {"_" + base, Kind::kFile}},
       {{"_" + base, "_" + base}, {"__" + base, base}},
       0},
      {"years 2025 and 1999 stay, 2026 moves",
       {{"Movra_20251231_235959", Kind::kFile},
        {"Movra_19990101_000000", Kind::kFile},
        {"Movra_20260101_000000", Kind::kFile}},
       {{"Movra_20251231_235959", "Movra_20251231_235959"},
        {"Movra_19990101_000000", "Movra_19990101_000000"},
        {"_Movra_20260101_000000", "Movra_20260101_000000"}},
       0},
      {"all nine names taken", nine_taken, nine_kept, 1},
      {"eight files and a folder taken", eight_and_folder, nine_kept, 1},
      {"folder entry", {{"Movra_2030", Kind::kFolder}}, {{"_Movra_2030", "Movra_2030"}}, 0},
      {"new name is a folder",
       {{"Movra_2030", Kind::kFile}, {"_Movra_2030", Kind::kFolder}},
       {{"Movra_2030", "Movra_2030"}, {"_Movra_2030", "_Movra_2030"}},
       1},
      {"folder onto an empty folder",
       {{"Movra_2031", Kind::kFolder}, {"_Movra_2031", Kind::kEmptyFolder}},
       {{"Movra_2031", "Movra_2031"}, {"_Movra_2031", ""}},
       1},
      {"each blocked entry shows the box",
       {{"Movra_2030", Kind::kFile},
        {"_Movra_2030", Kind::kFolder},
        {"Movra_2040", Kind::kFile},
        {"_Movra_2040", Kind::kFolder},
        {"Movra_2050", Kind::kFile}},
       {{"Movra_2030", "Movra_2030"},
        {"_Movra_2030", "_Movra_2030"},
        {"Movra_2040", "Movra_2040"},
        {"_Movra_2040", "_Movra_2040"},
        {"_Movra_2050", "Movra_2050"}},
       2},
      {"short and odd names stay",
       {{"Movra_", Kind::kFile},
        {"Movra_20", Kind::kFile},
        {"Movra_abcd", Kind::kFile},
        {"Movra_ 2030", Kind::kFile},
        {"Movra_-2030", Kind::kFile}},
       {{"Movra_", "Movra_"},
        {"Movra_20", "Movra_20"},
        {"Movra_abcd", "Movra_abcd"},
        {"Movra_ 2030", "Movra_ 2030"},
        {"Movra_-2030", "Movra_-2030"}},
       0},
      {"only the folder's prefix counts",
       {{"Other_2030", Kind::kFile},
        {"Movra2030xx", Kind::kFile},
        {"_Movra_2030", Kind::kFile},
        {"MOVRA_2030", Kind::kFile}},
       {{"Other_2030", "Other_2030"},
        {"Movra2030xx", "Movra2030xx"},
        {"_Movra_2030", "_Movra_2030"},
        {"_MOVRA_2030", "MOVRA_2030"}},
       0},
  };

  for (const RenameCase& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case starts from an empty folder.
    fs::remove_all(folder_);
    fs::create_directory(folder_);
    for (const Entry& e : c.before) make(e);
    const auto before = snapshot(folder_);

    EXPECT_EQ(run(), c.boxes);

    std::vector<std::string> expected_names;
    for (const Outcome& o : c.after) expected_names.push_back(o.name);
    std::sort(expected_names.begin(), expected_names.end());
    EXPECT_EQ(names(), expected_names);
    for (const Outcome& o : c.after) {
      const fs::path p = folder_ / o.name;
      if (o.was.empty()) {
        // The empty folder that was in the way must still be empty: nothing was moved into it.
        EXPECT_TRUE(fs::is_empty(p)) << o.name;
      } else if (fs::is_directory(p)) {
        EXPECT_EQ(read_file(p / "inner.avi"), content_of(o.was)) << o.name;
      } else {
        EXPECT_EQ(read_file(p), content_of(o.was)) << o.name;
      }
    }
    // Nothing lost, nothing overwritten.
    EXPECT_EQ(contents(snapshot(folder_)), contents(before));
  }
}

// Without the recordings folder nothing happens: a same-named file in the root is left, and the
// folder is not created.
TEST_F(RenameTest, MissingFolderDoesNothing) {
  fs::remove_all(folder_);
  write_file(root_ / "Movra_2030", "beside the folder");
  EXPECT_EQ(run(), 0);
  EXPECT_TRUE(fs::exists(root_ / "Movra_2030"));
  EXPECT_FALSE(fs::exists(folder_));
}

TEST_F(RenameTest, DriveWithoutRootDoesNothing) {
  make({"Movra_2030", Kind::kFile});
  EXPECT_EQ(run('F'), 0);  // no recorder behind F
  EXPECT_TRUE(fs::exists(folder_ / "Movra_2030"));
}

// An empty std::function is not called, and the blocked entry stays where it was.
TEST_F(RenameTest, EmptyBoxIsNotCalled) {
  make({"Movra_2030", Kind::kFile});
  make({"_Movra_2030", Kind::kFolder});
  rename_misdated_files('E', "Movra", {});
  EXPECT_TRUE(fs::exists(folder_ / "Movra_2030"));
}

// The move for filesystems without a non-replacing rename.
TEST_F(RenameTest, LinkMoveNeverReplaces) {
  struct Case {
    const char* what;
    Kind from;
    bool to_exists;
    Kind to;
    bool moved;
  };
  const Case cases[] = {
      {"file to a free name", Kind::kFile, false, Kind::kFile, true},
      {"file onto a file", Kind::kFile, true, Kind::kFile, false},
      {"file onto a folder", Kind::kFile, true, Kind::kEmptyFolder, false},
      {"folder", Kind::kFolder, false, Kind::kFile, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(folder_);
    fs::create_directory(folder_);
    make({"Movra_2030", c.from});
    if (c.to_exists) make({"_Movra_2030", c.to});
    const auto before = snapshot(folder_);
    // The move takes names relative to this folder descriptor.
    const int dir_fd = open(folder_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(dir_fd, 0);
    EXPECT_EQ(file_renaming_internal::move_file_by_link(dir_fd, "Movra_2030", "_Movra_2030"),
              c.moved);
    close(dir_fd);
    EXPECT_EQ(fs::exists(folder_ / "Movra_2030"), !c.moved);
    if (c.moved) {
      EXPECT_EQ(read_file(folder_ / "_Movra_2030"), content_of("Movra_2030"));
    }
    EXPECT_EQ(contents(snapshot(folder_)), contents(before));
  }
}


// A recordings folder that is a link out of the recorder is not walked into;
// entries that are links are renamed as entries, their targets untouched.
TEST_F(RenameTest, LinksAreNeverFollowed) {
  const fs::path outside = root_ / "outside";
  fs::create_directory(outside);
  write_file(outside / "Movra_2030", "outside");

  fs::remove_all(folder_);
  // The recordings folder is a link to a folder outside the recorder; run must not enter it.
  fs::create_directory_symlink(outside, folder_);
  EXPECT_EQ(run(), 0);
  EXPECT_TRUE(fs::exists(outside / "Movra_2030"));
  EXPECT_FALSE(fs::exists(outside / "_Movra_2030"));

  fs::remove(folder_);
  fs::create_directory(folder_);
  // Entries that are links to a file and to a folder are renamed themselves, and stay links.
  fs::create_symlink(outside / "Movra_2030", folder_ / "Movra_2031");
  fs::create_directory_symlink(outside, folder_ / "Movra_2032");
  EXPECT_EQ(run(), 0);
  EXPECT_EQ(names(), (std::vector<std::string>{"_Movra_2031", "_Movra_2032"}));
  EXPECT_TRUE(fs::is_symlink(folder_ / "_Movra_2031"));
  EXPECT_TRUE(fs::is_symlink(folder_ / "_Movra_2032"));
  EXPECT_EQ(read_file(outside / "Movra_2030"), "outside");
  std::vector<std::string> outside_names;
  for (const auto& e : fs::directory_iterator(outside)) outside_names.push_back(e.path().filename().string());
  EXPECT_EQ(outside_names, std::vector<std::string>{"Movra_2030"});
}

}  // namespace
