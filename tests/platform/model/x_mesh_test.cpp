// Meshes built from .x files: triangulation, vertex splitting by normals, materials and the
// attribute table, frame placement, the same mesh from every file form, and broken meshes.
#include <gtest/gtest.h>

#include <string>

#include "platform/model/x_document.h"
#include "platform/model/x_mesh.h"
#include "platform/model/x_writer.h"
#include "x_samples.h"

namespace platform::model {
namespace {

using samples::bytes;

// Parses .x text straight into a mesh for the tests below. The check is EXPECT rather than ASSERT
// because the function returns a value, so after a failed load the caller still runs its own
// checks on whatever the mesh then holds.
x_mesh load(std::string_view text) {
  x_mesh mesh;
  std::string error;
  EXPECT_TRUE(load_x_mesh(bytes(text), mesh, error)) << error;
  return mesh;
}

// The sample's quad 0,1,2,3 uses normal (0, 0, -1) at its corners and its triangle 1,4,2 uses (0,
// 1, 0). Positions 1 and 2 are shared by both faces, so five positions become seven vertices.
TEST(XMesh, BuildsVerticesFacesMaterialsAndSubsets) {
  const x_mesh m = load(samples::two_material_mesh);
  EXPECT_EQ(m.name, "sample");
  EXPECT_TRUE(m.has_normals && m.has_texcoords && m.has_colors);

  // Positions 1 and 2 carry both normals: each gets a second vertex at the end.
  ASSERT_EQ(m.vertices.size(), 7u);
  // Each entry gives the position in the file that a vertex came from. The first five keep their
  // file order, and 5 and 6 are the copies of positions 1 and 2 made for the triangle.
  EXPECT_EQ(m.source_vertices, (std::vector<std::uint32_t>{0, 1, 2, 3, 4, 1, 2}));
  EXPECT_EQ(m.vertices[1].normal.z, -1.0f);
  EXPECT_EQ(m.vertices[5].normal.y, 1.0f);
  EXPECT_EQ(m.vertices[5].position.x, 1.0f);
  // A split vertex takes the other data of its position too: 6 has position 2's texture
  // coordinates (1, 1).
  EXPECT_EQ(m.vertices[6].texcoord.y, 1.0f);
  EXPECT_EQ(m.vertices[4].color, 0xFFFF0000u);
  // The file colours position 4 only. Every other vertex, here the copy of position 1, falls back
  // to opaque white.
  EXPECT_EQ(m.vertices[5].color, 0xFFFFFFFFu);

  // The quad (material 1) fans into two triangles; faces are sorted by material.
  EXPECT_EQ(m.indices, (std::vector<std::uint16_t>{5, 4, 6, 0, 1, 2, 0, 2, 3}));
  // The material list reads 1, 0: the quad has material 1 and the triangle 0. Sorting puts the
  // triangle first, and both triangles of the quad inherit the 1.
  EXPECT_EQ(m.attributes, (std::vector<std::uint32_t>{0, 1, 1}));
  ASSERT_EQ(m.subsets.size(), 2u);
  EXPECT_EQ(m.subsets[0].attribute_id, 0u);
  EXPECT_EQ(m.subsets[0].face_count, 1u);
  // The vertex range covers the lowest to the highest index the subset uses. The triangle is 5, 4,
  // 6, so it starts at 4 and spans 6 - 4 + 1 = 3 vertices.
  EXPECT_EQ(m.subsets[0].vertex_start, 4u);
  EXPECT_EQ(m.subsets[0].vertex_count, 3u);
  EXPECT_EQ(m.subsets[1].attribute_id, 1u);
  EXPECT_EQ(m.subsets[1].face_start, 1u);
  EXPECT_EQ(m.subsets[1].face_count, 2u);
  EXPECT_EQ(m.subsets[1].vertex_start, 0u);
  EXPECT_EQ(m.subsets[1].vertex_count, 4u);

  // The {red} reference takes slot 0 just as an inline Material would, so the order inside the
  // list decides the material numbers.
  ASSERT_EQ(m.materials.size(), 2u);
  const gfx::material& red = m.materials[0].material;
  EXPECT_EQ(red.diffuse.r, 1.0f);
  EXPECT_EQ(red.power, 20.0f);
  EXPECT_EQ(red.specular.g, 0.5f);
  EXPECT_EQ(m.materials[0].texture_filename, "red.png");
  const gfx::material& blue = m.materials[1].material;
  EXPECT_EQ(blue.diffuse.b, 1.0f);
  EXPECT_EQ(blue.diffuse.a, 0.5f);
  EXPECT_EQ(blue.emissive.r, 0.25f);
  EXPECT_TRUE(m.materials[1].texture_filename.empty());
}

TEST(XMesh, TextBinaryAndCompressedFormsGiveTheSameMesh) {
  x_document doc;
  std::string error;
  ASSERT_TRUE(parse_x(bytes(samples::two_material_mesh), doc, error)) << error;
  x_mesh reference;
  // The reference is built from the parsed document without going through the writer, so a change
  // made by writing shows up as a difference.
  ASSERT_TRUE(build_x_mesh(doc, reference, error)) << error;
  for (const x_format format : {x_format::text, x_format::binary}) {
    for (const bool doubles : {false, true}) {
      for (const bool compressed : {false, true}) {
        const x_write_options options{format, doubles, compressed, true};
        SCOPED_TRACE(testing::Message() << "binary " << (format == x_format::binary) << " doubles "
                                        << doubles << " compressed " << compressed);
        std::vector<std::uint8_t> file;
        ASSERT_TRUE(write_x(doc, options, file, error)) << error;
        x_mesh m;
        ASSERT_TRUE(load_x_mesh(file, m, error)) << error;
        // Floats are compared bit for bit, so text and double output must both restore the exact
        // single-precision value.
        samples::expect_same_mesh(m, reference);
      }
    }
  }
}

TEST(XMesh, WrittenMeshReadsBackAsItWas) {
  x_mesh m = load(samples::two_material_mesh);
  for (const x_format format : {x_format::text, x_format::binary}) {
    std::vector<std::uint8_t> file;
    std::string error;
    ASSERT_TRUE(write_x_mesh(m, {format, false, false, false}, file, error)) << error;
    x_mesh back;
    ASSERT_TRUE(load_x_mesh(file, back, error)) << error;
    // Split vertices are written as vertices of their own.
    for (std::uint32_t i = 0; i < back.source_vertices.size(); ++i) {
      // The file written from the mesh has seven vertices, each with a single normal, so reading
      // it splits nothing and every vertex is its own source.
      EXPECT_EQ(back.source_vertices[i], i);
    }
    // The original map {0, 1, 2, 3, 4, 1, 2} can't survive writing. It is put back here so that
    // the shared comparison can check everything else.
    back.source_vertices = m.source_vertices;
    samples::expect_same_mesh(back, m);
  }
}

TEST(XMesh, OptionalPartsMayBeMissing) {
  const x_mesh m = load(R"(xof 0303txt 0032
Mesh { 5; 0;0;0;, 1;0;0;, 1;1;0;, 0;1;0;, 0;2;0;;
  3; 5;0,1,2,3,4;, 2;0,1;, 3;4,3,2;; }
)");
  EXPECT_FALSE(m.has_normals || m.has_texcoords || m.has_colors);
  EXPECT_TRUE(m.materials.empty());
  // A pentagon fans into three triangles; a face of two corners gives none.
  EXPECT_EQ(m.indices, (std::vector<std::uint16_t>{0, 1, 2, 0, 2, 3, 0, 3, 4, 4, 3, 2}));
  ASSERT_EQ(m.subsets.size(), 1u);
  EXPECT_EQ(m.subsets[0].attribute_id, 0u);
  // 3 + 0 + 1 triangles from the faces of five, two and three corners. Without a material list
  // they all go to attribute 0.
  EXPECT_EQ(m.subsets[0].face_count, 4u);
  EXPECT_EQ(m.vertices[3].normal.z, 0.0f);
  EXPECT_EQ(m.vertices[3].color, 0xFFFFFFFFu);
}

// The list gives one index for three faces, and the faces left over take that last index, 1.
// Material 0 is then used by no face and gets no subset.
TEST(XMesh, ShortMaterialListRepeatsItsLastIndex) {
  const x_mesh m = load(R"(xof 0303txt 0032
Mesh { 3; 0;0;0;, 1;0;0;, 0;1;0;; 3; 3;0,1,2;, 3;0,2,1;, 3;1,0,2;;
  MeshMaterialList { 2; 1; 1;;
    Material { 1;1;1;1;; 0; 0;0;0;; 0;0;0;; }
    Material { 0;1;0;1;; 0; 0;0;0;; 0;0;0;; }
  }
}
)");
  EXPECT_EQ(m.attributes, (std::vector<std::uint32_t>{1, 1, 1}));
  ASSERT_EQ(m.subsets.size(), 1u);
  EXPECT_EQ(m.subsets[0].attribute_id, 1u);
}

TEST(XMesh, MeshesOfAFrameTreeArePlacedAndJoined) {
  const x_mesh m = load(R"(xof 0303txt 0032
Mesh base { 3; 0;0;0;, 1;0;0;, 0;1;0;; 1; 3;0,1,2;;
  MeshMaterialList { 1; 1; 0;; Material { 1;0;0;1;; 0; 0;0;0;; 0;0;0;; } }
}
Frame outer {
  FrameTransformMatrix { 1,0,0,0, 0,1,0,0, 0,0,1,0, 10,0,0,1;; }
  Frame inner {
    FrameTransformMatrix { 0,1,0,0, -1,0,0,0, 0,0,1,0, 0,0,5,1;; }
    Mesh { 3; 1;0;0;, 2;0;0;, 1;1;0;; 1; 3;0,1,2;;
      MeshNormals { 1; 1;0;0;; 1; 3;0,0,0;; }
    }
  }
}
)");
  ASSERT_EQ(m.vertices.size(), 6u);
  EXPECT_EQ(m.name, "base");
  // (1, 0, 0) turned a quarter about z to (0, 1, 0), moved by (0, 0, 5) then (10, 0, 0).
  EXPECT_FLOAT_EQ(m.vertices[3].position.x, 10.0f);
  EXPECT_FLOAT_EQ(m.vertices[3].position.y, 1.0f);
  EXPECT_FLOAT_EQ(m.vertices[3].position.z, 5.0f);
  // Normals are turned by the frames but not moved: (1, 0, 0) becomes (0, 1, 0) with no trace of
  // the 5 or the 10.
  EXPECT_FLOAT_EQ(m.vertices[3].normal.y, 1.0f);
  // The first mesh had no normals: they are computed from its face, (B - A) x (C - A).
  EXPECT_TRUE(m.has_normals);
  EXPECT_FLOAT_EQ(m.vertices[0].normal.z, 1.0f);
  // The mesh without materials gets a grey one after the first mesh's.
  ASSERT_EQ(m.materials.size(), 2u);
  EXPECT_EQ(m.materials[1].material.diffuse.g, 0.5f);
  // Joining shifts the second mesh's numbers past those of the first: its material 0 becomes 1,
  // and its corners 0, 1, 2 become 3, 4, 5.
  EXPECT_EQ(m.attributes, (std::vector<std::uint32_t>{0, 1}));
  EXPECT_EQ(m.indices, (std::vector<std::uint16_t>{0, 1, 2, 3, 4, 5}));
}

// Puts n vertices at the origin and adds one face on the first three, so n must be at least 3 for
// the face to be valid.
std::string mesh_with_vertices(std::size_t n) {
  std::string s = "xof 0303txt 0032\nMesh { " + std::to_string(n) + ";";
  for (std::size_t i = 0; i < n; ++i) s += "0;0;0;,";
  return s + "; 1; 3;0,1,2;; }";
}

TEST(XMesh, MeshesPlacedManyTimesByReferencesAreBounded) {
  // Each level references the one below twice: 2^15 placements of a 3-vertex mesh.
  std::string text = "xof 0303txt 0032\nMesh m0 { 3; 0;0;0;, 1;0;0;, 0;1;0;; 1; 3;0,1,2;; }\n";
  // f1 places m0 twice and f15 places it 32768 times, which makes 98304 vertices from a few lines
  // of text. The chain is only 15 frames deep, well within the nesting limit of 64, so the vertex
  // limit is what must stop it.
  for (int i = 1; i <= 15; ++i) {
    const std::string below = (i == 1 ? "m" : "f") + std::to_string(i - 1);
    text += "Frame f" + std::to_string(i) + " { {" + below + "} {" + below + "} }\n";
  }
  x_mesh m;
  std::string error;
  EXPECT_FALSE(load_x_mesh(bytes(text), m, error));
  EXPECT_NE(error.find("more than 65535 vertices"), std::string::npos) << error;
}

TEST(XMesh, BrokenMeshesFailWithAReason) {
  // The mesh is left open here: each case that uses it adds one broken child and then closes the
  // mesh itself.
  const std::string head = "xof 0303txt 0032\nMesh m { 3; 0;0;0;, 1;0;0;, 0;1;0;; 1; 3;0,1,2;;";
  const struct {
    const char* what;
    std::string text;
    const char* reason;
  } cases[] = {
      {"face past the vertices",
       "xof 0303txt 0032\nMesh m { 3; 0;0;0;, 1;0;0;, 0;1;0;; 1; 3;0,1,7;; }",
       "uses vertex 7 of 3"},
      {"normal faces fewer than faces", head + "MeshNormals { 1; 0;0;1;; 0;; } }",
       "normal faces do not match"},
      {"normal face of another size", head + "MeshNormals { 1; 0;0;1;; 1; 4;0,0,0,0;; } }",
       "does not match its face"},
      {"normal index past the normals", head + "MeshNormals { 1; 0;0;1;; 1; 3;0,0,1;; } }",
       "normal index past"},
      {"texture coordinates short", head + "MeshTextureCoords { 2; 0;0;, 1;1;; } }",
       "texture coordinates do not match"},
      {"vertex colour past the vertices", head + "MeshVertexColors { 1; 3; 1;1;1;1;;; } }",
       "vertex colour past"},
      {"material index past the materials",
       head + "MeshMaterialList { 1; 1; 1;; Material { 1;1;1;1;; 0; 0;0;0;; 0;0;0;; } } }",
       "uses material 1 of 1"},
      {"material list counting more than it holds",
       head + "MeshMaterialList { 4000000000; 1; 0;; Material { 1;1;1;1;; 0; 0;0;0;; 0;0;0;; } } }",
       "counts 4000000000 materials but holds 1"},
      {"no mesh", "xof 0303txt 0032\nFrame {}", "no mesh"},
      {"too many vertices", mesh_with_vertices(65536), "65536 vertices, more than 65535"},
  };
  for (const auto& c : cases) {
    x_mesh m;
    std::string error;
    EXPECT_FALSE(load_x_mesh(bytes(c.text), m, error)) << c.what;
    // Matching part of the message proves that the intended check refused the file, not some
    // earlier one.
    EXPECT_NE(error.find(c.reason), std::string::npos) << c.what << ": " << error;
  }
  // The limit itself is allowed: 65535 vertices need indices 0 to 65534, which fit the 16-bit
  // index type.
  x_mesh m;
  std::string error;
  EXPECT_TRUE(load_x_mesh(bytes(mesh_with_vertices(65535)), m, error)) << error;
}

}  // namespace
}  // namespace platform::model
