// Checks on names that arrive from content files, peers or the user and become part of a path,
// so that a file reference stays inside the folder it is looked up in.
#pragma once

#include <cstddef>
#include <string_view>

namespace platform::os {

// The longest single component a file reference may hold.
inline constexpr std::size_t max_component_length = 255;

// True when `name` is a file reference inside content (a texture named by a model, an
// object-list entry, a name searched for): not empty, relative (no leading separator of either
// kind), no drive or stream colon, no zero byte, and no component that is "..". Components are
// at most max_component_length bytes. Wildcard characters are ordinary characters here; the
// lookups that take such names match them literally.
bool is_content_reference(std::string_view name);

}  // namespace platform::os
