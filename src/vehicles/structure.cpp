// The built-in structures: the steps every builder shares (weight, frames and meshes, root,
// bumpers, contact constants) and the winged aircraft: fixed wing, hang glider and trike, para
// glider and paraplane. A builder adds no point when an element file made the tree.
#include <algorithm>
#include <cmath>
#include <cstddef>

#include "scene/scene_proxie.h"
#include "vehicles/structure_local.h"

namespace structure {

// The weight must be set before the call and the wing area must not be 0. A weight of 6000 over an
// area of 10 gives 6000 / 6 = 1000, whose root is about 31.6.
float wing_speed(const vehicle& v) { return std::sqrt(v.weight / (0.6f * v.wing_sur)); }

// Builds the frame tree once: with a mass frame already there it returns false and changes
// nothing. In the common layout pilot and view both hang under the body. A hang glider's pilot
// hangs under the mass frame, so turning the body does not turn him, and in both glider layouts
// the view follows the pilot.
bool make_frames(vehicle& v, frame_layout layout) {
  if (v.mass_frame) return false;
  create_frame(nullptr, &v.mass_frame, "mass_frame");
  create_frame(v.mass_frame, &v.body_frame, "body_frame");
  switch (layout) {
    case frame_layout::common:
      create_frame(v.body_frame, &v.pilot_frame, "pilot_frame");
      create_frame(v.body_frame, &v.view_frame, "view_frame");
      break;
    case frame_layout::hang_glider:
      create_frame(v.mass_frame, &v.pilot_frame, "pilot_frame");
      create_frame(v.pilot_frame, &v.view_frame, "view_frame");
      break;
    case frame_layout::para_glider:
      create_frame(v.body_frame, &v.wing_frame, "wing_frame");
      create_frame(v.body_frame, &v.pilot_frame, "pilot_frame");
      create_frame(v.pilot_frame, &v.view_frame, "view_frame");
      break;
  }
  create_frame(v.body_frame, &v.smoke_frame, "smoke_frame");
  if (!v.mass_frame || !v.body_frame || !v.pilot_frame || !v.view_frame || !v.smoke_frame) {
    return false;
  }
  if (layout == frame_layout::hang_glider) {
    // The pilot is not under the body frame here, so raising the body does not raise him and the
    // wing height is added to his own. A height of 2 with pilot_y -1.5 puts the body at 2 and the
    // pilot at 0.5.
    v.body_frame->set_position(0.0f, v.wing_height, 0.0f);
    v.pilot_frame->set_position(v.pilot_x, v.pilot_y + v.wing_height, v.pilot_z);
  } else {
    v.pilot_frame->set_position(v.pilot_x, v.pilot_y, v.pilot_z);
  }
  v.view_frame->set_position(v.camera_x, v.camera_y, v.camera_z);
  if (v.wing_frame) v.wing_frame->set_position(v.wing_x, v.wing_y, v.wing_z);
  proxie.attach_to_managed_frame(v.mass_frame);
  v.load_meshes();
  return true;
}

void begin(vehicle& v, float reference_speed, frame_layout layout) {
  v.weight = v.mass * gravity;
  v.fuel = v.fuel_time;
  // A negative speed leaves the vehicle's reference speed as it is.
  if (reference_speed >= 0.0f) v.reference_speed = reference_speed;
  make_frames(v, layout);
}

void make_root(vehicle& v) {
  v.root_point = body_point::add_point(nullptr, 0.0f, 0.0f, 0.0f, element::body, v.name);
}

// Slots 0 and 1 are the main wheels at -x and +x, slot 2 the nose or tail wheel; gear_controls
// relies on this order. With skids or floats four plain points are added instead and no wheel slot
// is filled here.
void add_gear(vehicle& v) {
  if (v.has_skids == 0 && v.has_floats == 0) {
    v.wheel_points[0] =
        add(v, nullptr, -v.main_gear_x, v.main_gear_y, v.main_gear_z, element::wheel, "main_gear");
    v.wheel_points[1] =
        add(v, nullptr, v.main_gear_x, v.main_gear_y, v.main_gear_z, element::wheel, "main_gear");
    v.wheel_points[2] = add(v, nullptr, 0.0f, v.nose_gear_y, v.nose_gear_z, element::wheel,
                            "nose_gear");
    return;
  }
  add(v, nullptr, -v.main_gear_x, v.main_gear_y, v.main_gear_z, element::point, "main_skid");
  add(v, nullptr, v.main_gear_x, v.main_gear_y, v.main_gear_z, element::point, "main_skid");
  add(v, nullptr, -v.main_gear_x, v.nose_gear_y, v.nose_gear_z, element::point, "main_skid");
  add(v, nullptr, v.main_gear_x, v.nose_gear_y, v.nose_gear_z, element::point, "main_skid");
}

void gear_controls(vehicle& v) {
  set_control(v.wheel_points[0], control::brake);
  set_control(v.wheel_points[1], control::brake);
  // A third wheel ahead of the origin steers as a nose wheel, one at or behind it as a tail wheel.
  set_control(v.wheel_points[2], v.nose_gear_z > 0.0f ? control::nosew : control::tailw);
}

void add_cables(vehicle& v) {
  v.tow_cable_point = add(v, nullptr, v.cable_x, v.cable_y, v.cable_z, element::cable, "tow_cable");
  v.hook_cable_point = add(v, nullptr, v.hook_x, v.hook_y, v.hook_z, element::hook, "hook_cable");
}

}  // namespace structure

