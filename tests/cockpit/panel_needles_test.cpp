// The needles' motion by kind: which input moves each needle, how its value becomes an angle,
// and how the needle's frame turns, tilts, swings, slides or lights; the radios' stations; and
// the digital read-outs' texts, also at values far outside any gauge.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "cockpit/panel.h"
#include "platform/math/math.h"
#include "platform/os/random.h"
#include "scene/scene_proxie.h"
#include "scene_graph/camera.h"
#include "scene_graph/frame.h"
#include "support/panel_fixture.h"

namespace {

namespace k = kind_code;
constexpr float pi = 3.14159265f;

// The live values behind a panel's slots, each slot bound to storage of its own type.
struct live_values {
  // Three full arrays, although a slot is bound to only one of them, so that the slot number
  // indexes whichever type applies.
  float f[instrument_slot_count] = {};
  std::uint8_t b[instrument_slot_count] = {};
  std::int32_t i[instrument_slot_count] = {};

  // The panel keeps pointers into this object, so it must stay where it is while instruments are
  // updated. Assigning a fresh value to it clears the numbers but keeps the addresses, and the
  // bindings stay good. Text slots, and those from vehicle_link_count on, are not bound here.
  void bind(panel& p) {
    for (int s = 0; s < vehicle_link_count; ++s) {
      switch (instrument_slot_type(s)) {
        case instrument_value::u8:
          p.inputs.slots[s] = &b[s];
          break;
        case instrument_value::i32:
          p.inputs.slots[s] = &i[s];
          break;
        case instrument_value::f32:
          p.inputs.slots[s] = &f[s];
          break;
        case instrument_value::text:
          break;
      }
    }
  }
  // Stores the value in all three forms, so a test need not know the slot's type: 0.25 is kept as
  // 0.25, as the byte 1 and as the integer 0. The byte is only a flag; a waypoint number of 2 is
  // the byte 1 but the integer 2.
  void set(int s, float v) {
    f[s] = v;
    b[s] = v != 0.0f ? 1 : 0;
    i[s] = static_cast<std::int32_t>(v);
  }
};

struct range {
  float value_min, value_max, angle_min, angle_max;
};
constexpr range unit_range{0.0f, 1.0f, 0.0f, 1.0f};  // angle = value, within 0..1
// Its slope is also 1 (20 / 20), so the angle is still the value, but negative values and angles
// of more than 1 pass without being clamped.
constexpr range wide_range{-10.0f, 10.0f, -10.0f, 10.0f};

constexpr float nx = 0.01f, ny = 0.02f, nz = 0.03f;  // every needle's place

// One needle's expected state after an update: its rotation, its place moved from the needle's
// own by (dx, dy, dz), and whether it is shown.
struct pose {
  // In the order set_rotation takes them. The builders below put one value in one place: turned is
  // the roll, tilted the pitch and swung the yaw.
  float yaw = 0.0f, pitch = 0.0f, roll = 0.0f;
  float dx = 0.0f, dy = 0.0f, dz = 0.0f;
  bool shown = true;
};
pose turned(float a) {
  return {0.0f, 0.0f, a};
}
pose tilted(float a) {
  return {0.0f, a, 0.0f};
}
pose swung(float a) {
  return {a, 0.0f, 0.0f};
}
pose up(float a) {
  return {0, 0, 0, 0.0f, a, 0.0f};
}
pose right(float a) {
  return {0, 0, 0, a, 0.0f, 0.0f};
}
pose out(float a) {
  return {0, 0, 0, 0.0f, 0.0f, a};
}
// A lamp does not move; only its frame's active flag changes, so the place and rotation stay those
// of an untouched needle.
pose lamp(bool on) {
  return {0, 0, 0, 0, 0, 0, on};
}
pose swung_and_tilted(float yaw, float pitch) {
  return {yaw, pitch, 0.0f};
}

struct slot_value {
  int slot;
  float value;
};

// One row of the motion table: the slots to set, the instrument to mount and the pose that one of
// its needles must take after a single update.
struct needle_case {
  const char* what;
  std::int32_t kind;
  int needle;  // the needle looked at
  std::vector<slot_value> inputs;
  pose expected;
  range spec = unit_range;
  bool marine = false;
  // The instrument's own setting, which the card kinds add to the heading: gyro at heading 0.2
  // with offset 0.5 turns to 0.7.
  float offset = 0.0f;
};

// A test sets slots in values_, mounts an instrument, calls update_needles and compares a needle's
// local transform with a pose. The slots are bound once in SetUp, so values changed later reach
// instruments that are already mounted.
class needles : public ::testing::Test {
 protected:
  void SetUp() override {
    create_frame(nullptr, &panel_.root, "panel");
    values_.bind(panel_);
  }
  // These globals are shared with other tests: the horn test moves the clock and the radio test
  // fills the navaid table. The tests that change the hour, the frame time or the camera put those
  // back themselves.
  void TearDown() override {
    proxie.clock_ms = 0;
    proxie.navaid_count = 0;
    proxie.tuned_adf = proxie.tuned_vor = proxie.tuned_ils = -1;
  }

