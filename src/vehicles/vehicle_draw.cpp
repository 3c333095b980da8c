// The vehicle's drawing passes: its frame tree in the meshes-only and transparent passes with
// the render flags they need, the cockpit drawn over the world, the water mask of an open hull,
// the planar stencil shadow, the travelled path and the editing overlays. Each pass puts the
// flags and states it changed back before it returns.
#include <algorithm>
#include <cmath>

#include "app/d3d_app.h"
#include "platform/gfx/device.h"
#include "platform/math/math.h"
#include "scene/scene_proxie.h"
#include "scene_graph/frame.h"
#include "scene_graph/hierarchy.h"
#include "scene_graph/mesh.h"
#include "vehicles/vehicle.h"

namespace {

namespace gfx = platform::gfx;
namespace math = platform::math;
using gfx::rs;

constexpr std::uint32_t overlay_yellow = 0xffffff00u;
constexpr std::uint32_t mask_colour = 0x01000000u;  // black with alpha 1/255: depth only, almost

// Renders a frame with the effects selector set for the pass, then clears it.
void render_with_selector(frame* f, std::int32_t selector) {
  // The selector is shared state that rendering reads, so it goes back to 0 at once and does not
  // leak into the next draw.
  proxie.transparent_pass = selector;
  f->render();
  proxie.transparent_pass = 0;
}

// A line strip through a track's points (count - 1 lines); fewer than two draw nothing.
void draw_track(const vehicle_track& track) {
  // A strip needs two points: a count of 2 draws one line, and without this test a count of 0
  // would wrap to a huge unsigned number below.
  if (!app.device || track.count < 2) return;
  gfx::device& d = *app.device;
  d.set_texture(0, nullptr);
  d.set_fvf(gfx::fvf::xyz);
  d.draw_primitive_up(gfx::primitive::line_strip, static_cast<std::uint32_t>(track.count - 1),
                      track.points, sizeof track.points[0]);
}

}  // namespace

void vehicle::draw_mesh() {
  if (!mass_frame || !mass_frame->visible) return;
  // The shader path is skipped in offscreen passes, at night with the cockpit light on, and when
  // vehicle shaders are switched off. Only when it is used are the shared pass flags set, and then
  // cleared again after rendering.
  const bool plain = app.offscreen_pass || (proxie.night && cockpit_light) || !app.use_vhc_shaders;
  if (!plain) {
    app.shader_pass = 1;
    if (is_current && app.vehicle_drawing_pass) proxie.render_pass = 2;
  }
  render_with_selector(mass_frame, 1);
  if (!plain) {
    app.shader_pass = 0;
    proxie.render_pass = 0;
  }
}

void vehicle::draw_transparent() {
  if (!mass_frame) return;
  if (!mass_frame->visible) {
    // A hidden vehicle still shows its smoke, which would otherwise vanish along with the tree.
    if (smoke_frame) render_with_selector(smoke_frame, 2);
  } else {
    if (cockpit_light || proxie.night) draw_lights();
    // Not the same test as in draw_mesh: at night it is the inside view that rules out shaders
    // here, not the cockpit light.
    const bool plain =
        app.offscreen_pass || (proxie.night && inside_view) || !app.use_vhc_shaders;
    if (!plain) app.shader_pass = 1;
    render_with_selector(mass_frame, 2);
    app.shader_pass = 0;
  }
  draw_overlays();
}

void vehicle::draw_overlays() {
  if (!is_current || inside_view || !app.device || !view_frame) return;
  gfx::device& d = *app.device;
  d.set_render_state(rs::lighting, 0);
  d.set_texture(0, nullptr);
  d.set_transform(gfx::transform::world, view_frame->world);
  // The first open window wins, in the order point, components, elements, and the labels come
  // last. Lighting is off for all of them and is switched on again at the end.
  if (proxie.point_window_open) {
    proxie.draw_marker(0.5f * size, overlay_yellow);
  } else if (proxie.components_window_open) {
    draw_element_markers();
    const int s = selected_component;
    // The selection counts from 1 and 0 means none, so component 1 is components[0].
    if (s >= 1 && s <= component_count && body_mesh) {
      const frame* c = components[s - 1];
      d.set_transform(gfx::transform::world, body_mesh->world);
      proxie.draw_line_3d(c->box_min, c->box_max, world_position.y + proxie.origin_offset[1]);
    }
    // The box above was drawn in the body mesh's space, so the eye marker needs its own matrix set
    // again.
    d.set_transform(gfx::transform::world, view_frame->world);
    proxie.draw_marker(0.1f, overlay_yellow);
  } else if (proxie.elements_window_open) {
    draw_element_markers();
    d.set_transform(gfx::transform::world, view_frame->world);
    proxie.draw_marker(0.1f, overlay_yellow);
  } else if (app.see_labels) {
    proxie.draw_marker(0.1f, overlay_yellow);
    // The circle at the eye turned as the camera is, so it faces the viewer.
    if (const matrix* turn = proxie.current_camera.world_rotation) {
      matrix facing = *turn;
      // The camera's rotation is kept and only the translation row is replaced, which puts the
      // circle at the eye without tilting it.
      for (int i = 0; i < 3; ++i) facing.m[3][i] = view_frame->world.m[3][i];
      d.set_transform(gfx::transform::world, facing);
      proxie.draw_shape(0.0f, 0.0f, 0.1f, 2, overlay_yellow);
    }
  }
  d.set_render_state(rs::lighting, 1);
}

