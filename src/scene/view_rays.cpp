// Screen-to-view conversion and pick rays.
#include "scene/view_rays.h"

void screen_to_view(float& x, float& y, float px, float py, float width, float height) {
  x = 2.0f * px / width - 1.0f;
  y = -(2.0f * py / height - 1.0f);
}

void pick_ray(platform::math::vector3& direction, platform::math::vector3& origin, float px,
              float py, bool perspective, const pick_camera& camera) {
  float sx = 0.0f;
  float sy = 0.0f;
  screen_to_view(sx, sy, px, py, camera.width, camera.height);
  if (perspective) {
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
