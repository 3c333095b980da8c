// Skin information of a mesh (bones by frame name, their offset matrices and vertex weights)
// and the blended form drawn by vertex blending: faces split into groups that each need only a
// few bone matrices, with weights per vertex, and the blending of one group on the CPU for
// devices that have too few blend matrices.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "platform/math/types.h"
#include "platform/model/vertex_mesh.h"

namespace platform::model {

struct x_object;

struct skin_bone {
  std::string name;     // the frame that moves the bone
  math::matrix offset;  // from the mesh's space into the bone's
  std::vector<std::uint32_t> vertices;
  std::vector<float> weights;  // one per entry of `vertices`
};

struct skin_info {
  std::uint32_t vertex_count = 0;  // of the mesh it skins
  std::vector<skin_bone> bones;

  // The most bones that act on one vertex.
  std::uint32_t max_vertex_influences() const;
};

inline constexpr std::size_t max_skin_bones = 1024;

// Reads the SkinWeights of a Mesh object for the mesh built from it (build_x_mesh), whose
// split vertices take the weights of the file vertex they came from. False with a reason for
// weights of vertices past the mesh, non-finite weights or too many bones. A mesh without
// SkinWeights gives a skin of no bones.
bool read_skin_info(const x_object& mesh_object, const x_mesh& built, skin_info& out,
                    std::string& error);

inline constexpr std::uint32_t no_bone = 0xFFFFFFFF;

// One group of faces of a blended mesh and the bones of its matrix slots: slot j blends with
// bone_ids[j]; unused slots hold no_bone.
struct bone_combination {
  std::uint32_t attribute_id = 0;  // the material of the source faces
  std::uint32_t face_start = 0;
  std::uint32_t face_count = 0;
  std::uint32_t vertex_start = 0;
  std::uint32_t vertex_count = 0;
  std::vector<std::uint32_t> bone_ids;
};

// The number of matrices a group draws with: one past its last slot that holds a bone (at
// least 1).
std::uint32_t matrix_count(const bone_combination& group);

struct blended_mesh {
  vertex_mesh mesh;  // face attribute i (subset i) is group i
  std::vector<bone_combination> groups;
  std::uint32_t max_face_influences = 0;       // slots of every group
  std::vector<std::uint32_t> source_vertices;  // the source vertex of each blended vertex
};

// Converts for vertex blending with at most `max_influences` (1 to 4) matrices per face: the
// layout gets max_face_influences - 1 blend weights after the position (the last matrix takes
// the rest), a vertex keeps its strongest bones, and faces whose vertices together need more
// lose their weakest. Weights of each vertex sum to 1; a vertex of no bone follows slot 0. Each
// group is in vertex-cache order.
bool convert_to_blended_mesh(const skin_info& skin, const vertex_mesh& source, blended_mesh& out,
                             std::string& error, std::uint32_t max_influences = 4);

// The first group that needs more matrices than the device blends; the group count when all fit.
std::size_t first_software_group(const blended_mesh& mesh, std::uint32_t max_blend_matrices);

// Blends the positions and normals of one group's vertices on the CPU into `target` (a copy of
// mesh.mesh, drawn without blending): `bone_matrices` holds each bone's offset times its frame's
// world matrix, by bone number; they are affine (last column 0, 0, 0, 1). False when the target
// does not match or a bone is missing.
bool software_blend(const blended_mesh& mesh, std::size_t group,
                    std::span<const math::matrix> bone_matrices, vertex_mesh& target);

}  // namespace platform::model
