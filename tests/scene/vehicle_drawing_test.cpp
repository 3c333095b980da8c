// The vehicles of the scene's table in the frames of the running program: every vehicle in the
// near view, the cockpit over what lies before the eye, and the planar shadow that the stencil
// keeps for the shadow overlay.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "program_scene.h"

namespace {

namespace gfx = platform::gfx;
namespace math = platform::math;
using math::vector3;
using scene_test::rgb;
using test_support::box_material;

constexpr box_material red{0.9f, 0.1f, 0.1f};
constexpr box_material blue{0.1f, 0.1f, 0.9f};

// The boxes' colours as light and the shadow map leave them: the hue, not the brightness.
bool reddish(rgb p) { return p.r > 100 && p.r > 3 * p.g && p.r > 3 * p.b; }
bool bluish(rgb p) { return p.b > 60 && p.b > 3 * p.r && p.b > 3 * p.g; }
bool greyish(rgb p) {
  return p.r > 40 && std::max({p.r, p.g, p.b}) - std::min({p.r, p.g, p.b}) < 20;
}

class VehicleDrawing : public scene_test::program_scene {
 protected:
  void SetUp() override {
    ASSERT_TRUE(program.started());
    test_support::enter_running_scene();
    proxie.near_view = 1;
  }
};

TEST_F(VehicleDrawing, EveryVehicleOfTheTableShowsInTheNearView) {
  for (const bool shadows : {false, true}) {
    SCOPED_TRACE(shadows ? "with vehicle shadows" : "without vehicle shadows");
    app.use_vhc_shadow = shadows;
    const vector3 left{-4.0f, 60.0f, 30.0f}, right{4.0f, 60.0f, 30.0f};
    add_vehicle("Red", red, {-1, -1, -1}, {1, 1, 1}, left);
    add_vehicle("Blue", blue, {-1, -1, -1}, {1, 1, 1}, right);
    look({0.0f, 60.0f, 0.0f}, {0.0f, 60.0f, 30.0f});
    pause();  // airplanes in the air fall: the frame is looked at where they were placed
    run_frame();
    EXPECT_EQ(app.vehicle_shadow_pass, shadows ? 1 : 0);
    const rgb l = pixel_at(left), r = pixel_at(right);
    EXPECT_TRUE(reddish(l)) << l.r << "," << l.g << "," << l.b;
    EXPECT_TRUE(bluish(r)) << r.r << "," << r.g << "," << r.b;
    press_pause();
    clear_world();
  }
}

TEST_F(VehicleDrawing, TheCockpitDrawsOverAWallBeforeTheEyeWhenItIsDrawnApart) {
  const struct {
    const char* name;
    float altitude;  // the near plane is a hundredth of it
    bool hide_water;
    bool cockpit_shows;
  } cases[] = {
      {"near plane 0.3 m", 30.0f, false, false},
      {"near plane 0.8 m", 80.0f, false, true},
      {"[hide_water] on", 30.0f, true, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    app.hide_water = c.hide_water;
    // The cockpit 2 to 3 m ahead of the vehicle's centre, where the camera rides.
    vehicle& v = add_vehicle("Cabin", red, {-1, -1, 2}, {1, 1, 3}, {0.0f, c.altitude, 0.0f});
    world.select_vehicle(v.index, 0);
    ASSERT_EQ(world.camera.parent, v.mass_frame);
    run_frame();  // the vehicle's step marks it as the one seen from inside
    ASSERT_TRUE(v.inside_view);
    pause();
    // A wall 1 m before the eye, across the view, between the eye and the cockpit.
    const vector3 eye = world.camera.world_position();
    const vector3 ahead = math::vec3_normalize(
        {world.camera.world.m[2][0], world.camera.world.m[2][1], world.camera.world.m[2][2]});
    ASSERT_GT(ahead.z, 0.99f) << "the camera looks along the vehicle";
    add_object({0.5f, 0.5f, 0.5f}, {eye.x - 5, eye.y - 5, eye.z + 0.9f},
               {eye.x + 5, eye.y + 5, eye.z + 1.1f});
    run_frame();
    const rgb p = pixel_at(math::vec3_transform_coord({0.0f, 0.0f, 2.5f}, v.mass_frame->world));
    EXPECT_EQ(reddish(p), c.cockpit_shows) << p.r << "," << p.g << "," << p.b;
    EXPECT_EQ(greyish(p), !c.cockpit_shows) << p.r << "," << p.g << "," << p.b;
    press_pause();
    clear_world();
  }
  app.hide_water = 0;
}

TEST_F(VehicleDrawing, ARaisedOrFloatingVehicleLeavesAStencilShadowOnTheSea) {
  app.use_vhc_shadow = 1;
  look({0.0f, 60.0f, -60.0f}, {0.0f, 0.0f, 0.0f});
  run_frame();
  ASSERT_EQ(app.vehicle_shadow_pass, 1) << "a daylight frame above the water";
  ASSERT_NE(proxie.sun_light, nullptr);
  const math::vector3 light = math::vec3_normalize(proxie.sun_light->direction);
  ASSERT_LT(light.y, -0.1f) << "the sun above the horizon";
  vector3 away{light.x, 0.0f, light.z};
  away = math::length(away) > 0.01f ? math::vec3_normalize(away) : vector3{0.0f, 0.0f, 1.0f};

  // A flat box in flight 20 m up, and a tower as tall floating on the sea: the top of either
  // throws its shadow on the same spot of the water. Both stand over a sea floor far below,
  // so neither is at height 0 (that is reached on land only, which this world has none of).
  const struct {
    const char* name;
    bool airborne;  // placed in flight, or on the surface
    float top;      // the box's top above the vehicle's centre
    float lift;     // the point whose shadow is looked at, above the centre
  } cases[] = {{"20 m up", true, 1.0f, 0.0f}, {"floating", false, 21.0f, 20.0f}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    vehicle& v = add_vehicle("Floater", red, {-2, -1, -2}, {2, c.top, 2}, {0.0f, 20.0f, 0.0f},
                             c.airborne);
    run_frame();  // the vehicle's step measures its height above the surface
    pause();
    // The shadow falls on the sea, over a sea floor lower still.
    const float height = v.height_above_surface_or_water;
    EXPECT_NEAR(height, c.airborne ? 20.0f : 0.0f, 2.0f);
    EXPECT_GT(v.height_above_surface, height);
    // Where the shadow falls, and a camera on the shadow's side of the vehicle, looking back
    // at the shadow past it.
    const vector3 shadow = v.mass_frame->world_position() +
                           ((height + c.lift) / -light.y) * vector3{light.x, light.y, light.z} +
                           vector3{0.0f, c.lift, 0.0f};
    const vector3 eye = shadow + 40.0f * away + vector3{0.0f, 40.0f, 0.0f};
    look(eye, shadow);
    run_frame();
    const rgb p = pixel_at(shadow);
    // The same spot once the vehicle is gone.
    clear_world();
    run_frame();
    const rgb ground = pixel_at(shadow);
    ASSERT_GT(ground.r + ground.g + ground.b, 40) << "the ground shows where the shadow falls";
    // The overlay's half-transparent black halves what lies under the stencil marks.
    EXPECT_NEAR(p.r, ground.r / 2, 4) << p.r << "," << p.g << "," << p.b;
    EXPECT_NEAR(p.g, ground.g / 2, 4);
    EXPECT_NEAR(p.b, ground.b / 2, 4);
    press_pause();
  }
}

TEST_F(VehicleDrawing, TheSeaPassesShowTheVehiclesOnTheirSideOfTheSurface) {
  const struct {
    const char* name;
    int pass;        // 1 the reflection, 2 the refraction
    float eye_height, vehicle_height, distance;
    float image_y;   // where the pass shows the vehicle: mirrored in the sea, or where it is
  } cases[] = {{"a reflection of a vehicle above", 1, 10.0f, 10.0f, 80.0f, -10.0f},
               {"a refraction of a vehicle below", 2, 2.0f, -3.0f, 20.0f, -3.0f}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const vector3 eye{0.0f, c.eye_height, 0.0f}, image{0.0f, c.image_y, c.distance};
    gfx::texture* target = c.pass == 1 ? proxie.reflection_texture : proxie.refraction_texture;
    ASSERT_NE(target, nullptr);
    for (const bool with_vehicle : {false, true}) {
      if (with_vehicle) add_vehicle("Sailor", blue, {-1.5f, -1.5f, -1.5f}, {1.5f, 1.5f, 1.5f},
                                       {0, c.vehicle_height, c.distance});
      look(eye, eye + vector3{0.0f, 0.0f, 1.0f});
      pause();
      run_frame();
      if (c.pass == 1) {
        world.render_sea_pass_1();
      } else {
        world.render_sea_pass_2();
      }
      gfx::surface* level = nullptr;
      ASSERT_EQ(target->get_surface_level(0, &level), platform::os::s_ok);
      const rgb p =
          pixel_of(level, image, world.camera.get_inverse_world(), world.camera.projection);
      level->release();
      EXPECT_EQ(bluish(p), with_vehicle) << p.r << "," << p.g << "," << p.b;
    }
    press_pause();
    clear_world();
  }
}

TEST_F(VehicleDrawing, EachOverlayShapeDrawsItsSymbolAndOtherCodesNothing) {
  gfx::device& d = *app.device;
  for (const int code : {0, 1, 2, 3, 4, 5, 6, -1}) {
    SCOPED_TRACE(code);
    d.begin_scene();
    d.clear(0, nullptr, gfx::clear_target | gfx::clear_zbuffer, 0xFF000000u, 1.0f, 0);
    app.set_render_defaults(true);
    d.set_render_state(gfx::rs::lighting, 0);
    d.set_render_state(gfx::rs::fog_enable, 0);
    d.set_render_state(gfx::rs::zenable, gfx::value::zb_false);
    for (const auto t : {gfx::transform::world, gfx::transform::view, gfx::transform::projection}) {
      d.set_transform(t, math::matrix_identity());
    }
    d.set_texture(0, nullptr);
    proxie.draw_shape(0.0f, 0.0f, 0.3f, code, 0xFFFFFF00u);
    d.end_scene();
    gfx::surface* bb = nullptr;
    d.get_back_buffer(&bb);
    gfx::surface_desc desc;
    bb->get_desc(desc);
    std::vector<gfx::argb> px;
    ASSERT_EQ(d.read_pixels(bb, {0, 0, static_cast<int>(desc.width), static_cast<int>(desc.height)},
                            px),
              platform::os::s_ok);
    bb->release();
    // Thin lines come out dimmer than their colour: the hue is what tells them.
    const auto yellow = std::count_if(px.begin(), px.end(), [](gfx::argb c) {
      const int r = c >> 16 & 0xFF, g = c >> 8 & 0xFF, b = c & 0xFF;
      return r > 40 && std::abs(r - g) < 10 && b < r / 4;
    });
    EXPECT_EQ(yellow > 0, code >= 0 && code <= 5) << yellow;
  }
}

}  // namespace
