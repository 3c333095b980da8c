// The main camera as the options windows and the displays reach it through the service object.
#include "scene/scene.h"
#include "scene/scene_proxie.h"

camera& scene_proxie::scene_camera() {
  return world.camera;
}
