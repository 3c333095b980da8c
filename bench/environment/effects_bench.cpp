// Timing of the effects, headless on the software device in the generated world: one frame's
// update of 32 smokes of 256 puffs, 16 fiery sprays of 512 points and 4 hull sprays (which must
// allocate nothing), and the drawing of the smokes' puffs against a raw loop that draws the same
// quads with the same states and transforms.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <vector>

#include "support/allocation_count.h"
#include "app/d3d_app.h"
#include "environment/smoke.h"
#include "environment/sprinkle.h"
#include "platform/gfx/device.h"
#include "platform/math/math.h"
#include "platform/os/random.h"
#include "scene/scene.h"
#include "scene/scene_proxie.h"
#include "scene_graph/render_device.h"
#include "support/headless_device.h"

namespace {

namespace fs = std::filesystem;
namespace gfx = platform::gfx;
namespace math = platform::math;

constexpr int smoke_count = 32, fiery_count = 16, hull_count = 4;
// The smokes' vertex format: position, colour, one texture coordinate.
constexpr std::uint32_t puff_fvf = gfx::fvf::xyz | gfx::fvf::diffuse | gfx::fvf::tex1;

struct effects {
  frame* site = nullptr;
  std::vector<smoke*> smokes;
  std::vector<sprinkle*> fiery;
  std::vector<sprinkle*> hulls;
  float travel = 0.0f;
};

// The camera 150 m south of the effects, looking north at them.
void look_at_effects() {
  camera& c = world.camera;
  c.fov = 1.0f;
  c.set_position(0.0f, 20.0f, -150.0f);
  c.set_direction(0.0f, 0.0f, 1.0f, 0.0f, 1.0f, 0.0f);
  c.derive_rotations();
  c.apply_view(0);
  c.publish();
}

// One frame of every effect: the hulls move on 0.4 m, the fiery sprays start again when spent.
void step(effects& e) {
  e.travel += 0.4f;
  for (int i = 0; i < hull_count; ++i) {
    e.hulls[i]->set_position(static_cast<float>(i) * 20.0f - 30.0f, 0.0f, e.travel);
  }
  for (sprinkle* s : e.fiery) {
    if (s->life < 2.0f) s->start_burst();
  }
  e.site->update();
}

effects* open_effects() {
  static effects* made = [] () -> effects* {
    std::error_code error;
    fs::current_path(KS_WORLD_DIR, error);
    if (error || !test_support::open_headless_device(800, 600, "effects bench")) return nullptr;
    app.read_caps();
    install_scene_device(&application_device());
    platform::os::seed_random(5);
    proxie.frame_time = proxie.sim_frame_time = 0.02f;
    proxie.wind_x = 2.0f;
    proxie.wind_z = 0.0f;
    auto* e = new effects;
    create_frame(nullptr, &e->site, "effects");
    for (int i = 0; i < smoke_count; ++i) {
      smoke* s = nullptr;
      create_smoke(e->site, &s);
      s->count = 256;
      s->start_size = 2.0f;
      s->growth = 1.0f;
      s->rise = 3.0f;
      s->fire = i % 2;
      s->set_color(160.0f, 160.0f, 160.0f);
      s->init("graphics\\smoke.dds");
      s->set_position(static_cast<float>(i % 8) * 12.0f - 42.0f, 0.0f,
                      static_cast<float>(i / 8) * 12.0f);
      e->smokes.push_back(s);
    }
    for (int i = 0; i < fiery_count; ++i) {
      sprinkle* s = nullptr;
      create_sprinkle(e->site, &s);
      s->count = 512;
      s->power = 25.0f;
      s->size = 1.5f;
      s->set_position(static_cast<float>(i % 4) * 20.0f - 30.0f, 10.0f,
                      static_cast<float>(i / 4) * 20.0f);
      s->init("graphics\\smoke.dds", sprinkle::fire_spray);
      s->start_burst();
      e->fiery.push_back(s);
    }
    for (int i = 0; i < hull_count; ++i) {
      sprinkle* s = nullptr;
      create_sprinkle(e->site, &s);
      s->size = 1.0f;
      s->spread = 3.0f;
      s->emitting = 1;
      s->init("graphics\\bsplash.dds", sprinkle::bow_spray);
      e->hulls.push_back(s);
    }
    // Two seconds of frames: the columns full, the hull sprays at their steady count.
    for (int frame = 0; frame < 100; ++frame) step(*e);
    look_at_effects();
    return e;
  }();
  return made;
}

void bm_update_effects(benchmark::State& state) {
  effects* e = open_effects();
  if (!e) {
    state.SkipWithError("no device or world");
    return;
  }
  const long before = allocations_made();
  for (auto _ : state) step(*e);
  state.counters["allocations"] = static_cast<double>(allocations_made() - before);
  int puffs = 0, drops = 0;
  for (const smoke* s : e->smokes) puffs += s->count;
  for (const sprinkle* s : e->hulls) drops += s->count;
  state.counters["puffs"] = puffs;
  state.counters["hull_drops"] = drops;
}

// The smokes' puffs, drawn by the smokes themselves.
void bm_draw_puffs(benchmark::State& state) {
  effects* e = open_effects();
  if (!e) {
    state.SkipWithError("no device or world");
    return;
  }
  gfx::device& d = *app.device;
  int quads = 0;
  for (auto _ : state) {
    d.begin_scene();
    d.clear(0, nullptr, gfx::clear_target | gfx::clear_zbuffer, 0xFF406080u, 1.0f, 0);
    app.set_render_defaults(true);
    world.camera.apply_view(0);
    for (smoke* s : e->smokes) s->render();
    d.end_scene();
    d.finish();  // the rasterising charged to the frame that asked for it
  }
  for (const smoke* s : e->smokes) {
    const smoke::puff_path path = s->fire ? smoke::puff_path::fire : smoke::puff_path::plain;
    for (int i = 0; i < s->count; ++i) quads += s->puff_color(s->puffs[i], path) != 0;
  }
  state.counters["quads"] = quads;
}

// The same quads in a bare loop: each puff's colour, corners, transform and draw, with the
// states set once per smoke as the smokes set them.
void bm_draw_raw_quads(benchmark::State& state) {
  effects* e = open_effects();
  if (!e) {
    state.SkipWithError("no device or world");
    return;
  }
  gfx::device& d = *app.device;
  int quads = 0;
  for (auto _ : state) {
    d.begin_scene();
    d.clear(0, nullptr, gfx::clear_target | gfx::clear_zbuffer, 0xFF406080u, 1.0f, 0);
    app.set_render_defaults(true);
    world.camera.apply_view(0);
    quads = 0;
    const math::matrix& turn = *proxie.current_camera.billboard_rotation;
    for (smoke* s : e->smokes) {
      const smoke::puff_path path = s->fire ? smoke::puff_path::fire : smoke::puff_path::plain;
      d.set_render_state(gfx::rs::cull_mode, gfx::value::cull_none);
      d.set_render_state(gfx::rs::zwrite_enable, 0);
      d.set_render_state(gfx::rs::ambient_material_source, gfx::value::mcs_color1);
      if (s->fire) {
        d.set_render_state(gfx::rs::fog_color, 0xFF000000u);
        d.set_render_state(gfx::rs::lighting, 0);
      } else {
        d.set_render_state(gfx::rs::ambient, app.ambient_color);
      }
      d.set_material(proxie.material_plain);
      d.set_texture(0, s->texture);
      d.set_fvf(puff_fvf);
      const math::vector3 here = s->world_position();
      for (int i = 0; i < s->count; ++i) {
        const smoke_puff& p = s->puffs[i];
        const std::uint32_t colour = s->puff_color(p, path);
        if (colour == 0) continue;
        const float k = p.size;
        const float corners[6][2] = {{-k, k}, {k, k}, {-k, -k}, {k, -k}, {-k, -k}, {k, k}};
        for (int j = 0; j < 6; ++j) {
          s->quad[j].x = corners[j][0];
          s->quad[j].y = corners[j][1];
          s->quad[j].color = colour;
        }
        math::matrix m = turn;
        m.m[3][0] = here.x + p.x;
        m.m[3][1] = here.y + p.y;
        m.m[3][2] = here.z + p.z;
        d.set_transform(gfx::transform::world, m);
        d.draw_primitive_up(gfx::primitive::triangle_list, 2, s->quad, sizeof(smoke::puff_vertex));
        ++quads;
      }
      d.set_render_state(gfx::rs::cull_mode, static_cast<std::uint32_t>(app.cull_mode));
      d.set_render_state(gfx::rs::zwrite_enable, 1);
      d.set_render_state(gfx::rs::ambient_material_source, gfx::value::mcs_material);
      d.set_render_state(gfx::rs::fog_color, app.fog_color);
      d.set_render_state(gfx::rs::lighting, 1);
      d.set_render_state(gfx::rs::ambient, 0);
    }
    d.end_scene();
    d.finish();
  }
  state.counters["quads"] = quads;
}

BENCHMARK(bm_update_effects)->Unit(benchmark::kMillisecond);
BENCHMARK(bm_draw_puffs)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(bm_draw_raw_quads)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
