// The land's answers about the ground: heights, normals, geographic conversions and the tests
// around the camera. Positions are world positions; the grid is in absolute metres, so each
// query adds the service object's origin offset. Called many times a frame: no allocation.
#include <cmath>
#include <cstring>
#include <string>

#include "scene/scene_proxie.h"
#include "scenery/land.h"

namespace {

using platform::math::vector3;

constexpr double degrees_per_radian = 57.29578;
constexpr double earth_radius = 6366707.0;
constexpr float off_textures = -1e6f;

vector3 unit(float x, float y, float z) {
  const float n = std::sqrt(x * x + y * y + z * z);
  return {x / n, y / n, z / n};
}

// A cell index from a position in cells, kept within int range for positions far outside.
std::int32_t cell_of(float cells) {
  if (!(cells > -1e9f)) return -1000000000;
  if (cells > 1e9f) return 1000000000;
  return static_cast<std::int32_t>(cells);
}

// The cell under a grid position in cells (u east, v north) and its two triangles: the first
// (fv > fu) has corners (r, c), (r+1, c), (r+1, c+1); the second (r, c), (r, c+1), (r+1, c+1).
struct cell_point {
  std::int32_t r, c;
  float fu, fv;
  bool first_triangle() const { return fv > fu; }
};

cell_point cell_at(float u, float v) {
  const auto c = static_cast<std::int32_t>(u);
  const auto r = static_cast<std::int32_t>(v);
  return {r, c, u - static_cast<float>(c), v - static_cast<float>(r)};
}

// A value at the point, interpolated over its triangle from the corner values a00 = (r, c),
// a01 = (r, c+1), a10 = (r+1, c), a11 = (r+1, c+1).
float over_triangle(const cell_point& p, float a00, float a01, float a10, float a11) {
  return p.first_triangle() ? a00 + (a11 - a10) * p.fu + (a10 - a00) * p.fv
                            : a00 + (a01 - a00) * p.fu + (a11 - a01) * p.fv;
}

// Flat earth about the origin's geographic position. The east scale is taken at the latitude
// the origin had before any shift, which each shift leaves unchanged, so a place converts to the
// same longitude before and after the world moves under it.
double metres_per_degree_east() {
  const double unshifted_latitude =
      proxie.geo_origin[1] - proxie.origin_offset[2] * degrees_per_radian / earth_radius;
  const double c = std::cos(unshifted_latitude / degrees_per_radian);
  return std::fabs(c) < 1e-9 ? 0.0 : c * earth_radius / degrees_per_radian;
}

}  // namespace

void land::height_at(float x, float z, float& height) const {
  const float u = (x + proxie.origin_offset[0]) / spacing;
  const float v = (z + proxie.origin_offset[2]) / spacing;
  if (!(heights && u >= 0.0f && u <= static_cast<float>(cols - 2) && v >= 0.0f &&
        v <= static_cast<float>(rows - 2))) {
    height = proxie.outside_height - proxie.origin_offset[1];
    return;
  }
  const cell_point p = cell_at(u, v);
  const std::int16_t* row = heights + static_cast<std::size_t>(p.r) * cols + p.c;
  height = over_triangle(p, row[0], row[1], row[cols], row[cols + 1]) - proxie.origin_offset[1];
}

void land::height_on_textures(float x, float z, std::uint32_t mask, float& height) const {
  height = off_textures;
  const float u = (x + proxie.origin_offset[0]) / spacing;
  const float v = (z + proxie.origin_offset[2]) / spacing;
  if (!(heights && texture_map && u > 0.0f && u < static_cast<float>(cols - 1) && v > 0.0f &&
        v < static_cast<float>(rows - 1))) {
    return;
  }
  const cell_point p = cell_at(u, v);
  const std::size_t at = static_cast<std::size_t>(p.r) * cols + p.c;
  const std::uint32_t t = texture_map[at];
  if (t >= static_cast<std::uint32_t>(max_texture_rules) || !(mask >> t & 1u)) return;
  if (footprint_bits) {
    const float a = x - footprint_centre_x + 512.5f;
    const float b = footprint_centre_z - z + 512.5f;
    const float edge = 2.0f * footprint_size;
    if (!(a > 0.0f && a < edge && b > 0.0f && b < edge)) return;
    std::uint32_t pixel = 0;
    std::memcpy(&pixel,
                footprint_bits + static_cast<std::size_t>(b / 2.0f) * footprint_pitch +
                    static_cast<std::size_t>(a / 2.0f) * 4,
                sizeof pixel);
    if (pixel != 0) return;
  }
  const std::int16_t* row = heights + at;
  height = over_triangle(p, row[0], row[1], row[cols], row[cols + 1]) - proxie.origin_offset[1];
}

