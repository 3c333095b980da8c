// Plain vector, matrix, quaternion and plane records with the Direct3D conventions:
// row vectors, left-handed, y up. The operations on them live in math.h.
#pragma once

namespace platform::math {

struct vector2 {
  float x = 0.0f, y = 0.0f;
};

struct vector3 {
  float x = 0.0f, y = 0.0f, z = 0.0f;
};

struct vector4 {
  float x = 0.0f, y = 0.0f, z = 0.0f, w = 0.0f;
};

// m[row][column]; a point p transforms as p * M, so row 3 holds the translation.
struct matrix {
  float m[4][4] = {};
};

struct quaternion {
  float x = 0.0f, y = 0.0f, z = 0.0f, w = 1.0f;
};

// a*x + b*y + c*z + d = 0
struct plane {
  float a = 0.0f, b = 0.0f, c = 0.0f, d = 0.0f;
};

}  // namespace platform::math
