// A weapon in the fight: the engagement window, aiming with lead and drop, the turret's slew,
// a guided weapon's lock-on, firing, and each step of a laser beam, a gun's rounds and a
// missile's, rocket's, torpedo's or bomb's flight with their hits. The scene judges the hits.
#include <algorithm>
#include <cmath>
#include <limits>

#include "app/d3d_app.h"
#include "app/sound_device.h"
#include "environment/flame.h"
#include "environment/smoke.h"
#include "environment/sprinkle.h"
#include "missions/weapon.h"
#include "platform/math/math.h"
#include "scene/scene_proxie.h"
#include "scene_graph/shierarchy.h"
#include "scene_graph/visual.h"

namespace math = platform::math;
using math::vector3;

namespace {

// Once a frame update() follows the state that fire() raised, a beam, rounds or a shell in flight,
// and runs the bomb sight when none of them is up. Before that, can_engage and consider_target
// judge candidates, aim_at_target turns the target into angles and slew_turret moves the frames
// towards them. Speeds are a frame's displacement divided by the simulated step, so zero time is
// guarded against. Hit tests read shared fields of proxie that must be set just before the test.
constexpr float pi = 3.14159265f;
constexpr float gravity = 9.81f;
// Radians added to both sides of a guided weapon's window in can_engage.
constexpr float guided_margin = 0.5f;
// Share of the remaining error closed per second: a 0.02 s frame gives k = 0.1, a tenth of it.
constexpr float slew_rate = 5.0f;
constexpr std::int32_t laser_test_ms = 100;
constexpr int laser_search_steps = 10;
constexpr float laser_reach = 1000.0f;
// The prediction moves in one-second steps, so this allows ten minutes of fall.
constexpr int max_prediction_steps = 600;
// Counting from zero, ten object hits make a sound alone and the eleventh also draws a burst and
// smoke.
constexpr int bursts_every = 10;
// Rounds fired one after another fly close together: a run of them is tested against the
// objects near that run alone.
constexpr std::int32_t rounds_per_gathering = 16;

float wrap(float a) {
  // A non-finite angle becomes zero here, so it can't spread into the turret or the steering.
  // Others land within half a turn of zero: 3.5 gives -2.78.
  if (!std::isfinite(a)) return 0.0f;
  return std::remainder(a, 2.0f * pi);
}

// The tide height is an altitude; taking off the origin's offset gives a scene y to compare
// positions with. Going from scene y to altitude adds the same offset.
float water_level() { return proxie.tide_alt - proxie.origin_offset[1]; }

// Air below 11 km by the standard atmosphere, thinner above; water below the sea.
float density_at(float altitude) {
  if (altitude < proxie.tide_alt) return 1000.0f;
  if (altitude <= 11000.0f) return 1.225f * std::pow(1.0f - 2.2557e-5f * altitude, 4.2561f);
  // Both formulas give about 0.364 at 11000 m, so drag has no jump where they meet.
  return 2.06211f / std::exp(1.57688e-4f * altitude);
}

vector3 local_of(frame* axes, frame* target) {
  vector3 l;
  axes->local_position_of(target, l);
  return l;
}

// Velocity rotated about the world's up axis and then about the flight's right axis.
vector3 turn(const vector3& v, float yaw, float pitch) {
  vector3 out = math::vec3_transform_normal(v, math::matrix_rotation_y(yaw));
  // The right axis is taken after the yaw, so the pitch acts in the new vertical plane. A vertical
  // velocity has no such axis and skips the pitch. Positive pitch lowers the path.
  vector3 right = math::cross({0.0f, 1.0f, 0.0f}, out);
  if (math::length(right) > 1e-6f) {
    out = math::vec3_transform_normal(out, math::matrix_rotation_axis(math::vec3_normalize(right), pitch));
  }
  return out;
}

bool clock_passed(std::int32_t due) {
  // Unsigned subtraction read as signed survives the clock's wrap: due at 0xFFFFFFF0 and now at
  // 0x10 differ by 32, so the time has passed. It holds for gaps below 2^31 ms, and an equal time
  // has not passed yet.
  return static_cast<std::int32_t>(proxie.clock_ms - static_cast<std::uint32_t>(due)) > 0;
}

}  // namespace

