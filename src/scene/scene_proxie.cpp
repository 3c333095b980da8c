// The service object's construction, the simulation clock and the shared texts.
#include "scene/scene_proxie.h"

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <mutex>

#include "app/d3d_app.h"
#include "app/graphics.h"
#include "app/gui.h"
#include "platform/os/format.h"
#include "platform/os/time.h"
#include "scene/loader_thread.h"

namespace {

// Guards loading_text and quiet as a pair, so a loader's store and the decision to draw it see one
// consistent state.
std::mutex loading_text_lock;
// push_message shifts whole rows, so a reader without this lock could copy a half-moved line.
std::mutex history_lock;

platform::math::matrix identity() {
  platform::math::matrix m;
  for (int i = 0; i < 4; ++i) m.m[i][i] = 1.0f;
  return m;
}

platform::gfx::material white_material(float alpha) {
  platform::gfx::material m;
  m.diffuse = {1.0f, 1.0f, 1.0f, alpha};
  m.ambient = {1.0f, 1.0f, 1.0f, alpha};
  return m;
}

// The weather values in the order the situations store them.
constexpr float initial_weather[14] = {0, 0, 0, 25000, 0, 0, 0, 1000, 3000, 1000, 150000, 1000,
                                       0, 0};

// One day of the 24-units-a-year calendar.
constexpr float day_step = 24.0f / 365.0f;

}  // namespace

scene_proxie::scene_proxie() {
  for (auto& m : shadow_matrices) m = identity();
  caustics_matrix = identity_world = screen_projection = rubber_band_transform = identity();
  material_plain = material_overlay = white_material(1.0f);
  material_glass = white_material(0.1f);
  // The member initialisers have already run here, so wind_speed 1 and wind_dir pi give wind_x
  // about 0 and wind_z about -1.
  wind_x = wind_speed * std::sin(wind_dir);
  wind_z = wind_speed * std::cos(wind_dir);
  std::copy(std::begin(initial_weather), std::end(initial_weather), forecast_weather);
  std::copy(std::begin(initial_weather), std::end(initial_weather), published_weather);
}

scene_proxie::~scene_proxie() { release(); }

void scene_proxie::step_clock() { step_clock_at(platform::os::tick_count()); }

void scene_proxie::step_clock_idle() { step_clock_idle_at(platform::os::tick_count()); }

namespace {

// The steps both clocks share: tick delta, smoothing, frame rate, simulated time, sub-steps.
void advance_frame_time(scene_proxie& p, float& smoothed_ms, std::uint32_t tick) {
  // Example of the wrap: last_tick 0x7FFFFFFE and t 3 subtract to 0x80000005, which the mask turns
  // into 5 ms.
  const std::uint32_t t = tick & 0x7FFFFFFFu;
  // Masked to 31 bits, the delta stays positive across a wrap of the tick count.
  const std::uint32_t delta = (t - p.last_tick) & 0x7FFFFFFFu;
  p.clock_ms = p.last_tick = t;

  // The average takes the unclamped delta, so a stall shows in fps. The floor of 1 ms below
  // prevents a division by zero and limits fps to 1000.
  smoothed_ms = 0.9f * smoothed_ms + 0.1f * static_cast<float>(delta);
  p.fps = static_cast<int>(1000.0f / std::max(smoothed_ms, 1.0f));

  // A 2 s stall advances the simulation as 0.1 s, and two calls within the same tick still count 1
  // ms.
  const float clamped = static_cast<float>(std::clamp<std::uint32_t>(delta, 1, 100)) / 1000.0f;
  p.raw_frame_time = clamped;
  p.frame_time = 0.9f * p.frame_time + 0.1f * clamped;
  p.sim_frame_time = p.frame_time * p.sim_rate;

  // A step_time of zero or less would break the division below, so 1 ms is the least.
  const int step_ms = std::max(1, app.step_time);
  // A thousandth of a sub-step of rounding noise in the smoothed time adds no sub-step.
  const int wanted =
      static_cast<int>(std::ceil(p.sim_frame_time * 1000.0f / static_cast<float>(step_ms) - 1e-3f));
  // With 10 ms steps, 40 ms of simulated time gives 4 sub-steps of 10 ms and 41 ms gives 5 of 8.2
  // ms. At 25 fps the count stops at 26 and step_dt grows instead. A negative sim_rate gives one
  // sub-step with a negative step_dt.
  p.step_count = std::max(1, std::min(p.fps + 1, wanted));
  p.step_dt = p.sim_frame_time / static_cast<float>(p.step_count);
}

}  // namespace

