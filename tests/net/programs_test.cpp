// Sessions between whole programs on loopback: this process's program and tests/support's
// peer program, each in its own copy of the default world. The first joins a peer that hosts
// through the Netplay window and takes its place, weather, route and vehicles; then four
// programs show who gets what from whom, and that a player leaving from the middle of the
// table leaves the others reached.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "app/d3d_app.h"
#include "app/gui.h"
#include "net/peer.h"
#include "net/window_fixture.h"
#include "net/session.h"
#include "platform/net/machine.h"
#include "platform/os/keys.h"
#include "platform/os/messages.h"
#include "scene/loader_thread.h"
#include "scene/scene.h"
#include "scene/scene_proxie.h"
#include "scene_graph/frame.h"
#include "support/child_process.h"
#include "support/free_port.h"
#include "support/program_harness.h"
#include "vehicles/body_point.h"
#include "vehicles/vehicle.h"
#include "windows/program_view.h"

namespace {

namespace kind = net_message_kind;
namespace os = platform::os;
using net_test::ask;
using net_test::peer;
using net_test::until;

using net_test::choose_network;
using net_test::control;
using net_test::f12;
using net_test::said;
using net_test::shown;

std::string got(int k, int sender) {
  return "got " + std::to_string(k) + " from " + std::to_string(sender);
}
std::string port_of(const std::vector<std::string>& answer) {
  for (const std::string& line : answer)
    if (line.rfind("hosting ", 0) == 0) return line.substr(8);
  return "";
}

// The table line the peer program prints, for this program's session.
std::string own_table() {
  std::string line = "table " + std::to_string(net_session.player_count()) + " " +
                     std::to_string(net_session.own_index());
  for (int i = 0; i < net_session.player_count(); ++i) {
    const net_player& p = net_session.player(i);
    line += " " + std::to_string(p.address) + ":" + std::to_string(p.port) + ":" + p.name;
  }
  return line;
}
std::string own_weather() {
  proxie.fill_scene_message(net_session, kind::weather);
  std::uint32_t slots[sizeof(weather_message) / 4];
  std::memcpy(slots, &net_session.weather, sizeof slots);
  std::string line = "weather";
  char hex[16];
  for (std::size_t i = 1; i < sizeof slots / 4; ++i) {
    std::snprintf(hex, sizeof hex, " %08" PRIx32, slots[i]);
    line += hex;
  }
  return line;
}
std::string own_route() {
  const route& r = proxie.route;
  std::string line = "route " + std::to_string(r.count);
  char text[40];
  for (int i = 0; i < r.used(); ++i) {
    std::uint32_t bits[3];
    std::memcpy(&bits[0], &r.longitude[i], 4);
    std::memcpy(&bits[1], &r.latitude[i], 4);
    std::memcpy(&bits[2], &r.altitude[i], 4);
    std::snprintf(text, sizeof text, " %08" PRIx32 ":%08" PRIx32 ":%08" PRIx32, bits[0], bits[1],
                  bits[2]);
    line += text;
  }
  return line;
}

struct place {
  std::string name;
  std::int32_t player = 0;
  double longitude = 0.0, latitude = 0.0;
  float altitude = 0.0f;
};
std::vector<place> places_in(const std::vector<std::string>& answer) {
  std::vector<place> out;
  for (const std::string& line : answer) {
    if (line.rfind("vehicle ", 0) != 0) continue;
    std::istringstream in(line.substr(8));
    int index = 0;
    place p;
    in >> index >> p.name >> p.player >> p.longitude >> p.latitude >> p.altitude;
    out.push_back(p);
  }
  return out;
}
// Metres between this program's vehicle and a place the peer printed.
float metres_from(const vehicle& v, const place& p) {
  float x = 0.0f, z = 0.0f;
  proxie.geo_to_world(p.longitude, p.latitude, x, z);
  const platform::math::vector3 at = v.mass_frame->world_position();
  const float dy = at.y + proxie.origin_offset[1] - p.altitude;
  return std::sqrt((at.x - x) * (at.x - x) + (at.z - z) * (at.z - z) + dy * dy);
}

// This program and what it has taken, and the frames that keep it and the peers running.
class ProgramSession : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(view.started());
    net_session.trace = [this](int k, int sender) { taken.push_back(got(k, sender)); };
  }
  void TearDown() override {
    net_session.trace = nullptr;
    net_session.close();
  }
  bool started(peer& p) {
    return until(
        {&p}, frame, [&] { return p.count("ready") == 1; }, 20000);
  }
  int taken_count(const std::string& line) const {
    return static_cast<int>(std::count(taken.begin(), taken.end(), line));
  }
  // The Netplay window as Load Situation's NetPlay opens it from the start screen, or as
  // Network > Connect opens it in a scene, with the remote port set.
  gui_window* netplay(const std::string& port) {
    if (app.start_screen) {
      view.frames(2);
      view.click(user_interface.rect(4));
      view.frames(1);
      gui_window* load = shown(load_situation_handler_slot);
      if (!load) return nullptr;
      view.click(control(load, "NetPlay"));
    } else {
      choose_network(view, 1);
    }
    view.frames(2);
    gui_window* w = shown(netplay_handler_slot);
    if (!w) return nullptr;
    // The name box holds the user's name at first; the second port box is the remote one.
    for (int i = 0; i < w->rect_count; ++i) {
      gui_rect* r = w->rects[i];
      if (r->kind == rect_input && r->text && platform::net::user_name() == r->text)
        r->set_text("Joiner");
    }
    int ports = 0;
    for (int i = 0; i < w->rect_count; ++i) {
      gui_rect* r = w->rects[i];
      if (r->kind == rect_input && r->text && std::strcmp(r->text, "2502") == 0 && ++ports == 2)
        r->set_text(port.c_str());
    }
    return w;
  }
  // A frame of this program, a short wait for the peers' lines included.
  void step() { view.program.run_passes(1); }
  // The network loader's vehicles in the table.
  void settle_loads() {
    for (int i = 0; i < 60000 && scene_proxie::network_loads_pending(); ++i) {
      run_main_thread_tasks();
      ::usleep(1000);
    }
    step();
  }

  windows_test::program_view view{320, 240};
  std::function<void()> frame = [this] { step(); };
  std::vector<std::string> taken;
};