bool weapon::can_engage(frame* candidate) {
  // A guided weapon follows one target at a time, so nothing new is engaged until its shell is
  // done.
  if (weapon_guided && projectile_flying) return false;
  if (app.limited_ammo && rounds_fired > max_rounds) return false;
  if (!candidate || !base) return false;
  const vector3 l = local_of(base, candidate);
  const float azimuth = std::atan2(l.x, l.z);
  const float elevation = std::atan2(-l.y, std::hypot(l.x, l.z));
  const float m = weapon_guided ? guided_margin : 0.0f;
  // The difference is wrapped before the limits are tested, so a window across the half turn
  // works: a base of 3.0 and a target at -3.0 are 0.28 apart, not 6.0.
  const float a = wrap(azimuth - beta_base), e = wrap(elevation - gama_base);
  // The limits are exclusive: a target exactly on one is refused, and an unguided weapon with
  // equal limits engages nothing.
  return beta_base_min - m < a && a < beta_base_max + m && gama_base_min - m < e &&
         e < gama_base_max + m;
}

void weapon::aim_at_target() {
  if (!target || !base) return;
  // The pointer is compared before it is followed, and aiming stops for this frame with the old
  // angles kept.
  if (target == proxie.last_removed_vehicle) {
    target = nullptr;
    return;
  }
  const vector3 l = local_of(base, target);
  const float d = math::length(l);
  aim_azimuth = -std::atan2(l.x, l.z);
  aim_elevation = std::atan2(l.y, d);
  // Weapons that steer themselves or run under water are pointed straight at the target; the
  // corrections below are for unguided flight through air.
  if (weapon_guided || !explodes_in_water) return;
  // Lead for the crossing speed and the drop over the range at the muzzle speed.
  const float dt = proxie.sim_frame_time;
  // Displacements are per frame, so dividing their difference by the step gives the relative
  // velocity. With no time passed there is no lead.
  const vector3 relative =
      dt > 0.0f ? (1.0f / dt) * (target->displacement - base->displacement) : vector3{};
  const vector3 to_target = target->world_position() - base->world_position();
  const vector3 u = math::length(to_target) > 0.0f ? math::vec3_normalize(to_target) : vector3{};
  const float muzzle = std::fmax(1.0f, launch_vel);
  // Crossing speed over muzzle speed is the small-angle lead: 20 m/s against 800 m/s gives 0.025
  // rad. Muzzle speeds below 1 count as 1 to keep the quotient bounded.
  aim_azimuth += math::cross(relative, u).y / muzzle;
  // The flat-range launch angle, half the arcsine of g*d/v². At 1000 m and 100 m/s that is half of
  // asin(0.981), about 0.69 rad. Beyond the reach the sine is held at 1, which gives 45 degrees.
  aim_elevation += 0.5f * std::asin(std::fmin(1.0f, gravity * d / std::fmax(1.0f, launch_vel * launch_vel)));
  // A target under the surface raises the aim by twice its depth: 5 m down at 100 m adds about 0.1
  // rad.
  aim_elevation += std::atan2(2.0f * std::fmax(0.0f, water_level() - target->world_position().y), d);
}

void weapon::slew_turret() {
  const float k = slew_rate * proxie.frame_time;
  if (!fixed_rotation && turret) {
    const float e = wrap(aim_azimuth - turret_azimuth);
    // The new angle is taken relative to the base angle and wrapped before clamping, so the limits
    // apply the same way when the base points near the half turn.
    const float r = std::clamp(wrap(turret_azimuth + k * e - beta_base), beta_base_min, beta_base_max);
    turret_azimuth = beta_base + r;
    // The frame turns by the negative of the stored angle, as load() sets it for a turret that can
    // slew. Changing one sign alone would make the turret jump at the first slew.
    turret->set_rotation(-turret_azimuth, 0.0f, 0.0f);
  }
  if (!fixed_elevation && barrel) {
    barrel_elevation = std::clamp(barrel_elevation + k * (aim_elevation - barrel_elevation),
                                  gama_base + gama_base_min, gama_base + gama_base_max);
    barrel->set_rotation(0.0f, -barrel_elevation, 0.0f);
  }
}

bool weapon::get_aim_angles(float& azimuth, float& elevation) {
  if (!target || !barrel) return false;
  // Measured in the barrel's own axes, so these are errors from where it points now: a target at
  // (0, 0, 10) gives zero for both. On a false return the outputs are untouched.
  const vector3 l = local_of(barrel, target);
  azimuth = std::atan2(l.x, l.z);
  elevation = std::atan2(-l.y, l.z);
  return true;
}

