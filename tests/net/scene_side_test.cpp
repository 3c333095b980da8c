// Messages injected into a client's `receive` while the program runs a situation of the
// default world: what each does to the world, the player table kept from the host's news, and
// what is refused. The session is never opened, so what it would send goes nowhere.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <thread>
#include <vector>

#include "app/d3d_app.h"
#include "net/net_fixture.h"
#include "net/session.h"
#include "scene/loader_thread.h"
#include "scene/scene.h"
#include "scene/scene_proxie.h"
#include "scene_graph/frame.h"
#include "support/program_harness.h"
#include "vehicles/replay_frame.h"
#include "vehicles/vehicle.h"

namespace {

namespace kind = net_message_kind;
using net_test::message;

// NaN compares false with both ends of a range, so a check written as "below the minimum or above
// the maximum" would let it through. That is why it is sent as well as infinity and plain
// out-of-range numbers.
constexpr float nan_value = std::numeric_limits<float>::quiet_NaN();
constexpr float inf_value = std::numeric_limits<float>::infinity();

// No object stands behind this pointer. It serves as the identity that the connect and receive
// events share, and it must not be dereferenced.
net_peer* const host_peer = reinterpret_cast<net_peer*>(0x1000);

bool logged(const std::string& text) {
  return app.log_text().find(text) != std::string::npos;
}
// Matches a whole history line, where `logged` accepts a part of the log. The expected text must
// therefore be complete, brackets and counts included.
bool in_history(const std::string& text) {
  for (int i = 0; i < scene_proxie::history_lines; ++i)
    if (history_line(i) == text) return true;
  return false;
}

// The 4-byte slots (after the header) in which two weather messages differ.
std::string differing_slots(const weather_message& a, const weather_message& b) {
  std::string out;
  // The message is compared as 32-bit words, so equality is bitwise: a single changed bit in a
  // float counts as a difference, with no tolerance.
  constexpr std::size_t slots = sizeof(weather_message) / 4;
  const auto* x = reinterpret_cast<const std::uint32_t*>(&a);
  const auto* y = reinterpret_cast<const std::uint32_t*>(&b);
  // Starts at 1 to pass over the header, but the printed index still counts it: "3 " means bytes
  // 12 to 15 of the message. An empty result means that all slots after the header agree.
  for (std::size_t i = 1; i < slots; ++i)
    if (x[i] != y[i]) out += std::to_string(i) + " ";
  return out;
}

// A frame's place as degrees and metres above sea level.
void place_of(const frame& f, double& longitude, double& latitude, float& altitude) {
  const platform::math::vector3 at = f.world_position();
  proxie.world_to_geo(at.x, at.z, longitude, latitude);
  // World height is relative to the origin's offset, so the offset is added back: a frame at y =
  // 20 with an offset of 80 is at 100 m.
  altitude = at.y + proxie.origin_offset[1];
}

// Metres between a frame and a geographic place.
float metres_from(const frame& f, double longitude, double latitude, float altitude) {
  float x = 0.0f, z = 0.0f;
  // The place is brought into world coordinates, rather than the frame into degrees, so that all
  // three differences are in metres and can be combined into one distance.
  proxie.geo_to_world(longitude, latitude, x, z);
  const platform::math::vector3 at = f.world_position();
  const float dy = at.y + proxie.origin_offset[1] - altitude;
  return std::sqrt((at.x - x) * (at.x - x) + (at.z - z) * (at.z - z) + dy * dy);
}

// Each test gets a running program with one vehicle and a session that believes it is a client
// connected to a host. Tests hand in bytes through `receive`, then look at the globals `world`,
// `proxie` and `app`. Where a message can start vehicle loads, `settle_loads` must come before the
// checks, since loading finishes on another thread.
class ClientReceives : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(program.started());
    ASSERT_TRUE(program.start_situation("Airplane - coast circuit"));
    ASSERT_EQ(world.vehicle_count, 1);
    // Cleared so that `in_history` finds lines written by this test and not ones left from
    // starting the situation.
    std::memset(proxie.message_history, 0, sizeof proxie.message_history);
    s.is_host = 0;
    // Records the kind and sender of each message the session accepts. A test clears `taken`,
    // sends something bad and expects it to remain empty, which shows a refusal even where the
    // world would look the same.
    s.trace = [this](int k, int sender) { taken.push_back({k, sender}); };
    transport_event e;
    e.kind = transport_event::connect;
    e.peer = host_peer;
    e.address = 0x0100007Fu;
    e.port = 2502;
    // The faked connect event is what makes the session active; the one player it then holds is
    // this machine.
    s.handle(e);
    ASSERT_TRUE(s.is_active());
    ASSERT_EQ(s.player_count(), 1);
  }
  // Runs after a failed assertion too. `app` outlives the fixture, so a minimised flag left at 1
  // would carry into the next test, and loads still under way must end before the members are
  // destroyed.
  void TearDown() override {
    app.minimised = 0;
    settle_loads();
  }
  void receive(const std::vector<std::uint8_t>& bytes) {
    transport_event e;
    e.kind = transport_event::receive;
    e.peer = host_peer;
    // The event borrows the bytes. They need to live until `handle` returns, which a temporary
    // passed to `receive` does.
    e.data = bytes.data();
    e.length = bytes.size();
    s.handle(e);
  }
  // The network loader's work done and handed to the table (the loads hand some work back to
  // this thread meanwhile).
  void settle_loads() {
    // Bounded at 60000 turns of at least 1 ms, so a stuck loader gives up after a minute or so and
    // reports a failure below instead of spinning for ever.
    for (int i = 0; i < 60000 && scene_proxie::network_loads_pending(); ++i) {
      run_main_thread_tasks();
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_FALSE(scene_proxie::network_loads_pending());
    // The thread is joined before the queue is drained, so nothing can be queued by it after the
    // drain.
    proxie.join_network_loader();
    world.drain_vehicle_queue();
  }
  // The host's table of `count` players, this machine last.
  void table_of(int count) {
    player_table_message t;
    // The count goes out as given while the loop stops at `max_players`. Tests can thus send 65 or
    // -1 without writing past the array; with -1 no entry is filled at all.
    t.count = count;
    for (int i = 0; i < count && i < max_players; ++i) {
      t.players[i].address = 0x0100007Fu;
      t.players[i].port = 3000u + static_cast<std::uint32_t>(i);
      std::snprintf(t.players[i].name, sizeof t.players[i].name, "P%d", i);
    }
    receive(message(kind::player_table, t));
  }
  // The scene's own vehicles as a list message.
  vehicle_list_message own_list() const {
    vehicle_list_message l;
    l.count = world.vehicle_count;
    for (int i = 0; i < l.count; ++i) {
      std::snprintf(l.names[i], sizeof l.names[i], "%s", world.vehicles[i]->name);
      double lon = 0.0, lat = 0.0;
      place_of(*world.vehicles[i]->mass_frame, lon, lat, l.altitude[i]);
      // Narrowing to float rounds the place, so a vehicle loaded from this list is compared with a
      // tolerance and not for equality.
      l.longitude[i] = static_cast<float>(lon);
      l.latitude[i] = static_cast<float>(lat);
    }
    return l;
  }

  // Declared before the session, so the program is up when the session is constructed and is still
  // there when it is destroyed.
  test_support::program_harness program{test_support::default_world{}};
  session s;
  std::vector<std::pair<int, int>> taken;
};

