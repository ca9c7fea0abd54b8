#include "platform/config_store.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <string_view>

namespace platform {
namespace {

constexpr char kTextType[] = "text";
constexpr char kNumberType[] = "number";
// A configuration is a few lines; anything this big is not ours.
constexpr std::size_t kMaxFileSize = 1 << 20;
// Enough to show what is wrong with a file that is not ours, short of
// flooding the terminal with it.
constexpr std::size_t kMaxWarningsShown = 10;
// Editors on Windows may start a UTF-8 file with this.
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

std::string env(const char* name) {
  const char* value = std::getenv(name);
  return value ? std::string(value) : std::string();
}

std::string_view trim_view(std::string_view text) {
  const auto first = text.find_first_not_of(" \t");
  if (first == std::string_view::npos) return std::string_view();
  const auto last = text.find_last_not_of(" \t");
  return text.substr(first, last - first + 1);
}

std::string trim(const std::string& text) { return std::string(trim_view(text)); }

// A line without the carriage return a Windows editor leaves, nor the
// byte-order mark it may put before the first.
std::string_view body_of(const std::string& raw, bool marked) {
  std::string_view body = raw;
  if (marked) body.remove_prefix(kByteOrderMark.size());
  if (!body.empty() && body.back() == '\r') body.remove_suffix(1);
  return body;
}

bool same_name(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    unsigned char x = static_cast<unsigned char>(a[i]);
    unsigned char y = static_cast<unsigned char>(b[i]);
    if (x >= 'A' && x <= 'Z') x = static_cast<unsigned char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = static_cast<unsigned char>(y - 'A' + 'a');
    if (x != y) return false;
  }
  return true;
}

// A name must not carry what would change how its line parses.
bool valid_name(const std::string& name) {
  if (name.empty() || name != trim(name)) return false;
  if (name[0] == '#' || name[0] == ';') return false;
  // Written as the first line, it would be read as the byte-order mark.
  if (std::string_view(name).substr(0, kByteOrderMark.size()) == kByteOrderMark) return false;
  for (char c : name) {
    if (c == '=' || c == '\n' || c == '\r' || c == '\0') return false;
  }
  return true;
}

std::optional<std::uint32_t> parse_number(const std::string& text) {
  if (text.empty() || text.size() > 10) return std::nullopt;
  std::uint64_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + static_cast<std::uint64_t>(c - '0');
  }
  if (value > UINT32_MAX) return std::nullopt;
  return static_cast<std::uint32_t>(value);
}

// Length in UTF-16 units, which is how the original buffer counted: every
// UTF-8 lead byte is one unit, and a four-byte sequence is two.
std::size_t utf16_length(const std::string& text) {
  std::size_t units = 0;
  for (char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if ((byte & 0xC0) != 0x80) ++units;
    if (byte >= 0xF0) ++units;
  }
  return units;
}

// The system's reason for the last failure, kept until the next one.
thread_local int last_error = 0;

// Fails with the system's reason: `error`, or errno when that is 0.
bool failed(int error = 0) {
  last_error = error != 0 ? error : (errno != 0 ? errno : EIO);
  return false;
}

// Why a path that is there is no file to keep values in.
int not_a_file(const struct stat& info) { return S_ISDIR(info.st_mode) ? EISDIR : EINVAL; }

std::string up_to_nul(const std::string& text) { return text.substr(0, text.find('\0')); }