// Called for candidate after candidate with the same best, the angle still to beat. Both angles
// must be below it and the larger one replaces it: from 0.5, angles of 0.1 and 0.2 leave 0.2, so a
// later 0.15 and 0.25 loses.
bool weapon::consider_target(frame* candidate, float& best) {
  if (!weapon_guided || projectile_flying || !candidate || !barrel) return false;
  const vector3 l = local_of(barrel, candidate);
  const float a = std::fabs(std::atan2(l.x, l.z));
  if (a < best) {
    const float e = std::fabs(std::atan2(-l.y, std::hypot(l.x, l.z)));
    if (e < best) {
      best = std::fmax(a, e);
      target = candidate;
      return true;
    }
  }
  // While best is still this wide the old lock is dropped. Once a closer candidate has brought it
  // down, later losers leave that lock alone.
  if (best > 0.49f) target = nullptr;
  return false;
}

void weapon::fire() {
  if (projectile_flying || !base || !barrel || !shell) return;
  // The count stops at the largest integer instead of overflowing.
  if (rounds_fired < std::numeric_limits<std::int32_t>::max()) ++rounds_fired;
  // The shot is counted first, so with max_rounds 3 the fourth call is the spent one. Beams and
  // guns are shut off by it; a shell launch does not look at it, because update_projectile retires
  // the weapon after its last round.
  const bool spent = app.limited_ammo && rounds_fired > max_rounds;
  const float dt = proxie.sim_frame_time;
  const vector3 platform_velocity = dt > 0.0f ? (1.0f / dt) * base->displacement : vector3{};
  if (is_laser) {
    if (laser_beam) laser_beam->firing = spent ? 0 : 1;
    laser_firing = spent ? 0 : 1;
    // A repeated call restarts the timer, so a beam kept firing lasts past burn_time.
    shot_timer = 0.0f;
    if (spent) {
      if (smoke_trail) smoke_trail->emitting = 0;
      stopped = 1;
      sound_card.stop(sounds[fire_sound].get());
    }
    return;
  }
  if (is_gun) {
    if (!rounds) return;
    // Rounds leave with the carrier's speed added to the muzzle speed, whatever way the carrier
    // moves.
    rounds->speed = math::length(platform_velocity) + launch_vel;
    rounds->emitting = spent ? 0 : 1;
    rounds_flying = spent ? 0 : 1;
    shot_timer = 0.0f;
    if (spent) stopped = 1;
    return;
  }
  sound_card.play_looping(sounds[flight_sound].get());
  // A motor flame needs both a burn time and flight through air; other shells may trail smoke
  // instead. return_shell releases either one when the flight ends.
  if (burn_time != 0.0f && explodes_in_water) {
    if (create_flame(shell, &motor_flame) == platform::os::s_ok) {
      motor_flame->intensity = 0.5f;
      motor_flame->base_size = 0.5f;
      motor_flame->has_trail = 1;
      motor_flame->build();
      motor_flame->update_colors();
      // One shell length back along the axis puts the flame at the tail.
      motor_flame->set_position(0.0f, 0.0f, -shell_length);
    }
    sound_card.restart(sounds[fire_sound].get());
  } else {
    if (app.see_weapon_smoke && create_smoke(shell, &smoke_trail) == platform::os::s_ok) {
      smoke_trail->count = 256;
      smoke_trail->start_size = 0.25f;
      smoke_trail->growth = 1.0f;
      smoke_trail->rise = 0.0f;
      smoke_trail->set_color(255.0f, 255.0f, 255.0f);
      smoke_trail->init("graphics\\smoke.dds");
      smoke_trail->set_position(0.0f, 0.0f, -shell_length);
    }
    // A fast launch gets a jet and the fire sound, while a slow release, such as a dropped bomb,
    // gets the check sound.
    if (launch_vel > 25.0f) {
      proxie.spawn_jet_from(shell, launch_vel, 0.5f);
      sound_card.restart(sounds[fire_sound].get());
    } else {
      sound_card.restart(sounds[check_sound].get());
    }
  }
  // The offset is in barrel axes, so it is set while the shell still hangs under the barrel,
  // before the move to the effects frame.
  shell->set_position(launch_offset.x, launch_offset.y, launch_offset.z);
  velocity = platform_velocity + launch_vel * math::vec3_normalize(matrix_forward(barrel->world));
  speed = math::length(velocity);
  proxie.attach_to_effects_frame(shell);
  projectile_flying = 1;
  shot_timer = 0.0f;
}

