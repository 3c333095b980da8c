// Case-insensitive path resolution and directory listing. Every folder is read once into a
// listing sorted by its names folded to lower case, and lookups answer from the listings; the
// file system's change notices drop a folder's listing whenever an entry of it changes.
#include "platform/os/files.h"

#include <limits.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <filesystem>
#include <mutex>
#include <system_error>
#include <unordered_map>

namespace platform::os {

namespace fs = std::filesystem;

namespace {

struct listed_entry {
  std::string folded;  // the name in lower case
  std::string name;
  bool directory = false;
};

// A folder's entries by folded name, then by name; empty for a folder that does not exist.
using listing = std::vector<listed_entry>;

// More folders than this and the cache starts again (a long run that wanders over many folders).
constexpr std::size_t max_listed_folders = 4096;

// What a watched folder reports: entries made, removed or renamed in it, or the folder itself
// removed or renamed.
constexpr std::uint32_t watched_changes = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO |
                                          IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR;

std::string folded(std::string_view name) {
  std::string out(name);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

listing read_folder(const std::string& folder) {
  listing l;
  std::error_code ec;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    std::error_code type_ec;
    std::string name = it->path().filename().string();
    l.push_back({folded(name), std::move(name), it->is_directory(type_ec)});
  }
  std::sort(l.begin(), l.end(), [](const listed_entry& a, const listed_entry& b) {
    return a.folded != b.folded ? a.folded < b.folded : a.name < b.name;
  });
  return l;
}

// The listings by absolute folder path. A listing is kept while the file system reports no
// change in its folder (inotify): whoever changes it, the program or another, the next lookup
// reads it again. A folder that cannot be watched is read at every lookup.
class listing_cache {
 public:
  listing_cache() { restart(); }

  // Drops the listings of the folders that changed. The caller holds the lock.
  void drain() {
    if (notify_ < 0) return;
    alignas(inotify_event) char events[4096];
    for (;;) {
      const ssize_t n = ::read(notify_, events, sizeof events);
      if (n <= 0) return;
      for (ssize_t at = 0; at < n;) {
        const auto* e = reinterpret_cast<const inotify_event*>(events + at);
        at += static_cast<ssize_t>(sizeof(inotify_event) + e->len);
        if (e->mask & IN_Q_OVERFLOW) {
          restart();
          return;
        }
        const auto [first, last] = watched_.equal_range(e->wd);
        for (auto it = first; it != last; ++it) folders_.erase(it->second);
        if (e->mask & IN_IGNORED) watched_.erase(first, last);
      }
    }
  }

  // The listing of a folder (an absolute path), read on first use. The caller holds the lock;
  // the reference holds until the next call.
  const listing& listing_of(const std::string& folder) {
    if (const auto it = folders_.find(folder); it != folders_.end()) return it->second;
    if (folders_.size() >= max_listed_folders) restart();
    // Watched before it is read, so that a change while it is read is reported.
    const int watch =
        notify_ < 0 ? -1 : ::inotify_add_watch(notify_, folder.c_str(), watched_changes);
    if (watch < 0) {
      unwatched_ = read_folder(folder);
      return unwatched_;
    }
    const auto [first, last] = watched_.equal_range(watch);
    if (std::none_of(first, last, [&](const auto& w) { return w.second == folder; })) {
      watched_.emplace(watch, folder);
    }
    return folders_[folder] = read_folder(folder);
  }

  std::mutex lock;

 private:
  void restart() {
    if (notify_ >= 0) ::close(notify_);
    notify_ = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    folders_.clear();
    watched_.clear();
  }

