// Times frames of the default world pass by pass: the program runs headless on the software
// renderer in a copy of the world, leaves the start screen through its "Last Position" button
// and places the camera, or starts a situation through "Load Situation" and "Start >>", and
// runs frames of its real loop; a probe finishes the device's queued work
// at each pass boundary, so the rasterising is charged to the pass that asked for it. Prints the
// start-up to the start screen and the way from it to the first frame of the world, the mean and
// 95th percentile of each pass that ran, in milliseconds, the mean frame of as many frames again
// without the probe (the frame as the user has it: the device overlaps its passes' work, which
// the probe's finishing serialises), and the resident size at the end.
//
//   bench_frame [--size WxH] [--settings FILE] [--place LON,LAT,ALT] [--situation NAME]
//               [--warmup N] [--frames N] [--offscreen all] [--night-vision] [--no-effects]
//               [--no-animals] [--gui-command N]
//
// --no-effects releases every vehicle's smokes, flames, trails and spray once the world shows,
// to weigh what the vehicles' effects cost a frame; --no-animals removes the situation's
// animals then, to weigh theirs. --gui-command N asks the GUI for its command N once the world
// shows, as a window's button does: 6 to 9 open the settings windows, so that their frames are
// timed.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "app/d3d_app.h"
#include "app/graphics.h"
#include "app/gui.h"
#include "platform/gfx/device.h"
#include "scene/render_probe.h"
#include "scene/scene.h"
#include "scene/scene_proxie.h"
#include "support/program_harness.h"
#include "vehicles/vehicle.h"

namespace {

using clock_type = std::chrono::steady_clock;

struct options {
  int width = 800, height = 600;
  std::string settings_file;
  bool placed = false;
  double longitude = 0.0, latitude = 0.0;
  float altitude = 300.0f;
  std::string situation;  // a situation's name in the world's "situations" folder
  int warmup = 30, frames = 300;
  bool all_offscreen = false;
  bool night_vision = false;
  bool no_effects = false;
  bool no_animals = false;
  int gui_command = 0;
};

bool parse(int argc, char** argv, options& o) {
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    const char* value = i + 1 < argc ? argv[i + 1] : nullptr;
    if (a == "--night-vision") {
      o.night_vision = true;
      continue;
    }
    if (a == "--no-effects") {
      o.no_effects = true;
      continue;
    }
    if (a == "--no-animals") {
      o.no_animals = true;
      continue;
    }
    if (!value) return false;
    ++i;
    if (a == "--size") {
      if (std::sscanf(value, "%dx%d", &o.width, &o.height) != 2) return false;
    } else if (a == "--settings") {
      o.settings_file = value;
    } else if (a == "--place") {
      if (std::sscanf(value, "%lf,%lf,%f", &o.longitude, &o.latitude, &o.altitude) != 3) {
        return false;
      }
      o.placed = true;
    } else if (a == "--situation") {
      o.situation = value;
    } else if (a == "--warmup") {
      o.warmup = std::atoi(value);
    } else if (a == "--frames") {
      o.frames = std::atoi(value);
    } else if (a == "--offscreen") {
      o.all_offscreen = std::strcmp(value, "all") == 0;
    } else if (a == "--gui-command") {
      o.gui_command = std::atoi(value);
    } else {
      return false;
    }
  }
  return o.width > 0 && o.height > 0 && o.frames > 0 && o.warmup >= 0 &&
         !(o.placed && !o.situation.empty());
}

// Sums the time of each named pass within a frame and keeps one sample a frame for each pass
// that ran; the frame's total runs from its first outermost begin to its last outermost end.
class timer_probe : public render_probe {
 public:
  void begin(const char*) override {
    app.device->finish();
    const clock_type::time_point now = clock_type::now();
    if (depth_ == 0 && !frame_started_) {
      frame_start_ = now;
      frame_started_ = true;
    }
    if (depth_ < max_depth) starts_[depth_] = now;
    ++depth_;
  }
  void end(const char* name) override {
    app.device->finish();
    const clock_type::time_point now = clock_type::now();
    --depth_;
    if (depth_ < 0 || depth_ >= max_depth) return;
    pass_of(name).frame_ms += ms(now - starts_[depth_]);
    if (depth_ == 0) frame_end_ = now;
  }
  void end_frame(bool keep) {
    for (pass& p : passes_) {
      if (keep && p.frame_ms >= 0.0) p.samples.push_back(p.frame_ms);
      p.frame_ms = -1.0;
    }
    if (keep && frame_started_) total_.push_back(ms(frame_end_ - frame_start_));
    frame_started_ = false;
  }
  void print(int frames, int width, int height) {
    std::printf("frames %d size %dx%d\n", frames, width, height);
    for (pass& p : passes_) {
      if (!p.samples.empty()) print_line(p.name.c_str(), p.samples);
    }
    print_line("total", total_);
  }

 private:
  static constexpr int max_depth = 32;
  struct pass {
    std::string name;
    double frame_ms = -1.0;  // negative: did not run this frame
    std::vector<double> samples;
  };
  static double ms(clock_type::duration d) {
    return std::chrono::duration<double, std::milli>(d).count();
  }
  pass& pass_of(const char* name) {
    for (pass& p : passes_) {
      if (p.name == name) {
        if (p.frame_ms < 0.0) p.frame_ms = 0.0;
        return p;
      }
    }
    passes_.push_back({name, 0.0, {}});
    return passes_.back();
  }
  static void print_line(const char* name, std::vector<double>& samples) {
    if (samples.empty()) return;
    double sum = 0.0;
    for (double s : samples) sum += s;
    std::sort(samples.begin(), samples.end());
    const auto p95 = samples[std::min(samples.size() - 1, samples.size() * 95 / 100)];
    std::printf("%s %.3f %.3f\n", name, sum / static_cast<double>(samples.size()), p95);
  }

