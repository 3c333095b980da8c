// The motor and rotor models: the nine engine models of a motor element (propellers, jets,
// rocket, wheel drive, water propellers and jets), the tail rotor, and the main rotor with its
// blade stations, inflow, drive and rotor dynamics.
#include <cmath>

#include "app/d3d_app.h"
#include "platform/math/math.h"
#include "scene/scene_proxie.h"
#include "vehicles/body_physics_local.h"
#include "vehicles/body_point.h"

namespace math = platform::math;
using namespace body_physics;

namespace {

constexpr float watts_per_hp = 745.7f;
constexpr float rad_per_s_per_rpm = 0.10471976f;
constexpr float water_density = 1000.0f;
// At 288 K this gives a = sqrt(401.87 x 288), about 340 m/s.
constexpr float jet_sound_speed_factor = 401.86996f;  // a² = factor x T
constexpr float afterburner_throttle = 0.85f;
constexpr float station_step = 0.5235988f;  // twelve stations around the disc
constexpr int station_count = 12;
constexpr float cone_angle = 0.1f;
constexpr float tip_speed = 200.0f;
constexpr float two_pi = 6.2831853f;

float power(const body_point* p) {
  return p->motor_hp * watts_per_hp;
}

float spool_rate(const body_point* p) {
  switch (p->motor_type) {
    case motor::jet:
    case motor::jetab:
    case motor::rocket:
      return 1.0f;
    default:
      return 3.0f;
  }
}

// The engine speed moves towards the throttle's share of its range (scaled by `share`).
void spool(body_point* p, float dt, float share = 1.0f) {
  // With rpm_min 500, rpm_max 6500 and half throttle the target is 3500 rpm; a share of 0.5 lowers
  // it to 2000. The step is explicit, so spool_rate x dt has to stay below 1 or rpm overshoots.
  const float target = std::fabs(p->throttle) * share * (p->rpm_max - p->rpm_min) + p->rpm_min;
  p->rpm += (target - p->rpm) * spool_rate(p) * dt;
}

// 3500 rpm in a range of 500 to 6500 gives 0.5, idle or less gives 0. Reading rpm makes power lag
// the throttle; rpm_max has to exceed rpm_min.
float power_share(const body_point* p) {
  return std::max(0.0f, p->rpm - p->rpm_min) / (p->rpm_max - p->rpm_min);
}

float thrust_sign(const body_point* p) {
  return p->throttle < 0.0f ? -1.0f : 1.0f;
}

// The propellers, jets and the main rotor stop above their ceiling and in water.
void altitude_and_water_stop(body_point* p) {
  // Only the flag drops here: propellers and jets still apply this step's thrust, and
  // engine_stopped cuts it on the next call.
  if (p->altitude > p->max_altitude || p->in_water) p->engine_on = 0;
}

bool is_propeller(const body_point* p) {
  return p->motor_type == motor::prop || p->motor_type == motor::propvp;
}

// Off, dry or broken: no thrust, the engine winds down.
bool engine_stopped(body_point* p, float dt) {
  if (p->engine_on && p->fuel > 0.0f && !p->broken) return false;
  p->thrust = 0.0f;
  p->engine_on = 0;
  p->rpm -= p->rpm * dt;
  p->afterburner = 0;
  // The wash speed is one value at the root for the whole body, so a propeller without prop_wash
  // leaves it alone.
  if (is_propeller(p) && p->prop_wash > 0.0f) body_point::root(p)->wash_speed = 0.0f;
  return true;
}

// Axial speeds at which the propeller reaches each efficiency 0.05 i, made once.
void build_tables(body_point* p) {
  // The results stand until tables_ready is cleared, so a later change of motor_hp, prop_diam or
  // motor_type does not reach them by itself.
  if (p->tables_ready) return;
  const bool water = p->motor_type == motor::boat || p->motor_type == motor::waterjet;
  const float rho = water ? water_density : standard_density;
  const float disc = p->prop_diam * p->prop_diam * pi * rho;
  const float pw = power(p);
  for (int i = 0; i < body_point::table_size; ++i) {
    const float eta = 0.05f * static_cast<float>(i);
    // Actuator-disc theory solved for speed. With 10 hp (7457 W), prop_diam 0.6 and eta 0.5 it
    // gives 0.5 x (14914 / (1.385 x 0.5))^(1/3), about 13.9 m/s. The last eta is 0.95, so 1 - eta
    // stays above zero.
    p->forward_table[i] = eta * std::pow(2.0f * pw / (disc * (1.0f - eta)), 0.33333f);
    if (!water) {
      p->reverse_table[i] = -eta * std::pow(2.0f * pw / (disc * (1.0f + eta)), 0.33333f);
    }
  }
  if (p->motor_type == motor::propvp) {
    // rpm_max cancels in propvp: at full rpm and pitch 1 the pitch speed is 2.5 times this cube
    // root, 46.9 m/s for 10 hp and prop_diam 0.6.
    p->pitch_factor =
        std::pow(pw / (p->prop_diam * p->prop_diam * pi), 0.33333f) * 150.0f / p->rpm_max;
  }
  p->tables_ready = 1;
}

// The efficiency at axial speed v, searched from index 2; v is brought to the table's first
// used entry.
float efficiency(const body_point* p, float& v) {
  constexpr int n = body_point::table_size;
  if (v >= 0.0f) {
    // Raising v to entry 2 keeps eta / v finite in prop at a standstill: with 10 hp and prop_diam
    // 0.6, v = 0 becomes 2.29 m/s at eta 0.1.
    v = std::max(v, p->forward_table[2]);
    for (int i = 2; i < n; ++i) {
      if (v <= p->forward_table[i]) return 0.05f * static_cast<float>(i);
    }
    return 1.0f;
  }
  v = std::min(v, p->reverse_table[2]);
  for (int i = 2; i < n; ++i) {
    // Table and result are both negative here, so eta and v share a sign and their quotient stays
    // positive in reversed flow.
    if (p->reverse_table[i] <= v) return -0.05f * static_cast<float>(i);
  }
  return -1.0f;
}

float water_efficiency(const body_point* p, float v) {
  for (int i = 2; i < body_point::table_size; ++i) {
    if (v <= p->forward_table[i]) return 0.05f * static_cast<float>(i);
  }
  return 1.0f;
}

// Full power at the reference density, none at half of it.
float density_factor(const body_point* p) {
  const float ratio =
      std::min(1.0f, p->air_density / std::max(0.01f, standard_density * p->density_reference));
  // A ratio of 1 gives cos(0) = 1, 0.75 gives 0.71 and 0.5 gives 0; below that the cosine is
  // negative and the factor is held at 0.
  return std::max(0.0f, std::cos(pi * (ratio - 1.0f)));
}

void add_along_z(body_point* p, float f) {
  p->force += axis(p, 2) * f;
}

void add_reaction(body_point* p, float load) {
  // Torque is power over angular speed: 7457 W at 6500 rpm gives about 11 N m. The floor of 50
  // rad/s, about 477 rpm, keeps a slow engine from producing a huge reaction.
  p->rotor_torque = load / std::max(50.0f, p->rpm * rad_per_s_per_rpm);
  p->torque += axis(p, 2) * p->rotor_torque;
}

void prop(body_point* p, float dt) {
  body_point::update_air_data(p);
  build_tables(p);
  float v = math::dot(p->flow, axis(p, 2));
  const float eta = efficiency(p, v);
  const float c = density_factor(p);
  // In air too thin for power the engine quits unless eta is above 0.5. Testing before
  // engine_stopped lets the same call cut the thrust.
  if (c <= 0.0f && eta <= 0.5f) p->engine_on = 0;
  if (engine_stopped(p, dt)) return;
  spool(p, dt, c);
  const float f = power_share(p);
  // An all-zero table (no power or no disc) leaves the clamped speed at 0: no thrust.
  p->thrust = v != 0.0f ? thrust_sign(p) * power(p) * f * eta / v : 0.0f;
  // Fuel counts seconds at full power: 3600 lasts an hour at f = 1 and two hours at f = 0.5.
  p->fuel -= f * dt;
  altitude_and_water_stop(p);
  add_along_z(p, static_cast<float>(p->num_props) * p->thrust);
  add_reaction(p, power(p) * f);
  if (p->prop_wash > 0.0f && p->throttle > 0.0f) {
    const float disc = p->prop_diam * p->prop_diam * 0.7853982f * p->air_density;
    // The slipstream's gain over v follows from the thrust per disc area. It is assigned, not
    // summed, so among several propellers on one body the last one stepped sets it.
    body_point::root(p)->wash_speed =
        (std::sqrt(2.0f * p->thrust / disc + v * v) - v) * p->prop_wash;
  }
}

void propvp(body_point* p, float dt) {
  body_point::update_air_data(p);
  build_tables(p);
  if (engine_stopped(p, dt)) return;
  float v = math::dot(p->flow, axis(p, 2));
  const float pitch_speed = (1.65f - 0.65f * p->pitch) * p->rpm * p->pitch_factor / 60.0f;
  // The slipstream gains twice the excess of pitch speed over flight speed. Thrust is the mass
  // flow through the disc times this gain, so it turns negative once v exceeds pitch_speed.
  const float delta = 2.0f * (pitch_speed - v);
  const float t = p->prop_diam * p->prop_diam * pi * 0.25f * p->air_density * pitch_speed * delta;
  const float c = density_factor(p);
  // Called after delta is taken, because it clamps v and the thrust needs the true axial speed.
  const float eta = efficiency(p, v);
  float load = t * v / eta;
  // A negative load means the air is driving the propeller; this engine drag, growing with rpm
  // above idle, works against it.
  if (load < 0.0f) load += (p->rpm - p->rpm_min) * 0.1f * p->motor_hp;
  if (c <= 0.0f) {
    load += (p->rpm - p->rpm_min) * 0.25f * p->motor_hp;
    if (p->rpm <= p->rpm_min) p->engine_on = 0;
  }
  const float pw = power(p);
  // The surplus power speeds the engine up; a decelerating engine gives fuel back.
  const float surplus = (std::fabs(p->throttle) * pw * c - load) / std::max(1.0f, pw);
  // Surplus is a share of full power, so an unloaded engine at full throttle in dense air gains
  // rpm_max in one second. This balance takes the place of spool.
  p->rpm = clamp(p->rpm + p->rpm_max * surplus * dt, p->rpm_min, p->rpm_max);
  p->fuel -= surplus * dt;
  altitude_and_water_stop(p);
  p->thrust = thrust_sign(p) * t;
  add_along_z(p, static_cast<float>(p->num_props) * p->thrust);
  add_reaction(p, load);
  if (p->prop_wash > 0.0f && p->throttle > 0.0f) {
    body_point::root(p)->wash_speed = p->prop_wash * delta;
  }
}

void jet(body_point* p, float dt) {
  body_point::update_air_data(p);
  if (engine_stopped(p, dt)) return;
  spool(p, dt);
  const float f = power_share(p);
  const float v = math::length(p->velocity);
  const float a = std::sqrt(jet_sound_speed_factor * p->air_temperature);
  const float mach = v / a;
  // Thrust falls with speed: at Mach 1 the divisor is 1.2. Mach comes from the velocity, not the
  // flow, so wind plays no part in it.
  float thrust = thrust_sign(p) * f * p->max_thrust * std::sqrt(p->air_temperature / 288.0f) *
                 (p->air_density / standard_density) / (1.0f + 0.2f * mach * mach);
  float burn = f;
  if (p->motor_type == motor::jetab) {
    const bool burning = p->throttle > afterburner_throttle;
    if (burning) {
      thrust *= 1.65f;
      // With the afterburner lit at full rpm, 3600 units of fuel last about 1029 s.
      burn *= 3.5f;
      // Raised only on the step that lights the afterburner, so p->afterburner has to be updated
      // after this test.
      if (!p->afterburner) body_point::root(p)->afterburner_lit = 1;
    }
    p->afterburner = burning;
  }
  p->thrust = thrust;
  p->fuel -= burn * dt;
  altitude_and_water_stop(p);
  add_along_z(p, static_cast<float>(p->num_props) * p->thrust);
}

void rocket(body_point* p, float dt) {
  if (engine_stopped(p, dt)) return;
  spool(p, dt);
  // Thrust follows the throttle at once, whatever the rpm, and uses no air data, so neither
  // altitude nor water changes it.
  p->thrust = std::fabs(p->throttle) * p->max_thrust;
  p->fuel -= p->throttle * dt;
  add_along_z(p, static_cast<float>(p->num_props) * p->thrust);
}

// Altitude and water contact from the sea level alone, for the surface drives.
void surface_air_data(body_point* p) {
  p->altitude = proxie.origin_offset[1] + p->position.y;
  p->in_water = p->altitude < proxie.tide_alt;
}

void wheel_drive(body_point* p, float dt) {
  if (engine_stopped(p, dt)) return;
  spool(p, dt);
  const float f = power_share(p);
  // The floor of 1 m/s keeps power / speed finite at a standstill. With 10 hp and a max_thrust of
  // 5000, the cap rules below about 1.5 m/s.
  const float v = std::max(1.0f, std::fabs(math::dot(p->velocity, axis(p, 2))));
  p->thrust = thrust_sign(p) * std::min(power(p) * f / v, p->max_thrust);
  p->fuel -= f * dt;
  surface_air_data(p);
  const bool upright = axis(p, 1).y > 0.5f;
  const bool driving = body_point::root(p)->wheel_was_on_ground && upright;
  // Wheels push only with ground contact and a tilt under 60 degrees; an amphibian in water needs
  // neither, which is why surface_air_data runs first.
  if (driving || (p->motor_type == motor::amphib && p->in_water)) add_along_z(p, p->thrust);
}

void water_drive(body_point* p, float dt) {
  build_tables(p);
  if (engine_stopped(p, dt)) return;
  spool(p, dt);
  const float f = power_share(p);
  const float v = std::max(1.0f, std::fabs(math::dot(p->velocity, axis(p, 2))));
  const float eta = water_efficiency(p, v);
  p->thrust = thrust_sign(p) * power(p) * f * eta / v;
  p->fuel -= f * dt;
  surface_air_data(p);
  if (!p->in_water) return;
  if (p->motor_type == motor::boat) {
    add_along_z(p, p->thrust);
    if (p->prop_wash > 0.0f && p->throttle > 0.0f) {
      const float disc = p->prop_diam * p->prop_diam * 0.7853982f * water_density;
      body_point::root(p)->wash_speed =
          (std::sqrt(2.0f * p->thrust / disc + v * v) - v) * 0.5f * p->prop_wash;
    }
  } else if (p->pitch > 0.5f) {
    add_along_z(p, clamp(p->thrust, -p->max_thrust, p->max_thrust));
  } else {
    // The lowered bucket turns the jet back along the hull, with a sideways part.
    const body_point* r = body_point::root(p);
    const vector3 x = axis(p, 0);
    const vector3 dir = axis(r, 2) - x * math::dot(axis(p, 2), axis(r, 0));
    // The factor runs from 0 at pitch 0.5 to -0.25 at pitch 0, where a quarter of the thrust
    // pushes back.
    p->force += dir * ((p->pitch - 0.5f) * 0.5f * p->thrust);
  }
}

}  // namespace

