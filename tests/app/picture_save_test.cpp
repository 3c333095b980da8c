// Render targets saved as DDS and JPEG files by the application object: the pixels read back,
// an old file replaced whole, and refused or failed saves that leave it as it was.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "device_fixture.h"
#include "support/ordinary_user.h"

namespace app_test {
namespace {

constexpr std::uint32_t side = 256;

class picture_save : public app_device {
 protected:
  // The base fixture must run first, since it provides the device used here.
  void SetUp() override {
    app_device::SetUp();
    // A 256 x 256 target: top-left quarter red, the rest blue.
    ASSERT_EQ(app.device->create_texture(side, side, 1, gfx::usage_render_target,
                                         gfx::format::a8r8g8b8, gfx::pool::default_pool, &target_),
              os::s_ok);
    gfx::surface* level = nullptr;
    gfx::surface* back = nullptr;
    ASSERT_EQ(target_->get_surface_level(0, &level), os::s_ok);
    // Getting the current target takes a reference. It is put back after drawing and then
    // released, so the texture's level does not stay bound.
    app.device->get_render_target(0, &back);
    app.device->set_render_target(0, level);
    app.device->clear(0, nullptr, gfx::clear_target, 0xFF0000FF, 1.0f, 0);
    // Right and bottom are exclusive, so red covers 0 to 127 on both axes, matching the comparison
    // in expected.
    const os::rect quarter{0, 0, side / 2, side / 2};
    app.device->clear(1, &quarter, gfx::clear_target, 0xFFFF0000, 1.0f, 0);
    app.device->set_render_target(0, back);
    back->release();
    level->release();
  }
  void TearDown() override {
    // The target goes before the base fixture takes down the device that made it.
    gfx::release(target_);
    app_device::TearDown();
  }

  // The colour drawn at a pixel, as ARGB: (127, 127) is red, (128, 127) is blue.
  static std::uint32_t expected(std::uint32_t x, std::uint32_t y) {
    return x < side / 2 && y < side / 2 ? 0xFFFF0000u : 0xFF0000FFu;
  }

  img::image read_back(const std::string& name) {
    img::image im;
    std::string error;
    // An ASSERT cannot be used in a function that returns a value, so a failed read is reported
    // here and the image read so far is returned.
    EXPECT_TRUE(img::read_file((folder_.path() / name).string(), im, error)) << error;
    return im;
  }