TEST_F(ClientReceives, AListEqualToTheTableKeepsTheVehiclesAndDropsTheAnimals) {
  vehicle* before = world.vehicles[0];
  // The animal is the marker here: it has to go even though the vehicle list matches and no
  // vehicle is replaced.
  world.add_animal("gull");
  ASSERT_EQ(world.animal_count, 1);
  receive(message(kind::vehicle_list, own_list()));
  settle_loads();
  EXPECT_EQ(world.animal_count, 0);
  EXPECT_EQ(world.animals[0], nullptr);
  ASSERT_EQ(world.vehicle_count, 1);
  // The same pointer shows that the vehicle was kept; a reloaded one would have the same name. The
  // missing "Loading" line backs this up, as a new object could reuse a freed address.
  EXPECT_EQ(world.vehicles[0], before);
  EXPECT_FALSE(in_history("Loading Vehicle [trainer]"));
}

TEST_F(ClientReceives, OneNameChangedReloadsEveryVehicleAtItsPlace) {
  vehicle_list_message l = own_list();
  std::strcpy(l.names[0], "jeep");
  l.altitude[0] += 30.0f;
  l.count = 2;
  std::strcpy(l.names[1], "trainer");
  l.longitude[1] = l.longitude[0];
  // A thousandth of a degree of latitude is about 111 m, far more than the 1 m tolerance, so two
  // vehicles put at the same spot would fail the check.
  l.latitude[1] = l.latitude[0] + 0.001f;
  l.altitude[1] = l.altitude[0] + 10.0f;
  vehicle* before = world.vehicles[0];
  receive(message(kind::vehicle_list, l));
  settle_loads();
  program.run_passes(2);
  ASSERT_EQ(world.vehicle_count, 2);
  EXPECT_NE(world.vehicles[0], before);
  EXPECT_STREQ(world.vehicles[0]->name, "jeep");
  EXPECT_STREQ(world.vehicles[1]->name, "trainer");
  EXPECT_TRUE(in_history("Loading Vehicle [jeep]"));
  // Within the single-precision longitude's step at this place (about 1.7 m).
  for (int i = 0; i < 2; ++i)
    EXPECT_LT(
        metres_from(*world.vehicles[i]->mass_frame, l.longitude[i], l.latitude[i], l.altitude[i]),
        1.0f)
        << i;
}

