// Gauge, map and marker symbols of the 2D drawing record: arrows, pointers, sectors, hulls,
// the circle family, dials, the heading tape, the 3D markers, and the outlines that the
// head-up displays draw with a drawing context's pen.
#include <algorithm>
#include <cmath>

#include "app/graphics.h"
#include "platform/gdi/context.h"
#include "platform/math/math.h"

namespace gdi = platform::gdi;
namespace math = platform::math;

namespace {

// Computes the vertices of each symbol, writes them to scratch from index 0 and returns a record
// giving the primitive kind, the range and the primitive count. A builder call therefore
// overwrites the symbol before it, which must be submitted first. Angles are in radians.
// Pointer-like shapes stretch y by the aspect so that they keep their form as they turn, while
// rings and spokes narrow x by 0.75 to the same end. The gdi_ methods leave scratch alone and draw
// at once on the context they are given, using the same geometry helpers.
constexpr float aspect = 4.0f / 3.0f;  // a unit of y is 240 pixels against 320 for x
constexpr float full_turn = 6.2831855f;

struct point2 {
  float x = 0.0f, y = 0.0f;
};

// Pointer convention: angle 0 up, counter-clockwise.
point2 direction(float angle) {
  // Angle 0 gives (0, 1.333), which is 320 pixels up, and a quarter turn gives (-1, 0), which is
  // 320 pixels left.
  return {-std::sin(angle), std::cos(angle) * aspect};
}

// The local point (u across, v along) of a shape at (x, y) turned by `angle`.
point2 rotated(float x, float y, float angle, float u, float v) {
  const float c = std::cos(angle);
  const float s = std::sin(angle);
  // The aspect is applied after the turn, since stretching first would skew the right angles. For
  // u = 1, v = 0 and a quarter turn the offset is (0, 1.333), the same 320 pixels as before the
  // turn.
  return {x + u * c - v * s, y + (u * s + v * c) * aspect};
}

// A point at radius r from (x, y) in the pointer convention, y extents times yf.
point2 pointer_point(float x, float y, float r, float yf, float angle) {
  // A yf of 0.5 flattens the circle the point runs on to half its height.
  return {x - std::sin(angle) * r, y + std::cos(angle) * r * yf * aspect};
}

// How many steps a counted symbol takes: k = 0, 1, ... while k < n, at most `limit` (a count
// beyond the limit draws the whole figure with `limit` steps).
int step_count(float n, int limit) {
  // Written as a negated test so that NaN also gives no steps.
  if (!(n > 0.0f)) return 0;
  // A count of 7.5 gives 8 steps, since k = 7 is still below it. The limit is applied before the
  // cast, which keeps huge counts within the range of int.
  return static_cast<int>(std::min(std::ceil(n), static_cast<float>(limit)));
}

}  // namespace

// The extents w and h are measured from the centre, so the cross is 2w wide and 2h high, with no
// aspect applied.
overlay_draw graphics::draw_cross(float x, float y, float w, float h, std::uint32_t colour) {
  put(0, x - w, y, colour);
  put(1, x + w, y, colour);
  put(2, x, y - h, colour);
  put(3, x, y + h, colour);
  return make_overlay_draw(primitive_kind::line_list, 0, 4, 2);
}

// The point (x, y) is the middle of the shaft, which reaches half the length each way.
overlay_draw graphics::draw_arrow(float x, float y, float length, float angle,
                                  std::uint32_t colour) {
  const point2 d = direction(angle);
  const point2 tip{x + d.x * length / 2.0f, y + d.y * length / 2.0f};
  // 2.88 radians is about 165 degrees, so each barb runs back from the tip at 15 degrees to the
  // shaft.
  const point2 h1 = direction(angle - 2.88f);
  const point2 h2 = direction(angle + 2.88f);
  // A line list shares no vertices, so the tip is written once for each of the three lines.
  put(0, tip.x, tip.y, colour);
  put(1, tip.x + h1.x * length / 4.0f, tip.y + h1.y * length / 4.0f, colour);
  put(2, tip.x, tip.y, colour);
  put(3, tip.x + h2.x * length / 4.0f, tip.y + h2.y * length / 4.0f, colour);
  put(4, tip.x, tip.y, colour);
  put(5, x - d.x * length / 2.0f, y - d.y * length / 2.0f, colour);
  return make_overlay_draw(primitive_kind::line_list, 0, 6, 3);
}