using namespace structure;

void vehicle::build_structure() {
  switch (type) {
    case type_hang_glider: build_hang_glider(); break;
    case type_para_glider: build_para_glider(); break;
    case type_ultralight:
    case type_glider:
    case type_airplane: build_aircraft(); break;
    case type_trike: build_trike(); break;
    case type_paraplane: build_paraplane(); break;
    case type_autogyro: build_autogyro(); break;
    case type_helicopter: build_helicopter(); break;
    case type_auto: build_auto(); break;
    case type_boat: build_boat(); break;
    case type_sub: build_submarine(); break;
    case type_balloon: build_balloon(); break;
    case type_quad_rotor: build_quad_rotor(); break;
    default: break;
  }
}

// Places one bumper at the front of the box and two at its sides, turned outward by 0.7. The side
// ones stand at three quarters of the front: hi.z 4 with no offset gives z 3. Boats and submarines
// get three more at the rear.
void vehicle::add_bumpers(float dx, float dy, float dz) {
  const box b(*this);
  body_point* front = add(*this, nullptr, 0.0f, dy, dz + b.hi.z, element::bumper, "bumper_point");
  if (front) front->on_object = 1;
  yaw_by(add(*this, nullptr, dx + b.lo.x, dy, (dz + b.hi.z) * 0.75f, element::bumper, "bumper_point"),
      -0.7f);
  yaw_by(add(*this, nullptr, dx + b.hi.x, dy, (dz + b.hi.z) * 0.75f, element::bumper, "bumper_point"),
      0.7f);
  if (type != type_boat && type != type_sub) return;
  // The rear yaws mirror the front ones: 3.8415928 is pi + 0.7 and 2.4415927 is pi - 0.7.
  yaw_by(add(*this, nullptr, dx + b.lo.x, dy, (dz + b.lo.z) * 0.75f, element::bumper, "bumper_point"),
      3.8415928f);
  yaw_by(add(*this, nullptr, dx + b.hi.x, dy, (dz + b.lo.z) * 0.75f, element::bumper, "bumper_point"),
      2.4415927f);
  yaw_by(add(*this, nullptr, 0.0f, dy, dz + b.lo.z, element::bumper, "bumper_point"), pi);
}

