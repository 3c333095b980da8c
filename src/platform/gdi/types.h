// Plain records of the 2D drawing layer: colours, points, rectangles, pens, brushes,
// the world transform and the layout flags of draw_text.
#pragma once

#include <cstdint>

namespace platform::gdi {

// Logical resolution of every context, in dots per inch (font sizes in points use it).
inline constexpr int logical_dpi = 96;

struct color {
  std::uint8_t r = 0, g = 0, b = 0;
};

struct point {
  int x = 0, y = 0;
};

// Covers the pixels from (left, top) up to but not including (right, bottom).
struct rect {
  int left = 0, top = 0, right = 0, bottom = 0;
};

struct extent {
  int width = 0, height = 0;
};

enum class pen_style { solid, dash, dot, null };

// Dashed and dotted styles apply to pens one pixel wide; wider pens draw solid.
struct pen {
  pen_style style = pen_style::solid;
  int width = 1;
  color colour;
};

struct solid_brush {
  color colour;
};

enum class background_mode { transparent, opaque };

// Maps a logical point (x, y) to (x m11 + y m21 + dx, x m12 + y m22 + dy).
struct transform {
  float m11 = 1.0f, m12 = 0.0f, m21 = 0.0f, m22 = 1.0f, dx = 0.0f, dy = 0.0f;
};

// A rotation by `angle` radians (clockwise on screen, since y grows downwards) that puts the
// logical origin at the pixel (x, y).
transform rotation_about(float angle, float x, float y);

// Flags of context::draw_text, combined with |.
namespace text_format {
inline constexpr unsigned left = 0x0;
inline constexpr unsigned top = 0x0;
inline constexpr unsigned center = 0x1;
inline constexpr unsigned right = 0x2;
inline constexpr unsigned vcenter = 0x4;  // single lines only
inline constexpr unsigned bottom = 0x8;   // single lines only
inline constexpr unsigned word_break = 0x10;
inline constexpr unsigned single_line = 0x20;
inline constexpr unsigned no_clip = 0x100;
inline constexpr unsigned calc_rect = 0x400;
}  // namespace text_format

}  // namespace platform::gdi
