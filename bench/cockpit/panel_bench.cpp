// A panel's share of a frame: the needle update of a full panel of 128 seen instruments (which
// must allocate nothing), and the external panel of 40 digital read-outs drawn as the scene draws
// it, over the view, on the software device at 800 x 600.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "app/d3d_app.h"
#include "app/graphics.h"
#include "app/gui.h"
#include "cockpit/panel.h"
#include "platform/gfx/device.h"
#include "platform/math/math.h"
#include "scene/scene_proxie.h"
#include "scene_graph/frame.h"
#include "support/allocation_count.h"
#include "support/headless_device.h"

namespace {

namespace fs = std::filesystem;
namespace gfx = platform::gfx;
namespace math = platform::math;

// Needle kinds of an aircraft's and a boat's panels, mounted in turn.
constexpr std::int32_t needle_kinds[] = {
    kind_code::speed, kind_code::alt,  kind_code::vsi,    kind_code::horiz, kind_code::turn,
    kind_code::rpm,   kind_code::fuel, kind_code::gear,   kind_code::trim,  kind_code::hcomp,
    kind_code::ball,  kind_code::wind, kind_code::rudder, kind_code::engine};

void BM_UpdateOf128SeenInstruments(benchmark::State& state) {
  panel p;
  create_frame(nullptr, &p.root, "panel");
  float values[vehicle_link_count] = {};
  for (int s = 0; s < vehicle_link_count; ++s) {
    if (instrument_slot_type(s) == instrument_value::f32) p.inputs.slots[s] = &values[s];
  }
  for (int i = 0; i < panel::max_instruments; ++i) {
    auto* in = new panel_instrument;
    in->owner = &p;
    in->kind = needle_kinds[i % std::size(needle_kinds)];
    create_frame(p.root, &in->root, "instrument");
    for (int n = 0; n < 2; ++n) {
      panel_needle& needle = in->needles[n];
      create_frame(in->root, &needle.root, "needle_frame");
      needle.value_max = 100.0f;
      needle.angle_max = 5.0f;
      needle.slope = 0.05f;
    }
    in->needle_count = 2;
    p.instruments[p.instrument_count++] = in;
  }
  p.root->update_world();
  std::uint32_t clock = 0;
  const long before = allocations_made();
  for (auto _ : state) {
    clock += 30;
    proxie.clock_ms = clock;
    values[link_airspeed] = static_cast<float>(clock % 100);
    values[link_heading] = static_cast<float>(clock % 628) * 0.01f;
    p.update();
    benchmark::DoNotOptimize(p.instruments[0]->needles[0].angle);
  }
  state.counters["allocations"] = static_cast<double>(allocations_made() - before);
}
BENCHMARK(BM_UpdateOf128SeenInstruments)->Unit(benchmark::kMicrosecond);

// A flat screen facing the viewer, 0.2 x 0.1 as a read-out's text box.
const char* screen_x =
    "xof 0303txt 0032\nMesh screen { 4; -0.11;-0.06;0;, 0.11;-0.06;0;, 0.11;0.06;0;, "
    "-0.11;0.06;0;; 2; 3;0,3,2;, 3;0,2,1;;\n MeshNormals { 1; 0;0;-1;; 2; 3;0,0,0;, 3;0,0,0;; }\n"
    " MeshMaterialList { 1; 2; 0,0;; Material { 0.05;0.05;0.05;1.0;; 8.0; 0.1;0.1;0.1;; "
    "0.0;0.0;0.0;; } } }\n";

// A working folder with the panel "bench" of 40 read-outs in five rows, over an 800 x 600
// software device with the program's fonts.
struct read_out_panel {
  read_out_panel() {
    std::string pattern = (fs::temp_directory_path() / "kestrune-panel-XXXXXX").string();
    if (!mkdtemp(pattern.data())) return;
    folder = pattern;
    fs::current_path(folder);
    const char* kinds[] = {"dgspeed", "dgalt", "dgcomp", "dgclock", "dgwind"};
    for (const char* k : kinds) {
      fs::create_directories(folder / "instruments" / k);
      std::ofstream(folder / "instruments" / k / "instrument.cfg")
          << "0 x 0 y 0 z 2.2 size 50 r 255 g 80 b 255 a 1 bold\n";
      std::ofstream(folder / "instruments" / k / "dial.x") << screen_x;
    }
    fs::create_directories(folder / "panels" / "bench");
    std::ofstream cfg(folder / "panels" / "bench" / "panel.cfg");
    cfg << "1 [scale]\n40 [instruments]\n";
    for (int i = 0; i < 40; ++i) {
      cfg << kinds[i % 5] << " [name]\n"
          << -0.6f + 0.17f * static_cast<float>(i % 8) << " [xpos]\n"
          << -0.45f + 0.13f * static_cast<float>(i / 8) << " [ypos]\n";
    }
    cfg.close();
    if (!test_support::open_headless_device(800, 600, "panel bench")) return;
    graphics_record.restore(4096);
    p.set_name("bench");
    p.z = 1.0f;
    p.load(nullptr);
    ready = p.instrument_count == 40 && p.digital_count == 40;
  }
  ~read_out_panel() {
    p.clear();
    std::error_code error;
    fs::current_path(fs::temp_directory_path(), error);
    fs::remove_all(folder, error);
  }
  fs::path folder;
  panel p;
  bool ready = false;
};

// A frame as the scene ends one: the view cleared, the panel over it with the panel's view, and
// the frame shown.
void draw_frame(panel& p, bool with_panel) {
  gfx::device& d = *app.device;
  d.clear(0, nullptr, gfx::clear_target | gfx::clear_zbuffer, 0xFF406080u, 1.0f, 0);
  d.begin_scene();
  d.set_transform(gfx::transform::projection,
                  math::matrix_ortho_lh(800.0f / 600.0f, 1.0f, 0.01f, 100.0f));
  d.set_transform(gfx::transform::view, math::matrix_identity());
  if (with_panel) {
    app.no_cull = 1;
    p.root->render();
    app.no_cull = 0;
  }
  d.end_scene();
  d.present(nullptr, nullptr, nullptr);
}

void BM_ExternalPanelOf40ReadOuts(benchmark::State& state) {
  static read_out_panel bench;
  if (!bench.ready) {
    state.SkipWithError("no device, or the panel did not load");
    return;
  }
  float speed = 51.4f;
  link_input<link_airspeed>(bench.p.inputs, &speed);
  draw_frame(bench.p, true);  // the device builds its programs for these draws once
  for (auto _ : state) {
    speed += 0.1f;
    draw_frame(bench.p, state.range(0) != 0);
  }
}
// The frame without the panel (0) and with it (1): the panel's share is the difference. Wall
// time: the software device renders on threads of its own.
BENCHMARK(BM_ExternalPanelOf40ReadOuts)
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
