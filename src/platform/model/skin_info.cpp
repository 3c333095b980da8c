// Skin weights read from a Mesh object, the conversion to a blended mesh in groups of few bone
// matrices, and the CPU blending of a group.
#include "platform/model/skin_info.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

#include "platform/math/math.h"
#include "platform/model/vertex_mesh_local.h"
#include "platform/model/x_document.h"
#include "platform/model/x_mesh_local.h"

namespace platform::model {

// Counts the entries as listed, before any limit is applied: zero weights count, and a bone naming
// a vertex twice counts twice. Indices past vertex_count are skipped.
std::uint32_t skin_info::max_vertex_influences() const {
  std::vector<std::uint32_t> count(vertex_count, 0);
  std::uint32_t most = 0;
  for (const skin_bone& b : bones) {
    for (std::uint32_t v : b.vertices) {
      if (v < vertex_count) most = std::max(most, ++count[v]);
    }
  }
  return most;
}

// The file's weights name file vertices, while the built mesh may have split some of them, so each
// weight is spread over the built copies. `out` is replaced only on success.
bool read_skin_info(const x_object& mesh_object, const x_mesh& built, skin_info& out,
                    std::string& error) {
  skin_info skin;
  skin.vertex_count = static_cast<std::uint32_t>(built.vertices.size());
  // The Mesh object's first cell is its vertex count; it is limited before it sizes an array.
  const std::uint32_t file_vertices = mesh_object.cells.empty() ? 0 : mesh_object.cells[0];
  if (file_vertices > x_mesh_max_vertices) {
    error = "skin of a mesh of " + std::to_string(file_vertices) + " vertices";
    return false;
  }
  // The built vertices of each file vertex (usually one; more where normals split it).
  std::vector<std::uint32_t> first(file_vertices + 1, 0);
  // Counts the copies of each file vertex one place up, so that the running sums below turn
  // `first` into start offsets. With source_vertices 0, 1, 0 and two file vertices, `first`
  // becomes 0, 2, 3 and `copies` 0, 2, 1: file vertex 0 owns built vertices 0 and 2.
  for (std::uint32_t s : built.source_vertices) {
    if (s < file_vertices) ++first[s + 1];
  }
  for (std::size_t i = 0; i < file_vertices; ++i) first[i + 1] += first[i];
  std::vector<std::uint32_t> copies(first.back());
  {
    // The write positions advance in a copy, because `first` is still needed to look up the
    // ranges.
    std::vector<std::uint32_t> next(first.begin(), first.end() - 1);
    for (std::uint32_t v = 0; v < built.source_vertices.size(); ++v) {
      const std::uint32_t s = built.source_vertices[v];
      if (s < file_vertices) copies[next[s]++] = v;
    }
  }
  const std::string mesh_name = mesh_object.name.empty() ? "mesh" : "mesh " + mesh_object.name;
  for (const x_child& c : mesh_object.children) {
    if (!is_standard(*c.object, x_id::skin_weights)) continue;
    if (skin.bones.size() == max_skin_bones) {
      error = mesh_name + ": more than " + std::to_string(max_skin_bones) + " bones";
      return false;
    }
    cell_reader r(*c.object);
    skin_bone bone;
    const std::string* name = r.string();
    const std::uint32_t n = r.uint();
    // The rest must hold n indices, n weights and 16 matrix values. This is tested before n sizes
    // an array, and in size_t so that 2 * n cannot wrap at 32 bits.
    if (!name || !r.has(std::size_t{2} * n + 16)) {
      error = mesh_name + ": skin weights cut short";
      return false;
    }
    bone.name = *name;
    // All the indices precede the weights in the object, so they are held until the weight of the
    // same position is read.
    std::vector<std::uint32_t> file_indices(n);
    for (std::uint32_t& i : file_indices) i = r.uint();
    for (std::uint32_t k = 0; k < n; ++k) {
      const float w = r.real();
      if (file_indices[k] >= file_vertices || !std::isfinite(w)) {
        error = mesh_name + ": skin weights of bone " + bone.name + " name vertex " +
                std::to_string(file_indices[k]) + " of " + std::to_string(file_vertices) +
                (std::isfinite(w) ? "" : " with a weight that is no number");
        return false;
      }
      // Each copy gets the same weight, which keeps the split vertices together when the bones
      // move. A file vertex with no built copy has an empty range and adds nothing.
      for (std::uint32_t i = first[file_indices[k]]; i < first[file_indices[k] + 1]; ++i) {
        bone.vertices.push_back(copies[i]);
        bone.weights.push_back(w);
      }
    }
    for (int i = 0; i < 16; ++i) bone.offset.m[i / 4][i % 4] = r.real();
    skin.bones.push_back(std::move(bone));
  }
  out = std::move(skin);
  return true;
}

// The highest used slot plus one, so unused slots in between count: bones 5, none, 7, none give 3.
// A group without bones still gives 1.
std::uint32_t matrix_count(const bone_combination& group) {
  std::uint32_t n = 1;
  for (std::uint32_t j = 0; j < group.bone_ids.size(); ++j) {
    if (group.bone_ids[j] != no_bone) n = j + 1;
  }
  return n;
}

namespace {

struct influence {
  std::uint32_t bone = 0;
  float weight = 0.0f;
};

// The layout of `source` with `weights` blend weights after the position and no blend
// elements of its own.
bool blended_format(const vertex_format& source, std::uint32_t weights, vertex_format& out) {
  if (source.fvf() != 0) {
    const std::uint32_t rest =
        source.fvf() & ~(fvf::position_mask | fvf::lastbeta_ubyte4 | fvf::lastbeta_color);
    // One, two or three weights give the position codes 0x006, 0x008 and 0x00A. The formula does
    // not cover plain positions, so no weights is a case of its own.
    return vertex_format::from_fvf(rest | (weights == 0 ? fvf::xyz : 0x004 + 2 * weights), out);
  }
  std::vector<vertex_element> elements;
  // Each weight is a 4-byte float placed straight after a position of 12 bytes at the start of the
  // vertex. Everything behind the position moves up by that much: with two weights a normal at 12
  // goes to 20.
  const auto shift = static_cast<std::uint16_t>(4 * weights);
  for (vertex_element e : source.elements()) {
    if (e.usage == vertex_usage::blend_weight || e.usage == vertex_usage::blend_indices) continue;
    if (e.usage != vertex_usage::position) e.offset = static_cast<std::uint16_t>(e.offset + shift);
    elements.push_back(e);
  }
  if (weights > 0) {
    // The cast relies on vertex_type numbering its float types upwards from 0 for a single float.
    elements.push_back({12, static_cast<vertex_type>(weights - 1), vertex_usage::blend_weight, 0});
  }
  return vertex_format::from_elements(elements, out);
}

}  // namespace

// Works in stages: trim the bones of each vertex, choose the bones of each face, gather faces into
// groups, count the vertices the groups need, write them, then reorder for the vertex cache. A
// vertex used by several groups is duplicated, since its weights refer to a group's slots. `out`
// changes only on success.
bool convert_to_blended_mesh(const skin_info& skin, const vertex_mesh& source, blended_mesh& out,
                             std::string& error, std::uint32_t max_influences) {
  const std::size_t vertices = source.vertex_count();
  const std::size_t faces = source.face_count();
  // The upper limit of 4 matches the fixed arrays of four bones and four weights used below and in
  // software_blend.
  if (skin.vertex_count != vertices || max_influences < 1 || max_influences > 4) {
    error = "skin of " + std::to_string(skin.vertex_count) + " vertices for a mesh of " +
            std::to_string(vertices);
    return false;
  }
  // The strongest bones of each vertex, strongest first, weights summing to 1.
  std::vector<std::vector<influence>> of_vertex(vertices);
  // Bones are visited in index order, so the stable sort below gives ties to the lower index. The
  // lists keep the raw weights; scaling to a sum of 1 waits until a group's vertices are written.
  for (std::uint32_t b = 0; b < skin.bones.size(); ++b) {
    const skin_bone& bone = skin.bones[b];
    for (std::size_t k = 0; k < bone.vertices.size() && k < bone.weights.size(); ++k) {
      if (bone.vertices[k] < vertices && bone.weights[k] > 0.0f) {
        of_vertex[bone.vertices[k]].push_back({b, bone.weights[k]});
      }
    }
  }
  for (std::vector<influence>& list : of_vertex) {
    std::stable_sort(list.begin(), list.end(),
                     [](const influence& a, const influence& b) { return a.weight > b.weight; });
    if (list.size() > max_influences) list.resize(max_influences);
  }

  // The bones of each face by their total weight on its corners, the weakest past the limit
  // dropped, then listed in bone order.
  const std::span<const std::uint16_t> idx = source.index_data();
  std::vector<std::array<std::uint32_t, 4>> face_bones(faces);
  std::vector<std::uint8_t> face_bone_count(faces, 0);
  for (std::uint32_t f = 0; f < faces; ++f) {
    std::vector<influence> bones;
    for (int k = 0; k < 3; ++k) {
      for (const influence& in : of_vertex[idx[f * 3 + k]]) {
        // A bone shared by several corners is listed once with its weights added: 0.6, 0.3 and 0.1
        // on the three corners count as 1.0.
        const auto it = std::find_if(bones.begin(), bones.end(),
                                     [&](const influence& x) { return x.bone == in.bone; });
        if (it == bones.end()) {
          bones.push_back(in);
        } else {
          it->weight += in.weight;
        }
      }
    }
    std::stable_sort(bones.begin(), bones.end(),
                     [](const influence& a, const influence& b) { return a.weight > b.weight; });
    if (bones.size() > max_influences) bones.resize(max_influences);
    // Unused places hold no_bone and only the used ones are sorted, so faces with the same bones
    // have equal arrays whatever their weights. A face without weights has a count of 0 and needs
    // no slot.
    face_bones[f].fill(no_bone);
    for (std::size_t i = 0; i < bones.size(); ++i) face_bones[f][i] = bones[i].bone;
    std::sort(face_bones[f].begin(), face_bones[f].begin() + bones.size());
    face_bone_count[f] = static_cast<std::uint8_t>(bones.size());
  }

  // Faces by attribute and then by their bones, so that faces of the same bones come
  // together, gathered greedily into groups of at most max_influences bones.
  std::vector<std::uint32_t> order(faces);
  for (std::uint32_t f = 0; f < faces; ++f) order[f] = f;
  // Sorts face numbers, not faces; the stable sort keeps the source order among faces with equal
  // attribute and bones.
  std::stable_sort(order.begin(), order.end(), [&](std::uint32_t a, std::uint32_t b) {
    if (source.attributes[a] != source.attributes[b]) {
      return source.attributes[a] < source.attributes[b];
    }
    return face_bones[a] < face_bones[b];
  });
  struct group {
    std::uint32_t attribute = 0;
    std::vector<std::uint32_t> bones;
    std::vector<std::uint32_t> faces;
  };
  std::vector<group> groups;
  for (std::uint32_t f : order) {
    const std::span<const std::uint32_t> bones(face_bones[f].data(), face_bone_count[f]);
    // Only bones the group lacks take a slot. With a limit of 4, a group of bones 1, 2, 3 takes a
    // face of 2, 3, 7 and is full, but would refuse one of 7, 8.
    const auto fits = [&](const group& g) {
      std::size_t added = 0;
      for (std::uint32_t bone : bones) {
        if (std::find(g.bones.begin(), g.bones.end(), bone) == g.bones.end()) ++added;
      }
      return g.bones.size() + added <= max_influences;
    };
    // Only the latest group is tried, so groups of one attribute stay next to each other. The test
    // for no groups must come first, as back() needs one.
    if (groups.empty() || groups.back().attribute != source.attributes[f] || !fits(groups.back())) {
      groups.push_back({source.attributes[f], {}, {}});
    }
    group& g = groups.back();
    for (std::uint32_t bone : bones) {
      if (std::find(g.bones.begin(), g.bones.end(), bone) == g.bones.end()) g.bones.push_back(bone);
    }
    g.faces.push_back(f);
  }
  // The widest group sets one vertex layout for the whole mesh; the minimum of 1 keeps `slots - 1`
  // from wrapping below zero.
  std::uint32_t slots = 1;
  for (const group& g : groups) slots = std::max<std::uint32_t>(slots, g.bones.size());

  // Each group's vertices, copied from the source with the weights of the group's slots.
  std::vector<std::uint32_t> source_of;
  std::vector<std::uint16_t> indices(faces * 3);
  // stamp[v] holds the last group that took vertex v, so moving to the next group needs no
  // clearing. The start value matches no group number.
  std::vector<std::uint32_t> stamp(vertices, 0xFFFFFFFF), local(vertices, 0);
  // This pass only decides which vertices are needed, because the mesh must be created with its
  // final vertex count before anything is written.
  for (std::uint32_t g = 0; g < groups.size(); ++g) {
    for (std::uint32_t f : groups[g].faces) {
      for (int k = 0; k < 3; ++k) {
        const std::uint16_t v = idx[f * 3 + k];
        if (stamp[v] != g) {
          stamp[v] = g;
          local[v] = static_cast<std::uint32_t>(source_of.size());
          source_of.push_back(v);
        }
      }
    }
    if (source_of.size() > vertex_mesh::max_vertices) {
      error = "the blended mesh needs more than " + std::to_string(vertex_mesh::max_vertices) +
              " vertices";
      return false;
    }
  }
  vertex_format format;
  blended_mesh b;
  // One weight fewer than slots is stored, as the last follows from the others.
  if (!blended_format(source.format(), slots - 1, format) ||
      !b.mesh.create(format, source_of.size(), faces)) {
    error = "cannot lay out the blended mesh";
    return false;
  }
  // Pairs each target element with the source element of the same usage and index, since offsets
  // differ between the layouts. Blend weights are left out because they are computed per group.
  std::vector<std::pair<vertex_element, vertex_element>> copies;
  for (const vertex_element& t : format.elements()) {
    if (t.usage == vertex_usage::blend_weight) continue;
    if (const vertex_element* s = source.format().find(t.usage, t.usage_index)) {
      copies.emplace_back(*s, t);
    }
  }
  const vertex_element* weights = format.find(vertex_usage::blend_weight);
  const std::uint32_t from = source.format().stride(), to = format.stride();
  const std::span<std::uint8_t> dst = b.mesh.lock_vertices();
  const std::span<std::uint16_t> dst_indices = b.mesh.lock_indices();
  std::uint32_t next_vertex = 0, next_face = 0;
  // The second pass counts groups from 0 again, so old stamps would hide vertices. It must visit
  // groups, faces and corners in the same order as the first, so that next_vertex matches the
  // positions in source_of.
  std::fill(stamp.begin(), stamp.end(), 0xFFFFFFFF);
  for (std::uint32_t g = 0; g < groups.size(); ++g) {
    bone_combination c;
    c.attribute_id = groups[g].attribute;
    c.face_start = next_face;
    c.face_count = static_cast<std::uint32_t>(groups[g].faces.size());
    c.vertex_start = next_vertex;
    c.bone_ids = groups[g].bones;
    // Padded so that each group has the same number of slots, whatever number of bones it uses.
    c.bone_ids.resize(slots, no_bone);
    for (std::uint32_t f : groups[g].faces) {
      for (int k = 0; k < 3; ++k) {
        const std::uint16_t v = idx[f * 3 + k];
        if (stamp[v] != g) {
          stamp[v] = g;
          local[v] = next_vertex++;
          const std::uint8_t* a = source.vertex_data().data() + std::size_t{v} * from;
          std::uint8_t* p = dst.data() + std::size_t{local[v]} * to;
          for (const auto& [s, t] : copies) write_element(p, t, read_element(a, s));
          // Weights of the slots' bones, scaled to sum to 1.
          float w[4] = {};
          float sum = 0.0f;
          // Influences of bones the group does not hold are lost, and the division below makes up
          // for them: of 0.5, 0.3 and 0.2 with the last one missing, 0.625 and 0.375 remain.
          for (const influence& in : of_vertex[v]) {
            for (std::uint32_t j = 0; j < c.bone_ids.size(); ++j) {
              if (c.bone_ids[j] == in.bone) {
                w[j] = in.weight;
                sum += in.weight;
              }
            }
          }
          if (sum > 0.0f) {
            for (float& x : w) x /= sum;
          } else {
            // No bone of the group moves this vertex, so slot 0 gets the full weight instead of a
            // division by 0.
            w[0] = 1.0f;
          }
          // With three slots and weights 0.5, 0.3, 0.2 the layout has room for 0.5 and 0.3; the
          // 0.2 comes back as 1 minus their sum. With a single slot there is no weight element at
          // all.
          if (weights) write_element(p, *weights, {w[0], w[1], w[2], w[3]});
        }
        dst_indices[next_face * 3 + k] = static_cast<std::uint16_t>(local[v]);
      }
      // The face attribute becomes the group number, while the source attribute lives on in
      // attribute_id. The attribute table lookup after the reordering depends on this.
      b.mesh.attributes[next_face++] = g;
    }
    c.vertex_count = next_vertex - c.vertex_start;
    b.groups.push_back(std::move(c));
  }
  b.mesh.unlock_indices();
  b.mesh.unlock_vertices();
  b.mesh.materials = source.materials;
  // Each group's faces and vertices in vertex-cache order; the groups keep their places, since
  // their faces stay together and share no vertices.
  std::vector<std::uint32_t> vertex_remap;
  optimize_mesh(b.mesh, optimize::vertex_cache, nullptr, &vertex_remap);
  b.source_vertices.resize(vertex_remap.size());
  for (std::size_t v = 0; v < vertex_remap.size(); ++v) {
    // Two steps back: the remap leads from the reordered vertex to its place before the
    // reordering, and source_of from there to the vertex of the source mesh.
    b.source_vertices[v] = source_of[vertex_remap[v]];
  }
  for (const x_subset& s : b.mesh.attribute_table) {
    // Takes the vertex ranges from the table as it stands after the reordering; face_start and
    // face_count still hold.
    b.groups[s.attribute_id].vertex_start = s.vertex_start;
    b.groups[s.attribute_id].vertex_count = s.vertex_count;
  }
  b.max_face_influences = slots;
  out = std::move(b);
  return true;
}

// Gives the number of groups when none needs more matrices than allowed. Later groups may fit
// again, so the result does not split the list into two kinds.
std::size_t first_software_group(const blended_mesh& mesh, std::uint32_t max_blend_matrices) {
  for (std::size_t g = 0; g < mesh.groups.size(); ++g) {
    if (matrix_count(mesh.groups[g]) > max_blend_matrices) return g;
  }
  return mesh.groups.size();
}

// Reads from the blended mesh and writes into `target`, so repeated calls with new matrices do not
// build up on each other. Only positions and normals of this group's vertices are written; other
// elements and other groups' vertices in `target` stay as they are, so they must be filled
// beforehand.
bool software_blend(const blended_mesh& mesh, std::size_t group,
                    std::span<const math::matrix> bone_matrices, vertex_mesh& target) {
  if (group >= mesh.groups.size() || !(target.format() == mesh.mesh.format()) ||
      target.vertex_count() != mesh.mesh.vertex_count()) {
    return false;
  }
  const bone_combination& g = mesh.groups[group];
  const std::uint32_t slots = matrix_count(g);
  // Bone numbers are checked before the lock, so this failure leaves `target` unlocked and
  // unchanged.
  for (std::uint32_t j = 0; j < slots; ++j) {
    if (g.bone_ids[j] != no_bone && g.bone_ids[j] >= bone_matrices.size()) return false;
  }
  const vertex_format& f = mesh.mesh.format();
  const vertex_element* weights = f.find(vertex_usage::blend_weight);
  const vertex_element* normal = f.find(vertex_usage::normal);
  // A normal in another format than three floats is left as `target` has it.
  const bool has_normal = normal && normal->type == vertex_type::float3;
  const std::uint32_t stored = weights ? f.blend_weight_count() : 0;
  const std::uint32_t stride = f.stride();
  const std::span<std::uint8_t> dst = target.lock_vertices();
  if (dst.empty() && target.vertex_count() > 0) return false;
  const math::matrix* slot[4] = {};
  for (std::uint32_t j = 0; j < slots; ++j) {
    slot[j] = g.bone_ids[j] == no_bone ? nullptr : &bone_matrices[g.bone_ids[j]];
  }
  const std::uint8_t* const source = mesh.mesh.vertex_data().data();
  const std::uint16_t weights_at = weights ? weights->offset : 0;
  const std::uint16_t normal_at = has_normal ? normal->offset : 0;
  for (std::uint32_t v = g.vertex_start; v < g.vertex_start + g.vertex_count; ++v) {
    const std::uint8_t* src = source + std::size_t{v} * stride;
    // The weights as stored; the last matrix takes what the others leave.
    float w[4] = {};
    if (stored) std::memcpy(w, src + weights_at, 4 * stored);
    float rest = 1.0f;
    for (std::uint32_t j = 0; j < stored; ++j) rest -= w[j];
    // Stored weights of 0.5 and 0.3 leave 0.2 for slot 2. With four stored weights there is no
    // place for a remainder, and writing it would run past the array.
    if (stored < 4) w[stored] = rest;
    // One matrix blended from the slots' matrices (their last column is 0, 0, 0, 1).
    float m[4][3] = {};
    for (std::uint32_t j = 0; j < slots; ++j) {
      // Slots without a bone have no matrix to read; zero weights are skipped as they add nothing.
      if (!slot[j] || w[j] == 0.0f) continue;
      for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 3; ++c) m[r][c] += w[j] * slot[j]->m[r][c];
      }
    }
    // The position is read at offset 0, which the blended layout must keep. Blending the matrices
    // first means position and normal each need only one transform.
    const math::vector3 p = read_float3(src, 0);
    std::uint8_t* out = dst.data() + std::size_t{v} * stride;
    write_float3(out, 0,
                 {p.x * m[0][0] + p.y * m[1][0] + p.z * m[2][0] + m[3][0],
                  p.x * m[0][1] + p.y * m[1][1] + p.z * m[2][1] + m[3][1],
                  p.x * m[0][2] + p.y * m[1][2] + p.z * m[2][2] + m[3][2]});
    if (has_normal) {
      const math::vector3 n = read_float3(src, normal_at);
      // Row 3 is left out, because a direction must not be moved by the translation.
      const math::vector3 b{n.x * m[0][0] + n.y * m[1][0] + n.z * m[2][0],
                            n.x * m[0][1] + n.y * m[1][1] + n.z * m[2][1],
                            n.x * m[0][2] + n.y * m[1][2] + n.z * m[2][2]};
      const float squared = math::dot(b, b);
      // Blended or scaled matrices change a normal's length, so it is brought back to 1. A zero
      // result is written as it is, avoiding a division by 0.
      write_float3(out, normal_at, squared > 0.0f ? b * (1.0f / std::sqrt(squared)) : b);
    }
  }
  target.unlock_vertices();
  return true;
}

}  // namespace platform::model
