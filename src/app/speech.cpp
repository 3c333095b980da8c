// The program's speech over the platform layer's synthesiser, played on the sound device and
// timed by the scene clock.
#include "app/speech.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "app/d3d_app.h"
#include "app/sound_device.h"
#include "platform/audio/speech.h"
#include "platform/os/text.h"
#include "scene/scene_proxie.h"

speech::speech() : engine_(std::make_unique<platform::audio::speech_engine>()) {}

speech::~speech() {
  release();
}

bool speech::init() {
  release();
  if (!engine_->init(sound_card.output(),
                     [](const std::string& line) { app.log("%s", line.c_str()); })) {
    return false;
  }
  voice_count = static_cast<std::int32_t>(engine_->voices().size());
  // An earlier choice is kept if it still exists: with 3 voices, 7 becomes 2. With no voices the
  // inner max keeps the upper bound at 0, since clamp needs its bounds in order.
  selected_voice = std::clamp(selected_voice, 0, std::max(voice_count - 1, 0));
  initialised = 1;
  return true;
}

// Leaves selected_voice alone, so the choice survives a release followed by init.
void speech::release() {
  engine_->release();
  voice_count = 0;
  initialised = 0;
}

void speech::voice_name(int index, char* out, int size) const {
  if (!out || size < 1 || index < 0 || index >= voice_count) return;
  const std::string name =
      platform::os::utf8_to_cp1252(engine_->voices()[static_cast<std::size_t>(index)].description);
  // One byte is kept for the terminator. Windows-1252 has one byte per character, so the cut
  // cannot split one.
  const std::size_t n = std::min(name.size(), static_cast<std::size_t>(size - 1));
  std::memcpy(out, name.data(), n);
  out[n] = '\0';
}

void speech::speak(const char* text) {
  if (!speech_on || !initialised || !text || !*text) return;
  // selected_voice is public and may have changed since init, so it is checked again before the
  // engine sees it.
  if (selected_voice < 0 || selected_voice >= voice_count) return;
  engine_->select_voice(selected_voice);
  // The recorder gets the caller's original bytes, and only when the engine accepted the text.
  if (engine_->speak(platform::os::cp1252_to_utf8(text), proxie.clock_ms) && speech_recorder)
    speech_recorder(text);
}

void speech::stop() {
  engine_->stop();
}
