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
#include "environment/animal.h"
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
  float above_ground;   // above the ground or the sea floor
  float below_water;    // under the water's surface
  float heading, speed;
  bool crashed;
  float lift;  // the rising air of a thermal there
};

sample look(const vehicle& v, float time) {
  const auto& m = v.mass_frame->world.m;
  const float* o = proxie.origin_offset;
  const float y = m[3][1];
  const float speed = std::sqrt(v.velocity.x * v.velocity.x + v.velocity.y * v.velocity.y +
                                v.velocity.z * v.velocity.z);
  float lift = 0.0f;
  proxie.get_lift_at(m[3][0], y, m[3][2], lift);
  return {time,
          proxie.clock_ms,
          static_cast<double>(m[3][0]) + o[0],
          static_cast<double>(y) + o[1],
          static_cast<double>(m[3][2]) + o[2],
          y - std::max(v.surface_height, v.water_height),
          y - v.surface_height,
          v.water_height - y,
          v.heading,
          speed,
          v.crashed != 0,
          lift};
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
  // After the first ten seconds, in which the wing settles from its start to its own speed. The
  // sink is the wing's through the air: the height a thermal on the way gave is taken off.
  const sample& settled = at(run, 10.0f);
  const sample& end = run.back();
  double lifted = 0.0;
  for (std::size_t i = 1; i < run.size(); ++i) {
    if (run[i].time > settled.time) lifted += run[i].lift * (run[i].time - run[i - 1].time);
  }
  for (const sample& s : run) {
    ASSERT_GT(s.above_surface, 10.0f) << "airborne at " << s.time << " s";
  }
  const double sink =
      (settled.y - end.y + lifted) / static_cast<double>(end.time - settled.time);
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

// The keys pressed by their times through the message loop for simulated seconds, with a look
// after every frame, those that the key presses run included. Three times the real rate: a
// minute of flight in 600 frames of 1/30 s, and a frame of 1/4 s (which the clock counts as its
// longest, 100 ms) 0.3 simulated seconds.
void fly(test_support::program_harness& program, vehicle& v, const std::vector<press>& keys,
         float seconds, std::vector<sample>& run) {
  for (int i = 0; i < 2; ++i) program.key(os::vk_f1 + 3);
  ASSERT_FLOAT_EQ(proxie.sim_rate, 3.0f);
  float time = 0.0f;
  run.push_back(look(v, time));
  const auto frame_ran = [&] {
    time += proxie.sim_frame_time;
    run.push_back(look(v, time));
  };
  std::size_t next_key = 0;
  while (time < seconds) {
    for (; next_key < keys.size() && keys[next_key].at <= time; ++next_key) {
      const press& p = keys[next_key];
      for (int i = 0; i < p.times; ++i) program.key(p.key, p.shift), frame_ran();
    }
    ASSERT_TRUE(program.settle());
    ASSERT_EQ(world.current_vehicle, &v);
    frame_ran();
    ASSERT_TRUE(finite(run.back())) << "finite at " << time << " s";
    ASSERT_FALSE(run.back().crashed) << "crashed at " << time << " s: " << proxie.status_line;
  }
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
  std::vector<sample> run;
  fly(program, *v, c.keys, c.seconds, run);
  if (HasFatalFailure()) return;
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

// The type's words before " - ": "Hang glider - ridge" is HangGlider.
std::string type_name(const char* situation) {
  std::string name;
  bool up = true;
  for (const char* p = situation; *p && *p != '-'; ++p) {
    const unsigned char c = static_cast<unsigned char>(*p);
    if (std::isalnum(c)) name += static_cast<char>(up ? std::toupper(c) : c);
    up = c == ' ';
  }
  return name;
}

// And the frame rate: "Hang glider - ridge" at 15 frames a second is HangGlider15fps.
std::string fps_row_name(const ::testing::TestParamInfo<std::tuple<run_case, int>>& info) {
  return type_name(std::get<0>(info.param).situation) + std::to_string(std::get<1>(info.param)) +
         "fps";
}

INSTANTIATE_TEST_SUITE_P(EveryType, ShippedSituation,
                         ::testing::Combine(::testing::ValuesIn(cases), ::testing::Values(30, 15, 4)),
                         fps_row_name);

// Flown by hand: what a user of the type sees over a stretch of the run, between two simulated
// times. Headings grow clockwise, so a turn to the right is a positive change.
enum class hand_check {
  holds_heading,  // turns by less than `amount` degrees a minute
  turns,          // turns by at least `amount` degrees, to the side of its sign
  holds_height,   // up or down by less than `amount` metres
  sinks,          // at the end of the stretch going down, and never `amount` metres above its
                  // height at the stretch's start
  holds_depth,    // under the surface, within `amount` metres of its depth at the end, and off
                  // the sea floor
  airborne,       // more than `amount` metres above the ground throughout
};

struct hand_expectation {
  hand_check check;
  float from, to;  // simulated seconds
  float amount;
};

struct hand_case {
  const char* situation;
  std::vector<press> keys;
  float seconds;
  std::vector<hand_expectation> expected;
  const char* disabled;  // the fault the row still finds, or nullptr
};

void PrintTo(const hand_case& c, std::ostream* out) {
  *out << c.situation;
}

// Degrees turned between two times, summed frame by frame so that whole circles count.
float degrees_turned(const std::vector<sample>& run, float from, float to) {
  float turned = 0.0f;
  for (std::size_t i = 1; i < run.size(); ++i) {
    if (run[i - 1].time < from || run[i].time > to) continue;
    turned += std::remainder(run[i].heading - run[i - 1].heading, 2.0f * 3.14159265f);
  }
  return turned / degrees;
}

void expect_hand(const std::vector<sample>& run, const hand_expectation& e) {
  const sample& start = at(run, e.from);
  const sample& end = at(run, e.to);
  const std::string during = " from " + std::to_string(static_cast<int>(e.from)) + " s to " +
                             std::to_string(static_cast<int>(e.to)) + " s";
  switch (e.check) {
    case hand_check::holds_heading: {
      const float per_minute = degrees_turned(run, e.from, e.to) * 60.0f / (e.to - e.from);
      EXPECT_LT(std::fabs(per_minute), e.amount) << "degrees a minute" << during;
      break;
    }
    case hand_check::turns: {
      const float turned = degrees_turned(run, e.from, e.to);
      EXPECT_GT(turned * (e.amount < 0 ? -1.0f : 1.0f), std::fabs(e.amount))
          << "degrees turned" << during;
      break;
    }
    case hand_check::holds_height:
      for (const sample& s : run) {
        if (s.time < e.from || s.time > e.to) continue;
        ASSERT_LT(std::fabs(s.y - start.y), e.amount) << "metres off at " << s.time << " s";
      }
      break;
    case hand_check::sinks: {
      double highest = start.y;
      for (const sample& s : run) {
        if (s.time >= e.from && s.time <= e.to) highest = std::max(highest, s.y);
      }
      EXPECT_LT(highest - start.y, e.amount) << "metres risen" << during;
      const sample& before = at(run, e.to - 5.0f);
      EXPECT_LT(end.y, before.y) << "going down at " << e.to << " s";
      break;
    }
    case hand_check::holds_depth:
      for (const sample& s : run) {
        if (s.time < e.from || s.time > e.to) continue;
        ASSERT_GT(s.below_water, 3.0f) << "under the surface at " << s.time << " s";
        ASSERT_LT(std::fabs(s.below_water - end.below_water), e.amount)
            << "metres off its depth at " << s.time << " s";
        ASSERT_GT(s.above_ground, 2.0f) << "off the sea floor at " << s.time << " s";
      }
      break;
    case hand_check::airborne:
      for (const sample& s : run) {
        if (s.time < e.from || s.time > e.to) continue;
        ASSERT_GT(s.above_ground, e.amount) << "metres up at " << s.time << " s";
      }
      break;
  }
}

class FlownByHand : public ::testing::TestWithParam<hand_case> {};

TEST_P(FlownByHand, BehavesAsAUserOfItsTypeExpects) {
  const hand_case& c = GetParam();
  if (c.disabled && !std::getenv("KS_RUN_DISABLED")) GTEST_SKIP() << c.disabled;
  test_support::program_harness program(test_support::default_world{},
                                        test_support::client_size_settings(160, 120));
  ASSERT_TRUE(program.started());
  ASSERT_TRUE(program.settle());
  ASSERT_TRUE(program.start_situation(c.situation));
  vehicle* v = world.current_vehicle;
  ASSERT_NE(v, nullptr) << "the situation's vehicle is current";
  EXPECT_FALSE(v->autopilot_on) << "a user's situation starts with the autopilot off";
  std::vector<sample> run;
  fly(program, *v, c.keys, c.seconds, run);
  if (HasFatalFailure()) return;
  for (const hand_expectation& e : c.expected) {
    expect_hand(run, e);
  }
}

using hc = hand_check;
constexpr float right = 1.0f, left = -1.0f;

// Each row: the type's keys from the README's table, then hands off, then a held stick, pedal,
// valve or tank. A trimmed aircraft hands off may spiral slowly with its engine's torque (under
// 30 degrees a minute, a circle in twelve minutes), never circle in half a minute.
const hand_case hand_cases[] = {
    {"Airplane - coast circuit",
     {{0, 'E'},
      {0, 'B'},
      {0, '6', false, 20},
      {15, os::vk_down, false, 4},
      {60, os::vk_right, false, 4}},
     80.0f,
     {{hc::airborne, 25, 80, 30}, {hc::holds_heading, 30, 60, 30}, {hc::turns, 60, 80, 30 * right}},
     "hands off after the climb it banks left into a spiral and crashes before the stick is held: "
     "the propeller's reaction torque does it (without it the heading holds for the minute), and "
     "then the stick held for 20 s rolls it on into a spiral dive"},
    {"Ultralight - coast",
     {{0, 'E'},
      {0, 'B'},
      {0, '6', false, 20},
      {10, os::vk_down, false, 4},
      {60, os::vk_right, false, 4}},
     80.0f,
     {{hc::airborne, 20, 80, 30}, {hc::holds_heading, 20, 60, 30}, {hc::turns, 60, 80, 30 * right}},
     "hands off after lift-off it banks to 41 degrees left and turns at about 750 degrees a "
     "minute: the propeller's reaction torque alone does it (without it the heading holds within "
     "0.1 degree, reversed it turns as far right), against a spiral stability near neutral"},
    {"Trike - coast",
     {{0, 'E'}, {0, 'B'}, {0, '6', false, 20}, {60, os::vk_left, false, 4}},
     80.0f,
     {{hc::airborne, 15, 80, 30}, {hc::holds_heading, 15, 60, 30}, {hc::turns, 60, 80, 30 * right}},
     "hands off at full power it rolls steeply left, circles and crashes: the propeller's reaction "
     "torque does it (without it the heading holds for the minute)"},
    {"Paraplane - coast",
     {{0, 'E'}, {0, 'B'}, {0, '6', false, 10}, {60, os::vk_right, false, 4}},
     80.0f,
     {{hc::airborne, 20, 80, 20}, {hc::holds_heading, 20, 60, 30}, {hc::turns, 60, 80, 30 * right}},
     "hands off at half power it turns about 90 degrees a minute: the propeller's reaction torque "
     "does it (without it the heading holds and the row passes)"},
    // The autogyro's circuit: a straight take-off roll, then four right turns back over the strip.
    {"Autogyro - coast",
     {{0, 'E'},
      {0, 'B'},
      {0, '6', false, 20},
      {15, os::vk_down, false, 4},
      {30, os::vk_right, false, 3}},
     120.0f,
     {{hc::holds_heading, 0, 15, 20},
      {hc::airborne, 25, 120, 20},
      {hc::turns, 30, 120, 300 * right}},
     "it veers 8 degrees left on the take-off roll and capsizes within 10 s of lifting off"},
    {"Glider - ridge",
     {{20, os::vk_right, false, 4}},
     32.0f,
     {{hc::holds_heading, 0, 20, 30}, {hc::turns, 20, 32, 30 * right}},
     nullptr},
    // The hang glider's bar moves the pilot: pushed to the right, the wing turns left.
    {"Hang glider - ridge",
     {{20, os::vk_right, false, 4}},
     32.0f,
     {{hc::holds_heading, 0, 20, 30}, {hc::turns, 20, 32, 30 * left}},
     nullptr},
    {"Paraglider - ridge",
     {{20, os::vk_right, false, 4}},
     32.0f,
     {{hc::holds_heading, 0, 20, 30}, {hc::turns, 20, 32, 30 * right}},
     nullptr},
    // Hovering hands off, the pedals held to the right, then the autopilot.
    {"Helicopter - coast",
     {{0, 'E'},
      {10, os::vk_up, true, 16},
      {40, os::vk_right, true, 3},
      {50, os::vk_space},
      {60, 'A', true}},
     90.0f,
     {{hc::airborne, 25, 90, 5},
      {hc::holds_heading, 20, 40, 30},
      {hc::turns, 40, 50, 20 * right},
      {hc::holds_heading, 70, 90, 30},
      {hc::holds_height, 70, 90, 10}},
     "level on its skids it still rolls slowly left after lift-off, drifts to the left, and its "
     "tail rotor, weathervaning on that sideslip, winds it into a left turn of up to 90 degrees a "
     "second: nothing in the rigid rotor levels it hands off"},
    {"Quad rotor - harbour",
     {{0, 'E'}, {0, os::vk_up, true, 14}, {30, os::vk_right, true, 4}},
     45.0f,
     {{hc::airborne, 10, 45, 3}, {hc::holds_heading, 10, 30, 30}, {hc::turns, 30, 45, 20 * right}},
     nullptr},
    // The burner for 40 s, then the valve: the climb stops within 30 m and 20 s, the balloon
    // going down by 65 s.
    {"Balloon - coast",
     {{0, 'E'}, {0, 'D', false, 20}, {40, 'D', true, 40}},
     65.0f,
     {{hc::airborne, 30, 65, 20}, {hc::sinks, 40, 65, 30}},
     nullptr},
    {"Car - coast road",
     {{0, 'E'}, {0, 'B'}, {0, '6', false, 10}, {10, os::vk_right, false, 4}},
     20.0f,
     {{hc::holds_heading, 2, 10, 30}, {hc::turns, 10, 20, 20 * right}},
     nullptr},
    {"Boat - reef",
     {{0, 'E'}, {0, '6', false, 10}, {15, os::vk_right, false, 4}},
     30.0f,
     {{hc::holds_heading, 5, 15, 30}, {hc::turns, 15, 30, 20 * right}},
     nullptr},
    // Flooded for 20 s, the flow stopped: it levels where its tanks balance, off the sea floor.
    {"Submarine - reef",
     {{0, 'D', false, 5}, {20, 'D', true, 5}},
     90.0f,
     {{hc::holds_depth, 60, 90, 5}},
     "flooding at 50 % empties its ballast from 0.5 to 0 in 10 s; its hull floats under water "
     "only at a ballast of exactly a third (twelve hull points of a quarter of its weight each), "
     "so with the flow stopped anywhere below that it comes to rest on the sea floor at 60 m"},
};

std::string hand_row_name(const ::testing::TestParamInfo<hand_case>& info) {
  return type_name(info.param.situation);
}

INSTANTIATE_TEST_SUITE_P(EveryType, FlownByHand, ::testing::ValuesIn(hand_cases),
                         hand_row_name);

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

namespace {

std::vector<std::string> animal_names() {
  std::vector<std::string> names;
  for (int i = 0; i < world.animal_count; ++i) names.emplace_back(world.animals[i]->name);
  return names;
}

// The thermals drawn for the situation's [thermal_num], not those the scenery places.
int thermals() {
  int n = 0;
  const frame* root = world.land.transps_frame;
  for (int i = 0; root && i < root->child_count; ++i) {
    const frame* f = root->children[i];
    n += f->kind == kind_thermal && f->generated;
  }
  return n;
}

// Each situation as the situation window loads it brings its animals, which live where they were
// put, and the glider's ridge its twelve thermals, shown; a saved situation brings the same
// animals back.
TEST(ShippedAnimals, EachSituationBringsItsAnimalsAndTheRidgeItsThermals) {
  app.clear_log();
  test_support::program_harness program(test_support::default_world{},
                                        test_support::client_size_settings(160, 120));
  ASSERT_TRUE(program.started());
  ASSERT_TRUE(program.settle());
  test_support::enter_running_scene();
  const struct {
    const char* situation;
    std::vector<std::string> animals;
    int thermals;
  } cases[] = {
      {"Boat - reef", {"gull", "fish"}, 0},
      {"Car - coast road", {"deer"}, 0},
      {"Glider - ridge", {}, 12},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.situation);
    proxie.load_situation((std::string("situations\\") + c.situation + ".txt").c_str());
    ASSERT_EQ(animal_names(), c.animals);
    for (int i = 0; i < world.animal_count; ++i) {
      const animal& a = *world.animals[i];
      EXPECT_TRUE(a.has_sets || a.animated || a.morph) << a.name << " has a body";
    }
    // A hundred frames: each lives where the situation puts it, by day.
    for (int i = 0; i < 100; ++i) ASSERT_TRUE(program.settle());
    EXPECT_EQ(animal_names(), c.animals) << "none removed";
    // A draw that falls on the sea is tried again on a later update: all twelve may not stand yet.
    EXPECT_EQ(proxie.thermal_num, c.thermals);
    EXPECT_LE(thermals(), c.thermals);
    EXPECT_EQ(thermals() > 0, c.thermals > 0);
    EXPECT_EQ(app.see_thermals, c.thermals ? 1 : 0);
  }

  // Saved and loaded again, the reef's animals come back.
  proxie.load_situation("situations\\Boat - reef.txt");
  ASSERT_TRUE(proxie.save_situation("situations\\reef again.txt", "again"));
  EXPECT_NE(program.folder().read("situations/reef again.txt").find("2\t[num_animals]\n\ngull\nfish\n"),
            std::string::npos);
  proxie.load_situation("situations\\Car - coast road.txt");
  proxie.load_situation("situations\\reef again.txt");
  EXPECT_EQ(animal_names(), (std::vector<std::string>{"gull", "fish"}));
  EXPECT_EQ(main_test::joined(main_test::complaints(app.log_text())), "");
}

}  // namespace
