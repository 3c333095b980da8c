// The sea's meshes on the device: the far mesh over a table of camera heights and ranges, its
// rebuild rule and the centre it follows, and the tiles mode's grid and patch levels.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "app/d3d_app.h"
#include "environment/sea.h"
#include "platform/gfx/device.h"
#include "scene/scene.h"
#include "scene/scene_proxie.h"
#include "support/headless_device.h"

namespace {

namespace gfx = platform::gfx;
// Cells along one side of a patch, which has n + 1 vertices per side. The literal rows, columns
// and index counts in the tests below hold for a value of 64.
constexpr int n = sea::grid_size;

// Copies the first count elements out of a device buffer, so count must not exceed what the buffer
// holds. A null buffer or a failed lock gives an empty vector, whatever the count; check the size
// before indexing.
template <class T, class buffer>
std::vector<T> read_buffer(buffer* b, int count) {
  std::vector<T> out(static_cast<std::size_t>(count));
  void* data = nullptr;
  if (!b || b->lock(0, 0, &data, gfx::lock_read_only) != platform::os::s_ok) return {};
  std::memcpy(out.data(), data, out.size() * sizeof(T));
  b->unlock();
  return out;
}

// The camera at a height above the sea, looking north over (x, z).
void place_camera(float x, float altitude, float z) {
  world.camera.set_position(x, altitude - proxie.origin_offset[1], z);
  world.camera.update(0.0f, 0.0f);
}

class sea_meshes : public ::testing::Test {
 protected:
  void SetUp() override {
    window_ = test_support::open_headless_device(320, 240, "sea meshes");
    ASSERT_NE(window_, nullptr);
    // Cleared before init so that the sea starts with its far mesh and not with tiles.
    app.use_tiles = 0;
    place_camera(0.0f, 0.0f, 0.0f);
    ASSERT_TRUE(s.init());
  }
  void TearDown() override {
    s.release();
    app.use_tiles = 0;
    app.use_waves = 0;
    app.waves_active = 0;
    app.release_all_textures();
    app.device.reset();
    platform::os::shutdown_windows();
  }

  // The far mesh for a camera height, reached as the frames reach it: the refresh rebuilds
  // after a height change of more than a patch (from far above first, so it always does).
  void refresh_at(float height) {
    // A direct step, say from 0 to 20 m, could be shorter than a patch and leave the old mesh
    // standing, along with the old range.
    place_camera(0.0f, height + 100.0f * s.patch_size, 0.0f);
    s.refresh_far_vertices();
    place_camera(0.0f, height, 0.0f);
    s.refresh_far_vertices();
  }