void weapon::update() {
  // Cleared before the branches below, which read the target's position.
  if (target && target == proxie.last_removed_vehicle) target = nullptr;
  if (stopped) return;
  if (laser_firing) {
    update_laser();
  } else if (rounds_flying) {
    update_rounds();
  } else if (projectile_flying) {
    update_projectile();
  } else if (is_bomb) {
    // Reached with nothing in flight, so the sight does not change time_max under a falling bomb.
    update_bomb_sight();
  }
  // A gun's barrel loops its animation, a shell's plays once and holds its last frame, and an idle
  // one rests at 0.1. The length is tested because fmod by zero gives NaN.
  if (animated_barrel) {
    const float length = animated_barrel->max_time;
    if (rounds_flying) {
      barrel_time += proxie.frame_time * barrel_fps;
      if (length > 0.0f) barrel_time = std::fmod(barrel_time, length);
    } else if (projectile_flying) {
      barrel_time = std::fmin(barrel_time + proxie.frame_time * barrel_fps, length);
    } else {
      barrel_time = 0.1f;
    }
    animated_barrel->set_time(barrel_time);
  }
  update_sounds();
}

// True when the point lies under the ground. The height comes back either way, starting from zero,
// and update_rounds uses that height alone.
bool weapon::ground_below(const vector3& p, float& ground) {
  ground = 0.0f;
  proxie.get_ground_height(p.x, p.z, ground);
  return ground > p.y;
}

namespace {

// A scene test of a weapon's shot at a point: the weapon named as the one stepped and its step
// widening the margin, around the test alone.
using point_test = bool (scene_proxie::*)(const vector3&, const vector3&, float);
bool shot_test(weapon* w, point_test test, const vector3& p, const vector3& direction,
               float length) {
  proxie.stepped_weapon = w;
  // The margin covers the whole step, so a fast round can't jump over its target: 800 m/s over
  // 0.02 s gives 16 m, and slow ones keep 2 m.
  proxie.hit_margin = std::fmax(2.0f, length);
  const bool hit = (proxie.*test)(p, direction, w->damage);
  proxie.stepped_weapon = nullptr;
  return hit;
}

}  // namespace

bool weapon::hit_vehicles(const vector3& p, const vector3& direction, float length) {
  return shot_test(this, &scene_proxie::vehicle_hit_test, p, direction, length);
}

bool weapon::hit_objects(const vector3& p, const vector3& direction, float length) {
  return shot_test(this, &scene_proxie::damage_object_at, p, direction, length);
}

void weapon::update_laser() {
  const float dt = proxie.sim_frame_time;
  if (shot_timer > burn_time) {
    if (laser_beam) laser_beam->firing = 0;
    if (smoke_trail) smoke_trail->emitting = 0;
    sound_card.stop(sounds[fire_sound].get());
    laser_firing = 0;
    return;
  }
  // Tests come more than 100 ms apart by the clock, so a higher frame rate does not pass the
  // damage in more often.
  if (clock_passed(next_laser_test) && barrel && laser_beam) {
    next_laser_test = static_cast<std::int32_t>(proxie.clock_ms + laser_test_ms);
    const vector3 origin = barrel->world_position();
    const vector3 ahead = math::vec3_normalize(matrix_forward(barrel->world));
    float distance = 0.0f;
    bool destroyed = false;
    proxie.stepped_weapon = this;
    const bool hit = proxie.projectile_hit_test(ahead, origin, damage, distance, destroyed);
    proxie.stepped_weapon = nullptr;
    // Without a hit or a surface crossing the beam keeps its last length and the smoke goes off.
    float reach = laser_beam->beam_length;
    bool smoke_on = false;
    if (hit) {
      // Hit distances run negative ahead of the origin.
      reach = std::fabs(distance);
      smoke_on = true;
      if (destroyed) {
        const vector3 at = origin + reach * ahead;
        proxie.spawn_burst(at.x, at.y, at.z, nullptr, 25.0f);
        sound_card.restart(sounds[explode_sound].get());
      }
    } else {
      // Where the beam meets the ground or the water, by halving.
      const auto below_surface = [](const vector3& p) {
        float ground = 0.0f, water = 0.0f;
        proxie.get_ground_height(p.x, p.z, ground);
        proxie.get_water_height(p.x, p.z, water);
        return p.y < std::fmax(ground, water);
      };
      vector3 near = origin, far = origin + laser_reach * ahead;
      // Halving needs the two ends on opposite sides of the surface; otherwise it is skipped. An
      // origin under water also works, since the sides are compared with each other. Ten halvings
      // cut 1000 m to under 1 m, and the midpoint is off by at most half of that.
      if (below_surface(near) != below_surface(far)) {
        for (int i = 0; i < laser_search_steps; ++i) {
          const vector3 mid = 0.5f * (near + far);
          (below_surface(mid) == below_surface(near) ? near : far) = mid;
        }
        reach = math::length(0.5f * (near + far) - origin);
        smoke_on = true;
      }
    }
    laser_beam->beam_length = reach;
    if (smoke_trail) {
      smoke_trail->emitting = smoke_on ? 1 : 0;
      smoke_trail->set_position(0.0f, 0.0f, reach);
    }
  }
  shot_timer += dt;
}