overlay_draw graphics::draw_rotated_rect(float x, float y, float w, float h, float angle,
                                         std::uint32_t colour) {
  // The factors are applied to half extents, so the full size is 2w by 2h. The fifth corner
  // repeats the first to close the strip.
  constexpr float corners[5][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}, {-1, -1}};
  for (int i = 0; i < 5; ++i) {
    const point2 p = rotated(x, y, angle, corners[i][0] * w, corners[i][1] * h);
    put(i, p.x, p.y, colour);
  }
  return make_overlay_draw(primitive_kind::line_strip, 0, 5, 4);
}

overlay_draw graphics::fill_rotated_rect(float x, float y, float w, float h, float angle,
                                         std::uint32_t colour) {
  // Two triangles that share the diagonal from (-1, -1) to (1, 1).
  constexpr float corners[6][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, -1}, {1, 1}, {-1, 1}};
  for (int i = 0; i < 6; ++i) {
    const point2 p = rotated(x, y, angle, corners[i][0] * w, corners[i][1] * h);
    put(i, p.x, p.y, colour);
  }
  return make_overlay_draw(primitive_kind::triangle_list, 0, 6, 2);
}

overlay_draw graphics::draw_pointer(float x, float y, float r, float yf, float angle,
                                    std::uint32_t colour) {
  const point2 tip = pointer_point(x, y, r, yf, angle);
  // 2.5 radians is about 143 degrees, which puts the back points behind the centre at the same
  // radius as the tip. Passing through the centre between them gives the pointer its notch.
  const point2 back_1 = pointer_point(x, y, r, yf, angle - 2.5f);
  const point2 back_2 = pointer_point(x, y, r, yf, angle + 2.5f);
  put(0, tip.x, tip.y, colour);
  put(1, back_1.x, back_1.y, colour);
  // The centre is written twice on purpose: the line between the copies has no length, and the six
  // vertices also form the two triangles that fill_pointer draws.
  put(2, x, y, colour);
  put(3, x, y, colour);
  put(4, back_2.x, back_2.y, colour);
  put(5, tip.x, tip.y, colour);
  return make_overlay_draw(primitive_kind::line_strip, 0, 6, 5);
}

overlay_draw graphics::fill_pointer(float x, float y, float r, float yf, float angle,
                                    std::uint32_t colour) {
  // Called for the vertices it leaves in scratch; of its record only the start is kept. A change
  // to the vertex order in draw_pointer changes this shape too.
  const overlay_draw outline = draw_pointer(x, y, r, yf, angle, colour);
  // The outline's points tip, back 1, centre, centre, back 2, tip are the two triangles.
  return {primitive_kind::triangle_list, outline.first, 6, 2};
}

overlay_draw graphics::fill_arrowhead(float x, float y, float size, float angle,
                                      std::uint32_t colour) {
  // The back corners lie about 137.5 degrees either side of the tip, and (x, y) is the centre all
  // three are measured from.
  const float angles[3] = {angle, angle - 2.4f, angle + 2.4f};
  for (int i = 0; i < 3; ++i) {
    const point2 p = pointer_point(x, y, size, 1.0f, angles[i]);
    put(i, p.x, p.y, colour);
  }
  return make_overlay_draw(primitive_kind::triangle_list, 0, 3, 1);
}

