// A second player for the session tests: the real program headless in its own copy of the
// default world, scripted by lines on stdin while its frames run, and printing what it
// receives ("got <kind> from <sender>") and the answers to its "show" lines on stdout.
//
//   name <text>                     this player's name, before host or join
//   host <port> <scenery> <vehicle> the shipped situation of that scenery with that vehicle,
//                                   then a session on the port (0: a free one); "hosting <port>"
//   join <address> <port>           from the last position, joins; "joining"
//   add <vehicle>                   a vehicle more; "added <count>"
//   enter <index>                   that vehicle is driven, followed from outside
//   move <index> <dx> <dz>          the vehicle shifted by metres east and south
//   pause 0|1                       the simulation stops or runs
//   chat <text>                     F12, the text typed, Enter
//   ping                            Shift+F12
//   send <kind>                     the scene's message of that kind to every player
//   close                           the session ends; "closed"
//   show table|weather|route|vehicles|clock
//   said <start>                    "said yes" when the status line or a history line begins so
//   quit
#include <poll.h>
#include <unistd.h>

#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "app/d3d_app.h"
#include "net/session.h"
#include "platform/os/keys.h"
#include "platform/os/messages.h"
#include "scene/scene.h"
#include "scene/scene_proxie.h"
#include "scene_graph/frame.h"
#include "support/free_port.h"
#include "support/program_harness.h"
#include "vehicles/body_point.h"
#include "vehicles/vehicle.h"

namespace {

namespace os = platform::os;
constexpr int f12 = os::vk_f1 + 11;

// The shipped situation of the scenery that names the vehicle, by its file's stem.
std::string situation_with(const std::filesystem::path& folder, const std::string& scenery,
                           const std::string& vehicle) {
  for (const auto& e : std::filesystem::directory_iterator(folder / "situations")) {
    if (e.path().extension() != ".txt") continue;
    std::ifstream in(e.path());
    std::string first, line;
    std::getline(in, first);
    if (first.rfind(scenery + "\t", 0) != 0) continue;
    while (std::getline(in, line))
      if (line == vehicle) return e.path().stem().string();
  }
  return "";
}

bool said(const std::string& start) {
  if (std::string(proxie.status_line).rfind(start, 0) == 0) return true;
  for (int i = 0; i < scene_proxie::history_lines; ++i)
    if (history_line(i).rfind(start, 0) == 0) return true;
  return false;
}

void show_vehicles() {
  std::printf("vehicles %d\n", world.vehicle_count);
  for (int i = 0; i < world.vehicle_count; ++i) {
    const vehicle& v = *world.vehicles[i];
    const platform::math::vector3 at = v.mass_frame->world_position();
    double lon = 0.0, lat = 0.0;
    proxie.world_to_geo(at.x, at.z, lon, lat);
    std::printf("vehicle %d %s %" PRId32 " %.9f %.9f %.4f\n", i, v.name, v.network_player, lon, lat,
                static_cast<double>(at.y + proxie.origin_offset[1]));
  }
}

void show_weather() {
  proxie.fill_scene_message(net_session, net_message_kind::weather);
  std::uint32_t slots[sizeof(weather_message) / 4];
  std::memcpy(slots, &net_session.weather, sizeof slots);
  std::printf("weather");
  for (std::size_t i = 1; i < sizeof slots / 4; ++i) std::printf(" %08" PRIx32, slots[i]);
  std::printf("\n");
}

void show_route() {
  const route& r = proxie.route;
  std::printf("route %d", r.count);
  for (int i = 0; i < r.used(); ++i) {
    std::uint32_t bits[3];
    std::memcpy(&bits[0], &r.longitude[i], 4);
    std::memcpy(&bits[1], &r.latitude[i], 4);
    std::memcpy(&bits[2], &r.altitude[i], 4);
    std::printf(" %08" PRIx32 ":%08" PRIx32 ":%08" PRIx32, bits[0], bits[1], bits[2]);
  }
  std::printf("\n");
}

void show_table() {
  std::printf("table %d %d", net_session.player_count(), net_session.own_index());
  for (int i = 0; i < net_session.player_count(); ++i) {
    const net_player& p = net_session.player(i);
    std::printf(" %" PRIu32 ":%" PRIu32 ":%s", p.address, p.port, p.name);
  }
  std::printf("\n");
}

class peer {
 public:
  explicit peer(test_support::program_harness& program) : program_(program) {}

