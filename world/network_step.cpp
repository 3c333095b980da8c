// The network folder's player picture, "network\user.jpg": a 64 x 64 head and shoulders in
// white on a blue disc, the icon a session shows for its players.
#include <cmath>

#include "pictures.h"
#include "platform/image/image.h"
#include "world_steps.h"

namespace {

namespace img = platform::image;
using namespace world_pictures;

// (s, t) from the top left; 1 inside the shape with a one-texel soft edge.
float inside_circle(float s, float t, float cx, float cy, float r) {
  const float d = std::hypot(s - cx, t - cy);
  return std::fmin(1.0f, std::fmax(0.0f, (r - d) * 64.0f));
}

std::uint32_t player_picture(float s, float t) {
  const float disc = inside_circle(s, t, 0.5f, 0.5f, 0.48f);
  const float head = inside_circle(s, t, 0.5f, 0.36f, 0.16f);
  // Shoulders: the top of a wide ellipse below the head, cut by the disc.
  const float dx = (s - 0.5f) / 0.32f, dy = (t - 0.92f) / 0.36f;
  const float shoulders =
      std::fmin(1.0f, std::fmax(0.0f, (1.0f - std::sqrt(dx * dx + dy * dy)) * 20.0f));
  const float figure = std::fmax(head, shoulders) * disc;
  // The disc darkens toward its rim; outside it the picture is black.
  const float shade = 0.75f + 0.25f * (1.0f - radius(s, t));
  const float r = mix(0.12f * shade, 0.95f, figure) * disc;
  const float g = mix(0.35f * shade, 0.95f, figure) * disc;
  const float b = mix(0.75f * shade, 0.97f, figure) * disc;
  return argb(1.0f, r, g, b);
}

bool make_network(const std::filesystem::path& root) {
  return draw(root / "network" / "user.jpg", img::format::x8r8g8b8, 64, 64, player_picture);
}

const world_step step("network", make_network);

}  // namespace
