// Speech through the wave-file backend: the voice list, speaking, the once-a-second limit and
// cutting off an utterance.
#include "platform/audio/speech.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "wave_output.h"

namespace platform::audio {
namespace {

void wait_ms(int ms) {
  std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

class speech_output : public ::testing::Test {
 protected:
  void SetUp() override {
    // The configuration must be in place before the device opens, and the engine needs the open
    // device.
    audio_test::use_wave_output();
    ASSERT_TRUE(output.open());
    ASSERT_TRUE(speech.init(output));
  }

  // The time from the first to the last audible sample written.
  double spoken_seconds() {
    // Releases the engine before closing the device, and closes the device before reading its
    // file. This ends the fixture's use, so a test calls it last and once.
    speech.release();
    output.close();
    audio_test::capture sound;
    EXPECT_TRUE(audio_test::read_output(sound));
    const auto parts = audio_test::find_segments(sound);
    if (parts.empty()) return 0.0;
    // Pauses between the first and last sound count as well: parts from frame 2205 to frame 24255
    // give 22050 / 22050 = 1 s.
    return static_cast<double>(parts.back().end - parts.front().begin) / audio_test::output_rate;
  }

  device output;
  speech_engine speech;
};

TEST_F(speech_output, offers_at_most_24_described_voices_english_first) {
  ASSERT_FALSE(speech.voices().empty());
  EXPECT_LE(speech.voices().size(), max_voices);
  for (const voice_info& voice : speech.voices()) EXPECT_FALSE(voice.description.empty());
  EXPECT_NE(speech.voices().front().description.find("English"), std::string::npos);
  // The size is one past the last index, the smallest number out of the list.
  speech.select_voice(static_cast<int>(speech.voices().size()));  // out of the list: ignored
  EXPECT_EQ(speech.selected_voice(), 0);
  speech.select_voice(1);
  EXPECT_EQ(speech.selected_voice(), 1);
}

TEST_F(speech_output, speaks_at_most_once_a_second) {
  // Empty text is refused and does not start the one-second limit, since "Ready" is accepted at
  // the same time 0.
  EXPECT_FALSE(speech.speak("", 0));
  EXPECT_TRUE(speech.speak("Ready", 0));
  EXPECT_FALSE(speech.speak("Dropped", 300));
  EXPECT_FALSE(speech.speak("Dropped", 999));
  // The second argument of `speak` is the caller's clock in milliseconds; this real wait only
  // gives "Ready" time to be heard.
  wait_ms(800);
  EXPECT_TRUE(speech.speak("Go", 1000));
  wait_ms(800);
  // Time 5 lies before the last accepted 1000, yet the limit must not hold speech back until the
  // clock has caught up again.
  EXPECT_TRUE(speech.speak("Wrapped", 5)) << "the caller's clock wrapped around";
  speech.stop();
  const double seconds = spoken_seconds();
  // "Go" starts about 0.8 s after "Ready", so more than 0.9 s between first and last sound needs
  // both.
  EXPECT_GT(seconds, 0.9) << "both utterances were heard";
  EXPECT_LT(seconds, 2.0);
}

TEST_F(speech_output, a_new_utterance_or_stop_cuts_off_the_old_one) {
  const char* long_text =
      "This sentence is long enough to take several seconds to say, so that cutting it off "
      "shows clearly in the length of what was written.";
  ASSERT_TRUE(speech.speak(long_text, 0));
  wait_ms(400);
  // Exactly 1000 ms after the last accepted time is late enough, so this replaces the long text
  // after 0.4 s of it.
  ASSERT_TRUE(speech.speak("Stop", 1000));
  wait_ms(600);
  speech.stop();
  ASSERT_TRUE(speech.speak(long_text, 2000));
  wait_ms(300);
  speech.stop();
  wait_ms(300);
  // Speech could sound for about 400 + 600 + 300 = 1300 ms; the limit of 1.8 s leaves room for
  // delays but not for the whole sentence, which takes several seconds.
  EXPECT_LT(spoken_seconds(), 1.8);
}

TEST_F(speech_output, markup_is_spoken_as_text) {
  // With markup read, the tags would be silent and the utterance empty.
  ASSERT_TRUE(speech.speak("<speak><break time=\"1s\"/></speak>", 0));
  wait_ms(900);
  EXPECT_GT(spoken_seconds(), 0.5);
}

}  // namespace
}  // namespace platform::audio
