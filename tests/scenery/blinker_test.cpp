// Decals and blinkers: the blink timing, the bounds, the ray test's two modes, the definition
// reader, a blinker's pattern and its colour sectors seen from two sides, and the colour that
// the light table takes from a definition.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "billboard_fixture.h"
#include "scenery/blinker.h"
#include "scenery/decal.h"

namespace {

using namespace scenery_test;
using platform::math::vector3;

class blinkers : public billboard_field {};

// A switch needs strictly more than its interval. The light is still on at exactly 1000 ms and
// goes off at 11001. The off time counts from that switch, so 13001, exactly 2000 ms later, is
// still off and 13002 is on. The clock values must rise from row to row, since one decal carries
// its state through them all.
TEST_F(blinkers, ABlinkingDecalTurnsOnAtOnceThenOffAfterOneSecondAndOnAfterTwo) {
  decal d;
  d.blink = 1;
  d.light = 1;
  const struct {
    std::uint32_t clock;
    bool on;
  } steps[] = {{10000, true}, {11000, true}, {11001, false}, {13001, false}, {13002, true}};
  for (const auto& s : steps) {
    proxie.clock_ms = s.clock;
    d.update();
    EXPECT_EQ(d.blink_on != 0, s.on) << s.clock;
  }
}

TEST_F(blinkers, ADecalsRadiusIsItsHeightOrHalfItsWidth) {
  // The larger of the height and half the width is expected: max(12, 4 / 2) = 12 for the tall
  // quad, max(2, 10 / 2) = 5 for the wide one.
  const struct { float w, h, radius; } cases[] = {{4.0f, 12.0f, 12.0f}, {10.0f, 2.0f, 5.0f}};
  for (const auto& c : cases) {
    decal d;
    d.quad_width = c.w;
    d.quad_height = c.h;
    // The bounds are read after this call, so the quad's size has to be set before it; the absent
    // texture does not stop them from being set.
    d.load("missing.dds");
    EXPECT_FLOAT_EQ(d.radius, c.radius);
    EXPECT_FLOAT_EQ(d.box_max.y, c.h);
  }
}

TEST_F(blinkers, ADecalHitEndsAFirstHitTestAndIsRecordedInTheNearestMode) {
  decal d;
  d.quad_width = d.quad_height = 4.0f;
  d.load("missing.dds");
  d.set_position(24 * spacing, 50.0f, 12 * spacing);
  // The eye is 40 m back along z and 2 m above the decal's position, half the height of the 4 m
  // quad, so the level ray meets its middle.
  const vector3 eye{24 * spacing, 52.0f, 12 * spacing - 40.0f};
  look(eye, {0, 0, 1});
  for (const bool nearest : {false, true}) {
    proxie.nearest_hit_mode = nearest;
    // Reset on each pass to a value far beyond the decal, so that the 40 m hit counts as nearer.
    proxie.nearest_hit = 1e6f;
    frame* hit = nullptr;
    float distance = 0.0f;
    EXPECT_TRUE(d.hit_ray({0, 0, 1}, eye, hit, distance)) << nearest;
    EXPECT_EQ(hit, &d);
    // The distance comes back negative for a hit ahead of the eye, while nearest_hit below holds
    // it as a positive number.
    EXPECT_NEAR(-distance, 40.0f, 1e-2f);
    if (nearest) {
      EXPECT_NEAR(proxie.nearest_hit, 40.0f, 1e-2f);
    }
  }
}

TEST(blink_definitions, StepsSectorsAndModelAreReadInOrder) {
  blink_definition def;
  // The text holds the step count and its (end time, on) pairs, the sector count and a bearing
  // with red, green and blue for each, then the model flag, name and twelve numbers.
  read_blink_definition(
      "2 0.5 1 2.0 0  2 -1.5707964 0 255 0  1 10 20 30  1 Buoy_FLOAT "
      "1 2 3 4 5 6 7 8 9 10 11 12",
      def);
  EXPECT_EQ(def.step_count, 2);
  EXPECT_FLOAT_EQ(def.step_end[0], 0.5f);
  EXPECT_EQ(def.step_on[1], 0);
  ASSERT_EQ(def.sectors, 2);
  // Sectors are stored from index 1, and a negative bearing is brought into the positive turn:
  // -pi/2 becomes 3 pi/2.
  EXPECT_NEAR(def.bearing[1], 3.0f * 3.14159265f / 2.0f, 1e-5f);
  EXPECT_FLOAT_EQ(def.green[1], 255.0f);
  EXPECT_FLOAT_EQ(def.bearing[2], 1.0f);
  EXPECT_TRUE(def.has_model);
  EXPECT_EQ(def.model, "buoy_float");
  EXPECT_FLOAT_EQ(def.numbers[11], 12.0f);

  // Forty steps count as 31; the 32nd pair, read on, gives the sector count.
  std::string text = "40";
  for (int i = 0; i < 40; ++i) text += " " + std::to_string(i + 1) + " 1";
  blink_definition many;
  read_blink_definition(text, many);
  EXPECT_EQ(many.step_count, 31);
  EXPECT_EQ(many.sectors, 30) << "32, the next token, cut to 30";

  blink_definition long_name;
  // Two steps, no sectors and the model flag at 1: the flag stays set even though the name is
  // dropped.
  read_blink_definition("2 1 1 4 0 0 1 " + std::string(36, 'a') + " 0 0 0 1 1 1 0 0 0 2 2 0",
                        long_name);
  EXPECT_TRUE(long_name.has_model);
  EXPECT_TRUE(long_name.model.empty()) << "36 characters do not fit \"%s.x\" in 39";
}

TEST_F(blinkers, AGlowOnlyDefinitionShinesHalfASecondInTwo) {
  // Step ends are times from the start of the cycle, not durations: on until 0.5 s, then off until
  // 2.0 s, which makes 1.5 s dark.
  folder.write("common/short.def", "2 0.5 1 2.0 0 0 0");
  blinker b;
  b.load("common\\short.def", 1.0f, 1.0f, 1.0f);
  ASSERT_NE(b.glow, nullptr);
  EXPECT_FLOAT_EQ(b.glow->quad_width, 2.0f);
  EXPECT_TRUE(b.glow->light);
  EXPECT_FALSE(b.glow->wind_sway);
  EXPECT_STREQ(b.glow->name, "graphics\\light.dds");
  proxie.frame_time = 0.01f;
  // The -1 values mark a switch not yet seen, so a phase already under way when the loop starts is
  // never timed. The 800 updates of 0.01 s cover four cycles of 2 s, and the last full phases are
  // the ones kept.
  float on_since = -1.0f, on_for = 0.0f, off_for = 0.0f, off_since = -1.0f;
  bool was_on = b.step_on[b.step] > 0;
  for (int i = 1; i <= 800; ++i) {
    b.update();
    const bool on = b.step_on[b.step] > 0;
    const float t = static_cast<float>(i) * 0.01f;
    if (on && !was_on) {
      if (off_since >= 0.0f) off_for = t - off_since;
      on_since = t;
    }
    if (!on && was_on) {
      if (on_since >= 0.0f) on_for = t - on_since;
      off_since = t;
    }
    was_on = on;
  }
  // The tolerance is one and a half updates, because a switch is only noticed at the end of a 0.01
  // s update.
  EXPECT_NEAR(on_for, 0.5f, 0.015f);
  EXPECT_NEAR(off_for, 1.5f, 0.015f);
}

TEST_F(blinkers, SectorsColourTheGlowByTheBearingOfTheCamera) {
  // Green starts at bearing 0 and red at pi, so each covers half the turn.
  folder.write("common/sectors.def", "2 1 1 2 0  2  0 0 255 0  3.1415927 255 0 0  0");
  blinker b;
  b.load("common\\sectors.def", 1.0f, 1.0f, 1.0f);
  ASSERT_NE(b.glow, nullptr);
  ASSERT_EQ(b.sector_count, 4);
  const vector3 at{24 * spacing, 40.0f, 12 * spacing};
  b.set_position(at.x, at.y, at.z);
  const struct {
    float dx, dz;
    // The cameras stand on the diagonal, at 45 and 225 degrees, well inside the green and red
    // halves and clear of the borders between them.
    float green, red;
  } sides[] = {{100.0f, 100.0f, 1.0f, 0.0f}, {-100.0f, -100.0f, 0.0f, 1.0f}};
  for (const auto& s : sides) {
    look({at.x + s.dx, at.y, at.z + s.dz}, {-s.dx, 0.0f, -s.dz});
    b.render();
    EXPECT_FLOAT_EQ(b.glow->material.diffuse.g, s.green) << s.dx;
    EXPECT_FLOAT_EQ(b.glow->material.diffuse.r, s.red) << s.dx;
    EXPECT_TRUE(b.glow->active);
  }
}

TEST_F(blinkers, TheLightTableColourIsTheFirstSectorThatIsNotBlack) {
  // The first sector is black and is passed over for the red second one. A definition without
  // sectors still counts as found and gives black, while an absent file gives yellow and false;
  // the alpha is 0x7F in all three.
  folder.write("common/black_red.def", "1 1 1  2  0 0 0 0  1 255 0 0  0");
  folder.write("common/no_sectors.def", "1 1 1  0  0");
  const struct {
    const char* name;
    bool found;
    std::uint32_t colour;
  } cases[] = {{"black_red.def", true, 0x7FFF0000u},
               {"no_sectors.def", true, 0x7F000000u},
               {"absent.def", false, 0x7FFFFF00u}};
  for (const auto& c : cases) {
    std::uint32_t colour = 0;
    EXPECT_EQ(blinker::read_light_color(c.name, colour), c.found) << c.name;
    EXPECT_EQ(colour, c.colour) << c.name;
  }
  // Cached for the program's life: the file is not read again.
  folder.write("common/black_red.def", "1 1 1  1  0 0 255 0  0");
  std::uint32_t colour = 0;
  // The rewritten file has a single green sector, so a fresh read would give 0x7F00FF00 instead of
  // red.
  EXPECT_TRUE(blinker::read_light_color("black_red.def", colour));
  EXPECT_EQ(colour, 0x7FFF0000u);
}

TEST_F(blinkers, AMissingDefinitionLeavesNoGlowAndNoModel) {
  blinker b;
  b.load("common\\nothing.def", 1.0f, 1.0f, 1.0f);
  EXPECT_EQ(b.glow, nullptr);
  EXPECT_EQ(b.child_count, 0);
  // The step count is 2 even without a definition to read.
  EXPECT_EQ(b.step_count, 2);
}

}  // namespace