  std::unordered_map<std::string, listing> folders_;
  std::unordered_multimap<int, std::string> watched_;  // by watch: one folder, maybe by aliases
  listing unwatched_;
  int notify_ = -1;
};

// Never destroyed: files are still opened by the destructors of other global objects at exit.
listing_cache& cache() {
  static listing_cache* const kept = new listing_cache;
  return *kept;
}

// The entry of the folder whose name equals `name` exactly, else the first equal to it without
// regard to case; null when there is none. The caller holds the lock.
const listed_entry* match_entry(const std::string& folder, std::string_view name) {
  const listing& l = cache().listing_of(folder);
  const std::string key = folded(name);
  auto it =
      std::lower_bound(l.begin(), l.end(), key,
                       [](const listed_entry& e, const std::string& k) { return e.folded < k; });
  const listed_entry* first = nullptr;
  for (; it != l.end() && it->folded == key; ++it) {
    if (it->name == name) return &*it;
    if (!first) first = &*it;
  }
  return first;
}

std::string working_folder() {
  char buffer[PATH_MAX];
  return ::getcwd(buffer, sizeof buffer) ? std::string(buffer) : std::string(".");
}

// What resolving a program path found.
struct resolved {
  std::string native;
  bool exists = false;          // every component was found
  bool directory = false;       // and the last one is a folder
  bool relative_parts = false;  // "." or ".." components, which listings do not hold
};

// Resolves a program path from the listings, relative paths against `working` (the absolute
// working folder). The caller holds the lock.
resolved resolve(std::string_view path, const std::string& working) {
  std::string p(path);
  std::replace(p.begin(), p.end(), '\\', '/');
  resolved r;
  if (p.empty()) return r;
  std::size_t start = 0;
  std::string folder = working;  // the absolute folder the next component is looked up in
  if (p[0] == '/') {
    r.native = "/";
    folder.clear();
    start = 1;
  }
  bool found = true;  // false below a component that does not exist
  while (start <= p.size()) {
    std::size_t end = p.find('/', start);
    if (end == std::string::npos) end = p.size();
    const std::string_view part = std::string_view(p).substr(start, end - start);
    if (!part.empty()) {
      std::string name(part);
      r.directory = false;
      if (part == "." || part == "..") {
        r.relative_parts = true;
      } else if (found) {
        const listed_entry* e = match_entry(folder.empty() ? "/" : folder, part);
        found = e != nullptr;
        if (found) {
          name = e->name;
          r.directory = e->directory;
        }
      }
      if (!r.native.empty() && r.native.back() != '/') r.native += '/';
      r.native += name;
      folder += '/';
      folder += name;
    }
    if (end == p.size()) break;
    start = end + 1;
  }
  if (p.back() == '/' && (r.native.empty() || r.native.back() != '/')) r.native += '/';
  r.exists = found && !p.empty();
  return r;
}

resolved resolve(std::string_view path) {
  const std::string working = working_folder();
  std::lock_guard<std::mutex> guard(cache().lock);
  cache().drain();
  return resolve(path, working);
}

bool has_kind(bool directory, entry_kind kind) {
  return kind == entry_kind::any || (kind == entry_kind::directories) == directory;
}

}  // namespace

std::string native_path(std::string_view path) {
  return resolve(path).native;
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
  const resolved r = resolve(path);
  if (!r.relative_parts) return r.exists;
  std::error_code ec;
  return fs::exists(r.native, ec);
}

bool is_directory(std::string_view path) {
  const resolved r = resolve(path);
  if (!r.relative_parts) return r.exists && r.directory;
  std::error_code ec;
  return fs::is_directory(r.native, ec);
}

bool is_regular_file(std::string_view path) {
  std::error_code ec;
  return fs::is_regular_file(native_path(path), ec);
}

bool find_existing(std::span<const std::string> paths, entry_kind kind, std::size_t& index,
                   std::string& native) {
  const std::string working = working_folder();
  std::lock_guard<std::mutex> guard(cache().lock);
  cache().drain();
  for (std::size_t i = 0; i < paths.size(); ++i) {
    resolved r = resolve(paths[i], working);
    if (r.exists && !r.relative_parts && has_kind(r.directory, kind)) {
      index = i;
      native = std::move(r.native);
      return true;
    }
  }
  return false;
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

  const std::string working = working_folder();
  std::vector<std::string> names;
  std::lock_guard<std::mutex> guard(cache().lock);
  cache().drain();
  const std::string native = folder.empty() ? std::string() : resolve(folder, working).native;
  const std::string absolute =
      !native.empty() && native[0] == '/' ? native : working + (native.empty() ? "" : "/" + native);
  for (const listed_entry& e : cache().listing_of(absolute)) {
    if (has_kind(e.directory, kind) && wildcard_match(mask, e.name)) names.push_back(e.name);
  }
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace platform::os
