// Building x_mesh records from Mesh data objects: faces fanned into triangles, vertices split
// where a position carries several normals, meshes of a frame tree joined in place, and the
// faces sorted into one subset per material.
#include "platform/model/x_mesh.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/model/x_mesh_local.h"

namespace platform::model {

namespace {

// Reads the cells of Mesh objects in sequence into mesh_part records and joins those into one
// x_mesh with 16-bit indices. read_mesh checks counts and indices, splits vertices by normal and
// fans the faces; finish then merges the parts, sorts the triangles by material and writes the
// subset table. One build_x_mesh takes a single object as it stands, while the other walks a
// document with collect, which moves each mesh by the matrices of the frames above it. Because
// cells are read by position, is_standard first compares a mesh's template with the standard
// layout.
bool same_layout(const x_template& a, const x_template& b) {
  if (&a == &b) return true;
  if (a.members.size() != b.members.size()) return false;
  for (std::size_t i = 0; i < a.members.size(); ++i) {
    const x_member& ma = a.members[i];
    const x_member& mb = b.members[i];
    // Names are left out: cells are read by position, so only the types and the dimensions, fixed
    // or taken from an earlier member, have to agree.
    const bool same_dims =
        std::equal(ma.dimensions.begin(), ma.dimensions.end(), mb.dimensions.begin(),
                   mb.dimensions.end(), [](const x_dimension& x, const x_dimension& y) {
                     return x.size == y.size && x.member == y.member;
                   });
    if (ma.type != mb.type || !same_dims) return false;
    if (ma.type == x_type::object && !same_layout(*ma.object_type, *mb.object_type)) return false;
  }
  return true;
}

}  // namespace

// A file can declare its own template under a standard guid, so the guid alone does not settle how
// the cells lie. An id that the standard set lacks gives false.
bool is_standard(const x_object& o, const x_guid& id) {
  if (!o.is(id)) return false;
  const x_template* standard = standard_x_templates().find(id);
  return standard && same_layout(*o.type, *standard);
}

// References count as well as own children, and the first match in list order wins.
const x_object* first_child(const x_object& o, const x_guid& id) {
  for (const x_child& c : o.children) {
    if (is_standard(*c.object, id)) return c.object;
  }
  return nullptr;
}

namespace {

// Puts alpha in the top byte and rounds to nearest: (1, 0.5, 0, 1) gives 0xFFFF8000. NaN becomes 0
// first, because clamp would let it through and its conversion to an integer is undefined.
gfx::argb pack_color(float r, float g, float b, float a) {
  const auto byte = [](float v) {
    const float c = std::isnan(v) ? 0.0f : std::clamp(v, 0.0f, 1.0f);
    return static_cast<std::uint32_t>(c * 255.0f + 0.5f);
  };
  return (byte(a) << 24) | (byte(r) << 16) | (byte(g) << 8) | byte(b);
}

// One Mesh object read out: its vertices after splitting, triangles as 32-bit indices.
struct mesh_part {
  std::vector<x_vertex> vertices;
  // For each vertex, the index of the file vertex it came from: its own, or that of the position
  // it was split from.
  std::vector<std::uint32_t> source_vertices;
  std::vector<std::uint32_t> triangles;
  std::vector<std::uint32_t> attributes;
  std::vector<x_material> materials;
  bool has_normals = false, has_texcoords = false, has_colors = false;
};

bool fail(std::string& error, const x_object& mesh, const std::string& what) {
  error = "mesh" + (mesh.name.empty() ? std::string() : " " + mesh.name) + ": " + what;
  return false;
}

bool read_material(const x_object& o, x_material& m) {
  cell_reader r(o);
  gfx::material& mat = m.material;
  // Braced lists are evaluated left to right, which ties the reads to the cell order: four diffuse
  // values, power, three specular, three emissive. The last two colours have no alpha in the
  // cells, so 1 is supplied.
  mat.diffuse = {r.real(), r.real(), r.real(), r.real()};
  mat.power = r.real();
  mat.specular = {r.real(), r.real(), r.real(), 1.0f};
  mat.emissive = {r.real(), r.real(), r.real(), 1.0f};
  if (const x_object* t = first_child(o, x_id::texture_filename)) {
    cell_reader tr(*t);
    if (const std::string* s = tr.string()) m.texture_filename = *s;
  }
  return r.ok();
}

// Per face: the material index, from a list that may be shorter than the faces (the last
// index then holds for the rest).
bool read_material_list(const x_object& list, const x_object& mesh, std::size_t face_count,
                        mesh_part& part, std::vector<std::uint32_t>& face_material,
                        std::string& error) {
  cell_reader r(list);
  const std::uint32_t material_count = r.uint();
  const std::uint32_t index_count = r.uint();
  if (!r.has(index_count)) return fail(error, mesh, "material list cut short");
  face_material.assign(face_count, 0);
  std::uint32_t last = 0;
  // Runs to the larger count: missing indices repeat the last one, and surplus ones are still
  // range-checked. Four faces with the indices 0 and 2 get 0, 2, 2, 2; with no index given, they
  // get 0.
  for (std::size_t f = 0; f < std::max<std::size_t>(face_count, index_count); ++f) {
    if (f < index_count) last = r.uint();
    if (last >= material_count) {
      return fail(error, mesh,
                  "face " + std::to_string(f) + " uses material " + std::to_string(last) + " of " +
                      std::to_string(material_count));
    }
    if (f < face_count) face_material[f] = last;
  }
  for (const x_child& c : list.children) {
    // Materials beyond the stated count are ignored; fewer fail below, so each accepted index has
    // a material.
    if (part.materials.size() == material_count) break;
    if (!is_standard(*c.object, x_id::material)) continue;
    x_material m;
    if (!read_material(*c.object, m)) return fail(error, mesh, "material cut short");
    part.materials.push_back(std::move(m));
  }
  if (part.materials.size() < material_count) {
    return fail(error, mesh,
                "material list counts " + std::to_string(material_count) + " materials but holds " +
                    std::to_string(part.materials.size()));
  }
  return true;
}

bool read_mesh(const x_object& mesh, mesh_part& part, std::string& error) {
  if (!is_standard(mesh, x_id::mesh)) return fail(error, mesh, "not a Mesh object");
  cell_reader r(mesh);
  const std::uint32_t vertex_count = r.uint();
  // Comes before the vector is sized, so the file's count cannot ask for more vertices than the
  // cap allows.
  if (vertex_count > x_mesh_max_vertices) {
    return fail(error, mesh,
                std::to_string(vertex_count) + " vertices, more than " +
                    std::to_string(x_mesh_max_vertices));
  }
  if (!r.has(std::size_t{3} * vertex_count)) return fail(error, mesh, "vertices cut short");
  std::vector<x_vertex> vertices(vertex_count);
  for (x_vertex& v : vertices) v.position = {r.real(), r.real(), r.real()};

  // Faces as runs of corners: face f has corners face_start[f] .. face_start[f + 1] - 1.
  const std::uint32_t face_count = r.uint();
  if (!r.has(face_count)) return fail(error, mesh, "faces cut short");
  // The extra entry closes the last face: faces of 4 and 3 corners give 0, 4, 7.
  std::vector<std::uint32_t> face_start(face_count + 1, 0);
  std::vector<std::uint32_t> corners;
  for (std::uint32_t f = 0; f < face_count; ++f) {
    const std::uint32_t n = r.uint();
    if (!r.has(n)) return fail(error, mesh, "face " + std::to_string(f) + " cut short");
    for (std::uint32_t k = 0; k < n; ++k) {
      const std::uint32_t v = r.uint();
      if (v >= vertex_count) {
        return fail(error, mesh,
                    "face " + std::to_string(f) + " uses vertex " + std::to_string(v) + " of " +
                        std::to_string(vertex_count));
      }
      corners.push_back(v);
    }
    face_start[f + 1] = static_cast<std::uint32_t>(corners.size());
  }
  if (!r.ok()) return fail(error, mesh, "data cut short");

  // Texture coordinates and colours are set before the normals are read, because splitting copies
  // the whole vertex and the copy must carry them.
  if (const x_object* tc = first_child(mesh, x_id::mesh_texture_coords)) {
    cell_reader t(*tc);
    if (t.uint() != vertex_count || !t.has(std::size_t{2} * vertex_count)) {
      return fail(error, mesh, "texture coordinates do not match the vertices");
    }
    for (x_vertex& v : vertices) v.texcoord = {t.real(), t.real()};
    part.has_texcoords = true;
  }
  if (const x_object* vc = first_child(mesh, x_id::mesh_vertex_colors)) {
    cell_reader c(*vc);
    const std::uint32_t n = c.uint();
    if (!c.has(std::size_t{5} * n)) return fail(error, mesh, "vertex colours cut short");
    // Colours name their vertex. Vertices not listed keep their initial colour, and for one listed
    // twice the later entry stands.
    for (std::uint32_t i = 0; i < n; ++i) {
      const std::uint32_t v = c.uint();
      const float red = c.real(), green = c.real(), blue = c.real(), alpha = c.real();
      if (v >= vertex_count) return fail(error, mesh, "vertex colour past the vertices");
      vertices[v].color = pack_color(red, green, blue, alpha);
    }
    part.has_colors = true;
  }

  // Normals are indexed per corner; a position used with several normals is split.
  std::vector<std::uint32_t> corner_vertex = corners;
  part.source_vertices.resize(vertex_count);
  for (std::uint32_t i = 0; i < vertex_count; ++i) part.source_vertices[i] = i;
  if (const x_object* mn = first_child(mesh, x_id::mesh_normals)) {
    cell_reader n(*mn);
    const std::uint32_t normal_count = n.uint();
    // The count has no cap of its own, so the product is formed in size_t rather than 32 bits, and
    // the check bounds the vector below.
    if (!n.has(std::size_t{3} * normal_count)) return fail(error, mesh, "normals cut short");
    std::vector<math::vector3> normals(normal_count);
    for (math::vector3& v : normals) v = {n.real(), n.real(), n.real()};
    if (n.uint() != face_count) return fail(error, mesh, "normal faces do not match the faces");
    // Cannot clash with a real index, since ni must be below a 32-bit count.
    constexpr std::uint32_t none = 0xFFFFFFFF;
    std::vector<std::uint32_t> normal_of(vertex_count, none);  // normal of each original slot
    struct variant {
      std::uint32_t position, normal, vertex;
    };
    std::vector<variant> extra;  // further (position, normal) pairs, few in practice
    for (std::uint32_t f = 0; f < face_count; ++f) {
      const std::uint32_t size = face_start[f + 1] - face_start[f];
      if (n.uint() != size || !n.has(size)) {
        return fail(error, mesh, "normal face " + std::to_string(f) + " does not match its face");
      }
      // The first normal seen at a position keeps the original slot; each further one gets a new
      // vertex. With 8 vertices and position 5 used with normals 2, 7, 2, 7, slot 5 keeps 2, the
      // first 7 appends vertex 8 and the second 7 finds it in extra.
      for (std::uint32_t c = face_start[f]; c < face_start[f + 1]; ++c) {
        const std::uint32_t ni = n.uint();
        if (ni >= normal_count) return fail(error, mesh, "normal index past the normals");
        const std::uint32_t p = corners[c];
        if (normal_of[p] == none || normal_of[p] == ni) {
          normal_of[p] = ni;
          continue;
        }
        const auto it = std::find_if(extra.begin(), extra.end(), [&](const variant& e) {
          return e.position == p && e.normal == ni;
        });
        if (it != extra.end()) {
          corner_vertex[c] = it->vertex;
          continue;
        }
        const auto added = static_cast<std::uint32_t>(vertices.size());
        if (added >= x_mesh_max_vertices) {
          return fail(error, mesh,
                      "more than " + std::to_string(x_mesh_max_vertices) +
                          " vertices once split by normals");
        }
        // Passing an element of the same vector is allowed even if push_back reallocates. The copy
        // keeps position, texture coordinates and colour; only the normal is replaced.
        vertices.push_back(vertices[p]);
        vertices.back().normal = normals[ni];
        part.source_vertices.push_back(p);
        extra.push_back({p, ni, added});
        corner_vertex[c] = added;
      }
    }
    for (std::uint32_t p = 0; p < vertex_count; ++p) {
      if (normal_of[p] != none) vertices[p].normal = normals[normal_of[p]];
    }
    part.has_normals = true;
  }

  std::vector<std::uint32_t> face_material;
  if (const x_object* ml = first_child(mesh, x_id::mesh_material_list)) {
    if (!read_material_list(*ml, mesh, face_count, part, face_material, error)) return false;
  } else {
    face_material.assign(face_count, 0);
  }

  // Faces of n corners become n - 2 triangles fanned from the first corner.
  for (std::uint32_t f = 0; f < face_count; ++f) {
    const std::uint32_t s = face_start[f];
    // A quad 0 1 2 3 gives 0 1 2 and 0 2 3; faces with fewer than three corners give nothing.
    for (std::uint32_t c = s + 1; c + 1 < face_start[f + 1]; ++c) {
      part.triangles.insert(part.triangles.end(),
                            {corner_vertex[s], corner_vertex[c], corner_vertex[c + 1]});
      part.attributes.push_back(face_material[f]);
    }
  }
  part.vertices = std::move(vertices);
  return true;
}

// Row vector times matrix, so the translation lies in row 3; the fourth column is not used.
math::vector3 transform_point(const math::vector3& p, const math::matrix& m) {
  return {p.x * m.m[0][0] + p.y * m.m[1][0] + p.z * m.m[2][0] + m.m[3][0],
          p.x * m.m[0][1] + p.y * m.m[1][1] + p.z * m.m[2][1] + m.m[3][1],
          p.x * m.m[0][2] + p.y * m.m[1][2] + p.z * m.m[2][2] + m.m[3][2]};
}

// A zero vector comes back unchanged instead of being divided by zero.
math::vector3 normalized(const math::vector3& v) {
  const float len = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
  return len > 0.0f ? math::vector3{v.x / len, v.y / len, v.z / len} : v;
}

// With row vectors the product applies a first, then b.
math::matrix multiply(const math::matrix& a, const math::matrix& b) {
  math::matrix r;
  for (int i = 0; i < 4; ++i) {
    for (int j = 0; j < 4; ++j) {
      float s = 0.0f;
      for (int k = 0; k < 4; ++k) s += a.m[i][k] * b.m[k][j];
      r.m[i][j] = s;
    }
  }
  return r;
}

math::matrix identity() {
  math::matrix m;
  for (int i = 0; i < 4; ++i) m.m[i][i] = 1.0f;
  return m;
}

// Joins the parts, sorts the faces by material and builds the attribute table.
bool finish(std::vector<mesh_part>& parts, x_mesh& out, std::string& error) {
  x_mesh m;
  std::size_t vertex_total = 0;
  bool any_materials = false;
  for (const mesh_part& p : parts) {
    vertex_total += p.vertices.size();
    any_materials = any_materials || !p.materials.empty();
    m.has_normals = m.has_normals || p.has_normals;
    m.has_texcoords = m.has_texcoords || p.has_texcoords;
    m.has_colors = m.has_colors || p.has_colors;
  }
  if (vertex_total > x_mesh_max_vertices) {
    error = "mesh of " + std::to_string(vertex_total) + " vertices, more than " +
            std::to_string(x_mesh_max_vertices);
    return false;
  }
  std::vector<std::uint32_t> triangles;
  for (mesh_part& p : parts) {
    // Normals are computed only to fill the gap beside parts that have them; if no part does,
    // has_normals stays false.
    if (m.has_normals && !p.has_normals) face_weighted_normals(p.vertices, p.triangles);
    // Without an entry of its own, the part's index 0 would point at the next part's first
    // material or past the list. Parts with 2, 0 and 1 materials get the bases 0, 2 and 3. If no
    // part has materials, the list stays empty and all faces share attribute 0.
    if (any_materials && p.materials.empty()) {
      x_material grey;
      grey.material.diffuse = {0.5f, 0.5f, 0.5f, 1.0f};
      p.materials.push_back(grey);
    }
    const auto vertex_base = static_cast<std::uint32_t>(m.vertices.size());
    const auto material_base = static_cast<std::uint32_t>(m.materials.size());
    // The originals lead each part, so the shifted index names the original's slot in the joined
    // vertices.
    for (std::uint32_t s : p.source_vertices) m.source_vertices.push_back(vertex_base + s);
    m.vertices.insert(m.vertices.end(), p.vertices.begin(), p.vertices.end());
    for (std::uint32_t i : p.triangles) triangles.push_back(vertex_base + i);
    for (std::uint32_t a : p.attributes) m.attributes.push_back(material_base + a);
    m.materials.insert(m.materials.end(), p.materials.begin(), p.materials.end());
  }

  // Stable counting sort of the faces by attribute.
  const std::size_t attribute_count = std::max<std::size_t>(m.materials.size(), 1);
  // Counts go in one slot late so that the running sum turns them into start positions. Attributes
  // 1, 0, 1 count as 0, 1, 2, sum to 0, 1, 3 and give the face order 1, 0, 2.
  std::vector<std::uint32_t> first(attribute_count + 1, 0);
  for (std::uint32_t a : m.attributes) ++first[a + 1];
  for (std::size_t a = 0; a < attribute_count; ++a) first[a + 1] += first[a];
  const std::size_t faces = m.attributes.size();
  std::vector<std::uint32_t> order(faces);
  {
    // A copy serves as cursors, because the subset table below still needs the starts.
    std::vector<std::uint32_t> next(first.begin(), first.end() - 1);
    for (std::uint32_t f = 0; f < faces; ++f) order[next[m.attributes[f]]++] = f;
  }
  std::vector<std::uint32_t> sorted_attributes(faces);
  m.indices.resize(faces * 3);
  for (std::size_t i = 0; i < faces; ++i) {
    const std::uint32_t f = order[i];
    sorted_attributes[i] = m.attributes[f];
    for (int k = 0; k < 3; ++k) {
      m.indices[i * 3 + k] = static_cast<std::uint16_t>(triangles[f * 3 + k]);
    }
  }
  m.attributes = std::move(sorted_attributes);
  for (std::size_t a = 0; a < attribute_count; ++a) {
    // A material without faces gets no subset, so attribute_id and not the subset's position gives
    // the material.
    if (first[a] == first[a + 1]) continue;
    x_subset s;
    s.attribute_id = static_cast<std::uint32_t>(a);
    s.face_start = first[a];
    s.face_count = first[a + 1] - first[a];
    const auto begin = m.indices.begin() + s.face_start * 3;
    // The tightest range covering the indices used: 4, 9, 6 give start 4 and count 6. Vertices of
    // other subsets may lie inside it.
    const auto [lo, hi] = std::minmax_element(begin, begin + s.face_count * 3);
    s.vertex_start = *lo;
    s.vertex_count = static_cast<std::uint32_t>(*hi - *lo + 1);
    m.subsets.push_back(s);
  }
  out = std::move(m);
  return true;
}

// Collects the meshes of a frame tree, placed by the frames' transforms.
// References may place one Mesh many times; the running totals stop that from growing past
// what one mesh may hold before anything more is read.
struct collected {
  std::vector<mesh_part> parts;
  std::size_t vertices = 0;
  std::size_t faces = 0;
};

bool collect(const x_object& o, const math::matrix& parent, collected& all, std::string& error) {
  if (is_standard(o, x_id::mesh)) {
    mesh_part part;
    if (!read_mesh(o, part, error)) return false;
    all.vertices += part.vertices.size();
    all.faces += part.attributes.size();
    if (all.vertices > x_mesh_max_vertices || all.faces > x_mesh_max_faces) {
      error = "the meshes of the file have more than " + std::to_string(x_mesh_max_vertices) +
              " vertices or " + std::to_string(x_mesh_max_faces) + " faces";
      return false;
    }
    const math::matrix unit = identity();
    // An identity transform is skipped, so such vertices and normals stay bit for bit as read.
    if (std::memcmp(&parent, &unit, sizeof unit) != 0) {
      for (x_vertex& v : part.vertices) {
        v.position = transform_point(v.position, parent);
        // Transforming the normal as a point and taking off row 3 leaves the effect of the upper
        // 3x3 part. With a translation of (10, 0, 0) alone, the normal (0, 0, 1) goes to (10, 0,
        // 1) and back to (0, 0, 1).
        const math::vector3 n = transform_point(v.normal, parent);
        v.normal = normalized({n.x - parent.m[3][0], n.y - parent.m[3][1], n.z - parent.m[3][2]});
      }
    }
    all.parts.push_back(std::move(part));
    return true;
  }
  if (!o.is(x_id::frame)) return true;
  math::matrix world = parent;
  const x_object* t = first_child(o, x_id::frame_transform_matrix);
  if (t && t->cells.size() >= 16) {
    math::matrix local;
    for (int i = 0; i < 16; ++i) local.m[i / 4][i % 4] = t->float_at(i);
    // The frame's own matrix applies first, then those of the frames above it.
    world = multiply(local, parent);
  }
  for (const x_child& c : o.children) {
    if (!collect(*c.object, world, all, error)) return false;
  }
  return true;
}

}  // namespace

bool build_x_mesh(const x_object& mesh, x_mesh& out, std::string& error) {
  // Standard exceptions, such as a failed allocation, become an error message and a false result.
  try {
    std::vector<mesh_part> parts(1);
    if (!read_mesh(mesh, parts[0], error) || !finish(parts, out, error)) return false;
    // Set after finish, which replaces out as a whole.
    out.name = mesh.name;
    return true;
  } catch (const std::exception& e) {
    error = std::string("cannot build the mesh: ") + e.what();
    return false;
  }
}

bool build_x_mesh(const x_document& doc, x_mesh& out, std::string& error) {
  try {
    collected all;
    std::string name;
    for (const x_object* o : doc.top()) {
      const std::size_t before = all.parts.size();
      if (!collect(*o, identity(), all, error)) return false;
      // The first named top-level Mesh that added a part gives the name; one passed over for its
      // layout does not, nor does a mesh inside a frame.
      if (name.empty() && all.parts.size() > before && o->is(x_id::mesh)) name = o->name;
    }
    if (all.parts.empty()) {
      error = "no mesh in the file";
      return false;
    }
    if (!finish(all.parts, out, error)) return false;
    out.name = name;
    return true;
  } catch (const std::exception& e) {
    error = std::string("cannot build the mesh: ") + e.what();
    return false;
  }
}

bool load_x_mesh(x_bytes file, x_mesh& out, std::string& error, const x_limits& limits) {
  x_document doc;
  return parse_x(file, doc, error, limits) && build_x_mesh(doc, out, error);
}

}  // namespace platform::model
