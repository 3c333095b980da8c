// The exhaust flame: its dome and skirt, the colour ramp of its intensity, the feed of its
// trail and its additive drawing, inside first, then outside.
#include "environment/flame.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "app/d3d_app.h"
#include "platform/gfx/device.h"
#include "platform/math/math.h"
#include "platform/os/random.h"
#include "scene/scene_proxie.h"

namespace gfx = platform::gfx;
namespace math = platform::math;
using gfx::rs;

namespace {

constexpr float pi = 3.14159265f;
// The build's loops, the colour ramp and the vertex order all rest on these two, giving 8 x 12 x 6
// dome vertices plus 12 x 6 for the skirt, 648 in all.
constexpr int rings = 8, segments = 12;
constexpr std::uint32_t effect_fvf = gfx::fvf::xyz | gfx::fvf::diffuse | gfx::fvf::tex1;

// The ring boundary (0 the pole .. 8 the rim, 9 the skirt's far end) of each vertex of a
// segment, in the order the build lays them.
constexpr int dome_order[6] = {0, 1, 0, 1, 0, 1};

// One hump of the colour ramp: 0 outside (start, start + width), 255 x sin at its middle.
std::uint32_t hump(float v, float start, float width) {
  // The clamp pins values outside the hump to an end of the half sine, where the result is 0;
  // hump(0.675, 0.4, 0.55) has t = 0.5 and gives 255.
  const float t = std::clamp((v - start) / width, 0.0f, 1.0f);
  return static_cast<std::uint32_t>(static_cast<int>(255.0f * std::sin(pi * t)) & 0xFF);
}

}  // namespace

flame::flame() {
  kind = kind_flame;
  set_name("flame");
}

flame::~flame() { clear(); }

// Nulling the trail after the delete lets this run repeatedly, as it does from both the build and
// the destructor.
void flame::clear() {
  delete trail;
  trail = nullptr;
  app.release_texture(&texture);
  frame::clear();
}

bool flame::build() {
  clear();
  if (has_trail) {
    // A failed allocation leaves the trail null and the build still succeeds, so every later use
    // tests the pointer.
    trail = new (std::nothrow) ::trail;
    if (trail) trail->build();
  }
  vertex_count = 0;
  const auto put = [this](float x, float y, float z, float u, float v) {
    vertices[vertex_count++] = {x, y, z, 0u, u, v};
  };
  // Ring k lies 11.25 degrees further from the pole per step: k = 4 is at 45 degrees, k = 8 on the
  // rim at z = 0. Segment 12 gets u = 1 instead of 0, so the texture does not run backwards across
  // the seam.
  const auto dome = [&](int k, int j) {
    const float phi = pi / 2.0f - static_cast<float>(k) * pi / 16.0f;
    const float theta = static_cast<float>(j) * pi / 6.0f;
    put(std::cos(phi) * std::cos(theta), std::cos(phi) * std::sin(theta), std::sin(phi),
        theta / (2.0f * pi), std::sin(phi) * texture_length);
  };
  for (int k = 0; k < rings; ++k) {
    for (int j = 0; j < segments; ++j) {
      dome(k, j);
      dome(k + 1, j);
      dome(k, j + 1);
      dome(k + 1, j + 1);
      dome(k, j + 1);
      dome(k + 1, j);
    }
  }
  // Starts on the dome's rim with v = 0, where the dome's own v ends, and widens to 1.25 at z = -3
  // with v falling at the same rate, so the picture continues unbroken.
  const auto skirt = [&](int j, bool far) {
    const float theta = static_cast<float>(j) * pi / 6.0f;
    const float r = far ? 1.25f : 1.0f;
    put(r * std::cos(theta), r * std::sin(theta), far ? -3.0f : 0.0f, theta / (2.0f * pi),
        far ? -3.0f * texture_length : 0.0f);
  };
  for (int j = 0; j < segments; ++j) {
    skirt(j, false);
    skirt(j, true);
    skirt(j + 1, false);
    skirt(j + 1, true);
    skirt(j + 1, false);
    skirt(j, true);
  }
  app.load_texture("graphics\\thrust.dds", &texture, 0, true);
  set_name("flame");
  return true;
}

