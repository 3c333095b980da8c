// The session on loopback without the program: the client's time-out on the program's clock,
// the close against a flooding peer, the host's table and relay, and hostile peers written by
// hand with ENet. Every loop is a bounded count of service calls.
#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <chrono>
#include <future>
#include <limits>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "app/d3d_app.h"
#include "net/net_fixture.h"
#include "net/session.h"
#include "scene/scene.h"
#include "scene/scene_proxie.h"

namespace {

namespace kind = net_message_kind;
using net_test::free_udp_port;
using net_test::message;
using net_test::raw_client;
using net_test::sized;
using net_test::turn_over;

constexpr float nan_value = std::numeric_limits<float>::quiet_NaN();
constexpr float inf_value = std::numeric_limits<float>::infinity();

// Steps the program's clock 100 ms at a time from `start`, servicing the session after each
// step; the milliseconds after the start at which the session had closed (or -1).
int closed_after(session& s, std::uint32_t start) {
  for (int step = 1; step <= 100; ++step) {
    proxie.step_clock_at(start + static_cast<std::uint32_t>(step) * 100u);
    s.service();
    if (!s.is_open) return step * 100;
  }
  return -1;
}

void time_out_from(std::uint32_t start) {
  proxie.step_clock_at(start);
  session s;
  proxie.status_line[0] = '\0';
  ASSERT_TRUE(s.open(false, "Joiner", "127.0.0.1", free_udp_port().c_str()));
  EXPECT_EQ(proxie.session, &s);
  EXPECT_FALSE(s.is_active());
  const int after = closed_after(s, start);
  EXPECT_GT(after, 4900);
  EXPECT_LE(after, 5100);
  EXPECT_EQ(s.is_host, 0);
  EXPECT_EQ(proxie.session, nullptr);
  // Silently: nothing new in the status line.
  EXPECT_STREQ(proxie.status_line, "");
}

TEST(SessionClock, AClientTowardAPortWithNoHostClosesFiveSecondsLaterSilently) {
  time_out_from(1000);
}

TEST(SessionClock, TheDeadlineHoldsAcrossTheWrapOfTheClock) {
  time_out_from(0x7FFFFFFFu - 2000u);
}

TEST(SessionClock, APortOutsideTheRangeFailsTheOpen) {
  for (const char* port : {"0", "65536", "-1", "25x", ""}) {
    session s;
    EXPECT_FALSE(s.open(true, "Host", nullptr, port)) << port;
    s.close();
    EXPECT_EQ(s.is_open, 0);
  }
  EXPECT_NE(app.log_text().find("Session port refused 65536"), std::string::npos);
}

// The host, its entry and the honest clients on a fresh port.
struct hosted : ::testing::Test {
  void SetUp() override {
    port = free_udp_port();
    s = std::make_unique<session>();
    ASSERT_TRUE(s->open(true, "Host", nullptr, port.c_str()));
    s->trace = [this](int k, int sender) { taken.push_back({k, sender}); };
  }
  void TearDown() override {
    s->close();
    proxie.join_network_loader();
    world.drain_vehicle_queue();
  }
  // A client connected and in the table.
  std::unique_ptr<raw_client> join() {
    auto c = std::make_unique<raw_client>(port);
    const int before = s->player_count();
    raw_client* raw = c.get();
    EXPECT_TRUE(turn_over(*s, all(raw), [&] {
      return raw->connected && s->player_count() == before + 1 &&
             !raw->of_kind(kind::route).empty();
    }));
    clients.push_back(raw);
    return c;
  }
  std::vector<raw_client*> all(raw_client* extra = nullptr) const {
    std::vector<raw_client*> v = clients;
    if (extra) v.push_back(extra);
    return v;
  }
  // A ping from the client, served: its pong arrived.
  bool pinged(raw_client& c) {
    const std::size_t pongs = c.of_kind(kind::pong).size();
    c.send(sized(kind::ping, 4));
    return turn_over(*s, all(), [&] { return c.of_kind(kind::pong).size() > pongs; });
  }

