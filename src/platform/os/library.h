// Shared libraries loaded at run time (plug-ins, the head-tracker client) and their exports.
// Libraries open with every symbol resolved at once and none exported into the program, and
// only from explicit paths: a bare file name never reaches the system's library search.
#pragma once

#include <string>
#include <string_view>

namespace platform::os {

// True when `name` can be put into a path as one folder or file name: not empty, not "." or
// "..", no separator of either kind, no drive colon, no zero byte, at most 255 bytes.
bool is_single_component(std::string_view name);

// Resolves `path` (absolute, symbolic links followed) into `resolved` when it names a regular
// file that only the user or root can change: the file and every folder above it are owned by
// the user or root, the file is not writable by group or others, and neither is any folder
// unless it is sticky (others cannot rename or remove what is not theirs there).
bool resolve_protected_file(const std::string& path, std::string& resolved);

// The same for the program path `file` ("animals\\gull\\animal64.so"), made absolute under the
// working folder, which must lie inside the program folder `folder` ("animals") once both are
// resolved: a link that leads out of the folder is refused.
bool resolve_protected_file_in(std::string_view folder, std::string_view file,
                               std::string& resolved);

class library {
 public:
  library() = default;
  library(library&& other) noexcept;
  library& operator=(library&& other) noexcept;
  library(const library&) = delete;
  library& operator=(const library&) = delete;
  ~library();

  // Loads the library at `path`, closing any library held before. A path without a
  // separator is taken relative to the working folder.
  bool open(const std::string& path);
  void close();
  bool is_open() const { return handle_ != nullptr; }

  // The address of the export `name`, or null when it is missing or nothing is open.
  void* symbol(const char* name) const;

  // Binds the export `name` to a function pointer; false (and a null slot) when missing.
  template <class function>
  bool bind(const char* name, function*& slot) const {
    slot = reinterpret_cast<function*>(symbol(name));
    return slot != nullptr;
  }

 private:
  void* handle_ = nullptr;
};

}  // namespace platform::os
