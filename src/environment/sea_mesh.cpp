// The sea's meshes: the far mesh (an adaptive triangle mesh refined toward the camera by
// longest-edge bisection, whose vertices sample the wave arrays around the camera every frame),
// and the tiles mode (one patch of the wave pattern drawn at three levels of detail over a
// square of tiles, inside a coarse flat grid that reaches the horizon).
#include <algorithm>
#include <cmath>

#include "app/d3d_app.h"
#include "environment/sea.h"
#include "platform/gfx/resources.h"
#include "scene/scene_proxie.h"
#include "scene_graph/frame.h"

namespace gfx = platform::gfx;

namespace {

constexpr int n = sea::grid_size;
constexpr int stride = sea::row_doubles;
constexpr float corner = 65536.0f;  // cells from the centre to the far mesh's corners
constexpr int centre_step = 16;     // the far mesh's centre moves in steps of this many cells

// C++ remainders take the sign of the dividend, so a negative cell needs n added back: -1 maps to
// n - 1 and -n to 0. The wave arrays can then be sampled at a cell on either side of the origin.
int wrap(int i) {
  const int r = i % n;
  return r < 0 ? r + n : r;
}

// Index of patch or grid vertex (row, column).
constexpr int at(int row, int column) {
  // A row holds n + 1 vertices, one more than its cells, so both closing edges have vertices of
  // their own.
  return row * (n + 1) + column;
}

sea_vertex flat_vertex(float x, float z, float u0, float v0) {
  sea_vertex v;
  v.x = x;
  v.z = z;
  v.u0 = u0;
  v.v0 = v0;
  return v;
}

// The camera's eye and view direction; the origin looking north before a camera exists.
void camera_eye(platform::math::vector3& position, platform::math::vector3& forward) {
  const platform::math::matrix* eye = proxie.current_camera.world;
  position = eye ? matrix_position(*eye) : platform::math::vector3{};
  forward = eye ? matrix_forward(*eye) : platform::math::vector3{0.0f, 0.0f, 1.0f};
}

}  // namespace

// Distances below 4 patches give 1, from 4 up to 9 give 2, and from 9 on give 3. The distance must
// not be negative.
int sea::tile_level(float distance_in_patches) {
  return static_cast<int>(std::clamp(std::sqrt(distance_in_patches), 1.0f, 3.0f));
}

// Zeroing the far counts first means that a failed lock, or tiles mode, leaves an empty far mesh,
// which refresh_far_vertices then skips. The tile count truncates: a range of 300 gives 2.
void sea::build_mesh() {
  range = std::min(max_range, range);
  far_vertex_count = far_index_count = 0;
  look_ahead = std::sqrt(1.5f * range);
  tile_count = static_cast<std::int32_t>(0.008f * range);
  if (app.use_tiles) {
    build_grid();
    build_tile_indices();
    return;
  }
  if (!far_vb || !far_ib || !far_cell_x) return;
  void* vertices = nullptr;
  void* indices = nullptr;
  if (!KS_CHECK(far_vb->lock(0, 0, &vertices, 0))) return;
  if (!KS_CHECK(far_ib->lock(0, 0, &indices, 0))) {
    far_vb->unlock();
    return;
  }
  building_vertices_ = static_cast<sea_vertex*>(vertices);
  building_indices_ = static_cast<std::uint16_t*>(indices);
  add_vertex(-corner, 0.0f, -corner);
  add_vertex(corner, 0.0f, -corner);
  add_vertex(corner, 0.0f, corner);
  add_vertex(-corner, 0.0f, corner);
  add_vertex(0.0f, 0.0f, 0.0f);
  // Each root triangle has the centre as its middle argument and a side of the square as its a-c
  // edge. That is the longest edge, the one subdivide expects to split.
  subdivide(0, 4, 1);
  subdivide(1, 4, 2);
  subdivide(2, 4, 3);
  subdivide(3, 4, 0);
  building_vertices_ = nullptr;
  building_indices_ = nullptr;
  far_ib->unlock();
  far_vb->unlock();
}

// Returns the index of the new vertex. The buffer must be locked by build_mesh, and the caller
// must check the vertex limit. The cell is also kept outside the buffer, because
// refresh_far_vertices overwrites the positions there.
std::uint16_t sea::add_vertex(float x, float y, float z) {
  const std::uint16_t i = far_vertex_count++;
  sea_vertex& v = building_vertices_[i];
  v = flat_vertex(x, z, z / n, x / n);
  v.y = y;
  far_cell_x[i] = static_cast<std::int32_t>(x);
  far_cell_z[i] = static_cast<std::int32_t>(z);
  return i;
}