TEST_F(ClientReceives, UnknownAndUnsafeNamesAndBadPlacesAreLoggedAndSkipped) {
  vehicle_list_message l = own_list();
  // One entry for each way a name or place can fail, all in one list, so a refused entry must not
  // stop the ones behind it from being examined.
  l.count = 7;
  std::strcpy(l.names[0], "nosuch");
  std::strcpy(l.names[1], "..\\x");
  std::strcpy(l.names[2], "a/b");
  l.names[3][0] = '\0';
  std::memset(l.names[4], 'A', sizeof l.names[4]);  // unterminated: ends at 39
  // Format specifiers have to appear in the log unchanged, which shows that the name is treated as
  // text and not as a format string.
  std::strcpy(l.names[5], "%n%s");
  // A name that does load elsewhere in these tests, so the NaN longitude is the sole reason for
  // refusing this entry.
  std::strcpy(l.names[6], "jeep");
  l.longitude[6] = nan_value;
  receive(message(kind::vehicle_list, l));
  settle_loads();
  // The trainer is gone as well: a list that differs replaces the old vehicles even when none of
  // its own entries can be loaded.
  EXPECT_EQ(world.vehicle_count, 0);
  EXPECT_TRUE(logged("Vehicle [nosuch] was not found in your vehicles"));
  EXPECT_TRUE(in_history("Vehicle [nosuch] was not found in your vehicles"));
  EXPECT_TRUE(logged("Vehicle name refused ..\\x"));
  EXPECT_TRUE(logged("Vehicle name refused a/b"));
  EXPECT_TRUE(logged("Vehicle name refused " + std::string(39, 'A')) ||
              logged("Vehicle [" + std::string(39, 'A') + "] was not found"));
  EXPECT_TRUE(logged("Vehicle [%n%s] was not found in your vehicles"));
  EXPECT_TRUE(logged("Vehicle place refused jeep"));
}

