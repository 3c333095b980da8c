// Costs of the rigid-body physics on flat ground: one sub-step of an airplane tree of 20
// points (wings, tail, drag, propeller, gear, skids), and one 60 Hz frame (two sub-steps at a
// 10 ms physics step) of 63 such vehicles. Reports the time per point and sub-step.
#include <benchmark/benchmark.h>

#include <vector>

#include "app/d3d_app.h"
#include "platform/math/math.h"
#include "scene/scene_proxie.h"
#include "scene/surface_fixture.h"
#include "vehicles/body_point.h"

namespace {

using vector3 = platform::math::vector3;

// proxie.surface keeps a pointer to this object, so it lives at namespace scope and outlasts every
// benchmark run.
const surface_fixture flat;

// The service object over flat ground, its clock settled at 60 Hz.
void settle_world() {
  proxie.surface = &flat;
  proxie.near_view = 1;
  app.step_time = 10;
  std::uint32_t tick = 1000000;
  // Steps of 17, 17 and 16 ms add up to 50 ms for three frames, which averages 60 Hz in whole
  // milliseconds. The 200 calls advance the clock by 3334 ms.
  for (int i = 0; i < 200; ++i) proxie.step_clock_idle_at(tick += (i % 3 == 2 ? 16 : 17));
}

// Builds a root body and 19 points under it, 20 in all, moving at 20 along z. The caller owns the
// tree and must give it back through free_tree.
body_point* airplane(float x) {
  body_point* r = body_point::add_point(nullptr, x, 1.2f, 0.0f, element::body, "plane");
  r->mass = 1000.0f;
  const struct {
    std::int32_t kind, code;
    vector3 at;
  } points[] = {
      {element::wing, control::wingl, {-3, 0, 0}},
      {element::wing, control::wingr, {3, 0, 0}},
      {element::wing, control::aileronl, {-5, 0, -1}},
      {element::wing, control::aileronr, {5, 0, -1}},
      {element::wing, control::flap, {-1.5f, 0, -1}},
      {element::wing, control::flap, {1.5f, 0, -1}},
      {element::wing, control::elevator, {0, 0, -5}},
      {element::wing, control::rudder, {0, 1, -5}},
      {element::drag, control::none, {0, 0, 0}},
      {element::drag, control::none, {0, 1, 0}},
      {element::motor, control::engine, {0, 0, 2.5f}},
      {element::wheel, control::brake, {-1.5f, -1.2f, 0}},
      {element::wheel, control::brake, {1.5f, -1.2f, 0}},
      {element::wheel, control::nosew, {0, -1.2f, 2}},
      {element::point, control::none, {0, -0.8f, -5}},
      {element::point, control::none, {-5.5f, 0, 0}},
      {element::point, control::none, {5.5f, 0, 0}},
      {element::point, control::none, {0, -0.8f, 2.8f}},
      {element::point, control::none, {0, 1.5f, -5}},
  };
  // Every point gets the same engine state, throttle and prop wash whatever its kind; only the
  // kind, the control code and the place differ.
  for (const auto& p : points) {
    body_point* b = body_point::add_point(r, p.at.x, p.at.y, p.at.z, p.kind, "element");
    b->control = p.code;
    b->engine_on = 1;
    b->throttle = 0.8f;
    b->prop_wash = 0.5f;
  }
  // This call and update_transforms are given only the root, so they come after the loop, when the
  // tree is complete.
  body_point::set_contact_constants(r, 1000.0f, 0.3f, false);
  const vector3 v{0.0f, 0.0f, 20.0f};
  body_point::update_transforms(r, &v);
  return r;
}

// The links go first, while the root that holds them is still alive; the root itself is deleted
// last.
void free_tree(body_point* r) {
  body_point::free_links(r);
  delete r;
}

// Walks siblings in the loop and children by recursion; a null pointer counts as 0. For an
// airplane this gives 1 + 19 = 20.
int count_points(const body_point* p) {
  int n = 0;
  for (; p; p = p->next) n += 1 + count_points(p->child);
  return n;
}

void one_sub_step(benchmark::State& state) {
  settle_world();
  body_point* r = airplane(0.0f);
  body_point::step(r);  // the surfaces sampled as in a frame
  for (auto _ : state) {
    // The same tree is stepped on and on without a reset, so each iteration starts from the state
    // the last one left.
    body_point::step_point(r, proxie.step_dt, false, true, false, 0.0f, 9.81f);
    benchmark::ClobberMemory();
  }
  // The inverted rate below divides the time by iterations and points: a sub-step of 2
  // microseconds over 20 points shows as 100 ns per point.
  state.counters["points"] = static_cast<double>(count_points(r));
  // Seconds per point and sub-step.
  state.counters["per_point"] = benchmark::Counter(
      static_cast<double>(count_points(r)),
      benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
  free_tree(r);
}
BENCHMARK(one_sub_step)->Unit(benchmark::kMicrosecond);

void frame_of_63_vehicles(benchmark::State& state) {
  settle_world();
  std::vector<body_point*> trees;
  // The airplanes are placed 30 apart along x, the last at 1860.
  for (int i = 0; i < 63; ++i) trees.push_back(airplane(30.0f * static_cast<float>(i)));
  for (auto _ : state) {
    for (body_point* r : trees) body_point::step(r);
    benchmark::ClobberMemory();
  }
  state.counters["sub_steps"] = proxie.step_count;
  // The work of one iteration is vehicles times points times sub-steps: with two sub-steps, 63 *
  // 20 * 2 = 2520. All trees are built alike, so the first one is counted for all.
  state.counters["per_point"] = benchmark::Counter(
      static_cast<double>(63 * count_points(trees[0]) * proxie.step_count),
      benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
  for (body_point* r : trees) free_tree(r);
}
BENCHMARK(frame_of_63_vehicles)->Unit(benchmark::kMillisecond);

}  // namespace
