// The terrain's tiles: creation, the vertex grid at a step, heights and normals from the grid,
// the two triangle lists, stitching; and the terrain's placement after the camera with the
// level of detail of every near tile.
#include "scenery/terrain.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "app/d3d_app.h"
#include "platform/gfx/device.h"
#include "platform/gfx/resources.h"
#include "platform/math/math.h"
#include "scene/scene_proxie.h"

namespace gfx = platform::gfx;

namespace {

constexpr std::uint32_t vertex_format =
    gfx::fvf::xyz | gfx::fvf::normal | gfx::fvf::tex1 | gfx::fvf::texcoord_size3(0);
constexpr std::int32_t coarsest_step = 32;
constexpr std::int32_t coarsest_level = 4;
constexpr std::int32_t level_limit = 8;  // steps 2^0..2^8, cut to 32
constexpr std::uint8_t class_bits = 127;

// A truncation toward zero that stays within the int range (NaN gives 0).
std::int32_t truncate(double v) {
  if (!(v == v)) return 0;
  constexpr double low = std::numeric_limits<std::int32_t>::min();
  constexpr double high = std::numeric_limits<std::int32_t>::max();
  return static_cast<std::int32_t>(std::clamp(std::trunc(v), low, high));
}

// The camera's eye position and forward axis, from the current camera's world matrix.
bool camera_eye(platform::math::vector3& eye, platform::math::vector3& forward) {
  const platform::math::matrix* m = proxie.current_camera.world;
  if (!m) return false;
  eye = {m->m[3][0], m->m[3][1], m->m[3][2]};
  forward = {m->m[2][0], m->m[2][1], m->m[2][2]};
  return true;
}

// The vertices of a tile while its buffer is locked; null when it cannot be.
class vertex_lock {
 public:
  // Locks the first `count` vertices: the unlock uploads those only, not the buffer's unused
  // rest at a coarser step.
  vertex_lock(gfx::vertex_buffer* vb, std::uint32_t count, std::uint32_t flags = 0) : vb_(vb) {
    void* data = nullptr;
    const auto bytes = static_cast<std::uint32_t>(count * sizeof(terrain_vertex));
    if (vb_ && bytes <= vb_->size() && platform::os::succeeded(vb_->lock(0, bytes, &data, flags))) {
      v_ = static_cast<terrain_vertex*>(data);
    }
  }
  ~vertex_lock() {
    if (v_) vb_->unlock();
  }
  vertex_lock(const vertex_lock&) = delete;
  vertex_lock& operator=(const vertex_lock&) = delete;
  terrain_vertex* get() const { return v_; }

 private:
  gfx::vertex_buffer* vb_;
  terrain_vertex* v_ = nullptr;
};

}  // namespace

// --- terrain_tile ---

terrain_tile::~terrain_tile() {
  release();
}

void terrain_tile::release() {
  gfx::release(vertices);
  gfx::release(above);
  gfx::release(below);
  vertices = nullptr;
  above = below = nullptr;
  vertex_count = above_count = below_count = 0;
}

bool terrain_tile::create(std::int32_t cell_count, float size, std::int32_t initial_step) {
  cells = cell_count;
  creation_step = initial_step;
  cell_size = size;
  if (!app.device || initial_step <= 0) return false;
  const auto n = static_cast<std::uint32_t>(cells / initial_step);
  const std::uint32_t vertex_bytes = (n + 1) * (n + 1) * sizeof(terrain_vertex);
  const std::uint32_t index_bytes = n * n * 12;
  gfx::device& d = *app.device;
  if (!KS_CHECK(
          d.create_vertex_buffer(vertex_bytes, 0, vertex_format, gfx::pool::managed, &vertices)) ||
      !KS_CHECK(d.create_index_buffer(index_bytes, 0, gfx::format::index16, gfx::pool::managed,
                                      &above)) ||
      !KS_CHECK(d.create_index_buffer(index_bytes, 0, gfx::format::index16, gfx::pool::managed,
                                      &below))) {
    release();
    return false;
  }
  set_step(initial_step);
  return true;
}

float terrain_tile::texture_repeat() const {
  const float width = proxie.terrain_spacing[2];
  float k = 1.0f;
  if (width > 0.0f && std::isfinite(width)) {
    k = std::ceil(proxie.terrain_spacing[1] / width);
    if (!std::isfinite(k) || k <= 0.0f) k = 1.0f;
  }
  if (creation_step <= 1) k /= static_cast<float>(quads);
  return k;
}

std::uint32_t terrain_tile::grid_vertices() const {
  return static_cast<std::uint32_t>((quads + 1) * (quads + 1));
}

