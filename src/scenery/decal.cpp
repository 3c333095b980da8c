// Decals: the swaying and blinking update, the drawing of a billboard or of a light grown with
// distance, and the ray test against the camera-facing quad.
#include "scenery/decal.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <string>

#include "app/d3d_app.h"
#include "platform/gfx/device.h"
#include "platform/math/math.h"
#include "platform/os/random.h"
#include "scene/scene_proxie.h"

namespace gfx = platform::gfx;
namespace math = platform::math;
namespace value = gfx::value;
using gfx::rs;
using math::vector3;

namespace {

// Draws one textured quad, either as a billboard that leans with wind or current or as an additive
// light, and tests rays against it. load calls set_quad_size, which derives the quad, the radius
// and the boxes from the width and height, so these must be set first. update advances the sway
// and the blink while the decal is visible, and render reads both. The light flag picks the
// drawing branch, and each branch sets the shared render states again when it is done.
constexpr std::uint32_t quad_fvf = gfx::fvf::xyz | gfx::fvf::diffuse | gfx::fvf::tex1;

// The identity is static so that the returned reference stays valid after the call.
const math::matrix& camera_or_identity(math::matrix* const& m) {
  static const math::matrix identity = math::matrix_identity();
  return m ? *m : identity;
}

}  // namespace

decal::decal() {
  kind = kind_decal;
  set_name("decal");
  wind_sway = 1;
  material.diffuse = material.ambient = {1.0f, 1.0f, 1.0f, 1.0f};
  const float phase = static_cast<float>(platform::os::random_int()) /
                      static_cast<float>(platform::os::random_max) * 6.2831855f;
  // The pair is a point on a circle of radius 0.5, so sway_sine + 1 stays at about 0.5 to 1.5 and
  // the lean does not swing over against the wind. The random phase keeps neighbouring decals from
  // swaying together.
  sway_sine = 0.5f * std::sin(phase);
  sway_cosine = 0.5f * std::cos(phase);
  build_billboard_quad(quad, quad_width, quad_height);
}

decal::~decal() {
  clear();
}

void decal::clear() {
  frame::clear();
  if (texture) app.release_texture(&texture);
}

void decal::set_quad_size() {
  sway_rate = billboard_sway_rate(quad_height);
  build_billboard_quad(quad, quad_width, quad_height);
  // The quad stands on its position rather than around it, and the box is as deep as it is wide
  // because the quad turns with the camera. A 2 by 2 glow gets radius 2 and a box from -1, 0, -1
  // to 1, 2, 1.
  const float x = quad_width / 2.0f;
  radius = own_radius = std::max(x, quad_height);
  box_min = own_box_min = {-x, 0.0f, -x};
  box_max = own_box_max = {x, quad_height, x};
}

bool decal::load(const char* texture_name) {
  set_quad_size();
  std::string chosen = texture_name ? texture_name : "";
  // Has to run before the name is used, since it can change it to the night texture's.
  night_texture = proxie.night_variant(chosen);
  set_name(chosen.c_str());
  // The old texture is given back before the pointer is loaded again. With a null or empty name
  // the decal keeps its size but has no texture.
  if (texture) app.release_texture(&texture);
  if (!chosen.empty()) app.load_texture(chosen.c_str(), &texture, 1, true);
  return true;
}

void decal::set_color(float r, float g, float b, float a) {
  material.diffuse = material.ambient = {r / 255.0f, g / 255.0f, b / 255.0f, a / 255.0f};
}

void decal::update() {
  if (visible) {
    if (wind_sway) {
      const float w = proxie.frame_time * sway_rate;
      sway_cosine -= w * sway_sine;
      // Uses the cosine just updated, not the old one. That order keeps the swing near its first
      // size over many frames; with old values in both lines it would grow steadily.
      sway_sine += w * sway_cosine;
    }
    const auto clock = static_cast<std::int64_t>(proxie.clock_ms);
    if (blink && clock > next_blink_toggle) {
      blink_on = !blink_on;
      // Counted from the current time, not from the planned toggle, so a decal that was out of
      // sight for a while toggles once instead of catching up.
      next_blink_toggle =
          static_cast<std::int32_t>(clock + (blink_on ? blink_on_ms : blink_off_ms));
    }
  }
  frame::update();
}

