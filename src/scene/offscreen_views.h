// The geometry of the off-screen views that can be checked without a device: where the shadow
// map looks from, the sea passes' clip planes, and when the scan surface's cells may be copied.
#pragma once

#include "platform/math/types.h"

namespace platform::gfx {
struct surface_desc;
}

// Where the land's shadow map is drawn from.
struct shadow_view {
  platform::math::vector3 centre;  // where the camera's ray meets the surface
  float size = 0.0f;               // the map's width, height and half depth, m
  platform::math::vector3 eye;     // the light's eye: the centre, size metres back along the sun
  platform::math::matrix view;
  platform::math::matrix projection;
};

// A height (world y) at world x, z.
using height_at_fn = float (*)(float x, float z);

// The camera's forward ray, made to descend at least at slope -0.2, bisected three times over
// twice the distance to the ground under the camera against the surface (the ground raised to
// the water); the map is shadow_alt metres larger than that distance and looks along the sun's
// direction `sun`.
shadow_view find_shadow_view(const platform::math::vector3& camera,
                             platform::math::vector3 forward,
                             const platform::math::vector3& sun, float shadow_alt,
                             height_at_fn surface, height_at_fn ground);

// Clip plane 0 of the sea's reflection (pass 1) and refraction (pass 2) from the camera's side
// of the water, with the vertical origin offset and the sea level.
platform::math::plane sea_clip_plane(int pass, bool above_water, float origin_y, float sea_level);

// Whether a locked scan surface can fill the 512 x 512 cells of the scan map.
bool scan_cells_copyable(const platform::gfx::surface_desc& d, int pitch);
