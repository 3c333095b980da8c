// Arrays on a small shore: the scatter and its dry drop, the bounds, the rescale and the growth
// past the capacity, the camera-following field, the drawing order and its throttle, the strobe
// and the sway, the drawn counts, the ray test's two modes and the drawing rules' formulas.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "billboard_fixture.h"
#include "platform/os/random.h"
#include "scenery/array.h"

namespace {

using namespace scenery_test;
using platform::math::vector3;

// Adds two ways of laying out an array to the loaded shore scenery and its camera: a random
// scatter and an evenly spaced line. The tests then move the camera or the clock, call render or
// update, and read the array's public state. Heights follow the fixture's slope of 4 m a column,
// so column 15 lies at 0 m and column 24 at 36 m.
class arrays : public billboard_field {
 protected:
  // An array of n instances scattered around (x, z) on the ground.
  void scatter(array& a, int n, float radius, float x, float z, bool bound = false) {
    // A fixed seed makes the offsets and phases the same on every run, which the statistical
    // bounds in the tests rely on.
    platform::os::seed_random(7);
    a.count = n;
    a.array_radius = radius;
    a.texture_bound = bound;
    a.texture_mask = 0x2;
    a.set_position(x, ground(x, z), z);
    a.load("missing.dds");
  }
  // Instances along +z from the array's place, `step` metres apart (design mode keeps them
  // where they are laid).
  void line_of(array& a, int n, float step, float x, float z) {
    proxie.design_mode = 1;
    a.set_position(x, ground(x, z), z);
    const float length = step * static_cast<float>(n - 1);
    // The second argument is chosen so that length / (2 * argument) is n + 0.5. For n = 5 and step
    // = 20 the length is 80 and the argument 7.27, giving 5.5, so a rounding error cannot tip the
    // count to a neighbouring number. n must be at least 2, or the length is zero.
    world.land.lay_line(a, 1.5707964f, 0.5f * length / (static_cast<float>(n) + 0.5f), 0.0f, length,
                        0.0f);
    proxie.design_mode = 0;
  }
};

TEST_F(arrays, ScatterStaysInTheSquareOnTheGroundWithTheWholeDiagonalAsRadius) {
  array a;
  const float x = 24 * spacing, z = 12 * spacing;
  scatter(a, 200, 50.0f, x, z);
  ASSERT_EQ(a.count, 200);  // all of it is dry land
  float top = -1e9f;
  vector3 lo{1e9f, 1e9f, 1e9f}, hi{-1e9f, -1e9f, -1e9f};
  for (int i = 0; i < a.count; ++i) {
    const vector3 o = a.offset(i);
    EXPECT_LE(std::fabs(o.x), 50.0f);
    EXPECT_LE(std::fabs(o.z), 50.0f);
    // Offsets are relative to the array's place in height too, so the place's y is added before
    // comparing with the ground.
    EXPECT_NEAR(o.y + a.world_position().y, ground(x + o.x, z + o.z), 1e-3f);
    top = std::max(top, o.y);
    lo = {std::min(lo.x, o.x), std::min(lo.y, o.y), std::min(lo.z, o.z)};
    hi = {std::max(hi.x, o.x), std::max(hi.y, o.y), std::max(hi.z, o.z)};
  }
  EXPECT_FLOAT_EQ(a.box_max.y, top + a.quad_height);
  // The box reaches one quad above the highest foot, and the diagonal has to be taken with that
  // top.
  hi.y = top + a.quad_height;
  EXPECT_NEAR(a.radius, platform::math::length(hi - lo), 1e-3f);
  // The square is 100 m wide, so its half diagonal is 70.7 and its whole diagonal 141.4; a radius
  // above 100 can only come from the whole one.
  EXPECT_GT(a.radius, 100.0f);  // more than the square's half diagonal
}

TEST_F(arrays, OnAShoreADryFieldShrinksAndATextureBoundOneKeepsEveryInstance) {
  const float x = 15 * spacing, z = 12 * spacing;  // the shore line
  array dry, bound;
  scatter(dry, 200, 60.0f, x, z);
  scatter(bound, 200, 60.0f, x, z, true);
  EXPECT_GT(dry.count, 20);
  // The shore line halves the square, so roughly 100 of 200 should remain; the limits leave wide
  // room for the random draw.
  EXPECT_LT(dry.count, 180);
  for (int i = 0; i < dry.count; ++i) {
    const vector3 o = dry.offset(i);
    EXPECT_GE(ground(x + o.x, z + o.z), 0.0f);
  }
  EXPECT_EQ(bound.count, 200);
}

TEST_F(arrays, AnEmptyArrayIsNeverDrawnNorHit) {
  array a;
  scatter(a, 0, 50.0f, 24 * spacing, 12 * spacing);
  a.render();
  a.draw_faded();
  EXPECT_EQ(a.drawn_count, 0);
  frame* hit = nullptr;
  float d = 0.0f;
  EXPECT_FALSE(a.hit_ray({0, 0, 1}, world.camera.world_position(), hit, d));
  EXPECT_EQ(hit, nullptr);
}

TEST_F(arrays, DoublingTheRadiusDoublesTheOffsetsAndDrawsNewPhases) {
  array a;
  scatter(a, 50, 40.0f, 24 * spacing, 12 * spacing);
  std::vector<vector3> before;
  std::vector<float> sines;
  for (int i = 0; i < a.count; ++i) {
    before.push_back(a.offset(i));
    sines.push_back(a.sway_sine[i]);
  }
  a.array_radius = 80.0f;
  // The rescale factor is the new radius over the last one, 80 / 40 = 2. The heights are not
  // compared, because the ground under a moved instance differs.
  a.set_radius();
  int new_phases = 0;
  for (int i = 0; i < a.count; ++i) {
    EXPECT_FLOAT_EQ(a.offset(i).x, 2.0f * before[i].x);
    EXPECT_FLOAT_EQ(a.offset(i).z, 2.0f * before[i].z);
    new_phases += a.sway_sine[i] != sines[i];
  }
  EXPECT_GT(new_phases, 40);
  EXPECT_EQ(a.last_radius, 80.0f);
}

TEST_F(arrays, GrowingPastTheCapacityKeepsTheOldSlotsAndScattersTheNewOnes) {
  array a;
  scatter(a, 50, 40.0f, 24 * spacing, 12 * spacing);
  std::vector<vector3> before;
  for (int i = 0; i < 50; ++i) before.push_back(a.offset(i));
  // The count is raised directly, past the 50 slots in use; set_radius has to enlarge the storage
  // before the new slots can be read. The radius stays 40, so the old offsets must not be scaled.
  a.count = 80;
  a.set_radius();
  ASSERT_EQ(a.capacity, 80);
  ASSERT_EQ(a.count, 80);
  for (int i = 0; i < 50; ++i) {
    EXPECT_FLOAT_EQ(a.offset(i).x, before[i].x);
    EXPECT_FLOAT_EQ(a.offset(i).z, before[i].z);
  }
  int spread = 0;
  for (int i = 50; i < 80; ++i) {
    EXPECT_LE(std::fabs(a.offset(i).x), 40.0f);
    // A slot left at zero would pass the range check above, so the nonzero offsets are counted as
    // well.
    spread += a.offset(i).x != 0.0f;
  }
  EXPECT_GT(spread, 25);
}

TEST_F(arrays, CountsFromFilesAreKeptInRange) {
  const struct {
    float n;
    int kept;
  } cases[] = {{-5.0f, 0}, {std::nanf(""), 0}, {12.9f, 12}, {1e9f, array::max_instances}};
  // Fractions are cut off, and negative or NaN counts become 0, so the result can be used as an
  // array size.
  for (const auto& c : cases) EXPECT_EQ(clamp_instance_count(c.n), c.kept) << c.n;
  const struct {
    float h, rate;
  } rates[] = {{10.0f, 1.0f}, {0.4f, 5.0f}, {2.5f, 2.0f}, {0.0f, 5.0f}, {std::nanf(""), 1.0f}};
  // The rates fit sqrt(10 / h): 10 / 2.5 = 4 gives 2, and 10 / 0.4 = 25 gives 5. Height 0, where
  // the quotient has no finite value, gives 5, and NaN gives 1.
  for (const auto& r : rates) EXPECT_FLOAT_EQ(billboard_sway_rate(r.h), r.rate) << r.h;
}

// The field's centre and the camera: D = camera - centre + r forward, the camera looking north.
TEST_F(arrays, AFollowingFieldMovesWholeShiftsOrOnlyWrapsByTheLookAheadDistance) {
  const float r = 100.0f;
  const struct {
    float camera_z;  // from the field's centre
    float moved;     // of the field's centre along z
    bool offsets_kept;
  } cases[] = {{150.0f, 250.0f, true}, {50.0f, 150.0f, false}, {-50.0f, 0.0f, true}};
  // With r = 100 the look-ahead distances are 250, 150 and 50. At 250 the old and new squares do
  // not overlap and the field moves whole. At 150 the centre moves, but instances between 50 and
  // 100 north of the old centre keep their world places. At 50 the centre stays, and offsets below
  // -50 wrap by 200 to the north side.
  for (const auto& c : cases) {
    array a;
    const float x = 24 * spacing, z = 10 * spacing;
    scatter(a, 100, r, x, z, true);
    const vector3 centre = a.world_position();
    look({centre.x, centre.y, centre.z + c.camera_z}, {0, 0, 1});
    // World positions are saved, since the centre may move and offsets alone would not show which
    // instances stayed in place.
    std::vector<vector3> world_before;
    for (int i = 0; i < a.count; ++i) world_before.push_back(centre + a.offset(i));
    a.follow_camera();
    EXPECT_NEAR(a.world_position().z - centre.z, c.moved, 1e-2f) << c.camera_z;
    // The window: the tile of side 2r around the look-ahead point.
    const float window_z = c.camera_z + r - c.moved;
    int kept = 0;
    for (int i = 0; i < a.count; ++i) {
      const vector3 o = a.offset(i);
      EXPECT_GE(o.z, window_z - r - 1e-2f);
      EXPECT_LE(o.z, window_z + r + 1e-2f);
      const vector3 w = a.world_position() + o;
      if (std::fabs(w.z - world_before[i].z) < 1e-2f) ++kept;
    }
    if (!c.offsets_kept) {
      EXPECT_GT(kept, 0) << "instances inside the window stay in place";
    }
    if (c.camera_z < 0.0f) {
      EXPECT_LT(kept, a.count) << "the southern ones wrapped north";
    }
  }
}

TEST_F(arrays, SortingWaitsForTheCameraDistanceAndOrdersFarthestFirst) {
  array a;
  a.line = 1;
  line_of(a, 5, 20.0f, 24 * spacing, 12 * spacing);
  ASSERT_EQ(a.count, 5);
  const vector3 p = a.world_position();
  look({p.x, p.y + 5.0f, p.z - 200.0f}, {0, 0, 1});
  a.render();
  ASSERT_EQ(a.drawn_count, 5);
  // Each metre of camera distance delays the sort by a millisecond. The clock is set 5 ms short of
  // that moment, and the 10 ms added below carry it past.
  proxie.clock_ms = static_cast<std::uint32_t>(a.next_sort_time) +
                    static_cast<std::uint32_t>(a.camera_distance) - 5;
  a.update();
  EXPECT_EQ(a.drawn_instance(0), 0) << "not yet";
  proxie.clock_ms += 10;
  a.update();
  for (int i = 0; i < 5; ++i) EXPECT_EQ(a.drawn_instance(i), 4 - i);
  EXPECT_EQ(a.next_sort_time, static_cast<std::int32_t>(proxie.clock_ms) + 200);
}

TEST_F(arrays, TheStrobeRunsTwentyASecondAroundTheCountAndNothingTurnsWhilePaused) {
  array a;
  scatter(a, 10, 30.0f, 24 * spacing, 12 * spacing);
  a.wind_sway = 0;
  a.strobe = 1;
  a.lights = 1;
  for (int i = 0; i < 6; ++i) a.update();
  // Each update advances 20 * 0.1 = 2 places, so six make 12, which wraps around the 10 instances
  // to 2.
  EXPECT_NEAR(a.strobe_position, 2.0f, 1e-4f);
  app.paused = 1;
  a.update();
  EXPECT_NEAR(a.strobe_position, 2.0f, 1e-4f);
}

TEST_F(arrays, SwayTurnsThePhaseCosineFirstThenSineWithTheNewCosine) {
  array a;
  a.line = 1;
  line_of(a, 3, 10.0f, 24 * spacing, 12 * spacing);
  const vector3 p = a.world_position();
  look({p.x, p.y + 5.0f, p.z - 100.0f}, {0, 0, 1});
  a.render();
  const float s = a.sway_sine[1], c = a.sway_cosine[1], w = proxie.frame_time * a.sway_rate;
  a.update();
  EXPECT_FLOAT_EQ(a.sway_cosine[1], c - w * s);
  // Using the new cosine keeps the swing's size bounded; with the old one it would grow by a
  // factor of sqrt(1 + w * w) at every step.
  EXPECT_FLOAT_EQ(a.sway_sine[1], s + w * (c - w * s));
}

TEST_F(arrays, TheComplexityThinsBillboardsButNotLines) {
  proxie.objects_complexity = 0.5f;
  const float x = 24 * spacing, z = 12 * spacing;
  look({x, ground(x, z) + 5.0f, z - 150.0f}, {0, 0, 1});
  for (const bool line : {false, true}) {
    array a;
    scatter(a, 101, 20.0f, x, z);
    a.line = line;
    a.render();
    // Half of 101 is 50.5, which is cut to 50; a line ignores the complexity and draws all its
    // instances.
    EXPECT_EQ(a.drawn_count, line ? 101 : 50);
  }
}

TEST_F(arrays, ARayHitsAFacingQuadInBothModes) {
  array a;
  a.quad_width = a.quad_height = 4.0f;
  a.set_quad_size();
  a.line = 1;
  line_of(a, 2, 20.0f, 24 * spacing, 12 * spacing);  // quads 0 and 20 m north
  const vector3 p = a.world_position();
  const vector3 eye{p.x, p.y + 2.0f, p.z - 30.0f};
  look(eye, {0, 0, 1});
  a.render();
  ASSERT_EQ(a.drawn_count, 2);
  for (const bool nearest : {false, true}) {
    proxie.nearest_hit_mode = nearest;
    frame* hit = nullptr;
    float d = 0.0f;
    // The ground does not rise along z, so this ray at mid-height passes through both quads, 30 m
    // and 50 m away. Only the nearest mode promises which one is reported, and the distance comes
    // back negative.
    ASSERT_TRUE(a.hit_ray({0, 0, 1}, {eye.x, p.y + a.offset(0).y + 2.0f, eye.z}, hit, d))
        << nearest;
    EXPECT_EQ(hit, &a);
    EXPECT_NEAR(proxie.last_hit_normal[2], -1.0f, 1e-4f);
    if (nearest) {
      EXPECT_NEAR(-d, 30.0f, 1e-2f) << "the nearer quad";
    }
  }
  frame* hit = nullptr;
  float d = 0.0f;
  EXPECT_FALSE(a.hit_ray({0, 0, 1}, {eye.x + 50.0f, eye.y, eye.z}, hit, d)) << "wide of both";
}

TEST(array_rules, GlideSlopeRowsFadesAndLayeredFog) {
  const float angle = 0.0610865f;
  const struct {
    float slope;
    bool lower, upper;
  } slopes[] = {{angle - 0.02f, false, false}, {angle, true, false}, {angle + 0.02f, true, true}};
  for (const auto& s : slopes) {
    EXPECT_EQ(glide_slope_white(s.slope, angle, false), s.lower) << s.slope;
    EXPECT_EQ(glide_slope_white(s.slope, angle, true), s.upper) << s.slope;
  }
  const float r = 100.0f;
  // The values fit 1 - (d / 2r)^2, held at zero beyond 2r: at d = r this is 1 - 0.25 = 0.75.
  EXPECT_FLOAT_EQ(faded_alpha(0.0f, r), 1.0f);
  EXPECT_FLOAT_EQ(faded_alpha(r, r), 0.75f);
  EXPECT_FLOAT_EQ(faded_alpha(2.0f * r, r), 0.0f);
  EXPECT_FLOAT_EQ(faded_alpha(3.0f * r, r), 0.0f);
  EXPECT_FLOAT_EQ(light_scale(1.0f, 5000.0f), 10.0f);
  EXPECT_FLOAT_EQ(light_scale(1.0f, 10.0f), 1.0f);

  // Layer at 1000 m, low visibility 2000, high 20000.
  const struct {
    float m, c, density;
  } fog[] = {
      {1500.0f, 1200.0f, 2.3f / 20000.0f},                     // both above
      {100.0f, 900.0f, 2.3f / 2000.0f},                        // both below
      {500.0f, 1500.0f, 2.3f / (1000.0f * 2000.0f / 500.0f)},  // through the layer
      {999.0f, 3000.0f, 2.3f / 20000.0f},                      // a long clear path caps it
  };
  // Density is 2.3 over a visibility. In the third case half of the height difference lies below
  // the layer, so 2000 stretches to 4000. In the fourth only 1 m of 2001 does, and the resulting
  // 4002000 is capped at 20000.
  for (const auto& f : fog) {
    EXPECT_NEAR(layered_fog_density(f.m, f.c, 1000.0f, 2000.0f, 20000.0f), f.density, 1e-9f)
        << f.m << " " << f.c;
  }
}

}  // namespace
