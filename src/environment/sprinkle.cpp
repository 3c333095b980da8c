// Sprinkles: the point sprays' start modes, drag and gravity and their drawing as point sprites
// (additive fire, lit water), and the hull sprays' pairs thrown from the water line, falling,
// slowing and fading as camera-facing billboards.
#include "environment/sprinkle.h"

#include <algorithm>
#include <limits>
#include <bit>
#include <cmath>
#include <new>

#include "app/d3d_app.h"
#include "platform/gfx/device.h"
#include "platform/gfx/resources.h"
#include "platform/math/math.h"
#include "platform/os/random.h"
#include "scene/scene_proxie.h"

namespace gfx = platform::gfx;
namespace math = platform::math;
namespace value = gfx::value;
using gfx::rs;
using math::vector3;

namespace {

// Runs three families of particles in one class, chosen by kind: point sprays, hull sprays and
// gunfire. init has to come first, since it sets the kind and builds the buffer or quad that
// render uses; update and render then branch on the same kind. A point spray is launched by one of
// the start methods and fades as a whole through life, while each hull particle fades through its
// own alpha. Point positions are relative to the emitter's matrix, whereas hull particles and
// bullets are kept in scene coordinates, which is why shift_origin treats them differently.
constexpr float pi = 3.14159265f;
constexpr std::uint32_t point_fvf = gfx::fvf::xyz | gfx::fvf::diffuse;
constexpr std::uint32_t quad_fvf = gfx::fvf::xyz | gfx::fvf::diffuse | gfx::fvf::tex1;

struct textured_vertex {
  float x, y, z;
  float u, v;
};
// The size is also the stride passed to the device, so padding or a new field would misread each
// vertex after the first.
static_assert(sizeof(textured_vertex) == 20);
constexpr std::uint32_t textured_fvf = gfx::fvf::xyz | gfx::fvf::tex1;

// A square as two triangles (top-left, top-right, bottom-left), (bottom-right, bottom-left,
// top-right) of its corners, each with its texture coordinate.
textured_vertex* put_square(textured_vertex* out, const textured_vertex& tl,
                            const textured_vertex& tr, const textured_vertex& bl,
                            const textured_vertex& br) {
  // Returns the place after the six vertices written, so the calls can be chained through out.
  for (const textured_vertex* c : {&tl, &tr, &bl, &br, &bl, &tr}) *out++ = *c;
  return out;
}

// The gun's geometry for bullets of size h: the tracer's head facing forward and its streaks
// along the flight in the horizontal and the vertical plane, then for each of the 16 animation
// frames a square of half size 5h and one of 10h, textured with that frame's cell of a 4 x 4
// atlas.
void write_gunfire_geometry(textured_vertex* out, float h) {
  // The streaks run from h ahead of the bullet to 3h behind it, four bullet sizes in all.
  const float a = 0.5f * h, front = h, back = -3.0f * h;
  // The head and the two streaks fill the first 18 vertices, the six triangles render_gunfire
  // draws for a bullet.
  out = put_square(out, {-a, a, 0, 0.25f, 0}, {a, a, 0, 0.75f, 0}, {-a, -a, 0, 0.25f, 0.5f},
                   {a, -a, 0, 0.75f, 0.5f});
  out = put_square(out, {-a, 0, front, 1, 0.5f}, {a, 0, front, 1, 1}, {-a, 0, back, 0, 0.5f},
                   {a, 0, back, 0, 1});
  out = put_square(out, {0, a, front, 1, 1}, {0, -a, front, 1, 0.5f}, {0, a, back, 0, 1},
                   {0, -a, back, 0, 0.5f});
  // All small squares come before all large ones. render_gunfire finds them through
  // small_atlas_start and large_atlas_start, so the order here and those offsets must agree.
  for (const float half : {5.0f * h, 10.0f * h}) {
    for (int f = 0; f < sprinkle::impact_frames; ++f) {
      // Frames run along the rows of the atlas: frame 6 is column 2 of row 1, so its cell starts
      // at u 0.5 and v 0.25.
      const float u0 = static_cast<float>(f % 4) / 4.0f, v0 = static_cast<float>(f / 4) / 4.0f;
      const float u1 = u0 + 0.25f, v1 = v0 + 0.25f;
      out = put_square(out, {-half, half, 0, u0, v0}, {half, half, 0, u1, v0},
                       {-half, -half, 0, u0, v1}, {half, -half, 0, u1, v1});
    }
  }
}

struct point_vertex {
  float x, y, z;
  std::uint32_t color;
};
static_assert(sizeof(point_vertex) == 16);
static_assert(sizeof(sprinkle::quad_vertex) == 24);

// 0..1 and -1..1 from one draw of the program's generator.
float unit_draw() {
  return static_cast<float>(platform::os::random_int()) /
         static_cast<float>(platform::os::random_max);
}
float signed_draw() { return 1.0f - 2.0f * unit_draw(); }

std::uint32_t byte(std::int32_t v) { return static_cast<std::uint32_t>(std::clamp(v, 0, 255)); }

std::uint32_t argb(std::int32_t a, std::int32_t r, std::int32_t g, std::int32_t b) {
  return byte(a) << 24 | byte(r) << 16 | byte(g) << 8 | byte(b);
}

// A float as the device takes it in a render state.
std::uint32_t float_bits(float f) { return std::bit_cast<std::uint32_t>(f); }

// The result is used as a divisor, so a missing or non-positive field of view is replaced by 1.
float camera_fov() {
  const float* fov = proxie.current_camera.fov;
  return fov && *fov > 0.0f ? *fov : 1.0f;
}

// The render states a draw changes, each put back as the draw found it when it ends.
class state_scope {
 public:
  explicit state_scope(gfx::device& d) : d_(d) {}
  ~state_scope() {
    // Undoes the changes in reverse order, on every way out of the draw.
    while (n_ > 0) {
      --n_;
      d_.set_render_state(states_[n_], values_[n_]);
    }
  }
  // A copy would put the same states back a second time from its own destructor.
  state_scope(const state_scope&) = delete;
  state_scope& operator=(const state_scope&) = delete;

