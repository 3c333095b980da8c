// Floating bodies on the program's clock at 10 ms a frame: settling on the sea, resting on the
// bottom, falling, the one-time sink, the depth of placed objects, drifting and turning.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "environment/floater.h"
#include "scene/scene_proxie.h"
#include "scene_graph/mesh.h"
#include "scene_graph/mesh_model_test.h"
#include "support/temp_folder.h"

namespace {

constexpr int frames_per_second = 100;

class floating : public ::testing::Test {
 protected:
  void SetUp() override {
    // A flat 2 x 2 m model: scaled, it gives the body's box.
    folder_.write(
        "float.x",
        mesh_test::file(mesh_test::quad_mesh(
            true, mesh_test::one_material(mesh_test::material(0.8f, 0.2f, 0.2f, 1.0f, "")))));
    ASSERT_TRUE(create_frame(nullptr, &root_, "objects"));
    // The smoothed frame time settles at the 10 ms frames.
    for (int i = 0; i < 300; ++i) tick();
  }
  void TearDown() override {
    release_frame(&root_);
    proxie.outside_height = -100.0f;
    proxie.current_x = proxie.current_z = 0.0f;
    proxie.sim_rate = 1.0f;
  }

  // A floater under the objects root with the model scaled to sx x sz metres, at height y.
  floater* make(float sx, float sz, float y, float float_depth, bool placed = false) {
    floater* f = nullptr;
    EXPECT_EQ(create_floater(root_, &f), platform::os::s_ok);
    f->float_depth = float_depth;
    f->placed = placed;
    mesh* model = new mesh;
    model->owned = 1;
    f->add_child(model);
    EXPECT_TRUE(model->load("float.x"));
    model->set_scale(sx / 2.0f, 1.0f, sz / 2.0f);
    f->compute_bounds(true);
    f->set_position(0.0f, y, 0.0f);
    return f;
  }
  void tick() {
    tick_ += 10;
    proxie.step_clock_at(tick_);
  }
  void run(int frames) {
    for (int i = 0; i < frames; ++i) {
      tick();
      root_->update();
    }
  }
  static float heading(const frame* f) { return std::atan2(f->local.m[2][0], f->local.m[2][2]); }

