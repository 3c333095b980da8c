// The file system as the program sees it: Windows-style relative paths ("scenery\\x\\y.txt")
// resolved against the working folder, each component matched without regard to case, since
// content made on Windows has names in mixed case. Lookups answer from a listing of each folder,
// read the first time the folder is looked into and kept until the file system reports a change
// in it, whoever made it. Safe from any thread.
#pragma once

#include <cstddef>
#include <cstdio>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace platform::os {

// The native form of a program path: '\' becomes '/', and each component that exists under
// another case takes the name the file system has (its exact name first, when several differ
// only in case). Components that do not exist stay as given.
std::string native_path(std::string_view path);

// Opens a program path with the modes of fopen.
std::FILE* open_file(std::string_view path, const char* mode);
// The first `limit` bytes of a file (all of a shorter one); false when it cannot be opened.
bool read_file(std::string_view path, std::string& out, std::size_t limit);

bool path_exists(std::string_view path);
bool is_directory(std::string_view path);
// A plain file (through links): never a folder, a pipe or a device, which could block or mislead
// a reader or writer.
bool is_regular_file(std::string_view path);

enum class entry_kind { files, directories, any };
// The first of the program paths that names an entry of the kind: its position and its native
// form. False when none does.
bool find_existing(std::span<const std::string> paths, entry_kind kind, std::size_t& index,
                   std::string& native);

// Whether a name matches a pattern of '*' and '?', without regard to case.
bool wildcard_match(std::string_view pattern, std::string_view name);

// The names (without folder) of the entries in the pattern's folder whose names match its last
// component, sorted. "music\\*.mp3" lists the mp3 files of the music folder.
std::vector<std::string> find_entries(std::string_view pattern, entry_kind kind = entry_kind::any);

}  // namespace platform::os