  gfx::texture* target_ = nullptr;
};

TEST_F(picture_save, dds_keeps_every_pixel_and_jpeg_comes_close) {
  folder_.write("vehicles/boat/deck.dds", std::string(100000, 'x'));  // an old, longer file
  std::filesystem::create_directories(folder_.path() / "situations");
  // Saves take names with backslashes; the checks read the same files back through native paths
  // with forward slashes.
  ASSERT_TRUE(app.save_texture(target_, "vehicles\\boat\\deck.dds", image_file::dds));
  ASSERT_TRUE(app.save_texture(target_, "situations\\# Last Position.jpg", image_file::jpeg));
  struct file_case {
    const char* name;
    int tolerance;
  } files[] = {{"vehicles/boat/deck.dds", 0}, {"situations/# Last Position.jpg", 8}};
  for (const file_case& f : files) {
    SCOPED_TRACE(f.name);
    img::image im = read_back(f.name);
    // Both files are brought to one 32-bit layout, so the same loop can compare them whatever
    // format each was stored in.
    img::image argb;
    std::string error;
    ASSERT_TRUE(img::convert(im, img::format::a8r8g8b8, argb, error)) << error;
    ASSERT_EQ(argb.width, side);
    ASSERT_EQ(argb.height, side);
    const img::surface& s = argb.at(0, 0);
    int worst = 0;
    for (std::uint32_t y = 0; y < side; ++y) {
      for (std::uint32_t x = 0; x < side; ++x) {
        std::uint32_t got = 0;
        // Rows are stepped by row_pitch, which may exceed width * 4. The four bytes are copied out
        // because the byte buffer promises no alignment for a 32-bit read.
        std::memcpy(&got, s.bytes.data() + y * s.row_pitch + x * 4, 4);
        const std::uint32_t want = expected(x, y);
        for (int shift : {0, 8, 16, 24}) {
          // Keeps the largest difference in any one channel: 250 read where 255 was drawn gives 5.
          // It must be 0 for the DDS file.
          worst = std::max(worst, std::abs(static_cast<int>((got >> shift) & 255) -
                                           static_cast<int>((want >> shift) & 255)));
        }
      }
    }
    // JPEG blurs the quarter's edge; away from it the colours hold.
    if (f.tolerance) {
      // (32, 32) lies well inside the red quarter and (200, 200) well inside the blue, at least 72
      // pixels from the edge at 128. Alpha is left out because JPEG stores none.
      std::uint32_t inside = 0, outside = 0;
      std::memcpy(&inside, s.bytes.data() + 32 * s.row_pitch + 32 * 4, 4);
      std::memcpy(&outside, s.bytes.data() + 200 * s.row_pitch + 200 * 4, 4);
      for (int shift : {0, 8, 16}) {
        EXPECT_NEAR(static_cast<int>((inside >> shift) & 255), (0xFFFF0000u >> shift) & 255, 8);
        EXPECT_NEAR(static_cast<int>((outside >> shift) & 255), (0xFF0000FFu >> shift) & 255, 8);
      }
    } else {
      EXPECT_EQ(worst, 0);
    }
  }
  EXPECT_TRUE(app.log_text().empty()) << app.log_text();
}

// A folder unwritable for its lifetime.
struct read_only_folder {
  explicit read_only_folder(std::filesystem::path p) : path(std::move(p)) {
    // A constructor cannot use ASSERT, so the result is kept in ok for the test to check.
    ok = ::chmod(path.c_str(), 0555) == 0;
  }
  // Write permission comes back even when an assertion leaves the test early, so the temporary
  // folder can be emptied.
  ~read_only_folder() { ::chmod(path.c_str(), 0755); }
  std::filesystem::path path;
  bool ok = false;
};

TEST_F(picture_save, refused_and_failed_saves_keep_the_old_file) {
  folder_.write("locked/old.dds", "old picture");
  folder_.write("old.jpg", "old picture");
  gfx::texture* bumps = nullptr;
  ASSERT_EQ(app.device->create_texture(4, 4, 1, 0, gfx::format::v8u8, gfx::pool::managed, &bumps),
            os::s_ok);
  gfx::texture* packed = nullptr;
  ASSERT_EQ(app.device->create_texture(4, 4, 1, 0, gfx::format::dxt1, gfx::pool::managed, &packed),
            os::s_ok);
  gfx::surface* depth = nullptr;
  ASSERT_EQ(app.device->create_depth_stencil_surface(16, 16, gfx::format::d24s8, 0, &depth),
            os::s_ok);
  // Each row pairs a save with the path expected in the log, spelled as the caller gave it.
  struct refusal {
    const char* name;
    std::function<bool()> save;
    const char* path;
  } refusals[] = {
      {"a path leaving the folder",
       [&] { return app.save_texture(target_, "..\\old.jpg", image_file::jpeg); }, "..\\old.jpg"},
      {"an absolute path",
       [&] { return app.save_texture(target_, "/tmp/x.jpg", image_file::jpeg); }, "/tmp/x.jpg"},
      {"signed offsets", [&] { return app.save_texture(bumps, "old.jpg", image_file::jpeg); },
       "old.jpg"},
      {"compressed texels", [&] { return app.save_texture(packed, "old.jpg", image_file::dds); },
       "old.jpg"},
      {"a depth buffer", [&] { return app.save_surface(depth, "old.jpg", image_file::dds); },
       "old.jpg"},
  };
  for (const refusal& r : refusals) {
    SCOPED_TRACE(r.name);
    // Clearing before each save lets the comparison prove that one refusal logs exactly one line.
    app.clear_log();
    EXPECT_FALSE(r.save());
    EXPECT_EQ(app.log_text(), std::string("Failed to save ") + r.path + "\n");
  }
  // Three of the refusals name this file, so one check after the loop covers them all.
  EXPECT_EQ(folder_.read("old.jpg"), "old picture");

  {
    const read_only_folder locked(folder_.path() / "locked");
    ASSERT_TRUE(locked.ok);
    app.clear_log();
    // Root ignores permission bits, so the save must run as an ordinary user to fail. Declared
    // after locked, this is destroyed first, before the folder's permissions are restored.
    const test_support::as_ordinary_user user;
    EXPECT_FALSE(app.save_texture(target_, "locked\\old.dds", image_file::dds));
  }
  EXPECT_EQ(app.log_text(), "Failed to save locked\\old.dds\n");
  EXPECT_EQ(folder_.read("locked/old.dds"), "old picture");
  // These were made by the device and are released before TearDown ends it.
  depth->release();
  packed->release();
  bumps->release();
}

}  // namespace
}  // namespace app_test
