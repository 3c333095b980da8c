// The content-reference check: a relative path that cannot climb out of its folder.
#include "platform/os/paths.h"

namespace platform::os {

bool is_content_reference(std::string_view name) {
  if (name.empty() || name.front() == '\\' || name.front() == '/') return false;
  if (name.find_first_of(std::string_view(":\0", 2)) != std::string_view::npos) return false;
  while (!name.empty()) {
    const std::size_t end = name.find_first_of("\\/");
    const std::string_view part = name.substr(0, end);
    if (part == ".." || part.size() > max_component_length) return false;
    if (end == std::string_view::npos) break;
    name.remove_prefix(end + 1);
  }
  return true;
}

}  // namespace platform::os
