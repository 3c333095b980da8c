// One drag event of the wind-speed slider of "Weather and Time" on the landed sea and the wind
// field shown: the wind set, the sea's spectrum made again, the field's streaks laid out again
// and the label written. Beside it the sea's reset and the field's respawn alone, whose sum
// against the whole event gives the window's own share. The event must stay within 2 ms.
#include <benchmark/benchmark.h>

#include "app/d3d_app.h"
#include "app/graphics.h"
#include "app/gui.h"
#include "environment/sea.h"
#include "environment/sky.h"
#include "scene/scene_proxie.h"
#include "support/headless_device.h"
#include "windows/weather_windows.h"

namespace {

bool ready() {
  static const bool opened = [] {
    if (!test_support::open_headless_device(800, 600, "weather windows bench")) return false;
    app.read_caps();
    graphics_record.restore(static_cast<std::uint32_t>(app.max_texture_size));
    rain& field = proxie.scene_sky().wind_field;
    field.line_mode = true;
    field.radius = 255.0f;
    field.init(nullptr);
    app.see_field = 1;
    return true;
  }();
  return opened;
}

void wind_speed_drag_event(benchmark::State& state) {
  if (!ready()) {
    state.SkipWithError("no device");
    return;
  }
  gui_window w;
  weather_and_time_handler(&w, gui_create);
  gui_window* speed = w.children[1];  // the sliders from the top of the left column
  w.select_child(speed);
  float v = 0.0f;
  for (auto _ : state) {
    v = v >= 255.0f ? 0.0f : v + 1.0f;
    speed->set_slider_value(v);
    weather_and_time_handler(&w, gui_child_dragged);
  }
}
BENCHMARK(wind_speed_drag_event)->Unit(benchmark::kMicrosecond);

void sea_reset_waves(benchmark::State& state) {
  if (!ready()) {
    state.SkipWithError("no device");
    return;
  }
  for (auto _ : state) proxie.scene_sea().reset_waves();
}
BENCHMARK(sea_reset_waves)->Unit(benchmark::kMicrosecond);

void wind_field_respawn(benchmark::State& state) {
  if (!ready()) {
    state.SkipWithError("no device");
    return;
  }
  for (auto _ : state) proxie.scene_sky().wind_field.respawn_drops(false);
}
BENCHMARK(wind_field_respawn)->Unit(benchmark::kMicrosecond);

}  // namespace
