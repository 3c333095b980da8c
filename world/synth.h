// Small sound-making helpers of the world generator: a repeatable noise source, tones with
// envelopes, and 16-bit mono RIFF/WAVE files.
#pragma once

#include <cstdint>
#include <filesystem>
#include <vector>

namespace world_synth {

using samples = std::vector<float>;  // -1..1

// A repeatable noise source, so the world is the same on every build.
class noise {
 public:
  explicit noise(std::uint32_t seed) : state_(seed ? seed : 1) {}
  float next();  // -1..1

 private:
  std::uint32_t state_;
};

samples silence(double seconds, int rate);
// Adds a tone of `hertz` with `harmonics` overtones (each half the one before) from `start`
// seconds on, rising over `attack` and decaying exponentially with `decay` seconds.
void add_tone(samples& out, int rate, double start, double seconds, double hertz, float level,
              int harmonics = 0, double attack = 0.005, double decay = 1e9);
// Fades both ends over `seconds`.
void fade_ends(samples& out, int rate, double seconds);
// Scales to a peak of `level`.
void normalise(samples& out, float level);

bool write_wave(const std::filesystem::path& path, const samples& sound, int rate);

}  // namespace world_synth
