// The off-screen views: the remote camera and the second view of each frame, the situation
// thumbnail, the scan and footprint maps of the land, the land's shadow map, the sea's
// reflection, refraction and wake maps, and the radar and map images. Each pass draws into its
// own target in a scene of its own, and does nothing while its target is missing.
#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <numbers>

#include "app/d3d_app.h"
#include "environment/animal.h"
#include "environment/wake.h"
#include "platform/math/math.h"
#include "scene/offscreen_views.h"
#include "scene/render_probe.h"
#include "scene/scene.h"
#include "scene/scene_proxie.h"
#include "scene_graph/frame.h"
#include "scene_graph/light.h"
#include "vehicles/vehicle.h"

namespace gfx = platform::gfx;
namespace math = platform::math;
namespace os = platform::os;
using gfx::rs;

namespace {

constexpr std::uint32_t clear_target_and_depth = gfx::clear_target | gfx::clear_zbuffer;
constexpr float half_pi = 1.5707964f;

// A texture's level 0 drawn through a render-to-surface object: the scene begins with the
// pass and ends, with the level released, when it goes. A failed begin is logged and draws
// nothing.
class texture_pass {
 public:
  texture_pass(gfx::render_to_surface* rts, gfx::texture* target) {
    if (!rts || !target || os::failed(target->get_surface_level(0, &level_))) return;
    if (KS_CHECK(rts->begin_scene(level_, nullptr))) rts_ = rts;
  }
  ~texture_pass() {
    if (rts_) rts_->end_scene();
    if (level_) level_->release();
  }
  texture_pass(const texture_pass&) = delete;
  texture_pass& operator=(const texture_pass&) = delete;
  bool drawing() const { return rts_ != nullptr; }

 private:
  gfx::surface* level_ = nullptr;
  gfx::render_to_surface* rts_ = nullptr;
};

// A plain render-target surface: the device's target 0 is saved, the surface drawn in a scene
// of its own, and the saved target put back by end (or when the pass goes).
class surface_pass {
 public:
  surface_pass(gfx::device& d, gfx::surface* target) : d_(d) {
    if (!target || os::failed(d.get_render_target(0, &saved_)) || !saved_) return;
    if (os::failed(d.set_render_target(0, target))) return;
    d.begin_scene();
    drawing_ = true;
  }
  ~surface_pass() { end(); }
  surface_pass(const surface_pass&) = delete;
  surface_pass& operator=(const surface_pass&) = delete;
  bool drawing() const { return drawing_; }
  void end() {
    if (drawing_) {
      d_.end_scene();
      d_.set_render_target(0, saved_);
      drawing_ = false;
    }
    gfx::release(saved_);
  }

 private:
  gfx::device& d_;
  gfx::surface* saved_ = nullptr;
  bool drawing_ = false;
};

// |a - b| of two clock values in milliseconds.
std::int64_t clock_distance(std::uint32_t a, std::uint32_t b) {
  return std::llabs(static_cast<std::int64_t>(a) - static_cast<std::int64_t>(b));
}

math::vector3 forward_axis(const frame& f) {
  return {f.world.m[2][0], f.world.m[2][1], f.world.m[2][2]};
}

// The view from `height` metres above (x, z) straight down, north up and east right.
math::matrix top_down_view(float x, float height, float z) {
  return math::matrix_multiply(math::matrix_translation(-x, -height, -z),
                               math::matrix_rotation_x(-half_pi));
}

// Light 0 while the flat radar and map images are drawn.
gfx::light overhead_light() {
  gfx::light l;
  l.type = gfx::light_type::directional;
  l.diffuse = {2.0f, 2.0f, 2.0f, 1.0f};
  l.specular = {0.0f, 0.0f, 0.0f, 1.0f};
  l.ambient = {0.5f, 0.5f, 0.5f, 1.0f};
  l.direction = {-1.0f, -0.5f, -1.0f};
  l.range = 100000.0f;
  return l;
}

// The pass state of the radar and map images, set directly: white fog, grey ambient, a black
// clear and no terrain layers, detail or caustics.
void set_overhead_pass_state() {
  app.fog_color = 0xFFFFFFFFu;
  app.ambient_color = 0xFF808080u;
  app.clear_color = 0xFF000000u;
  app.fog_on = 1;
  app.terrain_pass_flags[0] = app.terrain_pass_flags[1] = 0;
  app.caustics_on = 0;
}

// Linear fog from 0 to `end` of the depth range: beyond it everything takes the fog colour,
// so each layer drawn after it shows in one flat colour. The fog state stays as it is left.
void set_flat_fog(gfx::device& d, float end) {
  d.set_render_state(rs::fog_table_mode, gfx::value::fog_linear);
  d.set_render_state(rs::fog_start, std::bit_cast<std::uint32_t>(0.0f));
  d.set_render_state(rs::fog_end, std::bit_cast<std::uint32_t>(end));
}

}  // namespace

