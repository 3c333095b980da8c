// The floating origin (what a shift moves, the globe rule, geographic positions through the
// accumulated shift), placing the camera, the object heights from the scan map and the cached
// hit test, and the camera's place in the frame update.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "app/d3d_app.h"
#include "scene/scene.h"
#include "scene/scene_proxie.h"
#include "scene_graph/camera.h"

namespace {

// Calls the global proxie and world directly, with no program loop, to check how the origin's
// offset, the camera and the height queries fit together. A true coordinate is the world
// coordinate plus origin_offset, and many expected numbers follow from that. ScanMap and
// ObjectCache build on this fixture, each adding a source of heights; they set up after it and
// finish their own teardown before its reset puts the shared state back.
class Origin : public ::testing::Test {
 protected:
  void SetUp() override { reset(); }
  void TearDown() override {
    reset();
    world.camera.detach();
    world.camera.reset();
  }
  static void reset() {
    for (int i = 0; i < 3; ++i) proxie.origin_offset[i] = 0.0f;
    proxie.geo_origin[0] = proxie.geo_origin[1] = 0.0f;
    proxie.scenery_loaded = 0;
    proxie.near_view = 1;
    proxie.outside_height = -100.0f;
    proxie.camera_clearance = 0.0f;
    proxie.scan_centre[0] = proxie.scan_centre[1] = 0.0f;
    // The clock and the last clearing of the height cache agree, so the cache's age in a test is
    // just what the test adds to clock_ms.
    proxie.clock_ms = 5000;
    proxie.object_heights_cleared = 5000;
    for (object_height_entry& e : proxie.object_heights) e = object_height_entry{};
    app.check_interface = 1;
    app.start_screen = 0;
    world.camera.set_position(0.0f, 0.0f, 0.0f);
    for (float& m : world.camera.move) m = 0.0f;
  }
};

TEST_F(Origin, GeographicPositionsSurviveTheShiftsAndOffsetsStayWholeCells) {
  proxie.geo_origin[0] = 10.0f;
  proxie.geo_origin[1] = 50.0f;
  double lon = 0.0, lat = 0.0;
  proxie.world_to_geo(1500.0f, 2500.0f, lon, lat);
  // Five shifts add up to 5000 m east and 10000 m north, so the point at 1500, 2500 is now at
  // -3500, -7500 and must keep its longitude and latitude.
  for (int i = 0; i < 5; ++i) proxie.shift_world_origin(1000.0f, 0.0f, 2000.0f);
  EXPECT_EQ(proxie.origin_offset[0], 5000.0f);
  EXPECT_EQ(proxie.origin_offset[2], 10000.0f);
  double lon_after = 0.0, lat_after = 0.0;
  proxie.world_to_geo(1500.0f - 5000.0f, 2500.0f - 10000.0f, lon_after, lat_after);
  EXPECT_NEAR(lon_after, lon, 1e-8);  // a millimetre
  EXPECT_NEAR(lat_after, lat, 1e-8);
  float x = 0.0f, z = 0.0f;
  proxie.geo_to_world(lon, lat, x, z);
  EXPECT_NEAR(x, -3500.0f, 1e-3f);
  EXPECT_NEAR(z, -7500.0f, 1e-3f);
}

TEST_F(Origin, TheLongitudeOfTheOriginStaysWithinHalfATurn) {
  // On the equator 2000 m is about 0.018 degrees, so 179.99 passes 180 and comes out near
  // -179.992.
  proxie.geo_origin[0] = 179.99f;
  proxie.shift_world_origin(2000.0f, 0.0f, 0.0f);
  EXPECT_LT(proxie.geo_origin[0], -179.0f);
}

TEST_F(Origin, OverTheBareGlobeAFarHorizontalOffsetStartsAgainAtZero) {
  for (int i = 0; i < 200; ++i) proxie.shift_world_origin(1000.0f, 1000.0f, 0.0f);
  EXPECT_EQ(proxie.origin_offset[0], 200000.0f);  // at globe_far, not beyond it
  proxie.shift_world_origin(1000.0f, 0.0f, 0.0f);
  EXPECT_EQ(proxie.origin_offset[0], 0.0f);
  EXPECT_EQ(proxie.origin_offset[1], 200000.0f);  // the vertical offset is kept

  // Starts afresh because the vertical offset is still 200000. With scenery loaded, a distance of
  // 201000 m is not wrapped to zero.
  reset();
  proxie.scenery_loaded = 1;
  for (int i = 0; i < 201; ++i) proxie.shift_world_origin(0.0f, 0.0f, -1000.0f);
  EXPECT_EQ(proxie.origin_offset[2], -201000.0f);
}

TEST_F(Origin, AShiftMovesAFreeCameraButNotAnAttachedOne) {
  world.camera.set_position(1500.0f, 10.0f, 0.0f);
  proxie.shift_world_origin(1000.0f, 0.0f, 0.0f);
  EXPECT_FLOAT_EQ(world.camera.world.m[3][0], 500.0f);

  frame vehicle;
  vehicle.add_child(&world.camera);
  proxie.shift_world_origin(1000.0f, 0.0f, 0.0f);
  EXPECT_FLOAT_EQ(world.camera.world.m[3][0], 500.0f);
  // The parent is a local variable, so the global camera has to leave it before the test ends.
  world.camera.detach();
}

TEST_F(Origin, PlacingTheCameraKeepsTheWholeCellsOfTheAltitudeInTheOffset) {
  // Whole thousands of metres go to the offset and the rest to the camera: 2350 gives 2000 and
  // 350. Heights such as 999 or -30 stay with the camera and leave the offset 0.
  const struct {
    float altitude, offset, camera_y;
    bool near_view;
  } cases[] = {
      {2350.0f, 2000.0f, 350.0f, true},
      {-30.0f, 0.0f, -30.0f, true},
      {999.0f, 0.0f, 999.0f, true},
      {30500.0f, 30000.0f, 500.0f, false},
  };
  for (const auto& c : cases) {
    reset();
    proxie.origin_offset[1] = 7000.0f;  // left over from an earlier place
    proxie.geo_origin[0] = 8.0f;
    proxie.geo_origin[1] = 47.0f;
    proxie.set_position(8.0f, 47.0f, c.altitude);
    EXPECT_EQ(proxie.origin_offset[1], c.offset) << c.altitude;
    EXPECT_FLOAT_EQ(world.camera.world.m[3][1], c.camera_y) << c.altitude;
    EXPECT_NEAR(world.camera.world.m[3][0], 0.0f, 1e-3f);
    EXPECT_EQ(static_cast<bool>(proxie.near_view), c.near_view);
    EXPECT_FLOAT_EQ(proxie.camera_alt, c.altitude);
  }
}

// The scene's scan map, filled with one height and holding a scan, for the time of a test.
class ScanMap : public Origin {
 protected:
  void SetUp() override {
    Origin::SetUp();
    // The fixture owns the cells and world only borrows them, so TearDown clears the pointer
    // before they are freed.
    cells_ = std::make_unique<std::uint32_t[]>(scan_map_size * scan_map_size);
    world.scan_map = cells_.get();
    world.scan_map_valid = 1;  // as after a scan pass
    proxie.camera_clearance = 50.0f;
  }
  void TearDown() override {
    world.scan_map = nullptr;
    world.scan_map_valid = 0;
    Origin::TearDown();
  }
  void fill(float height) {
    // The low 24 bits hold the height plus scan_map_level in steps of 1/256 m; the sum must not be
    // negative, as the cell is unsigned. The AB in the top byte is filler that a reader has to
    // mask off.
    const auto v = static_cast<std::uint32_t>((height + proxie.scan_map_level) * 256.0f);
    for (int i = 0; i < scan_map_size * scan_map_size; ++i) cells_[i] = v | 0xAB000000u;
  }
  std::unique_ptr<std::uint32_t[]> cells_;
};

TEST_F(ScanMap, EqualCellsGiveTheirHeightLessTheVerticalOffset) {
  fill(10.0f);
  proxie.origin_offset[1] = 2000.0f;
  // Cells are 0.5 m wide with column 256 at the centre, so these points fall between columns 4.6
  // and 507.8.
  for (float x : {0.0f, 0.3f, -125.7f, 125.9f}) {
    float h = -1e6f;
    EXPECT_TRUE(proxie.get_object_height(x, 40.1f, h)) << x;
    EXPECT_FLOAT_EQ(h, 10.0f - 2000.0f) << x;
  }
  EXPECT_NEAR(proxie.last_hit_normal[1], 1.0f, 1e-6f);
  float higher = 0.0f;  // already above the map: not raised, and no hit test either
  EXPECT_FALSE(proxie.get_object_height(0.0f, 0.0f, higher));
  EXPECT_EQ(higher, 0.0f);
}

TEST_F(ScanMap, ThePointIsInterpolatedOverTheCellsTriangle) {
  fill(0.0f);
  // A slope rising 1 m per cell eastwards (0.5 m): column c holds c - 256 metres.
  for (int r = 0; r < scan_map_size; ++r)
    for (int c = 0; c < scan_map_size; ++c)
      cells_[r * scan_map_size + c] = static_cast<std::uint32_t>(
          (static_cast<float>(c - 256) + proxie.scan_map_level) * 256.0f);
  float h = -1e6f;
  // Halfway between column 258 at 2 m and column 259 at 3 m, hence 2.5.
  EXPECT_TRUE(proxie.get_object_height(1.25f, 0.0f, h));  // p = 258.5
  EXPECT_NEAR(h, 2.5f, 1e-3f);
  // The normal leans west, away from the rise.
  EXPECT_LT(proxie.last_hit_normal[0], 0.0f);
  EXPECT_NEAR(proxie.last_hit_normal[2], 0.0f, 1e-6f);
}

// A land objects root with one flat object at 12 m that counts the probes.
struct counting_slab : frame {
  // The count shows whether an answer came from a real test or from the cache.
  void height_at(float, float, float& height, frame*& hit) override {
    ++probes;
    if (height < 12.0f) height = 12.0f, hit = this;
  }
  int probes = 0;
};

// The slab stands under the land's objects root.
class ObjectCache : public Origin {
 protected:
  void SetUp() override {
    Origin::SetUp();
    world.land.init();
    proxie.objects_root()->add_child(&slab);
    proxie.camera_clearance = 500.0f;  // too high for the scan map
  }
  void TearDown() override {
    // The slab belongs to the fixture, so it leaves the land's tree before the land is released.
    slab.detach();
    world.land.release();
    Origin::TearDown();
  }
  counting_slab slab;
};

TEST_F(ObjectCache, NearbyPointsWithinASecondShareOneHitTest) {
  const struct {
    float second_x;
    // A second point 4 m away is served by the first one's entry; at 6 m it needs its own test.
    int probes;
  } cases[] = {{4.0f, 1}, {6.0f, 2}};
  for (const auto& c : cases) {
    for (object_height_entry& e : proxie.object_heights) e = object_height_entry{};
    slab.probes = 0;
    float h1 = -1e6f, h2 = -1e6f;
    EXPECT_TRUE(proxie.get_object_height(100.0f, 100.0f, h1));
    EXPECT_TRUE(proxie.get_object_height(100.0f + c.second_x, 100.0f, h2));
    EXPECT_EQ(slab.probes, c.probes) << c.second_x;
    EXPECT_EQ(h1, 12.0f);
    EXPECT_EQ(h2, 12.0f);
    EXPECT_EQ(proxie.last_hit_frame, &slab);
  }
}

TEST_F(ObjectCache, EntriesServeForAboutASecondAndKeepTrueCoordinates) {
  float h = -1e6f;
  proxie.get_object_height(0.0f, 0.0f, h);
  proxie.clock_ms += 1000;
  proxie.get_object_height(1.0f, 0.0f, h);
  EXPECT_EQ(slab.probes, 1);
  // This makes 2100 ms since the last clearing; at 1000 ms the entry still served.
  proxie.clock_ms += 1100;  // the whole cache is cleared
  proxie.get_object_height(1.0f, 0.0f, h);
  EXPECT_EQ(slab.probes, 2);

  // After an origin shift the same place has other world coordinates but the same entry.
  proxie.origin_offset[0] = 1000.0f;
  // True x is -999 plus 1000, again 1, so the entry matches, and the height comes back as 12 less
  // the vertical offset, -988. h is lowered first because the 12 it holds is already above that
  // and would not be raised.
  proxie.origin_offset[1] = 1000.0f;
  h = -1e6f;
  proxie.get_object_height(-999.0f, 0.0f, h);
  EXPECT_EQ(slab.probes, 2);
  EXPECT_EQ(h, 12.0f - 1000.0f);
}

TEST_F(ObjectCache, NothingIsTestedWhileInterfaceChecksAreOff) {
  app.check_interface = 0;
  float h = 1.0f;
  EXPECT_FALSE(proxie.get_object_height(0.0f, 0.0f, h));
  EXPECT_EQ(h, 1.0f);
  EXPECT_EQ(slab.probes, 0);
}

TEST_F(ObjectCache, WithoutObjectsTheAnswerIsNoSurface) {
  slab.detach();
  world.land.release();
  float h = 1.0f;
  EXPECT_FALSE(proxie.get_object_height_cached(0.0f, 0.0f, h));
  EXPECT_EQ(h, 1.0f);
}

TEST_F(Origin, NothingLoadedAnswersTheOutsideHeightTheSeaLevelAndNoDeck) {
  // The answers are true heights less this offset: -100 gives -1100 and the tide's 2 gives -998.
  proxie.origin_offset[1] = 1000.0f;
  proxie.tide_alt = 2.0f;
  float ground = 0.0f, water = 0.0f, deck = 5.0f;
  proxie.get_ground_height(10.0f, 10.0f, ground);
  proxie.get_water_height(10.0f, 10.0f, water);
  EXPECT_EQ(ground, -1100.0f);
  EXPECT_EQ(water, -998.0f);
  // Stands for a vehicle left from an earlier query; a miss must clear it.
  proxie.deck_vehicle = 3;
  EXPECT_FALSE(proxie.get_deck_height(0.0f, 0.0f, deck, true));
  EXPECT_EQ(deck, 5.0f);
  EXPECT_EQ(proxie.deck_vehicle, 0);
  // reset does not touch the tide, so it is put back here.
  proxie.tide_alt = 0.0f;
}

TEST_F(Origin, TheFrameUpdateMovesTheCameraOnlyOutsideTheStartScreen) {
  world.camera.move[2] = 1.0f;
  app.start_screen = 1;
  world.frame_move();
  EXPECT_EQ(world.camera.move[2], 1.0f);
  app.start_screen = 0;
  world.frame_move();
  // One frame damps the move from 1 to 0.9, and the damped value is what reaches the position.
  EXPECT_FLOAT_EQ(world.camera.move[2], 0.9f);
  EXPECT_FLOAT_EQ(world.camera.world.m[3][2], 0.9f);
}

}  // namespace
