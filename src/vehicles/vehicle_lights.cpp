// The vehicle's lamps drawn as glowing billboards and beam cones (with their strobe, brake,
// blinker and reverse switching), its ropes (tow or hook cable, mooring lines) as sagging
// textured strips facing the camera, and the designer's marks of its force points.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "app/d3d_app.h"
#include "app/graphics.h"
#include "app/gui.h"
#include "platform/gfx/device.h"
#include "platform/gfx/resources.h"
#include "platform/math/math.h"
#include "scene/scene_proxie.h"
#include "scene_graph/frame.h"
#include "vehicles/body_point.h"
#include "vehicles/vehicle.h"

namespace {

namespace gfx = platform::gfx;
namespace math = platform::math;
using gfx::rs;
using math::matrix;
using math::vector3;

constexpr float pi = 3.14159265f;
// The pairs stand at 0, 20 and so on to 360 degrees, so the last repeats the first and the strip
// closes without a gap. Its 38 vertices make 2 * 19 - 2 = 36 triangles.
constexpr int rim_pairs = 19;  // every 20 degrees, the last closing the circle

// The device reads these as raw memory with sizeof as the stride, so field order and sizes must
// match the format set in draw_lights: position, diffuse colour, one texture pair.
struct lamp_vertex {
  float x, y, z;
  std::uint32_t colour;
  float u, v;
};

// Bound in the same way to the position and texture format that draw_ropes sets.
struct rope_vertex {
  float x, y, z;
  float u, v;
};

// The alpha is expected within 0 to 255: with 0x3F, 0xffffff00 becomes 0x3fffff00.
std::uint32_t with_alpha(std::uint32_t argb, std::uint32_t alpha) {
  return (argb & 0x00ffffffu) | (alpha << 24);
}

vector3 row(const matrix& m, int r) { return {m.m[r][0], m.m[r][1], m.m[r][2]}; }

// A rope piece from a to b as two crossed quads (side and up), the texture tiled along it.
void draw_rope_segment(gfx::device& d, const vector3& a, const vector3& b, const vector3& side,
                       const vector3& up, float tile, bool swap) {
  // Rounding down to whole repeats lets the next piece, which starts again at 0, join without a
  // jump when the texture repeats: 2.6 long with a tile of 0.5 gives 5, not 5.2. The 1e-6 floor
  // prevents a division by zero for a vehicle of size 0.
  const float n = std::floor(math::length(b - a) / std::max(1e-6f, tile));
  const auto vertex = [swap](const vector3& p, float along, float across) {
    return swap ? rope_vertex{p.x, p.y, p.z, across, along}
                : rope_vertex{p.x, p.y, p.z, along, across};
  };
  rope_vertex v[12];
  int k = 0;
  for (const vector3& w : {side, up}) {
    const rope_vertex q[4] = {vertex(a - w, 0.0f, 0.0f), vertex(a + w, 0.0f, 1.0f),
                              vertex(b + w, n, 1.0f), vertex(b - w, n, 0.0f)};
    // Corners 0-1-2 and 0-2-3 share a diagonal, so each quad takes six vertices and the two fill
    // all twelve.
    for (int i : {0, 1, 2, 0, 2, 3}) v[k++] = q[i];
  }
  d.draw_primitive_up(gfx::primitive::triangle_list, 4, v, sizeof v[0]);
}

// Whether the texture is taller than wide, so that the rope's coordinates swap.
bool taller_than_wide(const gfx::texture* t) {
  return t && t->height(0) > t->width(0);
}

}  // namespace