  std::string port;
  std::unique_ptr<session> s;
  std::vector<std::pair<int, int>> taken;
  std::vector<raw_client*> clients;
};

TEST_F(hosted, TheHostHasItsOwnEntryAndTellsANewcomerTheTableAndTheWorldInOrder) {
  EXPECT_TRUE(s->is_active());
  EXPECT_EQ(s->player_count(), 1);
  EXPECT_EQ(s->player(0).address, 0x0100007Fu);
  EXPECT_EQ(s->player(0).port, static_cast<std::uint32_t>(std::stoi(port)));
  EXPECT_EQ(app.use_forecast, 0);
  auto a = join();
  EXPECT_STREQ(
      proxie.status_line,
      ("Player has connected [127.0.0.1:" + std::to_string(s->player(1).port) + "]").c_str());
  std::vector<int> kinds;
  for (const auto& r : a->received) kinds.push_back(kind_of(r[0] | r[1] << 8));
  const std::vector<int> expected = {kind::player_joined, kind::player_table, kind::position,
                                     kind::weather,       kind::vehicle_list, kind::route};
  EXPECT_EQ(kinds, expected);
  player_event_message joined;
  std::memcpy(&joined, a->received[0].data(), sizeof joined);
  EXPECT_EQ(joined.index, 1);  // the count before the join
  player_table_message table;
  ASSERT_EQ(a->received[1].size(), sizeof table);
  std::memcpy(&table, a->received[1].data(), sizeof table);
  EXPECT_EQ(table.count, 2);
  EXPECT_STREQ(table.players[0].name, "Host");
  for (const auto& r : a->received) EXPECT_EQ(raw_client::sender(r), 0);
}

TEST_F(hosted, TheRelayNamesTheRealSenderAndSkipsIt) {
  auto a = join();
  auto b = join();
  text_message line;
  std::strcpy(line.text, "hello");
  b->send(message(kind::chat, line, 5));  // sender bits the host ignores
  ASSERT_TRUE(turn_over(*s, all(), [&] { return !a->of_kind(kind::chat).empty(); }));
  EXPECT_EQ(raw_client::sender(a->of_kind(kind::chat)[0]), 2);
  EXPECT_TRUE(pinged(*b));
  EXPECT_TRUE(b->of_kind(kind::chat).empty());
  ASSERT_FALSE(taken.empty());
  EXPECT_EQ(taken[0], std::make_pair(int{kind::chat}, 2));
  // The host knows the raw client by no name: it never sent one.
  EXPECT_STREQ(proxie.status_line, " - hello");
}

TEST_F(hosted, AMiddlePlayerLeavingKeepsTheOthersReachedThroughTheirOwnPeers) {
  auto a = join();
  auto b = join();
  auto c = join();
  b->leave();
  ASSERT_TRUE(turn_over(*s, all(), [&] { return s->player_count() == 3; }));
  ASSERT_TRUE(turn_over(*s, all(), [&] { return !c->of_kind(kind::player_left).empty(); }));
  player_event_message left;
  std::memcpy(&left, c->of_kind(kind::player_left)[0].data(), sizeof left);
  EXPECT_EQ(left.index, 2);
  text_message line;
  std::strcpy(line.text, "from a");
  a->send(message(kind::chat, line));
  ASSERT_TRUE(turn_over(*s, all(), [&] { return !c->of_kind(kind::chat).empty(); }));
  EXPECT_EQ(raw_client::sender(c->of_kind(kind::chat)[0]), 1);
  EXPECT_TRUE(pinged(*c));
  EXPECT_TRUE(pinged(*a));
}

TEST_F(hosted, ATwentyFifthConnectionIsDisconnectedAtOnce) {
  std::vector<std::unique_ptr<raw_client>> players;
  for (int i = 1; i < max_players; ++i) players.push_back(join());
  ASSERT_EQ(s->player_count(), max_players);
  raw_client extra(port);
  EXPECT_TRUE(turn_over(*s, all(&extra), [&] { return extra.disconnected; }));
  EXPECT_EQ(s->player_count(), max_players);
  EXPECT_TRUE(pinged(*players.back()));
}

// Every hostile packet gets its outcome: nothing taken, nothing relayed, the table as it was,
// and the honest client served after it.
TEST_F(hosted, HostilePacketsAreRefusedWholeAndTheHonestClientStaysServed) {
  app.clear_log();  // what earlier sessions in this program logged is not counted
  auto honest = join();
  auto hostile = join();
  std::vector<std::vector<std::uint8_t>> refused;
  for (int k = kind::first; k <= kind::last; ++k) {
    const std::size_t size = message_size(k);
    refused.push_back(sized(k, size - 1));
    refused.push_back(sized(k, size + 1));
    refused.push_back(sized(k, 0));
    refused.push_back(sized(k, 2));
  }
  for (int k : {0, 9, 25, 0xFFFF}) {
    refused.push_back(sized(k, 4));
    refused.push_back(sized(k, 132));
  }
  // The table is the host's: 21 to 24 from a client go nowhere.
  refused.push_back(message(kind::player_joined, player_event_message{0, 1, 2, 2}));
  refused.push_back(message(kind::player_left, player_event_message{0, 1, 2, 1}));
  refused.push_back(message(kind::player_table, player_table_message{}));
  refused.push_back(sized(kind::host_leaves, 4));
  for (int count : {65, -1, 1 << 30}) {
    route_message r;
    r.route.count = count;
    refused.push_back(message(kind::route, r));
  }
  for (int count : {25, 65, -1}) {
    vehicle_list_message l;
    l.count = count;
    refused.push_back(message(kind::vehicle_list, l));
  }
  for (const auto& place : {std::array<float, 3>{nan_value, 1, 1},
                            {1, inf_value, 1},
                            {1, 1, -inf_value},
                            {1, 91, 1},
                            {361, 1, 1}}) {
    position_message p;
    p.longitude = place[0], p.latitude = place[1], p.altitude = place[2];
    refused.push_back(message(kind::position, p));
  }
  const int players = s->player_count();
  for (const auto& packet : refused) {
    taken.clear();
    hostile->send(packet);
    ASSERT_TRUE(pinged(*hostile)) << packet.size();
    ASSERT_EQ(taken.size(), 1u) << "kind " << kind_of(packet.size() >= 4 ? packet[0] : 0);
    EXPECT_EQ(taken[0], std::make_pair(int{kind::ping}, 2));
    EXPECT_TRUE(s->is_open);
    EXPECT_EQ(s->player_count(), players);
  }
  // None of it reached the honest client; it is still served.
  EXPECT_TRUE(honest->of_kind(kind::player_left).empty());
  EXPECT_TRUE(honest->of_kind(kind::route).size() == 1);
  EXPECT_TRUE(honest->of_kind(kind::host_leaves).empty());
  EXPECT_TRUE(pinged(*honest));
  // One log line for the refused lengths of this peer.
  const std::string log = app.log_text();
  std::size_t lines = 0;
  for (std::size_t at = log.find("Refused a network message"); at != std::string::npos;
       at = log.find("Refused a network message", at + 1))
    ++lines;
  EXPECT_EQ(lines, 1u);
}

TEST_F(hosted, TextsAndNamesArriveEndedAndAsTextOnly) {
  auto honest = join();
  auto hostile = join();
  text_message name;
  std::memset(name.text, 'N', sizeof name.text);  // unterminated
  hostile->send(message(kind::player_name, name));
  text_message line;
  std::memset(line.text, 'x', sizeof line.text);
  std::memcpy(line.text, "%n%s", 4);
  hostile->send(message(kind::chat, line));
  ASSERT_TRUE(pinged(*hostile));
  EXPECT_EQ(std::string(s->player_name(2)), std::string(23, 'N'));
  EXPECT_EQ(std::string(proxie.status_line).substr(0, 28), std::string(23, 'N') + " - %n");
  ASSERT_TRUE(turn_over(*s, all(), [&] { return !honest->of_kind(kind::chat).empty(); }));
  text_message relayed;
  std::memcpy(&relayed, honest->of_kind(kind::chat)[0].data(), sizeof relayed);
  EXPECT_EQ(relayed.text[127], '\0');
  EXPECT_EQ(std::strlen(relayed.text), 127u);
  EXPECT_TRUE(pinged(*honest));
}

TEST_F(hosted, ABurstOfTenThousandPacketsLeavesTheHonestClientServed) {
  auto honest = join();
  auto hostile = join();
  vehicle_state_message state;
  state.index = 0;
  const auto packet = message(kind::vehicle_state, state);
  for (int i = 0; i < 10000; ++i) hostile->send(packet, false);
  for (int i = 0; i < 10000; ++i) hostile->send(sized(kind::chat, 3), true);
  // The honest client is served while the burst is still arriving.
  EXPECT_TRUE(pinged(*honest));
  EXPECT_TRUE(pinged(*honest));
  EXPECT_EQ(s->player_count(), 3);
  EXPECT_TRUE(s->is_active());
}

TEST(SessionClose, CloseAgainstAFloodingPeerReturns) {
  const std::string port = free_udp_port();
  session s;
  ASSERT_TRUE(s.open(true, "Host", nullptr, port.c_str()));
  std::atomic<bool> flooding{true};
  std::atomic<bool> connected{false};
  std::thread flooder([&] {
    raw_client c(port);
    const auto packet = sized(kind::vehicle_state, message_size(kind::vehicle_state));
    for (int i = 0; i < 2000000 && flooding; ++i) {
      c.pump(0);
      if (c.connected) {
        connected = true;
        c.send(packet, false);
      }
    }
  });
  for (int i = 0; i < 5000 && !connected; ++i) {
    s.service();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ASSERT_TRUE(connected);
  for (int i = 0; i < 50; ++i) s.service();
  // The generous watchdog: the close's own drain stops after a second.
  auto closing = std::async(std::launch::async, [&] { s.close(); });
  const bool returned = closing.wait_for(std::chrono::seconds(60)) == std::future_status::ready;
  flooding = false;
  flooder.join();
  ASSERT_TRUE(returned);
  EXPECT_EQ(s.is_open, 0);
}

}  // namespace
