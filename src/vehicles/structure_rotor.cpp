// The built-in structures of the rotorcraft (autogyro, helicopter), the balloons (hot air and
// gas) and the quad rotor.
#include <cmath>

#include "vehicles/structure_local.h"

using namespace structure;

namespace {

// Both rotorcraft share this path. The disc area and weight come first because wing_speed() reads
// them for begin(): with R = 5 and mass 500 the area is 78.54, the weight 4905 and the reference
// speed sqrt(4905 / 47.12), about 10.2. They are refreshed on every call, while the points are
// laid only when no root exists yet.
void build_rotorcraft(vehicle& v, bool helicopter) {
  const float R = v.rotor_radius;
  v.wing_sur = pi * R * R;
  v.weight = v.mass * gravity;
  begin(v, wing_speed(v), frame_layout::common);
  if (v.root_point) return;
  make_root(v);
  if (!v.root_point) return;
  v.root_point->mass = v.mass;
  // One value serves all three axes: mass 500 and R = 5 give 3125.
  v.root_point->i_xx = v.root_point->i_yy = v.root_point->i_zz = 0.25f * v.mass * R * R;
  if (v.has_skids == 0 && v.has_floats == 0) {
    add_gear(v);
    add(v, nullptr, 0.0f, 0.0f, -R, element::wheel, "tail_wheel");
  } else {
    add(v, nullptr, 0.0f, 0.0f, -R, element::point, "tail_skid");
    add_gear(v);
  }
  v.add_bumpers(0.0f, 0.0f, 0.0f);
  body_point::set_contact_constants(v.root_point, v.mass, 0.1f, v.has_floats != 0);

  body_point* rotor = add(v, nullptr, 0.0f, v.rotor_height, 0.0f, element::mrotor, "main_rotor");
  v.main_rotor_point = rotor;
  if (rotor) {
    rotor->r_blade = R;
    rotor->c_blade = v.rotor_chord;
    rotor_values(v, rotor);
    rotor->num_blades = v.num_blades;
    // Inertia of thin blades turning about one end: a rotor mass of 30 with R = 5 gives 250.
    rotor->i_yy = v.rotor_mass * R * R / 3.0f;
    // Power, fuel and turning direction go to the rotor itself here; an autogyro's rotor keeps
    // what its point was created with.
    if (helicopter) {
      rotor->rotor_powered = 1;
      rotor->rotor_ccw = v.ccw_rotor != 0;
      rotor->fuel = v.fuel;
      rotor->fuel_time = v.fuel_time;
      rotor->motor_hp = v.motor_hp;
      rotor->max_altitude = v.max_altitude;
    }
    // The four tip points hang under the rotor point, so their coordinates are relative to the hub
    // and not to the root.
    add(v, rotor, -R, 0.0f, 0.0f, element::point, "rotor_point");
    add(v, rotor, R, 0.0f, 0.0f, element::point, "rotor_point");
    add(v, rotor, 0.0f, 0.0f, -R, element::point, "rotor_point");
    add(v, rotor, 0.0f, 0.0f, R, element::point, "rotor_point");
  }
  v.horiz_stab_point = add(v, nullptr, 0.0f, 0.0f, -R, element::wing, "horiz_stab");
  v.vert_stab_point = add(v, nullptr, 0.0f, 0.0f, -R, element::wing, "vert_stab");
  roll_by(v.vert_stab_point, right_angle);
  for (body_point* s : {v.horiz_stab_point, v.vert_stab_point}) {
    // The shared wing values go in first, because the zero-lift and stall angles are then
    // overridden for these two surfaces. wing_values() accepts null, so it can stand before the
    // check.
    wing_values(v, s);
    if (!s) continue;
    s->wing_al0 = 0.0f;
    s->wing_alm = helicopter ? 0.5f : 1.0f;
    // Each surface gets one blade's area: chord 0.3 and R = 5 give 1.5.
    s->wing_sur = v.rotor_chord * R;
  }
  v.body_drag_point = add(v, nullptr, 0.0f, 0.0f, 0.0f, element::drag, "body_drag");
  if (v.body_drag_point) {
    v.body_drag_point->wing_sur = v.body_area;
    v.body_drag_point->wing_cd0 = v.body_cd;
  }
  if (helicopter) {
    body_point* tail = add(v, nullptr, 0.0f, 0.0f, -R, element::trotor, "tail_rotor");
    // The tail rotor is yawed by a quarter turn, while the quad rotor's arms, of the same element
    // kind, are pitched by one.
    yaw_by(tail, -right_angle);
    if (tail) {
      // The tail rotor is scaled from the main one: R = 5 and chord 0.3 give blades of 1.0 by
      // 0.15, with the same blade count and coefficients.
      tail->r_blade = 0.2f * R;
      tail->c_blade = 0.5f * v.rotor_chord;
      rotor_values(v, tail);
      tail->num_blades = v.num_blades;
    }
    v.tail_rotor_point = tail;
  } else if (v.has_engine != 0) {
    v.motor_points[0] = add(v, nullptr, 0.0f, 0.0f, 0.0f, element::motor, "prop_motor");
    motor_values(v, v.motor_points[0]);
  }
  add_cables(v);
  gear_controls(v);
  // One list serves both types because set_control() skips null; it relies on the fields this type
  // did not fill being null.
  set_control(rotor, control::mrotor);
  set_control(v.tail_rotor_point, control::trotor);
  set_control(v.motor_points[0], control::engine);
  if (!helicopter) set_control(v.vert_stab_point, control::rudder);
}

// Lays a wing on the centre line and stores it in the vehicle field passed as `ref`, which becomes
// null when no point was made. A quarter turn makes the surface vertical, 0 leaves it flat; only
// the area is set, so the other wing values stay as created.
body_point* fin(vehicle& v, float z, const char* name, float rotation, float sur,
                body_point*& ref) {
  ref = add(v, nullptr, 0.0f, 0.0f, z, element::wing, name);
  roll_by(ref, rotation);
  if (ref) ref->wing_sur = sur;
  return ref;
}

}  // namespace