// The far side is a straight chord between the two edges and not an arc, so the outline is a
// triangle.
overlay_draw graphics::draw_sector(float x, float y, float r, float heading, std::uint32_t colour,
                                   float half_angle) {
  const point2 a = pointer_point(x, y, r, 1.0f, heading - half_angle);
  const point2 b = pointer_point(x, y, r, 1.0f, heading + half_angle);
  put(0, x, y, colour);
  put(1, a.x, a.y, colour);
  put(2, b.x, b.y, colour);
  put(3, x, y, colour);
  return make_overlay_draw(primitive_kind::line_strip, 0, 4, 3);
}

overlay_draw graphics::fill_sector(float x, float y, float r, float heading, std::uint32_t colour,
                                   float half_angle, float distance) {
  // The apex is moved along the heading by distance; at 0 it lies on (x, y) and the shape matches
  // draw_sector.
  const point2 apex = pointer_point(x, y, distance, 1.0f, heading);
  const point2 a = direction(heading - half_angle);
  const point2 b = direction(heading + half_angle);
  put(0, apex.x, apex.y, colour);
  put(1, apex.x + r * a.x, apex.y + r * a.y, colour);
  put(2, apex.x + r * b.x, apex.y + r * b.y, colour);
  return make_overlay_draw(primitive_kind::triangle_list, 0, 3, 1);
}

overlay_draw graphics::fill_hull(float x, float y, float beam, float length, float heading,
                                 std::uint32_t colour) {
  // Pairs of half width and position along the hull, from bow to stern. Both beam and length count
  // from the centre, so the hull is 2 * length long.
  const float stations[5][2] = {{0.0f, length},
                                {0.75f * beam, 0.75f * length},
                                {beam, 0.5f * length},
                                {beam, -0.75f * length},
                                {0.75f * beam, -length}};
  for (int i = 0; i < 5; ++i) {
    const point2 starboard = rotated(x, y, heading, stations[i][0], stations[i][1]);
    const point2 port = rotated(x, y, heading, -stations[i][0], stations[i][1]);
    // Alternating the two sides lets one strip cover the hull. At the bow both points coincide, so
    // the first of the 8 triangles has no area.
    put(2 * i, starboard.x, starboard.y, colour);
    put(2 * i + 1, port.x, port.y, colour);
  }
  return make_overlay_draw(primitive_kind::triangle_strip, 0, 10, 8);
}

overlay_draw graphics::fill_hull_half(float x, float y, float beam, float length, float heading,
                                      std::uint32_t colour) {
  // The same stations as fill_hull, but each side point is paired with one on the centre line, so
  // only the side of positive u is filled. The bow is doubled to keep the points in pairs.
  const float points[10][2] = {
      {0.0f, length},          {0.0f, length},          {0.75f * beam, 0.75f * length},
      {0.0f, 0.75f * length},  {beam, 0.5f * length},   {0.0f, 0.5f * length},
      {beam, -0.75f * length}, {0.0f, -0.75f * length}, {0.75f * beam, -length},
      {0.0f, -length}};
  for (int i = 0; i < 10; ++i) {
    const point2 p = rotated(x, y, heading, points[i][0], points[i][1]);
    put(i, p.x, p.y, colour);
  }
  return make_overlay_draw(primitive_kind::triangle_strip, 0, 10, 8);
}

overlay_draw graphics::draw_circle(float x, float y, float r, std::uint32_t colour, float segments,
                                   float start, float xf) {
  // With no steps the loop is skipped, step goes unused and the record holds 0 primitives, which
  // submit ignores.
  const int n = step_count(segments, max_circle_segments);
  // Uses the count before rounding: 7.5 segments make 8 steps of 1/7.5 turn, so the last one runs
  // half a step past the start. A whole count closes exactly on it, apart from rounding.
  const float step = full_turn / std::min(segments, static_cast<float>(max_circle_segments));
  float px = x + std::cos(start) * r * xf;
  float py = y + std::sin(start) * r;
  for (int k = 0; k < n; ++k) {
    // Worked out from k each time, so rounding errors do not add up round the circle.
    const float a = start + step * static_cast<float>(k + 1);
    put(2 * k, px, py, colour);
    px = x + std::cos(a) * r * xf;
    py = y + std::sin(a) * r;
    put(2 * k + 1, px, py, colour);
  }
  // Each segment is its own two vertices: the primitives joining them have no length.
  return make_overlay_draw(primitive_kind::line_strip, 0, 2 * n, std::max(0, 2 * n - 1));
}

