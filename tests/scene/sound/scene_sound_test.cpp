// The program's sounds heard through the wave-file backend: the scene sounds at their volumes,
// the ambient wind pitched by the wind and the altitude, the rain and the thunder of a storm, the
// animals' cries, and the music playlist.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "app/d3d_app.h"
#include "app/gui.h"
#include "app/sound_device.h"
#include "app/speech.h"
#include "main_module.h"
#include "platform/math/math.h"
#include "environment/animal.h"
#include "platform/os/keys.h"
#include "platform/os/library.h"
#include "platform/os/messages.h"
#include "platform/os/random.h"
#include "platform/os/time.h"
#include "scene/scene.h"
#include "scene/scene_proxie.h"
#include "scene_graph/sound.h"
#include "support/program_harness.h"
#include "support/temp_folder.h"
#include "test_animal/test_animal_state.h"
#include "wave_builder.h"
#include "wave_output.h"

namespace {

namespace os = platform::os;
using audio_test::capture;
using audio_test::segment;
using clock_type = std::chrono::steady_clock;

constexpr std::uint32_t file_rate = 22050;

// A mono 16-bit tone followed by silence.
audio_test::bytes tone_samples(double hertz, double seconds, double silence_seconds = 0.0) {
  audio_test::bytes samples = audio_test::sine16(hertz, file_rate, seconds, 0.5);
  samples.resize(samples.size() + 2 * static_cast<std::size_t>(silence_seconds * file_rate), 0);
  return samples;
}

std::string as_text(const audio_test::bytes& b) {
  return {b.begin(), b.end()};
}

std::string tone_wave(double hertz, double seconds, double silence_seconds = 0.0) {
  return as_text(
      audio_test::pcm_wave(1, 16, file_rate, tone_samples(hertz, seconds, silence_seconds)));
}

// Every sound setting, so that no value is left over from an earlier test of this process.
std::string sound_settings(int music_on, int volume_music = 1000) {
  return test_support::small_window_settings() + std::to_string(music_on) +
         "\t[music_on]\n1\t[sound_on]\n0\t[speech_on]\n-1500\t[volume_wind]\n"
         "-2000\t[volume_wave]\n-500\t[volume_engine]\n-600\t[volume_sounds]\n" +
         std::to_string(volume_music) + "\t[volume_music]\n";
}

// The tone frequency of one channel over 100 ms from the start of a segment, from its zero
// crossings.
double tone_hz(const std::vector<float>& channel, const segment& s) {
  const std::size_t begin = s.begin + audio_test::frames_of_ms(10.0);
  const std::size_t end = std::min(s.end, begin + audio_test::frames_of_ms(100.0));
  int crossings = 0;
  for (std::size_t i = begin + 1; i < end; ++i) {
    crossings += (channel[i - 1] < 0.0f) != (channel[i] < 0.0f);
  }
  return crossings / 2.0 / (static_cast<double>(end - begin) / audio_test::output_rate);
}

// The stretches of one channel where a tone of the given frequency sounds, in 10 ms windows
// whose power at that frequency is above a threshold, apart by at least 50 ms of quiet. Tones of
// other frequencies that sound at the same time do not hide a stretch.
std::vector<segment> tone_spans(const std::vector<float>& channel, double hertz,
                                double threshold = 1e-4) {
  const std::size_t window = audio_test::frames_of_ms(10.0);
  const double w = 2.0 * 3.14159265358979 * hertz / audio_test::output_rate;
  std::vector<segment> spans;
  int quiet = 5;
  for (std::size_t begin = 0; begin + window <= channel.size(); begin += window) {
    double re = 0.0, im = 0.0;
    for (std::size_t i = 0; i < window; ++i) {
      re += channel[begin + i] * std::cos(w * static_cast<double>(i));
      im += channel[begin + i] * std::sin(w * static_cast<double>(i));
    }
    const double power = (re * re + im * im) / (static_cast<double>(window) * window);
    if (power < threshold) {
      ++quiet;
      continue;
    }
    if (quiet >= 5) spans.push_back({begin, begin});
    spans.back().end = begin + window;
    quiet = 0;
  }
  return spans;
}

float level(const capture& sound, const segment& s) {
  return audio_test::peak(sound.left, s.begin, s.end);
}

// Shift+J as the keyboard sends it, for the next passes of the loop.
void shift_j() {
  const std::pair<std::uint32_t, int> keys[] = {{os::wm_keydown, os::vk_shift},
                                                {os::wm_keydown, 'J'},
                                                {os::wm_keyup, 'J'},
                                                {os::wm_keyup, os::vk_shift}};
  for (const auto& [id, key] : keys) {
    os::post_message(app.main_window, id, static_cast<os::wparam>(key), 0);
  }
}

bool have_encoder() {
  return std::system("command -v lame > /dev/null 2>&1") == 0;
}

// The program started in a folder holding the test's content, with its sound going to a
// wave file and its time kept by how far that file has played.
class program_sound : public ::testing::Test {
 protected:
  void SetUp() override {
    audio_test::use_wave_output();
    os::use_time_source(&audio_test::played_clock());
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    proxie.camera_above_water = 0;
    proxie.camera_alt = 0.0f;
    proxie.wind_speed = 1.0f;
  }

