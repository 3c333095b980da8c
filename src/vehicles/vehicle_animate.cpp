// Part animation: the choice between the full, simple and broken meshes, the pose of every bound
// mesh part from the vehicle's inputs and state (control surfaces, levers, doors, wheels,
// propellers, rotors, flames, sails), the animated gear, anim, engine and wheels meshes, and the
// sail visibility the keys, windows and network also call.
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "platform/math/math.h"
#include "scene/scene_proxie.h"
#include "scene_graph/light.h"
#include "scene_graph/mesh.h"
#include "scene_graph/shierarchy.h"
#include "vehicles/body_point.h"
#include "vehicles/vehicle.h"

namespace {

namespace math = platform::math;
using math::matrix;
using math::vector3;

constexpr float pi = 3.14159265f;
// Ten degrees in radians; animate_rotors() clamps both tilt angles of the rotor disc to plus or
// minus this value.
constexpr float rotor_tilt_limit = 0.17453294f;

// Zero counts as positive, so the result can be used as a plain factor.
float sign_of(float v) { return v < 0.0f ? -1.0f : 1.0f; }
// 0 to 1, whatever the library's largest rand() is (the burner's flame is scaled by it).
float random_unit() { return static_cast<float>(std::rand()) / static_cast<float>(RAND_MAX); }

// Moves a value towards the target by at most `step`, kept within lo..hi.
float approach(float value, float target, float step, float lo, float hi) {
  // The step is cut off at the target, so a value close to it lands on it instead of swinging
  // around it: 0.98 moving to 1.0 by 0.06 gives 1.0.
  if (value < target) {
    value = std::min(target, value + step);
  } else {
    value = std::max(target, value - step);
  }
  // std::clamp needs lo <= hi, which is why the callers build their limits with std::max(0.0f,
  // ...) or std::min(0.0f, ...) rather than passing the raw range.
  return std::clamp(value, lo, hi);
}

// The pose primitives on one slot; each does nothing for an empty slot and updates the part's
// world matrices after changing its local matrix.
struct poser {
  vehicle& v;

  mesh* part(int slot) const { return v.named_parts[slot]; }
  // The slot must hold a mesh, as there is no null check here; the pose methods test part(slot)
  // before they call this.
  void set(int slot, const matrix& local) const {
    mesh* p = part(slot);
    p->local = local;
    p->update_world();
  }
  // The part's local matrix in its neutral pose. Poses built on it are absolute, so repeating one
  // with the same angle changes nothing; poses built on p->local add up from pass to pass.
  const matrix& rest(int slot) const { return v.part_rest[slot]; }

