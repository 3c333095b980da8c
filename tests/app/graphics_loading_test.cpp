// The loading screens: the bar's sweep over loading time, the start-up splash's text strip,
// hiding without a screen, resource textures, and the bar drawn on the device.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <vector>

#include "app/d3d_app.h"
#include "app/graphics.h"
#include "app/gui.h"
#include "device_fixture.h"
#include "platform/gdi/context.h"
#include "platform/gfx/device.h"
#include "platform/gfx/resources.h"
#include "platform/os/messages.h"
#include "platform/os/time.h"
#include "scene/scene_proxie.h"

namespace {

namespace gfx = platform::gfx;
namespace os = platform::os;

// Stored tick counts keep only their low 31 bits, so a raw os::tick_count() is masked with this
// before it is compared with them or written to them.
constexpr std::uint32_t tick_mask = 0x7FFFFFFFu;

// A sweep is 10000 ms, so 12300 ms of loading leaves 2300 ms in the second sweep, which is 23
// percent. A tick lower than the previous one must not count as a huge interval, hence the two
// cases that expect 0.
TEST(LoadingProgress, TheBarSweepsOnceEveryTenSecondsOfLoading) {
  struct step_case {
    const char* what;
    std::uint32_t start;
    std::vector<std::uint32_t> ticks;  // the counts made while loading
    int percent;
  };
  const step_case cases[] = {
      {"12.3 s in one count", 1000, {13300}, 23},
      {"12.3 s in counts of 0.5 s and a rest", 1000, {}, 23},
      {"the 31-bit tick count wrapping restarts the sweep", tick_mask - 500, {12300}, 0},
      {"a count going backwards adds nothing", 50000, {40000}, 0},
  };
  for (step_case c : cases) {
    // The empty list marks the stepped case: 24 counts of 500 ms and one of 300 ms add up to the
    // same 12300 ms, so the result may not depend on how often progress is counted. The loop
    // variable is a copy because it is filled here.
    if (c.ticks.empty()) {
      for (std::uint32_t t = 500; t <= 12000; t += 500) c.ticks.push_back(c.start + t);
      c.ticks.push_back(c.start + 12300);
    }
    graphics g;
    g.previous_tick = c.start;
    for (std::uint32_t t : c.ticks) g.count_progress(t);
    EXPECT_EQ(g.progress_percent(), c.percent) << c.what;
    EXPECT_EQ(g.progress_tick, c.ticks.back() & tick_mask) << c.what;
  }
}

TEST(LoadingProgress, HidingWithoutAScreenOnlyResetsTheProgress) {
  graphics g;
  g.progress_ms = 4321;
  // A stale value that hiding has to replace with the current tick; kept, it would make the next
  // count take in all the time since.
  g.previous_tick = 7;
  const std::uint32_t before = os::tick_count() & tick_mask;
  g.hide_loading_screen();
  EXPECT_EQ(g.progress_ms, 0);
  EXPECT_FALSE(g.progress_on);
  EXPECT_FALSE(g.splash_on);
  EXPECT_GE(g.previous_tick, before);
  EXPECT_EQ(g.splash_picture(), nullptr);
}

class Splash : public ::testing::Test {
 protected:
  void SetUp() override {
    // SDL picks its video driver when it initialises, so the variable must be set before
    // init_windows.
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    ASSERT_TRUE(os::init_windows());
  }
  void TearDown() override {
    // g is a fixture member and is destroyed only after TearDown, so the splash is closed here
    // while the window system still runs.
    g.hide_loading_screen();
    os::shutdown_windows();
  }

  // Whether the picture's pixel lies between the strip's two colours (text edges are smoothed).
  bool in_strip_colours(int x, int y) const {
    const std::uint32_t p = g.splash_picture()->pixel(x, y);
    const int r = static_cast<int>(p >> 16 & 0xFFu), gr = static_cast<int>(p >> 8 & 0xFFu);
    const int b = static_cast<int>(p & 0xFFu);
    // A smoothed pixel mixes dark blue (0, 0, 127) with white: red and green stay equal while blue
    // climbs from 127 at half their rate. Half coverage gives about (128, 128, 191), and 191 - 127
    // = 64 matches 128 / 2; the slack of 1 absorbs rounding.
    return std::abs(r - gr) <= 1 && b >= 126 && b - 127 >= r / 2 - 1;
  }
  // Counts only fully white pixels in the strip's rows 240 to 259, with x2 excluded, so smoothed
  // text edges do not add to it.
  int white_pixels(int x1, int x2) const {
    int n = 0;
    for (int y = 240; y < 260; ++y)
      for (int x = x1; x < x2; ++x) n += g.splash_picture()->pixel(x, y) == white;
    return n;
  }

