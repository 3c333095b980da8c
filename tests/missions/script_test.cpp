// The script in its vehicle: the statements that only set state, each on a fixture vehicle (a
// record with only its main frame); fast-forward to a saved statement; and the script the
// vehicle record carries from its construction on.
#include <memory>
#include <string>

#include "scene/scene_proxie.h"
#include "scene_graph/frame.h"
#include "script_fixture.h"
#include "vehicles/vehicle.h"

namespace {

using missions_test::script_folder;

constexpr float mile = 1852.0f;
constexpr float feet = 3.28084f;

// The fields the state statements write, of the script and of its vehicle.
struct state {
  int pursuit_active, selected_station;
  int engage_active, engage_who, engage_what;
  float engage_range, fire_range;
  float limits[6];  // distance, time, altitude, kills, fuel, engage
  float elapsed, distance;
  int kills, verbal_on, current;
};

state read(const script& s, const vehicle& v) {
  return {v.pursuit_active,
          v.selected_station,
          s.engage_active,
          s.engage_who,
          s.engage_what,
          s.engage_range,
          s.fire_range,
          {s.until_distance, s.until_time, s.until_altitude, s.until_kills, s.until_fuel,
           s.until_engage},
          s.elapsed,
          s.distance,
          s.kills,
          s.verbal_on,
          s.current};
}

void write(const state& x, script& s, vehicle& v) {
  v.pursuit_active = static_cast<std::uint8_t>(x.pursuit_active);
  v.selected_station = x.selected_station;
  s.engage_active = static_cast<std::uint8_t>(x.engage_active);
  s.engage_who = x.engage_who;
  s.engage_what = x.engage_what;
  s.engage_range = x.engage_range;
  s.fire_range = x.fire_range;
  s.until_distance = x.limits[0];
  s.until_time = x.limits[1];
  s.until_altitude = x.limits[2];
  s.until_kills = x.limits[3];
  s.until_fuel = x.limits[4];
  s.until_engage = x.limits[5];
  s.elapsed = x.elapsed;
  s.distance = x.distance;
  s.kills = x.kills;
  s.verbal_on = static_cast<std::uint8_t>(x.verbal_on);
  s.current = x.current;
}

void expect_state(const state& got, const state& want) {
  EXPECT_EQ(got.pursuit_active, want.pursuit_active) << "pursuit_active";
  EXPECT_EQ(got.selected_station, want.selected_station) << "selected_station";
  EXPECT_EQ(got.engage_active, want.engage_active) << "engage_active";
  EXPECT_EQ(got.engage_who, want.engage_who) << "engage_who";
  EXPECT_EQ(got.engage_what, want.engage_what) << "engage_what";
  EXPECT_FLOAT_EQ(got.engage_range, want.engage_range) << "engage_range";
  EXPECT_FLOAT_EQ(got.fire_range, want.fire_range) << "fire_range";
  for (int i = 0; i < 6; ++i) EXPECT_FLOAT_EQ(got.limits[i], want.limits[i]) << "limit " << i;
  EXPECT_FLOAT_EQ(got.elapsed, want.elapsed) << "elapsed";
  EXPECT_FLOAT_EQ(got.distance, want.distance) << "distance";
  EXPECT_EQ(got.kills, want.kills) << "kills";
  EXPECT_EQ(got.verbal_on, want.verbal_on) << "verbal_on";
  EXPECT_EQ(got.current, want.current) << "current";
}

// A vehicle with only its main frame, at a place away from the world's origin.
std::unique_ptr<vehicle> fixture_vehicle(float x = 1200.0f, float y = 80.0f, float z = -700.0f) {
  auto v = std::make_unique<vehicle>();
  create_frame(nullptr, &v->mass_frame, "mass_frame");
  v->mass_frame->set_position(x, y, z);
  return v;
}

struct statement_case {
  const char* text;
  void (*run)(script&, vehicle&);
  void (*writes)(state&);  // what the statement changes in a busy state
};

void run_engage(script& s, vehicle& v) {
  s.run_engage(v);
}
void run_disengage(script& s, vehicle& v) {
  s.run_disengage(v);
}
void run_until(script& s, vehicle&) {
  s.run_until();
}
void run_done(script& s, vehicle& v) {
  s.run_done(v);
}
void run_verbal(script& s, vehicle&) {
  s.run_verbal();
}

void counters_cleared(state& x) {
  x.elapsed = x.distance = 0.0f;
  x.kills = 0;
}

const statement_case statement_cases[] = {
    {"engage all air range 3 fire 1", run_engage,
     [](state& x) {
       x.pursuit_active = 0;
       x.engage_active = 1;
       x.engage_who = 2;
       x.engage_what = 3;
       x.engage_range = 3 * mile;
       x.fire_range = mile;
     }},
    {"engage", run_engage,
     [](state& x) {
       x.pursuit_active = 0;
       x.engage_active = 1;
       x.engage_who = x.engage_what = 0;
       x.engage_range = x.fire_range = 0.0f;
     }},
    {"disengage", run_disengage,
     [](state& x) {
       x.selected_station = x.pursuit_active = 0;
       x.engage_active = x.engage_who = x.engage_what = 0;
       x.engage_range = x.fire_range = 0.0f;
     }},
    {"until distance 2", run_until,
     [](state& x) {
       x.limits[0] = 2 * mile;
       counters_cleared(x);
     }},
    {"until time 10", run_until,
     [](state& x) {
       x.limits[1] = 600.0f;
       counters_cleared(x);
     }},
    {"until altitude 1000", run_until,
     [](state& x) {
       x.limits[2] = 1000.0f / feet;
       counters_cleared(x);
     }},
    {"until kills 2", run_until,
     [](state& x) {
       x.limits[3] = 2.0f;
       counters_cleared(x);
     }},
    {"until fuel 30", run_until,
     [](state& x) {
       x.limits[4] = 30.0f;
       counters_cleared(x);
     }},
    {"until engage 1", run_until,
     [](state& x) {
       x.limits[5] = 1.0f;
       counters_cleared(x);
     }},
    {"until 5", run_until, counters_cleared},  // no condition: no limit
    {"done", run_done,
     [](state& x) {
       x.pursuit_active = 0;
       for (float& l : x.limits) l = 0.0f;
       counters_cleared(x);
     }},
    {"verbal on", run_verbal, [](state& x) { x.verbal_on = 1; }},
    {"verbal off", run_verbal, [](state& x) { x.verbal_on = 0; }},
    {"verbal dim", run_verbal, [](state& x) { x.verbal_on = 0; }},
};

// Each statement from a busy state (an engagement, limits and counters in force), with progress
// texts announced and not: it writes its fields, leaves the others, and moves on by one.
TEST_F(script_folder, EachStateStatementWritesItsFieldsAndMovesOn) {
  const auto v = fixture_vehicle();
  for (const statement_case& c : statement_cases) {
    for (int verbal : {0, 1}) {
      SCOPED_TRACE(std::string(c.text) + (verbal ? ", announcing" : ""));
      script& s = v->script;
      compile(s, c.text);
      ASSERT_EQ(s.statement_count, 1);
      const state busy = {1,    2,    1, 1,      2, 100.0f, 50.0f, {10, 20, 30, 40, 50, 60},
                          5.0f, 7.0f, 3, verbal, 0};
      write(busy, s, *v);
      state expected = busy;
      c.writes(expected);
      expected.current = 1;
      c.run(s, *v);
      expect_state(read(s, *v), expected);
    }
  }
}

class FastForward : public script_folder {
 protected:
  void SetUp() override {
    script_folder::SetUp();
    make_default_scripts();
    v->script.load("patrol.txt");
    ASSERT_EQ(v->script.statement_count, 5);
  }
  std::unique_ptr<vehicle> v = fixture_vehicle();
};

// Statements 0 and 1 of the patrol (the engagement and the ten minutes) are in force at 3;
// the random legs of statement 2 are passed over, and the vehicle stays where it is.
TEST_F(FastForward, ThePatrolAtItsFourthStatement) {
  const platform::math::matrix before = v->mass_frame->world;
  script& s = v->script;
  s.fast_forward(*v, 3);
  EXPECT_EQ(s.current, 3);
  EXPECT_EQ(s.engage_active, 1);
  EXPECT_EQ(s.engage_who, 2);
  EXPECT_EQ(s.engage_what, 3);
  EXPECT_FLOAT_EQ(s.engage_range, 3 * mile);
  EXPECT_FLOAT_EQ(s.fire_range, mile);
  EXPECT_FLOAT_EQ(s.until_time, 600.0f);
  EXPECT_EQ(s.phase, 0);
  EXPECT_FLOAT_EQ(s.target_value, 0.0f) << "no movement started";
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) EXPECT_EQ(v->mass_frame->world.m[r][c], before.m[r][c]);
  s.fast_forward(*v, 1);
  EXPECT_EQ(s.current, 3) << "no way back";
}

