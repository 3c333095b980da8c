// The scene's camera and views as the cockpit's windows reach them.
#include "scene/scene.h"
#include "scene/scene_proxie.h"

camera& scene_proxie::scene_camera() {
  return world.camera;
}

void scene_proxie::toggle_view() {
  world.toggle_view();
}