std::string folder_of(const std::string& path) {
  const auto slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

bool write_all(int fd, const std::string& content) {
  std::size_t done = 0;
  while (done < content.size()) {
    const ssize_t n = ::write(fd, content.data() + done, content.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    done += static_cast<std::size_t>(n);
  }
  return true;
}

// A type before the value's first ':' is a word of letters.
bool is_type_word(std::string_view word) {
  if (word.empty()) return false;
  for (char c : word) {
    if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'))) return false;
  }
  return true;
}

// A line without '=' that starts with the name of a value.
bool names_value(std::string_view lead, const char* name) {
  const std::size_t size = std::strlen(name);
  if (lead.size() < size || !same_name(std::string(lead.substr(0, size)), name)) return false;
  if (lead.size() == size) return true;
  const char next = lead[size];
  return !((next >= 'a' && next <= 'z') || (next >= 'A' && next <= 'Z') || (next >= '0' && next <= '9') ||
           next == '_');
}

// The length of the UTF-8 character `text` starts with, its code point in
// `code`; 0 when the first byte starts none. Overlong forms, surrogates and
// code points past U+10FFFF are no characters.
std::size_t utf8_character(std::string_view text, char32_t& code) {
  const auto lead = static_cast<unsigned char>(text[0]);
  std::size_t size = 0;
  unsigned char low = 0x80, high = 0xBF;  // what the second byte may be
  if (lead < 0x80) {
    code = lead;
    return 1;
  } else if (lead >= 0xC2 && lead <= 0xDF) {
    size = 2;
    code = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    size = 3;
    code = lead & 0x0F;
    if (lead == 0xE0) low = 0xA0;   // overlong below
    if (lead == 0xED) high = 0x9F;  // surrogates above
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    size = 4;
    code = lead & 0x07;
    if (lead == 0xF0) low = 0x90;   // overlong below
    if (lead == 0xF4) high = 0x8F;  // past U+10FFFF above
  } else {
    return 0;
  }
  if (text.size() < size) return 0;
  for (std::size_t i = 1; i < size; ++i) {
    const auto next = static_cast<unsigned char>(text[i]);
    if (next < low || next > high) return 0;
    low = 0x80;
    high = 0xBF;
    code = (code << 6) | (next & 0x3F);
  }
  return size;
}

std::string hex_escaped(std::string_view bytes) {
  std::string out;
  for (const char c : bytes) {
    char hex[5];
    std::snprintf(hex, sizeof hex, "\\x%02x", static_cast<unsigned char>(c));
    out += hex;
  }
  return out;
}

// A line as quoted in a warning: escaped, control characters too (a terminal
// would obey an escape sequence, a backspace or a CSI), and bytes that are
// no UTF-8 (a terminal may take them for controls), each on its own. Cut at
// 80 bytes shown, never inside a character or an escape, so that no line,
// however malformed, floods the terminal.
std::string shortened(std::string_view line) {
  constexpr std::size_t kMaxQuoted = 80;
  std::string text;
  std::size_t at = 0;
  while (at < line.size()) {
    char32_t code = 0;
    std::size_t size = utf8_character(line.substr(at), code);
    std::string piece;
    if (size == 0) {
      size = 1;
      piece = hex_escaped(line.substr(at, 1));
    } else if (size == 1) {
      piece = escape_config_text(std::string(1, line[at]));
      if (piece.size() == 1 && (code < 0x20 || code == 0x7F)) piece = hex_escaped(piece);
    } else if (code < 0xA0) {
      piece = hex_escaped(line.substr(at, size));  // a C1 control, shown whole
    } else {
      piece = std::string(line.substr(at, size));
    }
    if (text.size() + piece.size() > kMaxQuoted) return text + "...";
    text += piece;
    at += size;
  }
  return text;
}

// The values the program reads, with what it uses when one cannot be used.
struct KnownValue {
  const char* name;
  ConfigType type;
  std::uint32_t last;    // highest number taken
  const char* fallback;  // as the warning names it
};
const KnownValue kKnownValues[] = {
    // Only the languages there are: any other code names no catalog.
    {kConfigCurrentLanguage, ConfigType::kText, 0, "en_US (the default)"},
    {kConfigCurrentSettingsMode, ConfigType::kNumber, kConfigLastSettingsMode, "0 (the default, Express Mode)"},
};

}  // namespace

bool is_config_language(const std::string& code) {
  for (const char* known : kConfigLanguageCodes)
    if (code == known) return true;
  return false;
}

std::string config_path() {
  const std::string explicit_file = env(kConfigFileVariable);
  if (!explicit_file.empty()) return explicit_file;
  // Only an absolute XDG_CONFIG_HOME counts; a relative one is to be ignored.
  const std::string xdg = env("XDG_CONFIG_HOME");
  if (!xdg.empty() && xdg[0] == '/') return xdg + "/brelvo/widget.conf";
  std::string home = env("HOME");
  if (home.empty()) {
    if (const passwd* entry = ::getpwuid(::geteuid())) {
      if (entry->pw_dir) home = entry->pw_dir;
    }
  }
  if (home.empty()) return std::string();
  return home + "/.config/brelvo/widget.conf";
}

std::string escape_config_text(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    switch (c) {
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\0': out += "\\0"; break;
      default: out += c;
    }
  }
  return out;
}