void land::height_normal_at(float x, float z, float& height, vector3& normal) const {
  const float u = (x + proxie.origin_offset[0]) / spacing;
  const float v = (z + proxie.origin_offset[2]) / spacing;
  if (!(heights && u >= 1.0f && u <= static_cast<float>(cols - 3) && v >= 1.0f &&
        v <= static_cast<float>(rows - 3))) {
    height = proxie.outside_height - proxie.origin_offset[1];
    normal = {0.0f, 1.0f, 0.0f};
    return;
  }
  const cell_point p = cell_at(u, v);
  const std::int16_t* h = heights + static_cast<std::size_t>(p.r) * cols + p.c;
  const auto at = [&](std::int32_t dr, std::int32_t dc) -> float { return h[dr * cols + dc]; };
  height = over_triangle(p, at(0, 0), at(0, 1), at(1, 0), at(1, 1)) - proxie.origin_offset[1];
  // Backward differences at each corner, interpolated like the height.
  const auto gx = [&](std::int32_t dr, std::int32_t dc) { return at(dr, dc) - at(dr, dc - 1); };
  const auto gz = [&](std::int32_t dr, std::int32_t dc) { return at(dr, dc) - at(dr - 1, dc); };
  const float sx = over_triangle(p, gx(0, 0), gx(0, 1), gx(1, 0), gx(1, 1));
  const float sz = over_triangle(p, gz(0, 0), gz(0, 1), gz(1, 0), gz(1, 1));
  normal = unit(-sx, spacing, -sz);
}

void land::normal_at(float x, float z, vector3& normal) const {
  const float u = (x + proxie.origin_offset[0]) / spacing;
  const float v = (z + proxie.origin_offset[2]) / spacing;
  if (!(heights && u >= 1.0f && u <= static_cast<float>(cols - 2) && v >= 1.0f &&
        v <= static_cast<float>(rows - 2))) {
    normal = {0.0f, 1.0f, 0.0f};
    return;
  }
  const cell_point p = cell_at(u, v);
  const std::int16_t* h = heights + static_cast<std::size_t>(p.r) * cols + p.c;
  const float h00 = h[0], h01 = h[1], h10 = h[cols], h11 = h[cols + 1];
  const float dz = p.first_triangle() ? h10 - h00 : h11 - h01;
  const float dx = p.first_triangle() ? h11 - h10 : h01 - h00;
  normal = unit(-dx, spacing, -dz);
}

void land::local_to_geo(float x, float z, double& longitude, double& latitude) const {
  if (proxie.scenery_grid_active) {
    geo_from_grid(static_cast<double>(x) + proxie.origin_offset[0],
                  static_cast<double>(z) + proxie.origin_offset[2], longitude, latitude);
    return;
  }
  const double east = metres_per_degree_east();
  longitude = proxie.geo_origin[0] + (east != 0.0 ? x / east : 0.0);
  latitude = proxie.geo_origin[1] + z * degrees_per_radian / earth_radius;
}

void land::geo_to_local(double longitude, double latitude, float& x, float& z) const {
  if (proxie.scenery_grid_active) {
    double gx = 0.0, gz = 0.0;
    grid_from_geo(longitude, latitude, gx, gz);
    x = static_cast<float>(gx - proxie.origin_offset[0]);
    z = static_cast<float>(gz - proxie.origin_offset[2]);
    return;
  }
  x = static_cast<float>(metres_per_degree_east() * (longitude - proxie.geo_origin[0]));
  z = static_cast<float>((latitude - proxie.geo_origin[1]) * earth_radius / degrees_per_radian);
}

