// The monitors of the joystick windows on the software device at 800 x 600: a draw event of
// "Joystick properties" with all 22 axis functions receiving input, and of "Joystick buttons"
// with the 32 buttons of 8 controllers held (its monitor shows the rows that fit). Each must
// stay within 40 microseconds and allocate nothing; the benchmark fails when a draw allocates.
#include <benchmark/benchmark.h>

#include "app/d3d_app.h"
#include "app/graphics.h"
#include "app/gui.h"
#include "app/joystick_input.h"
#include "support/allocation_count.h"
#include "support/headless_device.h"
#include "windows/settings_windows.h"

namespace {

bool open_device() {
  static const bool ready = [] {
    if (!test_support::open_headless_device(800, 600, "joystick windows bench")) return false;
    app.read_caps();
    graphics_record.restore(static_cast<std::uint32_t>(app.max_texture_size));
    return true;
  }();
  return ready;
}

void draw_event(benchmark::State& state, gui_handler handler) {
  if (!open_device()) {
    state.SkipWithError("no device");
    return;
  }
  gui_window w;
  handler(&w, gui_create);
  // The software renderer compiles its shader variants in the first draws.
  for (int i = 0; i < 3; ++i) handler(&w, gui_draw);
  const long before = allocations_made();
  for (auto _ : state) handler(&w, gui_draw);
  const double per_draw =
      static_cast<double>(allocations_made() - before) / static_cast<double>(state.iterations());
  state.counters["allocations_per_draw"] = per_draw;
  if (per_draw > 0.0) state.SkipWithError("a draw allocates");
}

void joystick_properties_22_functions(benchmark::State& state) {
  for (int f = 0; f < 22; ++f) {
    joysticks.axis_action_driven[f] = 1;
    joysticks.axis_action_values[f] = static_cast<float>(f % 5) * 0.5f - 1.0f;
  }
  draw_event(state, joystick_properties_handler);
}
BENCHMARK(joystick_properties_22_functions)->Unit(benchmark::kMicrosecond);

void joystick_buttons_8_by_32_held(benchmark::State& state) {
  joysticks.device_count = 8;
  for (auto& s : joysticks.states) s.buttons = 0xFFFFFFFFu;
  draw_event(state, joystick_buttons_handler);
}
BENCHMARK(joystick_buttons_8_by_32_held)->Unit(benchmark::kMicrosecond);

}  // namespace
