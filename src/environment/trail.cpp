// The ribbon trail: its cross-sections laid at the owner, aged, spread and shifted back, and
// drawn as one strip in world space.
#include <algorithm>
#include <cmath>
#include <new>

#include "app/d3d_app.h"
#include "environment/flame.h"
#include "platform/gfx/device.h"
#include "platform/math/math.h"
#include "scene/scene_proxie.h"

namespace gfx = platform::gfx;
namespace math = platform::math;
using gfx::rs;
using math::vector3;

namespace {

// Holds the ribbon as pairs of world-space vertices in a plain array, with a life and a sideways
// velocity kept for each pair. build must come first, because it sets the vertex count that the
// other methods test or loop over. Each extend call rewrites pair 0, ages all pairs, and about
// four times a second copies them back by one so that pair 0 is free for the next head. render
// draws straight from the array, and shift_origin keeps it in place when the world's origin moves.
constexpr std::uint32_t effect_fvf = gfx::fvf::xyz | gfx::fvf::diffuse | gfx::fvf::tex1;
// Three bands of 255: opacity is 765 - life down to 510, then full down to 255, then life itself,
// so it meets without a jump at both borders.
constexpr float birth_life = 765.0f;
constexpr std::uint32_t section_ms = 250, collapse_ms = 1000;

vector3 position_of(const effect_vertex& v) { return {v.x, v.y, v.z}; }
void place(effect_vertex& v, const vector3& p) {
  v.x = p.x;
  v.y = p.y;
  v.z = p.z;
}

}  // namespace

trail::trail() {
  kind = kind_trail;
  set_name("trail");
  material.diffuse = {1.0f, 1.0f, 1.0f, 1.0f};
  material.ambient = {1.0f, 1.0f, 1.0f, 1.0f};
}

trail::~trail() { app.release_texture(&texture); }

void trail::clear() {
  frame::clear();
  app.release_texture(&texture);
}

bool trail::build() {
  clear();
  vertex_count = 2 * sections;
  for (int k = 0; k < sections; ++k) {
    // The texture row alternates 0, 1, 0, 1 along the ribbon, so the picture runs forth and back
    // without a seam.
    const float v = static_cast<float>(k % 2);
    vertices[2 * k] = {0.0f, 0.0f, 0.0f, 0xFFFFFFFFu, 0.0f, v};
    vertices[2 * k + 1] = {0.0f, 0.0f, 0.0f, 0xFFFFFFFFu, 1.0f, v};
  }
  app.load_texture("graphics\\trail.dds", &texture, 0, true);
  set_name("trail");
  return true;
}

void trail::set_color(float r, float g, float b) {
  material.diffuse = {r, g, b, material.diffuse.a};
  material.ambient = {r, g, b, material.ambient.a};
}