void scene_proxie::step_clock_at(std::uint32_t tick) {
  advance_frame_time(*this, clock_smoothed_ms_, tick);
  ++frame_counter;
  // A pause stops only the time of day and the map swap; the frame time and sub-steps above stay
  // current.
  if (app.paused) return;
  hour += sim_frame_time / 3600.0f;
  // Passing midnight carries into the calendar: 24.01 becomes 0.01 and day gains 24/365. The other
  // branch does the reverse when time runs backwards.
  if (hour > 24.0f) {
    hour -= 24.0f;
    day += day_step;
  } else if (hour < 0.0f) {
    hour += 24.0f;
    day -= day_step;
  }
  swap_reflection_map();
}

// Keeps its own smoothed average but shares last_tick with the running clock, so switching between
// the two leaves no gap in the delta.
void scene_proxie::step_clock_idle_at(std::uint32_t tick) {
  advance_frame_time(*this, idle_smoothed_ms_, tick);
}

namespace {

void draw_loading_text(const char* shown) {
  if (graphics_record.splash_on)
    graphics_record.draw_splash_text(shown);
  else
    graphics_record.draw_loading_progress(shown);
}

}  // namespace

void scene_proxie::loading_message(const char* format, ...) {
  char shown[loading_text_size] = {};
  {
    // The inner block ends the lock before the drawing, which works from the copy in shown, so a
    // loader storing its next text never waits for a draw.
    std::lock_guard<std::mutex> guard(loading_text_lock);
    std::va_list args;
    va_start(args, format);
    platform::os::format_text_v(loading_text, sizeof loading_text, format, args);
    va_end(args);
    if (quiet) return;  // a loader thread: the main thread draws the text between its waits
    std::memcpy(shown, loading_text, sizeof shown);
  }
  draw_loading_text(shown);
}

void scene_proxie::redraw_loading_text() {
  char shown[loading_text_size] = {};
  {
    std::lock_guard<std::mutex> guard(loading_text_lock);
    if (quiet) return;
    std::memcpy(shown, loading_text, sizeof shown);
  }
  draw_loading_text(shown);
}

void scene_proxie::set_quiet(bool on) {
  // Once this returns with quiet set, no later loading_message draws, though a draw whose text was
  // already copied may still be finishing.
  std::lock_guard<std::mutex> guard(loading_text_lock);
  quiet = on ? 1 : 0;
}

std::string scene_proxie::loading_text_copy() const {
  std::lock_guard<std::mutex> guard(loading_text_lock);
  return loading_text;
}

void scene_proxie::set_status(const char* format, ...) {
  // Formatted here because the arguments belong to the caller's thread. The lambda refers to this
  // buffer, so the hand-over has to finish before the function returns.
  char text[sizeof status_line] = {};
  std::va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  // The status line is the main thread's: a loader's text goes there through it.
  run_on_main_thread([&] { std::memcpy(status_line, text, sizeof text); });
}

void push_message(const char* text) {
  std::lock_guard<std::mutex> guard(history_lock);
  auto& lines = proxie.message_history;
  // The rows overlap, hence memmove. The oldest line drops off the end, and a null text still
  // pushes an empty line.
  std::memmove(lines[1], lines[0], sizeof lines[0] * (scene_proxie::history_lines - 1));
  std::strncpy(lines[0], text ? text : "", scene_proxie::history_line_size - 1);
  lines[0][scene_proxie::history_line_size - 1] = '\0';
}

void copy_history_line(int index, char (&out)[scene_proxie::history_line_size]) {
  // Cleared before the range check, so a bad index yields an empty line.
  out[0] = '\0';
  if (index < 0 || index >= scene_proxie::history_lines) return;
  std::lock_guard<std::mutex> guard(history_lock);
  std::memcpy(out, proxie.message_history[index], sizeof out);
}

std::string history_line(int index) {
  char line[scene_proxie::history_line_size];
  copy_history_line(index, line);
  return line;
}
