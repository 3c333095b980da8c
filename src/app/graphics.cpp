// The 2D drawing record: its fonts and their life cycle, the text operations that pick a font
// and scale, the transform helpers, and the GUI primitives built into the scratch buffer.
#include "app/graphics.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "platform/math/math.h"

namespace math = platform::math;

namespace {

// One row for each font slot, in slot order. The index doubles as the font argument of the text
// calls, and the bold variants rely on row 0 being plain and row 1 bold, so reordering the table
// changes what callers get.
struct font_spec {
  std::uint32_t points;
  std::uint32_t flags;
};

// Normal, bold, fixed pitch, large, medium, small.
constexpr font_spec font_specs[graphics::font_count] = {{10, 0},
                                                        {10, d3d_font::flag_bold},
                                                        {10, d3d_font::flag_fixed_pitch},
                                                        {18, d3d_font::flag_bold},
                                                        {12, d3d_font::flag_bold},
                                                        {8, 0}};

// The x, y, z part of a matrix row. With row vectors, row 0 is where the world transform sends the
// x axis and row 1 the y axis, so a row's length is the scale along that axis.
math::vector3 row(const math::matrix& m, int r) {
  return {m.m[r][0], m.m[r][1], m.m[r][2]};
}

// Choosing d as minus the dot product makes the plane equation zero at `point` and positive on the
// side the normal points to, which is the kept side in clipping.
math::plane plane_through(const math::vector3& normal, const math::vector3& point) {
  return {normal.x, normal.y, normal.z, -math::dot(normal, point)};
}

}  // namespace

graphics::graphics() {
  // "NULL" is no installed face's name: each font gets the default face of its pitch.
  for (int i = 0; i < font_count; ++i) {
    // The nothrow form leaves a null slot when memory runs out, so code that walks or looks up
    // fonts has to test for null. Glyphs exist only after restore has built the atlases.
    fonts[i] = new (std::nothrow) d3d_font("NULL", font_specs[i].points, font_specs[i].flags);
  }
}

// Nothing goes wrong if release was already called, because it leaves null slots behind.
graphics::~graphics() {
  release();
}

// Rebuilds atlases only for fonts that still exist: after release the slots are null and this does
// nothing, as it never constructs fonts. The result of create_atlas is not passed on, so one font
// that fails does not stop the rest.
void graphics::restore(std::uint32_t max_texture_side) {
  for (d3d_font* font : fonts) {
    if (font) font->create_atlas(max_texture_side);
  }
}

void graphics::release() {
  // The loop variable is a reference to the pointer, so the slot itself is nulled rather than a
  // copy.
  for (d3d_font*& font : fonts) {
    delete font;
    font = nullptr;
  }
}

// Divides out the world's scale: with a screen scale of 1 and a world that doubles x, text_scale_x
// becomes 0.5. The result is stored and applied when text is queued or drawn, so call this after
// the world changes and before laying text out. Rows 0 and 1 must not have zero length.
void graphics::fit_text_scale(const math::matrix& world) {
  text_scale_x = screen_scale_x / math::length(row(world, 0));
  text_scale_y = screen_scale_y / math::length(row(world, 1));
}

// The planes come in the order y1, y2, x1, x2, with normals pointing into the rectangle, so y1
// must be below y2 and x1 below x2. With an identity world and y1 = -0.5 the first plane is (0, 1,
// 0, 0.5): y = 0 gives 0.5 and is kept, y = -1 gives -0.5 and is cut. Each point sets one
// coordinate only, which suffices while the world's x and y axes stay perpendicular.
std::array<math::plane, 4> graphics::clip_planes(const math::matrix& world, float x1, float y1,
                                                 float x2, float y2) {
  const math::vector3 up = math::vec3_normalize(row(world, 1));
  const math::vector3 right = math::vec3_normalize(row(world, 0));
  return {plane_through(up, math::vec3_transform_coord({0.0f, y1, 0.0f}, world)),
          plane_through(-up, math::vec3_transform_coord({0.0f, y2, 0.0f}, world)),
          plane_through(right, math::vec3_transform_coord({x1, 0.0f, 0.0f}, world)),
          plane_through(-right, math::vec3_transform_coord({x2, 0.0f, 0.0f}, world))};
}

