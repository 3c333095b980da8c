// Weapons in the fight, against hand-computed values: the engagement window with its margins and
// wraps, lead and drop on a crossing target, the turret's slew, a guided weapon's lock-on, the
// air's density by altitude, ammunition running out, a laser pulse, a missile losing a target
// it overshot, and an impact prediction that meets numbers no flight has.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "environment/sprinkle.h"
#include "weapon_fixture.h"

namespace {

using missions_test::vector3;

// Each test arms one weapon under the owner frame and moves a single target frame around it. The
// step is fixed at 0.1 s, and the hand-computed speeds and slews rest on that value.
class weapon_fight : public missions_test::weapon_folder {
 protected:
  void SetUp() override {
    weapon_folder::SetUp();
    proxie.frame_time = proxie.sim_frame_time = 0.1f;
  }
  // The target goes first, while the land and the device that the base class tears down still
  // exist. Ammunition and step times are globals, so they are set back here for the tests that
  // follow.
  void TearDown() override {
    release_frame(&target);
    app.limited_ammo = 0;
    proxie.frame_time = proxie.sim_frame_time = 0.1f;
    weapon_folder::TearDown();
  }
  // Every call replaces w with a newly loaded weapon, so nothing carries over between the cases of
  // a loop. An empty cfg gives the defaults.
  void arm(const std::string& cfg, const vector3& at = {}) {
    write("w", "weapon.cfg", cfg);
    ASSERT_TRUE(load("w", at));
  }
  // A target frame at a place in the world, where it also stood a step before.
  frame* target_at(const vector3& p) {
    // The frame is made once and then only moved, so a pointer kept in w->target follows later
    // calls. Two calls at different places leave it with a movement over one step. The check is an
    // EXPECT because ASSERT cannot be used in a function that returns a value.
    if (!target) {
      EXPECT_TRUE(create_frame(nullptr, &target, "target"));
    }
    target->set_position(p.x, p.y, p.z);
    target->update();
    return target;
  }
  // The point at a distance in a direction of azimuth (from +z toward +x) and elevation (up).
  static vector3 toward(float azimuth, float elevation, float d = 100.0f) {
    return {d * std::sin(azimuth) * std::cos(elevation), d * std::sin(elevation),
            d * std::cos(azimuth) * std::cos(elevation)};
  }

  frame* target = nullptr;
};

// With the default settings the limit in azimuth lies between 1.9 and 2.1 rad, and guidance widens
// it to somewhere between 2.1 and 2.6. In elevation the window is lopsided: 0.3 rad up is already
// outside, while 1 rad down is inside.
TEST_F(weapon_fight, TheEngagementWindowHasItsMarginsAndWraps) {
  const struct {
    const char* cfg;
    float azimuth, elevation;
    bool engages;
  } cases[] = {
      {"", 1.9f, 0.0f, true},
      {"", 2.1f, 0.0f, false},
      {"1 [weapon_guided]", 2.1f, 0.0f, true},
      {"1 [weapon_guided]", 2.6f, 0.0f, false},
      {"3 [beta_base]", -3.0f, 0.0f, true},  // 0.28 rad past the base, wrapped
      {"", 0.0f, 0.2f, true},                // up reads as a negative elevation
      {"", 0.0f, 0.3f, false},
      {"", 0.0f, -1.0f, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.cfg) + " " + std::to_string(c.azimuth) + " " +
                 std::to_string(c.elevation));
    arm(c.cfg);
    EXPECT_EQ(w->can_engage(target_at(toward(c.azimuth, c.elevation))), c.engages);
  }
}

TEST_F(weapon_fight, AimingLeadsACrossingTargetAndAddsTheDropOverItsRange) {
  arm("5 [salvo_rate] 100 [launch_vel]");
  target_at({-5.0f, 0.0f, 1000.0f});
  w->target = target_at({0.0f, 0.0f, 1000.0f});  // 50 m/s toward +x
  w->aim_at_target();
  EXPECT_NEAR(w->aim_azimuth, -0.5f, 1e-4f);
  EXPECT_NEAR(w->aim_elevation, 0.68778f, 1e-4f);
}

TEST_F(weapon_fight, TheTurretClosesHalfItsErrorInATenthOfASecondWithinItsFreedom) {
  for (const char* cfg : {"1 [weapon_guided] 0 [fixed_rotation] 0 [fixed_elevation]",
                          "1 [weapon_guided] 0 [fixed_elevation]"}) {
    SCOPED_TRACE(cfg);
    arm(cfg);
    // The second cfg does not free the rotation, so there the turret must stay at 0 while the
    // barrel still moves.
    const bool turns = std::string(cfg).find("fixed_rotation") != std::string::npos;
    w->target = target_at(toward(1.0f, 0.4f));
    w->aim_at_target();
    EXPECT_NEAR(w->aim_azimuth, -1.0f, 1e-5f);
    EXPECT_GT(w->aim_elevation, 0.3f);
    // The aimed elevation is only bounded above, so the barrel is compared with half of the value
    // actually found.
    const float elevation = w->aim_elevation;
    w->slew_turret();
    EXPECT_NEAR(w->turret_azimuth, turns ? -0.5f : 0.0f, 1e-5f);
    EXPECT_NEAR(w->barrel_elevation, 0.5f * elevation, 1e-5f);
    // A negative azimuth turns the forward axis toward +x, hence the positive sine.
    EXPECT_NEAR(missions_test::forward(w->turret).x, turns ? std::sin(0.5f) : 0.0f, 1e-5f);
  }
}

