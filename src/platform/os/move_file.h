// Moving entries between folders without ever replacing what is already there, for merging
// content folders: a name taken in the destination keeps its own file.
#pragma once

#include <string_view>

namespace platform::os {

enum class entry_type { missing, file, folder, link };
// What the program path names, links not followed.
entry_type entry_type_of(std::string_view path);

// Renames the entry (a link as the link itself) to the destination program path unless that
// name exists. False when it exists, the two lie on different file systems, or the rename fails;
// the entry stays where it was then.
bool rename_no_replace(std::string_view from, std::string_view to);

// Creates the folder (its parent must exist); true when it exists afterwards.
bool create_folder(std::string_view path);
// Removes the folder when it is empty; false otherwise.
bool remove_empty_folder(std::string_view path);

}  // namespace platform::os