  void TearDown() override {
    if (running_) world.shutdown();
    os::shutdown_windows();
    os::use_time_source(nullptr);
  }

  void start(const std::string& settings) {
    folder.write("qzt.ini", settings);
    running_ = start_program();
    test_support::enter_running_scene();
    ASSERT_TRUE(running_);
    ASSERT_TRUE(sound_card.initialised);
  }

  // Runs the message loop while the device plays on for `ms`, as the program does between its
  // frames.
  void run_ms(int ms) { play_on(ms, true); }
  // Waits while the device plays on for `ms`.
  void wait_ms(int ms) { play_on(ms, false); }

  // Ends the program, which closes the device, and reads what it played.
  capture record() {
    world.shutdown();
    running_ = false;
    capture sound;
    EXPECT_TRUE(audio_test::read_output(sound));
    return sound;
  }

  // The notice of a track that played to its end.
  static void post_notice() {
    os::post_message(app.main_window, os::mm_mcinotify, os::mci_notify_successful, 0);
  }

  void write_mp3(const std::string& name, double hertz, double seconds, double silence) {
    folder.write("tone.wav", tone_wave(hertz, seconds, silence));
    std::filesystem::create_directories(folder.path() / "music");
    const std::string encode = "lame --quiet -b 64 tone.wav music/" + name;
    ASSERT_EQ(std::system(encode.c_str()), 0) << encode;
  }

  test_support::temp_folder folder;
  message_loop loop;

 private:
  // The system's clock only ends a wait on a device that stopped playing.
  void play_on(int ms, bool passes) {
    const std::uint32_t start = os::tick_count();
    const auto give_up = clock_type::now() + std::chrono::milliseconds(ms + 60000);
    while (os::tick_count() - start < static_cast<std::uint32_t>(ms)) {
      ASSERT_LT(clock_type::now(), give_up) << "the device stopped playing";
      if (passes) {
        ASSERT_TRUE(loop.pass());
      } else {
        os::sleep_ms(1);
      }
    }
  }