  // An instrument of `kind` with `count` needles of one range, each on its own frame.
  panel_instrument& mount(std::int32_t kind, int count, const range& r, bool marine = false) {
    // Does by hand what loading would do, without files. The panel's list keeps the pointer, and
    // the returned reference is good until the instrument is deleted from there.
    auto* in = new panel_instrument;
    in->owner = &panel_;
    in->kind = kind;
    in->marine = marine ? 1 : 0;
    create_frame(panel_.root, &in->root, "instrument");
    for (int n = 0; n < count; ++n) {
      panel_needle& needle = in->needles[n];
      create_frame(in->root, &needle.root, "needle_frame");
      needle.x = nx;
      needle.y = ny;
      needle.z = nz;
      needle.value_min = r.value_min;
      needle.value_max = r.value_max;
      needle.angle_min = r.angle_min;
      needle.angle_max = r.angle_max;
      // The same rule as the loader's: equal values give a slope of 1 and avoid dividing by zero.
      // Both shared ranges come out at 1, and a clock of 0..12 over a full turn at pi / 6.
      needle.slope = r.value_max == r.value_min
                         ? 1.0f
                         : (r.angle_max - r.angle_min) / (r.value_max - r.value_min);
      needle.root->set_position(nx, ny, nz);
    }
    in->needle_count = count;
    panel_.instruments[panel_.instrument_count++] = in;
    // Brings the world matrices up to date with the places just set, before an update or a test
    // reads them.
    panel_.root->update_world();
    return *in;
  }

  // The local transform a frame at the needle's place would have in the pose.
  static void expect_pose(const frame& f, const pose& p) {
    // The reference has no parent and is built with the same frame calls, so the comparison is
    // between local matrices. Angles a full turn apart therefore count as the same pose.
    frame* reference = nullptr;
    create_frame(nullptr, &reference, "reference");
    reference->set_position(nx + p.dx, ny + p.dy, nz + p.dz);
    reference->set_rotation(p.yaw, p.pitch, p.roll);
    // Rows 0 to 2 hold the rotation and row 3 the place, so one loop checks both.
    for (int r = 0; r < 4; ++r)
      for (int c = 0; c < 3; ++c)
        EXPECT_NEAR(f.local.m[r][c], reference->local.m[r][c], 1e-4f)
            << "row " << r << " col " << c;
    // Checked for moving needles too: a needle that is in the right pose but hidden must fail.
    EXPECT_EQ(f.active != 0, p.shown);
    release_frame(&reference);
  }