void vehicle::build_autogyro() { build_rotorcraft(*this, false); }
void vehicle::build_helicopter() { build_rotorcraft(*this, true); }

void vehicle::build_balloon() {
  begin(*this, -1.0f, frame_layout::common);
  if (root_point) return;
  make_root(*this);
  if (!root_point) return;
  // The box is read after begin(), which loads the meshes it measures. Without a main mesh it is
  // zero and all eight corner points fall on the origin.
  const box b(*this);
  root_point->mass = mass;
  // The rotorcraft formula with half of `size` as the radius: mass 400 and size 20 give 10000.
  root_point->i_xx = root_point->i_yy = root_point->i_zz = 0.0625f * mass * size * size;
  for (float y : {b.lo.y, b.hi.y}) {
    for (float z : {b.lo.z, b.hi.z}) {
      for (float x : {b.lo.x, b.hi.x}) add(*this, nullptr, x, y, z, element::point, "body_point");
    }
  }
  add_bumpers(0.0f, 0.0f, 0.0f);
  if (is_hot_air != 0) {
    body_point::set_contact_constants(root_point, mass, 0.2f, has_floats != 0);
    fin(*this, wing_span, "vert_stab", right_angle, 0.1f * body_area, vert_stab_point);
  } else {
    // A gas balloon rests lighter on the ground: a tenth of its mass.
    body_point::set_contact_constants(root_point, 0.1f * mass, 0.2f, has_floats > 0);
    fin(*this, b.lo.z, "vert_stab", right_angle, 0.1f * body_area, vert_stab_point);
    fin(*this, 0.0f, "vert_body", right_angle, body_area, body_drag_point);
    fin(*this, b.lo.z, "horiz_stab", 0.0f, 0.1f * body_area, horiz_stab_point);
    fin(*this, 0.0f, "horiz_body", 0.0f, body_area, upper_drag_point);
  }
  body_point* envelope =
      add(*this, nullptr, 0.0f, 0.5f * b.h(), 0.0f, element::balloon, "horiz_body");
  upper_drag_point = envelope;
  if (envelope) {
    envelope->wing_sur = body_area;
    envelope->wing_cd0 = body_cd;
    envelope->temp_gas = envelope_temperature;
    envelope->volume = volume;
    // A broken envelope is given a quarter of the volume: 2000 becomes 500.
    envelope->broken_volume = 0.25f * volume;
    envelope->input_rate = input_rate;
    envelope->output_rate = output_rate;
    envelope->fuel = fuel;
    envelope->is_hot_air = is_hot_air != 0;
  }
  set_control(envelope, control::flow);
  if (has_engine != 0) {
    body_point* m = add(*this, nullptr, 0.0f, 0.0f, b.lo.z, element::motor, "prop_motor");
    motor_points[0] = m;
    if (m) {
      // The values are copied one by one instead of through motor_values(), since the thrust limit
      // here is the weight and not [max_thrust]; the propeller diameter and altitude limit stay as
      // created.
      m->fuel = fuel;
      m->fuel_time = fuel_time;
      m->rpm_max = rpm_max;
      m->rpm_min = rpm_min;
      m->motor_hp = motor_hp;
      m->motor_type = engine_type;
      m->max_thrust = weight;
    }
    set_control(m, control::engine);
  }
  add_cables(*this);
  set_control(vert_stab_point, control::rudder);
  set_control(horiz_stab_point, control::elevator);
}

