// The force models of the force-point elements other than motors and rotors: the air data they
// share, the body's weight, point masses, ground-and-water contact points, wheels, bumpers,
// wings, drag areas, cables and hooks, and balloons. Each adds to the point's own force and
// torque in world axes; the sub-step passes them to the parent.
#include <cmath>

#include "app/d3d_app.h"
#include "platform/math/math.h"
#include "scene/scene_proxie.h"
#include "scene_graph/frame.h"
#include "vehicles/body_physics_local.h"
#include "vehicles/body_point.h"

namespace math = platform::math;
using namespace body_physics;

namespace {

// Works out the force of one point at a time from its position, velocity and axes, which have to
// be current before the call. Contact points and wheels share the same steps: surface heights,
// surface normal, a limit on depth, then spring, friction and water. Wings, drag areas and
// balloons refresh the air data first. Some effects reach past the point itself: deep contact and
// bumpers change the root's motion or flags, and bumpers and cables leave a timed reaction on the
// point they act on. Several fields change meaning with the element, such as offset, altitude and
// surface_height.
constexpr float water_density = 1000.0f;
constexpr float water_temperature = 288.0f;
constexpr float anchor_reach = 0.2f;       // m the friction anchor may stretch
constexpr std::int32_t cast_period = 200;  // ms between bumper casts out of contact
constexpr std::int32_t impulse_ms = 200;
// Far below zero, so the bumper's estimate between casts stays out of contact.
constexpr float no_hit = -1000000.0f;
constexpr float max_wing_altitude = 100000.0f;

vector3 current() {
  return {proxie.current_x, 0.0f, proxie.current_z};
}

// Ground and water heights for a contact point or wheel, raised by its radius, with the smoothed
// water level; on a deck or an object the stored surface counts as ground.
float contact_heights(body_point* p, bool on_deck) {
  const float x = p->position.x, z = p->position.z;
  float hg = 0.0f, hw = 0.0f;
  proxie.get_ground_height(x, z, hg);
  proxie.get_water_height(x, z, hw);
  if (on_deck) {
    // The deck height is written into the point's stored surface height, which the next line
    // compares with the ground.
    proxie.get_deck_height(x, z, p->surface_height, false);
    hg = std::max(hg, p->surface_height);
  } else if (p->on_object) {
    hg = std::max(hg, p->surface_height);
  }
  // With ground at 100 and a radius of 0.5, contact begins once the centre drops below 100.5.
  hg += p->radius;
  hw += p->radius;
  // Small changes are followed by a tenth per call, 10 towards 12 giving 10.2; a gap of more than
  // 5 m is taken over at once.
  if (std::fabs(hw - p->water_level) <= 5.0f) {
    p->water_level += (hw - p->water_level) * 0.1f;
  } else {
    p->water_level = hw;
  }
  return hg;
}

// The normal and the velocity relative to the surface; true on a deck or an object.
bool surface_frame(body_point* p, bool on_deck, vector3& n, vector3& v) {
  v = p->velocity;
  if (on_deck) {
    n = p->surface_normal;
    v = p->velocity - p->surface_velocity;
    return true;
  }
  if (p->on_object) {
    n = p->surface_normal;
    return true;
  }
  proxie.get_ground_type(p->position.x, p->position.z, n);
  return false;
}

// A point deeper than its landing depth pushes the whole body out: by velocity up to five
// depths, by moving it beyond. The spring then works with the landing depth.
float limit_penetration(body_point* p, float d, const vector3& n, const vector3& v) {
  if (d <= p->max_land) return d;
  body_point* root = body_point::root(p);
  if (d <= 5.0f * p->max_land) {
    // Closing at 8 m/s adds 2 m/s along the normal, and a point already moving away gets nothing.
    root->velocity += n * clamp(-0.25f * math::dot(n, v), 0.0f, 5.0f);
  } else {
    // With a landing depth of 0.5, a depth of 3 is past the limit of 2.5 and lifts the whole body
    // by 2.5.
    root->local.m[3][1] += d - p->max_land;
    body_point::update_transforms(root);
  }
  return p->max_land;
}

// Adds up the slip while the point touches, like a spring that drags along once it is 0.2 m long.
// Friction is taken from velocity plus this offset, so a point that has stopped can still be held.
// In body_force the same field is the centre of gravity.
void stretch_anchor(body_point* p, const vector3& v, float dt) {
  p->offset += v * dt;
  const float l = math::length(p->offset);
  if (l > anchor_reach) p->offset *= anchor_reach / l;
}

// The water's lift on a point: the spring of its depth up to the float limit, which a broken
// point loses as it sinks, less the damping of its vertical speed.
float buoyancy(body_point* p, float depth, float dt) {
  float term = depth * p->wkt;
  if (p->broken) {
    p->sink_timer += dt;
    // A broken point keeps half its lift after 10 s and none after 20 s.
    term *= std::max(0.0f, 1.0f - 0.05f * p->sink_timer);
  }
  // The damping can weaken or strengthen the lift, but the outer limit stops it from pulling the
  // point down.
  return std::max(0.0f, std::min(term, p->max_float) - p->velocity.y * p->wkd);
}

void add_flow_drag(body_point* p) {
  const float speed = math::length(p->flow);
  p->force += math::vec3_normalize(-p->flow) *
              (p->air_density * 0.5f * speed * speed * p->wing_sur * p->wing_cd0);
}

vector3 local_axes(const body_point* p, const vector3& v) {
  return {math::dot(v, axis(p, 0)), math::dot(v, axis(p, 1)), math::dot(v, axis(p, 2))};
}

// Looks along z from ray_length behind the point and stores how far the point is past the surface.
// With a ray length of 5 and a surface 3 m from the start, the result is 2; a surface 7 m away
// gives -2, still clear. Vehicles are tried first, then scenery, and the first kind that reports a
// hit is taken.
void bumper_cast(body_point* p, const vector3& z, bool near_ground) {
  const vector3 start = p->position - z * p->ray_length;
  const bool check = app.check_collision && near_ground;
  const bool full = check && p->on_object && math::dot(p->velocity, z) > 0.0f;
  float d = 0.0f;
  bool object = false;
  bool hit = true;
  p->target_point = nullptr;
  if (proxie.hit_test_vehicles(z, start, d)) {
    p->surface_height = p->ray_length + d;
    p->target_point = proxie.hit_body;
    p->hit_object = 1;
  } else if (check ? proxie.hit_test_scan_map(z, start, d, object)
                   : proxie.hit_test_objects(z, start, d, object)) {
    // The scan map's distance counts with the opposite sign to that of the other tests, so it is
    // subtracted to give the same depth.
    p->surface_height = check ? p->ray_length - d : p->ray_length + d;
    p->hit_object = object;
  } else if (full && proxie.hit_test_terrain_arrays(z, start, d)) {
    p->surface_height = p->ray_length + d;
    p->hit_object = 0;
  } else {
    p->surface_height = no_hit;
    p->hit_object = 0;
    hit = false;
  }
  if (hit) {
    if (app.check_interface) p->surface_height += 1.0f;
    // These results are shared by all ray tests and have to be copied before another cast
    // overwrites them.
    p->surface_normal = {proxie.last_hit_normal[0], proxie.last_hit_normal[1],
                         proxie.last_hit_normal[2]};
    p->surface_velocity = {proxie.deck_velocity[0], proxie.deck_velocity[1],
                           proxie.deck_velocity[2]};
  }
  p->next_cast = clock_plus(cast_period);
}

// Turns the stored depth into a push along the surface normal, in one of three ways: spring and
// damper against terrain, a softer push that also stops the body against an object, and a push
// shared with the other vehicle. A negative vn means the two are closing.
void bumper_force(body_point* p) {
  const float d = p->surface_height;
  const vector3 n = p->surface_normal;
  const vector3 vr = p->velocity - p->surface_velocity;
  const float vn = math::dot(n, vr);
  const vector3 t = math::vec3_normalize(math::cross(up(), n));
  // The limit keeps the sideways friction within half of the normal force.
  const float slide = clamp(math::dot(vr, t), -0.5f, 0.5f);
  body_point* root = body_point::root(p);
  if (!p->hit_object) {
    const float N = clamp(d * p->kt - vn * p->kd, 0.0f, p->max_thrust);
    p->force += n * N - t * (slide * N);
  } else if (!p->target_point) {
    const float k = p->max_thrust / 4.0f;
    p->force += n * clamp((d - vn) * k, 0.0f, k);
    const float into = math::dot(root->velocity, n);
    // Takes away just the part of the body's velocity that goes into the surface; motion along it
    // stays.
    if (into < 0.0f) root->velocity -= n * into;
  } else {
    body_point* target = p->target_point;
    const float k = p->max_thrust;
    // The push is held to 25 N per kilogram of the other point's mass, so a mass of 100 gets at
    // most 2500 N.
    const float N = clamp(k * d - 0.25f * k * vn, 0.0f, std::min(k, 25.0f * target->mass));
    p->force += n * N - t * (slide * N);
    target->impulse_force = -p->force;
    // The torque of the opposite force about the target; reversing both the arm and the force
    // leaves this form.
    target->impulse_torque = math::cross(target->position - p->position, p->force);
    target->impulse_until = clock_plus(impulse_ms);
  }
  // Shallow or terrain contact is graded by closing speed: 0.4 m/s is a touch and 0.6 an impact.
  // Deeper than 1 m into an object or vehicle counts as an impact at any speed.
  if (d <= 1.0f || !p->hit_object) {
    if (vn < -0.5f) {
      root->bumper_impact = 1;
    } else if (vn < -0.3f) {
      root->bumper_touch = 1;
    }
  } else {
    root->bumper_impact = 1;
    if (vn < -5.0f) root->bumper_hard_impact = 1;
  }
}

}  // namespace