  static constexpr std::uint32_t white = 0xFFFFFFFFu, dark_blue = 0xFF00007Fu;
  graphics g;
};

TEST_F(Splash, BeforeTheDeviceTheLoadingTextGoesWhiteOnDarkBlueIntoTheStrip) {
  g.show_loading_screen();
  ASSERT_TRUE(g.splash_on);
  ASSERT_NE(g.splash_picture(), nullptr);
  const platform::gdi::context& picture = *g.splash_picture();
  EXPECT_EQ(picture.width(), 350);
  EXPECT_EQ(picture.height(), 260);
  // Samples above, left and right of the strip, taken before any text is drawn. The strip covers x
  // 10 to 239, so x = 9 is the column directly beside it.
  const std::uint32_t around[3] = {picture.pixel(100, 200), picture.pixel(9, 250),
                                   picture.pixel(245, 250)};

  g.draw_splash_text("WWWWWWWWWWWWWWW");
  EXPECT_GT(white_pixels(10, 60), 20);
  EXPECT_GT(white_pixels(150, 240), 20);
  for (int y = 240; y < 260; ++y)
    for (int x = 10; x < 240; ++x) ASSERT_TRUE(in_strip_colours(x, y)) << x << ", " << y;
  EXPECT_EQ(picture.pixel(12, 259), dark_blue);
  // The strip stops at its rectangle: text past it is cut, the picture around it kept.
  EXPECT_EQ(picture.pixel(100, 200), around[0]);
  EXPECT_EQ(picture.pixel(9, 250), around[1]);
  EXPECT_EQ(picture.pixel(245, 250), around[2]);

  // A second message replaces the first.
  g.draw_splash_text("i");
  // Nothing white may remain from x = 30 on, which holds only if the strip is filled again before
  // the new text is drawn.
  EXPECT_GT(white_pixels(10, 30), 0);
  EXPECT_EQ(white_pixels(30, 240), 0);

  // A second show keeps the splash; hiding closes it.
  g.show_loading_screen();
  // The same address means that the second show did not build a new picture. The reference must
  // not be read once the splash is hidden.
  EXPECT_EQ(g.splash_picture(), &picture);
  g.hide_loading_screen();
  EXPECT_FALSE(g.splash_on);
  EXPECT_EQ(g.splash_picture(), nullptr);
}

TEST(SplashMessages, LoadingTextsDrawOnTheSplashUnlessQuiet) {
  setenv("SDL_VIDEODRIVER", "offscreen", 1);
  ASSERT_TRUE(os::init_windows());
  // The proxie's messages go to the global graphics_record, so this test shows the splash there
  // and has to hide it itself before the windows shut down.
  graphics_record.show_splash();
  ASSERT_NE(graphics_record.splash_picture(), nullptr);
  const platform::gdi::context& picture = *graphics_record.splash_picture();
  // Takes a snapshot of the strip's 230 x 20 pixels, so that two moments can be compared whole.
  auto strip = [&] {
    std::vector<std::uint32_t> pixels;
    for (int y = 240; y < 260; ++y)
      for (int x = 10; x < 240; ++x) pixels.push_back(picture.pixel(x, y));
    return pixels;
  };
  proxie.loading_message("Loading %s", "Sounds");
  const std::vector<std::uint32_t> shown = strip();

  proxie.quiet = 1;  // a loader thread's text is stored, not drawn
  proxie.loading_message("%s", "WWWWWWWWWWWW");
  EXPECT_EQ(proxie.loading_text_copy(), "WWWWWWWWWWWW");
  EXPECT_EQ(strip(), shown);

  proxie.quiet = 0;  // the main thread's redraw shows the stored text
  proxie.redraw_loading_text();
  EXPECT_EQ(proxie.loading_text_copy(), "WWWWWWWWWWWW");
  EXPECT_NE(strip(), shown);

  graphics_record.hide_loading_screen();
  os::shutdown_windows();
}

class LoadingDevice : public app_test::app_device {
 protected:
  void TearDown() override {
    // The progress and the texture are let go before the base class resets the device they were
    // made on.
    g.end_progress();
    if (created) created->release();
    app_device::TearDown();
  }
  graphics g;
  gfx::texture* created = nullptr;
};

TEST_F(LoadingDevice, AMissingResourceReleasesTheTextureHeldAndLeavesNull) {
  gfx::texture* held = nullptr;
  ASSERT_EQ(
      app.device->create_texture(4, 4, 1, 0, gfx::format::a8r8g8b8, gfx::pool::managed, &held),
      os::s_ok);
  // The count goes from 1 to 2 here, the failed call takes it back to 1, and the test's own
  // release below returns 0. Without the extra reference the texture could not be examined after
  // the call.
  held->add_ref();
  gfx::texture* slot = held;
  EXPECT_FALSE(graphics::texture_from_resource(9999, &slot, false));
  EXPECT_EQ(slot, nullptr);
  EXPECT_EQ(held->release(), 0u);  // the call let go of its reference
}

TEST_F(LoadingDevice, ResourceTexturesComePlainOrKeyed) {
  ASSERT_TRUE(graphics::texture_from_resource(173, &created, false));
  const std::uint32_t w = created->width(0), h = created->height(0);
  // A power of two shares no bit with the number below it: 512 & 511 is 0, while 350 & 349 is 348.
  EXPECT_EQ(w & (w - 1), 0u);
  EXPECT_EQ(h & (h - 1), 0u);
  EXPECT_GT(created->level_count(), 1u);

  ASSERT_TRUE(graphics::texture_from_resource(171, &created, true));
  EXPECT_EQ(created->get_format(), gfx::format::a1r5g5b5);
  EXPECT_EQ(created->level_count(), 1u);
}

TEST_F(LoadingDevice, TheBarFillsWithTheLoadingTime) {
  // Overlay units across the whole back buffer: the bar spans x 32..96, y 46..50.
  proxie.screen_projection = proxie.identity_world;
  g.start_progress();
  ASSERT_TRUE(g.progress_on);
  // Drawing counts the time since previous_tick, so moving that back 5000 ms yields 50 percent at
  // once; the upper bound of 60 leaves about a second for slow runs.
  g.previous_tick = (os::tick_count() & tick_mask) - 5000;  // half a sweep loaded
  g.draw_loading_progress("Loading Textures");
  EXPECT_GE(g.progress_percent(), 50);
  EXPECT_LT(g.progress_percent(), 60);

  gfx::surface* back = nullptr;
  ASSERT_EQ(app.device->get_back_buffer(&back), os::s_ok);
  std::vector<gfx::argb> row;
  // One row through the middle of the bar's height.
  EXPECT_EQ(app.device->read_pixels(back, {0, 48, app_test::back_width, 49}, row), os::s_ok);
  back->release();
  ASSERT_EQ(row.size(), static_cast<std::size_t>(app_test::back_width));
  auto red = [&](int x) { return (row[static_cast<std::size_t>(x)] >> 16) & 0xFFu; };
  auto green = [&](int x) { return (row[static_cast<std::size_t>(x)] >> 8) & 0xFFu; };
  auto blue = [&](int x) { return row[static_cast<std::size_t>(x)] & 0xFFu; };
  // Filled: between cyan below and blue above, no red.
  for (int x : {36, 44, 56}) {
    EXPECT_EQ(red(x), 0u) << x;
    EXPECT_GT(blue(x), 0xB0u) << x;
    EXPECT_GT(green(x), 0x20u) << x;
    EXPECT_LT(green(x), 0xE0u) << x;
  }
  // Not yet filled: the white picture quad under the panel shows through.
  for (int x : {84, 90}) EXPECT_GT(red(x), 0xC0u) << x;

  g.end_progress();
  EXPECT_FALSE(g.progress_on);
  EXPECT_EQ(g.progress_ms, 0);
}

}  // namespace
