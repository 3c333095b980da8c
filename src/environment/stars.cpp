// The star field: its quads built once from the star map into one static buffer, drawn with a
// single call around the camera, faded by the material colour alone.
#include "environment/stars.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <string>

#include "app/d3d_app.h"
#include "environment/sky_local.h"
#include "platform/gfx/device.h"
#include "platform/math/math.h"
#include "platform/os/files.h"
#include "scene/scene_proxie.h"
#include "scene_graph/frame.h"

namespace gfx = platform::gfx;
namespace math = platform::math;
namespace value = gfx::value;

namespace {

constexpr const char* star_map_file = "graphics\\star_map.txt";
constexpr const char* star_texture_file = "graphics\\star.dds";
constexpr std::size_t star_map_limit = 1 << 20;  // far beyond 2048 records of three numbers
constexpr float degrees = 0.017453292f;
constexpr std::uint32_t star_fvf = gfx::fvf::xyz | gfx::fvf::tex1;

// A number as the stream extraction reads one, the whole token; infinities and NaN are read as
// such, and a value beyond the float range fails.
bool read_number(std::string_view token, float& out) {
  // from_chars takes no leading plus, so one is dropped here. A lone "+" or a doubled sign such as
  // "+-5" is left as it is and fails to parse.
  if (token.size() > 1 && token[0] == '+' && token[1] != '-' && token[1] != '+') {
    token.remove_prefix(1);
  }
  const char* end = token.data() + token.size();
  const auto [ptr, ec] = std::from_chars(token.data(), end, out);
  // The whole token must be used up, so "12abc" fails instead of reading as 12.
  return ec == std::errc() && ptr == end;
}

// Writes one star as two triangles facing the sphere's centre, with a and b as angles in degrees.
// The edge grows with the radius, so the star's apparent size does not depend on it: size 0.01 at
// radius 100 and scale 1 gives an edge of 1.
void build_quad(float size, float a, float b, float radius, float size_scale, star_vertex* v) {
  float s = size * radius * size_scale;
  // A non-finite input or an overflowing edge collapses the quad to a single point. It covers
  // nothing, but the record still takes its slot.
  if (!std::isfinite(s) || !std::isfinite(a) || !std::isfinite(b)) s = a = b = 0.0f;
  const math::matrix m = math::matrix_rotation_yaw_pitch_roll(-a * degrees, -b * degrees, 0.0f);
  const math::vector3 r = matrix_right(m) * s, u = matrix_up(m) * s;
  // Half of both edges is taken off so that the quad is centred on the star's direction.
  const math::vector3 c0 = matrix_forward(m) * radius - (u + r) * 0.5f;
  const math::vector3 corners[6] = {c0, c0 + r, c0 + r + u, c0 + u, c0 + r + u, c0};
  const float uv[6][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}, {1, 1}, {0, 0}};
  for (int i = 0; i < 6; ++i) {
    v[i] = {corners[i].x, corners[i].y, corners[i].z, uv[i][0], uv[i][1]};
  }
}

}  // namespace

// Returns the number of complete records written; out needs room for max_stars quads. Reading ends
// at the first missing or malformed number, so "3 0.01 10 20 0.02 30" yields one star.
int build_star_quads(std::string_view text, float sphere_radius, float size_scale,
                     star_vertex* out) {
  sky_text::token_reader in(text);
  std::string_view token;
  float leading = 0.0f;  // conventionally the number of stars; it sizes nothing
  if (!in.next(token) || !read_number(token, leading)) return 0;
  int count = 0;
  while (count < stars::max_stars) {
    float record[3] = {};
    for (float& value : record) {
      if (!in.next(token) || !read_number(token, value)) return count;
    }
    build_quad(record[0], record[1], record[2], sphere_radius, size_scale,
               out + count * stars::vertices_per_star);
    ++count;
  }
  return count;
}

stars::stars() : star_matrix(math::matrix_identity()) {
  set_color(1.0f, 1.0f, 1.0f, 1.0f);
}

stars::~stars() {
  release();
}

