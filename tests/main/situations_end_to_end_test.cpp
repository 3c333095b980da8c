// The shipped situations as a user starts them: the program in a copy of the built world, the
// start screen's "Load Situation", the situation's item, "Start >>"; then the vehicle's own keys
// through the message loop, the clock's rate raised with F4 as a user speeds the simulation up,
// and simulated seconds of flying, driving or diving. Each row says what its type must do; no
// row sets the vehicle's state by hand.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <ostream>
#include <string>
#include <tuple>
#include <vector>

#include "app/d3d_app.h"
#include "log_complaints.h"
#include "platform/os/keys.h"
#include "scene/scene.h"
#include "scene/scene_proxie.h"
#include "scene_graph/frame.h"
#include "support/program_harness.h"
#include "vehicles/vehicle.h"

namespace {

namespace os = platform::os;

constexpr float degrees = 3.14159265f / 180.0f;

struct press {
  float at;  // simulated seconds after the start
  int key;
  bool shift = false;
  int times = 1;
};

enum class motion {
  takes_off,  // from rest on the ground: airborne, climbing and on its heading at the end
  lifts_off,  // from rest on the ground: airborne at the end
  glides,     // released in still air: sinks slowly at a steady speed
  hovers,     // off the ground, its height steady by the end
  rises,      // from the ground: off it and still rising at the end
  drives,     // moves along the ground and turns, on it
  sails,      // moves along the water's surface, on it
  dives,      // goes under the surface and holds a depth there
};

struct run_case {
  const char* situation;
  std::vector<press> keys;  // by their times, pressed once a frame has passed the time
  float seconds;            // simulated
  motion expected;
  const char* disabled;  // why the row waits, or nullptr
};

void PrintTo(const run_case& c, std::ostream* out) {
  *out << c.situation;
}

// One frame's look at the vehicle, its position in absolute metres (the floating origin added).
struct sample {
  float time;
  std::uint32_t clock_ms;  // the simulation clock, which the replay frames carry
  double x, y, z;
  float above_surface;  // above the ground or the water, whichever is higher
  float below_water;    // under the water's surface
  float heading, speed;
  bool crashed;
};

sample look(const vehicle& v, float time) {
  const auto& m = v.mass_frame->world.m;
  const float* o = proxie.origin_offset;
  const float y = m[3][1];
  const float speed = std::sqrt(v.velocity.x * v.velocity.x + v.velocity.y * v.velocity.y +
                                v.velocity.z * v.velocity.z);
  return {time,
          proxie.clock_ms,
          static_cast<double>(m[3][0]) + o[0],
          static_cast<double>(y) + o[1],
          static_cast<double>(m[3][2]) + o[2],
          y - std::max(v.surface_height, v.water_height),
          v.water_height - y,
          v.heading,
          speed,
          v.crashed != 0};
}

bool finite(const sample& s) {
  return std::isfinite(s.x) && std::isfinite(s.y) && std::isfinite(s.z) &&
         std::isfinite(s.heading) && std::isfinite(s.speed);
}

float angle_between(float a, float b) {
  return std::fabs(std::remainder(a - b, 2.0f * 3.14159265f));
}

// The first sample at or after a time.
const sample& at(const std::vector<sample>& run, float time) {
  for (const sample& s : run)
    if (s.time >= time) return s;
  return run.back();
}

// Metres a second up over the last `seconds` of the run.
double climb_rate(const std::vector<sample>& run, float seconds) {
  const sample& end = run.back();
  const sample& before = at(run, end.time - seconds);
  return (end.y - before.y) / static_cast<double>(end.time - before.time);
}

void expect_take_off(const std::vector<sample>& run) {
  const sample& end = run.back();
  EXPECT_GT(end.above_surface, 10.0f) << "airborne";
  EXPECT_GT(climb_rate(run, 5.0f), 0.0) << "climbing";
  EXPECT_LT(angle_between(end.heading, run.front().heading), 20.0f * degrees) << "on its heading";
}

void expect_lift_off(const std::vector<sample>& run) {
  EXPECT_GT(run.back().above_surface, 10.0f) << "airborne";
}

void expect_glide(const std::vector<sample>& run) {
  // After the first ten seconds, in which the wing settles from its start to its own speed.
  const sample& settled = at(run, 10.0f);
  const sample& end = run.back();
  for (const sample& s : run) {
    ASSERT_GT(s.above_surface, 10.0f) << "airborne at " << s.time << " s";
  }
  const double sink = (settled.y - end.y) / static_cast<double>(end.time - settled.time);
  EXPECT_GE(sink, 0.3) << "descending";
  EXPECT_LE(sink, 3.0) << "descending slowly";
  EXPECT_NEAR(end.speed, settled.speed, 0.2f * settled.speed) << "at a steady speed";
}

void expect_hover(const std::vector<sample>& run) {
  EXPECT_GT(run.back().above_surface, 5.0f) << "off the ground";
  EXPECT_LT(std::fabs(climb_rate(run, 5.0f)), 1.0) << "its height steady";
}

void expect_rise(const std::vector<sample>& run) {
  EXPECT_GT(run.back().above_surface, 10.0f) << "off the ground";
  EXPECT_GT(climb_rate(run, 10.0f), 0.0) << "rising";
}

void expect_drive(const std::vector<sample>& run) {
  const sample& start = run.front();
  const sample& end = run.back();
  EXPECT_GT(std::hypot(end.x - start.x, end.z - start.z), 50.0) << "moved along the ground";
  for (const sample& s : run) {
    ASSERT_LT(std::fabs(s.above_surface), 1.0f) << "on the ground at " << s.time << " s";
  }
  EXPECT_GT(angle_between(end.heading, start.heading), 10.0f * degrees) << "turned";
}

void expect_sail(const std::vector<sample>& run) {
  const sample& start = run.front();
  const sample& end = run.back();
  EXPECT_GT(std::hypot(end.x - start.x, end.z - start.z), 30.0) << "moved on the water";
  for (const sample& s : run) {
    ASSERT_LT(std::fabs(s.above_surface), 1.0f) << "on the water at " << s.time << " s";
  }
}

// Under the surface, and over the last 20 s within 5 m of the depth it settled at.
void expect_dive(const std::vector<sample>& run) {
  const sample& end = run.back();
  EXPECT_GT(end.below_water, 3.0f) << "under the surface";
  for (const sample& s : run) {
    if (s.time < end.time - 20.0f) continue;
    ASSERT_LT(std::fabs(s.below_water - end.below_water), 5.0f)
        << "its depth held at " << s.time << " s";
  }
}

// The position the run had at a clock time, between the two samples around it.
bool run_position_at(const std::vector<sample>& run, std::uint32_t clock_ms, double (&p)[3]) {
  for (std::size_t i = 1; i < run.size(); ++i) {
    const sample& a = run[i - 1];
    const sample& b = run[i];
    if (clock_ms < a.clock_ms || clock_ms > b.clock_ms) continue;
    const double f = b.clock_ms == a.clock_ms
                         ? 0.0
                         : static_cast<double>(clock_ms - a.clock_ms) / (b.clock_ms - a.clock_ms);
    p[0] = a.x + (b.x - a.x) * f;
    p[1] = a.y + (b.y - a.y) * f;
    p[2] = a.z + (b.z - a.z) * f;
    return true;
  }
  return false;
}

// The run's replay saved and loaded as the replay window does, then played: each frame the
// vehicle stands where the run had it at the two recorded moments the replay blends, in the
// blend's proportion (the replay steps through at most one recorded frame a step).
void expect_replay_matches(test_support::program_harness& program, vehicle& v,
                           const std::vector<sample>& run) {
  ASSERT_GT(v.replay_count, 10);
  ASSERT_TRUE(v.save_replay("replays\\end_to_end.rep"));
  ASSERT_TRUE(v.load_replay("replays\\end_to_end.rep"));
  int compared = 0;
  double worst = 0.0;
  float worst_at = 0.0f;
  while (v.replay_index < v.replay_count - 2) {
    const int index_before = v.replay_index;
    ASSERT_TRUE(program.settle());
    if (v.replay_index < index_before) break;  // looped to its start
    const replay_frame& a = v.replay_frames[v.replay_index];
    const replay_frame& b = v.replay_frames[v.replay_index + 1];
    const std::int32_t shown =
        v.replay_clock - static_cast<std::int32_t>(proxie.sim_frame_time * 1000.0f);
    const double f =
        std::clamp(static_cast<double>(shown - a.time) / std::max(50, b.time - a.time), 0.0, 1.0);
    double pa[3], pb[3];
    if (!run_position_at(run, static_cast<std::uint32_t>(a.time), pa) ||
        !run_position_at(run, static_cast<std::uint32_t>(b.time), pb)) {
      continue;
    }
    const sample s = look(v, 0.0f);
    const double off =
        std::hypot(s.x - (pa[0] + (pb[0] - pa[0]) * f), s.y - (pa[1] + (pb[1] - pa[1]) * f),
                   s.z - (pa[2] + (pb[2] - pa[2]) * f));
    if (off > worst) {
      worst = off;
      worst_at =
          static_cast<float>(a.time - static_cast<std::int32_t>(run.front().clock_ms)) / 1000.0f;
    }
    ++compared;
  }
  EXPECT_GT(compared, 10) << "the replay played";
  EXPECT_LT(worst, 0.5) << "metres off the run, " << worst_at << " s of the clock into it";
}

// Each row runs at three frame rates of the program's clock: 30 frames a second, 15, and the 4
// of the software renderer at 1024 x 768 on a slow machine. Each gives the same verdict.
class ShippedSituation : public ::testing::TestWithParam<std::tuple<run_case, int>> {};

TEST_P(ShippedSituation, MovesAsItsTypeShouldAndReplaysWithNothingInTheLog) {
  const run_case& c = std::get<0>(GetParam());
  if (c.disabled && !std::getenv("KS_RUN_DISABLED")) GTEST_SKIP() << c.disabled;
  app.clear_log();
  test_support::program_harness program(test_support::default_world{},
                                        test_support::client_size_settings(160, 120));
  program.set_frame_time(1.0f / static_cast<float>(std::get<1>(GetParam())));
  ASSERT_TRUE(program.started());
  ASSERT_TRUE(program.settle());
  ASSERT_TRUE(program.start_situation(c.situation));
  vehicle* v = world.current_vehicle;
  ASSERT_NE(v, nullptr) << "the situation's vehicle is current";

  // Three times the real rate: a minute of flight in 600 frames of 1/30 s, and a frame of 1/4 s
  // (which the clock counts as its longest, 100 ms) 0.3 simulated seconds.
  for (int i = 0; i < 2; ++i) program.key(os::vk_f1 + 3);
  ASSERT_FLOAT_EQ(proxie.sim_rate, 3.0f);

  // A look after every frame, those that the key presses run included.
  std::vector<sample> run;
  float time = 0.0f;
  run.push_back(look(*v, time));
  const auto frame_ran = [&] {
    time += proxie.sim_frame_time;
    run.push_back(look(*v, time));
  };
  std::size_t next_key = 0;
  while (time < c.seconds) {
    for (; next_key < c.keys.size() && c.keys[next_key].at <= time; ++next_key) {
      const press& p = c.keys[next_key];
      for (int i = 0; i < p.times; ++i) program.key(p.key, p.shift), frame_ran();
    }
    ASSERT_TRUE(program.settle());
    ASSERT_EQ(world.current_vehicle, v);
    frame_ran();
    ASSERT_TRUE(finite(run.back())) << "finite at " << time << " s";
    ASSERT_FALSE(run.back().crashed) << "crashed at " << time << " s: " << proxie.status_line;
  }
  switch (c.expected) {
    case motion::takes_off:
      expect_take_off(run);
      break;
    case motion::lifts_off:
      expect_lift_off(run);
      break;
    case motion::glides:
      expect_glide(run);
      break;
    case motion::hovers:
      expect_hover(run);
      break;
    case motion::rises:
      expect_rise(run);
      break;
    case motion::drives:
      expect_drive(run);
      break;
    case motion::sails:
      expect_sail(run);
      break;
    case motion::dives:
      expect_dive(run);
      break;
  }
  expect_replay_matches(program, *v, run);
  EXPECT_EQ(main_test::joined(main_test::complaints(app.log_text())), "");
}

// At rest with the engine off: the engine, the parking brake let go, full throttle.
const std::vector<press> full_throttle = {{0, 'E'}, {0, 'B'}, {0, '6', false, 20}};
// The same, then the stick pulled back at `rotate` seconds.
std::vector<press> take_off_run(float rotate, int pull) {
  std::vector<press> keys = full_throttle;
  keys.push_back({rotate, os::vk_down, false, pull});
  return keys;
}

// The same keys, then the autopilot switched on at `engage` seconds to climb away with the wings
// level: hands off, an engine's torque rolls a light aircraft into a turn that a press of the
// stick's roll is too coarse to trim away.
std::vector<press> with_autopilot(std::vector<press> keys, float engage) {
  keys.push_back({engage, 'A', true});
  return keys;
}

const run_case cases[] = {
    {"Airplane - coast circuit", with_autopilot(take_off_run(15, 4), 20), 60.0f, motion::takes_off,
     nullptr},
    {"Ultralight - coast", with_autopilot(take_off_run(10, 4), 12), 60.0f, motion::takes_off,
     nullptr},
    // On full power the trike lifts itself off with the bar centred; a pull would stall it.
    {"Trike - coast", with_autopilot(full_throttle, 6), 60.0f, motion::takes_off, nullptr},
    // Half throttle climbs the paraplane away steadily; its autopilot, switched on after lifting
    // off, holds the heading against the propeller's torque while the pilot keeps the throttle.
    {"Paraplane - coast", with_autopilot({{0, 'E'}, {0, 'B'}, {0, '6', false, 10}}, 5), 60.0f,
     motion::takes_off, nullptr},
    {"Autogyro - coast", with_autopilot(take_off_run(15, 4), 17), 60.0f, motion::lifts_off,
     nullptr},
    {"Glider - ridge", {}, 30.0f, motion::glides, nullptr},
    {"Hang glider - ridge", {}, 30.0f, motion::glides, nullptr},
    {"Paraglider - ridge", {}, 30.0f, motion::glides, nullptr},
    {"Helicopter - coast",
     {{0, 'E'}, {10, os::vk_up, true, 16}, {20, 'A', true}},
     30.0f,
     motion::hovers,
     nullptr},
    {"Quad rotor - harbour",
     {{0, 'E'}, {0, os::vk_up, true, 14}, {8, 'A', true}},
     30.0f,
     motion::hovers,
     nullptr},
    {"Balloon - coast", {{0, 'E'}, {0, 'D', false, 20}}, 60.0f, motion::rises, nullptr},
    {"Car - coast road",
     {{0, 'E'}, {0, 'B'}, {0, os::vk_right, false, 4}, {0, '6', false, 10}},
     20.0f,
     motion::drives,
     nullptr},
    {"Boat - reef", {{0, 'E'}, {0, '6', false, 10}}, 20.0f, motion::sails, nullptr},
    {"Submarine - reef", {{0, 'D', false, 5}}, 60.0f, motion::dives, nullptr},
};

// The type's words before " - " and the frame rate: "Hang glider - ridge" at 15 frames a second
// is HangGlider15fps.
std::string row_name(const ::testing::TestParamInfo<std::tuple<run_case, int>>& info) {
  std::string name;
  bool up = true;
  for (const char* p = std::get<0>(info.param).situation; *p && *p != '-'; ++p) {
    const unsigned char c = static_cast<unsigned char>(*p);
    if (std::isalnum(c)) name += static_cast<char>(up ? std::toupper(c) : c);
    up = c == ' ';
  }
  return name + std::to_string(std::get<1>(info.param)) + "fps";
}

INSTANTIATE_TEST_SUITE_P(EveryType, ShippedSituation,
                         ::testing::Combine(::testing::ValuesIn(cases), ::testing::Values(30, 15, 4)),
                         row_name);

}  // namespace