  // The rotation stands left of the rest matrix, whose offset is in row 3, so the part turns
  // around its own origin and keeps its place. The angle is negated here, unlike in y() and z().
  void x(int slot, float a) const {
    if (part(slot)) set(slot, math::matrix_multiply(math::matrix_rotation_x(-a), rest(slot)));
  }
  // The sign depends on whether the part lies in front of or behind z = 0, counting its parent's
  // current offset. With a rest z of -3 and a parent z of 1 the sum is -2, so the part turns by
  // -a, as in x(); a part in front turns by +a.
  void x_by_side(int slot, float a) const {
    mesh* p = part(slot);
    if (!p) return;
    const float parent_z = p->parent ? p->parent->local.m[3][2] : 0.0f;
    const float s = rest(slot).m[3][2] + parent_z < 0.0f ? -1.0f : 1.0f;
    set(slot, math::matrix_multiply(math::matrix_rotation_x(s * a), rest(slot)));
  }
  void y(int slot, float a) const {
    if (part(slot)) set(slot, math::matrix_multiply(math::matrix_rotation_y(a), rest(slot)));
  }
  void z(int slot, float a) const {
    if (part(slot)) set(slot, math::matrix_multiply(math::matrix_rotation_z(a), rest(slot)));
  }
  void pitch_roll(int slot, float p, float r) const {
    if (part(slot)) {
      set(slot,
          math::matrix_multiply(math::matrix_rotation_yaw_pitch_roll(0.0f, -p, r), rest(slot)));
    }
  }
  // The blades are turned first and tilted second, so the disc leans the same way whatever the
  // yaw. The yaw is measured from the rest pose, so the caller has to keep the running angle. The
  // mesh is also switched on here, so callers only hide its counterpart.
  void rotor(int slot, float yaw, float p, float r) const {
    mesh* m = part(slot);
    if (!m) return;
    m->active = 1;
    const matrix turn = math::matrix_multiply(math::matrix_rotation_y(yaw),
                                              math::matrix_rotation_yaw_pitch_roll(0.0f, -p, r));
    set(slot, math::matrix_multiply(turn, rest(slot)));
  }
  // Adds a fresh random offset of up to 0.03 radians to each angle on every call. Since it starts
  // from the rest pose, the shaking does not build up into a drift.
  void jitter(int slot, float yaw, float p) const {
    if (!part(slot)) return;
    const float j1 = 0.03f - random_unit() * 0.06f;
    const float j2 = 0.03f - random_unit() * 0.06f;
    set(slot, math::matrix_multiply(
                  math::matrix_rotation_yaw_pitch_roll(yaw + j1, -(p + j2), 0.0f), rest(slot)));
  }
  // Scaling comes before the turn, so the reef factor shrinks the sail along its own y axis
  // whatever its angle; sail_z() does the same along z.
  void sail_y(int slot, float a, float s) const {
    if (!part(slot)) return;
    const matrix m =
        math::matrix_multiply(math::matrix_scaling(1.0f, s, 1.0f), math::matrix_rotation_y(a));
    set(slot, math::matrix_multiply(m, rest(slot)));
  }
  void sail_z(int slot, float a, float s) const {
    if (!part(slot)) return;
    const matrix m =
        math::matrix_multiply(math::matrix_scaling(1.0f, 1.0f, s), math::matrix_rotation_y(a));
    set(slot, math::matrix_multiply(m, rest(slot)));
  }
  // With incremental set, the shift is added to the current pose. That is only stable if another
  // call has reset the slot to its rest pose earlier in the same pass; otherwise the part creeps
  // away.
  void move(int slot, float dx, float dy, float dz, bool incremental = false) const {
    mesh* p = part(slot);
    if (!p) return;
    set(slot, math::matrix_multiply(math::matrix_translation(dx, dy, dz),
                                    incremental ? p->local : rest(slot)));
  }
  void scale(int slot, float sx, float sy, float sz) const {
    if (part(slot)) set(slot, math::matrix_multiply(math::matrix_scaling(sx, sy, sz), rest(slot)));
  }
  // Turns the current pose further, so the angle is the step for this pass and not a position.
  void spin_z(int slot, float a) const {
    mesh* p = part(slot);
    if (p) set(slot, math::matrix_multiply(math::matrix_rotation_z(a), p->local));
  }
  // Adds a step to the current pose. With pre_multiplied the axis is the part's own; without it
  // the axis is the parent's.
  void spin_axis(int slot, const vector3& axis, float a, bool pre_multiplied) const {
    mesh* p = part(slot);
    if (!p) return;
    p->active = 1;
    const matrix r = math::matrix_rotation_axis(axis, a);
    matrix m = pre_multiplied ? math::matrix_multiply(r, p->local) : math::matrix_multiply(p->local, r);
    // Turning about the parent's axis also swings the part's offset around the parent's origin, so
    // the offset is put back from the rest matrix and only the orientation accumulates.
    for (int c = 0; c < 3; ++c) m.m[3][c] = rest(slot).m[3][c];
    set(slot, m);
  }
  // Accumulates a turn about the parent's x axis, then rebuilds the offset from the rest pose with
  // dy added to its height. dy is therefore absolute and does not add up between passes.
  void roll_wheel(int slot, float a, float dy) const {
    mesh* p = part(slot);
    if (!p) return;
    p->active = 1;
    matrix m = math::matrix_multiply(p->local, math::matrix_rotation_axis({1.0f, 0.0f, 0.0f}, a));
    m.m[3][0] = rest(slot).m[3][0];
    m.m[3][1] = rest(slot).m[3][1] + dy;
    m.m[3][2] = rest(slot).m[3][2];
    set(slot, m);
  }
  void show(int slot, bool on) const { v.set_part_active(slot, on); }
};

// An animated mesh's time moved by `step` and kept within 0.01 .. length - 0.001; for a mesh
// shorter than 0.011 the lower bound wins, so the time never falls below 0.01.
float bounded_time(float t, float step, float length) {
  return std::max(0.01f, std::min(length - 0.001f, t + step));
}

float wrapped_time(float t, float length) {
  // An empty animation has to be caught here, because fmod by zero gives NaN.
  if (length <= 0.0f) return 0.0f;
  t = std::fmod(t, length);
  // fmod keeps the sign of its first argument, so a time running backwards needs one length added:
  // -0.5 with a length of 2 becomes 1.5.
  return t < 0.0f ? t + length : t;
}

}  // namespace