TEST_F(ProgramSession, AJoinerTakesTheHostsWorldChatsPingsDrivesAndBothCloses) {
  peer host;
  ASSERT_TRUE(started(host));
  ask(host, {&host}, frame, "name Hoster");
  const std::string port = port_of(ask(host, {&host}, frame, "host 0 coast trainer"));
  ASSERT_FALSE(port.empty());
  ask(host, {&host}, frame, "add jeep");
  ask(host, {&host}, frame, "pause 1");

  // From the start screen through the Netplay window.
  gui_window* w = netplay(port);
  ASSERT_NE(w, nullptr);
  view.click(control(w, "Join an existing session"));
  app.paused = 1;  // the vehicles stay where they come
  ASSERT_TRUE(until({&host}, frame, [&] { return taken_count(got(kind::route, 0)) == 1; }));
  settle_loads();
  EXPECT_EQ(app.start_screen, 0);
  EXPECT_TRUE(said("Player has connected [127.0.0.1:" + port + "]"));
  ASSERT_TRUE(until({&host}, frame, [&] { return host.count(got(kind::player_name, 1)) == 1; }));
  EXPECT_EQ(ask(host, {&host}, frame, "said Player has connected [127.0.0.1:")[0], "said yes");
  const std::vector<std::string> order = {got(21, 0), got(23, 0), got(11, 0),
                                          got(12, 0), got(14, 0), got(13, 0)};
  ASSERT_GE(taken.size(), order.size());
  EXPECT_EQ(std::vector<std::string>(taken.begin(), taken.begin() + 6), order);

  // Equal tables, weather, route; the vehicles where the host has them.
  // The same table; this machine's index is its own.
  const std::string there_table = ask(host, {&host}, frame, "show table")[0];
  EXPECT_EQ(there_table.substr(0, 10), "table 2 0 ");
  EXPECT_EQ(there_table.substr(10), own_table().substr(10));
  EXPECT_EQ(own_table().substr(0, 10), "table 2 1 ");
  EXPECT_EQ(ask(host, {&host}, frame, "show weather")[0], own_weather());
  EXPECT_EQ(ask(host, {&host}, frame, "show route")[0], own_route());
  const std::vector<place> there = places_in(ask(host, {&host}, frame, "show vehicles"));
  ASSERT_EQ(there.size(), 2u);
  ASSERT_EQ(world.vehicle_count, 2);
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(there[i].name, world.vehicles[i]->name);
    // Single-precision degrees east step about 1.7 m here: within 1 m, not 0.5 m.
    EXPECT_LT(metres_from(*world.vehicles[i], there[i]), 1.0f) << i;
  }

  // Chat both ways.
  view.key(f12);
  for (char c : std::string("hi there")) view.program.post(os::wm_char, static_cast<os::wparam>(c));
  view.settle();
  view.key(os::vk_return);
  EXPECT_TRUE(said("Joiner (me) - hi there"));
  ASSERT_TRUE(until({&host}, frame, [&] { return host.count(got(kind::chat, 1)) == 1; }));
  EXPECT_EQ(ask(host, {&host}, frame, "said Joiner - hi there")[0], "said yes");
  ask(host, {&host}, frame, "chat hello back");
  ASSERT_TRUE(until({&host}, frame, [&] { return taken_count(got(kind::chat, 0)) == 1; }));
  EXPECT_TRUE(said("Hoster - hello back"));
  EXPECT_EQ(ask(host, {&host}, frame, "said Hoster (me) - hello back")[0], "said yes");

  // One pong a ping, each way.
  view.program.key(f12, true);
  ASSERT_TRUE(until({&host}, frame, [&] { return taken_count(got(kind::pong, 0)) == 1; }));
  EXPECT_TRUE(said("[Hoster] - Roundtrip Latency - "));
  ask(host, {&host}, frame, "ping");
  ASSERT_TRUE(until({&host}, frame, [&] { return host.count(got(kind::pong, 1)) == 1; }));
  EXPECT_EQ(taken_count(got(kind::ping, 0)), 1);
  for (int i = 0; i < 50; ++i) step();
  EXPECT_EQ(taken_count(got(kind::pong, 0)), 1);
  EXPECT_EQ(host.count(got(kind::pong, 1)), 1);
  EXPECT_EQ(host.count(got(kind::ping, 1)), 1);

  // The joiner drives vehicle 1: on the host it takes the joiner's id and follows.
  ask(host, {&host}, frame, "pause 0");
  app.paused = 0;
  world.select_vehicle(1, 1);
  ASSERT_EQ(world.current_vehicle, world.vehicles[1]);
  vehicle& driven = *world.vehicles[1];
  const platform::math::vector3 at = driven.mass_frame->world_position();
  driven.mass_frame->set_position(at.x + 20.0f, at.y, at.z);
  if (driven.root_point) {
    driven.root_point->local = driven.mass_frame->local;
    body_point::update_transforms(driven.root_point);
  }
  const std::uint32_t start = proxie.clock_ms;
  const int recorded = driven.replay_count;
  const int states_there = host.count(got(kind::vehicle_state, 1));
  until({&host}, frame, [&] { return proxie.clock_ms - start >= 2000; });
  app.paused = 1;  // the last state is sent
  const int sent = driven.replay_count - recorded;
  ASSERT_GT(sent, 0);
  // The host plays what it takes a few frames behind, by its own clock: it runs until it has
  // taken every state sent and played two seconds past them, well within its five seconds of
  // silence that let a vehicle go.
  ASSERT_TRUE(until({&host}, frame, [&] {
    return host.count(got(kind::vehicle_state, 1)) - states_there >= sent;
  }));
  const auto host_clock = [&] {
    return std::stoul(ask(host, {&host}, frame, "show clock")[0].substr(6));
  };
  const unsigned long taken_at = host_clock();
  bool played = false;
  for (int i = 0; i < 10000 && !played; ++i) played = host_clock() - taken_at >= 2000;
  ASSERT_TRUE(played);
  ask(host, {&host}, frame, "pause 1");
  const std::vector<place> followed = places_in(ask(host, {&host}, frame, "show vehicles"));
  ASSERT_EQ(followed.size(), 2u);
  EXPECT_EQ(followed[1].player, network_id(net_session.player(net_session.own_index())))
      << "the joiner's id as the host knows it";
  EXPECT_EQ(followed[0].player, 0);
  EXPECT_LT(metres_from(driven, followed[1]), 1.0f);

  // The joiner closes: the host shows it; joined again, the host closes.
  gui_window* again = netplay(port);
  ASSERT_NE(again, nullptr);
  view.click(control(again, "Disconnect and close session"));
  EXPECT_TRUE(said("Session is closed"));
  bool shown_there = false;
  for (int i = 0; i < 100 && !shown_there; ++i)
    shown_there = ask(host, {&host}, frame, "said Joiner has disconnected")[0] == "said yes";
  EXPECT_TRUE(shown_there);
  again = netplay(port);
  ASSERT_NE(again, nullptr);
  view.click(control(again, "Join an existing session"));
  ASSERT_TRUE(until({&host}, frame, [&] { return net_session.is_active(); }));
  ask(host, {&host}, frame, "close");
  ASSERT_TRUE(until({&host}, frame, [&] { return !net_session.is_open; }));
  EXPECT_TRUE(said("Host disconnected - Session is closed"));
}