void body_point::update_air_data(body_point* p) {
  // Positions are relative to a shifted origin, so its height is added back for the atmosphere
  // model.
  p->altitude = proxie.origin_offset[1] + p->position.y;
  float hw = 0.0f;
  proxie.get_water_height(p->position.x, p->position.z, hw);
  p->in_water = hw > p->position.y;
  if (p->is_hydro && p->in_water) {
    p->air_density = water_density;
    p->air_temperature = water_temperature;
    const float wave = proxie.get_wave_depth_term(p->position.x, p->position.y, p->position.z);
    // The water level field holds the water's smoothed vertical motion here.
    p->water_level += (wave - p->water_level) * 0.25f;
    p->flow = p->velocity - vector3{proxie.current_x, p->water_level, proxie.current_z};
  } else {
    standard_atmosphere(p->altitude, p->air_temperature, p->air_density);
    vector3 wind;
    proxie.get_local_wind(wind, p->position.x, p->position.y, p->position.z);
    p->flow = p->velocity - wind;
  }
}

void body_point::body_force(body_point* p, float g) {
  const float weight = p->mass * g;
  p->force.y -= weight;
  // A centre of gravity within 0.1 m of the point is treated as lying on it and gives no torque.
  if (math::length(p->offset) <= 0.1f) return;
  // The weight and the inertial reaction act at the centre of gravity.
  const vector3 r = axis(p, 0) * p->offset.x + axis(p, 1) * p->offset.y + axis(p, 2) * p->offset.z;
  // This force serves the torque alone, since the weight is already in the point's force.
  const vector3 f{-p->acceleration.x * p->mass, -p->acceleration.y * p->mass - weight,
                  -p->acceleration.z * p->mass};
  p->torque += math::cross(r, f);
}

