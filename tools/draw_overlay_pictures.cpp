// Draws the two compiled-in pictures of the loading screens with the 2D drawing layer: the
// start-up splash (bitmap 171, 350 x 260, 24 bits) and the loading picture (JPEG 173).
// Usage: draw_overlay_pictures RESOURCES_FOLDER; the results are committed under resources/.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/gdi/context.h"
#include "platform/gdi/font.h"
#include "platform/image/image.h"

namespace gdi = platform::gdi;
namespace img = platform::image;

namespace {

gdi::color mix(gdi::color a, gdi::color b, float t) {
  const auto channel = [t](int x, int y) {
    return static_cast<std::uint8_t>(
        std::lround(static_cast<float>(x) + (static_cast<float>(y) - static_cast<float>(x)) * t));
  };
  return {channel(a.r, b.r), channel(a.g, b.g), channel(a.b, b.b)};
}

// A sky fading to the horizon, hills, and a sea with a few bright wave lines.
void draw_landscape(gdi::context& dc, int horizon, int sea_top) {
  const int w = dc.width();
  const int h = dc.height();
  for (int y = 0; y < sea_top; ++y) {
    const float t = std::min(1.0f, static_cast<float>(y) / static_cast<float>(horizon));
    dc.fill_rect({0, y, w, y + 1}, {mix({20, 40, 110}, {170, 200, 230}, t)});
  }
  for (int x = 0; x < w; ++x) {
    const float u = static_cast<float>(x) / static_cast<float>(w);
    const float hill = 0.5f + 0.3f * std::sin(u * 7.0f + 1.0f) + 0.2f * std::sin(u * 19.0f);
    const int top = sea_top - static_cast<int>(hill * static_cast<float>(sea_top - horizon) * 1.6f);
    dc.fill_rect({x, top, x + 1, sea_top}, {mix({40, 90, 40}, {90, 120, 70}, hill)});
  }
  for (int y = sea_top; y < h; ++y) {
    const float t = static_cast<float>(y - sea_top) / static_cast<float>(h - sea_top);
    dc.fill_rect({0, y, w, y + 1}, {mix({40, 90, 140}, {10, 30, 70}, t)});
  }
  dc.select(gdi::pen{gdi::pen_style::solid, 1, {150, 190, 220}});
  for (int i = 0; i < 12; ++i) {
    const int y = sea_top + 4 + (i * 37) % (h - sea_top - 4);
    const int x = (i * 97) % w;
    dc.move_to(x, y);
    dc.line_to(x + w / 12, y);
  }
}

// A bird of prey gliding, its wings spread, as a thick outline.
void draw_kestrel(gdi::context& dc, int cx, int cy, int span) {
  const float s = static_cast<float>(span) / 2.0f;
  const float wing[][2] = {{-1.0f, -0.1f},  {-0.55f, -0.25f}, {-0.15f, -0.05f}, {0.0f, 0.05f},
                           {0.15f, -0.05f}, {0.55f, -0.25f},  {1.0f, -0.1f}};
  dc.select(gdi::pen{gdi::pen_style::solid, std::max(2, span / 40), {30, 25, 20}});
  dc.move_to(cx + static_cast<int>(wing[0][0] * s), cy + static_cast<int>(wing[0][1] * s));
  for (const auto& p : wing)
    dc.line_to(cx + static_cast<int>(p[0] * s), cy + static_cast<int>(p[1] * s));
  dc.move_to(cx, cy + static_cast<int>(0.05f * s));
  dc.line_to(cx, cy + static_cast<int>(0.3f * s));
}

void draw_title(gdi::context& dc, int x, int y, int size, const char* title, const char* line) {
  dc.set_background_mode(gdi::background_mode::transparent);
  dc.select(gdi::font::create({.height = -size, .weight = 700, .italic = true}));
  dc.set_text_color({0, 0, 0});
  dc.text_out(x + 2, y + 2, title);
  dc.set_text_color({255, 255, 255});
  dc.text_out(x, y, title);
  dc.select(gdi::font::create({.height = -size / 3, .weight = 700}));
  dc.text_out(x + 4, y + size + size / 4, line);
}

std::vector<std::uint32_t> pixels_of(const gdi::context& dc) {
  std::vector<std::uint32_t> argb(static_cast<std::size_t>(dc.width()) * dc.height());
  dc.write_texels(argb.data(), dc.width() * 4, gdi::pixel_format::x8r8g8b8);
  return argb;
}

// A bottom-up 24-bit BMP file.
bool write_bmp(const std::string& path, const gdi::context& dc) {
  const std::vector<std::uint32_t> argb = pixels_of(dc);
  const int w = dc.width();
  const int h = dc.height();
  const int row = (w * 3 + 3) & ~3;
  std::vector<std::uint8_t> file(54 + static_cast<std::size_t>(row) * h, 0);
  const auto put32 = [&](int at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) file[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
  };
  file[0] = 'B';
  file[1] = 'M';
  put32(2, static_cast<std::uint32_t>(file.size()));
  put32(10, 54);
  put32(14, 40);
  put32(18, static_cast<std::uint32_t>(w));
  put32(22, static_cast<std::uint32_t>(h));
  file[26] = 1;
  file[28] = 24;
  put32(34, static_cast<std::uint32_t>(row * h));
  for (int y = 0; y < h; ++y) {
    std::uint8_t* out = &file[54 + static_cast<std::size_t>(h - 1 - y) * row];
    for (int x = 0; x < w; ++x) {
      const std::uint32_t p = argb[static_cast<std::size_t>(y) * w + x];
      *out++ = static_cast<std::uint8_t>(p);
      *out++ = static_cast<std::uint8_t>(p >> 8);
      *out++ = static_cast<std::uint8_t>(p >> 16);
    }
  }
  std::string error;
  return img::write_file(path, file, error);
}

bool write_jpeg(const std::string& path, const gdi::context& dc) {
  img::image picture;
  std::string error;
  if (!img::create_image(picture, img::format::x8r8g8b8, img::image_type::texture,
                         static_cast<std::uint32_t>(dc.width()),
                         static_cast<std::uint32_t>(dc.height()), 1, 1, error)) {
    return false;
  }
  dc.write_texels(picture.surfaces[0].bytes.data(), dc.width() * 4, gdi::pixel_format::x8r8g8b8);
  std::vector<std::uint8_t> bytes;
  return img::write_jpeg(picture, 85, bytes, error) && img::write_file(path, bytes, error);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: draw_overlay_pictures RESOURCES_FOLDER\n");
    return 2;
  }
  const std::string folder = argv[1];

  std::optional<gdi::context> splash = gdi::context::create(350, 260);
  if (!splash) return 1;
  draw_landscape(*splash, 150, 200);
  draw_kestrel(*splash, 290, 24, 90);
  draw_title(*splash, 20, 40, 52, "Kestrune", "Land, sea and air simulation");
  // The strip the loading texts are written into.
  splash->fill_rect({0, 236, 350, 260}, {{0, 0, 127}});

  std::optional<gdi::context> loading = gdi::context::create(512, 384);
  if (!loading) return 1;
  draw_landscape(*loading, 200, 280);
  draw_kestrel(*loading, 420, 30, 140);
  draw_title(*loading, 40, 40, 64, "Kestrune", "Land, sea and air simulation");

  if (!write_bmp(folder + "/bitmap/171.bmp", *splash) ||
      !write_jpeg(folder + "/jpeg/173.jpg", *loading)) {
    std::fprintf(stderr, "draw_overlay_pictures: cannot write into %s\n", folder.c_str());
    return 1;
  }
  return 0;
}
