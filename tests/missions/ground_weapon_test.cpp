// Ground weapons in a scene of vehicles on the headless device: the object factory's entry
// loading the scenery's own copy of the weapon, the target search by side, state and table
// order, shots a reload apart, the hit tests' walk to the mount (its own shots pass, a hit
// destroys it, its wreck shows and stays silent), bullets across an origin shift, and vehicles
// removed from under the weapons that aim at them.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "app/d3d_app.h"
#include "environment/sprinkle.h"
#include "missions/ground_weapon.h"
#include "missions/weapon.h"
#include "platform/os/messages.h"
#include "scene/scene_vehicles.h"
#include "scene_graph/mesh.h"
#include "support/headless_device.h"
#include "support/solid_box.h"
#include "support/temp_folder.h"

namespace {

using platform::math::vector3;

// An aimed gun of side 2 that reaches 1000 m all round. Its window's elevation, measured
// downward, spans both signs so that it engages above the horizon.
constexpr const char* flak_cfg =
    "2 [axis_allied] 0 [fixed_rotation] 0 [fixed_elevation] 5 [salvo_rate] 600 [launch_vel] "
    "-3.1 [beta_base_min] 3.1 [beta_base_max] -1.4 [gama_base_min] 1.4 [gama_base_max] "
    "1000 [max_engage] 1 [launch_z]";

class ground_weapons : public scene_test::scene_vehicles {
 protected:
  void SetUp() override {
    scene_vehicles::SetUp();
    ASSERT_NE(test_support::open_headless_device(64, 48, "ground weapon"), nullptr);
    app.clear_log();
    world.land.reset();
    world.land.init();
    std::strcpy(proxie.scenery_name, "coast");
    proxie.clock_ms = 100000;
    proxie.frame_time = proxie.sim_frame_time = 0.1f;
    proxie.status_line[0] = '\0';
    folder.write("scenery/coast/weapons/flak/weapon.cfg", flak_cfg);
    folder.write("scenery/coast/weapons/flak/base.x", test_support::solid_box(-2, 0, -2, 2, 2, 2));
    // The shared weapon of that name, which the scenery's copy must win over: side 1.
    folder.write("weapons/flak/weapon.cfg", "1 [axis_allied]");
  }
  void TearDown() override {
    remove_all();
    world.land.reset();
    world.land.release();
    world.camera.set_position(0.0f, 0.0f, 0.0f);
    proxie.scenery_name[0] = '\0';
    proxie.clock_ms = 0;
    proxie.origin_shifted = 0;
    for (float& s : proxie.origin_shift) s = 0.0f;
    app.release_all_textures();
    app.device.reset();
    platform::os::shutdown_windows();
    app.clear_log();
    scene_vehicles::TearDown();
  }
  static ground_weapon* place(const char* entry, const vector3& at = {}) {
    frame* f = nullptr;
    EXPECT_EQ(proxie.create_ground_weapon(world.land.objects_frame, &f, entry), platform::os::s_ok);
    if (!f) return nullptr;
    f->set_position(at.x, at.y, at.z);
    return static_cast<ground_weapon*>(f);
  }
  // Frames of 100 ms of the program's clock.
  static void run(ground_weapon& g, int frames) {
    for (int i = 0; i < frames; ++i) {
      proxie.clock_ms += 100;
      g.update();
    }
  }
  // A vehicle of one side 50 m up and `ahead` metres north of the weapon.
  static vehicle& craft(float ahead, std::int32_t side, bool broken = false) {
    vehicle& v = add({0.0f, 50.0f, ahead}, 5.0f, {2.0f, 1.0f, 4.0f});
    v.axis_allied = side;
    v.crashed = broken ? 1 : 0;
    v.mass_frame->compute_bounds(true);
    v.mass_frame->compute_radius();
    return v;
  }

  test_support::temp_folder folder;
};

TEST_F(ground_weapons, TheEntryLoadsTheScenerysOwnWeaponAndAnUnknownOneStaysEmpty) {
  ground_weapon* g = place("flak.wpn");
  ASSERT_NE(g, nullptr);
  EXPECT_EQ(g->kind, kind_ground_weapon);
  EXPECT_STREQ(g->name, "flak.wpn");
  ASSERT_NE(g->weapon, nullptr);
  EXPECT_STREQ(g->weapon->name, "flak");
  EXPECT_EQ(g->weapon->side, 2) << "the scenery's copy wins";
  EXPECT_EQ(g->weapon->base->parent, g);
  EXPECT_GT(g->radius, 2.0f) << "the bounds take in the weapon's meshes";
  EXPECT_STREQ(proxie.load_folder, "");

  for (const char* entry :
       {"nothing.wpn", "..wpn", "a_weapon_name_longer_than_thirty_nine_bytes.wpn"}) {
    SCOPED_TRACE(entry);
    ground_weapon* empty = place(entry);
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->weapon, nullptr);
    run(*empty, 2);  // an empty mount does nothing, and does it safely
  }
  // A folder before the name is not a path into the files.
  EXPECT_STREQ(place("sub\\flak.wpn")->weapon->name, "flak");
}

