// Text layout of a bitmap font: the snapped start, centring, clipping by glyph centres, line
// feeds and wrapping, glyph quads written into the font's fixed vertex storage, and measuring.
#include <algorithm>
#include <cmath>

#include "app/d3d_font.h"

// Where and how one text is laid out, in clip units with y upward: lines advance by lowering y. A
// clip axis is 2 units long, hence the 2 in both scales.
struct d3d_font::layout {
  float start_x = 0.0f;
  float start_y = 0.0f;
  float scale_x = 0.0f;  // clip units per atlas pixel: 2 sx / W
  float scale_y = 0.0f;  // 2 sy / H
  bool clip = false;
  bool wrap = false;
  float left = 0.0f, right = 0.0f, bottom = 0.0f, top = 0.0f;
  std::uint32_t colour = 0;
};

namespace {

// Moves a coordinate toward zero onto the viewport's pixel grid.
float snap(float value, float pixels) {
  // fmod keeps the sign of value, so subtracting the remainder moves negative and positive
  // coordinates alike toward zero. With 800 pixels the step is 0.00125125, and 0.5 becomes 399
  // steps, 0.49925.
  return value - std::fmod(value, 1.001f / pixels);
}

}  // namespace

d3d_font::layout d3d_font::box_layout(const text_viewport& viewport, float x1, float y1, float x2,
                                      float y2, const char* text, std::uint32_t layout_flags,
                                      float dx, float dy, float sx, float sy,
                                      std::uint32_t colour) const {
  x1 = snap(x1, viewport.width);
  y1 = snap(y1, viewport.height);
  layout l;
  // At sx 1 an atlas pixel covers one viewport pixel: a 16 pixel glyph on an 800 pixel viewport is
  // 16 * 2 / 800 = 0.04 units wide.
  l.scale_x = 2.0f * sx / viewport.width;
  l.scale_y = 2.0f * sy / viewport.height;
  l.clip = true;
  l.wrap = (layout_flags & text_flags::wrap) != 0;
  // The corners may come in either order; the clip test needs them sorted. The start position
  // below still uses x1 and y1 as given.
  l.left = std::min(x1, x2);
  l.right = std::max(x1, x2);
  l.bottom = std::min(y1, y2);
  l.top = std::max(y1, y2);
  l.colour = colour;
  text_size size;
  // Full centring wins when both centring flags are set, and dx and dy count only when neither is.
  if (layout_flags & text_flags::centre) {
    measure(text, &size);
    // Half the text's width in clip units is width * sx / W, the 2 of the scale cancelling the
    // half. A 200 pixel text in a box from -0.5 to 0.5 on 800 pixels starts at 0 - 0.25 = -0.25
    // and ends at 0.25.
    l.start_x = (x1 + x2) / 2.0f - static_cast<float>(size.width) * sx / viewport.width;
    l.start_y = (y1 + y2) / 2.0f - static_cast<float>(size.height) * sy / viewport.height;
  } else if (layout_flags & text_flags::centre_vertically) {
    measure(text, &size);
    l.start_x = x1;
    l.start_y = (y1 + y2) / 2.0f - static_cast<float>(size.height) * sy / viewport.height;
  } else {
    l.start_x = x1 + dx;
    l.start_y = y1 + dy;
  }
  return l;
}

