// The scene's render frame: the device's loss, one render path for the main window (start
// screen, night vision, near view, globe view), the view content of the off-screen views, the
// external panel, a cleared frame of its own for each open external window, and the device
// hooks around a reset. Each world path runs the steps its plan lists, in one device scene;
// the GUI draws in a scene of its own.
#include <algorithm>
#include <iterator>

#include "app/d3d_app.h"
#include "app/graphics.h"
#include "app/gui.h"
#include "platform/math/math.h"
#include "platform/os/messages.h"
#include "platform/os/time.h"
#include "scene/render_probe.h"
#include "scene/scene.h"
#include "scene/scene_proxie.h"
#include "scene_graph/frame.h"
#include "vehicles/vehicle.h"

namespace gfx = platform::gfx;
namespace math = platform::math;
namespace os = platform::os;
using gfx::rs;

namespace {

// The GUI's virtual screen, which the external windows' view stretches to their shape.
constexpr float gui_width = 640.0f;
constexpr float gui_height = 480.0f;

constexpr std::uint32_t clear_target_and_depth = gfx::clear_target | gfx::clear_zbuffer;

void clear_and_begin(gfx::device& d, std::uint32_t flags, gfx::argb color) {
  d.begin_scene();
  d.clear(0, nullptr, flags, color, 1.0f, 0);
}

// Ends the world's scene, lets the GUI draw its overlay in a scene of its own, and presents.
void end_and_present(gfx::device& d, render_probe* probe) {
  d.end_scene();
  {
    probe_scope scope(probe, "gui");
    user_interface.render();
  }
  d.present(nullptr, nullptr, nullptr);
}

// The near view's steps as the probe sees them: "near.sky", "near.mesh", ...
constexpr const char* near_step_names[] = {
    "near.sky",         "near.water_mask",  "near.sea",          "near.terrain",
    "near.objects",     "near.mesh",        "near.planar_shadow", "near.shadow_overlay",
    "near.weather",     "near.transparent", "near.effects_root", "near.effects",
    "near.sun_glow",    "near.caustics",    "near.cockpit",      "near.earth_shell",
    "near.globe_sky",   "near.earth"};
static_assert(std::size(near_step_names) == static_cast<std::size_t>(view_step::count));

// Whether some vehicle of the plan marks the stencil with its planar shadow.
bool marks_stencil(const view_plan& plan) {
  return std::any_of(plan.steps, plan.steps + plan.count, [](const view_plan::entry& e) {
    return e.step == view_step::planar_shadow;
  });
}

// Shader 276 takes the transposed world x view x projection in vertex registers 0..3.
constexpr std::uint32_t night_vision_shader = 276;

}  // namespace

void scene::render_frame() {
  if (!app.device) return;
  heat_plume_seen_ = false;  // only the near view draws plumes
  if (handle_device_state(app.device->test_cooperative_level())) {
    if (app.start_screen) {
      render_start_screen();
    } else if (app.night_vision) {
      render_texture_view();
    } else if (proxie.near_view) {
      render_near_view();
    } else {
      render_globe_view();
    }
  }
  render_external_windows();
}

bool scene::handle_device_state(os::hresult level) {
  if (level == os::err_devicelost) {
    os::sleep_ms(app.sleep_time);
    return false;
  }
  if (level == os::err_devicenotreset) {
    if (!app.reset_and_restore()) os::post_quit_message(0);
    return false;
  }
  return true;
}

void scene::render_start_screen() {
  gfx::device& d = *app.device;
  d.clear(0, nullptr, clear_target_and_depth, app.clear_color, 1.0f, 0);
  app.set_render_defaults(true);
  user_interface.render();  // the start screen and every open window are GUI windows
  d.present(nullptr, nullptr, nullptr);
}

