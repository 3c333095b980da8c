// The built-in structures of the surface types: the car (its body centred on the mesh and its
// wheel parts tied to the wheel points), the boat (single hull or catamaran, keels, sails,
// hydrofoils, crew mass) and the submarine (a ballast-driven hull).
#include <cmath>

#include "scene_graph/hierarchy.h"
#include "vehicles/structure_local.h"

using namespace structure;

namespace {

// A surface motor: the motor values with the thrust limit of the weight.
void surface_motor_values(const vehicle& v, body_point* m, float hp) {
  // The power is a parameter and not read from the vehicle, so that a twin-engined boat can give
  // each motor its own share. The altitude limit and propeller count are not copied.
  if (!m) return;
  m->fuel = v.fuel;
  m->fuel_time = v.fuel_time;
  m->rpm_max = v.rpm_max;
  m->rpm_min = v.rpm_min;
  m->prop_diam = v.prop_diam;
  m->motor_type = v.engine_type;
  m->max_thrust = v.weight;
  m->motor_hp = hp;
}

// A wing in the water; a negative stall angle or drag keeps the point's default.
constexpr float keep = -1.0f;
body_point* hydro_wing(vehicle& v, float x, float y, float z, const char* name, float rotation,
                       float sur, float alm, float cd0) {
  body_point* p = add(v, nullptr, x, y, z, element::wing, name);
  roll_by(p, rotation);
  if (p) {
    p->wing_sur = sur;
    // Zero counts as a real value here; only a negative one such as `keep` leaves the default.
    if (alm >= 0.0f) p->wing_alm = alm;
    if (cd0 >= 0.0f) p->wing_cd0 = cd0;
    p->is_hydro = 1;
  }
  return p;
}

// The centre and ends of the main mesh's box that boats and submarines lay their points on.
struct hull_box : box {
  // Adds offsets from the hull centre to the raw box: x from -1 to 3 gives cx = 1, xl = -1.5 and
  // xr = 1.5, three quarters of the half width. lo and hi stay uncentred, so users must subtract
  // cx and cz themselves.
  explicit hull_box(const vehicle& v)
      : box(v),
        cx((lo.x + hi.x) * 0.5f),
        cz((lo.z + hi.z) * 0.5f),
        zb(lo.z - cz),
        zf(hi.z - cz),
        xl(0.75f * (lo.x - cx)),
        xr(0.75f * (hi.x - cx)) {}
  // Members are initialised in this order, so cx and cz must stay ahead of the four that are
  // computed from them.
  float cx, cz, zb, zf, xl, xr;
};

// The tow and hook points of boats and submarines, around the hull centre.
void hull_cables(vehicle& v, const hull_box& b) {
  // Needs main_gear_y as the builder has just set it: width 4, boat_alt 0.5 and boat_cgy 0.2 give
  // 1 + 0.3 = 1.3.
  const float y = 0.25f * b.w() + v.main_gear_y;
  // All three coordinates at zero mean that no position was given, so the exact origin cannot be
  // chosen. The default lies towards the bow; a given position is moved into the hull's axes by
  // taking off boat_cgy and cz.
  if (v.cable_x == 0.0f && v.cable_y == 0.0f && v.cable_z == 0.0f) {
    v.tow_cable_point = add(v, nullptr, 0.0f, y, 0.75f * b.hi.z - b.cz, element::cable, "tow_cable");
  } else {
    v.tow_cable_point = add(v, nullptr, v.cable_x, v.cable_y - v.boat_cgy, v.cable_z - b.cz,
                            element::cable, "tow_cable");
  }
  if (v.hook_x == 0.0f && v.hook_y == 0.0f && v.hook_z == 0.0f) {
    v.hook_cable_point = add(v, nullptr, 0.0f, y, 0.75f * b.lo.z - b.cz, element::hook, "hook_cable");
  } else {
    v.hook_cable_point = add(v, nullptr, v.hook_x, v.hook_y - v.boat_cgy, v.hook_z - b.cz,
                             element::hook, "hook_cable");
  }
}

// The hull height of a boat or submarine: the larger of [boat_alt] and k w.
float hull_height(const vehicle& v, float k, float w) {
  // For k = 0.25 and boat_alt 0.5, a width of 4 gives 1.0, while a width of 1 stays at 0.5.
  return v.boat_alt + std::fmax(0.0f, k * w - v.boat_alt);
}

}  // namespace