TEST_F(ground_weapons, TheTargetIsTheFirstHostileSoundVehicleInRangeInTableOrder) {
  const struct {
    const char* what;
    std::vector<vehicle*> (*scene)();
    int target;  // the index in the table, -1 for none
  } cases[] = {
      {"its own side is spared, side 0 is everyone's enemy",
       [] { return std::vector<vehicle*>{&craft(200, 2), &craft(300, 0), &craft(400, 1)}; }, 1},
      {"a broken vehicle is never chosen",
       [] { return std::vector<vehicle*>{&craft(200, 1, true), &craft(300, 3)}; }, 1},
      {"of two hostile ones the earlier in the table",
       [] { return std::vector<vehicle*>{&craft(600, 1), &craft(200, 3)}; }, 0},
      {"beyond its reach nothing",
       [] { return std::vector<vehicle*>{&craft(1500, 1)}; }, -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::vector<vehicle*> vehicles = c.scene();
    ground_weapon* g = place("flak.wpn");
    ASSERT_NE(g->weapon, nullptr);
    run(*g, 1);
    EXPECT_EQ(g->weapon->target, c.target < 0 ? nullptr : vehicles[c.target]->mass_frame);
    release_frame(reinterpret_cast<frame**>(&g));
    remove_all();
  }
}

TEST_F(ground_weapons, ShotsComeAReloadApartAndAWreckNeitherAimsNorFires) {
  folder.write("scenery/coast/weapons/flak/weapon.cfg", std::string(flak_cfg) + " 2 [reload_time]");
  folder.write("scenery/coast/weapons/flak/broken.x", test_support::solid_box(-2, 0, -2, 2, 1, 2));
  craft(300, 1);
  ground_weapon* g = place("flak.wpn");
  ASSERT_NE(g->weapon, nullptr);
  std::vector<std::uint32_t> shots;
  for (int i = 0; i < 50; ++i) {
    const std::int32_t before = g->weapon->rounds_fired;
    run(*g, 1);
    if (g->weapon->rounds_fired != before) shots.push_back(proxie.clock_ms);
  }
  ASSERT_EQ(shots.size(), 3u);
  for (std::size_t i = 1; i < shots.size(); ++i) EXPECT_GE(shots[i] - shots[i - 1], 2000u);

  // An impact beyond its radius destroys it: its wreck replaces its meshes, and it is silent.
  const vector3 at = g->world_position() + vector3{0.0f, 1.0f, 0.0f};
  ASSERT_TRUE(proxie.damage_object_at(at, {}, 1000.0f));
  EXPECT_STREQ(proxie.status_line, "flak.wpn was hit");
  EXPECT_EQ(g->broken, 1);
  EXPECT_EQ(g->weapon->stopped, 1);
  EXPECT_EQ(g->weapon->base->active, 0);
  ASSERT_EQ(g->child_count, 2);
  EXPECT_EQ(g->children[1]->kind, kind_mesh);
  const std::int32_t fired = g->weapon->rounds_fired;
  const float azimuth = g->weapon->turret_azimuth;
  g->weapon->target = nullptr;
  run(*g, 30);
  EXPECT_EQ(g->weapon->rounds_fired, fired);
  EXPECT_EQ(g->weapon->target, nullptr);
  EXPECT_FLOAT_EQ(g->weapon->turret_azimuth, azimuth);
  // A second impact finds the wreck and does no more.
  proxie.status_line[0] = '\0';
  EXPECT_TRUE(proxie.damage_object_at(at, {}, 1000.0f));
  EXPECT_STREQ(proxie.status_line, "");
  EXPECT_EQ(g->child_count, 2);
}

TEST_F(ground_weapons, ItsOwnShotsPassItsMountAndOthersDestroyIt) {
  ground_weapon* g = place("flak.wpn", {0.0f, 0.0f, 20.0f});
  ASSERT_NE(g->weapon, nullptr);
  const vector3 down{0.0f, -1.0f, 0.0f}, above{0.0f, 50.0f, 20.0f};
  float distance = 0.0f;
  bool destroyed = false;
  proxie.stepped_weapon = g->weapon.get();
  EXPECT_FALSE(proxie.projectile_hit_test(down, above, 1000.0f, distance, destroyed));
  EXPECT_EQ(g->damage, 0);

  weapon other;
  proxie.stepped_weapon = &other;
  ASSERT_TRUE(proxie.projectile_hit_test(down, above, 5.0f, distance, destroyed));
  EXPECT_FALSE(destroyed);
  EXPECT_EQ(g->damage, 1) << "a ray gives a fifth of its damage, to the mount";
  ASSERT_TRUE(proxie.projectile_hit_test(down, above, 1000.0f, distance, destroyed));
  EXPECT_TRUE(destroyed);
  EXPECT_EQ(g->broken, 1);
  EXPECT_STREQ(proxie.status_line, "flak.wpn was hit");
  proxie.stepped_weapon = nullptr;
}

TEST_F(ground_weapons, BulletsKeepTheirPathAcrossAnOriginShift) {
  craft(300, 1);
  ground_weapon* g = place("flak.wpn");
  ASSERT_NE(g->weapon, nullptr);
  run(*g, 8);
  sprinkle* rounds = g->weapon->rounds;
  ASSERT_NE(rounds, nullptr);
  ASSERT_GT(rounds->count, 1);
  // Time stands still over the shift: only the origin moves.
  proxie.frame_time = proxie.sim_frame_time = 0.0f;
  std::vector<vector3> relative;
  for (int i = 0; i < rounds->count; ++i) {
    relative.push_back(rounds->position[i] - g->world_position());
  }
  world.camera.set_position(1.5f * world.camera.origin_cell, 0.0f, 0.0f);
  world.camera.update(0.0f, 0.0f);  // the camera past its cell shifts the origin
  ASSERT_EQ(proxie.origin_shifted, 1);
  g->update();
  ASSERT_EQ(rounds->count, static_cast<std::int32_t>(relative.size()));
  for (int i = 0; i < rounds->count; ++i) {
    const vector3 now = rounds->position[i] - g->world_position();
    EXPECT_NEAR(now.x, relative[i].x, 1e-2f) << i;
    EXPECT_NEAR(now.z, relative[i].z, 1e-2f) << i;
  }
}

// A batch of rounds strung out over a kilometre strikes the one mount a round reaches, passes
// its own and spares the mount no round comes near.
TEST_F(ground_weapons, ARoundStrikesTheMountItReachesAndSparesTheOthers) {
  folder.write("scenery/coast/weapons/flak/weapon.cfg", std::string(flak_cfg) + " 1000 [damage]");
  ground_weapon* shooter = place("flak.wpn");
  ground_weapon* struck = place("flak.wpn", {0.0f, 0.0f, 300.0f});
  ground_weapon* spared = place("flak.wpn", {400.0f, 0.0f, 0.0f});
  ASSERT_NE(shooter->weapon, nullptr);
  for (ground_weapon* g : {struck, spared}) g->update();  // their world matrices
  sprinkle& r = *shooter->weapon->rounds;
  const vector3 at[] = {shooter->world_position() + vector3{0.0f, 1.0f, 0.0f},
                        struck->world_position() + vector3{0.0f, 1.0f, 0.0f},
                        {-800.0f, 300.0f, -600.0f}};
  r.count = 3;
  for (int i = 0; i < r.count; ++i) {
    r.type[i] = sprinkle::bullet;
    r.position[i] = at[i];
    r.velocity[i] = {0.0f, 0.0f, 0.01f};
  }
  shooter->weapon->rounds_flying = 1;
  run(*shooter, 1);
  EXPECT_EQ(r.type[0], sprinkle::bullet) << "its own mount lets it pass";
  EXPECT_EQ(r.type[1], sprinkle::blast);
  EXPECT_EQ(struck->broken, 1);
  EXPECT_STREQ(proxie.status_line, "flak.wpn was hit");
  EXPECT_EQ(spared->damage, 0);
  EXPECT_EQ(shooter->damage, 0);
  EXPECT_EQ(proxie.gathered_count, -1) << "the next impact tests every object again";
}

// Removing a vehicle clears every aim at it and the fights with it; the fights with the last
// vehicle, which moves into the freed slot, follow it there.
TEST_F(ground_weapons, ARemovedVehicleIsForgottenAndTheMovedOneRenumbered) {
  vehicle& first = craft(200, 1);
  vehicle& second = craft(300, 1);
  vehicle& third = craft(400, 3);
  first.attacker = 3;  // fights the third, which moves into the freed slot: number 2
  third.attacker = 2;  // fights the one removed
  ground_weapon* g = place("flak.wpn");
  ASSERT_NE(g->weapon, nullptr);
  g->weapon->target = second.mass_frame;
  world.remove_vehicle(1);
  ASSERT_EQ(world.vehicle_count, 2);
  EXPECT_EQ(world.vehicles[1], &third);
  EXPECT_EQ(g->weapon->target, nullptr);
  EXPECT_EQ(first.attacker, 2);
  EXPECT_EQ(third.attacker, 0);
  run(*g, 3);  // the weapon searches again among the vehicles left
  EXPECT_EQ(g->weapon->target, first.mass_frame);
  world.remove_all_vehicles();
  EXPECT_EQ(g->weapon->target, nullptr);
}

}  // namespace
