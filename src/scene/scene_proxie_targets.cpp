// The service object's off-screen render targets: render-to-surface objects, lockable
// surfaces and render textures, sized from the back buffer, released before a device reset and
// made again after it.
#include "app/d3d_app.h"
#include "platform/gfx/device.h"
#include "scene/scene_proxie.h"

namespace gfx = platform::gfx;

void scene_proxie::create_render_targets() {
  // Without a device the pointers are left as they were.
  if (!app.device) return;
  const gfx::present_parameters& p = app.device->parameters();
  // Whole-number halves, so a back buffer 1367 wide gives 683. These sizes follow the window and
  // go stale when it changes.
  const std::uint32_t half_w = p.back_buffer_width / 2, half_h = p.back_buffer_height / 2;
  constexpr gfx::format opaque = gfx::format::x8r8g8b8, alpha = gfx::format::a8r8g8b8;
  // Shares its size and format with the four textures after it, so one render-to-surface object
  // can serve them all; a change to one must be made to the others. The 1024 and 512 objects below
  // pair with their textures in the same way.
  app.create_render_to_surface(&half_render_surface, half_w, half_h, opaque);
  app.create_render_texture(&reflection_texture, half_w, half_h, opaque);
  app.create_render_texture(&refraction_texture, half_w, half_h, opaque);
  app.create_render_texture(&second_view_texture, half_w, half_h, opaque);
  app.create_render_texture(&remote_camera_texture, half_w, half_h, opaque);
  app.create_render_target(&footprint_surface, 512, 512, alpha);
  app.create_render_target(&scan_surface, 512, 512, alpha);
  app.create_render_to_surface(&render_surface_1024, 1024, 1024, alpha);
  app.create_render_texture(&land_shadow_texture, 1024, 1024, alpha);
  app.create_render_texture(&vehicle_shadow_texture, 1024, 1024, alpha);
  app.create_render_texture(&map_texture, 1024, 1024, alpha);
  app.create_render_texture(&radar_texture, 1024, 1024, alpha);
  app.create_render_to_surface(&render_surface_512, 512, 512, alpha);
  app.create_render_texture(&wake_texture, 512, 512, alpha);
}

// Direct3D 9 refuses a reset while render targets in the default pool are still held. Each object
// made in create_render_targets has its release here, so a new target needs a line in both.
void scene_proxie::release_render_targets() {
  gfx::release(half_render_surface);
  gfx::release(render_surface_1024);
  gfx::release(render_surface_512);
  gfx::release(footprint_surface);
  gfx::release(scan_surface);
  // The list holds the addresses of the members, so release works on the members themselves and
  // not on copies of their pointers.
  for (gfx::texture** t : {&reflection_texture, &refraction_texture, &land_shadow_texture,
                           &vehicle_shadow_texture, &map_texture, &wake_texture, &radar_texture,
                           &second_view_texture, &remote_camera_texture}) {
    gfx::release(*t);
  }
}