// Every condition in the lamp's kind must hold. The call also advances the lamp's timer, so it
// belongs once in a drawn frame: straight after a timer is set again, a second call at the same
// clock returns false.
bool vehicle::lamp_shows(int i) {
  if (i < 0 || i >= light_count || i >= max_lamps || !light_on[i]) return false;
  const std::int32_t clock = static_cast<std::int32_t>(proxie.clock_ms);
  const std::int32_t kind = light_kind[i];
  if (kind & lamp_strobe) {
    // The flash opens 50 ms before the due time and ends with the first call at or after it. With
    // 5000 due, the lamp is dark at 4949 and lit from 4950; a call at 5010 still shows it and
    // moves the due time to 7010.
    if (clock + 50 < light_next_ms[i]) return false;
    if (clock >= light_next_ms[i]) light_next_ms[i] = clock + 2000;
  }
  if ((kind & lamp_brake) && brake < 0.2f) return false;
  if (kind & lamp_blinker) {
    const float x = light_position[i].x;
    // The blinker follows the smoothed roll, not a switch, and lights the lamps on the side of the
    // turn. Lamps close to the centre line, such as x = 0.1, match neither side.
    const bool right = smoothed_roll > 0.3f && x > 0.3f;
    const bool left = smoothed_roll < -0.3f && x <= -0.3f;
    if (!right && !left) return false;
    // Half a second lit, half dark: with 5000 due it lights from 4500, and a call at 5000 sets
    // 6000, which keeps it dark until 5500. Without a turn the timer is left alone, so a new turn
    // lights the lamp at once if the due time has passed.
    if (clock + 500 < light_next_ms[i]) return false;
    if (clock >= light_next_ms[i]) light_next_ms[i] = clock + 1000;
  }
  if ((kind & lamp_reverse) && !reverse) return false;
  return true;
}

// Sets the blending state once, draws each lamp that shows as a beam, a fixed quad or a billboard,
// then puts the state back. The early returns come before any state is changed; a new exit further
// down would have to restore it.
void vehicle::draw_lights() {
  if (light_count <= 0 || !app.device || !mass_frame || !body_frame) return;
  const camera_view_pointers& cam = proxie.current_camera;
  if (!cam.world) return;
  gfx::device& d = *app.device;
  const matrix& eye = *cam.world;
  const vector3 eye_at = row(eye, 3);
  const vector3 at = mass_frame->world_position();
  const float distance = mass_frame->camera_distance;
  const float camera_yaw = cam.yaw ? *cam.yaw : 0.0f;
  const auto relative_angle = [&](const vector3& p) {
    // From a distance the bearing from the eye to the point is used. Within the vehicle's own size
    // that bearing swings wildly with small moves, so the camera's yaw stands in for it.
    const float b = size <= distance ? std::atan2(p.x - eye_at.x, p.z - eye_at.z) : camera_yaw;
    // Adding pi turns the bearing round to point from the vehicle to the camera, so 0 means the
    // camera is dead ahead. With heading 0 and the camera behind looking along +z, b is 0 and the
    // result is half a turn: seen from astern.
    return wrap_angle(heading + pi - b);
  };
  float r = relative_angle(at);
  const float fov = cam.fov ? *cam.fov : 1.0f;
  // The quad grows with the square root of distance, so a far lamp still shrinks on screen but
  // more slowly than a solid object. With fov 1 and distance 200, k is sqrt(4) = 2; below distance
  // 5 the floor holds it near 0.32.
  const float k = std::sqrt(std::max(0.1f, fov * 0.02f * distance));

  d.set_material(gfx::material{{1, 1, 1, 1}, {1, 1, 1, 1}, {0, 0, 0, 0}, {0, 0, 0, 0}, 0.0f});
  d.set_texture(0, light_texture);
  // Additive blending makes overlapping glows brighten each other whatever their drawing order.
  d.set_render_state(rs::dest_blend, gfx::value::blend_one);
  d.set_render_state(rs::lighting, 0);
  // Without depth writes, one lamp's transparent corners cannot cut a hole in another lamp behind
  // it.
  d.set_render_state(rs::zwrite_enable, 0);
  d.set_fvf(gfx::fvf::xyz | gfx::fvf::diffuse | gfx::fvf::tex1);
  const matrix billboard = cam.billboard_rotation ? *cam.billboard_rotation : math::matrix_identity();

  for (int i = 0; i < light_count && i < max_lamps; ++i) {
    // Asked before the facing test, so a lamp turned away from the camera keeps its flashing
    // rhythm.
    if (!lamp_shows(i)) continue;
    const std::uint32_t colour = light_color[i];
    const float s = light_size[i];
    const vector3 lamp = math::vec3_transform_coord(light_position[i], body_frame->world);
    if (light_kind[i] & lamp_beam) {
      // Beams skip the facing test, being real shapes in the body's space. draw_beam puts back the
      // texture and culling that the next lamp relies on.
      if (cockpit_light) draw_beam(i);
      continue;
    }
    if (size < distance) r = relative_angle(lamp);
    const float off = wrap_angle(r - light_direction[i]);
    // light_angle is the half-width of the visible sector about light_direction: with 1.0, a lamp
    // shows up to 1 radian either side. Written with a negation so that a NaN angle also hides the
    // lamp.
    if (!(std::fabs(off) < light_angle[i])) continue;
    const float h = 2.5f * k * s;
    const lamp_vertex quad[4] = {{-h, -h, 0, colour, 0, 1},
                                 {-h, h, 0, colour, 0, 0},
                                 {h, -h, 0, colour, 1, 1},
                                 {h, h, 0, colour, 1, 0}};
    if (light_angle[i] == 1.5f && light_direction[i] <= 0.0f) {
      // A flat lamp fixed in the body, facing along its axes.
      matrix place = body_frame->world;
      const vector3 p = light_position[i];
      // The offset is multiplied in first, so it is taken in the body's axes and turns with the
      // body.
      place = math::matrix_multiply(math::matrix_translation(p.x, p.y, p.z), place);
      d.set_transform(gfx::transform::world, place);
    } else {
      // Only the camera's rotation is taken; the lamp's world position replaces the translation
      // row, which leaves the quad facing the viewer.
      matrix place = billboard;
      place.m[3][0] = lamp.x;
      place.m[3][1] = lamp.y;
      place.m[3][2] = lamp.z;
      place.m[3][3] = 1.0f;
      d.set_transform(gfx::transform::world, place);
    }
    d.draw_primitive_up(gfx::primitive::triangle_strip, 2, quad, sizeof quad[0]);
  }
  d.set_render_state(rs::dest_blend, gfx::value::blend_inv_src_alpha);
  d.set_render_state(rs::lighting, 1);
  d.set_render_state(rs::zwrite_enable, 1);
}