  bool running_ = false;
};

TEST_F(program_sound, scene_sounds_play_at_the_level_their_volume_gives) {
  for (const char* name : {"thunder", "rain", "click"}) {
    folder.write(std::string("sounds/") + name + ".wav", tone_wave(441.0, 0.15));
  }
  folder.write("sounds/horn.wav", "RIFF\x04\0\0\0WAVE");
  app.clear_log();
  start(sound_settings(0));
  EXPECT_NE(app.log_text().find("Failed to load sounds\\horn.wav"), std::string::npos);
  const auto play = [this](auto action) {
    action();
    wait_ms(250);
  };
  // Loaded at full volume; the settings apply when the volumes are applied.
  play([] { proxie.play_sound(scene::thunder_sound); });
  world.apply_volumes();
  play([] { proxie.play_sound(scene::thunder_sound); });  // -600
  play([] { proxie.play_sound(scene::rain_sound); });     // -2000 of the water sounds
  // With the switch off nothing plays, but volumes still change.
  sound_card.sound_on = 0;
  sound_buffer* click = world.sounds[scene::click_sound].get();
  play([] { proxie.play_sound(scene::click_sound); });
  play([click] { sound_card.restart(click); });
  play([click] { sound_card.play_looping(click); });
  proxie.set_sound_volume(scene::click_sound, -1200);
  sound_card.sound_on = 1;
  play([] { proxie.play_sound(scene::click_sound); });
  play([] { proxie.play_sound_file("sounds\\click.wav"); });  // at the sounds volume
  play([] { proxie.play_sound(scene::horn_sound); });         // failed to load: silent
  play([] { proxie.play_sound(scene::sound_count); });        // no such slot

  const capture sound = record();
  const std::vector<segment> heard = audio_test::find_segments(sound);
  ASSERT_EQ(heard.size(), 5u);
  const float full = level(sound, heard[0]);
  EXPECT_GT(full, 0.2f);
  const float expected[] = {1.0f, 0.501f, 0.1f, 0.251f, 0.501f};
  for (std::size_t i = 1; i < heard.size(); ++i) {
    EXPECT_NEAR(level(sound, heard[i]) / full, expected[i], 0.02f) << "sound " << i;
  }
}

TEST_F(program_sound, the_wind_follows_the_wind_speed_and_the_air_density) {
  // A long 2000 Hz tone: played at f Hz instead of 22050 it is heard at 2000 x f / 22050.
  folder.write("sounds/wind.wav", tone_wave(2000.0, 2.0));
  start(sound_settings(0));
  proxie.wind_speed = 2.0f;
  // The camera's own update measures its altitude and whether it is above the water.
  world.camera.set_position(0.0f, 10.0f, 0.0f);
  run_ms(400);                                    // about 2100 Hz near sea level
  world.camera.set_position(0.0f, -50.0f, 0.0f);  // under water the wind stops
  run_ms(200);
  world.camera.set_position(0.0f, 5000.0f, 0.0f);  // 1301 Hz in the thinner air
  run_ms(400);

  const capture sound = record();
  const std::vector<segment> heard = audio_test::find_segments(sound);
  ASSERT_EQ(heard.size(), 2u);
  EXPECT_NEAR(tone_hz(sound.left, heard[0]), 2000.0 * 2100 / file_rate, 4.0);
  EXPECT_NEAR(tone_hz(sound.left, heard[1]), 2000.0 * 1301 / file_rate, 4.0);
  // The wind played above the water and stopped below.
  EXPECT_GT(heard[0].seconds(), 0.1);
  EXPECT_LT(heard[0].seconds(), 0.6);
}

TEST_F(program_sound, shift_j_silences_the_looping_wind_and_a_second_press_brings_it_back) {
  folder.write("sounds/wind.wav", tone_wave(2000.0, 2.0));
  start(sound_settings(0));
  world.camera.set_position(0.0f, 10.0f, 0.0f);  // above the water: the wind blows
  // The status line moves each message into the history on the next frame: newest first.
  const auto last_message = [] {
    char line[scene_proxie::history_line_size];
    copy_history_line(0, line);
    return std::string(line);
  };
  run_ms(300);
  shift_j();
  run_ms(600);
  EXPECT_EQ(last_message(), "Sound Disabled");
  shift_j();
  run_ms(300);
  EXPECT_EQ(last_message(), "Sound Enabled");

  const capture sound = record();
  const std::vector<segment> heard = audio_test::find_segments(sound);
  ASSERT_EQ(heard.size(), 2u) << "the wind stops while sound is off";
  EXPECT_LT(heard[0].seconds(), 0.6) << "not played on through the silence";
}

// A frightened animal cries without a pause set, and so does one whose plug-in says it is
// alarmed; Shift+J silences both. An animal without its sound says so in the log.
TEST_F(program_sound, animals_cry_until_shift_j_silences_them) {
  constexpr double crier_hz = 600.0, caller_hz = 900.0;
  const std::string still = "0 [min_vel] 0 [max_vel] 1000 [rmax] 1000 [rmin] ";
  folder.write("animals/crier/animal.cfg", still);
  folder.write("animals/crier/animal.wav", tone_wave(crier_hz, 3.0));
  folder.write("animals/caller/animal.cfg", still + "0 [rmin]");
  folder.write("animals/caller/animal.wav", tone_wave(caller_hz, 3.0));
  folder.write("animals/mute/animal.cfg", still);
  const std::filesystem::path plugin = folder.path() / "animals/caller/animal64.so";
  std::filesystem::copy_file(TEST_ANIMAL_WHOLE, plugin);
  std::filesystem::permissions(plugin, std::filesystem::perms::owner_all);
  start(sound_settings(0));
  world.camera.set_position(0.0f, 10.0f, 0.0f);
  run_ms(100);
  app.clear_log();
  world.add_animal("mute");
  EXPECT_EQ(app.log_text(), "Failed to load animals\\mute\\animal.wav\n");
  world.add_animal("crier");
  world.add_animal("caller");
  ASSERT_TRUE(world.animals[2]->plugin_module.is_open()) << app.log_text();
  os::library probe;
  ASSERT_TRUE(probe.open(std::filesystem::canonical(plugin).string()));
  test_animal_fn state = nullptr;
  ASSERT_TRUE(probe.bind("test_animal", state));
  state()->answer[76] = 1;  // alarmed
  run_ms(400);
  shift_j();
  run_ms(600);
  world.remove_all_animals();

  const capture sound = record();
  for (const double hz : {crier_hz, caller_hz}) {
    const std::vector<segment> heard = tone_spans(sound.left, hz);
    ASSERT_EQ(heard.size(), 1u) << hz << " Hz";
    EXPECT_LT(heard[0].seconds(), 1.5) << hz << " Hz: stopped long before the tone's end";
  }
}

TEST_F(program_sound, speech_speaks_while_on_and_once_a_second_by_the_scene_clock) {
  start(sound_settings(0));
  ASSERT_TRUE(narrator.initialised);
  ASSERT_GT(narrator.voice_count, 0);
  char name[8] = "unset";
  narrator.voice_name(narrator.voice_count, name, sizeof name);  // no such voice
  EXPECT_STREQ(name, "unset");
  narrator.voice_name(0, name, sizeof name);
  EXPECT_GT(std::strlen(name), 0u);
  EXPECT_LT(std::strlen(name), sizeof name);

  const auto say_at = [this](std::uint32_t clock_ms) {
    proxie.clock_ms = clock_ms;
    narrator.speak("Hello");
    wait_ms(900);
  };
  narrator.speech_on = 0;
  say_at(1000);  // speech is off
  narrator.speech_on = 1;
  say_at(5000);
  say_at(5600);  // within a second of the last: dropped
  say_at(6000);

  const capture sound = record();
  EXPECT_EQ(audio_test::find_segments(sound, 150.0).size(), 2u);
}

class program_music : public program_sound {
 protected:
  void SetUp() override {
    program_sound::SetUp();
    if (!have_encoder()) GTEST_SKIP() << "no MP3 encoder (lame) installed";
  }
};

TEST_F(program_music, the_intro_comes_first_then_random_other_tracks_at_the_music_volume) {
  const struct {
    const char* name;
    double hertz;
  } tracks[] = {{"a.mp3", 500.0}, {"b.mp3", 700.0}, {"c.mp3", 900.0}, {"intro.mp3", 300.0}};
  for (const auto& t : tracks) write_mp3(t.name, t.hertz, 0.2, 0.1);
  // The choices the program's generator will make among the three other tracks.
  constexpr unsigned seed = 77;
  os::seed_random(seed);
  std::vector<double> expected = {300.0};
  for (int i = 0; i < 3; ++i) expected.push_back(tracks[os::random_int() % 3].hertz);

  start(sound_settings(1, 1500));  // beyond 1000: the intro plays at full volume
  os::seed_random(seed);           // after the start-up's own draws, before the intro ends
  sound_card.volume_music = 500;   // the tracks after it at half
  run_ms(1800);

  const capture sound = record();
  const std::vector<segment> heard = audio_test::find_segments(sound, 40.0);
  ASSERT_GE(heard.size(), expected.size());
  const float intro = level(sound, heard[0]);
  EXPECT_GT(intro, 0.2f);
  for (std::size_t i = 0; i < expected.size(); ++i) {
    EXPECT_NEAR(tone_hz(sound.left, heard[i]), expected[i], expected[i] * 0.03) << "track " << i;
    if (i > 0) {
      EXPECT_NEAR(level(sound, heard[i]) / intro, 0.5f, 0.05f) << "track " << i;
    }
  }
}

// What the music player answered when the start-up built the start screen.
platform::audio::music_result intro_when_built = platform::audio::music_result::ok;

void start_screen_asking_for_the_intro(gui_window* window, int event) {
  if (event == gui_create) {
    intro_when_built = sound_card.send_music_command("setaudio MediaFile volume to 1000");
  }
  empty_root_handler(window, event);
}

TEST_F(program_music, the_intro_begins_after_the_start_screen_is_built) {
  write_mp3("intro.mp3", 300.0, 0.3, 0.0);
  user_interface.hooks.handlers[start_screen_handler_slot] = start_screen_asking_for_the_intro;
  start(sound_settings(1));
  user_interface.hooks.handlers[start_screen_handler_slot] = nullptr;
  EXPECT_EQ(intro_when_built, platform::audio::music_result::unknown_alias) << "not open yet";
  EXPECT_EQ(sound_card.send_music_command("setaudio MediaFile volume to 1000"),
            platform::audio::music_result::ok)
      << "open once the start-up has ended";
}

TEST_F(program_music, stop_does_not_advance_and_with_music_off_a_notice_starts_nothing) {
  // A long intro: the first frames of the running scene build and draw the terrain, which on a
  // busy software renderer can take most of a second before the stop arrives.
  write_mp3("intro.mp3", 300.0, 3.0, 0.0);
  write_mp3("next.mp3", 600.0, 0.2, 0.0);
  start(sound_settings(1));
  run_ms(150);
  sound_card.send_music_command("stop MediaFile");
  run_ms(600);  // a track that the stop had advanced to would be heard by now

  os::post_message(app.main_window, os::mm_mcinotify, 4 /* aborted */, 0);
  run_ms(400);
  sound_card.music_on = 0;
  post_notice();
  run_ms(400);
  sound_card.music_on = 1;
  post_notice();  // the notice itself still works
  run_ms(400);

  const capture sound = record();
  const std::vector<segment> heard = audio_test::find_segments(sound, 40.0);
  ASSERT_EQ(heard.size(), 2u);
  EXPECT_NEAR(tone_hz(sound.left, heard[0]), 300.0, 9.0);
  EXPECT_LT(heard[0].seconds(), 2.5) << "the intro was stopped";
  EXPECT_NEAR(tone_hz(sound.left, heard[1]), 600.0, 18.0);
  EXPECT_GT(heard[1].begin - heard[0].end, audio_test::frames_of_ms(1300.0));
}

TEST_F(program_sound, a_sound_frame_plays_only_within_fifteen_radii) {
  folder.write("sounds/hum.wav", tone_wave(500.0, 3.0));
  start(sound_settings(0));
  sound* source = nullptr;
  ASSERT_EQ(create_sound(nullptr, &source), os::s_ok);
  ASSERT_TRUE(source->load("sounds\\hum.wav"));
  source->set_scale(10.0f, 10.0f, 10.0f);
  source->compute_radius();
  ASSERT_FLOAT_EQ(source->radius, 10.0f);

  const float distances[] = {160.0f, 140.0f, 200.0f};  // beyond, within, beyond 150 m
  for (float d : distances) {
    source->camera_distance = d;
    source->update();
    run_ms(300);
  }
  frame* f = source;
  release_frame(&f);

  const capture sound = record();
  const std::vector<segment> heard = audio_test::find_segments(sound);
  ASSERT_EQ(heard.size(), 1u);
  EXPECT_NEAR(heard[0].seconds(), 0.3, 0.06);
  EXPECT_NEAR(tone_hz(sound.left, heard[0]), 500.0, 5.0);
}

TEST_F(program_sound, rain_sounds_below_the_cloud_base_and_stops_above_it) {
  folder.write("sounds/rain.wav", tone_wave(441.0, 3.0));
  start(sound_settings(0));
  proxie.set_position(0.0, 0.0, 100.0f);
  run_ms(200);
  ASSERT_EQ(proxie.camera_above_water, 1);
  world.sky.apply_weather_number(4.5f);  // rain without a storm
  proxie.cloud_base = proxie.camera_alt + 1000.0f;
  run_ms(400);
  proxie.cloud_base = proxie.camera_alt - 500.0f;  // now above the clouds
  run_ms(400);
  world.sky.apply_weather_number(1.5f);
  const capture sound = record();
  const std::vector<segment> heard = audio_test::find_segments(sound);
  ASSERT_EQ(heard.size(), 1u);
  EXPECT_NEAR(heard[0].seconds(), 0.4, 0.08) << "one play that went on while it rained";
  EXPECT_NEAR(tone_hz(sound.left, heard[0]), 441.0, 5.0);
}

TEST_F(program_sound, a_thunder_clap_follows_each_flash_after_the_distance_delay) {
  constexpr double clap_hz = 300.0, mark_hz = 1200.0;
  folder.write("sounds/thunder.wav", tone_wave(clap_hz, 0.15));
  folder.write("sounds/click.wav", tone_wave(mark_hz, 0.05));
  start(sound_settings(0));
  proxie.set_position(0.0, 0.0, 100.0f);
  run_ms(200);
  ASSERT_EQ(proxie.camera_above_water, 1);
  ASSERT_NE(proxie.current_camera.view, nullptr);
  // A thunderstorm under a full cover of cloud, as a situation sets it.
  const float cover = world.sky.clouds.coverage();
  world.sky.clouds.set_size(1000.0f);
  world.sky.clouds.set_coverage(1.0f);
  proxie.cloud_base = proxie.camera_alt + 1000.0f;
  world.sky.apply_weather_number(5.5f);
  ASSERT_TRUE(world.sky.storm);

  // Each flash is marked in the sound by a click, played as soon as the flash shows. A flash
  // with no puff in view within 5 km stands at its last candidate, wherever that is; the run
  // waits for one less than 5 km ahead while a slot for its clap is free, and lasts until that
  // clap is well past due.
  struct flash_seen {
    std::uint32_t at;
    double delay_ms;  // the distance ahead over the speed of sound
    double lead_ms;   // from the flash frame's clock to the click
    bool slot;        // fewer than four claps were pending
  };
  std::vector<flash_seen> flashes;
  std::size_t target = 0;
  const auto before = [](std::uint32_t a, std::uint32_t b) {
    return static_cast<std::int32_t>(a - b) < 0;
  };
  std::uint32_t end = os::tick_count() + 24000;
  const auto give_up = clock_type::now() + std::chrono::seconds(120);  // a device that stopped
  std::uint32_t longest_pass_ms = 0;
  bool was_flash = world.sky.flash;
  while (before(os::tick_count(), end)) {
    ASSERT_LT(clock_type::now(), give_up);
    const std::uint32_t pass_start = os::tick_count();
    ASSERT_TRUE(loop.pass());
    longest_pass_ms = std::max(longest_pass_ms, os::tick_count() - pass_start);
    if (world.sky.flash && !was_flash) {
      proxie.play_sound(scene::click_sound);
      const std::uint32_t now = os::tick_count();
      const double lead_ms =
          static_cast<double>((os::tick_count() & 0x7FFFFFFFu) - proxie.clock_ms);
      const platform::math::vector3 seen = platform::math::vec3_transform_coord(
          {world.sky.flash_x, 0.0f, world.sky.flash_z}, *proxie.current_camera.view);
      const long pending = std::count_if(flashes.begin(), flashes.end(), [&](const flash_seen& f) {
        return before(now, f.at + static_cast<std::uint32_t>(f.delay_ms));
      });
      flashes.push_back({now, std::max(0.0, seen.z / 0.34), lead_ms, pending < 4});
      if (target == 0 && seen.z > 0.0f && seen.z < 5000.0f && flashes.back().slot) {
        target = flashes.size();
        end = now + static_cast<std::uint32_t>(flashes.back().delay_ms) + 1000;
      }
    }
    was_flash = world.sky.flash;
  }
  // The storm ends, so that no flash goes unmarked while the last click is written out, and the
  // sky clears again for the tests that follow.
  world.sky.apply_weather_number(1.5f);
  world.sky.clouds.set_coverage(cover);
  // Claps still pending would fall due in the next storm of this process.
  std::fill(std::begin(world.sky.thunder_time), std::end(world.sky.thunder_time), 0);
  run_ms(200);
  ASSERT_NE(target, 0u) << flashes.size() << " flashes, none ahead within 5 km";

  const capture sound = record();
  const std::vector<segment> marks = tone_spans(sound.left, mark_hz);
  const std::vector<segment> claps = tone_spans(sound.left, clap_hz);
  ASSERT_EQ(marks.size(), flashes.size());
  std::vector<std::size_t> due;
  for (std::size_t i = 0; i < flashes.size(); ++i) {
    due.push_back(marks[i].begin + audio_test::frames_of_ms(flashes[i].delay_ms) -
                  audio_test::frames_of_ms(flashes[i].lead_ms));
  }
  // A clap is heard the distance delay after its flash: never early, and late by no more than
  // the frame that found it due, and the file's held-back block.
  const std::size_t early = audio_test::frames_of_ms(60.0);
  const std::size_t late = audio_test::frames_of_ms(std::max(400.0, longest_pass_ms + 150.0));
  const auto after = [&](std::size_t flash, const segment& clap) {
    return clap.begin + early >= due[flash] && clap.begin <= due[flash] + late;
  };
  for (const segment& clap : claps) {
    std::size_t i = 0;
    while (i < due.size() && !after(i, clap)) ++i;
    EXPECT_LT(i, due.size()) << "a clap at " << clap.begin * 1.0 / audio_test::output_rate
                             << " s follows no flash at its distance";
    EXPECT_NEAR(clap.seconds(), 0.15, 0.04) << "a clap plays once";
  }
  // The flash ahead is heard once, unless another flash's clap falls due at the same time.
  const long with_it = std::count_if(claps.begin(), claps.end(),
                                     [&](const segment& clap) { return after(target - 1, clap); });
  const long around = std::count_if(due.begin(), due.end(), [&](std::size_t d) {
    return d + 2 * late >= due[target - 1] && d <= due[target - 1] + late;
  });
  EXPECT_GE(with_it, 1) << "no clap";
  EXPECT_LE(with_it, around) << "claps due " << due[target - 1] * 1.0 / audio_test::output_rate
                             << " s, the flash at "
                             << marks[target - 1].begin * 1.0 / audio_test::output_rate << " s";
  // Every other flash with a free slot whose clap fell due well before the storm ended was
  // heard too.
  const std::size_t last = sound.left.size() - audio_test::frames_of_ms(800.0);
  for (std::size_t i = 0; i < flashes.size(); ++i) {
    if (!flashes[i].slot || due[i] >= last) continue;
    EXPECT_TRUE(std::any_of(claps.begin(), claps.end(),
                            [&](const segment& clap) { return after(i, clap); }))
        << "no clap due " << due[i] * 1.0 / audio_test::output_rate << " s";
  }
}

}  // namespace