void weapon::update_rounds() {
  if (!rounds) return;
  const float dt = proxie.sim_frame_time;
  // The flag is lowered here, so one raised flag gives one fire sound.
  if (rounds->fired) {
    sound_card.restart(sounds[fire_sound].get());
    rounds->fired = 0;
    since_last_shot = 0.0f;
  }
  // burn_time ends the burst while rounds already out fly on; time_max then ends the flight.
  // Setting the count to zero makes the loop below run over nothing.
  if (shot_timer > burn_time) rounds->emitting = 0;
  if (shot_timer > time_max) {
    rounds_flying = 0;
    rounds->count = 0;
  }
  shot_timer += dt;
  since_last_shot += dt;
  const float water = water_level();
  // The count indexes arrays of max_bullets entries, so it is clamped before the loop.
  const std::int32_t n = std::clamp(rounds->count, 0, sprinkle::max_bullets);
  const float step = dt * launch_vel;
  for (std::int32_t i = 0; i < n; ++i) {
    if (i % rounds_per_gathering == 0) {
      // With 40 rounds the gathering happens at 0, 16 and 32, and the last run covers 32 to 39.
      gather_objects_near_rounds(i, std::min(n, i + rounds_per_gathering), step);
    }
    if (rounds->type[i] != sprinkle::bullet) continue;
    vector3& p = rounds->position[i];
    vector3& v = rounds->velocity[i];
    float ground = 0.0f;
    ground_below(p, ground);
    if (hit_vehicles(p, v, step)) {
      sound_card.restart(sounds[explode_sound].get());
      rounds->type[i] = sprinkle::blast;
      // Half a step back places the blast in front of what was struck.
      p -= (0.5f * dt) * v;
    } else if (hit_objects(p, v, step)) {
      if (object_hits < bursts_every) {
        ++object_hits;
        sound_card.play(sounds[explode_sound].get());
      } else {
        object_hits = 0;
        proxie.spawn_burst(p.x, p.y, p.z, nullptr, 25.0f);
        proxie.spawn_fire_smoke_on_surface(p.x, p.y, p.z, nullptr);
        sound_card.restart(sounds[explode_sound].get());
      }
      rounds->type[i] = sprinkle::blast;
      p -= (0.5f * dt) * v;
    } else if (p.y < water) {
      // Water is tested before ground, so a round below both over the sea bed splashes at the
      // surface.
      rounds->type[i] = sprinkle::water_splash;
      p.y = water;
    } else if (p.y < ground) {
      rounds->type[i] = sprinkle::ground_splash;
      p.y = ground;
    } else {
      continue;
    }
    // Reached by rounds that struck something, as the others continue above; their blast or splash
    // keeps no vertical speed.
    v.y = 0.0f;
  }
  // The last run's short list must not serve tests made after this loop.
  proxie.forget_gathered_objects();
}

