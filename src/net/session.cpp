// The session's record, opening and closing, the per-frame service, sending, receiving with
// its checks, and the host's relay. Everything runs on the main thread.
#include "net/session.h"

#include <charconv>
#include <cstdio>
#include <cstring>

#include "app/d3d_app.h"
#include "platform/net/machine.h"
#include "platform/os/files.h"
#include "platform/os/time.h"

// Runs a session in which clients talk to the host alone and the host passes their messages on.
// open() sets up the transport; service() then feeds its events through handle() to on_connect(),
// on_disconnect() and receive(). A player's index in the table is its identity in message headers,
// so host and clients have to add and remove entries in the same order. Messages are built in and
// received into the buffer of their kind, and close() says goodbye, drains the transport and ends
// in tear_down().
session net_session;

namespace {

namespace kind = net_message_kind;

constexpr const char* icon_file = "network\\user.jpg";
constexpr std::uint32_t loopback = 0x0100007Fu;  // 127.0.0.1 in network byte order

// Copies `from` into `to`, cut to fit and terminated.
template <std::size_t n>
void copy_name(char (&to)[n], const char* from) {
  const std::size_t length = from ? strnlen(from, n - 1) : 0;
  if (length) std::memcpy(to, from, length);
  to[length] = '\0';
}

// A later time than `deadline` on the 31-bit millisecond clock, across its wrap.
bool passed(std::uint32_t now, std::uint32_t deadline) {
  // The shift drops the top bit, so the difference is taken modulo 2^31 and its sign tells later
  // from earlier. With the deadline at 0x7FFFFFFF and the clock wrapped to 5, the difference is 6
  // and the result 12, which is past. This holds while the two are less than 2^30 ms apart.
  return static_cast<std::int32_t>((now - deadline) << 1) > 0;
}

bool parse_port(const char* text, std::uint16_t& port) {
  if (!text) return false;
  const char* end = text + std::strlen(text);
  unsigned value = 0;
  const auto [stop, error] = std::from_chars(text, end, value);
  // The whole text has to be digits: "80x" stops short of the end, "" and "-1" give an error, and
  // 0 and 65536 fall outside the range. `port` is left alone on failure.
  if (error != std::errc() || stop != end || value < 1 || value > 65535) return false;
  port = static_cast<std::uint16_t>(value);
  return true;
}

// The kinds the host passes on to the other players after handling them.
bool relayed(int k) {
  switch (k) {
    case kind::chat:
    case kind::position:
    case kind::weather:
    case kind::route:
    case kind::new_vehicle:
    case kind::remove_vehicle:
    case kind::vehicle_state:
    case kind::player_name:
      return true;
    default:
      return false;
  }
}

}  // namespace

session::session() {
  copy_name(own_name, platform::net::user_name().c_str());
}

session::~session() {
  close();
}

const char* session::player_name(int index) const {
  return index >= 0 && index < player_count_ ? players_[index].name : "";
}

// Sending and receiving share these buffers, so a message taken in overwrites one prepared earlier
// for the same record. Chat and player name have the same layout but separate records, so sending
// the name leaves the last chat line alone.
void* session::buffer_of(int k) {
  switch (k) {
    case kind::chat:
      return &chat;
    case kind::player_name:
      return &name_text;
    case kind::position:
      return &position;
    case kind::weather:
      return &weather;
    case kind::route:
      return &route;
    case kind::vehicle_list:
      return &vehicle_list;
    case kind::new_vehicle:
      return &new_vehicle;
    case kind::remove_vehicle:
      return &remove_vehicle;
    case kind::vehicle_state:
      return &vehicle_state;
    case kind::player_joined:
    case kind::player_left:
      return &player_event;
    case kind::player_table:
      return &player_table;
    default:
      return &bare;
  }
}

bool session::reliable(int k) const {
  return k != kind::vehicle_state && k != kind::ping && k != kind::pong;
}

int session::entry_of(const net_peer* p) const {
  for (int i = 0; p && i < player_count_; ++i)
    if (peers_[i] == p) return i;
  return -1;
}

bool session::open(bool host, const char* name, const char* remote_address, const char* port) {
  if (is_open) close();
  player_count_ = own_index_ = 0;
  for (net_player& p : players_) p = {};
  std::uint16_t port_number = 0;
  if (!parse_port(port, port_number)) {
    app.log("Session port refused %s", port ? port : "");
    return false;
  }
  if (!session_transport::initialize()) {
    app.log("An error occurred while trying to create Enet server.");
    return false;
  }
  if (!app.load_texture(icon_file, &player_icon_, 0, false) && platform::os::path_exists(icon_file))
    app.log("Failed to load %s", icon_file);
  // From here on a failed open() leaves is_open set, so the caller's close() reaches tear_down();
  // after the two returns above, close() does nothing.
  is_open = 1;
  proxie.session = this;

  is_host = host ? 1 : 0;
  copy_name(own_name, name);
  // The weather stays what the players exchange.
  app.use_forecast = 0;

  if (host) {
    if (!transport_.create_host(port_number, 32)) {
      app.log("An error occurred while trying to create server host.");
      return false;
    }
    active_ = 1;
    proxie.show_message_history = 1;
    proxie.set_status("Session is active you are the host");
    proxie.play_sound(scene_proxie::mark_sound);
    // The host is entry 0 with no peer beside it, which is why its broadcasts start at index 1.
    net_player& me = players_[player_count_++];
    me.address = loopback;
    me.port = transport_.bound_port();
    copy_name(me.name, own_name);
    return true;
  }
  if (!transport_.create_client()) {
    app.log("An error occurred while trying to create client host.");
    return false;
  }
  std::uint32_t address = 0;
  if (!session_transport::resolve(remote_address, address)) {
    app.log("Session address refused %s", remote_address ? remote_address : "");
    return false;
  }
  peers_[0] = transport_.connect(address, port_number);
  if (!peers_[0]) {
    proxie.set_status("No available peers for initiating an ENet connection");
    return false;
  }
  // Kept to 31 bits like the clock it is compared with: 0x7FFFFFFF plus 5000 wraps to 4999. The
  // client stays inactive with an empty table until on_connect().
  connect_deadline = ((proxie.clock_ms & 0x7FFFFFFFu) + connect_time_ms) & 0x7FFFFFFFu;
  return true;
}

void session::tear_down() {
  transport_.destroy();
  session_transport::deinitialize();
  is_open = active_ = 0;
  player_count_ = own_index_ = 0;
  for (net_player& p : players_) p = {};
  for (net_peer*& p : peers_) p = nullptr;
  for (bool& logged : refused_logged_) logged = false;
  app.release_texture(&player_icon_);
  if (proxie.session == this) proxie.session = nullptr;
}

void session::close() {
  if (!is_open) return;
  // Has to go before active_ is cleared, since send() refuses when inactive; send() also flushes
  // this kind.
  if (is_host) send(kind::host_leaves, all_players);
  // Nothing more goes out while the transport drains.
  active_ = 0;
  if (!is_host && peers_[0]) transport_.disconnect(peers_[0]);
  const std::uint32_t start = platform::os::tick_count();
  transport_event e;
  while (transport_.any_peer_linked()) {
    const std::uint32_t spent = platform::os::tick_count() - start;
    // Each wait gets what is left of the second: after 300 ms spent it is at most 700. Events that
    // arrive meanwhile are released unhandled.
    if (spent >= drain_time_ms || !transport_.service(e, drain_time_ms - spent)) break;
    transport_.release(e);
  }
  tear_down();
}

void session::service() {
  if (!is_open) return;
  if (!is_host && !active_ && passed(proxie.clock_ms, connect_deadline)) {
    // No answer from the host: the session ends without a word.
    transport_.reset(peers_[0]);
    tear_down();
    is_host = 0;
    return;
  }
  transport_event e;
  // Handling an event can close the session, so is_open is read again before the transport is
  // asked for the next.
  for (int n = 0; n < max_events_per_frame && is_open && transport_.service(e, 0); ++n) {
    handle(e);
    transport_.release(e);
  }
}

void session::handle(const transport_event& e) {
  switch (e.kind) {
    case transport_event::connect:
      on_connect(e);
      return;
    case transport_event::disconnect:
      on_disconnect(e.peer);
      return;
    case transport_event::receive:
      receive(e.peer, e.data, e.length);
      return;
    case transport_event::none:
      return;
  }
}

