// The world's texture drawing and saving.
#include "pictures.h"

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace world_pictures {

namespace img = platform::image;
namespace fs = std::filesystem;

std::uint8_t byte_of(float v) {
  return static_cast<std::uint8_t>(std::lround(std::fmin(1.0f, std::fmax(0.0f, v)) * 255.0f));
}

std::uint32_t argb(float a, float r, float g, float b) {
  return std::uint32_t{byte_of(a)} << 24 | std::uint32_t{byte_of(r)} << 16 |
         std::uint32_t{byte_of(g)} << 8 | byte_of(b);
}

float radius(float s, float t) {
  return std::hypot(s - 0.5f, t - 0.5f) * 2.0f;
}

void paint(img::surface& surface, img::format f, const pixel_fn& pixel) {
  for (std::uint32_t y = 0; y < surface.height; ++y) {
    for (std::uint32_t x = 0; x < surface.width; ++x) {
      const std::uint32_t c =
          pixel((static_cast<float>(x) + 0.5f) / static_cast<float>(surface.width),
                (static_cast<float>(y) + 0.5f) / static_cast<float>(surface.height));
      std::uint8_t* p = surface.bytes.data() + y * surface.row_pitch;
      if (f == img::format::l8) {
        p[x] = static_cast<std::uint8_t>(c);
      } else {
        img::encode_pixels(f, &c, p + 4 * x, 1);
      }
    }
  }
}

bool save(const fs::path& path, const img::image& image) {
  std::vector<std::uint8_t> bytes;
  std::string error;
  const bool dds = path.extension() == ".dds";
  if ((dds ? img::write_dds(image, bytes, error) : img::write_jpeg(image, 90, bytes, error)) &&
      img::write_file(path.string(), bytes, error)) {
    return true;
  }
  std::fprintf(stderr, "world pictures: %s: %s\n", path.c_str(), error.c_str());
  return false;
}

bool draw(const fs::path& path, img::format f, std::uint32_t width, std::uint32_t height,
          const pixel_fn& pixel) {
  img::image image;
  std::string error;
  if (!img::create_image(image, f, img::image_type::texture, width, height, 1, 1, error)) {
    return false;
  }
  paint(image.at(0, 0), f, pixel);
  return save(path, image);
}

}  // namespace world_pictures
