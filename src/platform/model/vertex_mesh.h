// Meshes whose vertices are laid out by a vertex format (flexible-vertex-format bits or a list of
// elements): the CPU side of what the device uploads and draws, and what the mesh operations
// (clone, normals, tangents, optimise, bounds, skinning) work on.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "platform/math/types.h"
#include "platform/model/x_mesh.h"

namespace platform::model {

// Flexible-vertex-format bits, as content and device code name layouts.
namespace fvf {
inline constexpr std::uint32_t xyz = 0x002;
inline constexpr std::uint32_t xyzb1 = 0x006;  // position and 1 .. 5 blend values
inline constexpr std::uint32_t xyzb2 = 0x008;
inline constexpr std::uint32_t xyzb3 = 0x00A;
inline constexpr std::uint32_t xyzb4 = 0x00C;
inline constexpr std::uint32_t xyzb5 = 0x00E;
inline constexpr std::uint32_t position_mask = 0x400E;
inline constexpr std::uint32_t normal = 0x010;
inline constexpr std::uint32_t point_size = 0x020;
inline constexpr std::uint32_t diffuse = 0x040;
inline constexpr std::uint32_t specular = 0x080;
inline constexpr std::uint32_t texcount_mask = 0xF00;
inline constexpr std::uint32_t texcount_shift = 8;
inline constexpr std::uint32_t lastbeta_ubyte4 = 0x1000;  // the last blend value holds indices
inline constexpr std::uint32_t lastbeta_color = 0x8000;
inline constexpr std::uint32_t tex1 = 0x100;
constexpr std::uint32_t tex(std::uint32_t sets) {
  return sets << texcount_shift;
}
// Texture coordinate set `set` of `floats` (1 to 4) values; 2 is the default (no bits).
constexpr std::uint32_t texcoord_size(std::uint32_t set, std::uint32_t floats) {
  const std::uint32_t code = floats == 1 ? 3 : floats == 3 ? 1 : floats == 4 ? 2 : 0;
  return code << (16 + set * 2);
}
}  // namespace fvf

// Element types and usages, numbered as .x declarations (DeclData) store them.
enum class vertex_type : std::uint8_t { float1 = 0, float2, float3, float4, color, ubyte4 };
enum class vertex_usage : std::uint8_t {
  position = 0,
  blend_weight = 1,
  blend_indices = 2,
  normal = 3,
  point_size = 4,
  texcoord = 5,
  tangent = 6,
  binormal = 7,
  color = 10,  // index 0 diffuse, 1 specular
};

struct vertex_element {
  std::uint16_t offset = 0;
  vertex_type type = vertex_type::float3;
  vertex_usage usage = vertex_usage::position;
  std::uint8_t usage_index = 0;
};

std::uint32_t vertex_type_size(vertex_type t);

class vertex_format {
 public:
  static constexpr std::uint32_t max_texcoord_sets = 8;
  static constexpr std::uint32_t max_elements = 32;
  static constexpr std::uint32_t max_stride = 512;

  // The layout of FVF bits; false for bits this layer does not lay out (transformed or
  // four-component positions, more than eight texture sets, unknown bits).
  static bool from_fvf(std::uint32_t bits, vertex_format& out);
  // A layout of elements in one stream: known types and usages, no overlap, no element used
  // twice, one position; the stride is the end of the last element.
  static bool from_elements(std::span<const vertex_element> elements, vertex_format& out);

  // The FVF bits of the layout; 0 when it was given by elements (tangents, binormals).
  std::uint32_t fvf() const { return fvf_; }
  std::uint32_t stride() const { return stride_; }
  const std::vector<vertex_element>& elements() const { return elements_; }
  const vertex_element* find(vertex_usage usage, std::uint8_t index = 0) const;
  // Blend weights held per vertex (the last of n + 1 matrices takes 1 - their sum).
  std::uint32_t blend_weight_count() const;

  friend bool operator==(const vertex_format& a, const vertex_format& b) {
    return a.stride_ == b.stride_ && a.fvf_ == b.fvf_ && a.same_elements(b);
  }

 private:
  bool same_elements(const vertex_format& b) const;
  std::vector<vertex_element> elements_;
  std::uint32_t stride_ = 0;
  std::uint32_t fvf_ = 0;
};

// The layouts the scene's meshes draw with: position, normal, one texture set (32 bytes), and
// the same with tangent and binormal after them (56 bytes).
vertex_format plain_vertex_format();
vertex_format tangent_vertex_format();

enum class lock_mode : std::uint8_t { read_only, read_write };

// Vertices, 16-bit triangle indices, the attribute (material) of each face, the attribute table
// and the materials. Vertex and index data are reached through locks: one lock of each at a
// time, and a lock for writing raises the buffer's revision when it ends, so the device knows
// to upload it again.
class vertex_mesh {
 public:
  static constexpr std::size_t max_vertices = 65535;

