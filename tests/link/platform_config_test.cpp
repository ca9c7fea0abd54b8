// The stored configuration file and the choice between real and simulated
// recorders, both read from the environment at start-up.
#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <condition_variable>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "device/model_table.h"
#include "platform/config_store.h"
#include "platform/recorder_selection.h"

namespace {

using platform::ConfigAccess;
using platform::ConfigStore;
using platform::kConfigCurrentLanguage;
using platform::kConfigCurrentSettingsMode;

// Restores an environment variable at scope end. The old value is saved in the constructor and set
// back, or the variable is unset if it had none. std::nullopt means unset. name_ keeps the
// pointer, so the name must outlive the object; the tests pass literals and constants.
class ScopedEnv {
 public:
  explicit ScopedEnv(const char* name) : name_(name) {
    // The getenv result is copied at once, because a later setenv may overwrite the storage it
    // points into.
    if (const char* value = std::getenv(name)) old_ = std::string(value);
  }
  ScopedEnv(const char* name, const std::optional<std::string>& value) : ScopedEnv(name) {
    set(value);
  }
  ~ScopedEnv() { set(old_); }
  // The third argument 1 makes setenv overwrite an existing value.
  void set(const std::optional<std::string>& value) {
    if (value) ::setenv(name_, value->c_str(), 1);
    else ::unsetenv(name_);
  }

 private:
  const char* name_;
  std::optional<std::string> old_;
};

// Each object gets a fresh folder. mkdtemp fills the X's in place and returns null on failure,
// which leaves path_ empty; ConfigStoreTest::SetUp asserts against that.
class TempDir {
 public:
  TempDir() {
    std::string pattern = "/tmp/brelvo-platform-test-XXXXXX";
    path_ = ::mkdtemp(pattern.data()) ? pattern : std::string();
  }
  // Removes the whole tree, including files a test left behind. An empty path does nothing.
  ~TempDir() { remove_tree(path_); }
  const std::string& path() const { return path_; }
  std::string file(const std::string& name) const { return path_ + "/" + name; }

  // Uses lstat, so a symbolic link is unlinked rather than followed. A test that plants a link to
  // another TempDir therefore does not lose that folder's contents through it. Folders are emptied
  // depth-first before rmdir.
  static void remove_tree(const std::string& path) {
    struct stat info {};
    if (path.empty() || ::lstat(path.c_str(), &info) != 0) return;
    if (S_ISDIR(info.st_mode)) {
      if (DIR* dir = ::opendir(path.c_str())) {
        while (const dirent* entry = ::readdir(dir)) {
          const std::string name = entry->d_name;
          if (name != "." && name != "..") remove_tree(path + "/" + name);
        }
        ::closedir(dir);
      }
      ::rmdir(path.c_str());
    } else {
      ::unlink(path.c_str());
    }
  }

 private:
  std::string path_;
};

// Binary mode and truncation write the bytes exactly, so "\r\n" and NULs reach the file unchanged.
void write_file(const std::string& path, const std::string& content) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << content;
}

// Reads the whole file byte for byte, for comparison with what the store wrote.
std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream buffer;
  buffer << in.rdbuf();
  return buffer.str();
}

// Uses lstat, so a link counts as existing even when its target is gone.
bool exists(const std::string& path) {
  struct stat info {};
  return ::lstat(path.c_str(), &info) == 0;
}

// Names come in readdir order, which is unspecified. The tests only check for no names or exactly
// one.
std::vector<std::string> folder_names(const std::string& path) {
  std::vector<std::string> names;
  if (DIR* dir = ::opendir(path.c_str())) {
    while (const dirent* entry = ::readdir(dir)) {
      const std::string name = entry->d_name;
      if (name != "." && name != "..") names.push_back(name);
    }
    ::closedir(dir);
  }
  return names;
}

// Each test gets its own TempDir. path() names a file there that does not exist until a test
// writes it.
class ConfigStoreTest : public ::testing::Test {
 protected:
  // An assertion failure in SetUp skips the test body when mkdtemp failed.
  void SetUp() override { ASSERT_FALSE(dir_.path().empty()); }
  std::string path() const { return dir_.file("widget.conf"); }
  TempDir dir_;
};

// Values go through a writer and a separate reader. The expected file shows the stored form
// Name=type:value, with backslash, newline, carriage return and NUL escaped; '=' and ':' inside a
// value stay as they are. 4294967295 is the largest 32-bit unsigned value.
TEST_F(ConfigStoreTest, BothTypesRoundTripThroughTheFile) {
  write_file(path(), "");
  ConfigStore writer;
  ASSERT_TRUE(writer.open(ConfigAccess::kSetValue, path()));
  EXPECT_TRUE(writer.set_text(kConfigCurrentLanguage, "zh_TW"));
  EXPECT_TRUE(writer.set_number(kConfigCurrentSettingsMode, 1));
  EXPECT_TRUE(writer.set_number("Largest", 4294967295u));
  // The length 16 is needed because the literal holds a NUL; without it the string would stop
  // there and the tail would go untested.
  EXPECT_TRUE(writer.set_text("Awkward", std::string("a\\b\nc\rd=e:f\0tail", 16)));
  writer.close();

  ConfigStore reader;
  ASSERT_TRUE(reader.open(ConfigAccess::kQuery, path()));
  EXPECT_EQ(reader.query_text(kConfigCurrentLanguage), "zh_TW");
  EXPECT_EQ(reader.query_number(kConfigCurrentSettingsMode), 1u);
  EXPECT_EQ(reader.query_number("Largest"), 4294967295u);
  // Read back up to the first NUL, as the original read its buffer.
  EXPECT_EQ(reader.query_text("Awkward"), "a\\b\nc\rd=e:f");
  EXPECT_EQ(read_file(path()),
            "CurrentLanguage=text:zh_TW\n"
            "CurrentSettingsMode=number:1\n"
            "Largest=number:4294967295\n"
            "Awkward=text:a\\\\b\\nc\\rd=e:f\\0tail\n");
}

