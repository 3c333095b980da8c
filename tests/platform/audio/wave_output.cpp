// The wave-file backend set-up and the reading of what it wrote.
#include "wave_output.h"

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <thread>

#include "platform/audio/wave.h"

namespace audio_test {
namespace {

// A folder of this process's own, removed when the tests end.
struct scratch_folder {
  scratch_folder()
      : path(std::filesystem::temp_directory_path() /
             ("ks_audio_test_" + std::to_string(::getpid()))) {
    std::filesystem::create_directories(path);
  }
  ~scratch_folder() {
    std::error_code ignored;
    std::filesystem::remove_all(path, ignored);
  }
  std::filesystem::path path;
};

const std::filesystem::path& output_folder() {
  static const scratch_folder folder;
  return folder.path;
}

std::filesystem::path output_file() {
  return output_folder() / "output.wav";
}

// The file's length tells how far the device has played, up to the block stdio holds back;
// between two lengths the clock runs on by the system's clock, but never by more than that
// block, so it stands still while the device falls behind.
class file_length_clock final : public platform::os::time_source {
 public:
  std::uint32_t tick_count() override {
    const std::lock_guard<std::mutex> lock(mutex_);
    std::error_code error;
    const std::uintmax_t bytes = std::filesystem::file_size(output_file(), error);
    const std::uint64_t frames = error ? 0 : bytes / 4;
    const auto now = std::chrono::steady_clock::now();
    if (frames < frames_) frames_ = 0;  // a device opened again and started a new file
    if (frames != frames_ || !started_) {
      played_ms_ += static_cast<double>(frames - frames_) * 1000.0 / output_rate;
      frames_ = frames;
      grown_at_ = now;
      started_ = true;
    }
    const double since = std::chrono::duration<double, std::milli>(now - grown_at_).count();
    const double ms = played_ms_ + std::min(since, held_back_ms);
    shown_ms_ = std::max(shown_ms_, ms);
    return static_cast<std::uint32_t>(static_cast<std::uint64_t>(shown_ms_));
  }
  void sleep_ms(int ms) override { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

 private:
  // 4096 bytes of stereo 16-bit frames.
  static constexpr double held_back_ms = 1024.0 * 1000.0 / output_rate;
  std::mutex mutex_;
  std::uint64_t frames_ = 0;
  // An hour in, as a machine's clock stands when a user starts the program.
  double played_ms_ = 3'600'000.0;
  double shown_ms_ = 0.0;
  std::chrono::steady_clock::time_point grown_at_;
  bool started_ = false;
};

}  // namespace

platform::os::time_source& played_clock() {
  static file_length_clock clock;
  return clock;
}

void use_wave_output() {
  static const bool ready = [] {
    const auto conf = output_folder() / "alsoft.conf";
    std::ofstream file(conf);
    file << "[general]\ndrivers=wave\nfrequency=" << output_rate
         << "\nchannels=stereo\nsample-type=int16\nperiod_size=256\nperiods=2\nhrtf=false\n"
         << "[wave]\nfile=" << output_file().string() << "\n";
    file.close();
    ::setenv("ALSOFT_CONF", conf.c_str(), 1);
    return true;
  }();
  (void)ready;
}

bool read_output(capture& out) {
  platform::audio::wave_data wave;
  if (platform::audio::read_wave_file(output_file().string(), wave) !=
          platform::audio::wave_error::none ||
      wave.format.channels != 2 || wave.format.bits_per_sample != 16) {
    return false;
  }
  const std::size_t frames = wave.samples.size() / 4;
  out.left.resize(frames);
  out.right.resize(frames);
  for (std::size_t i = 0; i < frames; ++i) {
    const std::uint8_t* p = wave.samples.data() + 4 * i;
    out.left[i] = static_cast<std::int16_t>(p[0] | (p[1] << 8)) / 32768.0f;
    out.right[i] = static_cast<std::int16_t>(p[2] | (p[3] << 8)) / 32768.0f;
  }
  return true;
}

std::vector<segment> find_segments(const capture& sound, double gap_ms, float threshold) {
  const std::size_t gap = frames_of_ms(gap_ms);
  std::vector<segment> segments;
  bool inside = false;
  std::size_t last_loud = 0;
  for (std::size_t i = 0; i < sound.left.size(); ++i) {
    const bool loud = std::abs(sound.left[i]) > threshold || std::abs(sound.right[i]) > threshold;
    if (loud) {
      if (!inside) segments.push_back({i, i + 1});
      inside = true;
      last_loud = i;
      segments.back().end = i + 1;
    } else if (inside && i - last_loud > gap) {
      inside = false;
    }
  }
  return segments;
}

float peak(const std::vector<float>& channel, std::size_t begin, std::size_t end) {
  float largest = 0.0f;
  for (std::size_t i = begin; i < std::min(end, channel.size()); ++i) {
    largest = std::max(largest, std::abs(channel[i]));
  }
  return largest;
}

std::size_t frames_of_ms(double ms) {
  return static_cast<std::size_t>(std::lround(ms * output_rate / 1000.0));
}

}  // namespace audio_test
