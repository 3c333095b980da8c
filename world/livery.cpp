// Livery textures and the texture coordinates that lay them on the vehicles' bodies.
#include "livery.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "pictures.h"
#include "platform/gdi/context.h"
#include "platform/gdi/font.h"
#include "platform/image/image.h"

namespace livery {

namespace gdi = platform::gdi;
namespace img = platform::image;
using model_kit::vector2;
using model_kit::vector3;

namespace {

constexpr int width = 512, height = 256;
// The sides take the upper rows, the flying surfaces the band below them.
constexpr float sides_part = 0.78f;
constexpr float surfaces_v = 0.9f;
constexpr float tips_from = 0.85f;

gdi::color to_gdi(const colour& c, float shade = 1.0f) {
  const auto channel = [shade](float v) {
    return static_cast<std::uint8_t>(std::lround(std::clamp(v * shade, 0.0f, 1.0f) * 255.0f));
  };
  return {channel(c.r), channel(c.g), channel(c.b)};
}

float luminance(const colour& c) {
  return 0.3f * c.r + 0.59f * c.g + 0.11f * c.b;
}

void band(gdi::context& dc, int left, int right, int top, int bottom, gdi::color c) {
  dc.fill_rect({left, top, right, bottom}, gdi::solid_brush{c});
}

void mark(gdi::context& dc, const std::string& text, int left, int right, int top, int bottom,
          const colour& behind) {
  gdi::font_desc desc;
  // As tall as the place allows, and narrow enough that the whole mark fits its width.
  const int fits = static_cast<int>(1.5f * static_cast<float>(right - left) /
                                    static_cast<float>(std::max<std::size_t>(1, text.size())));
  desc.height = -std::min(bottom - top, fits);
  desc.weight = 700;
  dc.select(gdi::font::create(desc));
  dc.set_background_mode(gdi::background_mode::transparent);
  dc.set_text_color(luminance(behind) > 0.45f ? gdi::color{25, 25, 30} : gdi::color{240, 240, 235});
  gdi::rect r{left, top, right, bottom};
  dc.draw_text(text, r, gdi::text_format::center);
}

// One side of an airframe or hull in its half of the texture: the nose towards `nose_right`.
void draw_side(gdi::context& dc, const scheme& s, int left, int right, bool nose_right) {
  const int rows = static_cast<int>(sides_part * height);
  const auto row = [rows](float v) { return static_cast<int>(v * static_cast<float>(rows)); };
  band(dc, left, right, 0, rows, to_gdi(s.base));
  // Panel seams across the skin.
  for (int x = left + 28; x < right; x += 44) band(dc, x, x + 1, 0, rows, to_gdi(s.base, 0.88f));
  band(dc, left, right, row(s.belly_from), rows, to_gdi(s.belly));
  const int half = std::max(3, row(0.06f));
  const int mid = row(s.stripe_at);
  band(dc, left, right, mid - half, mid + half, to_gdi(s.stripe));
  band(dc, left, right, mid + half + 2, mid + half + 4, to_gdi(s.stripe, 0.7f));
  if (s.mark.empty()) return;
  const int w = right - left;
  // Near the tail, or near the bow; the nose lies at one end of the half.
  const float from = s.mark_forward ? 0.55f : 0.1f, to = s.mark_forward ? 0.88f : 0.42f;
  const int a = nose_right ? left + static_cast<int>(from * static_cast<float>(w))
                           : right - static_cast<int>(to * static_cast<float>(w));
  const int b = nose_right ? left + static_cast<int>(to * static_cast<float>(w))
                           : right - static_cast<int>(from * static_cast<float>(w));
  // Under the stripe, on the side itself.
  const float top = s.stripe_at + 0.09f;
  mark(dc, s.mark, a, b, row(top), row(std::min(s.belly_from, top + 0.2f)) - 2, s.base);
}

void draw_airframe(gdi::context& dc, const scheme& s) {
  draw_side(dc, s, 0, width / 2, true);
  draw_side(dc, s, width / 2, width, false);
  const int top = static_cast<int>(sides_part * height) + 2;
  band(dc, 0, width, static_cast<int>(sides_part * height), top, to_gdi(s.base, 0.8f));
  band(dc, 0, width, top, height, to_gdi(s.base));
  band(dc, static_cast<int>(tips_from * width), width, top, height, to_gdi(s.stripe));
}

void draw_envelope(gdi::context& dc, const scheme& s) {
  constexpr int gores = 12;
  for (int g = 0; g < gores; ++g) {
    band(dc, g * width / gores, (g + 1) * width / gores, 0, height,
         to_gdi(g % 2 ? s.stripe : s.base));
  }
  const int mid = static_cast<int>(s.stripe_at * height);
  band(dc, 0, width, mid - 22, mid + 22, to_gdi(s.belly));
  for (int i = 0; i < 2; ++i) {
    mark(dc, s.mark, i * width / 2 + 30, (i + 1) * width / 2 - 30, mid - 17, mid + 17, s.belly);
  }
}

}  // namespace

bool draw(const std::filesystem::path& path, const scheme& s) {
  std::optional<gdi::context> dc = gdi::context::create(width, height);
  if (!dc) return false;
  if (s.kind == layout::envelope) {
    draw_envelope(*dc, s);
  } else {
    draw_airframe(*dc, s);
  }
  img::image picture;
  std::string error;
  if (!img::create_image(picture, img::format::x8r8g8b8, img::image_type::texture, width, height, 1,
                         1, error)) {
    std::fprintf(stderr, "world_gen: cannot write %s: %s\n", path.c_str(), error.c_str());
    return false;
  }
  img::surface& out = picture.at(0, 0);
  for (int y = 0; y < height; ++y) {
    auto* row = reinterpret_cast<std::uint32_t*>(out.bytes.data() + std::size_t(y) * out.row_pitch);
    for (int x = 0; x < width; ++x) row[x] = dc->pixel(x, y) | 0xFF000000u;
  }
  std::error_code made;
  std::filesystem::create_directories(path.parent_path(), made);
  return world_pictures::save(path, picture);
}

model_kit::uv_map sides(float z0, float z1, float y0, float y1) {
  const float length = std::max(0.01f, z1 - z0), depth = std::max(0.01f, y1 - y0);
  return [=](const vector3& p, const vector3& n) {
    const float along = std::clamp((p.z - z0) / length, 0.0f, 1.0f);
    const float v = sides_part * std::clamp((y1 - p.y) / depth, 0.0f, 1.0f);
    // Kept off the halves' edges so that filtering does not mix the two sides.
    const float u = 0.01f + 0.48f * (n.x >= 0.0f ? along : 1.0f - along);
    return vector2{n.x >= 0.0f ? u : 0.5f + u, std::min(v, sides_part - 0.01f)};
  };
}

model_kit::uv_map surfaces(float half_span, float centre_x) {
  const float span = std::max(0.01f, half_span);
  return [=](const vector3& p, const vector3&) {
    return vector2{std::clamp(std::fabs(p.x - centre_x) / span, 0.0f, 0.99f), surfaces_v};
  };
}

model_kit::uv_map gores(float x, float z, float y0, float y1) {
  const float depth = std::max(0.01f, y1 - y0);
  return [=](const vector3& p, const vector3& n) {
    const auto turn = [](float dx, float dz) {
      return std::atan2(dz, dx) / (2.0f * model_kit::pi) + 0.5f;
    };
    float u = turn(p.x - x, p.z - z);
    // A face across the seam takes its corners on the side its normal faces (outwards, for the
    // inner faces too).
    const float out = n.x * (p.x - x) + n.z * (p.z - z) < 0.0f ? -1.0f : 1.0f;
    const float facing = turn(out * n.x, out * n.z);
    if (u - facing > 0.5f) u -= 1.0f;
    if (facing - u > 0.5f) u += 1.0f;
    return vector2{u, std::clamp((y1 - p.y) / depth, 0.0f, 1.0f)};
  };
}

}  // namespace livery