TEST_F(ClientReceives, ANewVehicleJoinsAtItsPlaceAndAnUnknownOneIsLogged) {
  new_vehicle_message one;
  std::strcpy(one.name, "jeep");
  double lon = 0.0, lat = 0.0;
  place_of(*world.vehicles[0]->mass_frame, lon, lat, one.altitude);
  one.longitude = static_cast<float>(lon);
  // About 220 m north of the first vehicle, so a newcomer placed on top of it would fail the
  // distance check.
  one.latitude = static_cast<float>(lat) + 0.002f;
  receive(message(kind::new_vehicle, one));
  std::strcpy(one.name, "nosuch");
  receive(message(kind::new_vehicle, one));
  settle_loads();
  ASSERT_EQ(world.vehicle_count, 2);
  EXPECT_STREQ(world.vehicles[1]->name, "jeep");
  EXPECT_LT(metres_from(*world.vehicles[1]->mass_frame, one.longitude, one.latitude, one.altitude),
            1.0f);
  EXPECT_TRUE(logged("Vehicle [nosuch] was not found in your vehicles"));
}

TEST_F(ClientReceives, ARouteOfCountZeroEmptiesTheSharedRouteAndBadEntriesAreDropped) {
  route_message r;
  r.route.count = 3;
  for (int i = 0; i < 3; ++i) {
    r.route.longitude[i] = 147.5f + 0.01f * static_cast<float>(i);
    r.route.latitude[i] = 12.1f;
    r.route.altitude[i] = 100.0f;
  }
  // The middle entry is spoiled, so the test also shows that the entries behind a dropped one
  // close up.
  r.route.latitude[1] = inf_value;
  receive(message(kind::route, r));
  // The history reports the count as sent, 3, while the route keeps the 2 usable points. Index 1
  // then holds what was sent as the third point, 147.5 + 2 * 0.01 = 147.52.
  EXPECT_TRUE(in_history("Waypoints Received [3]"));
  EXPECT_EQ(proxie.route.count, 2);
  EXPECT_FLOAT_EQ(proxie.route.longitude[1], 147.52f);
  r.route.count = 0;
  receive(message(kind::route, r));
  EXPECT_TRUE(in_history("Waypoints Received [0]"));
  EXPECT_EQ(proxie.route.count, 0);
}

TEST_F(ClientReceives, ThePositionMovesTheCameraAndABadOneIsRefused) {
  world.leave_vehicle(false);  // the camera rode in the vehicle
  position_message p;
  double lon = 0.0, lat = 0.0;
  float alt = 0.0f;
  place_of(world.camera, lon, lat, alt);
  p.longitude = static_cast<float>(lon);
  // A hundredth of a degree is over a kilometre, so a camera that did not move cannot pass the 2 m
  // check.
  p.latitude = static_cast<float>(lat) + 0.01f;
  p.altitude = 250.0f;
  receive(message(kind::position, p));
  EXPECT_LT(metres_from(world.camera, p.longitude, p.latitude, p.altitude), 2.0f);
  char line[scene_proxie::history_line_size];
  // Built from the message's own floats, since six decimals show their rounding and a line typed
  // out by hand might not match.
  std::snprintf(line, sizeof line, "Setting Position [%4.6f E, %4.6f N, %3.1f M]",
                static_cast<double>(p.longitude), static_cast<double>(p.latitude), 250.0);
  EXPECT_TRUE(in_history(line));
  taken.clear();
  // 91 is finite but beyond the pole, so it tests the range where the other two test for a finite
  // number. The copy `q` keeps the longitude and altitude valid.
  for (float bad : {nan_value, inf_value, 91.0f}) {
    position_message q = p;
    q.latitude = bad;
    receive(message(kind::position, q));
  }
  EXPECT_TRUE(taken.empty());
}

