// The state behind a drawing context: the cairo surface and drawing state, and the GDI-style
// selections that cairo has no notion of. Only the drawing layer's own files see it.
#pragma once

#include <cairo.h>

#include "platform/gdi/context.h"

namespace platform::gdi {

struct context_state {
  cairo_surface_t* surface = nullptr;
  cairo_t* cr = nullptr;
  int width = 0;
  int height = 0;
  pen current_pen;
  font current_font;  // empty until a font is selected: the default font draws then
  color text_colour;
  color background{255, 255, 255};
  background_mode mode = background_mode::opaque;
  point position;
  transform world;

  context_state() = default;
  context_state(const context_state&) = delete;
  context_state& operator=(const context_state&) = delete;
  ~context_state() {
    if (cr) cairo_destroy(cr);
    if (surface) cairo_surface_destroy(surface);
  }
};

}  // namespace platform::gdi
