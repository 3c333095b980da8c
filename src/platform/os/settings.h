// The user's own settings in place of the registry: named text values under key paths, read
// from ".config/kestrune/registry.txt" in the home folder of the user's password-database entry
// (never from the environment or the working folder), since code locations come from here.
//
// The file is plain text, one entry a line, either line end:
//   # a comment
//   [Software\NaturalPoint\NATURALPOINT\NPClient Location]
//   Path=/opt/trackir
// A line in square brackets opens a key; each "name=value" line below it is one value of that
// key. Key paths and value names compare case-insensitively (ASCII), as the registry's do;
// blanks around names and values are dropped. The first matching value wins. The line above is
// where the head-tracker client's folder goes. Lines longer than 1024 bytes are skipped, and a
// file larger than 64 KiB, not a regular file, not owned by the user or writable by group or
// others is not read at all.
#pragma once

#include <string>
#include <string_view>

namespace platform::os {

// Reads value `name` under key `key` of the settings file into `value`; false when the file
// cannot be used or has no such value.
bool read_setting(std::string_view key, std::string_view name, std::string& value);

// The same look-up in text of the settings file's format.
bool find_setting(std::string_view text, std::string_view key, std::string_view name,
                  std::string& value);

// For tests only, which must not touch the real home folder: read the settings from `path`
// instead; an empty path goes back to the home folder's file.
void set_settings_file(std::string path);

}  // namespace platform::os