void vehicle::build_aircraft() {
  // begin sets the weight too, but wing_speed is worked out as its argument, before begin runs,
  // and needs the weight by then.
  weight = mass * gravity;
  begin(*this, wing_speed(*this), frame_layout::common);
  const box b(*this);
  if (root_point) {
    // A gain of exactly 1 counts as not set and is worked out from the tree's inertia against m *
    // L * L / 12, where L adds two box sides of at least 1 each. With m 1200, height 2 and length
    // 6, L is 8 and the reference 6400, so an i_xx of 3200 gives 0.5. The smaller of the two
    // ratios wins, but not below 0.1.
    if (auto_pilot_gain == 1.0f) {
      const float m = root_point->mass;
      const float hl = std::fmax(1.0f, b.h()) + std::fmax(1.0f, b.l());
      const float wl = std::fmax(1.0f, b.w()) + std::fmax(1.0f, b.l());
      const float ratio =
          std::fmin(root_point->i_xx / (m * hl * hl / 12.0f), root_point->i_yy / (m * wl * wl / 12.0f));
      auto_pilot_gain = std::fmax(0.1f, ratio);
    }
    return;
  }
  make_root(*this);
  if (!root_point) return;
  compute_body_inertia();
  add(*this, nullptr, b.lo.x, 0.0f, 0.0f, element::point, "body_point");
  add(*this, nullptr, b.hi.x, 0.0f, 0.0f, element::point, "body_point");
  add(*this, nullptr, 0.0f, 0.0f, b.lo.z, element::point, "body_point");
  add(*this, nullptr, 0.0f, 0.0f, b.hi.z, element::point, "body_point");
  add(*this, nullptr, 0.0f, b.hi.y, b.lo.z, element::point, "body_point");
  add_gear(*this);
  if (has_floats != 0) {
    // A float plane: a side area under the floats and a water rudder steering like a nose wheel.
    body_point* side = add(*this, nullptr, 0.0f, main_gear_y, main_gear_z, element::wing, "vert_body");
    roll_by(side, right_angle);
    if (side) {
      side->wing_sur = 0.01f * wing_sur;
      side->wing_cd0 = 0.01f;
      side->is_hydro = 1;
    }
    body_drag_point = side;
    body_point* rudder = add(*this, nullptr, 0.0f, nose_gear_y, nose_gear_z, element::wing, "vert_stab");
    roll_by(rudder, right_angle);
    if (rudder) {
      rudder->wing_sur = 0.001f * wing_sur;
      rudder->wing_cd0 = 0.01f;
      rudder->is_hydro = 1;
    }
    // Takes the nose wheel's slot, which add_gear does not fill for a float plane. This has to
    // happen before gear_controls runs at the end, which gives the slot its steering control.
    wheel_points[2] = rudder;
  }
  add_bumpers(0.0f, 0.0f, 0.0f);
  body_point::set_contact_constants(root_point, mass, 0.1f, has_floats != 0);

  const float span = wing_span;
  left_wing_point = add(*this, nullptr, -0.25f * span, 0.0f, 0.0f, element::wing, "left_wing");
  roll_by(left_wing_point, -wing_dihedral);
  right_wing_point = add(*this, nullptr, 0.25f * span, 0.0f, 0.0f, element::wing, "right_wing");
  roll_by(right_wing_point, wing_dihedral);
  // Each wing carries half the area at the middle of its half: a span of 10 puts them at x -2.5
  // and 2.5. The area is set after wing_values so that this share has the last word.
  for (body_point* w : {left_wing_point, right_wing_point}) {
    wing_values(*this, w);
    if (w) w->wing_sur = 0.5f * wing_sur;
  }
  // The tail stands at the back of the box, but at least half a span behind the origin: with a
  // span of 10, lo.z -3 gives -5 and lo.z -6 stays -6.
  const float tail_z = std::fmin(b.lo.z, -0.5f * span);
  horiz_stab_point = add(*this, nullptr, 0.0f, 0.0f, tail_z, element::wing, "horiz_stab");
  vert_stab_point = add(*this, nullptr, 0.0f, 0.0f, tail_z, element::wing, "vert_stab");
  roll_by(vert_stab_point, right_angle);
  for (body_point* s : {horiz_stab_point, vert_stab_point}) {
    wing_values(*this, s);
    if (!s) continue;
    s->wing_al0 = 0.0f;
    s->wing_sur = 0.2f * wing_sur;
    s->prop_wash = 0.5f;
  }
  body_point* area = add(*this, nullptr, 0.0f, 0.0f, 0.0f, element::wing, "vert_area");
  roll_by(area, right_angle);
  if (area) {
    area->wing_al0 = 0.0f;
    area->wing_alm = 1.0f;
    area->wing_cd0 = 0.0f;
    area->wing_cdi = 1.0f;
    area->wing_cla = 2.5f;
    area->wing_sur = 0.5f * wing_sur;
  }
  body_drag_point = area;

  if (has_engine != 0) {
    if (twin_engines) {
      motor_points[1] = add(*this, nullptr, 0.25f * b.w(), 0.0f, 0.0f, element::motor, "prop_motor");
      motor_points[2] = add(*this, nullptr, -0.25f * b.w(), 0.0f, 0.0f, element::motor, "prop_motor");
      for (body_point* m : {motor_points[1], motor_points[2]}) {
        if (!m) continue;
        // The point's own propeller count is put back after motor_values. Each motor then gets
        // half of the vehicle's figure times its propeller count: motor_hp 100 with num_props 2
        // gives 100 to each.
        const std::int32_t props = m->num_props;
        motor_values(*this, m);
        m->num_props = props;
        m->motor_hp = 0.5f * motor_hp * static_cast<float>(num_props);
        m->max_thrust = 0.5f * max_thrust * static_cast<float>(num_props);
      }
    } else {
      motor_points[0] = add(*this, nullptr, 0.0f, 0.0f, 0.0f, element::motor, "prop_motor");
      motor_values(*this, motor_points[0]);
      if (motor_points[0]) motor_points[0]->prop_wash = 1.0f;
      set_control(motor_points[0], has_vector != 0 ? control::vector : control::engine);
    }
  }
  // Three zeros count as not set, and the cable then goes three quarters of the way to the front
  // of the box at half the gear height: hi.z 4 and main_gear_y -1.2 give (0, -0.6, 3). One
  // non-zero coordinate is enough to use the configured place. The hook does the same toward the
  // rear.
  const bool cable_unset = cable_x == 0.0f && cable_y == 0.0f && cable_z == 0.0f;
  tow_cable_point = cable_unset
      ? add(*this, nullptr, 0.0f, 0.5f * main_gear_y, 0.75f * b.hi.z, element::cable, "tow_cable")
      : add(*this, nullptr, cable_x, cable_y, cable_z, element::cable, "tow_cable");
  const bool hook_unset = hook_x == 0.0f && hook_y == 0.0f && hook_z == 0.0f;
  hook_cable_point = hook_unset
      ? add(*this, nullptr, 0.0f, 0.5f * main_gear_y, 0.75f * b.lo.z, element::hook, "hook_cable")
      : add(*this, nullptr, hook_x, hook_y, hook_z, element::hook, "hook_cable");

  gear_controls(*this);
  set_control(left_wing_point, control::wingl);
  set_control(right_wing_point, control::wingr);
  set_control(horiz_stab_point, control::elevator);
  set_control(vert_stab_point, control::rudder);
}