void terrain_tile::set_step(std::int32_t new_step) {
  if (new_step <= 0) return;
  step = new_step;
  quads = cells / step;
  level = coarsest_level;
  for (std::int32_t k = 0; k < coarsest_level; ++k) {
    if (step <= (1 << k)) {
      level = k;
      break;
    }
  }
  quad_size = static_cast<float>(step) * cell_size;
  if (!usable()) return;
  const vertex_lock lock(vertices, grid_vertices());
  terrain_vertex* v = lock.get();
  if (!v) return;
  bottom = top = 0.0f;
  const float k = texture_repeat();
  std::uint32_t i = 0;
  for (std::int32_t r = 0; r <= quads; ++r) {
    for (std::int32_t c = 0; c <= quads; ++c) {
      const auto fc = static_cast<float>(c), fr = static_cast<float>(r);
      v[i++] = {fc * quad_size, 0.0f, fr * quad_size, 0.0f, 1.0f, 0.0f, fc * k, fr * k, 0.0f};
    }
  }
  vertex_count = i;
}

void terrain_tile::fill_heights(const std::int16_t* grid, const std::uint8_t* classes,
                                std::int32_t depth, std::int32_t columns, std::int32_t grid_rows,
                                std::int32_t first_column, std::int32_t first_row,
                                std::uint8_t stitches) {
  highest = 0.0f;
  if (!usable()) return;
  {
    const vertex_lock lock(vertices, grid_vertices());
    if (terrain_vertex* v = lock.get()) {
      // The slice of every class, divided once per fill rather than once per vertex.
      float slice[class_bits + 1];
      const float slices = static_cast<float>(std::max(1, depth));
      for (std::uint32_t k = 0; k <= class_bits; ++k) {
        slice[k] = (static_cast<float>(k) + 0.5f) / slices;
      }
      const std::int64_t cols64 = columns;
      const float outside = proxie.outside_height;
      std::uint32_t i = 0;
      // Kept in locals: the vertex stores could alias the members.
      float peak = 0.0f;
      float low = std::numeric_limits<float>::max(), high = std::numeric_limits<float>::lowest();
      for (std::int32_t r = 0; r <= quads; ++r) {
        const std::int64_t gr = static_cast<std::int64_t>(first_row) + std::int64_t{r} * step;
        const bool row_inside = grid && gr >= 0 && gr + step < grid_rows;
        // The sample's row and its north neighbour's, valid only while the row is inside.
        const std::int16_t* here = row_inside ? grid + gr * cols64 : nullptr;
        const std::int16_t* north = row_inside ? here + std::int64_t{step} * cols64 : nullptr;
        const std::uint8_t* row_classes = row_inside && classes ? classes + gr * cols64 : nullptr;
        for (std::int32_t c = 0; c <= quads; ++c, ++i) {
          const std::int64_t gc = static_cast<std::int64_t>(first_column) + std::int64_t{c} * step;
          terrain_vertex& p = v[i];
          if (row_inside && gc >= 0 && gc + step < columns) {
            const float h = here[gc];
            // normalize(h - hx, quad size, h - hz), inlined: this runs for every vertex.
            const platform::math::vector3 d{h - static_cast<float>(here[gc + step]), quad_size,
                                            h - static_cast<float>(north[gc])};
            const float length = std::sqrt(platform::math::dot(d, d));
            const platform::math::vector3 n =
                length == 0.0f ? platform::math::vector3{} : d * (1.0f / length);
            p.y = h;
            p.nx = n.x, p.ny = n.y, p.nz = n.z;
            p.w = slice[row_classes ? row_classes[gc] & class_bits : 0];
            peak = std::max(peak, h);
          } else {
            p.y = outside;
            p.nx = 0.0f, p.ny = 1.0f, p.nz = 0.0f;
            p.w = 0.0f;
          }
          low = std::min(low, p.y);
          high = std::max(high, p.y);
        }
      }
      highest = peak;
      // Stitching later moves edge heights between their neighbours: the span holds.
      bottom = low;
      top = high;
      build_lists(v);  // from the fresh heights, before the buffer is uploaded
      // The stitches follow the lists, in the order the edges are stitched one by one; each
      // reads and moves this tile's own edge vertices only.
      for (const int code : {0, 1, 2, 3, 5, 4, 6, 7}) {
        if (stitches & (1u << code)) stitch(v, code);
      }
      return;
    }
  }
  build_index_lists();
}

void terrain_tile::build_index_lists() {
  if (!usable()) {
    above_count = below_count = 0;
    return;
  }
  const vertex_lock lock(vertices, grid_vertices(), gfx::lock_read_only);
  build_lists(lock.get());
}

