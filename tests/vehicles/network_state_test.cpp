/*
 * Feeds replay frames from a network player into a vehicle and checks what its receive buffer
 * keeps. An accepted frame enters at the last slot and pushes the earlier ones down, while the
 * play slot and clock follow. A refused frame must leave the buffer and the driving player as they
 * were. Values out of range are corrected in the stored copy.
 */
#include <gtest/gtest.h>

#include <limits>
#include <string>

#include "scene/scene_proxie.h"
#include "vehicle_fixture.h"

namespace {

replay_frame frame_at(int time) {
  replay_frame f;
  f.time = time;
  f.heading = 0.001f * time;
  return f;
}

// While the buffer fills, the clock jumps to each frame's time. Once it is full, each frame lowers
// the play slot by one, not below 0, and the clock gains 5 for each slot it then lies under 3:
// slot 3 becomes 2 and 1615 becomes 1620, slot 0 adds 15.
TEST(network_state, buffer_fills_then_nudges_the_clock_towards_slot_3) {
  auto v = vehicle_test::kite();
  // Each row: the frame received, then the count, play slot and clock after it. The play slot
  // is set before a row where the step would have moved it.
  const struct {
    int time;
    int slot_before;
    int count, slot, clock;
  } rows[] = {
      {1000, 0, 1, 0, 1000}, {1200, 0, 2, 0, 1200}, {1400, 0, 3, 0, 1400}, {1600, 0, 4, 0, 1600},
      {1800, 0, 5, 0, 1615}, {2000, 4, 5, 3, 1615}, {2200, 3, 5, 2, 1620}, {2400, 1, 5, 0, 1635},
  };
  for (const auto& r : rows) {
    v->net_play_slot = r.slot_before;
    ASSERT_TRUE(v->apply_network_state(frame_at(r.time), 7, "Ann"));
    EXPECT_EQ(v->net_frame_count, r.count) << r.time;
    EXPECT_EQ(v->net_play_slot, r.slot) << r.time;
    EXPECT_EQ(v->net_clock, r.clock) << r.time;
    EXPECT_EQ(v->net_frames[vehicle::net_slots - 1].time, r.time);
    EXPECT_EQ(v->net_frames[vehicle::net_slots - 2].time, r.time == 1000 ? 0 : r.time - 200);
  }
  EXPECT_EQ(v->network_player, 7);
  // Arrival is stamped with the local clock, not the frame's own time.
  EXPECT_EQ(v->net_receive_time, static_cast<std::int32_t>(proxie.clock_ms));
  EXPECT_STREQ(v->net_player_name, "Ann");
}

// Each row breaks one condition, so a refusal points to that condition alone.
TEST(network_state, refuses_what_it_must_not_take) {
  constexpr float nan = std::numeric_limits<float>::quiet_NaN();
  const struct {
    const char* what;
    bool current;
    int driven_by;
    int sender;
    float heading;
  } cases[] = {
      {"the current vehicle", true, 0, 7, 0.0f},
      {"no sender", false, 0, 0, 0.0f},
      {"another player's vehicle", false, 3, 7, 0.0f},
      {"a non-finite frame", false, 0, 7, nan},
  };
  for (const auto& c : cases) {
    auto v = vehicle_test::kite();
    v->is_current = c.current;
    v->network_player = c.driven_by;
    // A non-zero time lets the check for 0 below show that nothing was stored.
    replay_frame f = frame_at(500);
    f.heading = c.heading;
    EXPECT_FALSE(v->apply_network_state(f, c.sender, "Bob")) << c.what;
    EXPECT_EQ(v->net_frame_count, 0) << c.what;
    EXPECT_EQ(v->net_frames[vehicle::net_slots - 1].time, 0) << c.what;
    EXPECT_EQ(v->network_player, c.driven_by) << c.what;
  }
}

TEST(network_state, cuts_the_name_and_brings_values_into_range) {
  auto v = vehicle_test::kite();
  v->station_count = 1;
  replay_frame f = frame_at(100);
  f.flaps = 11;
  f.station = 5;
  f.next_waypoint = 2;  // no route at all
  const std::string long_name(40, 'n');
  ASSERT_TRUE(v->apply_network_state(f, 2, long_name));
  EXPECT_EQ(std::string(v->net_player_name), long_name.substr(0, 31));
  const replay_frame& kept = v->net_frames[vehicle::net_slots - 1];
  EXPECT_EQ(kept.flaps, 4);
  EXPECT_EQ(kept.station, 0);
  EXPECT_EQ(kept.next_waypoint, 0);
  // The shared route counts when the vehicle has none of its own.
  proxie.route.count = 2;
  // Waypoint 2 passes with a count of 2, so the upper bound includes the count itself.
  ASSERT_TRUE(v->apply_network_state(f, 2, "x"));
  proxie.route.count = 0;
  EXPECT_EQ(v->net_frames[vehicle::net_slots - 1].next_waypoint, 2);
}

}  // namespace
