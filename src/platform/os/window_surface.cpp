// Pixels copied straight into a window made without a graphics device, for windows such as
// the start-up splash that are drawn by the program before any device exists.
#include <SDL.h>

#include <algorithm>
#include <cstring>

#include "platform/os/window_local.h"

namespace platform::os {

bool put_window_pixels(window* w, const std::uint32_t* pixels, int width, int height, int pitch) {
  if (!w || !w->sdl || !pixels || width <= 0 || height <= 0 ||
      pitch < width * static_cast<int>(sizeof(std::uint32_t)))
    return false;
  // A plain memory framebuffer: an accelerated one would make a GL context of its own current
  // on this thread, taking the place of the graphics device's.
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  SDL_Surface* surface = SDL_GetWindowSurface(w->sdl);
  if (!surface) return false;
  SDL_Surface* source = SDL_CreateRGBSurfaceWithFormatFrom(
      const_cast<std::uint32_t*>(pixels), width, height, 32, pitch, SDL_PIXELFORMAT_ARGB8888);
  if (!source) return false;
  // Conversion to the window's own format happens in the copy.
  const bool copied = SDL_BlitSurface(source, nullptr, surface, nullptr) == 0;
  SDL_FreeSurface(source);
  return copied && SDL_UpdateWindowSurface(w->sdl) == 0;
}

}  // namespace platform::os