void vehicle::build_quad_rotor() {
  const float R = rotor_radius;
  // The combined disc area of all arms: four props with R = 0.2 give about 0.503. It must be set
  // before wing_speed() is called.
  wing_sur = static_cast<float>(num_props) * pi * R * R;
  weight = mass * gravity;
  // Without rotor arms the disc area is 0: the reference speed stays as it was.
  begin(*this, num_props > 0 ? wing_speed(*this) : -1.0f, frame_layout::common);
  if (root_point) return;
  make_root(*this);
  if (!root_point) return;
  const box b(*this);
  root_point->mass = mass;
  // The inertia of a solid box, each axis using the two sides across it: mass 2, height 0.3 and
  // length 0.4 give 2 x 0.25 / 12, about 0.042.
  root_point->i_xx = mass * (b.h() * b.h() + b.l() * b.l()) / 12.0f;
  root_point->i_yy = mass * (b.w() * b.w() + b.l() * b.l()) / 12.0f;
  root_point->i_zz = mass * (b.w() * b.w() + b.h() * b.h()) / 12.0f;
  for (float y : {b.lo.y, b.hi.y}) {
    for (float z : {b.hi.z, b.lo.z}) {
      for (float x : {b.lo.x, b.hi.x}) add(*this, nullptr, x, y, z, element::point, "main_skid");
    }
  }
  add_bumpers(0.0f, 0.0f, 0.0f);
  body_point::set_contact_constants(root_point, mass, 0.1f, has_floats != 0);
  // The cap keeps the index within the arm slots. With zero or fewer props the loop never runs, so
  // the division by num_props below is never reached.
  const int arms = num_props < max_quad_arms ? num_props : max_quad_arms;
  for (int i = 0; i < arms; ++i) {
    // The half step puts the arms between the axes: four props stand at 45, 135, 225 and 315
    // degrees. On a box 0.4 wide the first lies at x = 0.2 x cos 45, about 0.141; a box longer
    // than it is wide stretches the circle into an ellipse.
    const float a = (static_cast<float>(i) + 0.5f) * 6.2831855f / static_cast<float>(num_props);
    body_point* arm = add(*this, nullptr, std::cos(a) * 0.5f * b.w(), 0.0f,
                          std::sin(a) * 0.5f * b.l(), element::trotor, "quad_prop");
    pitch_by(arm, -right_angle);
    // Stored before the null check, so a slot whose point could not be made holds null rather than
    // an older pointer.
    quad_rotor_points[i] = arm;
    if (!arm) continue;
    arm->rotor_angle = a;
    arm->r_blade = R;
    arm->c_blade = rotor_chord;
    rotor_values(*this, arm);
    arm->num_blades = num_blades;
    arm->fuel = fuel;
    arm->fuel_time = fuel_time;
    arm->motor_hp = motor_hp;
    arm->control = control::quadrotor;
  }
  body_drag_point = add(*this, nullptr, 0.0f, 0.0f, 0.0f, element::drag, "body_drag");
  if (body_drag_point) {
    body_drag_point->wing_sur = body_area;
    body_drag_point->wing_cd0 = body_cd;
    body_drag_point->control = control::quadrotor;
  }
  add_cables(*this);
}