// Centres the mesh first, then either binds the wheel parts to the points already there or builds
// the whole car and binds them last. The gear values are shifted before any wheel point reads
// them.
void vehicle::build_auto() {
  begin(*this, -1.0f, frame_layout::common);
  if (!body_frame) return;
  // The body frame centres the mesh on the origin at the height of the centre of gravity; the
  // gear values follow its move, so a second call moves nothing.
  if (const mesh* m = component_count > 0 ? static_cast<mesh*>(components[0]) : body_mesh) {
    // The first component's mesh is preferred to the main mesh. A box from -0.5 to 1.0 with
    // boat_cgy 0.1 gives cy = 0.35, so the body goes to y = -0.35.
    const float cy = (m->box_min.y + m->box_max.y) * 0.5f + boat_cgy;
    const float cz = (m->box_min.z + m->box_max.z) * 0.5f;
    // The old position has to be taken before the move, as the gear shifts by the difference: from
    // 0 to -0.35 lowers it by 0.35, and on the next call the difference is 0.
    const vector3 was = body_frame->local_position();
    body_frame->set_position(0.0f, -cy, -cz);
    nose_gear_y += -cy - was.y;
    main_gear_y += -cy - was.y;
    nose_gear_z += -cz - was.z;
    main_gear_z += -cz - was.z;
  }
  // An existing structure keeps its points; only the wheel parts are bound again, from the element
  // list.
  if (root_point) {
    bind_wheel_parts(elements, element_count);
    return;
  }
  make_root(*this);
  if (!root_point) return;
  compute_body_inertia();
  const box b(*this);
  // With the mesh centred on the origin, this is the height of the roof when boat_cgy is zero.
  const float hb = 0.5f * b.h();
  // Slots 0 and 1 are the main axle, 2 and 3 the nose axle, negative x first. The control codes
  // and the binding order below depend on this. Both axles use main_gear_x as their half track.
  wheel_points[0] =
      add(*this, nullptr, -main_gear_x, main_gear_y, main_gear_z, element::wheel, "main_gear");
  wheel_points[1] =
      add(*this, nullptr, main_gear_x, main_gear_y, main_gear_z, element::wheel, "main_gear");
  wheel_points[2] =
      add(*this, nullptr, -main_gear_x, nose_gear_y, nose_gear_z, element::wheel, "nose_gear");
  wheel_points[3] =
      add(*this, nullptr, main_gear_x, nose_gear_y, nose_gear_z, element::wheel, "nose_gear");
  // Four upper points over the axles, drawn in to three quarters of the half track.
  add(*this, nullptr, -0.75f * main_gear_x, hb, main_gear_z, element::point, "body_point");
  add(*this, nullptr, 0.75f * main_gear_x, hb, main_gear_z, element::point, "body_point");
  add(*this, nullptr, -0.75f * main_gear_x, hb, nose_gear_z, element::point, "body_point");
  add(*this, nullptr, 0.75f * main_gear_x, hb, nose_gear_z, element::point, "body_point");
  add_bumpers(0.0f, hb, 0.0f);
  body_point::set_contact_constants(root_point, mass, 0.2f * boat_alt, has_floats != 0);
  // An amphibious car replaces the contact constants just set with the scaled ones, and gets water
  // wings instead of the air drag point.
  if (engine_type == engine_amphib) {
    body_point::set_contact_constants_scaled(root_point, mass, 0.2f * boat_alt, boat_alt, 4.0f);
    body_drag_point = hydro_wing(*this, 0.0f, 0.0f, 0.0f, "vert_body", right_angle, body_area,
                                 keep, body_cd);
    body_drag_point = hydro_wing(*this, 0.0f, 0.0f, b.lo.z, "vert_stab", right_angle,
                                 0.1f * body_area, keep, keep);
  } else {
    body_drag_point = add(*this, nullptr, 0.0f, 0.0f, b.lo.z, element::drag, "body_drag");
    if (body_drag_point) {
      body_drag_point->wing_sur = body_area;
      body_drag_point->wing_cd0 = body_cd;
    }
  }
  // The code goes to the point body_drag_point was last set to: the small wing at the rear of an
  // amphibious car, the drag point of any other.
  set_control(body_drag_point, control::rudder);
  if (has_engine != 0) {
    motor_points[0] =
        add(*this, nullptr, 0.0f, main_gear_y, main_gear_z, element::motor, "prop_motor");
    surface_motor_values(*this, motor_points[0], motor_hp);
    set_control(motor_points[0], control::engine);
  }
  // As with boats, three zeros select the default place, but a given position is used without any
  // shift.
  if (cable_x == 0.0f && cable_y == 0.0f && cable_z == 0.0f) {
    tow_cable_point = add(*this, nullptr, 0.0f, 0.0f, 0.75f * b.hi.z, element::cable, "tow_cable");
  } else {
    tow_cable_point = add(*this, nullptr, cable_x, cable_y, cable_z, element::cable, "tow_cable");
  }
  if (hook_x == 0.0f && hook_y == 0.0f && hook_z == 0.0f) {
    hook_cable_point = add(*this, nullptr, 0.0f, 0.0f, 0.75f * b.lo.z, element::hook, "hook_cable");
  } else {
    hook_cable_point = add(*this, nullptr, hook_x, hook_y, hook_z, element::hook, "hook_cable");
  }
  set_control(wheel_points[0], control::brake);
  set_control(wheel_points[1], control::brake);
  set_control(wheel_points[2], control::steer);
  set_control(wheel_points[3], control::steer);

  // The new points and the moved body frame get their transforms before the wheel parts are tied
  // to the points.
  body_point::update_transforms(root_point);
  if (mass_frame) mass_frame->update_world();
  // Binding takes the nose wheels first, so this is not the order of the slots.
  body_point* const order[4] = {wheel_points[2], wheel_points[3], wheel_points[0], wheel_points[1]};
  bind_wheel_parts(order, 4);
}