// This program hosts; A, B and C join, in that order (indices 1, 2, 3).
TEST_F(ProgramSession, FourProgramsGetWhatTheHostRelaysUnderTheSendersIndex) {
  peer a, b, c;
  for (peer* p : {&a, &b, &c}) ASSERT_TRUE(started(*p));
  ASSERT_TRUE(view.program.start_situation("Airplane - coast circuit"));
  const std::string port = std::to_string(test_support::free_udp_port());
  std::snprintf(net_session.own_name, sizeof net_session.own_name, "%s", "Host");
  ASSERT_TRUE(net_session.open(true, "Host", nullptr, port.c_str()));
  std::vector<peer*> all = {&a, &b, &c};
  const char* names[] = {"A", "B", "C"};
  for (int i = 0; i < 3; ++i) {
    ask(*all[i], all, frame, std::string("name ") + names[i]);
    ask(*all[i], all, frame, "join 127.0.0.1 " + port);
    ASSERT_TRUE(until(
        all, frame, [&] { return all[i]->count(got(kind::route, 0)) == 1; }, 8000))
        << names[i];
    ASSERT_TRUE(until(all, frame, [&] { return taken_count(got(kind::player_name, i + 1)) == 1; }));
  }
  ASSERT_EQ(net_session.player_count(), 4);
  // Each later player heard of each earlier one's name through the relay; no one hears itself.
  EXPECT_EQ(a.count(got(kind::player_name, 2)), 1);
  EXPECT_EQ(a.count(got(kind::player_name, 3)), 1);
  EXPECT_EQ(b.count(got(kind::player_name, 3)), 1);
  EXPECT_EQ(a.count(got(kind::player_name, 1)), 0);

  // A reliable barrier: a chat from A that B and C take after anything A sent before it.
  int barriers = 0;
  const auto barrier = [&] {
    ++barriers;
    ask(a, all, frame, "chat barrier");
    return until(all, frame, [&] {
      return b.count(got(kind::chat, 1)) == barriers && c.count(got(kind::chat, 1)) == barriers &&
             taken_count(got(kind::chat, 1)) == barriers;
    });
  };
  for (int k : {kind::position, kind::weather, kind::route, kind::new_vehicle, kind::remove_vehicle,
                kind::vehicle_list}) {
    ask(a, all, frame, "send " + std::to_string(k));
    ASSERT_TRUE(barrier()) << k << " host " << taken_count(got(kind::chat, 1)) << " b "
                           << b.count(got(kind::chat, 1)) << " c " << c.count(got(kind::chat, 1))
                           << " a said " << ask(a, all, frame, "said A (me) - barrier")[0];
    EXPECT_EQ(taken_count(got(k, 1)), 1) << k;
    const int relayed = k == kind::vehicle_list ? 0 : 1;  // 14 stays at the host
    EXPECT_EQ(b.count(got(k, 1)), relayed) << k;
    EXPECT_EQ(c.count(got(k, 1)), relayed) << k;
    EXPECT_EQ(a.count(got(k, 1)), 0) << k;
  }
  // A ping from A: the host answers every player.
  ask(a, all, frame, "ping");
  ASSERT_TRUE(until(all, frame, [&] {
    return a.count(got(kind::pong, 0)) == 1 && b.count(got(kind::pong, 0)) == 1 &&
           c.count(got(kind::pong, 0)) == 1;
  }));
  EXPECT_EQ(taken_count(got(kind::ping, 1)), 1);
  EXPECT_EQ(b.count(got(kind::ping, 1)), 0);
  // A drives its vehicle: its states reach the host and the others under its index.
  settle_loads();
  ask(a, all, frame, "enter 0");
  ASSERT_TRUE(until(all, frame, [&] {
    return taken_count(got(kind::vehicle_state, 1)) > 0 &&
           b.count(got(kind::vehicle_state, 1)) > 0 && c.count(got(kind::vehicle_state, 1)) > 0;
  }));
  EXPECT_EQ(a.count(got(kind::vehicle_state, 1)), 0);

  // B, in the middle of the table, leaves.
  ask(b, all, frame, "close");
  ASSERT_TRUE(until(all, frame, [&] { return net_session.player_count() == 3; }));
  ASSERT_TRUE(until(all, frame, [&] { return c.count(got(kind::player_left, 0)) == 1; }));
  EXPECT_TRUE(said("B has disconnected"));
  const int before = c.count(got(kind::chat, 1));
  ask(a, all, frame, "chat after B");
  ASSERT_TRUE(until(all, frame, [&] { return c.count(got(kind::chat, 1)) == before + 1; }));
  EXPECT_EQ(ask(c, all, frame, "said A - after B")[0], "said yes");
  EXPECT_EQ(ask(c, all, frame, "show table")[0].substr(0, 10), "table 3 2 ");
  // C's chat reaches A under C's new index.
  ask(c, all, frame, "chat from C");
  ASSERT_TRUE(until(all, frame, [&] { return a.count(got(kind::chat, 2)) == 1; }));
  EXPECT_EQ(ask(a, all, frame, "said C - from C")[0], "said yes");

  // A newcomer gets the table as it is now.
  peer d;
  all.push_back(&d);
  ASSERT_TRUE(started(d));
  ask(d, all, frame, "name D");
  ask(d, all, frame, "join 127.0.0.1 " + port);
  ASSERT_TRUE(until(
      all, frame, [&] { return d.count(got(kind::route, 0)) == 1; }, 8000));
  ASSERT_TRUE(until(all, frame, [&] { return taken_count(got(kind::player_name, 3)) >= 1; }));
  const std::string table = ask(d, all, frame, "show table")[0];
  EXPECT_EQ(table.substr(0, 10), "table 4 3 ");
  EXPECT_NE(table.find(":Host "), std::string::npos) << table;
  EXPECT_NE(table.find(":A "), std::string::npos) << table;
  EXPECT_NE(table.find(":C "), std::string::npos) << table;
  EXPECT_EQ(table.find(":B "), std::string::npos) << table;
  EXPECT_EQ(table.substr(table.size() - 2), ":D");
  EXPECT_EQ(net_session.player_count(), 4);
}