std::string unescape_config_text(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\\' || i + 1 == text.size()) {
      out += text[i];
      continue;
    }
    const char next = text[i + 1];
    switch (next) {
      case '\\': out += '\\'; break;
      case 'n': out += '\n'; break;
      case 'r': out += '\r'; break;
      case '0': out += '\0'; break;
      default:  // not an escape of ours: keep both characters
        out += '\\';
        out += next;
    }
    ++i;
  }
  return out;
}

bool ConfigStore::read_content(const std::string& path, std::string& content, bool* too_big) {
  if (too_big) *too_big = false;
  // The size is looked at before anything is read, and no more than the
  // limit is ever read: a huge file costs nothing.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return failed();
  struct stat info {};
  if (::fstat(fd, &info) != 0) {
    const int error = errno;
    ::close(fd);
    return failed(error);
  }
  if (!S_ISREG(info.st_mode)) {
    ::close(fd);
    return failed(not_a_file(info));
  }
  if (static_cast<std::uint64_t>(info.st_size) > kMaxFileSize) {
    ::close(fd);
    if (too_big) *too_big = true;
    return failed(EFBIG);
  }
  content.resize(kMaxFileSize + 1);
  std::size_t got = 0;
  while (got < content.size()) {
    const ssize_t n = ::read(fd, &content[got], content.size() - got);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      const int error = errno;
      ::close(fd);
      return failed(error);
    }
    if (n == 0) break;
    got += static_cast<std::size_t>(n);
  }
  ::close(fd);
  // Grown while being read: not ours either.
  if (got > kMaxFileSize) {
    if (too_big) *too_big = true;
    return failed(EFBIG);
  }
  content.resize(got);
  return true;
}

ConfigText::ConfigText(const std::string& content) {
  lines_.reserve(static_cast<std::size_t>(std::count(content.begin(), content.end(), '\n')) + 1);
  std::size_t start = 0;
  while (start < content.size()) {
    auto end = content.find('\n', start);
    if (end == std::string::npos) end = content.size();
    Line line;
    line.raw.assign(content, start, end - start);
    line.marked = start == 0 && std::string_view(line.raw).substr(0, kByteOrderMark.size()) == kByteOrderMark;
    start = end + 1;

    const std::string_view body = body_of(line.raw, line.marked);
    const std::string_view lead = trim_view(body);
    const auto equals = body.find('=');
    if (!lead.empty() && lead[0] != '#' && lead[0] != ';' && equals != std::string_view::npos) {
      line.name = std::string(trim_view(body.substr(0, equals)));
      const std::string_view rest = body.substr(equals + 1);
      const auto colon = rest.find(':');
      const std::string_view word = colon == std::string_view::npos ? std::string_view() : trim_view(rest.substr(0, colon));
      if (is_type_word(word)) {
        line.type = std::string(word);
        line.value = std::string(rest.substr(colon + 1));
        if (line.type == kTextType) line.value = unescape_config_text(line.value);
      } else {
        line.value = std::string(trim_view(rest));  // plain, as a user writes it
      }
    }
    lines_.push_back(std::move(line));
  }
}

std::string ConfigText::content() const {
  std::string content;
  for (const Line& each : lines_) {
    content += each.raw;
    content += '\n';
  }
  return content;
}

const ConfigText::Line* ConfigText::find(const std::string& name) const {
  for (const Line& line : lines_) {
    if (!line.name.empty() && same_name(line.name, name)) return &line;
  }
  return nullptr;
}

std::optional<std::string> ConfigText::text_of(const Line& line) {
  if (line.type == kTextType || line.type.empty()) {
    if (utf16_length(line.value) + 1 > kConfigTextCapacity) return std::nullopt;
    return up_to_nul(line.value);
  }
  if (line.type == kNumberType) {
    const auto number = parse_number(line.value);
    if (!number) return std::nullopt;
    return std::to_string(*number);
  }
  return std::nullopt;
}