// Picks one mesh to show and poses the parts only when the full body is in view. A vehicle with a
// broken mesh does not use its simple mesh, even while intact. The emitters are updated on each
// path, the figures only after the parts.
void vehicle::animate() {
  const auto show_mesh = [](mesh* m, bool on) {
    // The world matrices are refreshed only when the visibility really changes, which keeps the
    // calls made on each pass cheap.
    if (m && m->active != (on ? 1 : 0)) {
      m->active = on ? 1 : 0;
      m->update_world();
    }
  };
  if (broken_mesh) {
    show_mesh(broken_mesh, crashed != 0);
    show_mesh(body_mesh, crashed == 0);
    if (crashed) {
      update_emitters();
      return;
    }
  } else if (simple_mesh && mass_frame) {
    const float zoom = proxie.current_camera.fov ? *proxie.current_camera.fov : 1.0f;
    // The switch compares size with distance: at a zoom factor of 1, a vehicle of size 10 goes
    // simple from a camera distance of 50. A missing fov pointer counts as a factor of 1.
    const bool simple = size <= 0.2f * mass_frame->camera_distance * zoom;
    show_mesh(simple_mesh, simple);
    show_mesh(body_mesh, !simple);
    if (simple) {
      update_emitters();
      return;
    }
  }
  animate_parts();
  update_emitters();
  animate_figures();
}

