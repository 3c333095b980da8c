// The model writers the world's content steps share: text .x documents and meshes written
// through the program's own .x writer, boxes and quads to build meshes from, frames with their
// animation keys, and skinned models with their animation sets.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "platform/math/types.h"
#include "platform/model/x_document.h"
#include "platform/model/x_mesh.h"

namespace world_models {

namespace model = platform::model;
using platform::math::vector3;

bool write_bytes(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes);
bool write_document(const std::filesystem::path& path, const model::x_document& doc);
// A mesh as a text .x file; false, with a line on stderr, on failure.
bool write_mesh(const std::filesystem::path& path, const model::x_mesh& m);

model::x_material material(float r, float g, float b, float a, std::string texture = {});
// A quad facing `n` (front faces wind clockwise seen from outside): `s` points right and `t`
// up as seen from outside, each half the side; texture (0, 0) at the top left.
void add_quad(model::x_mesh& m, const vector3& centre, const vector3& n, const vector3& s,
              const vector3& t, std::uint32_t attribute);
// A box from `lo` to `hi`, each side a quad of its own.
void add_box(model::x_mesh& m, const vector3& lo, const vector3& hi, std::uint32_t attribute);
// Names the mesh, marks its normals and texture coordinates, and gives it a grey material when
// it has none.
void finish(model::x_mesh& m, std::string name);

const model::x_template& standard(const model::x_guid& id);
model::x_object& add_frame(model::x_document& doc, const std::string& name,
                           const platform::math::matrix& local, model::x_object* parent);
void add_ticks_per_second(model::x_document& doc, std::uint32_t ticks);
// The rotation keys of a turn about `axis` by each angle, one key every `step` ticks.
void add_turn_keys(model::x_document& doc, model::x_object& animation, const vector3& axis,
                   const std::vector<float>& angles, std::uint32_t step);
// One position key: the frame keeps its place whether a reader takes missing parts from the
// frame or not.
void add_place_key(model::x_document& doc, model::x_object& animation, const vector3& p);
model::x_object& add_animation(model::x_document& doc, model::x_object& set,
                               model::x_object& frame);

// One bone's turn in an animation set: bone 0 the hips, 1 the spine, 2 the arm.
struct figure_motion {
  int bone = 0;
  vector3 axis;
  std::vector<float> angles;
  std::uint32_t step = 10;
};

struct figure_set {
  const char* name = "";
  std::vector<figure_motion> motions;
};

// A bone of a skinned model: its frame's name, its parent (an earlier bone, -1 for the root)
// and its place in the parent's frame.
struct skin_bone {
  const char* name;
  int parent;
  vector3 at;
};

// The bones and weights a vertex at a place takes: (bone, weight) pairs.
using bone_weights = std::vector<std::pair<int, float>>;

using weigh_fn = std::function<bone_weights(const vector3&)>;

// A skinned model: the mesh under a root frame of the bones, each vertex weighted by `weigh`,
// with the animation sets (motions name bones by index), at 30 ticks a second.
bool write_skinned(const std::filesystem::path& path, const char* root_name,
                   const model::x_mesh& m, const std::vector<skin_bone>& bones,
                   const weigh_fn& weigh, const std::vector<figure_set>& sets);

}  // namespace world_models
