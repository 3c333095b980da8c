// Draws the GUI's compiled-in pictures with the 2D drawing layer: the dialog body (JPEG 239,
// 512 x 512), the title bar (JPEG 241, 512 x 32), the push button and its pressed face
// (bitmaps 227 and 243, 256 x 64), the knob (bitmap 174, 128 x 128), the message box's
// question and notice pictures (bitmaps 177 and 178, 64 x 64), the start screen's five
// buttons (bitmaps 234 to 238, 256 x 64), the tool strip's 20 cells (bitmap 245,
// 1024 x 64) and the map's zoom buttons (bitmaps 195 and 203, 32 x 32). Black is the
// transparent key of the keyed pictures.
// Usage: draw_gui_pictures RESOURCES_FOLDER; the results are committed under resources/.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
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

// --- pictures drawn large and shrunk, so that their edges are smooth ---

constexpr int fine = 4;  // drawing pixels to a picture pixel, each way

// The picture of a context drawn `fine` times larger: each pixel the mean of its block.
std::optional<gdi::context> shrunk(const gdi::context& big) {
  const int w = big.width() / fine, h = big.height() / fine;
  std::vector<std::uint32_t> from(static_cast<std::size_t>(big.width()) * big.height());
  std::vector<std::uint32_t> to(static_cast<std::size_t>(w) * h);
  big.write_texels(from.data(), big.width() * 4, gdi::pixel_format::x8r8g8b8);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      std::uint32_t sum[3] = {};
      for (int dy = 0; dy < fine; ++dy) {
        for (int dx = 0; dx < fine; ++dx) {
          const std::uint32_t p =
              from[static_cast<std::size_t>(y * fine + dy) * big.width() + x * fine + dx];
          for (int c = 0; c < 3; ++c) sum[c] += (p >> (8 * c)) & 0xFF;
        }
      }
      std::uint32_t mean = 0xFF000000u;
      for (int c = 0; c < 3; ++c) mean |= (sum[c] / (fine * fine)) << (8 * c);
      to[static_cast<std::size_t>(y) * w + x] = mean;
    }
  }
  std::optional<gdi::context> small = gdi::context::create(w, h);
  if (small) small->read_texels(to.data(), w * 4, gdi::pixel_format::x8r8g8b8);
  return small;
}

void line(gdi::context& dc, int x1, int y1, int x2, int y2, int width, gdi::color c) {
  dc.select(gdi::pen{gdi::pen_style::solid, width, c});
  dc.move_to(x1, y1);
  dc.line_to(x2, y2);
}

// A ring of the given thickness, row by row.
void ring(gdi::context& dc, int cx, int cy, int r, int thickness, gdi::color c) {
  const int inner = r - thickness;
  for (int dy = -r; dy <= r; ++dy) {
    const int outer_half = static_cast<int>(std::sqrt(static_cast<float>(r * r - dy * dy)));
    const int inner_half =
        std::abs(dy) < inner
            ? static_cast<int>(std::sqrt(static_cast<float>(inner * inner - dy * dy)))
            : -1;
    if (inner_half < 0) {
      dc.fill_rect({cx - outer_half, cy + dy, cx + outer_half + 1, cy + dy + 1}, {c});
    } else {
      dc.fill_rect({cx - outer_half, cy + dy, cx - inner_half, cy + dy + 1}, {c});
      dc.fill_rect({cx + inner_half + 1, cy + dy, cx + outer_half + 1, cy + dy + 1}, {c});
    }
  }
}

// A filled triangle, row by row.
void triangle(gdi::context& dc, gdi::point a, gdi::point b, gdi::point c, gdi::color colour) {
  const int top = std::min({a.y, b.y, c.y}), bottom = std::max({a.y, b.y, c.y});
  const gdi::point edges[3][2] = {{a, b}, {b, c}, {c, a}};
  for (int y = top; y <= bottom; ++y) {
    float left = 1e9f, right = -1e9f;
    for (const auto& e : edges) {
      const gdi::point p = e[0], q = e[1];
      if ((y < p.y && y < q.y) || (y > p.y && y > q.y) || p.y == q.y) continue;
      const float x = static_cast<float>(p.x) + static_cast<float>(q.x - p.x) *
                                                    static_cast<float>(y - p.y) /
                                                    static_cast<float>(q.y - p.y);
      left = std::min(left, x);
      right = std::max(right, x);
    }
    if (left <= right)
      dc.fill_rect({static_cast<int>(left), y, static_cast<int>(right) + 1, y + 1}, {colour});
  }
}

