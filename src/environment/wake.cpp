// The boat wake's buffers, growth, drawing and origin shift.
#include "environment/wake.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "app/d3d_app.h"
#include "platform/gfx/device.h"
#include "platform/math/math.h"
#include "scene/scene_proxie.h"

namespace gfx = platform::gfx;
namespace math = platform::math;
namespace value = gfx::value;
using gfx::rs;

namespace {

// Keeps the foam as rows of world-space vertices in a vertex buffer, with row_velocity holding the
// drift and strength of the same rows by index. build sizes the buffers and writes the indices
// once, since the rows' connections do not change. Each update then runs grow, which moves and
// fades the rows in use, rewrites row 0 at the boat and, after enough travel, copies every row
// back by one. render draws the first row_count rows, and shift_origin moves the same rows when
// the origin jumps.
constexpr std::uint32_t wake_fvf = gfx::fvf::xyz | gfx::fvf::diffuse | gfx::fvf::tex1;
// Both layouts have room for 27 rows, while max_rows uses 25: a bow wake fills 100 of its 108
// vertices and 24 * 12 = 288 of its 324 indices.
constexpr int bow_vertices = 108, bow_indices = 324;
constexpr int stern_vertices = 54, stern_indices = 162;
// A whole number of texture repeats, so taking it off every v leaves a wrapped texture looking the
// same.
constexpr float v_period = 25.0f;

// x and z are moved by a step, but y is set outright, so the rows follow the water level as it
// changes.
void move(wake_vertex& v, float dx, float dz, float y) {
  v.x += dx;
  v.z += dz;
  v.y = y;
}

}  // namespace

wake::~wake() {
  release_resources();
}

void wake::release_resources() {
  gfx::release(vertex_buffer);
  gfx::release(index_buffer);
  app.release_texture(&texture);
}

void wake::clear() {
  frame::clear();
  release_resources();
}

bool wake::build(bool stern) {
  clear();
  // Must be set before row_vertices is asked, because the row size follows from it.
  stern_layout = stern;
  if (!app.device) return false;
  gfx::device& d = *app.device;
  const int vertices = stern ? stern_vertices : bow_vertices;
  const int indices = stern ? stern_indices : bow_indices;
  if (!KS_CHECK(d.create_vertex_buffer(vertices * sizeof(wake_vertex), 0, wake_fvf,
                                       gfx::pool::managed, &vertex_buffer)) ||
      !KS_CHECK(d.create_index_buffer(indices * 2, 0, gfx::format::index16, gfx::pool::managed,
                                      &index_buffer))) {
    return false;
  }
  void* data = nullptr;
  if (!KS_CHECK(vertex_buffer->lock(0, 0, &data, 0))) return false;
  auto* v = static_cast<wake_vertex*>(data);
  const int per_row = row_vertices();
  // u is 1 on the outer edge of each arm and 0 on the inner one.
  constexpr float bow_u[bow_row_vertices] = {1.0f, 0.0f, 0.0f, 1.0f};
  for (int i = 0; i < max_rows * per_row; ++i) {
    v[i] = wake_vertex{};
    if (!stern) v[i].u = bow_u[i % per_row];
  }
  vertex_buffer->unlock();
  vertex_total = max_rows * per_row;

  if (!KS_CHECK(index_buffer->lock(0, 0, &data, 0))) return false;
  auto* out = static_cast<std::uint16_t*>(data);
  for (int r = 0; r < max_rows - 1; ++r) {
    const int b = per_row * r;
    // Each arm gets one quad between this row and the next; no triangle joins vertices 1 and 2,
    // which leaves the water between the arms open.
    const int bow_list[12] = {b,     b + 1, b + 5, b + 5, b + 4, b,
                              b + 2, b + 3, b + 6, b + 3, b + 7, b + 6};
    const int stern_list[6] = {b, b + 1, b + 3, b + 3, b + 2, b};
    const int* list = stern ? stern_list : bow_list;
    for (int k = 0; k < (stern ? 6 : 12); ++k) *out++ = static_cast<std::uint16_t>(list[k]);
  }
  index_buffer->unlock();
  app.load_texture(stern ? "graphics\\wakes.jpg" : "graphics\\wakeb.jpg", &texture, 0, true);
  return true;
}

void wake::update() {
  grow();
  frame::update();
}

