// The hull profile and deck textures a boat's loading renders on a headless device, saves next
// to the vehicle and reads back on the next load.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/gfx/device.h"
#include "platform/gfx/resources.h"
#include "platform/math/math.h"
#include "platform/os/messages.h"
#include "scene/scene_proxie.h"
#include "support/headless_device.h"
#include "support/solid_box.h"
#include "vehicle_fixture.h"

namespace {

namespace gfx = platform::gfx;

using test_support::solid_box;

// Loads run on a 320 by 240 device, so a test can check both the saved files and the fields of
// `v`.
class renders : public vehicle_test::vehicle_folder {
 protected:
  // A null window is a fatal failure in the setup, so gtest skips the test body but still runs the
  // teardown.
  void SetUp() override {
    vehicle_folder::SetUp();
    window_ = test_support::open_headless_device(320, 240, "vehicle renders");
    ASSERT_NE(window_, nullptr);
  }
  // Users go before what they use: the vehicle first, then the textures, the device and its
  // window, and the folder last.
  void TearDown() override {
    v.reset();
    app.release_all_textures();
    app.device.reset();
    platform::os::shutdown_windows();
    vehicle_folder::TearDown();
  }
  // The vehicle is new on each call but the folder is not, so a second load finds the pictures an
  // earlier one saved. `extra` may hold several lines joined by CRLF.
  bool load_boat(const std::string& extra = "") {
    v = vehicle_test::kite();
    write("vehicle.cfg", vehicle_test::crlf_lines({"boat [type]", extra}));
    return v->load("Kite", 0);
  }
  // A picture saved where the profile goes: every texel `fill`, or row r lit up to column r.
  void write_profile(int size, bool diagonal) {
    gfx::texture* t = nullptr;
    ASSERT_TRUE(app.create_filled_texture(&t, size, size, !diagonal, 0xff808080u));
    if (diagonal) {
      gfx::locked_rect bits;
      ASSERT_EQ(t->lock_rect(0, bits, nullptr, 0), platform::os::s_ok);
      for (int r = 0; r < size; ++r) {
        // The pitch counts bytes and may exceed size * 4, so the offset is added before the cast
        // to texels.
        auto* row = reinterpret_cast<std::uint32_t*>(static_cast<std::uint8_t*>(bits.bits) +
                                                     r * bits.pitch);
        // Row 100 lights columns 0 to 100 and leaves the rest fully zero. The column number goes
        // into the low byte, which holds it for sizes up to 256.
        for (int c = 0; c < size; ++c) row[c] = c <= r ? 0xff000000u | static_cast<unsigned>(c) : 0;
      }
      t->unlock_rect(0);
    }
    ASSERT_TRUE(app.save_texture(t, "vehicles\\Kite\\profile.dds", image_file::dds));
    t->release();
  }
  platform::os::window* window_ = nullptr;
};

TEST_F(renders, TheProfileOfALongHullFillsThePictureBothWays) {
  write("vehicle.x", solid_box(-1, -0.5f, -10, 1, 0.5f, 10));
  ASSERT_TRUE(load_boat());
  ASSERT_TRUE(exists("profile.dds"));
  const float min_z = v->body_frame->box_min.z, max_z = v->body_frame->box_max.z;
  // 256 samples span 255 steps. A hull from -10 to 10 gives about 0.078 a pixel, so the tolerance
  // below is about 0.24.
  const float pixel = (max_z - min_z) / 255.0f;
  // Every height has hull up to the bow.
  for (int i : {1, 128, 254}) EXPECT_NEAR(v->hull_profile[i], max_z, 3 * pixel) << i;
  gfx::texture* saved = nullptr;
  // Loaded past the texture cache, so the size checked is that of the file. This reference is the
  // test's to release.
  ASSERT_TRUE(app.load_texture_uncached("vehicles\\Kite\\profile.dds", &saved));
  gfx::surface_desc desc;
  saved->get_level_desc(0, desc);
  EXPECT_EQ(desc.width, 256u);
  EXPECT_EQ(desc.height, 256u);
  saved->release();
}

TEST_F(renders, AStoredProfileIsReadBackAndABadOneIsLeftAlone) {
  write("vehicle.x", solid_box(-1, -0.5f, -10, 1, 0.5f, 10));
  write_profile(256, true);
  ASSERT_TRUE(load_boat());
  const float min_z = v->body_frame->box_min.z, max_z = v->body_frame->box_max.z;
  for (int r : {0, 100, 255}) {
    // Picture rows run from the top down and profile entries from the bottom up. Row 100 fills
    // entry 155, which for a hull from -10 to 10 is -10 + 100 * 20 / 255, about -2.16.
    EXPECT_NEAR(v->hull_profile[255 - r], min_z + r * (max_z - min_z) / 255.0f, 1e-4f) << r;
  }

  // A picture of 64 texels a side is refused: the load still succeeds, logs the failure, leaves
  // the file's time unchanged and keeps the profile at zero.
  write_profile(64, false);
  const auto before = std::filesystem::last_write_time(folder.path() / "vehicles/Kite/profile.dds");
  app.clear_log();
  ASSERT_TRUE(load_boat());
  EXPECT_NE(app.log_text().find("Failed to load vehicles\\Kite\\profile.dds"), std::string::npos);
  EXPECT_EQ(std::filesystem::last_write_time(folder.path() / "vehicles/Kite/profile.dds"), before);
  EXPECT_EQ(v->hull_profile[128], 0.0f);
}

TEST_F(renders, TheDeckIsMadeOnlyWhereTheWaterIsHidden) {
  write("vehicle.x", solid_box(-2, -1, -5, 2, 1, 5));
  ASSERT_TRUE(load_boat());
  EXPECT_FALSE(exists("deck.dds"));
  EXPECT_EQ(v->deck_texture, nullptr);
  // The same mesh with one more line, so the deck can only come from [hide_water]. The load
  // without it must run first, while no deck.dds exists.
  ASSERT_TRUE(load_boat("1 [hide_water]"));
  ASSERT_TRUE(exists("deck.dds"));
  ASSERT_NE(v->deck_texture, nullptr);
  gfx::surface_desc desc;
  v->deck_texture->get_level_desc(0, desc);
  EXPECT_EQ(desc.width, 256u);
}

// The drawing passes seen from 50 m straight above, orthographic over 30 m, on the back buffer.
class drawing : public renders {
 protected:
  // Leaves the scene open: the caller draws, then calls end_scene before reading pixels.
  void look_down() {
    gfx::device& d = *app.device;
    // The view runs along y, so up has to be another axis. With z as up, the bow points to the top
    // of the picture.
    d.set_transform(gfx::transform::view,
                    platform::math::matrix_look_at_lh({0, 50, 0}, {0, 0, 0}, {0, 0, 1}));
    // 30 units cover 320 by 240 pixels, about 10.7 pixels a unit across and 8 down.
    d.set_transform(gfx::transform::projection,
                    platform::math::matrix_ortho_lh(30, 30, 1, 100));
    d.set_render_state(gfx::rs::lighting, 0);
    d.set_render_state(gfx::rs::cull_mode, 1);  // none
    // The red background differs from the blue sea, and the path test counts whatever is not red.
    d.clear(0, nullptr, gfx::clear_target | gfx::clear_zbuffer | gfx::clear_stencil, 0xffff0000u,
            1.0f, 0);
    d.begin_scene();
  }
  // The rectangle's right and bottom edges are exclusive, so it holds one pixel. Returns 0 if none
  // was read.
  gfx::argb pixel(int x, int y) {
    gfx::surface* bb = nullptr;
    app.device->get_back_buffer(&bb);
    std::vector<gfx::argb> px;
    app.device->read_pixels(bb, {x, y, x + 1, y + 1}, px);
    bb->release();
    return px.empty() ? 0 : px[0];
  }
  // The sea as a blue square at y = 0, depth tested.
  void draw_sea() {
    struct vertex {
      float x, y, z;
      std::uint32_t colour;
    };
    const vertex quad[4] = {{-15, 0, -15, 0xff0000ffu}, {15, 0, -15, 0xff0000ffu},
                            {-15, 0, 15, 0xff0000ffu}, {15, 0, 15, 0xff0000ffu}};
    gfx::device& d = *app.device;
    d.set_transform(gfx::transform::world, platform::math::matrix_identity());
    d.set_texture(0, nullptr);
    d.set_fvf(gfx::fvf::xyz | gfx::fvf::diffuse);
    d.draw_primitive_up(gfx::primitive::triangle_strip, 2, quad, sizeof quad[0]);
  }
};

TEST_F(drawing, TheWaterMaskKeepsTheSeaOutOfTheHull) {
  // A hull floor below the sea: only the mask at the deck height hides the water over it.
  write("vehicle.x", solid_box(-3, -3, -3, 3, -2.8f, 3));  // 1 m raised by the hull height
  // The unmasked pass is the control: it shows that the sea does cover this floor when nothing
  // holds it back.
  for (const bool masked : {false, true}) {
    ASSERT_TRUE(load_boat("0.5 [boat_alt]\r\n0.5 [deck_alt]\r\n0 [boat_cgy]"));
    v->mass_frame->update_world();
    look_down();
    if (masked) {
      v->draw_with_water_mask();
    } else {
      v->draw_mesh();
    }
    draw_sea();
    app.device->end_scene();
    // The hull's 3 units either side cover columns 128 to 192 and rows 96 to 144 around the
    // centre.
    EXPECT_EQ(pixel(160, 120) == 0xff0000ffu, !masked) << masked;  // over the hull
    EXPECT_EQ(pixel(20, 20), 0xff0000ffu);                       // open sea
  }
}

TEST_F(drawing, APathOfOnePointDrawsNothingAndOfTwoALine) {
  ASSERT_TRUE(load_boat());
  proxie.show_path = 1;
  for (const int count : {1, 2}) {
    // Both points are filled in even when the count is 1, so a drawing that ignored the count
    // would show a line.
    v->track_100ms.count = count;
    v->track_100ms.points[0] = {-10, 1, 0};
    v->track_100ms.points[1] = {10, 1, 0};
    look_down();
    v->draw_path();
    app.device->end_scene();
    int lit = 0;
    // The ends lie near columns 53 and 267 of the middle row, so samples every ten pixels cross
    // the line many times.
    for (int x = 40; x < 280; x += 10) lit += pixel(x, 120) != 0xffff0000u;
    EXPECT_EQ(lit > 0, count == 2) << count;
  }
  proxie.show_path = 0;
}

}  // namespace