void scene::plan_view(view_path path, view_plan& out) {
  const int n = std::clamp(vehicle_count, 0, table_size);
  int current = -1;
  for (int i = 0; i < n; ++i) {
    const vehicle* v = vehicles[i];
    plan_vehicles_[i] = {v && v->inside_view, v && v->water_hidden, v && v->has_deck != 0};
    if (v && v == current_vehicle) current = i;
  }
  view_plan_input in;
  in.path = path;
  in.vehicles = plan_vehicles_;
  in.vehicle_count = n;
  in.current = current;
  in.hide_water = app.hide_water != 0;
  in.near_plane = camera.near_plane;
  in.vehicle_shadows = app.vehicle_shadow_pass != 0;
  in.cloud_base = proxie.cloud_base;
  in.camera_alt = proxie.camera_alt;
  in.caustics_on = app.caustics_on != 0;
  near_view_plan(in, out);
}

void scene::run_plan(const view_plan& plan, const char* const* names) {
  for (int i = 0; i < plan.count; ++i) {
    const view_plan::entry& e = plan.steps[i];
    probe_scope scope(names ? probe : nullptr,
                      names ? names[static_cast<std::size_t>(e.step)] : nullptr);
    draw_step(e);
  }
}

void scene::draw_step(const view_plan::entry& e) {
  switch (e.step) {
    case view_step::sky:
      sky.render_background();
      break;
    case view_step::globe_sky:
      sky.render_globe_background();
      break;
    case view_step::shadow_overlay:
      // Over a stencil that no planar shadow marked (it was cleared this frame) the quad would
      // shade the whole screen for nothing.
      if (marks_stencil(plan_)) proxie.draw_shadow_overlay();
      break;
    case view_step::terrain:
      land.draw_terrain();
      break;
    case view_step::objects:
      land.draw_objects();
      break;
    case view_step::transparent:
      if (land.transps_frame) land.transps_frame->render();
      break;
    case view_step::effects_root:
      app.no_cull = 1;
      if (land.effects_frame) land.effects_frame->render();
      app.no_cull = 0;
      break;
    case view_step::sea:
      sea.render(0);
      break;
    case view_step::weather:
      sky.render_weather();
      break;
    case view_step::sun_glow:
      sky.render_sun_glow(true);
      break;
    case view_step::caustics:
      sea.render_light_shafts();  // the plan has this step only while caustics_on
      break;
    case view_step::water_mask:
    case view_step::mesh:
    case view_step::planar_shadow:
    case view_step::effects:
    case view_step::cockpit:
      draw_vehicle_step(e);
      break;
    default:
      // The earth's drawings: their owner draws them here as it joins the program.
      break;
  }
}

void scene::draw_vehicle_step(const view_plan::entry& e) {
  // The table is read again at each step: a loader thread may have changed it since the plan.
  if (e.vehicle < 0 || e.vehicle >= std::clamp(vehicle_count, 0, table_size)) return;
  vehicle* v = vehicles[e.vehicle];
  if (!v) return;
  switch (e.step) {
    case view_step::water_mask:
      v->draw_with_water_mask();
      break;
    case view_step::mesh:
      v->draw_mesh();
      break;
    case view_step::planar_shadow:
      v->draw_planar_shadow();
      break;
    case view_step::effects:
      v->draw_effects();
      break;
    case view_step::cockpit:
      v->draw_pass();
      break;
    default:
      break;
  }
}

void scene::begin_world_pass() {
  proxie.set_fog_and_light_colors(proxie.camera_above_water, 0);
  app.device->clear(0, nullptr, clear_target_and_depth, app.clear_color, 1.0f, 0);
  app.set_render_defaults(true);
  camera.apply_view(0);
}

void scene::render_near_view() {
  probe_scope scope(probe, "near_view");
  gfx::device& d = *app.device;
  d.begin_scene();
  proxie.set_fog_and_light_colors(proxie.camera_above_water, 0);
  // The planar shadows mark the stencil; without them it is left as it is.
  const std::uint32_t stencil = app.vehicle_shadow_pass ? gfx::clear_stencil : 0u;
  d.clear(0, nullptr, clear_target_and_depth | stencil, app.clear_color, 1.0f, 0);
  app.set_render_defaults(true);
  camera.apply_view(0);  // also fixes the near plane the plan reads
  plan_view(view_path::near, plan_);
  run_plan(plan_, near_step_names);
  heat_plume_seen_ = app.heat_plume_request != 0;
  {
    probe_scope panel(probe, "near.panel");
    draw_external_panel();
  }
  end_and_present(d, probe);
}

