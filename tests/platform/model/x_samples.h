// Small .x files shared by the model tests, and comparisons of the records read from them.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "platform/model/x_document.h"
#include "platform/model/x_mesh.h"

namespace platform::model::samples {

inline x_bytes bytes(std::string_view s) {
  return x_bytes(reinterpret_cast<const std::uint8_t*>(s.data()), s.size());
}

// A quad and a triangle with two materials (one referenced by name, one inline), normals
// indexed per corner so that two positions need a second vertex, texture coordinates and one
// vertex colour; an inline template with an object of its own; both comment styles.
inline constexpr std::string_view two_material_mesh = R"(xof 0303txt 0032
// comments of both kinds
# are skipped
template Tag {
 <6A1E41C0-1F3B-4D57-9C5E-2B7E0D9A4F11>
 STRING text;
 DWORD n;
 array FLOAT values[n];
}

Tag info { "hello"; 2; 1.5, -2.5;; }

Material red {
  1.0;0.0;0.0;1.0;;
  20.0;
  0.5;0.5;0.5;;
  0.0;0.0;0.0;;
  TextureFilename { "red.png"; }
}

Mesh sample {
  5;
  0;0;0;, 1;0;0;, 1;1;0;, 0;1;0;, 2;0.5;0;;
  2;
  4;0,1,2,3;,
  3;1,4,2;;
  MeshNormals {
    2;
    0;0;-1;, 0;1;0;;
    2;
    4;0,0,0,0;,
    3;1,1,1;;
  }
  MeshTextureCoords { 5; 0;0;, 1;0;, 1;1;, 0;1;, 1;0.5;; }
  MeshVertexColors { 1; 4; 1.0;0.0;0.0;1.0;;; }
  MeshMaterialList {
    2; 2; 1, 0;;
    {red}
    Material { 0;0;1;0.5;; 5; 0;0;0;; 0.25;0.25;0.25;; }
  }
}
)";

inline bool same_bits(const void* a, const void* b, std::size_t n) {
  return std::memcmp(a, b, n) == 0;
}

inline void expect_same_mesh(const x_mesh& a, const x_mesh& b) {
  EXPECT_EQ(a.name, b.name);
  ASSERT_EQ(a.vertices.size(), b.vertices.size());
  for (std::size_t i = 0; i < a.vertices.size(); ++i) {
    const x_vertex& u = a.vertices[i];
    const x_vertex& v = b.vertices[i];
    EXPECT_TRUE(same_bits(&u.position, &v.position, sizeof u.position)) << "vertex " << i;
    EXPECT_TRUE(same_bits(&u.normal, &v.normal, sizeof u.normal)) << "vertex " << i;
    EXPECT_TRUE(same_bits(&u.texcoord, &v.texcoord, sizeof u.texcoord)) << "vertex " << i;
    EXPECT_EQ(u.color, v.color) << "vertex " << i;
  }
  EXPECT_EQ(a.indices, b.indices);
  EXPECT_EQ(a.attributes, b.attributes);
  EXPECT_EQ(a.source_vertices, b.source_vertices);
  ASSERT_EQ(a.materials.size(), b.materials.size());
  for (std::size_t i = 0; i < a.materials.size(); ++i) {
    EXPECT_TRUE(
        same_bits(&a.materials[i].material, &b.materials[i].material, sizeof(gfx::material)))
        << "material " << i;
    EXPECT_EQ(a.materials[i].texture_filename, b.materials[i].texture_filename);
  }
  ASSERT_EQ(a.subsets.size(), b.subsets.size());
  for (std::size_t i = 0; i < a.subsets.size(); ++i) {
    EXPECT_TRUE(same_bits(&a.subsets[i], &b.subsets[i], sizeof(x_subset))) << "subset " << i;
  }
  EXPECT_EQ(a.has_normals, b.has_normals);
  EXPECT_EQ(a.has_texcoords, b.has_texcoords);
  EXPECT_EQ(a.has_colors, b.has_colors);
}

}  // namespace platform::model::samples
