// Sends this process's sound to OpenAL Soft's wave-file backend and reads the written file
// back, so tests can check what was played without a sound card.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "platform/os/time.h"

namespace audio_test {

inline constexpr int output_rate = 22050;

// Writes the OpenAL configuration and points ALSOFT_CONF at it. OpenAL Soft reads its
// configuration once per process, so this runs before the first device opens.
void use_wave_output();

struct capture {
  std::vector<float> left;  // -1..1
  std::vector<float> right;
};

// The file written by the last device, after it was closed.
bool read_output(capture& out);

// A stretch of sound between silences of at least `gap_ms`.
struct segment {
  std::size_t begin = 0;  // in output frames
  std::size_t end = 0;
  std::size_t length() const { return end - begin; }
  double seconds() const { return static_cast<double>(length()) / output_rate; }
};

std::vector<segment> find_segments(const capture& sound, double gap_ms = 20.0,
                                   float threshold = 0.003f);

// The largest magnitude in [begin, end) of one channel.
float peak(const std::vector<float>& channel, std::size_t begin, std::size_t end);

std::size_t frames_of_ms(double ms);

// A clock for the program that runs as the wave-file device plays: the device mixes by the
// system's clock but falls behind on a busy machine and then catches up in a burst, so a
// program timed by the system's clock would place its sounds in the file where the device
// happened to stand. Timed by this clock, what the program does at a time is heard at that
// time in the file, give or take the block the file's writes are held in (about 50 ms).
platform::os::time_source& played_clock();

}  // namespace audio_test