void terrain_tile::build_lists(const terrain_vertex* v) {
  above_count = below_count = 0;
  if (!v) return;
  // The lists are built in memory and only their used part is copied into the buffers, so an
  // unlock uploads what the draws read.
  thread_local std::vector<std::uint16_t> up, down;
  thread_local std::vector<std::uint8_t> sides;
  const std::int32_t n = quads;
  const auto most = static_cast<std::size_t>(n) * static_cast<std::size_t>(n) * 6;
  up.resize(most);
  down.resize(most);
  // Each vertex's side of the sea level: bit 0 at or below it, bit 1 above it (neither for a
  // NaN height). A triangle's sides are its vertices' bits or'ed together.
  const std::uint32_t count = grid_vertices();
  sides.resize(count);
  const float sea = proxie.tide_alt;
  for (std::uint32_t i = 0; i < count; ++i) {
    sides[i] = static_cast<std::uint8_t>((v[i].y <= sea ? 1 : 0) | (v[i].y > sea ? 2 : 0));
  }
  const std::uint8_t* const side = sides.data();
  std::uint16_t* const up_at = up.data();
  std::uint16_t* const down_at = down.data();
  std::uint32_t ups = 0, downs = 0;
  // Each triangle is written where its list ends and kept by advancing the end only when it
  // belongs there: the same lists as testing each triangle, without a branch per test.
  const auto put = [](std::uint16_t* list, std::uint32_t& end, std::uint16_t i, std::uint16_t j,
                      std::uint16_t k, std::uint32_t keep) {
    list[end] = i;
    list[end + 1] = j;
    list[end + 2] = k;
    end += 3 * keep;
  };
  for (std::int32_t r = 0; r < n; ++r) {
    for (std::int32_t c = 0; c < n; ++c) {
      const auto a = static_cast<std::uint16_t>(r * (n + 1) + c);
      const auto b = static_cast<std::uint16_t>(a + 1);
      const auto e = static_cast<std::uint16_t>(a + n + 1);
      const auto f = static_cast<std::uint16_t>(a + n + 2);
      // T1 = (a, e, f), T2 = (f, b, a): below the sea level first, then above. Most quads lie
      // wholly on one side: both triangles go to that list alone.
      const std::uint32_t quad = side[a] & side[b] & side[e] & side[f];
      if (quad != 0) {
        std::uint16_t* list = quad == 1 ? down_at + downs : up_at + ups;
        list[0] = a, list[1] = e, list[2] = f, list[3] = f, list[4] = b, list[5] = a;
        (quad == 1 ? downs : ups) += 6;
        continue;
      }
      const std::uint32_t first = side[a] | side[e] | side[f];
      const std::uint32_t second = side[f] | side[b] | side[a];
      put(down_at, downs, a, e, f, first & 1);
      put(down_at, downs, f, b, a, second & 1);
      put(up_at, ups, a, e, f, first >> 1);
      put(up_at, ups, f, b, a, second >> 1);
    }
  }
  above_count = ups;
  below_count = downs;
  // A list that cannot take its indices draws nothing.
  const auto copy = [](gfx::index_buffer* list, const std::vector<std::uint16_t>& from,
                       std::uint32_t& count) {
    const std::uint32_t bytes = count * sizeof(std::uint16_t);
    void* data = nullptr;
    if (bytes == 0) return;
    if (bytes > list->size() || platform::os::failed(list->lock(0, bytes, &data, 0))) {
      count = 0;
      return;
    }
    std::memcpy(data, from.data(), bytes);
    list->unlock();
  };
  copy(above, up, above_count);
  copy(below, down, below_count);
}

bool terrain_tile::in_view(const platform::math::matrix& to_clip) const {
  const float(&m)[4][4] = to_clip.m;
  const float edge = static_cast<float>(quads) * quad_size;
  std::uint32_t outside = 0x3F;  // the sides every corner so far lies beyond
  for (int i = 0; i < 8; ++i) {
    const float x = i & 1 ? edge : 0.0f, y = i & 2 ? top : bottom, z = i & 4 ? edge : 0.0f;
    float c[4];
    for (int k = 0; k < 4; ++k) c[k] = x * m[0][k] + y * m[1][k] + z * m[2][k] + m[3][k];
    // Clip space: x and y within -w..w, depth within 0..w.
    outside &= (c[0] < -c[3] ? 1u : 0u) | (c[0] > c[3] ? 2u : 0u) | (c[1] < -c[3] ? 4u : 0u) |
               (c[1] > c[3] ? 8u : 0u) | (c[2] < 0.0f ? 16u : 0u) | (c[2] > c[3] ? 32u : 0u);
    if (!outside) return true;
  }
  return false;
}

