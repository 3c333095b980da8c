// Removing a file the program made, even when its write permission was taken away (a vehicle's
// emptied component list, a texture it generated and regenerates).
#pragma once

#include <string_view>

namespace platform::os {

// Gives the owner write permission back, then removes the file at the program path. False when
// there is no such file, the path names a folder, or the removal fails.
bool delete_file(std::string_view path);

}  // namespace platform::os
