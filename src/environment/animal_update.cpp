// An animal's frame: the plug-in's step or the built-in behaviour (steering toward the viewer,
// keeping near it, holding a height, drifting, deciding, taking fright), and the posing of its
// mesh with its 3D sound.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <numbers>
#include <span>

#include "app/sound_device.h"
#include "environment/animal.h"
#include "platform/math/math.h"
#include "platform/model/vertex_mesh.h"
#include "platform/os/random.h"
#include "scene/scene_proxie.h"
#include "scene_graph/frame.h"
#include "scene_graph/mesh.h"
#include "scene_graph/shierarchy.h"
#include "scene_graph/skinned_mesh.h"

namespace {

namespace math = platform::math;
namespace model = platform::model;
using math::vector3;

constexpr float pi = std::numbers::pi_v<float>;

float wrap_angle(float a) {
  if (a > pi) return a - 2.0f * pi;
  if (a < -pi) return a + 2.0f * pi;
  return a;
}

vector3 camera_position() {
  const math::matrix* eye = proxie.current_camera.world;
  return eye ? vector3{eye->m[3][0], eye->m[3][1], eye->m[3][2]} : vector3{};
}

bool finite(float v) {
  return std::isfinite(v);
}

// The clock plus the milliseconds of a duration in seconds, kept within the clock's 32 bits.
std::int32_t clock_after(float seconds) {
  constexpr double low = std::numeric_limits<std::int32_t>::min();
  constexpr double high = std::numeric_limits<std::int32_t>::max();
  const double ms = std::trunc(1000.0 * static_cast<double>(seconds));
  const double until = static_cast<double>(proxie.clock_ms) + (std::isnan(ms) ? 0.0 : ms);
  return static_cast<std::int32_t>(std::clamp(until, low, high));
}

// The byte offset of the position in a vertex, or -1 when the layout has no float3 position.
int position_offset(const model::vertex_format& f) {
  const model::vertex_element* p = f.find(model::vertex_usage::position);
  return p && p->type == model::vertex_type::float3 ? p->offset : -1;
}

}  // namespace

void animal::update() {
  if (!frame) return;
  if (update_fn) {
    update_with_plugin();
  } else {
    update_built_in();
  }
  // The land's update does not reach the managed root: the frame's motions and culling are
  // the animal's own.
  frame->update();
  frame->cull();
}

void animal::update_with_plugin() {
  animal_data& d = *plugin_data;
  const vector3 at = frame->world_position();
  proxie.get_ground_height(at.x, at.z, ground_height);
  proxie.get_water_height(at.x, at.z, water_height);
  const vector3 viewer = camera_position();
  vector3 flow{proxie.current_x, 0.0f, proxie.current_z};
  if (at.y > water_height) proxie.get_local_wind(flow, at.x, at.y, at.z);
  for (int a = 0; a < 3; ++a) {
    d.viewer[a] = (&viewer.x)[a];
    d.position[a] = (&at.x)[a];
    d.wind[a] = (&flow.x)[a];
  }
  d.dt = proxie.frame_time;
  d.time_of_day = proxie.hour;
  d.night = proxie.night;
  d.water_height = water_height;
  d.ground_height = ground_height;

  update_fn(&d);

  // Answers that are not numbers, or name no state, leave the animal as it was.
  if (finite(d.heading) && finite(d.pitch) && finite(d.roll)) {
    frame->set_rotation(d.heading, d.pitch, d.roll);
  }
  if (finite(d.position[0]) && finite(d.position[1]) && finite(d.position[2])) {
    frame->set_position(d.position[0], d.position[1], d.position[2]);
  }
  if (has_sets && d.state >= walk && d.state <= loiter && d.state != state) select_state(d.state);
  if (!finite(d.phase)) d.phase = phase;
  animate(&d.phase);
  phase = d.phase;
  if (d.alarmed) play_sound();
  remove = d.remove != 0;
}