void terrain_tile::stitch_edge(int code) {
  if (!usable() || code < 0 || code > 7) return;
  const vertex_lock lock(vertices, grid_vertices());
  if (terrain_vertex* v = lock.get()) stitch(v, code);
}

void terrain_tile::stitch(terrain_vertex* v, int code) {
  const std::int32_t n = quads;
  const auto at = [&](std::int32_t r, std::int32_t c) -> float& { return v[r * (n + 1) + c].y; };
  const auto fn = static_cast<float>(n);
  switch (code) {
    case 0:
    case 1: {
      const std::int32_t c = code == 0 ? 0 : n;
      for (std::int32_t r = 1; r < n; r += 2) at(r, c) = 0.5f * (at(r - 1, c) + at(r + 1, c));
      break;
    }
    case 2:
    case 3: {
      const std::int32_t r = code == 2 ? n : 0;
      for (std::int32_t c = 1; c < n; c += 2) at(r, c) = 0.5f * (at(r, c - 1) + at(r, c + 1));
      break;
    }
    case 4:
    case 5: {
      const std::int32_t r = code == 4 ? n : 0;
      const float west = at(r, 0), east = at(r, n);
      for (std::int32_t c = 1; c < n; ++c) {
        const float t = static_cast<float>(c) / fn;
        at(r, c) = (1.0f - t) * west + t * east;
      }
      break;
    }
    default: {
      const std::int32_t c = code == 6 ? 0 : n;
      const float south = at(0, c), north = at(n, c);
      for (std::int32_t r = 1; r < n; ++r) {
        const float t = static_cast<float>(r) / fn;
        at(r, c) = (1.0f - t) * south + t * north;
      }
      break;
    }
  }
}

// --- terrain ---

terrain::terrain() {
  const gfx::color_value white{1.0f, 1.0f, 1.0f, 1.0f};
  material.diffuse = material.ambient = material.specular = white;
  material.power = 50.0f;
}

terrain::~terrain() {
  release();
  release_shaders();
}

void terrain::init() {
  load_photos();
  create_tiles();
  load_shaders();
  reset_origin();
  rebuild_pending = true;
}

void terrain::create_tiles() {
  near_tiles = std::make_unique<terrain_tile[]>(near_count);
  far_tiles = std::make_unique<terrain_tile[]>(far_count);
  const float half_grid = 0.5f * static_cast<float>(tiles_per_side) * tile_size;
  for (std::int32_t r = 0; r < tiles_per_side; ++r) {
    for (std::int32_t c = 0; c < tiles_per_side; ++c) {
      terrain_tile& t = near_tiles[r * tiles_per_side + c];
      t.x = static_cast<float>(c) * tile_size - half_grid;
      t.z = static_cast<float>(r) * tile_size - half_grid;
      t.create(cells_per_tile, spacing, 1);
    }
  }
  const float far_size = static_cast<float>(tiles_per_side) * tile_size;
  const float half_ring = 0.5f * static_cast<float>(far_per_side) * far_size;
  for (std::int32_t r = 0; r < far_per_side; ++r) {
    for (std::int32_t c = 0; c < far_per_side; ++c) {
      const std::int32_t i = r * far_per_side + c;
      terrain_tile& t = far_tiles[i];
      t.x = static_cast<float>(c) * far_size - half_ring;
      t.z = static_cast<float>(r) * far_size - half_ring;
      if (i != far_centre) t.create(cells_per_tile * tiles_per_side, spacing, coarsest_step);
    }
  }
  if (photo_count > 0) tile_photos = std::make_unique<std::int32_t[]>(near_count);
}

void terrain::reset_origin() {
  for (int a = 0; a < 3; ++a) {
    proxie.terrain_origin[a] = -std::fmod(proxie.origin_offset[a], tile_size);
  }
}

void terrain::shift_origin(float dx, float dy, float dz) {
  proxie.terrain_origin[0] += dx;
  proxie.terrain_origin[1] += dy;
  proxie.terrain_origin[2] += dz;
}

void terrain::follow_camera() {
  platform::math::vector3 eye, forward;
  if (!camera_eye(eye, forward)) return;
  const float* o = proxie.terrain_origin;
  std::int32_t i = truncate((eye.x - o[0]) / tile_size);
  std::int32_t k = truncate((eye.y - o[1]) / tile_size);
  std::int32_t j = truncate((eye.z - o[2]) / tile_size);
  if (app.use_offset) {
    i += truncate(look_ahead * forward.x / tile_size);
    j += truncate(look_ahead * forward.z / tile_size);
  }
  if (i == 0 && j == 0 && k == 0 && !rebuild_pending) return;
  shift_origin(static_cast<float>(i) * tile_size, static_cast<float>(k) * tile_size,
               static_cast<float>(j) * tile_size);
  update();
}

