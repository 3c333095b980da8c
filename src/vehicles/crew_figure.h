// A crew figure: one animated person on a vehicle (a deckhand, a helmsman), read from the
// vehicle's pilot%d.cfg: the mesh, where it stands, and which inputs drive which stretches of
// its animation.
#pragma once

#include <cstdint>

class SHierarchy;
class frame;

struct crew_figure {
  // The animation stretches, each driven by one input (the loop by the clock).
  enum range_index : int { loop, steer, throt, sailb, sails, reefb, reefs, range_count };
  struct anim_range {
    float start = 0.0f;
    float end = 0.0f;
    float width = 0.0f;  // end - start
    float sum = 0.0f;    // start + end
  };
  static constexpr int name_size = 40;
  static constexpr int input_count = 6;

  crew_figure() = default;
  // Releases the figure's animated mesh.
  ~crew_figure();
  crew_figure(const crew_figure&) = delete;
  crew_figure& operator=(const crew_figure&) = delete;

  // Reads a pilot%d.cfg (a program path): the mesh name, then value and key pairs until the text
  // ends or a key is missing. The position is then multiplied by `scale`. False when the file
  // cannot be opened or its mesh name could not be a file name (logged "Failed to load %s").
  bool read_cfg(const char* path);
  // The figure's animated mesh from a program path under `parent`, placed, turned and scaled;
  // with auto_hide it is not drawn beyond 150 times its radius. False when it cannot load.
  bool load(const char* path, frame* parent);
  // One step of the figure's animation from its linked inputs: the first channel whose input
  // moved (steering, throttle, sheets, reefs) poses it, else the free-running loop after
  // [delay]. Nothing while the mesh was not visible in the last render.
  void animate();

  SHierarchy* mesh = nullptr;
  float scale = 1.0f;
  char mesh_name[name_size] = {};
  float x = 0.0f;
  float y = 0.0f;
  float z = 0.0f;
  float turn = 0.0f;  // about the vertical axis
  float fps = 25.0f;
  float fps_rpm = 0.0f;
  anim_range ranges[range_count];
  // roll_input, the first throttle, main_sail, jib_sail, main_reef, jib_reef of the vehicle.
  const float* inputs[input_count] = {};
  std::int32_t delay_ms = 0;
  std::uint8_t auto_loop = 1;
  std::uint8_t auto_hide = 1;
  float scale_steer = 1.0f;
  float scale_throt = 0.01f;
  float scale_sailb = 1.0f;
  float scale_sails = 1.0f;
  std::int32_t vehicle_type = 0;

  // Animation state: the posed time, the input values last settled at, and the clock of the
  // last driven change or loop wrap.
  float time = 0.0f;
  float settled[input_count] = {};
  std::int32_t stamp = 0;
};