void vehicle::animate_parts() {
  const std::int32_t clock = static_cast<std::int32_t>(proxie.clock_ms);
  const std::int32_t elapsed = std::abs(clock - last_animation_ms);
  // Passes less than 30 ms apart are dropped without touching last_animation_ms, so the time keeps
  // adding up until a pass is due. The absolute value lets a clock that was set back count as
  // elapsed too.
  if (elapsed < 30) return;
  last_animation_ms = clock;
  // Seconds since the last pass, capped at 0.1 so that the first pass after a long pause, such as
  // one spent on the simple mesh, does not contribute a huge jump.
  const float e = static_cast<float>(std::min(100, elapsed)) / 1000.0f;
  // Three time steps are used below: a in seconds for levers and doors, b with the simulation rate
  // applied for wheels, props and rotors, and r as the share of the remaining way that eased
  // values cover. With a at 0.05, r is 0.25, a quarter of the gap per pass.
  const float a = std::max(proxie.sim_frame_time, e);
  const float b = std::max(proxie.frame_time, e * proxie.sim_rate);
  const float r = 5.0f * a;
  const poser pose{*this};
  const float A = aileron_angle;
  const float E = elevator_angle;
  const float R = rudder_angle;

  // The remainder turns the setting into five positions from 0 to 1: flaps 2 aims at 0.5, flaps 4
  // at 1.0, and 5 starts again at 0. Spoilers have seven, the last aiming at 0.996.
  flap_position += (static_cast<float>(flaps % 5) * 0.25f - flap_position) * r;
  spoiler_position += (static_cast<float>(spoilers % 7) * 0.166f - spoiler_position) * r;

  for (int s = 0; s <= 3; ++s) pose.x_by_side(s, E);
  pose.x(8, A);
  pose.x(10, A);
  pose.x(9, -A);
  pose.x(11, -A);
  // Vehicles with has_vector swing these parts through a quarter turn at full flap; others through
  // 0.7 radians.
  const float flap_range = has_vector ? pi / 2.0f : 0.7f;
  for (int s = 65; s <= 72; ++s) pose.x(s, flap_position * flap_range);
  pose.x(96, flap_position);
  for (int s : {61, 62, 79, 80, 81, 82}) pose.x(s, spoiler_position);
  pose.x(63, 0.7f * spoiler_position);
  pose.move(75, 0.0f, 0.15f * spoiler_position, 0.0f);
  pose.move(76, 0.0f, 0.15f * spoiler_position, 0.0f);
  pose.move(77, 0.0f, -0.15f * spoiler_position, 0.0f);
  pose.move(78, 0.0f, -0.15f * spoiler_position, 0.0f);
  pose.x(97, 2.0f * trim);

  const bool cable_attached =
      tow_cable_point && (tow_cable_point->cable_target_frame || tow_cable_point->target_point);
  // The handle has three rest positions: 1 with the hook down, 0.5 with the hook up but something
  // still on the cable, and 0 otherwise.
  const float cable_target = hook_down ? 1.0f : cable_attached ? 0.5f : 0.0f;
  cable_handle += (cable_target - cable_handle) * r;
  pose.x(64, cable_handle);
  // The rest pose of this slot matches a handle value of 1; at 0 it is pulled back by 0.1.
  pose.move(99, 0.0f, 0.0f, 0.1f * cable_handle - 0.1f);

  // The step is the full range times a, so opening takes about one second whatever the angle: with
  // a range of 1.2 and a at 0.05 the door moves 0.06 per pass, 20 passes in all. Sweep, folding
  // and reversers work the same way.
  door_angle = approach(door_angle, doors_open ? doors_angle : 0.0f, doors_angle * a, 0.0f,
                        std::max(0.0f, doors_angle));
  pose.x(141, door_angle);
  pose.x(142, door_angle);
  slide_offset = approach(slide_offset, canopy_open ? -doors_move : 0.0f, doors_move * a,
                          std::min(0.0f, -doors_move), std::max(0.0f, -doors_move));
  pose.move(143, 0.0f, 0.0f, slide_offset);
  pose.move(144, 0.0f, 0.0f, slide_offset);
  sweep_angle = approach(sweep_angle, sweep_on ? sweeps_angle : 0.0f, sweeps_angle * a, 0.0f,
                         std::max(0.0f, sweeps_angle));
  pose.y(145, -sweep_angle);
  pose.y(146, sweep_angle);
  fold_angle = approach(fold_angle, folding_on ? folds_angle : 0.0f, folds_angle * a, 0.0f,
                        std::max(0.0f, folds_angle));
  pose.z(147, -fold_angle);
  pose.z(148, fold_angle);
  reverser_angle = approach(reverser_angle, reverse ? revs_angle : 0.0f, revs_angle * a, 0.0f,
                            std::max(0.0f, revs_angle));
  pose.x(55, -reverser_angle);
  pose.x(56, reverser_angle);

  // Azipods take their own angles, with index 1 on slot 4 and index 0 on slot 5. Without them, the
  // four slots follow the roll input if the props are attached to them, and the rudder if not.
  if (has_azipods) {
    pose.y(4, azimuth_angles[1]);
    pose.y(5, azimuth_angles[0]);
    pose.y(6, -roll_input * thrust_angle);
    pose.y(7, -roll_input * thrust_angle);
  } else {
    for (int s = 4; s <= 7; ++s) pose.y(s, attach_props ? -roll_input * thrust_angle : R);
  }

  float steer = 0.0f;
  if (type == type_auto || type == type_boat) {
    // Squaring gives fine control near the centre: an input of 0.5 steers only a quarter of
    // steer_angle. The square loses the sign, so sign_of() restores it.
    steer = sign_of(smoothed_roll) * steer_angle * smoothed_roll * smoothed_roll;
  } else {
    steer = sign_of(smoothed_yaw) * steer_angle * smoothed_yaw * smoothed_yaw;
    // A steered wheel behind the origin must turn the other way to swing the vehicle in the same
    // direction.
    if (nose_gear_z < 0.0f) steer = -steer;
  }
  for (int s = 104; s <= 107; ++s) pose.y(s, steer);

  // On the ground the wheels follow the ground speed; in the air they run down gradually, losing
  // 5% per pass with a at 0.05. Below 0.01 the block is skipped and they keep their last pose.
  wheel_speed = on_ground ? ground_speed : wheel_speed - wheel_speed * a;
  if (std::fabs(wheel_speed) > 0.01f) {
    const float d = wheel_speed * b;
    for (int s = 108; s <= 115; ++s) {
      const mesh* p = named_parts[s];
      if (!p) continue;
      // The turn is distance over radius: speed 20 with b at 0.05 is a distance of 1, or 2 radians
      // for a radius of 0.5. The floor of 0.2 avoids a division by zero and wild spinning on tiny
      // meshes.
      const float q = std::max(0.2f, p->radius);
      const body_point* w = p->part_link;
      const float dy = w ? std::min(w->radius, w->altitude - w->radius) : 0.0f;
      pose.roll_wheel(s, d / q, dy);
    }
    for (SFrame* node : wheel_nodes) {
      if (!node) continue;
      // These nodes have no radius to read, so half the height of the node's first mesh stands in;
      // a node without a mesh falls back to the 0.2 floor.
      const float height = node->meshes ? node->meshes->box_max.y - node->meshes->box_min.y : 0.0f;
      const float q = std::max(0.2f, 0.5f * height);
      node->rotation = math::matrix_multiply(node->rotation, math::matrix_rotation_x(d / q));
    }
  }

  pose.pitch_roll(14, -0.5f * E, -0.5f * A);
  pose.pitch_roll(15, -0.5f * E, -0.5f * A);
  pose.x_by_side(20, 0.5f * E);
  pose.x_by_side(21, 0.5f * E);
  pose.z(18, -A);
  pose.z(19, -A);
  for (int s : {16, 17}) {
    // The roll must come first, as z() starts from the rest pose and would wipe out the slide that
    // follows. Each pass thus resets the slot before the incremental move.
    pose.z(s, -A);
    pose.move(s, 0.0f, 0.0f, 0.25f * E, true);
  }
  pose.z(22, -2.0f * pi * A);
  pose.z(23, -2.0f * pi * A);
  // These pairs mix two controls: with A at 0.2 and E at 0.1, slot 59 gets 0.2 and slot 60 gets 0.
  // Slots 12 and 13 do the same, and 86 and 87 mix in the rudder instead of the ailerons.
  pose.x(59, 0.5f * A + E);
  pose.x(60, E - 0.5f * A);
  pose.x(44, R);
  pose.x(46, R);
  pose.x(45, -R);
  pose.x(47, -R);
  pose.x(12, 0.5f * A + E);
  pose.x(13, E - 0.5f * A);
  pose.x(86, 0.5f * R + E);
  pose.x(87, E - 0.5f * R);
  pose.x(48, -throttle[0]);
  pose.x(49, -throttle[1]);
  pose.x(50, -throttle[2]);
  pose.x(88, 0.5f * throttle[0]);
  for (int s = 52; s <= 54; ++s) pose.x(s, reverse ? -1.0f : 0.0f);
  pose.move(51, 0.0f, 0.0f, 0.1f * throttle[0]);
  pose.jitter(83, sideslip, -angle_of_attack);
  pose.spin_axis(84, {0.0f, 1.0f, 0.0f}, a, false);
  pose.spin_axis(85, {0.0f, 1.0f, 0.0f}, a, false);
  pose.x(101, -prop_pitch);
  pose.move(100, 0.0f, 0.0f, 0.1f * prop_pitch);
  pose.x(103, -mixture);
  pose.move(102, 0.0f, 0.0f, 0.1f * mixture);
  // gear_time is advanced later, in animate_meshes(), so this lever shows the value of the
  // previous pass: 1 radian near time 0, and 0 at time 10.
  pose.x(98, 1.0f - 0.1f * gear_time);

  animate_quad_props(b);
  pose.y(154, proxie.current_camera.view_yaw ? -*proxie.current_camera.view_yaw : 0.0f);
  pose.x(153, proxie.current_camera.view_pitch ? *proxie.current_camera.view_pitch : 0.0f);
  animate_props(b);
  animate_rotors(b);
  pose.pitch_roll(57, -0.5f * smoothed_pitch, 0.5f * smoothed_roll);
  pose.x(58, -canopy_angle);
  animate_flames();
  if (has_sails) animate_sails();
  animate_meshes(r);
}

