// Smokes: the puffs' birth, drift, growth and burn-out, their fade, their drawing as smoke or
// fire facing the camera, and the ray test against the upright puff squares.
#include "environment/smoke.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

#include "app/d3d_app.h"
#include "platform/gfx/device.h"
#include "platform/math/math.h"
#include "platform/os/random.h"
#include "scene/scene_proxie.h"

namespace gfx = platform::gfx;
namespace math = platform::math;
namespace value = gfx::value;
using gfx::rs;
using math::vector3;

namespace {

// Simulates and draws a column of smoke, fire or heat-plume puffs. init parks the puffs out of
// sight, update advances them through step_puffs while the emitter is visible, and render draws
// those that puff_color still gives a colour. Positions are kept relative to the emitter, newest
// first, so the emitter's own movement has to be subtracted at each step. The count, period and
// burnout fields together decide how often puffs are born, how long they last and when the emitter
// is dead.
constexpr std::uint32_t puff_fvf = gfx::fvf::xyz | gfx::fvf::diffuse | gfx::fvf::tex1;
// Three floats, a packed colour and two floats make 24 bytes. puff_fvf describes exactly this
// layout, so a field added to the vertex needs a matching format.
static_assert(sizeof(smoke::puff_vertex) == 24);

// -1..1 from one draw of the program's generator.
float signed_draw() {
  return 1.0f - 2.0f * static_cast<float>(platform::os::random_int()) /
                    static_cast<float>(platform::os::random_max);
}

// The clamp lets the fire path pass c - 128 and c - 256 without a negative value spilling into the
// neighbouring channels.
std::uint32_t argb(std::int32_t a, std::int32_t r, std::int32_t g, std::int32_t b) {
  const auto byte = [](std::int32_t v) { return static_cast<std::uint32_t>(std::clamp(v, 0, 255)); };
  return byte(a) << 24 | byte(r) << 16 | byte(g) << 8 | byte(b);
}

// The identity is static, so the returned reference stays valid when the camera supplies no
// rotation.
const math::matrix& rotation_or_identity(math::matrix* const& m) {
  static const math::matrix identity = math::matrix_identity();
  return m ? *m : identity;
}

// The tide height less the origin's offset, comparable with the scene coordinates in the world
// matrix.
float sea_level() {
  return proxie.tide_alt - proxie.origin_offset[1];
}

}  // namespace

smoke::smoke() {
  kind = kind_smoke;
  set_name("smoke");
  set_color(127.0f, 127.0f, 127.0f);
}

smoke::~smoke() {
  release_resources();
}

void smoke::release_resources() {
  if (texture) app.release_texture(&texture);
}

void smoke::clear() {
  frame::clear();
  release_resources();
}

void smoke::set_color(float r, float g, float b) {
  // Cut to a byte before the truncation, which an outside value would overflow.
  const auto channel = [](float v) { return static_cast<std::int32_t>(std::clamp(v, 0.0f, 255.0f)); };
  red = channel(r);
  green = channel(g);
  blue = channel(b);
}

// While emitting, puffs are born half a start_size apart, so the bounds reach as far as the whole
// column: 25 puffs of size 2 give 25 m. hit_ray uses the radius for its first rejection.
void smoke::set_bounds(std::int32_t puff_count) {
  const float r = static_cast<float>(puff_count) * 0.5f * start_size;
  box_min = {-r, -r, -r};
  box_max = {r, r, r};
  radius = r;
}

