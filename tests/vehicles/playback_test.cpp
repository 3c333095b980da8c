// The recorder and the two ways frames move a vehicle: its replay (the 50 ms divisor, the arc
// through pi, the loop, the values taken from the older frame) and another player's frames
// (the buffer filling, the slot following the clock, the blended position, late frames).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "flight_fixture.h"
#include "missions/weapon.h"
#include "support/temp_folder.h"

namespace {

using namespace flight_test;

std::int32_t now() { return static_cast<std::int32_t>(proxie.clock_ms); }

TEST_F(flight, the_recorder_keeps_one_shot_events_in_one_frame_and_the_variant_columns) {
  v->horn = 1;
  v->store_fired = 1;
  v->record_state();
  ASSERT_EQ(v->replay_count, 1);
  EXPECT_EQ(v->replay_frames[0].horn, 1);
  EXPECT_EQ(v->replay_frames[0].store_fired, 1);
  EXPECT_EQ(v->horn, 0);
  EXPECT_EQ(v->store_fired, 0);
  EXPECT_EQ(v->replay_frames[0].time, now());
  EXPECT_FLOAT_EQ(v->replay_frames[0].position[1], 10.0f);
  EXPECT_EQ(v->track_100ms.count, 1);
  EXPECT_EQ(v->track_1000ms.count, 1);
  world.frame(17);
  v->record_state();  // within 200 ms: no frame
  EXPECT_EQ(v->replay_count, 1);
  world.frame(200);
  v->record_state();
  EXPECT_EQ(v->replay_count, 2);
  EXPECT_EQ(v->replay_frames[1].horn, 0);
  EXPECT_EQ(v->track_100ms.count, 2);
  EXPECT_EQ(v->track_1000ms.count, 1);

  // A boat's lights at offset 120; a twin's throttles and rpm; a sailing boat's reefs.
  v->type = type_boat;
  v->anchor_lights = 1;
  v->nav_lights = 0;
  v->cabin_lights = 1;
  v->spoilers = 2;
  EXPECT_EQ(v->make_replay_frame(0).spoilers, 5);
  v->has_sails = 1;
  v->jib_reef = 0.5f;
  v->spinnaker_up = 1;
  v->main_sail = 0.3f;
  EXPECT_FLOAT_EQ(v->make_replay_frame(0).pitch_lever, -0.5f);
  EXPECT_FLOAT_EQ(v->make_replay_frame(0).fuel, 0.3f);
  v->type = type_airplane;
  v->has_sails = 0;
  v->twin_engines = 1;
  v->throttle[1] = 0.25f;
  v->throttle[2] = 0.75f;
  v->left_engine_rpm = 900.0f;
  const replay_frame twin = v->make_replay_frame(0);
  EXPECT_FLOAT_EQ(twin.throttle, 0.25f);
  EXPECT_FLOAT_EQ(twin.rotor, 0.75f);
  EXPECT_FLOAT_EQ(twin.rpm, 900.0f);
  EXPECT_EQ(twin.spoilers, 2);
}

class replay : public flight {
 protected:
  // Frames at the given times, the stick's roll input 0, 1, 2 ... and the heading as given.
  void load(std::initializer_list<std::pair<std::int32_t, float>> frames) {
    v->replay_count = 0;
    float k = 0.0f;
    for (auto [time, heading] : frames) {
      replay_frame f;
      f.time = time;
      f.heading = heading;
      f.roll_input = k++;
      f.position[1] = 50.0f;
      v->replay_frames[v->replay_count++] = f;
    }
    v->replay_mode = v->replay_playing = 1;
    v->replay_index = 0;
    v->replay_clock = v->replay_frames[0].time;
  }
};

TEST_F(replay, frames_30_ms_apart_are_spread_over_50_and_headings_take_the_short_way) {
  load({{1000, 3.1f}, {1030, -3.1f}});
  v->replay_clock = 1015;
  v->play_replay_step();
  EXPECT_FLOAT_EQ(v->roll_input, 0.3f);
  EXPECT_GT(std::fabs(v->heading), 3.1f);  // through pi, not through 0
  EXPECT_EQ(v->replay_clock, 1015 + static_cast<std::int32_t>(proxie.sim_frame_time * 1000.0f));

  // The pose is the frame's attitude as the flight state reads it back.
  load({{0, 0.5f}, {200, 0.5f}});
  v->replay_frames[0].pitch = v->replay_frames[1].pitch = 0.2f;
  v->replay_frames[0].roll = v->replay_frames[1].roll = -0.3f;
  v->play_replay_step();
  v->update_flight_state();
  EXPECT_NEAR(v->heading, 0.5f, 1e-4f);
  EXPECT_NEAR(v->pitch, 0.2f, 1e-4f);
  EXPECT_NEAR(v->roll, -0.3f, 1e-4f);
  EXPECT_FLOAT_EQ(v->mass_frame->world.m[3][1], 50.0f);
  EXPECT_FLOAT_EQ(v->root_point->world.m[3][1], 50.0f);  // the body follows
}

TEST_F(replay, the_end_loops_back_or_stays_on_the_last_frame) {
  for (std::uint8_t loop : {0, 1}) {
    load({{0, 0.0f}, {200, 0.0f}, {400, 0.0f}});
    v->replay_loop = loop;
    v->replay_index = 1;
    v->replay_clock = 401;
    v->play_replay_step();
    if (loop) {
      EXPECT_EQ(v->replay_index, 0);
      EXPECT_FLOAT_EQ(v->roll_input, 0.0f);
    } else {
      EXPECT_EQ(v->replay_index, 2);
      EXPECT_EQ(v->replay_clock, 401);  // nothing else happened
    }
  }
}

TEST_F(replay, discrete_values_come_from_the_older_frame_with_their_effects) {
  load({{0, 0.0f}, {200, 0.0f}});
  v->is_current = 1;
  v->replay_frames[0].next_waypoint = 3;
  v->replay_frames[0].crashed = 1;
  v->replay_frames[0].flaps = 2;
  v->replay_frames[1].flaps = 4;
  v->play_replay_step();
  EXPECT_EQ(status(), "Wpt B reached");
  EXPECT_EQ(v->next_waypoint, 3);
  EXPECT_EQ(v->crashed, 1);
  EXPECT_EQ(v->flaps, 2);
  v->replay_frames[0].next_waypoint = 0;
  v->replay_frames[0].crashed = 0;
  v->play_replay_step();
  EXPECT_EQ(status(), "Destination reached");
  EXPECT_EQ(v->crashed, 0);  // repaired
}

// A recorded shot fires the selected store again, the aim the frames carry turning its turret.
TEST_F(replay, a_recorded_shot_fires_the_selected_store_aimed_as_recorded) {
  test_support::temp_folder folder;
  folder.write("weapons/gun/weapon.cfg", "0 [fixed_rotation] 5 [salvo_rate] 600 [launch_vel]");
  folder.write("vehicles/Kite/stores.cfg", "1 [stores_num]\ngun [name] 0 [x] 0 [y] 1 [z]\n");
  v->read_stores_cfg();
  ASSERT_EQ(v->station_count, 1);
  weapon* gun = v->stations[0];
  v->selected_station = 1;
  gun->aim_azimuth = 0.4f;
  const replay_frame recorded = v->make_replay_frame(0);
  EXPECT_FLOAT_EQ(recorded.aim[0], 0.4f);

  load({{0, 0.0f}, {200, 0.0f}});
  for (replay_frame& f : v->replay_frames) {
    f.station = 1;
    f.aim[0] = 0.4f;
  }
  v->replay_frames[0].store_fired = 1;
  gun->aim_azimuth = 0.0f;
  v->play_replay_step();
  EXPECT_EQ(gun->rounds_fired, 1);
  EXPECT_FLOAT_EQ(gun->aim_azimuth, 0.4f);
  v->replay_frames[0].store_fired = 0;
  v->play_replay_step();
  EXPECT_EQ(gun->rounds_fired, 1) << "one shot for the one recorded";
  v->release();
}

// A session that keeps what the vehicles ask it to send.
struct recording_session : session_port {
  bool active = true;
  std::vector<std::pair<std::int32_t, replay_frame>> sent;
  bool is_active() const override { return active; }
  void send_vehicle_state(std::int32_t vehicle_index, const std::uint8_t* frame) override {
    sent.emplace_back(vehicle_index, replay_codec::decode(frame));
  }
};

class sending : public replay {
 protected:
  void SetUp() override {
    replay::SetUp();
    proxie.session = &session;
    v->index = 7;
    v->is_current = 1;
  }
  void TearDown() override {
    proxie.session = nullptr;
    replay::TearDown();
  }
  static bool same(const replay_frame& a, const replay_frame& b) {
    std::uint8_t x[replay_codec::frame_bytes], y[replay_codec::frame_bytes];
    replay_codec::encode(a, x);
    replay_codec::encode(b, y);
    return std::memcmp(x, y, sizeof x) == 0;
  }
  recording_session session;
};

TEST_F(sending, the_vehicle_driven_here_sends_each_frame_it_records_while_a_session_is_open) {
  const struct {
    std::uint8_t current;
    std::int32_t player;  // the other player driving it, 0 for none
    bool active;
    bool sent;
  } cases[] = {{1, 0, true, true}, {0, 0, true, false}, {1, 0, false, false}, {1, 5, true, false}};
  for (const auto& c : cases) {
    session.sent.clear();
    session.active = c.active;
    v->is_current = c.current;
    v->network_player = c.player;
    v->horn = 1;
    world.frame(250);
    v->record_state();
    ASSERT_EQ(session.sent.size(), c.sent ? 1u : 0u) << int{c.current} << c.player << c.active;
    if (!c.sent) continue;
    EXPECT_EQ(session.sent[0].first, 7);
    const replay_frame& recorded = v->replay_frames[v->replay_count - 1];
    EXPECT_TRUE(same(session.sent[0].second, recorded));
    EXPECT_EQ(session.sent[0].second.horn, 1);  // the one-shot event goes out with its frame
    EXPECT_EQ(session.sent[0].second.time, now());
  }
}

TEST_F(sending, a_replay_sends_each_frame_it_moves_on_to_and_the_first_after_a_loop) {
  load({{0, 0.0f}, {200, 0.1f}, {400, 0.2f}});
  v->replay_loop = 1;
  v->replay_clock = 100;
  v->play_replay_step();  // between frames 0 and 1: nothing new
  EXPECT_TRUE(session.sent.empty());
  v->replay_clock = 201;
  v->play_replay_step();
  ASSERT_EQ(session.sent.size(), 1u);
  EXPECT_TRUE(same(session.sent[0].second, v->replay_frames[1]));
  v->replay_clock = 401;
  v->play_replay_step();
  ASSERT_EQ(session.sent.size(), 2u);
  EXPECT_TRUE(same(session.sent[1].second, v->replay_frames[0]));
  v->is_current = 0;
  v->replay_clock = 201;
  v->play_replay_step();
  EXPECT_EQ(session.sent.size(), 2u);
}

class network : public flight {
 protected:
  // A frame sent at `time` with the sender at z = `z` and the roll input `roll`.
  void receive(std::int32_t time, float z, float roll) {
    replay_frame f;
    f.time = time;
    f.position[1] = 10.0f;
    f.position[2] = z;
    f.roll_input = roll;
    ASSERT_TRUE(v->apply_network_state(f, 2, "pilot"));
  }
};

TEST_F(network, the_first_four_frames_move_nothing_and_the_fifth_starts_the_blend) {
  for (int i = 0; i < 4; ++i) {
    receive(i * 200, 100.0f, 0.0f);
    ASSERT_TRUE(v->step_network());
    EXPECT_FLOAT_EQ(v->mass_frame->world.m[3][2], 0.0f) << i;
  }
  receive(800, 100.0f, 0.0f);
  ASSERT_TRUE(v->step_network());
  // At rest the new position is 0.8 of the own and 0.2 of the received one.
  EXPECT_NEAR(v->mass_frame->world.m[3][2], 20.0f, 1e-3f);
  EXPECT_FLOAT_EQ(v->root_point->world.m[3][2], v->mass_frame->world.m[3][2]);
}

TEST_F(network, late_frames_run_on_and_close_frames_spread_over_200_ms) {
  for (int i = 0; i < 5; ++i) receive(i * 100, 0.0f, static_cast<float>(i));
  // Slots 0..4 hold frames 0..4 at 100 ms steps; the clock is nudged from frame 3's time.
  const int s = v->net_play_slot;
  v->step_network();
  const replay_frame& a = v->net_frames[v->net_play_slot];
  const replay_frame& b = v->net_frames[v->net_play_slot + 1];
  const float f = static_cast<float>(std::max(0, v->net_clock - a.time)) / 200.0f;
  EXPECT_NEAR(v->roll_input, a.roll_input * (1 - f) + b.roll_input * f, 1e-5f) << s;

  // Long after the newest frame: the last pair is run on beyond it (f above 1).
  for (int i = 0; i < 60; ++i) {
    world.frame(17);
    v->step_network();
  }
  EXPECT_EQ(v->net_play_slot, vehicle::net_slots - 2);
  EXPECT_GT(v->roll_input, v->net_frames[vehicle::net_slots - 1].roll_input);
}

}  // namespace

