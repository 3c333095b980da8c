// The sound device and its buffers, heard through the wave-file backend: levels, rates,
// play positions, looping, 3D placement with deferred settings, Doppler and the source pool.
#include "platform/audio/device.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <thread>

#include "platform/audio/wave.h"
#include "wave_builder.h"
#include "wave_output.h"

namespace platform::audio {
namespace {

using audio_test::capture;
using audio_test::segment;

// Plays short tones through the device while its output goes to a wave file, then measures the
// lengths and peaks of the sounds found there. The tests run in real time: start a sound, wait
// until it has ended with some silence after it, start the next, and finally call `record`, which
// closes the device, so nothing can be played afterwards. The silence is what separates one
// segment from the next, so a wait shorter than its tone would merge two sounds and break the
// counts. The tests of source sharing and loading mostly ask the buffers directly instead.
void wait_ms(int ms) {
  std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

// Builds a 16-bit PCM sine of 441 Hz. The byte rate and frame size follow from the channels: mono
// at 11025 Hz has 2 bytes a frame and 22050 bytes a second.
wave_data tone(double seconds, double amplitude = 0.8, std::uint16_t channels = 1,
               std::uint32_t rate = audio_test::output_rate) {
  wave_data wave;
  wave.format = {wave_format_pcm,
                 channels,
                 rate,
                 rate * 2u * channels,
                 static_cast<std::uint16_t>(2 * channels),
                 16,
                 {}};
  wave.samples = audio_test::sine16(441.0, rate, seconds, amplitude, channels);
  return wave;
}

class sound_output : public ::testing::Test {
 protected:
  void SetUp() override {
    // The output has to be chosen before the device is opened, which is the next step.
    audio_test::use_wave_output();
    ASSERT_TRUE(output.open());
  }

  std::unique_ptr<sound_buffer> make(const wave_data& wave) {
    std::string error;
    auto buffer = output.create_buffer(wave, &error);
    // A failure is noted but does not stop the test, and the null buffer is still returned to the
    // caller.
    EXPECT_TRUE(buffer) << error;
    return buffer;
  }

  // Closes the device and reads what it wrote.
  capture record() {
    // Closed first, so that the file is complete when it is read. The test's own buffers are still
    // alive at this point and are destroyed after the device has closed.
    output.close();
    capture sound;
    EXPECT_TRUE(audio_test::read_output(sound));
    return sound;
  }

  device output;
};

TEST_F(sound_output, volume_in_hundredths_of_a_decibel_sets_the_level) {
  auto buffer = make(tone(0.15));
  // The gain is 10^(volume/2000): -600 gives 0.501 and -2000 gives 0.1. The last 0 shows that full
  // level comes back after silence.
  const int volumes[] = {0, -600, -2000, -10000, 0};
  for (int volume : volumes) {
    buffer->set_volume(volume);
    buffer->restart();
    wait_ms(250);
  }
  const capture sound = record();
  const std::vector<segment> heard = audio_test::find_segments(sound);
  // Five plays give four segments, so heard[3] is the fifth play, not the one at -10000.
  ASSERT_EQ(heard.size(), 4u) << "the sound at -10000 is silent";
  const float full = audio_test::peak(sound.left, heard[0].begin, heard[0].end);
  // Checked before the ratios, which would mean nothing if the first sound were close to silence.
  EXPECT_GT(full, 0.3f);
  EXPECT_NEAR(audio_test::peak(sound.left, heard[1].begin, heard[1].end) / full, 0.501f, 0.03f);
  EXPECT_NEAR(audio_test::peak(sound.left, heard[2].begin, heard[2].end) / full, 0.1f, 0.01f);
  EXPECT_NEAR(audio_test::peak(sound.left, heard[3].begin, heard[3].end) / full, 1.0f, 0.03f);
}

TEST_F(sound_output, frequency_is_relative_to_the_buffers_own_rate) {
  // A 0.2 s sound at 11025 Hz; its length shows the playback rate.
  auto buffer = make(tone(0.2, 0.8, 1, 11025));
  // Twice the rate halves the 0.2 s to 0.1 s, and half of it, 5512, doubles it to 0.4 s. The 50
  // leaves the earlier 22050 in force, hence 0.1 s again, and 0 returns to the buffer's own rate.
  const struct {
    int hertz;
    double seconds;
  } steps[] = {
      {0, 0.2}, {22050, 0.1}, {50, 0.1} /* out of range: ignored */, {5512, 0.4}, {0, 0.2}};
  for (const auto& step : steps) {
    buffer->set_frequency(step.hertz);
    buffer->restart();
    wait_ms(static_cast<int>(step.seconds * 1000.0) + 120);
  }
  const std::vector<segment> heard = audio_test::find_segments(record());
  ASSERT_EQ(heard.size(), std::size(steps));
  for (std::size_t i = 0; i < heard.size(); ++i) {
    EXPECT_NEAR(heard[i].seconds(), steps[i].seconds, 0.006) << "step " << i;
  }
}

// `play` resumes from the stop position, or starts over if the sound had ended; `restart` begins
// at the start in either case.
TEST_F(sound_output, play_continues_where_stop_left_and_restart_rewinds) {
  auto buffer = make(tone(0.4));
  buffer->play(false);  // a: stopped after about 0.1 s
  wait_ms(100);
  buffer->stop();
  wait_ms(150);
  buffer->play(false);  // b: the rest
  wait_ms(550);
  output.commit_deferred();  // hands the finished source back
  buffer->play(false);       // c: after the end, the whole sound again
  wait_ms(550);
  buffer->play(false);  // d: stopped after about 0.1 s
  wait_ms(100);
  buffer->stop();
  wait_ms(150);
  buffer->restart();  // e: from the beginning
  wait_ms(550);

  const std::vector<segment> heard = audio_test::find_segments(record());
  ASSERT_EQ(heard.size(), 5u);
  EXPECT_LT(heard[0].seconds(), 0.2);
  // Timing decides where the stop falls, so only the sum is exact: together the two parts are the
  // whole tone, with nothing lost or repeated.
  EXPECT_NEAR(heard[0].seconds() + heard[1].seconds(), 0.4, 0.01);
  EXPECT_NEAR(heard[2].seconds(), 0.4, 0.005);
  EXPECT_LT(heard[3].seconds(), 0.2);
  // Had `restart` continued from the stop before it, only about 0.3 s would be heard.
  EXPECT_NEAR(heard[4].seconds(), 0.4, 0.005);
}

TEST_F(sound_output, looping_plays_until_stopped) {
  auto buffer = make(tone(0.1));
  buffer->play(true);
  wait_ms(400);
  buffer->stop();
  const std::vector<segment> heard = audio_test::find_segments(record());
  // The 0.1 s tone repeats about four times, yet it is one segment: the joins between rounds leave
  // no gap.
  ASSERT_EQ(heard.size(), 1u);
  EXPECT_GT(heard[0].seconds(), 0.35);
}

// One looping sound passes through four stages of about 200 ms: near, moved but not committed,
// committed at a quarter, and to the right.
TEST_F(sound_output, three_d_settings_wait_for_the_commit) {
  auto buffer = make(tone(0.1));
  buffer->play(true);
  wait_ms(200);
  buffer->set_position({0.0f, 0.0f, 4.0f});  // four minimum distances ahead: a quarter
  wait_ms(200);
  output.commit_deferred();
  wait_ms(200);
  buffer->set_position({5.0f, 0.0f, 0.0f});  // to the right, at its minimum distance
  // Both settings take effect in the same commit. At distance 5 with a minimum distance of 5 the
  // sound is not weakened, so only its direction changes.
  buffer->set_min_distance(5.0f);
  output.commit_deferred();
  wait_ms(200);
  buffer->stop();

  const capture sound = record();
  const std::vector<segment> heard = audio_test::find_segments(sound);
  ASSERT_EQ(heard.size(), 1u);
  const std::size_t start = heard[0].begin;
  // Times count from the start of the sound, not of the file. The windows used below keep away
  // from the stage borders, where the level is changing.
  auto window = [&](const std::vector<float>& channel, int from_ms, int to_ms) {
    return audio_test::peak(channel, start + audio_test::frames_of_ms(from_ms),
                            start + audio_test::frames_of_ms(to_ms));
  };
  const float near = window(sound.left, 20, 180);
  EXPECT_NEAR(window(sound.left, 220, 380) / near, 1.0f, 0.03f) << "not yet committed";
  EXPECT_NEAR(window(sound.left, 450, 580) / near, 0.25f, 0.03f);
  EXPECT_GT(window(sound.right, 650, 780), 3.0f * window(sound.left, 650, 780));
}

TEST_F(sound_output, the_listener_hears_from_its_own_position_and_heading) {
  auto buffer = make(tone(0.1));
  buffer->set_position({0.0f, 0.0f, 5.0f});
  buffer->set_min_distance(5.0f);
  // With y up and the listener turned from +z to +x, a sound at +z lies to the left.
  output.set_listener_orientation({1.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f});  // facing +x
  output.commit_deferred();
  buffer->play(false);  // ahead of the old heading: now on the left
  wait_ms(200);
  output.set_listener_orientation({0.0f, 0.0f, 1.0f}, {0.0f, 1.0f, 0.0f});
  // The sound is now 10 away with a minimum distance of 5, so its gain is 5/10 = 0.5.
  output.set_listener_position({0.0f, 0.0f, -5.0f});  // twice the minimum distance away
  output.commit_deferred();
  buffer->play(false);
  wait_ms(200);
  output.set_listener_position({0.0f, 0.0f, 5.0f});
  output.commit_deferred();
  buffer->play(false);  // at the listener
  wait_ms(200);

  const capture sound = record();
  const std::vector<segment> heard = audio_test::find_segments(sound);
  ASSERT_EQ(heard.size(), 3u);
  auto level = [&](const std::vector<float>& channel, const segment& part) {
    return audio_test::peak(channel, part.begin, part.end);
  };
  EXPECT_GT(level(sound.left, heard[0]), 3.0f * level(sound.right, heard[0]));
  // In both plays the sound is centred, so the left channel alone can show the change with
  // distance.
  EXPECT_NEAR(level(sound.left, heard[1]) / level(sound.left, heard[2]), 0.5f, 0.03f);
  EXPECT_NEAR(level(sound.left, heard[2]), level(sound.right, heard[2]), 0.01f);
}

TEST_F(sound_output, doppler_raises_the_pitch_of_an_approaching_sound) {
  auto buffer = make(tone(0.2));
  // Equal to the distance, so the level stays full and only the pitch is altered.
  buffer->set_min_distance(10.0f);
  buffer->set_position({0.0f, 0.0f, 10.0f});
  buffer->set_velocity({0.0f, 0.0f, -100.0f});  // towards the listener
  output.commit_deferred();
  buffer->play(false);
  wait_ms(350);
  output.set_doppler_factor(0.0f);
  output.commit_deferred();
  buffer->play(false);
  wait_ms(350);

  const std::vector<segment> heard = audio_test::find_segments(record());
  ASSERT_EQ(heard.size(), 2u);
  // With sound at 343.3 units a second and an approach of 100, the tone is played faster and lasts
  // 0.2 * 243.3 / 343.3, about 0.142 s. With the factor at 0 the velocity has no effect and the
  // length is 0.2 s.
  EXPECT_NEAR(heard[0].seconds(), 0.2 * (343.3 - 100.0) / 343.3, 0.006);
  EXPECT_NEAR(heard[1].seconds(), 0.2, 0.006);
}

TEST_F(sound_output, stereo_files_are_mixed_to_mono) {
  auto mono = make(tone(0.1));
  auto stereo = make(tone(0.1, 0.8, 2));  // the right channel is silent
  mono->play(false);
  wait_ms(200);
  stereo->play(false);
  wait_ms(200);
  const capture sound = record();
  const std::vector<segment> heard = audio_test::find_segments(sound);
  ASSERT_EQ(heard.size(), 2u);
  const float full = audio_test::peak(sound.left, heard[0].begin, heard[0].end);
  // Averaging 0.8 with the silent channel gives 0.4, half of the mono tone. Without the mix the
  // right output would not reach the same level as the left.
  EXPECT_NEAR(audio_test::peak(sound.left, heard[1].begin, heard[1].end) / full, 0.5f, 0.03f);
  EXPECT_NEAR(audio_test::peak(sound.right, heard[1].begin, heard[1].end) / full, 0.5f, 0.03f);
}

TEST_F(sound_output, a_play_with_every_source_busy_is_dropped_until_one_frees) {
  // Silent looping sounds hold every source of the pool.
  std::vector<std::unique_ptr<sound_buffer>> holders;
  for (int i = 0; i < 300; ++i) {
    holders.push_back(make(tone(0.05)));
    // The holders keep their sources without being heard, so each segment in the recording comes
    // from `audible`.
    holders.back()->set_volume(min_volume);
    holders.back()->play(true);
  }
  auto audible = make(tone(0.1));
  audible->play(false);
  wait_ms(200);
  holders.front()->stop();
  audible->play(false);
  wait_ms(200);
  const std::vector<segment> heard = audio_test::find_segments(record());
  // Two plays, one sound: the play that found no source was not kept for later.
  EXPECT_EQ(heard.size(), 1u);
}

// No commit is made here, so the distances must count in the choice of a source as soon as they
// are set. The results are read from `playing()`, without waiting or recording.
TEST_F(sound_output, a_nearer_play_takes_the_farthest_source_and_the_loop_resumes_later) {
  std::vector<std::unique_ptr<sound_buffer>> holders;
  for (int i = 0; i < 300; ++i) {
    holders.push_back(make(tone(0.05)));
    holders.back()->set_volume(min_volume);
    holders.back()->set_position({0.0f, 0.0f, 50.0f});  // equals never take from each other
    holders.back()->play(true);
  }
  // The last holder got no source, which proves that the pool is used up before the contest
  // begins.
  ASSERT_FALSE(holders.back()->playing()) << "the pool is smaller than 300";
  sound_buffer* farthest = holders.front().get();  // the first of the farthest
  ASSERT_TRUE(farthest->playing());

  auto beyond = make(tone(0.1));  // farther than every playing one: nothing to take
  beyond->set_position({0.0f, 0.0f, 500.0f});
  beyond->play(false);
  EXPECT_FALSE(beyond->playing());
  EXPECT_TRUE(farthest->playing());

  auto near = make(tone(0.3));
  near->set_position({0.0f, 0.0f, 1.0f});
  near->play(false);
  EXPECT_TRUE(near->playing());
  EXPECT_FALSE(farthest->playing());
  near->stop();  // the source frees: the looping sound takes it again
  // The loop resumes within `stop` itself; no commit or new `play` is needed.
  EXPECT_TRUE(farthest->playing());
}

TEST_F(sound_output, loads_only_what_it_can_play_and_leaves_nothing_half_made) {
  // The process id keeps test runs at the same time from writing to one another's file.
  const std::string path =
      ::testing::TempDir() + "ks_device_load_" + std::to_string(::getpid()) + ".wav";
  auto load = [&](const audio_test::bytes& file) {
    EXPECT_TRUE(audio_test::write_file(path, file));
    std::string error;
    auto buffer = output.load_wave(path, &error);
    // The buffer is null exactly when an error text was given, for accepted and refused files
    // alike.
    EXPECT_EQ(buffer == nullptr, !error.empty());
    return buffer;
  };
  using audio_test::chunk;
  using audio_test::fmt_body;
  using audio_test::riff;
  const audio_test::bytes samples(64, 0x40);
  EXPECT_TRUE(load(audio_test::pcm_wave(1, 8, 11025, samples)));
  EXPECT_TRUE(load(audio_test::pcm_wave(2, 16, 44100, samples)));
  // The data chunk declares 4000 bytes but holds 2; such a cut-off file is still loaded with what
  // is there.
  EXPECT_TRUE(load(riff({chunk("fmt ", fmt_body(1, 1, 22050, 16)), chunk("data", {1, 2}, 4000)})));
  // Among these are 24 bits, three channels, a rate of 50 and an empty data chunk: well-formed
  // files can be refused too.
  const audio_test::bytes refused[] = {
      {'n', 'o', 't', ' ', 'a', ' ', 'w', 'a', 'v', 'e'},
      riff({chunk("fmt ", fmt_body(1, 1, 22050, 16))}),  // no data
      audio_test::pcm_wave(1, 24, 22050, samples),
      audio_test::pcm_wave(3, 16, 22050, samples),
      audio_test::pcm_wave(1, 16, 50, samples),
      audio_test::pcm_wave(1, 16, 22050, {}),
      riff({chunk("fmt ", fmt_body(2, 1, 22050, 16)), chunk("data", samples)}),
  };
  for (const auto& file : refused) EXPECT_FALSE(load(file));
  std::string error;
  EXPECT_FALSE(output.load_wave(path + ".missing", &error));
  EXPECT_EQ(error, describe(wave_error::cannot_open));
  std::filesystem::remove(path);
}

// From -10000 down the gain is exactly 0, although the formula would still give 0.00001 there.
// Above 0 it stays at 1, so a volume can never amplify.
TEST(sound_volume, gain_is_ten_to_the_volume_over_2000) {
  EXPECT_FLOAT_EQ(gain_of_volume(0), 1.0f);
  EXPECT_NEAR(gain_of_volume(-600), 0.5012f, 1e-4f);
  EXPECT_NEAR(gain_of_volume(-2000), 0.1f, 1e-6f);
  EXPECT_FLOAT_EQ(gain_of_volume(-10000), 0.0f);
  EXPECT_FLOAT_EQ(gain_of_volume(-20000), 0.0f);
  EXPECT_FLOAT_EQ(gain_of_volume(500), 1.0f);
}

}  // namespace
}  // namespace platform::audio
