// The vehicles' shared sounds, synthesised: every sound slot the scene's sounds leave out, and
// the engine, start and stop sounds of each engine family (propeller, jet, rocket, car and the
// plain engine), each a tone of its own. Running sounds loop (whole periods, no fade); events
// ring out. All are 16-bit mono at 22050 Hz.
#include <cmath>
#include <cstdio>

#include "synth.h"
#include "world_steps.h"

namespace {

using namespace world_synth;

constexpr int rate = 22050;

struct tone {
  const char* file;
  double hertz;
  int harmonics;
  double seconds;
  bool loops;     // a running sound; else an event that decays
  float rough;    // share of noise mixed in
};

// A looping sound holds whole periods of its tone; an event rings out over its length.
samples make(const tone& t, std::uint32_t seed) {
  samples s = silence(t.seconds, rate);
  const double hertz = t.loops ? std::round(t.hertz * t.seconds) / t.seconds : t.hertz;
  add_tone(s, rate, 0.0, t.seconds, hertz, 0.6f, t.harmonics, t.loops ? 0.0 : 0.005,
           t.loops ? 1e9 : t.seconds / 3.0);
  if (t.rough > 0.0f) {
    noise n(seed);
    for (std::size_t i = 0; i < s.size(); ++i) {
      const float fall = t.loops ? 1.0f
                                 : static_cast<float>(std::exp(-static_cast<double>(i) / rate /
                                                                (t.seconds / 3.0)));
      s[i] += t.rough * fall * n.next();
    }
  }
  if (!t.loops) fade_ends(s, rate, 0.004);
  normalise(s, 0.7f);
  return s;
}

constexpr tone tones[] = {
    // Running sounds, pitched apart.
    {"engine.wav", 110.0, 5, 1.0, true, 0.05f},
    {"prop_engine.wav", 90.0, 6, 1.0, true, 0.08f},
    {"jet_engine.wav", 1400.0, 1, 1.0, true, 0.4f},
    {"rocket_engine.wav", 70.0, 2, 1.0, true, 0.6f},
    {"car_engine.wav", 60.0, 5, 1.0, true, 0.05f},
    {"rotor.wav", 18.0, 8, 1.0, true, 0.1f},
    {"flow.wav", 250.0, 0, 1.0, true, 0.5f},
    {"thrust.wav", 180.0, 3, 1.0, true, 0.3f},
    {"thruster.wav", 320.0, 3, 1.0, true, 0.3f},
    {"stall.wav", 660.0, 2, 1.0, true, 0.0f},
    {"buzzer.wav", 400.0, 6, 1.0, true, 0.0f},
    {"flutter.wav", 30.0, 4, 1.0, true, 0.2f},
    {"stress.wav", 140.0, 1, 1.0, true, 0.15f},
    {"winch.wav", 220.0, 4, 1.0, true, 0.05f},
    {"walk.wav", 4.0, 6, 1.0, true, 0.25f},
    {"inside.wav", 75.0, 3, 1.0, true, 0.1f},
    {"outside.wav", 95.0, 3, 1.0, true, 0.2f},
    // Events.
    {"start.wav", 150.0, 4, 1.2, false, 0.1f},
    {"stop.wav", 130.0, 4, 1.2, false, 0.1f},
    {"prop_start.wav", 100.0, 6, 1.5, false, 0.1f},
    {"prop_stop.wav", 80.0, 6, 1.5, false, 0.1f},
    {"jet_start.wav", 900.0, 1, 2.0, false, 0.4f},
    {"jet_stop.wav", 700.0, 1, 2.0, false, 0.4f},
    {"rocket_start.wav", 55.0, 2, 1.0, false, 0.7f},
    {"rocket_stop.wav", 45.0, 2, 1.0, false, 0.7f},
    {"car_start.wav", 170.0, 5, 0.8, false, 0.1f},
    {"car_stop.wav", 120.0, 5, 0.6, false, 0.1f},
    {"break.wav", 2500.0, 2, 0.4, false, 0.5f},
    {"chute.wav", 350.0, 1, 0.8, false, 0.6f},
    {"chuter.wav", 300.0, 1, 0.6, false, 0.6f},
    {"turf.wav", 80.0, 1, 0.3, false, 0.7f},
    {"explode.wav", 40.0, 3, 2.0, false, 0.9f},
    {"skid.wav", 1800.0, 3, 0.5, false, 0.5f},
    {"bounce.wav", 120.0, 2, 0.25, false, 0.2f},
    {"splash.wav", 600.0, 1, 0.7, false, 0.8f},
    {"bwave.wav", 200.0, 1, 0.9, false, 0.6f},
    {"bang.wav", 60.0, 2, 0.5, false, 0.8f},
};

bool make_vehicle_sounds(const std::filesystem::path& root) {
  std::error_code error;
  std::filesystem::create_directories(root / "sounds", error);
  std::uint32_t seed = 101;
  for (const tone& t : tones) {
    if (!write_wave(root / "sounds" / t.file, make(t, seed++), rate)) {
      std::fprintf(stderr, "world_gen: cannot write sounds/%s\n", t.file);
      return false;
    }
  }
  return true;
}

const world_step step("vehicle_sounds", make_vehicle_sounds);

}  // namespace
