// The textures of the water effects: the shared hull spray, a cloud of droplets that thins out
// towards its edge, and the launch's own spray in the green of its harbour water, which the
// vehicle's folder holds and so takes before the shared one.
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "pictures.h"
#include "platform/image/image.h"
#include "world_steps.h"

namespace {

namespace img = platform::image;
namespace fs = std::filesystem;
using namespace world_pictures;

constexpr int cells = 8;

// Droplets on a lattice of 8 x 8 cells, each at a jittered place with a size of its own, over a
// faint mist; the cloud fades out towards its edge. Water-white tinted towards (r, g, b).
std::uint32_t droplets(float s, float t, float r, float g, float b) {
  float drop = 0.0f;
  const int cx = static_cast<int>(s * cells), cy = static_cast<int>(t * cells);
  for (int dy = -1; dy <= 1; ++dy) {
    for (int dx = -1; dx <= 1; ++dx) {
      const int x = cx + dx, y = cy + dy;
      const float px = (static_cast<float>(x) + lattice(x, y, 71)) / cells;
      const float py = (static_cast<float>(y) + lattice(x, y, 72)) / cells;
      const float size = (0.2f + 0.35f * lattice(x, y, 73)) / cells;
      const float d = std::hypot(s - px, t - py) / size;
      drop = std::max(drop, 1.0f - d * d);
    }
  }
  const float mist = 0.25f * tiled_noise(s, t, 4, 2, 74);
  const float edge = std::max(0.0f, 1.0f - radius(s, t));
  const float alpha = std::min(1.0f, std::max(drop, mist)) * std::sqrt(edge);
  const float white = 0.75f + 0.25f * drop;
  return argb(alpha, mix(r, 1.0f, white), mix(g, 1.0f, white), mix(b, 1.0f, white));
}

bool write_effects_graphics(const fs::path& root) {
  std::error_code error;
  fs::create_directories(root / "graphics", error);
  fs::create_directories(root / "vehicles" / "launch", error);
  return draw(root / "graphics" / "bsplash.dds", img::format::a8r8g8b8, 64, 64,
              [](float s, float t) { return droplets(s, t, 0.8f, 0.9f, 1.0f); }) &&
         draw(root / "vehicles" / "launch" / "bsplash.dds", img::format::a8r8g8b8, 64, 64,
              [](float s, float t) { return droplets(s, t, 0.55f, 0.85f, 0.75f); });
}

const world_step step("effects_graphics", &write_effects_graphics);

}  // namespace
