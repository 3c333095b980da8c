// The precipitation cube: seeding, following the camera, falling and wrapping, the wind and lift
// streaks of the line mode, and the drawing of both.
#include "environment/rain.h"

#include <algorithm>
#include <cmath>

#include "app/d3d_app.h"
#include "environment/clouds.h"
#include "platform/gfx/device.h"
#include "platform/math/math.h"
#include "platform/os/random.h"
#include "scene/scene_proxie.h"
#include "scene_graph/frame.h"

namespace gfx = platform::gfx;
namespace math = platform::math;
namespace value = gfx::value;

namespace {

constexpr std::uint32_t particle_fvf = gfx::fvf::xyz | gfx::fvf::tex1;
constexpr std::uint32_t streak_fvf = gfx::fvf::xyz | gfx::fvf::diffuse;
constexpr std::int32_t streak_interval_ms = 40;
constexpr std::int32_t streak_life_ms = 1000;
constexpr float max_streak_step = 0.1f;  // seconds
constexpr float rising = 0.1f;           // m/s of lift above which a streak is red
// Tail and head differ only in alpha, 0 against 255, so each line fades in towards the end the air
// is moving to.
constexpr std::uint32_t blue_tail = 0x000000FFu, blue_head = 0xFF0000FFu;
constexpr std::uint32_t red_tail = 0x00FF0000u, red_head = 0xFFFF0000u;
constexpr std::uint32_t clear_white = 0x00FFFFFFu;

float draw() {
  return static_cast<float>(platform::os::random_int()) / platform::os::random_max;
}

// A draw of 0 gives +radius, 0.5 gives 0 and 1 gives -radius.
float spread(float radius) {
  return (1.0f - 2.0f * draw()) * radius;
}

math::vector3 position_of(const rain_vertex& v) {
  return {v.x, v.y, v.z};
}
math::vector3 position_of(const streak_vertex& v) {
  return {v.x, v.y, v.z};
}
template <typename vertex>
void place(vertex& v, const math::vector3& p) {
  v.x = p.x, v.y = p.y, v.z = p.z;
}
template <typename vertex>
void move(vertex& v, const math::vector3& d) {
  v.x += d.x, v.y += d.y, v.z += d.z;
}

// One coordinate brought into centre +- radius by whole cube widths.
float wrap(float p, float centre, float radius) {
  // NaN would survive the arithmetic below and never come back into the cube.
  if (!std::isfinite(p)) return centre;
  const float width = 2.0f * radius;
  // With centre 0 and radius 10, p = 35 lies 25 past the edge: ceil(25 / 20) = 2 widths come off,
  // leaving -5.
  if (p > centre + radius) p -= width * std::ceil((p - centre - radius) / width);
  if (p < centre - radius) p += width * std::ceil((centre - radius - p) / width);
  return p;
}

// Negated so that NaN counts as outside, which gets the streak seeded again.
bool outside(float p, float centre, float radius) {
  return !(std::fabs(p - centre) <= radius);
}

}  // namespace

rain::rain() : box_matrix(math::matrix_identity()) {}

rain::~rain() {
  release();
}

