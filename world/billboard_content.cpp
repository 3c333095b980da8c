// The default world's billboards and lights: the glow every light shares, the cut-out pictures
// of the coast's vegetation fields and of its placed arrays and decals (32-bit with alpha and a
// full chain of mip levels), and the blinker definitions of the route markers and the coast's
// lighthouse, buoy and mast.
#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>

#include "pictures.h"
#include "world_steps.h"

namespace {

namespace fs = std::filesystem;
namespace img = platform::image;
using namespace world_pictures;

// A square cut-out of `size` texels with every mip level drawn from the same picture.
bool draw_mipped(const fs::path& path, std::uint32_t size, const pixel_fn& pixel) {
  std::uint32_t levels = 1;
  while ((size >> levels) > 0) ++levels;
  img::image image;
  std::string error;
  if (!img::create_image(image, img::format::a8r8g8b8, img::image_type::texture, size, size, 1,
                         levels, error)) {
    return false;
  }
  for (std::uint32_t l = 0; l < levels; ++l) paint(image.at(0, l), img::format::a8r8g8b8, pixel);
  return save(path, image);
}

// The glow of the lights: white, fading from the centre to nothing at the edge.
std::uint32_t glow(float s, float t) {
  const float r = radius(s, t);
  const float a = r >= 1.0f ? 0.0f : std::pow(1.0f - r, 2.0f);
  return argb(a, 1.0f, 1.0f, 1.0f);
}

std::uint32_t clear_texel() {
  return argb(0.0f, 0.0f, 0.0f, 0.0f);
}

// A palm: a thin leaning trunk and a star of fronds at the top.
std::uint32_t palm(float s, float t) {
  const float trunk_x = 0.5f + (t - 1.0f) * -0.08f;
  if (t > 0.3f && std::fabs(s - trunk_x) < 0.035f) return argb(1.0f, 0.45f, 0.33f, 0.2f);
  const float dx = s - 0.5f, dy = t - 0.28f;
  const float r = std::sqrt(dx * dx + dy * dy);
  const float angle = std::atan2(dy, dx);
  const float frond = std::fabs(std::sin(angle * 3.5f));
  if (r < 0.45f * (0.35f + 0.65f * frond) && t < 0.55f) {
    return argb(1.0f, 0.15f, mix(0.45f, 0.6f, frond), 0.12f);
  }
  return clear_texel();
}

// A broad-leaved tree: a lumpy round crown over a short trunk.
std::uint32_t tree(float s, float t) {
  if (t > 0.65f && std::fabs(s - 0.5f) < 0.05f) return argb(1.0f, 0.4f, 0.28f, 0.16f);
  const float dx = s - 0.5f, dy = (t - 0.38f) * 1.1f;
  const float lumps = tiled_noise(s, t, 6, 2, 7);
  if (std::sqrt(dx * dx + dy * dy) < 0.3f + 0.12f * lumps) {
    return argb(1.0f, 0.1f, 0.32f + 0.25f * lumps, 0.08f);
  }
  return clear_texel();
}

// A tuft of grass: blades fanning up from the bottom centre.
std::uint32_t tuft(float s, float t) {
  const float up = 1.0f - t;
  const float spread = (s - 0.5f) / std::fmax(0.05f, up);
  const float blades = std::fabs(std::sin(spread * 9.0f));
  if (up < 0.9f && std::fabs(s - 0.5f) < up * 0.6f && blades > 0.6f) {
    return argb(1.0f, 0.35f, 0.55f + 0.2f * up, 0.15f);
  }
  return clear_texel();
}

// A conifer: a tall triangle of dark green on a brown stem.
std::uint32_t conifer(float s, float t) {
  if (t > 0.85f && std::fabs(s - 0.5f) < 0.04f) return argb(1.0f, 0.35f, 0.25f, 0.15f);
  const float half = 0.42f * t;
  if (t > 0.05f && t <= 0.85f && std::fabs(s - 0.5f) < half) {
    const float band = 0.85f + 0.15f * std::sin(t * 40.0f);
    return argb(1.0f, 0.06f, 0.28f * band, 0.1f);
  }
  return clear_texel();
}

// A sign: a white board with a red border on a grey post.
std::uint32_t sign(float s, float t) {
  if (t > 0.5f && std::fabs(s - 0.5f) < 0.04f) return argb(1.0f, 0.5f, 0.5f, 0.5f);
  if (t > 0.1f && t < 0.5f && s > 0.1f && s < 0.9f) {
    const bool border = t < 0.14f || t > 0.46f || s < 0.14f || s > 0.86f;
    return border ? argb(1.0f, 0.8f, 0.1f, 0.1f) : argb(1.0f, 0.95f, 0.95f, 0.95f);
  }
  return clear_texel();
}

bool write_text(const fs::path& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary);
  out << text;
  return static_cast<bool>(out);
}

bool write_billboards(const fs::path& root) {
  const fs::path graphics = root / "graphics", common = root / "common";
  const fs::path coast = root / "scenery" / "coast", reef = root / "scenery" / "reef";
  std::error_code error;
  for (const fs::path& p : {graphics, common, coast, reef}) fs::create_directories(p, error);
  return !error && draw_mipped(graphics / "light.dds", 64, glow) &&
         draw_mipped(coast / "palm.dds", 128, palm) && draw_mipped(reef / "palm.dds", 128, palm) &&
         draw_mipped(coast / "tree.dds", 128, tree) && draw_mipped(coast / "tuft.dds", 64, tuft) &&
         draw_mipped(coast / "tree_array.dds", 128, conifer) &&
         draw_mipped(coast / "sign_decal.dds", 64, sign) &&
         // Route markers: on half a second, off one and a half, no sectors, no model.
         write_text(common / "blink_wpt.def", "2 0.5 1 2.0 0 0 0\r\n") &&
         // The lighthouse flashes once in five seconds: green from north, white from 2 rad, red
         // from 4 rad; its lamp 21 m up.
         write_text(coast / "lighthouse.def",
                    "3\r\n0.5 1\r\n1.0 0\r\n5.0 0\r\n"
                    "3\r\n0 0 255 0\r\n2 255 255 255\r\n4 255 0 0\r\n"
                    "1\r\nlighthouse\r\n0 0 0 1 1 1 0 21 0 6 6 0\r\n") &&
         // A green buoy floating 0.5 m deep with its light on the mast.
         write_text(coast / "buoy_float.def",
                    "2 0.5 1 3.0 0\r\n1\r\n0 0 255 0\r\n"
                    "1\r\nbuoy_float\r\n0 0 0 1 0.5 1 0 2.7 0 1.5 1.5 0\r\n") &&
         // A mast's red obstruction light: a glow only.
         write_text(coast / "mast_red.def", "2 1.0 1 2.0 0\r\n1\r\n0 255 0 0\r\n0\r\n");
}

const world_step step("billboards", write_billboards);

}  // namespace