// Neither access mode opens a missing file. A store that failed to open answers every query with
// std::nullopt and every set with false. A missing parent folder and an empty path fail too, and
// the folder stays empty, so open creates nothing.
TEST_F(ConfigStoreTest, MissingFileMeansNothingReadAndNothingCreated) {
  for (ConfigAccess access : {ConfigAccess::kQuery, ConfigAccess::kSetValue}) {
    ConfigStore store;
    EXPECT_FALSE(store.open(access, path()));
    EXPECT_FALSE(store.is_open());
    EXPECT_EQ(store.query_text(kConfigCurrentLanguage), std::nullopt);
    EXPECT_EQ(store.query_number(kConfigCurrentSettingsMode), std::nullopt);
    EXPECT_FALSE(store.set_text(kConfigCurrentLanguage, "de_DE"));
    EXPECT_FALSE(store.set_number(kConfigCurrentSettingsMode, 1));
  }
  ConfigStore in_missing_folder;
  EXPECT_FALSE(in_missing_folder.open(ConfigAccess::kSetValue, dir_.file("brelvo/widget.conf")));
  EXPECT_FALSE(in_missing_folder.open(ConfigAccess::kQuery, ""));
  EXPECT_THAT(folder_names(dir_.path()), ::testing::IsEmpty());
}

// The file vanishes after a successful open, and the set then fails instead of writing a new file.
TEST_F(ConfigStoreTest, FileRemovedAfterOpenIsNotCreatedAgain) {
  write_file(path(), "CurrentSettingsMode=number:0\n");
  ConfigStore store;
  ASSERT_TRUE(store.open(ConfigAccess::kSetValue, path()));
  ASSERT_EQ(::unlink(path().c_str()), 0);
  EXPECT_FALSE(store.set_number(kConfigCurrentSettingsMode, 1));
  EXPECT_THAT(folder_names(dir_.path()), ::testing::IsEmpty());
}

// Query access refuses writes and leaves the file unchanged byte for byte.
TEST_F(ConfigStoreTest, QueryAccessDoesNotWrite) {
  write_file(path(), "CurrentSettingsMode=number:0\n");
  ConfigStore store;
  ASSERT_TRUE(store.open(ConfigAccess::kQuery, path()));
  EXPECT_FALSE(store.set_number(kConfigCurrentSettingsMode, 1));
  EXPECT_EQ(read_file(path()), "CurrentSettingsMode=number:0\n");
}

// Only the first line whose name matches, compared without case, is replaced. It is written in
// typed text form with a plain newline, although it had a CRLF and the number type. The later
// CurrentLanguage line stays as it was. A missing name is appended, and the last line gets a
// newline first. Comments, blanks, unknown types and non-value lines are kept.
TEST_F(ConfigStoreTest, OtherLinesAreKeptAndValuesReplacedInPlace) {
  const std::string before =
      "# written by the installer\n"
      "\n"
      "CurrentVersion=text:1.11.1\n"
      "currentlanguage=number:3\r\n"
      "Blob=binary:00ff\n"
      "; a comment\n"
      "not a value line\n"
      "CurrentLanguage=text:shadowed";  // no newline at the end
  write_file(path(), before);
  ConfigStore store;
  ASSERT_TRUE(store.open(ConfigAccess::kSetValue, path()));
  ASSERT_TRUE(store.set_text(kConfigCurrentLanguage, "fr_FR"));
  ASSERT_TRUE(store.set_number(kConfigCurrentSettingsMode, 1));
  EXPECT_EQ(read_file(path()),
            "# written by the installer\n"
            "\n"
            "CurrentVersion=text:1.11.1\n"
            "currentlanguage=text:fr_FR\n"
            "Blob=binary:00ff\n"
            "; a comment\n"
            "not a value line\n"
            "CurrentLanguage=text:shadowed\n"
            "CurrentSettingsMode=number:1\n");
  // Names compare without regard to case; the first line of a name wins.
  EXPECT_EQ(store.query_text("CURRENTLANGUAGE"), "fr_FR");
  EXPECT_EQ(store.query_text("CurrentVersion"), "1.11.1");
}

// The file is read again at write time. Content another writer put there after open survives, with
// the new value appended.
TEST_F(ConfigStoreTest, WriteKeepsWhatAnotherWriterAddedSinceOpen) {
  write_file(path(), "");
  ConfigStore store;
  ASSERT_TRUE(store.open(ConfigAccess::kSetValue, path()));
  write_file(path(), "Added=text:meanwhile\n");
  ASSERT_TRUE(store.set_number(kConfigCurrentSettingsMode, 0));
  EXPECT_EQ(read_file(path()), "Added=text:meanwhile\nCurrentSettingsMode=number:0\n");
}