// Each prop has a slow and a fast mesh in neighbouring slots, from 155 and 156 up to 169 and 170.
// spin_axis() switches on the one it turns and the other is hidden, so one of the two is seen at a
// time.
void vehicle::animate_quad_props(float b) {
  const poser pose{*this};
  const float turn = engine_rpm * b;
  for (int i = 0; i < 8; ++i) {
    const int slow = 155 + 2 * i;
    const int fast = slow + 1;
    const float side = i % 2 == 0 ? 1.0f : -1.0f;  // props 1, 3, 5, 7 turn positive
    // The limit of 10 holds the slow blades under 1 radian per pass. At 600 rpm and b at 0.02 the
    // value is 12, so the fast mesh is used.
    if (turn < 10.0f) {
      pose.spin_axis(slow, {0.0f, 0.0f, 1.0f}, side * 0.1f * turn, true);
      pose.show(fast, false);
    } else {
      // The fast mesh does not follow the real speed: the sine limits it to one turn per second of
      // b and makes its direction change as the rpm rises, for instance past about 3142.
      pose.spin_axis(fast, {0.0f, 0.0f, 1.0f}, side * std::sin(0.001f * engine_rpm) * 2.0f * pi * b,
                     true);
      pose.show(slow, false);
    }
  }
}

void vehicle::animate_props(float b) {
  const poser pose{*this};
  // Slots by side: slow left, slow tail left, fast left, fast tail left; then the right ones.
  constexpr int left_parts[4] = {24, 26, 28, 30};
  constexpr int right_parts[4] = {25, 27, 29, 31};
  // With twin engines, throttle index 1 and the right rpm drive the right side, index 2 and the
  // left rpm the left side; otherwise both sides share engine_rpm and throttle 0.
  const float right_rpm = twin_engines ? right_engine_rpm : engine_rpm;
  const float left_rpm = twin_engines ? left_engine_rpm : engine_rpm;
  const auto side = [&](const int (&parts)[4], float rpm, bool ccw, float side_throttle) {
    const float sense = ccw ? -1.0f : 1.0f;
    if (fast_props) {
      const bool slow = rpm * b < 10.0f;
      const float angle = slow ? -0.1f * rpm * b : std::sin(0.001f * rpm) * 2.0f * pi * b;
      for (int k = 0; k < 2; ++k) {
        const int on = slow ? parts[k] : parts[k + 2];
        const int off = slow ? parts[k + 2] : parts[k];
        pose.spin_axis(on, {0.0f, 0.0f, 1.0f}, sense * angle, false);
        pose.show(off, false);
      }
      return;
    }
    // A boat's throttle has its neutral point at 0.5 and runs astern below it. Other types go by
    // the reverse flag, and only with a single engine.
    bool backwards = false;
    if (type == type_boat) {
      backwards = side_throttle < 0.5f;
    } else if (!twin_engines) {
      backwards = reverse != 0;
    }
    // The step is capped at 1 radian per pass: 300 rpm with b at 0.05 would give 1.5 and is cut to
    // 1. Without fast meshes, only the two slow slots of the side are turned.
    const float angle = std::min(1.0f, 0.1f * rpm * b) * (backwards ? -1.0f : 1.0f) * sense;
    pose.spin_z(parts[0], angle);
    pose.spin_z(parts[1], angle);
  };
  side(right_parts, right_rpm, ccw_right != 0, twin_engines ? throttle[1] : throttle[0]);
  side(left_parts, left_rpm, ccw_left != 0, twin_engines ? throttle[2] : throttle[0]);
}