namespace {

// The default world's circuit replay, made by the generator's own writer, read back by the
// vehicle's reader and flown.
TEST(default_replay, the_trainer_circuit_plays_round_its_kilometre_at_50_m) {
  test_support::temp_folder folder;
  const std::string command =
      std::string("\"") + KS_WORLD_GEN + "\" \"" + folder.path().string() + "\" replays";
  ASSERT_EQ(std::system(command.c_str()), 0);
  physics_test::test_surface s;
  physics_test::physics_world w(s);
  auto v = vehicle_test::kite();
  std::strcpy(v->name, "trainer");
  v->has_engine = 1;
  vehicle_test::make_frames(*v);
  ASSERT_TRUE(v->load_replay("replays\\trainer_circuit.rep"));
  EXPECT_EQ(v->replay_count, 300);
  EXPECT_EQ(v->track_100ms.count, 600);
  EXPECT_EQ(v->track_1000ms.count, 60);
  const float radius = 1000.0f / (2.0f * 3.14159265f);
  float travelled = 0.0f;
  float x0 = 0.0f, z0 = -radius;
  for (int i = 0; i < 60 * 30; ++i) {  // half a minute of frames
    w.frame(17);
    v->step(false);
    const float x = v->mass_frame->world.m[3][0], z = v->mass_frame->world.m[3][2];
    ASSERT_NEAR(std::sqrt(x * x + z * z), radius, 1.0f) << i;
    ASSERT_NEAR(v->mass_frame->world.m[3][1], 50.0f, 1e-3f) << i;
    travelled += std::hypot(x - x0, z - z0);
    x0 = x;
    z0 = z;
  }
  EXPECT_NEAR(travelled, 500.0f, 25.0f);
  EXPECT_EQ(v->engine_on, 1);
  EXPECT_EQ(v->replay_count, 300);  // a replay records nothing
}

}  // namespace