TEST_F(ClientReceives, TheWeatherTakesEveryValueAndKeepsOnesThatAreNotNumbers) {
  // A sender's weather, as its scene fills the message.
  proxie.hour = 15.5f;
  proxie.set_wind(7.0f, 1.0f);
  proxie.fog_air = 12000.0f;
  world.sky.clouds.set_coverage(0.5f);
  world.sky.cloud_layer.set_overcast(0.25f);
  world.sky.drops.set_density(0.3f);
  world.sky.snow.set_density(0.1f);
  world.sky.storm = true;
  world.sea.set_wave_height(2.0f);
  // `fill_scene_message` writes the current weather into `s.weather`. The test uses it twice over:
  // to make the sender's message, and later to read back what the world took. The copy is needed
  // because the next fill overwrites it.
  ASSERT_TRUE(proxie.fill_scene_message(s, kind::weather));
  const weather_message w = s.weather;
  // This machine's weather differs in every one of those.
  proxie.hour = 3.0f;
  proxie.set_wind(2.0f, 2.0f);
  proxie.fog_air = 5000.0f;
  world.sky.clouds.set_coverage(0.1f);
  world.sky.cloud_layer.set_overcast(0.75f);
  world.sky.drops.set_density(0.9f);
  world.sky.snow.set_density(0.0f);
  world.sky.storm = false;
  world.sea.set_wave_height(0.5f);
  receive(message(kind::weather, w));
  EXPECT_TRUE(in_history("Weather Received"));
  ASSERT_TRUE(proxie.fill_scene_message(s, kind::weather));
  EXPECT_EQ(differing_slots(s.weather, w), "") << "every value as sent";
  // The direction is in radians: sin(1) * 7 is about 5.89.
  EXPECT_FLOAT_EQ(proxie.wind_x, std::sin(1.0f) * 7.0f);
  const weather_message kept = s.weather;
  weather_message bad = w;
  for (float* f : {&bad.hour, &bad.day, &bad.wind_dir, &bad.fog_alt, &bad.low_clouds,
                   &bad.cloud_size, &bad.rain, &bad.sea_r, &bad.tide_alt, &bad.current_x})
    *f = nan_value;
  bad.wind_speed = inf_value;
  // Zero and negative fog distances are ordinary numbers, yet they must be refused just like NaN
  // and infinity.
  bad.fog_air = 0.0f;
  bad.fog_sea = -5.0f;
  bad.fog_max = inf_value;
  receive(message(kind::weather, bad));
  ASSERT_TRUE(proxie.fill_scene_message(s, kind::weather));
  // The fields left alone in `bad` equal the weather already applied, so any slot listed here is a
  // bad value that got in.
  EXPECT_EQ(differing_slots(s.weather, kept), "") << "the old values kept";
  program.run_passes(2);
}

TEST_F(ClientReceives, TheTableFollowsTheHostsNewsAndRefusesWhatDoesNotFit) {
  table_of(3);
  EXPECT_EQ(s.player_count(), 3);
  EXPECT_EQ(s.own_index(), 2);
  // The message named the last entry "P2"; the table shows this machine's own name there instead.
  EXPECT_STREQ(s.player_name(2), s.own_name);
  EXPECT_STREQ(s.player_name(1), "P1");
  for (int count : {25, -1, 65}) table_of(count);
  EXPECT_EQ(s.player_count(), 3);
  player_event_message joined;
  for (int index : {24, -1}) {
    joined.index = index;
    receive(message(kind::player_joined, joined));
  }
  EXPECT_EQ(s.player_count(), 3);
  // A joining player's index is the count before the join, so 3 is the one that fits a table of
  // three.
  joined.index = 3;
  joined.address = 0x0100007Fu;
  joined.port = 4000;
  receive(message(kind::player_joined, joined));
  EXPECT_EQ(s.player_count(), 4);
  EXPECT_STREQ(s.player_name(3), "New Player");
  // The last entry leaves; then an index no longer below the count is refused.
  player_event_message left;
  left.index = 3;
  receive(message(kind::player_left, left));
  EXPECT_EQ(s.player_count(), 3);
  EXPECT_STREQ(proxie.status_line, "New Player has disconnected");
  // The same message again: with three players left, index 3 is now out of range and must not
  // remove anyone else.
  receive(message(kind::player_left, left));
  left.index = -1;
  receive(message(kind::player_left, left));
  EXPECT_EQ(s.player_count(), 3);
  // A sender index not below the count is dropped before anything is read.
  taken.clear();
  text_message line;
  std::strcpy(line.text, "who");
  // With three players the valid senders are 0 to 2, so 3 is the first one outside.
  for (int sender : {3, 5, 24, 0xFFFF}) receive(message(kind::chat, line, sender));
  EXPECT_TRUE(taken.empty());
  receive(message(kind::chat, line, 1));
  EXPECT_STREQ(proxie.status_line, "P1 - who");
  // A player before this machine leaves: its own entry moves down with it.
  left.index = 1;
  receive(message(kind::player_left, left));
  EXPECT_EQ(s.player_count(), 2);
  EXPECT_EQ(s.own_index(), 1);
  EXPECT_STREQ(s.player_name(1), s.own_name);
  // 24 acts only from the host.
  receive(message(kind::host_leaves, header_message{}, 1));
  EXPECT_TRUE(s.is_active());
  receive(message(kind::host_leaves, header_message{}, 0));
  EXPECT_STREQ(proxie.status_line, "Host disconnected - Session is closed");
}