bool rain::init(const char* texture_name) {
  // line_mode has to be set before this call, as it decides which of the arrays exists.
  if (line_mode) {
    streaks = std::make_unique<streak_vertex[]>(streak_capacity);
    birth_times = std::make_unique<std::int32_t[]>(streak_capacity);  // all due at once
    for (int k = 0; 2 * k + 1 < streak_capacity; ++k) {
      const math::vector3 tail = random_point();
      // Alpha 0 keeps a streak invisible until aim_streak gives it a colour. Tails sit at even
      // indices, heads at the odd ones after them.
      streaks[2 * k] = {tail.x, tail.y, tail.z, clear_white};
      streaks[2 * k + 1] = {tail.x + proxie.wind_x, tail.y, tail.z + proxie.wind_z, clear_white};
    }
  } else {
    particles = std::make_unique<rain_vertex[]>(particle_capacity);
    constexpr float uv[3][2] = {{0.5f, 0.0f}, {1.0f, 1.0f}, {0.0f, 1.0f}};
    for (int i = 0; i + 2 < particle_capacity; i += 3) {
      for (int j = 0; j < 3; ++j) {
        const math::vector3 p = random_point();
        // Only the first corner's place lasts; update_particles derives the other two from it
        // whenever it runs unpaused.
        particles[i + j] = {p.x, p.y, p.z, uv[j][0], uv[j][1]};
      }
    }
  }
  app.release_texture(&texture);
  // A texture that fails to load is logged and nothing more; init still succeeds.
  if (texture_name && !app.load_texture(texture_name, &texture, 2, true)) {
    app.log("Failed to load %s", texture_name);
  }
  return true;
}

void rain::release() {
  app.release_texture(&texture);
  birth_times.reset();
  particles.reset();
  streaks.reset();
}

void rain::set_density(float density) {
  if (!std::isfinite(density)) return;
  const float share = std::clamp(density, 0.0f, 1.0f);
  // Counts vertices, not drops, and need not be a multiple of 3 or 2. The loops and render use
  // whole groups only: 100 vertices make 33 triangles.
  count = static_cast<std::int32_t>(share * static_cast<float>(capacity()));
}

float rain::density() const {
  return static_cast<float>(count) / static_cast<float>(capacity());
}

math::vector3 rain::centre() const {
  return matrix_position(box_matrix);
}

// Relative to the cube's centre, as are all stored vertices; box_matrix takes them into the world.
math::vector3 rain::random_point() const {
  // Drawn z, y, x, as the streaks are re-seeded.
  const float z = spread(radius), y = spread(radius), x = spread(radius);
  return {x, y, z};
}

void rain::shift(const math::vector3& d) {
  matrix_add_translation(box_matrix, d);
}

void rain::follow_camera(bool move_particles) {
  const math::matrix* eye = proxie.current_camera.world;
  if (!eye) return;
  // The cube is centred 1.5 radii ahead of the eye, so that most of it lies in view.
  const math::vector3 target = matrix_position(*eye) + matrix_forward(*eye) * (1.5f * radius);
  // The wanted centre in the cube's own coordinates. The updates wrap around this point, so small
  // camera moves need no change to the matrix.
  offset = target - centre();
  const float jump = math::length(offset);
  // Up to one radius only `offset` grows. Past that the cube itself moves, which keeps the vertex
  // coordinates small.
  if (!(jump > radius)) return;
  matrix_add_translation(box_matrix, offset);
  // A short jump leaves the particles where they are in the world; a long one carries them.
  if (move_particles && jump < 2.0f * radius) {
    // With radius 10 and an offset of 12 along x, the cube moves by +12 and every vertex by -12,
    // so nothing shifts in the world. From 20 on, the vertices travel with the cube.
    const math::vector3 back = -offset;
    if (particles) {
      for (int i = 0; i < particle_capacity; ++i) move(particles[i], back);
    }
    if (streaks) {
      for (int i = 0; i < streak_capacity; ++i) move(streaks[i], back);
    }
  }
  offset = {};
}

void rain::update() {
  if (line_mode) {
    update_streaks();
    return;
  }
  // Has to come first: it sets the `offset` that update_particles wraps around.
  follow_camera(true);
  if (count > 0 && particles) update_particles(app.paused != 0);
}

