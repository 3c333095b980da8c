// The start screen of the program running in a copy of the default world: where its buttons
// show their pictures, what each button does when clicked, the last-position preview's fade,
// and the news switch kept in the settings.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "app/d3d_app.h"
#include "app/graphics.h"
#include "app/gui.h"
#include "platform/image/image.h"
#include "platform/os/files.h"
#include "platform/os/resources.h"
#include "program_view.h"
#include "scene/scene_proxie.h"
#include "scenery/land.h"
#include "windows/help_windows.h"
#include "windows/message_box.h"

namespace {

using windows_test::program_view;

// The start screen's picture buttons from the top: load, last position, video, keys, quit.
std::vector<gui_rect*> buttons() {
  std::vector<gui_rect*> out;
  for (int i = 0; i < user_interface.rect_count; ++i)
    if (user_interface.rects[i]->kind == rect_toggle) out.push_back(user_interface.rects[i]);
  return out;
}

gui_rect* last_position_picture() {
  return user_interface.first_rect_of_kind(rect_note);
}

std::uint32_t picture_centre(int id) {
  platform::image::image picture;
  EXPECT_TRUE(graphics::image_from_resource(id, false, 4096, picture));
  const platform::image::surface& s = picture.at(0, 0);
  std::uint32_t texel = 0;
  std::memcpy(&texel, s.bytes.data() + s.row_pitch * (s.height / 2) + 4 * (s.width / 2), 4);
  return texel & 0xFFFFFFu;
}

TEST(StartScreen, ButtonsShowTheirPicturesInTheCentredArea) {
  for (const auto& [width, height] : {std::pair{640, 480}, std::pair{1280, 720}}) {
    program_view view(width, height);
    ASSERT_TRUE(view.started());
    ASSERT_EQ(view.width(), width);
    ASSERT_EQ(view.height(), height);
    view.frames(3);
    EXPECT_EQ(user_interface.kind, window_root);
    EXPECT_TRUE(app.start_screen);
    const std::vector<gui_rect*> b = buttons();
    ASSERT_EQ(b.size(), 5u);
    for (int i = 0; i < 5; ++i) {
      const int x = view.px((b[i]->x1 + b[i]->x2) * 0.5f);
      const int y = view.py((b[i]->y1 + b[i]->y2) * 0.5f);
      windows_test::expect_near_colour(
          view.pixel(x, y), picture_centre(234 + i), 8,
          "button " + std::to_string(i) + " at " + std::to_string(width));
    }
    if (width == 1280) {
      // A 4:3 area in the middle of a wide screen: beside it the clear colour stays.
      EXPECT_EQ(view.pixel(40, height / 2), app.clear_color & 0xFFFFFFu);
    }
  }
}

class StartScreenButtons : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(view.started());
    view.frames(2);
    ASSERT_EQ(buttons().size(), 5u);
  }
  program_view view{640, 480};
};

TEST_F(StartScreenButtons, LastPositionEntersTheSceneUnlessItIsAlreadyLeaving) {
  app.start_screen = 0;  // a scene is loading already
  view.click(buttons()[1]);
  EXPECT_EQ(graphics_record.pending_command, 0);
  EXPECT_EQ(user_interface.kind, window_root);

  app.start_screen = 1;
  view.click(buttons()[1]);
  view.settle();
  EXPECT_EQ(user_interface.kind, window_menu_bar);
  EXPECT_FALSE(app.start_screen);
}

// A world that has never saved a position: the first scenery's default situation, its middle
// seen from high above, stands as the last position (never the world's origin under the sea).
TEST_F(StartScreenButtons, LastPositionBeforeAnyWasSavedShowsTheFirstSceneryFromAbove) {
  constexpr const char* last_position = "situations\\# Last Position.txt";
  ASSERT_FALSE(platform::os::path_exists(last_position));
  view.click(buttons()[1]);
  view.frames(5);
  ASSERT_EQ(user_interface.kind, window_menu_bar);
  EXPECT_TRUE(platform::os::path_exists(last_position)) << "written as the last position";

  const land& l = proxie.current_land();
  ASSERT_GT(l.catalogue_count, 0);
  EXPECT_NEAR(proxie.camera_east, (l.catalogue_west[0] + l.catalogue_east[0]) / 2.0f, 0.01f);
  EXPECT_NEAR(proxie.camera_north, (l.catalogue_south[0] + l.catalogue_north[0]) / 2.0f, 0.01f);
  EXPECT_TRUE(proxie.camera_above_water);
  EXPECT_GT(proxie.camera_alt, 1000.0f) << "metres";
}