  // False when the script ends.
  bool run(const std::string& line) {
    std::istringstream in(line);
    std::string word;
    in >> word;
    std::string rest;
    std::getline(in >> std::ws, rest);
    std::istringstream args(rest);
    if (word == "quit") return false;
    if (word == "name") {
      std::snprintf(net_session.own_name, sizeof net_session.own_name, "%s", rest.c_str());
    } else if (word == "host") {
      int port = 0;
      std::string scenery, vehicle;
      args >> port >> scenery >> vehicle;
      const std::string situation = situation_with(program_.folder().path(), scenery, vehicle);
      if (situation.empty() || !program_.start_situation(situation)) {
        std::printf("host failed: no situation\n");
        return true;
      }
      if (port == 0) port = test_support::free_udp_port();
      const std::string text = std::to_string(port);
      if (net_session.open(true, net_session.own_name, nullptr, text.c_str()))
        std::printf("hosting %d\n", port);
      else
        std::printf("host failed\n");
    } else if (word == "join") {
      std::string address, port;
      args >> address >> port;
      if (app.start_screen) program_.click_last_position();
      program_.settle();
      const bool opened =
          net_session.open(false, net_session.own_name, address.c_str(), port.c_str());
      std::printf(opened ? "joining\n" : "join failed\n");
    } else if (word == "add") {
      world.add_vehicle(rest.c_str());
      std::printf("added %d\n", world.vehicle_count);
    } else if (word == "enter") {
      int index = 0;
      args >> index;
      world.select_vehicle(index, 1);
      std::printf("entered %d\n", world.current_vehicle ? world.current_vehicle->index : -1);
    } else if (word == "move") {
      int index = 0;
      float dx = 0.0f, dz = 0.0f;
      args >> index >> dx >> dz;
      if (index >= 0 && index < world.vehicle_count) {
        vehicle& v = *world.vehicles[index];
        const platform::math::vector3 at = v.mass_frame->world_position();
        v.mass_frame->set_position(at.x + dx, at.y, at.z + dz);
        if (v.root_point) {
          v.root_point->local = v.mass_frame->local;
          body_point::update_transforms(v.root_point);
        }
      }
      std::printf("moved\n");
    } else if (word == "pause") {
      app.paused = rest == "1" ? 1 : 0;
    } else if (word == "chat") {
      program_.key(f12);
      for (char c : rest) program_.post(os::wm_char, static_cast<os::wparam>(c));
      program_.settle();
      program_.key(os::vk_return);
      std::printf("chatted\n");
    } else if (word == "ping") {
      program_.key(f12, true);
      std::printf("pinged\n");
    } else if (word == "send") {
      int k = 0;
      args >> k;
      proxie.send_scene_message(k, all_players, 0);
      std::printf("sent %d\n", k);
    } else if (word == "close") {
      net_session.close();
      std::printf("closed\n");
    } else if (word == "show") {
      if (rest == "table") show_table();
      if (rest == "weather") show_weather();
      if (rest == "route") show_route();
      if (rest == "vehicles") show_vehicles();
      if (rest == "clock") std::printf("clock %" PRIu32 "\n", proxie.clock_ms);
    } else if (word == "said") {
      std::printf("said %s\n", said(rest) ? "yes" : "no");
    } else {
      std::printf("unknown %s\n", word.c_str());
    }
    return true;
  }

 private:
  test_support::program_harness& program_;
};

}  // namespace

int main() {
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  test_support::program_harness program{test_support::default_world{}};
  if (!program.started()) {
    std::printf("failed\n");
    return 1;
  }
  net_session.trace = [](int k, int sender) { std::printf("got %d from %d\n", k, sender); };
  peer script(program);
  std::printf("ready\n");
  std::string pending;
  bool going = true;
  while (going && !program.ended()) {
    pollfd p{0, POLLIN, 0};
    if (::poll(&p, 1, 0) > 0) {
      char buffer[4096];
      const ssize_t n = ::read(0, buffer, sizeof buffer);
      if (n <= 0) break;  // the test went away
      pending.append(buffer, static_cast<std::size_t>(n));
    }
    for (std::size_t end = pending.find('\n'); going && end != std::string::npos;
         end = pending.find('\n')) {
      const std::string line = pending.substr(0, end);
      pending.erase(0, end + 1);
      going = script.run(line);
      std::printf("done\n");
    }
    program.run_passes(1);
  }
  net_session.close();
  program.finish();
  return 0;
}