void rain::update_particles(bool paused) {
  const math::vector3 o = offset;
  if (paused) {
    // Nothing falls: each particle only wraps, its three corners together.
    for (int k = 0; 3 * k < count - 2; ++k) {
      rain_vertex* v = &particles[3 * k];
      // The first corner decides for all three. Wrapping each corner alone could tear a triangle
      // across the cube.
      const math::vector3 p = position_of(v[0]);
      const math::vector3 d =
          math::vector3{wrap(p.x, o.x, radius), wrap(p.y, o.y, radius), wrap(p.z, o.z, radius)} -
          p;
      for (int j = 0; j < 3; ++j) move(v[j], d);
    }
    last_offset = offset;
    return;
  }
  const float dt = proxie.frame_time;
  const bool in_air = proxie.camera_above_water != 0;
  // Under water the particles drift with the current instead of the wind.
  const float wx = in_air ? proxie.wind_x : proxie.current_x;
  const float wz = in_air ? proxie.wind_z : proxie.current_z;
  const math::vector3 m{wx * dt, -fall_speed * dt, wz * dt};
  // The motion relative to the camera this frame stretches each particle into a streak.
  const math::vector3 rel = m - (offset - last_offset);
  const math::matrix* eye = proxie.current_camera.world;
  const math::vector3 r = eye ? matrix_right(*eye) : math::vector3{1.0f, 0.0f, 0.0f};
  const math::vector3 u = eye ? matrix_up(*eye) : math::vector3{0.0f, 1.0f, 0.0f};
  const float h = size * 0.5f;
  for (int k = 0; 3 * k < count - 2; ++k) {
    rain_vertex* v = &particles[3 * k];
    math::vector3 p = position_of(v[0]);
    // Wrapped before the motion is added, so a particle may stand one step outside the cube until
    // the next update.
    p = {wrap(p.x, o.x, radius), wrap(p.y, o.y, radius), wrap(p.z, o.z, radius)};
    p += m;
    place(v[0], p);
    // The first corner is the tip; the other two form a base `size` wide and `size` below it in
    // the camera's plane, displaced by the relative motion. Built from the camera's axes, the
    // triangle faces the viewer.
    place(v[1], p + rel - r * h - u * size);
    place(v[2], p + rel + r * h - u * size);
  }
  last_offset = offset;
}

void rain::update_streaks() {
  if (!streaks) return;
  const auto now = static_cast<std::int32_t>(proxie.clock_ms);
  // With 16 ms frames the streaks step every third frame, at 48 ms. A clock that has gone back is
  // let through, so the streaks do not freeze until it catches up.
  if (now - last_update < streak_interval_ms && now >= last_update) return;
  const float elapsed = static_cast<float>(now - last_update) * 0.001f;
  // The rate multiplies after the clamp, so at a rate of 4 a step can reach 0.4 s. In a pause dt
  // is 0, yet following the camera and reseeding go on.
  const float dt =
      app.paused ? 0.0f : std::clamp(elapsed, 0.0f, max_streak_step) * proxie.sim_rate;
  last_update = now;
  follow_camera(true);
  const math::vector3 o = offset;
  for (int k = 0; 2 * k + 1 < count; ++k) {
    // Once a second the streak is aimed again from where its tail is, picking up changed wind and
    // lift. Only the even entries of birth_times are used.
    if (now - birth_times[2 * k] > streak_life_ms) {
      birth_times[2 * k] = now;
      aim_streak(k);
    }
    streak_vertex& tail = streaks[2 * k];
    streak_vertex& head = streaks[2 * k + 1];
    // The head lies one second of air motion from the tail, so the difference is a velocity: 10
    // m/s over 0.04 s moves both ends 0.4 m and keeps the length.
    const math::vector3 step = (position_of(head) - position_of(tail)) * dt;
    move(tail, step);
    move(head, step);
    if (outside(tail.x, o.x, radius) || outside(tail.y, o.y, radius) ||
        outside(tail.z, o.z, radius)) {
      scatter_streak(k);
    }
  }
}

// The birth time stays as it was, so the new streak is aimed again when the old one would have
// been.
void rain::scatter_streak(int k) {
  const math::vector3 p = offset + random_point();
  place(streaks[2 * k], p);
  aim_streak(k);
}

