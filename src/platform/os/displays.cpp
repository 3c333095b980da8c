// Adapters and display modes from SDL's displays, for the start-up dialog and the graphics
// device alike. SDL's video system is reference-counted, so each query holds it for its own
// duration and leaves the windows' use of it untouched.
#include "platform/os/displays.h"

#include <SDL.h>

#include <algorithm>
#include <cstdio>

namespace platform::os {

namespace {

// Holds one reference to SDL's video system for its lifetime. `ok_` remembers whether the start
// succeeded, so that only a reference really taken is given back.
class video_session {
 public:
  video_session() : ok_(SDL_InitSubSystem(SDL_INIT_VIDEO) == 0) {}
  ~video_session() {
    if (ok_) SDL_QuitSubSystem(SDL_INIT_VIDEO);
  }
  // A copy would release the same reference twice.
  video_session(const video_session&) = delete;
  video_session& operator=(const video_session&) = delete;

  // SDL reports a failed count as a negative number: no adapter is below it, and `count` raises it
  // to 0.
  bool has(int adapter) const { return ok_ && adapter >= 0 && adapter < SDL_GetNumVideoDisplays(); }
  int count() const { return ok_ ? std::max(0, SDL_GetNumVideoDisplays()) : 0; }

 private:
  bool ok_;
};

// The display's own pixel format as the device names it: 16-bit displays run R5G6B5, deeper
// ones X8R8G8B8.
std::uint32_t format_of(std::uint32_t sdl_format) {
  // An unknown SDL format is 0 and has 0 bits, so it counts as R5G6B5.
  return SDL_BITSPERPIXEL(sdl_format) <= 16 ? format_r5g6b5 : format_x8r8g8b8;
}

display_mode mode_of(const SDL_DisplayMode& m, std::uint32_t format) {
  return {m.w, m.h, m.refresh_rate, format};
}

}  // namespace

int format_bits(std::uint32_t format) {
  switch (format) {
    case format_r8g8b8:
    case format_a8r8g8b8:
    case format_x8r8g8b8:
      return 32;
    default:
      return 16;
  }
}

mode_entry make_mode_entry(const display_mode& mode) {
  // Three ints of at most 11 characters, two digits of bits and 12 characters of fixed text make
  // 47, so the buffer cannot cut the text.
  char text[64] = {};
  std::snprintf(text, sizeof text, "%d x %d x %d x %d hz", mode.width, mode.height,
                format_bits(mode.format), mode.refresh_rate);
  return {text, mode};
}

std::vector<mode_entry> order_modes(const std::vector<display_mode>& modes) {
  std::vector<mode_entry> list;
  for (const std::uint32_t format : {format_r5g6b5, format_x8r8g8b8}) {
    // Start of this format's run. Repeats are sought only from here, since entries of the other
    // format can never be equal.
    const std::size_t first = list.size();
    for (const display_mode& m : modes) {
      if (m.format != format || m.width <= 0 || m.height <= 0) continue;
      const auto same = [&](const mode_entry& e) { return e.mode == m; };
      if (std::none_of(list.begin() + first, list.end(), same)) list.push_back(make_mode_entry(m));
    }
  }
  return list;
}

int adapter_count() {
  // The temporary session lives until the end of the full expression, so the displays are counted
  // before it is released.
  return video_session().count();
}

std::string adapter_name(int adapter) {
  const video_session video;
  if (!video.has(adapter)) return {};
  const char* name = SDL_GetDisplayName(adapter);
  // The string is built before `video` is destroyed, so SDL's pointer is not used after the
  // release.
  return name ? name : "";
}

std::vector<display_mode> display_modes(int adapter, std::uint32_t format) {
  const video_session video;
  std::vector<display_mode> modes;
  if (!video.has(adapter) || (format != format_r5g6b5 && format != format_x8r8g8b8)) return modes;
  const int n = SDL_GetNumDisplayModes(adapter);
  for (int i = 0; i < n; ++i) {
    SDL_DisplayMode m{};
    if (SDL_GetDisplayMode(adapter, i, &m) != 0) continue;
    // The requested format replaces SDL's own, so modes that differ only in pixel format become
    // equal and the second is dropped as seen.
    const display_mode mode = mode_of(m, format);
    const bool seen = std::find(modes.begin(), modes.end(), mode) != modes.end();
    if (!seen && mode.width > 0 && mode.height > 0) modes.push_back(mode);
  }
  SDL_DisplayMode desktop{};
  // Reached also when every listed mode failed to read or had an empty size. The desktop's size is
  // not checked here; `order_modes` drops an empty one.
  if (modes.empty() && SDL_GetDesktopDisplayMode(adapter, &desktop) == 0) {
    modes.push_back(mode_of(desktop, format));
  }
  return modes;
}

std::vector<mode_entry> list_modes(int adapter) {
  // Keeps the video system up across both calls below; their own sessions then only add and drop a
  // reference instead of starting it twice.
  const video_session video;
  std::vector<display_mode> modes = display_modes(adapter, format_r5g6b5);
  const std::vector<display_mode> wide = display_modes(adapter, format_x8r8g8b8);
  modes.insert(modes.end(), wide.begin(), wide.end());
  return order_modes(modes);
}

bool desktop_mode(int adapter, display_mode& out) {
  const video_session video;
  SDL_DisplayMode m{};
  if (!video.has(adapter) || SDL_GetDesktopDisplayMode(adapter, &m) != 0) return false;
  // Written only on success, so a caller's value survives a failed query.
  out = mode_of(m, format_of(m.format));
  return true;
}

}  // namespace platform::os