math::plane sea_clip_plane(int pass, bool above_water, float origin_y, float sea_level) {
  // k: the sea surface in world y, as the plane's distance; the reflection keeps the side of
  // the camera, the refraction the other side.
  if (pass == 1) {
    const float k = origin_y - sea_level;
    return above_water ? math::plane{0.0f, 1.0f, 0.0f, k} : math::plane{0.0f, -1.0f, 0.0f, -k};
  }
  const float k = sea_level - origin_y;
  return above_water ? math::plane{0.0f, -1.0f, 0.0f, k} : math::plane{0.0f, 1.0f, 0.0f, -k};
}

shadow_view find_shadow_view(const math::vector3& camera, math::vector3 f,
                             const math::vector3& sun, float shadow_alt, height_at_fn surface,
                             height_at_fn ground) {
  f.y = std::min(f.y, -0.2f);  // the ray always descends
  float t = (ground(camera.x, camera.z) - camera.y) / f.y;
  float lo = 0.0f, hi = 2.0f * t;
  shadow_view v;
  float t_at_centre = t;
  for (int step = 0; step < 3; ++step) {
    v.centre = camera + t * f;
    t_at_centre = t;
    if (v.centre.y > surface(v.centre.x, v.centre.z)) {
      lo = t;
      t = (t + hi) * 0.5f;
    } else {
      hi = t;
      t = (lo + t) * 0.5f;
    }
  }
  v.size = t_at_centre + shadow_alt;
  v.eye = v.centre - v.size * sun;
  const math::vector3 d = math::vec3_normalize(sun);
  const math::matrix light_world =
      math::matrix_multiply(math::matrix_rotation_yaw_pitch_roll(std::atan2(d.x, d.z),
                                                                 -std::asin(d.y), 0.0f),
                            math::matrix_translation(v.eye.x, v.eye.y, v.eye.z));
  math::matrix_inverse(v.view, light_world);
  v.projection = math::matrix_ortho_lh(v.size, v.size, 0.0f, 2.0f * v.size);
  return v;
}

bool scan_cells_copyable(const gfx::surface_desc& d, int pitch) {
  constexpr auto cells = static_cast<std::uint32_t>(scan_map_size);
  return d.width == cells && d.height == cells &&
         pitch >= scan_map_size * static_cast<int>(sizeof(std::uint32_t));
}

void scene::run_offscreen_passes() {
  if (panel_on) {
    if (!current_vehicle) update_free_camera_values();
    external_panel.update();
  }
  if (app.night_vision || heat_plume_seen_) render_second_view();
  if (current_vehicle && current_vehicle->pov_camera) render_remote_camera();
}

void scene::update_free_camera_values() {
  // speed, previous altitude, smoothed vertical speed, heading, relative wind, wind speed
  float* v = free_camera_values;
  const float dt = proxie.frame_time;
  if (dt > 0.0f) {
    v[0] = camera.move[2] / dt;
    v[2] = 0.9f * v[2] + 0.1f * (proxie.camera_alt - v[1]) / dt;
  }
  v[1] = proxie.camera_alt;
  v[3] = -camera.view_yaw;
  v[4] = std::numbers::pi_v<float> - camera.view_yaw - proxie.wind_dir;
  v[5] = proxie.wind_speed;
}

