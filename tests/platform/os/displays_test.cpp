// Display modes as the lists show them: their order, their texts, and what the displays report.
#include "platform/os/displays.h"

#include <gtest/gtest.h>

namespace platform::os {
namespace {

TEST(DisplaysTest, OrdersSixteenBitModesFirstAndDropsTheRest) {
  const std::vector<display_mode> modes = {
      {1920, 1080, 60, format_x8r8g8b8}, {1024, 768, 75, format_r5g6b5},
      {1920, 1080, 60, format_x8r8g8b8}, {800, 600, 60, format_a8r8g8b8},
      {0, 0, 0, format_x8r8g8b8},        {640, 480, 60, format_unknown},
      {1280, 720, 0, format_x8r8g8b8},   {800, 600, 60, format_r5g6b5},
  };
  std::vector<std::string> texts;
  for (const mode_entry& e : order_modes(modes)) {
    EXPECT_EQ(e.text, make_mode_entry(e.mode).text);
    texts.push_back(e.text);
  }
  EXPECT_EQ(texts,
            (std::vector<std::string>{"1024 x 768 x 16 x 75 hz", "800 x 600 x 16 x 60 hz",
                                      "1920 x 1080 x 32 x 60 hz", "1280 x 720 x 32 x 0 hz"}));
}

// Whatever the machine has (a real display, Xvfb or SDL's offscreen display), every adapter
// has a desktop mode and a non-empty mode list in list order, and unknown adapters have none.
TEST(DisplaysTest, ReportsEachDisplayAsAnAdapter) {
  const int count = adapter_count();
  for (int i = 0; i < count; ++i) {
    display_mode desktop;
    ASSERT_TRUE(desktop_mode(i, desktop)) << i;
    EXPECT_GT(desktop.width, 0);
    const std::vector<mode_entry> modes = list_modes(i);
    ASSERT_FALSE(modes.empty()) << i;
    bool wide_seen = false;
    for (const mode_entry& e : modes) {
      EXPECT_EQ(e.text, make_mode_entry(e.mode).text);
      if (e.mode.format == format_x8r8g8b8) {
        wide_seen = true;
      } else {
        EXPECT_EQ(e.mode.format, format_r5g6b5);
        EXPECT_FALSE(wide_seen) << "a 16-bit mode after a 32-bit one: " << e.text;
      }
    }
  }
  display_mode none;
  EXPECT_FALSE(desktop_mode(count, none));
  EXPECT_FALSE(desktop_mode(-1, none));
  EXPECT_EQ(adapter_name(count), "");
  EXPECT_TRUE(display_modes(count, format_x8r8g8b8).empty());
}

}  // namespace
}  // namespace platform::os
