// 10,000 small draws with a world matrix, texture and blending change each, through the
// graphics device and written directly in GL on a context of their own. The "ratio" counter
// is the device's time over raw GL's for the same frame.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <thread>

#include "platform/gfx/device.h"
#include "platform/gfx/reference/raw_gl_draws.h"
#include "platform/os/messages.h"

namespace {

namespace gfx = platform::gfx;
namespace os = platform::os;

constexpr int draws = 10000;

struct vertex {
  float x, y, z;
  gfx::argb color;
  float u, v;
};
constexpr std::uint32_t vertex_fvf = gfx::fvf::xyz | gfx::fvf::diffuse | gfx::fvf::tex1;

// A headless window, a device and the draws' resources.
struct bench_scene {
  os::window* window = nullptr;
  std::unique_ptr<gfx::device> dev;
  gfx::vertex_buffer* quad = nullptr;
  gfx::texture* textures[2] = {};

  bool open() {
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    if (!os::init_windows()) return false;
    os::window_desc d;
    d.width = 320;
    d.height = 240;
    d.hidden_frame = true;
    window = os::create_window(d);
    gfx::present_parameters p;
    p.device_window = window;
    if (!window || gfx::device::create(0, gfx::device_type::software, window, p, dev) != os::s_ok) {
      return false;
    }
    dev->create_vertex_buffer(4 * sizeof(vertex), 0, vertex_fvf, gfx::pool::managed, &quad);
    vertex* v = nullptr;
    quad->lock(0, 0, reinterpret_cast<void**>(&v), 0);
    v[0] = {-0.02f, 0.02f, 0, 0xFFFFFFFF, 0, 0};
    v[1] = {0.02f, 0.02f, 0, 0xFFFFFFFF, 1, 0};
    v[2] = {-0.02f, -0.02f, 0, 0xFFFFFFFF, 0, 1};
    v[3] = {0.02f, -0.02f, 0, 0xFFFFFFFF, 1, 1};
    quad->unlock();
    for (gfx::texture*& t : textures) {
      dev->create_texture(4, 4, 1, 0, gfx::format::a8r8g8b8, gfx::pool::managed, &t);
    }
    dev->set_render_state(gfx::rs::lighting, 0);
    dev->set_render_state(gfx::rs::zenable, 0);
    dev->set_render_state(gfx::rs::cull_mode, gfx::value::cull_none);
    dev->set_render_state(gfx::rs::src_blend, gfx::value::blend_src_alpha);
    dev->set_render_state(gfx::rs::dest_blend, gfx::value::blend_inv_src_alpha);
    dev->set_sampler_state(0, gfx::sampler_state::min_filter, gfx::value::filter_linear);
    dev->set_sampler_state(0, gfx::sampler_state::mag_filter, gfx::value::filter_linear);
    dev->set_fvf(vertex_fvf);
    dev->set_stream_source(0, quad, 0, sizeof(vertex));
    return true;
  }

  void draw_frame() {
    dev->begin_scene();
    platform::math::matrix world;
    for (int i = 0; i < 4; ++i) world.m[i][i] = 1.0f;
    world.m[3][2] = 0.5f;
    for (int i = 0; i < draws; ++i) {
      world.m[3][0] = static_cast<float>(i % 100) * 0.02f - 1.0f;
      world.m[3][1] = static_cast<float>(i / 100 % 100) * 0.02f - 1.0f;
      dev->set_transform(gfx::world_matrix(0), world);
      dev->set_texture(0, textures[i & 1]);
      dev->set_render_state(gfx::rs::alpha_blend_enable, i & 1);
      dev->draw_primitive(gfx::primitive::triangle_strip, 0, 2);
    }
    dev->end_scene();
    // Waits for the GPU, as the raw form's glFinish does.
    gfx::surface* bb = nullptr;
    dev->get_back_buffer(&bb);
    std::vector<gfx::argb> px;
    dev->read_pixels(bb, {0, 0, 1, 1}, px);
    bb->release();
  }

  ~bench_scene() {
    if (dev) {
      dev->set_stream_source(0, nullptr, 0, 0);
      dev->set_texture(0, nullptr);
      gfx::release(quad);
      for (gfx::texture*& t : textures) gfx::release(t);
    }
    dev.reset();
    os::shutdown_windows();
  }
};

void device_vs_raw_gl(benchmark::State& state) {
  bench_scene scene;
  gfx::loader_context* raw_context = nullptr;
  if (!scene.open() || scene.dev->create_loader_context(&raw_context) != os::s_ok) {
    state.SkipWithError("no device");
    return;
  }
  platform::gfx::reference::raw_gl_scene* raw = nullptr;
  double device_seconds = 0.0, raw_seconds = 0.0;
  using clock = std::chrono::steady_clock;
  for (auto _ : state) {
    const auto t0 = clock::now();
    scene.draw_frame();
    const auto t1 = clock::now();
    // The raw draws run on their own context, so the device's view of GL state stays true.
    double raw_time = 0.0;
    std::thread([&] {
      if (!raw_context->make_current()) return;
      if (!raw) raw = platform::gfx::reference::create_raw_gl_scene();
      const auto r0 = clock::now();
      platform::gfx::reference::draw_raw_gl(raw, draws);
      raw_time = std::chrono::duration<double>(clock::now() - r0).count();
      raw_context->finish();
    }).join();
    device_seconds += std::chrono::duration<double>(t1 - t0).count();
    raw_seconds += raw_time;
  }
  state.counters["device_ms"] =
      benchmark::Counter(device_seconds * 1e3, benchmark::Counter::kAvgIterations);
  state.counters["raw_gl_ms"] =
      benchmark::Counter(raw_seconds * 1e3, benchmark::Counter::kAvgIterations);
  state.counters["ratio"] = raw_seconds > 0.0 ? device_seconds / raw_seconds : 0.0;
  std::thread([&] {
    if (raw_context->make_current()) {
      platform::gfx::reference::destroy_raw_gl_scene(raw);
      raw_context->finish();
    }
  }).join();
  delete raw_context;
}
BENCHMARK(device_vs_raw_gl)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace
