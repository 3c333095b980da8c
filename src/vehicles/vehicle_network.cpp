/*
 * Takes in the frames another player sends for this vehicle and sends its own recorded frames to
 * the session. A received frame that passes the checks enters a sliding window with the newest in
 * the last slot. Playback reads that window through net_play_slot and net_clock, which each
 * arrival adjusts.
 */
#include <algorithm>
#include <cstring>

#include "scene/scene_proxie.h"
#include "vehicles/vehicle.h"

namespace {

// From the fifth frame on, the buffer is full and playback is nudged towards slot 3.
constexpr int full_count = 5;
constexpr int aim_slot = 3;
constexpr int nudge_ms = 5;

}  // namespace

bool vehicle::apply_network_state(const replay_frame& received, std::int32_t player,
                                  std::string_view name) {
  if (is_current || player == 0) return false;
  if (network_player != 0 && network_player != player) return false;
  replay_frame frame = received;
  if (!replay_codec::check(frame, frame_limits())) return false;

  // The oldest frame drops out and the play slot moves down with the rest, so it still points at
  // the same frame.
  std::memmove(net_frames, net_frames + 1, sizeof(net_frames[0]) * (net_slots - 1));
  net_frames[net_slots - 1] = frame;
  net_play_slot = std::max(0, net_play_slot - 1);
  if (net_frame_count < full_count - 1) {
    ++net_frame_count;
    net_clock = frame.time;
  } else {
    net_frame_count = full_count;
    // At slot 1 the clock gains (3 - 1) * 5 = 10 ms, at slot 4 it loses 5.
    net_clock += (aim_slot - net_play_slot) * nudge_ms;
  }

  const std::size_t kept = std::min(name.size(), sizeof net_player_name - 1);
  name.copy(net_player_name, kept);
  net_player_name[kept] = '\0';
  network_player = player;
  net_receive_time = static_cast<std::int32_t>(proxie.clock_ms);
  return true;
}

void vehicle::send_state(std::int32_t i) const {
  session_port* session = proxie.session;
  if (!session || !session->is_active() || network_player != 0) return;
  if (i < 0 || i >= replay_count) return;
  std::uint8_t bytes[replay_codec::frame_bytes];
  replay_codec::encode(replay_frames[i], bytes);
  session->send_vehicle_state(index, bytes);
}
