// The frame's hit tests, height probes and selection: cheap bounding pretests that pass the
// question on to the children, the ray test against a frame's box with a wedge-shaped front,
// and the one-sided ray-triangle test every geometry class shares.
#include <cmath>

#include "platform/math/math.h"
#include "scene/scene_proxie.h"
#include "scene_graph/frame.h"

namespace math = platform::math;
using math::vector3;

// Solves for the hit in barycentric terms left multiplied by det, so the rejections need no
// division. det is positive when the ray runs against the normal of a, b, c, which makes the
// winding order decide the visible side. A triangle behind the origin still returns true, with a
// positive value, so callers check the sign.
bool intersect_ray_triangle(const vector3& origin, const vector3& direction, const vector3& a,
                            const vector3& b, const vector3& c, float& value) {
  const vector3 e1 = b - a;
  const vector3 e2 = c - a;
  const vector3 p = math::cross(direction, e2);
  const float det = math::dot(e1, p);
  if (!(det >= 1e-5f)) return false;  // back side, parallel, or not a number
  const vector3 t = origin - a;
  const float u = math::dot(t, p);
  // u and v still carry the factor det, hence the comparison with det instead of 1.
  if (u < 0.0f || u > det) return false;
  const vector3 q = math::cross(t, e1);
  const float v = math::dot(direction, q);
  if (v < 0.0f || u + v > det) return false;
  const vector3 n = math::cross(e1, e2);
  // The vector t runs from the triangle to the origin, which makes the result negative ahead: an
  // origin 10 units in front of the plane with a unit direction straight at it gives -10.
  value = math::dot(n, t) / math::dot(n, direction);
  return true;
}

namespace {

// Distance of the point from the line through origin along the unit direction.
float line_distance(const vector3& p, const vector3& direction, const vector3& origin) {
  // The cross product's length equals the distance only while the direction has unit length.
  return math::length(math::cross(direction, p - origin));
}

}  // namespace

bool frame::hit_point(float x, float y, float z, frame*& hit) {
  if (!gate() || child_count == 0) return false;
  const float m = proxie.hit_margin + radius;
  const vector3 p = world_position();
  // A cube test around the position with radius plus margin as half side. Written as a negated
  // "less than", it also rejects coordinates that are not numbers.
  if (!(std::fabs(x - p.x) < m && std::fabs(z - p.z) < m && std::fabs(y - p.y) < m)) return false;
  for (std::int32_t i = 0; i < child_count; ++i) {
    // The first child in list order that reports a hit ends the search, so list order decides
    // between overlapping children.
    if (children[i]->hit_point(x, y, z, hit)) return true;
  }
  return false;
}

bool frame::hit_frame(frame* other, frame*& hit) {
  if (!other || !gate() || child_count == 0) return false;
  const float m = proxie.hit_margin + radius;
  const vector3 p = world_position();
  // The other frame counts as a point here; its own radius plays no part in this pretest.
  const vector3 o = other->world_position();
  if (!(std::fabs(o.x - p.x) < m && std::fabs(o.z - p.z) < m && std::fabs(o.y - p.y) < m))
    return false;
  for (std::int32_t i = 0; i < child_count; ++i) {
    if (children[i]->hit_frame(other, hit)) return true;
  }
  return false;
}

bool frame::hit_ray(const vector3& direction, const vector3& origin, frame*& hit, float& distance) {
  if (!gate() || child_count == 0) return false;
  // Measures against the whole line, so frames behind the origin pass as well and the children
  // must sort them out.
  if (line_distance(world_position(), direction, origin) > radius) return false;
  for (std::int32_t i = 0; i < child_count; ++i) {
    if (children[i]->hit_ray(direction, origin, hit, distance)) return true;
  }
  return false;
}

