// The nodes of an animated .x model: frames with their meshes and key-frame animation nodes,
// linked as a first-child/sibling tree, and the sampling of a node's keys at a time in ticks.
// SHierarchy (shierarchy.h) reads files into these trees and draws them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/gfx/types.h"
#include "platform/math/math.h"
#include "platform/math/types.h"
#include "platform/model/animation.h"
#include "platform/model/vertex_mesh.h"
#include "scene_graph/walk_stack.h"

namespace platform::gfx {
class device;
class texture;
}  // namespace platform::gfx

// One Mesh object of the file, in the file's vertex layout.
struct SMesh {
  platform::model::vertex_mesh mesh;
  std::vector<platform::gfx::material> materials;
  std::vector<platform::gfx::texture*> textures;  // one per material, null without
  std::string name;
  platform::math::vector3 box_min;
  platform::math::vector3 box_max;
  float radius = 0.0f;
  SMesh* next = nullptr;
};

struct SFrame {
  using matrix = platform::math::matrix;

  SMesh* meshes = nullptr;  // newest first
  matrix rotation = platform::math::matrix_identity();
  matrix translation = platform::math::matrix_identity();
  matrix file_transform = platform::math::matrix_identity();
  matrix combined = platform::math::matrix_identity();
  platform::model::animation_keys keys;  // rotation keys held x, y, z, w
  SFrame* next_animated = nullptr;
  SFrame* target = nullptr;
  SFrame* sibling = nullptr;
  SFrame* first_child = nullptr;
  bool is_animation = false;
  std::string name;

  // The first child, or the new second one: a node with children takes the new child right
  // after its first.
  void add_child(SFrame* child);
  // At the head of the mesh list.
  void add_mesh(SMesh* mesh);
  // Poses the target from the keys at `ticks`; a node without a target or keys changes nothing.
  void set_time(float ticks);
  // The node of exactly that name: this node, its first child's subtree, then the siblings'.
  SFrame* find(const std::string& text);
};

// One loaded file: its root node and its animation nodes (linked by next_animated).
struct SModel {
  SFrame* root = nullptr;
  const char* name = nullptr;  // stays null
  SFrame* animations = nullptr;
  SModel* next = nullptr;
};

// Calls visit on every node of the tree under (and including) root and its siblings, parents
// before children, without recursion, so that deep or long trees cannot exhaust the stack.
template <class F>
void for_each_sframe(SFrame* root, F&& visit) {
  walk_stack<SFrame*> stack;
  if (root) stack.push(root);
  while (!stack.empty()) {
    SFrame* node = stack.pop();
    if (node->sibling) stack.push(node->sibling);
    if (node->first_child) stack.push(node->first_child);
    visit(node);
  }
}

// Frees every node and mesh of the model (textures are the caller's to release first).
void free_smodel(SModel* model);

// Draws the faces of one attribute of a mesh with the device's current states.
void draw_vertex_mesh_subset(platform::gfx::device& device,
                             const platform::model::vertex_mesh& mesh, std::uint32_t attribute_id);
