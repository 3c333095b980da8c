// The multiplayer session: one machine hosts, up to 23 others join it over UDP, and the host
// relays what one player sends to the others. The scene services it once a frame; what the
// messages mean for the world the scene decides (scene_proxie_network.cpp). One global
// instance, `net_session`, which sits in `proxie.session` while it is open.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>

#include "net/session_messages.h"
#include "net/session_transport.h"
#include "scene/scene_proxie.h"

namespace platform::gfx {
class texture;
}

class session : public session_port {
 public:
  static constexpr int name_size = 24;
  static constexpr int max_events_per_frame = 256;
  static constexpr std::uint32_t connect_time_ms = 5000;
  static constexpr std::uint32_t drain_time_ms = 1000;

  // This player's name is the user's; a session opened from here hosts unless told otherwise.
  session();
  // Closes an open session.
  ~session() override;
  session(const session&) = delete;
  session& operator=(const session&) = delete;

  // Hosts on `port`, or starts joining `remote_address` at `port` (decimal text, 1..65535).
  // True when the transport is set up: a host is then active, a client is connecting. After a
  // false the caller closes.
  bool open(bool host, const char* name, const char* remote_address, const char* port);
  // Ends the session: the host tells the players, a client disconnects, and the transport's
  // last events are drained for at most a second.
  void close();
  // Once a frame: a client's connection time-out, then every transport event waiting (at most
  // max_events_per_frame).
  void service();
  // One transport event as the service takes it: a player connects, leaves or sends.
  void handle(const transport_event& e);
  // A message of this kind (10..24) from its buffer, to player `destination` or all_players;
  // nothing unless a session is active with players in the table.
  void send(int kind, int destination);
  // What a player sent, checked, taken into its kind's buffer and handled; the host relays it.
  // `from` is the transport's peer it came from.
  void receive(net_peer* from, const std::uint8_t* data, std::size_t length);

  // The scene's side (session_port).
  bool is_active() const override { return active_ != 0; }
  void send_vehicle_state(std::int32_t vehicle_index, const std::uint8_t* frame) override;
  void send_scene_message(int kind, int destination, int vehicle) override;
  int player_count() const override { return player_count_; }
  int own_index() const override { return own_index_; }
  const char* player_name(int index) const override;
  platform::gfx::texture* player_icon() const override { return player_icon_; }

  // The player table as the scene keeps it from the messages in the buffers: a player's name
  // (kind 20, any machine), and on a client the host's news of a newcomer (21), of a player
  // who left (22) and its whole table (23).
  void take_player_name(int sender);
  void take_player_joined();
  void take_player_left();
  void take_player_table();
  // The table entry of player `index` (0..player_count - 1).
  const net_player& player(int index) const { return players_[index]; }

  // Called with each message taken, before it is handled (null in the program).
  std::function<void(int kind, int sender)> trace;

  char own_name[name_size] = {};
  std::uint8_t is_open = 0;
  std::uint8_t is_host = 1;
  std::uint8_t publish = 0;
  std::uint8_t set_router = 0;
  std::uint32_t ping_time = 0;         // proxie.clock_ms when the last ping went
  std::uint32_t connect_deadline = 0;  // a connecting client's, in the same clock

  // The message buffers: one record per kind; the ping, pong and host-leaves headers share one.
  text_message chat;
  text_message name_text;
  position_message position;
  weather_message weather;
  route_message route;
  vehicle_list_message vehicle_list;
  new_vehicle_message new_vehicle;
  remove_vehicle_message remove_vehicle;
  vehicle_state_message vehicle_state;
  header_message bare;
  player_event_message player_event;  // 21 and 22
  player_table_message player_table;

 private:
  void* buffer_of(int kind);
  bool reliable(int kind) const;
  // The host's entry of a peer, or -1.
  int entry_of(const net_peer* p) const;
  void on_connect(const transport_event& e);
  void on_disconnect(net_peer* p);
  void remove_entry(int index);
  // The transport and the table go; nothing is said.
  void tear_down();

  session_transport transport_;
  std::uint8_t active_ = 0;
  std::int32_t player_count_ = 0;
  std::int32_t own_index_ = 0;
  net_player players_[max_players] = {};
  // Beside each entry its connection: on the host every player's, on a client the host's at 0.
  net_peer* peers_[max_players] = {};
  bool refused_logged_[max_players] = {};  // one log line a player for what is refused
  platform::gfx::texture* player_icon_ = nullptr;
};

extern session net_session;