// --- text ---

d3d_font* graphics::font_at(int index) const {
  // Null covers both a bad index and an empty slot, so callers need a single test.
  return index >= 0 && index < font_count ? fonts[index] : nullptr;
}

void graphics::begin_text(int font) {
  if (d3d_font* f = font_at(font)) f->begin();
}

// The span looks into the font's own batch rather than a copy, so draw it before laying out more
// text in that font or releasing the fonts.
std::span<const textured_vertex> graphics::end_text(int font) {
  d3d_font* f = font_at(font);
  return f ? f->flush() : std::span<const textured_vertex>{};
}

// The size arguments multiply the scale kept by fit_text_scale, so 1.0 means the glyph's natural
// size. The start offset is fixed at zero here.
void graphics::queue_text(float x1, float y1, float x2, float y2, const char* text,
                          std::uint32_t colour, float size_x, float size_y, int font,
                          std::uint32_t flags) {
  if (d3d_font* f = font_at(font)) {
    f->queue_text(device_viewport(), x1, y1, x2, y2, text, flags, 0.0f, 0.0f, size_x * text_scale_x,
                  size_y * text_scale_y, colour);
  }
}

std::span<const textured_vertex> graphics::draw_text(float x1, float y1, float x2, float y2,
                                                     const char* text, std::uint32_t colour,
                                                     float size_x, float size_y, int font,
                                                     std::uint32_t flags) {
  // This layout reuses the start of the font's batch storage, so glyphs queued in the same font
  // must be taken with end_text and drawn first.
  d3d_font* f = font_at(font);
  if (!f) return {};
  return f->draw_text(device_viewport(), x1, y1, x2, y2, text, flags, 0.0f, 0.0f,
                      size_x * text_scale_x, size_y * text_scale_y, colour);
}

void graphics::queue_text_at(float x, float y, const char* text, std::uint32_t colour, float size_x,
                             float size_y, int font) {
  if (d3d_font* f = font_at(font)) {
    f->queue_text_at(device_viewport(), x, y, text, colour, size_x * text_scale_x,
                     size_y * text_scale_y);
  }
}

void graphics::queue_text_rgba(float x1, float y1, float x2, float y2, const char* text, float r,
                               float g, float b, float a, bool bold, std::uint32_t flags) {
  queue_text(x1, y1, x2, y2, text, pack_colour(r, g, b, a), 1.0f, 1.0f, bold ? 1 : 0, flags);
}

std::span<const textured_vertex> graphics::draw_text_rgba(float x1, float y1, float x2, float y2,
                                                          const char* text, float r, float g,
                                                          float b, float a, bool bold,
                                                          std::uint32_t flags) {
  return draw_text(x1, y1, x2, y2, text, pack_colour(r, g, b, a), 1.0f, 1.0f, bold ? 1 : 0, flags);
}

std::span<const textured_vertex> graphics::draw_text_sized(float x1, float y1, float x2, float y2,
                                                           const char* text, std::uint32_t colour,
                                                           float size, bool bold,
                                                           std::uint32_t flags) {
  // The two factors make glyphs narrower and flatter than their natural shape: size 2 gives 1.5
  // across and 1.12 up, before the text scale is applied.
  return draw_text(x1, y1, x2, y2, text, colour, size * 0.75f, size * 0.56f, bold ? 1 : 0, flags);
}

