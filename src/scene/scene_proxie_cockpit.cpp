// The service object's side of the cockpit's windows: the scene camera they read and turn,
// the tracks the GPS clears and the animals the echo sounder hears.
#include <algorithm>
#include <cmath>
#include <iterator>

#include "environment/animal.h"
#include "scene/scene.h"
#include "scene/scene_proxie.h"
#include "scene_graph/frame.h"
#include "vehicles/vehicle.h"

::camera& scene_proxie::scene_camera() {
  return world.camera;
}

void scene_proxie::toggle_view() {
  world.toggle_view();
}

void scene_proxie::clear_all_tracks() {
  for (int i = 0; i < vehicles_in_table(); ++i)
    if (vehicle* v = world.vehicles[i]) v->clear_track();
}

int scene_proxie::animal_echo_heights(float x, float z, float* heights, int capacity) const {
  int n = 0;
  const int count = std::clamp(world.animal_count, 0, static_cast<int>(std::size(world.animals)));
  for (int i = 0; i < count && n < capacity; ++i) {
    const animal* a = world.animals[i];
    if (!a || !a->frame) continue;
    const auto p = a->frame->world_position();
    if (std::fabs(p.x - x) < 5.0f && std::fabs(p.z - z) < 5.0f) heights[n++] = p.y;
  }
  return n;
}