bool smoke::init(const char* texture_name) {
  // The texture coordinates are set once here in the order of the two triangles. render rewrites
  // positions and colours only, and its corners must follow the same order.
  constexpr float uv[6][2] = {{0, 0}, {1, 0}, {0, 1}, {1, 1}, {0, 1}, {1, 0}};
  for (int i = 0; i < 6; ++i) quad[i] = {0.0f, 0.0f, 0.0f, 0xFFFFFFFFu, uv[i][0], uv[i][1]};
  for (smoke_puff& p : puffs) {
    p.size = start_size;
    p.x = p.z = 0.0f;
    p.y = -1e6f;  // parked far below, out of sight, until it is born
  }
  set_name(fire ? "[Fire]" : "[Smoke]");
  if (texture) app.release_texture(&texture);
  if (texture_name) app.load_texture(texture_name, &texture, 2, true);
  timer = 0.0f;
  // The first bounds use the count as requested, before the cut to max_puffs; step_puffs sets them
  // again from the cut count.
  const std::int32_t requested = count;
  count = std::min(count, max_puffs);
  set_bounds(requested);
  return true;
}

// A life lasts count times the period at birth, but at least 0.1 s and at most count seconds. With
// 25 puffs and a period of 0.2 it is 5 s, so at age 2 the factor is 0.6.
float smoke::fade(const smoke_puff& p) const {
  const float n = static_cast<float>(count);
  const float life = std::max(0.1f, std::min(n * p.life_period, n));
  return std::max(0.0f, 1.0f - p.age / life);
}

void smoke::update() {
  if (visible && count > 0) step_puffs();
  frame::update();
}

// Sets the birth period, advances the burn-out, then moves the puffs in sub-steps. The caller
// guarantees a positive count, on which the array shift below relies.
void smoke::step_puffs() {
  const float dt = proxie.frame_time, dts = proxie.sim_frame_time;
  count = std::min(count, max_puffs);
  set_bounds(count);
  // The emitter's velocity, taken as zero when no simulated time passes, which avoids dividing by
  // zero.
  const vector3 v = dts > 0.0f ? displacement * (1.0f / dts) : vector3{};
  if (emitting) {
    // The period keeps births half a start_size apart along the faster of the rise and the
    // emitter's motion: size 2 at a speed of 10 gives 0.1 s. The floor of 1 bounds the period for
    // a still emitter.
    float speed = std::max(rise, math::length(v));
    if (speed < 1.0f) speed = 1.0f;
    period = 0.5f * start_size / speed;
  }
  // Burnout grows to just past the column's life, count times period, when new puffs are born
  // already faded, and the emitter is then marked dead. With 25 puffs, a period of 0.1 and a rate
  // of 0.5 that takes about 5 s.
  if (burnout_rate != 0.0f) {
    if (burnout <= period * static_cast<float>(count)) {
      burnout += burnout_rate * dt;
    } else {
      dead = 1;
    }
  }
  // A zero puff size makes a zero period: the sub-steps are capped instead of overflowing.
  const float steps = period > 0.0f ? dt / period + 1.0f : static_cast<float>(max_sub_steps);
  // Truncation leaves at least one step and, below the cap, a step shorter than the period, so one
  // birth per step is enough. A frame of 0.25 s with a period of 0.1 gives 3 steps of 0.083 s.
  const int n = static_cast<int>(std::min(steps, static_cast<float>(max_sub_steps)));
  const float h = dt / static_cast<float>(n);
  const bool under = world.m[3][1] < sea_level();
  const float wx = under ? proxie.current_x : proxie.wind_x;
  const float wz = under ? proxie.current_z : proxie.wind_z;
  // Subtracting the emitter's velocity leaves the puffs behind in the world; an emitter moving
  // exactly with the wind keeps its smoke straight above it.
  const vector3 drift{(wx - v.x) * h, (rise - v.y) * h, (wz - v.z) * h};
  for (int step = 0; step < n; ++step) {
    for (std::int32_t i = 0; i < count; ++i) {
      smoke_puff& p = puffs[i];
      p.age += h;
      p.x += drift.x;
      p.y += drift.y;
      p.z += drift.z;
      if (emitting) p.size += h * growth;
    }
    timer += h;
    if (timer > period && emitting) {
      // Shifts the puffs by one to free index 0, dropping the oldest. The ranges overlap, which
      // memmove allows and memcpy does not.
      std::memmove(puffs + 1, puffs, sizeof(smoke_puff) * static_cast<std::size_t>(count - 1));
      smoke_puff& p = puffs[0];
      const float spread = 0.5f * start_size;
      p.z = spread * signed_draw();
      p.y = spread * signed_draw();
      p.x = spread * signed_draw();
      p.size = start_size;
      // While burning out, a puff starts partly aged and so fades sooner. The period is stored
      // with it, so a later change of speed does not alter its life.
      p.age = burnout;
      p.life_period = period;
      timer = 0.0f;
    }
  }
}

