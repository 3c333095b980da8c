// The status line of a 1920 x 1080 screen in full detail: the navigation line, four state
// words and 24 lines of history composed and queued on the glyph batches, as every frame of a
// running scene does. A frame must stay within 50 microseconds and allocate nothing; the
// benchmark fails when a frame allocates.
#include <benchmark/benchmark.h>

#include "app/d3d_app.h"
#include "app/graphics.h"
#include "app/gui.h"
#include "app/sound_device.h"
#include "scene/scene_proxie.h"
#include "support/allocation_count.h"
#include "windows/status_line.h"

namespace {

void status_line_1920(benchmark::State& state) {
  graphics& g = graphics_record;
  static const bool atlases = (g.restore(4096), true);  // once: the fonts live with the record
  (void)atlases;
  g.screen_scale_x = 1920.0f / 640.0f;
  g.screen_scale_y = 1080.0f / 480.0f;
  proxie.status_detail = 2;
  proxie.show_message_history = 1;
  proxie.camera_east = 151.25f;
  proxie.camera_north = -33.5f;
  app.paused = 1;
  app.use_joystick = 0;
  sound_card.sound_on = 0;
  for (int i = 0; i < 25; ++i) push_message("Waypoints Received [12] from the other player");
  status_source driven;
  driven.has_vehicle = true;
  driven.vehicle_name = "Paraglider";
  driven.heading = 1.2f;
  driven.speed = 11.0f;

  status_line_texts texts;
  compose_status_line(driven, texts);
  if (texts.word_count != 4) state.SkipWithError("not four state words");

  const long before = allocations_made();
  for (auto _ : state) draw_status_line(driven);
  const double per_frame =
      static_cast<double>(allocations_made() - before) / static_cast<double>(state.iterations());
  state.counters["allocations_per_frame"] = per_frame;
  if (per_frame > 0.0) state.SkipWithError("a frame of the status line allocates");
}
BENCHMARK(status_line_1920)->Unit(benchmark::kMicrosecond);

}  // namespace