  test_support::temp_folder folder_;
  frame* root_ = nullptr;
  std::uint32_t tick_ = 0;
};

TEST_F(floating, ABodySettlesItsDepthBelowTheSurface) {
  floater* f = make(2.0f, 2.0f, 0.5f, 1.0f);
  run(1);
  EXPECT_EQ(f->kind, kind_floater);
  EXPECT_STREQ(f->name, "floater");
  EXPECT_FLOAT_EQ(f->depth, 1.0f);
  EXPECT_FLOAT_EQ(f->mass, 4000.0f);
  EXPECT_FLOAT_EQ(f->stiffness_per_mass, 9.81f);
  EXPECT_FLOAT_EQ(f->inertia_z, 4000.0f);
  run(30 * frames_per_second - 1);
  EXPECT_NEAR(f->local_position().y, -1.0f, 0.02f);
  EXPECT_TRUE(f->in_water);
  EXPECT_FALSE(f->on_ground);
}

struct body_case {
  const char* name;
  float ground;  // the default depth outside any scenery
  float start_y, float_depth;
  bool uses_water, placed, visible;
  float seconds, expected_y, tolerance;
};

TEST_F(floating, BodiesRestFallAndSinkByTheirState) {
  const float fall = 9.81f * 0.01f * 0.01f * 100.0f * 101.0f / 2.0f;  // 100 frames of 10 ms
  const body_case cases[] = {
      {"shallow water: on the bottom", -0.5f, 0.5f, 1.0f, true, false, true, 30.0f, -0.5f, 0.02f},
      {"no water: stays in the air", -100.0f, 5.0f, 1.0f, false, false, true, 1.0f, 5.0f, 0.0f},
      {"no water: pushed out of the ground", 0.0f, -0.5f, 1.0f, false, false, true, 30.0f, 0.0f,
       0.05f},
      {"negative depth: once, then as positive", -100.0f, 0.5f, -1.0f, true, false, true, 30.0f,
       -1.0f, 0.02f},
      {"free fall", -100.0f, 100.0f, 1.0f, true, false, true, 1.0f, 100.0f - fall, 0.01f},
      {"hidden: not simulated", -100.0f, 100.0f, 1.0f, true, false, false, 1.0f, 100.0f, 0.0f},
      {"hidden but placed: falls", -100.0f, 100.0f, 1.0f, true, true, false, 1.0f, 100.0f - fall,
       0.01f},
  };
  for (const body_case& c : cases) {
    SCOPED_TRACE(c.name);
    proxie.outside_height = c.ground;
    floater* f = make(2.0f, 2.0f, c.start_y, c.float_depth, c.placed);
    f->uses_water = c.uses_water;
    f->visible = c.visible;
    run(static_cast<int>(c.seconds * frames_per_second));
    EXPECT_NEAR(f->local_position().y, c.expected_y, c.tolerance);
    EXPECT_GE(f->float_depth, 0.0f);
    release_floater(&f);
  }
}

TEST_F(floating, TheFirstFrameOfANegativeDepthSinksTheBodyOnce) {
  floater* sinking = make(2.0f, 2.0f, -1.0f, -1.0f);
  floater* plain = make(2.0f, 2.0f, -1.0f, 1.0f);
  run(1);
  EXPECT_FLOAT_EQ(sinking->lift, -2.0f);
  EXPECT_FLOAT_EQ(sinking->float_depth, 1.0f);
  // Set up before the depth turned positive: the least depth.
  EXPECT_FLOAT_EQ(sinking->depth, 0.5f);
  EXPECT_NE(sinking->local_position().y, plain->local_position().y);
  run(1);
  EXPECT_FLOAT_EQ(sinking->lift, 0.0f);
}

TEST_F(floating, APlacedObjectTakesItsDepthFromItsMassUpToAShareOfItsLength) {
  struct {
    float size_x, size_z, mass, float_depth, depth;
  } cases[] = {
      {10.0f, 4.0f, 20000.0f, 1.0f, 1.0f},   // the nominal depth is deeper than the mass needs
      {10.0f, 4.0f, 48000.0f, 1.0f, 1.2f},   // the mass displaces 1.2 m
      {10.0f, 4.0f, 100000.0f, 1.0f, 1.5f},  // at most 0.15 x 10 m
      {2.0f, 2.0f, 1000.0f, 1.0f, 0.3f},
      {10.0f, 4.0f, NAN, NAN, 1.0f},  // not finite: 1000 kg and 1 m
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mass);
    floater* f = make(c.size_x, c.size_z, 0.5f, c.float_depth, true);
    f->mass = c.mass;
    run(1);
    EXPECT_FLOAT_EQ(f->size_x, c.size_x);
    EXPECT_FLOAT_EQ(f->depth, c.depth);
    EXPECT_TRUE(std::isfinite(f->mass));
    EXPECT_FLOAT_EQ(f->stiffness, 9.81f / c.depth * f->mass);
    release_floater(&f);
  }
}

TEST_F(floating, OnlyPlacedObjectsTurnWithTheirYawRateOnTheSimulatedTime) {
  proxie.sim_rate = 4.0f;
  for (bool placed : {false, true}) {
    SCOPED_TRACE(placed);
    floater* f = make(4.0f, 2.0f, -0.5f, 0.5f, placed);
    run(1);
    f->omega_y = 0.5f;
    run(frames_per_second / 2);
    const float expected = placed ? 0.5f * proxie.sim_frame_time * frames_per_second / 2 : 0.0f;
    EXPECT_NEAR(heading(f), expected, 1e-3f);
    release_floater(&f);
  }
}

TEST_F(floating, ABodyDriftsOnTheSimulatedTimeAndTheWaterRightsItsTilt) {
  floater* f = make(4.0f, 4.0f, -1.0f, 1.0f);
  f->drifts = 1;
  proxie.current_x = 1.0f;
  proxie.sim_rate = 2.0f;
  run(3 * frames_per_second);
  EXPECT_NEAR(f->local_position().x, 6.0f, 0.05f);
  proxie.current_x = 0.0f;
  f->torque_x = 2000.0f * f->inertia_x;
  run(frames_per_second / 10);
  f->torque_x = 0.0f;
  // The largest lean of the up axis along z over a second.
  const auto lean = [&] {
    float largest = 0.0f;
    for (int i = 0; i < frames_per_second; ++i) {
      run(1);
      largest = std::max(largest, std::fabs(f->local.m[1][2]));
    }
    return largest;
  };
  const float first = lean();
  EXPECT_GT(first, 0.05f);
  run(20 * frames_per_second);
  EXPECT_LT(lean(), 0.25f * first);
  EXPECT_NEAR(f->local.m[0][0], 1.0f, 1e-3f);  // pitched, never rolled or turned
  f->selected = 1;
  run(1);
  EXPECT_EQ(f->children[0]->selected, 1);
}

}  // namespace