std::uint32_t smoke::puff_color(const smoke_puff& p, puff_path path) const {
  const float a = fade(p);
  if (path == puff_path::fire) {
    // White when young, then yellow, red and dark.
    const auto c = static_cast<std::int32_t>(std::min(a, 2.0f) * 512.0f);
    // At fade 1, c is 512 and all channels clamp to white. At 0.6, c is 307 and gives red 255,
    // green 179 and blue 51; at 0.3, c is 153 and leaves mostly red.
    return c < 10 ? 0u : argb(c, c, c - 128, c - 256);
  }
  const float peak = path == puff_path::plume ? 255.0f : static_cast<float>(alpha_max);
  const auto alpha = static_cast<std::int32_t>(std::min(a, 2.0f) * peak);
  // Drawn puffs have an alpha of at least 10, so 0 can stand for "skip" in render. With a peak of
  // 127, that cuts puffs whose fade is below about 0.08.
  return alpha < 10 ? 0u : argb(alpha, red, green, blue);
}

void smoke::render() {
  if (proxie.render_pass == 1 || proxie.transparent_pass == 1) return;
  frame::render();
  if (!visible || count <= 0 || !in_view() || !app.device) return;
  const vector3 here = world_position();
  if (underwater_only && here.y > sea_level()) return;
  gfx::device& d = *app.device;
  // A heat plume shows the scene's second view through its puffs; without its program or that
  // view it is drawn as smoke.
  gfx::shader_program* program =
      heat_plume && app.see_heat_plume && proxie.second_view_texture ? proxie.shader(plume_shader)
                                                                     : nullptr;
  const puff_path path = program ? puff_path::plume : fire ? puff_path::fire : puff_path::plain;
  if (program) {
    // Raised before the offscreen return, so the request is made in that pass too.
    app.heat_plume_request = 1;
    // The second view is the target being drawn: its puffs would sample themselves.
    if (app.offscreen_pass) return;
  }
  d.set_render_state(rs::cull_mode, value::cull_none);
  d.set_render_state(rs::zwrite_enable, 0);
  if (path == puff_path::plume) {
    d.set_shader_program(program);
    d.set_texture(1, proxie.second_view_texture);
  } else {
    d.set_render_state(rs::ambient_material_source, value::mcs_color1);
  }
  if (path == puff_path::fire) {
    d.set_render_state(rs::fog_color, 0xFF000000u);
    d.set_render_state(rs::lighting, 0);
  } else if (path == puff_path::plain) {
    d.set_render_state(rs::ambient, app.ambient_color);
  }
  d.set_material(proxie.material_plain);
  d.set_texture(0, texture);
  d.set_fvf(puff_fvf);
  const math::matrix view_projection = math::matrix_multiply(
      d.get_transform(gfx::transform::view), d.get_transform(gfx::transform::projection));
  const math::matrix& turn = rotation_or_identity(proxie.current_camera.billboard_rotation);
  for (std::int32_t i = 0; i < count; ++i) {
    const smoke_puff& p = puffs[i];
    const std::uint32_t colour = puff_color(p, path);
    if (colour == 0) continue;
    const float k = p.size;
    const float corners[6][2] = {{-k, k}, {k, k}, {-k, -k}, {k, -k}, {-k, -k}, {k, k}};
    for (int j = 0; j < 6; ++j) {
      quad[j].x = corners[j][0];
      quad[j].y = corners[j][1];
      quad[j].color = colour;
    }
    math::matrix m = turn;
    m.m[3][0] = here.x + p.x;
    m.m[3][1] = here.y + p.y;
    m.m[3][2] = here.z + p.z;
    d.set_transform(gfx::transform::world, m);
    if (path == puff_path::plume) {
      // The translation sits in the matrix's last row, so after the transpose each of the four
      // constant registers holds one column of the combined matrix.
      const math::matrix wvp = math::matrix_transpose(math::matrix_multiply(m, view_projection));
      d.set_vertex_shader_constant_f(0, &wvp.m[0][0], 4);
    }
    d.draw_primitive_up(gfx::primitive::triangle_list, 2, quad, sizeof(puff_vertex));
  }
  d.set_render_state(rs::cull_mode, static_cast<std::uint32_t>(app.cull_mode));
  d.set_render_state(rs::zwrite_enable, 1);
  if (path == puff_path::plume) {
    d.set_shader_program(nullptr);
    d.set_texture(1, nullptr);
  } else {
    d.set_render_state(rs::ambient_material_source, value::mcs_material);
  }
  if (path == puff_path::fire) {
    d.set_render_state(rs::fog_color, app.fog_color);
    d.set_render_state(rs::lighting, 1);
  } else if (path == puff_path::plain) {
    d.set_render_state(rs::ambient, 0);
  }
  if (selected && !app.no_cull) draw_design_box(box_min, box_max);
}

