// The status line's texts and boxes from the program's state, the one-shot message's way into
// the timed message and the history, and its drawing into the glyph batches.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "app/d3d_app.h"
#include "app/graphics.h"
#include "app/gui.h"
#include "app/sound_device.h"
#include "platform/gfx/device.h"
#include "platform/os/messages.h"
#include "scene/scene.h"
#include "scene/scene_proxie.h"
#include "support/headless_device.h"
#include "windows/application_windows.h"
#include "windows/main_menu.h"
#include "windows/status_line.h"

namespace {

// One row of the table: the state to set, then the navigation text and the boxes expected from it,
// in order. The mode goes into proxie.status_detail and the yaw is in radians.
struct status_case {
  const char* name;
  int mode;
  float longitude, latitude, yaw;
  bool paused;
  float rate;
  bool joystick, sound;
  const char* navigation;
  std::vector<std::string> words;
};

class StatusLine : public ::testing::Test {
 protected:
  // These values make the figures of the first row below: 100 m is 328 ft, hour 13.5 is 13:30:00,
  // and a move of 1.0 in a frame of 0.1 s is 10 m/s, or 19 kts.
  void SetUp() override {
    proxie.camera_east = 151.25f;
    proxie.camera_north = -33.5f;
    proxie.camera_alt = 100.0f;
    proxie.hour = 13.5f;
    proxie.frame_time = 0.1f;
    proxie.fps = 25;
    proxie.sim_rate = 1.0f;
    proxie.clock_ms = 50000;
    proxie.show_message_history = 0;
    world.camera.yaw = -1.0f;
    world.camera.move[2] = 1.0f;
    app.paused = 0;
    app.use_joystick = 1;
    sound_card.sound_on = 1;
    std::memset(proxie.status_line, 0, sizeof proxie.status_line);
  }
  // The program's objects are global and outlive the test, so the settings changed here go back
  // before another test reads them.
  void TearDown() override {
    proxie.status_detail = 1;
    proxie.sim_rate = 1.0f;
    proxie.show_message_history = 0;
    app.paused = 0;
  }

