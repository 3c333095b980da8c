// The mesh's answers to the frame hit tests against its own triangles (point, frame, ray and
// vertical line), and the draping that moves its vertices onto the terrain.
#include <cmath>
#include <cstring>

#include "platform/math/math.h"
#include "platform/model/vertex_mesh.h"
#include "scene/scene_proxie.h"
#include "scene_graph/mesh.h"

namespace math = platform::math;
namespace model = platform::model;
using vector3 = math::vector3;

namespace {

// The faces of a mesh with its vertex positions, read under the locks of one query.
class face_reader {
 public:
  // An empty span stands for a lock that gave nothing. The destructor unlocks only the others.
  explicit face_reader(model::vertex_mesh& m)
      : mesh_(m),
        vertices_(m.lock_vertices(model::lock_mode::read_only)),
        indices_(m.lock_indices(model::lock_mode::read_only)),
        stride_(m.format().stride()) {}
  ~face_reader() {
    if (!vertices_.empty()) mesh_.unlock_vertices();
    if (!indices_.empty()) mesh_.unlock_indices();
  }
  // A copy would unlock the same mesh a second time.
  face_reader(const face_reader&) = delete;
  face_reader& operator=(const face_reader&) = delete;

  // Without vertices there are no faces, so the callers' loops need no test of their own. Indices
  // left over after the last full triple are ignored.
  std::size_t face_count() const { return vertices_.empty() ? 0 : indices_.size() / 3; }
  vector3 vertex(std::size_t face, int corner) const {
    const std::size_t v = indices_[face * 3 + static_cast<std::size_t>(corner)];
    vector3 p;
    // The position is taken from the first 12 bytes of a vertex. An index past the end is not
    // read: with 320 bytes and a stride of 32, index 9 ends at 320 and passes, 10 would end at 352
    // and leaves p as constructed.
    if ((v + 1) * stride_ <= vertices_.size()) std::memcpy(&p, vertices_.data() + v * stride_, 12);
    return p;
  }

 private:
  model::vertex_mesh& mesh_;
  std::span<std::uint8_t> vertices_;
  std::span<std::uint16_t> indices_;
  std::uint32_t stride_;
};

// Expects world-space corners; their winding decides which way the normal points. The last call
// wins, so the queries call it only for a face they accept.
void store_normal(const vector3& a, const vector3& b, const vector3& c) {
  const vector3 n = math::vec3_normalize(math::cross(b - a, c - a));
  proxie.last_hit_normal[0] = n.x;
  proxie.last_hit_normal[1] = n.y;
  proxie.last_hit_normal[2] = n.z;
}

// Rounding can push the cosine just past 1, where acos gives no number, hence the clamp. The
// lengths are divisors and must not be zero.
float angle(const vector3& u, const vector3& v, float lu, float lv) {
  const float c = std::fmax(-1.0f, std::fmin(1.0f, math::dot(u, v) / (lu * lv)));
  return std::fabs(std::acos(c));
}

}  // namespace

bool mesh::touches_point(float x, float y, float z) {
  const float m = proxie.hit_margin + radius;
  const vector3 c = world_position();
  // A cheap box around the mesh centre rejects far points before the vertices are locked.
  if (!(std::fabs(x - c.x) < m && std::fabs(z - c.z) < m && std::fabs(y - c.y) < m)) return false;
  if (!d3dx_mesh) return false;
  const math::matrix& inverse = get_inverse_world();
  const vector3 p = transform_point({x, y, z}, inverse);
  // The margin brought into mesh space by the mean of the inverse's diagonal: for an unrotated
  // mesh scaled by 2 each entry is 0.5, so a margin of 1 becomes 0.5.
  const float e =
      (std::fabs(inverse.m[0][0]) + std::fabs(inverse.m[1][1]) + std::fabs(inverse.m[2][2])) *
      proxie.hit_margin / 3.0f;
  face_reader faces(*d3dx_mesh);
  for (std::size_t f = 0; f < faces.face_count(); ++f) {
    const vector3 A = faces.vertex(f, 0), B = faces.vertex(f, 1), C = faces.vertex(f, 2);
    // Faces whose bounding box, widened by e, misses the point are skipped before the costly angle
    // test.
    if (p.x < std::fmin(A.x, std::fmin(B.x, C.x)) - e ||
        p.x > std::fmax(A.x, std::fmax(B.x, C.x)) + e ||
        p.y < std::fmin(A.y, std::fmin(B.y, C.y)) - e ||
        p.y > std::fmax(A.y, std::fmax(B.y, C.y)) + e ||
        p.z < std::fmin(A.z, std::fmin(B.z, C.z)) - e ||
        p.z > std::fmax(A.z, std::fmax(B.z, C.z)) + e) {
      continue;
    }
    const vector3 a = p - A, b = p - B, cc = p - C;
    const float la = math::length(a), lb = math::length(b), lc = math::length(cc);
    // A corner nearer than e is a hit outright, and the angle test runs only when none is. Its
    // limit of 6.0 lies a little under 2 pi (6.283), so a point slightly off the plane still
    // counts.
    bool hit = la < e || lb < e || lc < e;
    // Inside the triangle and on its plane the three angles about the point sum to 2 pi.
    if (!hit) hit = angle(b, a, lb, la) + angle(cc, b, lc, lb) + angle(cc, a, lc, la) > 6.0f;
    if (hit) {
      store_normal(transform_point(A, world), transform_point(B, world), transform_point(C, world));
      return true;
    }
  }
  return false;
}