// w is half the ribbon's width at the head; zero or less lays an invisible section, which leaves a
// gap. At least two sections are needed because the head reads the texture rows of vertices 2 and
// 3.
void trail::extend(float w) {
  if (vertex_count < 4) return;
  const vector3 p = world_position();
  const vector3 forward{world.m[2][0], world.m[2][1], world.m[2][2]};
  vector3 eye = p;
  if (const math::matrix* c = proxie.current_camera.world) eye = {c->m[3][0], c->m[3][1], c->m[3][2]};
  const float dt = proxie.frame_time;
  const vector3 head = p - 2.0f * w * forward;
  // The side is square to both the line of sight and the direction of travel, which turns the
  // ribbon's flat face to the camera.
  const vector3 side = math::vec3_normalize(math::cross(p - eye, forward));

  // The newest cross-section at the head, its texture rows opposite to the next one's.
  if (w > 0.0f) {
    place(vertices[0], head + w * side);
    place(vertices[1], head - w * side);
    pair_life[0] = birth_life;
    set_velocity_of(0, w * side);
  } else {
    place(vertices[0], head);
    place(vertices[1], head);
    // Decay is proportional to life, so a section laid with life 0 keeps alpha 0 for as long as it
    // exists.
    pair_life[0] = 0.0f;
    set_velocity_of(0, side);
  }
  vertices[0].v = vertices[2].v == 0.0f ? 1.0f : 0.0f;
  vertices[1].v = vertices[3].v == 0.0f ? 1.0f : 0.0f;

  // Three bands of life: fading in, opaque, fading out; every section widens as it slows.
  for (int i = 0; i < sections; ++i) {
    const float life = pair_life[i];
    float alpha = 0.0f;
    // Alpha uses the life from before this step's decay. With dt 0.01 a life of 765 gives alpha 0
    // and drops to 749.7, which gives about 15 next time. Fading in takes about 0.2 s, the opaque
    // band about 3.5 s.
    if (life > 510.0f) {
      pair_life[i] -= 2.0f * dt * life;
      alpha = birth_life - life;
    } else if (life > 255.0f) {
      pair_life[i] -= 0.2f * dt * life;
      alpha = 255.0f;
    } else {
      pair_life[i] -= 2.0f * dt * life;
      alpha = life;
    }
    float* velocity = pair_velocity[i];
    // The speed dies off exponentially, so a section starting at speed w drifts about w in total
    // and its half-width grows from w towards 2w.
    for (int a = 0; a < 3; ++a) velocity[a] -= dt * velocity[a];
    const vector3 step = dt * vector3{velocity[0], velocity[1], velocity[2]};
    place(vertices[2 * i], position_of(vertices[2 * i]) + step);
    place(vertices[2 * i + 1], position_of(vertices[2 * i + 1]) - step);
    const std::uint32_t colour = static_cast<std::uint32_t>(static_cast<int>(alpha)) << 24 |
                                 0x00FFFFFFu;
    vertices[2 * i].color = vertices[2 * i + 1].color = colour;
  }

  const std::uint32_t now = proxie.clock_ms;
  // Unsigned subtraction stays right when the millisecond clock wraps round.
  const std::uint32_t elapsed = now - last_shift_ms;
  if (elapsed > collapse_ms) {
    // After a long pause the old sections would be joined to the new head by one long streak;
    // piling every vertex on the head leaves nothing to see.
    for (int k = 0; k < vertex_count; ++k) place(vertices[k], head);
    last_shift_ms = now;
  } else if (elapsed > section_ms) {
    // Copying runs from the tail so that no pair is overwritten before it is read. Vertices, lives
    // and velocities must move together, as they share the section's index.
    for (int k = vertex_count - 1; k >= 2; --k) vertices[k] = vertices[k - 2];
    for (int i = sections - 1; i >= 1; --i) {
      pair_life[i] = pair_life[i - 1];
      for (int a = 0; a < 3; ++a) pair_velocity[i][a] = pair_velocity[i - 1][a];
    }
    last_shift_ms = now;
  }
}

void trail::shift_origin() {
  const float* s = proxie.origin_shift;
  for (int k = 0; k < vertex_count; ++k) {
    vertices[k].x -= s[0];
    vertices[k].y -= s[1];
    vertices[k].z -= s[2];
  }
}

void trail::render() {
  if (proxie.transparent_pass == 1) return;
  frame::render();
  if (!active || vertex_count < 3 || !app.device) return;
  gfx::device& d = *app.device;
  // The vertices are already in world space, so the owner's matrix must not be applied again.
  d.set_transform(gfx::transform::world, proxie.identity_world);
  d.set_render_state(rs::cull_mode, gfx::value::cull_none);
  d.set_render_state(rs::ambient, app.ambient_color);
  d.set_material(material);
  d.set_texture(0, texture);
  d.set_fvf(effect_fvf);
  // A strip of n vertices makes n - 2 triangles.
  d.draw_primitive_up(gfx::primitive::triangle_strip,
                      static_cast<std::uint32_t>(vertex_count - 2), vertices, sizeof vertices[0]);
  d.set_render_state(rs::cull_mode, gfx::value::cull_ccw);
  d.set_render_state(rs::ambient, 0);
}

platform::os::hresult create_trail(frame* parent, trail** out) {
  if (!out) return platform::os::e_fail;
  *out = new (std::nothrow) trail;
  if (!*out) return platform::os::e_fail;
  if (parent) parent->add_child(*out);
  (*out)->owned = 1;
  return platform::os::s_ok;
}

platform::os::hresult release_trail(trail** p) {
  if (!p || !*p) return platform::os::s_ok;
  frame* f = *p;
  *p = nullptr;
  release_frame(&f);
  return platform::os::s_ok;
}
