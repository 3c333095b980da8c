// "Jet - coast combat" as a user plays it in a copy of the built world: Shift+Backspace steps
// through the jet's stations, Backspace fires the cannon's tracers, the harbour's flak takes the
// approaching jet as its target and fires, a bomb released from the jet lands by the mark its
// sight showed, and the boat removed from under a flying missile leaves nothing dangling.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "app/d3d_app.h"
#include "environment/sprinkle.h"
#include "missions/ground_weapon.h"
#include "missions/weapon.h"
#include "platform/math/math.h"
#include "platform/os/keys.h"
#include "scene/scene.h"
#include "scene/scene_proxie.h"
#include "support/program_harness.h"
#include "vehicles/body_point.h"
#include "vehicles/vehicle.h"

namespace {

namespace os = platform::os;
using platform::math::vector3;

// A world position as the origin's shifts leave it: absolute, east and north.
vector3 absolute(const frame* f) {
  const vector3 p = f->world_position();
  return {p.x + proxie.origin_offset[0], p.y + proxie.origin_offset[1],
          p.z + proxie.origin_offset[2]};
}

// The last message the status line took, or the one waiting for it.
std::string last_message() {
  return proxie.status_line[0] ? proxie.status_line : proxie.message_history[0];
}

ground_weapon* harbour_flak() {
  frame* objects = world.land.objects_frame;
  for (int i = 0; objects && i < objects->child_count; ++i) {
    frame* f = objects->children[i];
    if (f && f->kind == kind_ground_weapon) return static_cast<ground_weapon*>(f);
  }
  return nullptr;
}

TEST(CoastCombat, TheJetsStationsFireTheFlakEngagesItAndABombLandsAtItsMark) {
  app.clear_log();
  test_support::program_harness program(test_support::default_world{},
                                        test_support::client_size_settings(320, 240));
  ASSERT_TRUE(program.started());
  ASSERT_TRUE(program.settle());
  ASSERT_TRUE(program.start_situation("Jet - coast combat"));
  ASSERT_EQ(world.vehicle_count, 2);
  vehicle* jet = world.current_vehicle;
  ASSERT_NE(jet, nullptr);
  ASSERT_STREQ(jet->name, "jet");
  ASSERT_EQ(jet->station_count, 5);
  ASSERT_STREQ(world.vehicles[1]->name, "patrol_boat");
  ASSERT_EQ(world.vehicles[1]->station_count, 1);
  // The situation starts every flyer's engine at 5000 rpm: the jet's engines, which run to
  // 2700, take their maximum, not twice their full thrust until they spool down.
  for (const body_point* motor : jet->motor_points) {
    if (motor) {
      EXPECT_LE(motor->rpm, motor->rpm_max);
    }
  }

  for (const char* text :
       {"cannon station 1 selected", "missile station 2 selected", "missile station 3 selected",
        "bomb station 4 selected", "bomb station 5 selected", "No weapon selected",
        "cannon station 1 selected"}) {
    program.key(os::vk_back, true);
    EXPECT_EQ(last_message(), text);
  }

  // Each press of Backspace fires a round of the cannon, a tracer flying ahead.
  const weapon* cannon = jet->stations[0];
  ASSERT_NE(cannon->rounds, nullptr);
  for (int i = 0; i < 5; ++i) {
    program.key(os::vk_back);
    ASSERT_TRUE(program.run_for(0.2f));
  }
  EXPECT_EQ(cannon->rounds_fired, 5);
  EXPECT_GE(cannon->rounds->count, 5);

  // A bomb released in level flight lands on the line of its sight's mark, and beyond it by
  // what the ground falls away: the sight reckons the fall with the ground under the jet. Here
  // the coast falls from the 43 m hill under the release to about 20 m at the mark; falling from
  // 300 m the bomb passes the hill's height at about 72 m/s, so at the jet's 134 m/s it flies on
  // about 23 x 134 / 72 = 43 m further, less some 7 m lost to drag and the one or two frames
  // (5 to 9 m) between the last position taken and the burst: about 30 m beyond the mark, and
  // within 38 m for the estimate's own slack.
  for (int i = 0; i < 3; ++i) program.key(os::vk_back, true);
  ASSERT_EQ(last_message(), "bomb station 4 selected");
  weapon* bomb = jet->stations[3];
  ASSERT_NE(bomb->impact_marker, nullptr);
  const vector3 mark = absolute(bomb->impact_marker);
  const vector3 heading = platform::math::vec3_normalize({jet->velocity.x, 0.0f, jet->velocity.z});
  program.key(os::vk_back);
  ASSERT_EQ(bomb->projectile_flying, 1);
  vector3 last = absolute(bomb->shell);
  for (int i = 0; i < 400 && bomb->projectile_flying; ++i) {
    last = absolute(bomb->shell);
    ASSERT_TRUE(program.run_for(0.05f));
  }
  ASSERT_EQ(bomb->projectile_flying, 0) << "the bomb lands";
  const float dx = last.x - mark.x, dz = last.z - mark.z;
  const float beyond = dx * heading.x + dz * heading.z, aside = dz * heading.x - dx * heading.z;
  EXPECT_GT(beyond, 0.0f);
  EXPECT_LT(beyond, 38.0f);
  EXPECT_LT(std::fabs(aside), 3.0f);

  // The missiles in flight when the boat goes: nothing keeps aiming at the boat's frame.
  for (int i = 0; i < 4; ++i) program.key(os::vk_back, true);
  ASSERT_EQ(last_message(), "missile station 2 selected");
  program.key(os::vk_back);
  ASSERT_EQ(jet->stations[1]->projectile_flying, 1);
  ASSERT_EQ(jet->stations[2]->projectile_flying, 1) << "its group fires together";
  ground_weapon* flak = harbour_flak();
  ASSERT_NE(flak, nullptr) << "the harbour's flak.wpn entry";
  ASSERT_NE(flak->weapon, nullptr);
  EXPECT_EQ(flak->weapon->side, 2) << "the coast's own flak, not the shared one";
  world.remove_vehicle(1);
  for (int i = 0; i < jet->station_count; ++i) {
    EXPECT_NE(jet->stations[i]->target, proxie.last_removed_vehicle);
  }
  EXPECT_NE(flak->weapon->target, proxie.last_removed_vehicle);

  // The jet flies on towards the harbour, whose flak takes it as its target and fires.
  bool engaged = false;
  for (int i = 0; i < 40 && !(engaged && flak->weapon->rounds_fired > 0); ++i) {
    ASSERT_TRUE(program.run_for(0.5f));
    engaged = engaged || flak->weapon->target == jet->mass_frame;
  }
  EXPECT_TRUE(engaged);
  EXPECT_GT(flak->weapon->rounds_fired, 0);
  EXPECT_EQ(world.vehicle_count, 1);
}

}  // namespace
