// The recorder at the end of a step (the two tracks and a replay frame every 200 ms) and the two
// ways a vehicle is moved by frames instead of its physics: its own replay, interpolated frame
// to frame, and the frames another player sends, through the six-slot jitter buffer.
#include <cmath>

#include "missions/weapon.h"
#include "platform/math/math.h"
#include "scene/scene_proxie.h"
#include "scene_graph/frame.h"
#include "vehicles/body_point.h"
#include "vehicles/vehicle.h"
#include "vehicles/vehicle_control_local.h"

namespace math = platform::math;
using namespace vehicle_control;

namespace {

// Must not exceed the count at which apply_network_state stops counting, or step_network would
// wait for ever.
constexpr int net_full = 5;
constexpr std::int32_t net_silence_ms = 5000;

bool is_twin(const vehicle& v) { return v.type == type_airplane && v.twin_engines; }

// Added when a frame is made and subtracted when it is played, so a stored position does not
// depend on the offsets in force at either time.
vector3 origin_offset() {
  return {proxie.origin_offset[0], proxie.origin_offset[1], proxie.origin_offset[2]};
}

// An f above 1 runs on past b; step_network relies on this for late frames.
float lerp(float a, float b, float f) { return a * (1.0f - f) + b * f; }

// Along the shorter way round.
float lerp_angle(float a, float b, float f) { return lerp(a, a + wrap_angle(b - a), f); }

// Boats have their three lights packed into the spoilers value of a frame; take_discrete unpacks
// the same bits.
std::int32_t light_bits(const vehicle& v) {
  return (v.anchor_lights ? 1 : 0) | (v.nav_lights ? 2 : 0) | (v.cabin_lights ? 4 : 0);
}

// The motion and the continuous values between two frames, f of the way from a to b; the
// interpolated position (world position plus the origin offsets of the recording) comes back.
vector3 blend(vehicle& v, const replay_frame& a, const replay_frame& b, float f) {
  v.roll_input = lerp(a.roll_input, b.roll_input, f);
  v.pitch_input = lerp(a.pitch_input, b.pitch_input, f);
  v.yaw_input = lerp(a.yaw_input, b.yaw_input, f);
  // Sailing vehicles borrow the engine and trim slots of the frame. The pairing has to mirror
  // make_replay_frame, or a recording would drive the wrong controls.
  if (v.has_sails) {
    v.main_reef = lerp(a.mixture, b.mixture, f);
    const float jib = lerp(a.pitch_lever, b.pitch_lever, f);
    // A negative lever value means the spinnaker is up: a jib reef of 0.3 is recorded as 0.3 - 1 =
    // -0.7 and comes back as spinnaker up with the jib reef at 0.
    v.spinnaker_up = jib < 0.0f;
    v.jib_reef = jib < 0.0f ? 0.0f : jib;
    v.main_sail = lerp(a.fuel, b.fuel, f);
    v.jib_sail = lerp(a.trim, b.trim, f);
  } else {
    v.mixture = lerp(a.mixture, b.mixture, f);
    v.prop_pitch = lerp(a.pitch_lever, b.pitch_lever, f);
    v.fuel = lerp(a.fuel, b.fuel, f);
    v.trim = lerp(a.trim, b.trim, f);
  }
  // For twins the rotor slot carries the second throttle, rotor_torque the right engine's speed
  // and rpm the left one's.
  if (is_twin(v)) {
    v.throttle[1] = lerp(a.throttle, b.throttle, f);
    v.throttle[2] = lerp(a.rotor, b.rotor, f);
    v.right_engine_rpm = lerp(a.rotor_torque, b.rotor_torque, f);
    v.left_engine_rpm = lerp(a.rpm, b.rpm, f);
  } else {
    v.throttle[0] = lerp(a.throttle, b.throttle, f);
    v.rotor_speed = lerp(a.rotor, b.rotor, f);
    v.rotor_torque = lerp(a.rotor_torque, b.rotor_torque, f);
    v.engine_rpm = lerp(a.rpm, b.rpm, f);
  }
  v.heading = lerp_angle(a.heading, b.heading, f);
  v.pitch = lerp_angle(a.pitch, b.pitch, f);
  v.roll = lerp_angle(a.roll, b.roll, f);
  float* surfaces[2] = {&v.aileron_angle, &v.elevator_angle};
  if (v.has_azipods) surfaces[0] = &v.azimuth_angles[0], surfaces[1] = &v.azimuth_angles[1];
  for (int k = 0; k < 2; ++k) *surfaces[k] = lerp(a.surface_angle[k], b.surface_angle[k], f);
  v.velocity = {lerp(a.velocity[0], b.velocity[0], f), lerp(a.velocity[1], b.velocity[1], f),
                lerp(a.velocity[2], b.velocity[2], f)};
  v.airspeed = math::length(v.velocity);
  v.raw_g = lerp(a.raw_g, b.raw_g, f);
  // A frame has room for one aim only, so each station's weapon is turned to the aim recorded from
  // the selected one.
  for (int k = 0; k < v.station_count; ++k) {
    if (weapon* w = v.stations[k]) {
      w->aim_azimuth = lerp(a.aim[0], b.aim[0], f);
      w->aim_elevation = lerp(a.aim[1], b.aim[1], f);
    }
  }
  return {lerp(a.position[0], b.position[0], f), lerp(a.position[1], b.position[1], f),
          lerp(a.position[2], b.position[2], f)};
}

// The mass frame at the pose of the attitude fields and a local position.
void set_pose(vehicle& v, const vector3& position) {
  // The rotation replaces the whole matrix, so the position row has to be written after it.
  v.world_matrix = math::matrix_rotation_yaw_pitch_roll(v.heading, -v.pitch, -v.roll);
  v.world_matrix.m[3][0] = position.x;
  v.world_matrix.m[3][1] = position.y;
  v.world_matrix.m[3][2] = position.z;
  v.mass_frame->local = v.world_matrix;
  v.mass_frame->update_world();
}

// The values a frame carries that are not blended, with what a change of them does.
void take_discrete(vehicle& v, const replay_frame& s) {
  if (v.type == type_boat) {
    v.anchor_lights = (s.spoilers & 1) != 0;
    v.nav_lights = (s.spoilers & 2) != 0;
    v.cabin_lights = (s.spoilers & 4) != 0;
  } else {
    v.spoilers = s.spoilers;
  }
  v.flaps = s.flaps;
  v.hook_down = s.hook_down;
  v.engine_on = s.engine_on;
  v.gear_down = s.gear_down;
  v.on_ground = s.on_ground;
  v.in_water = s.in_water;
  v.stall = s.stall;
  v.afterburner_on = s.afterburner_on;
  // The horn is kept as an end time one second ahead; each step that takes a frame with the horn
  // set pushes it further.
  if (s.horn) v.horn_until = clock_now() + 1000;
  v.cockpit_light = s.cockpit_light;
  // The same frame is taken on many steps, so crash and repair are called only where frame and
  // vehicle disagree.
  if (s.crashed != v.crashed) {
    if (s.crashed)
      v.crash(1.5f);
    else
      v.repair();
  }
  if (s.next_waypoint != v.next_waypoint && v.is_current) {
    // The message names the waypoint just passed, one before the next: a next_waypoint of 2 gives
    // A, 3 gives B. At exactly 1 only the sound is played.
    if (s.next_waypoint > 1)
      proxie.set_status("Wpt %c reached", static_cast<char>('A' + s.next_waypoint - 2));
    else if (s.next_waypoint < 1)
      proxie.set_status("Destination reached");
    proxie.play_sound(scene_proxie::mark_sound);
  }
  v.next_waypoint = s.next_waypoint;
  v.selected_station = s.station;
  if (s.store_fired) v.fire_selected_store();
}

// Brings the point tree into line with the mass frame, so it has to run after set_pose.
void sync_root(vehicle& v) {
  if (!v.root_point || !v.mass_frame) return;
  v.root_point->local = v.mass_frame->local;
  body_point::update_transforms(v.root_point);
}

}  // namespace

