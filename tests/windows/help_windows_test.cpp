// The Keys and About windows of the program in a copy of the default world: their texts, the
// tabs that switch between them, and the tabs that open the help pages through the opener.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "app/d3d_app.h"
#include "app/graphics.h"
#include "app/gui.h"
#include "platform/os/launch.h"
#include "platform/os/resources.h"
#include "program_view.h"
#include "windows/help_windows.h"

namespace {

using windows_test::program_view;

// Kept outside the fixture because record_start is installed as a plain function pointer and has
// no object to write to. The list outlives each test, so SetUp clears it.
std::vector<std::vector<std::string>>& started() {
  static std::vector<std::vector<std::string>> runs;
  return runs;
}
bool opener_works = true;
// Stands in for the program starter: it launches nothing, copies the arguments up to the
// terminating null pointer, and reports the success or failure the test has chosen.
bool record_start(const char* const* argv) {
  std::vector<std::string> args;
  for (; *argv; ++argv) args.emplace_back(*argv);
  started().push_back(args);
  return opener_works;
}

// The size is passed explicitly, so the data needs no terminator. An unknown id gives an empty
// string.
std::string resource_text(const char* type, int id) {
  const platform::os::resource_entry* r = platform::os::find_resource(type, id);
  return r ? std::string(reinterpret_cast<const char*>(r->data), r->size) : std::string();
}

class HelpWindows : public ::testing::Test {
 protected:
  // The starter is replaced before any tab is clicked, so no test opens a real browser. Each test
  // then begins with the Keys window already requested.
  void SetUp() override {
    ASSERT_TRUE(view.started());
    view.frames(2);
    platform::os::start_detached = record_start;
    started().clear();
    opener_works = true;
    view.click(user_interface.rect(7));  // the start screen's keys button
    view.frames(2);
  }
  // The starter is a global pointer, so it has to be put back for tests that run later in the same
  // process.
  void TearDown() override { platform::os::start_detached = saved_starter; }

  // Gives null for a hidden window as well as for an absent one, so a null result after a click
  // means only that the window is not showing.
  static gui_window* window(gui_handler h) {
    gui_window* w = user_interface.find_child(h);
    return w && w->visible ? w : nullptr;
  }
  // Only rects of the tab kind are compared, so a title or button with the same caption is not
  // picked. Gives null when no tab matches.
  static gui_rect* tab(gui_window* w, const char* caption) {
    for (int i = 0; i < w->rect_count; ++i)
      if (w->rects[i]->kind == rect_tab && std::strcmp(w->rects[i]->text, caption) == 0)
        return w->rects[i];
    return nullptr;
  }
  // The text belongs to the window's last child, not to the window itself, so the window must have
  // a child.
  static const gui_rect* text_area(gui_window* w) {
    return w->last_child()->last_rect_of_kind(rect_text_area);
  }

  // At 600 lines the tabs below the windows are on the screen.
  program_view view{800, 600};
  // Initialised when the fixture is constructed, before SetUp installs the recorder, so it holds
  // the real starter.
  platform::os::program_starter saved_starter = platform::os::start_detached;
};

TEST_F(HelpWindows, TheTabsSwitchBetweenTheKeysAndTheAboutWindow) {
  gui_window* keys = window(keys_and_controls_handler);
  ASSERT_NE(keys, nullptr);
  EXPECT_STREQ(keys->rects[1]->text, "Keys and controls");
  EXPECT_EQ(text_area(keys)->text, resource_text("text", 176));
  EXPECT_TRUE(text_area(keys)->font_2) << "the key list in the fixed-pitch font";

  view.click(tab(keys, "About"));
  EXPECT_EQ(window(keys_and_controls_handler), nullptr);
  gui_window* about = window(help_handler);
  ASSERT_NE(about, nullptr) << "the About window on the next frame";
  // The title is put together from the application's title, a space and string resource 104.
  EXPECT_EQ(std::string(about->rects[1]->text),
            std::string(app.title) + " " + resource_text("string", 104));
  EXPECT_EQ(text_area(about)->text, resource_text("text", 175));
  EXPECT_FALSE(text_area(about)->font_2);

  view.click(tab(about, "Keys"));
  EXPECT_EQ(window(help_handler), nullptr);
  EXPECT_NE(window(keys_and_controls_handler), nullptr);
}

TEST_F(HelpWindows, TheTextFillsItsBoxFromTheTop) {
  gui_window* keys = window(keys_and_controls_handler);
  ASSERT_NE(keys, nullptr);
  // Set to full so that the count of dark pixels doesn't depend on how far the fade has got.
  keys->alpha = 255.0f;  // faded in
  view.frames(1);
  const gui_rect* area = text_area(keys);
  // y grows upwards, so y2 is the top edge; each strip measured below reaches 0.1 down from its
  // starting height.
  const float top = area->y2, middle = (area->y1 + area->y2) * 0.5f;
  EXPECT_GT(view.dark_pixels(area->x1, top - 0.1f, area->x2, top), 40) << "the first line";
  EXPECT_GT(view.dark_pixels(area->x1, middle - 0.1f, area->x2, middle), 40) << "lines below it";
}

TEST_F(HelpWindows, IndexOpensTheHelpPageByItsAbsolutePath) {
  gui_window* keys = window(keys_and_controls_handler);
  ASSERT_NE(keys, nullptr);
  view.click(tab(keys, "Index"));
  // Exactly one start: a second launch from the same click would fail here.
  ASSERT_EQ(started().size(), 1u);
  const std::vector<std::string>& argv = started()[0];
  ASSERT_EQ(argv.size(), 2u) << "the opener and the page, no shell between";
  EXPECT_EQ(argv[0], "xdg-open");
  EXPECT_EQ(argv[1].front(), '/');
  EXPECT_EQ(argv[1], (view.program.folder().path() / "help" / "index.htm").string());
  EXPECT_FALSE(keys->visible);
}

TEST_F(HelpWindows, AFailingOpenerIsLoggedOnceAndTheWindowHidesAnyway) {
  gui_window* keys = window(keys_and_controls_handler);
  ASSERT_NE(keys, nullptr);
  opener_works = false;
  // Drops what startup logged, because the whole log is compared below; that comparison also
  // catches a message written twice.
  app.clear_log();
  view.click(tab(keys, "Changes"));
  EXPECT_FALSE(keys->visible);
  EXPECT_EQ(app.log_text(), "Failed to open tools\\change_log.htm\n");
}

}  // namespace