// The base is asked first, and its hit wins over this mesh's own triangles. An inactive or
// non-collidable mesh answers no without asking it.
bool mesh::hit_point(float x, float y, float z, frame*& hit) {
  if (!active || !collidable) return false;
  if (frame::hit_point(x, y, z, hit)) return true;
  if (d3dx_mesh && touches_point(x, y, z)) {
    hit = this;
    return true;
  }
  return false;
}

// The other frame counts as a single point, its world position; its size plays no part.
bool mesh::hit_frame(frame* other, frame*& hit) {
  if (!other) return false;
  const vector3 p = other->world_position();
  return hit_point(p.x, p.y, p.z, hit);
}

bool mesh::hit_ray(const vector3& direction, const vector3& origin, frame*& hit, float& distance) {
  if (active && collidable && d3dx_mesh) {
    const vector3 c = world_position();
    // The cross product's length is the distance of the centre from the ray's line only if
    // direction has unit length: for (1, 0, 0) and a centre 3 above the origin it is 3.
    if (math::length(math::cross(direction, c - origin)) > radius) return false;
    proxie.nearest_hit = 1e6f;
    bool found = false;
    {
      // The inner block ends the reader, and with it the locks, before the base is asked below.
      face_reader faces(*d3dx_mesh);
      for (std::size_t f = 0; f < faces.face_count(); ++f) {
        const vector3 A = transform_point(faces.vertex(f, 0), world);
        const vector3 B = transform_point(faces.vertex(f, 1), world);
        const vector3 C = transform_point(faces.vertex(f, 2), world);
        float t = 0.0f;
        // Faces ahead have a negative t here, so -t is the distance: a t of -5 replaces an earlier
        // -8, while 5 is ignored.
        if (intersect_ray_triangle(origin, direction, A, B, C, t) && -t > 0.0f &&
            -t < proxie.nearest_hit) {
          store_normal(A, B, C);
          proxie.nearest_hit = -t;
          found = true;
        }
      }
    }
    if (found) {
      hit = this;
      // Handed back with the sign of t, so a hit 5 away gives -5.
      distance = -proxie.nearest_hit;
      return true;
    }
  }
  return frame::hit_ray(direction, origin, hit, distance);
}

// height is both input and result: only a surface above the value passed in replaces it, so the
// caller's start value acts as a floor. A roof at 12 wins over a floor at 3.
void mesh::height_at(float x, float z, float& height, frame*& hit) {
  const vector3 c = world_position();
  if (active && collidable && d3dx_mesh && std::fabs(x - c.x) < radius &&
      std::fabs(z - c.z) < radius) {
    // The ray starts at height 0, which lets h be compared and stored directly as a world height.
    const vector3 origin{x, 0.0f, z};
    const vector3 down{0.0f, -1.0f, 0.0f};
    face_reader faces(*d3dx_mesh);
    for (std::size_t f = 0; f < faces.face_count(); ++f) {
      const vector3 A = transform_point(faces.vertex(f, 0), world);
      const vector3 B = transform_point(faces.vertex(f, 1), world);
      const vector3 C = transform_point(faces.vertex(f, 2), world);
      float h = 0.0f;
      if (intersect_ray_triangle(origin, down, A, B, C, h) && h > height) {
        store_normal(A, B, C);
        height = h;
        hit = this;
      }
    }
  }
  frame::height_at(x, z, height, hit);
}

void mesh::drape_on_terrain() {
  if (!active || !d3dx_mesh) return;
  model::vertex_mesh& geometry = *d3dx_mesh;
  const std::uint32_t stride = geometry.format().stride();
  const std::span<std::uint8_t> bytes = geometry.lock_vertices();
  // The test of stride stops a zero one from looping for ever, and a partial vertex at the end is
  // left alone.
  for (std::size_t i = 0; i + stride <= bytes.size() && stride; i += stride) {
    vector3 v;
    std::memcpy(&v, bytes.data() + i, sizeof v);
    const float wx =
        v.x * world.m[0][0] + v.y * world.m[1][0] + v.z * world.m[2][0] + world.m[3][0];
    const float wz =
        v.x * world.m[0][2] + v.y * world.m[1][2] + v.z * world.m[2][2] + world.m[3][2];
    float g = 0.0f;
    proxie.get_ground_height(wx, wz, g);
    // Solves the world height for the mesh's y: ground at 120, mesh at 100 and a vertical scale of
    // 2 give 10. This holds for an upright mesh with a scale other than zero.
    v.y = (g - world.m[3][1]) / local.m[1][1];
    std::memcpy(bytes.data() + i, &v, sizeof v);
  }
  if (!bytes.empty()) geometry.unlock_vertices();
  // Both flags are needed: self_lit leads render to draw_self_lit, whose draped branch offsets the
  // projection.
  self_lit = 1;
  draped = 1;
}
