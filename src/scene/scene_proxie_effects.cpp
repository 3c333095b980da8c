// The service object's makers of effect frames for the subsystems that do not include the
// effects themselves: the floating bodies of the scenery's objects and buoys, and the place a
// one-shot effect starts at.
#include <algorithm>

#include "environment/floater.h"
#include "scene/scene.h"
#include "scene/scene_proxie.h"

platform::os::hresult scene_proxie::create_floater(frame* parent, frame** out, float float_depth,
                                                   bool placed) {
  if (!out) return platform::os::e_fail;
  floater* f = nullptr;
  const platform::os::hresult result = ::create_floater(parent, &f);
  if (f) {
    f->float_depth = float_depth;
    f->placed = placed;
  }
  *out = f;
  return result;
}

void scene_proxie::effect_spawn_site(float x, float y, float z, frame* parent,
                                     platform::math::vector3& position, frame*& parent_out) {
  if (parent) {
    // An effect that rides on a frame starts where it is asked, even under the ground.
    position = {x, y, z};
    parent_out = parent;
    return;
  }
  float ground = 0.0f, water = 0.0f;
  get_ground_height(x, z, ground);
  get_water_height(x, z, water);
  position = {x, std::max(ground, water), z};
  parent_out = world.land.effects_frame;
}