void vehicle::draw() {
  draw_mesh();
  draw_transparent();
  draw_ropes();
}

void vehicle::draw_effects() {
  draw_transparent();
  draw_path();
  draw_ropes();
}

void vehicle::draw_path() {
  if (!proxie.show_path || !app.device) return;
  gfx::device& d = *app.device;
  // The path is stored in absolute coordinates while the scene is drawn relative to a shifting
  // origin: with an offset of 10000, a point at 10050 is drawn at 50.
  d.set_transform(gfx::transform::world,
                  math::matrix_translation(-proxie.origin_offset[0], -proxie.origin_offset[1],
                                           -proxie.origin_offset[2]));
  d.set_render_state(rs::lighting, 0);
  draw_track(track_100ms);
  d.set_render_state(rs::lighting, 1);
}

// Sets neither the world transform nor lighting, so the caller must have set both for the map.
void vehicle::draw_map_track() { draw_track(track_1000ms); }

void vehicle::draw_pass() {
  if (!mass_frame || !app.device) return;
  gfx::device& d = *app.device;
  // The path belongs to the world, so it is drawn before the near projection is set and the depth
  // buffer is cleared.
  draw_path();
  if (proxie.current_camera.projection_near) {
    d.set_transform(gfx::transform::projection, *proxie.current_camera.projection_near);
  }
  // The cockpit is drawn over everything: depth and stencil start afresh, the colour stays.
  d.clear(0, nullptr, gfx::clear_zbuffer | gfx::clear_stencil, 0, 1.0f, 0);
  // Smoke is drawn once here on its own, then made inactive with the pilot while the cockpit tree
  // is rendered.
  if (smoke_frame) smoke_frame->render();
  draw_ropes();
  if (pilot_frame) pilot_frame->active = 0;
  if (smoke_frame) smoke_frame->active = 0;
  // The caustics flag is saved and put back afterwards, as it may have been on or off before the
  // pass.
  const std::uint8_t glow = app.caustics_on;
  app.caustics_on = 0;
  app.cockpit_pass = 1;
  draw_mesh();
  draw_transparent();
  if (pilot_frame) pilot_frame->active = 1;
  if (smoke_frame) smoke_frame->active = 1;
  app.cockpit_pass = 0;
  app.caustics_on = glow;
  if (proxie.current_camera.projection) {
    d.set_transform(gfx::transform::projection, *proxie.current_camera.projection);
  }
}

// Draws the hull first, then a nearly invisible quad across it at deck height. The depth that the
// quad writes hides water drawn afterwards below it, so the sea does not show inside the hull.
void vehicle::draw_with_water_mask() {
  if (!mass_frame || !mass_frame->visible || !body_frame || !app.device) return;
  draw_mesh();
  if (!body_mesh) return;
  // The field order and sizes must match the vertex format set below: position, colour, then one
  // pair of texture coordinates.
  struct mask_vertex {
    float x, y, z;
    std::uint32_t colour;
    float u, v;
  };
  const float y = boat_alt + deck_alt;
  const vector3 lo = body_mesh->box_min, hi = body_mesh->box_max;
  // The corners run in zigzag order, as a triangle strip needs to cover the rectangle with two
  // triangles.
  const mask_vertex quad[4] = {{lo.x, y, lo.z, mask_colour, 0, 0},
                               {hi.x, y, lo.z, mask_colour, 1, 0},
                               {lo.x, y, hi.z, mask_colour, 0, 1},
                               {hi.x, y, hi.z, mask_colour, 1, 1}};
  gfx::device& d = *app.device;
  d.set_transform(gfx::transform::world, body_frame->world);
  d.set_texture(0, deck_texture);
  d.set_fvf(gfx::fvf::xyz | gfx::fvf::diffuse | gfx::fvf::tex1);
  d.draw_primitive_up(gfx::primitive::triangle_strip, 2, quad, sizeof quad[0]);
  d.set_texture(0, nullptr);
}

