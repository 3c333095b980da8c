// The sky's drawing: the background that opens every pass (sun light, stars, dome, sun, moon,
// twilight glow), the globe view's background, the sun and moon billboards with their halos,
// the lit moon disc that shows the phase, and the sun light's colours for each pass.
#include <algorithm>
#include <cmath>

#include "app/d3d_app.h"
#include "environment/sky.h"
#include "platform/gfx/device.h"
#include "platform/math/math.h"
#include "scene/scene_proxie.h"

namespace gfx = platform::gfx;
namespace math = platform::math;
namespace value = gfx::value;

namespace {

constexpr float pi = 3.14159265f;
constexpr float visible_below_dip = 0.05f;  // sun and moon show until this far below the horizon
constexpr float twilight_depth = 0.35f;
constexpr int moon_cells = 8;
constexpr float moon_distance = 10000.0f;
constexpr float glow_size = 1000.0f;

struct quad_vertex {
  float x, y, z;
  std::uint32_t color;
  float u, v;
};
constexpr std::uint32_t quad_fvf = gfx::fvf::xyz | gfx::fvf::diffuse | gfx::fvf::tex1;
constexpr std::uint32_t moon_fvf = gfx::fvf::xyz | gfx::fvf::normal | gfx::fvf::tex1;

math::vector3 camera_position() {
  const math::matrix* eye = proxie.current_camera.world;
  return eye ? matrix_position(*eye) : math::vector3{};
}

// A turn about the camera: the rotation with the camera's position as its translation.
math::matrix around_camera(math::matrix m) {
  matrix_add_translation(m, camera_position());
  return m;
}

// A billboard turned by yaw and pitch, `distance` ahead along the turned -z, at the camera.
math::matrix billboard(float yaw, float pitch, float distance) {
  return around_camera(
      math::matrix_multiply(math::matrix_translation(0.0f, 0.0f, -distance),
                            math::matrix_rotation_yaw_pitch_roll(yaw, pitch, 0.0f)));
}

std::uint32_t byte(float v) {
  if (!(v > 0.0f)) return 0;
  return static_cast<std::uint32_t>(std::min(255.0f, v));
}

gfx::argb opaque(float r, float g, float b) {
  return 0xFF000000u | byte(r) << 16 | byte(g) << 8 | byte(b);
}

// The states the sun and moon share: added light, no fog, no depth test, the plain material.
void begin_billboards(gfx::device& d, gfx::texture* texture, bool lit) {
  d.set_render_state(gfx::rs::dest_blend, value::blend_one);
  d.set_render_state(gfx::rs::fog_enable, 0);
  d.set_render_state(gfx::rs::lighting, lit);
  d.set_render_state(gfx::rs::zenable, value::zb_false);
  d.set_material(proxie.material_plain);
  d.set_texture(0, texture);
}

void end_billboards(gfx::device& d) {
  d.set_render_state(gfx::rs::dest_blend, value::blend_inv_src_alpha);
  d.set_render_state(gfx::rs::fog_enable, app.fog_on);
  d.set_render_state(gfx::rs::lighting, 1);
  d.set_render_state(gfx::rs::zenable, value::zb_true);
}

}  // namespace

void sky::build_moon_disc() {
  // A flat square whose normals bend like a sphere's, so a directional light shades the phase.
  const float s = moon_disc_size * 5000.0f;
  const float edge = 4.0f * s;
  moon_vertex_count = 0;
  const auto vertex = [&](float x, float y) {
    const float nx = x / edge, ny = y / edge;
    moon_vertices[moon_vertex_count++] = {x,
                                          y,
                                          -moon_distance,
                                          nx,
                                          ny,
                                          std::sqrt(std::max(0.0f, 1.0f - nx * nx - ny * ny)),
                                          (x / s + 4.0f) / 8.0f,
                                          (4.0f - y / s) / 8.0f};
  };
  for (int i = 0; i < moon_cells; ++i) {
    for (int j = 0; j < moon_cells; ++j) {
      const float x0 = -edge + s * static_cast<float>(i), x1 = x0 + s;
      const float y0 = -edge + s * static_cast<float>(j), y1 = y0 + s;
      // Seen from the camera, +x is on the left: these run clockwise on the screen.
      vertex(x1, y1), vertex(x0, y1), vertex(x0, y0);
      vertex(x1, y1), vertex(x0, y0), vertex(x1, y0);
    }
  }
}

void sky::render_background() {
  sun_light.render();
  if (!app.fog_on) return;  // under water only the light
  stars.render();
  draw_dome();
  if (proxie.sky_state[0] > proxie.sky_state[2] - visible_below_dip) render_sun();
  if (moon_elevation > proxie.sky_state[2] - visible_below_dip) render_moon();
  render_sun_glow(false);
}

void sky::render_globe_background() {
  sun_light.render();
  stars.render();
  if (proxie.sky_state[0] > proxie.sky_state[2] - visible_below_dip) render_sun();
  if (moon_elevation > proxie.sky_state[2] - visible_below_dip) render_moon();
}

void sky::render_sun_glow(bool day) {
  if (!app.use_glow) return;
  const float elevation = proxie.sky_state[0], dip = proxie.sky_state[2];
  const bool shown = day ? elevation > dip : dip - twilight_depth < elevation && elevation < dip;
  if (shown) draw_glow_dome();
}

