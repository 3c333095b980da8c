// Weapons built from their folders on the headless device: the frame chain and its places, the
// two start orientations, the shell's length from its mesh, the gun's rounds, the bomb's impact
// marker, the laser's beam and smoke, the mass each kind keeps, and the copy of the object
// being loaded winning over the shared folder.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <string>

#include "environment/smoke.h"
#include "environment/sprinkle.h"
#include "scene/scene.h"
#include "scene_graph/visual.h"
#include "support/solid_box.h"
#include "weapon_fixture.h"

namespace {

using platform::math::vector3;
using missions_test::forward;
using missions_test::position;

using weapon_load = missions_test::weapon_folder;

TEST_F(weapon_load, TheFrameChainStandsAtItsOffsetsWithMeshesOwnedByTheParent) {
  write("gun", "weapon.cfg",
        "2 [salvo_rate] 1 [turret_y] 0.5 [barrel_z] 3 [launch_z] 2 [scale] 900 [launch_vel] "
        "0.3 [salvo_size]");
  write("gun", "turret.x", test_support::solid_box(-1, -1, -1, 1, 1, 1));
  write("gun", "shell.x", test_support::solid_box(-0.1f, -0.1f, -1.5f, 0.1f, 0.1f, 0.5f));
  ASSERT_TRUE(load("gun", {4, 5, 6}));
  ASSERT_EQ(w->base->parent, owner);
  ASSERT_EQ(w->turret->parent, w->base);
  ASSERT_EQ(w->barrel->parent, w->turret);
  ASSERT_EQ(w->shell->parent, w->barrel);
  EXPECT_FLOAT_EQ(position(w->base).z, 6.0f);
  EXPECT_FLOAT_EQ(position(w->turret).y, 1.0f);
  EXPECT_FLOAT_EQ(position(w->barrel).z, 0.5f);
  EXPECT_FLOAT_EQ(position(w->shell).z, 3.0f);
  ASSERT_EQ(w->turret->child_count, 2);  // the turret mesh and the barrel
  EXPECT_EQ(w->turret->children[1]->owner, owner);
  EXPECT_FLOAT_EQ(w->shell_length, 3.0f);  // 1.5 m behind the origin, scaled twice
  EXPECT_FLOAT_EQ(w->mass, 0.0f);

  ASSERT_NE(w->rounds, nullptr);
  EXPECT_EQ(w->rounds->parent, w->barrel);
  EXPECT_EQ(w->rounds->kind, sprinkle::gunfire);
  EXPECT_EQ(w->rounds->interval_ms, 500);
  EXPECT_FLOAT_EQ(w->rounds->size, 0.3f);
  EXPECT_FLOAT_EQ(w->rounds->speed, 900.0f);
  EXPECT_EQ(w->rounds->count, 0);
  EXPECT_EQ(w->impact_marker, nullptr);
}

TEST_F(weapon_load, APlainMountPitchesTheTurretAndAnAimedOneYawsIt) {
  write("plain", "weapon.cfg", "0.5 [beta_base] 0.25 [gama_base]");
  write("aimed", "weapon.cfg", "0.5 [beta_base] 0.25 [gama_base] 1 [max_engage]");
  ASSERT_TRUE(load("plain"));
  EXPECT_NEAR(forward(w->turret).y, -std::sin(0.5f), 1e-5f);  // pitched by +0.5
  EXPECT_NEAR(forward(w->turret).x, 0.0f, 1e-5f);
  EXPECT_NEAR(forward(w->barrel).x, std::sin(0.25f), 1e-5f);  // yawed by +0.25
  ASSERT_TRUE(load("aimed"));
  EXPECT_NEAR(forward(w->turret).x, -std::sin(0.5f), 1e-5f);  // yawed by -0.5
  EXPECT_NEAR(forward(w->turret).y, 0.0f, 1e-5f);
  EXPECT_NEAR(forward(w->barrel).y, std::sin(0.25f), 1e-5f);  // pitched by -0.25
  EXPECT_FLOAT_EQ(w->turret_azimuth, 0.5f);
  EXPECT_FLOAT_EQ(w->barrel_elevation, 0.25f);
}

TEST_F(weapon_load, ABombMarksItsImpactOnTheManagedRootWithoutGivingItAway) {
  write("bomb", "weapon.cfg", "250 [mass]");
  ASSERT_TRUE(load("bomb"));
  ASSERT_NE(w->impact_marker, nullptr);
  EXPECT_STREQ(w->impact_marker->name, "ccip");
  EXPECT_EQ(w->impact_marker->parent, world.land.managed_frame);
  EXPECT_EQ(w->impact_marker->owned, 0);
  EXPECT_FLOAT_EQ(w->mass, 250.0f);
  EXPECT_EQ(w->rounds, nullptr);
  // Clearing the land lets go of the marker; the weapon still frees it.
  world.land.managed_frame->clear();
  EXPECT_EQ(w->impact_marker->parent, nullptr);
}

TEST_F(weapon_load, ALaserHasItsBeamAndAWhiteSmokeAtTheBeamsEnd) {
  write("laser", "weapon.cfg", "1 [laser_weapon] 0.05 [laser_width]");
  ASSERT_TRUE(load("laser"));
  ASSERT_NE(w->laser_beam, nullptr);
  EXPECT_EQ(w->laser_beam->parent, w->barrel);
  EXPECT_EQ(w->laser_beam->beam, 1);
  EXPECT_FLOAT_EQ(w->laser_beam->beam_width, 0.05f);
  EXPECT_FLOAT_EQ(w->laser_beam->flare_size, 0.5f);
  EXPECT_FLOAT_EQ(w->laser_beam->beam_length, 500.0f);
  ASSERT_NE(w->smoke_trail, nullptr);
  EXPECT_EQ(w->smoke_trail->parent, w->laser_beam);
  EXPECT_EQ(w->smoke_trail->count, 64);
  EXPECT_EQ(w->smoke_trail->emitting, 0);
  EXPECT_EQ(w->smoke_trail->red + w->smoke_trail->green + w->smoke_trail->blue, 765);
  EXPECT_FLOAT_EQ(w->smoke_trail->start_size, 0.5f);
  EXPECT_FLOAT_EQ(position(w->smoke_trail).z, 500.0f);
  EXPECT_FLOAT_EQ(w->mass, 0.0f);
}

TEST_F(weapon_load, TheLoadedObjectsOwnCopyWinsAndAMissingFileFails) {
  write("cannon", "weapon.cfg", "2 [salvo_rate]");
  folder.write("vehicles/Kite/weapons/cannon/weapon.cfg", "4 [salvo_rate]");
  std::strcpy(proxie.load_folder, "vehicles\\Kite");
  ASSERT_TRUE(load("cannon"));
  EXPECT_EQ(w->rounds->interval_ms, 250);
  proxie.load_folder[0] = '\0';
  ASSERT_TRUE(load("cannon"));
  EXPECT_EQ(w->rounds->interval_ms, 500);

  EXPECT_FALSE(load("none"));
  EXPECT_EQ(w->base, nullptr);
  EXPECT_NE(app.log_text().find("Failed to load weapons\\none\\weapon.cfg"), std::string::npos);
  EXPECT_EQ(owner->child_count, 0);
}

}  // namespace