// Besides the atomic replacement, the permission bits 0640 must survive, and afterwards the folder
// must hold only the file.
TEST_F(ConfigStoreTest, WriteReplacesTheFileWholeInsteadOfRewritingIt) {
  const std::string before = "CurrentLanguage=text:de_DE\nCurrentSettingsMode=number:1\n";
  write_file(path(), before);
  ASSERT_EQ(::chmod(path().c_str(), 0640), 0);
  // A reader holding the old file sees it whole: the new content went to a
  // new file that took its place, so nothing was truncated in between.
  const int old_file = ::open(path().c_str(), O_RDONLY);
  ASSERT_GE(old_file, 0);

  ConfigStore store;
  ASSERT_TRUE(store.open(ConfigAccess::kSetValue, path()));
  ASSERT_TRUE(store.set_text(kConfigCurrentLanguage, "it_IT"));

  char buffer[256] = {};
  // pread from offset 0 reads through the descriptor opened before the write. n <= 0 yields an
  // empty string, which fails the comparison.
  const ssize_t n = ::pread(old_file, buffer, sizeof buffer, 0);
  ::close(old_file);
  EXPECT_EQ(std::string(buffer, n > 0 ? static_cast<std::size_t>(n) : 0), before);
  EXPECT_EQ(read_file(path()), "CurrentLanguage=text:it_IT\nCurrentSettingsMode=number:1\n");
  EXPECT_THAT(folder_names(dir_.path()), ::testing::ElementsAre("widget.conf"));  // no temp left
  struct stat info {};
  ASSERT_EQ(::stat(path().c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 07777, 0640u);
}

// Writing through a symbolic link changes the target's content and leaves the link itself in
// place.
TEST_F(ConfigStoreTest, WriteThroughALinkUpdatesItsTarget) {
  const std::string target = dir_.file("real.conf");
  write_file(target, "CurrentSettingsMode=number:0\n");
  ASSERT_EQ(::symlink(target.c_str(), path().c_str()), 0);
  ConfigStore store;
  ASSERT_TRUE(store.open(ConfigAccess::kSetValue, path()));
  ASSERT_TRUE(store.set_number(kConfigCurrentSettingsMode, 1));
  struct stat info {};
  ASSERT_EQ(::lstat(path().c_str(), &info), 0);
  EXPECT_TRUE(S_ISLNK(info.st_mode));
  EXPECT_EQ(read_file(target), "CurrentSettingsMode=number:1\n");
}

// Each name would break the line format: empty, holding '=', holding a newline, starting a
// comment, starting with a space, or starting with the byte-order mark. Every set must fail and
// the file must stay empty.
TEST_F(ConfigStoreTest, NamesThatWouldBreakTheLineAreRefused) {
  write_file(path(), "");
  ConfigStore store;
  ASSERT_TRUE(store.open(ConfigAccess::kSetValue, path()));
  for (const std::string name : {"", "a=b", "line\nbreak", "#comment", " padded", "\xEF\xBB\xBFmarked"}) {
    EXPECT_FALSE(store.set_text(name, "x")) << name;
  }
  EXPECT_EQ(read_file(path()), "");
}

// One file line and what each query should give; std::nullopt means that query fails.
struct WrongTypeCase {
  std::string line;
  std::optional<std::string> text;
  std::optional<std::uint32_t> number;
};

// A value reads in either type when it converts. A number reads as its decimal text. Text reads as
// a number only if it is all digits and fits 32 bits, so -1 and 4294967296 fail. Typed values are
// taken exactly after the colon, so ' 5' fails, while plain values are trimmed. An escaped NUL
// ends text, giving 12. Binary never reads.
TEST_F(ConfigStoreTest, ValuesReadWhateverTypeTheyWereStoredWith) {
  const std::vector<WrongTypeCase> cases = {
      {"V=number:1", "1", 1u},
      {"V=number:0", "0", 0u},
      {"V=text:1", "1", 1u},
      {"V=text:12\\0junk", "12", 12u},
      {"V=text:de_DE", "de_DE", std::nullopt},
      {"V=text:", "", std::nullopt},
      {"V=text:-1", "-1", std::nullopt},
      {"V=number:abc", std::nullopt, std::nullopt},
      {"V=number:-1", std::nullopt, std::nullopt},
      {"V=number:4294967296", std::nullopt, std::nullopt},
      {"V=number: 5", std::nullopt, std::nullopt},
      {"V=binary:01000000", std::nullopt, std::nullopt},
      {"V=binary:", std::nullopt, std::nullopt},
      // Plain values, as a user writes them: trimmed, taken byte for byte.
      {"V=de_DE", "de_DE", std::nullopt},
      {"V = de_DE \t", "de_DE", std::nullopt},
      {"V=1", "1", 1u},
      {"V= 1\r", "1", 1u},
      {"V=", "", std::nullopt},
      {"V=12:30", "12:30", std::nullopt},
      {"V=a b:c", "a b:c", std::nullopt},
      {"V=a\\nb", "a\\nb", std::nullopt},
      {"Other=text:x", std::nullopt, std::nullopt},
  };
  for (const WrongTypeCase& c : cases) {
    // Each case gets a fresh file and store, so no case sees another's line.
    write_file(path(), c.line + "\n");
    ConfigStore store;
    ASSERT_TRUE(store.open(ConfigAccess::kQuery, path()));
    EXPECT_EQ(store.query_text("V"), c.text) << c.line;
    EXPECT_EQ(store.query_number("V"), c.number) << c.line;
  }
}

// Concatenates times copies of text, to build long malformed lines.
std::string repeated(const std::string& text, std::size_t times) {
  std::string out;
  for (std::size_t i = 0; i < times; ++i) out += text;
  return out;
}

// Which lines are reported, and what the report names.
struct WarningCase {
  std::string content;
  std::vector<std::pair<std::size_t, std::string>> expected;  // line, the message's end
};

// ConfigText parses content without a file and gives one warning per unusable line, with its
// 1-based number. Comment lines (# or ;), blank lines, empty values and well-formed lines of other
// names give none. Lines with no name or no '=' are reported as ignored. Unusable values of known
// names are reported with the default used instead.
TEST(ConfigTextTest, UnusableLinesAreReportedWithTheirDefault) {
  // These are the message endings for a skipped line and for each known value falling back to its
  // default.
  const std::string ignored = "; the line is ignored";
  // A language not among the seven added below falls back to this default. So do another spelling
  // such as lower case, a path-like value or a number type. Text is taken only up to an escaped
  // NUL, so de_DE\0junk is accepted.
  const std::string language = "; it is en_US (the default)";
  // A mode of 2, a word or an empty typed number falls back to this default.
  const std::string mode = "; it is 0 (the default, Express Mode)";
  // In the quote, several kinds of bytes become lowercase \xNN, one per byte. These are C0
  // controls such as ESC, backspace and tab; DEL; the two-byte forms of C1 controls; and any byte
  // outside valid UTF-8, such as stray continuation bytes, 0xFE, 0xFF, cut-off sequences, overlong
  // forms, surrogates and values past U+10FFFF. Valid characters from U+00A0 on are copied. A
  // byte-order mark is dropped only at the very start.
  std::vector<WarningCase> cases = {
      {"# note\n; note\n\n  \nCurrentLanguage=de_DE\nCurrentSettingsMode=1\nOther=x:y\n", {}},
      {"CurrentLanguage=\nCurrentSettingsMode=text:\n", {}},  // empty: as if missing
      {"[Widget]\n=x\n", {{1, "\"[Widget]\"" + ignored}, {2, "\"=x\"" + ignored}}},
      {"CurrentSettingsMode=2\n", {{1, "CurrentSettingsMode from \"CurrentSettingsMode=2\"" + mode}}},
      {"CurrentSettingsMode=number:\n", {{1, "\"CurrentSettingsMode=number:\"" + mode}}},
      {"x\nCurrentSettingsMode=Custom\r\n", {{1, "\"x\"" + ignored}, {2, "\"CurrentSettingsMode=Custom\"" + mode}}},
      {"CurrentLanguage=binary:de\n", {{1, "CurrentLanguage from \"CurrentLanguage=binary:de\"" + language}}},
      {"currentlanguage: de_DE\n", {{1, "\"currentlanguage: de_DE\"; CurrentLanguage is en_US (the default)"}}},
      {"CurrentLanguages\n", {{1, "\"CurrentLanguages\"" + ignored}}},
      // A name's first line is the one used; the others are not looked at.
      {"CurrentSettingsMode=1\nCurrentSettingsMode=zzz\n", {}},
      {"CurrentLanguage=" + std::string(300, 'a') + "\n",
       {{1, "\"CurrentLanguage=" + std::string(64, 'a') + "...\"" + language}}},
      // Control bytes are shown, not sent to the terminal, and not cut apart.
      {"\x1b[31mred\x08\x7f\tz\n", {{1, "\"\\x1b[31mred\\x08\\x7f\\x09z\"" + ignored}}},
      {"CurrentLanguage=" + std::string(63, 'a') + "\x1b" + "bbbb\n",
       {{1, "\"CurrentLanguage=" + std::string(63, 'a') + "...\"" + language}}},
      // C1 controls and bytes that are no UTF-8 are shown too, each byte on its
      // own; characters from U+00A0 on are kept as they are.
      {"x\x80y\n", {{1, "\"x\\x80y\"" + ignored}}},
      {"x\x9Fy\n", {{1, "\"x\\x9fy\"" + ignored}}},
      {"\xC2\x9B" "31mred\n", {{1, "\"\\xc2\\x9b31mred\"" + ignored}}},
      {"x\xC2\x80y\n", {{1, "\"x\\xc2\\x80y\"" + ignored}}},
      {"caf\xC3\xA9 \xE4\xB8\xAD\n", {{1, "\"caf\xC3\xA9 \xE4\xB8\xAD\"" + ignored}}},
      {"\xC3\xA9\xA9 \xE4\xB8\xAD\x80\n", {{1, "\"\xC3\xA9\\xa9 \xE4\xB8\xAD\\x80\"" + ignored}}},
      {"x\xFFy\xFE\n", {{1, "\"x\\xffy\\xfe\"" + ignored}}},
      {"x\xE4\xB8\n", {{1, "\"x\\xe4\\xb8\"" + ignored}}},
      {"x\xF0\x9F\x93\r\n", {{1, "\"x\\xf0\\x9f\\x93\"" + ignored}}},
      {"x\xE4\xB8" "y\n", {{1, "\"x\\xe4\\xb8y\"" + ignored}}},
      // Overlong forms, surrogates and code points past U+10FFFF are no UTF-8.
      {"\xC0\xAF\xC1\xBF\n", {{1, "\"\\xc0\\xaf\\xc1\\xbf\"" + ignored}}},
      {"\xE0\x80\xAF\n", {{1, "\"\\xe0\\x80\\xaf\"" + ignored}}},
      {"\xED\xA0\x80\n", {{1, "\"\\xed\\xa0\\x80\"" + ignored}}},
      {"\xF4\x90\x80\x80\xF5\x80\n", {{1, "\"\\xf4\\x90\\x80\\x80\\xf5\\x80\"" + ignored}}},
      {"\xED\x9F\xBF\xF4\x8F\xBF\xBF\n", {{1, "\"\xED\x9F\xBF\xF4\x8F\xBF\xBF\"" + ignored}}},
      // However malformed, a line is cut as short, after a whole escape.
      {std::string(5000, '\x80') + "\n", {{1, "\"" + repeated("\\x80", 20) + "...\"" + ignored}}},
      {std::string(5000, '\xFF') + "\n", {{1, "\"" + repeated("\\xff", 20) + "...\"" + ignored}}},
      {repeated("\xE4\xB8", 2500) + "\n", {{1, "\"" + repeated("\\xe4\\xb8", 10) + "...\"" + ignored}}},
      {repeated("\xC2\x9B", 2500) + "\n", {{1, "\"" + repeated("\\xc2\\x9b", 10) + "...\"" + ignored}}},
      {"CurrentLanguage=" + repeated("\xE4\xB8\xAD", 2000) + "\n",
       {{1, "\"CurrentLanguage=" + repeated("\xE4\xB8\xAD", 21) + "...\"" + language}}},
      // Nor is a character cut apart, shown as escapes or not.
      {"CurrentLanguage=" + std::string(60, 'a') + "\xC2\x9B" + "bbbb\n",
       {{1, "\"CurrentLanguage=" + std::string(60, 'a') + "...\"" + language}}},
      {"CurrentLanguage=" + std::string(63, 'a') + "\xC3\xA9" + "bbbb\n",
       {{1, "\"CurrentLanguage=" + std::string(63, 'a') + "...\"" + language}}},
      // Only the languages the Option page offers, spelt as it stores them.
      {"CurrentLanguage=pt_BR\n", {{1, "CurrentLanguage from \"CurrentLanguage=pt_BR\"" + language}}},
      {"CurrentLanguage=text:de_de\n", {{1, "CurrentLanguage from \"CurrentLanguage=text:de_de\"" + language}}},
      {"CurrentLanguage=text:../../xx\n", {{1, "\"CurrentLanguage=text:../../xx\"" + language}}},
      {"CurrentLanguage=number:1\n", {{1, "\"CurrentLanguage=number:1\"" + language}}},
      {"CurrentLanguage=text:de_DE\\0junk\n", {}},  // up to the NUL, as read
      // A byte-order mark is not part of the first line.
      {"\xEF\xBB\xBF# note\n", {}},
      {"# note\n\xEF\xBB\xBF# later\n", {{2, ignored}}},  // only the file's start
      {"\xEF\xBB\xBF\r\nCurrentLanguage=de_DE\n", {}},
      {"\xEF\xBB\xBF[Widget]\n", {{1, "cannot read \"[Widget]\"" + ignored}}},
      {"\xEF\xBB\xBF CurrentLanguage = xx\n", {{1, "CurrentLanguage from \" CurrentLanguage = xx\"" + language}}},
      {"\xEF\xBB\xBF" "CurrentSettingsMode=2\n", {{1, "\"CurrentSettingsMode=2\"" + mode}}},
  };
  // Each of the seven accepted codes is added twice, plain and typed with a CRLF ending; neither
  // form may warn.
  for (const char* code : {"zh_CN", "zh_TW", "en_US", "fr_FR", "de_DE", "it_IT", "ms_MY"}) {
    cases.push_back({"CurrentLanguage=" + std::string(code) + "\n", {}});
    cases.push_back({"CurrentLanguage=text:" + std::string(code) + "\r\n", {}});
  }
  // In the long-line cases the quote keeps at most 80 characters, then '...'. 300 a's give 16 name
  // bytes plus 64 a's, and 20 four-character escapes make 80. 21 three-byte characters after the
  // name make 79, and one more would pass 80. An escape or character that would cross 80 is left
  // out whole, so 63 a's stop at 79.
  for (const WarningCase& c : cases) {
    const std::vector<platform::ConfigWarning> warnings = platform::ConfigText(c.content).warnings();
    // The count is asserted first so the indexing below stays in range.
    ASSERT_EQ(warnings.size(), c.expected.size()) << c.content;
    for (std::size_t i = 0; i < warnings.size(); ++i) {
      EXPECT_EQ(warnings[i].line, c.expected[i].first) << c.content;
      // Only the tail is compared, so the leading 'cannot read' and any repeated name with 'from'
      // are left open.
      EXPECT_THAT(warnings[i].message, ::testing::EndsWith(c.expected[i].second)) << c.content;
      // Whatever the line, what is quoted of it stays short.
      EXPECT_LT(warnings[i].message.size(), 400u) << c.content.size();
    }
  }
}

// Opening for query prints one line per unusable line, as "warning: <path>:<line>: " followed by
// the message. The plain but valid language line is read and gives no warning. Opening for set
// prints nothing for the same bad line. The set replaces only the mode line, in typed form.
TEST_F(ConfigStoreTest, ReadingReportsOnStderrOnceAndWritingDoesNot) {
  write_file(path(), "CurrentLanguage=de_DE\nCurrentSettingsMode=number:abc\n");
  ::testing::internal::CaptureStderr();
  {
    ConfigStore store;
    ASSERT_TRUE(store.open(ConfigAccess::kQuery, path()));
    EXPECT_EQ(store.query_text(kConfigCurrentLanguage), "de_DE");
    EXPECT_EQ(store.query_number(kConfigCurrentSettingsMode), std::nullopt);
  }
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "warning: " + path() +
                ":2: cannot read CurrentSettingsMode from \"CurrentSettingsMode=number:abc\"; it is 0 (the "
                "default, Express Mode)\n");
  ::testing::internal::CaptureStderr();
  {
    ConfigStore store;
    ASSERT_TRUE(store.open(ConfigAccess::kSetValue, path()));
    EXPECT_TRUE(store.set_number(kConfigCurrentSettingsMode, 1));
  }
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
  // What was written is the typed form, the user's plain line kept.
  EXPECT_EQ(read_file(path()), "CurrentLanguage=de_DE\nCurrentSettingsMode=number:1\n");
}

