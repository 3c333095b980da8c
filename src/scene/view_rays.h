// Screen positions as view coordinates, and the rays that picking casts from them, computed
// from given camera values so that they hold for any camera (and can be checked against one).
#pragma once

#include "platform/math/types.h"

// What picking needs of the current camera and the back buffer.
struct pick_camera {
  platform::math::matrix world;  // the eye's world matrix
  float projection_x = 1.0f;     // [0][0] and [1][1] of the camera's main projection
  float projection_y = 1.0f;
  float aspect = 4.0f / 3.0f;  // of the view, for the overlay's orthographic projection
  float width = 640.0f;        // back buffer, pixels
  float height = 480.0f;
};

// The pixel (px, py) in view coordinates: -1..1 from left to right and from bottom to top.
void screen_to_view(float& x, float& y, float px, float py, float width, float height);

// The ray through pixel (px, py). In perspective it starts at the eye and runs along the
// camera's axes scaled by the projection (not normalised: its forward part is 1). Otherwise it
// is the forward ray (0, 0, 1) through the point under the pixel on the orthographic overlay of
// height 1 and width `aspect` that the external panel is drawn in.
void pick_ray(platform::math::vector3& direction, platform::math::vector3& origin, float px,
              float py, bool perspective, const pick_camera& camera);