// The inverse of blend and take_discrete: a slot given another meaning here needs the same change
// there. Without a mass frame the position stays zero.
replay_frame vehicle::make_replay_frame(std::int32_t time) const {
  replay_frame r;
  const bool twin = is_twin(*this), sails = has_sails != 0;
  r.time = time;
  r.heading = heading;
  r.pitch = pitch;
  r.roll = roll;
  r.surface_angle[0] = has_azipods ? azimuth_angles[0] : aileron_angle;
  r.surface_angle[1] = has_azipods ? azimuth_angles[1] : elevator_angle;
  r.velocity[0] = velocity.x;
  r.velocity[1] = velocity.y;
  r.velocity[2] = velocity.z;
  const vector3 p = mass_frame ? axis(mass_frame->world, 3) + origin_offset() : vector3{};
  r.position[0] = p.x;
  r.position[1] = p.y;
  r.position[2] = p.z;
  r.roll_input = roll_input;
  r.pitch_input = pitch_input;
  r.yaw_input = yaw_input;
  r.throttle = twin ? throttle[1] : throttle[0];
  // The reef and the spinnaker flag share one number; blend tells them apart by the sign.
  r.pitch_lever = sails ? jib_reef - (spinnaker_up ? 1.0f : 0.0f) : prop_pitch;
  r.mixture = sails ? main_reef : mixture;
  r.raw_g = raw_g;
  r.rotor = twin ? throttle[2] : rotor_speed;
  r.rotor_torque = twin ? right_engine_rpm : rotor_torque;
  r.rpm = twin ? left_engine_rpm : engine_rpm;
  r.fuel = sails ? main_sail : fuel;
  r.trim = sails ? jib_sail : trim;
  r.engine_on = engine_on;
  r.gear_down = gear_down;
  r.hook_down = hook_down;
  r.horn = horn;
  r.cockpit_light = cockpit_light;
  r.on_ground = on_ground;
  r.in_water = in_water;
  r.stall = stall;
  r.crashed = crashed;
  r.afterburner_on = afterburner_on;
  r.store_fired = store_fired;
  r.flaps = flaps;
  r.spoilers = type == type_boat ? light_bits(*this) : spoilers;
  r.next_waypoint = next_waypoint;
  r.station = selected_station;
  // With no weapon selected the aim keeps the frame's initial values.
  if (const weapon* w = selected_weapon()) {
    r.aim[0] = w->aim_azimuth;
    r.aim[1] = w->aim_elevation;
  }
  return r;
}