void wake::grow() {
  if (!visible) {
    // Dropping the rows while hidden keeps old foam from reappearing where the boat was when it is
    // shown again.
    to_next_row = 0.0f;
    row_count = 0;
    return;
  }
  // Shown again after hiding: the head row exists before any row is read.
  row_count = std::clamp(row_count, 1, static_cast<std::int32_t>(max_rows));
  // The negated test also turns away a NaN spacing; the spacing is a divisor below.
  if (!(row_spacing > 0.0f) || !vertex_buffer) return;
  const scene_proxie& p = proxie;
  const float dt = p.sim_frame_time;
  const float y0 = p.tide_alt - p.origin_offset[1];
  const float cx = p.current_x * dt, cz = p.current_z * dt;
  const float light = p.sun_color[1];

  const math::vector3 forward = matrix_forward(world);
  emit_point = world_position() + forward * emit_offset;
  // A paused frame with dt 0 counts as standing still instead of dividing by zero.
  speed = dt > 0.0f ? math::length(displacement) / dt : 0.0f;
  direction = std::atan2(forward.x, forward.z);
  // Built from the yaw alone, so it stays level when the boat rolls or pitches: forward (0, 0, 1)
  // gives right (1, 0, 0).
  const math::vector3 right{std::cos(direction), 0.0f, -std::sin(direction)};
  void* data = nullptr;
  if (!KS_CHECK(vertex_buffer->lock(0, 0, &data, 0))) return;
  auto* v = static_cast<wake_vertex*>(data);
  const int per_row = row_vertices();

  // Fading slows with the root of the spacing, so rows 4 m apart fade at half the rate of rows 1 m
  // apart.
  const float g = dt / std::sqrt(row_spacing);
  // At most one metre, and signed by camera_clearance: a spacing of 5 with a clearance of 1 or
  // more raises by 0.05, a negative clearance lowers instead.
  rise = std::min(1.0f, 0.01f * row_spacing) * std::clamp(p.camera_clearance, -1.0f, 1.0f);
  to_next_row -= speed * dt;
  for (int i = 0; i < row_count; ++i) {
    float* row = row_velocity[i];
    const float ux = row[0] * dt, uz = row[1] * dt;
    // The strength may start above 1, for example log(1 + 10) = 2.4 at 10 m/s, so such a row stays
    // at full strength until it has decayed below 1.
    const float alpha = std::clamp(row[2], 0.0f, 1.0f) * std::clamp(light, 0.0f, 1.0f);
    const std::uint32_t colour = static_cast<std::uint32_t>(alpha * 255.0f) << 24 | 0xFFFFFFu;
    wake_vertex* r = v + per_row * i;
    if (stern_layout) {
      move(r[0], cx - ux, cz - uz, y0 + rise);
      move(r[1], cx + ux, cz + uz, y0 + rise);
      row[0] *= 1.0f - 5.0f * g;
      row[1] *= 1.0f - 5.0f * g;
    } else {
      // The stored velocity points to the left, so subtracting it pushes the right arm outwards
      // and adding it the left one. Inner vertices move at the fraction spread, which opens each
      // arm from zero width.
      move(r[0], cx - ux, cz - uz, y0);
      move(r[1], cx - spread * ux, cz - spread * uz, y0 + rise);
      move(r[2], cx + spread * ux, cz + spread * uz, y0 + rise);
      move(r[3], cx + ux, cz + uz, y0);
      row[0] *= 1.0f - 2.0f * g;
      row[1] *= 1.0f - 2.0f * g;
    }
    row[2] *= 1.0f - g;
    for (int k = 0; k < per_row; ++k) r[k].color = colour;
  }
  const wake_vertex& tail = v[per_row * row_count - 1];
  tail_point = {tail.x, tail.y, tail.z};
  // One texture repeat for each row_spacing travelled, which keeps the foam fixed to the water as
  // the head advances.
  v_offset += speed * dt / row_spacing;
  if (v_offset > v_period) {
    v_offset -= v_period;
    // All rows must drop together to keep the difference between neighbours: 25.1 and 24.1 become
    // 0.1 and -0.9.
    for (int i = 0; i < vertex_total; ++i) v[i].v -= v_period;
  }

  if (emitting) {
    const math::vector3 side = right * half_width;
    const math::vector3 a = emit_point + side, b = emit_point - side;
    if (stern_layout) {
      // Set anew on every emitting frame, so the head row starts to slow and fade only once it has
      // been copied back.
      row_velocity[0][0] = -0.25f * side_speed * speed * right.x;
      row_velocity[0][1] = -0.25f * side_speed * speed * right.z;
      row_velocity[0][2] = std::log(1.0f + side_speed * speed);
      v[0] = {a.x, y0 + rise, a.z, v[0].color, 0.0f, v_offset};
      v[1] = {b.x, y0 + rise, b.z, v[1].color, 1.0f, v_offset};
    } else {
      row_velocity[0][0] = -0.63f * speed * right.x;
      row_velocity[0][1] = -0.63f * speed * right.z;
      row_velocity[0][2] = std::log(1.0f + speed);
      v[0] = {a.x, y0, a.z, v[0].color, 1.0f, v_offset - 0.25f};
      v[1] = {a.x, y0, a.z, v[1].color, 0.0f, v_offset};
      v[2] = {b.x, y0, b.z, v[2].color, 0.0f, v_offset};
      v[3] = {b.x, y0, b.z, v[3].color, 1.0f, v_offset - 0.25f};
    }
    // The length adapts to the fading: a nearly invisible oldest row is dropped, a still visible
    // one gets a row behind it, and the gap between 0.01 and 0.02 stops the count from flickering.
    if (to_next_row < 0.0f) {
      const float oldest = row_velocity[row_count - 1][2];
      if (oldest < 0.01f) {
        row_count = std::max(1, row_count - 1);
      } else if (oldest > 0.02f) {
        row_count = std::min(static_cast<std::int32_t>(max_rows), row_count + 1);
      }
      radius = static_cast<float>(row_count) * row_spacing;
      // Every row moves back by one, so that row 0 becomes the next head.
      for (int i = row_count - 1; i > 0; --i) {
        // Running from the tail keeps each row intact until it has been copied, and also fills the
        // row just added. Velocity and vertices must move as one.
        std::copy_n(row_velocity[i - 1], 3, row_velocity[i]);
        std::copy_n(v + per_row * (i - 1), per_row, v + per_row * i);
      }
      to_next_row = row_spacing;
    }
  }
  vertex_buffer->unlock();
}

