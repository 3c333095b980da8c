// Robots on the factory's "robo" models: the script beside the model run one line a frame,
// moves and waits timed by the frame time, arcs, slow speeds, positions from the base after an
// origin shift, and the lines that never run or leave the robot idle.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "scene/scene_proxie.h"
#include "scenery/robot.h"
#include "objects_fixture.h"

namespace {

using namespace scenery_test;

// Each test writes a script, builds the model through the land's object creation and steps the
// land's objects by a counted number of updates, then reads the model's world matrix or its robot
// child. The frame time is fixed at dt, so n frames last n x 0.05 s and a 2 s wait takes 40.
// model_with() must run first, since it records the start that moved() measures from.
class Robots : public object_scene_test {
 protected:
  void SetUp() override {
    object_scene_test::SetUp();
    proxie.frame_time = dt;
  }
  // The model "robo_boat.x" at the camera's point with `script` beside it, built.
  frame* model_with(const std::string& script) {
    file("robo_boat.x");
    folder.write("scenery/s/robo_boat.txt", script);
    read(line("robo_boat.x", centre, centre));
    world.land.create_objects();
    frame* model = entry(0).frame;
    EXPECT_NE(model, nullptr);
    if (model) start = model->world_position();
    return model;
  }
  static robot* robot_of(frame* model) {
    return model && model->child_count == 1 ? static_cast<robot*>(model->children[0]) : nullptr;
  }
  static void frames(int n) {
    for (int i = 0; i < n; ++i) world.land.objects_frame->update();
  }
  // The straight distance over the ground from the start, not the path length: a turning move
  // gives its chord, and height is ignored.
  float moved(frame* model) const {
    const platform::math::vector3 p = model->world_position();
    return std::hypot(p.x - start.x, p.z - start.z);
  }
  static constexpr float dt = 0.05f;
  platform::math::vector3 start;
};

TEST_F(Robots, MovesWaitsAndLoopsOneLineAFrame) {
  frame* model = model_with("set_speed 5\nmove 10 0 0 0\nwait 2\ngoto 0\n");
  ASSERT_NE(robot_of(model), nullptr);
  frames(2);  // set_speed, then the move starts
  EXPECT_FLOAT_EQ(robot_of(model)->speed, 5.0f);
  EXPECT_FLOAT_EQ(moved(model), 0.0f);
  // 10 m at 5 m/s take 2 s, or 40 frames; the tolerance is one frame's travel, 0.25 m.
  frames(40);  // 2 s
  EXPECT_NEAR(moved(model), 10.0f, 5.0f * dt + 1e-3f);
  EXPECT_NEAR(model->world_position().x - start.x, moved(model), 1e-3f) << "along its x axis";
  frames(2);  // the move ends, the wait starts
  const float rested = moved(model);
  frames(40);
  EXPECT_FLOAT_EQ(moved(model), rested) << "resting 2 s";
  frames(4);  // the wait ends, goto 0, set_speed, the next move starts
  frames(10);
  EXPECT_GT(moved(model), rested + 1.0f) << "moving again";
}

// 10 m along a quarter turn has a radius of 10 / 1.5708 = 6.37 m, so the move ends 9.0 m from its
// start.
TEST_F(Robots, AMoveWithATurnTravelsOnAnArc) {
  frame* model = model_with("move 10 0 0 1.5708\n");
  // At the starting speed of 10 m/s the move takes 1 s: 20 frames, with one to spare on either
  // side.
  frames(1 + static_cast<int>(1.0f / dt) + 1);
  const float heading = std::atan2(model->world.m[2][0], model->world.m[2][2]);
  EXPECT_NEAR(std::fabs(heading), 1.5708f, 0.1f);
  // The chord of a quarter circle 10 m long.
  EXPECT_NEAR(moved(model), 2.0f * (10.0f / 1.5708f) * std::sin(0.7854f), 0.4f);
}

// Below 1 m/s the move lasts as many seconds as it has metres, here 4 s, while the model travels
// at 0.5 m/s and so covers 2 m.
TEST_F(Robots, ASpeedBelowOneLengthensOnlyTheDuration) {
  frame* model = model_with("set_speed 0.5\nmove 4 0 0 0\n");
  frames(2 + static_cast<int>(4.0f / dt) + 2);
  EXPECT_NEAR(moved(model), 2.0f, 0.5f * dt + 1e-3f);
  frames(20);
  EXPECT_NEAR(moved(model), 2.0f, 0.5f * dt + 1e-3f) << "done after 4 s";
}

TEST_F(Robots, SetPositionCountsFromTheBaseAfterAnOriginShift) {
  frame* model =
      model_with("wait 0.2\nset_position 0 0 0 0\nwait 1\nset_position 5 0 0 0.5\n");
  // Shifted before any line runs: a base left in the old coordinates would put the model 1000 m
  // off.
  proxie.shift_world_origin(1000.0f, 0.0f, -1000.0f);
  const platform::math::vector3 shifted = model->world_position();
  EXPECT_NEAR(shifted.x, start.x - 1000.0f, 1e-2f);
  frames(1 + 6 + 1);
  EXPECT_NEAR(model->world_position().x, shifted.x, 1e-2f) << "back on its placed position";
  EXPECT_NEAR(model->world_position().z, shifted.z, 1e-2f);
  frames(30);
  EXPECT_NEAR(model->world_position().x, shifted.x + 5.0f, 1e-2f);
  EXPECT_NEAR(std::atan2(model->world.m[2][0], model->world.m[2][2]), 0.5f, 1e-4f);
}

TEST_F(Robots, LinesThatDoNotRunOrStopTheScript) {
  struct script_case {
    const char* what;
    std::string script;
    float speed;
    float heading;
  };
  // A robot starts with speed 10, so 10 shows that no set_speed took effect, while 3 or 7 would
  // betray a line that ran against the rule.
  const script_case cases[] = {
      {"a last line without its newline never runs", "set_speed 5\nset_speed 7", 5.0f, 0.0f},
      {"goto below 0 idles", "goto -1\nset_speed 3\n", 10.0f, 0.0f},
      {"goto past the end idles", "goto 9\nset_speed 3\n", 10.0f, 0.0f},
      {"a missing or NaN number leaves the value", "set_speed\nset_speed nan\n", 10.0f, 0.0f},
      {"a line over 118 characters is cut", "set_speed 6" + std::string(200, ' ') + "7\n", 6.0f,
       0.0f},
      {"a zero-length move turns at once", "move 0 0 0 1.25\n", 10.0f, 1.25f},
      {"commands are found anywhere, numbers after the first word", "now set_speed 4\n", 10.0f,
       0.0f},
      {"a command anywhere in the line runs", "now set_speed\nset_speed 4 later\n", 4.0f, 0.0f},
  };
  for (const script_case& c : cases) {
    SCOPED_TRACE(c.what);
    // The previous case's model goes first, so that entry(0) is again the one just built.
    world.land.release_object_frames();
    world.land.clear_objects();
    frame* model = model_with(c.script);
    // No script has more than two lines, so six frames also show that an idle script stays idle.
    frames(6);
    robot* r = robot_of(model);
    ASSERT_NE(r, nullptr);
    EXPECT_FLOAT_EQ(r->speed, c.speed);
    EXPECT_NEAR(std::atan2(model->world.m[2][0], model->world.m[2][2]), c.heading, 1e-4f);
    EXPECT_TRUE(r->ready);
  }
}

TEST_F(Robots, TheScriptIsNamedAfterTheModelAndSoundsComeFromItsFolder) {
  frame* model = model_with("set_sound horn.wav\n");
  robot* r = robot_of(model);
  ASSERT_NE(r, nullptr);
  // Checked before the first frame: the script is already read when the model is built.
  EXPECT_EQ(r->line_count, 1);
  frames(1);
  EXPECT_STREQ(r->sound_name, "horn.wav") << "taken before loading";
  EXPECT_FALSE(r->set_sound("horn.wav")) << "the current name is not loaded again";
}

}  // namespace