// Here the inertial reaction goes into the force itself, whereas body_force uses it just for
// torque.
void body_point::mass_force(body_point* p, float g) {
  p->force -= p->acceleration * p->mass;
  p->force.y -= p->mass * g;
}

void body_point::contact(body_point* p, float dt, bool on_deck) {
  // This call also refreshes water_level, which the water part below depends on.
  const float hg = contact_heights(p, on_deck);
  const float y = p->position.y;
  if (hg > y) {
    vector3 n, v;
    // Decks and objects grip with a tenth of the ground's friction.
    const float mu = surface_frame(p, on_deck, n, v) ? 0.1f * p->kf : p->kf;
    const float d = limit_penetration(p, hg - y, n, v);
    const vector3 t = slide_direction(n, v);
    // The surface can push but not pull, and no harder than max_thrust.
    const float N = clamp(d * p->kt - math::dot(n, v) * p->kd, 0.0f, p->max_thrust);
    stretch_anchor(p, v, dt);
    // Friction reaches its full value at 0.2, so an anchor stretched to its limit along t holds
    // with all of it even at no speed.
    const float c = clamp(5.0f * math::dot(v + p->offset, t), -1.0f, 1.0f);
    p->on_ground = 1;
    p->force += n * N - t * (N * mu * c);
  } else {
    p->offset = {};
  }
  if (p->water_level > y) {
    const vector3 n = up();
    const vector3 t = slide_direction(n, p->velocity);
    const float b = buoyancy(p, p->water_level - y, dt);
    const vector3 vr = p->velocity - current();
    p->in_water = 1;
    p->force += n * b - t * (math::dot(vr, t) * b * p->wkf);
  }
}

