// The current vehicle's keys and its share of the controller actions: the inputs and switches
// each changes, with the status texts byte for byte, and the modifiers as the window system
// tracks them from its messages.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>

#include "flight_fixture.h"
#include "platform/os/keys.h"
#include "platform/os/messages.h"
#include "scene_graph/camera.h"
#include "vehicles/body_point.h"

namespace {

using namespace flight_test;
namespace os = platform::os;

// Adds a real window system to the flight fixture, because handle_key is given just the message
// and the key and has to take Ctrl and Shift from the state that system tracks. press() sends the
// modifiers through the message queue and then hands the key itself straight to the vehicle.
class keys : public flight {
 protected:
  // The driver has to be chosen before init_windows so that no display is needed, and the window
  // must exist before hold() can post to it. The flight set-up comes last, once the messages from
  // creating the window are out of the queue.
  void SetUp() override {
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    ASSERT_TRUE(os::init_windows());
    os::window_desc d;
    d.title = "vehicle keys";
    // Ignores what it is given, as the window serves only as a target for posted key messages.
    d.proc = [](os::window*, std::uint32_t, os::wparam, os::lparam) -> os::lresult { return 0; };
    window = os::create_window(d);
    ASSERT_NE(window, nullptr);
    drain();
    flight::SetUp();
  }
  // Ctrl and Shift are let go while the window still exists, since posting needs it. A modifier
  // left down could otherwise carry over into the next test.
  void TearDown() override {
    hold(os::vk_control, false);
    hold(os::vk_shift, false);
    os::shutdown_windows();
    flight::TearDown();
  }
  // The loop has no body because the messages are not needed themselves: taking them out of the
  // queue is enough for the key state to be tracked.
  void drain() {
    os::message taken;
    while (os::peek_message(taken)) {
    }
  }
  // The message is drained at once, so the modifier state is up to date when hold() returns.
  void hold(int key, bool down) {
    os::post_message(window, down ? os::wm_keydown : os::wm_keyup, os::wparam(key), 0);
    drain();
  }
  // A key pressed with the modifiers held as given.
  void press(int key, bool control = false, bool shift = false) {
    // Both modifiers are posted for each press, as up when they are not wanted, so one held for an
    // earlier press does not leak into this one.
    hold(os::vk_control, control);
    hold(os::vk_shift, shift);
    // Emptied first, so any text found afterwards comes from this key and an expected empty text
    // means it showed none.
    proxie.status_line[0] = '\0';
    v->handle_key(os::wm_keydown, os::wparam(key), 0);
  }