void vehicle::build_boat() {
  // Must be read before begin(), which creates the frames. The wake and spray offsets are
  // therefore set only on a call that finds the frames already there.
  const bool had_frames = mass_frame != nullptr;
  weight = mass * gravity;
  // The speed of a deep-water wave as long as the boat: a length of 10 gives sqrt(98.1 / 6.283),
  // about 3.95 m/s.
  begin(*this, std::sqrt(gravity * boat_length / 6.2831855f), frame_layout::common);
  const hull_box b(*this);
  if (had_frames) {
    // A catamaran 6 wide gets offsets of 2.1 for the wake and 5.1 for the spray; a single hull
    // keeps both on the centre line.
    wake_setups[0].side_offset = has_catamaran ? 0.35f * b.w() : 0.0f;
    spray_setup.side_offset = has_catamaran ? 0.85f * b.w() : 0.0f;
  }
  // A catamaran's hulls count as shallower for the same width: width 4 and boat_alt 0.5 give 0.5,
  // a single hull 1.0.
  const float H = hull_height(*this, has_catamaran ? 0.1f : 0.25f, b.w());
  boat_offset = H;
  if (component_count > 0 || !body_frame) return;
  // With H = 1.0, boat_alt 0.5 and boat_cgy 0.2 the body goes to y = 0.3. Both this and the gear
  // height are assigned and not added to, so repeated calls end at the same place.
  body_frame->set_position(0.0f, (H - boat_alt) - boat_cgy, -b.cz);
  main_gear_y = boat_alt - boat_cgy;
  if (root_point) return;
  make_root(*this);
  if (!root_point) return;
  compute_body_inertia();

  const float yb = 0.5f * H - boat_cgy;
  // The extra depth of the foils, 0 without a cruise speed. hydro_alt 1.5, boat_alt 0.5 and
  // boat_cgy 0.2 give dh = 1.0 and yk = -1.2, which lowers the keels, rudders and motors together.
  const float dh = hydro_cruise != 0.0f ? hydro_alt - boat_alt : 0.0f;
  const float yk = -boat_cgy - dh;
  const auto hull = [this](float x, float y, float z) {
    add(*this, nullptr, x, y, z, element::point, "body_point");
  };
  if (has_catamaran) {
    // Two straight rows, one for each hull, with points amidships, at the ends and halfway to
    // them.
    for (float x : {b.xl, b.xr}) hull(x, yb, 0.0f);
    hull(b.xl, yb, b.zb);
    hull(b.xl, yb, b.zf);
    hull(b.xr, yb, b.zb);
    hull(b.xr, yb, b.zf);
    hull(b.xl, yb, 0.5f * b.zb);
    hull(b.xr, yb, 0.5f * b.zb);
    hull(b.xl, yb, 0.5f * b.zf);
    hull(b.xr, yb, 0.5f * b.zf);
  } else {
    // A pointed outline: full width amidships, three quarters of it halfway to the ends, and a
    // single point at bow and stern.
    hull(b.lo.x - b.cx, yb, 0.0f);
    hull(b.hi.x - b.cx, yb, 0.0f);
    hull(0.0f, yb, b.zb);
    hull(0.0f, yb, b.zf);
    hull(b.xl, yb, 0.5f * b.zb);
    hull(b.xr, yb, 0.5f * b.zb);
    hull(b.xl, yb, 0.5f * b.zf);
    hull(b.xr, yb, 0.5f * b.zf);
    // A lower row on the centre line, half of H below the outline.
    hull(0.0f, -boat_cgy, 0.0f);
    hull(0.0f, -boat_cgy, 0.5f * b.zb);
    hull(0.0f, -boat_cgy, 0.5f * b.zf);
  }
  const float deck = b.hi.y - boat_cgy;
  hull(b.lo.x - b.cx, deck, b.zb);
  hull(b.hi.x - b.cx, deck, b.zb);
  hull(b.lo.x - b.cx, deck, b.zf);
  hull(b.hi.x - b.cx, deck, b.zf);
  add_bumpers(-b.cx, H - boat_cgy, -b.cz);
  body_point::set_contact_constants_scaled(root_point, mass, 0.2f * H, H, 7.0f);

  // Keel, rudder and air drag of each hull.
  const auto keels = [&](float x, float share, body_point*& rudder, body_point*& keel,
                         body_point*& drag) {
    // Only the keel and the drag are divided by `share`: for a body area of 8, each hull of a
    // catamaran gets a rudder of 0.8, a keel of 4 and a drag area of 4.
    rudder = hydro_wing(*this, x, yk, b.zb, "vert_stab", right_angle, 0.1f * body_area, 0.5f,
                        body_cd);
    keel = hydro_wing(*this, x, yk, 0.0f, "vert_body", right_angle, share * body_area, 0.5f,
                      body_cd);
    // Well above the hull: H = 1.0 and boat_cgy 0.2 give 2.3.
    drag = add(*this, nullptr, x, 2.0f * H + yb, 0.0f, element::drag, "body_drag");
    if (drag) {
      drag->wing_sur = share * body_area;
      drag->wing_cd0 = 1.0f;
    }
    set_control(rudder, control::rudder);
    set_control(keel, control::hull);
  };
  if (has_catamaran) {
    keels(b.xl, 0.5f, vert_stab_point, body_drag_point, upper_drag_point);
    keels(b.xr, 0.5f, vert_stab2_point, vert_body2_point, upper_drag2_point);
  } else {
    keels(0.0f, 1.0f, vert_stab_point, body_drag_point, upper_drag_point);
  }

  if (has_engine != 0) {
    const std::int32_t code = attach_props ? control::vector : control::engine;
    if (twin_engines) {
      motor_points[1] = add(*this, nullptr, 0.25f * b.w(), yk, b.zb, element::motor, "prop_motor");
      motor_points[2] = add(*this, nullptr, -0.25f * b.w(), yk, b.zb, element::motor, "prop_motor");
      for (body_point* m : {motor_points[1], motor_points[2]}) {
        // Here motor_hp counts per propeller: 100 hp with two propellers gives each motor 100. The
        // single motor below takes motor_hp as it is, whatever the count.
        surface_motor_values(*this, m, 0.5f * motor_hp * static_cast<float>(num_props));
        set_control(m, code);
      }
    } else {
      motor_points[0] = add(*this, nullptr, 0.0f, yk, b.zb, element::motor, "prop_motor");
      surface_motor_values(*this, motor_points[0], motor_hp);
      set_control(motor_points[0], code);
    }
  }

  if (has_sails != 0) {
    const float mast = 0.5f * b.hi.y;
    const auto sail = [&](float z, const char* name, float sur, float clmax) {
      body_point* s = add(*this, nullptr, 0.0f, mast, z, element::wing, name);
      roll_by(s, right_angle);
      if (s) {
        s->wing_al0 = wing_al0;
        s->wing_alm = wing_alm;
        s->wing_cd0 = wing_cd0;
        s->wing_cdi = wing_cdi;
        s->wing_sur = sur;
        // The lift slope that reaches the sail's own maximum lift at the stall angle: 1.5 at 0.3
        // rad gives 5. It requires a nonzero wing_alm.
        s->wing_cla = clmax / wing_alm;
      }
      return s;
    };
    main_sail_point = sail(0.25f * b.zb, "main_sail", sur_sailb, clmax_sailb);
    set_control(main_sail_point, control::main);
    jib_point = sail(0.5f * b.zf, "jib_sail", sur_sails, clmax_sails);
    set_control(jib_point, control::jib);
    // The spinnaker pulls as a drag body, not as a wing. Its point is made even while the sail is
    // down; `enabled` carries that state.
    spinnaker_point = add(*this, nullptr, 0.0f, mast, 0.25f * b.zf, element::drag, "spin_sail");
    if (spinnaker_point) {
      spinnaker_point->wing_cd0 = 1.0f;
      spinnaker_point->wing_sur = sur_spin;
      spinnaker_point->enabled = spinnaker_up;
    }
    set_control(spinnaker_point, control::spin);
  } else {
    // A boat without sails uses this field for a plain drag point at the origin, not for a
    // stabiliser.
    horiz_stab_point = add(*this, nullptr, 0.0f, 0.0f, 0.0f, element::drag, "body_drag");
    if (horiz_stab_point) {
      horiz_stab_point->wing_sur = body_area;
      horiz_stab_point->wing_cd0 = 1.0f;
    }
  }

  if (hydro_cruise != 0.0f) {
    // The floor of 5 knots also bounds the foil area, which grows with the inverse square of the
    // speed. At 19.45 knots v is 10, and a weight of 20000 gives each foil 0.2.
    const float v = std::fmax(5.0f, hydro_cruise) / 1.945f;  // knots to m/s
    const float sur = weight / (1000.0f * v * v);
    // Half the height difference between the rear and front foils: hydro_angle 0.05 and size 10
    // give 0.25, so the rear pair stands 0.25 above yf and the front pair 0.25 below.
    const float a = 0.5f * hydro_angle * size;
    const float yf = yb - dh;
    // The foils stand at the raw box sides, not around the hull centre.
    const struct {
      float x, y, z, rotation, al0;
    } foils[4] = {{b.lo.x, yf + a, b.zb, -0.2f, 0.05f},
                  {b.hi.x, yf + a, b.zb, 0.2f, 0.05f},
                  {b.lo.x, yf - a, b.zf, -0.2f, 0.1f},
                  {b.hi.x, yf - a, b.zf, 0.2f, 0.1f}};
    for (const auto& f : foils) {
      body_point* p = hydro_wing(*this, f.x, f.y, f.z, "hydro_wing", f.rotation, sur, 0.5f, 0.01f);
      // Set after hydro_wing(), which has no parameter for it; the front pair gets twice the angle
      // of the rear pair.
      if (p) p->wing_al0 = f.al0;
    }
  }
  hull_cables(*this, b);
  crew_mass_point = add(*this, nullptr, 0.0f, 0.0f, 0.0f, element::mass, "crew_mass");
  // The crew is a mass of its own at the origin, marked transient, and not part of the root's mass
  // here.
  if (crew_mass_point) {
    crew_mass_point->mass = crew_mass;
    crew_mass_point->transient = 1;
  }
}

