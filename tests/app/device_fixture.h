// A headless device held by the application object, in a temporary working folder, with
// helpers that write small image files and read texels back through a lock.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "app/d3d_app.h"
#include "platform/gfx/device.h"
#include "platform/image/image.h"
#include "platform/os/messages.h"
#include "support/headless_device.h"
#include "support/temp_folder.h"

namespace app_test {

namespace gfx = platform::gfx;
namespace img = platform::image;
namespace os = platform::os;

inline constexpr int back_width = 128, back_height = 96;

class app_device : public ::testing::Test {
 protected:
  void SetUp() override {
    window_ = test_support::open_headless_device(back_width, back_height, "texture test");
    ASSERT_NE(window_, nullptr);
    app.clear_log();
    app.use_mipmaps = 1;
    app.full_color_loading = 0;
  }

  void TearDown() override {
    app.release_all_textures();
    app.device.reset();
    os::shutdown_windows();
    app.clear_log();
  }

  // Writes an uncompressed 32-bit image file (DDS content: the readers go by the content, so
  // any name serves) from a function of the texel position giving 0xAARRGGBB.
  void write_image(const std::string& name, std::uint32_t w, std::uint32_t h,
                   const std::function<std::uint32_t(std::uint32_t, std::uint32_t)>& texel,
                   img::image_type type = img::image_type::texture) {
    img::image im;
    std::string error;
    ASSERT_TRUE(img::create_image(im, img::format::a8r8g8b8, type, w, h, 1, 1, error)) << error;
    for (img::surface& s : im.surfaces) {
      for (std::uint32_t y = 0; y < h; ++y) {
        for (std::uint32_t x = 0; x < w; ++x) {
          const std::uint32_t v = texel(x, y);
          std::memcpy(s.bytes.data() + y * s.row_pitch + x * 4, &v, 4);
        }
      }
    }
    std::vector<std::uint8_t> bytes;
    ASSERT_TRUE(img::write_dds(im, bytes, error)) << error;
    folder_.write(name, std::string(bytes.begin(), bytes.end()));
  }

  // The texels of a level as 0xAARRGGBB (V8U8: u in the low byte, v in the next).
  static std::vector<std::uint32_t> texels(gfx::texture* t, std::uint32_t level = 0) {
    std::vector<std::uint32_t> out;
    gfx::locked_rect lr;
    if (os::failed(t->lock_rect(level, lr, nullptr, gfx::lock_read_only))) return out;
    const std::uint32_t w = t->width(level), h = t->height(level);
    const gfx::format f = t->get_format();
    out.resize(static_cast<std::size_t>(w) * h);
    for (std::uint32_t y = 0; y < h; ++y) {
      const auto* row = static_cast<const std::uint8_t*>(lr.bits) + y * lr.pitch;
      std::uint32_t* dst = out.data() + static_cast<std::size_t>(y) * w;
      if (f == gfx::format::v8u8) {
        for (std::uint32_t x = 0; x < w; ++x) dst[x] = row[x * 2] | row[x * 2 + 1] << 8;
      } else {
        img::decode_pixels(image_format(f), row, dst, w);
      }
    }
    t->unlock_rect(level);
    return out;
  }

  static img::format image_format(gfx::format f) {
    switch (f) {
      case gfx::format::r5g6b5:
        return img::format::r5g6b5;
      case gfx::format::a1r5g5b5:
        return img::format::a1r5g5b5;
      case gfx::format::x8r8g8b8:
        return img::format::x8r8g8b8;
      default:
        return img::format::a8r8g8b8;
    }
  }

  test_support::temp_folder folder_;
  os::window* window_ = nullptr;
};

}  // namespace app_test
