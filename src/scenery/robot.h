// The robot: a script beside a scenery model ("<model>.txt") that moves, turns and animates its
// parent model and plays a sound, one command line per frame. The factory attaches one to every
// model whose name holds "robo".
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/os/result.h"
#include "scene_graph/frame.h"

namespace platform::audio {
class sound_buffer;
}

class robot : public frame {
 public:
  static constexpr std::size_t max_script_bytes = 1024 * 1024;
  static constexpr std::size_t max_line = 118;  // characters of a line before its newline

  enum surface_kind : std::int32_t { on_air, on_water, on_ground, on_road };
  enum action_kind : std::int32_t { no_action, moving_action, waiting_action };

  robot();
  ~robot() override;

  void clear() override;
  // Runs the next line when no move or wait is in progress, else carries that on.
  void update() override;
  void apply_volume() override;
  void stop_sounds() override;

  // The script named after the frame name (its last "." onwards becomes ".txt"), when it exists.
  void load_script();
  // The whole file as the script; false when it cannot be read or is over max_script_bytes.
  bool read_script(const std::string& path);
  // The line table of the script, and the parent's absolute position as the base.
  void index_lines();
  // The robot's sound from the model's folder, else "sounds\"; false when the name is the
  // current one, names no file, or sound is off.
  bool set_sound(const char* file_name);
  // Runs one command line.
  void run_command(const char* line);

  std::int32_t line_count = 0;
  std::int32_t line = 0;  // the next line to run
  std::vector<std::int32_t> line_start;
  std::string text;
  bool ready = true;  // no move or wait in progress
  float fps = 10.0f;
  float speed = 10.0f;  // metres a second
  float elapsed = 0.0f;
  float duration = 0.0f;
  float base[3] = {};      // the parent's absolute position when the script was read
  float velocity_local[3] = {};  // along the parent's own axes, metres a second
  float turn_rate = 0.0f;  // radians a second
  std::int32_t surface = on_air;
  std::int32_t action = no_action;
  char sound_name[112] = {};
  std::unique_ptr<platform::audio::sound_buffer> sound;

 private:
  void step_move(float dt);
};

platform::os::hresult create_robot(frame* parent, robot** out);