TEST_F(StartScreenButtons, KeysOpensItsWindowAndQuitEndsTheProgram) {
  view.click(buttons()[3]);
  const gui_window* keys = user_interface.find_child(keys_and_controls_handler);
  ASSERT_NE(keys, nullptr);
  EXPECT_TRUE(keys->fade_in) << "a window of the start screen fades in";

  view.click(buttons()[4]);
  gui_window* quit = user_interface.find_child(quit_handler);
  ASSERT_NE(quit, nullptr);
  EXPECT_EQ(user_interface.find_child(keys_and_controls_handler), nullptr)
      << "only one framed window at a time on the start screen";
  const gui_rect* yes = nullptr;
  for (int i = 0; i < quit->rect_count; ++i)
    if (quit->rects[i]->text && std::strcmp(quit->rects[i]->text, "Yes") == 0) yes = quit->rects[i];
  ASSERT_NE(yes, nullptr);
  view.click(yes);
  view.program.run_passes(20);
  EXPECT_TRUE(view.program.ended());
}

TEST_F(StartScreenButtons, TheNewsSwitchIsKeptInTheSettings) {
  gui_rect* check = user_interface.first_rect_of_kind(rect_check);
  ASSERT_NE(check, nullptr);
  EXPECT_FALSE(check->state);
  view.click(check);
  EXPECT_TRUE(app.check_the_news);
  view.program.finish();
  EXPECT_NE(view.program.folder().read("qzt.ini").find("1\t[check_the_news]"), std::string::npos);
  app.check_the_news = 0;
}

TEST_F(StartScreenButtons, HoveringTheLastPositionButtonFadesItsPictureInAndOut) {
  const gui_rect* last = buttons()[1];
  const float bx = (last->x1 + last->x2) * 0.5f, by = (last->y1 + last->y2) * 0.5f;
  // Frames a tenth of a second apart, through the program's idle clock and GUI update.
  std::uint32_t tick = proxie.last_tick;
  const auto frames = [&tick](int n) {
    for (int i = 0; i < n; ++i) {
      proxie.step_clock_idle_at(tick += 100);
      user_interface.update();
    }
  };
  view.point_at(bx, by);
  frames(100);  // the smoothed frame time settles at 0.1 s; the picture is fully in
  view.point_at(0.0f, -0.9f);
  frames(10);  // and fully out
  ASSERT_FALSE(last_position_picture()->visible);
  view.point_at(bx, by);
  frames(10);
  EXPECT_TRUE(last_position_picture()->visible);
  EXPECT_NEAR(last_position_picture()->fill_colour[3], 128, 1) << "half in after a second";
  view.point_at(0.0f, -0.9f);
  frames(5);
  EXPECT_EQ(last_position_picture()->fill_colour[3], 0) << "out twice as fast";
}

TEST_F(StartScreenButtons, TheLastPositionPictureIsReadAtEachBuild) {
  const auto picture_log_lines = [] {
    const std::string log = app.log_text();
    int n = 0;
    for (std::size_t at = log.find("# Last Position.jpg"); at != std::string::npos;
         at = log.find("# Last Position.jpg", at + 1))
      ++n;
    return n;
  };
  EXPECT_EQ(last_position_picture()->texture, nullptr) << "the world has no last position";

  view.program.folder().write("situations/# Last Position.jpg", "not a picture");
  app.clear_log();
  user_interface.set_screen();
  EXPECT_EQ(last_position_picture()->texture, nullptr);
  EXPECT_LE(picture_log_lines(), 1);

  const platform::os::resource_entry* jpeg = platform::os::find_resource("jpeg", 173);
  ASSERT_NE(jpeg, nullptr);
  view.program.folder().write("situations/# Last Position.jpg",
                              std::string(reinterpret_cast<const char*>(jpeg->data), jpeg->size));
  user_interface.set_screen();
  EXPECT_NE(last_position_picture()->texture, nullptr);
}

}  // namespace