void body_point::wheel(body_point* p, float dt, bool on_deck) {
  const float hg = contact_heights(p, on_deck);
  const float y = p->position.y;
  const vector3 z = axis(p, 2);
  if (hg > y) {
    vector3 n, v;
    surface_frame(p, on_deck, n, v);
    // For a wheel, altitude holds the compression depth, not a height.
    p->altitude = limit_penetration(p, hg - y, n, v);
    const vector3 a = math::vec3_normalize(math::cross(n, z));
    // The part of the wheel's z axis that lies in the surface, so rolling follows a slope.
    const vector3 f = math::vec3_normalize(math::cross(a, n));
    const float N = clamp(p->altitude * p->kt - math::dot(n, v) * p->kd, 0.0f, p->max_thrust);
    stretch_anchor(p, v, dt);
    const vector3 u = v + p->offset;
    const float s = math::dot(u, a);
    const float r = math::dot(u, f);
    // Sideways slip relative to rolling speed: 0.5 across at 10 along gives 0.05, a quarter of
    // full side grip. The floor of 1 avoids huge ratios near standstill.
    const float q = s / std::max(1.0f, std::fabs(r));
    const float rolling = (p->brake + p->kw) * N * clamp(5.0f * r, -1.0f, 1.0f);
    const float side = p->kf * N * clamp(5.0f * q, -1.0f, 1.0f);
    // Both tests have to hold, so a slow sideways push does not count as a skid.
    if (std::fabs(q) > 0.35f && std::fabs(s) > 5.0f) root(p)->skid = 1;
    p->wheel_on_ground = 1;
    p->force += n * N - f * rolling - a * side;
  } else {
    p->offset = {};
    p->altitude = 0.0f;
  }
  if (p->water_level > y) {
    const vector3 a = math::vec3_normalize(math::cross(up(), z));
    const vector3 f = math::vec3_normalize(math::cross(a, up()));
    const float b = buoyancy(p, p->water_level - y, dt);
    const vector3 vr = p->velocity - current();
    p->force += vector3{0.0f, b, 0.0f} - f * (math::dot(vr, f) * b * p->wkw) -
                a * (math::dot(vr, a) * b * p->wkf);
    p->in_water = 1;
  }
}

void body_point::bumper(body_point* p, float dt, bool first, bool near_ground) {
  const vector3 z = axis(p, 2);
  // The stored value is a depth: zero or less means the surface is not reached yet. In contact the
  // cast is repeated on each call, otherwise when first is set and the period has run out.
  const bool in_contact = p->surface_height > 0.0f && p->surface_height < p->ray_length;
  const bool time_to_cast = first && clock_after(p->next_cast);
  if (!time_to_cast && !in_contact) {
    // Between casts the distance follows the bumper's own motion.
    p->surface_height += math::dot(p->velocity - p->surface_velocity, z) * dt;
  } else {
    bumper_cast(p, z, near_ground);
  }
  // Tested again because the estimate or the new cast may just have brought the bumper into
  // contact.
  if (p->surface_height > 0.0f && p->surface_height < p->ray_length) bumper_force(p);
}

void body_point::wing(body_point* p, float dt) {
  update_air_data(p);
  p->local_flow = local_axes(p, p->flow);
  if (p->prop_wash > 0.0f && (p->control == control::rudder || p->control == control::elevator)) {
    // The wash changes the angle of attack and the speed, while the drag direction below still
    // comes from the unaltered flow.
    p->local_flow.z += p->prop_wash * root(p)->wash_speed;
  }
  const float ly = p->local_flow.y, lz = p->local_flow.z;
  const float speed = std::sqrt(ly * ly + lz * lz);
  p->airspeed = speed;
  const float set = p->wing_al0 + p->deflection;
  // Below 0.5 m/s the flow has no steady direction, so the angle eases towards the wing's own
  // setting.
  if (speed >= 0.5f) {
    p->alpha = std::atan2(-ly, lz) + set;
  } else {
    p->alpha += (set - p->alpha) * dt;
  }
  if (p->altitude > max_wing_altitude) {
    p->stalled = 0;
    return;
  }
  const vector3 d = math::vec3_normalize(-p->flow);
  const float sin_a = std::sin(p->alpha);
  const float abs_sin = std::fabs(sin_a);
  const float sin_2a = std::sin(2.0f * p->alpha);
  // For small angles this is close to wing_cla times alpha: 5 and 0.1 rad give about 0.5.
  float cl = 0.5f * p->wing_cla * sin_2a;
  // The wing's own drag fades out as the angle nears 90 degrees, where the plate term reaches 1.
  // It uses the lift from before the stall blend.
  const float cd =
      (cl * cl * p->wing_cdi + p->wing_cd0 + p->extra_drag) * (1.0f - abs_sin) + sin_a * sin_a;
  const float sm = std::max(0.1f, std::sin(p->wing_alm + p->stall_shift));
  if (abs_sin > sm) {
    // Past the stall the lift blends into that of a flat plate.
    p->stalled = 1;
    // The blend is complete at twice the stall sine: with 0.25, a sine of 0.375 gives half of
    // each.
    const float b = clamp((abs_sin - sm) / sm, 0.0f, 1.0f);
    cl = (1.0f - b) * cl + b * sin_2a;
  } else {
    p->stalled = 0;
  }
  if (p->positive_cl) cl = std::max(0.0f, cl);
  const float q = p->air_density * 0.5f * speed * speed * p->wing_sur * p->area_factor;
  p->force += (math::cross(axis(p, 0), d) * cl + d * cd) * q;
}