// Centred text over its shadow below right.
void text_at(gdi::context& dc, int cx, int top, const char* text, int size, gdi::color c,
             gdi::color shadow = {10, 20, 50}) {
  dc.set_background_mode(gdi::background_mode::transparent);
  dc.select(gdi::font::create({.height = -size, .weight = 700}));
  const int w = dc.text_extent(text).width;
  dc.set_text_color(shadow);
  dc.text_out(cx - w / 2 + size / 14, top + size / 14, text);
  dc.set_text_color(c);
  dc.text_out(cx - w / 2, top, text);
}

constexpr gdi::color ink = {240, 244, 252};

// The start screen's buttons: a silver plate with a bevelled rim and the caption in navy
// capitals, which the hover's yellow and the press's green tint keep readable. A caption of two
// lines leaves the middle row of the plate clear between them.
void start_button(gdi::context& dc, const char* first, const char* second) {
  const int w = dc.width(), h = dc.height();
  gradient(dc, {242, 244, 248}, {168, 178, 196});
  for (int k = 0; k < 2 * fine; ++k) {
    const float t = static_cast<float>(k) / (2 * fine);
    const gdi::color light = mix({255, 255, 255}, {215, 220, 230}, t);
    const gdi::color dark = mix({70, 80, 100}, {140, 150, 170}, t);
    dc.fill_rect({k, k, w - k, k + 1}, {light});
    dc.fill_rect({k, k, k + 1, h - k}, {light});
    dc.fill_rect({k, h - k - 1, w - k, h - k}, {dark});
    dc.fill_rect({w - k - 1, k, w - k, h - k}, {dark});
  }
  const gdi::color navy = {22, 42, 96}, highlight = {255, 255, 255};
  const int size = 20 * fine;
  if (second) {
    text_at(dc, w / 2, 5 * fine, first, size, navy, highlight);
    text_at(dc, w / 2, 34 * fine, second, size, navy, highlight);
  } else {
    // One word beside an arrow, the middle column clear between them.
    text_at(dc, w / 2 - 34 * fine, 18 * fine, first, size, navy, highlight);
    line(dc, w / 2 + 12 * fine, h / 2, w / 2 + 50 * fine, h / 2, 5 * fine, navy);
    triangle(dc, {w / 2 + 44 * fine, h / 2 - 11 * fine}, {w / 2 + 62 * fine, h / 2},
             {w / 2 + 44 * fine, h / 2 + 11 * fine}, navy);
  }
}

// --- the tool strip: one pictogram a cell, in cell coordinates 0..100 across and down ---

struct cell_pen {
  gdi::context& dc;
  float left, width, height;
  int x(float u) const { return static_cast<int>(left + u * width / 100.0f); }
  int y(float v) const { return static_cast<int>(v * height / 100.0f); }
  int size(float d) const { return static_cast<int>(d * height / 100.0f); }
  void stroke(float u1, float v1, float u2, float v2, float w = 7.0f, gdi::color c = ink) const {
    line(dc, x(u1), y(v1), x(u2), y(v2), size(w), c);
  }
  void box(float u1, float v1, float u2, float v2, gdi::color c = ink) const {
    dc.fill_rect({x(u1), y(v1), x(u2), y(v2)}, {c});
  }
  void round(float u, float v, float r, gdi::color c = ink) const {
    disc(dc, x(u), y(v), size(r), c);
  }
  void hoop(float u, float v, float r, float w = 7.0f, gdi::color c = ink) const {
    ring(dc, x(u), y(v), size(r), size(w), c);
  }
  void fill(float u1, float v1, float u2, float v2, float u3, float v3, gdi::color c = ink) const {
    triangle(dc, {x(u1), y(v1)}, {x(u2), y(v2)}, {x(u3), y(v3)}, c);
  }
  void word(const char* text, float size_percent) const {
    text_at(dc, x(50), y(50) - size(size_percent) * 5 / 8, text, size(size_percent), ink);
  }
};

constexpr gdi::color plate = {34, 58, 104};

