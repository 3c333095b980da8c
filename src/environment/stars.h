// The star field: up to 2048 textured quads on a sphere around the camera, read once from
// "graphics\star_map.txt", turned by the sky with the time of day and the latitude and faded
// by the colour it is given.
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/gfx/types.h"
#include "platform/math/types.h"

namespace platform::gfx {
class texture;
class vertex_buffer;
}  // namespace platform::gfx

struct star_vertex {
  float x, y, z;
  float u, v;
};

class stars {
 public:
  static constexpr int max_stars = 2048;
  static constexpr int vertices_per_star = 6;
  static constexpr std::uint32_t buffer_vertices = max_stars * vertices_per_star;

  stars();
  virtual ~stars();
  stars(const stars&) = delete;
  stars& operator=(const stars&) = delete;

  // Builds the quads from the star map and loads the texture; false when the buffer cannot be
  // made or filled. A missing map leaves the field empty.
  bool load();
  // Draws the visible stars around the camera; in the near view only those above the camera's
  // horizontal plane.
  void render();
  // The colour of every star (ambient light only); black hides the field.
  void set_color(float r, float g, float b, float a);
  void release();

  bool visible = true;
  std::int32_t star_count = 0;
  std::int32_t draw_vertex_count = 0;
  std::int32_t visible_limit = 512;
  float size_scale = 0.0002f;          // radians of quad edge per unit of a star's size
  float sphere_radius = 32000.0f;      // metres
  platform::math::matrix star_matrix;  // the sphere's turn; its translation follows the camera
  platform::gfx::material material;
  platform::gfx::vertex_buffer* vertex_buffer = nullptr;
  platform::gfx::texture* texture = nullptr;
};

// Fills `out` (room for stars::buffer_vertices) with the quads of a star map's text: a leading
// number, then records of size, A and B (degrees) until the text ends, a value fails to read or
// stars::max_stars are built. A record with a non-finite value is a star of size 0. Returns the
// number of stars built.
int build_star_quads(std::string_view text, float sphere_radius, float size_scale,
                     star_vertex* out);
