// Vertex layouts from FVF bits or from element lists, and the vertex_mesh record with its
// buffer locks and attribute table.
#include <algorithm>

#include "platform/model/vertex_mesh.h"

namespace platform::model {

// Turns a vertex description into packed byte offsets, and keeps the vertex, index and attribute
// buffers laid out by it. Both format builders check their whole input first and write the result
// only on success, so a refused description leaves the caller's format as it was. A mesh takes its
// stride from the format given to create, which sizes the buffers; data is then written between
// lock and unlock, and the attribute table is built from the finished indices and attributes.
// Revision counters rise on create, assignment and the end of a writing lock, which is how a
// holder of an uploaded copy sees that it is stale. A type value outside the enum has size 0 here,
// and from_elements relies on that to reject it.
std::uint32_t vertex_type_size(vertex_type t) {
  switch (t) {
    case vertex_type::float1:
      return 4;
    case vertex_type::float2:
      return 8;
    case vertex_type::float3:
      return 12;
    case vertex_type::float4:
      return 16;
    case vertex_type::color:
    case vertex_type::ubyte4:
      return 4;
  }
  return 0;
}

namespace {

// The enum has gaps (8 and 9) and elements may carry any byte cast to it, so a usage is accepted
// only when it is listed here.
bool known_usage(vertex_usage u) {
  switch (u) {
    case vertex_usage::position:
    case vertex_usage::blend_weight:
    case vertex_usage::blend_indices:
    case vertex_usage::normal:
    case vertex_usage::point_size:
    case vertex_usage::texcoord:
    case vertex_usage::tangent:
    case vertex_usage::binormal:
    case vertex_usage::color:
      return true;
  }
  return false;
}

// Relies on float1 to float4 being numbered 0 to 3. The count must be 1 to 4, since 0 would wrap
// around.
vertex_type float_type(std::uint32_t floats) {
  return static_cast<vertex_type>(floats - 1);
}

}  // namespace

bool vertex_format::from_fvf(std::uint32_t bits, vertex_format& out) {
  // The top 16 bits hold two size bits for each of eight texture sets, so they pass here and are
  // checked against the set count at the end.
  constexpr std::uint32_t known = fvf::position_mask | fvf::normal | fvf::point_size |
                                  fvf::diffuse | fvf::specular | fvf::texcount_mask |
                                  fvf::lastbeta_ubyte4 | fvf::lastbeta_color | 0xFFFF0000u;
  const std::uint32_t position = bits & fvf::position_mask;
  const std::uint32_t sets = (bits & fvf::texcount_mask) >> fvf::texcount_shift;
  const bool last_is_indices = (bits & (fvf::lastbeta_ubyte4 | fvf::lastbeta_color)) != 0;
  if ((bits & ~known) != 0 || sets > max_texcoord_sets) return false;
  if (position < fvf::xyz || position > fvf::xyzb5 || position == 0x004 || (position & 1)) {
    return false;  // no position, a transformed one, or four components
  }
  // Position codes step by 2 from 0x006, so xyzb1 gives 1 and xyzb5 gives (14 - 4) / 2 = 5.
  const std::uint32_t betas = position == fvf::xyz ? 0 : (position - 4) / 2;
  // The last blend value is taken from the weights when it holds indices: xyzb4 with
  // lastbeta_ubyte4 has three weights at offset 12 and indices at 24, so what follows starts at
  // 28. Five values are accepted only in this form, as no float type holds five weights.
  const std::uint32_t weights = betas - (last_is_indices && betas > 0 ? 1 : 0);
  if (weights > 4 || (last_is_indices && betas == 0)) return false;

  std::vector<vertex_element> e;
  std::uint16_t at = 0;
  // Packs elements without gaps, so the order of the calls below is the memory order of the
  // vertex.
  const auto add = [&](vertex_type t, vertex_usage u, std::uint8_t index) {
    e.push_back({at, t, u, index});
    at = static_cast<std::uint16_t>(at + vertex_type_size(t));
  };
  add(vertex_type::float3, vertex_usage::position, 0);
  if (weights > 0) add(float_type(weights), vertex_usage::blend_weight, 0);
  if (last_is_indices && betas > 0) {
    add((bits & fvf::lastbeta_color) ? vertex_type::color : vertex_type::ubyte4,
        vertex_usage::blend_indices, 0);
  }
  if (bits & fvf::normal) add(vertex_type::float3, vertex_usage::normal, 0);
  if (bits & fvf::point_size) add(vertex_type::float1, vertex_usage::point_size, 0);
  if (bits & fvf::diffuse) add(vertex_type::color, vertex_usage::color, 0);
  if (bits & fvf::specular) add(vertex_type::color, vertex_usage::color, 1);
  for (std::uint32_t s = 0; s < sets; ++s) {
    const std::uint32_t code = (bits >> (16 + 2 * s)) & 3;
    // Size codes are not in numeric order: 0 means two floats, 1 three, 2 four and 3 one.
    const std::uint32_t floats = code == 0 ? 2 : code == 1 ? 3 : code == 2 ? 4 : 1;
    add(float_type(floats), vertex_usage::texcoord, static_cast<std::uint8_t>(s));
  }
  // Size bits of sets the format does not have must be clear.
  if (sets < max_texcoord_sets && (bits >> (16 + 2 * sets)) != 0) return false;
  out.elements_ = std::move(e);
  out.stride_ = at;
  out.fvf_ = bits;
  return true;
}

bool vertex_format::from_elements(std::span<const vertex_element> elements, vertex_format& out) {
  if (elements.empty() || elements.size() > max_elements) return false;
  std::vector<vertex_element> sorted(elements.begin(), elements.end());
  // In offset order, overlap shows by comparing each element with the end of the one before it.
  // Gaps between elements are allowed and count towards the stride.
  std::sort(sorted.begin(), sorted.end(),
            [](const vertex_element& a, const vertex_element& b) { return a.offset < b.offset; });
  std::uint32_t end = 0;
  int positions = 0;
  for (std::size_t i = 0; i < sorted.size(); ++i) {
    const vertex_element& el = sorted[i];
    const std::uint32_t size = vertex_type_size(el.type);
    if (size == 0 || !known_usage(el.usage) || el.offset < end) return false;
    if (el.usage == vertex_usage::texcoord && el.usage_index >= max_texcoord_sets) return false;
    for (std::size_t j = 0; j < i; ++j) {
      if (sorted[j].usage == el.usage && sorted[j].usage_index == el.usage_index) return false;
    }
    if (el.usage == vertex_usage::position) {
      if (el.type != vertex_type::float3 || el.usage_index != 0) return false;
      ++positions;
    }
    end = el.offset + size;
  }
  if (positions != 1 || end > max_stride) return false;
  out.elements_ = std::move(sorted);
  out.stride_ = end;
  // Equality compares the FVF bits too, so a layout built here differs from one built by from_fvf
  // with the same elements.
  out.fvf_ = 0;
  return true;
}

const vertex_element* vertex_format::find(vertex_usage usage, std::uint8_t index) const {
  for (const vertex_element& e : elements_) {
    if (e.usage == usage && e.usage_index == index) return &e;
  }
  return nullptr;
}

std::uint32_t vertex_format::blend_weight_count() const {
  const vertex_element* w = find(vertex_usage::blend_weight);
  // Only float types count as weights: float3 has value 2 and gives 3, while color, ubyte4 or a
  // missing element gives 0.
  return w && w->type <= vertex_type::float4 ? static_cast<std::uint32_t>(w->type) + 1 : 0;
}

bool vertex_format::same_elements(const vertex_format& b) const {
  return std::equal(elements_.begin(), elements_.end(), b.elements_.begin(), b.elements_.end(),
                    [](const vertex_element& x, const vertex_element& y) {
                      return x.offset == y.offset && x.type == y.type && x.usage == y.usage &&
                             x.usage_index == y.usage_index;
                    });
}

vertex_format plain_vertex_format() {
  vertex_format f;
  vertex_format::from_fvf(fvf::xyz | fvf::normal | fvf::tex1, f);
  return f;
}

vertex_format tangent_vertex_format() {
  const vertex_element e[] = {{0, vertex_type::float3, vertex_usage::position, 0},
                              {12, vertex_type::float3, vertex_usage::normal, 0},
                              {24, vertex_type::float2, vertex_usage::texcoord, 0},
                              {32, vertex_type::float3, vertex_usage::tangent, 0},
                              {44, vertex_type::float3, vertex_usage::binormal, 0}};
  vertex_format f;
  vertex_format::from_elements(e, f);
  return f;
}

// The limit of 65535 vertices keeps the highest index at 65534. Materials are left as they were,
// and spans from earlier locks must not be used afterwards.
bool vertex_mesh::create(const vertex_format& format, std::size_t vertex_count,
                         std::size_t face_count) {
  if (vertex_count > max_vertices || format.stride() == 0 || face_count > x_mesh_max_faces) {
    return false;
  }
  try {
    vertices_.assign(vertex_count * format.stride(), 0);
    indices_.assign(face_count * 3, 0);
    attributes.assign(face_count, 0);
  } catch (const std::bad_alloc&) {
    return false;
  }
  attribute_table.clear();
  format_ = format;
  vertices_locked_ = indices_locked_ = false;
  ++vertex_revision_;
  ++index_revision_;
  return true;
}

// Called after the other mesh's revisions have been copied in, with this mesh's former ones as
// arguments. Going from 5 while taking contents at 3 gives 6, a number neither mesh has had so
// far.
void vertex_mesh::take_revisions(std::uint32_t vertex, std::uint32_t index) {
  vertex_revision_ = std::max(vertex_revision_, vertex) + 1;
  index_revision_ = std::max(index_revision_, index) + 1;
}

vertex_mesh& vertex_mesh::operator=(const vertex_mesh& other) {
  if (this == &other) return *this;
  // Saved before the members are overwritten, because the new revisions must also pass the ones
  // this mesh had.
  const std::uint32_t vertex = vertex_revision_, index = index_revision_;
  attributes = other.attributes;
  attribute_table = other.attribute_table;
  materials = other.materials;
  format_ = other.format_;
  vertices_ = other.vertices_;
  indices_ = other.indices_;
  vertices_locked_ = indices_locked_ = false;
  vertex_revision_ = other.vertex_revision_;
  index_revision_ = other.index_revision_;
  take_revisions(vertex, index);
  return *this;
}

vertex_mesh& vertex_mesh::operator=(vertex_mesh&& other) noexcept {
  if (this == &other) return *this;
  const std::uint32_t vertex = vertex_revision_, index = index_revision_;
  attributes = std::move(other.attributes);
  attribute_table = std::move(other.attribute_table);
  materials = std::move(other.materials);
  format_ = std::move(other.format_);
  vertices_ = std::move(other.vertices_);
  indices_ = std::move(other.indices_);
  // Locks belong to the buffers being replaced, so they are not carried over from either mesh.
  vertices_locked_ = indices_locked_ = false;
  vertex_revision_ = other.vertex_revision_;
  index_revision_ = other.index_revision_;
  take_revisions(vertex, index);
  return *this;
}

std::span<std::uint8_t> vertex_mesh::lock_vertices(lock_mode mode) {
  // A refused lock leaves the mode of the one in force unchanged, so its unlock still counts
  // correctly. A mesh without vertices also yields an empty span, but that lock is held.
  if (vertices_locked_) return {};
  vertices_locked_ = true;
  vertex_lock_ = mode;
  return vertices_;
}

void vertex_mesh::unlock_vertices() {
  // A read-only lock, or an unlock without a lock, leaves the revision alone and so causes no
  // needless upload.
  if (vertices_locked_ && vertex_lock_ == lock_mode::read_write) ++vertex_revision_;
  vertices_locked_ = false;
}

std::span<std::uint16_t> vertex_mesh::lock_indices(lock_mode mode) {
  if (indices_locked_) return {};
  indices_locked_ = true;
  index_lock_ = mode;
  return indices_;
}

void vertex_mesh::unlock_indices() {
  if (indices_locked_ && index_lock_ == lock_mode::read_write) ++index_revision_;
  indices_locked_ = false;
}

// Returns the first match. The pointer goes into attribute_table and is lost when the table is
// rebuilt or changed.
const x_subset* vertex_mesh::find_subset(std::uint32_t attribute_id) const {
  for (const x_subset& s : attribute_table) {
    if (s.attribute_id == attribute_id) return &s;
  }
  return nullptr;
}

void vertex_mesh::build_attribute_table() {
  attribute_table.clear();
  // Each pass consumes one run of equal attributes. An attribute that returns after another one
  // would get a second entry, which find_subset never reaches; hence the need for sorted faces.
  for (std::size_t f = 0; f < attributes.size();) {
    std::size_t end = f;
    std::uint16_t lo = 0xFFFF, hi = 0;
    while (end < attributes.size() && attributes[end] == attributes[f]) {
      for (int k = 0; k < 3; ++k) {
        lo = std::min(lo, indices_[end * 3 + k]);
        hi = std::max(hi, indices_[end * 3 + k]);
      }
      ++end;
    }
    x_subset s;
    s.attribute_id = attributes[f];
    s.face_start = static_cast<std::uint32_t>(f);
    s.face_count = static_cast<std::uint32_t>(end - f);
    s.vertex_start = lo;
    // Both ends are inclusive: a run using indices 4 to 9 starts at 4 and counts 6, including
    // vertices in between that the run does not use. Every run has at least one face, so lo never
    // exceeds hi.
    s.vertex_count = static_cast<std::uint32_t>(hi - lo + 1);
    attribute_table.push_back(s);
    f = end;
  }
}

}  // namespace platform::model