// The start point is the geographic place of the vehicle's main frame.
TEST_F(FastForward, TheStartPointIsWhereTheVehicleStands) {
  script& s = v->script;
  s.fast_forward(*v, 1);
  double longitude = 0.0, latitude = 0.0;
  proxie.world_to_geo(1200.0f, -700.0f, longitude, latitude);
  EXPECT_FLOAT_EQ(s.start_longitude, static_cast<float>(longitude));
  EXPECT_FLOAT_EQ(s.start_latitude, static_cast<float>(latitude));
  const auto elsewhere = fixture_vehicle(-3000.0f, 0.0f, 4000.0f);
  elsewhere->script.load("patrol.txt");
  elsewhere->script.fast_forward(*elsewhere, 1);
  EXPECT_NE(elsewhere->script.start_longitude, s.start_longitude);
  EXPECT_NE(elsewhere->script.start_latitude, s.start_latitude);
}

// Past the table the script ends at its count, the done of statement 3 run and the restart
// after it passed over; a negative index changes nothing.
TEST_F(FastForward, IndicesBeyondTheTableAreCut) {
  script& s = v->script;
  s.fast_forward(*v, -3);
  EXPECT_EQ(s.current, 0);
  EXPECT_EQ(s.engage_active, 0);
  EXPECT_EQ(s.start_longitude, 0.0f);
  s.fast_forward(*v, 5000);
  EXPECT_EQ(s.current, s.statement_count);
  EXPECT_EQ(s.until_time, 0.0f) << "the done ran";
  EXPECT_EQ(s.engage_active, 1);
}