  void set(rs state, std::uint32_t v) {
    // Only the first set of a state records its old value, so setting it again still restores what
    // the draw found. Past 16 different states a change is applied but not recorded; the fire
    // spray uses 11.
    if (n_ < capacity && std::find(states_, states_ + n_, state) == states_ + n_) {
      states_[n_] = state;
      values_[n_++] = d_.get_render_state(state);
    }
    d_.set_render_state(state, v);
  }

 private:
  static constexpr int capacity = 16;
  gfx::device& d_;
  rs states_[capacity] = {};
  std::uint32_t values_[capacity] = {};
  int n_ = 0;
};

// Point sprites whose size falls with the distance: size in pixels = the viewport's height x
// `size` / distance.
void point_sprites(state_scope& states, float size) {
  states.set(rs::point_sprite_enable, 1);
  states.set(rs::point_scale_enable, 1);
  states.set(rs::point_size, float_bits(size));
  states.set(rs::point_size_min, float_bits(0.0f));
  // With A and B zero and C one, Direct3D's scale factor sqrt(1 / (A + B*D + C*D*D)) becomes 1 /
  // D. A size of 0.5 at distance 100 covers 5 pixels in a viewport 1000 high.
  states.set(rs::point_scale_a, float_bits(0.0f));
  states.set(rs::point_scale_b, float_bits(0.0f));
  states.set(rs::point_scale_c, float_bits(1.0f));
}

}  // namespace

sprinkle::sprinkle() { set_name("sprinkle"); }

sprinkle::~sprinkle() { release_resources(); }

void sprinkle::release_resources() {
  gfx::release(vertex_buffer);
  for (gfx::texture*& t : textures) {
    if (t) app.release_texture(&t);
  }
}

void sprinkle::clear() {
  frame::clear();
  release_resources();
}

