/*
 * Turns a replay frame into its little-endian bytes and back, and vets frames that come from
 * outside. One template walk visits the fields in a fixed order, and the object handed to it
 * decides what happens at each: bytes are written, bytes are read, or floats are tested. Encoding
 * and decoding advance a bare pointer, so the caller must supply all 132 bytes. Decoding accepts
 * whatever values it finds, which is why check has to run before such a frame is applied.
 */
#include "vehicles/replay_frame.h"

#include <algorithm>
#include <bit>
#include <cmath>

namespace replay_codec {
namespace {

// Walks the frame's fields in layout order; the same walk writes and reads, so the two cannot
// disagree on an offset.
template <class Io>
void walk(replay_frame& f, Io& io) {
  io.i32(f.time);
  io.f32(f.heading);
  io.f32(f.pitch);
  io.f32(f.roll);
  for (float& v : f.surface_angle) io.f32(v);
  for (float& v : f.velocity) io.f32(v);
  for (float& v : f.position) io.f32(v);
  io.f32(f.roll_input);
  io.f32(f.pitch_input);
  io.f32(f.yaw_input);
  io.f32(f.throttle);
  io.f32(f.pitch_lever);
  io.f32(f.mixture);
  io.f32(f.raw_g);
  io.f32(f.rotor);
  io.f32(f.rotor_torque);
  io.f32(f.rpm);
  io.f32(f.fuel);
  io.f32(f.trim);
  for (float& v : f.aim) io.f32(v);
  for (std::uint8_t* b :
       {&f.engine_on, &f.gear_down, &f.hook_down, &f.horn, &f.cockpit_light, &f.on_ground,
        &f.in_water, &f.stall, &f.crashed, &f.afterburner_on, &f.store_fired, &f.reserved}) {
    io.u8(*b);
  }
  io.i32(f.flaps);
  io.i32(f.spoilers);
  io.i32(f.next_waypoint);
  io.i32(f.station);
}

struct writer {
  std::uint8_t* p;
  void u32(std::uint32_t v) {
    // Lowest byte first: 0x01020304 goes out as 04 03 02 01.
    for (int k = 0; k < 4; ++k) *p++ = static_cast<std::uint8_t>(v >> (8 * k));
  }
  void i32(std::int32_t& v) { u32(static_cast<std::uint32_t>(v)); }
  void f32(float& v) { u32(std::bit_cast<std::uint32_t>(v)); }
  void u8(std::uint8_t& v) { *p++ = v; }
};

struct reader {
  const std::uint8_t* p;
  std::uint32_t u32() {
    std::uint32_t v = 0;
    for (int k = 0; k < 4; ++k) v |= static_cast<std::uint32_t>(*p++) << (8 * k);
    return v;
  }
  void i32(std::int32_t& v) { v = static_cast<std::int32_t>(u32()); }
  void f32(float& v) { v = std::bit_cast<float>(u32()); }
  void u8(std::uint8_t& v) { v = *p++; }
};

struct finite_test {
  bool ok = true;
  void i32(std::int32_t&) {}
  void f32(float& v) { ok = ok && std::isfinite(v); }
  void u8(std::uint8_t&) {}
};

}  // namespace

void encode(const replay_frame& frame, std::uint8_t* out) {
  // The walk takes a mutable frame, so a copy is needed to clear the reserved byte without
  // changing the caller's frame.
  replay_frame copy = frame;
  copy.reserved = 0;
  writer w{out};
  walk(copy, w);
}

replay_frame decode(const std::uint8_t* bytes) {
  replay_frame frame;
  reader r{bytes};
  walk(frame, r);
  return frame;
}

bool check(replay_frame& frame, const frame_limits& limits) {
  finite_test test;
  walk(frame, test);
  if (!test.ok) return false;
  frame.flaps = std::clamp(frame.flaps, 0, 4);
  frame.spoilers = limits.boat ? frame.spoilers & 7 : std::clamp(frame.spoilers, 0, 6);
  // The count itself is allowed: with route_count 3 a waypoint of 3 stays and 4 becomes 0. The
  // station follows the same rule.
  if (frame.next_waypoint < 0 || frame.next_waypoint > limits.route_count) frame.next_waypoint = 0;
  if (frame.station < 0 || frame.station > limits.station_count) frame.station = 0;
  frame.reserved = 0;
  return true;
}

}  // namespace replay_codec
