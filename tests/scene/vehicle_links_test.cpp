// Vehicles tied to the world and to each other, on vehicles built in the scene's table over a
// known ground: the anchor, the tow cable the contact step makes, the hook, the mooring lines,
// releasing each of them, a vehicle removed while others hold it, docking steering and cargo.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <string>

#include "app/d3d_app.h"
#include "scene_graph/mesh.h"
#include "scene_graph/visual.h"
#include "scene/surface_fixture.h"
#include "scene_vehicles.h"
#include "support/solid_box.h"
#include "support/temp_folder.h"

namespace scene_test {
namespace {

namespace math = platform::math;

// Ground at 0 east of x = -30 along the world's x axis and sea beyond; without a shore, sea
// everywhere (the ground then lies 20 m under it).
struct shore_surface : surface_fixture {
  // The comparison is strict: with -30 the ground is dry at x = -50 but lies at -20 m at x = -30
  // itself. The default is larger than the x of any vehicle here, so a test that leaves it alone
  // has ground at 2 m, above the water at 0.
  float dry_from_x = 1e9f;  // the ground rises out of the water for x below this
  float ground_height(float x, float) const override { return x < dry_from_x ? 2.0f : -20.0f; }
  float water_height(float, float) const override { return 0.0f; }
};

class links : public scene_vehicles {
 protected:
  // The surface goes in after the base SetUp, so that ground and water queries answer with known
  // heights. The camera is put at the origin because joining two vehicles depends on their
  // distance from it.
  void SetUp() override {
    scene_vehicles::SetUp();
    world.land.init();
    proxie.surface = &surface;
    proxie.status_line[0] = '\0';
    world.camera.set_position(0.0f, 0.0f, 0.0f);
    world.camera.update_world();
    app.clear_log();
  }
  // Vehicles go while the surface is still in place. The proxie outlives the test object, so its
  // pointer to the surface member has to be cleared before that member is destroyed.
  void TearDown() override {
    world.remove_all_vehicles();
    world.land.effects_frame->update();  // frees the lines' models marked dead
    proxie.surface = nullptr;
    app.hit_to_attach = 0;
    scene_vehicles::TearDown();
  }

  // A 1000 kg vehicle 4 m long at a place and heading, its tow point at its nose and its hook
  // under its tail (either left out when asked).
  static vehicle& linked(const vector3& at, float heading = 0.0f, bool tow = true,
                         bool hook = true) {
    vehicle& v = add(at, 4.0f, {1.0f, 0.5f, 2.0f});
    v.weight = 1000.0f * 9.81f;
    v.mass_frame->set_rotation(heading, 0.0f, 0.0f);
    v.mass_frame->update_world();
    if (tow) v.tow_cable_point = body_point::add_point(v.root_point, 0, 0, 2, element::cable, "tow_cable");
    if (hook)
      v.hook_cable_point = body_point::add_point(v.root_point, 0, -0.5f, -2, element::hook, "hook_cable");
    // The root point takes the mass frame's place and heading, and update_transforms carries them
    // down to the points added above. Cable lengths are measured between the world places of those
    // points, so this comes last.
    v.root_point->local = v.mass_frame->local;
    body_point::update_transforms(v.root_point);
    return v;
  }
  static std::string status() { return proxie.status_line; }
  // Models of anchors and mooring lines are children of this frame, so tests compare with a count
  // taken beforehand. A released model still counts until effects_frame->update() has run.
  static std::int32_t effects() { return world.land.effects_frame->child_count; }