void session::on_connect(const transport_event& e) {
  net_peer* p = e.peer;
  if (!is_host && (active_ || player_count_ > 0)) return;
  if (player_count_ >= max_players) {
    transport_.disconnect_now(p);  // the table is full
    return;
  }
  const int index = player_count_;
  net_player& entry = players_[index];
  entry = {};
  entry.address = e.address;
  entry.port = e.port;
  peers_[index] = p;
  refused_logged_[index] = false;
  const auto* a = reinterpret_cast<const std::uint8_t*>(&entry.address);
  proxie.set_status("Player has connected [%d.%d.%d.%d:%d]", a[0], a[1], a[2], a[3],
                    static_cast<int>(entry.port));
  active_ = 1;
  proxie.show_message_history = 1;
  proxie.play_sound(scene_proxie::mark_sound);
  // Counted before the sends below, so the newcomer is among the targets of player_joined and its
  // index passes send()'s destination check.
  ++player_count_;
  if (!is_host) {
    send(kind::player_name, 0);
    return;
  }
  player_event.address = entry.address;
  player_event.port = entry.port;
  player_event.index = index;
  send(kind::player_joined, all_players);
  // Goes after player_joined: the table then replaces the newcomer's whole view and gives it its
  // own index, the last entry.
  send(kind::player_table, index);
  for (int k : {kind::position, kind::weather, kind::vehicle_list, kind::route})
    send_scene_message(k, index, -1);
}

void session::remove_entry(int index) {
  // Entries, connections and log flags move down together, so an index keeps meaning one player in
  // all three arrays. With four players, removing 1 moves 2 to 1 and 3 to 2, and the code below
  // clears 3.
  for (int i = index; i + 1 < player_count_; ++i) {
    players_[i] = players_[i + 1];
    peers_[i] = peers_[i + 1];
    refused_logged_[i] = refused_logged_[i + 1];
  }
  --player_count_;
  players_[player_count_] = {};
  peers_[player_count_] = nullptr;
  refused_logged_[player_count_] = false;
}

void session::on_disconnect(net_peer* p) {
  // A client still connecting has an empty table, so a disconnect then finds no entry and the
  // time-out in service() ends the attempt.
  const int index = entry_of(p);
  if (index < 0) return;
  const net_player left = players_[index];
  proxie.clear_player_vehicles(network_id(left));
  proxie.set_status("%s has disconnected", left.name);
  remove_entry(index);
  proxie.show_message_history = 1;
  if (!is_host) {
    if (index != 0) return;
    close();
    proxie.set_status("Host disconnected - Session is closed");
    proxie.play_sound(scene_proxie::mark_sound);
    return;
  }
  player_event.address = left.address;
  player_event.port = left.port;
  player_event.index = index;
  // Sent after the removal, so the player who left is no target. The index is the one from before,
  // which the clients look up in their own still unshifted tables.
  send(kind::player_left, all_players);
}

void session::send(int k, int destination) {
  if (!active_ || !transport_.exists() || player_count_ == 0) return;
  if (k < kind::first || k > kind::last) return;
  switch (k) {
    case kind::player_name:
      copy_name(name_text.text, own_name);
      break;
    case kind::player_table:
      player_table.count = player_count_;
      std::memcpy(player_table.players, players_, sizeof players_);
      break;
    case kind::ping:
      ping_time = proxie.clock_ms;
      proxie.play_sound(scene_proxie::beep_sound);
      break;
    case kind::pong:
      proxie.play_sound(scene_proxie::beep_sound);
      break;
    default:
      break;
  }
  void* buffer = buffer_of(k);
  const std::uint32_t header = make_header(k);
  // The records all begin with the 32-bit header, so this copy works without knowing the type. The
  // sender index is 0 even on a client; the host writes the right one when it relays.
  std::memcpy(buffer, &header, sizeof header);

  net_peer* targets[max_players] = {};
  int count = 0;
  if (!is_host) {
    targets[count++] = peers_[0];
  } else if (destination == all_players) {
    for (int i = 1; i < player_count_; ++i) targets[count++] = peers_[i];
  } else if (destination >= 1 && destination < player_count_) {
    targets[count++] = peers_[destination];
  }
  transport_.send(targets, count, buffer, message_size(k), reliable(k));
  if (k == kind::host_leaves) transport_.flush();
}

void session::send_vehicle_state(std::int32_t vehicle_index, const std::uint8_t* frame) {
  vehicle_state.index = vehicle_index;
  std::memcpy(vehicle_state.frame, frame, sizeof vehicle_state.frame);
  std::memset(vehicle_state.zero, 0, sizeof vehicle_state.zero);
  send(kind::vehicle_state, all_players);
}

void session::send_scene_message(int k, int destination, int vehicle) {
  if (!active_) return;
  // Relies on position to new_vehicle being consecutive, 11 to 15. The scene fills these buffers,
  // and when it returns false nothing is sent. `vehicle` matters for remove_vehicle alone.
  if (k >= kind::position && k <= kind::new_vehicle) {
    if (!proxie.fill_scene_message(*this, k)) return;
  } else if (k == kind::remove_vehicle) {
    remove_vehicle.index = vehicle;
  }
  send(k, destination);
}