// What reading a file says on stderr, captured.
std::string stderr_of_reading(const std::string& path, bool* opened = nullptr) {
  ::testing::internal::CaptureStderr();
  ConfigStore store;
  // Only open is called, so whatever is captured was printed by opening with query access.
  const bool open = store.open(ConfigAccess::kQuery, path);
  if (opened) *opened = open;
  return ::testing::internal::GetCapturedStderr();
}

// getline drops each '\n', and a final newline adds no empty line.
std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// A file that begins with a UTF-8 byte-order mark, as some editors save it.
struct MarkedCase {
  std::string content;  // after the mark
  // std::nullopt when the file holds no such value.
  std::optional<std::string> language;
  std::optional<std::uint32_t> mode;
  std::string rewritten;  // after the mark, once French and Custom Mode are set
};

// For each case, opening for query must print nothing, so the mark is not taken for an unreadable
// line. The values under the mark read as usual. The two sets rewrite the lines in typed form with
// plain newlines and append what was missing. The mark stays first, and a new store reads the new
// language.
TEST_F(ConfigStoreTest, ByteOrderMarkIsSkippedAndKept) {
  const std::string mark = "\xEF\xBB\xBF";
  const std::vector<MarkedCase> cases = {
      {"CurrentLanguage=de_DE\n", "de_DE", std::nullopt,
       "CurrentLanguage=text:fr_FR\nCurrentSettingsMode=number:1\n"},
      {"CurrentLanguage=text:it_IT\r\nCurrentSettingsMode=number:1\r\n", "it_IT", 1u,
       "CurrentLanguage=text:fr_FR\nCurrentSettingsMode=number:1\n"},
      {"CurrentSettingsMode=1\nCurrentLanguage=zh_TW", "zh_TW", 1u,
       "CurrentSettingsMode=number:1\nCurrentLanguage=text:fr_FR\n"},
      {"# written by hand\nCurrentLanguage=ms_MY\n", "ms_MY", std::nullopt,
       "# written by hand\nCurrentLanguage=text:fr_FR\nCurrentSettingsMode=number:1\n"},
      // The mark alone is a blank line, kept.
      {"", std::nullopt, std::nullopt, "\nCurrentLanguage=text:fr_FR\nCurrentSettingsMode=number:1\n"},
  };
  for (const MarkedCase& c : cases) {
    write_file(path(), mark + c.content);
    bool opened = false;
    EXPECT_EQ(stderr_of_reading(path(), &opened), "") << c.content;
    ASSERT_TRUE(opened);
    ConfigStore store;
    ASSERT_TRUE(store.open(ConfigAccess::kSetValue, path()));
    EXPECT_EQ(store.query_text(kConfigCurrentLanguage), c.language) << c.content;
    EXPECT_EQ(store.query_number(kConfigCurrentSettingsMode), c.mode) << c.content;
    ASSERT_TRUE(store.set_text(kConfigCurrentLanguage, "fr_FR"));
    ASSERT_TRUE(store.set_number(kConfigCurrentSettingsMode, 1));
    // The mark stays where it was, at the very start.
    EXPECT_EQ(read_file(path()), mark + c.rewritten) << c.content;
    ConfigStore again;
    ASSERT_TRUE(again.open(ConfigAccess::kQuery, path()));
    EXPECT_EQ(again.query_text(kConfigCurrentLanguage), "fr_FR");
  }
}