void scene::render_globe_view() {
  probe_scope scope(probe, "globe_view");
  gfx::device& d = *app.device;
  d.begin_scene();
  begin_world_pass();
  plan_view(view_path::globe, plan_);
  run_plan(plan_, nullptr);
  draw_external_panel();
  end_and_present(d, probe);
}

void scene::render_view_content() {
  begin_world_pass();
  plan_view(proxie.near_view ? view_path::near_content : view_path::globe_content, plan_);
  run_plan(plan_, nullptr);
}

void scene::render_texture_view() {
  probe_scope scope(probe, "night_vision");
  gfx::device& d = *app.device;
  namespace v = gfx::value;
  clear_and_begin(d, clear_target_and_depth, 0xFF000000);
  d.set_render_state(rs::cull_mode, v::cull_none);
  d.set_render_state(rs::zenable, v::zb_false);
  d.set_render_state(rs::lighting, 0);
  d.set_render_state(rs::fog_enable, 0);
  d.set_transform(gfx::transform::world, proxie.identity_world);
  d.set_transform(gfx::transform::view, proxie.identity_world);
  d.set_transform(gfx::transform::projection, proxie.identity_world);
  d.set_material(proxie.material_overlay);
  d.set_texture(0, nullptr);
  // Without its shader the image is drawn as it is.
  if (gfx::shader_program* shader = proxie.shader(night_vision_shader)) {
    d.set_shader_program(shader);
    const math::matrix wvp = math::matrix_transpose(proxie.identity_world);
    d.set_vertex_shader_constant_f(0, &wvp.m[0][0], 4);
  }
  const auto quad = graphics::textured_quad(-1.0f, -1.0f, 1.0f, 1.0f, 0.0f, 1.0f, 1.0f, 0.0f,
                                            0xFFFFFFFFu);
  d.set_texture(0, proxie.second_view_texture);
  d.set_fvf(gfx::fvf::xyz | gfx::fvf::diffuse | gfx::fvf::tex1);
  d.draw_primitive_up(gfx::primitive::triangle_list, 2, quad.data(), sizeof(quad[0]));
  d.set_texture(0, nullptr);
  d.set_shader_program(nullptr);
  d.set_render_state(rs::cull_mode, static_cast<std::uint32_t>(app.cull_mode));
  d.set_render_state(rs::zenable, v::zb_true);
  d.set_render_state(rs::lighting, 1);
  d.set_render_state(rs::fog_enable, 1);
  if (panel_on) {
    camera.apply_view(0);
    draw_external_panel();
  }
  end_and_present(d, probe);
}

void scene::draw_external_panel() {
  if (!panel_on) return;
  gfx::device& d = *app.device;
  const camera_view_pointers& current = proxie.current_camera;
  const float aspect = current.aspect ? *current.aspect : camera.aspect;
  d.set_transform(gfx::transform::projection, math::matrix_ortho_lh(aspect, 1.0f, 0.01f, 100.0f));
  d.set_transform(gfx::transform::view, proxie.identity_world);
  gfx::light saved;
  d.get_light(0, saved);
  gfx::light panel_light;
  panel_light.type = gfx::light_type::directional;
  panel_light.diffuse = {0.7f, 0.7f, 0.7f, 0.0f};
  panel_light.ambient = {0.3f, 0.3f, 0.3f, 0.0f};
  panel_light.direction = {-0.5f, -0.5f, 0.75f};
  panel_light.range = 100.0f;
  d.set_light(0, panel_light);
  if (external_panel.root) {
    app.no_cull = 1;  // every frame of the panel taken as visible
    external_panel.root->render();
    app.no_cull = 0;
  }
  d.set_light(0, saved);
  d.set_transform(gfx::transform::projection,
                  current.projection ? *current.projection : camera.projection);
  d.set_transform(gfx::transform::view, current.view ? *current.view : camera.inverse_world);
}