void scene::render_remote_camera() {
  const std::uint32_t now = proxie.clock_ms;
  if (clock_distance(now, proxie.remote_camera_drawn_ms) > 100) return;  // its window is shut
  if (clock_distance(now, remote_camera_run_ms_) < 30) return;
  remote_camera_run_ms_ = now;
  probe_scope scope(probe, "remote_camera");
  texture_pass pass(proxie.half_render_surface, proxie.remote_camera_texture);
  if (!pass.drawing() || !current_vehicle || !current_vehicle->pov_camera) return;
  proxie.set_fog_and_light_colors(proxie.camera_above_water, 0);
  app.device->clear(0, nullptr, clear_target_and_depth, app.clear_color, 1.0f, 0);
  app.set_render_defaults(true);
  ::pov_camera& pov = *current_vehicle->pov_camera;
  pov.refresh_view();
  pov.apply_view();
  pov.publish();
  app.offscreen_pass = 1;  // vehicles draw without their shader path
  plan_view(view_path::remote_camera, plan_);
  run_plan(plan_, nullptr);
  app.offscreen_pass = 0;
  camera.publish();
}

void scene::render_second_view() {
  probe_scope scope(probe, "second_view");
  texture_pass pass(proxie.half_render_surface, proxie.second_view_texture);
  if (!pass.drawing()) return;
  if (!app.night_vision) {  // a heat plume's view
    app.offscreen_pass = 1;
    render_view_content();
    app.offscreen_pass = 0;
    return;
  }
  // Night vision: the view lit from the camera at full light.
  gfx::light l;
  l.type = gfx::light_type::directional;
  l.position = camera.world_position();
  l.direction = forward_axis(camera);
  l.diffuse = {0.5f, 0.5f, 0.5f, 1.0f};
  l.ambient = {0.5f, 0.5f, 0.5f, 1.0f};
  l.range = 5000.0f;
  gfx::device& d = *app.device;
  const int index = alloc_light_index();
  const bool lit = index < light_pool_size;
  if (lit) {
    d.set_light(static_cast<std::uint32_t>(index), l);
    d.light_enable(static_cast<std::uint32_t>(index), true);
  }
  const gfx::light* const sun = proxie.sun_light;
  proxie.sun_light = &l;
  float sun_color[3], color_scale[3];
  std::int32_t dark[3];
  std::memcpy(sun_color, proxie.sun_color, sizeof(sun_color));
  std::memcpy(color_scale, proxie.sky_color_scale, sizeof(color_scale));
  std::memcpy(dark, proxie.sky_color_dark, sizeof(dark));
  for (int i = 0; i < 3; ++i) {
    proxie.sun_color[i] = proxie.sky_color_scale[i] = 1.0f;
    proxie.sky_color_dark[i] = static_cast<std::int32_t>(proxie.sea_color[i] * 255.0f);
  }
  render_view_content();
  proxie.sun_light = sun;
  if (lit) {
    d.light_enable(static_cast<std::uint32_t>(index), false);
    free_light_index(index);
  }
  std::memcpy(proxie.sun_color, sun_color, sizeof(sun_color));
  std::memcpy(proxie.sky_color_scale, color_scale, sizeof(color_scale));
  std::memcpy(proxie.sky_color_dark, dark, sizeof(dark));
}

void scene::render_thumbnail(gfx::texture** slot, std::uint32_t width, std::uint32_t height) {
  if (!slot) return;
  probe_scope scope(probe, "thumbnail");
  gfx::release(*slot);
  gfx::device* d = app.device.get();
  if (!d) return;
  const auto limit = static_cast<std::uint32_t>(std::max(app.max_texture_size, 0));
  if (width == 0 || height == 0 || width > limit || height > limit) {
    app.log("Thumbnail of %u x %u not made", width, height);
    return;
  }
  if (!KS_CHECK(d->create_texture(width, height, 1, gfx::usage_render_target,
                                  gfx::format::a8r8g8b8, gfx::pool::default_pool, slot))) {
    *slot = nullptr;
    return;
  }
  gfx::render_to_surface* rts = nullptr;
  if (!KS_CHECK(d->create_render_to_surface(width, height, gfx::format::a8r8g8b8, true,
                                            gfx::format::d24s8, &rts))) {
    return;
  }
  {
    texture_pass pass(rts, *slot);
    if (pass.drawing()) render_view_content();
  }
  rts->release();
}

