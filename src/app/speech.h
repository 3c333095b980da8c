// The program's speech: the synthesiser's voices (at most 24) and an asynchronous speak that
// cuts off what is still being said, at most once a second by the scene clock. One global
// instance, `narrator`.
#pragma once

#include <cstdint>
#include <memory>

namespace platform::audio {
class speech_engine;
}

class speech {
 public:
  speech();
  ~speech();
  speech(const speech&) = delete;
  speech& operator=(const speech&) = delete;

  // Lists the voices and starts the synthesiser on the sound device; false without a sound
  // device or synthesiser, and speech then stays silent.
  bool init();
  void release();

  // The description of voice `index` as text of at most `size` bytes with its terminator;
  // nothing for an index without a voice.
  void voice_name(int index, char* out, int size) const;

  // Speaks `text` (the program's Windows-1252 text, read as plain text) with the selected
  // voice, without waiting, after cutting off what is spoken or queued. Nothing while speech is
  // off or not initialised, for an empty text, or within 1000 ms of the last spoken text.
  void speak(const char* text);
  // Cuts off what is spoken or queued.
  void stop();
  // Sees every text the synthesiser takes to speak: tests record the texts through it; the
  // program leaves it null.
  void (*speech_recorder)(const char* text) = nullptr;

  std::uint8_t speech_on = 1;
  std::uint8_t initialised = 0;
  std::int32_t voice_count = 0;
  std::int32_t selected_voice = 0;  // chosen in the sound properties window

 private:
  std::unique_ptr<platform::audio::speech_engine> engine_;
};

// The one speech record.
extern speech narrator;