// Takes the boat's route up to the inertia: speed from the length, hull height, body position,
// then a stop if a root exists. The hull points that follow later serve as ballast.
void vehicle::build_submarine() {
  weight = mass * gravity;
  begin(*this, std::sqrt(gravity * boat_length / 6.2831855f), frame_layout::common);
  const hull_box b(*this);
  const float H = hull_height(*this, 0.25f, b.w());
  boat_offset = H;
  // Vehicles made of components, or without a body frame, get only the speed, weight and offset
  // refreshed.
  if (component_count > 0 || !body_frame) return;
  body_frame->set_position(0.0f, (H - boat_alt) - boat_cgy, -b.cz);
  main_gear_y = boat_alt - boat_cgy;
  if (root_point) return;
  make_root(*this);
  if (!root_point) return;
  compute_body_inertia();

  // The same height as main_gear_y. Unlike a boat's, the eight outline points do not depend on H.
  const float yk = boat_alt - boat_cgy;
  const float deck = b.hi.y - boat_cgy;
  const struct {
    float x, y, z;
  } hull[12] = {{b.lo.x - b.cx, yk, 0.0f}, {b.hi.x - b.cx, yk, 0.0f}, {0.0f, yk, b.zb},
                {0.0f, yk, b.zf},          {b.xl, yk, 0.5f * b.zb},   {b.xr, yk, 0.5f * b.zb},
                {b.xl, yk, 0.5f * b.zf},   {b.xr, yk, 0.5f * b.zf},   {b.lo.x - b.cx, deck, b.zb},
                {b.hi.x - b.cx, deck, b.zb}, {b.lo.x - b.cx, deck, b.zf},
                {b.hi.x - b.cx, deck, b.zf}};
  for (const auto& p : hull) add(*this, nullptr, p.x, p.y, p.z, element::point, "body_point");
  add_bumpers(-b.cx, main_gear_y, -b.cz);
  body_point::set_contact_constants_scaled(root_point, mass, 0.2f * H, H, 8.0f);

  // The middle of the box height: y from -1 to 3 with boat_cgy 0.2 gives 0.8. The flat surfaces
  // sit there, while the upright ones stay at y = 0.
  const float yc = 0.5f * (b.lo.y + b.hi.y) - boat_cgy;
  vert_stab_point = hydro_wing(*this, 0.0f, 0.0f, b.zb, "vert_stab", right_angle,
                               0.1f * body_area, 0.5f, body_cd);
  body_drag_point =
      hydro_wing(*this, 0.0f, 0.0f, 0.0f, "vert_body", right_angle, body_area, 0.5f, body_cd);
  // The flat surfaces keep the default stall angle and drag, unlike the upright pair.
  horiz_stab_point =
      hydro_wing(*this, 0.0f, yc, b.zb, "horiz_stab", 0.0f, 0.1f * body_area, keep, keep);
  upper_drag_point =
      hydro_wing(*this, 0.0f, yc, 0.0f, "horiz_body", 0.0f, body_area, keep, keep);
  set_control(vert_stab_point, control::rudder);
  set_control(horiz_stab_point, control::elevator);
  if (has_engine != 0) {
    motor_points[0] = add(*this, nullptr, 0.0f, -boat_cgy, b.zb, element::motor, "prop_motor");
    surface_motor_values(*this, motor_points[0], motor_hp);
    set_control(motor_points[0], attach_props ? control::vector : control::engine);
  }
  hull_cables(*this, b);
  int n = 0;
  // Goes through the root's child list and stops at twelve, the number of hull points. It
  // overwrites the radius and control code of whatever it meets, so the order in which children
  // are linked decides which points become ballast; keep that in mind when adding points.
  for (body_point* p = root_point->child; p && n < 12; p = p->next, ++n) {
    p->radius = boat_alt;
    p->control = control::ballast;
  }
}
