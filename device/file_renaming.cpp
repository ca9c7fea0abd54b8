#include "device/file_renaming.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <memory>
#include <vector>

#include "platform/drive_access.h"

namespace {

#ifndef RENAME_NOREPLACE
constexpr unsigned kRenameNoReplace = 1u << 0;
#else
constexpr unsigned kRenameNoReplace = RENAME_NOREPLACE;
#endif

// End of the UTF-8 character that starts at i (a stray byte counts as one).
std::size_t next_char(const std::string& s, std::size_t i) {
  const unsigned char lead = static_cast<unsigned char>(s[i]);
  const std::size_t length = lead < 0x80          ? 1
                             : (lead >> 5) == 0x6  ? 2
                             : (lead >> 4) == 0xE  ? 3
                             : (lead >> 3) == 0x1E ? 4
                                                   : 1;
  std::size_t j = i + 1;
  while (j < s.size() && j < i + length && (static_cast<unsigned char>(s[j]) & 0xC0) == 0x80) ++j;
  return j;
}

bool is_blank(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

bool starts_with_ignoring_case(const std::string& name, const std::string& prefix) {
  if (name.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    char a = name[i], b = prefix[i];
    if (a >= 'A' && a <= 'Z') a = static_cast<char>(a - 'A' + 'a');
    if (b >= 'A' && b <= 'Z') b = static_cast<char>(b - 'A' + 'a');
    if (a != b) return false;
  }
  return true;
}

struct DirCloser {
  void operator()(DIR* dir) const { closedir(dir); }
};
using DirHandle = std::unique_ptr<DIR, DirCloser>;

// Names of the folder's entries that start with the prefix, taken whole before
// anything is renamed (renaming while reading a folder can show an entry twice).
std::vector<std::string> matching_entries(DIR* dir, const std::string& prefix) {
  std::vector<std::string> names;
  errno = 0;
  while (const dirent* entry = readdir(dir)) {
    const std::string name = entry->d_name;
    if (name != "." && name != ".." && starts_with_ignoring_case(name, prefix))
      names.push_back(name);
  }
  return names;
}

// Whether a non-folder entry of that name exists; a folder of that name is
// left to the rename to refuse.
bool file_exists_at(int dir_fd, const std::string& name) {
  struct stat st;
  return fstatat(dir_fd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && !S_ISDIR(st.st_mode);
}

int rename_no_replace_syscall(int dir_fd, const std::string& from, const std::string& to) {
#ifdef SYS_renameat2
  return static_cast<int>(
      syscall(SYS_renameat2, dir_fd, from.c_str(), dir_fd, to.c_str(), kRenameNoReplace));
#else
  errno = ENOSYS;
  return -1;
#endif
}

// Renames within the folder without ever replacing an entry of any kind.
bool rename_no_replace(int dir_fd, const std::string& from, const std::string& to) {
  if (rename_no_replace_syscall(dir_fd, from, to) == 0) return true;
  if (errno != EINVAL && errno != ENOSYS) return false;  // EEXIST among them
  // The filesystem (or kernel) has no non-replacing rename.
  return file_renaming_internal::move_file_by_link(dir_fd, from, to);
}

}  // namespace

namespace file_renaming_internal {

// A hard link cannot replace anything, so files move by link and unlink;
// folders cannot be moved this way and stay.
bool move_file_by_link(int dir_fd, const std::string& from, const std::string& to) {
  struct stat before;
  if (fstatat(dir_fd, from.c_str(), &before, AT_SYMLINK_NOFOLLOW) != 0 || S_ISDIR(before.st_mode))
    return false;
  if (linkat(dir_fd, from.c_str(), dir_fd, to.c_str(), 0) != 0) return false;
  if (unlinkat(dir_fd, from.c_str(), 0) == 0) return true;
  // Keep the file under its old name only, if the new one is still ours.
  struct stat after;
  if (fstatat(dir_fd, to.c_str(), &after, AT_SYMLINK_NOFOLLOW) == 0 &&
      after.st_dev == before.st_dev && after.st_ino == before.st_ino)
    unlinkat(dir_fd, to.c_str(), 0);
  return false;
}

}  // namespace file_renaming_internal

std::string file_year_field(const std::string& name) {
  std::size_t start = 0;
  for (int i = 0; i < 6 && start < name.size(); ++i) start = next_char(name, start);
  std::size_t end = start;
  for (int i = 0; i < 4 && end < name.size(); ++i) end = next_char(name, end);
  return name.substr(start, end - start);
}

long file_year(const std::string& name) {
  const std::string field = file_year_field(name);
  std::size_t i = 0;
  while (i < field.size() && is_blank(field[i])) ++i;
  bool negative = false;
  if (i < field.size() && (field[i] == '+' || field[i] == '-')) negative = field[i++] == '-';
  long value = 0;
  for (; i < field.size() && field[i] >= '0' && field[i] <= '9'; ++i)
    value = value * 10 + (field[i] - '0');
  return negative ? -value : value;
}

void rename_misdated_files(char drive_letter, const std::string& folder_name,
                           const std::function<void()>& show_box) {
  const std::string root = platform::drive_access().drive_root(drive_letter);
  if (root.empty() || folder_name.empty()) return;  // never the filesystem's own root
  const std::string folder = root + "/" + folder_name;

  // The folder itself must not be a link out of the recorder: opened without
  // following one, and everything after works relative to it.
  const int folder_fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (folder_fd < 0) return;
  DirHandle dir(fdopendir(folder_fd));
  if (!dir) {
    close(folder_fd);
    return;
  }
  const int dir_fd = dirfd(dir.get());
  const auto box = [&show_box] {
    if (show_box) show_box();
  };

  for (const std::string& name : matching_entries(dir.get(), folder_name + "_")) {
    if (file_year(name) <= kLastPlausibleFileYear) continue;
    std::string candidate = name;
    bool tried = false;
    for (int underscores = 1; underscores <= kMaxRenameUnderscores; ++underscores) {
      candidate = "_" + candidate;
      if (file_exists_at(dir_fd, candidate)) continue;
      if (!rename_no_replace(dir_fd, name, candidate)) box();
      tried = true;
      break;
    }
    if (!tried) box();
  }
}
