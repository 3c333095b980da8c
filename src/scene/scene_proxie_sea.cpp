// The service object's forwarders between the sea and the vehicles: the wakes the vehicles make
// and drive. The terrain's water parts that the sea's drawing asks for are the land's
// forwarders.
#include "environment/wake.h"
#include "scene/scene_proxie.h"

wake* scene_proxie::create_wake(frame* parent, bool stern, float row_spacing, float half_width,
                                 float z) {
  wake* w = nullptr;
  if (platform::os::failed(::create_wake(parent, &w))) return nullptr;
  w->build(stern);  // without its buffers it draws nothing and does no harm
  w->row_spacing = row_spacing;
  w->half_width = half_width;
  w->set_position(0.0f, 0.0f, z);
  return w;
}

void scene_proxie::release_wake(wake** w) {
  ::release_wake(w);
}

void scene_proxie::set_wake_emission(wake* w, bool emitting, float half_width) {
  if (!w) return;
  w->emitting = emitting;
  w->half_width = half_width;
}