void scene::render_external_windows() {
  gfx::device& d = *app.device;
  namespace v = gfx::value;
  os::window* const windows[] = {app.external_map, app.external_radar, app.external_horiz};
  bool any = false;
  for (os::window* w : windows) any = any || w;
  if (!any) return;

  // Flat 2D drawing.
  if (app.wireframe) d.set_render_state(rs::fill_mode, v::fill_solid);
  if (app.use_anti_aliasing) d.set_render_state(rs::multisample_antialias, 0);
  d.set_render_state(rs::cull_mode, v::cull_none);
  d.set_render_state(rs::zenable, v::zb_false);
  d.set_render_state(rs::lighting, 0);
  d.set_render_state(rs::fog_enable, 0);
  if (app.use_mipmaps) {
    d.set_sampler_state(0, gfx::sampler_state::mip_filter, v::filter_none);
    d.set_sampler_state(1, gfx::sampler_state::mip_filter, v::filter_none);
  }
  d.set_material(proxie.material_overlay);
  d.set_texture(0, nullptr);
  d.set_transform(gfx::transform::view, proxie.screen_projection);
  d.set_transform(gfx::transform::projection, proxie.identity_world);
  d.set_transform(gfx::transform::world, proxie.identity_world);

  gui_window* const roots[] = {&user_interface.map_root, &user_interface.radar_root,
                              &user_interface.horiz_root};
  for (int i = 0; i < 3; ++i) {
    os::window* w = windows[i];
    if (!w) continue;
    const os::rect r = os::window_rect(w);
    const float width = static_cast<float>(r.right - r.left);
    const float height = static_cast<float>(r.bottom - r.top);
    if (width <= 0.0f || height <= 0.0f) continue;
    d.set_transform(gfx::transform::view,
                    platform::math::matrix_scaling(gui_width / width, gui_height / height, 1.0f));
    clear_and_begin(d, clear_target_and_depth, app.clear_color);
    roots[i]->render();
    d.end_scene();
    d.present(nullptr, nullptr, w);
  }

  d.set_render_state(rs::cull_mode, static_cast<std::uint32_t>(app.cull_mode));
  d.set_render_state(rs::zenable, v::zb_true);
  d.set_render_state(rs::lighting, 1);
  d.set_render_state(rs::fog_enable, 1);
  if (app.use_mipmaps) {
    d.set_sampler_state(0, gfx::sampler_state::mip_filter, v::filter_linear);
    d.set_sampler_state(1, gfx::sampler_state::mip_filter, v::filter_linear);
  }
  if (app.wireframe) d.set_render_state(rs::fill_mode, v::fill_wireframe);
  if (app.use_anti_aliasing) d.set_render_state(rs::multisample_antialias, 1);
}

void scene::on_lost_device() {
  proxie.release_render_targets();
  scan_map_valid = 0;  // the scan goes with its surface; the next scan pass renews it
  for (int i = 0; i < std::clamp(vehicle_count, 0, table_size); ++i) {
    if (vehicles[i]) vehicles[i]->on_lost_device();
  }
}

void scene::on_reset_device() {
  // In this order: the render targets, the land's off-screen maps drawn again into them, the
  // GUI's screen, then each vehicle's device objects.
  proxie.create_render_targets();
  land.refresh_offscreen_maps();
  user_interface.set_screen();
  for (int i = 0; i < std::clamp(vehicle_count, 0, table_size); ++i) {
    if (vehicles[i]) vehicles[i]->on_reset_device();
  }
  app.set_render_defaults(true);
  ++device_restores;
}

bool scene::reset_device_if_windowed() {
  if (app.window_mode == 0) return false;
  return app.reset_device();
}