// Alpha goes in the top byte, then red, green and blue: r = 1, g = 0.5, b = 0, a = 1 packs to
// 0xFFFF7F00.
std::uint32_t graphics::pack_colour(float r, float g, float b, float a) {
  // Truncated toward zero: 1.0 gives 255 and 0.5 gives 127.
  const auto channel = [](float v) {
    // Clamping comes first because a value above 1 would spill into the neighbouring channel's
    // bits, and converting a negative float to unsigned is undefined.
    return static_cast<std::uint32_t>(std::clamp(v, 0.0f, 1.0f) * 255.0f);
  };
  return channel(a) << 24 | channel(r) << 16 | channel(g) << 8 | channel(b);
}

// --- GUI primitives ---

void graphics::put(int index, float x, float y, std::uint32_t colour) {
  // The index is not checked, so a primitive must stay below scratch_size. The flat primitives lie
  // at z = 0.
  scratch[static_cast<std::size_t>(index)] = {x, y, 0.0f, colour};
}

// Like the other primitives here it writes from vertex 0, so the returned draw must be submitted
// before the next primitive is built. The first corner is repeated to close the strip: five
// vertices make four lines.
overlay_draw graphics::draw_rect(float x1, float y1, float x2, float y2, std::uint32_t colour) {
  put(0, x1, y1, colour);
  put(1, x2, y1, colour);
  put(2, x2, y2, colour);
  put(3, x1, y2, colour);
  put(4, x1, y1, colour);
  return make_overlay_draw(primitive_kind::line_strip, 0, 5, 4);
}

overlay_draw graphics::fill_rect(float x1, float y1, float x2, float y2, std::uint32_t colour) {
  return fill_gradient_rect(x1, y1, x2, y2, colour, colour);
}

overlay_draw graphics::fill_gradient_rect(float x1, float y1, float x2, float y2,
                                          std::uint32_t colour_1, std::uint32_t colour_2) {
  // The two triangles share the diagonal from (x1, y1) to (x2, y2). Colour depends only on the y
  // edge, so it blends in y and stays constant along x.
  put(0, x1, y1, colour_1);
  put(1, x2, y1, colour_1);
  put(2, x2, y2, colour_2);
  put(3, x2, y2, colour_2);
  put(4, x1, y2, colour_2);
  put(5, x1, y1, colour_1);
  return make_overlay_draw(primitive_kind::triangle_list, 0, 6, 2);
}

// Colour a goes on the y1 and x2 edges, b on the y2 and x1 edges, and `pressed` swaps them. A line
// list with repeated corners keeps each edge one colour; a strip would blend the colours along an
// edge.
overlay_draw graphics::draw_bevel(float x1, float y1, float x2, float y2, bool pressed,
                                  std::uint32_t colour_a, std::uint32_t colour_b) {
  const std::uint32_t a = pressed ? colour_b : colour_a;
  const std::uint32_t b = pressed ? colour_a : colour_b;
  put(0, x1, y1, a);
  put(1, x2, y1, a);
  put(2, x2, y1, a);
  put(3, x2, y2, a);
  put(4, x2, y2, b);
  put(5, x1, y2, b);
  put(6, x1, y2, b);
  put(7, x1, y1, b);
  return make_overlay_draw(primitive_kind::line_list, 0, 8, 4);
}

// dx and dy are measured from the corner (x1, y1), not from the centre, and are not limited to the
// rectangle.
overlay_draw graphics::draw_crosshair(float x1, float y1, float x2, float y2, float dx, float dy,
                                      std::uint32_t colour) {
  put(0, x1, y1 + dy, colour);
  put(1, x2, y1 + dy, colour);
  put(2, x1 + dx, y1, colour);
  put(3, x1 + dx, y2, colour);
  return make_overlay_draw(primitive_kind::line_list, 0, 4, 2);
}