// Can be called again, since it releases first. Only a missing device or a buffer failure returns
// false; without the star map it succeeds with zero stars and render draws nothing.
bool stars::load() {
  release();
  if (!app.device) return false;
  if (!KS_CHECK(app.device->create_vertex_buffer(buffer_vertices * sizeof(star_vertex), 0, star_fvf,
                                                 gfx::pool::managed, &vertex_buffer))) {
    return false;
  }
  void* data = nullptr;
  if (!KS_CHECK(vertex_buffer->lock(0, 0, &data, 0))) return false;
  std::string text;
  star_count =
      platform::os::read_file(star_map_file, text, star_map_limit)
          ? build_star_quads(text, sphere_radius, size_scale, static_cast<star_vertex*>(data))
          : 0;
  vertex_buffer->unlock();
  // Stars past visible_limit stay in the buffer undrawn, so the map's order decides which ones
  // show.
  draw_vertex_count = std::min(star_count, visible_limit) * vertices_per_star;
  if (!app.load_texture(star_texture_file, &texture, 0, true)) {
    app.log("Failed to load %s", star_texture_file);
  }
  return true;
}

void stars::render() {
  if (!visible || !vertex_buffer || draw_vertex_count <= 0 || !app.device) return;
  gfx::device& d = *app.device;
  const math::matrix* eye = proxie.current_camera.world;
  const math::vector3 camera = eye ? matrix_position(*eye) : math::vector3{};
  // Moving the sphere with the camera keeps every star in a fixed direction, without parallax.
  star_matrix.m[3][0] = camera.x;
  star_matrix.m[3][1] = camera.y;
  star_matrix.m[3][2] = camera.z;
  d.set_transform(gfx::transform::world, star_matrix);
  // The two triangles of a quad wind opposite ways, so culling either side would lose half of each
  // star.
  d.set_render_state(gfx::rs::cull_mode, value::cull_none);
  d.set_render_state(gfx::rs::lighting, 1);  // no normals: the white ambient alone lights them
  d.set_render_state(gfx::rs::ambient, 0xFFFFFFFFu);
  d.set_render_state(gfx::rs::dest_blend, value::blend_one);
  d.set_render_state(gfx::rs::fog_enable, 0);
  // Without the depth test, stars paint over whatever is already there, so anything meant to cover
  // them must be drawn later.
  d.set_render_state(gfx::rs::zenable, value::zb_false);
  d.set_material(material);
  d.set_texture(0, texture);
  d.set_stream_source(0, vertex_buffer, 0, sizeof(star_vertex));
  d.set_fvf(star_fvf);
  const auto triangles = static_cast<std::uint32_t>(draw_vertex_count / 3);
  if (proxie.near_view) {
    // Only the stars above the camera's horizontal plane: the ground hides the rest.
    const std::uint32_t pass_planes = d.get_render_state(gfx::rs::clip_plane_enable);
    // Keeps points with y - camera.y >= 0: with the camera at 12, y = 15 gives 3 and stays, y = 10
    // gives -2 and is cut.
    d.set_clip_plane(0, {0.0f, 1.0f, 0.0f, -camera.y});
    // This is a bit mask: 1 enables plane 0 alone, and the mask read above is put back after the
    // draw.
    d.set_render_state(gfx::rs::clip_plane_enable, 1);
    d.draw_primitive(gfx::primitive::triangle_list, 0, triangles);
    d.set_render_state(gfx::rs::clip_plane_enable, pass_planes);
  } else {
    d.draw_primitive(gfx::primitive::triangle_list, 0, triangles);
  }
  // These go back to fixed values or the app's settings, not to what was set before the call.
  d.set_render_state(gfx::rs::cull_mode, static_cast<std::uint32_t>(app.cull_mode));
  d.set_render_state(gfx::rs::ambient, 0);
  d.set_render_state(gfx::rs::dest_blend, value::blend_inv_src_alpha);
  d.set_render_state(gfx::rs::fog_enable, app.fog_on);
  d.set_render_state(gfx::rs::zenable, value::zb_true);
}

void stars::set_color(float r, float g, float b, float a) {
  material = {};
  material.diffuse = material.ambient = {r, g, b, a};
  // Blending is additive, so black would add nothing and the draw is skipped; alpha plays no part
  // in this.
  visible = !(r == 0.0f && g == 0.0f && b == 0.0f);
}

void stars::release() {
  gfx::release(vertex_buffer);
  app.release_texture(&texture);
  // With the counts at zero, render returns early until the next successful load.
  star_count = draw_vertex_count = 0;
}
