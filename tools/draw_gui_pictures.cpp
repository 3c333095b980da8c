// Draws the GUI's compiled-in pictures with the 2D drawing layer: the dialog body (JPEG 239,
// 512 x 512), the title bar (JPEG 241, 512 x 32), the push button and its pressed face
// (bitmaps 227 and 243, 256 x 64), the knob (bitmap 174, 128 x 128) and the message box's
// question and notice pictures (bitmaps 177 and 178, 64 x 64). Black is the transparent key.
// Usage: draw_gui_pictures RESOURCES_FOLDER; the results are committed under resources/.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <optional>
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

// Rows from the top to the bottom in colours running from a to b.
void gradient(gdi::context& dc, gdi::color a, gdi::color b) {
  for (int y = 0; y < dc.height(); ++y)
    dc.fill_rect({0, y, dc.width(), y + 1},
                 {mix(a, b, static_cast<float>(y) / static_cast<float>(dc.height() - 1))});
}

// A filled disc, row by row.
void disc(gdi::context& dc, int cx, int cy, int r, gdi::color c) {
  for (int dy = -r; dy <= r; ++dy) {
    const int half = static_cast<int>(std::sqrt(static_cast<float>(r * r - dy * dy)));
    dc.fill_rect({cx - half, cy + dy, cx + half + 1, cy + dy + 1}, {c});
  }
}

void centred_text(gdi::context& dc, const char* text, int size, gdi::color c) {
  dc.set_background_mode(gdi::background_mode::transparent);
  dc.select(gdi::font::create({.height = -size, .weight = 700}));
  dc.set_text_color(c);
  const int w = static_cast<int>(std::strlen(text)) * size / 2;
  dc.text_out(dc.width() / 2 - w / 2, dc.height() / 2 - size / 2, text);
}

void button_face(gdi::context& dc, gdi::color top, gdi::color bottom) {
  gradient(dc, top, bottom);
  dc.select(gdi::pen{gdi::pen_style::solid, 2, {90, 90, 90}});
  dc.move_to(1, 1);
  dc.line_to(dc.width() - 2, 1);
  dc.line_to(dc.width() - 2, dc.height() - 2);
  dc.line_to(1, dc.height() - 2);
  dc.line_to(1, 1);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: draw_gui_pictures RESOURCES_FOLDER\n");
    return 2;
  }
  const std::string folder = argv[1];
  std::optional<gdi::context> body = gdi::context::create(512, 512);
  std::optional<gdi::context> title = gdi::context::create(512, 32);
  std::optional<gdi::context> button = gdi::context::create(256, 64);
  std::optional<gdi::context> pressed = gdi::context::create(256, 64);
  std::optional<gdi::context> knob = gdi::context::create(128, 128);
  std::optional<gdi::context> question = gdi::context::create(64, 64);
  std::optional<gdi::context> notice = gdi::context::create(64, 64);
  if (!body || !title || !button || !pressed || !knob || !question || !notice) return 1;

  gradient(*body, {236, 240, 246}, {196, 206, 222});
  gradient(*title, {30, 60, 140}, {10, 25, 80});
  button_face(*button, {250, 250, 250}, {200, 204, 210});
  button_face(*pressed, {170, 176, 186}, {225, 228, 232});
  knob->fill_rect({0, 0, 128, 128}, {{0, 0, 0}});
  disc(*knob, 64, 64, 62, {80, 84, 92});
  disc(*knob, 64, 64, 54, {170, 174, 182});
  knob->fill_rect({61, 12, 67, 60}, {{250, 250, 250}});  // the pointer, at the top
  for (auto* dc : {&*question, &*notice}) dc->fill_rect({0, 0, 64, 64}, {{0, 0, 0}});
  disc(*question, 32, 32, 30, {40, 90, 200});
  centred_text(*question, "?", 40, {255, 255, 255});
  disc(*notice, 32, 32, 30, {230, 180, 20});
  centred_text(*notice, "!", 40, {20, 20, 20});

  if (!tools::save_picture(folder + "/jpeg/239.jpg", *body, true) ||
      !tools::save_picture(folder + "/jpeg/241.jpg", *title, true) ||
      !tools::save_picture(folder + "/bitmap/227.bmp", *button, false) ||
      !tools::save_picture(folder + "/bitmap/243.bmp", *pressed, false) ||
      !tools::save_picture(folder + "/bitmap/174.bmp", *knob, false) ||
      !tools::save_picture(folder + "/bitmap/177.bmp", *question, false) ||
      !tools::save_picture(folder + "/bitmap/178.bmp", *notice, false)) {
    std::fprintf(stderr, "draw_gui_pictures: cannot write into %s\n", folder.c_str());
    return 1;
  }
  return 0;
}
