// The service object's data-file search, the object-folder prefix, the night and broken forms
// of names, and the file dialogs for the scenery's object lists.
#include <algorithm>
#include <cctype>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <new>
#include <optional>
#include <span>
#include <system_error>
#include <vector>

#include "app/d3d_app.h"
#include "platform/os/dialogs.h"
#include "platform/os/files.h"
#include "platform/os/library.h"
#include "platform/os/paths.h"
#include "platform/os/text.h"
#include "scene/scene_proxie.h"

namespace {

namespace fs = std::filesystem;
namespace os = platform::os;

void lower_case(std::string& text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
}

// The first candidate (program paths) that names a file: out becomes its folder part as given
// followed by the file's name as the file system has it. Folders are not data files, whatever
// their names.
bool first_file(const std::string* candidates, std::size_t count, std::string& out) {
  std::size_t index = 0;
  std::string native;
  if (!os::find_existing(std::span(candidates, count), os::entry_kind::files, index, native)) {
    return false;
  }
  const std::string& path = candidates[index];
  const std::size_t folder_end = path.rfind('\\');
  const std::size_t native_name = native.rfind('/');
  out = (folder_end == std::string::npos ? std::string() : path.substr(0, folder_end + 1)) +
        (native_name == std::string::npos ? native : native.substr(native_name + 1));
  return true;
}

// The folders a data file is searched in, in order, with the suffix each appends to the name:
// the scenery's, the shared ones, the same three for a scrambled model, then the sounds.
struct search_folder {
  bool scenery;
  const char* folder;
  const char* suffix;
};
constexpr search_folder search_order[] = {
    {true, "", ""},          {false, "common\\", ""},  {false, "graphics\\", ""},
    {true, "", "x"},         {false, "common\\", "x"}, {false, "graphics\\", "x"},
    {false, "sounds\\", ""},
};

// The name with a tag put before the first '.' of its file name, when that file exists.
bool tagged_variant(std::string& name, const char* tag) {
  const std::size_t separator = name.find_last_of("\\/");
  const std::size_t dot = name.find('.', separator == std::string::npos ? 0 : separator + 1);
  if (dot == std::string::npos) return false;
  std::string candidate = name;
  candidate.insert(dot, tag);
  if (!app.file_exists(candidate)) return false;
  name = std::move(candidate);
  return true;
}

// The scenery name as a folder: one component, or a scenery and one of its subfolders while a
// subfolder's lists are read ("coast\\town_north"), each part one component.
bool is_scenery_folder(std::string_view name) {
  const std::size_t slash = name.find('\\');
  if (slash == std::string_view::npos) return os::is_single_component(name);
  return os::is_single_component(name.substr(0, slash)) &&
         os::is_single_component(name.substr(slash + 1));
}

}  // namespace

bool scene_proxie::find_file(std::string& out, std::string& name) const {
  try {
    const bool scenery = is_scenery_folder(scenery_name);
    const std::string scenery_folder = std::string("scenery\\") + scenery_name + "\\";
    if (os::is_content_reference(name)) {
      const std::size_t folder_end = name.find('\\');
      if (folder_end != std::string::npos) {
        const std::string as_given = scenery_folder + name;
        if (scenery && first_file(&as_given, 1, out)) return true;
        name.erase(0, folder_end + 1);
      }
      if (!name.empty()) {
        std::string candidates[std::size(search_order)];
        std::size_t count = 0;
        for (const search_folder& f : search_order) {
          if (f.scenery && !scenery) continue;
          candidates[count++] = (f.scenery ? scenery_folder : f.folder) + name + f.suffix;
        }
        if (first_file(candidates, count, out)) return true;
      }
    }
    out = name;
  } catch (const std::bad_alloc&) {
    out.clear();
  }
  return false;
}

bool scene_proxie::find_file_matching(std::string& out, const char* pattern) const {
  try {
    const bool scenery = is_scenery_folder(scenery_name);
    for (const search_folder& f : search_order) {
      if (f.scenery && !scenery) continue;
      const std::string folder =
          f.scenery ? std::string("scenery\\") + scenery_name + "\\" : std::string(f.folder);
      const std::vector<std::string> names =
          os::find_entries(folder + pattern + f.suffix, os::entry_kind::files);
      if (names.empty()) continue;
      // The first name as a case-blind folder listing orders them.
      out = folder + *std::min_element(names.begin(), names.end(),
                                       [](const std::string& a, const std::string& b) {
                                         return os::less_no_case(a, b);
                                       });
      return true;
    }
  } catch (const std::bad_alloc&) {
  }
  out.clear();
  return false;
}