  shore_surface surface;
};

TEST_F(links, EachOperationLinksReleasesAndSaysSo) {
  struct link_case {
    const char* what;
    std::function<void()> run;
    const char* text;
    std::function<bool()> check;
  };
  surface.dry_from_x = 1e9f;  // dry ground at 2 m everywhere
  vehicle& boat = linked({0.0f, 12.0f, 0.0f});
  vehicle& other = linked({40.0f, 12.0f, 0.0f}, 3.14159f);
  const std::int32_t before = effects();
  // The cases are one sequence on the same two vehicles, and a case starts from what the earlier
  // ones left: the release needs the anchor just dropped, and mask 15 builds on the lines of mask
  // 5. Another order would need other counts.
  const link_case cases[] = {
      {"the anchor from 10 m over the ground pays out 12.5 m", [&] { boat.drop_anchor(); },
       "Anchor attached, press C to release",
       [&] {
         // The tow point is at 12 m and the ground at 2 m, so it hangs 10 m up, and the 12.5 m
         // paid out is 1.25 times that. With a weight of 9810 N the force limit is 9810 and
         // cable_d is 2452.5.
         const body_point& p = *boat.tow_cable_point;
         return std::fabs(p.cable_length - 12.5f) < 1e-4f && p.cable_target_frame &&
                p.cable_target_frame->kind == kind_mesh && p.cable_slack_mode &&
                p.cable_max_force == boat.weight && p.cable_d == 0.25f * boat.weight &&
                boat.hook_down && !boat.autopilot_on && effects() == before + 1;
       }},
      {"C releases the anchor, its model goes",
       [&] { boat.toggle_hook(); }, "Cable released",
       [&] {
         world.land.effects_frame->update();
         return !boat.tow_cable_point->cable_target_frame && !boat.hook_down &&
                effects() == before;
       }},
      {"nothing linked: nothing released, nothing said",
       [&] { EXPECT_FALSE(boat.release_cable(true)); }, "", [] { return true; }},
      {"C twice with nothing hooked lowers the hook", [&] { other.toggle_hook(); }, "Hook Down",
       [&] { return other.hook_down == 1; }},
      {"and raises it", [&] { other.toggle_hook(); }, "Hook Up",
       [&] { return other.hook_down == 0; }},
      {"mask 5 makes the two left lines", [&] { boat.set_dock_lines(5); }, "",
       [&] {
         // Mask 5 is binary 0101: bits 0 and 2 stand for mooring_lines[0] and mooring_lines[2],
         // and a line adds one model to the effects.
         return boat.docked == 5 && boat.mooring_lines[0] && !boat.mooring_lines[1] &&
                boat.mooring_lines[2] && !boat.mooring_lines[3] && effects() == before + 2 &&
                boat.mooring_lines[0]->cable_target_frame->float_on_water;
       }},
      {"then 15 adds only the right ones", [&] {
         body_point* kept = boat.mooring_lines[0];
         boat.set_dock_lines(15);
         EXPECT_EQ(boat.mooring_lines[0], kept);
       }, "",
       [&] { return boat.docked == 15 && boat.get_dock_state() == 15 && effects() == before + 4; }},
      {"C on a docked boat undocks it and leaves its anchor",
       [&] {
         // The four lines are up already, so asking for 15 again adds nothing and the anchor
         // brings the count to before + 5. The key deals with the docking ahead of the cable: it
         // takes off the four lines and leaves before + 1.
         boat.drop_anchor();
         boat.set_dock_lines(15);
         boat.toggle_hook();
       },
       "Boat is undocked",
       [&] {
         world.land.effects_frame->update();
         return boat.docked == 0 && boat.get_dock_state() == 0 &&
                boat.tow_cable_point->cable_target_frame && effects() == before + 1;
       }},
  };
  for (const link_case& c : cases) {
    // Emptied first, so that an expected empty text proves the operation wrote nothing.
    proxie.status_line[0] = '\0';
    c.run();
    EXPECT_EQ(status(), c.text) << c.what;
    EXPECT_TRUE(c.check()) << c.what;
  }
}

TEST_F(links, AMissingLinkPointMakesNothing) {
  vehicle& v = linked({0.0f, 12.0f, 0.0f}, 0.0f, false, false);
  const std::int32_t before = effects();
  v.drop_anchor();
  v.toggle_hook();
  EXPECT_EQ(effects(), before);
  EXPECT_EQ(status(), "Hook Down");  // the hook flag alone
  EXPECT_FALSE(v.release_cable(true));
}

TEST_F(links, TwoVehiclesThatTouchAreJoinedOnlyNearTheCamera) {
  struct tow_case {
    const char* what;
    float heading_b;
    float distance;  // of both from the camera
    bool joined;
    bool on_hook;  // A's hook point holds the cable (facing each other), else its tow point
  };
  const tow_case cases[] = {
      {"same way: from A's tow point", 0.0f, 20.0f, true, false},
      {"facing each other: from A's hook point", 3.14159f, 20.0f, true, true},
      {"101 m from the camera: not joined", 0.0f, 101.0f, false, false},
  };
  for (const tow_case& c : cases) {
    // When both head the same way, A's nose is at z = 2 and B's hook, 0.5 m lower, at z = 3, so
    // the cable is sqrt(1 + 0.25), about 1.12 m. With B turned round its hook is at z = 7, which
    // is 9 m from A's hook at z = -2.
    vehicle& a = linked({c.distance, 1.0f, 0.0f});
    vehicle& b = linked({c.distance, 1.0f, 5.0f}, c.heading_b);
    proxie.status_line[0] = '\0';
    proxie.attach_tow_cable(a.root_point, b.root_point);
    body_point* p = c.on_hook ? a.hook_cable_point : a.tow_cable_point;
    body_point* unused = c.on_hook ? a.tow_cable_point : a.hook_cable_point;
    EXPECT_EQ(p->target_point == b.hook_cable_point, c.joined) << c.what;
    EXPECT_EQ(unused->target_point, nullptr) << c.what;
    EXPECT_EQ(status(), c.joined ? "Cable attached, press C to release" : "") << c.what;
    if (c.joined) {
      // A tow link is rigid, unlike the anchor and the hooked load, which run in slack mode. Its
      // force limit is 5 times A's weight, here 49050 N.
      EXPECT_TRUE(p->cable_rigid && !p->cable_slack_mode) << c.what;
      EXPECT_FLOAT_EQ(p->cable_max_force, 5.0f * a.weight) << c.what;
      EXPECT_NEAR(p->cable_length,
                  math::length(matrix_position(p->world) - matrix_position(b.hook_cable_point->world)),
                  1e-4f);
      EXPECT_TRUE(a.hook_down && b.hook_down) << c.what;
      // Touching again changes nothing; the towed vehicle's C lets it go.
      proxie.attach_tow_cable(a.root_point, b.root_point);
      // The link is stored on A's point, so B's release has to find the point that aims at its
      // hook.
      EXPECT_TRUE(b.release_cable(true)) << c.what;
      EXPECT_EQ(p->target_point, nullptr) << c.what;
      EXPECT_EQ(status(), "Cable released") << c.what;
    }
    remove_all();
  }
}

TEST_F(links, AHookLoweredOntoADeckLiftsThatVehicle) {
  vehicle& load = linked({0.0f, 1.0f, 0.0f});
  load.has_deck = 1;
  load.deck_alt = 0.5f;
  vehicle& heli = linked({0.0f, 8.0f, 0.0f});
  // The deck under the helicopter's step, as its contact points find it.
  proxie.surface = nullptr;
  proxie.stepping_vehicle = heli.index;
  float h = -1e6f;
  ASSERT_TRUE(proxie.get_deck_height(0.0f, 0.0f, h, false));
  ASSERT_EQ(proxie.deck_vehicle, 1);
  heli.hook_down = 1;
  heli.attach_hook();
  EXPECT_EQ(status(), "Hook Attached");
  EXPECT_TRUE(heli.hook_attached);
  // The link sits on the load's tow point and aims at the helicopter's hook, so letting go from
  // the helicopter has to clear a pointer held by the other vehicle.
  body_point* p = load.tow_cable_point;
  EXPECT_EQ(p->target_point, heli.hook_cable_point);
  EXPECT_TRUE(p->cable_slack_mode);
  EXPECT_FLOAT_EQ(p->cable_max_force, heli.weight);
  EXPECT_NEAR(p->cable_length, math::length(heli.hook_offset), 1e-4f);
  // The hook hangs at 8 - 0.5 = 7.5 m and the load's tow point is at 1 m, which leaves 6.5 m
  // between them.
  EXPECT_NEAR(heli.hook_offset.y, 7.0f - 0.5f, 1e-4f);
  // The helicopter's C lets the load go.
  heli.toggle_hook();
  EXPECT_EQ(p->target_point, nullptr);
  EXPECT_FALSE(heli.hook_attached);
  EXPECT_EQ(status(), "Cable released");
}

TEST_F(links, ARemovedVehicleLeavesNoLinkBehind) {
  vehicle& towing = linked({0.0f, 1.0f, 0.0f});
  vehicle& towed = linked({0.0f, 1.0f, 6.0f});
  vehicle& moored = linked({20.0f, 1.0f, 0.0f});
  // The first vehicle's tow point gets the cable to the second one's hook, so the towed vehicle
  // holds a pointer into the towing one, and the bumper below holds another. Left set after the
  // removal, either would dangle.
  proxie.attach_tow_cable(towed.root_point, towing.root_point);
  ASSERT_EQ(towed.tow_cable_point->target_point, towing.hook_cable_point);
  // A bumper of the towed vehicle pressing on the towing one.
  body_point* bumper = body_point::add_point(towed.root_point, 0, 0, 3, element::bumper, "bumper");
  bumper->target_point = towing.root_point;
  moored.set_dock_lines(15);
  moored.drop_anchor();
  const std::int32_t before = effects();
  world.remove_vehicle(towing.index);
  EXPECT_EQ(towed.tow_cable_point->target_point, nullptr);
  EXPECT_EQ(bumper->target_point, nullptr);
  // The index has to be read afresh here: removing a vehicle moves the last one of the table into
  // its slot, so moored no longer has the index it was added with.
  world.remove_vehicle(moored.index);
  world.land.effects_frame->update();
  EXPECT_EQ(effects(), before - 5);  // four bollards and the anchor
}

TEST_F(links, DockingSteersTowardsTheBestPointOfATrack) {
  vehicle& boat = linked({0.0f, 0.0f, 0.0f});
  // A quay along x 100 m ahead, and a single-point visual right ahead that is no track.
  visual* quay = nullptr;
  visual* lone = nullptr;
  ASSERT_EQ(create_visual(world.land.visuals_frame, &quay), platform::os::s_ok);
  ASSERT_EQ(create_visual(world.land.visuals_frame, &lone), platform::os::s_ok);
  // Track points are kept about the visual's own place.
  struct dock_case {
    const char* what;
    vector3 place;
    float speed;
    int steer;  // sign of the helm, 0 none found
  };
  const dock_case cases[] = {
      {"quay ahead on the right", {30, 0, 100}, 5.0f, 1},
      {"quay ahead on the left", {-60, 0, 100}, 5.0f, -1},
      {"backwards, the quay behind on the right", {30, 0, -100}, -2.0f, 1},
      {"points within 10 m only", {-3, 0, 3}, 5.0f, 0},
      {"nothing within 500 m", {0, 0, 2000}, 5.0f, 0},
  };
  // In the first case these points lie at x = 30 and 36, z = 100. In the fourth they are at x = -3
  // and 3, z = 3, about 4.2 m away and so too close to steer for.
  const vector3 track[2] = {{0, 0, 0}, {6, 0, 0}};
  ASSERT_TRUE(quay->set_points(2, 1, 0, track));
  const vector3 single{0.0f, 0.0f, 0.0f};
  ASSERT_TRUE(lone->set_points(1, 1, 0, &single));
  // At 50 m this point is within the distances at which a track counts. Were it taken for one, the
  // last two cases would report a dock.
  lone->set_position(0.0f, 0.0f, 50.0f);
  lone->update_world();
  for (const dock_case& c : cases) {
    quay->set_position(c.place.x, c.place.y, c.place.z);
    quay->update_world();
    // A successful search leaves the helm and the automatic flag set, so both are cleared, or a
    // case that finds nothing would show the earlier result.
    boat.airspeed = c.speed;
    boat.roll_input = 0.0f;
    boat.automatic_controls[auto_roll] = 0;
    EXPECT_EQ(boat.find_dock(), c.steer != 0) << c.what;
    EXPECT_EQ(boat.roll_input > 0.0f ? 1 : boat.roll_input < 0.0f ? -1 : 0, c.steer) << c.what;
    EXPECT_EQ(boat.automatic_controls[auto_roll], c.steer != 0 ? 1 : 0) << c.what;
  }
  // The frame belongs to the world and outlasts this test, so the visuals leave it before they are
  // deleted.
  world.land.visuals_frame->remove_child(quay);
  world.land.visuals_frame->remove_child(lone);
  quay->clear();
  lone->clear();
  delete quay;
  delete lone;
}

class cargo : public links {
 protected:
  // The files are written before load_manifest and add_cargo look for them. Adding the crate twice
  // gives items 1 and 2, counted from 1, for the boat's two cargo points.
  void SetUp() override {
    folder.write("common/crate.x", test_support::solid_box(-0.5f, 0, -0.5f, 0.5f, 1, 0.5f));
    folder.write("common/manifest.txt", "crate.x 450 kg\nA crate\n");
    links::SetUp();
    world.land.load_manifest();
    boat = &linked({0.0f, 1.0f, 0.0f});
    boat->cargo_point_count = 2;
    boat->cargo_points[0] = {0.0f, 1.0f, 1.0f};
    boat->cargo_points[1] = {0.0f, 1.0f, -1.0f};
    world.land.add_cargo("crate.x");
    world.land.add_cargo("crate.x");
    ASSERT_EQ(proxie.cargo_count(), 2);
  }
  // Vehicles go first, since removing one hands its cargo back to the land. The cargo list is then
  // emptied, so that the next test numbers its items from 1 again.
  void TearDown() override {
    links::TearDown();
    while (world.land.cargo.count > 0) world.land.remove_cargo(0);
  }
  // Reserves and loads item n.
  void take(int n) {
    vector3 from, to;
    ASSERT_TRUE(boat->find_free_cargo_slot(n, from, to));
    boat->load_cargo(n);
  }
  test_support::temp_folder folder;
  vehicle* boat = nullptr;
};

TEST_F(cargo, AnItemGoesAboardAndBackWithItsNameAndWeight) {
  const float empty_weight = boat->weight;
  take(1);
  const vehicle::cargo_slot& slot = boat->cargo_slots[0];
  EXPECT_EQ(slot.item, 1);
  EXPECT_EQ(slot.manifest_index, 1);
  ASSERT_NE(slot.frame, nullptr);
  EXPECT_EQ(slot.frame->parent, boat->body_frame);
  // 450 kg adds 4414.5 N, so 9810 becomes 14224.5, and the drop below takes the same amount off
  // again.
  EXPECT_FLOAT_EQ(boat->weight, empty_weight + 450.0f * 9.81f);
  const object_entry& e = world.land.objects[world.land.cargo.objects[0]];
  // An item aboard leaves its entry without frame and name, so the drop has to fill in both again.
  EXPECT_EQ(e.frame, nullptr);
  EXPECT_EQ(e.name[0], '\0');
  vector3 at, target;
  EXPECT_TRUE(boat->drop_cargo_in_water(1, at, target));
  // The target lies 50 m towards negative x and at the water height of 0, although the ground here
  // is at 2 m.
  EXPECT_NEAR(target.x, at.x - 50.0f, 1e-3f);
  EXPECT_FLOAT_EQ(target.y, 0.0f);
  EXPECT_STREQ(e.name, "crate.x");
  ASSERT_NE(e.frame, nullptr);
  EXPECT_TRUE(e.frame->float_on_water);
  EXPECT_EQ(boat->cargo_slots[0].item, 0);
  EXPECT_FLOAT_EQ(boat->weight, empty_weight);
}

TEST_F(cargo, AshoreItGoesToTheFirstDryPointEitherSide) {
  struct shore_case {
    const char* what;
    float dry_from_x;
    bool unloaded;
    float target_x;  // from the cargo's place
  };
  const shore_case cases[] = {
      {"dry 30 m off the negative side: the 50 m point there", -30.0f, true, -50.0f},
      {"dry only from 260 m: nothing unloaded", -260.0f, false, 0.0f},
  };
  for (const shore_case& c : cases) {
    // The boat is at x = 0. With dry ground below -30 the point at -50 is accepted; with -260 no
    // point it tries is dry, and the item keeps its slot and frame.
    surface.dry_from_x = c.dry_from_x;
    take(1);
    vector3 at, target;
    EXPECT_EQ(boat->unload_cargo_ashore(1, at, target), c.unloaded) << c.what;
    if (c.unloaded) {
      EXPECT_NEAR(target.x - at.x, c.target_x, 1e-3f) << c.what;
      EXPECT_FLOAT_EQ(target.y, 2.0f) << c.what;
    } else {
      EXPECT_EQ(boat->cargo_slots[0].item, 1) << c.what;
      EXPECT_NE(boat->cargo_slots[0].frame, nullptr) << c.what;
      EXPECT_TRUE(boat->drop_cargo_in_water(1, at, target));
    }
  }
}

TEST_F(cargo, WithoutAManifestEntryTheItemWeighsNothing) {
  // Emptied after SetUp has added the items, so it is the look-up at loading that finds nothing.
  // The item still gets a slot and a point, with manifest index 0 and no mass.
  world.land.manifest = {};
  const float empty_weight = boat->weight;
  take(2);
  EXPECT_EQ(boat->cargo_slots[0].manifest_index, 0);
  ASSERT_NE(boat->cargo_slots[0].point, nullptr);
  EXPECT_FLOAT_EQ(boat->cargo_slots[0].point->mass, 0.0f);
  EXPECT_FLOAT_EQ(boat->weight, empty_weight);
}

TEST_F(cargo, ARemovedVehicleGivesItsCargoBack) {
  take(1);
  take(2);
  // The boat pointer must not be used after this; the land's own entries show whether both items
  // came back.
  world.remove_vehicle(boat->index);
  for (int i = 0; i < 2; ++i) {
    const object_entry& e = world.land.objects[world.land.cargo.objects[i]];
    EXPECT_STREQ(e.name, "crate.x");
    ASSERT_NE(e.frame, nullptr);
    EXPECT_EQ(e.frame->parent, world.land.objects_frame);
  }
}

TEST_F(cargo, ALongNameComesBackWhole) {
  // A name that fills the entry's 39 bytes.
  const std::string full = std::string(37, 'm') + ".x";
  folder.write("common/" + full, test_support::solid_box(0, 0, 0, 1, 1, 1));
  world.land.add_cargo(full.c_str());
  const int n = proxie.cargo_count();
  ASSERT_EQ(n, 3);
  take(n);
  vector3 at, target;
  ASSERT_TRUE(boat->drop_cargo_in_water(n, at, target));
  // The name went from the entry to the vehicle and back, so a copy on the way needs room for 39
  // characters and the terminating null.
  EXPECT_EQ(std::string(world.land.objects[world.land.cargo.objects[n - 1]].name), full);
}

}  // namespace
}  // namespace scene_test