void body_point::motor(body_point* p, float dt) {
  switch (p->motor_type) {
    case motor::prop:
      prop(p, dt);
      break;
    case motor::propvp:
      propvp(p, dt);
      break;
    case motor::jet:
    case motor::jetab:
      jet(p, dt);
      break;
    case motor::rocket:
      rocket(p, dt);
      break;
    case motor::car:
    case motor::amphib:
      wheel_drive(p, dt);
      break;
    case motor::boat:
    case motor::waterjet:
      water_drive(p, dt);
      break;
    default:
      break;
  }
}

void body_point::tail_rotor(body_point* p) {
  update_air_data(p);
  const float theta = p->deflection + p->wing_al0;
  const float r = p->r_blade, w = p->rotor_speed;
  // Closed form of blade lift integrated from hub to tip, with the angle at each radius reduced by
  // the axial speed over the blade speed there. With theta 0.1, w 50 and r 1, thrust reaches zero
  // at an axial speed of 3.3 m/s.
  const float t = (-math::dot(p->flow, axis(p, 2)) * w * 3.0f * r + 2.0f * theta * w * w * r * r) *
                  static_cast<float>(p->num_blades) * r * p->air_density * p->c_blade *
                  p->wing_cla / 12.0f;
  add_along_z(p, t);
}

