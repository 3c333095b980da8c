// The boat wake: its index lists, its growth behind a moving frame (a row every spacing, at most
// 25, the head's opacity from the speed, the fading), a boat at rest, the origin shift, and a
// wake hidden and shown again.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "app/d3d_app.h"
#include "environment/wake.h"
#include "platform/gfx/device.h"
#include "platform/math/math.h"
#include "scene/scene_proxie.h"
#include "support/headless_device.h"

namespace {

namespace gfx = platform::gfx;

// Copies the first count elements out of a locked buffer, so the caller can compare them after the
// unlock. A null buffer or a failed lock gives an empty vector, not one of count zeros.
template <class T, class buffer>
std::vector<T> read_buffer(buffer* b, int count) {
  std::vector<T> out(static_cast<std::size_t>(count));
  void* data = nullptr;
  if (!b || b->lock(0, 0, &data, gfx::lock_read_only) != platform::os::s_ok) return {};
  std::memcpy(out.data(), data, out.size() * sizeof(T));
  b->unlock();
  return out;
}

// Each test builds its wakes with make() on the one boat frame and releases them itself, before
// TearDown releases the boat and the device.
class wake_growth : public ::testing::Test {
 protected:
  void SetUp() override {
    window_ = test_support::open_headless_device(64, 48, "wake");
    ASSERT_NE(window_, nullptr);
    // The fixed step turns speeds into travel per frame: 5 gives 0.5 units, 40 gives 4.
    proxie.sim_frame_time = 0.1f;
    proxie.sun_color[1] = 1.0f;
    ASSERT_TRUE(create_frame(nullptr, &boat_, "boat"));
  }
  void TearDown() override {
    release_frame(&boat_);
    // proxie is global and outlives the fixture, so its values are put back for the tests that
    // follow.
    proxie.current_x = proxie.current_z = 0.0f;
    app.release_all_textures();
    app.device.reset();
    platform::os::shutdown_windows();
  }

  // A wake of one layout under the boat, which moves north at the speed.
  wake* make(bool stern, float spacing, float speed) {
    wake* w = nullptr;
    // Non-fatal checks, because gtest's ASSERT macros cannot be used in a function that returns a
    // value.
    EXPECT_EQ(create_wake(boat_, &w), platform::os::s_ok);
    EXPECT_TRUE(w->build(stern));
    w->row_spacing = spacing;
    w->half_width = 2.0f;
    boat_->set_velocity(0.0f, 0.0f, speed);
    boat_->moving = 1;
    return w;
  }

