// The default world's coast in the running program: a vehicle raised over the land leaves a
// planar shadow and one standing on it (height 0) none.
#include <gtest/gtest.h>

#include <cmath>

#include "program_scene.h"

namespace {

namespace math = platform::math;
using math::vector3;
using scene_test::rgb;

constexpr test_support::box_material red{0.9f, 0.1f, 0.1f};
// The coast's airfield strip.
constexpr double coast_longitude = 147.5892, coast_latitude = 12.1196;

class DefaultWorldDrawing : public scene_test::program_scene {
 protected:
  DefaultWorldDrawing()
      : program_scene(test_support::default_world{}, test_support::small_window_settings()) {}

  // Leaves the start screen through "Last Position" and brings the free camera over the strip
  // at noon.
  void SetUp() override {
    ASSERT_TRUE(program.started());
    program.click_last_position();
    ASSERT_FALSE(app.start_screen);
    // The first scenery's default situation takes its time from the machine's clock: at noon.
    proxie.hour = 12.0f;
    proxie.set_position(coast_longitude, coast_latitude, 300.0f);
    for (int i = 0; i < 10; ++i) run_frame();
  }

  // The strip's world position on the ground.
  static vector3 strip() {
    vector3 p;
    proxie.geo_to_world(coast_longitude, coast_latitude, p.x, p.z);
    proxie.get_ground_height(p.x, p.z, p.y);
    return p;
  }
};

TEST_F(DefaultWorldDrawing, AVehicleRaisedOverTheLandLeavesAShadowAndOneStandingOnItNone) {
  app.use_vhc_shadow = 1;
  const vector3 ground_at = strip();
  look(ground_at + vector3{0.0f, 60.0f, -60.0f}, ground_at);
  run_frame();
  ASSERT_EQ(app.vehicle_shadow_pass, 1) << "a daylight frame low over the land";
  ASSERT_NE(proxie.sun_light, nullptr);
  const vector3 light = math::vec3_normalize(proxie.sun_light->direction);
  ASSERT_LT(light.y, -0.1f) << "the sun above the horizon";
  vector3 away{light.x, 0.0f, light.z};
  away = math::length(away) > 0.01f ? math::vec3_normalize(away) : vector3{0.0f, 0.0f, 1.0f};

  // A flat box in flight 20 m up, and a tower as tall whose centre (its foot) stands on the
  // land: the top of either would throw its shadow on the same spot of the ground.
  const struct {
    const char* name;
    bool airborne;
    float bottom, top;  // the box's bottom and top about the vehicle's centre
    float lift;         // the point whose shadow is looked at, above the centre
    float height;       // of the centre above the land
    bool shadow;
  } cases[] = {{"20 m up", true, -1.0f, 1.0f, 0.0f, 20.0f, true},
               {"standing on the land", false, 0.0f, 21.0f, 20.0f, 0.0f, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Its gear at its centre, so that standing it rests there.
    vehicle& v = add_vehicle("Lander", red, {-2, c.bottom, -2}, {2, c.top, 2},
                             ground_at + vector3{0.0f, 20.0f, 0.0f}, c.airborne,
                             "0 [main_gear_y]\r\n0 [nose_gear_y]\r\n");
    run_frame();  // the vehicle's step measures its height above the land
    pause();
    EXPECT_NEAR(v.height_above_surface, c.height, 0.5f);
    if (!c.shadow) {
      EXPECT_LE(v.height_above_surface, 0.0f);
    }
    const vector3 shadow = v.mass_frame->world_position() +
                           ((c.height + c.lift) / -light.y) * light +
                           vector3{0.0f, c.lift, 0.0f};
    look(shadow + 40.0f * away + vector3{0.0f, 40.0f, 0.0f}, shadow);
    run_frame();
    const rgb p = pixel_at(shadow);
    clear_world();
    run_frame();
    const rgb ground = pixel_at(shadow);
    ASSERT_GT(ground.r + ground.g + ground.b, 40) << "the ground shows where the shadow falls";
    // The shadow overlay's half-transparent black halves what lies under the stencil marks.
    const int f = c.shadow ? 2 : 1;
    EXPECT_NEAR(p.r, ground.r / f, 4) << p.r << "," << p.g << "," << p.b;
    EXPECT_NEAR(p.g, ground.g / f, 4);
    EXPECT_NEAR(p.b, ground.b / f, 4);
    press_pause();
  }
}

}  // namespace
