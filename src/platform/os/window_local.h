// What the platform layer's own folders (the graphics device, the dialogs) know of a window
// beyond the public handle: its SDL window. Not for the program.
#pragma once

#include <SDL.h>

#include "platform/os/messages.h"

namespace platform::os {

struct window {
  SDL_Window* sdl = nullptr;
  window_proc proc = nullptr;
  bool framed = true;  // has a frame and caption (outer size = client size + decorations)
};

// The window of an SDL window id, or null.
window* window_from_sdl_id(std::uint32_t id);

}  // namespace platform::os
