// The sky dome and sun glow mesh: ten rings of eighteen segments from the apex to the rim (the
// dome with a skirt down to below the horizon), recoloured in place, drawn additively.
#include "environment/hemisphere.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <string>

#include "app/d3d_app.h"
#include "platform/gfx/device.h"
#include "platform/math/math.h"
#include "platform/os/resources.h"
#include "scene/scene_proxie.h"

namespace gfx = platform::gfx;
namespace math = platform::math;
namespace value = gfx::value;

namespace {

// Position, then colour, with no gap: the order that dome_fvf declares, and render passes this
// size as the stride.
struct dome_vertex {
  float x, y, z;
  std::uint32_t color;
};
constexpr std::uint32_t dome_fvf = gfx::fvf::xyz | gfx::fvf::diffuse;

constexpr float pi = 3.14159265f;
constexpr float segment_angle = 0.34906587f;  // 20 degrees
constexpr float ring_width = 0.1f;
constexpr float skirt_depth = -10.0f;  // the skirt's point, below the rim
constexpr std::uint32_t dome_blue = 0xFF3F7FFFu;
constexpr int fog_shader_id = 182;
constexpr float fog_density_visibility = 2.3f;  // exponential fog: 10% left at the visibility
constexpr float e = 2.7182817f;

// The six corners of a segment's two triangles: which edge (outer or inner) and which of its
// two angles (the second or the first) each takes.
constexpr bool corner_outer[6] = {false, true, true, false, true, false};
constexpr bool corner_second[6] = {false, false, true, false, true, true};

// A level above 255 would spill into the next channel; glow_level stays within 0..127.
std::uint32_t grey(std::int32_t level) {
  const auto l = static_cast<std::uint32_t>(level);
  return 0xFF000000u | l << 16 | l << 8 | l;
}

std::uint32_t channel(float v) {
  // Out-of-range and non-finite values saturate rather than wrap into the next channel.
  if (!(v > 0.0f)) return 0;
  // The fraction is cut off, so 0.5 gives 127. The test above is written negated so that NaN also
  // ends as 0.
  return static_cast<std::uint32_t>(std::min(255.0f, v * 255.0f));
}

std::uint32_t scaled(std::int32_t level, float v) {
  if (!(v > 0.0f)) return 0;
  return static_cast<std::uint32_t>(std::min(255.0f, static_cast<float>(level) * v));
}

// Render states take 32-bit integers, so the float's bits are passed unchanged. A visibility of
// 1000 gives 0.0023; the floor of 1 keeps zero out of the division.
std::uint32_t density(float visibility) {
  return std::bit_cast<std::uint32_t>(fog_density_visibility / std::max(1.0f, visibility));
}

// Fills four registers from `reg` on. Transposed, each register holds one column of the row-vector
// matrix, ready for a dot product with the position.
void vertex_matrix(gfx::device& d, std::uint32_t reg, const math::matrix& m) {
  const math::matrix t = math::matrix_transpose(m);
  d.set_vertex_shader_constant_f(reg, &t.m[0][0], 4);
}

void vertex_constant(gfx::device& d, std::uint32_t reg, float x, float y, float z, float w) {
  const float v[4] = {x, y, z, w};
  d.set_vertex_shader_constant_f(reg, v, 1);
}

}  // namespace

hemisphere::hemisphere() : matrix(math::matrix_identity()) {}

hemisphere::~hemisphere() {
  release();
}

// The phase runs from 0.5 at the apex to -0.5 at the rim, half a sine wave. Ring 4's outer edge
// has phase 0 and level 63; ring k's outer edge shares its phase with the inner edge of ring k +
// 1, so neighbouring rings meet without a step.
std::int32_t hemisphere::glow_level(int ring, bool outer) {
  const float phase = (outer ? 0.4f : 0.5f) - ring_width * static_cast<float>(ring);
  return static_cast<std::int32_t>((std::sin(phase * pi) * 0.5f + 0.5f) * 127.0f);
}