// Splits edge a-c at its middle m, recurses into one half (b, m, a) and loops on the other (c, m,
// b). Both keep the winding, and their longest edge again lies between the first and third vertex.
void sea::subdivide(std::uint16_t a, std::uint16_t b, std::uint16_t c) {
  const sea_vertex* p = building_vertices_;
  float e = 0.0f;
  for (;;) {
    const float sx = p[a].x + p[c].x, sz = p[a].z + p[c].z;
    // Twice the horizontal distance of the edge's middle, with the camera's height.
    const float d = std::sqrt(mesh_camera_cells * mesh_camera_cells + sx * sx + sz * sz);
    const float dx = p[c].x - p[a].x, dz = p[c].z - p[a].z;
    e = std::sqrt(dx * dx + dz * dz);
    // The longest edge allowed here grows with distance: with detail 2 and range 1000, d = 100
    // allows about 8.3 cells and d = 1000 about 333.
    const float t = d * d / (d * detail + range);
    // Halving from 65536, the shortest edge split is the 2.83 diagonal of a 2 by 2 square, so
    // midpoints stay on whole cells. At the vertex limit, the remaining triangles are emitted
    // coarse.
    if (!(e > t && e > 2.0f && far_vertex_count < far_vertex_limit)) break;
    const std::uint16_t m = add_vertex(0.5f * (p[a].x + p[c].x), 0.0f, 0.5f * (p[a].z + p[c].z));
    subdivide(b, m, a);
    const std::uint16_t next_a = c, next_c = b;
    a = next_a;
    b = m;
    c = next_c;
  }
  // Three more indices must fit the buffer.
  if (far_index_count + 3 > far_index_limit) return;
  std::uint16_t* out = building_indices_ + far_index_count;
  out[0] = a;
  out[1] = b;
  out[2] = c;
  far_index_count = static_cast<std::uint16_t>(far_index_count + 3);
  // The weight comes from the final longest edge: 4 cells or less give 0, 16 give 3. A vertex
  // shared by several triangles keeps the weight written last.
  const float w = std::max(0.0f, 0.25f * e - 1.0f);
  far_weight[a] = far_weight[b] = far_weight[c] = w;
}

void sea::build_grid() {
  if (!grid_vb) return;
  void* data = nullptr;
  if (!KS_CHECK(grid_vb->lock(0, 0, &data, 0))) return;
  auto* v = static_cast<sea_vertex*>(data);
  const float size = static_cast<float>(tile_count) * patch_size;
  // Pulls the vertices next to the centre in to 0.9 of a step, so the hole left in the grid's
  // indices is slightly smaller than two full steps across.
  const auto scaled = [](int k) {
    const float f = static_cast<float>(k - n / 2);
    return std::fabs(f) < 2.0f ? 0.9f * f : f;
  };
  for (int i = 0; i <= n; ++i) {
    for (int j = 0; j <= n; ++j) {
      const float a = scaled(i), b = scaled(j);
      v[at(i, j)] = flat_vertex(a * size, b * size, b * texture_repeat, a * texture_repeat);
    }
  }
  grid_vb->unlock();
  grid_vertex_count = static_cast<std::uint16_t>((n + 1) * (n + 1));
}

void sea::build_tile_indices() {
  const auto cell = [](std::uint16_t*& out, int r, int c, int s) {
    const int r0 = r * s, c0 = c * s, r1 = r0 + s, c1 = c0 + s;
    for (int k : {at(r0, c0), at(r0, c1), at(r1, c0), at(r0, c1), at(r1, c1), at(r1, c0)}) {
      *out++ = static_cast<std::uint16_t>(k);
    }
  };
  void* data = nullptr;
  if (grid_ib && KS_CHECK(grid_ib->lock(0, 0, &data, 0))) {
    std::uint16_t* out = static_cast<std::uint16_t*>(data);
    for (int r = 0; r < n; ++r) {
      for (int c = 0; c < n; ++c) {
        // Leaves out four cells around the centre vertex. The indices 31 and 32 are the middle
        // ones only for n = 64.
        const bool hole = (r == 31 || r == 32) && (c == 31 || c == 32);
        if (!hole) cell(out, r, c, 1);
      }
    }
    grid_index_count = static_cast<std::uint16_t>(out - static_cast<std::uint16_t*>(data));
    grid_ib->unlock();
  }
  // The tile levels go into the far mesh's index buffer, so only one of the two modes can be held
  // at a time.
  if (!far_ib || !KS_CHECK(far_ib->lock(0, 0, &data, 0))) return;
  std::uint16_t* const first = static_cast<std::uint16_t*>(data);
  std::uint16_t* out = first;
  for (int l = 0; l < level_count_max; ++l) {
    // Level l uses every s-th patch vertex, so all levels share one vertex set: steps of 1, 2 and
    // 4 for the first three.
    const int s = 1 << l, m = n / s, h = s / 2;
    level_start[l] = static_cast<std::uint16_t>(out - first);
    for (int r = 0; r < m; ++r) {
      for (int c = 0; c < m; ++c) cell(out, r, c, s);
    }
    if (l >= 2) {
      // Degenerate on the flat patch; once displaced they close the cracks against a finer
      // neighbour along each edge, each edge wound its own way.
      const auto put = [&out](int i0, int i1, int i2) {
        for (int k : {i0, i1, i2}) *out++ = static_cast<std::uint16_t>(k);
      };
      // Each filler spans one coarse edge and its middle vertex: with s = 4, vertices 0, 2 and 4.
      // That matches a neighbour one level finer.
      for (int k = 0; k < m; ++k) {
        const int p = k * s;
        put(at(0, p), at(0, p + h), at(0, p + s));
        put(at(n, p), at(n, p + s), at(n, p + h));
        put(at(p, 0), at(p + s, 0), at(p + h, 0));
        put(at(p, n), at(p + h, n), at(p + s, n));
      }
    }
    level_count[l] = static_cast<std::uint16_t>(out - first - level_start[l]);
  }
  far_ib->unlock();
}