// Each of the three timers is set from the present time, not from the time that was due, so a long
// step delays later entries instead of causing a burst of them. The zero times left by clear_track
// make the next step record at once.
void vehicle::record_state() {
  if (!mass_frame) return;
  const std::int32_t t = clock_now();
  if (t > track_100ms.next_time) {
    const frame* eye = view_frame ? view_frame : mass_frame;
    track_100ms.append(axis(eye->world, 3) + origin_offset());
    track_100ms.next_time = t + 100;
  }
  if (t > track_1000ms.next_time) {
    double longitude = 0.0, latitude = 0.0;
    // These points hold longitude and latitude in x and y, unlike the 100 ms track, which holds
    // positions with the origin offset added.
    proxie.world_to_geo(mass_frame->world.m[3][0], mass_frame->world.m[3][2], longitude, latitude);
    track_1000ms.append({static_cast<float>(longitude), static_cast<float>(latitude), 0.0f});
    track_1000ms.next_time = t + 1000;
  }
  if (t > replay_next_time) {
    append_replay_frame(make_replay_frame(t));
    // The index is worked out after the append, which may have shifted the whole array down.
    if (is_current) send_state(replay_count - 1);
    // Both flags stay set until a frame has carried them, so an event between two frames is not
    // lost.
    horn = 0;
    store_fired = 0;
    replay_next_time = t + 200;
  }
}