// Builds what the given kind needs. Point sprays and gunfire fail without a device or a vertex
// buffer, while hull sprays draw from the quad in memory and need neither here.
bool sprinkle::init(const char* texture_name, std::int32_t spray_kind) {
  kind = spray_kind;
  // Frees what an earlier init left behind, so the same object can be prepared again with another
  // kind.
  release_resources();
  if (kind == gunfire) return init_gunfire();
  if (hull_kind()) {
    // render_hull overwrites the positions and colours for each particle; the texture coordinates
    // set here are what stays.
    const float h = 0.5f * size;
    quad[0] = {-h, -h, 0.0f, 0xFFFFFFFFu, 0.0f, 1.0f};
    quad[1] = {h, -h, 0.0f, 0xFFFFFFFFu, 1.0f, 1.0f};
    quad[2] = {-h, h, 0.0f, 0xFFFFFFFFu, 0.0f, 0.0f};
    quad[3] = {h, h, 0.0f, 0xFFFFFFFFu, 1.0f, 0.0f};
  } else {
    // The points of a spray that has not started yet: a random cube of half size `power`.
    for (vector3& p : position) {
      p.x = power * signed_draw();
      p.y = power * signed_draw();
      p.z = power * signed_draw();
    }
    if (!app.device ||
        !KS_CHECK(app.device->create_vertex_buffer(max_points * sizeof(point_vertex), 0, point_fvf,
                                                   gfx::pool::managed, &vertex_buffer))) {
      return false;
    }
    const std::uint32_t white[4] = {0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu};
    write_points(max_points, white);
  }
  if (texture_name && (point_kind() || hull_kind())) {
    app.load_texture(texture_name, &textures[0], 2, true);
  }
  return true;
}

bool sprinkle::init_gunfire() {
  if (!app.device ||
      !KS_CHECK(app.device->create_vertex_buffer(gunfire_vertices * sizeof(textured_vertex), 0,
                                                 textured_fvf, gfx::pool::managed,
                                                 &vertex_buffer))) {
    return false;
  }
  void* data = nullptr;
  if (KS_CHECK(vertex_buffer->lock(0, 0, &data, 0))) {
    write_gunfire_geometry(static_cast<textured_vertex*>(data), size);
    vertex_buffer->unlock();
  }
  // The index follows the use in render_gunfire: 0 for tracers, 1 for water splashes, 2 for the
  // remaining small impacts, 3 for blasts.
  app.load_texture("graphics\\flame.dds", &textures[0], 3, true);
  app.load_texture("graphics\\splash.dds", &textures[1], 2, true);
  app.load_texture("graphics\\splash.dds", &textures[2], 2, true);
  app.load_texture("graphics\\blast.dds", &textures[3], 3, true);
  return true;
}

// The shared launch of a point spray. The callable fills in an elevation, an azimuth, a speed and
// optionally a factor on the horizontal part for each point, and all points start at the emitter
// with full life.
template <typename start_draws>
void sprinkle::start_points(start_draws draws) {
  life = start_life;
  const std::int32_t n = std::clamp(count, 0, max_points);
  for (std::int32_t i = 0; i < n; ++i) {
    float e = 0.0f, a = 0.0f, v = 0.0f, across = 1.0f;
    draws(e, a, v, across);
    // The azimuth is measured from +z toward +x: elevation 0, azimuth pi/2 and speed 10 give the
    // velocity (10, 0, 0).
    const float flat = std::cos(e) * v * across;
    velocity[i] = {std::sin(a) * flat, std::sin(e) * v, std::cos(a) * flat};
    position[i] = {};
  }
  if (vertex_buffer && n > 0) {
    // The points are written fully transparent, so nothing shows until update_points gives them
    // their colours.
    const std::uint32_t none[4] = {};
    write_points(n, none);
  }
}

// Throws the points in all directions, with elevations from -90 to 90 degrees. Speeds lie between
// one and two times 5 * sqrt(power): a power of 4 gives 10 to 20.
void sprinkle::start_burst() {
  const float v0 = 5.0f * std::sqrt(power);
  start_points([v0](float& e, float& a, float& v, float&) {
    e = signed_draw() * pi / 2.0f;
    a = signed_draw() * 2.0f * pi;
    v = (unit_draw() + 1.0f) * v0;
  });
}