void vehicle::animate_rotors(float b) {
  const poser pose{*this};
  const float p = std::clamp(-0.5f * elevator_angle, -rotor_tilt_limit, rotor_tilt_limit);
  const float q = std::clamp(-0.5f * aileron_angle, -rotor_tilt_limit, rotor_tilt_limit);
  rotor_tilt_pitch = p;
  rotor_tilt_roll = q;
  const float w = rotor_speed;
  // Main rotors: centre, left, right, each slow and fast, with their turning sense.
  constexpr int slow_main[3] = {40, 32, 36};
  constexpr int fast_main[3] = {41, 33, 37};
  constexpr int slow_tail[3] = {42, 34, 38};
  constexpr int fast_tail[3] = {43, 35, 39};
  const float sense[3] = {ccw_rotor ? -1.0f : 1.0f, ccw_left ? -1.0f : 1.0f,
                          ccw_right ? -1.0f : 1.0f};
  const bool slow = w * b < 0.5f;
  // rotor_azimuth is a running angle because rotor() poses from rest. All three main rotors share
  // it, each with its own sense, so they stay in step when slow and fast meshes swap.
  if (slow) {
    rotor_azimuth -= w * b;
  } else {
    rotor_azimuth += std::sin(0.01f * w) * (-2.0f * pi) * b;
  }
  for (int k = 0; k < 3; ++k) {
    pose.rotor(slow ? slow_main[k] : fast_main[k], sense[k] * rotor_azimuth, p, q);
    pose.show(slow ? fast_main[k] : slow_main[k], false);
  }
  // Tail rotors run at twice the main speed and so switch meshes earlier: with w at 30 and b at
  // 0.01 the main value 0.3 is slow, the tail value 0.6 fast. Their angle is a step, as
  // roll_wheel() accumulates.
  const bool tail_slow = 2.0f * w * b < 0.5f;
  const float tail_angle = tail_slow ? 2.0f * w * b : std::sin(0.02f * w) * 2.0f * pi * b;
  for (int k = 0; k < 3; ++k) {
    pose.roll_wheel(tail_slow ? slow_tail[k] : fast_tail[k], sense[k] * tail_angle, 0.0f);
    pose.show(tail_slow ? fast_tail[k] : slow_tail[k], false);
  }
}