void body_point::drag(body_point* p) {
  update_air_data(p);
  // Taken from the velocity over the ground, so these angles leave out the wind, while the
  // airspeed and the drag include it.
  p->local_flow = local_axes(p, p->velocity);
  p->alpha = std::atan2(-p->local_flow.y, p->local_flow.z);
  p->sideslip = std::atan2(p->local_flow.x, p->local_flow.z);
  p->airspeed = math::length(p->flow);
  add_flow_drag(p);
}

void body_point::cable(body_point* p) {
  if (!p->cable_target_frame && !p->target_point) return;
  vector3 target, target_velocity;
  if (p->cable_target_frame) {
    target = p->cable_target_frame->world_position();
    // Skips the division in a frame in which no time passes.
    if (proxie.sim_frame_time > 0.0f) {
      target_velocity = p->cable_target_frame->displacement * (1.0f / proxie.sim_frame_time);
    }
  } else {
    target = p->target_point->position;
    target_velocity = p->target_point->velocity;
  }
  const vector3 to = target - p->position;
  p->cable_distance = math::length(to);
  const vector3 u = math::vec3_normalize(to);
  // Positive while the ends approach each other, so the damping then reduces the pull.
  const float vr = math::dot(p->velocity - target_velocity, u);
  const float stretch = p->cable_distance - p->cable_length;
  float f = 0.0f;
  if (p->cable_rigid) {
    // A rigid link pushes as well as pulls, unlike the cable below.
    f = clamp(stretch * p->cable_k - vr * p->cable_d, -p->cable_max_force, p->cable_max_force);
  } else if (stretch > 0.0f) {
    if (p->cable_slack_mode) {
      // The line pays out a tenth of its excess at full pull.
      p->cable_length += stretch * 0.1f;
      f = p->cable_max_force;
    } else {
      f = clamp(stretch * p->cable_k - vr * p->cable_d, 0.0f, p->cable_max_force);
    }
  }
  p->force += u * f;
  // The target gets the opposite force for a limited time; the values replace what another point
  // left there.
  if (p->target_point) {
    p->target_point->impulse_force = -p->force;
    p->target_point->impulse_torque = {};
    p->target_point->impulse_until = clock_plus(impulse_ms);
  }
}

void body_point::balloon(body_point* p, float dt) {
  update_air_data(p);
  // One burn and loss calculation serves both kinds: it changes the temperature of a hot-air
  // balloon and the volume of a gas one.
  float& filled = p->is_hot_air ? p->temp_gas : p->volume;
  if (p->fuel > 0.0f) {
    p->fuel -= p->throttle * dt;
    filled += (p->throttle * p->input_rate - p->output_rate) * dt;
  } else {
    filled -= p->output_rate * dt;
  }
  if (p->is_hot_air) {
    // The envelope's air cools to the air around it, never below.
    p->temp_gas = std::max(p->temp_gas, p->air_temperature - 273.0f);
    // At equal pressure density falls as absolute temperature rises: air at 288 K and 1.225
    // against gas at 100 degrees gives 1.225 * 288 / 373, about 0.946.
    p->rho_gas = p->air_temperature * p->air_density / (p->temp_gas + 273.0f);
  }
  p->airspeed = math::length(p->flow);
  add_flow_drag(p);
  // The lift is the weight of the displaced air less that of the gas. Once the envelope has cooled
  // to the outside temperature, the two cancel.
  p->force.y += (p->air_density - p->rho_gas) * p->volume * 9.81f;
}