void frame::height_at(float x, float z, float& height, frame*& hit) {
  if (!gate() || child_count == 0) return;
  const vector3 p = world_position();
  if (!(std::fabs(x - p.x) < radius && std::fabs(z - p.z) < radius)) return;
  // Children share one height and hit, so each child sees what the ones before it left there. The
  // y coordinate takes no part in the pretest.
  for (std::int32_t i = 0; i < child_count; ++i) children[i]->height_at(x, z, height, hit);
}

bool frame::hit_ray_box(const vector3& direction, const vector3& origin, frame*& hit,
                        float& value) {
  if (!gate()) return false;
  if (line_distance(world_position(), direction, origin) > radius) return false;
  const float x0 = box_min.x, y0 = box_min.y, z0 = box_min.z;
  const float x1 = box_max.x, y1 = box_max.y, z1 = box_max.z;
  // The straight sides end at three quarters of the front extent and taper to the x = 0 edge: with
  // box_max.z at 8 they stop at 6 and meet at 8.
  const float zf = 0.75f * z1;
  // Ten triangles: the wedge's two faces on each side, the back, and the two sides.
  const vector3 corners[10][3] = {
      {{x1, y0, zf}, {x1, y1, zf}, {0.0f, y1, z1}}, {{0.0f, y1, z1}, {0.0f, y0, z1}, {x1, y0, zf}},
      {{0.0f, y1, z1}, {x0, y1, zf}, {x0, y0, zf}}, {{x0, y0, zf}, {0.0f, y0, z1}, {0.0f, y1, z1}},
      {{x0, y0, z0}, {x0, y1, z0}, {x1, y1, z0}},   {{x1, y1, z0}, {x1, y0, z0}, {x0, y0, z0}},
      {{x1, y0, z0}, {x1, y1, z0}, {x1, y1, zf}},   {{x1, y1, zf}, {x1, y0, zf}, {x1, y0, z0}},
      {{x0, y1, zf}, {x0, y1, z0}, {x0, y0, z0}},   {{x0, y0, z0}, {x0, y0, zf}, {x0, y1, zf}},
  };
  // The corners are wound so the normals point outward, and the first facing triangle ahead of the
  // origin is taken. Top and bottom have no triangles, so a ray parallel to the box's y axis hits
  // nothing.
  for (const auto& tri : corners) {
    const vector3 a = transform_point(tri[0], world);
    const vector3 b = transform_point(tri[1], world);
    const vector3 c = transform_point(tri[2], world);
    float t = 0.0f;
    if (!intersect_ray_triangle(origin, direction, a, b, c, t) || !(t < 0.0f)) continue;
    // Taken from the transformed corners, so the stored normal is in world space. It is written on
    // a hit alone and otherwise keeps the value of an earlier one.
    const vector3 n = math::vec3_normalize(math::cross(b - a, c - a));
    proxie.last_hit_normal[0] = n.x;
    proxie.last_hit_normal[1] = n.y;
    proxie.last_hit_normal[2] = n.z;
    hit = this;
    value = t;
    return true;
  }
  return false;
}

void frame::select_in_rect() {
  if (!gate()) return;
  // Only frames without children are offered to the window test; a group is selected through its
  // leaves.
  if (child_count == 0) {
    proxie.select_in_window(this);
    return;
  }
  for (std::int32_t i = 0; i < child_count; ++i) children[i]->select_in_rect();
}

void frame::select() {
  selected = 1;
  for (std::int32_t i = 0; i < child_count; ++i) children[i]->select();
}

void frame::deselect() {
  selected = 0;
  for (std::int32_t i = 0; i < child_count; ++i) children[i]->deselect();
}

bool frame::hit_ray_position(const vector3& direction, const vector3& origin, frame*& hit,
                             float& distance) {
  if (!active || !collidable) return false;
  const vector3 p = world_position();
  // Written before the radius test, so it changes even when the result is false. It is a positive
  // length, unlike the negative value hit_ray_box returns.
  distance = math::length(p - origin);
  if (math::length(math::cross(direction, p - origin)) > radius) return false;
  hit = this;
  return true;
}
