// The program's compiled-in resources: files under resources/<type>/ embedded at build time.
// A resource is named by its type (the folder) and its file name; numeric resources are found
// by the number that the file name starts with ("103.txt" is string 103).
#pragma once

#include <cstddef>
#include <string_view>

namespace platform::os {

struct resource_entry {
  const char* type;
  const char* name;
  const unsigned char* data;  // followed by a zero byte, so text resources are C strings
  std::size_t size;
};

// Ends with an entry whose type is null; defined by the generated resource library.
extern const resource_entry resource_table[];

// The resource of that type whose file name is `name`, or null.
const resource_entry* find_resource(std::string_view type, std::string_view name);

// The resource of that type whose file name's stem is the number `id`, or null.
const resource_entry* find_resource(std::string_view type, int id);

}  // namespace platform::os
