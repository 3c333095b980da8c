// The land's per-frame work in the near view and the terrain's draw hooks of the render passes.
#include <cmath>

#include "app/d3d_app.h"
#include "app/gui.h"
#include "platform/os/messages.h"
#include "scene/scene_proxie.h"
#include "scene_graph/frame.h"
#include "scenery/land.h"

namespace {

// The bump shading is made again when the time of day has moved this far (hours).
constexpr float bump_hours = 2.0f;
// The height scan is kept while the camera is lower than this above the surface, and drawn
// again once its target has moved this far from the scan's centre on either axis.
constexpr float scan_clearance = 100.0f;
constexpr float scan_step = 50.0f;

bool mouse_button_held() {
  constexpr std::int32_t buttons =
      platform::os::mk_lbutton | platform::os::mk_rbutton | platform::os::mk_mbutton;
  return proxie.mouse_state && (*proxie.mouse_state & buttons) != 0;
}

}  // namespace

void land::update() {
  terrain.follow_camera();
  const platform::math::matrix* eye = proxie.current_camera.world;
  float p[3] = {};
  for (int a = 0; a < 3; ++a) p[a] = (eye ? eye->m[3][a] : 0.0f) + proxie.origin_offset[a];
  const float dx = p[0] - switch_check_position[0], dy = p[1] - switch_check_position[1],
              dz = p[2] - switch_check_position[2];
  if (std::sqrt(dx * dx + dy * dy + dz * dz) > proxie.objects_step) {
    auto_switch_scenery();
    for (int a = 0; a < 3; ++a) switch_check_position[a] = p[a];
  }
  if (app.use_bump && proxie.scenery_loaded && std::fabs(proxie.hour - bump_hour) > bump_hours &&
      !mouse_button_held()) {
    proxie.load_land_textures();
  }
  update_objects(p);
  update_plants();
  if (app.terrain_pass_flags[2]) proxie.render_shadow_pass();  // object shadows this frame
  if (app.check_interface && proxie.camera_clearance < scan_clearance) {
    platform::math::vector3 target;
    proxie.get_camera_target(&target);
    if (std::fabs(proxie.scan_centre[0] - (target.x + proxie.origin_offset[0])) > scan_step ||
        std::fabs(proxie.scan_centre[1] - (target.z + proxie.origin_offset[2])) > scan_step) {
      proxie.render_scan_map();
    }
  }
}

void land::refresh_offscreen_maps() {
  const std::uint8_t dynamic = app.dynamic_shadows;
  app.dynamic_shadows = 1;  // the shadow map is drawn whatever its eye
  if (arrays_active) proxie.render_land_pass();
  if (app.terrain_pass_flags[2]) proxie.render_shadow_pass();
  if (app.check_interface && proxie.camera_clearance < scan_clearance) proxie.render_scan_map();
  app.dynamic_shadows = dynamic;
}

void land::update_objects(const float (&p)[3]) {
  frame* const roots[] = {objects_frame, transps_frame, visuals_frame};
  if (!objects_frame) return;
  if (!(proxie.objects_max > proxie.camera_clearance)) {
    // Too high to see them: only the run-time effects go on.
    for (frame* root : roots) root->active = 0;
    if (!app.paused) effects_frame->update();
    return;
  }
  for (frame* root : roots) root->active = 1;
  if (objects_night != proxie.night && proxie.scenery_loaded && !proxie.design_mode &&
      !mouse_button_held()) {
    proxie.run_visible_objects_loader(true, "Loading Visible Objects");
    objects_night = proxie.night;
    for (int a = 0; a < 3; ++a) visible_objects_position[a] = p[a];
  }
  const float dx = p[0] - visible_objects_position[0], dy = p[1] - visible_objects_position[1],
              dz = p[2] - visible_objects_position[2];
  const float d = std::sqrt(dx * dx + dy * dy + dz * dz);
  if (d > proxie.objects_step) {
    proxie.run_visible_objects_loader_progress(d < 2.0f * proxie.objects_step);
    for (int a = 0; a < 3; ++a) visible_objects_position[a] = p[a];
    for (frame* root : roots) root->cull();
  }
  if (app.paused) return;
  for (frame* root : roots) root->update();
  effects_frame->update();
}

void land::draw_terrain() {
  if (proxie.camera_above_water) {
    terrain.render(1);
  } else {
    terrain.render_underwater();
  }
}

void land::draw_terrain_special() {
  if (proxie.camera_above_water) {
    terrain.render_refraction();
  } else {
    terrain.render(0);
  }
}