void sky::draw_dome() {
  const float h = proxie.camera_alt;
  dome.matrix.m[1][1] = std::max(6000.0f, 0.5f * h);
  const math::vector3 c = camera_position();
  dome.matrix.m[3][0] = c.x;
  dome.matrix.m[3][1] = c.y - std::max(0.0f, 0.5f * h - 1000.0f);
  dome.matrix.m[3][2] = c.z;
  dome.render();
}

void sky::draw_glow_dome() {
  glow.matrix = around_camera(math::matrix_multiply(
      math::matrix_scaling(glow_size, glow_size, glow_size),
      math::matrix_rotation_yaw_pitch_roll(proxie.sky_state[1] + pi, -proxie.sky_state[0], 0.0f)));
  glow.render();
}

void sky::draw_quad(float s, gfx::argb color) {
  if (!app.device) return;
  // Clockwise as seen from the camera, which looks along -z: +x is on its left. The texture's
  // u runs from 1 at x = -s to 0 at x = s, v from 1 at y = -s to 0 at y = s.
  const quad_vertex v[6] = {{s, s, 0.0f, color, 0.0f, 0.0f},   {-s, s, 0.0f, color, 1.0f, 0.0f},
                            {-s, -s, 0.0f, color, 1.0f, 1.0f}, {s, s, 0.0f, color, 0.0f, 0.0f},
                            {-s, -s, 0.0f, color, 1.0f, 1.0f}, {s, -s, 0.0f, color, 0.0f, 1.0f}};
  app.device->set_fvf(quad_fvf);
  app.device->draw_primitive_up(gfx::primitive::triangle_list, 2, v, sizeof(quad_vertex));
}

void sky::render_sun() {
  if (!app.device) return;
  gfx::device& d = *app.device;
  begin_billboards(d, sun_texture, false);
  d.set_transform(gfx::transform::world,
                  billboard(proxie.sky_state[1], proxie.sky_state[0], 10.0f / disc_size));
  const float* c = proxie.sun_color;
  draw_quad(30.0f, opaque(c[0] * 255.0f, c[1] * 255.0f, c[2] * 255.0f));
  // The halos grow when the view lines up with the light that lights the world.
  const math::matrix* eye = proxie.current_camera.world;
  const gfx::light* lit_by = proxie.sun_light ? proxie.sun_light : &sun_light.d3d_light;
  const float facing = eye ? std::fabs(math::dot(matrix_forward(*eye), lit_by->direction)) : 0.0f;
  const float w = facing * facing * facing * facing * 100.0f * glow_strength;
  const gfx::argb halo = opaque(w * c[0], w * c[1], w * c[2]);
  for (float s : {60.0f, 120.0f, 240.0f}) draw_quad(s, halo);
  end_billboards(d);
}

void sky::render_moon() {
  if (!app.device) return;
  gfx::device& d = *app.device;
  begin_billboards(d, moon_texture, true);
  d.set_transform(gfx::transform::world, around_camera(math::matrix_rotation_yaw_pitch_roll(
                                             moon_azimuth, moon_elevation, 0.0f)));
  // The sun light's device index lends itself to a white light from the sun's side.
  const auto index = static_cast<std::uint32_t>(sun_light.index);
  gfx::light saved;
  d.get_light(index, saved);
  const bool saved_on = d.get_light_enable(index);
  gfx::light sunlit;
  sunlit.type = gfx::light_type::directional;
  sunlit.diffuse = {1.0f, 1.0f, 1.0f, 1.0f};
  sunlit.range = 15000.0f;
  sunlit.direction = matrix_forward(
      math::matrix_rotation_yaw_pitch_roll(proxie.sky_state[1], proxie.sky_state[0], 0.0f));
  d.set_light(index, sunlit);
  d.light_enable(index, true);
  d.set_fvf(moon_fvf);
  d.draw_primitive_up(gfx::primitive::triangle_list,
                      static_cast<std::uint32_t>(moon_vertex_count / 3), moon_vertices,
                      sizeof(moon_vertex));

  d.set_render_state(gfx::rs::lighting, 0);
  // The halo of a full moon high up; the grey level keeps its low eight bits.
  const float level =
      std::max(0.0f, -70.0f * math::dot(sun_vector, moon_vector) * moon_vector.x * glow_strength);
  const std::uint32_t b = static_cast<std::uint32_t>(std::min(level, 1e9f)) & 0xFFu;
  d.set_transform(gfx::transform::world,
                  billboard(moon_azimuth, moon_elevation, 10.0f / disc_size));
  for (float s : {50.0f, 100.0f, 200.0f}) draw_quad(s, 0xFF000000u | b << 16 | b << 8 | b);

  d.set_light(index, saved);
  d.light_enable(index, saved_on);
  end_billboards(d);
}

void sky::apply_light() {
  const float* c = proxie.sun_color;
  sun_light.set_diffuse(c[0], c[1], c[2]);
  sun_light.set_specular(c[0], c[1], c[2]);
  sun_light.set_ambient(ambient[0], ambient[1], ambient[2]);
}

void sky::apply_tinted_light() {
  // Under water the red goes first.
  const float* c = proxie.sun_color;
  sun_light.set_diffuse(c[0] * 0.25f, c[1] * 0.5f, c[2] * 0.5f);
  sun_light.set_specular(c[0] * 0.25f, c[1] * 0.5f, c[2] * 0.5f);
  sun_light.set_ambient(ambient[0] * 0.25f, ambient[1] * 0.5f, ambient[2] * 0.5f);
}
