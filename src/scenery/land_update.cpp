// The land's per-frame work in the near view and the terrain's draw hooks of the render passes.
#include <cmath>

#include "app/d3d_app.h"
#include "platform/os/messages.h"
#include "scene/scene_proxie.h"
#include "scenery/land.h"

namespace {

// The bump shading is made again when the time of day has moved this far (hours).
constexpr float bump_hours = 2.0f;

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
  update_plants();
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