void weapon::gather_objects_near_rounds(std::int32_t first, std::int32_t last, float step) {
  proxie.forget_gathered_objects();
  vector3 lo{}, hi{};
  bool any = false;
  for (std::int32_t i = first; i < last; ++i) {
    if (rounds->type[i] != sprinkle::bullet) continue;
    const vector3& p = rounds->position[i];
    // The first bullet sets both corners, so the box does not stretch to the origin. A run without
    // bullets gathers nothing.
    lo = any ? vector3{std::fmin(lo.x, p.x), std::fmin(lo.y, p.y), std::fmin(lo.z, p.z)} : p;
    hi = any ? vector3{std::fmax(hi.x, p.x), std::fmax(hi.y, p.y), std::fmax(hi.z, p.z)} : p;
    any = true;
  }
  if (!any) return;
  proxie.hit_margin = std::fmax(2.0f, step);  // the margin every round's test takes
  proxie.gather_objects_near(lo, hi);
}

void weapon::update_projectile() {
  if (!shell) return;
  const float dt = proxie.sim_frame_time, ft = proxie.frame_time;
  const float altitude = shell->world_position().y + proxie.origin_offset[1];
  const float rho = density_at(altitude);
  // Kept in a field because update_sounds makes a bomb's whistle from it.
  dynamic_pressure = 0.5f * rho * speed * speed;
  const float drag = dynamic_pressure * cross_section * cd0;
  const vector3 f = math::vec3_normalize(matrix_forward(shell->world));
  const float push = shot_timer <= burn_time ? thrust - drag : -drag;
  // Thrust and drag both act along the shell's nose. load() holds a shell's mass at 1 or more, so
  // the division has no zero case.
  velocity += (dt * push / mass) * f;
  speed = math::length(velocity);
  const bool in_air = altitude > proxie.tide_alt;

  if (weapon_guided && target) {
    vector3 aim = target->world_position();
    // The aim point stays 3 m above the water for a weapon that bursts on it and 3 m below for one
    // that runs under it.
    aim.y = explodes_in_water ? std::fmax(aim.y, water_level() + 3.0f)
                              : std::fmin(aim.y, water_level() - 3.0f);
    vector3 to = aim - shell->world_position();
    const float n = math::length(to);
    to = n > 0.0f ? (1.0f / n) * to : f;
    const float yaw_error = wrap(std::atan2(to.x, to.z) - std::atan2(f.x, f.z));
    const float pitch_error = wrap(std::atan2(-to.y, to.z) - std::atan2(-f.y, f.z));
    // The lock is lost beyond 60 degrees off the nose or within a tenth of a second of flight, 30
    // m at 300 m/s. The shell then flies on unguided.
    if (math::dot(f, to) < 0.5f || n < 0.1f * speed) {
      target = nullptr;
    } else {
      // Steering strength grows with flight time up to 4 per second, so turns are gentle just
      // after launch.
      const float k = std::fmin(4.0f, shot_timer) * ft;
      velocity = turn(velocity, yaw_error * k, pitch_error * k);
      if (in_air && explodes_in_water) {
        // Gravity bends the path by about g*t/speed a frame, and this pitches it up by at least
        // that much. At 100 m/s the factor starts at 2 and falls to 1 after a second.
        const float climb = std::fmax(1.0f, 4.0f - std::log10(std::fmax(1.0f, speed)) - shot_timer) *
                            ft * gravity / std::fmax(gravity, speed);
        velocity = turn(velocity, 0.0f, -climb);
      }
    }
  }
  // The flow sets where the nose points, while the position moves by velocity. Wind and current
  // therefore act through the heading that the next step's thrust and drag follow.
  vector3 flow = velocity;
  if (in_air) {
    velocity.y -= gravity * dt;
    flow = velocity - vector3{proxie.wind_x, 0.0f, proxie.wind_z};
  } else {
    flow = velocity - vector3{proxie.current_x, 0.0f, proxie.current_z};
  }
  const float flow_speed = std::fmax(1.0f, math::length(flow));
  const vector3 p0 = shell->world_position();
  shell->set_rotation(std::atan2(flow.x, flow.z),
                      -std::asin(std::clamp(flow.y / flow_speed, -1.0f, 1.0f)), 0.0f);
  const vector3 p = p0 + dt * velocity;
  vector3 placed = p;
  // The new position is in world axes, but set_position takes the parent's.
  if (shell->parent) placed = math::vec3_transform_coord(p, shell->parent->get_inverse_world());
  shell->set_position(placed.x, placed.y, placed.z);
  if (motor_flame) {
    const float size = shot_timer <= burn_time ? motor_flame->base_size : 0.0f;
    motor_flame->scale_x = motor_flame->scale_y = size;
    motor_flame->scale_z = 4.0f * size;
    motor_flame->update_trail();
  }
  shot_timer += dt;

  float ground = 0.0f;
  const bool in_water = explodes_in_water && p.y < water_level();
  const bool in_ground = ground_below(p, ground);
  const vector3 along = speed > 0.0f ? (1.0f / speed) * velocity : f;
  // The scene is asked about vehicles first and objects second, and not at all once water or
  // ground has stopped the shell, so one step scores at most one such hit.
  const bool vehicle_hit = !in_water && !in_ground && hit_vehicles(p, along, dt * speed);
  const bool object_hit = !in_water && !in_ground && !vehicle_hit && hit_objects(p, along, dt * speed);
  const bool timeout = shot_timer > time_max;
  if (!(in_water || in_ground || vehicle_hit || object_hit || timeout)) return;

  sound_card.restart(sounds[explode_sound].get());
  sound_card.stop(sounds[flight_sound].get());
  if (in_water) {
    proxie.spawn_sized_spray_on_surface(p.x, p.y, p.z, nullptr, kill_radius);
  } else if (in_ground) {
    proxie.spawn_burst(p.x, p.y, p.z, nullptr, kill_radius);
    proxie.spawn_smoke_on_surface(p.x, p.y, p.z, nullptr);
  } else if (object_hit) {
    proxie.spawn_burst(p.x, p.y, p.z, nullptr, kill_radius);
    proxie.spawn_fire_smoke_on_surface(p.x, p.y, p.z, nullptr);
  } else if (!vehicle_hit) {
    // What is left here is a timeout, which bursts in mid-air; a vehicle hit draws no burst of its
    // own at this point.
    proxie.spawn_burst(p.x, p.y, p.z, nullptr, kill_radius);
  }
  proxie.apply_blast(p.x, p.y, p.z, kill_radius);
  return_shell();
  // With max_rounds 4, the end of the fourth flight hides the shell and stops the weapon.
  if (app.limited_ammo && rounds_fired > max_rounds - 1) {
    shell->active = 0;
    stopped = 1;
  }
  projectile_flying = 0;
  target = nullptr;
}