// Throws the points upward only, and across cuts the horizontal speed to a quarter. A point drawn
// at 45 degrees therefore leaves at about 76 degrees.
void sprinkle::start_fountain() {
  const float v0 = 5.0f * std::sqrt(power);
  start_points([v0](float& e, float& a, float& v, float& across) {
    e = unit_draw() * pi / 2.0f;
    a = signed_draw() * 2.0f * pi;
    v = (unit_draw() + 1.0f) * v0;
    across = 0.25f;
  });
}

// Only the direction of d matters, not its length, since it is reduced to two angles. Each point
// strays up to 0.1 radian in both and flies at 0.2 to 1.2 times the power. A zero d aims level
// along +z.
void sprinkle::start_jet(const vector3& d) {
  const float e0 = std::atan2(d.y, std::sqrt(d.x * d.x + d.z * d.z));
  const float a0 = std::atan2(d.x, d.z);
  const float p = power;
  start_points([e0, a0, p](float& e, float& a, float& v, float&) {
    e = e0 + signed_draw() * 0.1f;
    a = a0 + signed_draw() * 0.1f;
    v = (unit_draw() + 0.2f) * p;
  });
}

void sprinkle::update() {
  if (point_kind()) {
    update_points();
  } else if (hull_kind()) {
    update_hull();
  } else if (kind == gunfire) {
    update_gunfire();
  }
  frame::update();
}

// Ages the whole spray with one factor, colours it in four shades and moves the points. The spray
// is marked dead once life falls below 1.
void sprinkle::update_points() {
  const float dt = proxie.frame_time, dts = proxie.sim_frame_time;
  // Without a power the spray has no speed and no drag to end it: it goes at once.
  if (!(power > 0.0f) || !std::isfinite(power)) {
    dead = 1;
    return;
  }
  // A hidden or empty spray loses life at a fixed rate without moving, so it still ends when
  // nobody sees it.
  if (count <= 0 || !visible) {
    life *= 1.0f - 2.0f * dt;
    if (life < 1.0f) dead = 1;
    return;
  }
  count = std::min(count, max_points);
  // The same factor slows the points and shortens the life, so a stronger spray flies farther and
  // lasts longer. A power of 4 loses 5 times dt: a frame of 0.02 s gives 0.9.
  const float k = 1.0f - dt * 10.0f / std::sqrt(power);
  life *= k;
  std::uint32_t colors[4];
  // A long frame can turn the factor negative: power 1 and 0.2 s give -1. The clamp keeps the
  // conversion in range, and the negative life then ends the spray below.
  const auto t = static_cast<std::int32_t>(std::clamp(life, -1.0f, start_life));
  if (kind == fire_spray) {
    // White when young, then yellow, red, and dark and clear.
    for (int n = 0; n < 4; ++n) {
      // The four shades are four ages seen at once: at t = 255, c is 255, 191, 127 and 63. The
      // second becomes red 191, green 63 and no blue.
      const std::int32_t c = t - 64 * n;
      colors[n] = argb(c, c, c - 128, c - 256);
    }
  } else {
    // More sunlight gives darker greys: a sun value of 1 yields 205, 180, 155 and 130. The life
    // goes into alpha alone, so water clears without changing its shade.
    const auto g = static_cast<std::int32_t>(50.0f * proxie.sun_color[1]);
    for (int n = 0; n < 4; ++n) {
      const std::int32_t grey = (255 - g - 25 * n) & 0xFF;
      colors[n] = argb(t, grey, grey, grey);
    }
  }
  // Drag and gravity on the real frame time, the travel on the simulated one.
  const float fall = kind == water_spray ? 9.81f * dt : 0.0f;
  for (std::int32_t i = 0; i < count; ++i) {
    vector3& v = velocity[i];
    v *= k;
    v.y -= fall;
    position[i] += v * dts;
  }
  if (vertex_buffer) write_points(count, colors);
  if (life < 1.0f) dead = 1;
}