// A new vehicle's script is reset; a second script leaves nothing of the first.
TEST_F(script_folder, TheVehicleCarriesOneWholeScriptAtATime) {
  const auto v = fixture_vehicle();
  script& s = v->script;
  EXPECT_EQ(s.first_run, 1);
  EXPECT_EQ(s.phase, 0);
  EXPECT_EQ(s.statement_count, 0);
  EXPECT_EQ(s.opcode[0], opcode_none);
  EXPECT_STREQ(s.name, "");

  compile(s,
          "print one\nprint two\nengage all sea range 2 fire 1\nuntil kills 1\nverbal on\n"
          "fly waypoint c altitude 300\n",
          "first.txt");
  s.fast_forward(*v, 5);
  ASSERT_EQ(s.statement_count, 6);
  ASSERT_EQ(s.engage_active, 1);
  s.first_run = 0;
  s.phase = 4;
  s.kills = 2;
  compile(s, "takeoff", "second.txt");
  EXPECT_STREQ(s.name, "second.txt");
  EXPECT_EQ(s.statement_count, 1);
  EXPECT_EQ(s.message_count, 0);
  EXPECT_STREQ(s.message[0], "");
  EXPECT_STREQ(s.message[1], "");
  for (int i = 1; i < 6; ++i) {
    EXPECT_EQ(s.opcode[i], opcode_none);
    for (float p : s.param[i]) EXPECT_EQ(p, 0.0f);
  }
  EXPECT_EQ(s.current, 0);
  EXPECT_EQ(s.first_run, 1);
  EXPECT_EQ(s.phase, 0);
  EXPECT_EQ(s.engage_active, 0);
  EXPECT_EQ(s.engage_what, 0);
  EXPECT_EQ(s.until_kills, 0.0f);
  EXPECT_EQ(s.kills, 0);
  EXPECT_EQ(s.verbal_on, 0);
  EXPECT_EQ(s.start_longitude, 0.0f);
}

}  // namespace
