// Renaming of recordings whose names carry a year the recorder cannot have
// meant (after 2025), done before the recorder's clock is set so the files
// stay apart from the ones recorded afterwards.
#pragma once

#include <functional>
#include <string>

// Years up to this one are taken as they are.
constexpr long kLastPlausibleFileYear = 2025;
// A file gets at most this many leading underscores.
constexpr int kMaxRenameUnderscores = 9;

// Characters 6 to 9 of a name (counted from 0), the year after "Movra_";
// fewer when the name is shorter. Counted in characters, not UTF-8 bytes.
std::string file_year_field(const std::string& name);

// The year of a name, read from its year field as wcstol reads a number:
// leading blanks, an optional sign, then digits up to the first other
// character; 0 when there are none.
long file_year(const std::string& name);

// In the folder `folder_name` of the drive's root, gives every entry (file or
// folder) whose name starts with folder_name + "_" and whose year lies after
// 2025 the first free name among one to nine added leading underscores. An
// existing entry is never replaced. Each entry that cannot get a new name
// calls show_box once. A drive without a root or without the folder does
// nothing.
void rename_misdated_files(char drive_letter, const std::string& folder_name,
                           const std::function<void()>& show_box);

namespace file_renaming_internal {
// The move used where the filesystem has no non-replacing rename: a file of
// the folder open as dir_fd gets the name `to` by a hard link, then loses its
// old one. Refuses folders and taken names. Exposed for tests.
bool move_file_by_link(int dir_fd, const std::string& from, const std::string& to);
}  // namespace file_renaming_internal