// Draws a glowing disc at the lamp and a fading cone from it. It relies on the blending, lighting
// and vertex format draw_lights has set, and on its check that the device and body frame exist.
void vehicle::draw_beam(int i) {
  gfx::device& d = *app.device;
  const std::uint32_t colour = light_color[i];
  const float s = light_size[i];
  const vector3 p = light_position[i];
  d.set_texture(0, nullptr);
  // The open cone is seen from inside as well as outside, so both faces are needed.
  d.set_render_state(rs::cull_mode, gfx::value::cull_none);
  d.set_transform(gfx::transform::world,
                  math::matrix_multiply(math::matrix_translation(p.x, p.y, p.z), body_frame->world));
  // The sign of light_direction alone picks the way the cone points along the body's z axis; its
  // size has no effect here.
  const float along = light_direction[i] > 0.0f ? -10.0f * s : 10.0f * s;
  lamp_vertex disc[2 * rim_pairs];
  lamp_vertex cone[2 * rim_pairs];
  for (int j = 0; j < rim_pairs; ++j) {
    const float a = static_cast<float>(j) * 20.0f * pi / 180.0f;
    const float c = std::cos(a);
    const float n = std::sin(a);
    disc[2 * j] = {0.0f, 0.0f, 0.0f, colour, 0.5f, 0.5f};
    disc[2 * j + 1] = {s * c, s * n, 0.0f, with_alpha(colour, 0), 0.5f, 0.5f};
    // The cone starts a quarter opaque and fades to nothing at its wide end. For s = 0.5 it opens
    // from radius 0.1 to 2.5 over a length of 5.
    cone[2 * j] = {0.2f * s * c, 0.2f * s * n, 0.0f, with_alpha(colour, 0x3F), 0.5f, 0.5f};
    cone[2 * j + 1] = {5.0f * s * c, 5.0f * s * n, along, with_alpha(colour, 0), 0.5f, 0.5f};
  }
  d.draw_primitive_up(gfx::primitive::triangle_strip, 2 * rim_pairs - 2, disc, sizeof disc[0]);
  d.draw_primitive_up(gfx::primitive::triangle_strip, 2 * rim_pairs - 2, cone, sizeof cone[0]);
  d.set_render_state(rs::cull_mode, gfx::value::cull_ccw);
  d.set_texture(0, light_texture);
}

