// Animation keys as read from files, their sampling, and the two-track controller writing the
// frames of a loaded hierarchy.
#include "platform/model/animation.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "platform/math/math.h"
#include "platform/model/x_hierarchy.h"
#include "x_figures.h"
#include "x_samples.h"

namespace platform::model {
namespace {

using samples::bytes;

// Loads a small two-bone figure from text, lets its animation controller write the frames'
// matrices, and compares those with poses worked out by hand. Data runs from the text through
// load_hierarchy into animation sets, which the controller's tracks sample and blend when
// advance_time is called; the tests then read the frames by name. Key sampling and pose
// decomposition are also tested without a file, and malformed keys must make the load fail with a
// reason. Matrices are compared element by element, with the row and column named on a mismatch.
void expect_matrix_near(const math::matrix& a, const math::matrix& b, const char* what) {
  for (int r = 0; r < 4; ++r) {
    for (int c = 0; c < 4; ++c) EXPECT_NEAR(a.m[r][c], b.m[r][c], 1e-5f) << what << " " << r << c;
  }
}

// Owns one loaded figure for the length of a test. The hierarchy must be destroyed with the
// allocator that built it, so both live here and the destructor brings them together.
struct animated_arm {
  basic_allocate_hierarchy allocator;
  loaded_hierarchy h;
  explicit animated_arm(const std::string& text) {
    std::string error;
    // Fatal assertions return from the enclosing function and cannot be used in a constructor, so
    // a failed load is recorded and the test runs on. That is why some tests assert the controller
    // before using it.
    EXPECT_TRUE(load_hierarchy(bytes(text), allocator, h, error)) << error;
  }
  animated_arm() : animated_arm(figures::arm() + std::string(figures::arm_animation)) {}
  ~animated_arm() { destroy_hierarchy(h.root, allocator); }
  // Returns a reference into the live frame, so it shows what the last advance_time wrote. The
  // name must exist in the figure, as the result of the search is dereferenced unchecked.
  const math::matrix& bone(const char* name) { return find_frame(h.root, name)->transformation; }
};

TEST(Animation, SetsReadFromTheFileInSeconds) {
  animated_arm a;
  ASSERT_NE(a.h.controller, nullptr);
  animation_controller& c = *a.h.controller;
  ASSERT_EQ(c.animation_set_count(), 2u);
  // The lookup gives an index, with -1 for an unknown name, and the order of the sets is that of
  // the file: walk is 0 and wave is 1.
  EXPECT_EQ(c.find_animation_set("wave"), 1);
  EXPECT_EQ(c.find_animation_set("run"), -1);
  const animation_set& walk = c.animation_set_at(0);
  EXPECT_EQ(walk.ticks_per_second, 30u);
  EXPECT_DOUBLE_EQ(walk.period(), 1.0);
  ASSERT_EQ(walk.animations.size(), 2u);
  EXPECT_EQ(walk.animations[0].target, "Bone1");
  // Stored w, x, y, z; held x, y, z, w.
  const math::quaternion q = walk.animations[0].keys.rotation[1].value;
  EXPECT_FLOAT_EQ(q.w, 0.7071068f);
  EXPECT_FLOAT_EQ(q.z, 0.7071068f);
  EXPECT_EQ(q.x, 0.0f);

  // Without AnimTicksPerSecond the stated default holds: 30 ticks are a short time.
  std::string text = figures::arm() + std::string(figures::arm_animation);
  // 26 is the length of the text searched for, so the two must change together. If the text is not
  // found, erase throws instead of leaving the figure unchanged.
  text.erase(text.find("AnimTicksPerSecond { 30; }"), 26);
  animated_arm d(text);
  ASSERT_NE(d.h.controller, nullptr);
  EXPECT_EQ(d.h.controller->animation_set_at(0).ticks_per_second, default_ticks_per_second);
  EXPECT_DOUBLE_EQ(d.h.controller->animation_set_at(0).period(), 30.0 / default_ticks_per_second);
}

TEST(Animation, TrackZeroSamplesTheFirstSetAtKnownTimes) {
  animated_arm a;
  animation_controller& c = *a.h.controller;
  const float pi = std::numbers::pi_v<float>;
  // Rotations are taken conjugated: the stored quarter turn about z turns the other way.
  const struct {
    // Seconds added to the clock, not an absolute time. The rows build on each other and reach 0,
    // 0.5, 0.75, 1 and 2.5 s, so reordering them changes the expected poses.
    double advance;
    float angle;    // of Bone1 about z
    float bone0_x;  // Bone0's position
  } steps[] = {
      {0.0, 0.0f, 0.0f},       {0.5, -pi / 4.0f, 1.0f}, {0.25, -3.0f * pi / 8.0f, 1.5f},
      {0.25, 0.0f, 0.0f},  // 1 s: the period wraps to the first key
      {1.5, -pi / 4.0f, 1.0f},
  };
  for (const auto& s : steps) {
    // Bone0 moves 2 units and Bone1 turns a quarter within the one-second period. At 0.75 s that
    // gives x = 1.5 and an angle of -3 pi / 8; at 2.5 s the sample is taken at 0.5 s again.
    c.advance_time(s.advance);
    // Bone1's keys give no position: it keeps its place one unit along x.
    expect_matrix_near(a.bone("Bone1"),
                       math::matrix_multiply(math::matrix_rotation_z(s.angle),
                                             math::matrix_translation(1.0f, 0.0f, 0.0f)),
                       "Bone1");
    EXPECT_NEAR(a.bone("Bone0").m[3][0], s.bone0_x, 1e-5f) << c.time();
    EXPECT_NEAR(a.bone("Bone0").m[0][0], 1.0f, 1e-6f);
  }
  EXPECT_DOUBLE_EQ(c.time(), 2.5);
  // The track's position keeps growing past the period; wrapping happens when the keys are
  // sampled.
  EXPECT_DOUBLE_EQ(c.track_desc(0).position, 2.5);
}

TEST(Animation, TwoTracksBlendByWeight) {
  animated_arm a;
  animation_controller& c = *a.h.controller;
  ASSERT_TRUE(c.set_track_animation_set(1, 1));
  ASSERT_TRUE(c.set_track_enable(1, true));
  // There are two sets and two tracks, so index 2 is refused in both calls. The cases below still
  // need wave on track 1, so a refusal must not disturb the earlier assignment.
  EXPECT_FALSE(c.set_track_animation_set(1, 2));
  EXPECT_FALSE(c.set_track_weight(2, 1.0f));
  const struct {
    float w0, w1, speed1;
    double position0, position1;
    math::vector3 bone0;  // walk (2t, 0, 0) blended with wave (0, 4, 0)
  } cases[] = {
      {1.0f, 0.0f, 1.0f, 0.5, 0.0, {1.0f, 0.0f, 0.0f}},
      {0.25f, 0.75f, 1.0f, 0.5, 0.0, {0.25f, 3.0f, 0.0f}},
      {0.5f, 0.5f, 1.0f, 0.75, 0.0, {0.75f, 2.0f, 0.0f}},
      {0.0f, 2.0f, 1.0f, 0.5, 0.0, {0.0f, 4.0f, 0.0f}},
  };
  // The weights are divided by their sum. With 0.25 and 0.75 at 0.5 s, walk's x = 1 gives 0.25 and
  // wave's y = 4 gives 3. With 0 and 2 the result is y = 4, where an undivided sum would give 8.
  for (const auto& k : cases) {
    c.set_track_weight(0, k.w0);
    c.set_track_weight(1, k.w1);
    c.set_track_position(0, k.position0);
    c.set_track_position(1, k.position1);
    // Advancing by zero samples both tracks at exactly the positions just set and writes the
    // frames.
    c.advance_time(0.0);
    const math::matrix& m = a.bone("Bone0");
    EXPECT_NEAR(m.m[3][0], k.bone0.x, 1e-5f) << k.w0 << " " << k.w1;
    EXPECT_NEAR(m.m[3][1], k.bone0.y, 1e-5f) << k.w0 << " " << k.w1;
  }
  // Bone1 is animated by walk alone: wave's weight leaves its pose whole.
  c.set_track_weight(0, 0.25f);
  c.set_track_weight(1, 0.75f);
  c.set_track_position(0, 0.5);
  c.advance_time(0.0);
  expect_matrix_near(
      a.bone("Bone1"),
      math::matrix_multiply(math::matrix_rotation_z(-std::numbers::pi_v<float> / 4.0f),
                            math::matrix_translation(1.0f, 0.0f, 0.0f)),
      "Bone1");
  // Speeds and disabled tracks: only enabled tracks move.
  c.set_track_speed(1, 2.0f);
  c.set_track_enable(0, false);
  // Taken after the speed and enable calls, so the differences below come from the single advance
  // alone.
  const double before0 = c.track_desc(0).position, before1 = c.track_desc(1).position;
  c.advance_time(0.25);
  EXPECT_DOUBLE_EQ(c.track_desc(0).position, before0);
  // The track moves by elapsed time times speed: 0.25 * 2 = 0.5.
  EXPECT_DOUBLE_EQ(c.track_desc(1).position, before1 + 0.5);
}

TEST(Animation, KeysSampleBetweenAndBeyondThemselves) {
  animation_keys k;
  // Over 10 ticks the scale goes from 1 to 3 and the matrix keys move y from 0 to 10, so tick 2.5
  // gives 1.5 and 2.5. Ticks before the first key or after the last take that key's value, without
  // extrapolating or wrapping.
  k.scale = {{0, {1, 1, 1}}, {10, {3, 1, 1}}};
  k.matrix = {{0, math::matrix_translation(0, 0, 0)}, {10, math::matrix_translation(0, 10, 0)}};
  const srt_pose rest;
  const struct {
    double ticks;
    float scale_x, y;
  } cases[] = {{-5.0, 1.0f, 0.0f},
               {0.0, 1.0f, 0.0f},
               {2.5, 1.5f, 2.5f},
               {10.0, 3.0f, 10.0f},
               {99.0, 3.0f, 10.0f}};
  for (const auto& c : cases) {
    const srt_pose p = sample_keys(k, c.ticks, rest);
    EXPECT_FLOAT_EQ(p.scale.x, c.scale_x) << c.ticks;  // scale keys win over the matrix's
    EXPECT_FLOAT_EQ(p.translation.y, c.y) << c.ticks;
  }
  // A pose made of scale, turn and move comes back apart.
  srt_pose p;
  p.scale = {2.0f, 3.0f, 4.0f};
  p.rotation = math::quaternion_rotation_yaw_pitch_roll(0.3f, -0.2f, 0.1f);
  p.translation = {5.0f, 6.0f, 7.0f};
  // The matrices are compared and not the poses, since a decomposed rotation may come back as the
  // negated quaternion, which is the same turn.
  expect_matrix_near(pose_matrix(decompose_pose(pose_matrix(p))), pose_matrix(p), "round trip");
}

TEST(Animation, BrokenKeysFailWithAReason) {
  const struct {
    const char* what;
    const char* key;
    // Text the error must contain. Where it is empty, the search succeeds on any message, so that
    // row requires only that the load fails and says something.
    const char* reason;
  } cases[] = {
      {"count larger than the keys", "AnimationKey { 2; 5; 0;3;0,0,0;;; }", ""},
      {"too few values", "AnimationKey { 0; 1; 0;3;1,0,0;;; }", "3 values where 4"},
      {"unknown type", "AnimationKey { 3; 1; 0;3;1,0,0;;; }", "unknown type 3"},
      {"type given twice",
       "AnimationKey { 2; 1; 0;3;1,0,0;;; } AnimationKey { 2; 1; 0;3;1,0,0;;; }", "given twice"},
      {"times going back", "AnimationKey { 2; 2; 5;3;1,0,0;;, 1;3;0,0,0;;; }", "go back"},
  };
  for (const auto& c : cases) {
    // The key is placed in an otherwise complete animation of an existing bone, so the key itself
    // is what the load has to reject.
    const std::string text =
        figures::arm() + "AnimationSet s { Animation { {Bone1} " + c.key + " } }\n";
    basic_allocate_hierarchy allocator;
    loaded_hierarchy h;
    std::string error;
    EXPECT_FALSE(load_hierarchy(bytes(text), allocator, h, error)) << c.what;
    EXPECT_FALSE(error.empty()) << c.what;
    EXPECT_NE(error.find(c.reason), std::string::npos) << c.what << ": " << error;
  }
}

}  // namespace
}  // namespace platform::model
