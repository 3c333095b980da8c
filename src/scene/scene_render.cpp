// The scene's render frame: the device's loss, one render path for the main window, and a
// cleared frame of its own for each open external window; and the device hooks around a reset.
// The world's passes (sky, sea, land, vehicles, panel) and the GUI draw inside these frames
// as they join the program.
#include "app/d3d_app.h"
#include "app/gui.h"
#include "platform/math/math.h"
#include "platform/os/messages.h"
#include "platform/os/time.h"
#include "scene/scene.h"
#include "scene/scene_proxie.h"

namespace gfx = platform::gfx;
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
void end_and_present(gfx::device& d) {
  d.end_scene();
  user_interface.render();
  d.present(nullptr, nullptr, nullptr);
}

}  // namespace

void scene::render_frame() {
  if (!app.device) return;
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

void scene::render_near_view() {
  gfx::device& d = *app.device;
  d.begin_scene();
  proxie.set_fog_and_light_colors(proxie.camera_above_water, 0);
  const std::uint32_t stencil = app.vehicle_shadow_pass ? gfx::clear_stencil : 0u;
  d.clear(0, nullptr, clear_target_and_depth | stencil, app.clear_color, 1.0f, 0);
  app.set_render_defaults(true);
  camera.apply_view(0);
  sky.render_background();
  // The transparent objects join here: before the weather while the clouds lie above the camera.
  sky.render_weather();
  end_and_present(d);
}

void scene::render_globe_view() {
  gfx::device& d = *app.device;
  d.begin_scene();
  proxie.set_fog_and_light_colors(proxie.camera_above_water, 0);
  d.clear(0, nullptr, clear_target_and_depth, app.clear_color, 1.0f, 0);
  app.set_render_defaults(true);
  camera.apply_view(0);
  sky.render_globe_background();
  end_and_present(d);
}

void scene::render_texture_view() {
  gfx::device& d = *app.device;
  clear_and_begin(d, clear_target_and_depth, 0xFF000000);
  end_and_present(d);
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
  // The vehicles' device objects are released here too when vehicles exist.
  proxie.release_render_targets();
}

void scene::on_reset_device() {
  proxie.create_render_targets();
  user_interface.set_screen();
  app.set_render_defaults(true);
  ++device_restores;
}

bool scene::reset_device_if_windowed() {
  if (app.window_mode == 0) return false;
  return app.reset_device();
}