void vehicle::draw_planar_shadow() {
  if (!mass_frame || !app.device || !proxie.sun_light) return;
  const float h = height_above_surface;
  // No shadow when the vehicle is at or below the surface, nor when its height or its distance
  // from the camera reaches the limit, which grows with the vehicle's size.
  if (h <= 0.0f || std::fmax(h, mass_frame->camera_distance) >= proxie.shadow_distance + size) {
    return;
  }
  const math::vector3 light = proxie.sun_light->direction;
  const vector3 at = mass_frame->world_position();
  float water = 0.0f;
  proxie.get_water_height(at.x, at.z, water);
  // The first guess assumes flat ground: at height 100 with light.y = -0.5 the light travels t =
  // 200. The 0.01 floor keeps t finite when the sun is at the horizon or below it.
  float t = h / std::fmax(0.01f, -light.y);
  float lo = 0.0f, hi = 2.0f * t;
  float px = at.x, pz = at.z, s = water;
  // Three rounds of halving correct the guess for uneven ground. If the ray is still above the
  // surface at t = 200, the next try is 300; if that is below, it is 250. Afterwards px, pz and s
  // describe the last point tested, so they belong together.
  for (int round = 0; round < 3; ++round) {
    px = at.x + t * light.x;
    pz = at.z + t * light.z;
    // Deck and object start far down, so a lookup that leaves them untouched cannot win the
    // maximum.
    float ground = 0.0f, deck = -1e9f, object = -1e9f;
    proxie.get_ground_height(px, pz, ground);
    proxie.get_deck_height(px, pz, deck, false);
    proxie.get_object_height(px, pz, object);
    s = std::max({ground, deck, object, water});
    if (s < at.y + t * light.y) {
      lo = t;
      t = (t + hi) * 0.5f;
    } else {
      hi = t;
      t = (lo + t) * 0.5f;
    }
  }
  // A shadow that falls near the vehicle is drawn without this test; a distant one must lie in
  // view.
  if (t > 2.0f * wing_span && !in_view_cone(px, s, pz)) return;
  math::vector3 normal{0.0f, 1.0f, 0.0f};
  float terrain = 0.0f;
  math::vector3 terrain_normal;
  proxie.get_ground_height_normal(px, pz, terrain, terrain_normal);
  // The terrain's slope is used only where the shadow falls on the terrain itself, within 2 units
  // of its height. On water, decks and higher objects the plane stays level.
  if (s > water && s <= terrain + 2.0f) normal = terrain_normal;
  const math::plane ground_plane{normal.x, normal.y, normal.z,
                                 -(normal.x * px + normal.y * s + normal.z * pz)};
  const matrix kept = mass_frame->local;
  // Flattens the whole tree onto the plane by changing the root frame's matrix for a moment. The
  // light is negated to point towards the sun, and the zero fourth component marks it as
  // directional.
  mass_frame->local = math::matrix_multiply(
      kept, math::matrix_shadow({-light.x, -light.y, -light.z, 0.0f}, ground_plane));
  mass_frame->update_world();

  gfx::device& d = *app.device;
  // With depth testing and colour writes off, the flattened tree leaves its mark only in the
  // stencil buffer, which counts up wherever a triangle covers a pixel.
  d.set_render_state(rs::zenable, 0);
  d.set_render_state(rs::stencil_enable, 1);
  d.set_render_state(rs::color_write_enable, 0);
  d.set_render_state(rs::stencil_func, gfx::value::cmp_always);
  d.set_render_state(rs::stencil_pass, gfx::value::stencil_incr);
  d.set_render_state(rs::stencil_ref, 1);
  d.set_render_state(rs::stencil_mask, 0xffffffffu);
  d.set_render_state(rs::stencil_write_mask, 0xffffffffu);
  // Flattening can reverse the winding of triangles, so culling would leave holes in the shadow.
  app.no_cull = 1;
  render_with_selector(mass_frame, 1);
  app.no_cull = 0;
  // The real placement must be back before anything else reads the frame, and the world matrices
  // of the tree are updated again to match.
  mass_frame->local = kept;
  mass_frame->update_world();
  d.set_render_state(rs::zenable, 1);
  d.set_render_state(rs::stencil_enable, 0);
  d.set_render_state(rs::color_write_enable, 0xf);
}
