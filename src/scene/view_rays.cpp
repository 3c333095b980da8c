// Screen-to-view conversion and pick rays.
#include "scene/view_rays.h"

#include "app/d3d_app.h"
#include "platform/gfx/device.h"
#include "scene/scene_proxie.h"

// Turns pixels into view coordinates and casts pick rays through them. The free functions work
// only from the values handed to them, while the scene_proxie methods first collect the current
// camera and back buffer into a pick_camera and pass that on. Width and height are divisors, so
// they must not be zero.
void screen_to_view(float& x, float& y, float px, float py, float width, float height) {
  x = 2.0f * px / width - 1.0f;
  // Pixel rows count downwards, so the sign flips: with height 480, row 0 gives 1, row 240 gives 0
  // and row 480 gives -1.
  y = -(2.0f * py / height - 1.0f);
}

void pick_ray(platform::math::vector3& direction, platform::math::vector3& origin, float px,
              float py, bool perspective, const pick_camera& camera) {
  float sx = 0.0f;
  float sy = 0.0f;
  screen_to_view(sx, sy, px, py, camera.width, camera.height);
  if (perspective) {
    // Dividing by the projection's scale undoes it: sx = 1 with projection_x = 2 gives 0.5
    // sideways per unit forward.
    const float u = sx / camera.projection_x;
    const float v = sy / camera.projection_y;
    const auto& w = camera.world.m;
    direction = {u * w[0][0] + v * w[1][0] + w[2][0], u * w[0][1] + v * w[1][1] + w[2][1],
                 u * w[0][2] + v * w[1][2] + w[2][2]};
    origin = {w[3][0], w[3][1], w[3][2]};
    return;
  }
  // The overlay's projection scales x by 2 / aspect and y by 2 / 1.
  direction = {0.0f, 0.0f, 1.0f};
  origin = {sx * camera.aspect / 2.0f, sy / 2.0f, 0.0f};
}

namespace {

// The current camera and back buffer as picking sees them; without a device the overlay's
// 640 x 480.
pick_camera current_pick_camera() {
  pick_camera c;
  const camera_view_pointers& cam = proxie.current_camera;
  // Each pointer may be null on its own; the matching field then keeps its pick_camera default.
  if (cam.world) c.world = *cam.world;
  if (cam.projection) {
    c.projection_x = cam.projection->m[0][0];
    c.projection_y = cam.projection->m[1][1];
  }
  if (cam.aspect) c.aspect = *cam.aspect;
  if (app.device) {
    const platform::gfx::present_parameters& p = app.device->parameters();
    c.width = static_cast<float>(p.back_buffer_width);
    c.height = static_cast<float>(p.back_buffer_height);
  }
  return c;
}

}  // namespace

bool scene_proxie::screen_to_view(float& x, float& y, float px, float py) const {
  const pick_camera c = current_pick_camera();
  ::screen_to_view(x, y, px, py, c.width, c.height);
  return true;
}

bool scene_proxie::pick_ray(platform::math::vector3& direction, platform::math::vector3& origin,
                            float px, float py, bool perspective) const {
  ::pick_ray(direction, origin, px, py, perspective, current_pick_camera());
  return true;
}