// A file that is not a configuration at all: a few lines tell what is
// wrong, one more how many were left unsaid.
struct FloodCase {
  std::string name;
  std::string content;
  std::string last;  // the last line said, "" when all are said
};

// After the first 10 unreadable lines a single final line gives the count, singular for one. 40000
// junk lines give 10 printed and 39990 counted. The binary content is 64 * 64 = 4096 bytes with a
// newline every 64th byte, so 64 lines and 54 counted. 10 junk lines plus 2 bad values give 2
// counted.
TEST_F(ConfigStoreTest, AtMostTenUnreadableLinesAreSaidThenHowManyMore) {
  constexpr std::size_t kShown = 10;  // the store's limit
  auto junk = [](std::size_t lines) {
    std::string content;
    for (std::size_t i = 0; i < lines; ++i) content += "junk " + std::to_string(i) + "\n";
    return content;
  };
  // Bytes a small program file might hold: no '\n' in them, one every 64.
  std::string binary;
  // A fixed seed and a multiply-add step make the bytes the same on every run; each byte comes
  // from bits 16 and up of the state.
  std::uint32_t seed = 12345;
  for (std::size_t i = 1; i <= 64 * 64; ++i) {
    seed = seed * 1103515245u + 12345u;
    char byte = static_cast<char>(seed >> 16);
    // Bytes that would end a line, form a value line or comment, or be trimmed are replaced, so
    // each of the 64 lines is one unreadable line.
    if (byte == '\n' || byte == '=' || byte == '#' || byte == ';' || byte == ' ' || byte == '\t') byte = 'x';
    binary += i % 64 == 0 ? '\n' : byte;
  }
  const std::vector<FloodCase> cases = {
      {"Nine", junk(9), ""},
      {"Ten", junk(10), ""},
      {"Eleven", junk(11), "1 more line was not read"},
      {"ManyJunkLines", junk(40000), "39990 more lines were not read"},
      {"Binary", binary, "54 more lines were not read"},
      // Values that cannot be used count as lines not read too.
      {"JunkThenValues", junk(10) + "CurrentSettingsMode=2\nCurrentLanguage=xx\n", "2 more lines were not read"},
      // Comments and blanks are no lines to tell of.
      {"CommentsBetween", "#\n\n" + junk(5) + "; note\n\n" + junk(5), ""},
  };
  for (const FloodCase& c : cases) {
    write_file(path(), c.content);
    // The same content parsed without a file gives the warnings that the printed lines must match
    // one for one after the "warning: " prefix.
    const std::vector<platform::ConfigWarning> warnings = platform::ConfigText(c.content).warnings();
    const std::vector<std::string> said = lines_of(stderr_of_reading(path()));
    // Printed lines are the first min(warnings, 10) plus one summary line when one is expected.
    ASSERT_EQ(said.size(), std::min(warnings.size(), kShown) + (c.last.empty() ? 0 : 1)) << c.name;
    for (std::size_t i = 0; i < std::min(warnings.size(), kShown); ++i)
      EXPECT_EQ(said[i], "warning: " + platform::format_config_warning(path(), warnings[i])) << c.name;
    if (!c.last.empty()) {
      EXPECT_EQ(said.back(), "warning: " + path() + ": " + c.last) << c.name;
    }
  }
}