  // Takes the same two steps for each check: the state is read into a source, then the texts are
  // made from it. The source does not carry the detail mode, which is why tests set
  // proxie.status_detail even for a source filled by hand.
  static status_line_texts compose() {
    status_source source;
    proxie.read_status_source(source);
    status_line_texts texts;
    compose_status_line(source, texts);
    return texts;
  }
  static std::vector<std::string> words(const status_line_texts& t) {
    return {t.words, t.words + t.word_count};
  }
};

TEST_F(StatusLine, TextsAndStateWordsFollowTheModeAndTheState) {
  // The heading is the negated yaw in degrees, cut towards zero before it wraps: 0.001 gives
  // -0.06, so 000, and 0.03 gives -1.7, cut to -1, so 359. The Joystick and Sound boxes stand for
  // switches that are off, so the rows with both on expect neither.
  const status_case cases[] = {
      {"the example",
       2,
       151.25f,
       -33.5f,
       -1.0f,
       false,
       1.0f,
       true,
       true,
       "151.2500E   33.5000S  328 ft  13:30:00  057 deg  19 kts  25 fps",
       {}},
      {"zero is west and south",
       2,
       0.0f,
       0.0f,
       -1.0f,
       false,
       1.0f,
       true,
       true,
       "  0.0000W    0.0000S  328 ft  13:30:00  057 deg  19 kts  25 fps",
       {}},
      {"a small turn right is north",
       2,
       151.25f,
       -33.5f,
       0.001f,
       false,
       1.0f,
       true,
       true,
       "151.2500E   33.5000S  328 ft  13:30:00  000 deg  19 kts  25 fps",
       {}},
      {"a small turn left wraps",
       2,
       151.25f,
       -33.5f,
       0.03f,
       false,
       1.0f,
       true,
       true,
       "151.2500E   33.5000S  328 ft  13:30:00  359 deg  19 kts  25 fps",
       {}},
      {"paused shows in mode 0 alone",
       0,
       0.0f,
       0.0f,
       0.0f,
       true,
       2.0f,
       false,
       false,
       "",
       {"Paused"}},
      {"rate 1 takes no box",
       1,
       0.0f,
       0.0f,
       0.0f,
       false,
       1.0f,
       false,
       false,
       "25 fps",
       {"Joystick", "Sound"}},
      {"another rate shows",
       1,
       0.0f,
       0.0f,
       0.0f,
       false,
       2.5f,
       true,
       false,
       "25 fps",
       {"Rate x 2.50", "Sound"}},
  };
  // Each row sets every input it names, so nothing carries over from the row before; altitude,
  // time, speed and frame rate stay as SetUp left them.
  for (const status_case& c : cases) {
    proxie.status_detail = c.mode;
    proxie.camera_east = c.longitude;
    proxie.camera_north = c.latitude;
    world.camera.yaw = c.yaw;
    app.paused = c.paused;
    proxie.sim_rate = c.rate;
    app.use_joystick = c.joystick;
    sound_card.sound_on = c.sound;
    const status_line_texts t = compose();
    EXPECT_STREQ(t.navigation, c.navigation) << c.name;
    EXPECT_EQ(words(t), c.words) << c.name;
  }
}

TEST_F(StatusLine, AVehicleNamesItselfFirstAndItsReplayOrDriverNext) {
  status_source driven;
  driven.has_vehicle = true;
  driven.vehicle_name = "Glider 100%s";  // a name is never a format
  driven.replay_playing = true;
  // Both replay numbers are shown divided by five in whole numbers: 52 gives 10 and 101 gives 20.
  driven.replay_index = 52;
  driven.replay_count = 101;
  proxie.status_detail = 1;
  status_line_texts t;
  compose_status_line(driven, t);
  EXPECT_EQ(words(t), (std::vector<std::string>{"Glider 100%s", "Replay [ 10 / 20 ]"}));
  driven.replay_playing = false;
  driven.network_id = 7;
  driven.remote_player = "pilot%d";
  // The same texts object is used again, so composing has to start its word count afresh;
  // otherwise the replay's boxes would still be in front.
  compose_status_line(driven, t);
  EXPECT_EQ(words(t), (std::vector<std::string>{"Glider 100%s", "Controlled [ pilot%d ]"}));
  proxie.status_detail = 0;
  compose_status_line(driven, t);
  EXPECT_EQ(words(t), (std::vector<std::string>{"Controlled [ pilot%d ]"}));
}

TEST_F(StatusLine, AMessageShowsForThreeSecondsAndGoesIntoTheHistory) {
  proxie.set_status("Sim rate x %d", 4);
  take_status_message();
  EXPECT_EQ(proxie.status_line[0], '\0') << "the buffer is emptied";
  EXPECT_EQ(history_line(0), "Sim rate x 4");
  // The message was taken at 50000 ms: it still shows at 52999 and is gone at 53000.
  proxie.clock_ms += 2999;
  ASSERT_NE(compose().message, nullptr);
  EXPECT_STREQ(compose().message, "Sim rate x 4");
  proxie.clock_ms += 1;
  EXPECT_EQ(compose().message, nullptr);

  proxie.show_message_history = 1;
  // The clock stands still from here, so the empty row comes from the history switch and not from
  // the message's age.
  proxie.set_status("%s", "100% sure");
  take_status_message();
  EXPECT_EQ(compose().message, nullptr) << "with the history on, row 2 stays empty";
  EXPECT_EQ(history_line(0), "100% sure");
  EXPECT_EQ(history_line(1), "Sim rate x 4");
}

TEST_F(StatusLine, AFullBufferWithoutItsEndIsReadToItsSizeOnly) {
  // With no terminator in the buffer, a read past its end would bring y characters into the
  // message and the history.
  std::memset(proxie.status_line, 'x', sizeof proxie.status_line);
  std::memset(proxie.scenery_name, 'y', sizeof proxie.scenery_name);  // the field after it
  take_status_message();
  const std::string full(sizeof proxie.status_line, 'x');
  EXPECT_EQ(history_line(0), full);
  EXPECT_EQ(compose().message, full);
  EXPECT_EQ(std::string(proxie.status_line, sizeof proxie.status_line),
            std::string(sizeof proxie.status_line, '\0'));
  // The name was left without a terminator too, and later readers of this global need one.
  proxie.scenery_name[0] = '\0';
}

TEST_F(StatusLine, AOnePixelScreenBuildsBothRootsAndDrawsNoHistory) {
  platform::os::window* w = test_support::open_headless_device(1, 1, "one pixel");
  ASSERT_NE(w, nullptr);
  install_application_windows(user_interface);
  user_interface.visible = true;
  user_interface.kind = window_root;
  user_interface.set_screen();
  EXPECT_EQ(user_interface.kind, window_root);
  user_interface.set_handler(main_menu_handler);
  user_interface.set_screen();  // a reset keeps the menu bar
  ASSERT_EQ(user_interface.kind, window_menu_bar);
  const gui_rect* strip = user_interface.last_rect();
  // A division by zero in the layout at this size would show up as an infinite or undefined edge.
  EXPECT_TRUE(std::isfinite(strip->x1) && std::isfinite(strip->y2));
  proxie.show_message_history = 1;
  push_message("a line");
  draw_status_line(user_interface);  // no line of the history fits
  // Taken down in order of dependence: the interface drops its hooks and contents while the device
  // still exists, then the device goes, and the windows last.
  user_interface.hooks = {};
  user_interface.clear();
  app.device.reset();
  platform::os::shutdown_windows();
}

}  // namespace
