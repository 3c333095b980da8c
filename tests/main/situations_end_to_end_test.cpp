// The shipped situations as a user starts them: the program in a copy of the built world, the
// start screen's "Load Situation", the situation's item, "Start >>"; then the vehicle's own keys
// through the message loop, the clock's rate raised with F4 as a user speeds the simulation up,
// and simulated seconds of flying, driving or diving. Each row says what its type must do; no
// row sets the vehicle's state by hand.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <ostream>
#include <string>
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
  int key;
  bool shift = false;
  int times = 1;
};

enum class motion {
  cruises,  // stays airborne at its height and on its heading under the autopilot
  glides,   // sinks slowly at a steady speed
  drives,   // moves along the ground and turns, on it
  dives,    // goes under the surface and stays there
  sails,    // moves along the water's surface, on it
  holds,    // stays in the air, its height steady by the end
};

struct run_case {
  const char* situation;
  std::vector<press> keys;  // pressed in order once the scene has started
  float seconds;            // simulated
  motion expected;
  const char* disabled;  // why the row waits, or nullptr
};

void PrintTo(const run_case& c, std::ostream* out) { *out << c.situation; }

// One frame's look at the vehicle, its position in absolute metres (the floating origin added).
struct sample {
  float time;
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
  const float speed =
      std::sqrt(v.velocity.x * v.velocity.x + v.velocity.y * v.velocity.y + v.velocity.z * v.velocity.z);
  return {time,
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

void expect_cruise(const std::vector<sample>& run, float heading) {
  const sample& start = run.front();
  const sample& end = run.back();
  for (const sample& s : run) {
    ASSERT_GT(s.above_surface, 10.0f) << "airborne at " << s.time << " s";
  }
  EXPECT_NEAR(end.y, start.y, 50.0) << "its height held";
  EXPECT_LT(angle_between(end.heading, heading), 20.0f * degrees) << "its heading held";
  EXPECT_GT(end.speed, 0.5f * start.speed) << "flying on";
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

void expect_hold(const std::vector<sample>& run) {
  for (const sample& s : run) {
    ASSERT_GT(s.above_surface, 10.0f) << "off the ground at " << s.time << " s";
  }
  const sample& end = run.back();
  const sample& before = at(run, end.time - 5.0f);
  const double climb = (end.y - before.y) / static_cast<double>(end.time - before.time);
  EXPECT_LT(std::fabs(climb), 1.0) << "its height steady";
}

void expect_dive(const std::vector<sample>& run) {
  EXPECT_GT(run.back().below_water, 3.0f) << "under the surface";
}

class ShippedSituation : public ::testing::TestWithParam<run_case> {};

TEST_P(ShippedSituation, MovesAsItsTypeShouldWithNothingInTheLog) {
  const run_case& c = GetParam();
  if (c.disabled && !std::getenv("KS_RUN_DISABLED")) GTEST_SKIP() << c.disabled;
  app.clear_log();
  test_support::program_harness program(test_support::default_world{},
                                        test_support::client_size_settings(160, 120));
  ASSERT_TRUE(program.started());
  ASSERT_TRUE(program.settle());
  ASSERT_TRUE(program.start_situation(c.situation));
  vehicle* v = world.current_vehicle;
  ASSERT_NE(v, nullptr) << "the situation's vehicle is current";
  const float heading = v->autopilot_heading;

  // Six times the real rate: a few seconds of the machine's time for a minute of flight.
  for (int i = 0; i < 5; ++i) program.key(os::vk_f1 + 3);
  ASSERT_FLOAT_EQ(proxie.sim_rate, 6.0f);
  for (const press& p : c.keys)
    for (int i = 0; i < p.times; ++i) program.key(p.key, p.shift);

  std::vector<sample> run;
  float time = 0.0f;
  run.push_back(look(*v, time));
  while (time < c.seconds) {
    ASSERT_TRUE(program.settle());
    ASSERT_EQ(world.current_vehicle, v);
    time += proxie.sim_frame_time;
    run.push_back(look(*v, time));
    ASSERT_TRUE(finite(run.back())) << "finite at " << time << " s";
    ASSERT_FALSE(run.back().crashed) << "crashed at " << time << " s: " << proxie.status_line;
  }
  switch (c.expected) {
    case motion::cruises: expect_cruise(run, heading); break;
    case motion::glides: expect_glide(run); break;
    case motion::drives: expect_drive(run); break;
    case motion::dives: expect_dive(run); break;
    case motion::sails: expect_sail(run); break;
    case motion::holds: expect_hold(run); break;
  }
  EXPECT_EQ(main_test::joined(main_test::complaints(app.log_text())), "");
}

const press autopilot_off{'A', true};
const press engine{'E'};
const press brakes_off{'B'};

const run_case cases[] = {
    {"Airplane - coast circuit", {}, 60.0f, motion::cruises, nullptr},
    {"Ultralight - coast", {}, 60.0f, motion::cruises,
     "its heading hold swings by more than 20 degrees after 40 s: to mend"},
    {"Trike - coast", {}, 60.0f, motion::cruises, nullptr},
    {"Paraplane - coast", {}, 60.0f, motion::cruises,
     "crashes in the air within ten seconds: to mend"},
    {"Autogyro - reef", {}, 60.0f, motion::cruises,
     "sinks from its start and crashes, then its body runs away: to mend"},
    {"Glider - ridge", {}, 40.0f, motion::glides, nullptr},
    {"Hang glider - ridge", {}, 40.0f, motion::glides, nullptr},
    {"Paraglider - ridge", {}, 40.0f, motion::glides,
     "slows to 2 m/s and hangs in the ridge's lift: to mend"},
    {"Helicopter - reef", {}, 30.0f, motion::holds,
     "still climbs at 5 m/s after 30 s on its route: to mend with its new height hold"},
    {"Quad rotor - harbour", {}, 30.0f, motion::cruises, "its take-off and hover: to build"},
    {"Balloon - coast", {}, 60.0f, motion::cruises,
     "its burner's height hold swings by 600 m: to mend"},
    {"Car - coast road",
     {autopilot_off, engine, brakes_off, {os::vk_right, false, 4}, {'6', false, 10}},
     20.0f,
     motion::drives,
     nullptr},
    {"Boat - reef", {autopilot_off, engine, {'6', false, 10}}, 20.0f, motion::sails,
     "moves 4 m in 20 s at half throttle and rides 1 m above the surface: to mend"},
    {"Submarine - reef", {{'D', false, 5}}, 60.0f, motion::dives, nullptr},
};

// The type's words before " - ": "Hang glider - ridge" is HangGlider.
std::string row_name(const ::testing::TestParamInfo<run_case>& info) {
  std::string name;
  bool up = true;
  for (const char* p = info.param.situation; *p && *p != '-'; ++p) {
    const unsigned char c = static_cast<unsigned char>(*p);
    if (std::isalnum(c)) name += static_cast<char>(up ? std::toupper(c) : c);
    up = c == ' ';
  }
  return name;
}

INSTANTIATE_TEST_SUITE_P(EveryType, ShippedSituation, ::testing::ValuesIn(cases), row_name);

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
  for (int i = 0; i < 5; ++i) program.key(os::vk_f1 + 3);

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
        << "along its route: next waypoint " << t.v->next_waypoint << ", "
        << t.v->waypoint_distance << " m from it";
  }
  EXPECT_EQ(main_test::joined(main_test::complaints(app.log_text())), "");
}

}  // namespace