bool hemisphere::create(float sx, float sy, float sz) {
  // Overwrites the whole matrix, so the owner has to place the mesh after this call.
  matrix = math::matrix_scaling(sx, sy, sz);
  // Zeroed before anything can fail: render and set_color both do nothing while the count is 0.
  vertex_count = 0;
  if (!app.device) return false;
  release();
  // The dome needs 10 x 18 x 6 = 1080 vertices plus 18 x 3 = 54 for the skirt, 1134 of the 1200.
  // The writes below are not checked against the capacity, so more rings or segments need a larger
  // one.
  if (!KS_CHECK(app.device->create_vertex_buffer(capacity * sizeof(dome_vertex), 0, dome_fvf,
                                                 gfx::pool::managed, &vertex_buffer))) {
    return false;
  }
  void* data = nullptr;
  // A failed lock still counts as success, with the count left at 0 and the fog shader not loaded.
  if (!KS_CHECK(vertex_buffer->lock(0, 0, &data, 0))) return true;
  auto* v = static_cast<dome_vertex*>(data);
  int n = 0;
  for (int k = 0; k < rings; ++k) {
    // Ring 0 has an inner radius of 0, so the second triangle of each of its segments collapses to
    // no area.
    const float radii[2] = {ring_width * static_cast<float>(k),
                            ring_width * static_cast<float>(k + 1)};
    const std::uint32_t glow_colors[2] = {grey(glow_level(k, false)), grey(glow_level(k, true))};
    for (int s = 0; s < segments; ++s) {
      const float angles[2] = {segment_angle * static_cast<float>(s),
                               segment_angle * static_cast<float>(s + 1)};
      for (int c = 0; c < 6; ++c) {
        const float r = radii[corner_outer[c]];
        const float a = angles[corner_second[c]];
        const float across = std::cos(a) * r, along = std::sin(a) * r;
        // The height falls linearly with the radius: at r = 0.4 it is 0.6. The glow has its axis
        // along z, the dome along y; both have the apex at 1 and the rim at 0.
        v[n++] = glow_mode ? dome_vertex{across, along, 1.0f - r, glow_colors[corner_outer[c]]}
                           : dome_vertex{across, 1.0f - r, along, dome_blue};
      }
    }
  }
  if (!glow_mode) {
    // The skirt closes the dome below the rim, so nothing of the clear colour shows under it.
    for (int s = 0; s < segments; ++s) {
      // Each skirt triangle joins one rim segment to the single point on the axis, which the
      // matrix scales along with the rest.
      const float a0 = segment_angle * static_cast<float>(s), a1 = a0 + segment_angle;
      v[n++] = {std::cos(a0), 0.0f, std::sin(a0), dome_blue};
      v[n++] = {std::cos(a1), 0.0f, std::sin(a1), dome_blue};
      v[n++] = {0.0f, skirt_depth, 0.0f, dome_blue};
    }
  }
  vertex_buffer->unlock();
  // Set only after the buffer is filled, which is what makes the mesh drawable.
  vertex_count = n;
  if (!glow_mode) load_fog_shader();
  return true;
}

void hemisphere::load_fog_shader() {
  const platform::os::resource_entry* text =
      platform::os::find_resource("shaders", std::to_string(fog_shader_id) + ".vert");
  // Without the shader the dome still draws: render then takes the plain fog branch, inside the
  // layer too.
  if (!text) return;
  std::string log;
  if (platform::os::failed(app.device->create_vertex_shader(
          reinterpret_cast<const char*>(text->data), &vertex_shader, &log))) {
    app.log("Failed to load shader %d: %s", fog_shader_id, log.c_str());
  }
}

// View and projection are read back from the device, so they must be set for the current camera
// before render gets here.
void hemisphere::set_fog_constants() {
  gfx::device& d = *app.device;
  const scene_proxie& p = proxie;
  const math::matrix world_view =
      math::matrix_multiply(matrix, d.get_transform(gfx::transform::view));
  vertex_matrix(d, 0,
                math::matrix_multiply(world_view, d.get_transform(gfx::transform::projection)));
  vertex_matrix(d, 8, world_view);
  vertex_matrix(d, 12, matrix);
  // The camera's world height lets the shader turn each vertex's into an altitude.
  const float camera_y = p.current_camera.world ? p.current_camera.world->m[3][1] : 0.0f;
  // The difference of the altitudes is above 0 here, because render chooses this path only with
  // the camera below the fog's top.
  vertex_constant(d, 7, p.fog_alt, p.camera_alt, p.fog_alt - p.camera_alt, camera_y);
  vertex_constant(d, 16, p.fog_air, 1.0f, fog_density_visibility / std::max(1.0f, p.fog_air), e);
  vertex_constant(d, 17, p.sky_far, 1.0f, fog_density_visibility / std::max(1.0f, p.fog_max), e);
}

