// The scene's weather as the windows reach it through the service object: the sky with its
// clouds, precipitation and stars, the sea whose waves follow the wind, and the land whose
// thermals follow the thermal settings.
#include "scene/scene.h"
#include "scene/scene_proxie.h"

sky& scene_proxie::scene_sky() {
  return world.sky;
}

sea& scene_proxie::scene_sea() {
  return world.sea;
}

land& scene_proxie::scene_land() {
  return world.land;
}