void session::receive(net_peer* from, const std::uint8_t* data, std::size_t length) {
  if (!data || length < sizeof(std::uint32_t)) return;
  std::uint32_t header = 0;
  std::memcpy(&header, data, sizeof header);
  const int k = kind_of(header);
  if (k < kind::first || k > kind::last) return;
  // The host knows a sender by its connection and takes no table news from players; a client
  // believes the host's header as far as its table goes.
  int sender = 0;
  if (is_host) {
    sender = entry_of(from);
    if (sender < 0 || k >= kind::player_joined) return;
  } else {
    sender = sender_of(header);
    if (sender >= player_count_) return;
  }
  if (!message_fits(k, data, length, player_count_)) {
    if (!refused_logged_[sender]) {
      refused_logged_[sender] = true;
      app.log("Refused a network message of kind %d (%d bytes) from %s", k,
              static_cast<int>(length), players_[sender].name);
    }
    return;
  }
  void* buffer = buffer_of(k);
  // message_fits() has matched the length to the kind's record, so the copy stays within it. Texts
  // are terminated before trace or a handler reads them.
  std::memcpy(buffer, data, length);
  terminate_texts(k, buffer);
  if (trace) trace(k, sender);

  switch (k) {
    case kind::chat:
      proxie.set_status("%s - %s", players_[sender].name, chat.text);
      proxie.on_network_event(*this, header, sender);
      break;
    case kind::vehicle_state:
      proxie.receive_vehicle_state(*this, players_[sender]);
      break;
    case kind::ping:
      send(kind::pong, all_players);
      proxie.play_sound(scene_proxie::beep_sound);
      break;
    case kind::pong:
      proxie.set_status("[%s] - Roundtrip Latency - %d ms", players_[sender].name,
                        static_cast<int>(proxie.clock_ms - ping_time));
      proxie.play_sound(scene_proxie::beep_sound);
      break;
    case kind::host_leaves:
      if (sender != 0) break;
      close();
      proxie.set_status("Host disconnected - Session is closed");
      proxie.play_sound(scene_proxie::mark_sound);
      return;
    default:
      proxie.on_network_event(*this, header, sender);
      break;
  }
  if (is_host && is_open && relayed(k)) {
    // The relay names the player it came from; the sender itself does not get it back.
    const std::uint32_t relayed_header = make_header(k, sender);
    // The buffer goes out again rather than the raw bytes, so the players get terminated texts. A
    // chat line from player 3 travels on with the header 0x0003000A, which is make_header(10, 3).
    std::memcpy(buffer, &relayed_header, sizeof relayed_header);
    net_peer* targets[max_players] = {};
    int count = 0;
    for (int i = 1; i < player_count_; ++i)
      if (i != sender) targets[count++] = peers_[i];
    transport_.send(targets, count, buffer, message_size(k), reliable(k));
  }
}

void session::take_player_name(int sender) {
  if (sender >= 0 && sender < player_count_) copy_name(players_[sender].name, name_text.text);
}

void session::take_player_joined() {
  if (is_host) return;
  const int index = player_event.index;
  // message_fits() keeps the index within 0..23, so the count ends at 24 at most. The newcomer
  // receives this message too, just before its table.
  player_count_ = index + 1;
  net_player& entry = players_[index];
  entry.address = player_event.address;
  entry.port = player_event.port;
  copy_name(entry.name, "New Player");
  proxie.show_message_history = 1;
}

void session::take_player_left() {
  if (is_host || player_count_ <= 0) return;
  // The index was checked against player_count_ on receipt, so the entry exists. When player 1
  // leaves, an own index of 3 becomes 2.
  const int index = player_event.index;
  proxie.set_status("%s has disconnected", players_[index].name);
  remove_entry(index);
  // This machine's entry moved down with the others after it.
  if (index < own_index_) --own_index_;
  proxie.show_message_history = 1;
}

void session::take_player_table() {
  if (is_host) return;
  player_count_ = player_table.count;
  // The host sends the table to a newcomer alone, right after adding it at the end, so the last
  // entry is this machine. An empty table gives -1, which the name copy below has to skip.
  own_index_ = player_count_ - 1;
  std::memcpy(players_, player_table.players, sizeof players_);
  // The host built the table before it could take this player's name, so that entry arrives blank.
  if (own_index_ >= 0) copy_name(players_[own_index_].name, own_name);
  proxie.show_message_history = 1;
}