void draw_pictogram(const cell_pen& p, int cell) {
  switch (cell) {
    case 0:  // Load: an open folder
      p.box(22, 30, 44, 38);
      p.box(22, 36, 78, 72);
      p.fill(22, 72, 34, 46, 90, 46, {170, 190, 225});
      p.fill(22, 72, 90, 46, 78, 72, {170, 190, 225});
      break;
    case 1:  // Save: a disk
      p.box(26, 24, 74, 76);
      p.box(36, 24, 64, 42, plate);
      p.box(34, 52, 66, 76, {170, 190, 225});
      break;
    case 2:  // Weather: the sun behind a cloud
      for (int k = 0; k < 8; ++k) {
        const float a = static_cast<float>(k) * 0.785f;
        p.stroke(40 + 14 * std::cos(a), 38 + 14 * std::sin(a), 40 + 22 * std::cos(a),
                 38 + 22 * std::sin(a), 5, {255, 210, 60});
      }
      p.round(40, 38, 11, {255, 210, 60});
      p.round(52, 62, 12);
      p.round(66, 58, 13);
      p.round(38, 66, 9);
      p.box(38, 62, 74, 75);
      break;
    case 3:  // Options: three sliders
      for (int k = 0; k < 3; ++k) {
        const float v = 32 + 18 * static_cast<float>(k);
        p.stroke(22, v, 78, v, 5);
        p.box(30 + 16 * static_cast<float>(k), v - 7, 40 + 16 * static_cast<float>(k), v + 7);
      }
      break;
    case 4:  // Vehicles: an aeroplane seen from above
      p.stroke(50, 20, 50, 80, 9);
      p.fill(18, 54, 50, 40, 82, 54);
      p.fill(34, 80, 50, 70, 66, 80);
      break;
    case 5:  // Sails: a sail boat
      p.stroke(50, 18, 50, 68, 5);
      p.fill(54, 20, 54, 64, 80, 64);
      p.fill(46, 28, 46, 64, 26, 64, {170, 190, 225});
      p.fill(20, 70, 80, 70, 70, 82);
      p.fill(20, 70, 70, 82, 30, 82);
      break;
    case 6:  // GPS: a position mark over its circle
      p.hoop(50, 50, 26, 6);
      p.stroke(50, 16, 50, 84, 5);
      p.stroke(16, 50, 84, 50, 5);
      p.round(50, 50, 7, {255, 120, 90});
      break;
    case 7:  // Map: a folded map
      p.fill(18, 28, 40, 20, 40, 72);
      p.fill(18, 28, 40, 72, 18, 80);
      p.fill(40, 20, 60, 28, 60, 80, {170, 190, 225});
      p.fill(40, 20, 60, 80, 40, 72, {170, 190, 225});
      p.fill(60, 28, 82, 20, 82, 72);
      p.fill(60, 28, 82, 72, 60, 80);
      break;
    case 8:  // HUD: the horizon between two brackets
      p.stroke(22, 26, 22, 74, 6);
      p.stroke(22, 26, 32, 26, 6);
      p.stroke(22, 74, 32, 74, 6);
      p.stroke(78, 26, 78, 74, 6);
      p.stroke(68, 26, 78, 26, 6);
      p.stroke(68, 74, 78, 74, 6);
      p.stroke(32, 50, 68, 50, 5, {120, 255, 140});
      p.stroke(42, 38, 58, 38, 3, {120, 255, 140});
      p.stroke(42, 62, 58, 62, 3, {120, 255, 140});
      break;
    case 9:  // Telescope: a tube on its stand
      p.stroke(22, 56, 74, 28, 12);
      p.stroke(74, 28, 82, 24, 16);
      p.stroke(50, 44, 34, 80, 5);
      p.stroke(50, 44, 66, 80, 5);
      break;
    case 10:  // Panel: a dial and its needle
      p.hoop(50, 52, 28, 6);
      p.stroke(50, 52, 68, 34, 6, {255, 120, 90});
      p.round(50, 52, 5);
      break;
    case 11:  // Echo: sound going down to the sea floor
      p.fill(38, 22, 62, 22, 50, 34);
      for (int k = 0; k < 3; ++k) {
        const float v = 44 + 12 * static_cast<float>(k), half = 12 + 8 * static_cast<float>(k);
        p.stroke(50 - half, v, 50 + half, v, 5);
      }
      p.box(16, 78, 84, 84, {170, 190, 225});
      break;
    case 12:  // MA Radar: a sweep with a ship's echo
      p.hoop(50, 50, 30, 5);
      p.hoop(50, 50, 16, 4, {120, 255, 140});
      p.stroke(50, 50, 72, 30, 5, {120, 255, 140});
      p.round(36, 60, 5, {255, 210, 60});
      break;
    case 13:  // AV Radar: range rings with an aircraft
      p.hoop(50, 56, 28, 5);
      p.hoop(50, 56, 14, 4);
      p.stroke(50, 20, 50, 40, 6, {255, 210, 60});
      p.stroke(40, 30, 60, 30, 6, {255, 210, 60});
      break;
    case 14:  // Auto Pilot
      p.word("AP", 46);
      break;
    case 15:  // Scripts: a page of lines
      p.box(28, 18, 72, 82);
      for (int k = 0; k < 5; ++k) {
        const float v = 30 + 10 * static_cast<float>(k);
        p.box(34, v, k % 2 ? 58 : 66, v + 4, plate);
      }
      break;
    case 16:  // Replay: back to the start
      p.fill(48, 30, 48, 70, 24, 50);
      p.fill(76, 30, 76, 70, 52, 50);
      p.box(18, 30, 24, 70);
      break;
    case 17:  // Night Vis: the moon
      p.round(48, 50, 26, {200, 255, 170});
      p.round(62, 42, 24, plate);
      break;
    case 18:  // Chat: a speech bubble
      p.round(34, 44, 16);
      p.round(66, 44, 16);
      p.box(34, 28, 66, 60);
      p.fill(30, 56, 46, 56, 24, 78);
      break;
    case 19:  // Help
      p.word("?", 64);
      break;
    default:
      break;
  }
}

