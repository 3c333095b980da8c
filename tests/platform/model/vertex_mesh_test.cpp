// Vertex layouts, the locked mesh record and its operations: clone, normals, tangents,
// optimisation, adjacency, bounds and offsets.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <random>

#include "platform/model/vertex_mesh.h"

namespace platform::model {
namespace {

// Builds small meshes in memory and checks the vertex formats and mesh operations against values
// worked out by hand. The mesh tests start from a unit quad or a shuffled grid, pack it into an
// interleaved byte buffer with make_vertex_mesh, run an operation and read the floats back out of
// the raw bytes. Positions are read at byte 0 of each vertex, and other elements at the offset the
// mesh's own format gives. Where an operation may renumber vertices or reorder faces, the results
// are compared by position and material instead of by index.
math::vector3 position_of(const vertex_mesh& m, std::size_t v) {
  math::vector3 p;
  std::memcpy(&p, m.vertex_data().data() + v * m.format().stride(), sizeof p);
  return p;
}

// The usage must be a three-float element that the mesh's format has, since the lookup result is
// used without a null check. The copy goes through memcpy because the buffer is plain bytes.
math::vector3 float3_of(const vertex_mesh& m, std::size_t v, vertex_usage usage) {
  math::vector3 p;
  const vertex_element* e = m.format().find(usage);
  std::memcpy(&p, m.vertex_data().data() + v * m.format().stride() + e->offset, sizeof p);
  return p;
}

// A unit quad in the y = 0 plane, u along x and v along z, two triangles facing +y.
x_mesh quad() {
  x_mesh m;
  for (const auto& [x, z] : {std::pair{0.0f, 0.0f}, {0.0f, 1.0f}, {1.0f, 1.0f}, {1.0f, 0.0f}}) {
    x_vertex v;
    v.position = {x, 0.0f, z};
    v.normal = {0.0f, 1.0f, 0.0f};
    v.texcoord = {x, z};
    m.vertices.push_back(v);
  }
  // Both windings give +y: for the first face (0,0,1) x (1,0,1) = (0,1,0), for the second (1,0,1)
  // x (1,0,0) = (0,1,0). Reversing a triple would break the normal test.
  m.indices = {0, 1, 2, 0, 2, 3};
  m.attributes = {0, 0};
  m.subsets = {{0, 0, 2, 0, 4}};
  m.has_normals = m.has_texcoords = true;
  return m;
}

TEST(VertexFormat, FvfBitsGiveTheirLayout) {
  struct row {
    std::uint32_t bits;
    std::uint32_t stride;
    vertex_usage usage;  // one element to check
    std::uint8_t index;
    std::uint16_t offset;
    vertex_type type;
  };
  // Strides and offsets are sums of the parts in order. Row one is 12 + 12 + 8 = 32 with the
  // texcoord at 24. In row two lastbeta_ubyte4 turns the last of three blend values into four
  // packed bytes, so two floats end at 20, the indices at 24 and the normal at 36.
  const row rows[] = {
      {fvf::xyz | fvf::normal | fvf::tex1, 32, vertex_usage::texcoord, 0, 24, vertex_type::float2},
      {fvf::xyzb3 | fvf::lastbeta_ubyte4 | fvf::normal, 36, vertex_usage::blend_indices, 0, 20,
       vertex_type::ubyte4},
      {fvf::xyzb2 | fvf::normal, 32, vertex_usage::blend_weight, 0, 12, vertex_type::float2},
      {fvf::xyz | fvf::diffuse | fvf::specular | fvf::tex(2) | fvf::texcoord_size(1, 3), 40,
       vertex_usage::texcoord, 1, 28, vertex_type::float3},
      {fvf::xyz | fvf::point_size | fvf::diffuse, 20, vertex_usage::color, 0, 16,
       vertex_type::color},
      {fvf::xyz | fvf::tex(8), 76, vertex_usage::texcoord, 7, 68, vertex_type::float2},
  };
  for (const row& r : rows) {
    vertex_format f;
    ASSERT_TRUE(vertex_format::from_fvf(r.bits, f)) << std::hex << r.bits;
    EXPECT_EQ(f.stride(), r.stride) << std::hex << r.bits;
    EXPECT_EQ(f.fvf(), r.bits);
    const vertex_element* e = f.find(r.usage, r.index);
    // This has to be an ASSERT, as the element is dereferenced right after it.
    ASSERT_NE(e, nullptr) << std::hex << r.bits;
    EXPECT_EQ(e->offset, r.offset) << std::hex << r.bits;
    EXPECT_EQ(e->type, r.type) << std::hex << r.bits;
  }
  // The named cases each break a rule: no position, more than eight texture sets, xyzb5 without
  // lastbeta_ubyte4, a size for a texture set that is not there, and lastbeta_ubyte4 without blend
  // values. In the last one the shift binds before the |, so it adds bit 29 to xyz.
  for (std::uint32_t bad : {0x004u, 0x4002u, fvf::normal, fvf::xyz | fvf::tex(9),
                            fvf::xyzb5 | fvf::normal, fvf::xyz | fvf::texcoord_size(0, 3),
                            fvf::xyz | fvf::lastbeta_ubyte4, fvf::xyz | 0x200000u << 8}) {
    vertex_format f;
    EXPECT_FALSE(vertex_format::from_fvf(bad, f)) << std::hex << bad;
  }
}

TEST(VertexFormat, ElementListsAreChecked) {
  EXPECT_EQ(tangent_vertex_format().stride(), 56u);
  // The binormal is the last element: 44 + 12 bytes gives the stride of 56.
  EXPECT_EQ(tangent_vertex_format().find(vertex_usage::binormal)->offset, 44);
  EXPECT_EQ(plain_vertex_format().stride(), 32u);
  using e = vertex_element;
  // Each list breaks one rule and is otherwise well formed, so a refusal points at that rule. In
  // the overlap case the position fills bytes 0 to 11 and the normal starts at 8; in the wide one
  // the vertex would end at byte 612.
  const std::vector<std::vector<e>> bad = {
      {},                                                   // nothing
      {{0, vertex_type::float3, vertex_usage::normal, 0}},  // no position
      {{0, vertex_type::float3, vertex_usage::position, 0},
       {8, vertex_type::float3, vertex_usage::normal, 0}},  // overlap
      {{0, vertex_type::float3, vertex_usage::position, 0},
       {12, vertex_type::float2, vertex_usage::texcoord, 0},
       {20, vertex_type::float2, vertex_usage::texcoord, 0}},  // used twice
      {{0, vertex_type::float3, vertex_usage::position, 0},
       {12, static_cast<vertex_type>(9), vertex_usage::normal, 0}},  // unknown type
      {{0, vertex_type::float3, vertex_usage::position, 0},
       {600, vertex_type::float3, vertex_usage::normal, 0}},  // too wide
  };
  for (std::size_t i = 0; i < bad.size(); ++i) {
    vertex_format f;
    EXPECT_FALSE(vertex_format::from_elements(bad[i], f)) << i;
  }
}

TEST(VertexMesh, LocksAreExclusiveAndWritesRaiseTheRevision) {
  vertex_mesh m;
  ASSERT_TRUE(m.create(plain_vertex_format(), 4, 2));
  // Indices are 16 bits wide, and a count of 65536 is refused. The failed call leaves the mesh as
  // it was: the next lock still returns 4 vertices of 32 bytes.
  EXPECT_FALSE(m.create(plain_vertex_format(), 65536, 1));
  const std::uint32_t start = m.vertex_revision();
  EXPECT_EQ(m.lock_vertices(lock_mode::read_only).size(), 4u * 32u);
  // A refused lock gives an empty span and needs no unlock of its own; the single unlock below
  // ends the first lock.
  EXPECT_TRUE(m.lock_vertices().empty());  // already locked
  m.unlock_vertices();
  EXPECT_EQ(m.vertex_revision(), start);
  EXPECT_FALSE(m.lock_vertices().empty());
  m.unlock_vertices();
  // A writable lock raises the revision by exactly one even though no byte was changed, while the
  // read-only lock above left it alone.
  EXPECT_EQ(m.vertex_revision(), start + 1);
  const std::uint32_t indices = m.index_revision();
  EXPECT_EQ(m.lock_indices().size(), 6u);
  EXPECT_TRUE(m.lock_indices().empty());
  m.unlock_indices();
  EXPECT_EQ(m.index_revision(), indices + 1);

  // A mesh given new contents (a clone, an optimised copy) never goes back to an older revision.
  const std::uint32_t before = m.vertex_revision();
  vertex_mesh fresh;
  ASSERT_TRUE(fresh.create(plain_vertex_format(), 3, 1));
  m = std::move(fresh);
  // The revision must be strictly greater, not just different, so that code holding the old number
  // can tell that the contents changed after the move.
  EXPECT_GT(m.vertex_revision(), before);
  EXPECT_EQ(m.vertex_count(), 3u);
}

TEST(VertexMesh, CloneKeepsSharedElementsAndFillsNewOnes) {
  vertex_format source_format;
  ASSERT_TRUE(vertex_format::from_fvf(fvf::xyz | fvf::tex1, source_format));
  vertex_mesh source;
  std::string error;
  ASSERT_TRUE(make_vertex_mesh(quad(), source_format, source, error)) << error;

  vertex_format target;
  // The target adds a normal and a colour and widens texture set 0 from two floats to three, so
  // one clone covers copied, new and padded elements.
  ASSERT_TRUE(vertex_format::from_fvf(
      fvf::xyz | fvf::normal | fvf::diffuse | fvf::tex1 | fvf::texcoord_size(0, 3), target));
  vertex_mesh clone;
  ASSERT_TRUE(clone_mesh(source, target, clone, error)) << error;
  ASSERT_EQ(clone.vertex_count(), 4u);
  const std::uint32_t stride = target.stride();
  for (std::size_t v = 0; v < 4; ++v) {
    const std::uint8_t* p = clone.vertex_data().data() + v * stride;
    const math::vector3 pos = position_of(clone, v);
    EXPECT_EQ(pos.x, quad().vertices[v].position.x);
    EXPECT_EQ(pos.z, quad().vertices[v].position.z);
    // The quad has +y normals, but the source format has no room for them, so they were already
    // lost before the clone and cannot be carried over.
    const math::vector3 n = float3_of(clone, v, vertex_usage::normal);
    EXPECT_EQ(n.x + n.y + n.z, 0.0f) << "a new normal is zero";
    std::uint32_t color = 0;
    std::memcpy(&color, p + target.find(vertex_usage::color)->offset, 4);
    EXPECT_EQ(color, 0xFFFFFFFFu);
    float uvw[3] = {};
    std::memcpy(uvw, p + target.find(vertex_usage::texcoord)->offset, sizeof uvw);
    EXPECT_EQ(uvw[0], quad().vertices[v].texcoord.x);
    EXPECT_EQ(uvw[1], quad().vertices[v].texcoord.y);
    EXPECT_EQ(uvw[2], 0.0f) << "a third coordinate pads with 0";
  }
  EXPECT_EQ(std::vector<std::uint16_t>(clone.index_data().begin(), clone.index_data().end()),
            (std::vector<std::uint16_t>{0, 1, 2, 0, 2, 3}));
  ASSERT_NE(clone.find_subset(0), nullptr);
  EXPECT_EQ(clone.find_subset(0)->face_count, 2u);
  EXPECT_EQ(clone.find_subset(1), nullptr);

  // Normals then follow the faces: (B - A) x (C - A) of the quad is +y.
  ASSERT_TRUE(compute_normals(clone));
  // Vertex 2 belongs to both faces, so its normal draws on two face normals and must still come
  // out at unit length.
  EXPECT_FLOAT_EQ(float3_of(clone, 2, vertex_usage::normal).y, 1.0f);
  EXPECT_FALSE(compute_normals(source)) << "no normal element";
}

TEST(VertexMesh, TangentsFollowTheTextureAxes) {
  struct row {
    bool flip_v;
    float binormal_z;
  };
  // With v = z the binormal is +z; with v = 1 - z it grows the other way and becomes -z, while u,
  // and so the tangent, stays along +x. Taking normal x tangent alone would give -z in both rows,
  // so the sign has to come from the texture coordinates.
  for (const row r : {row{false, 1.0f}, row{true, -1.0f}}) {
    x_mesh q = quad();
    if (r.flip_v) {
      for (x_vertex& v : q.vertices) v.texcoord.y = 1.0f - v.texcoord.y;
    }
    vertex_mesh m;
    std::string error;
    ASSERT_TRUE(make_vertex_mesh(q, tangent_vertex_format(), m, error)) << error;
    ASSERT_TRUE(compute_tangents(m));
    for (std::size_t v = 0; v < 4; ++v) {
      const math::vector3 t = float3_of(m, v, vertex_usage::tangent);
      const math::vector3 b = float3_of(m, v, vertex_usage::binormal);
      EXPECT_NEAR(t.x, 1.0f, 1e-6f) << v;
      EXPECT_NEAR(t.y, 0.0f, 1e-6f);
      EXPECT_NEAR(b.z, r.binormal_z, 1e-6f) << v;
      EXPECT_NEAR(b.x, 0.0f, 1e-6f);
    }
  }
  vertex_mesh plain;
  std::string error;
  ASSERT_TRUE(make_vertex_mesh(quad(), plain_vertex_format(), plain, error));
  EXPECT_FALSE(compute_tangents(plain)) << "no tangent element";
}

// A side x side grid of triangles with its faces shuffled and every fourth row on material 1,
// plus two vertices no face uses.
vertex_mesh shuffled_grid(int side) {
  x_mesh g;
  for (int z = 0; z <= side; ++z) {
    for (int x = 0; x <= side; ++x) {
      x_vertex v;
      v.position = {static_cast<float>(x), 0.0f, static_cast<float>(z)};
      g.vertices.push_back(v);
    }
  }
  // These copies share the positions of vertices 0 and 1 but no index refers to them, so dropping
  // them cannot change the set of triangles.
  g.vertices.push_back(g.vertices[0]);
  g.vertices.push_back(g.vertices[1]);
  std::vector<std::array<std::uint16_t, 4>> faces;  // three corners and a material
  const int row = side + 1;
  for (int z = 0; z < side; ++z) {
    for (int x = 0; x < side; ++x) {
      // Vertices run along x first, with side + 1 in a row. For side 12, cell x = 2, z = 1 starts
      // at 1 * 13 + 2 = 15 and its neighbour in the next row is 28.
      const auto i = static_cast<std::uint16_t>(z * row + x);
      const std::uint16_t a = z % 4 == 0 ? 1 : 0;
      faces.push_back(
          {i, static_cast<std::uint16_t>(i + row), static_cast<std::uint16_t>(i + 1), a});
      faces.push_back({static_cast<std::uint16_t>(i + 1), static_cast<std::uint16_t>(i + row),
                       static_cast<std::uint16_t>(i + row + 1), a});
    }
  }
  std::mt19937 random(7);
  // The material sits in the same array as the corners, so shuffling moves the two together. The
  // fixed seed repeats the order from run to run, though another standard library may shuffle
  // differently.
  std::shuffle(faces.begin(), faces.end(), random);
  for (const auto& f : faces) {
    g.indices.insert(g.indices.end(), {f[0], f[1], f[2]});
    g.attributes.push_back(f[3]);
  }
  g.materials.resize(2);
  vertex_format f;
  vertex_format::from_fvf(fvf::xyz, f);
  vertex_mesh m;
  std::string error;
  make_vertex_mesh(g, f, m, error);
  return m;
}

// Transformed vertices per triangle with a FIFO cache of 16 entries.
float cache_misses_per_face(const vertex_mesh& m) {
  std::vector<std::uint16_t> fifo;
  int misses = 0;
  for (std::uint16_t v : m.index_data()) {
    // A hit does not move the entry to the back; that is what makes this a FIFO and not a
    // least-recently-used cache.
    if (std::find(fifo.begin(), fifo.end(), v) != fifo.end()) continue;
    ++misses;
    fifo.push_back(v);
    if (fifo.size() > 16) fifo.erase(fifo.begin());
  }
  return static_cast<float>(misses) / static_cast<float>(m.face_count());
}

// Each face as its material and corner positions, starting at its smallest corner.
std::vector<std::array<float, 10>> faces_by_position(const vertex_mesh& m) {
  std::vector<std::array<float, 10>> out;
  const std::span<const std::uint16_t> idx = m.index_data();
  for (std::size_t f = 0; f < m.face_count(); ++f) {
    std::array<math::vector3, 3> c = {position_of(m, idx[f * 3]), position_of(m, idx[f * 3 + 1]),
                                      position_of(m, idx[f * 3 + 2])};
    const auto less = [](const math::vector3& a, const math::vector3& b) {
      return std::tie(a.x, a.y, a.z) < std::tie(b.x, b.y, b.z);
    };
    // Rotating keeps the winding, which sorting the corners would hide. Corners (1,0,0), (0,0,0),
    // (0,0,1) become (0,0,0), (0,0,1), (1,0,0), whichever corner the face was stored from.
    std::rotate(c.begin(), std::min_element(c.begin(), c.end(), less), c.end());
    out.push_back({static_cast<float>(m.attributes[f]), c[0].x, c[0].y, c[0].z, c[1].x, c[1].y,
                   c[1].z, c[2].x, c[2].y, c[2].z});
  }
  // Sorting takes face order out of the comparison but keeps duplicates, so a lost or doubled
  // triangle still shows.
  std::sort(out.begin(), out.end());
  return out;
}

TEST(VertexMesh, OptimiseKeepsEveryTriangleAndItsMaterial) {
  for (std::uint32_t flags :
       {optimize::compact, optimize::attribute_sort,
        optimize::compact | optimize::attribute_sort | optimize::vertex_cache}) {
    vertex_mesh m = shuffled_grid(12);
    const auto before = faces_by_position(m);
    const float misses_before = cache_misses_per_face(m);
    std::vector<std::uint32_t> face_remap, vertex_remap;
    optimize_mesh(m, flags, &face_remap, &vertex_remap);
    EXPECT_EQ(faces_by_position(m), before) << flags;
    EXPECT_EQ(face_remap.size(), m.face_count());
    EXPECT_EQ(vertex_remap.size(), m.vertex_count());
    const std::size_t all = 13 * 13 + 2;
    // The two unused vertices go with compact and also with vertex_cache; attribute_sort alone
    // keeps all 171.
    EXPECT_EQ(m.vertex_count(),
              (flags & optimize::compact) || (flags & optimize::vertex_cache) ? all - 2 : all)
        << flags;
    // Compacting alone is not expected to group faces by material, so the checks on order and
    // table below do not apply.
    if (flags == optimize::compact) continue;
    EXPECT_TRUE(std::is_sorted(m.attributes.begin(), m.attributes.end()));
    ASSERT_EQ(m.attribute_table.size(), 2u);
    const x_subset& s = m.attribute_table[1];
    EXPECT_EQ(s.attribute_id, 1u);
    // Material 1 sorts last, so its run must reach the end of the index list; the loop below
    // relies on this to visit only its faces.
    EXPECT_EQ(s.face_start + s.face_count, m.face_count());
    for (std::size_t i = s.face_start * 3; i < m.index_data().size(); ++i) {
      EXPECT_GE(m.index_data()[i], s.vertex_start);
      EXPECT_LT(m.index_data()[i], s.vertex_start + s.vertex_count);
    }
    if (flags & optimize::vertex_cache) {
      // A shuffled grid misses nearly three times a face; an ordered one well under one.
      EXPECT_GT(misses_before, 2.0f);
      // Each of the 169 used vertices must miss at least once, so 169 / 288, about 0.59, is the
      // best possible here.
      EXPECT_LT(cache_misses_per_face(m), 0.9f);
    }
  }
}

TEST(VertexMesh, AdjacencyJoinsFacesAcrossSharedEdges) {
  x_mesh q = quad();
  // Split vertex 2 from the second face: the edge still joins by position.
  q.vertices.push_back(q.vertices[2]);
  q.indices = {0, 1, 2, 0, 4, 3};
  vertex_mesh m;
  std::string error;
  ASSERT_TRUE(make_vertex_mesh(q, plain_vertex_format(), m, error));
  const std::vector<std::uint32_t> adjacency = compute_adjacency(m);
  constexpr std::uint32_t none = 0xFFFFFFFF;
  // Each face has three slots, for the edges from corner 0 to 1, 1 to 2 and 2 to 0. Face 0 meets
  // face 1 on its third edge (2 to 0), and face 1 meets face 0 on its first (0 to 4), as vertex 4
  // lies on vertex 2.
  EXPECT_EQ(adjacency, (std::vector<std::uint32_t>{none, none, 1, 0, none, none}));
}

TEST(VertexMesh, BoundsAndOffset) {
  vertex_mesh m;
  std::string error;
  ASSERT_TRUE(make_vertex_mesh(quad(), plain_vertex_format(), m, error));
  offset_vertices(m, {1.0f, 2.0f, -3.0f});
  math::vector3 lo, hi, center;
  float radius = 0.0f;
  ASSERT_TRUE(compute_bounding_box(m, lo, hi));
  EXPECT_EQ(lo.x, 1.0f);
  EXPECT_EQ(lo.y, 2.0f);
  EXPECT_EQ(lo.z, -3.0f);
  EXPECT_EQ(hi.x, 2.0f);
  EXPECT_EQ(hi.z, -2.0f);
  ASSERT_TRUE(compute_bounding_sphere(m, center, radius));
  EXPECT_FLOAT_EQ(center.x, 1.5f);
  // The quad is still one unit square after the move, so the radius is half its diagonal, sqrt(2)
  // / 2 = sqrt(0.5).
  EXPECT_FLOAT_EQ(radius, std::sqrt(0.5f));
  vertex_mesh empty;
  EXPECT_FALSE(compute_bounding_box(empty, lo, hi));
  EXPECT_FALSE(compute_bounding_sphere(empty, center, radius));
}

}  // namespace
}  // namespace platform::model