TEST_F(weapon_fight, ALockTakesACandidateWithinTheBestAngleAndKeepsTheLarger) {
  arm("1 [weapon_guided] 100 [launch_vel]");
  float best = 0.5f;
  // Seen from the weapon at the origin this point is 0.3 rad aside and 0.4 rad up. The larger
  // angle counts, so best drops from 0.5 to 0.4.
  frame* candidate = target_at({std::sin(0.3f), std::tan(0.4f), std::cos(0.3f)});
  EXPECT_TRUE(w->consider_target(candidate, best));
  EXPECT_NEAR(best, 0.4f, 1e-5f);
  EXPECT_EQ(w->target, candidate);
  float fresh = 0.5f;
  EXPECT_FALSE(w->consider_target(target_at(toward(2.0f, 0.0f)), fresh));
  EXPECT_EQ(w->target, nullptr) << "nothing within half a radian drops the lock";
}

// The density is read back from the dynamic pressure, half the density times the speed squared. At
// 10 m/s that is 50 times the density, or 61.25 for 1.225.
TEST_F(weapon_fight, TheAirThinsWithAltitudeAndWaterIsDenserStill) {
  const struct {
    float altitude, density;
  } cases[] = {{1.0f, 1.225f}, {5000.0f, 0.73611f}, {11000.0f, 0.36391f},
               {15000.0f, 0.19367f}, {-10.0f, 1000.0f}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.altitude);
    arm("10 [launch_vel] 1 [burn_time] 100 [thrust] 10000 [time_max]", {0.0f, c.altitude, 0.0f});
    w->fire();
    ASSERT_EQ(w->projectile_flying, 1);
    w->update();
    EXPECT_NEAR(w->dynamic_pressure, 50.0f * c.density, 50.0f * c.density * 1e-3f);
  }
}

// The 500th shot still leaves the gun firing, and only the call after it stops the rounds. An
// empty gun then refuses even a target straight ahead.
TEST_F(weapon_fight, WithLimitedAmmunitionAGunStopsAtItsFiveHundredAndFirstShot) {
  app.limited_ammo = 1;
  arm("10 [salvo_rate] 300 [launch_vel]");
  ASSERT_EQ(w->max_rounds, 500);
  for (int shot = 1; shot <= 500; ++shot) w->fire();
  EXPECT_EQ(w->stopped, 0);
  EXPECT_EQ(w->rounds->emitting, 1);
  w->fire();
  EXPECT_EQ(w->stopped, 1);
  EXPECT_EQ(w->rounds->emitting, 0);
  EXPECT_FALSE(w->can_engage(target_at(toward(0.0f, 0.0f))));
}

TEST_F(weapon_fight, ALaserWithoutBurnTimeShinesForOneStep) {
  arm("1 [laser_weapon] 0.05 [laser_width]", {0.0f, 10.0f, 0.0f});
  w->fire();
  w->update();
  EXPECT_EQ(w->laser_firing, 1);
  w->update();
  EXPECT_EQ(w->laser_firing, 0);
}

TEST_F(weapon_fight, AMissileThatOvershotItsTargetLetsItGo) {
  arm("50 [mass] 1 [weapon_guided] 300 [launch_vel] 10000 [time_max]", {0.0f, 500.0f, 0.0f});
  w->fire();
  w->target = target_at({0.0f, 500.0f, 2000.0f});
  w->update();
  EXPECT_EQ(w->target, target) << "ahead: kept";
  // This moves the same frame the missile is tracking from 2000 m ahead to 2000 m behind.
  target_at({0.0f, 500.0f, -2000.0f});
  w->update();
  EXPECT_EQ(w->target, nullptr);
  EXPECT_EQ(w->projectile_flying, 1) << "flies on";
}

// The call has to return at all when the owner's place is not a number. It must also leave
// time_max as it was and the marker at a finite height.
TEST_F(weapon_fight, AnImpactPredictionFromNumbersNoFlightHasEnds) {
  arm("250 [mass]", {0.0f, 300.0f, 0.0f});
  ASSERT_EQ(w->is_bomb, 1);
  owner->update();
  const float nan = std::numeric_limits<float>::quiet_NaN();
  owner->set_position(nan, nan, nan);
  owner->update();
  const float kept = w->time_max;
  w->predict_impact();
  EXPECT_EQ(w->time_max, kept);
  EXPECT_TRUE(std::isfinite(missions_test::position(w->impact_marker).y));
}

}  // namespace
