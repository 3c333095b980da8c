// The vertex layouts of everything drawn flat over the 3D view, and the description of one
// draw that the overlay's geometry builders hand to the device: which primitive, how many.
#pragma once

#include <cstddef>
#include <cstdint>

// Position and colour (0xAARRGGBB), 16 bytes: the layout of the coloured primitives.
struct coloured_vertex {
  float x = 0.0f, y = 0.0f, z = 0.0f;
  std::uint32_t colour = 0;
};
static_assert(sizeof(coloured_vertex) == 16);

// Position, colour and texture coordinates, 24 bytes: glyph quads and textured quads.
struct textured_vertex {
  float x = 0.0f, y = 0.0f, z = 0.0f;
  std::uint32_t colour = 0;
  float u = 0.0f, v = 0.0f;
};
static_assert(sizeof(textured_vertex) == 24);
static_assert(offsetof(textured_vertex, u) == 16);

enum class primitive_kind : std::uint8_t { line_list, line_strip, triangle_list, triangle_strip };

// One draw of `vertex_count` vertices from `first` in the vertex array it was built in.
struct overlay_draw {
  primitive_kind kind = primitive_kind::line_list;
  int first = 0;
  int vertex_count = 0;
  int primitive_count = 0;
};

inline overlay_draw make_overlay_draw(primitive_kind kind, int first, int vertex_count,
                                      int primitive_count) {
  return {kind, first, vertex_count, primitive_count};
}
