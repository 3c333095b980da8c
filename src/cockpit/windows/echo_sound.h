// "ECHO SOUND": the depth sounder with its scrolling trace, which every echo sounder window
// shares.
#pragma once

class gui_window;

void echo_sound_handler(gui_window* w, int event);
// Adds the trace's newest column when one is due.
void echo_update_trace();
// The heights of the echo targets below the sensor (animals, the land's objects, other
// vehicles), at most `capacity`; their count.
int echo_find_targets(float* heights, int capacity);
// The sensor: the current vehicle's main frame, else the scene camera.
float echo_position_x();
float echo_position_y();
float echo_position_z();

// The depth scale's labels: every `step` metres, the first step that leaves a fifth of the trace
// between labels; the count of steps the range holds (the labels are 1 .. n - 1), at most 100.
int echo_label_steps(float depth_scale, float& step);

// The shared trace's state; its image, column 127 the newest, is the service object's echo_trace,
// released with the device.
struct echo_trace {
  static constexpr int side = 128;
  static constexpr int max_targets = 52;
  bool pending = false;
  unsigned last_column = 0;  // clock_ms
  float bottom_height = 0.0f;
  float depth_scale = 0.01f;  // 1 / the range in metres
};
extern echo_trace echo;