// The numbers show a read limit counted in UTF-16 units. 255 ASCII bytes fit and 256 do not. 255
// three-byte characters (765 bytes, 255 units) fit, and one more byte does not. 128 four-byte
// characters take 256 units and fail, while 127 take 254 and fit. Each set succeeds; only the
// query fails.
TEST_F(ConfigStoreTest, TextLongerThanTheReadBufferDoesNotRead) {
  struct Case {
    std::string text;
    bool fits;
  };
  std::string han;  // 3 UTF-8 bytes, one UTF-16 unit each
  for (int i = 0; i < 255; ++i) han += "\xE4\xB8\xAD";
  std::string astral;  // 4 UTF-8 bytes, two UTF-16 units each
  for (int i = 0; i < 128; ++i) astral += "\xF0\x9F\x93\xB9";
  const std::vector<Case> cases = {
      {std::string(255, 'a'), true},
      {std::string(256, 'a'), false},
      {han, true},
      {han + "a", false},
      {astral, false},
      {astral.substr(4), true},
  };
  for (const Case& c : cases) {
    write_file(path(), "");
    ConfigStore store;
    ASSERT_TRUE(store.open(ConfigAccess::kSetValue, path()));
    ASSERT_TRUE(store.set_text(kConfigCurrentLanguage, c.text));
    EXPECT_EQ(store.query_text(kConfigCurrentLanguage).has_value(), c.fits) << c.text.size();
  }
}

// The size is looked at first: a huge file is refused without being read,
// one just under the limit is read.
TEST_F(ConfigStoreTest, FileAboveTheSizeLimitIsRefusedUnread) {
  // 1 << 20 is 1048576 bytes. The first file is exactly that size: newline padding whose first two
  // bytes are "# ", then the value line at the very end, which must still be found. Two larger
  // files follow, a sparse one of 1 << 30 bytes and one of kLimit + 1, and open must refuse both.
  constexpr off_t kLimit = 1 << 20;  // the store's limit
  {
    const std::string line = "CurrentLanguage=text:de_DE\n";
    std::string content(static_cast<std::size_t>(kLimit) - line.size(), '\n');
    content.replace(0, 2, "# ");
    write_file(path(), content + line);
    ConfigStore store;
    ASSERT_TRUE(store.open(ConfigAccess::kQuery, path()));
    EXPECT_EQ(store.query_text(kConfigCurrentLanguage), std::optional<std::string>("de_DE"));
  }
  // A sparse gigabyte: reading it whole would take seconds and as much memory.
  write_file(path(), "CurrentLanguage=text:de_DE\n");
  ASSERT_EQ(::truncate(path().c_str(), off_t{1} << 30), 0);
  ConfigStore store;
  EXPECT_FALSE(store.open(ConfigAccess::kQuery, path()));
  ASSERT_EQ(::truncate(path().c_str(), kLimit + 1), 0);
  EXPECT_FALSE(store.open(ConfigAccess::kQuery, path()));
}

// A file too big to be ours is said once, when it is read for its values.
struct SizeCase {
  off_t size;
  ConfigAccess access;
  // Whether open should succeed, and whether the size message should be printed.
  bool opens;
  bool said;
};

TEST_F(ConfigStoreTest, FileAboveTheSizeLimitIsSaidOnceWhenRead) {
  constexpr off_t kLimit = 1 << 20;  // the store's limit
  const std::vector<SizeCase> cases = {
      {kLimit, ConfigAccess::kQuery, true, false},
      {kLimit + 1, ConfigAccess::kQuery, false, true},
      {off_t{1} << 30, ConfigAccess::kQuery, false, true},
      // Opened to be written, as after a read that said it already.
      {kLimit + 1, ConfigAccess::kSetValue, false, false},
  };
  for (const SizeCase& c : cases) {
    write_file(path(), "# a configuration\n");
    ASSERT_EQ(::truncate(path().c_str(), c.size), 0);  // the rest is NULs, one line
    ::testing::internal::CaptureStderr();
    ConfigStore store;
    EXPECT_EQ(store.open(c.access, path()), c.opens) << c.size;
    const std::string said = ::testing::internal::GetCapturedStderr();
    if (c.said) {
      EXPECT_EQ(said, "warning: " + path() + ": cannot read the file, it is larger than 1048576 bytes; every value "
                                             "is its default\n") << c.size;
    } else if (c.opens) {
      // What the file holds is one line that is no value: said as such.
      EXPECT_THAT(said, ::testing::StartsWith("warning: " + path() + ":2: cannot read")) << c.size;
    } else {
      EXPECT_EQ(said, "") << c.size;
    }
  }
}

