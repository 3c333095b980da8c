// The weather's pictures in the graphics folder: soft cumulus billboards (bright on black: the
// program makes their alpha), a 4 x 4 sheet of sprite puffs, eight periodic overcast pictures
// whose cover rises with the level, the precipitation particles and four lightning bolts.
#include <cmath>
#include <cstdio>
#include <string>

#include "pictures.h"
#include "world_steps.h"

namespace {

namespace img = platform::image;
namespace fs = std::filesystem;
using world_pictures::argb;
using world_pictures::radius;
using world_pictures::tiled_noise;

float clamp01(float v) {
  return std::fmax(0.0f, std::fmin(1.0f, v));
}

// A heap of soft lumps, flat at the bottom, bright on black.
world_pictures::pixel_fn cumulus(std::uint32_t seed) {
  return [seed](float s, float t) {
    const float x = (s - 0.5f) * 2.0f, y = (t - 0.55f) * 2.6f;
    const float body = 1.0f - std::sqrt(x * x + y * y * (y < 0.0f ? 1.0f : 4.0f));
    const float lumps = tiled_noise(s, t, 4, 3, seed) - 0.5f;
    const float v = clamp01((body + 0.4f * lumps) * 2.5f);
    return argb(1.0f, v, v, v);
  };
}

// Sixteen round puffs, each with its own lumps and its own alpha.
std::uint32_t sprite_sheet(float s, float t) {
  const float cs = s * 4.0f, ct = t * 4.0f;
  const int cell = static_cast<int>(cs) * 4 + static_cast<int>(ct);
  const float u = cs - std::floor(cs), v = ct - std::floor(ct);
  const float lumps = tiled_noise(u, v, 4, 2, 100u + static_cast<std::uint32_t>(cell)) - 0.5f;
  const float a = clamp01((1.0f - radius(u, v) + 0.3f * lumps) * 1.5f);
  const float grey = 0.85f + 0.15f * (1.0f - v);
  return argb(a, grey, grey, grey);
}

// Periodic overcast: the noise above a threshold that falls as the level rises.
world_pictures::pixel_fn overcast(int level) {
  return [level](float s, float t) {
    const float n = tiled_noise(s, t, 4, 4, 7u);
    const float cover = static_cast<float>(level) / 8.0f;
    const float a = clamp01((n - (1.0f - cover)) * 4.0f + (level == 8 ? 0.6f : 0.0f));
    return argb(a, 0.9f, 0.9f, 0.92f);
  };
}

std::uint32_t flake(float s, float t) {
  const float x = std::fabs(s - 0.5f), y = std::fabs(t - 0.5f);
  const float arms = std::fmin(std::fmin(x, y), std::fabs(x - y));
  const float v = clamp01(1.0f - radius(s, t)) * clamp01(1.0f - arms * 12.0f);
  return argb(1.0f, v, v, v);
}

std::uint32_t dot(float s, float t) {
  const float v = clamp01(1.0f - radius(s, t) * 1.2f);
  return argb(1.0f, v, v, v);
}

std::uint32_t streak(float s, float t) {
  const float v = clamp01(1.0f - std::fabs(s - 0.5f) * 8.0f) * clamp01(t * 1.5f);
  return argb(1.0f, v, v, v);
}

// A jagged bolt from the cloud (v = 0) to the ground, white in a blue glow.
world_pictures::pixel_fn bolt(std::uint32_t seed) {
  return [seed](float s, float t) {
    const float path = 0.5f + 0.3f * (tiled_noise(0.0f, t, 8, 3, seed) - 0.5f);
    const float d = std::fabs(s - path);
    const float core = clamp01(1.0f - d * 40.0f), glow = clamp01(1.0f - d * 8.0f);
    return argb(clamp01(core + 0.5f * glow), core + 0.6f * glow, core + 0.7f * glow, 1.0f);
  };
}

bool write_weather_content(const fs::path& root) {
  const fs::path g = root / "graphics";
  const auto dds = [&](const std::string& name, std::uint32_t w, std::uint32_t h,
                       const world_pictures::pixel_fn& f) {
    return world_pictures::draw(g / name, img::format::a8r8g8b8, w, h, f);
  };
  bool ok = dds("clouds.dds", 512, 512, sprite_sheet) && dds("snow.dds", 32, 32, flake) &&
            dds("hail.dds", 32, 32, dot) && dds("drop.dds", 32, 32, streak);
  for (int i = 0; ok && i < 8; ++i) {
    ok = dds("cloud" + std::to_string(i) + ".dds", 256, 128,
             cumulus(static_cast<std::uint32_t>(i + 1))) &&
         dds("clouds" + std::to_string(i + 1) + ".dds", 256, 256, overcast(i + 1));
  }
  for (int i = 0; ok && i < 4; ++i) {
    ok = dds("thund" + std::to_string(i) + ".dds", 64, 256, bolt(static_cast<std::uint32_t>(i + 40)));
  }
  return ok;
}

const world_step weather_content_step("weather_content", write_weather_content);

}  // namespace
