// The program on a machine without a sound device: sound and speech are off, every sound and
// music operation does nothing, and the sound settings are still kept.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "app/d3d_app.h"
#include "app/sound_device.h"
#include "app/speech.h"
#include "platform/os/messages.h"
#include "scene/scene.h"
#include "scene/scene_proxie.h"
#include "support/program_harness.h"

namespace {

namespace os = platform::os;

// A configuration that names no existing backend, as on a machine without a sound card.
void use_no_output() {
  struct conf_file {
    conf_file()
        : path(std::filesystem::temp_directory_path() /
               ("ks_scene_no_sound_" + std::to_string(::getpid()) + ".conf")) {
      std::ofstream(path) << "[general]\ndrivers=no_such_backend\n";
      ::setenv("ALSOFT_CONF", path.c_str(), 1);
    }
    ~conf_file() { std::filesystem::remove(path); }
    std::filesystem::path path;
  };
  static const conf_file conf;
}

TEST(NoSoundDevice, SoundIsOffAndNothingFails) {
  use_no_output();
  app.clear_log();
  test_support::program_harness program(test_support::small_window_settings() +
                                        "1\t[music_on]\n-700\t[volume_sounds]\n");
  ASSERT_TRUE(program.started());
  app.start_screen = 0;  // the frames of a running scene
  EXPECT_FALSE(sound_card.initialised);
  EXPECT_FALSE(narrator.initialised);
  EXPECT_NE(app.log_text().find("no sound device"), std::string::npos);
  for (const auto& slot : world.sounds) EXPECT_EQ(slot, nullptr);

  proxie.play_sound(scene::click_sound);
  proxie.set_sound_volume(scene::wind_sound, -100);
  proxie.stop_sound(scene::wind_sound);
  proxie.play_sound_file("sounds\\click.wav");
  EXPECT_EQ(world.one_shot_sound, nullptr);
  world.apply_volumes();
  narrator.speak("no one hears this");
  proxie.camera_above_water = 1;
  program.post(os::mm_mcinotify, os::mci_notify_successful);
  EXPECT_TRUE(program.settle());
  EXPECT_TRUE(program.settle());

  program.finish();
  const std::string saved = program.folder().read("qzt.ini");
  EXPECT_NE(saved.find("1\t[music_on]\n"), std::string::npos);
  EXPECT_NE(saved.find("-700\t[volume_sounds]\n"), std::string::npos);
}

}  // namespace