void body_point::main_rotor(body_point* p, float dt) {
  update_air_data(p);
  const float radius = p->r_blade;
  const float inertia = p->i_yy;
  const vector3 u = axis(p, 1);
  // The area of all blades is shared evenly among the twelve stations, so the station count does
  // not depend on num_blades.
  const float k = static_cast<float>(p->num_blades) * radius * p->c_blade / 12.0f;
  const float station = 0.65f * radius;

  // The spinning disc resists being tilted.
  const vector3 du = (u - p->up_axis) * (1.0f / dt);
  p->up_axis = u;
  const vector3 gyro = math::cross(u, du) * (p->rotor_speed * inertia);

  if (app.real_effects) {
    const float va = math::dot(p->flow, u);
    const float area = std::max(0.1f, p->air_density * pi * radius * radius);
    // Uses the thrust of the previous call, so it has to run before rotor_thrust is zeroed. For
    // 10000 N, radius 5 and density 1.225 in hover, vi is about 7.2 m/s.
    const float vi =
        (std::sqrt(std::fabs(2.0f * p->rotor_thrust / area + va * va)) - std::fabs(va)) * 0.5f;
    float ground = 0.0f, water = 0.0f;
    proxie.get_ground_height(p->position.x, p->position.z, ground);
    proxie.get_water_height(p->position.x, p->position.z, water);
    // Inflow is full from a height of two radii and fades to none at the surface, which raises
    // lift near the ground.
    const float gf = clamp(
        (p->position.y - std::max(ground, water)) * 0.5f / std::max(1.0f, radius), 0.0f, 1.0f);
    const float edgewise = std::max(
        0.0f, 1.0f - ((math::length(p->flow) - std::fabs(va)) * 0.5f) / std::max(1.0f, vi));
    // Flow is the rotor's velocity relative to the air, so a downwash counts as motion along +u
    // and lowers the blades' angle of attack.
    p->flow += u * (edgewise * gf * vi);
  }

  p->rotor_thrust = 0.0f;
  vector3 total, moment;
  // The blades cone up about their chord, so the chord stays in the disc plane and the blade
  // moves along it: a cone about the span would tilt the lift into the blade's motion and let
  // the rotor drive itself from still air.
  const math::matrix cone = math::matrix_rotation_z(p->rotor_ccw ? -cone_angle : cone_angle);
  const float set = p->wing_al0 + p->deflection;
  for (int i = 0; i < station_count; ++i) {
    const float psi = p->rotor_angle + station_step * static_cast<float>(i);
    const math::matrix blade =
        math::matrix_multiply(math::matrix_multiply(cone, math::matrix_rotation_y(psi)), p->world);
    vector3 s{blade.m[0][0], blade.m[0][1], blade.m[0][2]};
    const vector3 n{blade.m[1][0], blade.m[1][1], blade.m[1][2]};
    vector3 c{blade.m[2][0], blade.m[2][1], blade.m[2][2]};
    if (p->rotor_ccw) {
      s = -s;
      c = -c;
    }
    const vector3 w = p->flow + c * (station * p->rotor_speed);
    const float wc = math::dot(w, c), wn = math::dot(w, n);
    const float vn = std::sqrt(wc * wc + wn * wn);
    // At very low speed the flow angle means little, so alpha eases towards the blade setting
    // instead.
    if (vn >= 0.5f) {
      p->alpha = std::atan2(-wn, wc) + set;
    } else {
      p->alpha += (set - p->alpha) * dt;
    }
    const vector3 d = math::vec3_normalize(-w);
    const float sin_a = std::sin(p->alpha);
    // Near zero this is about wing_cla x alpha; it peaks at 45 degrees and returns to zero at 90,
    // where cd becomes 1.
    const float cl = 0.5f * p->wing_cla * std::sin(2.0f * p->alpha);
    const float cd =
        (1.0f - std::fabs(sin_a)) * (cl * cl * p->wing_cdi + p->wing_cd0) + sin_a * sin_a;
    const vector3 fs = (math::cross(s, d) * cl + d * cd) * (p->air_density * 0.5f * vn * vn * k);
    total += fs;
    moment += math::cross(s * station, fs);
  }
  p->force += total;
  const float qa = math::dot(moment, u);
  p->rotor_thrust = math::dot(total, u);

  if (p->rotor_powered && p->engine_on && p->fuel > 0.0f && !p->broken) {
    const float target = tip_speed / radius;
    // Full power until 99% of the target speed, then fading: 99.5% gives 0.5, the target gives 0.
    // Radius 3 means a target of 66.7 rad/s.
    const float g = clamp((target - p->rotor_speed) * 100.0f / target, 0.0f, 1.0f);
    p->rotor_torque = g * power(p) / target;
    p->fuel -= g * dt;
    altitude_and_water_stop(p);
  } else {
    p->engine_on = 0;
    p->rotor_torque -= p->rotor_torque * dt;
    p->rpm -= p->rpm * dt;
  }
  // Limits the net spin-up to max_rotor_accel, also when the air drives the rotor and qa is
  // negative. At 5 rad/s² reaching 66.7 rad/s takes at least 13 s.
  p->rotor_torque = std::min(p->rotor_torque, inertia * p->max_rotor_accel + qa);
  p->rotor_speed += (p->rotor_torque - qa) * dt / inertia;
  p->rotor_angle += p->rotor_speed * dt;
  // One subtraction is enough while a step turns the rotor by less than a full circle.
  if (p->rotor_angle > two_pi) p->rotor_angle -= two_pi;

  p->torque -= gyro;
  if (app.real_effects) {
    // The drive's reaction turns the body against the rotor.
    p->torque += u * (p->rotor_ccw ? -p->rotor_torque : p->rotor_torque);
  }
}
