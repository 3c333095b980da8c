// A viewpoint camera made current for the weather's tests: placed and turned as the cameras
// place themselves, with its view and rotations published as a camera publishes them.
#pragma once

#include "scene/scene_proxie.h"
#include "scene_graph/camera.h"

namespace weather_test {

class eye {
 public:
  // At (x, y, z) looking along the yaw (0 looks north, along +z).
  void at(float x, float y, float z, float yaw = 0.0f) {
    camera_.set_rotation(yaw, 0.0f, 0.0f);
    camera_.set_position(x, y, z);
    camera_.update_world();
    camera_.get_inverse_world();
    camera_.derive_rotations();
    camera_.publish();
  }
  ~eye() { proxie.current_camera = {}; }

 private:
  pov_camera camera_;
};

}  // namespace weather_test
