// The file system as the program sees it: Windows-style relative paths ("scenery\\x\\y.txt")
// resolved against the working folder, each component matched without regard to case, since
// content made on Windows has names in mixed case.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

namespace platform::os {

// The native form of a program path: '\' becomes '/', and each component that exists under
// another case takes the name the file system has. Components that do not exist stay as given.
std::string native_path(std::string_view path);

// Opens a program path with the modes of fopen.
std::FILE* open_file(std::string_view path, const char* mode);
// The first `limit` bytes of a file (all of a shorter one); false when it cannot be opened.
bool read_file(std::string_view path, std::string& out, std::size_t limit);

bool path_exists(std::string_view path);
bool is_directory(std::string_view path);

// Whether a name matches a pattern of '*' and '?', without regard to case.
bool wildcard_match(std::string_view pattern, std::string_view name);

enum class entry_kind { files, directories, any };
// The names (without folder) of the entries in the pattern's folder whose names match its last
// component, sorted. "music\\*.mp3" lists the mp3 files of the music folder.
std::vector<std::string> find_entries(std::string_view pattern, entry_kind kind = entry_kind::any);

}  // namespace platform::os
