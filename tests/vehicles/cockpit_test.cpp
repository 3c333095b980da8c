// Cockpit mouse controls: the press picks the first part group the ray meets in the fixed order,
// drags move the grabbed control by the totals since the press (stepped controls against their
// reference), panel pick ids name controls, and the release lets go, re-centring on a double
// click and doing nothing while Shift is held.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "platform/os/keys.h"
#include "platform/os/messages.h"
#include "scene/scene_proxie.h"
#include "scene_graph/camera.h"
#include "scene_graph/hierarchy.h"
#include "support/panel_fixture.h"
#include "vehicle_fixture.h"

namespace {

namespace os = platform::os;

// A model of named frames, each holding a small two-sided quad around its origin (its diagonal
// clear of the origin, so that a ray along z meets a face inside).
std::string cockpit_model(const std::vector<std::pair<std::string, float>>& parts_at_z) {
  std::string x = "xof 0303txt 0032\n";
  for (const auto& [name, z] : parts_at_z) {
    x += "Frame " + name + " {\n FrameTransformMatrix { 1,0,0,0, 0,1,0,0, 0,0,1,0, 0,0," +
         std::to_string(z) +
         ",1;; }\n Mesh { 4; -0.1;-0.1;0;, 0.15;-0.1;0;, 0.15;0.12;0;, -0.1;0.12;0;; 4; "
         "3;0,1,2;, 3;0,2,3;, 3;0,2,1;, 3;0,3,2;;\n MeshMaterialList { 1; 4; 0,0,0,0;; Material { "
         "0.8;0.8;0.8;1.0;; 0.0; 0.0;0.0;0.0;; 0.0;0.0;0.0;; } } }\n}\n";
  }
  return x;
}

class cockpit : public vehicle_test::vehicle_folder {
 protected:
  void SetUp() override {
    vehicle_folder::SetUp();
    saved_clock_ = proxie.clock_ms;
  }
  void TearDown() override {
    proxie.current_camera = {};
    proxie.clock_ms = saved_clock_;
    vehicle_folder::TearDown();
  }
  // The cockpit parts ahead of a camera at the origin looking along +z, whose centre pixel
  // (320, 240 of the 640 x 480 screen) casts the ray along the z axis.
  void load_cockpit(const std::vector<std::pair<std::string, float>>& parts_at_z) {
    vehicle_test::make_frames(*v);
    write("vehicle.x", cockpit_model(parts_at_z));
    hierarchy* main = nullptr;
    create_hierarchy(v->body_frame, &main);
    ASSERT_TRUE(main->load("vehicles\\Kite\\vehicle.x"));
    v->body_mesh = main;
    v->find_named_parts();
    v->finish_parts();
    v->mass_frame->update_world();
    eye.set_direction(0.0f, 0.0f, 1.0f, 0.0f, 1.0f, 0.0f);
    eye.update_world();
    eye.derive_rotations();
    eye.build_projections(1000.0f);
    eye.publish();
  }
  camera eye;

