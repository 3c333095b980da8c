// A closed box as a text .x model, its faces wound both ways so every side shows whatever the
// cull mode, in one material.
#pragma once

#include <array>
#include <string>

namespace test_support {

// The material's diffuse colour and alpha, and its emissive colour (which keeps the box in its
// colour whatever the light).
struct box_material {
  float r = 0.8f, g = 0.8f, b = 0.8f, a = 1.0f;
  float emissive = 1.0f;  // the share of the diffuse colour the box emits
};

inline std::string solid_box(float x0, float y0, float z0, float x1, float y1, float z1,
                             const box_material& m = {}) {
  const auto f = [](float v) { return std::to_string(v) + ";"; };
  const auto v = [&](float x, float y, float z) { return f(x) + f(y) + f(z); };
  std::string x = "xof 0303txt 0032\nMesh hull { 8; " + v(x0, y0, z0) + "," + v(x1, y0, z0) +
                  "," + v(x1, y1, z0) + "," + v(x0, y1, z0) + "," + v(x0, y0, z1) + "," +
                  v(x1, y0, z1) + "," + v(x1, y1, z1) + "," + v(x0, y1, z1) + ";\n 24;";
  const int quads[6][4] = {{0, 1, 2, 3}, {4, 5, 6, 7}, {0, 1, 5, 4},
                           {3, 2, 6, 7}, {0, 3, 7, 4}, {1, 2, 6, 5}};
  std::string faces;
  for (const auto& q : quads) {
    for (const auto& t :
         {std::array<int, 3>{q[0], q[1], q[2]}, std::array<int, 3>{q[0], q[2], q[3]}}) {
      for (const bool reversed : {false, true}) {
        const int a = t[0], b = reversed ? t[2] : t[1], c = reversed ? t[1] : t[2];
        faces += (faces.empty() ? " 3;" : ", 3;") + std::to_string(a) + "," +
                 std::to_string(b) + "," + std::to_string(c) + ";";
      }
    }
  }
  const float e = m.emissive;
  return x + faces +
         ";\n MeshMaterialList { 1; 24; 0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0;; "
         "Material { " + f(m.r) + f(m.g) + f(m.b) + f(m.a) + "; 0.0; 0.0;0.0;0.0;; " +
         f(m.r * e) + f(m.g * e) + f(m.b * e) + "; } }\n}\n";
}

}  // namespace test_support