void scene::render_scan_map() {
  probe_scope scope(probe, "scan_map");
  gfx::device* dp = app.device.get();
  if (!dp || !proxie.scan_surface) return;
  gfx::device& d = *dp;
  math::vector3 target;
  proxie.get_camera_target(&target);
  float ground = 0.0f;
  proxie.get_ground_height(target.x, target.z, ground);
  ground = std::max(ground, proxie.tide_alt - proxie.origin_offset[1]);  // the sea in world y
  proxie.scan_map_level = 1088.0f - ground;
  proxie.scan_centre[0] = target.x + proxie.origin_offset[0];
  proxie.scan_centre[1] = target.z + proxie.origin_offset[2];
  const math::matrix view = top_down_view(target.x, target.y + 500.0f, target.z);
  const math::matrix projection = math::matrix_scaling(1.0f / 128.0f, 1.0f / 128.0f, 0.001f);
  proxie.scan_matrices[0] = projection;
  proxie.scan_matrices[1] = view;
  scan_map_valid = 0;  // the old cells belong to the old centre

  surface_pass pass(d, proxie.scan_surface);
  if (!pass.drawing()) return;
  d.clear(0, nullptr, clear_target_and_depth, 0, 1.0f, 0);
  d.set_transform(gfx::transform::view, view);
  d.set_transform(gfx::transform::projection, projection);
  if (land.visuals_frame) land.visuals_frame->render_scan();
  if (land.objects_frame) land.objects_frame->render_scan();
  pass.end();

  if (!scan_map) return;
  gfx::surface_desc desc;
  gfx::locked_rect locked;
  if (os::failed(proxie.scan_surface->get_desc(desc))) return;
  if (os::failed(proxie.scan_surface->lock_rect(locked, nullptr, 0))) return;
  if (scan_cells_copyable(desc, locked.pitch)) {
    const auto* bytes = static_cast<const std::uint8_t*>(locked.bits);
    for (int row = 0; row < scan_map_size; ++row) {
      std::memcpy(scan_map + row * scan_map_size, bytes + row * locked.pitch,
                  scan_map_size * sizeof(std::uint32_t));
    }
    scan_map_valid = 1;
  }
  proxie.scan_surface->unlock_rect();
}

void scene::render_land_pass() {
  probe_scope scope(probe, "footprint");
  gfx::device* dp = app.device.get();
  if (!dp || !proxie.footprint_surface) return;
  gfx::device& d = *dp;
  const math::vector3 eye = camera.world_position();
  const math::vector3 f = forward_axis(camera);
  land.footprint_centre_x = eye.x + f.x * land.array_radius_max;
  land.footprint_centre_z = eye.z + f.z * land.array_radius_max;
  surface_pass pass(d, proxie.footprint_surface);
  if (!pass.drawing()) return;
  d.set_transform(gfx::transform::view,
                  top_down_view(land.footprint_centre_x, proxie.origin_offset[1] + 5000.0f,
                                land.footprint_centre_z));
  d.set_transform(gfx::transform::projection,
                  math::matrix_scaling(1.0f / 512.0f, 1.0f / 512.0f, 0.0001f));
  d.clear(0, nullptr, clear_target_and_depth, 0, 1.0f, 0);
  d.set_render_state(rs::zenable, gfx::value::zb_false);
  d.set_render_state(rs::lighting, 0);
  land.draw_overhead();  // whatever it covers marks the cells the plants keep off
  d.set_render_state(rs::zenable, gfx::value::zb_true);
  d.set_render_state(rs::lighting, 1);
}

void scene::render_shadow_pass() {
  probe_scope scope(probe, "shadow_map");
  if (!app.device || !proxie.sun_light) return;
  const shadow_view v = find_shadow_view(
      camera.world_position(), forward_axis(camera), proxie.sun_light->direction,
      proxie.shadow_alt, [](float x, float z) {
        float ground = 0.0f, water = 0.0f;
        proxie.get_ground_height(x, z, ground);
        proxie.get_water_height(x, z, water);
        return std::max(ground, water);
      },
      [](float x, float z) {
        float ground = 0.0f;
        proxie.get_ground_height(x, z, ground);
        return ground;
      });
  proxie.shadow_distance = v.size;
  if (!app.dynamic_shadows) {
    if (shadow_eye_set_ && math::length(v.eye - shadow_eye_) < 50.0f) return;  // the old map
    shadow_eye_ = v.eye;
    shadow_eye_set_ = true;
  }
  proxie.shadow_matrices[1] = v.view;
  proxie.shadow_matrices[0] = v.projection;
  texture_pass pass(proxie.render_surface_1024, proxie.land_shadow_texture);
  if (!pass.drawing()) return;
  gfx::device& d = *app.device;
  d.clear(0, nullptr, clear_target_and_depth, 0, 1.0f, 0);
  d.set_transform(gfx::transform::view, v.view);
  d.set_transform(gfx::transform::projection, v.projection);
  // The terrain occludes without leaving colour; the casters write their depth from the light.
  land.terrain.render(0);
  d.clear(0, nullptr, gfx::clear_target, 0, 1.0f, 0);
  land.draw_shadow_casters();
  if (app.use_vhc_shadow && app.dynamic_shadows) {
    draw_shadow_casting_vehicles(v.size + 10.0f);
    draw_shadow_casting_animals(v.size + 10.0f);
  }
}