std::optional<std::uint32_t> ConfigText::number_of(const Line& line) {
  if (line.type == kNumberType) return parse_number(line.value);
  if (line.type == kTextType || line.type.empty()) return parse_number(up_to_nul(line.value));
  return std::nullopt;
}

std::optional<std::string> ConfigText::query_text(const std::string& name) const {
  const Line* line = find(name);
  return line ? text_of(*line) : std::nullopt;
}

std::optional<std::uint32_t> ConfigText::query_number(const std::string& name) const {
  const Line* line = find(name);
  return line ? number_of(*line) : std::nullopt;
}

bool ConfigText::set(const std::string& name, ConfigType type, const std::string& value) {
  if (!valid_name(name)) return false;
  Line line;
  line.name = name;
  line.type = type == ConfigType::kText ? kTextType : kNumberType;
  line.value = value;
  const std::string stored = type == ConfigType::kText ? escape_config_text(value) : value;
  for (Line& old : lines_) {
    if (!old.name.empty() && same_name(old.name, name)) {
      line.name = old.name;  // the name keeps the spelling it has in the file
      line.marked = old.marked;
      line.raw = std::string(line.marked ? kByteOrderMark : "") + line.name + "=" + line.type + ":" + stored;
      old = std::move(line);
      return true;
    }
  }
  line.raw = line.name + "=" + line.type + ":" + stored;
  lines_.push_back(std::move(line));
  return true;
}

std::vector<ConfigWarning> ConfigText::warnings() const {
  std::vector<ConfigWarning> warnings;
  bool seen[std::size(kKnownValues)] = {};
  for (std::size_t i = 0; i < lines_.size(); ++i) {
    const Line& line = lines_[i];
    const std::string_view body = body_of(line.raw, line.marked);
    const std::string_view lead = trim_view(body);
    if (lead.empty() || lead[0] == '#' || lead[0] == ';') continue;
    const auto quoted = [&body] { return "\"" + shortened(body) + "\""; };
    if (line.name.empty()) {
      // Not a value line; say so, and which value it was meant for if any.
      std::string message = "cannot read " + quoted();
      const KnownValue* meant = nullptr;
      for (const KnownValue& known : kKnownValues)
        if (names_value(lead, known.name)) meant = &known;
      if (meant) message += "; " + std::string(meant->name) + " is " + meant->fallback;
      else message += "; the line is ignored";
      warnings.push_back({i + 1, message});
      continue;
    }
    for (std::size_t k = 0; k < std::size(kKnownValues); ++k) {
      const KnownValue& known = kKnownValues[k];
      if (seen[k] || !same_name(line.name, known.name)) continue;
      seen[k] = true;  // a name's first line is the one used
      // Empty: the default, as if missing.
      if (line.value.empty() && (line.type.empty() || line.type == kTextType)) break;
      bool usable = false;
      if (known.type == ConfigType::kText) {
        const auto text = text_of(line);
        usable = text && is_config_language(*text);
      } else {
        const auto number = number_of(line);
        usable = number && *number <= known.last;
      }
      if (!usable) {
        warnings.push_back({i + 1, "cannot read " + std::string(known.name) + " from " + quoted() + "; it is " +
                                       known.fallback});
      }
      break;
    }
  }
  return warnings;
}

std::string format_config_warning(const std::string& path, const ConfigWarning& warning) {
  return path + ":" + std::to_string(warning.line) + ": " + warning.message;
}

