// With no sound device the layer stays in its null form: nothing plays and nothing fails.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "platform/audio/device.h"
#include "platform/audio/music.h"
#include "platform/audio/speech.h"
#include "platform/audio/wave.h"

namespace platform::audio {
namespace {

// A configuration that names no existing backend, as on a machine without a sound card.
void use_no_output() {
  // Ties the configuration file to an object's lifetime: written when it is made, deleted when it
  // is destroyed.
  struct conf_file {
    conf_file()
        : path(std::filesystem::temp_directory_path() /
               ("ks_audio_no_device_" + std::to_string(::getpid()) + ".conf")) {
      // The unnamed stream closes at the end of this statement, so the file is complete before the
      // environment points to it.
      std::ofstream(path) << "[general]\ndrivers=no_such_backend\n";
      ::setenv("ALSOFT_CONF", path.c_str(), 1);
    }
    ~conf_file() { std::filesystem::remove(path); }
    std::filesystem::path path;
  };
  // Being static, it is made by the first call and lasts until the process exits, so both tests
  // share one file and later calls do nothing.
  static const conf_file conf;
}

TEST(no_sound_device, the_device_reports_not_initialised_and_makes_nothing) {
  use_no_output();
  std::string logged;
  device output;
  EXPECT_FALSE(output.open([&](const std::string& line) { logged += line; }));
  EXPECT_FALSE(output.initialised());
  // The reason reaches the caller through the log callback, while the return value only says that
  // opening failed.
  EXPECT_NE(logged.find("no sound device"), std::string::npos);

  // These setters have no result to check; the test is that they return normally on a device that
  // never opened.
  output.set_listener_position({1.0f, 2.0f, 3.0f});
  output.set_doppler_factor(2.0f);
  output.commit_deferred();
  wave_data wave;
  // A valid sound, 8-bit mono at 22050 Hz with 128 as its silent level, so the refusal below comes
  // from the device and not from the data.
  wave.format = {wave_format_pcm, 1, 22050, 22050, 1, 8, {}};
  wave.samples.assign(100, 128);
  std::string error;
  EXPECT_EQ(output.create_buffer(wave, &error), nullptr);
  EXPECT_FALSE(error.empty());
  EXPECT_EQ(output.load_wave("/nonexistent.wav"), nullptr);
}

TEST(no_sound_device, music_and_speech_stay_silent) {
  use_no_output();
  device output;
  ASSERT_FALSE(output.open());
  bool notified = false;
  music_player music(output, [&](int) { notified = true; });
  EXPECT_EQ(music.send("open \"music\\intro.mp3\" alias MediaFile"), music_result::not_initialised);
  EXPECT_EQ(music.send("play MediaFile notify"), music_result::not_initialised);
  // The file name is checked before the device: a quote inside it gives `bad_file_name` here,
  // while well-formed commands get `not_initialised`.
  EXPECT_EQ(music.send("open \"a\"b\" alias MediaFile"), music_result::bad_file_name);
  EXPECT_FALSE(notified);

  speech_engine speech;
  EXPECT_FALSE(speech.init(output));
  EXPECT_FALSE(speech.initialised());
  EXPECT_TRUE(speech.voices().empty());
  EXPECT_FALSE(speech.speak("hello", 0));
  // Stopping an engine whose `init` failed must also be harmless.
  speech.stop();
}

}  // namespace
}  // namespace platform::audio