// The path comes from the variable when it is set and not empty. Otherwise it comes from
// XDG_CONFIG_HOME when that is absolute, and otherwise from HOME plus .config. A relative or empty
// XDG_CONFIG_HOME is treated like an unset one.
TEST(ConfigPathTest, VariableThenXdgThenHome) {
  ScopedEnv file(platform::kConfigFileVariable);
  ScopedEnv xdg("XDG_CONFIG_HOME");
  // HOME is fixed so the fallback path is known; every variable is restored when the test ends.
  ScopedEnv home("HOME", "/home/tester");

  file.set("/etc/brelvo/test.conf");
  xdg.set("/xdg");
  EXPECT_EQ(platform::config_path(), "/etc/brelvo/test.conf");
  file.set(std::nullopt);
  EXPECT_EQ(platform::config_path(), "/xdg/brelvo/widget.conf");
  xdg.set("relative/ignored");
  EXPECT_EQ(platform::config_path(), "/home/tester/.config/brelvo/widget.conf");
  xdg.set("");
  file.set("");
  EXPECT_EQ(platform::config_path(), "/home/tester/.config/brelvo/widget.conf");
}

// open with no path reads the file that config_path() names, here set through the variable.
TEST(ConfigPathTest, DefaultOpenUsesTheVariable) {
  TempDir dir;
  const std::string path = dir.file("from-env.conf");
  write_file(path, "CurrentLanguage=text:ms_MY\n");
  ScopedEnv file(platform::kConfigFileVariable, path);
  ConfigStore store;
  ASSERT_TRUE(store.open(ConfigAccess::kQuery));
  EXPECT_EQ(store.query_text(kConfigCurrentLanguage), "ms_MY");
}

// --- Recorder selection ----------------------------------------------------

struct ChoiceCase {
  std::optional<std::string> variable;
  bool simulated;
  std::string model;
  bool error;
};

// Unset, empty or 0 mean real drives with no error. 1 selects the same model as naming it. Names
// match without regard to case and come back as the table spells them. An unknown name, embedded
// or trailing whitespace, or an overlong name gives an error and real drives. The root is reported
// only when simulated.
TEST(RecorderSelectionTest, ChoiceFromTheEnvironment) {
  const std::vector<ChoiceCase> cases = {
      {std::nullopt, false, "", false},
      {"", false, "", false},
      {"0", false, "", false},
      {"1", true, "K53", false},
      {"K53", true, "K53", false},
      {"k53", true, "K53", false},
      {"ktv86", true, "KTV86", false},
      {"K99", false, "", true},  // not a model of the table: refused
      {"X9", false, "", true},
      {"ABCDEFGHIJKLMNO", false, "", true},
      {"K 53", false, "", true},
      {"K53\t", false, "", true},
  };
  // The root variable is set once. Each iteration's ScopedEnv puts the selector variable back when
  // that iteration ends.
  ScopedEnv root(platform::kSimulatorRootVariable, "/somewhere");
  for (const ChoiceCase& c : cases) {
    ScopedEnv variable(platform::kSimulatorVariable, c.variable);
    const platform::SimulatorChoice choice = platform::read_simulator_choice(model_names());
    const std::string label = c.variable.value_or("(unset)");
    EXPECT_EQ(choice.simulated, c.simulated) << label;
    EXPECT_EQ(choice.model, c.model) << label;
    EXPECT_EQ(!choice.error.empty(), c.error) << label;
    EXPECT_EQ(choice.root, c.simulated ? "/somewhere" : "") << label;
  }
}

// Collects callback events, which may arrive from another thread.
class EventLog {
 public:
  void add(const std::string& event) {
    std::lock_guard<std::mutex> hold(lock_);
    events_.push_back(event);
    changed_.notify_all();
  }
  // Waits (up to a few seconds) until n events arrived; returns them.
  std::vector<std::string> wait_for(std::size_t n) {
    std::unique_lock<std::mutex> hold(lock_);
    // The wait result is not checked. After 5 s whatever has arrived is returned, and the caller's
    // matcher fails on a short list.
    changed_.wait_for(hold, std::chrono::seconds(5), [&] { return events_.size() >= n; });
    return events_;
  }

 private:
  std::mutex lock_;
  std::condition_variable changed_;
  std::vector<std::string> events_;
};

// Takes a snapshot of a signal's handler; sigaction with a null new action only reads. same
// compares sa_handler alone, not flags or mask.
class SignalDisposition {
 public:
  explicit SignalDisposition(int signal_number) { ::sigaction(signal_number, nullptr, &saved_); }
  static bool same(int signal_number, const SignalDisposition& expected) {
    struct sigaction now {};
    ::sigaction(signal_number, nullptr, &now);
    return now.sa_handler == expected.saved_.sa_handler;
  }

 private:
  struct sigaction saved_ {};
};

// With the variable unset nothing is simulated. There are no simulated drives, no signal handlers
// taken and no error, yet a monitor is still made. The process-wide drive access is left as it
// was.
TEST(RecorderSelectionTest, RealDrivesWhenNotAsked) {
  ScopedEnv variable(platform::kSimulatorVariable, std::nullopt);
  auto before = platform::current_drive_access();
  platform::RecorderSelection selection = platform::install_recorder_selection(model_names(), [] {}, [] {});
  EXPECT_FALSE(selection.simulated);
  EXPECT_EQ(selection.drives, nullptr);
  ASSERT_NE(selection.monitor, nullptr);
  EXPECT_FALSE(selection.signals);
  EXPECT_TRUE(selection.error.empty());
  EXPECT_EQ(platform::current_drive_access(), before);
}

// The error text must name the bad value and every listed model.
TEST(RecorderSelectionTest, UnknownModelNamesTheValidOnes) {
  ScopedEnv variable(platform::kSimulatorVariable, "K99");
  const platform::SimulatorChoice choice = platform::read_simulator_choice(model_names());
  EXPECT_FALSE(choice.simulated);
  for (const char* name : {"K99", "K47", "K48", "K53", "K54", "KTV85", "KTV86"})
    EXPECT_THAT(choice.error, ::testing::HasSubstr(name));
}

// A value with spaces is refused. The selection falls back to real drives with a monitor and an
// error that names the variable.
TEST(RecorderSelectionTest, UnusableModelFallsBackToRealDrivesWithAnError) {
  ScopedEnv variable(platform::kSimulatorVariable, "no such model name");
  platform::RecorderSelection selection = platform::install_recorder_selection(model_names(), [] {}, [] {});
  EXPECT_FALSE(selection.simulated);
  EXPECT_NE(selection.monitor, nullptr);
  EXPECT_THAT(selection.error, ::testing::HasSubstr(platform::kSimulatorVariable));
}

