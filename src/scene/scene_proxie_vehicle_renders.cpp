// The off-screen views of a vehicle's body that the vehicle loader turns into its hull profile
// and deck textures: the frame squeezed into the unit cube on each axis and drawn orthographic,
// from the side or from above.
#include <algorithm>

#include "app/d3d_app.h"
#include "platform/gfx/device.h"
#include "platform/gfx/resources.h"
#include "platform/math/math.h"
#include "scene/loader_thread.h"
#include "scene/scene_proxie.h"
#include "scene_graph/frame.h"

namespace {

namespace gfx = platform::gfx;
namespace math = platform::math;

constexpr std::uint32_t picture_size = 256;
constexpr float half_turn = 3.1415927f;
constexpr float view_depth = 10.0f;

// The frame's box fitted into the unit cube around the origin, each axis on its own, then
// turned and moved `view_depth` away from the eye.
math::matrix fitted(const frame& f, const math::matrix& turn) {
  const math::vector3 lo = f.box_min, hi = f.box_max;
  const float sx = std::max(1.0f, hi.x - lo.x);
  const float sy = std::max(1.0f, hi.y - lo.y);
  const float sz = std::max(1.0f, hi.z - lo.z);
  const math::vector3 c{(lo.x + hi.x) * 0.5f, (lo.y + hi.y) * 0.5f, (lo.z + hi.z) * 0.5f};
  math::matrix m = math::matrix_multiply(
      math::matrix_scaling(1.0f / sx, 1.0f / sy, 1.0f / sz),
      math::matrix_translation(-c.x / sx, -c.y / sy, -c.z / sz));
  m = math::matrix_multiply(m, turn);
  m.m[3][2] = view_depth;
  return m;
}

void set_camera(gfx::device& d, float width, float near_z) {
  d.set_transform(gfx::transform::view, math::matrix_identity());
  d.set_transform(gfx::transform::world, math::matrix_identity());
  d.set_transform(gfx::transform::projection,
                  math::matrix_ortho_lh(width, width, near_z, 100.0f));
  d.clear(0, nullptr, gfx::clear_target | gfx::clear_zbuffer, 0, 1.0f, 0);
}

// Draws the frame alone at the fitted placement (its world matrix its own local one), nothing
// culled, and puts its placement and parent back.
void draw_alone(frame& f, const math::matrix& placement) {
  const math::matrix kept = f.local;
  frame* parent = f.parent;
  f.parent = nullptr;
  f.local = placement;
  app.no_cull = 1;
  f.update_world();
  f.render();
  f.local = kept;
  f.parent = parent;
  f.update_world();
  app.no_cull = 0;
}

}  // namespace

void scene_proxie::render_profile_texture(frame* f, gfx::surface** out) {
  if (!on_main_thread()) {  // a vehicle loading beside the frames: the main thread draws it
    run_on_main_thread([&] { render_profile_texture(f, out); });
    return;
  }
  if (!f || !out || !app.device) return;
  gfx::device& d = *app.device;
  app.create_render_target(out, picture_size, picture_size, gfx::format::a8r8g8b8);
  gfx::surface* saved = nullptr;
  d.get_render_target(0, &saved);
  if (!*out || !saved) {
    if (saved) saved->release();
    return;
  }
  d.set_render_target(0, *out);
  d.begin_scene();
  set_camera(d, 1.0f, 1.0f);
  draw_alone(*f, fitted(*f, math::matrix_rotation_y(half_turn * 0.5f)));
  d.end_scene();
  d.set_render_target(0, saved);
  saved->release();
}

void scene_proxie::render_deck_texture(frame* f, gfx::texture** out, float deck) {
  if (!on_main_thread()) {
    run_on_main_thread([&] { render_deck_texture(f, out, deck); });
    return;
  }
  if (!f || !out || !app.device) return;
  gfx::device& d = *app.device;
  if (!app.create_render_texture(out, picture_size, picture_size, gfx::format::a8r8g8b8)) return;
  gfx::render_to_surface* target = nullptr;
  gfx::surface* top = nullptr;
  if (app.create_render_to_surface(&target, picture_size, picture_size, gfx::format::a8r8g8b8) &&
      (*out)->get_surface_level(0, &top) == platform::os::s_ok &&
      app.check(target->begin_scene(top, nullptr), __FILE__, __LINE__)) {
    set_camera(d, 1.02f, 1.02f);
    // Only what lies below the deck is drawn: the depth of the plan view is the height.
    d.set_clip_plane(0, math::plane{0.0f, 0.0f, -1.0f, view_depth + deck});
    d.set_render_state(gfx::rs::clip_plane_enable, 1);
    draw_alone(*f, fitted(*f, math::matrix_rotation_x(half_turn * 0.5f)));
    d.set_render_state(gfx::rs::clip_plane_enable, 0);
    target->end_scene();
  }
  if (top) top->release();
  if (target) target->release();
}
