// Draws the two compiled-in pictures of the loading screens with the 2D drawing layer: the
// start-up splash (bitmap 171, 350 x 260, 24 bits) and the loading picture (JPEG 173).
// Usage: draw_overlay_pictures RESOURCES_FOLDER; the results are committed under resources/.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "picture_files.h"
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

// A box of the picture: left, top, right, bottom.
struct box {
  int left = 0, top = 0, right = 0, bottom = 0;
};

// A sky fading to the horizon, hills, and a sea with a few bright wave lines, none of them in
// `clear` (where the title goes: the lines would run through its letters).
void draw_landscape(gdi::context& dc, int horizon, int sea_top, const box& clear = {}) {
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
    int end = x + w / 12;
    if (y >= clear.top && y <= clear.bottom) {
      if (x >= clear.left) continue;
      end = std::min(end, clear.left - 4);
    }
    dc.move_to(x, y);
    dc.line_to(end, y);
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
  // The title lies over the sea at the lower right, clear of the start screen's buttons on the
  // left and of the loading screen's panel in the middle.
  draw_landscape(*loading, 200, 280, {150, 262, 512, 384});
  draw_kestrel(*loading, 300, 60, 140);
  draw_title(*loading, 160, 270, 64, "Kestrune", "Land, sea and air simulation");

  if (!tools::save_picture(folder + "/bitmap/171.bmp", *splash, false) ||
      !tools::save_picture(folder + "/jpeg/173.jpg", *loading, true)) {
    std::fprintf(stderr, "draw_overlay_pictures: cannot write into %s\n", folder.c_str());
    return 1;
  }
  return 0;
}
