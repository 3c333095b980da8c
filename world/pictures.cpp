// The world's picture helpers: noise, colours, texture drawing and saving.
#include "pictures.h"

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace world_pictures {

namespace img = platform::image;
namespace fs = std::filesystem;

// A pseudo-random value in [0, 1) for a lattice point.
float lattice(int x, int y, std::uint32_t seed) {
  // Unsigned arithmetic makes negative coordinates and overflowing products wrap in a defined way,
  // so the same point and seed give the same value on every run.
  std::uint32_t h = static_cast<std::uint32_t>(x) * 0x8DA6B343u ^
                    static_cast<std::uint32_t>(y) * 0xD8163841u ^ seed * 0xCB1AB31Fu;
  h ^= h >> 13;
  h *= 0x5BD1E995u;
  h ^= h >> 15;
  // A float holds 24 bits exactly, so the largest result, 16777215 / 16777216, stays below 1.
  return static_cast<float>(h & 0xFFFFFF) / 16777216.0f;
}

// The slope is zero at t = 0 and t = 1, so neighbouring noise cells join without a crease. t is
// not clamped.
float smooth(float t) {
  return t * t * (3.0f - 2.0f * t);
}

// Value noise over a lattice of `period` cells a side that wraps, at (u, v) in cells.
float value_noise(float u, float v, int period, std::uint32_t seed) {
  const int x0 = static_cast<int>(std::floor(u));
  const int y0 = static_cast<int>(std::floor(v));
  const float fx = smooth(u - static_cast<float>(x0));
  const float fy = smooth(v - static_cast<float>(y0));
  // The % operator keeps the sign, hence the second step: with period 4, x = -1 becomes 3, and x =
  // 4 becomes 0, so the last cell meets the first.
  const auto at = [&](int x, int y) {
    return lattice(((x % period) + period) % period, ((y % period) + period) % period, seed);
  };
  const float top = at(x0, y0) + (at(x0 + 1, y0) - at(x0, y0)) * fx;
  const float bottom = at(x0, y0 + 1) + (at(x0 + 1, y0 + 1) - at(x0, y0 + 1)) * fx;
  return top + (bottom - top) * fy;
}

// Octaves of noise that tile over the unit square (s, t in [0, 1)), in [0, 1).
float tiled_noise(float s, float t, int base_period, int octaves, std::uint32_t seed) {
  float sum = 0.0f, weight = 0.0f, amplitude = 1.0f;
  int period = base_period;
  for (int o = 0; o < octaves; ++o) {
    // Coordinates and period double together, so every octave spans whole cells and still tiles;
    // the shifted seed gives each octave its own lattice.
    sum += amplitude * value_noise(s * static_cast<float>(period), t * static_cast<float>(period),
                                   period, seed + static_cast<std::uint32_t>(o));
    weight += amplitude;
    amplitude *= 0.5f;
    period *= 2;
  }
  // Dividing by the weights restores the range: three octaves weigh 1 + 0.5 + 0.25 = 1.75. At
  // least one octave is needed, or this is 0 / 0.
  return sum / weight;
}

// Rounds to nearest, so 0.5 gives 127.5 and then 128. A NaN becomes 0, because fmax returns its
// other argument.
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
        // The offset relies on the formats other than l8 taking four bytes a texel.
        img::encode_pixels(f, &c, p + 4 * x, 1);
      }
    }
  }
}

bool save(const fs::path& path, const img::image& image) {
  std::vector<std::uint8_t> bytes;
  std::string error;
  // The match is exact and case-sensitive: "a.DDS" would be written as JPEG.
  const bool dds = path.extension() == ".dds";
  // The file is written only once the encoding has succeeded, and whichever step fails leaves its
  // message in error.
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

// t is not clamped, so values outside 0..1 run past a or b.
float mix(float a, float b, float t) {
  return a + (b - a) * t;
}

}  // namespace world_pictures