void vehicle::animate_flames() {
  const poser pose{*this};
  if (is_hot_air) {
    // The burner is lit by negative flow: at -1 with fuel left, the size flickers between 0.5 and
    // 1. Positive flow or an empty tank gives 0, which also darkens the light.
    const float s = fuel > 0.0f ? std::max(0.0f, -flow * (0.5f + 0.5f * random_unit())) : 0.0f;
    for (int slot = 89; slot <= 93; ++slot) pose.scale(slot, s, s, s);
    if (burner_light) burner_light->set_color(s, s, 0.0f);
    // One of the two parts is pulled down, depending on the sign of flow: at -0.8 slot 94 drops by
    // 0.04 and slot 95 stays at rest.
    pose.move(94, 0.0f, std::min(0.0f, 0.05f * flow), 0.0f);
    pose.move(95, 0.0f, std::min(0.0f, -0.05f * flow), 0.0f);
    return;
  }
  const bool jetab = engine_type == engine_jetab;
  // A lit flame flickers between 75% and 100% of its throttle. The random factor is drawn once per
  // call, so slots sharing a value flicker together.
  const auto flame = [&](float throttle_value, bool lit) {
    return lit ? throttle_value * (0.75f + 0.25f * random_unit()) : 0.0f;
  };
  const bool centre_lit = jetab ? afterburner_on != 0 : engine_on != 0;
  const float centre = flame(throttle[0], centre_lit);
  if (!twin_engines) {
    for (int slot = 89; slot <= 93; ++slot) pose.scale(slot, centre, centre, centre);
    return;
  }
  // With engine_jetab, the side flames need more than 0.85 throttle, whereas the centre one goes
  // by afterburner_on.
  const auto side_lit = [&](float t) { return jetab ? engine_on && t > 0.85f : engine_on != 0; };
  const float right = flame(throttle[1], side_lit(throttle[1]));
  const float left = flame(throttle[2], side_lit(throttle[2]));
  for (int slot = 89; slot <= 93; ++slot) {
    if (!named_parts[slot]) continue;
    const float x = part_rest[slot].m[3][0];
    // With twin engines, the flame's rest position picks its engine: beyond 0.25 on x it follows
    // the right one, beyond -0.25 the left one, and between them the centre.
    const float s = x > 0.25f ? right : x < -0.25f ? left : centre;
    pose.scale(slot, s, s, s);
  }
}

bool vehicle::main_sail_on_right() const {
  return wrap_angle(apparent_wind_angle + pi + main_sail) > 0.0f;
}

bool vehicle::jib_on_right() const {
  return wrap_angle(apparent_wind_angle + pi + jib_sail) > 0.0f;
}

void vehicle::animate_sails() {
  const poser pose{*this};
  if (named_parts[140]) {
    pose.show(140, spinnaker_up != 0);
    pose.y(140, spinnaker_angle);
  }
  const auto sail = [&](float reef, bool side_now, std::uint8_t& side, int first_left,
                        int first_right, int first, int last, bool along_z, float setting) {
    // A furled sail returns before the side check, so it makes no sound and keeps its stored side.
    // Showing its furled parts is left to update_sails().
    if (reef == 0.0f) return;
    // The stored side exists to detect a change, so the sound plays once when the sail swings
    // across and not on each pass.
    if (side_now != (side != 0)) {
      play_slot(8);
      side = side_now ? 1 : 0;
    }
    for (int k = 0; k < 3; ++k) {
      pose.show(first_left + k, side_now);
      pose.show(first_right + k, !side_now);
    }
    for (int s = first; s <= last; ++s) {
      if (along_z) {
        pose.sail_z(s, setting, reef);
      } else {
        pose.sail_y(s, setting, reef);
      }
    }
  };
  sail(main_reef, main_sail_on_right(), main_sail_side, 119, 122, 116, 124, false, main_sail);
  sail(jib_reef, jib_on_right(), jib_side, 131, 134, 128, 136, true, jib_sail);
}

