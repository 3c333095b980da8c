// The land's terrain arrays and object hooks on the shore scenery with two array lines: one
// array a line under the managed root, the low one drawn through the vegetation shaders and
// left out of the shadow map, the tall one faded and casting; the look-ahead re-lay; the plants
// kept off an object's footprint; and the route markers on the water.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>

#include "app/d3d_app.h"
#include "billboard_fixture.h"
#include "scene_graph/mesh.h"
#include "scenery/array.h"
#include "scenery/blinker.h"

namespace {

using namespace scenery_test;
using platform::math::vector3;

class terrain_arrays : public billboard_field {
 protected:
  void SetUp() override {
    billboard_field::SetUp();
    if (HasFatalFailure()) return;
    folder.write("scenery/field/scenery.txt",
                 "1\t300\n-10000\t10000\t0\t1000\t1\tground.dds\n\n2\n"
                 "3\t4.9\t150\t60\t0x2\tlow.dds\n6\t5\t150\t60\t0x2\tfixed_tall.dds\n");
    world.land.load("field");
    ASSERT_EQ(world.land.array_count, 2);
    proxie.load_shaders();
    app.dynamic_shadows = 0;
    look({24 * spacing, 40.0f, 8 * spacing}, {0, 0, 1});
  }
  void TearDown() override {
    app.dynamic_shadows = 0;
    proxie.release();
    billboard_field::TearDown();
  }
  bool quad_untouched(int i) const {
    for (const billboard_vertex& v : world.land.arrays[i]->quad) {
      if (v.color != 0xFFFFFFFFu) return false;
    }
    return true;
  }
};

TEST_F(terrain_arrays, EachArrayLineIsABoundArrayUnderTheManagedRoot) {
  for (int i = 0; i < 2; ++i) {
    const array* a = world.land.arrays[i];
    ASSERT_NE(a, nullptr);
    ASSERT_NE(world.land.managed_frame, nullptr);
    EXPECT_EQ(a->parent, world.land.managed_frame);
    EXPECT_TRUE(a->texture_bound);
    EXPECT_EQ(a->texture_mask, 0x2u);
    EXPECT_EQ(a->count, 60);
    EXPECT_FLOAT_EQ(a->array_radius, 150.0f);
  }
  EXPECT_TRUE(world.land.arrays[0]->wind_sway);
  EXPECT_FALSE(world.land.arrays[1]->wind_sway) << "\"fixed\" stands still";
  EXPECT_FLOAT_EQ(world.land.array_radius_max, 150.0f);
  // Following the camera over the shore, the instances stand only on the allowed texture (east
  // of column 16); the others are hidden far below.
  look({17 * spacing, 40.0f, 8 * spacing}, {0, 0, 1});
  world.land.update_plants();
  const array& a = *world.land.arrays[0];
  int shown = 0, hidden = 0;
  for (int i = 0; i < a.count; ++i) {
    const vector3 w = a.world_position() + a.offset(i);
    if (w.x > 16.5f * spacing) shown += a.offset(i).y > array::hidden_below;
    if (w.x < 15.5f * spacing) hidden += a.offset(i).y < array::hidden_below;
    if (w.x > 16.5f * spacing || w.x < 15.5f * spacing) {
      EXPECT_EQ(a.offset(i).y > array::hidden_below, w.x > 16.5f * spacing) << w.x;
    }
  }
  EXPECT_GT(shown, 0);
  EXPECT_GT(hidden, 0);
  world.land.release_arrays();
  EXPECT_EQ(world.land.arrays[0], nullptr);
  EXPECT_EQ(world.land.managed_frame->child_count, 0);
}

TEST_F(terrain_arrays, LowArraysAreShadedAndCastNoShadowUnlessShadowsAreDynamic) {
  world.land.update_plants();
  ASSERT_TRUE(world.land.arrays_active);
  proxie.set_fog_and_light_colors(true, 0);
  ASSERT_TRUE(app.terrain_pass_flags[2]) << "object shadows in this pass";
  ASSERT_NE(proxie.vegetation_vertex, nullptr);
  world.land.draw_objects();
  EXPECT_GT(world.land.arrays[0]->drawn_count, 0);
  EXPECT_TRUE(quad_untouched(0)) << "4.9 m: the vegetation shaders fade it, not the quad";
  EXPECT_FALSE(quad_untouched(1)) << "5.0 m: faded in the quad";
  world.land.draw_shadow_casters();
  EXPECT_TRUE(quad_untouched(0)) << "no caster";
  app.dynamic_shadows = 1;
  world.land.draw_shadow_casters();
  EXPECT_FALSE(quad_untouched(0)) << "every array casts with dynamic shadows";
}

// The camera turns in place, so the look-ahead point (150 m ahead) moves by 2 r sin(turn / 2)
// while the camera itself stays: only a re-lay puts a raised instance back on the ground.
TEST_F(terrain_arrays, ALookAheadMoveOverAHundredMetresReLaysTheArrays) {
  const vector3 eye{24 * spacing, 40.0f, 8 * spacing};
  world.land.update_plants();
  array& a = *world.land.arrays[0];
  int middle = -1;
  for (int i = 0; i < a.count; ++i) {
    const vector3 o = a.offset(i);
    if (o.y > array::hidden_below &&
        (middle < 0 || std::hypot(o.x, o.z) < std::hypot(a.offset(middle).x, a.offset(middle).z))) {
      middle = i;
    }
  }
  ASSERT_GE(middle, 0);
  a.offsets[3 * middle + 1] = 5000.0f;  // off the ground until the arrays are laid again
  const struct {
    float look_ahead_move;
    bool relaid;
  } moves[] = {{60.0f, false}, {120.0f, true}};
  float heading = 0.0f;
  for (const auto& m : moves) {
    heading += 2.0f * std::asin(m.look_ahead_move / 300.0f);
    look(eye, {std::sin(heading), 0.0f, std::cos(heading)});
    world.land.update_plants();
    EXPECT_NEAR(world.land.arrays_position[0], eye.x + 150.0f * std::sin(heading), 1e-2f);
    EXPECT_NEAR(world.land.arrays_position[2], eye.z + 150.0f * std::cos(heading), 1e-2f);
    EXPECT_EQ(a.offset(middle).y < 1000.0f, m.relaid) << m.look_ahead_move;
  }
  app.use_plants = 0;
  world.land.update_plants();
  EXPECT_FALSE(world.land.arrays_active);
  app.use_plants = 1;
}

// A roof of 120 m square on the look-ahead point: the footprint pass draws it from above into
// the footprint map ahead of the camera, and the arrays laid after it keep off its cells.
TEST_F(terrain_arrays, ThePlantsKeepOffTheFootprintOfTheObjects) {
  proxie.create_render_targets();
  ASSERT_NE(proxie.footprint_surface, nullptr);
  const vector3 eye{24 * spacing, 40.0f, 8 * spacing};
  const float cx = eye.x, cz = eye.z + 150.0f, half = 60.0f;
  folder.write("roof.x", flat_square(cx, cz, half, 80.0f));
  auto roof = std::make_unique<mesh>();
  ASSERT_TRUE(roof->load("roof.x"));
  world.land.objects_frame->add_child(roof.get());
  world.land.objects_frame->update_world();
  look(eye, {0, 0, 1});
  world.land.update_plants();  // the first look-ahead after the load re-lays
  world.land.objects_frame->remove_child(roof.get());

  EXPECT_NEAR(world.land.footprint_centre_x, cx, 1e-3f);
  EXPECT_NEAR(world.land.footprint_centre_z, cz, 1e-3f);
  EXPECT_EQ(world.land.footprint_bits, nullptr) << "unlocked after the arrays' update";
  platform::gfx::locked_rect cells;
  ASSERT_EQ(proxie.footprint_surface->lock_rect(cells, nullptr, platform::gfx::lock_read_only),
            platform::os::s_ok);
  const auto cell = [&](int column, int row) {
    std::uint32_t c = 0;
    std::memcpy(&c, static_cast<const std::uint8_t*>(cells.bits) + row * cells.pitch + 4 * column,
                sizeof c);
    return c;
  };
  // 2 m cells about the centre at (256, 256), row 0 north.
  EXPECT_NE(cell(256, 256), 0u);
  EXPECT_NE(cell(256 + 25, 256 - 25), 0u);
  EXPECT_EQ(cell(256 + 35, 256), 0u);
  EXPECT_EQ(cell(10, 10), 0u);
  proxie.footprint_surface->unlock_rect();

  const array& a = *world.land.arrays[0];
  int covered = 0, shown = 0;
  for (int i = 0; i < a.count; ++i) {
    const vector3 w = a.world_position() + a.offset(i);
    const float reach = std::max(std::fabs(w.x - cx), std::fabs(w.z - cz));
    const bool up = a.offset(i).y > array::hidden_below;
    if (reach < half - 2.0f) {
      ++covered;
      EXPECT_FALSE(up) << "under the roof at " << w.x << ", " << w.z;
    } else if (reach > half + 2.0f) {
      shown += up;
    }
  }
  EXPECT_GT(covered, 0);
  EXPECT_GT(shown, 0);
  proxie.release_render_targets();
}

TEST_F(terrain_arrays, RouteMarkersShowOnlyOverWaterAndSurplusOnesStayInactive) {
  folder.write("common/blink_wpt.def", "2 0.5 1 2.0 0 0 0");
  auto waypoint = [](int k, float column) {
    double longitude = 0.0, latitude = 0.0;
    world.land.local_to_geo(column * world.land.spacing, 10.0f * world.land.spacing, longitude,
                            latitude);
    proxie.route.longitude[k] = static_cast<float>(longitude);
    proxie.route.latitude[k] = static_cast<float>(latitude);
  };
  // Columns 4 and 6 lie under the sea, 20 on land.
  const float columns[] = {4.0f, 20.0f, 6.0f, 4.0f, 6.0f};
  for (int k = 0; k < 5; ++k) waypoint(k, columns[k]);
  proxie.route.count = 5;
  world.land.create_blink_waypoints();
  proxie.route.count = 3;
  world.land.create_blink_waypoints();
  std::vector<const frame*> markers;
  const frame* root = world.land.transps_frame;
  for (int i = 0; i < root->child_count; ++i) {
    if (root->children[i]->kind == kind_blinker && root->children[i]->generated) {
      markers.push_back(root->children[i]);
    }
  }
  ASSERT_EQ(markers.size(), 5u);
  const bool active[] = {true, false, true, false, false};
  for (int k = 0; k < 5; ++k) EXPECT_EQ(markers[k]->active != 0, active[k]) << k;
  EXPECT_NEAR(markers[0]->world_position().y, proxie.tide_alt, 1e-4f);
  EXPECT_NEAR(markers[2]->world_position().x, 6.0f * spacing, 0.5f);
  proxie.route.count = 0;
}

}  // namespace
