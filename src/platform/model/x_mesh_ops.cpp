// Operations on a built x_mesh: vertex normals from its faces, and its bounding box and
// sphere.
#include <algorithm>
#include <cmath>

#include "platform/model/x_mesh.h"
#include "platform/model/x_mesh_local.h"

namespace platform::model {

// The old normals are overwritten and indices are used unchecked, so each must be below
// vertices.size(). A vertex whose faces all have zero area ends with a zero normal, yet
// has_normals is still set.
void compute_normals(x_mesh& mesh) {
  face_weighted_normals(mesh.vertices, mesh.indices);
  mesh.has_normals = true;
}

bool compute_bounding_box(const x_mesh& mesh, math::vector3& min, math::vector3& max) {
  min = max = {};
  if (mesh.vertices.empty()) return false;
  // Starting from a real vertex instead of the zeros above keeps the origin out of a box that does
  // not reach it.
  min = max = mesh.vertices[0].position;
  for (const x_vertex& v : mesh.vertices) {
    const math::vector3& p = v.position;
    min = {std::min(min.x, p.x), std::min(min.y, p.y), std::min(min.z, p.z)};
    max = {std::max(max.x, p.x), std::max(max.y, p.y), std::max(max.z, p.z)};
  }
  return true;
}

bool compute_bounding_sphere(const x_mesh& mesh, math::vector3& center, float& radius) {
  center = {};
  radius = 0.0f;
  if (mesh.vertices.empty()) return false;
  // Summed in double so that many float positions add up with little rounding loss.
  double sx = 0.0, sy = 0.0, sz = 0.0;
  for (const x_vertex& v : mesh.vertices) {
    sx += v.position.x;
    sy += v.position.y;
    sz += v.position.z;
  }
  const double n = static_cast<double>(mesh.vertices.size());
  center = {static_cast<float>(sx / n), static_cast<float>(sy / n), static_cast<float>(sz / n)};
  float farthest = 0.0f;
  for (const x_vertex& v : mesh.vertices) {
    const float dx = v.position.x - center.x, dy = v.position.y - center.y,
                dz = v.position.z - center.z;
    // Squares are compared and one root is taken at the end: an offset of (3, 4, 0) gives 25 and a
    // radius of 5.
    farthest = std::max(farthest, dx * dx + dy * dy + dz * dz);
  }
  radius = std::sqrt(farthest);
  return true;
}

}  // namespace platform::model