void tool_strip(gdi::context& dc, int cells) {
  const float width = static_cast<float>(dc.width()) / static_cast<float>(cells);
  for (int i = 0; i < cells; ++i) {
    const int left = static_cast<int>(width * static_cast<float>(i));
    const int right = static_cast<int>(width * static_cast<float>(i + 1));
    for (int y = 0; y < dc.height(); ++y) {
      const float t = static_cast<float>(y) / static_cast<float>(dc.height() - 1);
      dc.fill_rect({left, y, right, y + 1}, {mix({70, 100, 160}, {22, 40, 80}, t)});
    }
    dc.fill_rect({left, 0, right, fine}, {{150, 175, 220}});
    dc.fill_rect({right - fine, 0, right, dc.height()}, {{10, 20, 45}});
    draw_pictogram({dc, static_cast<float>(left), width, static_cast<float>(dc.height())}, i);
  }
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

  struct caption {
    int id;
    const char* first;
    const char* second;
  };
  const caption captions[] = {{234, "LOAD", "SITUATION"},
                              {235, "LAST", "POSITION"},
                              {236, "VIDEO", "SETTINGS"},
                              {237, "KEYS AND", "HELP"},
                              {238, "QUIT", nullptr}};
  for (const caption& c : captions) {
    std::optional<gdi::context> big = gdi::context::create(256 * fine, 64 * fine);
    if (!big) return 1;
    start_button(*big, c.first, c.second);
    std::optional<gdi::context> picture = shrunk(*big);
    if (!picture ||
        !tools::save_picture(folder + "/bitmap/" + std::to_string(c.id) + ".bmp", *picture, false))
      return 1;
  }
  // The map's zoom buttons, keyed: a lens with a minus (195, "out") or a plus (203, "in").
  for (const int id : {195, 203}) {
    std::optional<gdi::context> lens = gdi::context::create(32, 32);
    if (!lens) return 1;
    lens->fill_rect({0, 0, 32, 32}, {{0, 0, 0}});
    ring(*lens, 13, 13, 10, 3, {40, 60, 120});
    line(*lens, 20, 20, 29, 29, 4, {40, 60, 120});
    line(*lens, 8, 13, 18, 13, 3, {200, 30, 30});
    if (id == 203) line(*lens, 13, 8, 13, 18, 3, {200, 30, 30});
    if (!tools::save_picture(folder + "/bitmap/" + std::to_string(id) + ".bmp", *lens, false))
      return 1;
  }
  std::optional<gdi::context> big_strip = gdi::context::create(1024 * fine, 64 * fine);
  if (!big_strip) return 1;
  tool_strip(*big_strip, 20);
  std::optional<gdi::context> strip = shrunk(*big_strip);
  if (!strip || !tools::save_picture(folder + "/bitmap/245.bmp", *strip, false)) return 1;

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
