// The object factory: what each key of an entry's name makes, under which root and where, by
// day, at night and in design mode; the range square around the camera; entries retried while
// their files are missing; the light rows of runways and roads; clearing automatic objects off
// runways and patches.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "app/d3d_app.h"
#include "environment/smoke.h"
#include "platform/os/random.h"
#include "scene/scene_proxie.h"
#include "scene_graph/visual.h"
#include "scenery/array.h"
#include "scenery/decal.h"
#include "scenery/thermal.h"
#include "objects_fixture.h"

namespace {

using namespace scenery_test;

using ObjectFactory = object_scene_test;

// Each case puts a single entry through the whole path: read the line, run create_objects(), then
// check the kind, the parent and the place of the frame. The three times of day matter because
// some keys make nothing at certain times: lights and paths wait for night or design mode, while a
// thermal is left out at night unless designing.
TEST_F(ObjectFactory, EachKeyMakesItsObjectUnderItsRootAtItsPlace) {
  enum when { day, night, design };
  // The root is a pointer to a member of land, so the table can name a root before init() has made
  // it. For cases that make nothing, kind and root are never looked at.
  struct factory_case {
    std::string name;
    when at;
    bool made;
    std::int32_t kind;
    frame* land::*root;
  };
  // Where a name holds two keys the order of the tests in the factory shows: "array_decal.dds"
  // becomes an array, not a decal. Decals also differ by origin, those made from a bracketed key
  // going under transps_frame and those from a picture file under objects_frame.
  const factory_case cases[] = {
      {"[Light]", day, false, 0, nullptr},
      {"[Light]", night, true, kind_light, &land::transps_frame},
      {"[PathRed]", day, false, 0, nullptr},
      {"[PathRed]", night, true, kind_array, &land::transps_frame},
      {"[PathWhite]", design, true, kind_array, &land::transps_frame},
      {"[LightArray]", night, true, kind_array, &land::transps_frame},
      {"[Blink]", day, true, kind_decal, &land::transps_frame},
      {"[Beam]", day, true, kind_mesh, &land::transps_frame},
      {"[DecalGreen]", day, true, kind_decal, &land::transps_frame},
      {"[Fire]", night, true, kind_smoke, &land::transps_frame},
      {"[Smoke]", day, true, kind_smoke, &land::transps_frame},
      {"[Thermal]", day, true, kind_thermal, &land::transps_frame},
      {"[Thermal]", night, false, 0, nullptr},
      {"[Thermal]", design, true, kind_thermal, &land::transps_frame},
      {"gun.wpn", day, true, kind_ground_weapon, &land::objects_frame},
      {"lamp.def", day, true, kind_blinker, &land::transps_frame},
      {"tree_array.dds", day, true, kind_array, &land::objects_frame},
      {"array_decal.dds", day, true, kind_array, &land::objects_frame},
      {"sign_decal.dds", day, true, kind_decal, &land::objects_frame},
      {"patch_taxi.jpg", day, true, kind_visual, &land::visuals_frame},
      {"runway_asphalt.jpg", day, true, kind_visual, &land::visuals_frame},
      {"road_asphalt.jpg", day, true, kind_visual, &land::visuals_frame},
      {"track_dirt.jpg", day, true, kind_visual, &land::visuals_frame},
      {"group_hangar.x", day, true, kind_hierarchy, &land::objects_frame},
      {"anim_crane.x", day, true, kind_shierarchy, &land::objects_frame},
      {"buoy_float.x", day, true, kind_floater, &land::objects_frame},
      {"horn.wav", day, true, kind_sound, &land::objects_frame},
      {"house.x", day, true, kind_mesh, &land::objects_frame},
  };
  // Only names that refer to a file need one on disk, as an entry with a missing file gets no
  // frame. The bracketed keys do without.
  for (const char* f : {"gun.wpn", "lamp.def", "tree_array.dds", "array_decal.dds",
                        "sign_decal.dds", "patch_taxi.jpg", "runway_asphalt.jpg",
                        "road_asphalt.jpg", "track_dirt.jpg", "group_hangar.x", "anim_crane.x",
                        "buoy_float.x", "horn.wav", "house.x"}) {
    file(f);
  }
  const float x = centre + 20.0f, z = centre - 30.0f;
  for (const factory_case& c : cases) {
    SCOPED_TRACE(c.name + (c.at == day ? " by day" : c.at == night ? " at night" : " designing"));
    // Frames and entries of the previous case must both be gone, otherwise entry(0) would still be
    // the old object and visible_count would exceed 1.
    world.land.release_object_frames();
    world.land.clear_objects();
    proxie.night = c.at == night;
    proxie.design_mode = c.at == design;
    read(line(c.name, x, z, 3.0f, 0.5f, 2.0f, 2.0f, 2.0f));
    world.land.create_objects();
    // The count covers entries in range, whether or not they made a frame, so it is 1 even for a
    // light by day.
    EXPECT_EQ(world.land.visible_count, 1);
    frame* f = entry(0).frame;
    ASSERT_EQ(f != nullptr, c.made);
    if (!f) continue;
    EXPECT_EQ(f->kind, c.kind);
    EXPECT_EQ(f->parent, world.land.*c.root);
    const platform::math::vector3 p = f->world_position();
    float ground = 0.0f;
    // The ground is sampled at the coordinates stored in the entry, because these may differ
    // slightly from x and z after passing through the text of the list; hence also the tolerance
    // of 0.05 below.
    world.land.height_at(entry(0).x, entry(0).z, ground);
    if (c.kind == kind_floater) {
      EXPECT_NEAR(p.y, 3.0f, 1e-3f) << "above the water level";
    } else if (c.name == "[LightArray]") {
      EXPECT_NEAR(p.y, ground, 1e-3f) << "on the ground: its y is the scatter radius";
    } else if (c.kind != kind_array && c.kind != kind_visual) {
      // Arrays are centred on their instances, visuals are draped: their frames keep y only.
      EXPECT_NEAR(p.x, x, 0.05f);
      EXPECT_NEAR(p.z, z, 0.05f);
      EXPECT_NEAR(p.y, ground + 3.0f, 1e-3f) << "y above the ground";
    }
  }
}

TEST_F(ObjectFactory, KeysSetTheObjectsSettings) {
  file("windsock_spin_night.x");
  // It has to be night before the objects are created, since [PathRed] and [LightArray] make
  // nothing by day.
  proxie.night = 1;
  // The same columns mean different things for different keys. The one after y is a heading for
  // the windsock (1.0), a width for the decal (4.0) and a number of lights for [LightArray] (20),
  // whose y of 50 is its radius.
  read(line("[PathRed]", centre, centre, 0.0f, 0.0f, 10.0f, 100.0f, 3.0f) +
       line("[DecalBlue]", centre, centre, 0.0f, 4.0f, 255.0f, 255.0f, 255.0f) +
       line("[Beam]", centre, centre) + line("windsock_spin_night.x", centre, centre, 0.0f, 1.0f) +
       line("[LightArray]", centre, centre, 50.0f, 20.0f, 255.0f, 255.0f, 0.0f));
  world.land.create_objects();
  const array& path = *static_cast<array*>(entry(0).frame);
  EXPECT_TRUE(path.line && path.lights);
  EXPECT_EQ(path.count, 5) << "lay_line(0, 10, 0, 100, 0)";
  EXPECT_FLOAT_EQ(path.quad_width, 3.0f);
  EXPECT_FLOAT_EQ(path.material.diffuse.r, 1.0f);
  EXPECT_FLOAT_EQ(path.material.diffuse.g, 0.0f);
  const decal& blue = *static_cast<decal*>(entry(1).frame);
  EXPECT_TRUE(blue.light && !blue.blink && !blue.wind_sway);
  EXPECT_FLOAT_EQ(blue.material.diffuse.r, 0.0f) << "the name's colour replaces the numbers'";
  EXPECT_FLOAT_EQ(blue.quad_width, 4.0f);
  const frame& beam = *entry(2).frame;
  EXPECT_TRUE(beam.spinning);
  EXPECT_FLOAT_EQ(beam.spin_axis.y, 1.0f);
  // Several keys in one file name add up: this model both sways and spins. Its axis is z, whereas
  // the beam above turns about y.
  const frame& sock = *entry(3).frame;
  EXPECT_TRUE(sock.wind_sway && sock.spinning);
  EXPECT_FLOAT_EQ(sock.spin_axis.z, 1.0f) << "spin about the local z axis";
  // Row 2 of the world matrix is the model's local z axis, so the arctangent of its x and z parts
  // gives back the heading of 1 radian. Spinning about that same axis leaves the row unchanged.
  EXPECT_NEAR(std::atan2(sock.world.m[2][0], sock.world.m[2][2]), 1.0f, 1e-4f);
  const array& field = *static_cast<array*>(entry(4).frame);
  EXPECT_EQ(field.count, 20);
  EXPECT_FLOAT_EQ(field.array_radius, 50.0f);
  EXPECT_EQ(std::string(field.name), "[LightArray]");
}

// An entry is in range only if its distance in x and in z are both less than objects_max. The
// camera is placed from the stored coordinates of entries 0 and 3, so these lie at the limit
// itself and not merely close to it, while entries 1 and 2 are 200 away, inside 256.
TEST_F(ObjectFactory, TheRangeIsAStrictSquareAroundTheCamera) {
  file("house.x");
  const float r = proxie.objects_max = 256.0f;
  read(line("house.x", centre + r, centre) + line("house.x", centre + 200.0f, centre) +
       line("house.x", centre, centre + 200.0f) + line("house.x", centre, centre + r));
  // The camera exactly R west of the first entry and R south of the last.
  put_camera(entry(0).x - r, entry(3).z - r);
  world.land.create_objects();
  EXPECT_EQ(world.land.visible_count, 2);
  EXPECT_EQ(entry(0).frame, nullptr) << "exactly R east lies outside";
  EXPECT_NE(entry(1).frame, nullptr);
  EXPECT_NE(entry(2).frame, nullptr);
  EXPECT_EQ(entry(3).frame, nullptr) << "exactly R north lies outside";

  // From 512 east of the centre, entry 1 is 312 away and entry 2 is 512 away in x, both beyond
  // 256. One run of create_objects() therefore also releases what has left the range.
  put_camera(centre + 2.0f * r, centre);
  world.land.create_objects();
  EXPECT_EQ(entry(1).frame, nullptr) << "released out of range";
  EXPECT_EQ(entry(2).frame, nullptr);
  EXPECT_EQ(world.land.objects_frame->child_count, 0);
}

// A failed load leaves the entry in the table with a null frame, and create_objects() tries such
// entries on each run. The list is not read again once the file appears.
TEST_F(ObjectFactory, AMissingModelIsTriedAgainAtTheNextRun) {
  read(line("later.x", centre, centre));
  world.land.create_objects();
  EXPECT_EQ(entry(0).frame, nullptr);
  EXPECT_EQ(world.land.visible_count, 1);
  file("later.x");
  world.land.create_objects();
  EXPECT_NE(entry(0).frame, nullptr);
}

TEST_F(ObjectFactory, LitRunwaysAndRoadsKeepOneLightRowThroughReturnsIntoRange) {
  for (const char* f : {"runway_asphalt.jpg", "runway_dark.jpg", "road_asphalt.jpg"}) file(f);
  read(line("runway_asphalt.jpg", centre, centre, 0.0f, 0.0f, 1.0f, 1.0f, 0.5f) +
       line("runway_dark.jpg", centre, centre) +
       line("road_asphalt.jpg", centre, centre, 0.0f, 0.0f, 10.0f, 100.0f, 0.0f));
  world.land.create_objects();
  EXPECT_EQ(generated_children(world.land.transps_frame), 0) << "no lights by day";
  // The frames made by day have no light rows, so they go first and the night run makes the
  // objects anew together with their rows.
  world.land.release_object_frames();

  proxie.night = 1;
  // The second pass catches rows that outlive their object: if leaving the range did not release
  // them, coming back would give four rows instead of two.
  for (int pass = 0; pass < 2; ++pass) {
    put_camera(centre, centre);
    world.land.create_objects();
    EXPECT_EQ(generated_children(world.land.transps_frame), 2) << "the runway's and the road's";
    EXPECT_EQ(world.land.visuals_frame->child_count, 3);
    put_camera(centre + 4.0f * proxie.objects_max, centre);
    world.land.create_objects();
    EXPECT_EQ(world.land.transps_frame->child_count, 0) << "released with their objects";
  }
  put_camera(centre, centre);
  world.land.create_objects();
  // The entry keeps its light row in companion, next to the frame of the object itself, although
  // the row hangs under transps_frame and the runway under visuals_frame. That link is what ties
  // the release of the one to the other.
  const frame* runway_row = entry(0).companion;
  ASSERT_NE(runway_row, nullptr);
  EXPECT_EQ(static_cast<const array*>(runway_row)->count, 3 * 2) << "two rows of three: spacing 50";
  EXPECT_EQ(entry(1).companion, nullptr) << "a dark runway has no lights";
  const array& road_row = *static_cast<const array*>(entry(2).companion);
  EXPECT_FLOAT_EQ(road_row.material.diffuse.g, 127.0f / 255.0f) << "orange";
}

TEST_F(ObjectFactory, AutomaticObjectsOnRunwaysAndPatchesAreCleared) {
  // A runway of 100 m x b along heading 0: its zone has half side 50 b, centred 50 b east.
  read(line("runway_asphalt.jpg", centre, centre, 0.0f, 0.0f, 2.0f, 1.0f, 1.0f) +
       line("house.x", centre + 150.0f, centre));
  // Here b is 2, so the zone's centre is 100 m east and its half side r is 100 m. The trees at 150
  // and 199 lie 50 and 99 from that centre and go; the one at 200.5 lies 100.5 away and the last
  // one 120 north, so both stay. This second read appends, making the trees entries 2 to 5.
  read(line("tree.x", centre + 150.0f, centre) + line("tree.x", centre + 199.0f, centre) +
           line("tree.x", centre + 200.5f, centre) + line("tree.x", centre + 100.0f, centre + 120.0f),
       "auto_trees.txt");
  // The clearing works on the table alone, so no frames need to exist. It empties names in place,
  // which keeps the later indices valid.
  world.land.clear_objects_near_runways();
  EXPECT_STREQ(entry(1).name, "house.x") << "objects of other lists stay";
  EXPECT_EQ(entry(2).name[0], '\0');
  EXPECT_EQ(entry(3).name[0], '\0');
  EXPECT_STREQ(entry(4).name, "tree.x") << "r from the centre and beyond stays";
  EXPECT_STREQ(entry(5).name, "tree.x");
}

TEST_F(ObjectFactory, ObjectsOfAutomaticListsCarryTheirFlag) {
  file("tree.x");
  // The list's file name decides whether its entries count as automatic; both lines here come from
  // the same list, so the difference below is due to the kind of object.
  read(line("tree.x", centre, centre) + line("[Thermal]", centre, centre), "auto_trees.txt");
  world.land.create_objects();
  ASSERT_NE(entry(0).frame, nullptr);
  EXPECT_EQ(entry(0).frame->from_auto_list, 1);
  ASSERT_NE(entry(1).frame, nullptr);
  EXPECT_EQ(entry(1).frame->from_auto_list, 0) << "a thermal does not copy the flag";
}

TEST_F(ObjectFactory, FireAndSmokeEntriesTakeTheirSizeAndColour) {
  // The column after y is the size. In both entries the rise comes out at five times that: 20 for
  // a size of 4, and 10 for a size of 2. The last three numbers are a colour, which only the smoke
  // takes over.
  read(line("[Fire]", centre, centre, 0.0f, 4.0f, 10.0f, 20.0f, 30.0f) +
       line("[Smoke]", centre, centre, 0.0f, 2.0f, 200.0f, 100.0f, 50.0f));
  world.land.create_objects();
  const auto& fire = *static_cast<const smoke*>(entry(0).frame);
  const auto& column = *static_cast<const smoke*>(entry(1).frame);
  EXPECT_TRUE(fire.fire);
  EXPECT_FALSE(column.fire);
  EXPECT_STREQ(fire.name, "[Fire]");
  EXPECT_FLOAT_EQ(fire.start_size, 4.0f);
  EXPECT_FLOAT_EQ(fire.growth, 2.0f);
  EXPECT_FLOAT_EQ(fire.rise, 20.0f);
  EXPECT_FLOAT_EQ(fire.period, 0.4f);
  EXPECT_EQ(fire.red, 127) << "a fire keeps the default colour";
  EXPECT_EQ(column.red, 200);
  EXPECT_EQ(column.green, 100);
  EXPECT_EQ(column.blue, 50);
  EXPECT_FLOAT_EQ(column.rise, 10.0f);
}

TEST_F(ObjectFactory, AThermalEntryTakesItsRadiiAndStrength) {
  read(line("[Thermal]", centre, centre, 5.0f, 0.0f, 60.0f, 90.0f, 4.0f));
  world.land.create_objects();
  const auto& t = *static_cast<const thermal*>(entry(0).frame);
  EXPECT_STREQ(t.name, "[Thermal]");
  EXPECT_FLOAT_EQ(t.base_radius, 60.0f);
  EXPECT_FLOAT_EQ(t.top_radius, 90.0f);
  EXPECT_FLOAT_EQ(t.rise, 4.0f);
  // The flag tells thermals placed by a list from those update_auto_thermals() makes and releases
  // by itself.
  EXPECT_FALSE(t.generated);
  const platform::math::vector3 base = t.world_position();
  float ground = 0.0f;
  world.land.height_at(base.x, base.z, ground);
  EXPECT_FLOAT_EQ(base.y, ground + 5.0f);
  float lift = 0.0f;
  // The point asked for is the middle of the column's base, where the full strength of 4 applies.
  // No update runs between creation and this call.
  t.lift_at(base.x, base.y, base.z, lift);
  EXPECT_FLOAT_EQ(lift, 4.0f) << "initialised: its lift is live at once";
}

TEST_F(ObjectFactory, ThermalsThatWouldLiftWithoutBoundAreRefusedOrLiftNothing) {
  // The log is emptied so that it can be compared as a whole: one line for the refused entry,
  // nothing for the second.
  app.clear_log();
  read(line("[Thermal]", centre, centre, 0.0f, 0.0f, -60.0f, 90.0f, 4.0f) +
       line("[Thermal]", centre, centre, 0.0f, 0.0f, 60.0f, 90.0f, 4.0f));
  world.land.create_objects();
  EXPECT_EQ(entry(0).frame, nullptr) << "a negative radius";
  EXPECT_EQ(app.log_text(), "Thermal [Thermal] refused: radii -60 and 90, rise 4\n");
  ASSERT_NE(entry(1).frame, nullptr);
  // The largest radius and strength a situation holds overflow the column's sums.
  const float saved_rd = proxie.thermal_rd, saved_vy = proxie.thermal_vy;
  // The value is just under the largest float, so doubling or squaring it gives infinity, and a
  // difference of infinities is not a number; isfinite() rejects both. The settings are changed
  // only after the ASSERT above, and nothing up to the restore leaves the test early.
  proxie.thermal_rd = proxie.thermal_vy = 3.4e38f;
  proxie.apply_thermal_settings();
  const platform::math::vector3 base = entry(1).frame->world_position();
  // The samples lie low in the column and above the cloud base, each on the axis, 50 m off it and
  // far outside.
  for (const float dy : {10.0f, proxie.cloud_base + 100.0f}) {
    for (const float dx : {0.0f, 50.0f, 1e6f}) {
      float lift = 0.0f;
      proxie.get_lift_at(base.x + dx, base.y + dy, base.z, lift);
      EXPECT_TRUE(std::isfinite(lift)) << dx << " " << dy;
    }
  }
  proxie.thermal_rd = saved_rd;
  proxie.thermal_vy = saved_vy;
  app.clear_log();
}

// The thermals made by the land itself: over land only, as many as asked, kept around the camera.
TEST_F(ObjectFactory, AutomaticThermalsStandOnLandAroundTheCamera) {
  // The settings live in the proxie, which outlasts the test, so they are saved here and put back
  // at the end.
  const std::int32_t saved_num = proxie.thermal_num;
  const float saved_rd = proxie.thermal_rd, saved_vy = proxie.thermal_vy;
  proxie.thermal_num = 6;
  proxie.thermal_rd = 80.0f;
  proxie.thermal_vy = 3.0f;
  // The grid's land is a low plateau of some 200 m around its middle, the sea all around.
  const float s = proxie.objects_max = 50.0f;
  // Places are drawn at random. A fixed seed makes the run repeatable, which matters because the
  // checks further down need some thermals to move onto land and others onto the sea.
  platform::os::seed_random(7);
  // The list is collected afresh on each call, since an update may release thermals and make new
  // ones, leaving older pointers invalid. Thermals from object lists are skipped.
  const auto generated = [] {
    std::vector<const thermal*> out;
    const frame* root = world.land.transps_frame;
    for (int i = 0; i < root->child_count; ++i) {
      const frame* f = root->children[i];
      if (f->kind == kind_thermal && f->generated) out.push_back(static_cast<const thermal*>(f));
    }
    return out;
  };
  // Each thermal stands on land in the camera's square, or in the origin's where new ones are
  // drawn.
  const auto on_land_around = [&](float cx, float cz) {
    for (const thermal* t : generated()) {
      const platform::math::vector3 p = t->world_position();
      float ground = 0.0f;
      world.land.height_at(p.x, p.z, ground);
      EXPECT_FLOAT_EQ(p.y, ground) << "on the ground";
      EXPECT_GT(ground, 0.0f) << "above the sea";
      const bool near_camera = std::fabs(p.x - cx) <= s && std::fabs(p.z - cz) <= s;
      const bool near_origin = std::fabs(p.x) <= s && std::fabs(p.z) <= s;
      EXPECT_TRUE(near_camera || near_origin) << p.x << " " << p.z;
    }
  };
  // The origin at the grid's south-west corner: the whole square lies over the sea.
  put_camera(0.0f, 0.0f);
  // Draws that hit water are given up and not repeated until one succeeds; otherwise this call
  // could not return with the whole square over the sea.
  world.land.create_objects();
  EXPECT_EQ(generated().size(), 0u) << "draws over water make none";

  // The origin over the middle of the plateau: all six at once, on land.
  proxie.origin_offset[0] = proxie.origin_offset[2] = 500.0f;
  // The offset moves the world's origin to 500, 500 on the grid, so height_at() near zero now
  // reads the plateau and the square of 50 m around the origin is all land.
  world.land.update_auto_thermals();
  ASSERT_EQ(generated().size(), 6u);
  on_land_around(0.0f, 0.0f);
  const thermal& t = *generated()[0];
  // The radius of 80 is spread over the column's height: 60 at the base and 100 at the top, 20 to
  // either side of it.
  EXPECT_FLOAT_EQ(t.base_radius, 60.0f);
  EXPECT_FLOAT_EQ(t.top_radius, 100.0f);
  EXPECT_FLOAT_EQ(t.rise, 3.0f);
  EXPECT_STREQ(t.name, "[Thermal]");

  // The camera 80 m east: those left behind move by 2 x 50 ahead; some of them come to stand
  // over the sea off the plateau's east edge and are released, the others stay.
  std::vector<platform::math::vector3> behind;
  // With the camera at 80 and a half side of 50, the square begins at x = 30, so whatever is west
  // of that will be left behind. Positions are stored instead of pointers because some of these
  // thermals are about to be released.
  for (const thermal* k : generated()) {
    if (k->world_position().x < 30.0f) behind.push_back(k->world_position());
  }
  put_camera(80.0f, 0.0f);
  world.land.update_auto_thermals();
  on_land_around(80.0f, 0.0f);
  std::size_t moved = 0;
  // A thermal that moved is recognised by its old z and an x larger by 100; one from x = -40, for
  // example, is looked for at 60. At least one must be found, and at least one must be missing
  // because it came down over water.
  for (const platform::math::vector3& p : behind) {
    for (const thermal* k : generated()) {
      const platform::math::vector3 q = k->world_position();
      moved += std::fabs(q.x - (p.x + 2.0f * s)) < 1e-3f && std::fabs(q.z - p.z) < 1e-3f;
    }
  }
  EXPECT_GT(moved, 0u);
  EXPECT_LT(moved, behind.size());
  // Replacements are drawn around the origin and not around the camera, which is why
  // on_land_around() accepts either square.
  EXPECT_EQ(generated().size(), 6u) << "the released ones are made again";

  proxie.thermal_num = 2;
  world.land.update_auto_thermals();
  EXPECT_EQ(generated().size(), 2u) << "the surplus is released";
  proxie.thermal_num = saved_num;
  proxie.thermal_rd = saved_rd;
  proxie.thermal_vy = saved_vy;
}

}  // namespace