void animal::update_built_in() {
  const float dt = proxie.frame_time;
  const vector3 at = frame->world_position();
  work = camera_position() - at;
  const vector3 v = work;

  // Steering toward the viewer.
  const float e = wrap_angle(std::atan2(v.x, v.z) - heading);
  turn_rate += (e * homing_gain - turn_rate) * dt;
  viewer_distance = std::sqrt(v.x * v.x + v.z * v.z);

  // Kept near the viewer: a jump of twice the range on an axis it has left.
  float jump_x = 0.0f, jump_z = 0.0f;
  if (v.x > rmax) jump_x = 2.0f * rmax;
  if (v.x < -rmax) jump_x = -2.0f * rmax;
  if (v.z > rmax) jump_z = 2.0f * rmax;
  if (v.z < -rmax) jump_z = -2.0f * rmax;
  if (jump_x != 0.0f || jump_z != 0.0f) frame->move_by(jump_x, 0.0f, jump_z);
  if (v.y > 5.0f * rmax) remove = true;

  const vector3 p = frame->world_position();
  proxie.get_ground_height(p.x, p.z, ground_height);
  proxie.get_water_height(p.x, p.z, water_height);

  if (on_ground) {
    if (water_height > ground_height) remove = true;
    heading = wrap_angle(heading + turn_rate);
    frame->set_rotation(heading, 0.0f, 0.0f);
    move_along(0.0f, ground_height - p.y, dt * speed);
  } else {
    if (underwater) {
      target_height = std::max(water_height + altitude, ground_height - min_alt);
      if (target_height > water_height) remove = true;
      drift = vector3{proxie.current_x, 0.0f, proxie.current_z} * dt;
    } else {
      target_height = std::max(ground_height + altitude, water_height + min_alt);
      if (water_height > target_height) remove = true;
      vector3 wind;
      proxie.get_local_wind(wind, p.x, p.y, p.z);
      drift = wind * dt;
    }
    heading = wrap_angle(heading + turn_rate);
    const vector3 d = math::vec3_normalize({0.0f, target_height - p.y, speed});
    frame->set_rotation(heading, -0.5f * d.y, -10.0f * turn_rate);
    frame->move_by(drift.x, drift.y, drift.z);
    const float step = speed * dt;
    move_along(d.x * step, d.y * step, d.z * step);
  }

  // The wing beat and the decisions go on only while the animal does not turn hard.
  if (std::fabs(turn_rate) < min_angle_flap) {
    phase += dt * anim_rate;
    if (has_sets && state != walk && phase > period_of(state)) {
      change_timer = change_time;
      phase = 0.0f;
      select_state(walk);
    }
    animate(&phase);
    change_timer += dt;
    if (change_timer > change_time) {
      choose_motion();
      change_timer = 0.0f;
      if (has_sets && platform::os::random_unit() < loiter_prob) {
        speed = 0.0f;
        homing_gain = 0.0f;
        phase = 0.0f;
        anim_rate = 0.5f * fps;
        select_state(loiter);
      }
    }
    if (proxie.night && !night) remove = true;
  }

  // Fright: the viewer close, on the same side of the water's surface.
  const bool above = frame->world_position().y > water_height;
  if (viewer_distance < rmin && above == (proxie.camera_above_water != 0)) {
    if (has_sets) {
      if (static_cast<std::int64_t>(proxie.clock_ms) <= alarm_until) return;
      speed = 0.0f;
      homing_gain = 0.0f;
      phase = 0.0f;
      anim_rate = 0.5f * fps;
      change_timer = 0.0f;
      select_state(pause);
      alarm_until = clock_after(change_time);
    }
    play_sound();
  }
}

void animal::animate(float* p) {
  if (skin_mesh && has_sets) {
    const float period = period_of(state);
    if (*p > period) *p -= period;
    skin_mesh->set_time(*p);
    skin_mesh->update_world();
  } else if (anim_mesh && animated) {
    if (*p > anim_mesh->max_time) *p -= anim_mesh->max_time;
    anim_mesh->set_time(*p);
  } else if (morph) {
    if (*p > 1.0f) *p -= 1.0f;
    const float s = std::sin(2.0f * pi * *p);
    const float a = (1.0f - s) / 2.0f;
    blend_morph(a, 1.0f - a);
  }
  if (sound) {
    proxie.get_sound_space(frame, work, sound_velocity);
    sound->set_position(work);
    sound->set_velocity(sound_velocity);
  }
}

void animal::blend_morph(float a, float b) {
  model::vertex_mesh& drawn = *morph_mesh->d3dx_mesh;
  const model::vertex_mesh& first = *key_mesh_a->d3dx_mesh;
  const model::vertex_mesh& second = *key_mesh_b->d3dx_mesh;
  const int at_drawn = position_offset(drawn.format());
  const int at_first = position_offset(first.format());
  const int at_second = position_offset(second.format());
  if (at_drawn < 0 || at_first < 0 || at_second < 0) return;
  const std::size_t n =
      std::min({drawn.vertex_count(), first.vertex_count(), second.vertex_count()});
  const std::span<const std::uint8_t> from_a = first.vertex_data();
  const std::span<const std::uint8_t> from_b = second.vertex_data();
  const std::span<std::uint8_t> to = drawn.lock_vertices();
  if (to.empty()) return;
  const std::uint32_t stride_drawn = drawn.format().stride();
  const std::uint32_t stride_a = first.format().stride();
  const std::uint32_t stride_b = second.format().stride();
  for (std::size_t i = 0; i < n; ++i) {
    float pa[3], pb[3], out[3];
    std::memcpy(pa, from_a.data() + i * stride_a + at_first, sizeof pa);
    std::memcpy(pb, from_b.data() + i * stride_b + at_second, sizeof pb);
    for (int k = 0; k < 3; ++k) out[k] = a * pa[k] + b * pb[k];
    std::memcpy(to.data() + i * stride_drawn + at_drawn, out, sizeof out);
  }
  drawn.unlock_vertices();
}

void animal::select_state(std::int32_t s) {
  state = s;
  if (!skin_mesh) return;
  const float set = s == pause ? pause_set : s == loiter ? loiter_set : walk_set;
  skin_mesh->select_animation(static_cast<std::uint32_t>(set));
}

float animal::period_of(std::int32_t s) const {
  return s == pause ? pause_period : s == loiter ? loiter_period : walk_period;
}

void animal::move_along(float dx, float dy, float dz) {
  // The frame's axes carry its scale: the step is divided out so that it stays in metres.
  frame->move_local(dx / scale, dy / scale, dz / scale);
}