// Two diagonal strokes of two triangles each. In overlay units the offsets are about 0.75 pixel in
// both directions (0.00234375 * 320 and 0.0031245 * 240), so the stroke width stays fixed whatever
// the rectangle's size, and the ends reach slightly outside it.
overlay_draw graphics::fill_x_mark(float x1, float y1, float x2, float y2, std::uint32_t colour) {
  constexpr float dx = 0.00234375f;
  constexpr float dy = 0.0031245f;
  put(0, x1 - dx, y1 + dy, colour);
  put(1, x2 - dx, y2 + dy, colour);
  put(2, x1 + dx, y1 - dy, colour);
  put(3, x1 + dx, y1 - dy, colour);
  put(4, x2 - dx, y2 + dy, colour);
  put(5, x2 + dx, y2 - dy, colour);
  put(6, x1 + dx, y2 + dy, colour);
  put(7, x2 + dx, y1 + dy, colour);
  put(8, x2 - dx, y1 - dy, colour);
  put(9, x2 - dx, y1 - dy, colour);
  put(10, x1 - dx, y2 - dy, colour);
  put(11, x1 + dx, y2 + dy, colour);
  return make_overlay_draw(primitive_kind::triangle_list, 0, 12, 4);
}

// The tip is on the y1 side, since y grows upward. The inset takes a quarter of the width from
// each side and 0.35 of the height from each end: in a unit square the base runs from (0.25, 0.65)
// to (0.75, 0.65) with the tip at (0.5, 0.35).
overlay_draw graphics::fill_triangle_down(float x1, float y1, float x2, float y2,
                                          std::uint32_t colour, bool inset) {
  const float ix = inset ? 0.25f * (x2 - x1) : 0.0f;
  const float iy = inset ? 0.35f * (y2 - y1) : 0.0f;
  put(0, x1 + ix, y2 - iy, colour);
  put(1, (x1 + x2) / 2.0f, y1 + iy, colour);
  put(2, x2 - ix, y2 - iy, colour);
  return make_overlay_draw(primitive_kind::triangle_list, 0, 3, 1);
}

// The vertices run in the opposite winding to fill_triangle_down, so both show only when culling
// is off.
overlay_draw graphics::fill_triangle_up(float x1, float y1, float x2, float y2,
                                        std::uint32_t colour, bool inset) {
  const float ix = inset ? 0.25f * (x2 - x1) : 0.0f;
  const float iy = inset ? 0.35f * (y2 - y1) : 0.0f;
  put(0, x1 + ix, y1 + iy, colour);
  put(1, (x1 + x2) / 2.0f, y2 - iy, colour);
  put(2, x2 - ix, y1 + iy, colour);
  return make_overlay_draw(primitive_kind::triangle_list, 0, 3, 1);
}

// The inset fractions trade places for the sideways triangles: 0.35 always applies along the
// pointing direction and 0.25 across it.
overlay_draw graphics::fill_triangle_left(float x1, float y1, float x2, float y2,
                                          std::uint32_t colour, bool inset) {
  const float ix = inset ? 0.35f * (x2 - x1) : 0.0f;
  const float iy = inset ? 0.25f * (y2 - y1) : 0.0f;
  put(0, x2 - ix, y2 - iy, colour);
  put(1, x2 - ix, y1 + iy, colour);
  put(2, x1 + ix, (y1 + y2) / 2.0f, colour);
  return make_overlay_draw(primitive_kind::triangle_list, 0, 3, 1);
}

overlay_draw graphics::fill_triangle_right(float x1, float y1, float x2, float y2,
                                           std::uint32_t colour, bool inset) {
  const float ix = inset ? 0.35f * (x2 - x1) : 0.0f;
  const float iy = inset ? 0.25f * (y2 - y1) : 0.0f;
  put(0, x1 + ix, y2 - iy, colour);
  put(1, x2 - ix, (y1 + y2) / 2.0f, colour);
  put(2, x1 + ix, y1 + iy, colour);
  return make_overlay_draw(primitive_kind::triangle_list, 0, 3, 1);
}

