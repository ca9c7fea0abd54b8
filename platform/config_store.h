// The program's stored configuration: a small text file that stands for the
// machine-wide key the installer creates. ConfigStore opens it, reads and
// writes values in it, and never creates it: with no file every value keeps
// its default and nothing is written. Only create_config_file makes it, which
// the Option page's save calls when no installer did.
//
// Where the file lies: $BRELVO_CONFIG_FILE when set (tests, or a shared
// file), else $XDG_CONFIG_HOME/brelvo/widget.conf, else
// $HOME/.config/brelvo/widget.conf.
//
// Format: one value a line, "Name=value" or, as the Option page writes it,
// "Name=type:value" with type "text" or "number"; a UTF-8 byte-order mark
// before the first line is skipped (and kept when the file is rewritten):
//
//   CurrentLanguage=de_DE            CurrentLanguage=text:de_DE
//   CurrentSettingsMode=1            CurrentSettingsMode=number:1
//
// A plain value is the rest of the line with the blanks around it taken off,
// byte for byte. A typed text keeps every byte as written, except the escapes
// \\, \n, \r and \0 (backslash, line feed, carriage return, NUL); a typed
// number is an unsigned decimal of 32 bits with nothing around it. A value is
// typed when what comes before its first ':' is a word of letters; a word
// other than "text" or "number" is a type the program does not know. Names
// compare without regard to ASCII case. Blank lines, lines starting with '#'
// or ';', lines of other types and lines that do not parse are kept as they
// stand when the file is rewritten; a name's first line wins.
//
// Types are not checked on reading, as the program never checked them:
// - a text read of a number value yields its decimal digits ("1");
// - a number read of a text or plain value yields the text up to its first
//   NUL when that is an unsigned 32-bit decimal ("1" reads as 1); any other
//   text does not read, so the caller keeps its default.
// A value of an unknown type, or a typed number that does not parse, does not
// read.
//
// Reading the file (ConfigAccess::kQuery) reports on stderr, once for each, the
// lines that are neither blank, comments nor values, and the line of
// CurrentLanguage or CurrentSettingsMode when its value cannot be used (a
// language other than kConfigLanguageCodes, a mode other than 0 or 1), with
// the file, the line number and the default used instead; the first ten such
// lines, then how many more there are. A file over the size limit (1 MiB) is
// not read, which is said once.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace platform {

// The values the program uses, and what it uses when one is missing or cannot
// be used.
inline constexpr char kConfigCurrentLanguage[] = "CurrentLanguage";
inline constexpr char kConfigCurrentSettingsMode[] = "CurrentSettingsMode";
inline constexpr char kConfigDefaultLanguage[] = "en_US";
inline constexpr std::uint32_t kConfigDefaultSettingsMode = 0;
// The settings modes there are: 0 and 1.
inline constexpr std::uint32_t kConfigLastSettingsMode = 1;
// The languages there are, as the Option page offers and stores them.
inline constexpr std::array<const char*, 7> kConfigLanguageCodes = {"zh_CN", "zh_TW", "en_US", "fr_FR",
                                                                    "de_DE", "it_IT", "ms_MY"};

// Whether code is one of kConfigLanguageCodes, compared exactly.
bool is_config_language(const std::string& code);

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

// A line the program cannot use, as reported on reading.
struct ConfigWarning {
  std::size_t line;     // counted from 1
  std::string message;  // what is wrong and what is used instead
};

// The file's content, parsed: what ConfigStore reads and rewrites, held and
// changed in memory only.
class ConfigText {
 public:
  ConfigText() = default;
  explicit ConfigText(const std::string& content);

  // As ConfigStore's queries below.
  std::optional<std::string> query_text(const std::string& name) const;
  std::optional<std::uint32_t> query_number(const std::string& name) const;
  // Stores a typed value in place of that name's first line, or in a new last
  // line. False, and nothing changed, for a name that would change how its
  // line parses.
  bool set(const std::string& name, ConfigType type, const std::string& value);

  // The lines again, each ended by a line feed.
  std::string content() const;
  std::size_t line_count() const { return lines_.size(); }
  // The lines described at the top of this file, in line order.
  std::vector<ConfigWarning> warnings() const;

 private:
  struct Line {
    std::string raw;    // the line as it stands in the file
    std::string name;   // empty when the line holds no value
    std::string type;   // "text", "number", another word, or empty for a plain value
    std::string value;  // decoded (typed texts unescaped, plain values trimmed)
    bool marked = false;  // raw begins with the file's byte-order mark (first line only)
  };

  const Line* find(const std::string& name) const;
  static std::optional<std::string> text_of(const Line& line);
  static std::optional<std::uint32_t> number_of(const Line& line);

  std::vector<Line> lines_;
};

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
  // opened for that access (missing, unreadable, over the size limit, or not
  // writable). Opening for kQuery reports the file's unusable lines, or its
  // size over the limit, on stderr.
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
  bool set_value(const std::string& name, ConfigType type, const std::string& value);
  // too_big, when given, tells whether a failure was the file's size.
  static bool read_content(const std::string& path, std::string& content, bool* too_big = nullptr);
  static bool write_atomically(const std::string& path, const std::string& content);

  bool open_ = false;
  ConfigAccess access_ = ConfigAccess::kQuery;
  std::string path_;    // as given
  std::string target_;  // where writes go: the path with links resolved
  ConfigText text_;     // the file as last read or written
};

// The warnings of a file as they are printed: "path:line: message".
std::string format_config_warning(const std::string& path, const ConfigWarning& warning);

// Creates the configuration file, empty and private to its owner, and the
// folders it lies in that are missing (0700, as the XDG rules ask of folders
// a program makes), so that values can be stored before any installer made
// it. An existing file is left as it is. False when there is no path or the
// file cannot be made.
bool create_config_file(const std::string& path = config_path());

// The system's error number (errno) of the last failure of ConfigStore's
// open or set_text / set_number, or of create_config_file, on this thread;
// for instance EISDIR when the path is a folder, EACCES when it may not be
// written.
int last_config_error();

// Escaping of text values in the file (exposed for tests).
std::string escape_config_text(const std::string& text);
std::string unescape_config_text(const std::string& text);

}  // namespace platform