// Rewrites the colours in the exact order the build laid the vertices, so a change to either loop
// must be made in both. At intensity 0.7 the pole gets red 252, green 97 and blue 0; the floor of
// 0.4 keeps a blue tint at low intensity.
void flame::update_colors() {
  if (vertex_count != built_vertices) return;
  std::uint32_t c[rings + 2];
  for (int n = 0; n <= rings; ++n) {
    const float v = std::max(0.4f, intensity + 0.03f * static_cast<float>(n));
    // Alpha falls from 255 at the pole to 127 at the rim.
    const auto alpha = static_cast<std::uint32_t>(
        127.5f * (std::sin(pi / 2.0f - static_cast<float>(n) * pi / 16.0f) + 1.0f));
    c[n] = alpha << 24 | hump(v, 0.4f, 0.55f) << 16 | hump(v, 0.35f, 0.4f) << 8 |
           hump(v, 0.3f, 0.3f);
  }
  // The far end keeps the rim's colour with zero alpha, so alpha runs out along the skirt.
  c[rings + 1] = c[rings] & 0x00FFFFFFu;
  effect_vertex* out = vertices;
  for (int k = 0; k < rings; ++k) {
    for (int i = 0; i < segments * 6; ++i) (out++)->color = c[k + dome_order[i % 6]];
  }
  for (int i = 0; i < segments * 6; ++i) (out++)->color = c[rings + dome_order[i % 6]];
}

void flame::update_trail() {
  // The trail is fed before the visibility test, so it goes on while the flame is hidden; above
  // intensity 1 it is extended with width 0.
  if (has_trail && trail) {
    trail->world = world;
    trail->extend(intensity > 1.0f ? 0.0f : 1.5f * scale_x);
  }
  if (!visible) return;
  const float dv = proxie.frame_time * scroll_speed;
  for (int i = 0; i < vertex_count; ++i) vertices[i].v += dv;
}

void flame::shift_origin() {
  if (trail) trail->shift_origin();
}

void flame::render() {
  if (proxie.transparent_pass == 1) return;
  frame::render();
  if (!active || vertex_count == 0 || !app.device) return;
  gfx::device& d = *app.device;
  // s lies in -1..1, so a flicker of 0.1 scales the flame by 0.9 to 1.1, drawn anew each render
  // but shared by both passes.
  const float s = 1.0f - 2.0f * static_cast<float>(platform::os::random_int()) /
                             static_cast<float>(platform::os::random_max);
  const float f = 1.0f + s * flicker;
  // The offset is applied before the scaling, so it grows and flickers with the flame.
  const math::matrix m = math::matrix_multiply(
      math::matrix_multiply(math::matrix_translation(0.0f, 0.0f, -offset),
                            math::matrix_scaling(f * scale_x, f * scale_y, f * scale_z)),
      world);
  const auto set_up = [&] {
    d.set_transform(gfx::transform::world, m);
    d.set_material(proxie.material_plain);
    d.set_texture(0, texture);
    d.set_render_state(rs::dest_blend, gfx::value::blend_one);
    d.set_render_state(rs::lighting, 0);
    d.set_fvf(effect_fvf);
  };
  const auto draw = [&] {
    d.draw_primitive_up(gfx::primitive::triangle_list,
                        static_cast<std::uint32_t>(vertex_count / 3), vertices, sizeof vertices[0]);
  };
  set_up();
  d.set_render_state(rs::cull_mode, gfx::value::cull_cw);  // the inside of the dome
  draw();
  if (trail) {
    d.set_render_state(rs::dest_blend, gfx::value::blend_inv_src_alpha);
    d.set_render_state(rs::lighting, 1);
    trail->render();
    // The trail needed other blending and lighting, so the flame's states are set again before its
    // outside is drawn.
    set_up();
  }
  d.set_render_state(rs::cull_mode, gfx::value::cull_ccw);  // the outside
  draw();
  d.set_render_state(rs::dest_blend, gfx::value::blend_inv_src_alpha);
  d.set_render_state(rs::lighting, 1);
}

platform::os::hresult create_flame(frame* parent, flame** out) {
  if (!out) return platform::os::e_fail;
  *out = new (std::nothrow) flame;
  if (!*out) return platform::os::e_fail;
  if (parent) parent->add_child(*out);
  (*out)->owned = 1;
  return platform::os::s_ok;
}

platform::os::hresult release_flame(flame** p) {
  if (!p || !*p) return platform::os::s_ok;
  // release_frame takes the address of a base pointer, which a flame** cannot convert to, hence
  // the local copy.
  frame* f = *p;
  *p = nullptr;
  release_frame(&f);
  return platform::os::s_ok;
}