float terrain::lod() const {
  return land_res > 0.0f && std::isfinite(land_res) ? land_res : lod_factor;
}

void terrain::update() {
  if (!near_tiles || !far_tiles) return;
  const float* o = proxie.terrain_origin;
  const float* offset = proxie.origin_offset;
  const double cell = spacing > 0.0f ? spacing : 1.0;
  column_offset = 256 - truncate((double{offset[0]} + o[0]) / cell + 0.1);
  row_offset = 256 - truncate((double{offset[2]} + o[2]) / cell + 0.1);

  platform::math::vector3 eye{}, forward{};
  camera_eye(eye, forward);
  const platform::math::vector3 camera{eye.x - o[0], eye.y + offset[1], eye.z - o[2]};
  const double reach = double{tile_size} * lod();
  const float half = 0.5f * tile_size;
  for (std::int32_t r = 0; r < tiles_per_side; ++r) {
    for (std::int32_t c = 0; c < tiles_per_side; ++c) {
      terrain_tile& t = near_tiles[r * tiles_per_side + c];
      const platform::math::vector3 centre{t.x + half, t.highest, t.z + half};
      const platform::math::vector3 d = camera - centre;
      double l = std::trunc(std::sqrt(platform::math::dot(d, d)) / reach);
      if (!(l < level_limit)) l = level_limit;  // a far camera, or NaN
      if (l < 0.0) l = 0.0;
      const std::int32_t s = std::min(coarsest_step, 1 << static_cast<int>(l));
      if (s != t.step) t.set_step(s);
    }
  }

  // Every tile refilled, each in one lock with its stitches: the edges against a neighbour of
  // exactly twice the step (west, east, north, south; a missing one counts as the coarsest),
  // then the grid's border edges made straight unless the tile is at the coarsest step.
  const auto step_at = [&](std::int32_t r, std::int32_t c) {
    if (r < 0 || c < 0 || r >= tiles_per_side || c >= tiles_per_side) return coarsest_step;
    return near_tiles[r * tiles_per_side + c].step;
  };
  constexpr std::int32_t last = tiles_per_side - 1;
  for (std::int32_t r = 0; r < tiles_per_side; ++r) {
    for (std::int32_t c = 0; c < tiles_per_side; ++c) {
      terrain_tile& t = near_tiles[r * tiles_per_side + c];
      const std::int32_t twice = 2 * t.step;
      std::uint32_t stitches = 0;
      if (step_at(r, c - 1) == twice) stitches |= 1u << 0;
      if (step_at(r, c + 1) == twice) stitches |= 1u << 1;
      if (step_at(r + 1, c) == twice) stitches |= 1u << 2;
      if (step_at(r - 1, c) == twice) stitches |= 1u << 3;
      if (t.step != coarsest_step) {
        if (r == 0) stitches |= 1u << 5;
        if (r == last) stitches |= 1u << 4;
        if (c == 0) stitches |= 1u << 6;
        if (c == last) stitches |= 1u << 7;
      }
      t.fill_heights(heights, texture_map, volume_depth, cols, rows,
                     cells_per_tile * c - column_offset, cells_per_tile * r - row_offset,
                     static_cast<std::uint8_t>(stitches));
    }
  }

  const std::int32_t far_cells = cells_per_tile * tiles_per_side;
  for (std::int32_t r = 0; r < far_per_side; ++r) {
    for (std::int32_t c = 0; c < far_per_side; ++c) {
      if (r * far_per_side + c == far_centre) continue;
      far_tiles[r * far_per_side + c].fill_heights(heights, texture_map, volume_depth, cols, rows,
                                                   (c - 2) * far_cells - column_offset,
                                                   (r - 2) * far_cells - row_offset);
    }
  }
  if (photo_count > 0 && app.use_photos) stream_photos();
  rebuild_pending = false;
}

std::int32_t terrain::count_triangles() const {
  std::uint64_t indices = 0;
  for (const auto& [tiles, count] :
       {std::pair{near_tiles.get(), near_count}, std::pair{far_tiles.get(), far_count}}) {
    if (!tiles) continue;
    for (std::int32_t i = 0; i < count; ++i) indices += tiles[i].above_count + tiles[i].below_count;
  }
  return static_cast<std::int32_t>(indices / 3);
}

void terrain::release() {
  release_photos();
  near_tiles.reset();
  far_tiles.reset();
}
