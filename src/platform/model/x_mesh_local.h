// Helpers shared by the builders of records from data objects (meshes, skins, hierarchies,
// animations) and the vertex normals of the mesh builder and compute_normals.
#pragma once

#include <cmath>
#include <cstddef>
#include <vector>

#include "platform/model/x_mesh.h"

namespace platform::model {

// The object is of the standard template with that id, or of one laid out the same.
bool is_standard(const x_object& o, const x_guid& id);
// The first child (or referenced object) of that standard template, or null.
const x_object* first_child(const x_object& o, const x_guid& id);

// Reads an object's cells in order, failing once instead of reading past the end.
class cell_reader {
 public:
  explicit cell_reader(const x_object& o) : o_(o) {}
  bool ok() const { return ok_; }
  bool has(std::size_t n) {
    ok_ = ok_ && o_.cells.size() - at_ >= n;
    return ok_;
  }
  std::uint32_t uint() { return has(1) ? o_.cells[at_++] : 0; }
  float real() { return has(1) ? o_.float_at(at_++) : 0.0f; }
  const std::string* string() {
    if (!has(1) || o_.cells[at_] >= o_.strings.size()) return ok_ = false, nullptr;
    return &o_.strings[o_.cells[at_++]];
  }

 private:
  const x_object& o_;
  std::size_t at_ = 0;
  bool ok_ = true;
};

// Each vertex gets the sum of the normals (B - A) x (C - A) of its triangles, so larger faces
// weigh more, normalised; a vertex of no face keeps a zero normal.
template <class index>
void face_weighted_normals(std::vector<x_vertex>& vertices, const std::vector<index>& triangles) {
  for (x_vertex& v : vertices) v.normal = {};
  for (std::size_t t = 0; t + 2 < triangles.size(); t += 3) {
    x_vertex& a = vertices[triangles[t]];
    x_vertex& b = vertices[triangles[t + 1]];
    x_vertex& c = vertices[triangles[t + 2]];
    const math::vector3 e1{b.position.x - a.position.x, b.position.y - a.position.y,
                           b.position.z - a.position.z};
    const math::vector3 e2{c.position.x - a.position.x, c.position.y - a.position.y,
                           c.position.z - a.position.z};
    const math::vector3 n{e1.y * e2.z - e1.z * e2.y, e1.z * e2.x - e1.x * e2.z,
                          e1.x * e2.y - e1.y * e2.x};
    for (x_vertex* v : {&a, &b, &c}) {
      v->normal = {v->normal.x + n.x, v->normal.y + n.y, v->normal.z + n.z};
    }
  }
  for (x_vertex& v : vertices) {
    const math::vector3 n = v.normal;
    const float len = std::sqrt(n.x * n.x + n.y * n.y + n.z * n.z);
    if (len > 0.0f) v.normal = {n.x / len, n.y / len, n.z / len};
  }
}

}  // namespace platform::model