// Neighbouring points take the four colours in turn. n must not exceed max_points, the size the
// buffer was created with. If the lock fails, the previous contents stay.
void sprinkle::write_points(std::int32_t n, const std::uint32_t (&colors)[4]) {
  void* data = nullptr;
  if (!KS_CHECK(vertex_buffer->lock(0, 0, &data, 0))) return;
  auto* out = static_cast<point_vertex*>(data);
  for (std::int32_t i = 0; i < n; ++i) {
    out[i] = {position[i].x, position[i].y, position[i].z, colors[i % 4]};
  }
  vertex_buffer->unlock();
}

// Moves the particles and throws new pairs in sub-steps, newest at the front of the arrays. A
// hidden hull drops its particles, so the spray builds up anew when it is seen again.
void sprinkle::update_hull() {
  if (!visible) {
    count = 0;
    return;
  }
  const float dts = proxie.sim_frame_time;
  const vector3 current{proxie.current_x, 0.0f, proxie.current_z};
  // Speed is measured through the water: a hull merely drifting with the current has none and
  // throws no spray.
  const vector3 travel = dts > 0.0f ? displacement * (1.0f / dts) - current : vector3{};
  speed = math::length(travel);
  const float v = std::max(1.0f, speed);
  // A pair every size x emit_spacing metres through the water, at most ten sub-steps a frame.
  const float spacing = size * emit_spacing / v;
  const float steps = spacing > 0.0f && dts >= 0.0f ? dts / spacing + 1.0f
                                                    : static_cast<float>(max_hull_sub_steps);
  // There is at least one sub-step, and each throws a pair, so even a frame that covers less than
  // one spacing adds one. Beyond the cap the pairs of a long frame lie farther apart.
  const int n = static_cast<int>(std::min(steps, static_cast<float>(max_hull_sub_steps)));
  const float h = dts / static_cast<float>(n);
  // A spray without size has no particle that shows: each fades at once.
  const float fade =
      size > 0.0f ? h * fade_rate / size : std::numeric_limits<float>::infinity();
  // The other hull kinds fall at a quarter of 9.81, so their particles hang longer over the water.
  const float gravity = kind == bow_spray ? 9.81f : 2.4525f;

  const vector3 forward = matrix_forward(world);
  vector3 base = world_position();
  if (kind == bow_spray) base = base + bow_offset * forward;
  float water = 0.0f;
  proxie.get_water_height(base.x, base.z, water);
  // The bow's spray starts on the water surface, the other kinds' half a particle size below it.
  base.y = kind == bow_spray ? water : water - 0.5f * size;
  vector3 right = matrix_right(world);
  // Flattening the side vector keeps both halves of a pair level when the hull heels. When it
  // points straight up or down nothing is left to normalise, and the x axis stands in.
  right.y = 0.0f;
  const float across = math::length(right);
  right = across > 1e-6f ? right * (1.0f / across) : vector3{1.0f, 0.0f, 0.0f};
  const bool emits = emitting && speed > 2.5f;

  for (int step = 0; step < n; ++step) {
    for (std::int32_t i = 0; i < count; ++i) {
      vector3& u = velocity[i];
      u.y -= gravity * h;
      position[i] += u * h;
      if (emits) position[i] += current * h;
      // The speed loses twice the step each time: 10 percent in a step of 0.05 s.
      u -= (2.0f * h) * u;
      alpha[i] -= fade;
    }
    // The count creeps on while the last counted particle still shows, and drops once it faded.
    const std::int32_t m = std::max(count - 1, 0);
    count = alpha[m] >= 0.0f ? std::min(count + 1, max_hull_drops) : m;
    if (emits) {
      // Makes room for the new pair in front. The arrays must hold max_hull_drops + 2 entries,
      // since count may already be at its maximum, and the copy runs backward because the ranges
      // overlap.
      std::copy_backward(position, position + count, position + count + 2);
      std::copy_backward(velocity, velocity + count, velocity + count + 2);
      std::copy_backward(alpha, alpha + count, alpha + count + 2);
      std::copy_backward(particle_size, particle_size + count, particle_size + count + 2);
      const float q = 0.25f * size;
      vector3 jitter;
      jitter.z = q * signed_draw();
      // The vertical jitter only raises the pair, by up to half a particle size.
      jitter.y = q * (signed_draw() + 1.0f);
      jitter.x = q * signed_draw();
      const vector3 p = base + jitter;
      particle_size[0] = (unit_draw() + 0.5f) * size;
      particle_size[1] = (unit_draw() + 0.5f) * size;
      // Alpha falls by fade_rate / size per second, so fade_rate cancels out and a particle
      // reaches zero after life_factor * size seconds.
      alpha[0] = alpha[1] = life_factor * fade_rate;
      position[0] = p + (0.5f * spread) * right;
      position[1] = p - (0.5f * spread) * right;
      if (kind == bow_spray) {
        // Thrown sideways at the hull's speed, and up.
        velocity[0] = speed * right + vector3{0.0f, particle_size[0], 0.0f};
        velocity[1] = -speed * right + vector3{0.0f, particle_size[1], 0.0f};
      } else {
        // The particle's size doubles as its upward speed, so larger particles rise higher.
        velocity[0] = {0.0f, particle_size[0], 0.0f};
        velocity[1] = {0.0f, particle_size[1], 0.0f};
      }
    }
    // Moves the source along the hull's path, so the pairs of one frame are spread out instead of
    // starting from one spot.
    base += travel * h;
  }
}