  platform::os::window* window_ = nullptr;
  frame* boat_ = nullptr;
};

TEST_F(wake_growth, TheIndexListsJoinEachRowToTheNext) {
  struct layout_case {
    bool stern;
    int vertices, indices, filled, per_row;
  };
  // The bow has 4 vertices a row and the stern 2. The filled count is 25 rows (25 x 4 = 100),
  // while the buffers have room for 27 (27 x 4 = 108 vertices, 108 x 3 = 324 indices).
  for (const layout_case& c : {layout_case{false, 108, 324, 100, 4}, {true, 54, 162, 50, 2}}) {
    SCOPED_TRACE(c.stern ? "stern" : "bow");
    wake* w = make(c.stern, 3.0f, 0.0f);
    EXPECT_EQ(w->vertex_total, c.filled);
    EXPECT_EQ(w->row_vertices(), c.per_row);
    EXPECT_EQ(w->vertex_buffer->size(), c.vertices * sizeof(wake_vertex));
    EXPECT_EQ(w->index_buffer->size(), c.indices * 2u);
    // 25 rows have 24 gaps, each with per_row triangles: 24 x 4 x 3 = 288 indices for the bow, 144
    // for the stern.
    const auto list = read_buffer<std::uint16_t>(w->index_buffer, 24 * c.per_row * 3);
    // Row r's triangles use rows r and r + 1 only; the bow's two arms never share a triangle.
    for (std::size_t t = 0; t < list.size(); t += 3) {
      // For the bow, t = 12 is the first index of row 1, whose triangles may use vertices 4 to 11.
      const int row = static_cast<int>(t / (3 * c.per_row));
      for (std::size_t k = t; k < t + 3; ++k) {
        EXPECT_GE(list[k], row * c.per_row);
        EXPECT_LT(list[k], (row + 2) * c.per_row);
      }
      if (!c.stern) {
        // Columns 0 and 1 of a row form one arm, 2 and 3 the other, so the first corner decides
        // for the triangle.
        const bool inner_arm = list[t] % 4 >= 2;
        for (std::size_t k = t; k < t + 3; ++k) EXPECT_EQ(list[k] % 4 >= 2, inner_arm);
      }
    }
    release_wake(&w);
  }
}

TEST_F(wake_growth, AMovingBoatLaysARowEverySpacingUpToTwentyFive) {
  struct speed_case {
    float speed, spacing;
    bool reaches_cap;
  };
  for (const speed_case& c : {speed_case{5.0f, 3.0f, false}, {40.0f, 3.0f, true}}) {
    SCOPED_TRACE(c.speed);
    wake* w = make(false, c.spacing, c.speed);
    int most = 0;
    for (int frame = 0; frame < 400; ++frame) {
      // Taken before the update, which changes the row's opacity in place.
      const float before = w->row_velocity[1][2];
      const int rows = w->row_count;
      boat_->update();
      // The peak is kept, since the count at the last frame need not be the highest.
      most = std::max(most, w->row_count);
      if (frame > 2) {
        EXPECT_NEAR(w->row_velocity[0][2], std::log(1.0f + c.speed), 1e-3f);
      }
      // Between new rows, row 1 fades by 1 - g.
      if (frame > 2 && rows == w->row_count && w->to_next_row < c.spacing && rows > 1) {
        // With a spacing of 3, g is 0.1 / 1.732, about 0.058, so the row keeps some 94% each
        // frame.
        const float g = proxie.sim_frame_time / std::sqrt(c.spacing);
        EXPECT_NEAR(w->row_velocity[1][2], before * (1.0f - g), 1e-5f);
      }
    }
    EXPECT_LE(most, wake::max_rows);
    EXPECT_EQ(most == wake::max_rows, c.reaches_cap);
    // The rows' middles lie a spacing apart, give or take one frame of travel.
    const auto v = read_buffer<wake_vertex>(w->vertex_buffer, w->row_count * 4);
    // Starts at row 1, leaving out the gap behind the head row.
    for (int r = 1; r + 1 < w->row_count; ++r) {
      const float z0 = 0.5f * (v[4 * r].z + v[4 * r + 3].z);
      const float z1 = 0.5f * (v[4 * r + 4].z + v[4 * r + 7].z);
      EXPECT_GE(z0 - z1, c.spacing - 1e-3f) << r;
      // A row can come up to one frame's travel late: at most 3.5 units at speed 5, and 7 at speed
      // 40.
      EXPECT_LE(z0 - z1, c.spacing + c.speed * proxie.sim_frame_time + 1e-3f) << r;
    }
    release_wake(&w);
  }
}

TEST_F(wake_growth, ABoatAtRestLaysNoRowsAndItsHeadIsClear) {
  for (bool stern : {false, true}) {
    wake* w = make(stern, 3.0f, 0.0f);
    for (int frame = 0; frame < 50; ++frame) boat_->update();
    EXPECT_EQ(w->row_count, 1);
    // Exactly zero, as log(1 + 0) is 0.
    EXPECT_EQ(w->row_velocity[0][2], 0.0f);
    EXPECT_EQ(w->speed, 0.0f);
    release_wake(&w);
  }
}

TEST_F(wake_growth, AnOriginShiftMovesEachVertexInUseByTheShift) {
  wake* w = make(false, 3.0f, 8.0f);
  for (int frame = 0; frame < 60; ++frame) boat_->update();
  const int used = w->row_count * 4;
  // More than two rows of four, so laid rows are tested besides the head.
  ASSERT_GT(used, 8);
  const auto before = read_buffer<wake_vertex>(w->vertex_buffer, w->vertex_total);
  const float shift[3] = {1000.0f, 0.0f, -1000.0f};
  std::copy_n(shift, 3, proxie.origin_shift);
  w->shift_origin();
  std::fill_n(proxie.origin_shift, 3, 0.0f);
  const auto after = read_buffer<wake_vertex>(w->vertex_buffer, w->vertex_total);
  for (int i = 0; i < w->vertex_total; ++i) {
    // Vertices past the rows in use must stay exactly as they were.
    const float moved = i < used ? 1.0f : 0.0f;
    EXPECT_EQ(after[i].x, before[i].x - moved * shift[0]) << i;
    EXPECT_EQ(after[i].y, before[i].y - moved * shift[1]) << i;
    EXPECT_EQ(after[i].z, before[i].z - moved * shift[2]) << i;
  }
  release_wake(&w);
}

TEST_F(wake_growth, AWakeShownAgainStartsFromItsHeadRow) {
  wake* w = make(true, 3.0f, 6.0f);
  for (int frame = 0; frame < 30; ++frame) boat_->update();
  w->visible = 0;  // culled
  // Called directly, so that only the growth runs, without a boat update.
  w->grow();
  EXPECT_EQ(w->row_count, 0);
  EXPECT_EQ(w->to_next_row, 0.0f);
  w->visible = 1;
  for (int frame = 0; frame < 30; ++frame) {
    w->grow();
    EXPECT_GE(w->row_count, 1);
    EXPECT_LE(w->row_count, wake::max_rows);
  }
  release_wake(&w);
}

// The fade divides by the square root of the spacing, so a zero spacing must not let infinity or
// NaN into the wake's values.
TEST_F(wake_growth, WithoutASpacingTheWakeDoesNotGrow) {
  wake* w = make(false, 0.0f, 5.0f);
  for (int frame = 0; frame < 30; ++frame) boat_->update();
  EXPECT_EQ(w->row_count, 1);
  for (float f : {w->speed, w->rise, w->v_offset}) EXPECT_TRUE(std::isfinite(f));
  release_wake(&w);
}

}  // namespace