void scene::draw_shadow_casting_animals(float range) {
  app.offscreen_pass = 1;
  proxie.render_pass = 1;
  for (int i = 0; i < animal_count; ++i) {
    ::frame* f = animals[i]->frame;
    if (f && f->camera_distance < range) f->render();
  }
  proxie.render_pass = 0;
  app.offscreen_pass = 0;
}

void scene::draw_shadow_casting_vehicles(float range) {
  // The vehicles write their depth as seen from the light, as the land's casters do.
  app.offscreen_pass = 1;
  proxie.render_pass = 1;
  for (int i = 0; i < std::clamp(vehicle_count, 0, table_size); ++i) {
    vehicle* v = vehicles[i];
    if (v && v->mass_frame && v->mass_frame->camera_distance < range) v->draw_mesh();
  }
  proxie.render_pass = 0;
  app.offscreen_pass = 0;
}

void scene::draw_reflected_objects() {
  // The land's objects only with the best reflections, and then no farther than 1000 m (the
  // animals among them); otherwise the animals alone.
  if (!app.use_best_ref) {
    proxie.render_animals();
    return;
  }
  const float view_distance = proxie.objects_max;
  proxie.objects_max = 1000.0f;
  land.draw_objects();
  proxie.objects_max = view_distance;
}

void scene::draw_reflected_vehicles() {
  app.offscreen_pass = 1;  // no shader path
  for (int i = 0; i < std::clamp(vehicle_count, 0, table_size); ++i) {
    if (vehicles[i]) vehicles[i]->draw();
  }
  app.offscreen_pass = 0;
}

void scene::render_sea_pass_1() {
  probe_scope scope(probe, "sea_reflection");
  const bool above = proxie.camera_above_water != 0;
  {
    texture_pass pass(proxie.half_render_surface, proxie.reflection_texture);
    if (!pass.drawing()) return;
    gfx::device& d = *app.device;
    proxie.set_fog_and_light_colors(above, 1);
    d.clear(0, nullptr, clear_target_and_depth, app.clear_color, 1.0f, 0);
    app.set_render_defaults(false);
    camera.apply_view(1);
    sky.render_background();
    d.set_clip_plane(0, sea_clip_plane(1, above, proxie.origin_offset[1], proxie.tide_alt));
    d.set_render_state(rs::clip_plane_enable, 1);
    land.draw_terrain();
    draw_reflected_objects();
    draw_step({view_step::effects_root, -1});
    draw_reflected_vehicles();
    sky.render_weather();
    d.set_render_state(rs::clip_plane_enable, 0);
  }
  proxie.set_fog_and_light_colors(above, 0);
}

void scene::render_sea_pass_2() {
  probe_scope scope(probe, "sea_refraction");
  const bool above = proxie.camera_above_water != 0;
  {
    texture_pass pass(proxie.half_render_surface, proxie.refraction_texture);
    if (!pass.drawing()) return;
    gfx::device& d = *app.device;
    // The other side of the surface: under water from above, the air from below.
    proxie.set_fog_and_light_colors(!above, 2);
    d.clear(0, nullptr, clear_target_and_depth, app.clear_color, 1.0f, 0);
    app.set_render_defaults(true);
    camera.apply_view(2);
    sky.render_background();
    d.set_clip_plane(0, sea_clip_plane(2, above, proxie.origin_offset[1], proxie.tide_alt));
    d.set_render_state(rs::clip_plane_enable, 1);
    land.draw_terrain_special();
    draw_reflected_objects();
    draw_step({view_step::effects_root, -1});
    draw_reflected_vehicles();
    d.set_render_state(rs::clip_plane_enable, 0);
  }
  proxie.set_fog_and_light_colors(above, 0);
}

