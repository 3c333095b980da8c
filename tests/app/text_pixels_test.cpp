// The GUI's text on the program's own device at two window sizes, read back from the frames the
// program drew: the message box's label keeps its glyph height in pixels, its stems stay sharp,
// and the title bar's text is white.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "app/d3d_app.h"
#include "app/gui.h"
#include "platform/gfx/device.h"
#include "platform/os/messages.h"
#include "support/program_harness.h"

namespace {

namespace gfx = platform::gfx;
namespace os = platform::os;

// The darkest channel: white text is bright in all three, black text dark in all three.
int brightness(gfx::argb c) {
  return std::min(
      {static_cast<int>(c >> 16 & 255), static_cast<int>(c >> 8 & 255), static_cast<int>(c & 255)});
}

// A block of the last frame, given in the root window's units (320 pixels to the unit across
// and 240 up from the centre of the view, whatever its size).
struct block {
  int width = 0, height = 0;
  std::vector<int> bright;  // brightness row by row
  int at(int x, int y) const { return bright[static_cast<std::size_t>(y * width + x)]; }
};

block read_block(float x1, float y1, float x2, float y2) {
  const gfx::present_parameters& p = app.device->parameters();
  const int cx = static_cast<int>(p.back_buffer_width / 2);
  const int cy = static_cast<int>(p.back_buffer_height / 2);
  const os::rect r{cx + static_cast<int>(x1 * 320.0f), cy - static_cast<int>(y2 * 240.0f),
                   cx + static_cast<int>(x2 * 320.0f), cy - static_cast<int>(y1 * 240.0f)};
  gfx::surface* bb = nullptr;
  app.device->get_back_buffer(&bb);
  std::vector<gfx::argb> pixels;
  EXPECT_EQ(app.device->read_pixels(bb, r, pixels), os::s_ok);
  bb->release();
  block b{r.right - r.left, r.bottom - r.top, {}};
  for (gfx::argb c : pixels) b.bright.push_back(brightness(c));
  b.bright.resize(static_cast<std::size_t>(b.width * b.height));
  return b;
}

struct label_measure {
  int glyph_rows = 0;      // rows from the top of the tallest glyph to the bottom of the lowest
  int longest_blur = 0;    // the longest run of half-dark pixels along a row
  int white_in_title = 0;  // pixels of the title bar as bright as white text
};

// Dark text on the light body: glyph pixels are darker than a third of the body's brightness;
// half-dark ones, between the text and the body, are what filtering across a stem leaves. The
// body's shade changes from its top to its bottom, so the thresholds follow it.
label_measure measure_message_box() {
  label_measure m;
  // The box of a short message: its label, left of the picture, and its title bar.
  const block label = read_block(-0.49f, -0.04f, 0.25f, 0.18f);
  const int body = *std::max_element(label.bright.begin(), label.bright.end());
  const int dark = body / 3, half_dark = body * 2 / 3;
  int first = -1, last = -1;
  for (int y = 0; y < label.height; ++y) {
    int run = 0;
    for (int x = 0; x < label.width; ++x) {
      const int b = label.at(x, y);
      if (b < dark) {
        if (first < 0) first = y;
        last = y;
      }
      run = b >= dark && b <= half_dark ? run + 1 : 0;
      m.longest_blur = std::max(m.longest_blur, run);
    }
  }
  m.glyph_rows = first < 0 ? 0 : last - first + 1;
  const block title = read_block(-0.5f, 0.24f, 0.38f, 0.3f);  // short of the buttons
  for (int v : title.bright) m.white_in_title += v >= 240 ? 1 : 0;
  return m;
}

// The client area made width x height; the device follows it with a reset, which rebuilds the
// start screen, and the box is asked for on it.
label_measure message_box_at(test_support::program_harness& program, int width, int height) {
  const os::rect outer = os::window_rect(app.main_window);
  const os::rect client = os::client_rect(app.main_window);
  os::set_window_rect(app.main_window, outer.left, outer.top,
                      width + (outer.right - outer.left) - client.right,
                      height + (outer.bottom - outer.top) - client.bottom);
  EXPECT_TRUE(program.settle());
  EXPECT_EQ(app.device->parameters().back_buffer_width, static_cast<std::uint32_t>(width));
  EXPECT_EQ(app.device->parameters().back_buffer_height, static_cast<std::uint32_t>(height));
  user_interface.message_box(nullptr, "Hello", "HHHH llll", 1, 0, "");
  EXPECT_TRUE(program.settle());
  return measure_message_box();
}

TEST(TextPixels, ALabelKeepsItsPixelSizeAndSharpStemsAtEveryWindowSize) {
  test_support::program_harness program;
  ASSERT_TRUE(program.started());
  const label_measure small = message_box_at(program, 640, 480);
  const label_measure large = message_box_at(program, 1280, 960);
  for (const label_measure& m : {small, large}) {
    EXPECT_GE(m.glyph_rows, 8) << "the label's text is drawn";
    EXPECT_LE(m.longest_blur, 1) << "no stem smeared across two pixels";
    EXPECT_GE(m.white_in_title, 20) << "white text on the title bar";
  }
  EXPECT_NEAR(small.glyph_rows, large.glyph_rows, 1);
}

}  // namespace