// The strip alternates upper and lower points of a band a quarter of the height thick. In a 4 by 4
// rectangle at the origin the pairs are (1, 3) and (1, 2), then (2, 1) and (2, 0), then (3, 3) and
// (3, 2).
overlay_draw graphics::fill_chevron_down(float x1, float y1, float x2, float y2,
                                         std::uint32_t colour) {
  const float qx = (x2 - x1) / 4.0f;
  const float qy = (y2 - y1) / 4.0f;
  const float cx = (x1 + x2) / 2.0f;
  const float cy = (y1 + y2) / 2.0f;
  put(0, x1 + qx, cy + qy, colour);
  put(1, x1 + qx, cy, colour);
  put(2, cx, y1 + qy, colour);
  put(3, cx, y1, colour);
  put(4, x2 - qx, cy + qy, colour);
  put(5, x2 - qx, cy, colour);
  return make_overlay_draw(primitive_kind::triangle_strip, 0, 6, 4);
}

// The slant d is 0.3 of the height: a tab 10 wide and 1 high has a y1 edge from 0.3 to 9.7 and a
// y2 line from -0.3 to 10.3. The outline starts at vertex 6, behind the fill, so both draws are
// valid together.
overlay_draw_pair graphics::draw_tab(float x1, float y1, float x2, float y2, std::uint32_t colour_1,
                                     std::uint32_t colour_2, std::uint32_t line_colour) {
  const float d = 0.3f * (y2 - y1);
  put(0, x1 + d, y1, colour_1);
  put(1, x2 - d, y1, colour_1);
  put(2, x2, y2, colour_2);
  put(3, x2, y2, colour_2);
  put(4, x1, y2, colour_2);
  put(5, x1 + d, y1, colour_1);
  put(6, x2 + d, y2, line_colour);
  put(7, x1 - d, y2, line_colour);
  put(8, x1, y2, line_colour);
  put(9, x1 + d, y1, line_colour);
  put(10, x2 - d, y1, line_colour);
  put(11, x2, y2, line_colour);
  return {make_overlay_draw(primitive_kind::triangle_list, 0, 6, 2),
          make_overlay_draw(primitive_kind::line_strip, 6, 6, 5)};
}

// (u1, v1) belongs to the corner (x1, y1). The quad is returned by value and leaves `scratch`
// alone.
std::array<textured_vertex, 6> graphics::textured_quad(float x1, float y1, float x2, float y2,
                                                       float u1, float v1, float u2, float v2,
                                                       std::uint32_t colour) {
  const textured_vertex a{x1, y1, 0.0f, colour, u1, v1};
  const textured_vertex b{x2, y1, 0.0f, colour, u2, v1};
  const textured_vertex c{x2, y2, 0.0f, colour, u2, v2};
  const textured_vertex d{x1, y2, 0.0f, colour, u1, v2};
  return {a, b, c, c, d, a};
}

// `size` is the distance from the centre to a corner, not a side length. The corners sit at 45,
// 135, 225 and 315 degrees plus `angle`, so at angle 0 the first is the upper right one, matching
// its texture coordinate (1, 0).
std::array<textured_vertex, 6> graphics::rotated_texture_quad(float x, float y, float size,
                                                              float angle, std::uint32_t colour) {
  constexpr float quarter = 0.78539816f;
  constexpr float uv[4][2] = {{1.0f, 0.0f}, {0.0f, 0.0f}, {0.0f, 1.0f}, {1.0f, 1.0f}};
  textured_vertex corner[4];
  for (int k = 0; k < 4; ++k) {
    const float b = angle + quarter * static_cast<float>(2 * k + 1);
    // The 4/3 on y makes up for units of 320 pixels across but 240 up: at size 0.1 and angle 0 a
    // corner lies about 22.6 pixels from the centre both ways. Without it the picture would be
    // squashed and would distort as it turns.
    corner[k] = {x + std::cos(b) * size,
                 y + std::sin(b) * size * (4.0f / 3.0f),
                 0.0f,
                 colour,
                 uv[k][0],
                 uv[k][1]};
  }
  return {corner[0], corner[1], corner[2], corner[2], corner[3], corner[0]};
}
