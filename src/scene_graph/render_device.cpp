// The installed scene device and its null form.
#include "scene_graph/render_device.h"

namespace {
render_device null_device;
render_device* installed = &null_device;
}  // namespace

render_device& scene_device() {
  return *installed;
}

void install_scene_device(render_device* device) {
  installed = device ? device : &null_device;
}