 private:
  std::uint32_t saved_clock_ = 0;
};

TEST_F(cockpit, APressGrabsTheFirstGroupInTheOrderNotTheNearestPart) {
  const struct pick_case {
    const char* what;
    std::vector<std::pair<std::string, float>> parts;
    std::int32_t id;
    const char* name;
  } cases[] = {
      {"the stick behind the throttle", {{"thrott", 1.0f}, {"stickl", 3.0f}}, 1, "Stick"},
      {"the throttle alone", {{"thrott", 1.0f}}, 2, "Throttle"},
      {"a reverser after the flaps", {{"reverser", 1.0f}, {"flapl", 2.0f}}, 5, "Flaps"},
      {"the main sail keeps its written name", {{"sailbl", 2.0f}}, 31, "Mail Sail"},
      {"nothing under the cursor", {{"stickl", -3.0f}}, 0, ""},
  };
  for (const pick_case& c : cases) {
    SCOPED_TRACE(c.what);
    v = vehicle_test::kite();
    load_cockpit(c.parts);
    v->grabbed_control = 99;  // a pick lets go of what it held
    EXPECT_EQ(v->pick_cockpit_control(320, 240, os::mk_lbutton), c.id != 0);
    EXPECT_EQ(v->grabbed_control, c.id);
    EXPECT_STREQ(v->grabbed_name, c.name);
  }
}

TEST_F(cockpit, APressBesideEveryPartGoesToThePanel) {
  load_cockpit({{"stickl", -3.0f}});  // behind the eye: the ray meets no part
  test_support::write_dial(folder);
  auto cockpit_panel = std::make_unique<panel>();
  test_support::make_panel_root(*cockpit_panel, v->view_frame);
  test_support::mount_instrument(*cockpit_panel, 36, 0.0f, 0.0f, 2.0f);
  panel_instrument* knob =
      test_support::mount_instrument(*cockpit_panel, kind_code::adf, 0.0f, 0.0f, 1.0f);
  v->panel = cockpit_panel.get();

  // The first instrument in the list, 36, names the gear selector.
  EXPECT_TRUE(v->pick_cockpit_control(320, 240, os::mk_lbutton));
  EXPECT_EQ(v->grabbed_control, 40);
  EXPECT_STREQ(v->grabbed_name, "Gear");
  v->release_grabbed_control(false);
  EXPECT_EQ(cockpit_panel->picked_instrument, 0);

  // A radio card names no control, but the panel took the press, and the vertical drags turn
  // its knob.
  cockpit_panel->instruments[0]->root->active = 0;  // out of the way of the ray
  EXPECT_TRUE(v->pick_cockpit_control(320, 240, os::mk_lbutton));
  EXPECT_EQ(v->grabbed_control, 0);
  EXPECT_EQ(cockpit_panel->picked_kind, kind_code::adf);
  v->drag_grabbed_control(370, 240, os::mk_lbutton, 0.0f, 0.1f);
  EXPECT_FLOAT_EQ(knob->offset, 0.0f) << "a sideways drag leaves it";
  v->drag_grabbed_control(320, 190, os::mk_lbutton, 0.1f, 0.0f);
  EXPECT_LT(knob->offset, 0.0f);
  EXPECT_STRNE(cockpit_panel->hover_text, "");
  v->release_grabbed_control(false);
  EXPECT_EQ(cockpit_panel->picked_instrument, 0);
  EXPECT_STREQ(cockpit_panel->hover_text, "");
  v->panel = nullptr;
}

TEST_F(cockpit, PanelPickIdsNameTheirControls) {
  const struct id_case {
    std::int32_t pick_id;
    std::int32_t id;
    const char* name;
  } cases[] = {{16, 1, "Rudder"}, {36, 40, "Gear"}, {93, 49, "GPS Mode"},
               {15, 0, ""},       {94, 0, ""},      {35, 0, ""}};
  for (const id_case& c : cases) {
    SCOPED_TRACE(c.pick_id);
    v->release_grabbed_control(false);
    v->set_control_by_pick_id(c.pick_id);
    EXPECT_EQ(v->grabbed_control, c.id);
    EXPECT_STREQ(v->grabbed_name, c.name);
  }
}

TEST_F(cockpit, SteppedControlsMoveOncePerStepOfDrag) {
  v->grabbed_control = 2;
  v->drag_grabbed_control(0, 0, 0, 0.05f, 0.0f);  // 25 pixels up in one move
  EXPECT_FLOAT_EQ(v->throttle[0], 0.1f);
  v->drag_grabbed_control(0, 0, 0, 0.055f, 0.0f);
  EXPECT_FLOAT_EQ(v->throttle[0], 0.1f);
  v->drag_grabbed_control(0, 0, 0, 0.065f, 0.0f);
  EXPECT_FLOAT_EQ(v->throttle[0], 0.2f);
  EXPECT_EQ(v->automatic_controls[3], 1);

  // The gear selector from park: down to reverse, down to drive, then nothing more.
  v->release_grabbed_control(false);
  v->set_control_by_pick_id(36);
  v->brakes_held = 1;
  const struct lever_case {
    float v;
    bool park;
    bool reverse;
  } lever[] = {{-0.04f, false, true}, {-0.08f, false, false}, {-0.12f, false, false}};
  for (const lever_case& c : lever) {
    v->drag_grabbed_control(0, 0, 0, c.v, 0.0f);
    EXPECT_EQ(v->brakes_held != 0, c.park) << c.v;
    EXPECT_EQ(v->reverse != 0, c.reverse) << c.v;
  }
  EXPECT_FLOAT_EQ(v->drag_reference, -0.08f);  // the last move changed nothing

  // The gear lever does nothing on the ground; in the air a step down lowers it.
  v->release_grabbed_control(false);
  v->grabbed_control = 15;
  v->gear_down = 0;
  v->on_ground = 1;
  v->drag_grabbed_control(0, 0, 0, -0.1f, 0.0f);
  EXPECT_EQ(v->gear_down, 0);
  v->on_ground = 0;
  v->drag_grabbed_control(0, 0, 0, -0.1f, 0.0f);
  EXPECT_EQ(v->gear_down, 1);
}

TEST_F(cockpit, DirectControlsFollowTheDragTotals) {
  const struct drag_case {
    std::int32_t id;
    std::int32_t type;
    float v;
    float h;
    float roll;
    float pitch;
    float yaw;
  } cases[] = {
      {1, type_airplane, 0.2f, -0.3f, -0.6f, -0.4f, 0.0f},
      {1, type_airplane, -1.0f, 1.0f, 1.0f, 1.0f, 0.0f},  // clamped
      {8, type_airplane, 0.0f, 0.2f, 0.0f, 0.0f, 0.4f},
      {8, type_boat, 0.0f, 0.2f, 0.4f, 0.0f, 0.0f},  // a boat's rudder steers the roll input
      {9, type_airplane, 0.1f, 0.0f, -0.2f, 0.0f, 0.0f},
      {10, type_airplane, 0.1f, 0.0f, 0.2f, 0.0f, 0.0f},
  };
  for (const drag_case& c : cases) {
    SCOPED_TRACE(c.id);
    v->roll_input = v->pitch_input = v->yaw_input = 0.0f;
    v->type = c.type;
    v->grabbed_control = c.id;
    v->drag_grabbed_control(0, 0, 0, c.v, c.h);
    EXPECT_FLOAT_EQ(v->roll_input, c.roll);
    EXPECT_FLOAT_EQ(v->pitch_input, c.pitch);
    EXPECT_FLOAT_EQ(v->yaw_input, c.yaw);
  }
  // The horn sounds for (reference - v) x 10 s; trim takes 0.02 a step within 0.262.
  proxie.clock_ms = 5000;
  v->grabbed_control = 43;
  v->drag_grabbed_control(0, 0, 0, -0.05f, 0.0f);
  EXPECT_EQ(v->horn_until, 5500);
  v->release_grabbed_control(false);
  v->grabbed_control = 14;
  v->trim = 0.25f;
  v->drag_grabbed_control(0, 0, 0, -0.04f, 0.0f);
  EXPECT_FLOAT_EQ(v->trim, 0.262f);
}

// Releases read Shift from the keyboard state the window system tracks from its messages.
class cockpit_release : public vehicle_test::vehicle_folder {
 protected:
  void SetUp() override {
    vehicle_folder::SetUp();
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    ASSERT_TRUE(os::init_windows());
    os::window_desc d;
    d.title = "cockpit release";
    d.proc = [](os::window*, std::uint32_t, os::wparam, os::lparam) -> os::lresult { return 0; };
    window = os::create_window(d);
    ASSERT_NE(window, nullptr);
  }
  void TearDown() override {
    hold_shift(false);
    os::shutdown_windows();
    vehicle_folder::TearDown();
  }
  void hold_shift(bool down) {
    os::post_message(window, down ? os::wm_keydown : os::wm_keyup, os::wparam(os::vk_shift), 0);
    os::message taken;
    while (os::peek_message(taken)) {
    }
  }
  // The stick grabbed and pushed to the corner.
  void deflect_stick() {
    v->grabbed_control = 1;
    v->drag_grabbed_control(0, 0, 0, 0.2f, 0.3f);
  }
  os::window* window = nullptr;
};

TEST_F(cockpit_release, ShiftKeepsTheGrabAndADoubleClickRecentres) {
  deflect_stick();
  hold_shift(true);
  v->release_grabbed_control(true);
  EXPECT_EQ(v->grabbed_control, 1);
  EXPECT_FLOAT_EQ(v->roll_input, 0.6f);
  EXPECT_EQ(v->automatic_controls[0], 1);
  hold_shift(false);

  v->release_grabbed_control(false);  // a single click leaves the stick where it is
  EXPECT_EQ(v->grabbed_control, 0);
  EXPECT_FLOAT_EQ(v->roll_input, 0.6f);
  EXPECT_EQ(v->automatic_controls[0], 0);

  deflect_stick();
  v->release_grabbed_control(true);
  EXPECT_FLOAT_EQ(v->roll_input, 0.0f);
  EXPECT_FLOAT_EQ(v->pitch_input, 0.0f);
  EXPECT_STREQ(v->grabbed_name, "");

  v->grabbed_control = 10;  // a right aileron surface
  v->roll_input = 0.5f;
  v->release_grabbed_control(true);
  EXPECT_FLOAT_EQ(v->roll_input, 0.0f);
}

}  // namespace
