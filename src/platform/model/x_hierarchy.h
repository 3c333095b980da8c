// Frame hierarchies loaded from .x files through an allocate-hierarchy interface: the program
// decides what a frame and a mesh container are (it may extend both) and the loader hands it
// each frame's name and each mesh with its materials, adjacency and skin. The file's animation
// sets come with an animation controller whose outputs are the frames' matrices.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/math/types.h"
#include "platform/model/animation.h"
#include "platform/model/skin_info.h"
#include "platform/model/vertex_mesh.h"
#include "platform/model/x_document.h"

namespace platform::model {

struct mesh_container;

struct hierarchy_frame {
  std::string name;
  // Relative to the parent; identity unless the file gives one.
  math::matrix transformation{{{1.0f, 0.0f, 0.0f, 0.0f},
                               {0.0f, 1.0f, 0.0f, 0.0f},
                               {0.0f, 0.0f, 1.0f, 0.0f},
                               {0.0f, 0.0f, 0.0f, 1.0f}}};
  mesh_container* mesh = nullptr;  // first of the frame's meshes, linked by `next`
  hierarchy_frame* sibling = nullptr;
  hierarchy_frame* first_child = nullptr;
};

struct mesh_container {
  std::string name;
  vertex_mesh mesh;
  std::vector<std::uint32_t> adjacency;  // three per face
  std::optional<skin_info> skin;
  mesh_container* next = nullptr;
};

// What the loader offers for one mesh; the allocator moves out what it keeps.
struct mesh_container_data {
  std::string name;
  vertex_mesh mesh;  // the file's layout: position, and normal, diffuse, texture set as given
  std::vector<std::uint32_t> adjacency;
  std::optional<skin_info> skin;  // set when the mesh has skin weights
};

class allocate_hierarchy {
 public:
  virtual ~allocate_hierarchy() = default;
  // A new frame with that name and an identity matrix; false when it cannot be made.
  virtual bool create_frame(std::string_view name, hierarchy_frame*& out) = 0;
  // A container for the mesh; false (and no container) refuses the mesh and fails the load.
  virtual bool create_mesh_container(mesh_container_data& data, mesh_container*& out) = 0;
  virtual void destroy_frame(hierarchy_frame* frame) = 0;
  virtual void destroy_mesh_container(mesh_container* container) = 0;
};

// Plain frames and containers that keep everything the loader offers.
class basic_allocate_hierarchy : public allocate_hierarchy {
 public:
  bool create_frame(std::string_view name, hierarchy_frame*& out) override;
  bool create_mesh_container(mesh_container_data& data, mesh_container*& out) override;
  void destroy_frame(hierarchy_frame* frame) override;
  void destroy_mesh_container(mesh_container* container) override;
};

// Destroys the frame, its siblings and their subtrees with their containers.
void destroy_hierarchy(hierarchy_frame* root, allocate_hierarchy& allocator);

// The first frame of that name, depth first from the root through its siblings; null when none.
hierarchy_frame* find_frame(hierarchy_frame* root, std::string_view name);

struct loaded_hierarchy {
  hierarchy_frame* root = nullptr;  // the first top-level frame; the others are its siblings
  std::unique_ptr<animation_controller> controller;  // null without animation sets
};

// Builds the hierarchy of the file's top-level Frames (and of top-level Meshes, each in an
// unnamed frame of its own). Every frame with a name is registered with the controller. A
// bone without a frame of its name, a mesh that does not build, nesting deeper than
// x_limits::max_depth or a refusal of the allocator fails the load with a reason, with nothing
// left allocated.
bool load_hierarchy(const x_document& doc, allocate_hierarchy& allocator, loaded_hierarchy& out,
                    std::string& error);
bool load_hierarchy(x_bytes file, allocate_hierarchy& allocator, loaded_hierarchy& out,
                    std::string& error, const x_limits& limits = {});

}  // namespace platform::model