float rain::lift_at(const math::vector3& p) const {
  // The air's rise at the point as the vehicles feel it: slope, thermals and clouds.
  float lift = 0.0f;
  // The cube is only ever translated here, so adding its centre is enough to get world
  // coordinates.
  const math::vector3 w = p + centre();
  proxie.get_lift_at(w.x, w.y, w.z, lift);
  return lift;
}

void rain::aim_streak(int k) {
  streak_vertex& tail = streaks[2 * k];
  streak_vertex& head = streaks[2 * k + 1];
  const math::vector3 t = position_of(tail);
  const float lift = lift_at(t);
  // Sinking, still and barely rising air, up to 0.1 m/s, all show blue.
  const bool up = lift > rising;
  tail.color = up ? red_tail : blue_tail;
  head.color = up ? red_head : blue_head;
  place(head, t + math::vector3{proxie.wind_x, lift, proxie.wind_z});
}

void rain::respawn_drops(bool scatter) {
  if (!line_mode || !streaks) return;
  const auto now = static_cast<std::int32_t>(proxie.clock_ms);
  for (int k = 0; 2 * k + 1 < streak_capacity; ++k) {
    // Births lie up to 999 ms ahead, so the next aiming falls between one and two seconds from
    // now, spread over many updates instead of one burst of lift queries.
    birth_times[2 * k] = now + platform::os::random_int() % streak_life_ms;
    if (scatter) place(streaks[2 * k], random_point());
    // Covers the full capacity, not just `count`, so streaks revealed by a higher density are
    // already aimed.
    aim_streak(k);
  }
}

void rain::render() {
  if (count <= 0 || !app.device) return;
  gfx::device& d = *app.device;
  d.set_transform(gfx::transform::world, box_matrix);
  d.set_material(proxie.material_plain);
  if (line_mode) {
    const auto lines = static_cast<std::uint32_t>(count / 2);
    if (!streaks || lines == 0) return;
    // The streaks are still tested against the scene's depth but write none, so a faded tail
    // cannot hide what is drawn later.
    d.set_render_state(gfx::rs::zwrite_enable, 0);
    d.set_render_state(gfx::rs::lighting, 0);
    d.set_texture(0, nullptr);
    d.set_fvf(streak_fvf);
    d.draw_primitive_up(gfx::primitive::line_list, lines, streaks.get(), sizeof(streak_vertex));
    d.set_render_state(gfx::rs::zwrite_enable, 1);
    d.set_render_state(gfx::rs::lighting, 1);
    return;
  }
  const auto triangles = static_cast<std::uint32_t>(count / 3);
  if (!particles || triangles == 0) return;
  const camera_view_pointers& cam = proxie.current_camera;
  // The particles use the camera's near projection where it has one; the usual one is put back at
  // the end for whatever draws next.
  if (cam.projection_near) d.set_transform(gfx::transform::projection, *cam.projection_near);
  // Without a depth test the particles cover the whole scene, whatever their distance.
  d.set_render_state(gfx::rs::zenable, value::zb_false);
  d.set_render_state(gfx::rs::cull_mode, value::cull_none);
  // No normals: the ambient term alone shades them, in the colour of the air (or the water).
  d.set_render_state(gfx::rs::ambient, app.fog_color);
  d.set_texture(0, texture);
  d.set_fvf(particle_fvf);
  d.draw_primitive_up(gfx::primitive::triangle_list, triangles, particles.get(),
                      sizeof(rain_vertex));
  // Fixed values again, not the ones found on entry: ambient goes to 0 and the depth test comes
  // on.
  d.set_render_state(gfx::rs::zenable, value::zb_true);
  d.set_render_state(gfx::rs::cull_mode, static_cast<std::uint32_t>(app.cull_mode));
  d.set_render_state(gfx::rs::ambient, 0);
  if (cam.projection) d.set_transform(gfx::transform::projection, *cam.projection);
}