// The bounding sphere is tested first: the cross product's length is the centre's distance from
// the ray's line, provided the direction has unit length. Then the squares are tried, and a ray
// that misses them all goes on to the frame's own test.
bool smoke::hit_ray(const vector3& direction, const vector3& origin, frame*& hit,
                    float& distance) {
  if (!active || !collidable || count <= 0) return frame::hit_ray(direction, origin, hit, distance);
  const vector3 here = world_position();
  if (math::length(math::cross(direction, here - origin)) > radius) return false;
  // Upright squares turned to the camera about the vertical only.
  const math::matrix& turn = rotation_or_identity(proxie.current_camera.yaw_rotation);
  // Each puff gives two triangles: j / 2 picks the puff and j % 2 the half of its square. The
  // first hit ends the search in array order, newest puff first.
  for (std::int32_t j = 0; j < 2 * count; ++j) {
    const smoke_puff& p = puffs[j / 2];
    const float k = p.size;
    const vector3 centre = here + vector3{p.x, p.y, p.z};
    const auto corner = [&](float x, float y) { return centre + rotate_vector({x, y, 0.0f}, turn); };
    vector3 a, b, c;
    if (j % 2 == 1) {
      a = corner(-k, k), b = corner(k, k), c = corner(-k, -k);
    } else {
      a = corner(k, -k), b = corner(-k, -k), c = corner(k, k);
    }
    float value = 0.0f;
    // A hit counts only with a negative value, which is passed on unchanged as the distance.
    if (!intersect_ray_triangle(origin, direction, a, b, c, value) || !(value < 0.0f)) continue;
    const vector3 n = math::vec3_normalize(math::cross(b - a, c - a));
    proxie.last_hit_normal[0] = n.x;
    proxie.last_hit_normal[1] = n.y;
    proxie.last_hit_normal[2] = n.z;
    hit = this;
    distance = value;
    return true;
  }
  return frame::hit_ray(direction, origin, hit, distance);
}

// A null out fails before anything is allocated. When memory runs out, *out is left null.
platform::os::hresult create_smoke(frame* parent, smoke** out) {
  if (!out) return platform::os::e_fail;
  *out = new (std::nothrow) smoke;
  if (!*out) return platform::os::e_fail;
  (*out)->owned = 1;
  if (parent) parent->add_child(*out);
  return platform::os::s_ok;
}

// The caller's pointer is nulled before the release, so nothing that runs during it can reach the
// smoke through that pointer.
bool release_smoke(smoke** p) {
  if (!p) return false;
  frame* f = *p;
  *p = nullptr;
  return release_frame(&f);
}
