// The clipboard over SDL's, which holds UTF-8 text.
#include "platform/os/clipboard.h"

#include <SDL.h>

#include <new>
#include <string>

#include "platform/os/text.h"

namespace platform::os {

bool set_clipboard_text(std::string_view text) {
  if (SDL_WasInit(SDL_INIT_VIDEO) == 0) return false;
  try {
    const std::string utf8 = cp1252_to_utf8(text.substr(0, text.find('\0')));
    return SDL_SetClipboardText(utf8.c_str()) == 0;
  } catch (const std::bad_alloc&) {
    return false;
  }
}

}  // namespace platform::os