void wake::render() {
  const scene_proxie& p = proxie;
  if (app.fog_mode == 1 || p.transparent_pass == 1 || p.render_pass == 1 || app.waves_active) {
    return;
  }
  frame::render();
  // Under two rows there is no strip.
  if (!visible || row_count < 2 || !vertex_buffer || !index_buffer || !app.device) return;
  gfx::device& d = *app.device;
  d.set_transform(gfx::transform::world, p.identity_world);
  d.set_render_state(rs::cull_mode, value::cull_none);
  d.set_render_state(rs::lighting, 0);
  // The transparent strip must not write depth, or it could hide things drawn after it.
  d.set_render_state(rs::zwrite_enable, 0);
  d.set_material(p.material_plain);
  d.set_texture(0, texture);
  d.set_indices(index_buffer);
  d.set_stream_source(0, vertex_buffer, 0, sizeof(wake_vertex));
  d.set_fvf(wake_fvf);
  const auto rows = static_cast<std::uint32_t>(row_count);
  const std::uint32_t per_row = static_cast<std::uint32_t>(row_vertices());
  // Triangles between two rows equal the vertices of a row in both layouts (12 / 3 = 4 and 6 / 3 =
  // 2), so ten bow rows give 40 vertices and 36 triangles.
  d.draw_indexed_primitive(gfx::primitive::triangle_list, 0, 0, rows * per_row, 0,
                           (rows - 1) * per_row);
  d.set_render_state(rs::cull_mode, static_cast<std::uint32_t>(app.cull_mode));
  d.set_render_state(rs::lighting, 1);
  d.set_render_state(rs::zwrite_enable, 1);
}

void wake::shift_origin() {
  if (!vertex_buffer) return;
  void* data = nullptr;
  if (!KS_CHECK(vertex_buffer->lock(0, 0, &data, 0))) return;
  auto* v = static_cast<wake_vertex*>(data);
  const float* s = proxie.origin_shift;
  // Rows past row_count can be left behind, as a row is filled by copying when it comes into use.
  const int used = std::min(row_vertices() * std::max(0, row_count), vertex_total);
  for (int i = 0; i < used; ++i) {
    v[i].x -= s[0];
    v[i].y -= s[1];
    v[i].z -= s[2];
  }
  vertex_buffer->unlock();
}

platform::os::hresult create_wake(frame* parent, wake** out) {
  if (!out) return platform::os::e_fail;
  *out = new (std::nothrow) wake;
  if (!*out) return platform::os::e_fail;
  if (parent) parent->add_child(*out);
  (*out)->owned = 1;
  return platform::os::s_ok;
}

bool release_wake(wake** p) {
  if (!p) return false;
  frame* f = *p;
  *p = nullptr;
  return release_frame(&f);
}
