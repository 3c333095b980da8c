// The service object's forwarders of the device's life to the scene, for the application
// object, which resets and replaces the device but must not reach the scene itself.
#include "scene/scene.h"
#include "scene/scene_proxie.h"

void scene_proxie::on_lost_device() {
  world.on_lost_device();
}

void scene_proxie::on_reset_device() {
  world.on_reset_device();
}

void scene_proxie::on_new_device() {
  world.on_new_device();
}