// Flies the bullets, runs the impacts' animations and fires at most one shot. For an entry that is
// no longer a bullet, velocity.y holds its animation frame, advanced by impact_fps per second.
void sprinkle::update_gunfire() {
  // Out of view the gun's bullets neither fly nor leave.
  if (!visible) return;
  const float dt = proxie.frame_time, dts = proxie.sim_frame_time;
  count = std::clamp(count, 0, max_bullets);
  for (std::int32_t i = 0; i < count; ++i) {
    if (type[i] == bullet) {
      velocity[i].y -= 9.81f * dt;
      position[i] += velocity[i] * dts;
    } else {
      velocity[i].y += impact_fps * dt;
    }
  }
  // The subtraction is unsigned and then read as signed, so it holds across a wrap of the clock:
  // clock 5 against a due time of -5 gives 10 ms overdue.
  const auto since_due = static_cast<std::int32_t>(proxie.clock_ms -
                                                   static_cast<std::uint32_t>(next_shot_ms));
  if (!emitting || since_due <= 0) return;
  // The count is raised before the shift, so the copies move count - 1 entries and the oldest one
  // falls off when the list is full.
  count = std::min(count + 1, max_bullets);
  std::copy_backward(type, type + count - 1, type + count);
  std::copy_backward(velocity, velocity + count - 1, velocity + count);
  std::copy_backward(position, position + count - 1, position + count);
  type[0] = bullet;
  position[0] = world_position();
  velocity[0] = speed * math::vec3_normalize(matrix_forward(world));
  // The interval counts from now and not from the time the shot was due, so a slow frame is not
  // followed by a burst of late shots.
  next_shot_ms = static_cast<std::int32_t>(proxie.clock_ms + static_cast<std::uint32_t>(interval_ms));
  fired = 1;
}

void sprinkle::shift_origin() {
  // Point positions are relative to the emitter and move with its matrix, so shifting them as well
  // would displace the spray.
  if (point_kind()) return;
  const vector3 s{proxie.origin_shift[0], proxie.origin_shift[1], proxie.origin_shift[2]};
  const std::int32_t n = std::clamp(count, 0, max_points);
  for (std::int32_t i = 0; i < n; ++i) position[i] -= s;
}

void sprinkle::render() {
  if (proxie.render_pass == 1 || proxie.transparent_pass == 1) return;
  frame::render();
  if (count <= 0 || !visible || !app.device) return;
  if (point_kind() && vertex_buffer && power > 0.0f && std::isfinite(power)) {
    render_points();
  } else if (hull_kind()) {
    render_hull();
  } else if (kind == gunfire && vertex_buffer) {
    render_gunfire();
  }
}

