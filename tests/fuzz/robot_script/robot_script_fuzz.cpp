// Runs the bytes as a robot's script on a plain model for a hundred frames.
#include <cstddef>
#include <cstdint>
#include <string>

#include "scene/scene_proxie.h"
#include "scene_graph/frame.h"
#include "scenery/robot.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > robot::max_script_bytes) return 0;
  frame* model = nullptr;
  if (!create_frame(nullptr, &model, "scenery\\f\\robo.x")) return 0;
  robot* r = nullptr;
  if (platform::os::failed(create_robot(model, &r))) {
    release_frame(&model);
    return 0;
  }
  r->text.assign(reinterpret_cast<const char*>(data), size);
  r->index_lines();
  proxie.frame_time = 0.05f;
  for (int i = 0; i < 100; ++i) model->update();
  release_frame(&model);
  return 0;
}