void sea::refresh_far_vertices() {
  if (!ready_) return;
  const float h = proxie.camera_alt - proxie.tide_alt;
  // The triangle sizes depend on the camera's height, so the mesh is rebuilt once that has changed
  // by more than a patch. This must precede the lock below, as build_mesh locks the same buffer.
  if (std::fabs(mesh_camera_height - h) > patch_size) {
    mesh_camera_height = h;
    mesh_camera_cells = h / cell_size;
    build_mesh();
  }
  if (far_vertex_count == 0) return;
  platform::math::vector3 eye, forward;
  camera_eye(eye, forward);
  int cx = static_cast<int>((eye.x - pattern_offset_x) / cell_size + look_ahead * forward.x);
  int cz = static_cast<int>((eye.z - pattern_offset_z) / cell_size + look_ahead * forward.z);
  // Snaps toward zero, so 37 becomes 32 and -37 becomes -32. Between steps the vertices keep
  // sampling the same cells.
  cx -= cx % centre_step;
  cz -= cz % centre_step;
  void* data = nullptr;
  if (!KS_CHECK(far_vb->lock(0, 0, &data, 0))) return;
  auto* v = static_cast<sea_vertex*>(data);
  const float foam = 0.5f * foam_base * k_bump;
  for (int i = 0; i < far_vertex_count; ++i) {
    const int x = far_cell_x[i] + cx, z = far_cell_z[i] + cz;
    const int s = wrap(z) * stride + wrap(x);
    const float* normal = sample_normals[s];  // (x, z, y)
    const float height = static_cast<float>(height_field[s]);
    const float w = far_weight[i];
    // Fades the normal toward straight up, and the foam toward none, where triangles are too large
    // to show the waves: weight 3 gives 0.22, weight 10 gives 0.
    const float f = w == 0.0f ? 1.0f : std::max(0.0f, 1.0f / (w + 1.0f) - 0.01f * w);
    sea_vertex& out = v[i];
    // Positions are relative to the pattern's origin: the offset subtracted from the eye is not
    // added back.
    out.x = cell_size * static_cast<float>(x) + static_cast<float>(disp_x[s]);
    out.y = height;
    out.z = cell_size * static_cast<float>(z) + static_cast<float>(disp_z[s]);
    out.nx = f * normal[0];
    out.ny = f * normal[2] + (1.0f - f);
    out.nz = f * normal[1];
    out.u0 = static_cast<float>(z) * texture_repeat / n;
    out.v0 = static_cast<float>(x) * texture_repeat / n;
    out.u1 = std::clamp(foam * f * height, 0.0f, 1.0f);
  }
  far_vb->unlock();
}

void sea::refresh_patch_vertices() {
  if (!ready_) return;
  void* data = nullptr;
  if (!KS_CHECK(far_vb->lock(0, 0, &data, 0))) return;
  auto* v = static_cast<sea_vertex*>(data);
  const float foam = 0.5f * foam_base * k_bump;
  for (int x = 0; x <= n; ++x) {
    for (int z = 0; z <= n; ++z) {
      // At x = n or z = n this wraps to sample 0, so opposite edges get equal heights and
      // displacements and adjoining copies of the patch meet.
      const int s = wrap(z) * stride + wrap(x);
      const float* normal = sample_normals[s];
      const float height = static_cast<float>(height_field[s]);
      sea_vertex& out = v[at(x, z)];
      out.x = cell_size * static_cast<float>(x) + static_cast<float>(disp_x[s]);
      out.y = height;
      out.z = cell_size * static_cast<float>(z) + static_cast<float>(disp_z[s]);
      out.nx = normal[0];
      out.ny = normal[2];
      out.nz = normal[1];
      out.color = 0xFFFFFFFFu;
      out.u0 = static_cast<float>(z) * texture_repeat / n;
      out.v0 = static_cast<float>(x) * texture_repeat / n;
      out.u1 = std::clamp(foam * height, 0.0f, 1.0f);
      out.v1 = 0.0f;
    }
  }
  far_vb->unlock();
  patch_vertex_count = static_cast<std::uint16_t>((n + 1) * (n + 1));
}

void sea::set_use_tiles(bool on) {
  if (static_cast<bool>(app.use_tiles) == on) return;
  app.use_tiles = on;
  // Must follow the flag change, since build_mesh reads the flag to choose what to write into the
  // shared index buffer.
  build_mesh();
}