void sprinkle::render_points() {
  gfx::device& d = *app.device;
  state_scope states(d);
  d.set_transform(gfx::transform::world, world);
  d.set_material(proxie.material_plain);
  states.set(rs::zwrite_enable, 0);
  if (kind == fire_spray) {
    states.set(rs::dest_blend, value::blend_one);
    // The sprites are added to the picture, so black fog makes distant fire fade to nothing, where
    // coloured fog would add its own light.
    states.set(rs::fog_color, 0xFF000000u);
    states.set(rs::lighting, 0);
    // Fire shrinks as it burns down: a life of 200 gives the full size and 100 half of it.
    // Dividing by the field of view enlarges the sprites when the camera zooms in.
    point_sprites(states, life * 0.005f * size / camera_fov());
  } else {
    states.set(rs::ambient, app.ambient_color);
    // The ambient light then multiplies the vertex colours, which is how the greys from
    // update_points reach the screen.
    states.set(rs::ambient_material_source, value::mcs_color1);
    point_sprites(states, 2.0f * size / camera_fov());
  }
  d.set_texture(0, textures[0]);
  d.set_fvf(point_fvf);
  d.set_stream_source(0, vertex_buffer, 0, sizeof(point_vertex));
  d.draw_primitive(gfx::primitive::point_list, 0,
                   static_cast<std::uint32_t>(std::min(count, max_points)));
}

void sprinkle::render_hull() {
  gfx::device& d = *app.device;
  state_scope states(d);
  d.set_transform(gfx::transform::world, world);
  d.set_material(proxie.material_plain);
  states.set(rs::cull_mode, value::cull_none);
  states.set(rs::zwrite_enable, 0);
  const std::int32_t grey = static_cast<std::int32_t>(165.0f * proxie.sun_color[1]) & 0xFF;
  states.set(rs::ambient, argb(255, grey, grey, grey));
  d.set_texture(0, textures[0]);
  d.set_fvf(quad_fvf);

  // Older particles first while the camera is ahead of the hull, newer ones first behind it.
  const vector3 forward = matrix_forward(world);
  const vector3 front = world_position() + (bow_offset + size) * forward;
  const math::matrix* eye = proxie.current_camera.world;
  const vector3 camera = eye ? matrix_position(*eye) : vector3{};
  // The dot product turns negative once the camera has passed the point in front of the bow.
  const bool ahead = math::dot(front - camera, forward) < 0.0f;
  static const math::matrix identity = math::matrix_identity();
  const math::matrix& turn =
      proxie.current_camera.billboard_rotation ? *proxie.current_camera.billboard_rotation
                                               : identity;
  const std::int32_t n = std::min(count, max_hull_drops);
  for (std::int32_t j = 0; j < n; ++j) {
    // Index 0 is the newest, so counting down draws the oldest first. Depth writes are off, which
    // leaves the blending to depend on this order.
    const std::int32_t i = ahead ? n - 1 - j : j;
    // A particle shrinks as it fades: at alpha 127.5 it has half its size. An alpha above 255
    // enlarges it further, although the colour's alpha is cut at 255.
    const float k = alpha[i] * particle_size[i] / 255.0f;
    // Written as a negation so that NaN is skipped too. A spray of size 0 produces one, from an
    // infinite negative alpha times a zero size.
    if (!(k >= 0.0f)) continue;
    const std::uint32_t colour = byte(static_cast<std::int32_t>(std::clamp(alpha[i], 0.0f, 255.0f)))
                                     << 24 |
                                 0x00FFFFFFu;
    const float corners[4][2] = {{-k, -k}, {k, -k}, {-k, k}, {k, k}};
    for (int c = 0; c < 4; ++c) {
      quad[c].x = corners[c][0];
      quad[c].y = corners[c][1];
      quad[c].color = colour;
    }
    math::matrix m = turn;
    m.m[3][0] = position[i].x;
    m.m[3][1] = position[i].y;
    m.m[3][2] = position[i].z;
    d.set_transform(gfx::transform::world, m);
    d.draw_primitive_up(gfx::primitive::triangle_strip, 2, quad, sizeof quad[0]);
  }
}