  std::vector<pass> passes_;
  std::vector<double> total_;
  clock_type::time_point starts_[max_depth];
  clock_type::time_point frame_start_, frame_end_;
  bool frame_started_ = false;
  int depth_ = 0;
};

std::string settings_text(const options& o) {
  std::ostringstream s;
  s << test_support::small_window_settings();
  if (!o.settings_file.empty()) {
    std::ifstream extra(o.settings_file, std::ios::binary);
    s << extra.rdbuf();
  }
  return s.str();
}

double ms_since(clock_type::time_point start) {
  return std::chrono::duration<double, std::milli>(clock_type::now() - start).count();
}

// The resident size of this process in megabytes, from the kernel's status of it.
double resident_mb() {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);) {
    if (line.rfind("VmRSS:", 0) == 0) return std::atof(line.c_str() + 6) / 1024.0;
  }
  return 0.0;
}

// Every off-screen pass once, as the land, the sea and the windows would ask for them.
void run_every_offscreen_pass(int width, int height, platform::gfx::texture*& thumbnail) {
  world.render_second_view();
  world.render_remote_camera();
  world.render_scan_map();
  world.render_land_pass();
  world.render_shadow_pass();
  world.render_sea_pass_1();
  world.render_sea_pass_2();
  world.render_sea_pass_3();
  const platform::math::vector3 eye = world.camera.world_position();
  world.render_radar_pass(eye.x, eye.z, 2000.0f, 0.0f);
  world.render_map_pass(eye.x, proxie.camera_ground + 5000.0f, eye.z, 2000.0f, true);
  world.render_thumbnail(&thumbnail, static_cast<std::uint32_t>(width / 2),
                         static_cast<std::uint32_t>(height / 2));
}

}  // namespace

int main(int argc, char** argv) {
  options o;
  if (!parse(argc, argv, o)) {
    std::fprintf(stderr,
                 "usage: bench_frame [--size WxH] [--settings FILE] [--place LON,LAT,ALT]"
                 " [--situation NAME] [--warmup N] [--frames N] [--offscreen all]"
                 " [--night-vision] [--no-effects] [--no-animals] [--gui-command N]\n");
    return 2;
  }
  // The start-up runs from the moment the world's copy is there to the start screen's first
  // frame, which the harness waits for.
  clock_type::time_point start_up;
  test_support::program_harness program(
      test_support::default_world{[&](const auto&) { start_up = clock_type::now(); }},
      settings_text(o));
  if (!program.started()) {
    std::fprintf(stderr, "bench_frame: the program did not start\n");
    return 1;
  }
  program.use_real_time();  // the frames as the user has them, pauses included
  const double start_up_ms = ms_since(start_up);
  program.size_client(o.width, o.height);
  const clock_type::time_point leaving = clock_type::now();
  if (!o.situation.empty()) {
    if (!program.start_situation(o.situation)) {
      std::fprintf(stderr, "bench_frame: the situation \"%s\" did not start\n",
                   o.situation.c_str());
      return 1;
    }
  } else {
    program.click_last_position();
    if (app.start_screen) {
      std::fprintf(stderr, "bench_frame: the start screen stayed\n");
      return 1;
    }
    if (!o.placed && world.land.catalogue_count > 0) {
      o.longitude = 0.5 * (world.land.catalogue_west[0] + world.land.catalogue_east[0]);
      o.latitude = 0.5 * (world.land.catalogue_south[0] + world.land.catalogue_north[0]);
    }
    proxie.set_position(o.longitude, o.latitude, o.altitude);
    program.settle();
  }
  const double to_world_ms = ms_since(leaving);
  app.night_vision = o.night_vision;
  if (o.no_effects) {
    for (int i = 0; i < world.vehicle_count; ++i) {
      if (vehicle* v = world.vehicles[i]) v->release_effects(true);
    }
  }
  if (o.no_animals) world.remove_all_animals();
  if (o.gui_command > 0) {
    graphics_record.pending_command = o.gui_command;
    program.settle();
  }

  timer_probe timer;
  platform::gfx::texture* thumbnail = nullptr;
  world.probe = &timer;
  for (int frame = 0; frame < o.warmup + o.frames; ++frame) {
    if (!program.settle()) break;
    if (o.all_offscreen) run_every_offscreen_pass(o.width, o.height, thumbnail);
    timer.end_frame(frame >= o.warmup);
  }
  world.probe = nullptr;
  const clock_type::time_point unprobed = clock_type::now();
  int unprobed_frames = 0;
  for (; unprobed_frames < o.frames && program.settle(); ++unprobed_frames) {
    if (o.all_offscreen) run_every_offscreen_pass(o.width, o.height, thumbnail);
  }
  app.device->finish();
  const double unprobed_ms = ms_since(unprobed) / std::max(1, unprobed_frames);
  platform::gfx::release(thumbnail);
  std::printf("start-up to the start screen %.0f ms\n", start_up_ms);
  std::printf("start screen to the world's first frame %.0f ms\n", to_world_ms);
  timer.print(o.frames, o.width, o.height);
  std::printf("frame without the probe %.3f ms (%.1f frames a second)\n", unprobed_ms,
              1000.0 / unprobed_ms);
  std::printf("resident %.0f MB\n", resident_mb());
  return 0;
}