void vehicle::animate_meshes(float r) {
  if (gear_mesh) {
    gear_time = bounded_time(gear_time, gear_down ? -r : r, gear_mesh->max_time);
    gear_mesh->set_time(gear_time);
    // The wheel points are raised along with the mesh: at gear_time 10 the factor is 0.5, half the
    // extended height. Lowered gear runs towards time 0.01, raised gear towards the end.
    const float strut = 1.0f - 0.05f * gear_time;
    if (wheel_points[0] && wheel_points[1] && wheel_points[2]) {
      wheel_points[0]->local.m[3][1] = strut * main_gear_y;
      wheel_points[1]->local.m[3][1] = strut * main_gear_y;
      wheel_points[2]->local.m[3][1] = strut * nose_gear_y;
    } else {
      for (int i = 0; i < element_count; ++i) {
        body_point* p = elements[i];
        // For wheel elements, rotor_angle holds the fully extended height that the factor is
        // applied to.
        if (p && p->kind == element::wheel) p->local.m[3][1] = p->rotor_angle * strut;
      }
    }
  }
  if (parachute_mesh && parachute_point) {
    // The opening advances by 0.5 per pass regardless of the elapsed time, and stops just short of
    // the end.
    parachute_time = std::min(parachute_mesh->max_time - 0.001f, parachute_time + 0.5f);
    parachute_mesh->set_time(parachute_time);
    vector3 v = parachute_point->velocity;
    parachute_mesh->world_to_local_dir(v);
    // The velocity is first brought into the mesh's own space, so this is only the remaining
    // error. Once the mesh's z axis points along the motion, both angles are 0 and the pose stays
    // put.
    const matrix turn = math::matrix_multiply(math::matrix_rotation_x(-std::atan2(v.y, v.z)),
                                              math::matrix_rotation_y(std::atan2(v.x, v.z)));
    parachute_mesh->local = math::matrix_multiply(turn, parachute_mesh->local);
    parachute_mesh->update_world();
  }
  if (anim_mesh) {
    anim_time = bounded_time(anim_time, animation_on ? r : -r, anim_mesh->max_time);
    anim_mesh->set_time(anim_time);
  }
  if (engine_mesh) {
    // Multiplying by the length makes the rate independent of it: since r is five times a, an
    // engine_power of 1 plays five full loops per second.
    engine_anim_time = wrapped_time(engine_anim_time + engine_power * engine_mesh->max_time * r,
                                    engine_mesh->max_time);
    engine_mesh->set_time(engine_anim_time);
  }
  if (wheels_mesh) {
    wheels_anim_time = wrapped_time(wheels_anim_time + r * wheel_speed, wheels_mesh->max_time);
    wheels_mesh->set_time(wheels_anim_time);
  }
}

void vehicle::update_sails() {
  if (!has_sails) return;
  // The reef factors go to the body points first, so that forces and visuals agree. The dedicated
  // pointers are used only when there is no element list.
  if (element_count > 0) {
    for (int i = 0; i < element_count; ++i) {
      body_point* p = elements[i];
      if (!p) continue;
      if (p->control == control::main) p->area_factor = main_reef;
      if (p->control == control::jib) p->area_factor = jib_reef;
      if (p->control == control::spin) p->enabled = spinnaker_up;
    }
  } else {
    if (main_sail_point) main_sail_point->area_factor = main_reef;
    if (jib_point) jib_point->area_factor = jib_reef;
    if (spinnaker_point) spinnaker_point->enabled = spinnaker_up;
  }
  const bool main_right = main_sail_on_right();
  // A reef of exactly 0 shows the furled parts and hides the rest; otherwise the common parts and
  // those of one side are shown. The stored side is not touched, so animate_sails() can still
  // notice the change and play its sound.
  for (int s = 125; s <= 127; ++s) set_part_active(s, main_reef == 0.0f);
  for (int s = 116; s <= 118; ++s) set_part_active(s, main_reef != 0.0f);
  for (int s = 119; s <= 121; ++s) set_part_active(s, main_reef != 0.0f && main_right);
  for (int s = 122; s <= 124; ++s) set_part_active(s, main_reef != 0.0f && !main_right);
  const bool jib_right = jib_on_right();
  for (int s = 137; s <= 139; ++s) set_part_active(s, jib_reef == 0.0f);
  for (int s = 128; s <= 130; ++s) set_part_active(s, jib_reef != 0.0f);
  for (int s = 131; s <= 133; ++s) set_part_active(s, jib_reef != 0.0f && jib_right);
  for (int s = 134; s <= 136; ++s) set_part_active(s, jib_reef != 0.0f && !jib_right);
}

void vehicle::update_spinnaker() {
  set_part_active(140, spinnaker_up != 0);
  poser{*this}.y(140, spinnaker_angle);
  play_slot(8);
  // Spinnaker and jib exclude each other: raising the one sets the jib's reef to 0, lowering it
  // sets the jib to full. This must precede update_sails(), which passes the value on to the body
  // points and parts.
  jib_reef = 1.0f - static_cast<float>(spinnaker_up);
  update_sails();
}