// With a model named and a root given, the selection installs simulated drives as the process-wide
// access. It creates the root with its parents and a subfolder, and shows one removable drive E.
// SIGUSR2 pulls the recorder and SIGUSR1 brings it back, each reported through the callbacks; a
// second pull reports nothing. Leaving the block must restore both signal dispositions.
TEST(RecorderSelectionTest, SimulatedRecorderPluggedAtEAndPulledBySignals) {
  TempDir dir;
  const std::string root = dir.file("recorder/root");  // made with its parents
  ScopedEnv variable(platform::kSimulatorVariable, "K53");
  ScopedEnv root_variable(platform::kSimulatorRootVariable, root);
  platform::ScopedDriveAccess restore(nullptr);
  // The dispositions are taken before the selection installs its handlers, for comparison after it
  // is gone.
  const SignalDisposition usr1(SIGUSR1), usr2(SIGUSR2);
  EventLog log;
  {
    platform::RecorderSelection selection = platform::install_recorder_selection(
        model_names(), [&] { log.add("arrival"); }, [&] { log.add("removal"); });
    ASSERT_TRUE(selection.simulated) << selection.error;
    ASSERT_NE(selection.drives, nullptr);
    EXPECT_EQ(platform::current_drive_access(), selection.drives);
    EXPECT_EQ(selection.letter, 'E');
    EXPECT_EQ(selection.model, "K53");
    EXPECT_EQ(selection.root, root);
    EXPECT_TRUE(exists(root + "/Movra"));

    platform::DriveAccess& drives = platform::drive_access();
    EXPECT_EQ(drives.drive_type('E'), platform::DriveType::kRemovable);
    EXPECT_EQ(drives.drive_root('E'), root);
    const auto recorder = selection.drives->recorder('E');
    ASSERT_TRUE(recorder.has_value());
    EXPECT_TRUE(recorder->card_present());
    const auto info = recorder->info_page();
    // The info page holds the model name as a NUL-terminated string from byte 1, the version
    // length at byte 16 and the version from byte 17; 5 is the length of "1.0.0".
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&info[1])), "K53");
    EXPECT_EQ(info[16], 5);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&info[17]), info[16]), "1.0.0");
    const auto settings = recorder->settings();
    // A fresh recorder's settings are all 0xFF bytes.
    EXPECT_THAT(settings, ::testing::Each(0xFF));

    ASSERT_TRUE(selection.signals);
    ASSERT_TRUE(selection.monitor->start());
    // No device source is in use, so the events below come from the signals alone.
    EXPECT_EQ(selection.monitor->source(), platform::DeviceMonitor::Source::kNone);

    ::raise(SIGUSR2);
    EXPECT_THAT(log.wait_for(1), ::testing::ElementsAre("removal"));
    EXPECT_FALSE(selection.drives->recorder('E').has_value());
    // Once the recorder is pulled, E reads as a drive with no root folder and recorder('E') is
    // empty.
    EXPECT_EQ(drives.drive_type('E'), platform::DriveType::kNoRootDir);

    ::raise(SIGUSR2);  // already out: nothing happens
    ::raise(SIGUSR1);
    EXPECT_THAT(log.wait_for(2), ::testing::ElementsAre("removal", "arrival"));
    EXPECT_TRUE(selection.drives->recorder('E').has_value());
    EXPECT_EQ(drives.drive_root('E'), root);
    selection.monitor->stop();
  }
  EXPECT_TRUE(SignalDisposition::same(SIGUSR1, usr1));
  EXPECT_TRUE(SignalDisposition::same(SIGUSR2, usr2));
}

// Only one selection at a time owns the signal handlers. Resetting the first selection's monitor
// gives them up, so a third selection takes them. The second is still simulated, only without
// signals.
TEST(RecorderSelectionTest, OnlyOneSelectionHoldsTheSignals) {
  TempDir dir;
  ScopedEnv variable(platform::kSimulatorVariable, "1");
  ScopedEnv root_variable(platform::kSimulatorRootVariable, dir.path());
  platform::ScopedDriveAccess restore(nullptr);
  platform::RecorderSelection first = platform::install_recorder_selection(model_names(), [] {}, [] {});
  platform::RecorderSelection second = platform::install_recorder_selection(model_names(), [] {}, [] {});
  EXPECT_TRUE(first.signals);
  EXPECT_FALSE(second.signals);
  EXPECT_TRUE(second.simulated);
  first.monitor.reset();
  platform::RecorderSelection third = platform::install_recorder_selection(model_names(), [] {}, [] {});
  EXPECT_TRUE(third.signals);
}

// With no root given, the folder is made under XDG_RUNTIME_DIR with no group or other permission
// bits, and with its subfolder. Preparing again returns the same folder and keeps the file written
// into it.
TEST(RecorderSelectionTest, DefaultRootIsAPrivateFolderUnderTheRuntimeFolder) {
  TempDir runtime;
  ScopedEnv xdg("XDG_RUNTIME_DIR", runtime.path());
  std::string error;
  const std::string expected = runtime.file("brelvo-simulator");
  EXPECT_EQ(platform::default_simulator_root(), expected);
  EXPECT_EQ(platform::prepare_simulator_root("", error), expected) << error;
  struct stat info {};
  ASSERT_EQ(::stat(expected.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0077, 0u);
  EXPECT_TRUE(exists(expected + "/Movra"));
  // Again: the same folder, with what it holds.
  write_file(expected + "/Movra/Movra_20240101.avi", "x");
  EXPECT_EQ(platform::prepare_simulator_root("", error), expected);
  EXPECT_TRUE(exists(expected + "/Movra/Movra_20240101.avi"));
}

// A symbolic link already at the default name is not used. Prepare returns another folder whose
// name starts with the default and a '-', and nothing is created in the link's target.
TEST(RecorderSelectionTest, DefaultRootTakenByALinkIsNotFollowed) {
  TempDir runtime;
  TempDir elsewhere;
  ScopedEnv xdg("XDG_RUNTIME_DIR", runtime.path());
  const std::string planted = runtime.file("brelvo-simulator");
  ASSERT_EQ(::symlink(elsewhere.path().c_str(), planted.c_str()), 0);
  std::string error;
  const std::string root = platform::prepare_simulator_root("", error);
  ASSERT_FALSE(root.empty()) << error;
  EXPECT_NE(root, planted);
  // rfind from position 0 can match only at the start, so this checks the prefix.
  EXPECT_EQ(root.rfind(planted + "-", 0), 0u) << root;
  EXPECT_THAT(folder_names(elsewhere.path()), ::testing::IsEmpty());
}

// A root below a regular file cannot be made, so the result is empty and the error names the file.
TEST(RecorderSelectionTest, RootThatCannotBeMadeIsAnError) {
  TempDir dir;
  const std::string file = dir.file("a-file");
  write_file(file, "");
  std::string error;
  EXPECT_EQ(platform::prepare_simulator_root(file + "/root", error), "");
  EXPECT_THAT(error, ::testing::HasSubstr(file));
}

}  // namespace
