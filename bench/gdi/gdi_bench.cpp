// Timings of 2D drawing into a 640 x 480 context: a head-up display's worth of text, and a
// whole frame on texture memory with its lines and the conversion when it is released.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <vector>

#include "platform/gdi/texture_context.h"

namespace {

using namespace platform::gdi;

// Thirty short labels across the picture, as the tapes and status lines of a display give.
void draw_labels(context& dc) {
  char text[32];
  for (int i = 0; i < 30; ++i) {
    std::snprintf(text, sizeof text, i % 3 ? "%03d" : "Throttle %d%% - Fuel %d%%", i * 10, i);
    dc.text_out(20 + (i % 5) * 120, 20 + (i / 5) * 70, text);
  }
}

void text_out_640x480(benchmark::State& state) {
  std::optional<context> dc = context::create(640, 480);
  dc->select(font::create({.height = 18, .weight = 700}));
  dc->set_background_mode(background_mode::transparent);
  for (auto _ : state) {
    draw_labels(*dc);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * 30);
}
BENCHMARK(text_out_640x480)->Unit(benchmark::kMicrosecond);

void texture_frame_640x480(benchmark::State& state) {
  std::vector<unsigned char> texels(640 * 480 * 2);
  const font overlay = font::create({.height = 18, .weight = 700});
  for (auto _ : state) {
    std::optional<texture_context> tc =
        texture_context::open(texels.data(), 640 * 2, 640, 480, pixel_format::r5g6b5);
    context& dc = tc->dc();
    dc.select(overlay);
    dc.select(pen{pen_style::solid, 2, {0, 0, 0}});
    dc.fill_rect({0, 0, 640, 480}, {{255, 255, 255}});
    for (int i = 0; i < 60; ++i) {
      dc.move_to(100 + i * 7, 60);
      dc.line_to(100 + i * 7, 72);
    }
    draw_labels(dc);
    tc->release();
    benchmark::DoNotOptimize(texels.data());
  }
}
BENCHMARK(texture_frame_640x480)->Unit(benchmark::kMicrosecond);

}  // namespace
