// The terrain's tiles on a loaded scenery, read back from their buffers' copies: the steps the
// camera's distance gives, stitching without cracks, heights and the outside of the grid, the
// two triangle lists at the sea level, and the grid following the camera and the world origin.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "app/d3d_app.h"
#include "platform/gfx/resources.h"
#include "platform/math/math.h"
#include "scene/scene.h"
#include "scene/scene_proxie.h"
#include "scenery/terrain.h"
#include "scenery_fixture.h"

namespace {

using namespace scenery_test;
namespace gfx = platform::gfx;

std::vector<terrain_vertex> vertices_of(const terrain_tile& t) {
  void* data = nullptr;
  EXPECT_EQ(t.vertices->lock(0, 0, &data, gfx::lock_read_only), platform::os::s_ok);
  const auto* v = static_cast<const terrain_vertex*>(data);
  std::vector<terrain_vertex> out(v, v + t.vertex_count);
  t.vertices->unlock();
  return out;
}

std::vector<std::uint16_t> indices_of(gfx::index_buffer* list, std::uint32_t count) {
  void* data = nullptr;
  EXPECT_EQ(list->lock(0, 0, &data, gfx::lock_read_only), platform::os::s_ok);
  const auto* i = static_cast<const std::uint16_t*>(data);
  std::vector<std::uint16_t> out(i, i + count);
  list->unlock();
  return out;
}

class Terrain : public land_device_test {
 protected:
  void SetUp() override {
    land_device_test::SetUp();
    world.camera.publish();
    app.use_offset = 0;
  }
  // A scenery of rows x cols samples at the equator, about 30 m apart.
  void load(int rows, int cols, const std::function<int(int, int)>& height) {
    grid_spec g;
    g.title = "terrain_has_depth";  // the samples as written
    g.rows = rows, g.cols = cols;
    g.west = 10.0, g.south = 0.0;
    g.north = rows * 30.0 / 111120.0;
    g.east = g.west + cols * 30.0 / 111120.0;
    std::vector<std::int16_t> samples;
    for (int r = 0; r < rows; ++r)
      for (int c = 0; c < cols; ++c) samples.push_back(static_cast<std::int16_t>(height(r, c)));
    write_scenery("t", g, samples);
    world.land.load("t");
    ASSERT_EQ(proxie.scenery_loaded, 1);
  }
  ::terrain& t() { return world.land.terrain; }
  terrain_tile& near(int r, int c) { return t().near_tiles[r * terrain::tiles_per_side + c]; }
  void camera_at(float x, float y, float z) {
    world.camera.set_position(x, y, z);
    world.land.terrain.follow_camera();
  }
  // The world position of near tile (r, c)'s centre at height y.
  void above_tile(int r, int c, float y) {
    const float half = 0.5f * t().tile_size;
    camera_at(proxie.terrain_origin[0] + near(r, c).x + half, y,
              proxie.terrain_origin[2] + near(r, c).z + half);
  }
};

TEST_F(Terrain, StepsFollowTheDistanceRatio) {
  load(200, 200, [](int, int) { return 10; });
  const struct {
    float ratio;  // distance / (tile size x level-of-detail factor)
    std::int32_t step, level;
  } cases[] = {{0.5f, 1, 0},  {1.5f, 2, 1},  {2.5f, 4, 2},  {3.5f, 8, 3},
               {4.5f, 16, 4}, {5.5f, 32, 4}, {20.0f, 32, 4}};
  for (const auto& k : cases) {
    above_tile(8, 8, 10.0f + k.ratio * t().tile_size * t().lod());
    t().update();
    EXPECT_EQ(near(8, 8).step, k.step) << k.ratio;
    EXPECT_EQ(near(8, 8).level, k.level) << k.ratio;
    EXPECT_EQ(near(8, 8).vertex_count,
              static_cast<std::uint32_t>((32 / k.step + 1) * (32 / k.step + 1)));
  }
}

TEST_F(Terrain, NeighboursOfTwiceTheStepShareEdgesWithoutCracks) {
  // A rough surface, so that an unstitched edge would open.
  load(600, 600, [](int r, int c) { return 50 + (r * 7 + c * 13) % 40; });
  above_tile(8, 8, 60.0f);
  t().update();
  const int n = terrain::tiles_per_side;
  int pairs = 0;
  for (int r = 0; r < n; ++r) {
    for (int c = 0; c + 1 < n; ++c) {
      // West-east pairs: the finer tile's shared edge must lie on the coarser tile's edge.
      terrain_tile* a = &near(r, c);
      terrain_tile* b = &near(r, c + 1);
      bool a_fine = a->step < b->step;
      terrain_tile* fine = a_fine ? a : b;
      terrain_tile* coarse = a_fine ? b : a;
      if (coarse->step != 2 * fine->step) continue;
      ++pairs;
      const std::vector<terrain_vertex> fv = vertices_of(*fine), cv = vertices_of(*coarse);
      const int fn = fine->quads, cn = coarse->quads;
      const int fc = a_fine ? fn : 0, cc = a_fine ? 0 : cn;
      for (int i = 0; i <= fn; ++i) {
        const float y = fv[i * (fn + 1) + fc].y;
        const int j = i / 2;
        const float expected =
            i % 2 == 0 ? cv[j * (cn + 1) + cc].y
                       : 0.5f * (cv[j * (cn + 1) + cc].y + cv[(j + 1) * (cn + 1) + cc].y);
        EXPECT_FLOAT_EQ(y, expected) << r << " " << c << " " << i;
      }
    }
  }
  EXPECT_GT(pairs, 0);
}

TEST_F(Terrain, StitchCodesHalveOrStraightenOneEdge) {
  load(200, 200, [](int r, int c) { return 20 + (r * 5 + c * 3) % 17; });
  above_tile(8, 8, 30.0f);
  t().update();
  terrain_tile& tile = near(8, 8);
  ASSERT_EQ(tile.step, 1);
  const int n = tile.quads;
  const struct {
    int code;
    bool row_edge;  // the edge runs along a row
    int fixed;      // its row or column
    bool straight;  // codes 4-7 interpolate the corners; 0-3 halve
  } cases[] = {{0, false, 0, false}, {1, false, n, false}, {2, true, n, false},
               {3, true, 0, false},  {4, true, n, true},   {5, true, 0, true},
               {6, false, 0, true},  {7, false, n, true}};
  for (const auto& k : cases) {
    t().update();  // the grid's heights again
    const std::vector<terrain_vertex> before = vertices_of(tile);
    tile.stitch_edge(k.code);
    const std::vector<terrain_vertex> after = vertices_of(tile);
    const auto at = [&](const std::vector<terrain_vertex>& v, int i) {
      return k.row_edge ? v[k.fixed * (n + 1) + i].y : v[i * (n + 1) + k.fixed].y;
    };
    for (int i = 0; i <= n; ++i) {
      float expected = at(before, i);
      if (k.straight && i > 0 && i < n) {
        const float f = static_cast<float>(i) / static_cast<float>(n);
        expected = (1.0f - f) * at(before, 0) + f * at(before, n);
      } else if (!k.straight && i % 2 == 1) {
        expected = 0.5f * (at(before, i - 1) + at(before, i + 1));
      }
      EXPECT_FLOAT_EQ(at(after, i), expected) << k.code << " " << i;
    }
    // Only that edge's heights move; normals stay.
    int moved = 0;
    for (std::size_t i = 0; i < before.size(); ++i) {
      moved += before[i].y != after[i].y;
      EXPECT_EQ(before[i].ny, after[i].ny);
    }
    EXPECT_LE(moved, n - 1) << k.code;
  }
}

TEST_F(Terrain, SamplesNeedTheirNorthAndEastNeighboursInsideTheGrid) {
  const auto height = [](int r, int c) { return 5 + r + 2 * c; };
  load(100, 100, height);
  app.use_offset = 0;
  camera_at(1500.0f, 20.0f, 1500.0f);
  const int rows = world.land.rows, cols = world.land.cols;
  ASSERT_EQ(rows, 100);
  int inside = 0, outside = 0;
  for (int r = 0; r < terrain::tiles_per_side; ++r) {
    for (int c = 0; c < terrain::tiles_per_side; ++c) {
      const terrain_tile& tile = near(r, c);
      const std::vector<terrain_vertex> v = vertices_of(tile);
      const int first_row = 32 * r - t().row_offset, first_col = 32 * c - t().column_offset;
      // Edges may be stitched; the inner vertices hold the samples as filled.
      for (int vr = 1; vr < tile.quads; ++vr) {
        for (int vc = 1; vc < tile.quads; ++vc) {
          const terrain_vertex& p = v[vr * (tile.quads + 1) + vc];
          const int gr = first_row + vr * tile.step, gc = first_col + vc * tile.step;
          if (gr >= 0 && gr + tile.step < rows && gc >= 0 && gc + tile.step < cols) {
            ++inside;
            ASSERT_FLOAT_EQ(p.y, world.land.heights[gr * cols + gc]) << gr << " " << gc;
            EXPECT_FLOAT_EQ(p.w, 0.5f / 16.0f);  // class 0 of 16 slices
            EXPECT_LT(p.ny, 1.0f);               // the slope tilts it
          } else {
            ++outside;
            ASSERT_EQ(p.y, proxie.outside_height) << gr << " " << gc;
            EXPECT_EQ(p.ny, 1.0f);
            EXPECT_EQ(p.w, 0.0f);
          }
        }
      }
    }
  }
  EXPECT_GT(inside, 0);
  EXPECT_GT(outside, 0);
}

TEST_F(Terrain, ListsSplitAtTheSeaLevelAndCountACrossingTriangleTwice) {
  // Samples at the sea level every 64 cells; tiles of one quad far from the camera. A tile whose
  // south-west corner is such a sample has its three other corners above the sea.
  load(200, 200, [](int r, int c) { return r % 64 == 0 && c % 64 == 0 ? 1 : 40; });
  proxie.tide_alt = 1.0f;
  above_tile(8, 8, 1e6f);
  terrain_tile* tile = nullptr;
  for (int r = 0; r < terrain::tiles_per_side && !tile; ++r) {
    for (int c = 0; c < terrain::tiles_per_side && !tile; ++c) {
      const int first_row = 32 * r - t().row_offset, first_col = 32 * c - t().column_offset;
      // Away from the west edge, where the rows' stretch about the centre leaves sea floor.
      if (first_row >= 64 && first_col >= 64 && first_row + 64 < 200 && first_col + 64 < 200 &&
          first_row % 64 == 0 && first_col % 64 == 0) {
        tile = &near(r, c);
      }
    }
  }
  ASSERT_NE(tile, nullptr);
  ASSERT_EQ(tile->step, 32);
  const std::vector<std::uint16_t> both{0, 2, 3, 3, 1, 0};  // (a, e, f), (f, b, a)
  EXPECT_EQ(indices_of(tile->below, tile->below_count), both);
  EXPECT_EQ(indices_of(tile->above, tile->above_count), both);
  proxie.tide_alt = 0.0f;  // now all above
  t().update();
  EXPECT_EQ(tile->below_count, 0u);
  EXPECT_EQ(indices_of(tile->above, tile->above_count), both);
  proxie.tide_alt = 40.0f;  // now all at or below
  t().update();
  EXPECT_EQ(indices_of(tile->below, tile->below_count), both);
  EXPECT_EQ(tile->above_count, 0u);
  proxie.tide_alt = 0.0f;
}

TEST_F(Terrain, WithoutAGridEverythingIsOneFlatSheetBelowTheSea) {
  world.land.reset();
  camera_at(0.0f, 1e6f, 0.0f);  // every near tile one quad
  // 256 near tiles of 2 triangles, 24 far tiles of 16 x 16 quads.
  EXPECT_EQ(t().count_triangles(), 256 * 2 + 24 * 16 * 16 * 2);
  EXPECT_EQ(near(3, 4).above_count, 0u);
  EXPECT_EQ(vertices_of(near(3, 4))[0].y, proxie.outside_height);
}

TEST_F(Terrain, TheGridFollowsTheCameraInWholeTiles) {
  load(200, 200, [](int, int) { return 10; });
  camera_at(100.0f, 50.0f, 100.0f);
  const float ts = t().tile_size;
  const float x0 = proxie.terrain_origin[0], z0 = proxie.terrain_origin[2];
  EXPECT_FALSE(t().rebuild_pending);
  // Within the tile: nothing moves.
  camera_at(x0 + 0.9f * ts, 50.0f, z0 + 0.5f * ts);
  EXPECT_EQ(proxie.terrain_origin[0], x0);
  // Across its east border: one tile.
  camera_at(x0 + 1.1f * ts, 50.0f, z0 + 0.5f * ts);
  EXPECT_FLOAT_EQ(proxie.terrain_origin[0], x0 + ts);
  EXPECT_EQ(proxie.terrain_origin[2], z0);

  // The world origin moves 1000 m: the terrain stays where it was drawn, nothing rebuilds.
  const float absolute = proxie.terrain_origin[0] + proxie.origin_offset[0];
  proxie.shift_world_origin(1000.0f, 0.0f, 0.0f);
  EXPECT_FLOAT_EQ(proxie.terrain_origin[0] + proxie.origin_offset[0], absolute);
  const float shifted = proxie.terrain_origin[0];
  world.land.terrain.follow_camera();
  EXPECT_EQ(proxie.terrain_origin[0], shifted);
}

TEST_F(Terrain, LookingAheadTheGridRestsAheadOfTheCamera) {
  load(200, 200, [](int, int) { return 10; });
  app.use_offset = 1;
  camera_at(0.0f, 50.0f, 0.0f);  // the camera looks north
  for (int i = 0; i < 4; ++i) world.land.terrain.follow_camera();
  const float ahead = (proxie.terrain_origin[2] - world.camera.world.m[3][2]) / t().tile_size;
  const float m = std::trunc(t().look_ahead / t().tile_size);
  EXPECT_GE(ahead, m);
  EXPECT_LT(ahead, m + 1.0f);
  app.use_offset = 0;
}

// The view test that keeps tiles out of view from the device: a tile's box (960 m square, its
// heights' span) against views from around it, placed at the tile's own corner.
TEST_F(Terrain, OnlyTilesThatReachTheViewAreDrawn) {
  namespace math = platform::math;
  const math::matrix projection =
      math::matrix_perspective_fov_lh(1.0f, 4.0f / 3.0f, 1.0f, 20000.0f);
  const auto sees = [&](const terrain_tile& tile, math::vector3 eye, math::vector3 at) {
    return tile.in_view(
        math::matrix_multiply(math::matrix_look_at_lh(eye, at, {0.0f, 1.0f, 0.0f}), projection));
  };
  load(200, 200, [](int, int) { return 10; });
  above_tile(8, 8, 50.0f);
  const terrain_tile& flat = near(8, 8);
  ASSERT_EQ(flat.quads * flat.quad_size, 960.0f);
  const struct {
    const char* view;
    math::vector3 eye, at;
    bool seen;
  } cases[] = {
      {"ahead", {480, 50, -100}, {480, 50, 1000}, true},
      {"behind", {480, 50, 1100}, {480, 50, 5000}, false},
      {"from inside", {480, 50, 480}, {480, 50, 5000}, true},
      {"beside, looking away", {-3000, 50, 480}, {-9000, 50, 480}, false},
      {"beyond the far plane", {480, 50, -30000}, {480, 50, 0}, false},
      {"straight down from above", {480, 5000, 480}, {480, 0, 481}, true},
      {"up, over flat ground", {480, 50, -100}, {480, 1050, 900}, false},
  };
  for (const auto& k : cases) EXPECT_EQ(sees(flat, k.eye, k.at), k.seen) << k.view;

  // A plateau 3 km high reaches into the same upward view: the box spans the heights.
  load(200, 200, [](int, int) { return 3000; });
  above_tile(8, 8, 3050.0f);
  t().update();
  EXPECT_TRUE(sees(near(8, 8), {480, 50, -100}, {480, 1050, 900}));
}

// Photos over a 200 x 200 grid at the equator: bounds given at cell centres, so that each
// converts to the cell it names.
class Photos : public Terrain {
 protected:
  void SetUp() override {
    Terrain::SetUp();
    load(200, 200, [](int, int) { return 10; });
    app.use_photos = 1;
    camera_at(100.0f * world.land.spacing, 50.0f, 100.0f * world.land.spacing);
  }
  double lon(double column) const {
    const land& l = world.land;
    return l.grid_west + (column + 0.5) * (l.grid_east - l.grid_west) / l.cols;
  }
  double lat(double row) const {
    const land& l = world.land;
    return l.grid_south + (row + 0.5) * (l.grid_north - l.grid_south) / l.rows;
  }
  // One photo's lines, cells west, south, east, north.
  std::string photo(const std::string& name, int w, int s, int e, int n) const {
    char text[512];
    std::snprintf(text, sizeof text,
                  "%s\t[name]\n%.9f\t[west]\n%.9f\t[south]\n%.9f\t[east]\n%.9f\t[north]\n",
                  name.c_str(), lon(w), lat(s), lon(e), lat(n));
    return text;
  }
  static std::string bounds_only(const std::string& lines) {
    return lines.substr(lines.find('\n') + 1);
  }
  int tile_photo(int r, int c) const { return t_const().tile_photos[r * 16 + c]; }
  const ::terrain& t_const() const { return world.land.terrain; }
  // Every near tile whose first grid cell is (row g, column h) gets f(g, h).
  template <class F>
  void each_tile(F&& f) {
    for (int r = 0; r < 16; ++r)
      for (int c = 0; c < 16; ++c) f(r, c, 32 * r - t().row_offset, 32 * c - t().column_offset);
  }
};

TEST_F(Photos, TheListParsesAsItsLinesSay) {
  const std::string long_name(40, 'p');
  const struct {
    const char* what;
    std::string text;
    std::int32_t count;
    bool clip;
    const char* first;  // the first photo's name
    std::int32_t first_west;
  } cases[] = {
      {"bounds before the first name are its",
       "  0 [clip_photos]\n" + std::string("garbage line\n") +
           bounds_only(photo("a.jpg", 10, 20, 60, 80)) + "a.jpg\t[name]\n",
       1, false, "a.jpg", 10},
      {"a later name starts the next photo; a comment line is dropped",
       photo("a.jpg", 10, 20, 60, 80) + "7 [west] // not this\n" + photo("b.jpg", 30, 20, 90, 80) +
           "1 [clip_photos]\n",
       2, true, "a.jpg", 10},
      {"a name with a folder, a long name and a value that is no number skip their photos",
       photo("..\\x.jpg", 1, 2, 50, 60) + photo(long_name, 1, 2, 50, 60) +
           photo("c.jpg", 1, 2, 50, 60) + "nan [east]\n" + photo("d.jpg", 4, 2, 50, 60),
       1, false, "d.jpg", 4},
      {"a photo without width is skipped",
       photo("e.jpg", 5, 2, 5, 60) + photo("f.jpg", 6, 2, 50, 60), 1, false, "f.jpg", 6},
      {"100 empty lines end the file", std::string(100, '\n') + photo("g.jpg", 1, 2, 50, 60), 0,
       false, "", 0},
      {"a line is read up to 257 characters",
       std::string(250, ' ') + "h.jpg [name]\n" + photo("i.jpg", 7, 2, 50, 60), 1, false, "i.jpg",
       7},
  };
  for (const auto& k : cases) {
    t().read_photos("1 [clip_photos]\n" + photo("old.jpg", 1, 2, 50, 60));  // the clip flag on
    t().read_photos(k.text);
    EXPECT_EQ(t().photo_count, k.count) << k.what;
    EXPECT_EQ(t().clip_photos, k.clip) << k.what;
    if (k.count == 0) continue;
    EXPECT_STREQ(t().photo_names[0], k.first) << k.what;
    EXPECT_EQ(t().photo_west[0], k.first_west) << k.what;
  }
  std::string seventy;
  for (int i = 0; i < 70; ++i) seventy += photo("p" + std::to_string(i) + ".jpg", i, 2, 150, 60);
  seventy += "99.5 [west]\n";  // a bound after the 64th changes nothing
  t().read_photos(seventy);
  EXPECT_EQ(t().photo_count, 64);
  EXPECT_STREQ(t().photo_names[63], "p63.jpg");
  EXPECT_EQ(t().photo_west[63], 63);
}

TEST_F(Photos, CornersConvertToTheirCellsEachAtItsOwnLatitude) {
  t().read_photos(photo("a.jpg", 10, 20, 150, 180));
  EXPECT_EQ(t().photo_west[0], 10);
  EXPECT_EQ(t().photo_south[0], 20);
  EXPECT_EQ(t().photo_east[0], 150);
  EXPECT_EQ(t().photo_north[0], 180);
}

TEST_F(Photos, ClippedPhotosMarkWholeTilesAndTheLaterPhotoWins) {
  t().read_photos("1 [clip_photos]\n" + photo("a.jpg", 10, 10, 100, 150));
  t().rebuild_tiles();
  const land& l = world.land;
  for (int z = 0; z < l.rows; ++z) {
    for (int x = 0; x < l.cols; ++x) {
      const bool marked = (l.texture_map[z * l.cols + x] & 0x80) != 0;
      ASSERT_EQ(marked, x >= 32 && x < 96 && z >= 32 && z < 128) << x << " " << z;
    }
  }
  int shown = 0;
  each_tile([&](int r, int c, int g, int h) {
    const bool inside = (h == 32 || h == 64) && (g == 32 || g == 64 || g == 96);
    shown += inside;
    EXPECT_EQ(tile_photo(r, c), inside ? 1 : 0) << g << " " << h;
  });
  EXPECT_EQ(shown, 6);

  // Unclipped, a second photo over part of the first: the later one shows there.
  t().read_photos(photo("a.jpg", 10, 10, 100, 150) + photo("b.jpg", 70, 10, 120, 150));
  t().rebuild_tiles();
  for (int z = 0; z < l.rows; ++z)
    for (int x = 0; x < l.cols; ++x) ASSERT_EQ(l.texture_map[z * l.cols + x] & 0x80, 0);
  // Unclipped, a photo shows on every tile its rectangle touches: columns from 0, rows from 0.
  each_tile([&](int r, int c, int g, int h) {
    const bool rows = g >= 0 && g <= 128;
    const int expected = !rows ? 0 : (h == 64 || h == 96) ? 2 : (h == 0 || h == 32) ? 1 : 0;
    EXPECT_EQ(tile_photo(r, c), expected) << g << " " << h;
  });
}

TEST_F(Photos, OnlyThePhotosInUseStayLoadedAsTheGridMoves) {
  const auto write_photo = [&](const char* name, std::uint32_t colour) {
    write_image(folder, std::string("scenery/t/") + name, 16, 16,
                [colour](int, int) { return colour; });
  };
  write_photo("a.dds", 0xFFFF0000u);
  write_photo("b.dds", 0xFF0000FFu);
  t().read_photos(photo("a.dds", 10, 10, 100, 150) + photo("b.dds", 170, 10, 199, 150));
  t().update();
  EXPECT_NE(t().photos[0], nullptr);
  EXPECT_NE(t().photos[1], nullptr);

  // Ten tiles east: the first photo's columns leave the near grid.
  camera_at(world.camera.world.m[3][0] + 10.0f * t().tile_size, 50.0f, world.camera.world.m[3][2]);
  EXPECT_EQ(t().photos[0], nullptr);
  EXPECT_NE(t().photos[1], nullptr);
  for (int r = 0; r < 16; ++r) {
    for (int c = 0; c < 16; ++c) {
      if (tile_photo(r, c) != 0) continue;
      const terrain_tile& tile = near(r, c);
      const std::vector<terrain_vertex> v = vertices_of(tile);
      const int n = tile.quads;
      // The class textures repeat ceil(960 / 300) = 4 times across the tile.
      EXPECT_FLOAT_EQ(v[n].u, 4.0f) << r << " " << c;
      EXPECT_FLOAT_EQ(v[n * (n + 1)].v, 4.0f) << r << " " << c;
    }
  }
  // The photo option off keeps what is loaded.
  app.use_photos = 0;
  camera_at(world.camera.world.m[3][0] - 10.0f * t().tile_size, 50.0f, world.camera.world.m[3][2]);
  EXPECT_NE(t().photos[1], nullptr);
  app.use_photos = 1;
}

}  // namespace