overlay_draw graphics::fill_circle(float x, float y, float r, std::uint32_t colour, float segments,
                                   float start, float xf) {
  // Has a limit of its own, as each step takes three vertices here against two in draw_circle.
  const int n = step_count(segments, max_filled_segments);
  const float step = full_turn / std::min(segments, static_cast<float>(max_filled_segments));
  float px = x + std::cos(start) * r * xf;
  float py = y + std::sin(start) * r;
  for (int k = 0; k < n; ++k) {
    const float a = start + step * static_cast<float>(k + 1);
    put(3 * k, px, py, colour);
    px = x + std::cos(a) * r * xf;
    py = y + std::sin(a) * r;
    put(3 * k + 1, px, py, colour);
    // Closes each triangle at the centre, while px and py carry the rim point on to the next one.
    put(3 * k + 2, x, y, colour);
  }
  return make_overlay_draw(primitive_kind::triangle_list, 0, 3 * n, n);
}

overlay_draw graphics::fill_ring(float x, float y, float r_inner, float r_outer,
                                 std::uint32_t colour, float steps, float start) {
  // Zero, negative and NaN counts give an empty record, which submit skips.
  if (!(steps > 0.0f)) return {primitive_kind::triangle_strip, 0, 0, 0};
  // k = 0 .. n inclusive: one pair more than steps.
  const int n = static_cast<int>(std::min(std::floor(steps), static_cast<float>(max_ring_steps)));
  // With 12 steps, k runs from 0 to 12 and writes 13 pairs, or 26 vertices for 24 triangles; the
  // last pair falls on the first and closes the ring. A fractional count leaves a gap: 7.5 draws 7
  // steps of 1/7.5 turn.
  const float step = full_turn / std::min(steps, static_cast<float>(max_ring_steps));
  for (int k = 0; k <= n; ++k) {
    const float a = start + step * static_cast<float>(k);
    const float c = std::cos(a) * 0.75f;
    const float s = std::sin(a);
    put(2 * k, x + c * r_inner, y + s * r_inner, colour);
    put(2 * k + 1, x + c * r_outer, y + s * r_outer, colour);
  }
  return make_overlay_draw(primitive_kind::triangle_strip, 0, 2 * n + 2, 2 * n);
}

overlay_draw graphics::draw_spokes(float x, float y, float r1, float r2, std::uint32_t colour) {
  for (int k = 0; k < 8; ++k) {
    // Eight spokes 45 degrees apart, each running from radius r1 to r2.
    const float a = static_cast<float>(k) * 0.78539816f;
    const float c = std::cos(a) * 0.75f;
    const float s = std::sin(a);
    put(2 * k, x + c * r1, y + s * r1, colour);
    put(2 * k + 1, x + c * r2, y + s * r2, colour);
  }
  return make_overlay_draw(primitive_kind::line_list, 0, 16, 8);
}

overlay_draw graphics::draw_dial(float x, float y, float r, std::uint32_t colour) {
  // Counted as vertices are written, because the number of ticks depends on how the float sum
  // rounds. With the repeated tick there are 25 ticks and 2 cross lines, which makes 54 vertices.
  int count = 0;
  // The float sum stays below a full turn after 24 steps, so the tick at 0 comes again.
  for (float a = 0.0f; a < full_turn; a += 0.2617994f) {
    const float c = std::cos(a);
    // The radius is in x units here, with y stretched, whereas draw_circle takes it in y units.
    const float s = std::sin(a) * aspect;
    put(count++, x + c * r, y + s * r, colour);
    put(count++, x + c * 0.8f * r, y + s * 0.8f * r, colour);
  }
  put(count++, x - 0.4f * r, y, colour);
  put(count++, x + 0.4f * r, y, colour);
  put(count++, x, y - 0.4f * r * aspect, colour);
  put(count++, x, y + 0.4f * r * aspect, colour);
  return make_overlay_draw(primitive_kind::line_list, 0, count, count / 2);
}

