// The sea's height and normal at a world point: the maps read one cell ahead, each cell split
// by its diagonal into two triangles whose planes interpolate the samples. Every caller may pass
// any x and z (vehicles, animals, plug-ins, floaters), so the cell is found in double precision
// and wrapped before any index is taken.
#include <cmath>

#include "app/d3d_app.h"
#include "environment/sea.h"
#include "scene/scene_proxie.h"

namespace {

constexpr int n = sea::grid_size;
// Farther than any world reaches (the globe's circumference is 4e7 m): a coordinate out there
// has lost its cell to rounding and is answered like one that is not finite.
constexpr float max_coordinate = 1e9f;

// The samples around a point and their weights.
struct cell_weights {
  int i0 = 0, i1 = 0, j0 = 0, j1 = 0;
  float w00 = 0.0f, w10 = 0.0f, w01 = 0.0f, w11 = 0.0f;  // w<x><z>
};

// A sample coordinate wrapped into [0, N). Rounding of a huge or tiny negative coordinate can
// land exactly on N or just below 0: that is sample 0.
double wrap(double u) {
  const double w = u - n * std::floor(u / n);
  return w >= 0.0 && w < n ? w : 0.0;
}

// False for a point that is not finite or beyond any world.
bool find_cell(const sea& s, float x, float z, cell_weights& c) {
  if (!(std::fabs(x) < max_coordinate && std::fabs(z) < max_coordinate)) return false;
  const double u = wrap((static_cast<double>(x) - s.pattern_offset_x) / s.cell_size + 1.0);
  const double v = wrap((static_cast<double>(z) - s.pattern_offset_z) / s.cell_size + 1.0);
  c.i0 = static_cast<int>(u);
  c.j0 = static_cast<int>(v);
  c.i1 = (c.i0 + 1) % n;
  c.j1 = (c.j0 + 1) % n;
  const float fx = static_cast<float>(u - c.i0);
  const float fz = static_cast<float>(v - c.j0);
  if (fz < 0.01f) {  // along row j0 only
    c.w00 = 1.0f - fx;
    c.w10 = fx;
  } else if (fz > 0.99f) {  // along row j1 only
    c.w01 = 1.0f - fx;
    c.w11 = fx;
  } else if (fz >= 1.0f - fx) {  // the triangle (i1, j0), (i1, j1), (i0, j1)
    c.w10 = 1.0f - fz;
    c.w01 = 1.0f - fx;
    c.w11 = fx + fz - 1.0f;
  } else {  // the triangle (i0, j0), (i1, j0), (i0, j1)
    c.w00 = 1.0f - fx - fz;
    c.w10 = fx;
    c.w01 = fz;
  }
  return true;
}

float interpolate(const float (&map)[n][n], const cell_weights& c) {
  return c.w00 * map[c.j0][c.i0] + c.w10 * map[c.j0][c.i1] + c.w01 * map[c.j1][c.i0] +
         c.w11 * map[c.j1][c.i1];
}

float sea_level() {
  return proxie.tide_alt - proxie.origin_offset[1];
}

}  // namespace

void sea::height_at(float x, float z, float* h) const {
  cell_weights c;
  if (!app.waves_active || !find_cell(*this, x, z, c)) {
    *h = sea_level();
    return;
  }
  *h = interpolate(height_map, c) + sea_level();
}

void sea::height_normal_at(float x, float z, float* h, float* nx, float* ny, float* nz) const {
  cell_weights c;
  if (!shader_waves || !find_cell(*this, x, z, c)) {
    *h = sea_level();
    *nx = *nz = 0.0f;
    *ny = 1.0f;
    return;
  }
  *h = interpolate(height_map, c) + sea_level();
  *nx = interpolate(normal_map_x, c);
  *ny = interpolate(normal_map_y, c);
  *nz = interpolate(normal_map_z, c);
}