  platform::os::window* window_ = nullptr;
  sea s;
};

TEST_F(sea_meshes, TheFarMeshStaysWithinItsBuffersAndCoversTheCorners) {
  struct counts {
    int vertices = 0, indices = 0;
  } largest;
  float largest_range = 0.0f, largest_height = -1.0f;
  for (float range : {500.0f, 2000.0f, 4200.0f, 9000.0f}) {
    for (float height : {0.0f, 20.0f, 200.0f, 2000.0f}) {
      SCOPED_TRACE(testing::Message() << "range " << range << ", camera " << height << " m");
      s.range = range;
      refresh_at(height);
      const float clamped = std::min(range, 4200.0f);
      EXPECT_EQ(s.range, clamped);
      // The count is cut to a whole number: the longest range gives 0.008 * 4200 = 33.6, so 33
      // tiles. The 9000 case must match it, as the clamped range is written back to the sea.
      EXPECT_EQ(s.tile_count, static_cast<int>(0.008f * clamped));
      EXPECT_FLOAT_EQ(s.look_ahead, std::sqrt(1.5f * clamped));
      const int vertices = s.far_vertex_count, indices = s.far_index_count;
      ASSERT_GT(indices, 0);
      EXPECT_LE(vertices, sea::far_vertex_limit);
      EXPECT_LE(indices, sea::far_index_limit);
      EXPECT_EQ(indices % 3, 0);
      const auto list = read_buffer<std::uint16_t>(s.far_ib, indices);
      ASSERT_EQ(static_cast<int>(list.size()), indices);
      // The first four vertices are the outer corners, 65536 cells out on both axes. Some triangle
      // must use each of them, or the water would end short of a corner.
      bool corner_used[4] = {};
      for (std::uint16_t i : list) {
        ASSERT_LT(i, vertices);
        if (i < 4) corner_used[i] = true;
      }
      for (int c = 0; c < 4; ++c) {
        EXPECT_TRUE(corner_used[c]);
        EXPECT_EQ(std::abs(s.far_cell_x[c]), 65536);
        EXPECT_EQ(std::abs(s.far_cell_z[c]), 65536);
      }
      // The strict comparison keeps the first of equal meshes, and the clamped range is stored, so
      // the 9000 row cannot displace the 4200 one.
      if (vertices > largest.vertices) {
        largest = {vertices, indices};
        largest_range = clamped;
        largest_height = height;
      }
    }
  }
  // Refined most toward a camera on the water with the farthest range.
  EXPECT_EQ(largest_range, 4200.0f);
  EXPECT_EQ(largest_height, 0.0f);
  // Goes into the test report for information; the limits themselves are checked in the loop.
  RecordProperty("largest_vertices", largest.vertices);
  RecordProperty("largest_indices", largest.indices);
}

// The height stored at the last build shows whether a rebuild took place. A climb of exactly one
// patch must leave it at 20, and 1.01 patches must replace it.
TEST_F(sea_meshes, OnlyAHeightChangeOfMoreThanAPatchRebuilds) {
  refresh_at(20.0f);
  ASSERT_FLOAT_EQ(s.mesh_camera_height, 20.0f);
  place_camera(0.0f, 20.0f + s.patch_size, 0.0f);
  s.refresh_far_vertices();
  EXPECT_FLOAT_EQ(s.mesh_camera_height, 20.0f);
  place_camera(0.0f, 20.0f + 1.01f * s.patch_size, 0.0f);
  s.refresh_far_vertices();
  EXPECT_FLOAT_EQ(s.mesh_camera_height, 20.0f + 1.01f * s.patch_size);
  EXPECT_FLOAT_EQ(s.mesh_camera_cells, s.mesh_camera_height / s.cell_size);
}

TEST_F(sea_meshes, TheCentreMovesInSixteenCellStepsTowardZero) {
  s.set_swelling(0.0f);  // no sideways displacement: positions are whole cells
  s.reset_waves();
  s.range = 2000.0f;  // a look-ahead of sqrt(3000) = 54.8 cells north
  struct centre_case {
    float camera_x;
    int cell_x, cell_z;
  };
  // 20.6 cells east gives 16; 20.6 west -16; 54.8 cells ahead 48.
  const float cell = s.cell_size;
  // Cells are cut to multiples of 16 toward zero: 47.9 gives 32 and 3 gives 0. The western case
  // tells this from rounding down, which would turn -20.6 into -32.
  for (const centre_case& c : {centre_case{20.6f * cell, 16, 48}, {-20.6f * cell, -16, 48},
                               {47.9f * cell, 32, 48}, {3.0f * cell, 0, 48}}) {
    SCOPED_TRACE(c.camera_x);
    place_camera(c.camera_x, 20.0f, 0.0f);
    s.refresh_far_vertices();
    const auto v = read_buffer<sea_vertex>(s.far_vb, s.far_vertex_count);
    ASSERT_GT(v.size(), 4u);
    // Vertex 4 is the mesh's centre cell.
    EXPECT_FLOAT_EQ(v[4].x, static_cast<float>(c.cell_x) * cell);
    EXPECT_FLOAT_EQ(v[4].z, static_cast<float>(c.cell_z) * cell);
    // The texture axes are crossed: u follows z and v follows x. A centre 48 cells north lies 48 /
    // 64 = 0.75 of the repeat along u.
    EXPECT_FLOAT_EQ(v[4].u0, static_cast<float>(c.cell_z) * s.texture_repeat / n);
    EXPECT_FLOAT_EQ(v[4].v0, static_cast<float>(c.cell_x) * s.texture_repeat / n);
  }
}

TEST_F(sea_meshes, TheTilesGridLeavesAHoleThatItsRimOverlaps) {
  s.set_use_tiles(true);
  ASSERT_EQ(s.grid_vertex_count, (n + 1) * (n + 1));
  // Four cells of two triangles each are left out: 24576 - 24 = 24552 indices.
  ASSERT_EQ(s.grid_index_count, n * n * 6 - 4 * 6);
  const auto v = read_buffer<sea_vertex>(s.grid_vb, s.grid_vertex_count);
  const auto list = read_buffer<std::uint16_t>(s.grid_ib, s.grid_index_count);
  const float size = static_cast<float>(s.tile_count) * s.patch_size;
  // Along the middle row: magnitude 2 stays, 1 is drawn in to 0.9.
  const float expected[5] = {-2.0f, -0.9f, 0.0f, 0.9f, 2.0f};
  // Vertex 32 is the middle of each side, so 30 to 34 span two steps either way. Rows run along x
  // and columns along z, hence the two different index forms.
  for (int k = 0; k < 5; ++k) {
    EXPECT_FLOAT_EQ(v[(30 + k) * (n + 1) + 32].x, expected[k] * size);
    EXPECT_FLOAT_EQ(v[32 * (n + 1) + 30 + k].z, expected[k] * size);
  }
  // No triangle lies inside the four cells around the centre.
  for (std::size_t t = 0; t < list.size(); t += 3) {
    int lo_row = n, lo_column = n;
    // The lowest row and column among a triangle's corners name its cell. The hole is cells 31 and
    // 32 on both axes, the four that meet at vertex 32.
    for (std::size_t k = t; k < t + 3; ++k) {
      lo_row = std::min(lo_row, list[k] / (n + 1));
      lo_column = std::min(lo_column, list[k] % (n + 1));
    }
    const bool in_hole = (lo_row == 31 || lo_row == 32) && (lo_column == 31 || lo_column == 32);
    EXPECT_FALSE(in_hole) << "triangle " << t / 3;
  }
}

TEST_F(sea_meshes, ThePatchLevelsHaveTheirCountsAndTheFillersCloseNothingOnAFlatSea) {
  s.set_wave_height(0.0f);  // flat but active
  s.reset_waves();
  s.set_use_tiles(true);
  s.update_fft();
  s.refresh_patch_vertices();
  ASSERT_EQ(s.patch_vertex_count, (n + 1) * (n + 1));
  // Halving the cells per side gives 24576, 6144, 1536 and 384 indices for the cells alone. The
  // fillers add 192 at level 2 and 96 at level 3, and none at the two finer levels.
  const int counts[4] = {24576, 6144, 1728, 480};
  // In tiles mode the patch and its levels sit in the far mesh's own buffers.
  const auto v = read_buffer<sea_vertex>(s.far_vb, s.patch_vertex_count);
  for (int l = 0; l < 4; ++l) {
    SCOPED_TRACE(l);
    EXPECT_EQ(s.level_count[l], counts[l]);
    if (l > 0) {
      EXPECT_EQ(s.level_start[l], s.level_start[l - 1] + s.level_count[l - 1]);
    }
    const auto list = read_buffer<std::uint16_t>(s.far_ib, s.level_start[l] + s.level_count[l]);
    const int cell_indices = (n >> l) * (n >> l) * 6;
    for (int t = s.level_start[l]; t < s.level_start[l] + s.level_count[l]; t += 3) {
      const sea_vertex &a = v[list[t]], &b = v[list[t + 1]], &c = v[list[t + 2]];
      // Twice the signed area seen from above; the sign gives the winding. A filler's corners lie
      // on one line, so it comes to zero.
      const float area = (b.x - a.x) * (c.z - a.z) - (b.z - a.z) * (c.x - a.x);
      if (t - s.level_start[l] < cell_indices) {
        EXPECT_LT(area, 0.0f) << "cells face up, wound clockwise";
      } else {
        EXPECT_FLOAT_EQ(area, 0.0f) << "filler " << t;
      }
    }
  }
}

TEST_F(sea_meshes, MaximalWavesRebuildsOnlyOnAChange) {
  s.range = 1000.0f;  // taken by the next build only
  s.set_use_tiles(false);
  // Tiles were already off, so nothing is rebuilt and the look-ahead still belongs to the initial
  // range of 2000.
  EXPECT_FLOAT_EQ(s.look_ahead, std::sqrt(3000.0f));
  s.set_use_tiles(true);
  EXPECT_FLOAT_EQ(s.look_ahead, std::sqrt(1500.0f));
  // The far mesh counts as empty while its buffers hold the patch, and switching back has to build
  // it anew.
  EXPECT_EQ(s.far_vertex_count, 0);
  s.set_use_tiles(false);
  EXPECT_GT(s.far_vertex_count, 0);
}

TEST(sea_tiles, TheLevelFollowsTheRootOfTheDistance) {
  struct level_case {
    float distance;
    int level;
  };
  // The roots are about 0.7, 1.4, 2.2 and 4.5. The expected levels are these cut to whole numbers
  // and held between 1 and 3, so the first is raised and the last capped.
  for (const level_case& c : {level_case{0.5f, 1}, {2.0f, 1}, {5.0f, 2}, {20.0f, 3}}) {
    EXPECT_EQ(sea::tile_level(c.distance), c.level) << c.distance;
  }
}

}  // namespace