void decal::render() {
  frame::render();
  if (!visible || !in_view() || !app.device) return;
  gfx::device& d = *app.device;
  const math::matrix& eye = camera_or_identity(proxie.current_camera.world);
  const vector3 here = world_position();
  if (!light) {
    d.set_render_state(rs::cull_mode, value::cull_none);
    // Full ambient shows a night texture at its own brightness, whatever the light of the scene.
    d.set_render_state(rs::ambient, night_texture ? 0xFFFFFFFFu : app.ambient_color);
    d.set_material(material);
    d.set_texture(0, texture);
    d.set_fvf(quad_fvf);
    math::matrix m = camera_or_identity(proxie.current_camera.billboard_rotation);
    m.m[3][0] = here.x;
    m.m[3][1] = here.y;
    m.m[3][2] = here.z;
    if (wind_sway) {
      const bool under = here.y < -proxie.origin_offset[1];
      const float lean =
          under ? (sway_sine + 1.0f) * 0.25f : (sway_sine + 1.0f) * sway_rate * 0.05f;
      // Replacing the matrix's up row shears the quad: a vertex moves sideways in proportion to
      // its height and the foot stays put. With a lean of 0.1 and a wind_x of 2, a top at height
      // 10 moves by 2 along x.
      m.m[1][0] = lean * (under ? proxie.current_x : proxie.wind_x);
      m.m[1][1] = 1.0f;
      m.m[1][2] = lean * (under ? proxie.current_z : proxie.wind_z);
    }
    d.set_transform(gfx::transform::world, m);
    d.draw_primitive_up(gfx::primitive::triangle_list, 2, quad, sizeof(billboard_vertex));
    d.set_render_state(rs::cull_mode, static_cast<std::uint32_t>(app.cull_mode));
    d.set_render_state(rs::ambient, 0);
  } else if (!blink || blink_on) {
    d.set_render_state(rs::cull_mode, value::cull_none);
    d.set_render_state(rs::dest_blend, value::blend_one);
    // Fog has to fade an additive quad to black, which adds nothing. The scene's fog colour would
    // show as a bright square in the distance.
    d.set_render_state(rs::fog_color, 0xFF000000u);
    d.set_render_state(rs::ambient, 0x00FFFFFFu);
    d.set_render_state(rs::specular_enable, 0);
    d.set_material(material);
    d.set_texture(0, texture);
    d.set_fvf(quad_fvf);
    const float fov = proxie.current_camera.fov ? *proxie.current_camera.fov : 1.0f;
    const float s = light_scale(fov, camera_distance);
    // The camera's matrix turns the quad to face it; the camera's position, which comes along in
    // the last row, is overwritten below.
    math::matrix m = math::matrix_multiply(math::matrix_scaling(s, s, s), eye);
    // The grown quad stays centred on the light, in front of its fixture.
    const float shift = s * quad_height / 2.0f;
    vector3 towards = matrix_position(eye) - here;
    towards.y = 0.0f;
    const float flat = math::length(towards);
    // Moves the quad level towards the camera by half its grown height, and the lines below lower
    // it by the same amount: height 2 at scale 3 gives 3 both ways. With the camera straight above
    // or below, flat is 0 and the step is left out to avoid dividing by it.
    const vector3 step = flat > 0.0f ? towards * (shift / flat) : vector3{};
    m.m[3][0] = here.x + step.x;
    m.m[3][1] = here.y - shift;
    m.m[3][2] = here.z + step.z;
    d.set_transform(gfx::transform::world, m);
    d.draw_primitive_up(gfx::primitive::triangle_list, 2, quad, sizeof(billboard_vertex));
    d.set_render_state(rs::cull_mode, static_cast<std::uint32_t>(app.cull_mode));
    // Device states outlast this call, so without these lines whatever is drawn next would be
    // additive and fogged to black.
    d.set_render_state(rs::dest_blend, value::blend_inv_src_alpha);
    d.set_render_state(rs::fog_color, app.fog_color);
    d.set_render_state(rs::specular_enable, 0);
    d.set_render_state(rs::ambient, 0);
  }
  if (selected && !app.no_cull) draw_design_box(box_min, box_max);
}

bool decal::hit_ray(const vector3& direction, const vector3& origin, frame*& hit, float& distance) {
  if (!active || !collidable) return false;
  const vector3 here = world_position();
  // A cheap rejection before the triangles: for a direction of unit length, the cross product's
  // length is the distance from the ray's line to the decal's position.
  if (math::length(math::cross(direction, here - origin)) > radius) return false;
  const math::matrix& turn = camera_or_identity(proxie.current_camera.billboard_rotation);
  bool recorded = false;
  for (int t = 0; t < 2; ++t) {
    vector3 c[3];
    for (int k = 0; k < 3; ++k) {
      const billboard_vertex& v = quad[3 * t + k];
      c[k] = here + rotate_vector({v.x, v.y, v.z}, turn);
    }
    float value = 0.0f;
    // Hits ahead of the origin have a negative value here. distance receives it with that sign,
    // while nearest_hit holds it as a positive number. Written this way, the test also drops a
    // NaN.
    if (!intersect_ray_triangle(origin, direction, c[0], c[1], c[2], value) || !(-value > 0.0f)) {
      continue;
    }
    // In nearest mode a hit has to beat the best one so far, which may come from another frame.
    if (proxie.nearest_hit_mode && !(-value < proxie.nearest_hit)) continue;
    const vector3 n = math::vec3_normalize(math::cross(c[1] - c[0], c[2] - c[0]));
    proxie.last_hit_normal[0] = n.x;
    proxie.last_hit_normal[1] = n.y;
    proxie.last_hit_normal[2] = n.z;
    hit = this;
    distance = value;
    if (!proxie.nearest_hit_mode) return true;
    proxie.nearest_hit = -value;
    recorded = true;
  }
  // The call stands first so that the frame's own test runs even when the quad was hit; the other
  // way round, || would skip it.
  return frame::hit_ray(direction, origin, hit, distance) || recorded;
}

platform::os::hresult create_decal(frame* parent, decal** out) {
  if (!out) return platform::os::e_fail;
  *out = new (std::nothrow) decal;
  if (!*out) return platform::os::e_fail;
  (*out)->owned = 1;
  if (parent) parent->add_child(*out);
  return platform::os::s_ok;
}
