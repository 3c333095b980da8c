// The ten scene sounds, synthesised: wind, thunder, rain and waves as shaped noise, and the
// short interface sounds as tones. All are 16-bit mono at 22050 Hz.
#include <cmath>
#include <cstdio>

#include "synth.h"
#include "world_steps.h"

namespace {

using namespace world_synth;

constexpr int rate = 22050;

// Noise through a one-pole low-pass; `smoothing` near 1 gives a deeper sound.
samples filtered_noise(std::uint32_t seed, double seconds, float smoothing) {
  noise source(seed);
  samples out = silence(seconds, rate);
  float state = 0.0f;
  for (float& v : out) {
    state = smoothing * state + (1.0f - smoothing) * source.next();
    v = state;
  }
  return out;
}

// Slow swelling of a looping sound, one whole period over its length so the loop is seamless.
void swell(samples& out, float depth) {
  for (std::size_t i = 0; i < out.size(); ++i) {
    const double phase = 2.0 * M_PI * static_cast<double>(i) / static_cast<double>(out.size());
    out[i] *= static_cast<float>(1.0 - depth * 0.5 * (1.0 + std::cos(phase)));
  }
}

samples wind() {
  // Played far below its own rate (the wind speed sets the rate), which deepens it.
  samples s = filtered_noise(11, 3.0, 0.6f);
  swell(s, 0.5f);
  normalise(s, 0.7f);
  return s;
}

samples thunder() {
  samples s = filtered_noise(23, 2.5, 0.97f);
  noise crackle(29);
  for (std::size_t i = 0; i < s.size(); ++i) {
    const double t = static_cast<double>(i) / rate;
    s[i] = s[i] * static_cast<float>(std::exp(-t / 0.8)) +
           0.05f * crackle.next() * static_cast<float>(std::exp(-t / 0.1));
  }
  fade_ends(s, rate, 0.01);
  normalise(s, 0.9f);
  return s;
}

samples rain() {
  samples s = filtered_noise(31, 2.0, 0.1f);
  noise drops(37);
  for (std::size_t i = 0; i < s.size(); ++i) {
    s[i] *= 0.3f;
    if (drops.next() > 0.9993f)
      add_tone(s, rate, static_cast<double>(i) / rate, 0.01, 3000.0, 0.3f);
  }
  normalise(s, 0.6f);
  return s;
}

samples wave() {
  samples s = filtered_noise(41, 3.0, 0.9f);
  swell(s, 0.8f);
  normalise(s, 0.7f);
  return s;
}

samples click() {
  samples s = silence(0.02, rate);
  add_tone(s, rate, 0.0, 0.02, 2000.0, 0.6f, 2, 0.0005, 0.004);
  return s;
}

samples check() {
  samples s = silence(0.09, rate);
  add_tone(s, rate, 0.0, 0.04, 1200.0, 0.5f, 1);
  add_tone(s, rate, 0.045, 0.045, 1600.0, 0.5f, 1);
  return s;
}

samples change() {
  samples s = silence(0.12, rate);
  double phase = 0.0;
  for (std::size_t i = 0; i < s.size(); ++i) {
    const double t = static_cast<double>(i) / rate;
    phase += 2.0 * M_PI * (600.0 + 5000.0 * t) / rate;
    s[i] = 0.5f * static_cast<float>(std::sin(phase));
  }
  fade_ends(s, rate, 0.005);
  return s;
}

samples beep() {
  samples s = silence(0.15, rate);
  add_tone(s, rate, 0.0, 0.15, 880.0, 0.5f);
  return s;
}

samples mark() {
  samples s = silence(0.16, rate);
  add_tone(s, rate, 0.0, 0.06, 1000.0, 0.5f);
  add_tone(s, rate, 0.1, 0.06, 1000.0, 0.5f);
  return s;
}

samples horn() {
  samples s = silence(0.8, rate);
  add_tone(s, rate, 0.0, 0.8, 440.0, 0.3f, 4, 0.03);
  add_tone(s, rate, 0.0, 0.8, 554.4, 0.3f, 4, 0.03);
  fade_ends(s, rate, 0.05);
  normalise(s, 0.8f);
  return s;
}

bool make_sounds(const std::filesystem::path& root) {
  const struct {
    const char* name;
    samples (*make)();
  } sounds[] = {{"wind.wav", wind},     {"thunder.wav", thunder}, {"rain.wav", rain},
                {"wave.wav", wave},     {"click.wav", click},     {"check.wav", check},
                {"change.wav", change}, {"beep.wav", beep},       {"mark.wav", mark},
                {"horn.wav", horn}};
  for (const auto& s : sounds) {
    if (!write_wave(root / "sounds" / s.name, s.make(), rate)) {
      std::fprintf(stderr, "world_gen: cannot write sounds/%s\n", s.name);
      return false;
    }
  }
  return true;
}

const world_step step("sounds", make_sounds);

}  // namespace