void hemisphere::set_color(float r, float g, float b, float a) {
  const std::uint32_t packed = channel(a) << 24 | channel(r) << 16 | channel(g) << 8 | channel(b);
  // Compared after packing to 8 bits a channel, so a change too small to alter a byte costs no
  // lock.
  if (packed == last_color_ || !vertex_buffer || vertex_count <= 0) return;
  void* data = nullptr;
  if (!KS_CHECK(vertex_buffer->lock(0, 0, &data, 0))) return;
  auto* v = static_cast<dome_vertex*>(data);
  if (glow_mode) {
    // Must visit rings, segments and corners in the order create wrote them, since n is the only
    // link between a vertex and its ring. Levels are computed afresh rather than read back, so
    // repeated recolouring does not wear the fall-off down: level 63 at r = 0.5 is 31 each time.
    int n = 0;
    for (int k = 0; k < rings && n < vertex_count; ++k) {
      std::uint32_t colors[2];
      for (int edge = 0; edge < 2; ++edge) {
        const std::int32_t level = glow_level(k, edge == 1);
        colors[edge] =
            0xFF000000u | scaled(level, r) << 16 | scaled(level, g) << 8 | scaled(level, b);
      }
      for (int s = 0; s < segments; ++s) {
        for (int c = 0; c < 6; ++c) v[n++].color = colors[corner_outer[c]];
      }
    }
  } else {
    for (int i = 0; i < vertex_count; ++i) v[i].color = packed;
  }
  vertex_buffer->unlock();
  // Recorded only after a successful write; when the lock fails, the next call with the same
  // colour tries again.
  last_color_ = packed;
}

void hemisphere::render() {
  if (!vertex_buffer || vertex_count < 3 || !app.device) return;
  gfx::device& d = *app.device;
  d.set_transform(gfx::transform::world, matrix);
  d.set_render_state(gfx::rs::cull_mode, value::cull_none);
  d.set_render_state(gfx::rs::lighting, 0);
  // Only the destination factor is set; the source factor and the blend switch are the caller's.
  d.set_render_state(gfx::rs::dest_blend, value::blend_one);
  d.set_render_state(gfx::rs::zenable, value::zb_false);
  d.set_material(proxie.material_plain);
  d.set_texture(0, nullptr);
  // Inside the layered fog the path's share of the layer decides the fog, vertex by vertex.
  const bool layered = !glow_mode && vertex_shader && app.terrain_pass_flags[0] &&
                       proxie.camera_alt < proxie.fog_alt;
  if (glow_mode) {
    d.set_render_state(gfx::rs::fog_enable, 0);
  } else if (layered) {
    // Direct3D applies vertex fog only while table fog is off, so the two modes are swapped here
    // and swapped back after the draw.
    d.set_render_state(gfx::rs::fog_table_mode, value::fog_none);
    d.set_render_state(gfx::rs::fog_vertex_mode, value::fog_exp);
    d.set_vertex_shader(vertex_shader);
    set_fog_constants();
  } else {
    d.set_render_state(gfx::rs::fog_density, density(proxie.sky_far));
  }
  d.set_stream_source(0, vertex_buffer, 0, sizeof(dome_vertex));
  d.set_fvf(dome_fvf);
  d.draw_primitive(gfx::primitive::triangle_list, 0, static_cast<std::uint32_t>(vertex_count / 3));

  // The states return to fixed values, not to those found on entry, so code drawn after this gets
  // lighting, depth test and alpha blending on these terms. The world transform, material and
  // texture stay changed.
  d.set_render_state(gfx::rs::cull_mode, static_cast<std::uint32_t>(app.cull_mode));
  d.set_render_state(gfx::rs::lighting, 1);
  d.set_render_state(gfx::rs::dest_blend, value::blend_inv_src_alpha);
  d.set_render_state(gfx::rs::zenable, value::zb_true);
  if (glow_mode) {
    d.set_render_state(gfx::rs::fog_enable, app.fog_on);
  } else if (layered) {
    d.set_render_state(gfx::rs::fog_table_mode, value::fog_exp);
    d.set_render_state(gfx::rs::fog_vertex_mode, value::fog_none);
    d.set_vertex_shader(nullptr);
  } else {
    d.set_render_state(gfx::rs::fog_density, density(app.visibility));
  }
}

void hemisphere::release() {
  gfx::release(vertex_buffer);
  gfx::release(vertex_shader);
  vertex_count = 0;
  // Forgetting the colour makes the first set_color after a rebuild write to the new mesh, even
  // when the colour is the same as before.
  last_color_ = 0;
}