void land::grid_to_geo(float x, float z, double& longitude, double& latitude) const {
  if (proxie.scenery_grid_active) geo_from_grid(x, z, longitude, latitude);
}

void land::geo_from_grid(double x, double z, double& longitude, double& latitude) const {
  const double west = grid_west, east = grid_east, south = grid_south, north = grid_north;
  latitude = south + (z / spacing) * (north - south) / rows;
  longitude = (west + east) / 2.0 + ((x / spacing) / cols - 0.5) * (east - west) /
                                        std::cos(latitude / degrees_per_radian);
}

void land::geo_to_grid(double longitude, double latitude, float& x, float& z) const {
  if (!proxie.scenery_grid_active) {
    z = static_cast<float>(latitude * earth_radius / degrees_per_radian);
    x = static_cast<float>(std::cos(latitude / degrees_per_radian) * earth_radius * longitude /
                           degrees_per_radian);
    return;
  }
  double gx = 0.0, gz = 0.0;
  grid_from_geo(longitude, latitude, gx, gz);
  x = static_cast<float>(gx);
  z = static_cast<float>(gz);
}

void land::grid_from_geo(double longitude, double latitude, double& x, double& z) const {
  const double west = grid_west, east = grid_east, south = grid_south, north = grid_north;
  z = (latitude - south) * rows / (north - south) * spacing;
  x = (std::cos(latitude / degrees_per_radian) * (longitude - (west + east) / 2.0) / (east - west) +
       0.5) *
      cols * spacing;
}

namespace {

// The camera's cell and the half-width n of the window of a radius, or false when the window
// reaches the grid's edge.
struct window {
  std::int32_t r, c, n;
};

bool camera_window(const land& l, float radius, window& w) {
  const platform::math::matrix* eye = proxie.current_camera.world;
  const float ex = eye ? eye->m[3][0] : 0.0f, ez = eye ? eye->m[3][2] : 0.0f;
  w.n = cell_of(radius / l.spacing) + 1;
  w.c = cell_of((proxie.origin_offset[0] + ex) / l.spacing);
  w.r = cell_of((proxie.origin_offset[2] + ez) / l.spacing);
  const std::int64_t n = w.n;
  return l.heights && n >= 0 && w.c > n && w.c < l.cols - n && w.r > n && w.r < l.rows - n;
}

}  // namespace

bool land::water_near(float radius) const {
  window w{};
  if (!camera_window(*this, radius, w)) return true;
  for (std::int32_t r = w.r - w.n; r <= w.r + w.n; ++r) {
    const std::int16_t* row = heights + static_cast<std::size_t>(r) * cols;
    for (std::int32_t c = w.c - w.n; c <= w.c + w.n; ++c) {
      if (row[c] < proxie.tide_alt) return true;
    }
  }
  return false;
}

bool land::texture_near(std::uint32_t mask, float radius) const {
  window w{};
  if (!camera_window(*this, radius, w) || !texture_map) return false;
  for (std::int32_t r = w.r - w.n; r <= w.r + w.n; ++r) {
    const std::uint8_t* row = texture_map + static_cast<std::size_t>(r) * cols;
    for (std::int32_t c = w.c - w.n; c <= w.c + w.n; ++c) {
      if (row[c] < max_texture_rules && (mask >> row[c] & 1u)) return true;
    }
  }
  return false;
}

void land::current_tile_list(std::string& name) const {
  name.clear();
  const platform::math::matrix* eye = proxie.current_camera.world;
  const float cell = proxie.terrain_spacing[0];
  if (!eye || !texture_map || !(cell > 0.0f)) return;
  const std::int32_t c = cell_of((proxie.origin_offset[0] + eye->m[3][0]) / cell);
  const std::int32_t r = cell_of((proxie.origin_offset[2] + eye->m[3][2]) / cell);
  if (c < 0 || c >= cols || r < 0 || r >= rows) return;
  const std::uint8_t t = texture_map[static_cast<std::size_t>(r) * cols + c];
  if (t >= texture_count) return;
  const char* texture = texture_names[t];
  name.assign(texture, strnlen(texture, name_size));
  name = name.substr(0, name.find('.')) + ".txt";
}