void scene_proxie::object_path(std::string& name) const {
  if (load_folder[0] == '\0' || !os::is_content_reference(name)) return;
  std::string path = std::string(load_folder) + "\\" + name;
  // A file name: the folder that would hold it must exist; a folder name: the folder itself.
  const std::string folder =
      name.find('.') == std::string::npos ? path : path.substr(0, path.rfind('\\'));
  if (app.is_directory(folder)) name = std::move(path);
}

bool scene_proxie::night_variant(std::string& name) const {
  lower_case(name);
  if (!night) return false;
  if (name.find("_n.") != std::string::npos) return true;
  return tagged_variant(name, "_n");
}

bool scene_proxie::broken_variant(std::string& name) const {
  return tagged_variant(name, "_b");
}

object_file_refusal scenery_relative_path(const std::string& chosen, const char* scenery_name,
                                          std::string& relative) {
  relative.clear();
  if (!os::is_single_component(scenery_name)) return object_file_refusal::outside_scenery;
  std::error_code error;
  const fs::path folder = fs::weakly_canonical(
      fs::absolute(os::native_path(std::string("scenery\\") + scenery_name), error), error);
  if (error) return object_file_refusal::outside_scenery;
  const fs::path file = fs::weakly_canonical(fs::path(chosen), error);
  if (error || !file.is_absolute()) return object_file_refusal::outside_scenery;
  // Inside means below the folder component by component, not merely sharing its text.
  const auto [f, c] = std::mismatch(folder.begin(), folder.end(), file.begin(), file.end());
  if (f != folder.end() || c == file.end()) return object_file_refusal::outside_scenery;

  std::string inside = file.lexically_relative(folder).generic_string();
  std::replace(inside.begin(), inside.end(), '/', '\\');
  lower_case(inside);
  if (std::strchr(scenery_name, ' ') || inside.find(' ') != std::string::npos) {
    return object_file_refusal::space_in_path;
  }
  relative = std::move(inside);
  return object_file_refusal::none;
}

namespace {

bool run_object_file_dialog(const char* scenery_name, std::string& path, const char* title,
                            const char* prefix, bool save) {
  os::file_dialog_desc desc;
  desc.title = title;
  desc.folder = std::string("scenery\\") + scenery_name;
  desc.file_name = std::string(prefix) + (save ? ".txt" : "*.txt");
  desc.filters = {{"Object Files", std::string(prefix) + "*.txt"}, {"Text Files", "*.txt"}};
  std::optional<std::string> chosen =
      save ? os::save_file_dialog(desc) : os::open_file_dialog(desc);
  if (!chosen) return false;
  // A name typed without an extension takes the list's.
  const std::size_t name_start = chosen->rfind('/');
  if (chosen->find('.', name_start == std::string::npos ? 0 : name_start) == std::string::npos) {
    *chosen += ".txt";
  }
  std::string relative;
  switch (scenery_relative_path(*chosen, scenery_name, relative)) {
    case object_file_refusal::outside_scenery:
      os::message_box("Scenery path not found", "Select directory inside your scenery.",
                      os::message_buttons::ok, os::message_icon::information);
      return false;
    case object_file_refusal::space_in_path:
      os::message_box("Incompatible path name found",
                      "Path name or file name cannot contain spaces.", os::message_buttons::ok,
                      os::message_icon::information);
      return false;
    case object_file_refusal::none:
      break;
  }
  path = std::move(relative);
  return true;
}

}  // namespace

bool scene_proxie::open_object_file_dialog(std::string& path, const char* title,
                                           const char* prefix) const {
  try {
    return run_object_file_dialog(scenery_name, path, title, prefix, false);
  } catch (const std::bad_alloc&) {
    return false;
  }
}

bool scene_proxie::save_object_file_dialog(std::string& path, const char* title,
                                           const char* prefix) const {
  try {
    return run_object_file_dialog(scenery_name, path, title, prefix, true);
  } catch (const std::bad_alloc&) {
    return false;
  }
}
