// The music player over a real device writing to a wave file: the end of a track, stop and
// close, the commands' answers, and the volume.
#include "platform/audio/music.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <thread>

#include "wave_builder.h"
#include "wave_output.h"

namespace platform::audio {
namespace {

using clock_type = std::chrono::steady_clock;

// MPEG-1 layer III frames at 128 kbit/s, 44100 Hz, mono, whose empty side information and
// main data decode to silence: 1152 samples (26.1 ms) each.
audio_test::bytes silent_mp3(int frames) {
  audio_test::bytes out;
  for (int i = 0; i < frames; ++i) {
    // The loop repeats one frame. The header carries the bit rate and sample rate and leaves the
    // padding bit clear, so every frame has the same length and the frames can simply be laid end
    // to end.
    const audio_test::bytes header{0xFF, 0xFB, 0x90, 0xC4};
    out.insert(out.end(), header.begin(), header.end());
    // A frame at this rate takes 144 * 128000 / 44100 = 417 bytes, rounded down because there is
    // no padding; less the 4 header bytes that leaves 413. A wrong count would put the next header
    // where a decoder does not look for it.
    out.resize(out.size() + 413, 0);
  }
  return out;
}

// Counts the notifications of the music thread.
class notices {
 public:
  void add(int code) {
    std::lock_guard lock(mutex_);
    codes_.push_back(code);
    arrived_.notify_all();
  }
  // Waits up to `ms` for the n-th notice.
  bool wait_for(std::size_t n, int ms) {
    // The predicate is checked under the lock, so a notice that came before the call counts too.
    // `n` is the total since the fixture was made, not the number of new notices. A false result
    // means the whole `ms` went by, which is how the tests show that no notice came.
    std::unique_lock lock(mutex_);
    return arrived_.wait_for(lock, std::chrono::milliseconds(ms),
                             [&] { return codes_.size() >= n; });
  }
  std::vector<int> codes() {
    // Hands out a copy made under the lock, so the caller can compare it while the music thread
    // may still add codes.
    std::lock_guard lock(mutex_);
    return codes_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable arrived_;
  std::vector<int> codes_;
};

// Members are destroyed in reverse order, so `player` goes before the `heard` and `folder` its
// callbacks reach through `this`, and before the `output` it plays on.
class music_output : public ::testing::Test {
 protected:
  void SetUp() override {
    // Has to come before the device opens, because the configuration is read only once per
    // process.
    audio_test::use_wave_output();
    ASSERT_TRUE(output.open());
    // The process id keeps test programs running side by side out of each other's folders.
    folder = std::filesystem::path(::testing::TempDir()) /
             ("ks_music_test_" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder / "music");
    // Twelve frames of 1152 samples at 44100 Hz last 12 * 1152 / 44100 = 0.313 s; the time limits
    // in the tests below are chosen around this length.
    ASSERT_TRUE(audio_test::write_file((folder / "music" / "silence.mp3").string(),
                                       silent_mp3(12)));  // 0.31 s
    player = std::make_unique<music_player>(
        output, [this](int code) { heard.add(code); },
        [this](const std::string& name) {
          // Commands name files with backslashes, so "music\silence.mp3" becomes
          // "music/silence.mp3" under the test folder.
          std::string path = name;
          std::replace(path.begin(), path.end(), '\\', '/');
          return (folder / path).string();
        });
  }

  void TearDown() override {
    // The player is destroyed before its files are deleted, and while `heard` still exists for a
    // late notice.
    player.reset();
    std::filesystem::remove_all(folder);
  }

  void send_ok(const std::string& command) {
    EXPECT_EQ(player->send(command), music_result::ok) << command;
  }

  static double seconds_since(clock_type::time_point start) {
    return std::chrono::duration<double>(clock_type::now() - start).count();
  }