void vehicle::rope_points(const vector3& a, const vector3& b, float rope_length,
                          float current_length, vector3 (&out)[11]) {
  const float sag = std::sqrt(std::max(0.0f, rope_length * rope_length -
                                                 current_length * current_length));
  for (int j = 0; j <= 10; ++j) {
    const float t = 0.1f * static_cast<float>(j);
    out[j] = a + (b - a) * t;
    // The sine is zero at both ends, so the rope stays on its two fastenings and only the middle
    // drops, along world y.
    out[j].y -= std::sin(t * pi) * sag;
  }
}

void vehicle::draw_ropes() {
  if (!app.device || !proxie.current_camera.world) return;
  gfx::device& d = *app.device;
  const matrix& eye = *proxie.current_camera.world;
  // Half the strip's width: size 25 gives 0.05, so the rope is 0.1 wide and its texture repeats
  // every 0.5.
  const float w = std::sqrt(std::max(0.0f, size)) * 0.01f;
  const vector3 side = row(eye, 0) * w;
  const vector3 up = row(eye, 1) * w;
  // Rope points are already in world space, and a lamp or marker may have left another matrix set.
  d.set_transform(gfx::transform::world, math::matrix_identity());
  d.set_material(gfx::material{{1, 1, 1, 1}, {1, 1, 1, 1}, {0, 0, 0, 0}, {0, 0, 0, 0}, 0.0f});
  d.set_render_state(rs::cull_mode, gfx::value::cull_none);
  d.set_render_state(rs::ambient, app.ambient_color);
  d.set_fvf(gfx::fvf::xyz | gfx::fvf::tex1);
  const auto draw_line = [&](const vector3& a, const vector3& b, float rope_length,
                             float current_length, gfx::texture* texture) {
    d.set_texture(0, texture);
    const bool swap = taller_than_wide(texture);
    vector3 points[11];
    rope_points(a, b, rope_length, current_length, points);
    for (int j = 1; j <= 10; ++j) draw_rope_segment(d, points[j - 1], points[j], side, up, 10.0f * w, swap);
  };
  const auto linked_end = [](const body_point* p, vector3& end) {
    // A world object takes precedence over another vehicle's point; with neither, the line is not
    // drawn and end is left as it was.
    if (p->cable_target_frame) {
      end = p->cable_target_frame->world_position();
      return true;
    }
    if (p->target_point) {
      end = matrix_position(p->target_point->world);
      return true;
    }
    return false;
  };
  vector3 end;
  const body_point* rope = nullptr;
  // At most one of the two cables is drawn, the tow cable first; the hook's is looked at only when
  // the tow point has no link.
  if (tow_cable_point && linked_end(tow_cable_point, end)) {
    rope = tow_cable_point;
  } else if (hook_cable_point && linked_end(hook_cable_point, end)) {
    rope = hook_cable_point;
  }
  if (rope) {
    draw_line(matrix_position(rope->world), end, rope->cable_length, rope->cable_distance,
              chain_texture);
  }
  if (docked) {
    for (const body_point* line : mooring_lines) {
      if (line && linked_end(line, end)) {
        draw_line(matrix_position(line->world), end, line->cable_length, line->cable_distance,
                  rope_texture);
      }
    }
  }
  d.set_texture(0, nullptr);
  d.set_render_state(rs::cull_mode, gfx::value::cull_ccw);
  d.set_render_state(rs::ambient, 0);
}

