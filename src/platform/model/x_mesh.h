// A mesh read from a .x file as plain CPU data: vertices, 16-bit triangle indices, the
// material of each face and the attribute table. The graphics side turns it into buffers.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/gfx/types.h"
#include "platform/math/types.h"
#include "platform/model/x_document.h"

namespace platform::model {

struct x_vertex {
  math::vector3 position;
  math::vector3 normal;
  math::vector2 texcoord;
  gfx::argb color = 0xFFFFFFFF;
};

struct x_material {
  gfx::material material;        // diffuse, power, specular and emissive from the file; ambient 0
  std::string texture_filename;  // as written in the file; empty without a texture
};

// Faces face_start .. face_start + face_count - 1 use material attribute_id and only vertices
// vertex_start .. vertex_start + vertex_count - 1.
struct x_subset {
  std::uint32_t attribute_id = 0;
  std::uint32_t face_start = 0;
  std::uint32_t face_count = 0;
  std::uint32_t vertex_start = 0;
  std::uint32_t vertex_count = 0;
};

struct x_mesh {
  std::string name;
  std::vector<x_vertex> vertices;
  std::vector<std::uint16_t> indices;     // three per face, in the file's (clockwise) order
  std::vector<std::uint32_t> attributes;  // the material of each face
  std::vector<x_material> materials;      // empty when the file gives none
  std::vector<x_subset> subsets;          // faces sorted by attribute, one subset per attribute
  // The file vertex each vertex was made from: vertices are split where one position carries
  // several normals, and meshes of several frames are joined.
  std::vector<std::uint32_t> source_vertices;
  bool has_normals = false;
  bool has_texcoords = false;
  bool has_colors = false;

  std::size_t face_count() const { return attributes.size(); }
};

inline constexpr std::size_t x_mesh_max_vertices = 65535;
// Faces of a mesh joined from a whole file, where references can place a mesh many times.
inline constexpr std::size_t x_mesh_max_faces = 1u << 22;

// Builds one Mesh data object (and its normals, texture coordinates, vertex colours and
// material list) as it stands, without frame transforms.
bool build_x_mesh(const x_object& mesh, x_mesh& out, std::string& error);

// Builds every mesh of a file into one: meshes inside frames are placed by the frames'
// transforms, and their materials are listed one after the other.
bool build_x_mesh(const x_document& doc, x_mesh& out, std::string& error);

// Replaces the normals by face-weighted vertex normals and sets has_normals.
void compute_normals(x_mesh& mesh);

// The box around all vertex positions; false (and zeros) for a mesh without vertices.
bool compute_bounding_box(const x_mesh& mesh, math::vector3& min, math::vector3& max);

// The sphere about the mean of the vertex positions that holds them all; false (and zeros)
// for a mesh without vertices.
bool compute_bounding_sphere(const x_mesh& mesh, math::vector3& center, float& radius);

// parse_x and build_x_mesh of the whole document.
bool load_x_mesh(x_bytes file, x_mesh& out, std::string& error, const x_limits& limits = {});

}  // namespace platform::model