TEST_F(ClientReceives, VehicleStatesAndRemovalsOutsideTheTableAreRefused) {
  table_of(3);
  world.leave_vehicle(false);  // the current vehicle takes no other player's states
  vehicle& v = *world.vehicles[0];
  vehicle_state_message state;
  replay_frame f;
  f.position[1] = 100.0f;
  replay_codec::encode(f, state.frame);
  // With one vehicle in the world the valid index is 0, so 1 is the first one past the end.
  for (int index : {1, 24, -1}) {
    state.index = index;
    receive(message(kind::vehicle_state, state, 1));
  }
  EXPECT_EQ(v.network_player, 0);
  // Not numbers in the frame: the codec's check refuses it.
  replay_frame broken = f;
  broken.position[0] = nan_value;
  replay_codec::encode(broken, state.frame);
  // The index is valid now, which leaves the frame as the reason for the refusal.
  state.index = 0;
  receive(message(kind::vehicle_state, state, 1));
  EXPECT_EQ(v.network_player, 0);
  // The good frame with the same index and sender is accepted, so the refusals above came from the
  // bad values and not from the setup.
  replay_codec::encode(f, state.frame);
  receive(message(kind::vehicle_state, state, 1));
  EXPECT_EQ(v.network_player, network_id(s.player(1)));
  EXPECT_STREQ(v.net_player_name, "P1");
  for (int index : {1, -1, 24}) {
    remove_vehicle_message r;
    r.index = index;
    receive(message(kind::remove_vehicle, r, 1));
  }
  EXPECT_EQ(world.vehicle_count, 1);
  remove_vehicle_message r;
  r.index = 0;
  receive(message(kind::remove_vehicle, r, 1));
  EXPECT_EQ(world.vehicle_count, 0);
  EXPECT_TRUE(in_history("Removing Vehicle [0]"));
}

TEST_F(ClientReceives, WhileMinimisedNothingChangesTheWorld) {
  // The table is set before minimising, so that sender 1 is a known player. Otherwise the messages
  // below would be dropped for their sender and the test would show nothing about being minimised.
  table_of(3);
  app.minimised = 1;
  // Taken before the messages, since the situation decides what route and hour the world starts
  // with.
  const int route_count = proxie.route.count;
  const float hour = proxie.hour;
  position_message p;
  p.longitude = 147.0f;
  p.latitude = 12.0f;
  p.altitude = 500.0f;
  receive(message(kind::position, p, 1));
  weather_message w;
  w.hour = 3.0f;
  receive(message(kind::weather, w, 1));
  route_message r;
  r.route.count = 5;
  receive(message(kind::route, r, 1));
  vehicle_list_message l;
  receive(message(kind::vehicle_list, l, 1));
  remove_vehicle_message gone;
  receive(message(kind::remove_vehicle, gone, 1));
  text_message name;
  std::strcpy(name.text, "Renamed");
  receive(message(kind::player_name, name, 1));
  settle_loads();
  EXPECT_EQ(world.vehicle_count, 1);
  EXPECT_EQ(proxie.route.count, route_count);
  EXPECT_FLOAT_EQ(proxie.hour, hour);
  EXPECT_STREQ(s.player_name(1), "P1");
  EXPECT_FALSE(in_history("Weather Received"));
}

}  // namespace
