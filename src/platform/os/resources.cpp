// Look-up of the embedded resources by type and name or number.
#include "platform/os/resources.h"

#include <string>

namespace platform::os {

const resource_entry* find_resource(std::string_view type, std::string_view name) {
  for (const resource_entry* e = resource_table; e->type; ++e) {
    if (type == e->type && name == e->name) return e;
  }
  return nullptr;
}

const resource_entry* find_resource(std::string_view type, int id) {
  const std::string stem = std::to_string(id);
  for (const resource_entry* e = resource_table; e->type; ++e) {
    const std::string_view name = e->name;
    if (type == e->type && name.substr(0, name.find('.')) == stem) return e;
  }
  return nullptr;
}

}  // namespace platform::os
