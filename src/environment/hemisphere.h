// The sky dome and the sun glow: a flat cone of vertex-coloured triangles that the sky places
// and recolours. The dome is drawn over the whole scene and fades into the fog toward the
// horizon; the glow is a cone of soft light pointing at the sun, added near it.
#pragma once

#include <cstdint>

#include "platform/math/types.h"

namespace platform::gfx {
class vertex_buffer;
class vertex_shader;
}  // namespace platform::gfx

class hemisphere {
 public:
  static constexpr std::uint32_t capacity = 1200;  // vertices of the buffer
  static constexpr int rings = 10;
  static constexpr int segments = 18;

  hemisphere();
  virtual ~hemisphere();
  hemisphere(const hemisphere&) = delete;
  hemisphere& operator=(const hemisphere&) = delete;

  // Builds the mesh in the mode glow_mode names, and the scaling (sx, sy, sz) of `matrix`; the
  // dome also loads its fog shader. False when the buffer cannot be made; a buffer that cannot
  // be filled stays empty.
  bool create(float sx, float sy, float sz);
  // Recolours the vertices (channels 0..1; the glow keeps its fall-off from apex to rim);
  // nothing when the colour equals the one this hemisphere was last given.
  void set_color(float r, float g, float b, float a);
  // Draws additively over the scene, with the pass's fog (the dome) or none (the glow). Inside
  // the layered fog the dome's shader fogs each vertex by the part of its path in the layer.
  void render();
  void release();

  // The grey level of ring k's inner edge (outer false) or outer edge, 127 at the apex falling
  // to 0 at the rim: the glow's fall-off.
  static std::int32_t glow_level(int ring, bool outer);

  bool glow_mode = false;  // set by the owner before create
  std::int32_t vertex_count = 0;
  platform::math::matrix matrix;  // world transform: the scaling, then the owner's placement
  platform::gfx::vertex_buffer* vertex_buffer = nullptr;
  platform::gfx::vertex_shader* vertex_shader = nullptr;  // the dome's; null without one

 private:
  // The fog shader from the program's resources; none when it is missing or refused.
  void load_fog_shader();
  // The shader's registers: transforms, the layer and the camera's heights, the fog rates.
  void set_fog_constants();

  std::uint32_t last_color_ = 0;  // the packed colour last written into the mesh
};
