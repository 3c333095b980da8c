// Animals: animal.cfg, the load's draws, kinds, meshes, animation sets and placing, and the
// built-in behaviour over a flat fixture with a lake (keeping near the viewer, where each kind
// is removed, leaving at night, taking fright) with the posing of the three kinds of mesh.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "animal_fixture.h"
#include "platform/model/vertex_mesh.h"
#include "scene_graph/mesh.h"
#include "scene_graph/shierarchy.h"

namespace {

using animal_test::animals;
using animal_test::hierarchy;
using animal_test::skinned_with_sets;
using animal_test::square;
using platform::math::vector3;

// Takes one number from the shared generator as a fraction from 0 to 1. Each call moves the
// sequence on by one, so the number and order of calls matter wherever a test predicts what a load
// will draw.
float draw() {
  return static_cast<float>(platform::os::random_int()) /
         static_cast<float>(platform::os::random_max);
}

// At 30 ticks a second the sets last 1 s, 0.5 s and 2 s. The timings in the fright and wrapping
// tests rest on these lengths.
const std::string gull_sets = skinned_with_sets({{"walk", 30}, {"pause", 15}, {"loiter", 60}});

// Each case parses its text straight into a fresh animal, without a folder, so a value left by one
// case cannot hide a miss in the next.
TEST_F(animals, ConfigIsReadAsPairsUpToTheDescriptionAndBadValuesAreMended) {
  using member = float animal::*;
  // The value comes before its bracketed key. The last pair for a key wins, so fps ends at 3.
  // Unknown keys are skipped and keys are case-sensitive, so [FPS] changes nothing. A lone @ ends
  // the pairs, which keeps the numbers in the bird's description out. A scale that is zero,
  // negative, not a number or too large for a float (1e39) becomes 1, while a negative rmin
  // becomes 0 and a negative rmax 1.
  const struct {
    const char* text;
    std::vector<std::pair<member, float>> values;
    // Cases that do not mention the flag expect it on, which is also the default. Any value other
    // than zero seems enough: 0.5 leaves it on and 0 turns it off.
    bool night = true;
  } cases[] = {
      {"",
       {{&animal::fps, 1.0f},
        {&animal::min_vel, 5.0f},
        {&animal::max_vel, 5.0f},
        {&animal::homing_constant, 0.25f},
        {&animal::min_angle_flap, 0.01f},
        {&animal::min_alt, 75.0f},
        {&animal::max_alt, 75.0f},
        {&animal::rmax, 100.0f},
        {&animal::rmin, 10.0f},
        {&animal::scale, 1.0f},
        {&animal::change_time, 10.0f},
        {&animal::loiter_prob, 0.5f}}},
      {"2 [fps]\n3\t[fps] 7 [speed] 4 [rmin] 5 [FPS]", {{&animal::fps, 3.0f}, {&animal::rmin, 4.0f}}},
      {"0.5 [night]", {}, true},
      {"1 [night] 0 [night]", {}, false},
      {"9 [rmax] 0 [night]\n@\nA bird. 0 [scale] 3 [rmax] 1 [night]",
       {{&animal::rmax, 9.0f}, {&animal::scale, 1.0f}},
       false},
      {"0 [scale]", {{&animal::scale, 1.0f}}},
      {"nan [scale] 5 [fps]", {{&animal::scale, 1.0f}, {&animal::fps, 5.0f}}},
      {"-2 [scale]", {{&animal::scale, 1.0f}}},
      {"1e39 [scale]", {{&animal::scale, 1.0f}}},
      {"2.5 [scale]", {{&animal::scale, 2.5f}}},
      {"-3 [rmin] -4 [rmax]", {{&animal::rmin, 0.0f}, {&animal::rmax, 1.0f}}},
  };
  for (const auto& c : cases) {
    animal a;
    a.read_config(c.text);
    for (const auto& [m, v] : c.values) EXPECT_FLOAT_EQ(a.*m, v) << c.text;
    EXPECT_EQ(a.night, c.night) << c.text;
  }
  // Unknown keys and mended values are silent; only a word standing where a number belongs is
  // reported.
  EXPECT_EQ(app.log_text(), "");

  // A word that is not a number ends the pairs with a line; what was read stays.
  add_folder("hawk", "4 [rmin] fast [rmax] 9 [fps]");
  // Reading stops at "fast", so rmax keeps its default of 100 and the valid "9 [fps]" behind it is
  // never reached, which leaves fps at 1.
  const animal& hawk = make("hawk");
  EXPECT_FLOAT_EQ(hawk.rmin, 4.0f);
  EXPECT_FLOAT_EQ(hawk.rmax, 100.0f);
  EXPECT_FLOAT_EQ(hawk.fps, 1.0f);
  EXPECT_EQ(app.log_text(), "animals\\hawk\\animal.cfg: fast is not a number\n");
}

TEST_F(animals, TheLoadDrawsItsMotionInOrderAndPlacesTheAnimalNearTheCamera) {
  add_folder("kite",
             "10 [min_alt] 30 [max_alt] 4 [min_vel] 8 [max_vel] 0.5 [homing_constant] 2 [fps] "
             "6 [change_time] 300 [rmax]");
  view_from({40.0f, 10.0f, -20.0f});
  // The tide of 3 less the vertical origin offset of 1 puts the sea at 2 in scene coordinates,
  // above the ground at 0. That is the 2 in the height expected below.
  proxie.tide_alt = 3.0f;
  proxie.origin_offset[1] = 1.0f;
  // The same seed is set twice: first to record the five fractions, then to rewind the generator
  // so that the load draws the same five. A draw added or moved in the load before the last of
  // these shifts the values and fails the test.
  platform::os::seed_random(5);
  float r[5];
  for (float& v : r) v = draw();
  platform::os::seed_random(5);
  const animal& a = make("kite");

  EXPECT_FLOAT_EQ(a.altitude, 10.0f + 20.0f * r[0]);
  EXPECT_FLOAT_EQ(a.speed, 4.0f + 4.0f * r[1]);
  EXPECT_FLOAT_EQ(a.homing_gain, 0.1f * 0.5f * r[2]);
  // The animation rate is fps scaled by the share of the top speed: 2 at the full 8 m/s, 1 at the
  // slowest 4 m/s.
  EXPECT_FLOAT_EQ(a.anim_rate, 2.0f * a.speed / 8.0f);
  EXPECT_FLOAT_EQ(a.phase, 100.0f * r[3]);
  EXPECT_FLOAT_EQ(a.change_timer, 6.0f * r[4]);
  // Within half the range of the camera; over dry ground below sea level the sea's level holds.
  const vector3 at = a.frame->world_position();
  // Half of the rmax of 300 is 150. The exact place is not predicted from the seed, only bounded
  // on each axis.
  EXPECT_LE(std::fabs(at.x - 40.0f), 150.0f);
  EXPECT_LE(std::fabs(at.z + 20.0f), 150.0f);
  EXPECT_FLOAT_EQ(at.y, 2.0f + a.altitude);
  // A load without a mesh reports false, yet the animal keeps its name, frame and motion, as the
  // checks above show.
  EXPECT_FALSE(loaded) << "no mesh";
  EXPECT_STREQ(a.name, "kite");
}

// Both altitudes below zero make a fish and both exactly zero a ground animal. Everything else is
// a flyer, including -5 to 1 and -2 to -0, since negative zero does not count as below zero.
TEST_F(animals, KindsFollowTheAltitudesAndEachIsPlacedAtItsHeight) {
  proxie.tide_alt = -5.0f;
  // Each at its altitude above `base`: the sea's level for a fish, else the higher of the
  // ground and the sea.
  const struct {
    const char* config;
    vector3 camera;
    bool underwater, on_ground;
    // The radius is half of rmax, capped by the fixture's fog distance for the medium: the fish
    // gets 30 instead of 100, and the last flyer 5000 instead of 10000.
    float radius, base;
  } cases[] = {
      // A fish within the sight under water.
      {"-8 [min_alt] -8 [max_alt] 200 [rmax]", {1500.0f, 2.0f, 0.0f}, true, false, 30.0f, -5.0f},
      {"0 [min_alt] 0 [max_alt] 20 [rmax]", {0.0f, 2.0f, 0.0f}, false, true, 10.0f, 0.0f},
      {"-5 [min_alt] 1 [max_alt] 20 [rmax]", {0.0f, 2.0f, 0.0f}, false, false, 10.0f, 0.0f},
      {"-2 [min_alt] -0 [max_alt] 20 [rmax]", {0.0f, 2.0f, 0.0f}, false, false, 10.0f, 0.0f},
      {"12 [min_alt] 12 [max_alt] 20000 [rmax]", {0.0f, 2.0f, 0.0f}, false, false, 5000.0f, 0.0f},
  };
  for (const auto& c : cases) {
    add_folder("beast", c.config);
    // The camera has to be moved before the load, because the load places the animal around it.
    view_from(c.camera);
    const animal& a = make("beast");
    EXPECT_EQ(a.underwater, c.underwater) << c.config;
    EXPECT_EQ(a.on_ground, c.on_ground) << c.config;
    const vector3 at = a.frame->world_position();
    EXPECT_LE(std::fabs(at.x - c.camera.x), c.radius) << c.config;
    EXPECT_LE(std::fabs(at.z - c.camera.z), c.radius) << c.config;
    EXPECT_FLOAT_EQ(at.y, c.base + a.altitude) << c.config;
  }
}

TEST_F(animals, TheMeshIsSkinnedElseAnimatedElseTheMorphPair) {
  // The scrambled file holds no readable model on purpose: its presence alone selects the skinned
  // kind. The load then fails without falling back to the hierarchy beside it, so skin_mesh is set
  // while has_sets and loaded stay false.
  const std::pair<std::string, std::string> skinned{"animal_s.x", gull_sets},
      scrambled_skinned{"animal_s.xx", "not a model"}, animated{"animal_a.x", hierarchy(30)},
      first{"animal1.x", square(0.0f, true)}, second{"animal2.x", square(4.0f, false)};
  const struct {
    const char* what;
    std::vector<std::pair<std::string, std::string>> files;
    bool skinned, animated, morph, loaded;
  } cases[] = {
      {"all", {skinned, animated, first, second}, true, false, false, true},
      {"the scrambled name counts", {scrambled_skinned, animated}, true, false, false, false},
      {"hierarchy and morph", {animated, first, second}, false, true, false, true},
      {"morph", {first, second}, false, false, true, true},
      {"half a morph", {first}, false, false, false, false},
      {"nothing", {}, false, false, false, false},
  };
  int n = 0;
  for (const auto& c : cases) {
    // A folder of its own for each case, since mesh files left by an earlier case would change
    // which kind is chosen.
    const std::string name = "beast" + std::to_string(n++);
    add_folder(name, "", c.files);
    const animal& a = make(name.c_str());
    EXPECT_EQ(a.skin_mesh != nullptr, c.skinned) << c.what;
    EXPECT_EQ(a.has_sets, c.skinned && c.loaded) << c.what;
    EXPECT_EQ(a.anim_mesh != nullptr && a.animated, c.animated) << c.what;
    EXPECT_EQ(a.morph, c.morph) << c.what;
    EXPECT_EQ(loaded, c.loaded) << c.what;
    ASSERT_NE(a.frame, nullptr) << c.what << ": the animal stays, drawn or not";
  }
}

TEST_F(animals, OnlyTheFirstTwelveAnimationSetsCount) {
  // Ten fillers take indices 0 to 9, so loiter and walk fill the last two places that count and
  // pause falls just past them.
  std::vector<std::pair<std::string, int>> sets;
  for (int i = 0; i < 10; ++i) sets.push_back({"idle" + std::to_string(i), 10});
  sets.push_back({"loiter", 45});  // 10
  sets.push_back({"walk", 30});    // 11
  sets.push_back({"pause", 15});   // 12: not looked at
  add_folder("many", "", {{"animal_s.x", skinned_with_sets(sets)}});
  const animal& a = make("many");
  ASSERT_TRUE(a.has_sets);
  EXPECT_FLOAT_EQ(a.walk_set, 11.0f);
  EXPECT_NEAR(a.walk_period, 1.0f, 1e-5f);
  EXPECT_FLOAT_EQ(a.loiter_set, 10.0f);
  EXPECT_NEAR(a.loiter_period, 1.5f, 1e-5f);
  // Index 0 is also a real set, idle0, so it is the period of 0 that shows no pause set was found.
  EXPECT_FLOAT_EQ(a.pause_set, 0.0f);
  EXPECT_FLOAT_EQ(a.pause_period, 0.0f);
}

TEST_F(animals, NamesThatCannotBeAFolderAreRefused) {
  add_folder("gull", "");
  // The cases cover an empty name, a parent folder, both kinds of path separator, a name of 32
  // characters and a control character.
  for (const std::string& bad : {std::string(""), std::string(".."), std::string("../gull"),
                                std::string("a\\b"), std::string(32, 'g'), std::string("g\tx")}) {
    app.clear_log();
    animal& a = make(bad.c_str());
    EXPECT_FALSE(loaded) << bad;
    EXPECT_EQ(a.frame, nullptr) << bad;
    EXPECT_STREQ(a.name, "") << bad;
    EXPECT_EQ(app.log_text(), "Failed to load " + bad + "\n");
    // A refused animal has no frame, so update must cope with a null one.
    a.update();  // nothing to move
  }
}

// Built-in behaviour. Animals that stand still (speed 0) and do not drift show the rules alone.
constexpr const char* still = "0 [min_vel] 0 [max_vel] 20 [min_alt] 20 [max_alt] 100 [rmax] ";

TEST_F(animals, TheViewerBeyondTheRangeOnAnAxisBringsTheAnimalTwiceTheRangeNearer) {
  add_folder("still", still);
  // With rmax 100 the jump is 200 towards the viewer at the origin, and each axis is handled
  // alone: 150 becomes -50, -101 becomes 99, and 99 stays because it is within the range. In the
  // fifth case both axes jump in one step.
  const struct {
    float x, z, expected_x, expected_z;
  } cases[] = {
      {150.0f, 0.0f, -50.0f, 0.0f},   {-150.0f, 0.0f, 50.0f, 0.0f},
      {0.0f, 120.0f, 0.0f, -80.0f},   {0.0f, -101.0f, 0.0f, 99.0f},
      {150.0f, -150.0f, -50.0f, 50.0f}, {99.0f, -99.0f, 99.0f, -99.0f},
  };
  for (const auto& c : cases) {
    animal& a = make("still");
    place(a, {c.x, 20.0f, c.z});
    step(a);
    const vector3 at = a.frame->world_position();
    EXPECT_FLOAT_EQ(at.x, c.expected_x) << c.x << ", " << c.z;
    EXPECT_FLOAT_EQ(at.z, c.expected_z) << c.x << ", " << c.z;
    EXPECT_FALSE(a.remove);
  }
}

TEST_F(animals, EachKindIsRemovedWhereItCannotLive) {
  const float lake = 1500.0f, shallows = 1050.0f;
  const struct {
    const char* what;
    const char* config;
    vector3 at;
    float camera_y;
    // For the first two flyers the limit is 20 + 5 × 10 = 70, so a camera at 71 removes the animal
    // and one at 69 does not.
    bool removed;
  } cases[] = {
      {"flyer, viewer 5 rmax above", "20 [min_alt] 20 [max_alt] 10 [rmax]", {0, 20, 0}, 71, true},
      {"flyer, viewer just below", "20 [min_alt] 20 [max_alt] 10 [rmax]", {0, 20, 0}, 69, false},
      {"ground animal in water", "0 [min_alt] 0 [max_alt]", {shallows, 0, 0}, 2, true},
      {"ground animal on land", "0 [min_alt] 0 [max_alt]", {0, 0, 0}, 2, false},
      {"fish in the shallows", "-8 [min_alt] -8 [max_alt]", {shallows, -2, 0}, -1, true},
      {"fish in deep water", "-8 [min_alt] -8 [max_alt]", {lake, -8, 0}, -1, false},
      {"flyer that dips, over the lake", "-5 [min_alt] 1 [max_alt]", {lake, 1, 0}, 2, true},
      {"flyer that dips, over land", "-5 [min_alt] 1 [max_alt]", {0, 1, 0}, 2, false},
  };
  for (const auto& c : cases) {
    add_folder("kind", std::string("0 [min_vel] 0 [max_vel] 1 [night] ") + c.config);
    // The camera stays 5 m away along z, inside even the smallest rmax of 10, so the jump towards
    // the viewer cannot move the animal off the ground or water being tested.
    view_from({c.at.x, c.camera_y, c.at.z + 5.0f});
    animal& a = make("kind");
    place(a, c.at);
    step(a);
    EXPECT_EQ(a.remove, c.removed) << c.what;
  }
}

TEST_F(animals, WithoutTheNightFlagItLeavesAtNightOnlyWhileNotTurningHard) {
  const struct {
    const char* what;
    const char* night;
    vector3 camera;  // the animal at (0, 20, 0) heads north
    bool removed;
  } cases[] = {
      {"viewer ahead", "0 [night]", {0.0f, 2.0f, 10.0f}, true},
      {"viewer abeam: turning", "0 [night]", {10.0f, 2.0f, 0.0f}, false},
      {"night animal", "1 [night]", {0.0f, 2.0f, 10.0f}, false},
  };
  proxie.night = 1;
  for (const auto& c : cases) {
    // The load scales the homing gain by a random fraction. A large constant against a tiny
    // threshold lets the viewer abeam count as a hard turn, while a viewer straight ahead needs no
    // turn.
    add_folder("owl", std::string(still) + "10 [homing_constant] 0.001 [min_angle_flap] " +
                          c.night);
    view_from(c.camera);
    animal& a = make("owl");
    place(a, {0.0f, 20.0f, 0.0f});
    step(a);
    EXPECT_EQ(a.remove, c.removed) << c.what << ", turn rate " << a.turn_rate;
  }
}

TEST_F(animals, FrightPausesAnimalsWithSetsUntilTheirTimeIsUp) {
  // Pause lasts 0.5 s of phase at half the fps: one second; change_time 3 s.
  add_folder("gull", std::string(still) + "1 [fps] 3 [change_time] 0 [loiter_prob] 30 [rmin]",
             {{"animal_s.x", gull_sets}});
  animal& a = make("gull");
  ASSERT_TRUE(a.has_sets);
  place(a, {0.0f, 20.0f, -10.0f});  // the viewer ahead, within rmin
  // The step moves the clock before it updates, hence the extra 100 ms in alarm_until: 1000 + 100
  // + 3000 = 4100.
  const std::uint32_t start = proxie.clock_ms;
  step(a);
  EXPECT_EQ(a.state, animal::pause);
  EXPECT_EQ(a.alarm_until, static_cast<std::int32_t>(start + 100 + 3000));
  EXPECT_FLOAT_EQ(a.speed, 0.0f);
  // Each 0.1 s frame adds 0.05 to the phase, so ten frames fill the pause of 0.5; the eleventh
  // leaves room for rounding.
  step(a, 11);
  EXPECT_EQ(a.state, animal::walk) << "after its pause set's period";
  // Still close, but the fright holds off until the clock passes alarm_until.
  while (proxie.clock_ms + 100 <= static_cast<std::uint32_t>(a.alarm_until)) {
    step(a);
    ASSERT_EQ(a.state, animal::walk) << proxie.clock_ms;
  }
  // The loop leaves the clock at 4100, equal to alarm_until and still held off. This step takes it
  // to 4200, and the fright starts again.
  step(a);
  EXPECT_EQ(a.state, animal::pause);
}

TEST_F(animals, FrightWithoutAPauseSetStillStopsTheAnimal) {
  add_folder("tern", "6 [min_vel] 6 [max_vel] 20 [min_alt] 20 [max_alt] 30 [rmin]",
             {{"animal_s.x", skinned_with_sets({{"walk", 30}})}});
  animal& a = make("tern");
  ASSERT_TRUE(a.has_sets);
  EXPECT_FLOAT_EQ(a.speed, 6.0f);
  place(a, {0.0f, 20.0f, -10.0f});
  step(a);
  EXPECT_FLOAT_EQ(a.speed, 0.0f);
  EXPECT_FLOAT_EQ(a.pause_period, 0.0f);
  // An animal above the water is left alone by a viewer under it.
  proxie.camera_above_water = 0;
  // The same place as before, with only the camera's above-water flag changed, so the flag alone
  // decides that this animal keeps its speed.
  animal& b = make("tern");
  place(b, {0.0f, 20.0f, -10.0f});
  step(b);
  EXPECT_FLOAT_EQ(b.speed, 6.0f);
}

TEST_F(animals, TheMorphBlendsPositionsOnlyAndPosesWrapAtTheirPeriods) {
  add_folder("fish", "-8 [min_alt] -2 [max_alt]",
             {{"animal1.x", square(0.0f, true)}, {"animal2.x", square(4.0f, false)}});
  animal& fish = make("fish");
  ASSERT_TRUE(fish.morph);
  const platform::model::vertex_mesh& drawn = *fish.morph_mesh->d3dx_mesh;
  ASSERT_EQ(drawn.format(), platform::model::plain_vertex_format());
  ASSERT_EQ(drawn.vertex_count(), 4u);
  // Each vertex as position, normal and texture coordinate.
  const auto vertices = [&drawn] {
    // Eight floats a vertex: three of position, three of normal and two of texture coordinate. A
    // fresh copy is taken at each call, so the snapshot in `before` is not altered by later
    // blends.
    std::vector<float> v(drawn.vertex_count() * 8);
    std::memcpy(v.data(), drawn.vertex_data().data(), v.size() * sizeof(float));
    return v;
  };
  const std::vector<float> before = vertices();
  // s = sin 2πp: the first shape has weight (1 − s) / 2; its square spans y 0..2, the
  // second's 4..6.
  const struct {
    // The lower edge lies at 4 × (1 + s) / 2. For p = 1/12, s is 0.5 and the edge is at 3; for p =
    // 0.75, s is -1 and only the first shape is left, at 0. A phase of 1.25 wraps to 0.25 and
    // gives the same pose.
    float p, low, wrapped;
  } cases[] = {{0.0f, 2.0f, 0.0f}, {0.25f, 4.0f, 0.25f}, {0.75f, 0.0f, 0.75f},
               {1.25f, 4.0f, 0.25f}, {1.0f / 12.0f, 3.0f, 1.0f / 12.0f}};
  for (const auto& c : cases) {
    float p = c.p;
    fish.animate(&p);
    EXPECT_FLOAT_EQ(p, c.wrapped);
    const std::vector<float> v = vertices();
    for (std::size_t i = 0; i < 4; ++i) {
      const float* at = &v[i * 8];
      const float* was = &before[i * 8];
      EXPECT_FLOAT_EQ(at[0], was[0]) << c.p;
      // The edge a vertex belongs to is told from its height before blending, 0 or 2; the upper
      // edge stays 2 above the lower, as both squares are equally tall.
      EXPECT_NEAR(at[1], was[1] < 1.5f ? c.low : c.low + 2.0f, 1e-5f) << c.p;
      for (int k = 3; k < 8; ++k) EXPECT_EQ(at[k], was[k]) << "normal and texture left, " << k;
    }
  }

  add_folder("gull", "", {{"animal_s.x", gull_sets}});
  animal& gull = make("gull");
  float p = 1.25f;  // the walk set is 1 s long
  gull.animate(&p);
  EXPECT_FLOAT_EQ(p, 0.25f);

  add_folder("deer", "0 [min_alt] 0 [max_alt]", {{"animal_a.x", hierarchy(30)}});
  animal& deer = make("deer");
  ASSERT_TRUE(deer.animated);
  EXPECT_FLOAT_EQ(deer.anim_mesh->max_time, 30.0f);
  // The hierarchy's phase runs in ticks, unlike the skinned sets' seconds, so 31 wraps at max_time
  // 30 to 1.
  p = 31.0f;
  deer.animate(&p);
  EXPECT_FLOAT_EQ(p, 1.0f);
}

}  // namespace
