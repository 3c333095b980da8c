// Rewriting a file safely: the new content goes to a temporary file in the target's folder,
// which is renamed over the target only when every byte is written, so a failed or interrupted
// write leaves the old file whole.
#pragma once

#include <cstdio>
#include <functional>
#include <string_view>

namespace platform::os {

// Writes through `write` into a temporary file beside the program path `path`, then renames it
// over the target. False when `write` returns false, the target may not be written (a read-only
// file) or any step fails; no temporary file is left behind then and the old file is unchanged.
// A new file takes the old file's permissions, or the usual ones (0666 less the umask) when there
// was none.
bool replace_file(std::string_view path, const std::function<bool(std::FILE*)>& write);

// The same with the whole content given.
bool replace_file(std::string_view path, std::string_view bytes);

}  // namespace platform::os