  // Set in SetUp and given up by shutdown_windows in TearDown.
  os::window* window = nullptr;
};

// A tow point at the nose, where the anchor's line is tied.
void with_tow_point(vehicle& v) {
  // The point hangs on the root, so the vehicle's parts must already be built. The table loops see
  // to that by running the fixture's set-up before a row's own.
  v.tow_cable_point = body_point::add_point(v.root_point, 0.0f, 0.0f, 2.0f, element::cable, "tow_cable");
  // Works out the world transform of the new point from its offset of 2 along z.
  body_point::update_transforms(v.root_point);
}

// A key with its modifiers, a set-up of the vehicle, the text it shows and what it changed.
struct key_case {
  const char* what;
  // Letters and digits are given as their upper-case character, other keys by their virtual key
  // code.
  int key;
  bool control, shift;
  // Runs after the fixture's set-up and just before the press, so it may change the type or add
  // parts to them.
  std::function<void(vehicle&)> before;
  // The whole status line, compared exactly.
  const char* text;
  // May be nullptr where the text says enough.
  std::function<bool(const vehicle&)> after;
};

// What a key does can depend on the vehicle, so one key may need several rows. 'D' moves the
// ballast of a submarine, shows nothing on a boat and deploys the parachute of an airplane; 'S'
// steps the spoilers of an airplane but the flight mode of a quad rotor. Switches that start on,
// such as the autopilot and the automatic sails, show OFF after a single press.
TEST_F(keys, each_key_changes_its_inputs_and_shows_its_text) {
  // For rows without a set-up: the loop calls before() without asking whether it is empty, so
  // nullptr would not do.
  const auto none = [](vehicle&) {};
  // Throttle moves by 5% and stops at its ends, so 0.4 shows 45 and 0.02 shows 0; the pitch and
  // mixture levers move by 2%, from 25 to 27 and from 100 to 98. Flaps and spoilers show 10 for
  // each step, so flaps at 3 go to 40 or back to 20. Trim is kept in radians and shown in degrees:
  // 0.002 appears as 0.1, and the automatic trim of 0.05 as 2.9. With weight_shift set, the same
  // stick position gives that trim with the opposite sign.
  const key_case cases[] = {
      {"throttle up", '6', false, false, [](vehicle& v) { v.throttle[0] = 0.4f; },
       "Throttle 45%", [](const vehicle& v) { return v.throttle[2] == v.throttle[0]; }},
      {"throttle floor", '5', false, false, [](vehicle& v) { v.throttle[0] = 0.02f; },
       "Throttle 0%", [](const vehicle& v) { return v.throttle[0] == 0.0f; }},
      {"azipod throttle 2", os::vk_up, false, true,
       [](vehicle& v) { v.has_azipods = 1; v.throttle[2] = 0.97f; }, "Trottle2 100%",
       [](const vehicle& v) { return v.throttle[2] == 1.0f && v.grabbed_control == 35; }},
      {"common throttle", os::vk_up, false, true, [](vehicle& v) { v.throttle[0] = 0.5f; },
       "Trottle 55%", [](const vehicle& v) { return v.grabbed_control == 2 && v.throttle[1] == v.throttle[0]; }},
      {"azipod throttle 1", os::vk_down, false, false,
       [](vehicle& v) { v.has_azipods = 1; v.throttle[1] = 0.5f; }, "Trottle1 45%",
       [](const vehicle& v) { return v.grabbed_control == 34; }},
      {"stick forward", os::vk_up, false, false, none, "",
       [](const vehicle& v) { return v.pitch_input == -0.05f && v.grabbed_control == 1; }},
      {"ctrl up does nothing", os::vk_up, true, false, none, "",
       [](const vehicle& v) { return v.pitch_input == 0.0f && v.grabbed_control == 0; }},
      {"pedal left", os::vk_left, false, true, none, "",
       [](const vehicle& v) { return v.yaw_input == -0.05f && v.grabbed_control == 3; }},
      {"azipod wraps", os::vk_right, false, false,
       [](vehicle& v) { v.has_azipods = 1; v.azimuth_angles[0] = 3.13f; }, "",
       [](const vehicle& v) { return v.azimuth_angles[0] < 0.0f && v.grabbed_control == 50; }},
      {"bow thruster", '7', false, false, [](vehicle& v) { v.type = type_boat; },
       "Bow Thruster Left", [](const vehicle& v) { return v.thrusters[0] == -1.5f; }},
      {"pitch lever", '8', false, false, [](vehicle& v) { v.prop_pitch = 0.25f; }, "Pitch 27%",
       nullptr},
      {"mixture lever", '9', false, false, none, "Mixture 98%", nullptr},
      {"throttle 2 down", 219, false, true, [](vehicle& v) { v.throttle[2] = 0.5f; },
       "Throttle 2 45%", nullptr},
      {"throttle 1 up", 221, false, false, none, "Throttle 1 5%", nullptr},
      {"flaps down", 'F', false, false, [](vehicle& v) { v.has_flaps = 1; v.flaps = 3; },
       "Flaps 40~", nullptr},
      {"flaps up", 'F', false, true, [](vehicle& v) { v.has_flaps = 1; v.flaps = 3; },
       "Flaps 20~", nullptr},
      {"no flaps", 'F', false, false, none, "", [](const vehicle& v) { return v.flaps == 0; }},
      {"spoilers without the brakes test", 'S', false, false, none, "Spoilers 10~", nullptr},
      {"spoilers top", 'S', false, false, [](vehicle& v) { v.spoilers = 6; }, "Spoilers 60~",
       nullptr},
      {"trim", os::vk_delete, false, false, none, "Trim 0.1 ~",
       [](const vehicle& v) { return v.trim == 0.002f; }},
      {"jib", os::vk_insert, false, false, [](vehicle& v) { v.has_sails = 1; v.jib_reef = 0.95f; },
       "Jib Sail 100%", nullptr},
      {"auto trim", 'T', false, false, [](vehicle& v) { v.pitch_input = 1.0f; v.wing_alm = 0.2f; },
       "Trim 2.9 ~", [](const vehicle& v) { return std::fabs(v.trim - 0.05f) < 1e-6f; }},
      {"weight-shift trim", 'T', false, false,
       [](vehicle& v) { v.pitch_input = 1.0f; v.wing_alm = 0.2f; v.weight_shift = 1; },
       "Trim -2.9 ~", nullptr},
      {"engine", 'E', false, false, [](vehicle& v) { v.has_engine = 1; }, "Engine ON", nullptr},
      {"no engine", 'E', false, false, none, "", [](const vehicle& v) { return !v.engine_on; }},
      {"reverse", 'E', false, true, [](vehicle& v) { v.has_engine = 1; }, "Engine Reverse",
       nullptr},
      {"autopilot", 'A', false, true, none, "Auto Pilot OFF", nullptr},
      {"animation", 'A', true, false, none, "Animation On",
       [](const vehicle& v) { return v.animation_on == 1; }},
      {"parking brakes", 'B', false, true, none, "Parking Brakes ON, Press B to release",
       [](const vehicle& v) { return v.brakes_held == 1; }},
      {"brakes", 'B', false, false, [](vehicle& v) { v.brakes_held = 1; }, "Brakes",
       [](const vehicle& v) { return v.brakes_held == 0 && v.brake == v.gear_max_kf; }},
      {"canopy", 'C', true, false, none, "Canopy Open", nullptr},
      {"doors", 'D', true, false, none, "Doors Open", nullptr},
      {"dock", 'D', false, true, [](vehicle& v) { v.type = type_boat; },
       "Boat is docked, press C to release",
       [](const vehicle& v) { return v.docked == 15 && v.get_dock_state() == 15; }},
      {"undock", 'C', false, false, [](vehicle& v) { v.set_dock_lines(15); }, "Boat is undocked",
       [](const vehicle& v) { return v.docked == 0 && v.get_dock_state() == 0; }},
      {"hook down", 'C', false, false, none, "Hook Down",
       [](const vehicle& v) { return v.hook_down == 1; }},
      {"anchor", 'C', false, true, [](vehicle& v) { with_tow_point(v); },
       "Anchor Attached, Press C to release",
       [](const vehicle& v) { return v.hook_down == 1 && v.tow_cable_point->cable_slack_mode; }},
      {"no anchor with a camera", 'C', false, true,
       [](vehicle& v) { v.has_camera = 1; with_tow_point(v); }, "",
       [](const vehicle& v) { return v.hook_down == 0; }},
      {"boat plain D", 'D', false, false, [](vehicle& v) { v.type = type_boat; }, "", nullptr},
      {"ballast", 'D', false, false, [](vehicle& v) { v.type = type_sub; v.flow = -0.95f; },
       "Flow 100%", [](const vehicle& v) { return v.flow == -1.0f && v.automatic_controls[8]; }},
      {"parachute", 'D', false, false, none, "Parachute Deployed", nullptr},
      {"folding", 'F', true, false, none, "Folding On", nullptr},
      {"pilot runs", 'G', false, false, [](vehicle& v) { v.type = type_hang_glider; v.brakes_held = 1; },
       "Pilot is running", [](const vehicle& v) { return v.push_pending && !v.brakes_held; }},
      {"gear on the ground", 'G', false, false,
       [](vehicle& v) { v.has_gear = 1; v.on_ground = 1; }, "Gear Up", nullptr},
      {"horn", 'H', false, true, [](vehicle& v) { v.type = type_auto; }, "",
       [](const vehicle& v) { return v.horn == 1; }},
      {"light", 'L', false, true,
       [](vehicle& v) { v.light_on[0] = 0; v.nav_lights = 0; }, "Cockpit light ON",
       [](const vehicle& v) { return v.light_on[0] == 1 && v.nav_lights == 1; }},
      {"view point 2", '2', false, false, [](vehicle& v) { v.view_point_count = 3; },
       "Viewpoint 2", [](const vehicle& v) { return v.selected_point == 1; }},
      {"view point beyond the count", '3', false, false,
       [](vehicle& v) { v.view_point_count = 1; v.selected_point = 0; }, "Viewpoint 1",
       [](const vehicle& v) { return v.selected_point == 0; }},
      {"next view point", os::vk_tab, false, true, [](vehicle& v) { v.view_point_count = 3; },
       "Viewpoint 2", [](const vehicle& v) { return v.selected_point == 1; }},
      {"plain tab", os::vk_tab, false, false, none, "", nullptr},
      {"next station", os::vk_back, false, true, none, "No weapon selected",
       [](const vehicle& v) { return v.selected_station == 0; }},
      {"ctrl L", 'L', true, false, none, "", nullptr},
      {"auto sail", 'S', false, true, [](vehicle& v) { v.type = type_boat; }, "Auto Sail OFF",
       nullptr},
      {"quad to acro", 'S', true, true, [](vehicle& v) { v.type = type_quad_rotor; }, "Acro Mode",
       [](const vehicle& v) { return v.flight_mode == 0; }},
      {"quad to angle", 'S', false, false,
       [](vehicle& v) { v.type = type_quad_rotor; v.flight_mode = 0; }, "Angle Mode", nullptr},
      {"quad to GPS", 'S', false, false,
       [](vehicle& v) { v.type = type_quad_rotor; v.flight_mode = 1; }, "GPS Mode", nullptr},
      {"sweep without parts or smoke", 'S', true, false, none, "",
       [](const vehicle& v) { return v.sweep_on == 1; }},
      {"smoke", 'S', true, false, [](vehicle& v) { v.smoke_entry_count = 1; }, "Smoke On", nullptr},
      {"reset", os::vk_space, false, false,
       [](vehicle& v) {
         // A stick axis, the ballast flow, an automatic control and the grabbed control are
         // disturbed together, since one press has to undo all four.
         v.roll_input = 0.5f; v.flow = 0.3f; v.automatic_controls[8] = 1; v.grabbed_control = 2;
       },
       "Controls Reset",
       [](const vehicle& v) {
         // Entry 8 is the one that 'D' sets when it moves the ballast, so it has to go along with
         // the flow. With Ctrl held the text is the same, but a later row shows that roll_input
         // then keeps its 0.5.
         return v.roll_input == 0.0f && v.flow == 0.0f && !v.automatic_controls[8] &&
                v.grabbed_control == 0;
       }},
      {"boat reset", os::vk_space, false, true, [](vehicle& v) { v.type = type_boat; },
       "Controls Reset", [](const vehicle& v) { return v.throttle[1] == 0.5f; }},
      {"ctrl reset", os::vk_space, true, false, [](vehicle& v) { v.roll_input = 0.5f; },
       "Controls Reset", [](const vehicle& v) { return v.roll_input == 0.5f; }},
      {"refuel", os::vk_back, true, false, [](vehicle& v) { v.fuel = 1.0f; }, "Vehicle Reloaded",
       [](const vehicle& v) { return v.fuel == v.fuel_time; }},
      {"unbound", 'Q', false, false, none, "", nullptr},
  };
  // The rows share the one window, while the vehicle and its parts are made anew for each, so no
  // row depends on the ones before it.
  for (const key_case& c : cases) {
    v = vehicle_test::kite();
    // Named with its class because a plain SetUp() would run the version above and create another
    // window. It comes after the new record, which it then makes ready.
    flight::SetUp();
    // Set ahead of before(), so that a row with a type of its own can replace it.
    v->type = type_airplane;
    c.before(*v);
    press(c.key, c.control, c.shift);
    // A wrong text is reported with the row's name and the loop goes on, so one failure does not
    // hide the rows after it.
    EXPECT_EQ(status(), c.text) << c.what;
    // Calling an empty std::function throws, so rows without a check must stop at the text.
    if (c.after) {
      EXPECT_TRUE(c.after(*v)) << c.what;
    }
  }
}

// A step is 100 ft or 30.48 m. Page down sets the vehicle on the surface when that is nearer than
// a step, and with sails on an undamaged vehicle it works the main sail.
TEST_F(keys, page_keys_move_by_100_ft_and_place_on_the_surface_when_nearer) {
  place(0.0f, 100.0f, 0.0f);
  press(os::vk_prior);
  EXPECT_NEAR(v->mass_frame->world.m[3][1], 130.48f, 1e-3f);
  // Brings the flight state up to the new height after the jump, so that page down decides by
  // 130.48 and not by the height before.
  v->update_flight_state();
  press(os::vk_next);
  EXPECT_NEAR(v->mass_frame->world.m[3][1], 100.0f, 1e-3f);

  // 20 m up: onto the ground instead, and repaired.
  place(0.0f, 20.0f, 0.0f);
  // Marked by hand, without crash(), just to show that being put on the ground also repairs.
  v->crashed = 1;
  v->update_flight_state();
  press(os::vk_next);
  // A full step would end at 20 - 30.48, more than 10 m below the ground. The limit of 5 leaves
  // room for the height at which the vehicle rests.
  EXPECT_LT(v->mass_frame->world.m[3][1], 5.0f);
  EXPECT_EQ(v->crashed, 0);

  // A whole sailing boat reefs its main sail; a broken one is lifted and repaired.
  v->has_sails = 1;
  v->main_reef = 1.0f;
  // The landing above has cleared crashed, so the key goes to the sail: a tenth less than full is
  // 90%.
  press(os::vk_next);
  EXPECT_EQ(status(), "Main Sail 90%");
  // Once crashed, the page keys move the vehicle again in spite of its sails.
  v->crashed = 1;
  const float y = v->mass_frame->world.m[3][1];
  press(os::vk_prior);
  EXPECT_NEAR(v->mass_frame->world.m[3][1], y + 30.48f, 1e-3f);
  EXPECT_EQ(v->crashed, 0);
  // Still the value from before, so the press that lifted the vehicle did not work the sail as
  // well.
  EXPECT_FLOAT_EQ(v->main_reef, 0.9f);
}

// Two conditions guard the zoom: remote_camera_zoom must be on and the time in wheel_until must
// have passed. Each is shown to block a notch before one is let through.
TEST_F(keys, the_wheel_zooms_only_with_the_zoom_box_and_after_the_capture_time) {
  ::pov_camera camera;
  // The camera lives only as long as this test's body, while the vehicle belongs to the fixture
  // and outlasts it. The pointer is therefore cleared at the end.
  v->pov_camera = &camera;
  // A wheel message carries the turn in its high word, with 120 for one notch forward.
  const os::wparam forward = os::wparam(120) << 16;
  app.remote_camera_zoom = 0;
  v->handle_key(os::wm_mousewheel, forward, 0);
  EXPECT_EQ(camera.fov, 1.0f);
  app.remote_camera_zoom = 1;
  // 100 ms ahead of a clock that stands still here, so the wheel still belongs to something else.
  proxie.wheel_until = static_cast<std::int32_t>(proxie.clock_ms) + 100;
  v->handle_key(os::wm_mousewheel, forward, 0);
  EXPECT_EQ(camera.fov, 1.0f);
  proxie.wheel_until = 0;
  v->handle_key(os::wm_mousewheel, forward, 0);
  EXPECT_FLOAT_EQ(camera.fov, 1.0f - 0.06f);
  // Forty more notches would take 2.4 off the 0.94 that is left, so the view has to stop at its
  // narrowest, 0.1.
  for (int i = 0; i < 40; ++i) v->handle_key(os::wm_mousewheel, forward, 0);
  EXPECT_FLOAT_EQ(camera.fov, 0.1f);
  // Ten notches back. The cast to 16 bits keeps the negative number within one word before it is
  // shifted into place.
  const os::wparam back = os::wparam(static_cast<std::uint16_t>(-1200)) << 16;
  // The size of the turn counts and not just its direction: ten notches are 0.6, so the first
  // message leads from 0.1 to 0.7, and the second would reach 1.3 but stops at 1. Two single
  // notches would end at 0.22.
  v->handle_key(os::wm_mousewheel, back, 0);
  v->handle_key(os::wm_mousewheel, back, 0);
  EXPECT_FLOAT_EQ(camera.fov, 1.0f);
  v->handle_key(os::wm_keyup, 'E', 0);  // only key presses act
  // app is shared between tests, so the zoom is switched off again.
  app.remote_camera_zoom = 0;
  v->pov_camera = nullptr;
}

// Like key_case, but with the number of a controller action in place of the key and its modifiers.
// Here too before must be callable, while after may be nullptr.
struct action_case {
  const char* what;
  int action;
  std::function<void(vehicle&)> before;
  const char* text;
  std::function<bool(const vehicle&)> after;
};

// The plain flight fixture is enough, as do_action gets a number and no modifiers, so no window is
// needed. Actions are not just keys by another route: on the ground action 7 leaves the gear down
// without a word where 'G' raises it, and action 15 needs has_brakes where 'S' does not.
TEST_F(flight, each_action_changes_its_inputs_and_shows_its_text) {
  const auto none = [](vehicle&) {};
  // The levers take larger steps than with the keys, 5% and not 2%: pitch goes from 50 to 55 and
  // mixture from 100 to 95. Flaps already at their stop still show their text. The anchor and the
  // dock lines exclude each other, so that row starts docked and must end with a dock state of 0
  // and the hook down. Actions 4 and 50 must pass through without a text.
  const action_case cases[] = {
      {"gear on the runway", 7, [](vehicle& v) { v.has_gear = 1; v.on_ground = 1; }, "",
       [](const vehicle& v) { return v.gear_down == 1; }},
      {"gear in flight", 7, [](vehicle& v) { v.has_gear = 1; }, "Gear Up", nullptr},
      {"flaps without flaps", 13, none, "", [](const vehicle& v) { return v.flaps == 0; }},
      {"flaps at the stop", 13, [](vehicle& v) { v.has_flaps = 1; v.flaps = 4; }, "Flaps 40~",
       nullptr},
      {"spoilers need air brakes", 15, none, "", nullptr},
      {"spoilers", 15, [](vehicle& v) { v.has_brakes = 1; }, "Spoilers 10~", nullptr},
      {"ballast fill", 26, [](vehicle& v) { v.flow = -0.98f; }, "Flow 100%",
       [](const vehicle& v) { return v.flow == -1.0f; }},
      {"pitch step", 21, [](vehicle& v) { v.prop_pitch = 0.5f; }, "Pitch 55%", nullptr},
      {"mixture lean", 24, none, "Mixture 95%", nullptr},
      {"trim up", 28, none, "Trim 0.1 ~", nullptr},
      {"engine needs one", 18, none, "", nullptr},
      {"reverse", 25, none, "Engine Reverse", nullptr},
      {"brakes", 6, none, "Brakes", [](const vehicle& v) { return v.brake == v.gear_max_kf; }},
      {"autopilot", 16, none, "Auto Pilot OFF", nullptr},
      {"dock", 31, none, "Boat is docked",
       [](const vehicle& v) { return v.docked == 15 && v.get_dock_state() == 15; }},
      {"undock", 33, [](vehicle& v) { v.set_dock_lines(15); v.hook_down = 1; }, "Boat is undocked",
       [](const vehicle& v) { return !v.docked && !v.hook_down && v.get_dock_state() == 0; }},
      {"cable", 10, none, "Hook Down", [](const vehicle& v) { return v.hook_down == 1; }},
      {"anchor", 32, [](vehicle& v) { v.set_dock_lines(15); with_tow_point(v); }, "Anchor Attached",
       [](const vehicle& v) { return v.get_dock_state() == 0 && v.hook_down == 1; }},
      {"rudder", 45, none, "", [](const vehicle& v) { return v.roll_input == 0.05f; }},
      {"aft thruster", 42, none, "", [](const vehicle& v) { return v.thrusters[1] == -1.5f; }},
      {"horn", 30, none, "", [](const vehicle& v) { return v.horn == 1; }},
      {"scene's own", 4, none, "", nullptr},
      {"camera move", 50, none, "", nullptr},
  };
  for (const action_case& c : cases) {
    v = vehicle_test::kite();
    // Here this is the flight fixture's own set-up, so it can be called plainly; again it must
    // follow the new record.
    SetUp();
    v->type = type_airplane;
    c.before(*v);
    // Cleared after the set-up, so a text left by it is not taken for the action's.
    proxie.status_line[0] = '\0';
    v->do_action(c.action);
    EXPECT_EQ(status(), c.text) << c.what;
    if (c.after) {
      EXPECT_TRUE(c.after(*v)) << c.what;
    }
  }
}

}  // namespace
