// What a font holds behind its handle: the cairo face, its metrics and the glyph and
// advance of each byte value. Only the drawing layer's own files see it.
#pragma once

#include <cairo.h>

#include <array>
#include <string>

#include "platform/gdi/font.h"

namespace platform::gdi {

struct glyph_entry {
  unsigned long index = 0;  // glyph in the face; the face's missing glyph when it has none
  int advance = 0;          // whole pixels, as the hinted metrics give it
};

struct font_data {
  cairo_font_face_t* face = nullptr;
  double em_size = 0.0;  // pixels
  text_metrics metrics;
  std::string family;
  std::array<glyph_entry, 256> glyphs{};

  font_data() = default;
  font_data(const font_data&) = delete;
  font_data& operator=(const font_data&) = delete;
  ~font_data() {
    if (face) cairo_font_face_destroy(face);
  }
};

// The font options every context and every font measurement uses, so that measured and
// drawn advances agree: grey antialiasing, slight hinting, whole-pixel metrics.
const cairo_font_options_t* shared_font_options();

}  // namespace platform::gdi