namespace {

// One mark of a force point: the matrix it is drawn in (A the point's own, B turned a quarter
// about y, C a quarter about x), the overlay shape, and its size: a constant, plus the span
// (twice the blade radius and chord) or the radius where the kind says so.
enum class marker_axes : std::uint8_t { a, b, c };
// Added to the fixed size, not used in its place: a span mark of 0.5 with blade radius 4 and chord
// 0.5 comes to 0.5 + 2 * 4.5 = 9.5.
enum class marker_extent : std::uint8_t { fixed, span, radius };
struct marker_shape {
  marker_axes axes;
  int shape;  // the scene's overlay shape codes
  float size;
  marker_extent extent = marker_extent::fixed;
};
constexpr int shape_cross = 0;
constexpr int shape_arrow = 1;
constexpr int shape_circle = 2;
constexpr int shape_turned_arrow = 3;
constexpr int shape_spokes = 4;
constexpr int shape_rectangle = 5;

struct kind_marks {
  std::int32_t kind;
  std::initializer_list<marker_shape> shapes;
};

using enum marker_axes;
const kind_marks element_marks[] = {
    {element::body, {{a, shape_circle, 0.2f}, {b, shape_circle, 0.2f}, {c, shape_circle, 0.2f}}},
    {element::point, {{a, shape_cross, 0.1f}}},
    {element::wheel, {{b, shape_circle, 0.2f}, {b, shape_cross, 0.1f}}},
    {element::bumper, {{a, shape_spokes, 0.05f}, {b, shape_turned_arrow, 0.2f}}},
    {element::wing, {{a, shape_arrow, 0.0f, marker_extent::span}, {c, shape_rectangle, 0.2f}}},
    {element::drag, {{a, shape_cross, 0.3f}}},
    {element::frame, {{a, shape_cross, 0.3f}}},
    {element::motor,
     {{b, shape_turned_arrow, 0.5f, marker_extent::radius}, {a, shape_circle, 0.1f}}},
    {element::trotor,
     {{b, shape_turned_arrow, 0.3f, marker_extent::span}, {a, shape_circle, 0.3f}}},
    {element::cable, {{a, shape_spokes, 0.05f}}},
    {element::hook, {{a, shape_spokes, 0.05f}}},
    {element::mrotor, {{a, shape_arrow, 0.5f, marker_extent::span}, {c, shape_circle, 0.5f}}},
    {element::balloon,
     {{a, shape_arrow, 0.5f, marker_extent::radius},
      {a, shape_circle, 0.5f},
      {b, shape_circle, 0.5f},
      {c, shape_circle, 0.5f}}},
    {element::mass, {{a, shape_circle, 0.1f}, {b, shape_circle, 0.1f}, {c, shape_circle, 0.1f}}},
};

constexpr std::uint32_t marker_yellow = 0xffffff00u;
constexpr std::uint32_t marker_red = 0xffff0000u;

}  // namespace

void vehicle::draw_element_markers() {
  if (!app.device) return;
  gfx::device& d = *app.device;
  graphics& g = graphics_record;
  const matrix quarter_y = math::matrix_rotation_y(0.5f * pi);
  const matrix quarter_x = math::matrix_rotation_x(0.5f * pi);
  for (int i = 0; i < element_count; ++i) {
    const body_point* p = elements[i];
    if (!p) continue;
    const bool marked = i == selected_element ||
                        (proxie.components_window_open && p->component == selected_component);
    const std::uint32_t colour = marked ? marker_red : marker_yellow;
    matrix a = p->world;
    // A point without a parent takes its place from position, while its axes still come from
    // world.
    if (!p->parent) {
      a.m[3][0] = p->position.x;
      a.m[3][1] = p->position.y;
      a.m[3][2] = p->position.z;
    }
    // Indexed by marker_axes, so the order here must stay a, b, c. The quarter turn is the left
    // factor and so acts in the point's own axes.
    const matrix turned[] = {a, math::matrix_multiply(quarter_y, a),
                             math::matrix_multiply(quarter_x, a)};
    const float span = 2.0f * (p->r_blade + p->c_blade);
    for (const kind_marks& k : element_marks) {
      // A kind that is not in the table gets no shapes, only its number.
      if (k.kind != p->kind) continue;
      for (const marker_shape& m : k.shapes) {
        const float size = m.size + (m.extent == marker_extent::span     ? span
                                     : m.extent == marker_extent::radius ? p->radius
                                                                         : 0.0f);
        d.set_transform(gfx::transform::world, turned[static_cast<int>(m.axes)]);
        proxie.draw_shape(0.0f, 0.0f, size, m.shape, colour);
      }
    }
    // The number, shifted by index and kind so that neighbours' numbers do not overlap.
    char number[12];
    std::snprintf(number, sizeof number, "%d", i + 1);
    // Five columns by index and five rows by kind, from -0.1 to 0.1: index 7 gives 2 * 0.05 - 0.1
    // = 0.
    const float x = static_cast<float>(i % 5) * 0.05f - 0.1f;
    const float y = static_cast<float>(p->kind % 5) * 0.05f - 0.1f;
    d.set_transform(gfx::transform::world, a);
    g.fit_text_scale(a);
    g.submit_text(d, 0, g.draw_text_sized(x, y, x + 1.0f, y + 1.0f, number, colour, 3.0f, false, 0));
  }
}
