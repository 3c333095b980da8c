// The sea's content in the graphics folder: the seamless noise its bump map is made from, the
// foam texture, and the foam streaks of the two boat wakes (u across the strip, repeating
// along v). Drawn from seeded noise, so every run writes the same files.
#include <algorithm>
#include <cmath>

#include "pictures.h"
#include "world_steps.h"

namespace {

namespace img = platform::image;
namespace fs = std::filesystem;
using world_pictures::argb;
using world_pictures::byte_of;
using world_pictures::tiled_noise;

// Ripples: noise of several sizes, seamless in both directions.
std::uint32_t water(float s, float t) {
  return byte_of(tiled_noise(s, t, 8, 5, 41));
}

// Foam: white patches where fine noise is high, on dark water.
std::uint32_t spray(float s, float t) {
  const float f = std::clamp((tiled_noise(s, t, 16, 4, 42) - 0.45f) * 4.0f, 0.0f, 1.0f);
  return argb(1.0f, f, f, f);
}

// Foam streaks along v, densest at u = 1 (the strip's outer edge), fading toward u = 0. The
// noise tiles in t, so the streaks repeat along the wake.
std::uint32_t streaks(float s, float t) {
  const float lines = tiled_noise(s * 0.125f, t, 32, 3, 43);
  const float f = std::clamp((lines - 0.35f) * 3.0f, 0.0f, 1.0f) * (0.3f + 0.7f * s);
  return argb(1.0f, f, f, f);
}

bool write_sea_content(const fs::path& root) {
  const fs::path g = root / "graphics";
  return world_pictures::draw(g / "water.jpg", img::format::l8, 256, 256, water) &&
         world_pictures::draw(g / "spray.jpg", img::format::x8r8g8b8, 256, 256, spray) &&
         world_pictures::draw(g / "wakeb.jpg", img::format::x8r8g8b8, 128, 256, streaks) &&
         world_pictures::draw(g / "wakes.jpg", img::format::x8r8g8b8, 128, 256, streaks);
}

const world_step sea_content_step("sea_content", write_sea_content);

}  // namespace
