// Skinned models without a device: the animation operations on the two tracks, the blend of
// two sets in the bone matrices, the fixed-size ray test, and loads that fail or keep nothing.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "app/d3d_app.h"
#include "platform/model/x_hierarchy.h"
#include "scene_graph/skinned_fixture.h"
#include "scene_graph/skinned_mesh.h"
#include "support/temp_folder.h"

namespace {

namespace model = platform::model;
namespace os = platform::os;

// Each test here writes its model text into a temporary folder and loads it through CSkinnedMesh.
// The application log is shared by all tests, so it is cleared before and after each one and holds
// only what that test caused.
class skinned_files : public ::testing::Test {
 protected:
  void SetUp() override { app.clear_log(); }
  void TearDown() override { app.clear_log(); }
  // A failed assertion here returns from this helper only, and the calling test runs on with
  // whatever the mesh holds.
  void load(CSkinnedMesh& s, const std::string& text) {
    folder_.write("figure.x", text);
    ASSERT_EQ(s.load("figure.x"), os::s_ok) << app.log_text();
  }
  // The found frame is dereferenced without a null check, so call this only after a load that kept
  // a hierarchy with an "arm" frame.
  static const SkinFrame& arm(const CSkinnedMesh& s) {
    return *static_cast<const SkinFrame*>(model::find_frame(s.root, "arm"));
  }
  test_support::temp_folder folder_;
};

TEST_F(skinned_files, TrackOperations) {
  CSkinnedMesh s;
  load(s, skinned_test::skinned_strip());
  ASSERT_EQ(s.animation_count(), 2u);
  EXPECT_EQ(s.animation_index("bend"), 1);
  EXPECT_STREQ(s.animation_name(0), "rest");
  const model::animation_controller& c = *s.controller;

  s.select_animation(1);
  // Track 0 holds set 1 at this point, so the blend has to put set 0 back on it as well as fill
  // track 1.
  s.blend_animations(0, 1, 0.25f, 0.75f);
  for (std::size_t t = 0; t < 2; ++t) {
    EXPECT_TRUE(c.track_desc(t).enabled);
    EXPECT_FLOAT_EQ(c.track_desc(t).speed, 1.0f);
    EXPECT_EQ(c.track_desc(t).set, static_cast<int>(t));
  }
  EXPECT_FLOAT_EQ(c.track_desc(0).weight, 0.25f);
  EXPECT_FLOAT_EQ(c.track_desc(1).weight, 0.75f);

  // An index the controller does not have keeps the set on track 0.
  s.select_animation(1);
  s.select_animation(7);
  EXPECT_EQ(c.track_desc(0).set, 1);
  EXPECT_TRUE(c.track_desc(0).enabled);
  EXPECT_FLOAT_EQ(c.track_desc(0).weight, 1.0f);
  // Selecting a single set also has to undo the blend, which left track 1 enabled at weight 0.75.
  EXPECT_FALSE(c.track_desc(1).enabled);
  EXPECT_FLOAT_EQ(c.track_desc(1).weight, 0.0f);

  s.set_track_times(0.25, 0.5);
  EXPECT_DOUBLE_EQ(s.track_position(0), 0.25);
  EXPECT_DOUBLE_EQ(s.track_position(1), 0.5);
}

TEST_F(skinned_files, TwoTracksBlendTheBonePose) {
  CSkinnedMesh s;
  load(s, skinned_test::skinned_strip());
  // The arm's x axis: straight on "rest", a quarter turn on "bend", an eighth halfway.
  const struct {
    float rest_weight, bend_weight, expected_angle;
  } cases[] = {{1.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 90.0f}, {0.5f, 0.5f, 45.0f}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.bend_weight);
    s.blend_animations(0, 1, c.rest_weight, c.bend_weight);
    // Both sets have a single key at time 0, so the weights alone decide the pose.
    s.set_time(0.0);
    // Row 0 of the matrix is the arm's x axis. Halfway, both entries are about 0.707 and atan2
    // gives 45 degrees; fabs lets the turn go either way.
    const float angle = std::atan2(std::fabs(arm(s).combined.m[0][1]), arm(s).combined.m[0][0]);
    EXPECT_NEAR(angle * 180.0f / 3.14159265f, c.expected_angle, 0.5f);
    EXPECT_NEAR(arm(s).combined.m[3][0], 1.0f, 1e-4f);  // the joint stays in place
  }
  // The root follows the object's world matrix.
  s.set_position(0.0f, 3.0f, 0.0f);
  s.update_world();
  EXPECT_NEAR(arm(s).combined.m[3][1], 3.0f, 1e-4f);
}

TEST_F(skinned_files, RayTestUsesTheFixedRadius) {
  CSkinnedMesh s;
  load(s, skinned_test::skinned_strip());
  EXPECT_FLOAT_EQ(s.radius, 1.0f);
  s.set_position(0.0f, 0.0f, 10.0f);
  frame* hit = nullptr;
  float distance = 0.0f;
  // The ray runs along z and passes 0.9 from the centre, inside the radius of 1. The distance is
  // measured to the centre, about 10.04, not to the sphere's surface.
  EXPECT_TRUE(s.hit_ray({0.0f, 0.0f, 1.0f}, {0.9f, 0.0f, 0.0f}, hit, distance));
  EXPECT_EQ(hit, &s);
  EXPECT_NEAR(distance, std::sqrt(100.0f + 0.81f), 1e-4f);
  hit = nullptr;
  EXPECT_FALSE(s.hit_ray({0.0f, 0.0f, 1.0f}, {1.1f, 0.0f, 0.0f}, hit, distance));
  EXPECT_EQ(hit, nullptr);
}

TEST_F(skinned_files, WithoutAnimationSetsNothingIsKept) {
  CSkinnedMesh s;
  load(s, skinned_test::skinned_strip(false));
  EXPECT_EQ(s.root, nullptr);
  EXPECT_EQ(s.controller, nullptr);
  s.select_animation(0);  // each operation does nothing without a controller
  s.advance_time(1.0);
  s.update();
  EXPECT_EQ(s.animation_count(), 0u);
}

TEST_F(skinned_files, FailedLoadsAreLogged) {
  // The second case has weights for "elbow", a bone no frame is named after. The third ends inside
  // the mesh's vertex list.
  const struct {
    const char* what;
    std::string file;
  } cases[] = {
      {"missing", ""},
      {"a bone without a frame", skinned_test::skinned_strip(true, "elbow")},
      {"cut short", skinned_test::skinned_strip().substr(0, 200)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    app.clear_log();
    // A fresh mesh and an emptied log tie each result to this one load.
    CSkinnedMesh s;
    if (!c.file.empty()) folder_.write("bad.x", c.file);
    EXPECT_EQ(s.load(c.file.empty() ? "absent.x" : "bad.x"), os::e_fail);
    EXPECT_FALSE(app.log_text().empty());
    EXPECT_EQ(s.root, nullptr);
    EXPECT_EQ(s.controller, nullptr);
  }
}

}  // namespace