// Writes six vertices per visible glyph into batch from position on, and returns the position
// after the last one. The caller's triangle count grows with it, which lets queued texts follow
// each other in one batch.
std::int32_t d3d_font::lay_out(const layout& l, const char* text, std::int32_t position,
                               std::int32_t& triangles) {
  if (!text) return position;
  const glyph_rect& space = glyphs[0];
  // The height of the first glyph, the space, sets the line spacing for the whole font.
  const float line_step = (space.v2 - space.v1) * static_cast<float>(texture_height) * l.scale_y;
  const float atlas_w = static_cast<float>(texture_width) * l.scale_x;
  const float atlas_h = static_cast<float>(texture_height) * l.scale_y;
  float x = l.start_x;
  float y = l.start_y;
  for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p; ++p) {
    if (*p == '\n') {
      x = l.start_x;
      y -= line_step;
      continue;
    }
    if (*p < first_glyph) continue;
    const glyph_rect& g = glyphs[*p - first_glyph];
    const float gw = (g.u2 - g.u1) * atlas_w;
    const float gh = (g.v2 - g.v1) * atlas_h;
    // Wrapping breaks before any glyph that would cross the right edge, not at words: at x 0.48 a
    // glyph 0.04 wide would reach 0.52 and moves down when right is 0.5.
    if (l.wrap && x + gw > l.right) {
      x = l.start_x;
      y -= line_step;
    }
    const float cx = x + gw / 2.0f;
    const float cy = y + gh / 2.0f;
    // A glyph is kept or dropped whole by its centre, so up to half of it may stick out of the
    // box.
    const bool inside = !l.clip || (cx >= l.left && cx <= l.right && cy >= l.bottom && cy <= l.top);
    // 3 * triangles is the number of vertices counted so far; from batch_limit on, further glyphs
    // are left out.
    if (inside && 3 * triangles < batch_limit) {
      textured_vertex* v = &batch[static_cast<std::size_t>(position)];
      // y is the glyph's bottom edge, and v grows downward in the atlas, so the bottom corners
      // take v2. The two triangles share the diagonal v[1] to v[2] and have the same winding.
      v[0] = {x, y, 0.0f, l.colour, g.u1, g.v2};
      v[1] = {x, y + gh, 0.0f, l.colour, g.u1, g.v1};
      v[2] = {x + gw, y, 0.0f, l.colour, g.u2, g.v2};
      v[3] = {x + gw, y + gh, 0.0f, l.colour, g.u2, g.v1};
      v[4] = v[2];
      v[5] = v[1];
      position += 6;
      triangles += 2;
    }
    // Glyphs that were clipped or left out still advance x, so those after them keep their places.
    x += gw;
  }
  return position;
}

bool d3d_font::begin() {
  write_position = 0;
  triangle_count = 0;
  return true;
}

void d3d_font::queue_text(const text_viewport& viewport, float x1, float y1, float x2, float y2,
                          const char* text, std::uint32_t layout_flags, float dx, float dy,
                          float sx, float sy, std::uint32_t colour) {
  const layout l = box_layout(viewport, x1, y1, x2, y2, text, layout_flags, dx, dy, sx, sy, colour);
  write_position = lay_out(l, text, write_position, triangle_count);
}

// The layout's clip and wrap stay false, so the text runs on from the point without a box; a line
// feed returns to the same x.
void d3d_font::queue_text_at(const text_viewport& viewport, float x, float y, const char* text,
                             std::uint32_t colour, float sx, float sy) {
  layout l;
  l.start_x = snap(x, viewport.width);
  l.start_y = snap(y, viewport.height);
  l.scale_x = 2.0f * sx / viewport.width;
  l.scale_y = 2.0f * sy / viewport.height;
  l.colour = colour;
  write_position = lay_out(l, text, write_position, triangle_count);
}

// Builds from vertex 0 of the same batch that queued text uses, without touching the queue's
// counters. The returned span views that storage and holds only until more text is laid out.
std::span<const textured_vertex> d3d_font::draw_text(const text_viewport& viewport, float x1,
                                                     float y1, float x2, float y2, const char* text,
                                                     std::uint32_t layout_flags, float dx, float dy,
                                                     float sx, float sy, std::uint32_t colour) {
  const layout l = box_layout(viewport, x1, y1, x2, y2, text, layout_flags, dx, dy, sx, sy, colour);
  std::int32_t triangles = 0;
  const std::int32_t end = lay_out(l, text, 0, triangles);
  return {batch.data(), static_cast<std::size_t>(end)};
}

std::span<const textured_vertex> d3d_font::flush() {
  // The span is taken before the counters are reset. The reset leaves the vertices in place; the
  // next text queued overwrites them.
  const std::span<const textured_vertex> drawn = queued();
  write_position = 0;
  triangle_count = 0;
  return drawn;
}

// Sizes are in atlas pixels, before sx and sy, and take no account of wrapping. On a null argument
// out is left as it was.
bool d3d_font::measure(const char* text, text_size* out) const {
  if (!text || !out) return false;
  const float line_height = (glyphs[0].v2 - glyphs[0].v1) * static_cast<float>(texture_height);
  const float atlas_w = static_cast<float>(texture_width);
  float widest = 0.0f;
  float line = 0.0f;
  // Starts at one line, so an empty text has width 0 but the height of a line, and each line feed
  // adds another.
  float total_height = line_height;
  for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p; ++p) {
    if (*p == '\n') {
      widest = std::max(widest, line);
      line = 0.0f;
      total_height += line_height;
    } else if (*p >= first_glyph && *p < 128) {
      const glyph_rect& g = glyphs[*p - first_glyph];
      line += (g.u2 - g.u1) * atlas_w;
    }
  }
  // The last line has no line feed to close it, so it is compared here. Fractions of a pixel are
  // cut off.
  out->width = static_cast<std::int32_t>(std::max(widest, line));
  out->height = static_cast<std::int32_t>(total_height);
  return true;
}
