// Operations on vertex_mesh records: building one from an x_mesh, cloning to another layout,
// normals, tangents, bounds, moving vertices and face adjacency.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <map>

#include "platform/math/math.h"
#include "platform/model/vertex_mesh.h"
#include "platform/model/vertex_mesh_local.h"

namespace platform::model {

namespace {

// Accepts the result of a failed find as it is. It guards elements that are then accessed through
// read_float3 and write_float3, which don't look at the type.
bool is_float3(const vertex_element* e) {
  return e && e->type == vertex_type::float3;
}

// Copies faces, attributes, table and materials.
template <class indices>
void copy_faces(const indices& source_indices, const std::vector<std::uint32_t>& attributes,
                const std::vector<x_subset>& table, const std::vector<x_material>& materials,
                vertex_mesh& out) {
  // The target must already have been created with the same face count, since the copy doesn't
  // compare the two sizes.
  const std::span<std::uint16_t> dst = out.lock_indices();
  std::copy(source_indices.begin(), source_indices.end(), dst.begin());
  out.unlock_indices();
  out.attributes = attributes;
  out.attribute_table = table;
  out.materials = materials;
}

}  // namespace

std::uint32_t x_mesh_fvf(const x_mesh& mesh) {
  return fvf::xyz | (mesh.has_normals ? fvf::normal : 0) | (mesh.has_colors ? fvf::diffuse : 0) |
         (mesh.has_texcoords ? fvf::tex1 : 0);
}

bool make_vertex_mesh(const x_mesh& source, const vertex_format& format, vertex_mesh& out,
                      std::string& error) {
  // The target is created before the index count is compared, so after a failure out may already
  // have the new layout. The count must be exactly three per face, because copy_faces relies on
  // it.
  if (!out.create(format, source.vertices.size(), source.face_count()) ||
      source.indices.size() != source.face_count() * 3) {
    error = "mesh of " + std::to_string(source.vertices.size()) + " vertices and " +
            std::to_string(source.face_count()) + " faces does not fit";
    return false;
  }
  const vertex_element* normal = format.find(vertex_usage::normal);
  const vertex_element* texcoord = format.find(vertex_usage::texcoord);
  const vertex_element* color = format.find(vertex_usage::color);
  const std::uint32_t stride = format.stride();
  const std::span<std::uint8_t> dst = out.lock_vertices();
  for (std::size_t i = 0; i < source.vertices.size(); ++i) {
    std::uint8_t* v = dst.data() + i * stride;
    const x_vertex& x = source.vertices[i];
    // The position goes to offset 0 without a look-up, so the format has to begin with a
    // three-float position. The other operations here read it from the same place.
    write_float3(v, 0, x.position);
    // The extra components matter only if the element is wider than the source value, as with a
    // float4 normal, which gets w 0.
    if (normal) write_element(v, *normal, {x.normal.x, x.normal.y, x.normal.z, 0.0f});
    if (texcoord) write_element(v, *texcoord, {x.texcoord.x, x.texcoord.y, 0.0f, 1.0f});
    // The packed colour is copied bit for bit, without a trip through floats. A colour element of
    // another type is not written.
    if (color && color->type == vertex_type::color) std::memcpy(v + color->offset, &x.color, 4);
  }
  out.unlock_vertices();
  copy_faces(source.indices, source.attributes, source.subsets, source.materials, out);
  return true;
}

bool clone_mesh(const vertex_mesh& source, const vertex_format& format, vertex_mesh& out,
                std::string& error) {
  // The clone is built in a local mesh and moved out at the end, so a failure leaves out as it
  // was, and out may even be the source itself.
  vertex_mesh m;
  if (!m.create(format, source.vertex_count(), source.face_count())) {
    error = "cannot make the clone";
    return false;
  }
  // Pairs of (source element, target element) to convert, and new colours to fill.
  std::vector<std::pair<vertex_element, vertex_element>> copies;
  std::vector<vertex_element> new_colors;
  for (const vertex_element& t : format.elements()) {
    // Elements are matched by usage and usage index, not by offset, so the target may order them
    // differently or store them as another type.
    if (const vertex_element* s = source.format().find(t.usage, t.usage_index)) {
      copies.emplace_back(*s, t);
    } else if (t.usage == vertex_usage::color && t.type == vertex_type::color) {
      new_colors.push_back(t);
    }
  }
  const std::uint32_t from_stride = source.format().stride();
  const std::uint32_t to_stride = format.stride();
  const std::span<const std::uint8_t> src = source.vertex_data();
  const std::span<std::uint8_t> dst = m.lock_vertices();
  constexpr std::uint32_t white = 0xFFFFFFFF;
  for (std::size_t i = 0; i < source.vertex_count(); ++i) {
    const std::uint8_t* a = src.data() + i * from_stride;
    std::uint8_t* b = dst.data() + i * to_stride;
    for (const auto& [s, t] : copies) {
      // Equal types are copied exactly. Others pass through four floats, so a float2 (u, v)
      // widened to float4 becomes (u, v, 0, 1).
      if (s.type == t.type) {
        std::memcpy(b + t.offset, a + s.offset, vertex_type_size(t.type));
      } else {
        write_element(b, t, read_element(a, s));
      }
    }
    for (const vertex_element& c : new_colors) std::memcpy(b + c.offset, &white, 4);
  }
  m.unlock_vertices();
  copy_faces(source.index_data(), source.attributes, source.attribute_table, source.materials, m);
  out = std::move(m);
  return true;
}

// Normals are summed per vertex index, not per position, so vertices duplicated along a seam keep
// separate normals and the edge stays hard. The format is checked before the lock, so a false
// return leaves the mesh unchanged.
bool compute_normals(vertex_mesh& mesh) {
  const vertex_element* normal = mesh.format().find(vertex_usage::normal);
  if (!is_float3(normal)) return false;
  const std::uint32_t stride = mesh.format().stride();
  const std::span<const std::uint16_t> idx = mesh.index_data();
  // The sums have to start at zero, which relies on how vector3 value-initialises.
  std::vector<math::vector3> sums(mesh.vertex_count());
  const std::span<std::uint8_t> v = mesh.lock_vertices();
  // Testing t + 2 avoids the unsigned wrap that size() - 2 would give on an empty index list.
  for (std::size_t t = 0; t + 2 < idx.size(); t += 3) {
    const math::vector3 a = read_float3(v.data() + idx[t] * stride, 0);
    const math::vector3 b = read_float3(v.data() + idx[t + 1] * stride, 0);
    const math::vector3 c = read_float3(v.data() + idx[t + 2] * stride, 0);
    // The cross product is left at its full length, twice the triangle's area, so larger faces
    // weigh more. Right-angled legs of 1 and 1 add a vector of length 1, legs of 2 and 2 one of
    // length 4, and a degenerate face adds nothing.
    const math::vector3 n = math::cross(b - a, c - a);
    for (int k = 0; k < 3; ++k) sums[idx[t + k]] += n;
  }
  for (std::size_t i = 0; i < sums.size(); ++i) {
    write_float3(v.data() + i * stride, normal->offset, math::vec3_normalize(sums[i]));
  }
  mesh.unlock_vertices();
  return true;
}

// Reads the stored normals, so they must be up to date: after positions change, compute_normals
// has to run first. The chosen texture set must be float2, and normal, tangent and binormal
// float3, or nothing is written.
bool compute_tangents(vertex_mesh& mesh, std::uint8_t texcoord_set, std::uint8_t tangent_index,
                      std::uint8_t binormal_index) {
  const vertex_format& f = mesh.format();
  const vertex_element* uv = f.find(vertex_usage::texcoord, texcoord_set);
  const vertex_element* normal = f.find(vertex_usage::normal);
  const vertex_element* tangent = f.find(vertex_usage::tangent, tangent_index);
  const vertex_element* binormal = f.find(vertex_usage::binormal, binormal_index);
  if (!uv || uv->type != vertex_type::float2 || !is_float3(normal) || !is_float3(tangent) ||
      !is_float3(binormal)) {
    return false;
  }
  const std::uint32_t stride = f.stride();
  const std::span<const std::uint16_t> idx = mesh.index_data();
  std::vector<math::vector3> t_sum(mesh.vertex_count()), b_sum(mesh.vertex_count());
  const std::span<std::uint8_t> v = mesh.lock_vertices();
  const auto at = [&](std::uint16_t i) { return v.data() + std::size_t{i} * stride; };
  for (std::size_t t = 0; t + 2 < idx.size(); t += 3) {
    const math::vector3 p0 = read_float3(at(idx[t]), 0);
    const math::vector3 e1 = read_float3(at(idx[t + 1]), 0) - p0;
    const math::vector3 e2 = read_float3(at(idx[t + 2]), 0) - p0;
    const math::vector4 t0 = read_element(at(idx[t]), *uv);
    const math::vector4 t1 = read_element(at(idx[t + 1]), *uv);
    const math::vector4 t2 = read_element(at(idx[t + 2]), *uv);
    const float du1 = t1.x - t0.x, dv1 = t1.y - t0.y, du2 = t2.x - t0.x, dv2 = t2.y - t0.y;
    // Twice the signed area of the face in texture space. It is negative where the texture is
    // mirrored, hence the absolute value in the test, and near zero it would blow up the division
    // below.
    const float det = du1 * dv2 - du2 * dv1;
    if (std::abs(det) < 1e-12f) continue;  // no texture gradient on this face
    // Solves e1 = du1 * tu + dv1 * tv and e2 = du2 * tu + dv2 * tv for the directions in which u
    // and v grow. With e1 (2,0,0), e2 (0,2,0) and texture steps (1,0) and (0,1), det is 1, tu is
    // (2,0,0) and tv is (0,2,0).
    const math::vector3 tu = (e1 * dv2 - e2 * dv1) * (1.0f / det);
    const math::vector3 tv = (e2 * du1 - e1 * du2) * (1.0f / det);
    for (int k = 0; k < 3; ++k) {
      t_sum[idx[t + k]] += tu;
      b_sum[idx[t + k]] += tv;
    }
  }
  for (std::size_t i = 0; i < t_sum.size(); ++i) {
    std::uint8_t* p = v.data() + i * stride;
    const math::vector3 n = read_float3(p, normal->offset);
    // Removes the part along the normal, which must have unit length for this to work. With n
    // (0,0,1), a sum of (3,0,4) loses (0,0,4) and normalizes to (1,0,0).
    const math::vector3 t = math::vec3_normalize(t_sum[i] - n * math::dot(n, t_sum[i]));
    // Built from the summed v directions, not from a cross product of n and t, so it keeps its
    // direction where the texture is mirrored.
    const math::vector3 b =
        math::vec3_normalize(b_sum[i] - n * math::dot(n, b_sum[i]) - t * math::dot(t, b_sum[i]));
    write_float3(p, tangent->offset, t);
    write_float3(p, binormal->offset, b);
  }
  mesh.unlock_vertices();
  return true;
}

// The corners are zeroed first, so an empty mesh returns false with a defined box.
bool compute_bounding_box(const vertex_mesh& mesh, math::vector3& min, math::vector3& max) {
  min = max = {};
  const std::span<const std::uint8_t> v = mesh.vertex_data();
  return !v.empty() &&
         math::compute_bounding_box(v.data(), v.size(), mesh.format().stride(), min, max);
}

// The centre is the average of the vertices, so the sphere encloses them but need not be the
// smallest. Vertices at x 0, 0 and 3 give centre 1 and radius 2, where 1.5 would do; duplicated
// vertices pull the centre towards them.
bool compute_bounding_sphere(const vertex_mesh& mesh, math::vector3& center, float& radius) {
  center = {};
  radius = 0.0f;
  const std::size_t n = mesh.vertex_count();
  if (n == 0) return false;
  const std::uint32_t stride = mesh.format().stride();
  const std::uint8_t* v = mesh.vertex_data().data();
  // Summed in double, as a float total would lose low bits over many vertices.
  double sx = 0.0, sy = 0.0, sz = 0.0;
  for (std::size_t i = 0; i < n; ++i) {
    const math::vector3 p = read_float3(v + i * stride, 0);
    sx += p.x;
    sy += p.y;
    sz += p.z;
  }
  const double count = static_cast<double>(n);
  center = {static_cast<float>(sx / count), static_cast<float>(sy / count),
            static_cast<float>(sz / count)};
  float farthest = 0.0f;
  for (std::size_t i = 0; i < n; ++i) {
    const math::vector3 d = read_float3(v + i * stride, 0) - center;
    // Squared distances order the same way as distances, so one square root after the loop is
    // enough.
    farthest = std::max(farthest, math::dot(d, d));
  }
  radius = std::sqrt(farthest);
  return true;
}

// Only positions change. Normals and tangents are directions, which a translation leaves alone.
void offset_vertices(vertex_mesh& mesh, const math::vector3& offset) {
  const std::uint32_t stride = mesh.format().stride();
  const std::span<std::uint8_t> v = mesh.lock_vertices();
  for (std::size_t at = 0; at + stride <= v.size(); at += stride) {
    write_float3(v.data() + at, 0, read_float3(v.data() + at, 0) + offset);
  }
  mesh.unlock_vertices();
}

void offset_vertices(x_mesh& mesh, const math::vector3& offset) {
  for (x_vertex& v : mesh.vertices) v.position += offset;
}

// Entry face * 3 + k names the face across the edge from corner k to corner (k + 1) % 3, or
// 0xFFFFFFFF where no other face shares it.
std::vector<std::uint32_t> compute_adjacency(const vertex_mesh& mesh) {
  constexpr std::uint32_t none = 0xFFFFFFFF;
  const std::size_t faces = mesh.face_count();
  const std::uint32_t stride = mesh.format().stride();
  const std::span<const std::uint16_t> idx = mesh.index_data();
  // Vertices at the same position share one id.
  std::vector<std::uint32_t> position_id(mesh.vertex_count());
  {
    // Keys are the raw bits of the floats, so positions match only when identical, with no
    // tolerance: 0.0 and -0.0 count as different. Integer keys also keep the map's ordering valid
    // if a coordinate is NaN.
    std::map<std::array<std::uint32_t, 3>, std::uint32_t> ids;
    for (std::size_t i = 0; i < position_id.size(); ++i) {
      std::array<std::uint32_t, 3> key{};
      std::memcpy(key.data(), mesh.vertex_data().data() + i * stride, 12);
      // The size is taken before the insertion, so a new position gets the next free id and a
      // known one keeps its first. Positions A, B, A get ids 0, 1, 0.
      position_id[i] = ids.emplace(key, static_cast<std::uint32_t>(ids.size())).first->second;
    }
  }
  struct edge {
    std::uint64_t key;
    std::uint32_t face;
    std::uint32_t side;
  };
  std::vector<edge> edges;
  edges.reserve(faces * 3);
  for (std::uint32_t f = 0; f < faces; ++f) {
    for (std::uint32_t k = 0; k < 3; ++k) {
      std::uint64_t a = position_id[idx[f * 3 + k]];
      std::uint64_t b = position_id[idx[f * 3 + (k + 1) % 3]];
      // The smaller id goes first, so two faces that run along an edge in opposite directions get
      // the same key. Ids 5 and 2 both ways give 2 in the high half and 5 in the low half.
      if (a > b) std::swap(a, b);
      edges.push_back({a << 32 | b, f, k});
    }
  }
  // Sorting brings equal edges together. Ties are ordered by face, so the search below finds the
  // lowest-numbered neighbour.
  std::sort(edges.begin(), edges.end(), [](const edge& x, const edge& y) {
    return x.key != y.key ? x.key < y.key : x.face < y.face;
  });
  std::vector<std::uint32_t> adjacency(faces * 3, none);
  for (std::size_t i = 0; i < edges.size();) {
    std::size_t end = i;
    while (end < edges.size() && edges[end].key == edges[i].key) ++end;
    for (std::size_t a = i; a < end; ++a) {
      for (std::size_t b = i; b < end; ++b) {
        // Skips the face itself, which can occur twice in a group if it is degenerate. Where faces
        // 4, 7 and 9 share an edge, 4 gets 7 while 7 and 9 both get 4, so the relation need not be
        // mutual.
        if (edges[b].face != edges[a].face) {
          adjacency[edges[a].face * 3 + edges[a].side] = edges[b].face;
          break;
        }
      }
    }
    i = end;
  }
  return adjacency;
}

}  // namespace platform::model
