// Tree links, key sampling and freeing of animated-model nodes, and the draw of a mesh subset
// that the animated models share.
#include "scene_graph/sframe.h"

#include <cmath>

#include "platform/gfx/device.h"
#include "platform/math/math.h"

namespace math = platform::math;
namespace model = platform::model;

// The first child keeps its place and later ones go in right behind it: adding A, B, C gives A, C,
// B. A later child's own sibling link is overwritten.
void SFrame::add_child(SFrame* child) {
  if (!first_child) {
    first_child = child;
    return;
  }
  child->sibling = first_child->sibling;
  first_child->sibling = child;
}

// The newest mesh goes to the front, so the list runs in reverse order of adding.
void SFrame::add_mesh(SMesh* mesh) {
  mesh->next = meshes;
  meshes = mesh;
}

namespace {

// The two keys around `ticks` wrapped to the last key time, and the fraction between them.
struct key_span {
  std::size_t k0 = 0;
  std::size_t k1 = 0;
  float f = 0.0f;
};

// Needs at least one key, with times ascending. For keys at 0, 10 and 20, ticks of 25 wrap to 5
// and give keys 0 and 1 with a fraction of 0.5; ticks of exactly 20 wrap to 0.
template <class K>
key_span find_span(const std::vector<K>& keys, float ticks) {
  key_span s;
  const float last = static_cast<float>(keys.back().time);
  const float u = last > 0.0f ? std::fmod(ticks, last) : 0.0f;
  std::size_t i = 0;
  while (i < keys.size() && static_cast<float>(keys[i].time) <= u) ++i;
  if (i == keys.size()) return s;  // no later key: the first key alone
  s.k1 = i;
  // Before the first key's time both ends are that key, and the equal times below make the
  // fraction 0.
  s.k0 = i > 0 ? i - 1 : i;
  const float t0 = static_cast<float>(keys[s.k0].time);
  const float t1 = static_cast<float>(keys[s.k1].time);
  s.f = t1 != t0 ? (u - t0) / (t1 - t0) : 0.0f;
  return s;
}

}  // namespace

// Samples the keys into the target's transform. Matrix keys take precedence over the separate
// tracks, and a node without keys leaves its target as it was.
void SFrame::set_time(float ticks) {
  if (!target) return;
  if (!keys.matrix.empty()) {
    const key_span s = find_span(keys.matrix, ticks);
    // Matrices are not blended: the nearer key is taken whole, the earlier one at exactly 0.5.
    target->rotation = keys.matrix[s.f > 0.5f ? s.k1 : s.k0].value;
    return;
  }
  if (keys.scale.empty() && keys.rotation.empty() && keys.position.empty()) return;
  // Built for row vectors as scale, then rotation, then translation. A missing scale or rotation
  // track counts as identity.
  math::matrix m = math::matrix_identity();
  if (!keys.scale.empty()) {
    const key_span s = find_span(keys.scale, ticks);
    const math::vector3 v = math::lerp(keys.scale[s.k0].value, keys.scale[s.k1].value, s.f);
    m = math::matrix_multiply(m, math::matrix_scaling(v.x, v.y, v.z));
  }
  if (!keys.rotation.empty()) {
    const key_span s = find_span(keys.rotation, ticks);
    // A unit quaternion's conjugate is the opposite rotation; both keys are turned round before
    // the blend.
    const math::quaternion q =
        math::quaternion_slerp(math::quaternion_conjugate(keys.rotation[s.k0].value),
                               math::quaternion_conjugate(keys.rotation[s.k1].value), s.f);
    m = math::matrix_multiply(m, math::matrix_rotation_quaternion(q));
  }
  // Without position keys the node stays at the offset its file transform gives.
  math::vector3 p{target->file_transform.m[3][0], target->file_transform.m[3][1],
                  target->file_transform.m[3][2]};
  if (!keys.position.empty()) {
    const key_span s = find_span(keys.position, ticks);
    p = math::lerp(keys.position[s.k0].value, keys.position[s.k1].value, s.f);
  }
  target->rotation = math::matrix_multiply(m, math::matrix_translation(p.x, p.y, p.z));
}

// Searches this node, its descendants and also its later siblings with theirs. The sibling is
// pushed first so that the child is popped first; the first match in that order is returned, or
// null.
SFrame* SFrame::find(const std::string& text) {
  SFrame* found = nullptr;
  std::vector<SFrame*> stack{this};
  while (!stack.empty() && !found) {
    SFrame* node = stack.back();
    stack.pop_back();
    if (node->name == text) found = node;
    if (node->sibling) stack.push_back(node->sibling);
    if (node->first_child) stack.push_back(node->first_child);
  }
  return found;
}

// The nodes are gathered before any is deleted, because the walk needs their links. Each node's
// meshes go with it, and the model itself goes last.
void free_smodel(SModel* model) {
  if (!model) return;
  std::vector<SFrame*> nodes;
  for_each_sframe(model->root, [&](SFrame* node) { nodes.push_back(node); });
  for (SFrame* node : nodes) {
    while (SMesh* mesh = node->meshes) {
      node->meshes = mesh->next;
      delete mesh;
    }
    delete node;
  }
  delete model;
}

// Draws straight from the mesh's own memory, so no buffers need binding, but the layout must have
// an fvf code. The index pointer moves on three per face, 30 indices for a face_start of 10.
void draw_vertex_mesh_subset(platform::gfx::device& device, const model::vertex_mesh& mesh,
                             std::uint32_t attribute_id) {
  const model::x_subset* subset = mesh.find_subset(attribute_id);
  if (!subset || subset->face_count == 0) return;
  const std::uint32_t stride = mesh.format().stride();
  device.set_fvf(mesh.format().fvf());
  device.draw_indexed_primitive_up(
      platform::gfx::primitive::triangle_list, 0, static_cast<std::uint32_t>(mesh.vertex_count()),
      subset->face_count, mesh.index_data().data() + subset->face_start * 3,
      platform::gfx::format::index16, mesh.vertex_data().data(), stride);
}
