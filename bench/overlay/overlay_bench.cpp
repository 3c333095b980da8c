// Laying out and batching 10,000 glyphs, as a frame full of GUI labels does: 250 labels of 40
// characters queued into one font's batch and flushed. The time per iteration is a frame's.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "app/d3d_font.h"

namespace {

d3d_font& bench_font() {
  static const std::unique_ptr<d3d_font> font = [] {
    auto f = std::make_unique<d3d_font>("NULL", 10, 0);
    f->create_atlas(4096);
    return f;
  }();
  return *font;
}

void glyph_batch_10000(benchmark::State& state) {
  d3d_font& font = bench_font();
  const std::string label = "Altitude 1250 ft - Speed 85 kt - Hdg 270";  // 40 glyphs
  const text_viewport viewport{1280.0f, 960.0f};
  const std::uint32_t flags = static_cast<std::uint32_t>(state.range(0));
  std::size_t glyphs = 0;
  for (auto _ : state) {
    font.begin();
    for (int i = 0; i < 250; ++i) {
      const float y = 0.9f - static_cast<float>(i % 50) * 0.036f;
      const float x = -1.0f + static_cast<float>(i / 50) * 0.4f;
      font.queue_text(viewport, x, y, x + 1.0f, y + 0.036f, label.c_str(), flags, 0.0f, 0.0f, 1.0f,
                      1.0f, 0xFFFFFFFF);
    }
    glyphs = font.flush().size() / 6;
    benchmark::DoNotOptimize(glyphs);
  }
  state.counters["glyphs"] = static_cast<double>(glyphs);
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(glyphs));
}
// Plain labels, and centred ones (which also measure each text).
BENCHMARK(glyph_batch_10000)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace
