// The shared textures of the graphics folder: the bump and detail textures, the earth map, the
// day and night reflection cube maps, the 32 frames of the water caustics, the sun, the smoke
// puff and the thermals' haze. All are drawn from seeded noise and shapes, so every run writes
// the same files.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "pictures.h"
#include "platform/image/image.h"
#include "world_steps.h"

namespace {

namespace img = platform::image;
namespace fs = std::filesystem;
using namespace world_pictures;

constexpr float pi = 3.14159265f;

// The direction through texel (s, t) of a cube face, in the device's face order +x, -x, +y, -y,
// +z, -z, normalised.
void cube_direction(int face, float s, float t, float& x, float& y, float& z) {
  const float a = 2.0f * s - 1.0f, b = 2.0f * t - 1.0f;
  const float faces[6][3] = {{1, -b, -a}, {-1, -b, a}, {a, 1, b},
                             {a, -1, -b}, {a, -b, 1},  {-a, -b, -1}};
  const float* d = faces[face];
  const float n = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
  x = d[0] / n, y = d[1] / n, z = d[2] / n;
}

using sky_fn = std::function<std::uint32_t(float x, float y, float z)>;

bool draw_cube(const fs::path& path, const sky_fn& sky) {
  constexpr std::uint32_t size = 64;
  img::image image;
  std::string error;
  if (!img::create_image(image, img::format::x8r8g8b8, img::image_type::cube_texture, size, size, 1,
                         1, error)) {
    return false;
  }
  for (int face = 0; face < 6; ++face) {
    paint(image.at(static_cast<std::uint32_t>(face), 0), img::format::x8r8g8b8,
          [&](float s, float t) {
            float x = 0.0f, y = 0.0f, z = 0.0f;
            cube_direction(face, s, t, x, y, z);
            return sky(x, y, z);
          });
  }
  return save(path, image);
}

// Day: a pale horizon under a deeper blue zenith, over a dull grey-green ground.
std::uint32_t day_sky(float, float y, float) {
  if (y < 0.0f) {
    const float d = std::fmin(1.0f, -y * 4.0f);
    return argb(1, mix(0.45f, 0.22f, d), mix(0.5f, 0.28f, d), mix(0.5f, 0.25f, d));
  }
  const float h = std::sqrt(y);
  return argb(1, mix(0.8f, 0.25f, h), mix(0.87f, 0.45f, h), mix(0.95f, 0.85f, h));
}

// Night: nearly black with a faint horizon and scattered stars above it.
std::uint32_t night_sky(float x, float y, float z) {
  if (y < 0.0f) return argb(1, 0.02f, 0.02f, 0.03f);
  const float glow = std::pow(1.0f - y, 4.0f) * 0.12f;
  const float star = lattice(static_cast<int>(std::floor(x * 90.0f)),
                             static_cast<int>(std::floor(z * 90.0f + y * 37.0f)), 77);
  const float light = star > 0.992f ? (star - 0.992f) * 100.0f : 0.0f;
  return argb(1, 0.02f + glow + light, 0.03f + glow + light, 0.07f + glow * 1.5f + light);
}

// The earth in an equirectangular map: oceans, land coloured by height, polar ice.
std::uint32_t earth(float s, float t) {
  const float latitude = (0.5f - t) * pi;
  const float h = tiled_noise(s, t * 0.5f, 4, 5, 11) - 0.52f;
  const float ice = std::fabs(latitude) + tiled_noise(s, t, 8, 2, 12) * 0.25f;
  if (ice > 1.38f) return argb(1, 0.93f, 0.95f, 0.97f);
  if (h < 0.0f) {
    const float depth = std::fmin(1.0f, -h * 6.0f);
    return argb(1, mix(0.1f, 0.03f, depth), mix(0.3f, 0.12f, depth), mix(0.55f, 0.35f, depth));
  }
  const float dry = std::fmin(1.0f, h * 5.0f) * (1.0f - 0.6f * std::cos(latitude * 3.0f)) * 0.7f;
  return argb(1, mix(0.2f, 0.6f, dry), mix(0.42f, 0.5f, dry), mix(0.15f, 0.3f, dry));
}

// One frame of the caustics: bright lines along the borders of cells around points that circle
// their places, a whole number of turns over the 32 frames, so the animation loops and the
// image tiles.
std::uint32_t caustics(float s, float t, int frame) {
  constexpr int cells = 5;
  const float phase = 2.0f * pi * static_cast<float>(frame) / 32.0f;
  const float u = s * cells, v = t * cells;
  const int cx = static_cast<int>(u), cy = static_cast<int>(v);
  float nearest = 9.0f, second = 9.0f;
  for (int dy = -1; dy <= 1; ++dy) {
    for (int dx = -1; dx <= 1; ++dx) {
      const int x = cx + dx, y = cy + dy;
      const int wx = (x + cells) % cells, wy = (y + cells) % cells;
      const float start = 2.0f * pi * lattice(wx, wy, 41);
      const float turns = lattice(wx, wy, 42) < 0.5f ? 1.0f : -1.0f;
      const float px = static_cast<float>(x) + 0.5f + 0.3f * std::cos(start + turns * phase);
      const float py = static_cast<float>(y) + 0.5f + 0.3f * std::sin(start + turns * phase);
      const float d = std::hypot(u - px, v - py);
      if (d < nearest) {
        second = nearest;
        nearest = d;
      } else if (d < second) {
        second = d;
      }
    }
  }
  const float line = std::pow(std::fmax(0.0f, 1.0f - (second - nearest) * 3.0f), 4.0f);
  return byte_of(0.06f + 0.9f * line);
}

// The sun: a white disc in a yellowish glow that fades out before the edge.
std::uint32_t sun(float s, float t) {
  const float r = radius(s, t);
  const float alpha = r < 0.3f ? 1.0f : std::exp(-12.0f * (r - 0.3f) * (r - 0.3f)) * (1.0f - r);
  const float warm = std::fmin(1.0f, r * 1.5f);
  return argb(alpha, 1.0f, mix(1.0f, 0.92f, warm), mix(1.0f, 0.7f, warm));
}

// A soft, lumpy grey-white puff.
std::uint32_t smoke(float s, float t) {
  const float r = radius(s, t);
  const float lumps = 0.55f + 0.45f * tiled_noise(s, t, 4, 3, 31);
  const float alpha = std::pow(std::fmax(0.0f, 1.0f - r), 1.5f) * lumps;
  const float grey = 0.8f + 0.2f * lumps;
  return argb(alpha, grey, grey, grey);
}

// Thermal haze: faint, wavering streaks of warm air that tile both ways around the tube.
std::uint32_t thermal_haze(float s, float t) {
  const float waver = 0.08f * std::sin(2.0f * pi * t);
  const float streaks = tiled_noise(std::fmod(s + waver + 1.0f, 1.0f), t, 8, 3, 51);
  const float alpha = 0.05f + 0.3f * streaks * streaks;
  return argb(alpha, 1.0f, mix(0.95f, 0.85f, streaks), mix(0.9f, 0.7f, streaks));
}

bool write_shared_graphics(const fs::path& root) {
  const fs::path g = root / "graphics";
  bool ok =
      draw(g / "bump.jpg", img::format::l8, 256, 256,
           [](float s, float t) { return byte_of(tiled_noise(s, t, 8, 4, 1)); }) &&
      draw(g / "dense.jpg", img::format::l8, 256, 256,
           [](float s, float t) { return byte_of(0.35f + 0.3f * tiled_noise(s, t, 32, 3, 2)); }) &&
      draw(g / "earth_map.jpg", img::format::a8r8g8b8, 256, 128, earth) &&
      draw_cube(g / "refmap.dds", day_sky) && draw_cube(g / "refnight.dds", night_sky) &&
      draw(g / "sun.dds", img::format::a8r8g8b8, 64, 64, sun) &&
      draw(g / "smoke.dds", img::format::a8r8g8b8, 64, 64, smoke) &&
      draw(g / "thermal.dds", img::format::a8r8g8b8, 64, 64, thermal_haze);
  for (int frame = 0; ok && frame < 32; ++frame) {
    char name[24];  // room for any int, so the compiler sees no truncation
    std::snprintf(name, sizeof name, "waves%03d.jpg", frame);
    ok = draw(g / name, img::format::l8, 128, 128,
              [frame](float s, float t) { return caustics(s, t, frame); });
  }
  return ok;
}

const world_step shared_graphics_step("shared_graphics", write_shared_graphics);

}  // namespace
