// Case-insensitive path resolution and directory listing over std::filesystem.
#include "platform/os/files.h"
#include "platform/os/text.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <system_error>

namespace platform::os {

namespace fs = std::filesystem;

namespace {

// The entry of `folder` whose name equals `name` without regard to case; exact match first.
std::string match_component(const std::string& folder, const std::string& name) {
  std::error_code ec;
  const fs::path dir = folder.empty() ? fs::path(".") : fs::path(folder);
  if (fs::exists(dir / name, ec)) return name;
  std::string found;
  for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string entry = it->path().filename().string();
    if (equal_no_case(entry, name) && (found.empty() || entry < found)) found = entry;
  }
  return found.empty() ? name : found;
}

}  // namespace

std::string native_path(std::string_view path) {
  std::string p(path);
  std::replace(p.begin(), p.end(), '\\', '/');
  std::error_code ec;
  if (p.empty() || fs::exists(p, ec)) return p;

  std::string out;
  std::size_t start = 0;
  if (p[0] == '/') {
    out = "/";
    start = 1;
  }
  while (start <= p.size()) {
    std::size_t end = p.find('/', start);
    if (end == std::string::npos) end = p.size();
    const std::string part = p.substr(start, end - start);
    if (!part.empty()) {
      const bool special = part == "." || part == "..";
      const std::string name = special ? part : match_component(out, part);
      if (!out.empty() && out.back() != '/') out += '/';
      out += name;
    }
    if (end == p.size()) break;
    start = end + 1;
  }
  if (!p.empty() && p.back() == '/' && (out.empty() || out.back() != '/')) out += '/';
  return out;
}

std::FILE* open_file(std::string_view path, const char* mode) {
  return std::fopen(native_path(path).c_str(), mode);
}

bool read_file(std::string_view path, std::string& out, std::size_t limit) {
  out.clear();
  std::FILE* f = open_file(path, "rb");
  if (!f) return false;
  char buffer[4096];
  std::size_t n = 0;
  while (out.size() < limit && (n = std::fread(buffer, 1, sizeof buffer, f)) > 0) {
    out.append(buffer, std::min(n, limit - out.size()));
  }
  std::fclose(f);
  return true;
}

bool path_exists(std::string_view path) {
  std::error_code ec;
  return !path.empty() && fs::exists(native_path(path), ec);
}

bool is_directory(std::string_view path) {
  std::error_code ec;
  return !path.empty() && fs::is_directory(native_path(path), ec);
}

bool wildcard_match(std::string_view pattern, std::string_view name) {
  std::size_t p = 0, n = 0, star = std::string_view::npos, mark = 0;
  while (n < name.size()) {
    if (p < pattern.size() &&
        (pattern[p] == '?' ||
         std::tolower(static_cast<unsigned char>(pattern[p])) ==
             std::tolower(static_cast<unsigned char>(name[n])))) {
      ++p, ++n;
    } else if (p < pattern.size() && pattern[p] == '*') {
      star = p++;
      mark = n;
    } else if (star != std::string_view::npos) {
      p = star + 1;
      n = ++mark;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size();
}

std::vector<std::string> find_entries(std::string_view pattern, entry_kind kind) {
  std::string p(pattern);
  std::replace(p.begin(), p.end(), '\\', '/');
  const std::size_t slash = p.rfind('/');
  const std::string folder = slash == std::string::npos ? "" : p.substr(0, slash);
  const std::string mask = slash == std::string::npos ? p : p.substr(slash + 1);

  std::vector<std::string> names;
  std::error_code ec;
  const fs::path dir = folder.empty() ? fs::path(".") : fs::path(native_path(folder));
  for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    std::error_code type_ec;
    const bool directory = it->is_directory(type_ec);
    if ((kind == entry_kind::files && directory) ||
        (kind == entry_kind::directories && !directory)) {
      continue;
    }
    const std::string name = it->path().filename().string();
    if (wildcard_match(mask, name)) names.push_back(name);
  }
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace platform::os