// Moves at most one frame forward per call. Interpolation needs a following frame, so on the last
// one only the point tree is refreshed.
void vehicle::play_replay_step() {
  if (!mass_frame) return;
  if (replay_playing && replay_index < replay_count - 1) {
    int i = replay_index;
    std::int32_t c = replay_clock;
    if (c < replay_frames[i].time) {
      // A clock behind the current frame, as after a jump to a later index, is brought up to that
      // frame.
      c = replay_frames[i].time;
    } else if (c > replay_frames[i + 1].time) {
      ++i;
      // With 5 frames, passing frame 4 from index 3 makes i 4, which has no successor: playback
      // stops there or starts again at frame 0.
      if (i + 1 >= replay_count) {
        replay_index = i;
        if (!replay_loop) return;  // stays on the last frame
        i = 0;
        c = replay_frames[0].time;
      }
      // A replay of the current vehicle is also sent to the session, one frame each time a new one
      // is reached.
      if (is_current) send_state(i);
    }
    const replay_frame& a = replay_frames[i];
    const replay_frame& b = replay_frames[i + 1];
    // The 50 ms floor keeps frames with equal times from dividing by zero. With frames 200 ms
    // apart, a clock 50 ms past a gives 0.25.
    const float f = std::clamp(static_cast<float>(c - a.time) /
                                   static_cast<float>(std::max(50, b.time - a.time)),
                               0.0f, 1.0f);
    replay_clock = c + static_cast<std::int32_t>(proxie.sim_frame_time * 1000.0f);
    replay_index = i;
    // blend has to come first: it writes the attitude fields from which set_pose builds the
    // matrix.
    set_pose(*this, blend(*this, a, b, f) - origin_offset());
    take_discrete(*this, a);
  }
  sync_root(*this);
}

// Returns true while another player's frames own the vehicle, even if it is only waiting for the
// buffer to fill, and false once they have been silent too long.
bool vehicle::step_network() {
  const std::int32_t now = clock_now();
  if (now - net_receive_time > net_silence_ms) {
    // A zero player lets apply_network_state accept a different sender and send_state send again.
    network_player = 0;
    net_receive_time = net_frame_count = net_play_slot = net_clock = 0;
    net_player_name[0] = '\0';
    net_target = net_blend = {};
    sync_body_to_mesh();
    return false;
  }
  if (net_frame_count < net_full || !mass_frame) return true;
  net_clock += static_cast<std::int32_t>(proxie.frame_time * 1000.0f);
  // The upper limit leaves room for slot s + 1. The slot moves by at most one per step, even if
  // the clock has passed several frames.
  int s = std::clamp(net_play_slot, 0, net_slots - 2);
  if (net_clock < net_frames[s].time)
    s = std::max(0, s - 1);
  else if (net_clock > net_frames[s + 1].time)
    s = std::min(net_slots - 2, s + 1);
  net_play_slot = s;
  // With frames 200 ms apart, a clock 300 ms past a gives an f of 1.5, half an interval beyond b.
  const replay_frame& a = net_frames[s];
  const replay_frame& b = net_frames[s + 1];
  // Late frames run the motion on beyond the newest one: no upper bound.
  const float f = static_cast<float>(std::max(0, net_clock - a.time)) /
                  static_cast<float>(std::max(200, b.time - a.time));
  const vector3 received = blend(*this, a, b, f);
  // Aims 0.4 s ahead of the received position, using the velocity blend has just stored: a
  // velocity of 50 puts the target 20 further on.
  net_target = received - origin_offset() + velocity * 0.4f;
  const vector3 ahead = axis(mass_frame->world, 3) + velocity * proxie.frame_time;
  // Mostly the vehicle's own motion, with a pull towards the target: a gap of 10 between the two
  // shrinks to 8 in this step, so corrections do not show as jumps.
  net_blend = ahead * 0.8f + net_target * 0.2f;
  set_pose(*this, net_blend);
  // Takes the later frame of the pair, where a replay takes the earlier. The pose is already set,
  // so a crash or a fired store finds the mass frame in its new place.
  take_discrete(*this, b);
  sync_root(*this);
  return true;
}
