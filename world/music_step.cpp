// The music folder: "intro.mp3" and three more short tracks, melodies synthesised here and
// encoded with the MP3 encoder `lame` (a build tool of the world, run without a shell).
#include <spawn.h>
#include <sys/wait.h>

#include <cmath>
#include <cstdio>
#include <iterator>
#include <string>
#include <system_error>

#include "synth.h"
#include "world_steps.h"

// Synthesises four short tunes from note tables and has `lame` encode them into the music folder.
// Each table row goes in turn through synthesis, a temporary wave file and the encoder, and the
// first failure ends the step. The tracks share one temporary file name, so they have to be made
// one after another.
extern char** environ;

namespace {

using namespace world_synth;

constexpr int rate = 44100;

struct track {
  const char* name;
  // Also sets how long notes ring and, with the note count, the length of the track.
  double beat;       // seconds a note
  const int* notes;  // semitones above A 220 Hz; -1 rests
  int note_count;
  int harmonics;
};

constexpr int intro_notes[] = {0, 4, 7, 12, 7, 4, 9, 12, 16, 12, 7, -1, 0, 7, 12, -1};
constexpr int harbour_notes[] = {7,  9, 12, 9, 7,  4,  2,  4, 7, 4, 2, 0,  2, 4,
                                 -1, 0, 7,  9, 12, 14, 12, 9, 7, 9, 4, -1, 2, 0};
constexpr int ridge_notes[] = {0, 0, 7,  7, 9, 9, 7, -1, 5, 5, 4, 4, 2,
                               2, 0, -1, 7, 5, 4, 2, 7,  5, 4, 2, 0, -1};
constexpr int tailwind_notes[] = {12, 11, 9, 7, 9, 11, 12, 14, 16, 14, 12, 11,
                                  9,  7,  5, 4, 5, 7,  9,  11, 12, -1, 12, -1};

constexpr track tracks[] = {
    {"intro.mp3", 0.35, intro_notes, std::size(intro_notes), 2},
    {"harbour.mp3", 0.3, harbour_notes, std::size(harbour_notes), 1},
    {"ridge.mp3", 0.32, ridge_notes, std::size(ridge_notes), 3},
    {"tailwind.mp3", 0.25, tailwind_notes, std::size(tailwind_notes), 2},
};

samples melody(const track& t) {
  // The extra second leaves room for the last notes to ring: 16 notes of 0.35 s give 6.6 s.
  samples out = silence(t.beat * t.note_count + 1.0, rate);
  for (int i = 0; i < t.note_count; ++i) {
    if (t.notes[i] < 0) continue;
    // Twelve semitones double the pitch, so note 12 is 440 Hz and its low note, at a quarter of
    // that, 110 Hz.
    const double hertz = 220.0 * std::pow(2.0, t.notes[i] / 12.0);
    // Each note lasts 1.8 beats and so overlaps the next.
    add_tone(out, rate, i * t.beat, t.beat * 1.8, hertz, 0.4f, t.harmonics, 0.01, t.beat);
    // A low note on every fourth beat carries the tune.
    if (i % 4 == 0) add_tone(out, rate, i * t.beat, t.beat * 3.5, hertz / 4.0, 0.3f, 1, 0.02, 0.6);
  }
  fade_ends(out, rate, 0.02);
  // Overlapping tones add up, so the level is set only after all are mixed.
  normalise(out, 0.8f);
  return out;
}

bool encode(const std::filesystem::path& wav, const std::filesystem::path& mp3) {
  const std::string in = wav.string();
  const std::string out = mp3.string();
  // The argument list ends with a null pointer. Paths pass as single arguments, so spaces in them
  // need no quoting.
  char* argv[] = {const_cast<char*>("lame"),
                  const_cast<char*>("--quiet"),
                  const_cast<char*>("-b"),
                  const_cast<char*>("96"),
                  const_cast<char*>(in.c_str()),
                  const_cast<char*>(out.c_str()),
                  nullptr};
  pid_t pid = 0;
  if (posix_spawnp(&pid, "lame", nullptr, nullptr, argv, environ) != 0) return false;
  int status = 0;
  // Waiting here matters, as the caller deletes the wave file on return. The exit code means
  // something only if the process exited normally, hence the order of the tests.
  return waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

bool make_music(const std::filesystem::path& root) {
  const std::filesystem::path folder = root / "music";
  for (const track& t : tracks) {
    const std::filesystem::path wav = folder / "track.wav";
    const bool made = write_wave(wav, melody(t), rate) && encode(wav, folder / t.name);
    std::error_code ignored;
    // Runs after success and failure alike; the error code keeps a failed removal from throwing or
    // failing the step.
    std::filesystem::remove(wav, ignored);
    if (!made) {
      std::fprintf(stderr, "world_gen: cannot make music/%s (is the MP3 encoder lame installed?)\n",
                   t.name);
      return false;
    }
  }
  return true;
}

const world_step step("music", make_music);

}  // namespace