namespace {

// A wing or stabiliser of a light wing: its reference, whether it hangs under the wing's frame
// point (else the root), its place and turn, its share of [wing_sur]. A lifting surface takes
// positive lift only; a stabiliser has no zero-lift angle.
struct surface {
  body_point* vehicle::*slot;  // null: a surface no reference keeps
  bool under_wing;
  float x, z;  // in spans
  float yaw, roll;
  const char* name;
  float share;
  bool lifting;
};

constexpr surface weight_shift_surfaces[] = {
    {&vehicle::left_wing_point, true, -0.25f, 0.0f, -0.25f, 0.0f, "left_wing", 0.5f, true},
    {&vehicle::right_wing_point, true, 0.25f, 0.0f, 0.25f, 0.0f, "right_wing", 0.5f, true},
    {&vehicle::horiz_stab_point, true, 0.0f, -1.0f, 0.0f, 0.0f, "horiz_stab", 0.1f, false},
    {&vehicle::vert_stab_point, true, 0.0f, -0.5f, 0.0f, right_angle, "vert_stab", 0.1f, false},
};

// The stabilisers hang under the root here, so their places count from it and not from the canopy.
// The three lifting surfaces take half of the wing area each, 1.5 times [wing_sur] together.
constexpr surface canopy_surfaces[] = {
    {&vehicle::left_wing_point, true, -0.25f, 0.0f, 0.0f, 0.5f, "left_wing", 0.5f, true},
    {&vehicle::right_wing_point, true, 0.25f, 0.0f, 0.0f, -0.5f, "right_wing", 0.5f, true},
    {nullptr, true, 0.0f, 0.0f, 0.0f, 0.0f, "middle_wing", 0.5f, true},
    {&vehicle::vert_stab_point, false, 0.0f, -0.25f, 0.0f, right_angle, "vert_stab", 0.1f, false},
    {&vehicle::horiz_stab_point, false, 0.0f, -0.25f, 0.0f, 0.0f, "horiz_stab", 0.1f, false},
};

// The opening both light wings share: root with its inertia and the gear (and, for the canopy
// wing, the pilot's harness), bumpers and contact constants. False when the builder stops (an
// element file made the tree, or no root).
bool start_light_wing(vehicle& v, frame_layout layout, bool harness) {
  begin(v, wing_speed(v), layout);
  if (v.root_point) return false;
  make_root(v);
  if (!v.root_point) return false;
  const float span = v.wing_span;
  // The inertia is that of the mass at a quarter of the span, as 0.0625 is 0.25 squared: a mass of
  // 100 and a span of 10 give 100 * 2.5 * 2.5 = 625 about each axis.
  v.root_point->mass = v.mass;
  v.root_point->i_xx = v.root_point->i_yy = v.root_point->i_zz = 0.0625f * v.mass * span * span;
  add_gear(v);
  // The nose gear height with its sign turned: gear at -1 puts the harness 1 above the origin.
  if (harness) add(v, nullptr, 0.0f, -v.nose_gear_y, 0.0f, element::point, "harness");
  v.add_bumpers(0.0f, 0.0f, 0.0f);
  body_point::set_contact_constants(v.root_point, v.mass, 0.1f, v.has_floats != 0);
  return true;
}

// The wing's surfaces in the table's order, then the motor, the cables and the gear controls.
template <std::size_t n>
void finish_light_wing(vehicle& v, body_point* wing, const surface (&surfaces)[n]) {
  const float span = v.wing_span;
  for (const surface& s : surfaces) {
    body_point* p = add(v, s.under_wing ? wing : nullptr, s.x * span, 0.0f, s.z * span,
                        element::wing, s.name);
    // Stored before the null test, so a failed add leaves null in the field and not an older
    // point.
    if (s.slot) v.*s.slot = p;
    if (!p) continue;
    if (s.yaw != 0.0f || s.roll != 0.0f) body_point::set_rotation(p, s.yaw, 0.0f, s.roll);
    wing_values(v, p);
    p->wing_sur = s.share * v.wing_sur;
    if (s.lifting) {
      p->positive_cl = 1;
    } else {
      p->wing_al0 = 0.0f;
    }
  }
  if (v.has_engine != 0) {
    v.motor_points[0] = add(v, nullptr, 0.0f, 0.0f, 0.0f, element::motor, "prop_motor");
    motor_values(v, v.motor_points[0]);
    set_control(v.motor_points[0], control::engine);
  }
  add_cables(v);
  gear_controls(v);
}

// The hang glider's and the trike's shared part: the control bar and its wing.
void build_weight_shift(vehicle& v, frame_layout layout) {
  // Set before the early return, so that it also holds when an element file made the tree.
  v.weight_shift = 1;
  if (!start_light_wing(v, layout, false)) return;
  const float span = v.wing_span;
  body_point* bar = add(v, nullptr, 0.0f, v.wing_height, 0.25f * v.wing_height, element::frame,
                        "control_bar");
  v.element_frame = bar;
  if (!bar) return;
  // These offsets count from the bar, not the root. With a span of 10 the side points are at x -5
  // and 5 and z -1, the rear one at z -2 and the front one at z 1.5. The last point lies one wing
  // height above the bar, so two above the root.
  add(v, bar, -0.5f * span, 0.0f, -0.1f * span, element::point, "body_point");
  add(v, bar, 0.5f * span, 0.0f, -0.1f * span, element::point, "body_point");
  add(v, bar, 0.0f, 0.0f, -0.2f * span, element::point, "body_point");
  add(v, bar, 0.0f, 0.0f, 0.15f * span, element::point, "body_point");
  add(v, bar, 0.0f, v.wing_height, 0.0f, element::point, "body_point");
  finish_light_wing(v, bar, weight_shift_surfaces);
  set_control(bar, control::weight);
  // The wings take crossed controls, the reverse of build_aircraft. These calls follow
  // finish_light_wing because the wing points are made there.
  set_control(v.left_wing_point, control::wingr);
  set_control(v.right_wing_point, control::wingl);
  set_control(v.horiz_stab_point, control::canard);
}

// The para glider's and the paraplane's shared part: the harness and the canopy.
void build_canopy_wing(vehicle& v, frame_layout layout) {
  if (!start_light_wing(v, layout, true)) return;
  // A span of 10 places the canopy 10 above the root and 1 behind it.
  body_point* canopy = add(v, nullptr, 0.0f, v.wing_span, -0.1f * v.wing_span, element::frame,
                           "canopy");
  v.element_frame = canopy;
  if (!canopy) return;
  finish_light_wing(v, canopy, canopy_surfaces);
  set_control(canopy, control::parawing);
  set_control(v.left_wing_point, control::wingr);
  set_control(v.right_wing_point, control::wingl);
}

}  // namespace

// Within each pair only the frame layout differs: the trike and the paraplane use the common one,
// where the pilot hangs under the body.
void vehicle::build_hang_glider() { build_weight_shift(*this, frame_layout::hang_glider); }
void vehicle::build_trike() { build_weight_shift(*this, frame_layout::common); }
void vehicle::build_para_glider() { build_canopy_wing(*this, frame_layout::para_glider); }
void vehicle::build_paraplane() { build_canopy_wing(*this, frame_layout::common); }
