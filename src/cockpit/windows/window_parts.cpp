// The cockpit windows' shared parts.
#include "cockpit/windows/window_parts.h"

#include <algorithm>
#include <cstdint>
#include <iterator>

#include "app/gui.h"

// Empties and shows the window, creates it framed at the given corners, and only then looks up its
// body and title rectangles to colour them, skipping one that is not found.
void open_dark_dialog(gui_window* w, float x1, float y1, float x2, float y2, const char* title) {
  w->clear();
  w->visible = true;
  w->create(x1, y1, x2, y2, window_framed);
  const std::int32_t bar[4] = {127, 127, 127, 255};
  if (gui_rect* r = w->first_rect_of_kind(rect_body))
    std::copy(std::begin(dark_body), std::end(dark_body), r->fill_colour);
  if (gui_rect* r = w->first_rect_of_kind(rect_title)) std::copy(bar, bar + 4, r->fill_colour);
  w->set_title(title);
}
