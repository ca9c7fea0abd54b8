// The program's stored configuration: a small text file that stands for the
// machine-wide key the installer creates. The program opens it, reads and
// writes values in it, and never creates it: with no file every value keeps
// its default and nothing is written.
//
// Where the file lies: $BRELVO_CONFIG_FILE when set (tests, or a shared
// file), else $XDG_CONFIG_HOME/brelvo/widget.conf, else
// $HOME/.config/brelvo/widget.conf.
//
// Format: one value a line, "Name=type:value", type "text" or "number":
//
//   CurrentLanguage=text:de_DE
//   CurrentSettingsMode=number:1
//
// A text keeps every byte as written, except the escapes \\, \n, \r and \0
// (backslash, line feed, carriage return, NUL). A number is an unsigned
// decimal of 32 bits. Names compare without regard to ASCII case. Blank lines,
// lines starting with '#' or ';', lines of other types and lines that do not
// parse are kept as they stand when the file is rewritten; a name's first line
// wins.
//
// Types are not checked on reading, as the program never checked them:
// - a text read of a number value yields its decimal digits ("1");
// - a number read of a text value yields the text up to its first NUL when
//   that is an unsigned 32-bit decimal ("1" reads as 1); any other text does
//   not read, so the caller keeps its default.
// A value of an unknown type, or a number that does not parse, does not read.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace platform {

// The values the program uses.
inline constexpr char kConfigCurrentLanguage[] = "CurrentLanguage";
inline constexpr char kConfigCurrentSettingsMode[] = "CurrentSettingsMode";

// Room for a text value read back, in characters (UTF-16 units as the original
// buffer counted them), its terminating NUL included: a longer text does not
// fit and does not read.
inline constexpr std::size_t kConfigTextCapacity = 256;

// Environment variable naming the file, ahead of the default location.
inline constexpr char kConfigFileVariable[] = "BRELVO_CONFIG_FILE";

// The file's location as described above; empty when no location can be made
// (no variable set and no home folder).
std::string config_path();

enum class ConfigType { kText, kNumber };

enum class ConfigAccess {
  kQuery,     // reading: the file must exist and be readable
  kSetValue,  // writing: the file must exist and it and its folder be writable
};

// One open configuration, shaped after the key it stands for: open, query or
// set values, close. Not thread-safe; the program uses it on one thread.
class ConfigStore {
 public:
  ConfigStore() = default;

  // Opens an existing file; never creates one. False when it cannot be
  // opened for that access (missing, unreadable, or not writable).
  bool open(ConfigAccess access, const std::string& path = config_path());
  bool is_open() const { return open_; }
  void close();

  // Text of a value up to its first NUL, as the type rules above say.
  // Nothing when the store is closed, the value is missing, does not read or
  // is longer than kConfigTextCapacity - 1 characters.
  std::optional<std::string> query_text(const std::string& name) const;
  // 32-bit number of a value, as the type rules above say.
  std::optional<std::uint32_t> query_number(const std::string& name) const;

  // Stores a value with its type, replacing the value of that name whatever
  // its type, and rewrites the file at once: the new content goes to a
  // temporary file in the same folder, which then replaces the old one, so
  // the file is always whole. Every other line is kept. False when the store
  // is not open for kSetValue, the file has gone or the write fails; the file
  // is then as it was.
  bool set_text(const std::string& name, const std::string& value);
  bool set_number(const std::string& name, std::uint32_t value);

  const std::string& path() const { return path_; }

 private:
  struct Line {
    std::string raw;   // the line as it stands in the file
    std::string name;  // empty when the line holds no value
    std::string type;  // "text", "number" or another word
    std::string value; // decoded (texts unescaped)
  };

  bool set_value(const std::string& name, ConfigType type, const std::string& value);
  const Line* find(const std::string& name) const;
  static bool read_lines(const std::string& path, std::vector<Line>& lines);
  static bool write_atomically(const std::string& path, const std::string& content);

  bool open_ = false;
  ConfigAccess access_ = ConfigAccess::kQuery;
  std::string path_;         // as given
  std::string target_;       // where writes go: the path with links resolved
  std::vector<Line> lines_;  // the file as last read or written
};

// Creates the configuration file, empty and private to its owner, and the
// folders it lies in that are missing (0700, as the XDG rules ask of folders
// a program makes), so that values can be stored before any installer made
// it. An existing file is left as it is. False when there is no path or the
// file cannot be made.
bool create_config_file(const std::string& path = config_path());

// Escaping of text values in the file (exposed for tests).
std::string escape_config_text(const std::string& text);
std::string unescape_config_text(const std::string& text);

}  // namespace platform