  panel panel_;
  live_values values_;
};

// Whether a value is clamped depends on the kind: in the same 0..1 range, an rpm of 7 stops at 1
// while an altitude of 3 turns the needle to 3. Some kinds also change the sign or the origin, as
// with azipod1, where -0.5 gives 0.5, and the boom of sailb, where 0.5 gives pi - 0.5.
TEST_F(needles, EachKindMovesItsNeedlesFromItsSlots) {
  // Route needles subtract this from the heading: hcomp at heading 2 shows 2 - 0.25 = 1.75, but
  // only while the next waypoint is not 0. Without a route its needle rests at 0, while the marine
  // ball's rests at pi.
  const float ws = 0.25f;  // a waypoint bearing
  // Where the range is a single value, as in 3..3, the needle must stand at the low angle, 0.25,
  // whatever the input. The radio rows have no station, so their flags stand at 2.26 and their
  // deviation needles at 0.
  const needle_case cases[] = {
      {"rpm", k::rpm, 0, {{link_engine_rpm, 0.25f}}, turned(0.25f)},
      {"rpm clamped", k::rpm, 0, {{link_engine_rpm, 7.0f}}, turned(1.0f)},
      {"rpm lamp, throttle low", k::rpm, 1, {{link_throttle_1, 0.2f}}, lamp(true)},
      {"rpm lamp, throttle up", k::rpm, 1, {{link_throttle_1, 0.7f}}, lamp(false)},
      {"rpm1", k::rpm1, 0, {{link_right_engine_rpm, 0.5f}}, turned(0.5f)},
      {"rpm1 lamp", k::rpm1, 1, {{link_throttle_2, 0.7f}}, lamp(false)},
      {"rpm2", k::rpm2, 0, {{link_left_engine_rpm, 0.5f}}, turned(0.5f)},
      {"rpm_dual odd", k::rpm_dual, 1, {{link_left_engine_rpm, 0.4f}}, turned(0.4f)},
      {"rpm_dual even", k::rpm_dual, 2, {{link_right_engine_rpm, 0.3f}}, turned(0.3f)},
      {"speed", k::speed, 1, {{link_airspeed, 0.6f}}, turned(0.6f)},
      {"speed clamped", k::speed, 0, {{link_airspeed, -3.0f}}, turned(0.0f)},
      {"fuel", k::fuel, 0, {{link_fuel_fraction, 0.3f}}, turned(0.3f)},
      {"alt unclamped", k::alt, 0, {{link_altitude, 3.0f}}, turned(3.0f)},
      {"vsi", k::vsi, 0, {{link_vertical_speed, 2.0f}}, turned(1.0f)},
      {"hcomp", k::hcomp, 0, {{link_heading, 2.0f}}, turned(2.0f)},
      {"hcomp without a route", k::hcomp, 1, {{link_heading, 2.0f}}, turned(0.0f)},
      {"hcomp on a route",
       k::hcomp,
       1,
       {{link_heading, 2.0f}, {link_next_waypoint, 1}, {link_waypoint_bearing, ws}},
       turned(2.0f - ws)},
      {"comp", k::comp, 0, {{link_heading, 2.0f}}, swung(2.0f)},
      {"horiz roll", k::horiz, 0, {{link_roll, 0.3f}}, turned(0.3f)},
      {"turn", k::turn, 0, {{link_turn_rate, 0.3f}}, turned(0.3f)},
      {"turn ball", k::turn, 1, {{link_sideslip, 0.4f}}, right(0.4f)},
      {"accel", k::accel, 0, {{link_g_load, 0.9f}}, turned(0.9f)},
      {"rotor", k::rotor, 0, {{link_rotor_speed, 0.2f}}, turned(0.2f)},
      {"torq", k::torq, 0, {{link_rotor_torque, 0.2f}}, turned(0.2f)},
      {"gyro", k::gyro, 0, {{link_heading, 0.2f}}, turned(0.7f), wide_range, false, 0.5f},
      {"adf card", k::adf, 0, {}, turned(0.5f), wide_range, false, 0.5f},
      {"adf needle, nothing received", k::adf, 1, {{link_heading, 1.0f}}, turned(0.0f), wide_range},
      {"rmi card", k::rmi, 0, {{link_heading, 0.2f}}, turned(0.7f), wide_range, false, 0.5f},
      {"vor, nothing tuned: centred", k::vor, 1, {}, turned(0.0f), wide_range, false, 0.5f},
      {"vor flag, nothing tuned", k::vor, 2, {}, tilted(2.26f), wide_range},
      {"ils flag, nothing tuned", k::ils, 3, {}, tilted(2.26f), wide_range},
      {"ils glide slope, nothing tuned", k::ils, 2, {}, turned(0.0f), wide_range},
      {"hsi card", k::hsi, 0, {{link_heading, 0.2f}}, turned(0.2f), wide_range},
      {"hsi course", k::hsi, 1, {}, turned(-0.5f), wide_range, false, 0.5f},
      {"hsi flag", k::hsi, 4, {}, tilted(2.26f), wide_range},
      {"hsi to/from", k::hsi, 5, {}, tilted(2.26f), wide_range},
      {"hsi route",
       k::hsi,
       6,
       {{link_heading, 1.0f}, {link_waypoint_bearing, ws}},
       turned(1.0f - ws),
       wide_range},
      {"nsd has no route needle", k::nsd, 6, {{link_heading, 1.0f}}, turned(0.0f), wide_range},
      {"adi sideslip", k::adi, 1, {{link_sideslip, 0.3f}}, right(0.3f)},
      {"adi flag", k::adi, 4, {}, tilted(2.26f), wide_range},
      {"flaps", k::flaps, 0, {{link_flap_position, 0.5f}}, tilted(0.5f)},
      {"flaps slider", k::flaps, 1, {{link_flap_position, 0.5f}}, up(0.5f)},
      {"trim", k::trim, 0, {{link_trim, 0.4f}}, tilted(0.4f)},
      {"brakes", k::brakes, 0, {{link_spoiler_position, 0.7f}}, tilted(0.7f)},
      {"gear", k::gear, 0, {{link_gear_position, 0.3f}}, tilted(0.3f)},
      {"gear lamp up", k::gear, 1, {{link_gear_position, 0.3f}}, lamp(true)},
      {"gear lamp down", k::gear, 1, {{link_gear_position, 1.0f}}, lamp(false)},
      {"yoke turned and pushed",
       k::yoke,
       0,
       {{link_roll_input, 0.5f}, {link_pitch_input, 0.5f}},
       {0.0f, 0.0f, 0.5f, 0.0f, 0.0f, -0.05f}},
      {"yoke pitched", k::yoke, 1, {{link_pitch_input, 0.5f}}, tilted(-0.1f)},
      {"car gear, brakes held", k::car_gear, 0, {{link_brakes_held, 1}}, tilted(1.0f), wide_range},
      {"car gear, reverse", k::car_gear, 0, {{link_reverse, 1}}, tilted(0.0f), wide_range},
      {"car gear, forward", k::car_gear, 0, {}, tilted(-1.0f), wide_range},
      {"car_brakes", k::car_brakes, 0, {{link_brake, 0.6f}}, tilted(0.6f)},
      {"pthrot", k::pthrot, 0, {{link_throttle_1, 0.6f}}, out(0.6f)},
      {"throt", k::throt, 0, {{link_throttle_1, 0.6f}}, tilted(0.6f)},
      {"throt reverser", k::throt, 1, {{link_throttle_1, 0.6f}, {link_reverse, 1}}, tilted(1.0f)},
      {"throt1 marine", k::throt1, 1, {{link_throttle_2, 0.6f}}, tilted(0.6f), unit_range, true},
      {"throt2", k::throt2, 0, {{link_throttle_3, 0.6f}}, tilted(0.6f)},
      {"azipod1", k::azipod1, 0, {{link_azimuth_1, -0.5f}}, turned(0.5f)},
      {"azipod2 lever", k::azipod2, 1, {{link_throttle_3, 0.5f}}, tilted(0.5f)},
      {"ppitch", k::ppitch, 0, {{link_prop_pitch, 0.5f}}, out(0.5f)},
      {"pmixt", k::pmixt, 0, {{link_mixture, 0.5f}}, out(0.5f)},
      {"pitch", k::pitch, 0, {{link_prop_pitch, 0.5f}}, tilted(0.5f)},
      {"mixt", k::mixt, 0, {{link_mixture, 0.5f}}, tilted(0.5f)},
      {"depth", k::depth, 0, {{link_height_above_surface, 4.0f}}, turned(4.0f)},
      {"flow", k::flow, 0, {{link_flow, 4.0f}}, turned(4.0f)},
      {"ballast", k::ballast, 0, {{link_heat, 4.0f}}, turned(4.0f)},
      {"volume", k::volume, 0, {{link_envelope_volume, 4.0f}}, turned(4.0f)},
      {"temp", k::temp, 0, {{link_envelope_temperature, 4.0f}}, turned(4.0f)},
      {"dive", k::dive, 0, {{link_flow, 3.0f}}, tilted(3.0f)},
      {"dive lamp down", k::dive, 1, {{link_flow, -0.2f}}, lamp(true)},
      {"dive lamp up", k::dive, 2, {{link_flow, -0.2f}}, lamp(false)},
      {"thrust1", k::thrust1, 0, {{link_thruster_1, 0.5f}}, swung(0.5f)},
      {"thrust2", k::thrust2, 0, {{link_thruster_2, 0.5f}}, swung(0.5f)},
      {"marine ball without a route", k::marine_ball, 1, {}, swung(pi), wide_range},
      {"marine ball on a route",
       k::marine_ball,
       1,
       {{link_next_waypoint, 2}, {link_waypoint_bearing, ws}, {link_heading, 0.5f}},
       swung(ws + pi - 0.5f + pi),
       wide_range},
      {"hand's north",
       k::hand,
       1,
       {{link_heading, 0.5f}, {link_apparent_wind_angle, 0.2f}},
       swung(0.3f),
       wide_range},
      {"hand's north, one value",
       k::hand,
       1,
       {{link_heading, 0.5f}},
       swung(0.25f),
       {3.0f, 3.0f, 0.25f, 2.0f}},
      {"joystl",
       k::joystl,
       0,
       {{link_yaw_input, 0.5f}, {link_throttle_1, 1.0f}},
       {0.5f, -1.0f, 0.0f},
       wide_range},
      {"joystr",
       k::joystr,
       0,
       {{link_roll_input, 0.5f}, {link_pitch_input, 0.3f}},
       {0.5f, 0.3f, 0.0f},
       wide_range},
      {"sailb boom", k::sailb, 0, {{link_main_sail, 0.5f}}, turned(pi - 0.5f), wide_range},
      {"sails wind", k::sails, 1, {{link_apparent_wind_angle, 0.5f}}, turned(0.5f), wide_range},
      {"sailb drive", k::sailb, 2, {{link_main_sail_drive, 3.0f}}, up(1.0f)},
      {"sails reef", k::sails, 3, {{link_jib_reef, 0.5f}}, up(0.5f)},
      {"wind speed clamped", k::wind, 0, {{link_true_airspeed, 30.0f}}, turned(1.0f)},
      {"wind speed, one value",
       k::wind,
       0,
       {{link_true_airspeed, 30.0f}},
       turned(0.25f),
       {3.0f, 3.0f, 0.25f, 2.0f}},
      {"wind angle", k::wind, 1, {{link_apparent_wind_angle, 0.5f}}, turned(0.5f), wide_range},
      {"winchb", k::winchb, 0, {{link_main_sail, 0.5f}}, swung(0.5f)},
      {"winchs", k::winchs, 0, {{link_jib_sail, 0.5f}}, swung(0.5f)},
      {"engine on", k::engine, 0, {{link_engine_on, 1}}, tilted(1.0f)},
      {"engine lamp", k::engine, 1, {{link_engine_on, 0}}, lamp(false)},
      {"autop", k::autop, 1, {{link_autopilot_on, 1}}, lamp(true)},
      {"autos", k::autos, 0, {{link_auto_sail_on, 1}}, tilted(1.0f)},
      {"lights", k::lights, 0, {{link_cockpit_light, 1}}, tilted(1.0f)},
      {"park", k::park, 0, {{link_brakes_held, 1}}, tilted(1.0f)},
      {"reverse", k::reverse, 0, {{link_reverse, 1}}, tilted(1.0f)},
      {"anchor", k::anchor, 0, {{link_hook_down, 1}}, tilted(1.0f)},
      {"dock", k::dock, 0, {{link_docked, 1}}, tilted(1.0f)},
      {"cab_lights", k::cab_lights, 0, {{link_cabin_lights, 1}}, tilted(1.0f)},
      {"nav_lights", k::nav_lights, 0, {{link_nav_lights, 1}}, tilted(1.0f)},
      {"anc_lights", k::anc_lights, 0, {{link_anchor_lights, 1}}, tilted(1.0f)},
      {"quad_mode1 bit 0", k::quad_mode1, 0, {{link_flight_mode, 3}}, tilted(1.0f)},
      {"quad_mode2 bit 1", k::quad_mode2, 0, {{link_flight_mode, 1}}, tilted(0.0f)},
      {"stall", k::stall, 0, {{link_stall, 1}}, lamp(true)},
      {"stall off", k::stall, 1, {}, lamp(false)},
      {"a kind that moves nothing", k::dghoriz, 0, {{link_heading, 1.0f}}, {}},
  };
  for (const needle_case& c : cases) {
    SCOPED_TRACE(c.what);
    // Clears the slots of the case before, since a row names only the inputs it needs and relies
    // on the rest being 0. The bindings survive, because the arrays keep their addresses.
    values_ = {};
    for (const slot_value& v : c.inputs) values_.set(v.slot, v.value);
    // Mounts just enough needles for the one looked at to be the last, with the index as the count
    // less one.
    panel_instrument& in = mount(c.kind, c.needle + 1, c.spec, c.marine);
    in.offset = c.offset;
    in.update_needles();
    expect_pose(*in.needles[c.needle].root, c.expected);
    // The instrument leaves with its frames; the next case mounts a fresh one.
    delete panel_.instruments[--panel_.instrument_count];
    // Leaves no pointer to the deleted instrument in the list; the next mount fills this same
    // place again.
    panel_.instruments[panel_.instrument_count] = nullptr;
  }
}

// The same input tilts an engine needle in the table above, so the difference comes from the flag
// alone.
TEST_F(needles, TheSwitchFlagTurnsASwitchInsteadOfTilting) {
  values_.set(link_engine_on, 1);
  panel_instrument& in = mount(k::engine, 1, unit_range);
  in.is_switch = 1;
  in.update_needles();
  expect_pose(*in.needles[0].root, turned(1.0f));
}

TEST_F(needles, TheClockHandsFollowTheTimeOfDayBySlope) {
  // Kept to be put back at the end, since the hour is global.
  const float hour = proxie.hour;
  proxie.hour = 13.5f;
  // Half past one in the afternoon lies beyond the range's 12, and the hour hand must run on: 13.5
  // x pi / 6 is one full turn and an eighth. Clamping would stop it at twelve o'clock for the
  // whole afternoon.
  panel_instrument& in = mount(k::clock, 2, {0.0f, 12.0f, 0.0f, 2.0f * pi});
  in.needles[1].slope = 2.0f * pi;  // the minute hand: a turn an hour, unclamped
  in.update_needles();
  expect_pose(*in.needles[0].root, turned(13.5f * pi / 6.0f));
  // 13.5 turns leave the hand half a turn round, pointing at the thirty minutes.
  expect_pose(*in.needles[1].root, turned(13.5f * 2.0f * pi));
  proxie.hour = hour;
}

// These needles carry their angle from one update to the next, so a single call does not reach the
// input. The rudder goes from 0 to 0.1 and then to 0.1 + 0.9 / 10 = 0.19.
TEST_F(needles, TheRudderAndManifoldNeedlesFollowTheirInputsOverUpdates) {
  values_.set(link_roll_input, 1.0f);
  panel_instrument& rudder = mount(k::rudder, 1, unit_range);
  rudder.update_needles();
  rudder.update_needles();
  EXPECT_NEAR(rudder.needles[0].angle, 0.19f, 1e-6f);  // a tenth of what remains each time

  const float frame_time = proxie.frame_time;
  // The manifold needle covers a share of the remaining way equal to the frame time: 0.25 of the
  // way from 0 to 1 gives 0.25. With the engine off the target is 0 although the throttle is still
  // open, so the next step gives 0.25 - 0.25 x 0.25 = 0.1875.
  proxie.frame_time = 0.25f;
  values_.set(link_throttle_1, 1.0f);
  values_.set(link_engine_on, 1);
  panel_instrument& manifold = mount(k::manpr, 1, unit_range);
  manifold.update_needles();
  EXPECT_NEAR(manifold.needles[0].angle, 0.25f, 1e-6f);
  values_.set(link_engine_on, 0);
  manifold.update_needles();
  EXPECT_NEAR(manifold.needles[0].angle, 0.1875f, 1e-6f);  // toward 0 when the engine stops
  proxie.frame_time = frame_time;
}

// Hiding must not cost the lamp its place. The panel and instrument frames are never moved here,
// so the world position has to equal the needle's own nx and ny once the gear position changes and
// the lamp is shown again.
TEST_F(needles, AHiddenLampShowsAgainInItsPlace) {
  values_.set(link_gear_position, 1.0f);
  panel_instrument& gear = mount(k::gear, 2, unit_range);
  gear.update_needles();
  EXPECT_EQ(gear.needles[1].root->active, 0);
  values_.set(link_gear_position, 0.0f);
  gear.update_needles();
  EXPECT_EQ(gear.needles[1].root->active, 1);
  EXPECT_NEAR(gear.needles[1].root->world.m[3][0], nx, 1e-6f);
  EXPECT_NEAR(gear.needles[1].root->world.m[3][1], ny, 1e-6f);
}

// The slot holds the clock time, in milliseconds, at which the horn ends. At 10000 with an end of
// 12500, 2.5 seconds are left and become the tilt. At 20000 the difference is negative and must
// count as 0, or the wide range would let the horn tilt the other way.
TEST_F(needles, TheHornTiltsForTheSecondsLeft) {
  proxie.clock_ms = 10'000;
  panel_instrument& horn = mount(k::horn, 1, wide_range);
  values_.set(link_horn_until, 12'500);
  horn.update_needles();
  expect_pose(*horn.needles[0].root, tilted(2.5f));
  proxie.clock_ms = 20'000;  // past it: nothing left
  horn.update_needles();
  expect_pose(*horn.needles[0].root, tilted(0.0f));
}

TEST_F(needles, TheStringShakesByTwoSeededDrawsANeedle) {
  values_.set(link_sideslip, 0.1f);
  values_.set(link_angle_of_attack, 0.2f);
  // This kind uses the range's fields as resting offsets: the low value 0.01 is added to the yaw
  // and the low angle 0.02 to the pitch. The two highs of 5 play no part in the expected poses.
  panel_instrument& string = mount(k::string, 2, {0.01f, 5.0f, 0.02f, 5.0f});
  platform::os::seed_random(7);
  std::vector<float> draws;
  // Two draws for each of the two needles, mapped from 0..random_max to between 0.03 and -0.03.
  // They are taken in advance from the same seed that the update will use.
  for (int i = 0; i < 4; ++i)
    draws.push_back(0.03f * (1.0f - 2.0f * static_cast<float>(platform::os::random_int()) /
                                        static_cast<float>(platform::os::random_max)));
  // Seeding again makes the update see the same four numbers. The match depends on their order:
  // needle 0 takes the first for yaw and the second for pitch, and needle 1 the two after that.
  // One more draw anywhere in the update would shift them.
  platform::os::seed_random(7);
  string.update_needles();
  for (int n = 0; n < 2; ++n) {
    SCOPED_TRACE(n);
    expect_pose(*string.needles[n].root,
                swung_and_tilted(0.1f + 0.01f + draws[2 * n], 0.2f + 0.02f + draws[2 * n + 1]));
  }
}

// The roll turns the card first, and the pitch is then applied about the parent's axis with its
// sign reversed. The order matters: a pitch about the card's own, already rolled axis would tip
// the horizon sideways in a bank.
TEST_F(needles, TheBallAndAttitudeCardsRollThenPitchInTheParent) {
  values_.set(link_roll, 0.4f);
  values_.set(link_pitch, 0.3f);
  for (const std::int32_t kind : {k::ball, k::adi}) {
    SCOPED_TRACE(kind);
    panel_instrument& in = mount(kind, 1, wide_range);
    in.update_needles();
    frame* reference = nullptr;
    create_frame(nullptr, &reference, "reference");
    reference->set_position(nx, ny, nz);
    reference->set_rotation(0.0f, 0.0f, 0.4f);
    reference->rotate_in_parent(0.0f, -0.3f, 0.0f);
    for (int r = 0; r < 4; ++r)
      for (int c = 0; c < 3; ++c)
        EXPECT_NEAR(in.needles[0].root->local.m[r][c], reference->local.m[r][c], 1e-5f);
    release_frame(&reference);
  }
}

TEST_F(needles, TheHandHoldsItsCardAgainstTheViewAndSpinsItsPropellerAtALimit) {
  const float frame_time = proxie.frame_time;
  proxie.frame_time = 0.5f;
  camera eye;
  eye.set_direction(0.0f, 0.0f, 1.0f, 0.0f, 1.0f, 0.0f);
  // The camera record points at these two locals, so it is cleared at the end of the test, before
  // they go out of scope.
  float view_yaw = 0.6f;
  float view_pitch = 0.2f;
  proxie.current_camera.view_yaw = &view_yaw;
  proxie.current_camera.view_pitch = &view_pitch;
  values_.set(link_true_airspeed, 10.0f);
  panel_instrument& hand = mount(k::hand, 3, wide_range);
  hand.update_needles();
  // The card undoes the view's yaw, hence -0.6, and takes the pitch with its sign unchanged. The
  // product is written out because swapping the two factors gives another rotation. Only the
  // rotation part is compared below.
  const platform::math::matrix expected = platform::math::matrix_multiply(
      platform::math::matrix_rotation_y(-0.6f), platform::math::matrix_rotation_x(0.2f));
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c)
      EXPECT_NEAR(hand.needles[0].root->local.m[r][c], expected.m[r][c], 1e-5f);
  // Twice the airspeed of 10 would be 20, so it is the frame-time limit that decides here; in a
  // shorter frame the airspeed would count sooner.
  EXPECT_FLOAT_EQ(hand.needles[2].root->spin_rate, 2.0f);  // min(2 x 10, 1 / 0.5)
  proxie.current_camera = {};
  proxie.frame_time = frame_time;
}

// One station serves the whole test and is changed in place through the reference, while the
// receiver stays at the origin. The station lies 100 out on both horizontal axes, so its bearing
// is pi / 4 and its distance about 141.4; its height of 50 enters the elevation but not the
// distance.
TEST_F(needles, ARadioFollowsTheStationItIsTunedTo) {
  navaid& station = test_support::place_station(navaid::vor, 100.0f, 100.0f, 1000.0f, 50.0f);
  const float bearing = pi / 4.0f;
  const float distance = std::sqrt(2.0f) * 100.0f;

  panel_instrument& vor = mount(k::vor, 3, wide_range);
  // The course is set 0.2 past the bearing, so the deviation needle shows bearing less course,
  // -0.2.
  vor.offset = bearing + 0.2f;
  // An index into the navaid table, where the station placed above is the first.
  vor.tuned_navaid = 0;
  vor.update_needles();
  ASSERT_EQ(vor.receiving, 1);
  EXPECT_NEAR(vor.dme_distance, distance, 0.5f);  // horizontal
  EXPECT_NEAR(vor.bearing, bearing, 1e-3f);
  EXPECT_NEAR(vor.elevation, std::atan2(50.0f, distance), 1e-3f);
  expect_pose(*vor.needles[1].root, turned(-0.2f));
  expect_pose(*vor.needles[2].root, tilted(4.21f));  // TO
  // The course now points almost directly away from the station. The raw difference, 0.2 - pi, is
  // more than a quarter turn, so it is folded back to -0.2 and the flag changes from 4.21 to 0
  // instead of the needle swinging to its far side.
  vor.offset = bearing + pi - 0.2f;
  vor.update_needles();
  expect_pose(*vor.needles[1].root, turned(-0.2f));  // folded
  expect_pose(*vor.needles[2].root, tilted(0.0f));   // FROM
  EXPECT_EQ(proxie.tuned_vor, -1);                   // this panel's radios are not the ones shown

  // Out of range, or tuned to no station of the table: nothing received.
  for (const auto& [range, tuned] : {std::pair{100.0f, 0}, {1000.0f, -3}, {1000.0f, 1}}) {
    // A range of 100 falls short of the 141.4 to the station. The other two cases have range
    // enough, but -3 and 1 are not places of a station in the table and must not be used to index
    // it.
    station.range = range;
    vor.tuned_navaid = tuned;
    vor.update_needles();
    EXPECT_EQ(vor.receiving, 0);
    expect_pose(*vor.needles[2].root, tilted(2.26f));
  }

  // A localiser is heard only from within a quarter turn of its course; the ILS gauge then
  // shows the course deviation, the glide slope and both flags.
  station.kind = navaid::ils;
  station.range = 1000.0f;
  // The navaid's heading is in degrees. The bearing is 45 degrees, so a course of 55 gives a
  // deviation of -10 degrees, which the needle shows in radians.
  station.heading = 55.0f;
  panel_instrument& ils = mount(k::ils, 5, wide_range);
  ils.tuned_navaid = 0;
  ils.update_needles();
  ASSERT_EQ(ils.receiving, 1);
  expect_pose(*ils.needles[1].root, turned(-10.0f * pi / 180.0f));
  // The elevation is about 0.34, and the needle stands 0.07 above it.
  expect_pose(*ils.needles[2].root, turned(std::atan2(50.0f, distance) + 0.07f));
  expect_pose(*ils.needles[3].root, tilted(4.21f));
  // The course of 225 is half a turn from the bearing of 45, so the localiser falls silent
  // although it is still in range, and the flag goes to the nothing-received position.
  station.heading = 225.0f;
  ils.update_needles();
  EXPECT_EQ(ils.receiving, 0);
  expect_pose(*ils.needles[4].root, tilted(2.26f));
}

// Angles are cut to whole degrees before being brought into 0..359: -0.5 radians is -28.6, cut to
// -28, which gives 332 and not 331. The wind's direction is its angle less the heading, again
// -0.5, hence the same 332. Whole numbers are held to the 32-bit range, so an altitude of 1e9,
// more than 3 billion in feet, prints 2147483647 instead of overflowing in the conversion.
TEST_F(needles, DigitalReadOutsPrintTheirValues) {
  const struct {
    std::int32_t kind;
    std::vector<slot_value> inputs;
    const char* text;
  } cases[] = {
      {k::dgcomp, {{link_heading, -0.5f}}, "332 ~"},
      {k::dgcomp, {{link_heading, 0.1f}}, "005 ~"},
      {k::dgspeed, {{link_airspeed, 20.0f}}, "38.9"},
      {k::dgrpm1, {{link_right_engine_rpm, 2400.7f}}, "2400"},
      {k::dgrpm2, {{link_left_engine_rpm, 1e9f}}, "1000000000"},
      {k::dgrpm, {{link_engine_rpm, -1e30f}}, "-2147483648"},
      {k::dgfuel, {{link_fuel_fraction, 0.456f}}, "45"},
      {k::dgdepth, {{link_height_above_surface, 12.9f}}, "12"},
      {k::dgsink, {{link_vertical_speed, -1.3f}}, "-1.3"},
      {k::dghoriz, {{link_roll, -0.5f}}, "28 ~"},
      {k::dgwind,
       {{link_true_airspeed, 10.0f}, {link_apparent_wind_angle, 0.5f}, {link_heading, 1.0f}},
       "19 kt\n332~"},
      {k::dgballast, {{link_heat, 0.5f}}, "50.0%"},
      {k::dgflow, {{link_flow, 1e9f}}, "1000000000.0"},
      {k::dgalt, {{link_altitude, 1000.0f}}, "3280"},
      {k::dgalt, {{link_altitude, 1e9f}}, "2147483647"},
      {k::dgazipod1, {{link_azimuth_1, 1.0f}}, "057 ~"},
      {k::dgazipod2, {{link_azimuth_2, -1.0f}}, "303 ~"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    values_ = {};
    for (const slot_value& v : c.inputs) values_.set(v.slot, v.value);
    // No needles are mounted, since the text comes from the kind and the slots alone.
    panel_instrument& in = mount(c.kind, 0, unit_range);
    char text[64];
    ASSERT_TRUE(digital_text(in, text, sizeof text));
    EXPECT_STREQ(text, c.text);
    char tiny[4];  // a short buffer is cut, never overrun
    ASSERT_TRUE(digital_text(in, tiny, sizeof tiny));
    // Three characters and the closing zero fill the short buffer. substr also covers texts that
    // are shorter than that, such as "12", which must arrive whole.
    EXPECT_EQ(std::string(tiny), std::string(c.text).substr(0, 3));
  }
  const float hour = proxie.hour;
  // Both times are exact in binary, so the seconds come out as 00 with no rounding: 0.5 of an hour
  // is 30 minutes and 0.25 is 15.
  for (const auto& [time, text] : {std::pair{13.5f, "13:30:00"}, {9.25f, "09:15:00"}}) {
    proxie.hour = time;
    panel_instrument& clock = mount(k::dgclock, 0, unit_range);
    char out[16];
    ASSERT_TRUE(digital_text(clock, out, sizeof out));
    EXPECT_STREQ(out, text);
  }
  proxie.hour = hour;
  // Kinds without a text read-out must return false, so that a caller can tell them from an empty
  // text. The dg prefix alone does not decide this, as dgstrip and dgmap show.
  for (const std::int32_t kind : {k::dgstrip, k::speed, k::dgmap}) {
    char out[16];
    EXPECT_FALSE(digital_text(mount(kind, 0, unit_range), out, sizeof out));
  }
}

}  // namespace