namespace {

// Sixteen vehicles of four types in one situation, the first the user's and the others on
// their own routes under their autopilots: for a minute each moves on along its route and
// none goes through the ground or the sea.
TEST(ComputerVehicles, SixteenMoveAlongTheirRoutesAndStayAboveTheGroundAndTheSea) {
  app.clear_log();
  test_support::program_harness program(test_support::default_world{},
                                        test_support::client_size_settings(160, 120));
  ASSERT_TRUE(program.started());
  ASSERT_TRUE(program.settle());
  ASSERT_TRUE(program.start_situation("Traffic - coast"));
  ASSERT_EQ(world.vehicle_count, 16);
  for (int i = 0; i < 2; ++i) program.key(os::vk_f1 + 3);  // three times the real rate

  struct track {
    vehicle* v;
    sample start;
    float first_distance;
  };
  std::vector<track> tracks;
  for (int i = 0; i < world.vehicle_count; ++i) {
    vehicle* v = world.vehicles[i];
    ASSERT_NE(v, nullptr);
    ASSERT_EQ(v->next_waypoint, 1) << v->name << " on its route";
    if (v != world.current_vehicle) tracks.push_back({v, look(*v, 0.0f), -1.0f});
  }
  ASSERT_EQ(tracks.size(), 15u);
  float time = 0.0f;
  while (time < 60.0f) {
    ASSERT_TRUE(program.settle());
    time += proxie.sim_frame_time;
    for (track& t : tracks) {
      const sample s = look(*t.v, time);
      SCOPED_TRACE(t.v->name);
      ASSERT_TRUE(finite(s)) << "finite at " << time << " s";
      ASSERT_FALSE(s.crashed) << "crashed at " << time << " s";
      ASSERT_GT(s.above_surface, -1.0f) << "through the ground or the sea at " << time << " s";
      if (t.first_distance < 0.0f) t.first_distance = t.v->waypoint_distance;
    }
  }
  for (const track& t : tracks) {
    SCOPED_TRACE(t.v->name);
    const sample end = look(*t.v, time);
    EXPECT_GT(std::hypot(end.x - t.start.x, end.z - t.start.z), 100.0) << "moved on";
    EXPECT_TRUE(t.v->next_waypoint > 1 || t.v->waypoint_distance < t.first_distance - 100.0f)
        << "along its route: next waypoint " << t.v->next_waypoint << ", " << t.v->waypoint_distance
        << " m from it";
  }
  EXPECT_EQ(main_test::joined(main_test::complaints(app.log_text())), "");
}

}  // namespace