// A host announces itself to the local tracker; the Netplay window lists the tracker's sessions
// when its tracker is chosen, a session line fills the address and port, and the join reaches
// the host.
TEST_F(ProgramSession, ATrackersSessionIsFoundChosenAndJoined) {
  test_support::child_process tracker;
  const std::string ready = tracker.start({KS_LOCAL_TRACKER, "0"});
  const std::string prefix = "local_tracker: ";
  ASSERT_EQ(ready.rfind(prefix, 0), 0u) << ready;
  const std::string url = ready.substr(prefix.size());
  peer host;
  ASSERT_TRUE(started(host));
  ask(host, {&host}, frame, "name Hoster");
  ask(host, {&host}, frame, "tracker " + url);
  const std::string port = port_of(ask(host, {&host}, frame, "host 0 coast trainer"));
  ASSERT_FALSE(port.empty());

  view.program.folder().write("network/trackers_kqv.txt", "Test tracker\n" + url + "\n");
  gui_window* w = netplay("1");
  ASSERT_NE(w, nullptr);
  gui_window* trackers = w->children[1];
  gui_window* sessions = w->children[0];
  ASSERT_EQ(trackers->list_count(), 2);  // and the empty name after the final line break
  view.click_item(trackers, 0);
  EXPECT_STREQ(control(w, "Sessions on Test tracker") ? "found" : "missing", "found");
  ASSERT_EQ(sessions->list_count(), 1);
  const std::string line = sessions->rects[5]->text;
  EXPECT_NE(line.find(" GMT - Hoster - coast - 127.0.0.1 - " + port), std::string::npos) << line;
  view.click_item(sessions, 0);
  ASSERT_NE(control(w, port.c_str()), nullptr);
  view.click(control(w, "Join an existing session"));
  ASSERT_TRUE(until({&host}, frame, [&] { return host.count(got(kind::player_name, 1)) == 1; }));
  EXPECT_TRUE(net_session.is_active());
}

}  // namespace