  vertex_mesh() = default;
  vertex_mesh(const vertex_mesh&) = default;
  vertex_mesh(vertex_mesh&&) noexcept = default;
  // Replacing the contents raises the revisions past both meshes', so that the device, which
  // knows this mesh by its revisions, uploads the new data.
  vertex_mesh& operator=(const vertex_mesh& other);
  vertex_mesh& operator=(vertex_mesh&& other) noexcept;

  // Sizes the mesh (contents zero, attributes 0, no table); false when the counts do not fit
  // 16-bit indices or the buffers cannot be allocated.
  bool create(const vertex_format& format, std::size_t vertex_count, std::size_t face_count);

  const vertex_format& format() const { return format_; }
  std::size_t vertex_count() const {
    return format_.stride() ? vertices_.size() / format_.stride() : 0;
  }
  std::size_t face_count() const { return attributes.size(); }

  // Empty spans when the buffer is already locked.
  std::span<std::uint8_t> lock_vertices(lock_mode mode = lock_mode::read_write);
  void unlock_vertices();
  std::span<std::uint16_t> lock_indices(lock_mode mode = lock_mode::read_write);
  void unlock_indices();
  std::uint32_t vertex_revision() const { return vertex_revision_; }
  std::uint32_t index_revision() const { return index_revision_; }

  // Read access without a lock, for code that only reads between frames.
  std::span<const std::uint8_t> vertex_data() const { return vertices_; }
  std::span<const std::uint16_t> index_data() const { return indices_; }

  // The subset of faces drawn with `attribute_id`, or null when the table has none.
  const x_subset* find_subset(std::uint32_t attribute_id) const;
  // Rebuilds the table from the attributes, which must be sorted (one run per attribute).
  void build_attribute_table();

  std::vector<std::uint32_t> attributes;  // one per face
  std::vector<x_subset> attribute_table;
  std::vector<x_material> materials;

 private:
  vertex_format format_;
  std::vector<std::uint8_t> vertices_;
  std::vector<std::uint16_t> indices_;
  void take_revisions(std::uint32_t vertex, std::uint32_t index);

  std::uint32_t vertex_revision_ = 0;
  std::uint32_t index_revision_ = 0;
  lock_mode vertex_lock_ = lock_mode::read_only;
  lock_mode index_lock_ = lock_mode::read_only;
  bool vertices_locked_ = false;
  bool indices_locked_ = false;
};

// The x_mesh in `format`: positions, normals, the first texture set and the diffuse colour go
// where the format has them; other elements are zero. The faces, attributes, table and
// materials are copied.
bool make_vertex_mesh(const x_mesh& source, const vertex_format& format, vertex_mesh& out,
                      std::string& error);

// The FVF that holds what the x_mesh has: position, normal, diffuse, one texture set.
std::uint32_t x_mesh_fvf(const x_mesh& mesh);

// A copy in another layout: every element both layouts have (same usage and index) is
// converted, float sizes padding with 0 (w with 1); new elements are zero, a new diffuse colour
// opaque white.
bool clone_mesh(const vertex_mesh& source, const vertex_format& format, vertex_mesh& out,
                std::string& error);

// Face-weighted vertex normals (unit vectors of (B - A) x (C - A) summed); false when the layout
// has no float3 normal.
bool compute_normals(vertex_mesh& mesh);

// Tangents along increasing u and binormals along increasing v of texture set `texcoord_set`,
// made orthogonal to the normal; false when the layout lacks a float2 texture set, a float3
// normal, tangent or binormal at the given indices.
bool compute_tangents(vertex_mesh& mesh, std::uint8_t texcoord_set = 0,
                      std::uint8_t tangent_index = 0, std::uint8_t binormal_index = 0);

// Box and sphere (about the mean of the positions) of all vertices; false and zeros when the
// mesh has none.
bool compute_bounding_box(const vertex_mesh& mesh, math::vector3& min, math::vector3& max);
bool compute_bounding_sphere(const vertex_mesh& mesh, math::vector3& center, float& radius);

// Moves every vertex position by `offset`.
void offset_vertices(vertex_mesh& mesh, const math::vector3& offset);
void offset_vertices(x_mesh& mesh, const math::vector3& offset);

// Three neighbours per face (the face across edge 0-1, 1-2, 2-0), 0xFFFFFFFF on open edges.
// Edges are matched by vertex position, so split vertices still join.
std::vector<std::uint32_t> compute_adjacency(const vertex_mesh& mesh);

namespace optimize {
inline constexpr std::uint32_t compact = 1;         // drop vertices no face uses
inline constexpr std::uint32_t attribute_sort = 2;  // faces grouped by attribute, table built
inline constexpr std::uint32_t vertex_cache = 4;    // faces and vertices in cache-friendly order
}  // namespace optimize

// Reorders faces and vertices in place as the flags say (vertex cache implies the sort and
// compaction). `face_remap` and `vertex_remap`, when given, receive for each new face and vertex
// the old one it came from.
void optimize_mesh(vertex_mesh& mesh, std::uint32_t flags,
                   std::vector<std::uint32_t>* face_remap = nullptr,
                   std::vector<std::uint32_t>* vertex_remap = nullptr);

}  // namespace platform::model
