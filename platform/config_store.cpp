#include "platform/config_store.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

namespace platform {
namespace {

constexpr char kTextType[] = "text";
constexpr char kNumberType[] = "number";
// A configuration is a few lines; anything this big is not ours.
constexpr std::size_t kMaxFileSize = 1 << 20;

std::string env(const char* name) {
  const char* value = std::getenv(name);
  return value ? std::string(value) : std::string();
}

std::string trim(const std::string& text) {
  const auto first = text.find_first_not_of(" \t");
  if (first == std::string::npos) return std::string();
  const auto last = text.find_last_not_of(" \t");
  return text.substr(first, last - first + 1);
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

}  // namespace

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

bool ConfigStore::read_lines(const std::string& path, std::vector<Line>& lines) {
  // The size is looked at before anything is read, and no more than the
  // limit is ever read: a huge file costs nothing.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat info {};
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) ||
      static_cast<std::uint64_t>(info.st_size) > kMaxFileSize) {
    ::close(fd);
    return false;
  }
  std::string content;
  content.resize(kMaxFileSize + 1);
  std::size_t got = 0;
  while (got < content.size()) {
    const ssize_t n = ::read(fd, &content[got], content.size() - got);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      ::close(fd);
      return false;
    }
    if (n == 0) break;
    got += static_cast<std::size_t>(n);
  }
  ::close(fd);
  // Grown while being read: not ours either.
  if (got > kMaxFileSize) return false;
  content.resize(got);

  lines.clear();
  std::size_t start = 0;
  while (start < content.size()) {
    auto end = content.find('\n', start);
    if (end == std::string::npos) end = content.size();
    Line line;
    line.raw = content.substr(start, end - start);
    start = end + 1;

    std::string body = line.raw;
    if (!body.empty() && body.back() == '\r') body.pop_back();
    const std::string lead = trim(body);
    const auto equals = body.find('=');
    if (!lead.empty() && lead[0] != '#' && lead[0] != ';' && equals != std::string::npos) {
      line.name = trim(body.substr(0, equals));
      const std::string rest = body.substr(equals + 1);
      const auto colon = rest.find(':');
      if (colon != std::string::npos) {
        line.type = trim(rest.substr(0, colon));
        line.value = rest.substr(colon + 1);
        if (line.type == kTextType) line.value = unescape_config_text(line.value);
      }
    }
    lines.push_back(std::move(line));
  }
  return true;
}

bool ConfigStore::write_atomically(const std::string& path, const std::string& content) {
  struct stat old_file {};
  if (::stat(path.c_str(), &old_file) != 0) return false;  // gone: it is never created

  std::string temp = path + ".XXXXXX";
  const int fd = ::mkostemp(temp.data(), O_CLOEXEC);
  if (fd < 0) return false;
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
    ::unlink(temp.c_str());
    return false;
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
  if (path.empty()) return false;
  // Each missing folder on the way, from the top down.
  for (auto slash = path.find('/', 1); slash != std::string::npos; slash = path.find('/', slash + 1)) {
    const std::string folder = path.substr(0, slash);
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return false;
  }
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd >= 0) return ::close(fd) == 0;
  struct stat info {};
  return errno == EEXIST && ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

bool ConfigStore::open(ConfigAccess access, const std::string& path) {
  close();
  if (path.empty()) return false;
  char resolved[PATH_MAX];
  if (!::realpath(path.c_str(), resolved)) return false;
  const std::string target = resolved;
  struct stat info {};
  if (::stat(target.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return false;
  if (access == ConfigAccess::kSetValue) {
    if (::access(target.c_str(), W_OK) != 0) return false;
    if (::access(folder_of(target).c_str(), W_OK | X_OK) != 0) return false;
  }
  std::vector<Line> lines;
  if (!read_lines(target, lines)) return false;
  open_ = true;
  access_ = access;
  path_ = path;
  target_ = target;
  lines_ = std::move(lines);
  return true;
}

void ConfigStore::close() {
  open_ = false;
  path_.clear();
  target_.clear();
  lines_.clear();
}

const ConfigStore::Line* ConfigStore::find(const std::string& name) const {
  for (const Line& line : lines_) {
    if (!line.name.empty() && same_name(line.name, name)) return &line;
  }
  return nullptr;
}

std::optional<std::string> ConfigStore::query_text(const std::string& name) const {
  if (!open_) return std::nullopt;
  const Line* line = find(name);
  if (!line) return std::nullopt;
  if (line->type == kTextType) {
    if (utf16_length(line->value) + 1 > kConfigTextCapacity) return std::nullopt;
    return up_to_nul(line->value);
  }
  if (line->type == kNumberType) {
    const auto number = parse_number(line->value);
    if (!number) return std::nullopt;
    return std::to_string(*number);
  }
  return std::nullopt;
}

std::optional<std::uint32_t> ConfigStore::query_number(const std::string& name) const {
  if (!open_) return std::nullopt;
  const Line* line = find(name);
  if (!line) return std::nullopt;
  if (line->type == kNumberType) return parse_number(line->value);
  if (line->type == kTextType) return parse_number(up_to_nul(line->value));
  return std::nullopt;
}

bool ConfigStore::set_text(const std::string& name, const std::string& value) {
  return set_value(name, ConfigType::kText, value);
}

bool ConfigStore::set_number(const std::string& name, std::uint32_t value) {
  return set_value(name, ConfigType::kNumber, std::to_string(value));
}

bool ConfigStore::set_value(const std::string& name, ConfigType type, const std::string& value) {
  if (!open_ || access_ != ConfigAccess::kSetValue || !valid_name(name)) return false;
  // Start from the file as it is now, so nothing written since open is lost.
  std::vector<Line> lines;
  if (!read_lines(target_, lines)) return false;

  Line line;
  line.name = name;
  line.type = type == ConfigType::kText ? kTextType : kNumberType;
  line.value = value;
  const std::string stored = type == ConfigType::kText ? escape_config_text(value) : value;

  bool replaced = false;
  for (Line& old : lines) {
    if (!old.name.empty() && same_name(old.name, name)) {
      line.name = old.name;  // the name keeps the spelling it has in the file
      line.raw = line.name + "=" + line.type + ":" + stored;
      old = line;
      replaced = true;
      break;
    }
  }
  if (!replaced) {
    line.raw = line.name + "=" + line.type + ":" + stored;
    lines.push_back(line);
  }

  std::string content;
  for (const Line& each : lines) {
    content += each.raw;
    content += '\n';
  }
  if (!write_atomically(target_, content)) return false;
  lines_ = std::move(lines);
  return true;
}

}  // namespace platform