bool ConfigStore::write_atomically(const std::string& path, const std::string& content) {
  struct stat old_file {};
  if (::stat(path.c_str(), &old_file) != 0) return failed();  // gone: it is never created

  std::string temp = path + ".XXXXXX";
  const int fd = ::mkostemp(temp.data(), O_CLOEXEC);
  if (fd < 0) return failed();
  errno = 0;
  bool ok = write_all(fd, content);
  // Keep the file's permissions; its owner too where we may.
  ok = ok && ::fchmod(fd, old_file.st_mode & 07777) == 0;
  if (ok && (old_file.st_uid != ::geteuid() || old_file.st_gid != ::getegid())) {
    (void)!::fchown(fd, old_file.st_uid, old_file.st_gid);
  }
  ok = ok && ::fsync(fd) == 0;
  ok = ::close(fd) == 0 && ok;
  ok = ok && ::rename(temp.c_str(), path.c_str()) == 0;
  if (!ok) {
    const int error = errno;
    ::unlink(temp.c_str());
    return failed(error);
  }
  // Make the rename itself durable.
  const int dir = ::open(folder_of(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir >= 0) {
    ::fsync(dir);
    ::close(dir);
  }
  return true;
}

bool create_config_file(const std::string& path) {
  if (path.empty()) return failed(ENOENT);
  // Each missing folder on the way, from the top down.
  for (auto slash = path.find('/', 1); slash != std::string::npos; slash = path.find('/', slash + 1)) {
    const std::string folder = path.substr(0, slash);
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return failed();
  }
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd >= 0) return ::close(fd) == 0 || failed();
  if (errno != EEXIST) return failed();
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) return failed();
  return S_ISREG(info.st_mode) || failed(not_a_file(info));
}

int last_config_error() { return last_error; }

bool ConfigStore::open(ConfigAccess access, const std::string& path) {
  close();
  if (path.empty()) return failed(ENOENT);
  char resolved[PATH_MAX];
  if (!::realpath(path.c_str(), resolved)) return failed();
  const std::string target = resolved;
  struct stat info {};
  if (::stat(target.c_str(), &info) != 0) return failed();
  if (!S_ISREG(info.st_mode)) return failed(not_a_file(info));
  if (access == ConfigAccess::kSetValue) {
    if (::access(target.c_str(), W_OK) != 0) return failed();
    if (::access(folder_of(target).c_str(), W_OK | X_OK) != 0) return failed();
  }
  std::string content;
  bool too_big = false;
  if (!read_content(target, content, &too_big)) {
    if (too_big && access == ConfigAccess::kQuery) {
      std::fprintf(stderr, "warning: %s: cannot read the file, it is larger than %zu bytes; every value is its default\n",
                   path.c_str(), kMaxFileSize);
    }
    return false;
  }
  open_ = true;
  access_ = access;
  path_ = path;
  target_ = target;
  text_ = ConfigText(content);
  // Said when the file is read for its values, not again when it is opened
  // to be written.
  if (access == ConfigAccess::kQuery) {
    const std::vector<ConfigWarning> warnings = text_.warnings();
    for (std::size_t i = 0; i < warnings.size() && i < kMaxWarningsShown; ++i)
      std::fprintf(stderr, "warning: %s\n", format_config_warning(path, warnings[i]).c_str());
    if (warnings.size() > kMaxWarningsShown) {
      const std::size_t more = warnings.size() - kMaxWarningsShown;
      std::fprintf(stderr, "warning: %s: %zu more %s not read\n", path.c_str(), more,
                   more == 1 ? "line was" : "lines were");
    }
  }
  return true;
}

void ConfigStore::close() {
  open_ = false;
  path_.clear();
  target_.clear();
  text_ = ConfigText();
}

std::optional<std::string> ConfigStore::query_text(const std::string& name) const {
  if (!open_) return std::nullopt;
  return text_.query_text(name);
}

std::optional<std::uint32_t> ConfigStore::query_number(const std::string& name) const {
  if (!open_) return std::nullopt;
  return text_.query_number(name);
}

bool ConfigStore::set_text(const std::string& name, const std::string& value) {
  return set_value(name, ConfigType::kText, value);
}

bool ConfigStore::set_number(const std::string& name, std::uint32_t value) {
  return set_value(name, ConfigType::kNumber, std::to_string(value));
}

bool ConfigStore::set_value(const std::string& name, ConfigType type, const std::string& value) {
  if (!open_ || access_ != ConfigAccess::kSetValue) return failed(EBADF);
  // Start from the file as it is now, so nothing written since open is lost.
  std::string content;
  if (!read_content(target_, content)) return false;
  ConfigText text(content);
  if (!text.set(name, type, value)) return failed(EINVAL);
  if (!write_atomically(target_, text.content())) return false;
  text_ = std::move(text);
  return true;
}

}  // namespace platform