// The tape shows 25 degrees centred on the heading, at 0.016 * s per degree, so the half width of
// 0.2 * s spans 12.5 degrees. Labels are not drawn here: the result carries their values and
// boxes.
heading_tape graphics::draw_heading_tape(float x, float y, std::uint32_t colour, float width,
                                         bool bold, float heading) {
  heading_tape tape;
  tape.colour = colour;
  tape.size = width;
  tape.bold = bold;
  const float s = width / 2.0f;
  float d = heading * 57.29578f - 12.5f;  // the degrees at the left edge
  // Returns before any vertex is written. The loops below advance by a multiple of s, so with s at
  // 0 they would never end.
  if (!(s > 0.0f) || !std::isfinite(s) || !std::isfinite(d)) return tape;
  d = std::fmod(d, 360.0f);
  // fmod keeps the sign, so a heading of 0 gives -12.5 and then 347.5.
  if (d < 0.0f) d += 360.0f;

  const float left = x - 0.2f * s;
  const float right = x + 0.2f * s;
  const float base = y - 0.2f * s;
  // The multiple of ten at or before the left edge. For 347.5 this is 340, and first lies 7.5 *
  // 0.016 = 0.12 * s left of the edge. The tick for 350 then falls 0.04 * s inside it, and the one
  // for 0 at 0.2 * s, exactly on x.
  int m = static_cast<int>(d * 0.1f) * 10;
  const float first = left - (d - static_cast<float>(m)) * 0.016f * s;
  int count = 0;
  for (float p = first; p <= right; p += 0.16f * s) {
    if (p >= left) {
      put(count++, p, base + 0.1f * s, colour);
      put(count++, p, base + 0.15f * s, colour);
      // When the label array is full the tick is still drawn, but without a label.
      if (tape.label_count < static_cast<int>(tape.labels.size())) {
        // The label box is centred on the tick and ends where the tick begins.
        tape.labels[static_cast<std::size_t>(tape.label_count++)] = {
            m, p - 0.05f * s, base, p + 0.05f * s, base + 0.1f * s};
      }
    }
    // Advanced for skipped ticks as well, so that m stays in step with p, and wrapped from 350 to
    // 0.
    m = m == 350 ? 0 : m + 10;
  }
  // Marks each five degrees with a shorter tick. Every second one falls on a ten-degree tick,
  // whose longer line covers it.
  for (float p = first + 0.08f * s; p <= right; p += 0.08f * s) {
    if (p < left) continue;
    put(count++, p, base + 0.1f * s, colour);
    put(count++, p, base + 0.13f * s, colour);
  }
  // The fixed mark at the centre, taller than the ticks, where the heading is read.
  put(count++, x, base, colour);
  put(count++, x, base + 0.18f * s, colour);
  tape.lines = make_overlay_draw(primitive_kind::line_list, 0, count, count / 2);
  return tape;
}

// Scratch is written directly because put takes no z. The arms are equally long on all three axes,
// with no aspect applied.
overlay_draw graphics::draw_cross_3d(float x, float y, float z, float h, std::uint32_t colour) {
  scratch[0] = {x - h, y, z, colour};
  scratch[1] = {x + h, y, z, colour};
  scratch[2] = {x, y - h, z, colour};
  scratch[3] = {x, y + h, z, colour};
  scratch[4] = {x, y, z - h, colour};
  scratch[5] = {x, y, z + h, colour};
  return make_overlay_draw(primitive_kind::line_list, 0, 6, 3);
}

