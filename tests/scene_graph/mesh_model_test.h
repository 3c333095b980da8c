// Small text .x models the mesh and hierarchy tests load: a wall facing -z, a floor facing up,
// and a wall of two materials, each a quad of two faces.
#pragma once

#include <string>

namespace mesh_test {

// A quad in the plane z = 0 (wall) or y = 0 (floor), 2 units wide, centred on the origin.
inline std::string quad_mesh(bool floor, const std::string& materials) {
  const std::string corners = floor ? "-1;0;-1;,\n-1;0;1;,\n1;0;1;,\n1;0;-1;;\n"
                                    : "-1;-1;0;,\n-1;1;0;,\n1;1;0;,\n1;-1;0;;\n";
  return "Mesh quad {\n4;\n" + corners +
         "2;\n3;0,1,2;,\n3;0,2,3;;\n"
         "MeshTextureCoords { 4; 0;1;, 0;0;, 1;0;, 1;1;; }\n" +
         materials + "}\n";
}

inline std::string material(float r, float g, float b, float a, const std::string& texture) {
  std::string m = "Material { " + std::to_string(r) + ";" + std::to_string(g) + ";" +
                  std::to_string(b) + ";" + std::to_string(a) +
                  ";; 0.0; 0.8;0.5;0.2;; 0.0;0.0;0.0;;";
  if (!texture.empty()) m += " TextureFilename { \"" + texture + "\"; }";
  return m + " }\n";
}

inline std::string one_material(const std::string& m) {
  return "MeshMaterialList { 1; 2; 0,0;; " + m + "}\n";
}

inline std::string file(const std::string& body) {
  return "xof 0303txt 0032\n" + body;
}

// A wall whose left half (x < 0) has the first material and the right half the second.
inline std::string two_material_wall(const std::string& left, const std::string& right) {
  return file(
      "Mesh halves {\n8;\n"
      "-1;-1;0;, -1;1;0;, 0;1;0;, 0;-1;0;,\n"
      "0;-1;0;, 0;1;0;, 1;1;0;, 1;-1;0;;\n"
      "4;\n3;0,1,2;, 3;0,2,3;, 3;4,5,6;, 3;4,6,7;;\n"
      "MeshMaterialList { 2; 4; 0,0,1,1;; " +
      left + right + "}\n}\n");
}

}  // namespace mesh_test
