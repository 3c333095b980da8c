// The scene's part in the settings windows: their changes reach the sounds and the land
// through the service object.
#include "scene/scene.h"
#include "scene/scene_proxie.h"

void scene_proxie::apply_volumes() {
  world.apply_volumes();
}

void scene_proxie::stop_all_sounds() {
  world.stop_all_sounds();
}

void scene_proxie::rebuild_land_arrays() {
  world.land.rebuild_arrays();
}

void scene_proxie::set_sea_res(float metres) {
  world.sea.range = metres;
}

void scene_proxie::set_land_res(float factor) {
  world.land.terrain.land_res = factor;
}