overlay_draw_pair graphics::draw_box_3d(const math::vector3& corner_1,
                                        const math::vector3& corner_2, float height) {
  constexpr std::uint32_t yellow = 0xFFFFFF00;
  // 0 picks the first corner's coordinate, 1 the second's, for x, y and z.
  constexpr int path[20][3] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {0, 0, 0},
                               {0, 0, 1}, {1, 0, 1}, {1, 1, 1}, {0, 1, 1}, {0, 0, 1},
                               {0, 0, 0}, {0, 0, 1}, {0, 1, 1}, {0, 1, 0}, {0, 0, 0},
                               {1, 0, 0}, {1, 0, 1}, {1, 1, 1}, {1, 1, 0}, {1, 0, 0}};
  // Consecutive path points differ in one coordinate only, so the strip never cuts across a face.
  // Its 19 lines cover all 12 edges, going over some of them twice.
  for (int i = 0; i < 20; ++i) {
    scratch[static_cast<std::size_t>(i)] = {path[i][0] ? corner_2.x : corner_1.x,
                                            path[i][1] ? corner_2.y : corner_1.y,
                                            path[i][2] ? corner_2.z : corner_1.z, yellow};
  }
  const math::vector3 centre = (corner_1 + corner_2) * 0.5f;
  // The vertical line from the centre to y = -height goes after the strip, at 20 and 21, so both
  // records stay valid in the same scratch fill.
  scratch[20] = {centre.x, centre.y, centre.z, yellow};
  scratch[21] = {centre.x, -height, centre.z, yellow};
  return {make_overlay_draw(primitive_kind::line_strip, 0, 20, 19),
          make_overlay_draw(primitive_kind::line_list, 20, 2, 1)};
}

// --- outlines on a 640 x 480 drawing context ---

namespace {

void move_to(gdi::context& dc, point2 p) {
  // The symbol's coordinates become whole pixels only here, after all the geometry is done.
  dc.move_to(graphics::pixel_x(p.x), graphics::pixel_y(p.y));
}

void line_to(gdi::context& dc, point2 p) {
  dc.line_to(graphics::pixel_x(p.x), graphics::pixel_y(p.y));
}

}  // namespace

// Goes back to the first corner to close the outline, which also leaves the context's current
// position there.
void graphics::gdi_draw_rect(float x1, float y1, float x2, float y2, gdi::context& dc) {
  move_to(dc, {x1, y1});
  line_to(dc, {x2, y1});
  line_to(dc, {x2, y2});
  line_to(dc, {x1, y2});
  line_to(dc, {x1, y1});
}

void graphics::gdi_draw_rotated_rect(float x, float y, float w, float h, float angle,
                                     gdi::context& dc) {
  // The same half extents and corner order as draw_rotated_rect, so both give the same outline.
  move_to(dc, rotated(x, y, angle, -w, -h));
  line_to(dc, rotated(x, y, angle, w, -h));
  line_to(dc, rotated(x, y, angle, w, h));
  line_to(dc, rotated(x, y, angle, -w, h));
  line_to(dc, rotated(x, y, angle, -w, -h));
}

void graphics::gdi_draw_pointer(float x, float y, float r, float yf, float angle,
                                gdi::context& dc) {
  const point2 tip = pointer_point(x, y, r, yf, angle);
  move_to(dc, tip);
  line_to(dc, pointer_point(x, y, r, yf, angle - 2.5f));
  // The centre is visited once here, since no fill reuses these points as it does those of
  // draw_pointer.
  line_to(dc, {x, y});
  line_to(dc, pointer_point(x, y, r, yf, angle + 2.5f));
  line_to(dc, tip);
}

// Here (x, y) is the tip, unlike fill_arrowhead, where it is the centre. Both sides run back from
// it for size at 15 degrees to the axis, and the last line closes the triangle.
void graphics::gdi_draw_arrowhead(float x, float y, float size, float angle, gdi::context& dc) {
  const point2 a = direction(angle - 2.88f);
  const point2 b = direction(angle + 2.88f);
  move_to(dc, {x, y});
  line_to(dc, {x + size * a.x, y + size * a.y});
  line_to(dc, {x + size * b.x, y + size * b.y});
  line_to(dc, {x, y});
}