  device output;
  std::filesystem::path folder;
  notices heard;
  std::unique_ptr<music_player> player;
};

TEST_F(music_output, the_natural_end_notifies_once_with_the_success_code) {
  send_ok("open \"music\\silence.mp3\" alias MediaFile");
  send_ok("setaudio MediaFile volume to 500");
  const auto start = clock_type::now();
  send_ok("play MediaFile notify");
  ASSERT_TRUE(heard.wait_for(1, 3000));
  // A little under the 0.313 s of the track, so a notice sent at the start of playing or when the
  // data has merely been decoded fails here.
  EXPECT_GT(seconds_since(start), 0.28);
  // Waits about one more track length for a second notice, which a track that looped or reported
  // its end twice would send.
  EXPECT_FALSE(heard.wait_for(2, 300));
  EXPECT_EQ(heard.codes(), std::vector<int>{music_notify_successful});
}

TEST_F(music_output, stop_and_close_never_notify_and_stop_keeps_the_position) {
  send_ok("open \"music\\silence.mp3\" alias MediaFile");
  send_ok("play MediaFile notify");
  // Stops roughly halfway, with about 0.16 s of the track left to play.
  std::this_thread::sleep_for(std::chrono::milliseconds(150));
  send_ok("stop MediaFile");
  // 400 ms is longer than the whole track, so a stop that let it run on, or that counted as an
  // end, would show up as a notice.
  EXPECT_FALSE(heard.wait_for(1, 400));

  const auto resumed = clock_type::now();
  send_ok("play MediaFile notify");
  ASSERT_TRUE(heard.wait_for(1, 3000));
  // About 0.16 s should remain; starting over would take the full 0.313 s and miss this limit.
  EXPECT_LT(seconds_since(resumed), 0.28) << "play went on from where stop left it";

  send_ok("play MediaFile");  // after the end it starts again, this time without notice
  // The one notice from before still counts, so the wait is for a second one, and it outlasts the
  // track.
  EXPECT_FALSE(heard.wait_for(2, 500));

  send_ok("play MediaFile notify");
  // Closes well before the end of the track, while the requested notice is still outstanding.
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  send_ok("close MediaFile");
  EXPECT_FALSE(heard.wait_for(2, 400));
}

TEST_F(music_output, commands_answer_for_the_one_open_track) {
  EXPECT_EQ(player->send("play MediaFile notify"), music_result::unknown_alias);
  EXPECT_EQ(player->send("open \"music\\missing.mp3\" alias MediaFile"),
            music_result::cannot_open_file);
  // The letter x is 0x78, so the file holds no 0xFF byte and therefore no frame header, although
  // its name ends in .mp3.
  ASSERT_TRUE(audio_test::write_file((folder / "music" / "text.mp3").string(),
                                     audio_test::bytes(2000, 'x')));
  EXPECT_EQ(player->send("open \"music\\text.mp3\" alias MediaFile"),
            music_result::cannot_open_file);
  // An ID3v2 tag that claims 256 MB in front of a short file.
  audio_test::bytes tagged{'I', 'D', '3', 4, 0, 0, 0x7F, 0x7F, 0x7F, 0x7F};
  // An ID3v2 size keeps 7 bits per byte, so four bytes of 0x7F mean 2^28 - 1 = 268435455 bytes,
  // while only 4 * 417 = 1668 follow. The frames themselves are good, so the refusal is due to the
  // tag.
  const audio_test::bytes frames = silent_mp3(4);
  tagged.insert(tagged.end(), frames.begin(), frames.end());
  ASSERT_TRUE(audio_test::write_file((folder / "music" / "tagged.mp3").string(), tagged));
  EXPECT_EQ(player->send("open \"music\\tagged.mp3\" alias MediaFile"),
            music_result::cannot_open_file);
  // A quote inside the quoted name has its own answer, distinct from that for a file that cannot
  // be opened.
  EXPECT_EQ(player->send("open \"music\\a\"b.mp3\" alias MediaFile"), music_result::bad_file_name);

  send_ok("open \"music\\silence.mp3\" alias MediaFile");
  EXPECT_EQ(player->send("open \"music\\silence.mp3\" alias MediaFile"),
            music_result::alias_in_use);
  EXPECT_EQ(player->send("setaudio Other volume to 10"), music_result::unknown_alias);
  // The alias matches in any letter case: the answer is about the volume, not the alias. 1000 is
  // the largest volume accepted, as the next command shows.
  EXPECT_EQ(player->send("setaudio mediafile volume to 1001"), music_result::out_of_range);
  send_ok("setaudio mediafile volume to 1000");
  send_ok("close MediaFile");
  // Closing frees the alias, so it is as unknown as before the first open.
  EXPECT_EQ(player->send("stop MediaFile"), music_result::unknown_alias);
  EXPECT_TRUE(heard.codes().empty());
}

bool have_encoder() {
  // `command -v` exits with 0 only when the shell finds the program; its output is thrown away.
  return std::system("command -v lame > /dev/null 2>&1") == 0;
}

TEST_F(music_output, the_volume_scales_the_music) {
  if (!have_encoder()) GTEST_SKIP() << "no MP3 encoder (lame) installed";
  const auto wav = folder / "tone.wav";
  const auto mp3 = folder / "music" / "tone.mp3";
  // A mono tone of 0.4 s at half of full scale; 441 Hz gives exactly 100 samples per period at
  // 44100 Hz.
  ASSERT_TRUE(audio_test::write_file(
      wav.string(),
      audio_test::pcm_wave(1, 16, 44100, audio_test::sine16(441.0, 44100, 0.4, 0.5))));
  const std::string encode = "lame --quiet -b 128 '" + wav.string() + "' '" + mp3.string() + "'";
  ASSERT_EQ(std::system(encode.c_str()), 0);

  for (const int volume : {1000, 500}) {
    send_ok("open \"music\\tone.mp3\" alias MediaFile");
    send_ok("setaudio MediaFile volume to " + std::to_string(volume));
    send_ok("play MediaFile notify");
    // Notices add up over both rounds, so the first round waits for one and the second for two.
    ASSERT_TRUE(heard.wait_for(volume == 1000 ? 1 : 2, 3000));
    // Leaves silence between the two tones, longer than the 50 ms gap at which `find_segments`
    // splits them below.
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    send_ok("close MediaFile");
  }
  // The player lets go of the device before it closes, and the output file is read only after the
  // close.
  player.reset();
  output.close();
  audio_test::capture sound;
  ASSERT_TRUE(audio_test::read_output(sound));
  const auto heard_parts = audio_test::find_segments(sound, 50.0);
  ASSERT_EQ(heard_parts.size(), 2u);
  const float full = audio_test::peak(sound.left, heard_parts[0].begin, heard_parts[0].end);
  EXPECT_GT(full, 0.2f);
  // Comparing the two peaks cancels whatever encoding and mixing do to the level: volume 500
  // against 1000 must give half.
  EXPECT_NEAR(audio_test::peak(sound.left, heard_parts[1].begin, heard_parts[1].end) / full, 0.5f,
              0.03f);
}

}  // namespace
}  // namespace platform::audio
