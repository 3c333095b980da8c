// The host's session service under a full table: 23 player sessions each send
// their vehicle state (kind 17) at 5 Hz of a 60 Hz frame clock, and the host relays every state
// to the 22 others. Each of 10,000 frames times the host's service alone; the budget is a
// median of 0.2 ms, and each frame must leave no event waiting. The counters report the states
// sent, taken by the host and relayed against what the relay owes. The players are sessions
// too, so the bench measures the program's own code at both ends.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "app/d3d_app.h"
#include "net/session.h"
#include "net/session_messages.h"
#include "support/free_port.h"

namespace {

constexpr int clients = max_players - 1;
constexpr int frames = 10000;
constexpr int frames_per_state = 12;  // 5 Hz at 60 Hz

void host_service_with_a_full_table(benchmark::State& state) {
  const std::string port = std::to_string(test_support::free_udp_port());
  session host;
  if (!host.open(true, "Host", nullptr, port.c_str())) {
    state.SkipWithError("the host did not open");
    return;
  }
  long taken = 0;
  int events_in_frame = 0;
  host.trace = [&](int k, int) {
    ++events_in_frame;
    if (k == net_message_kind::vehicle_state) ++taken;
  };
  // The players are sessions of their own. No world is loaded here: the scene's side of
  // every message stays out as while minimised, and the session's reading and relaying remain.
  app.minimised = 1;
  std::vector<std::unique_ptr<session>> players;
  long relayed = 0;
  for (int i = 0; i < clients; ++i) {
    players.push_back(std::make_unique<session>());
    session& p = *players.back();
    p.trace = [&](int k, int) {
      if (k == net_message_kind::vehicle_state) ++relayed;
    };
    if (!p.open(false, "Player", "127.0.0.1", port.c_str())) {
      state.SkipWithError("a player did not open");
      return;
    }
  }
  const auto pump = [&] {
    for (auto& p : players) p->service();
  };
  for (int i = 0; i < 20000 && host.player_count() < max_players; ++i) {
    host.service();
    pump();
    ::usleep(100);
  }
  if (host.player_count() < max_players) {
    state.SkipWithError("the players did not all join");
    return;
  }
  // The table news went by unread as while minimised: each player takes a whole table, so that
  // it accepts the relays from every index.
  for (auto& p : players) {
    p->player_table.count = max_players;
    p->take_player_table();
  }
  relayed = 0;
  std::uint8_t frame_bytes[132] = {};
  std::vector<double> service_us;
  service_us.reserve(frames);
  long sent = 0;
  int full_frames = 0;
  for (auto _ : state) {
    for (int frame = 0; frame < frames; ++frame) {
      for (int i = 0; i < clients; ++i) {
        if ((frame + i) % frames_per_state != 0) continue;
        players[i]->send_vehicle_state(0, frame_bytes);
        ++sent;
      }
      events_in_frame = 0;
      const auto start = std::chrono::steady_clock::now();
      host.service();
      const auto end = std::chrono::steady_clock::now();
      service_us.push_back(std::chrono::duration<double, std::micro>(end - start).count());
      if (events_in_frame >= session::max_events_per_frame) ++full_frames;
      pump();
    }
  }
  // The relays still on their way.
  for (int i = 0; i < 200; ++i) {
    host.service();
    pump();
    ::usleep(1000);
  }
  std::sort(service_us.begin(), service_us.end());
  const double median = service_us[service_us.size() / 2];
  state.counters["median_service_us"] = median;
  state.counters["states_sent"] = static_cast<double>(sent);
  state.counters["states_taken"] = static_cast<double>(taken);
  state.counters["states_relayed"] = static_cast<double>(relayed);
  state.counters["relay_owed"] = static_cast<double>(taken * (clients - 1));
  state.counters["frames_left_waiting"] = full_frames;
  for (auto& p : players) p->close();
  host.close();
  app.minimised = 0;
  if (median > 200.0) state.SkipWithError("the median service is over 0.2 ms");
  if (full_frames > 0) state.SkipWithError("a frame left events waiting");
}
BENCHMARK(host_service_with_a_full_table)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