// Draws tracers and impacts from the one buffer that init_gunfire filled. The states are set for
// tracers first, and each impact changes what it needs and puts it back.
void sprinkle::render_gunfire() {
  gfx::device& d = *app.device;
  d.set_material(proxie.material_plain);
  d.set_fvf(textured_fvf);
  d.set_stream_source(0, vertex_buffer, 0, sizeof(textured_vertex));
  d.set_render_state(rs::dest_blend, value::blend_one);
  d.set_render_state(rs::fog_color, 0xFF000000u);
  d.set_render_state(rs::lighting, 0);
  d.set_render_state(rs::cull_mode, value::cull_none);
  d.set_render_state(rs::zwrite_enable, 0);
  static const math::matrix identity = math::matrix_identity();
  const math::matrix& facing =
      proxie.current_camera.yaw_rotation ? *proxie.current_camera.yaw_rotation : identity;
  const std::int32_t n = std::min(count, max_bullets);
  for (std::int32_t i = 0; i < n; ++i) {
    // Tracers take the emitter's present orientation, impacts the camera's yaw; only the position
    // belongs to each entry.
    math::matrix m = type[i] == bullet ? world : facing;
    m.m[3][0] = position[i].x;
    m.m[3][1] = position[i].y;
    m.m[3][2] = position[i].z;
    if (type[i] == bullet) {
      d.set_texture(0, textures[0]);
      d.set_transform(gfx::transform::world, m);
      d.draw_primitive(gfx::primitive::triangle_list, 0, 6);
      continue;
    }
    const float f = velocity[i].y;
    // Rejects NaN and finished animations before the conversion to an integer. A finished impact
    // keeps its place in the list and is just not drawn.
    if (!(f >= 0.0f && f < static_cast<float>(impact_frames))) continue;
    // Each frame takes six vertices, so a value of 2.7 shows frame 2, starting 12 vertices into
    // its set.
    const auto frame_start = static_cast<std::uint32_t>(6 * static_cast<int>(f));
    d.set_transform(gfx::transform::world, m);
    d.set_render_state(rs::dest_blend, value::blend_inv_src_alpha);
    if (type[i] == blast) {
      d.set_texture(0, textures[3]);
      d.draw_primitive(gfx::primitive::triangle_list, large_atlas_start + frame_start, 2);
    } else {
      // Splashes are lit by the scene's ambient light, while a blast keeps lighting off and shows
      // at its own brightness.
      d.set_render_state(rs::lighting, 1);
      d.set_render_state(rs::ambient, app.ambient_color);
      d.set_texture(0, textures[type[i] == water_splash ? 1 : 2]);
      d.draw_primitive(gfx::primitive::triangle_list, small_atlas_start + frame_start, 2);
      d.set_render_state(rs::lighting, 0);
      d.set_render_state(rs::ambient, 0);
    }
    // The next entry may be a tracer, which sets no blend of its own and relies on the additive
    // one.
    d.set_render_state(rs::dest_blend, value::blend_one);
  }
  // Unlike the draws that use state_scope, this one returns to fixed values and the app's own
  // settings, so a state set differently by the caller is not kept.
  d.set_render_state(rs::dest_blend, value::blend_inv_src_alpha);
  d.set_render_state(rs::fog_color, app.fog_color);
  d.set_render_state(rs::lighting, 1);
  d.set_render_state(rs::cull_mode, static_cast<std::uint32_t>(app.cull_mode));
  d.set_render_state(rs::zwrite_enable, 1);
}

// The new object still needs init before it has a kind's geometry or textures. On failure *out is
// null, unless out itself was null.
platform::os::hresult create_sprinkle(frame* parent, sprinkle** out) {
  if (!out) return platform::os::e_fail;
  *out = new (std::nothrow) sprinkle;
  if (!*out) return platform::os::e_fail;
  (*out)->owned = 1;
  if (parent) parent->add_child(*out);
  return platform::os::s_ok;
}

// Releasing nothing counts as success, so a caller need not test its pointer first. The pointer is
// nulled before the object goes.
platform::os::hresult release_sprinkle(sprinkle** p) {
  if (!p || !*p) return platform::os::s_ok;
  frame* f = *p;
  *p = nullptr;
  release_frame(&f);
  return platform::os::s_ok;
}
