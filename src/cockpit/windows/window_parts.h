// What the cockpit's windows share: their dark framed dialog.
#pragma once

#include <cstdint>

class gui_window;

// The dialogs' body colour, which their read-outs take too.
inline constexpr std::int32_t dark_body[4] = {63, 63, 63, 191};

// Clears the window and makes it visible as a framed dialog of those corners with the dark,
// see-through body (63, 63, 63, alpha 191), the grey title bar (127, 127, 127) and the title.
void open_dark_dialog(gui_window* w, float x1, float y1, float x2, float y2, const char* title);
