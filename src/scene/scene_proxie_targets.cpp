// The service object's off-screen render targets: render-to-surface objects, lockable
// surfaces and render textures, sized from the back buffer, released before a device reset and
// made again after it.
#include "app/d3d_app.h"
#include "platform/gfx/device.h"
#include "scene/scene_proxie.h"

namespace gfx = platform::gfx;

void scene_proxie::create_render_to_surface(std::uint32_t w, std::uint32_t h, gfx::format f,
                                            gfx::render_to_surface** out) {
  if (*out || !app.device) return;
  KS_CHECK(app.device->create_render_to_surface(w, h, f, true, gfx::format::d16, out));
}

void scene_proxie::create_render_target(std::uint32_t w, std::uint32_t h, gfx::format f,
                                        gfx::surface** out) {
  if (*out || !app.device) return;
  KS_CHECK(app.device->create_render_target(w, h, f, 0, true, out));
}

void scene_proxie::create_render_texture(std::uint32_t w, std::uint32_t h, gfx::format f,
                                         gfx::texture** out) {
  if (*out || !app.device) return;
  KS_CHECK(app.device->create_texture(w, h, 1, gfx::usage_render_target, f, gfx::pool::default_pool,
                                      out));
}

void scene_proxie::create_render_targets() {
  if (!app.device) return;
  const gfx::present_parameters& p = app.device->parameters();
  const std::uint32_t half_w = p.back_buffer_width / 2, half_h = p.back_buffer_height / 2;
  constexpr gfx::format opaque = gfx::format::x8r8g8b8, alpha = gfx::format::a8r8g8b8;
  create_render_to_surface(half_w, half_h, opaque, &half_render_surface);
  create_render_texture(half_w, half_h, opaque, &reflection_texture);
  create_render_texture(half_w, half_h, opaque, &refraction_texture);
  create_render_texture(half_w, half_h, opaque, &second_view_texture);
  create_render_texture(half_w, half_h, opaque, &remote_camera_texture);
  create_render_target(512, 512, alpha, &footprint_surface);
  create_render_target(512, 512, alpha, &scan_surface);
  create_render_to_surface(1024, 1024, alpha, &render_surface_1024);
  create_render_texture(1024, 1024, alpha, &land_shadow_texture);
  create_render_texture(1024, 1024, alpha, &vehicle_shadow_texture);
  create_render_texture(1024, 1024, alpha, &map_texture);
  create_render_texture(1024, 1024, alpha, &radar_texture);
  create_render_to_surface(512, 512, alpha, &render_surface_512);
  create_render_texture(512, 512, alpha, &wake_texture);
}

void scene_proxie::release_render_targets() {
  gfx::release(half_render_surface);
  gfx::release(render_surface_1024);
  gfx::release(render_surface_512);
  gfx::release(footprint_surface);
  gfx::release(scan_surface);
  for (gfx::texture** t : {&reflection_texture, &refraction_texture, &land_shadow_texture,
                           &vehicle_shadow_texture, &map_texture, &wake_texture, &radar_texture,
                           &second_view_texture, &remote_camera_texture}) {
    gfx::release(*t);
  }
}
