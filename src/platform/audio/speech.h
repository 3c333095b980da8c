// Speech: the espeak-ng voices and an asynchronous speak of plain text that cuts off whatever
// is still being spoken, at most once a second, played through the sound device.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/audio/device.h"

namespace platform::audio {

inline constexpr std::size_t max_voices = 24;
// The shortest time between the starts of two utterances; a speak sooner is dropped.
inline constexpr std::int64_t speech_interval_ms = 1000;

struct voice_info {
  std::string name;         // what selects the voice in the synthesiser
  std::string description;  // what the user is shown
};

class speech_engine {
 public:
  speech_engine();
  ~speech_engine();
  speech_engine(const speech_engine&) = delete;
  speech_engine& operator=(const speech_engine&) = delete;

  // Starts the synthesiser and lists its voices (English ones first). False without a sound
  // device or synthesiser, and then speech stays silent. One engine at a time per process.
  bool init(const device& output, log_sink log = {});
  void release();
  bool initialised() const;

  const std::vector<voice_info>& voices() const { return voices_; }
  int selected_voice() const { return selected_voice_; }
  // Indices outside the list are ignored.
  void select_voice(int index);

  // Speaks `text` as plain text (no markup is read) with the selected voice, without waiting,
  // after cutting off what is spoken or queued. `now_ms` is the caller's clock: a call before
  // the previous spoken one plus speech_interval_ms is dropped (a clock that went back is not).
  // True when the text was taken.
  bool speak(std::string_view text, std::int64_t now_ms);
  // Cuts off what is spoken or queued.
  void stop();

 private:
  struct impl;
  std::unique_ptr<impl> impl_;
  std::vector<voice_info> voices_;
  int selected_voice_ = 0;
  std::int64_t next_allowed_ms_ = 0;
};

}  // namespace platform::audio