void scene::render_sea_pass_3() {
  probe_scope scope(probe, "wake_map");
  texture_pass pass(proxie.render_surface_512, proxie.wake_texture);
  if (!pass.drawing()) return;
  gfx::device& d = *app.device;
  d.clear(0, nullptr, clear_target_and_depth, 0, 1.0f, 0);
  d.set_transform(gfx::transform::view, camera.get_inverse_world());
  d.set_transform(gfx::transform::projection, camera.projection);
  // With the waves flag clear the wakes draw themselves, here into the map; while it is set
  // they stay out of the normal view.
  const std::uint8_t waves = app.waves_active;
  app.waves_active = 0;
  for (int i = 0; i < std::clamp(vehicle_count, 0, table_size); ++i) {
    if (!vehicles[i]) continue;
    for (wake* w : vehicles[i]->wakes) {
      if (w) w->render();
    }
  }
  app.waves_active = waves;
}

void scene::render_radar_pass(float x, float z, float half_size, float heading) {
  probe_scope scope(probe, "radar");
  texture_pass pass(proxie.render_surface_1024, proxie.radar_texture);
  if (!pass.drawing()) return;
  gfx::device& d = *app.device;
  const math::matrix view = math::matrix_multiply(
      math::matrix_multiply(math::matrix_translation(-x, proxie.origin_offset[1] - 5000.0f, -z),
                            math::matrix_rotation_y(-heading)),
      math::matrix_rotation_x(-half_pi));
  const math::matrix projection =
      math::matrix_scaling(1.0f / half_size, 1.0f / half_size, 0.0001f);
  set_overhead_pass_state();
  gfx::light saved;
  d.get_light(0, saved);
  d.set_light(0, overhead_light());
  d.clear(0, nullptr, clear_target_and_depth, 0, 1.0f, 0);
  d.set_transform(gfx::transform::view, view);
  d.set_transform(gfx::transform::projection, projection);
  app.visibility = 0.1f;
  app.set_render_defaults(true);
  set_flat_fog(d, app.visibility);
  d.set_render_state(rs::fog_color, 0xFF002040u);
  land.terrain.render_far_ring();
  d.set_render_state(rs::fog_color, 0xFF808040u);
  land.terrain.render(1);
  app.visibility = 1.0f;
  d.set_render_state(rs::fog_density, std::bit_cast<std::uint32_t>(2.3f));
  d.set_render_state(rs::fog_color, 0xFFFFFF80u);
  land.draw_overhead();
  d.set_light(0, saved);
}

void scene::render_map_pass(float x, float y, float z, float half_size, bool flat_colours) {
  probe_scope scope(probe, "map");
  texture_pass pass(proxie.render_surface_1024, proxie.map_texture);
  if (!pass.drawing()) return;
  gfx::device& d = *app.device;
  const math::matrix view = top_down_view(x, y, z);
  const math::matrix projection =
      math::matrix_scaling(1.0f / half_size, 1.0f / half_size, 0.0001f);
  set_overhead_pass_state();
  gfx::light saved;
  d.get_light(0, saved);
  d.set_light(0, overhead_light());
  d.clear(0, nullptr, clear_target_and_depth, 0, 1.0f, 0);
  d.set_transform(gfx::transform::view, view);
  d.set_transform(gfx::transform::projection, projection);
  if (flat_colours) {
    app.visibility = 0.1f;
    app.set_render_defaults(true);
    set_flat_fog(d, app.visibility);
    d.set_render_state(rs::fog_color, 0xFF7FA5E1u);
    land.terrain.render_far_ring();
    d.set_render_state(rs::fog_color, 0xFFDCD494u);
    land.terrain.render(1);
    d.set_render_state(rs::fog_color, 0xFFDC7F00u);  // the objects' colour
  } else {
    app.visibility = 1000000.0f;  // no visible fog
    app.set_render_defaults(true);
    land.terrain.render_far_ring();
    land.terrain.render(1);
  }
  land.draw_overhead();
  d.set_light(0, saved);
}
