// Sound-making helpers of the world generator.
#include "synth.h"

#include <algorithm>
#include <cmath>
#include <fstream>

namespace world_synth {

namespace {

// Writes the low byte first on any machine, as RIFF fields and PCM samples need: 0x1234 goes out
// as 34 12.
void put_u16(std::ofstream& f, std::uint16_t v) {
  const char b[2] = {static_cast<char>(v & 0xFF), static_cast<char>(v >> 8)};
  f.write(b, 2);
}

void put_u32(std::ofstream& f, std::uint32_t v) {
  put_u16(f, static_cast<std::uint16_t>(v & 0xFFFF));
  put_u16(f, static_cast<std::uint16_t>(v >> 16));
}

}  // namespace

// A nonzero state stays nonzero under these shifts, while zero would stay zero for good: hence the
// constructor takes 1 for a seed of 0.
float noise::next() {
  // xorshift32
  state_ ^= state_ << 13;
  state_ ^= state_ >> 17;
  state_ ^= state_ << 5;
  // Dividing by 2^31 gives 0 to 2, so a state of 2^31 comes out as 0.
  return static_cast<float>(state_) / 2147483648.0f - 1.0f;
}

samples silence(double seconds, int rate) {
  return samples(static_cast<std::size_t>(seconds * rate), 0.0f);
}

// Mixes into what the buffer already holds and never lengthens it: the part of a tone past the end
// is dropped.
void add_tone(samples& out, int rate, double start, double seconds, double hertz, float level,
              int harmonics, double attack, double decay) {
  const auto first = static_cast<std::size_t>(start * rate);
  const auto count = static_cast<std::size_t>(seconds * rate);
  for (std::size_t i = 0; i < count && first + i < out.size(); ++i) {
    const double t = static_cast<double>(i) / rate;
    const double envelope = std::min(1.0, t / attack) * std::exp(-t / decay) *
                            std::min(1.0, (seconds - t) / 0.01);  // no click at the end
    double v = 0.0;
    double weight = 1.0;
    // With 2 harmonics the weights are 1, 0.5 and 0.25, so the sum can pass `level`.
    for (int h = 1; h <= harmonics + 1; ++h, weight *= 0.5) {
      v += weight * std::sin(2.0 * M_PI * hertz * h * t);
    }
    out[first + i] += static_cast<float>(level * envelope * v);
  }
}

void fade_ends(samples& out, int rate, double seconds) {
  // At most half the buffer, so the two ramps never overlap; an empty buffer gives 0 and skips the
  // loop.
  const auto n = std::min(out.size() / 2, static_cast<std::size_t>(seconds * rate));
  for (std::size_t i = 0; i < n; ++i) {
    const float g = static_cast<float>(i) / static_cast<float>(n);
    out[i] *= g;
    out[out.size() - 1 - i] *= g;
  }
}

void normalise(samples& out, float level) {
  float peak = 0.0f;
  for (float v : out) peak = std::max(peak, std::fabs(v));
  // Silence has no peak to divide by and stays as it is.
  if (peak <= 0.0f) return;
  for (float& v : out) v *= level / peak;
}

bool write_wave(const std::filesystem::path& path, const samples& sound, int rate) {
  std::ofstream f(path, std::ios::binary);
  const auto data_bytes = static_cast<std::uint32_t>(sound.size() * 2);
  f.write("RIFF", 4);
  // The RIFF size counts what follows it: 4 bytes of "WAVE", 24 of the format chunk, 8 of the data
  // header, then the samples.
  put_u32(f, 36 + data_bytes);
  f.write("WAVEfmt ", 8);
  put_u32(f, 16);
  put_u16(f, 1);  // PCM
  put_u16(f, 1);  // mono
  put_u32(f, static_cast<std::uint32_t>(rate));
  put_u32(f, static_cast<std::uint32_t>(rate) * 2);
  put_u16(f, 2);
  put_u16(f, 16);
  f.write("data", 4);
  put_u32(f, data_bytes);
  for (float v : sound) {
    const float clamped = std::clamp(v, -1.0f, 1.0f);
    put_u16(f,
            static_cast<std::uint16_t>(static_cast<std::int16_t>(std::lround(clamped * 32767.0f))));
  }
  // A failed open or write leaves the stream failed, so one check here covers them; the folder
  // must already exist.
  return static_cast<bool>(f);
}

}  // namespace world_synth