void weapon::update_bomb_sight() {
  if (!shell || !base || !impact_marker) return;
  const vector3 s = shell->world_position();
  float ground = 0.0f;
  proxie.get_ground_height(s.x, s.z, ground);
  const float h = std::fmax(0.0f, s.y - ground);
  const float dt = proxie.sim_frame_time;
  const vector3 v = dt > 0.0f ? (1.0f / dt) * base->displacement : vector3{};
  // The drag-free fall time from height h: level flight at 490.5 m gives 98.1 / 9.81 = 10 s. h is
  // held at zero or more, so the root is real. The ground is sampled under the shell, not at the
  // impact.
  const float t = (v.y + std::sqrt(v.y * v.y + 2.0f * gravity * h)) / gravity;
  impact_marker->set_position(s.x + t * v.x, ground, s.z + t * v.z);
  target = impact_marker;
  // Three seconds of slack keep the timeout from ending the fall early.
  time_max = t + 3.0f;
}

void weapon::predict_impact() {
  if (!is_bomb || !shell || !impact_marker) return;
  const float dt = proxie.sim_frame_time;
  vector3 p = shell->world_position();
  vector3 v = dt > 0.0f ? (1.0f / dt) * shell->displacement : vector3{};
  int steps = 0;
  // Each pass is one second of fall with drag, so the step count is also the time in seconds:
  // ground reached after 12 steps gives a time_max of 15.
  for (; steps < max_prediction_steps; ++steps) {
    float ground = 0.0f;
    if (ground_below(p, ground)) break;
    const float s = math::length(v);
    const float q = 0.5f * density_at(p.y + proxie.origin_offset[1]) * s * s;
    if (s > 0.0f) v -= (q * cross_section * cd0 / mass / s) * v;
    p += v;
    v.y -= gravity;
    // If the numbers run away the old marker, target and time_max stay as they were.
    if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z)) return;
  }
  impact_marker->set_position(p.x, p.y, p.z);
  target = impact_marker;
  time_max = static_cast<float>(steps) + 3.0f;
}
