// The hierarchy: a .x file's tree of frames shown as a tree of meshes, one child mesh for each
// Frame with its name, transform and mesh. Objects modelled together (scenery groups, vehicle
// parts) load this way; the hierarchy itself holds a mesh placed at the file's top level.
#pragma once

#include "scene_graph/mesh.h"

namespace platform::model {
struct x_object;
}

class hierarchy : public mesh {
 public:
  // Frames nested deeper than this are not built.
  static constexpr int max_depth = 64;

  hierarchy();
  ~hierarchy() override;

  // Clears the children only; the hierarchy's own mesh goes with the object.
  void clear() override;

  // False when the file cannot be found or read as a .x file. A part of the tree that fails
  // (a mesh that cannot be built) is logged and left empty; the rest stays.
  bool load(const char* path);
  // The first mesh whose name contains `text` and not `excluded`, searching each child's
  // subtree in turn; null when none.
  mesh* find_mesh(const char* text, const char* excluded);
  // Moves each child vertically onto the ground below it, while `settle` is set.
  void settle_on_ground();

  std::uint8_t settle = 1;
  char texture_folder[name_size] = {};

 private:
  void build(const platform::model::x_object& object, mesh& target, int depth);
};

platform::os::hresult create_hierarchy(frame* parent, hierarchy** out);
platform::os::hresult release_hierarchy(hierarchy** p);
