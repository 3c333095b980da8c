// Animated .x models without a device: the order of the node tree and its lists, the sampling
// of every key kind, posing and the per-frame advance, node search, the ray test, and loads
// that fail or half-fail.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "app/d3d_app.h"
#include "platform/math/math.h"
#include "scene/scene_proxie.h"
#include "scene_graph/shierarchy.h"
#include "support/temp_folder.h"

namespace {

namespace math = platform::math;
namespace model = platform::model;
namespace os = platform::os;

// A square of half size h in the xy plane centred at (cx, 0, 0), facing -z.
std::string square(float cx, float h) {
  char buf[512];
  std::snprintf(buf, sizeof buf,
                "Mesh { 4; %f;%f;0.0;, %f;%f;0.0;, %f;%f;0.0;, %f;%f;0.0;;"
                " 2; 3;0,1,2;, 3;0,2,3;; }",
                cx - h, -h, cx - h, h, cx + h, h, cx + h, -h);
  return buf;
}

const std::string header = "xof 0303txt 0032\n";

// Three wheels in file order: bare (no mesh), ok (centred), off (centred 2 m away); one
// animation per wheel; the second names the mesh "hub", which no frame of the model is named.
std::string gear_file() {
  return header + "Frame gear {\n Frame wheel_bare { }\n Frame wheel_ok { Mesh hub" +
         square(0.0f, 0.5f).substr(4) + " }\n Frame wheel_off { " + square(2.0f, 0.5f) +
         " }\n}\n"
         "AnimationSet roll {\n"
         " Animation first { {wheel_ok} AnimationKey { 2; 2; 0;3;0.0,0.0,0.0;;, "
         "40;3;4.0,0.0,0.0;;; } }\n"
         " Animation lost { {hub} AnimationKey { 2; 1; 0;3;1.0,1.0,1.0;;; } }\n"
         " Animation last { {wheel_off} AnimationKey { 2; 1; 60;3;0.0,9.0,0.0;;; } }\n"
         "}\n";
}

std::string nested_frames(int depth) {
  std::string s;
  for (int i = 0; i < depth; ++i) s += "Frame {";
  return s + std::string(static_cast<std::size_t>(depth), '}');
}

// Frame k holds frame k - 1 twice by reference: 2^depth placements of the first frame.
std::string doubling_frames(int depth) {
  std::string s = header + "Frame f0 { " + square(0.0f, 1.0f) + " }\n";
  for (int k = 1; k <= depth; ++k) {
    const std::string prev = "f" + std::to_string(k - 1);
    s += "Frame f" + std::to_string(k) + " { {" + prev + "} {" + prev + "} }\n";
  }
  return s;
}

class shierarchy_files : public ::testing::Test {
 protected:
  void SetUp() override { app.clear_log(); }
  void TearDown() override { app.clear_log(); }
  std::string write(const std::string& name, const std::string& text) {
    folder_.write(name, text);
    return name;
  }
  test_support::temp_folder folder_;
};

std::vector<std::string> child_names(const SFrame& node) {
  std::vector<std::string> names;
  for (const SFrame* c = node.first_child; c; c = c->sibling) names.push_back(c->name);
  return names;
}

TEST(SFrameTree, NewChildrenFollowTheFirstAndMeshesGoFirst) {
  SFrame parent;
  SFrame a, b, c;
  a.name = "a";
  b.name = "b";
  c.name = "c";
  parent.add_child(&a);
  parent.add_child(&b);
  parent.add_child(&c);
  EXPECT_EQ(child_names(parent), (std::vector<std::string>{"a", "c", "b"}));
  SMesh m1, m2;
  parent.add_mesh(&m1);
  parent.add_mesh(&m2);
  EXPECT_EQ(parent.meshes, &m2);
  EXPECT_EQ(m2.next, &m1);
  EXPECT_EQ(parent.find("b"), &b);
  EXPECT_EQ(parent.find("d"), nullptr);
  parent.first_child = nullptr;  // the stack objects are not the tree's to free
}

// The keys of one node and the pose they give its target at a time.
struct sampling_case {
  const char* what;
  std::function<void(model::animation_keys&)> keys;
  float ticks;
  int row;  // the target matrix row checked
  math::vector3 expected;
};

model::rotation_key turn_z(std::uint32_t time, float angle) {
  return {time, {0.0f, 0.0f, std::sin(angle / 2.0f), std::cos(angle / 2.0f)}};
}

model::matrix_key moved(std::uint32_t time, float x) {
  return {time, math::matrix_translation(x, 0.0f, 0.0f)};
}

TEST(SFrameKeys, SampleEveryKindAtTheWrappedTime) {
  const float h = std::sqrt(0.5f);
  const float quarter = 3.14159265f / 2.0f;
  const sampling_case cases[] = {
      // Rotations slerp between the conjugated keys: a turn of +90 degrees about z poses as -45
      // halfway, and the keys wrap at the last key time.
      {"rotation halfway after a wrap",
       [&](auto& k) {
         k.rotation = {turn_z(0, 0.0f), turn_z(30, quarter)};
       },
       45.0f,
       0,
       {h, -h, 0.0f}},
      {"rotation at the last key time is the first key",
       [&](auto& k) {
         k.rotation = {turn_z(0, 0.0f), turn_z(30, quarter)};
       },
       30.0f,
       0,
       {1.0f, 0.0f, 0.0f}},
      {"rotation alone keeps the file's place",
       [&](auto& k) {
         k.rotation = {turn_z(0, 0.0f), turn_z(30, quarter)};
       },
       10.0f,
       3,
       {5.0f, 6.0f, 7.0f}},
      {"position interpolates",
       [](auto& k) {
         k.position = {{0, {0.0f, 0.0f, 0.0f}}, {10, {10.0f, 20.0f, 30.0f}}};
       },
       5.0f,
       3,
       {5.0f, 10.0f, 15.0f}},
      {"scale interpolates",
       [](auto& k) {
         k.scale = {{0, {1.0f, 1.0f, 1.0f}}, {10, {3.0f, 3.0f, 3.0f}}};
       },
       5.0f,
       0,
       {2.0f, 0.0f, 0.0f}},
      {"scale then rotation",
       [&](auto& k) {
         k.scale = {{0, {2.0f, 2.0f, 2.0f}}};
         k.rotation = {turn_z(0, -quarter)};
       },
       3.0f,
       0,
       {0.0f, 2.0f, 0.0f}},
      {"a single key poses at every time",
       [](auto& k) {
         k.position = {{0, {4.0f, 4.0f, 4.0f}}};
       },
       17.0f,
       3,
       {4.0f, 4.0f, 4.0f}},
      {"matrix keys keep the earlier key at half way",
       [](auto& k) {
         k.matrix = {moved(0, 1.0f), moved(10, 2.0f), moved(20, 3.0f)};
       },
       5.0f,
       3,
       {1.0f, 0.0f, 0.0f}},
      {"matrix keys take the later key past half way",
       [](auto& k) {
         k.matrix = {moved(0, 1.0f), moved(10, 2.0f), moved(20, 3.0f)};
       },
       5.1f,
       3,
       {2.0f, 0.0f, 0.0f}},
      {"matrix keys win over the others",
       [](auto& k) {
         k.matrix = {moved(0, 1.0f), moved(10, 2.0f)};
         k.position = {{0, {9.0f, 9.0f, 9.0f}}};
       },
       1.0f,
       3,
       {1.0f, 0.0f, 0.0f}},
  };
  for (const sampling_case& c : cases) {
    SCOPED_TRACE(c.what);
    SFrame node, target;
    target.file_transform = math::matrix_translation(5.0f, 6.0f, 7.0f);
    node.target = &target;
    c.keys(node.keys);
    node.set_time(c.ticks);
    EXPECT_NEAR(target.rotation.m[c.row][0], c.expected.x, 1e-4f);
    EXPECT_NEAR(target.rotation.m[c.row][1], c.expected.y, 1e-4f);
    EXPECT_NEAR(target.rotation.m[c.row][2], c.expected.z, 1e-4f);
  }
}

TEST(SFrameKeys, NodesWithoutTargetOrKeysChangeNothing) {
  SFrame keyless, target;
  target.rotation = math::matrix_translation(1.0f, 2.0f, 3.0f);
  keyless.target = &target;
  keyless.set_time(4.0f);
  EXPECT_FLOAT_EQ(target.rotation.m[3][1], 2.0f);
  SFrame untargeted;
  untargeted.keys.position = {{0, {7.0f, 7.0f, 7.0f}}};
  untargeted.set_time(4.0f);  // nothing to pose, and no crash
}

TEST(SHierarchyAdvance, LoopingAndTriggeredObjects) {
  const float saved_frame_time = proxie.frame_time;
  proxie.frame_time = 0.1f;
  SHierarchy looping;
  looping.playing = true;
  looping.max_time = 60.0f;
  looping.anim_time = 59.0f;
  looping.update();
  EXPECT_NEAR(looping.anim_time, 2.0f, 1e-4f);

  SHierarchy door;
  door.playing = true;
  door.max_time = 60.0f;
  door.trigger_distance = 50.0f;
  door.camera_distance = 40.0f;
  for (int i = 0; i < 30; ++i) door.update();
  EXPECT_NEAR(door.anim_time, 59.9f, 1e-4f);
  door.camera_distance = 60.0f;
  for (int i = 0; i < 30; ++i) door.update();
  EXPECT_FLOAT_EQ(door.anim_time, 0.0f);
  proxie.frame_time = saved_frame_time;
}

TEST_F(shierarchy_files, LoadsTreeAnimationsBoundsAndPoses) {
  SHierarchy h;
  ASSERT_EQ(h.load(write("Gear.X", gear_file()).c_str()), os::s_ok) << app.log_text();
  EXPECT_STREQ(h.name, "gear.x");
  EXPECT_STREQ(h.texture_folder, ".");
  ASSERT_NE(h.current_model, nullptr);
  const SFrame* gear = h.current_model->root->first_child;
  ASSERT_NE(gear, nullptr);
  EXPECT_EQ(child_names(*gear), (std::vector<std::string>{"wheel_bare", "wheel_off", "wheel_ok"}));
  // Animation nodes: newest first, the one with the unknown frame left without a target.
  std::vector<const SFrame*> animations;
  for (const SFrame* a = h.current_model->animations; a; a = a->next_animated) {
    animations.push_back(a);
  }
  ASSERT_EQ(animations.size(), 3u);
  EXPECT_EQ(animations[0]->target->name, "wheel_off");
  EXPECT_EQ(animations[1]->target, nullptr);
  EXPECT_EQ(animations[2]->target->name, "wheel_ok");
  EXPECT_NE(app.log_text().find("hub"), std::string::npos);
  EXPECT_FLOAT_EQ(h.max_time, 60.0f);
  // The box holds both squares: x from -0.5 to 2.5.
  EXPECT_NEAR(h.box_min.x, -0.5f, 1e-4f);
  EXPECT_NEAR(h.box_max.x, 2.5f, 1e-4f);

  SFrame* ok = h.find_node("wheel");
  ASSERT_NE(ok, nullptr);
  EXPECT_EQ(ok->name, "wheel_ok");
  h.set_time(20.0f);
  EXPECT_NEAR(ok->combined.m[3][0], 2.0f, 1e-4f);
  h.set_time(20.005f);  // within the threshold: no new pose
  EXPECT_FLOAT_EQ(h.posed_time, 20.0f);
}

TEST_F(shierarchy_files, FailedLoadsAreLoggedAndKeepTheModel) {
  SHierarchy h;
  ASSERT_EQ(h.load(write("gear.x", gear_file()).c_str()), os::s_ok);
  const SModel* before = h.current_model;
  const struct {
    const char* what;
    std::string file;
  } cases[] = {
      {"missing", ""},
      {"cut short", gear_file().substr(0, 60)},
      {"faces past the vertices",
       header + "Frame f { Mesh { 3; 0.0;0.0;0.0;, 1.0;0.0;0.0;, 0.0;1.0;0.0;; 1; 3;0,1,7;; } }"},
      {"frames nested too deep", header + nested_frames(100)},
      {"references multiplying frames", doubling_frames(24)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    app.clear_log();
    const std::string name = c.file.empty() ? "absent.x" : write("bad.x", c.file);
    EXPECT_NE(h.load(name.c_str()), os::s_ok);
    EXPECT_FALSE(app.log_text().empty());
    EXPECT_EQ(h.current_model, before);
    EXPECT_EQ(h.models, before);
  }
}

TEST_F(shierarchy_files, BrokenKeysStopOnlyTheirAnimation) {
  const std::string file =
      header + "Frame a { " + square(0.0f, 1.0f) +
      " }\n"
      "AnimationSet s { Animation { {a} AnimationKey { 3; 1; 0;3;1.0,1.0,1.0;;; } } }\n";
  SHierarchy h;
  EXPECT_EQ(h.load(write("keys.x", file).c_str()), os::s_ok);
  EXPECT_FALSE(app.log_text().empty());
  ASSERT_NE(h.current_model->animations, nullptr);
  EXPECT_TRUE(h.current_model->animations->keys.empty());
}

TEST_F(shierarchy_files, KeysAreTakenAsStoredWhateverTheirValueCountsAndOrder) {
  struct stored_case {
    const char* what;
    const char* key;
    std::size_t keys;
    float ticks;
    math::vector3 pose;
  };
  // The time wraps at the last key's 20 ticks; at 10 the pose lies a quarter of the way from
  // the first key to the next later one.
  const stored_case going_back{"times going back",
                               "2; 3; 0;3;0.0,0.0,0.0;;, 40;3;4.0,0.0,0.0;;, 20;3;2.0,0.0,0.0;;",
                               3,
                               10.0f,
                               {1.0f, 0.0f, 0.0f}};
  // Two values given where a position has three: the key takes the next cell as its third, and
  // the list, too short for a second key, ends.
  const stored_case too_few{"a value count too small",
                            "2; 2; 0;2;1.0,2.0;;, 40;3;4.0,0.0,0.0;;",
                            1,
                            10.0f,
                            {1.0f, 2.0f, 0.0f}};
  for (const stored_case& c : {going_back, too_few}) {
    SCOPED_TRACE(c.what);
    app.clear_log();
    const std::string file = header + "Frame a { " + square(0.0f, 1.0f) +
                             " }\nAnimationSet s { Animation { {a} AnimationKey { " + c.key +
                             "; } } }\n";
    SHierarchy h;
    ASSERT_EQ(h.load(write("keys.x", file).c_str()), os::s_ok);
    EXPECT_EQ(app.log_text(), "");
    ASSERT_NE(h.current_model->animations, nullptr);
    EXPECT_EQ(h.current_model->animations->keys.position.size(), c.keys);
    h.set_time(c.ticks);
    const SFrame* a = h.current_model->animations->target;
    ASSERT_NE(a, nullptr);
    EXPECT_FLOAT_EQ(a->rotation.m[3][0], c.pose.x);
    EXPECT_FLOAT_EQ(a->rotation.m[3][1], c.pose.y);
    EXPECT_NEAR(a->rotation.m[3][2], c.pose.z, 1e-6f);
  }
}

TEST_F(shierarchy_files, RayHitsTheCrossedRectanglesOfTheBox) {
  SHierarchy h;
  ASSERT_EQ(h.load(write("one.x", header + "Frame a { " + square(0.0f, 1.0f) + " }\n").c_str()),
            os::s_ok);
  h.set_position(0.0f, 0.0f, 10.0f);
  frame* hit = nullptr;
  float distance = 0.0f;
  // Straight at the centre from 5 m in front: the rectangle at z = centre z answers.
  EXPECT_TRUE(h.hit_ray({0.0f, 0.0f, 1.0f}, {0.0f, 0.0f, 5.0f}, hit, distance));
  EXPECT_EQ(hit, &h);
  EXPECT_NEAR(distance, -5.0f, 1e-3f);
  EXPECT_NEAR(std::fabs(proxie.last_hit_normal[2]), 1.0f, 1e-4f);
  // A ray passing 3 m to the side misses without asking the triangles.
  hit = nullptr;
  EXPECT_FALSE(h.hit_ray({0.0f, 0.0f, 1.0f}, {3.0f, 0.0f, 5.0f}, hit, distance));
  EXPECT_EQ(hit, nullptr);
}

}  // namespace
