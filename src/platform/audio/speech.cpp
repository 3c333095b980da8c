// Speech over espeak-ng: the synthesiser runs on its own thread in synchronous mode, gathers an
// utterance's samples and plays them on a source of its own. A newer request aborts the
// synthesis in progress through the synthesiser's callback.
#include "platform/audio/speech.h"

#include <espeak-ng/speak_lib.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "platform/audio/device_local.h"

namespace platform::audio {
namespace {

// Longest utterance kept, in seconds; the synthesis stops there.
constexpr std::size_t max_utterance_seconds = 60;

std::atomic<bool> synthesiser_in_use{false};

// The synthesiser starts once and stays for the life of the process: espeak-ng 1.51 can hang
// in espeak_Terminate while its internal queue thread waits. Returns its sample rate, or 0.
int start_synthesiser() {
  static const int rate = [] {
    const int r =
        espeak_Initialize(AUDIO_OUTPUT_SYNCHRONOUS, 0, nullptr, espeakINITIALIZE_DONT_EXIT);
    return r > 0 ? r : 0;
  }();
  return rate;
}

bool is_english(const espeak_VOICE& voice) {
  // `languages` is a list of a priority byte followed by a language name.
  return voice.languages != nullptr && voice.languages[0] != 0 &&
         std::string_view(voice.languages + 1).starts_with("en");
}

}  // namespace

struct speech_engine::impl {
  struct request {
    std::string text;
    std::string voice;
    std::uint64_t generation = 0;
  };

  explicit impl(std::shared_ptr<device_state> output) : state(std::move(output)) {}

  void run();
  void play(const std::vector<std::int16_t>& samples);
  static int on_samples(short* samples, int count, espeak_EVENT* events);

  std::shared_ptr<device_state> state;
  int sample_rate = 0;
  ALuint source = 0;
  ALuint buffer = 0;

  std::mutex mutex;
  std::condition_variable wake;
  std::thread thread;
  bool quit = false;
  bool has_request = false;
  request pending;
  std::atomic<std::uint64_t> generation{0};

  // Written by the synthesiser's callback on the speech thread only.
  std::vector<std::int16_t> samples;
  std::uint64_t synthesising = 0;
};

int speech_engine::impl::on_samples(short* wave, int count, espeak_EVENT* events) {
  auto* self = static_cast<impl*>(events != nullptr ? events->user_data : nullptr);
  if (self == nullptr) return 0;
  if (self->generation.load() != self->synthesising) return 1;  // superseded: abort
  const std::size_t limit = max_utterance_seconds * static_cast<std::size_t>(self->sample_rate);
  if (wave != nullptr && count > 0) {
    const std::size_t take = std::min<std::size_t>(count, limit - self->samples.size());
    self->samples.insert(self->samples.end(), wave, wave + take);
  }
  return self->samples.size() >= limit ? 1 : 0;
}

void speech_engine::impl::run() {
  std::unique_lock lock(mutex);
  while (true) {
    wake.wait(lock, [this] { return quit || has_request; });
    if (quit) return;
    const request job = std::move(pending);
    has_request = false;
    lock.unlock();

    samples.clear();
    synthesising = job.generation;
    espeak_SetVoiceByName(job.voice.c_str());
    espeak_Synth(job.text.c_str(), job.text.size() + 1, 0, POS_CHARACTER, 0, espeakCHARS_AUTO,
                 nullptr, this);

    lock.lock();
    if (generation.load() == job.generation && !samples.empty()) play(samples);
  }
}

void speech_engine::impl::play(const std::vector<std::int16_t>& utterance) {
  alSourceStop(source);
  alSourcei(source, AL_BUFFER, 0);
  alBufferData(buffer, AL_FORMAT_MONO16, utterance.data(),
               static_cast<ALsizei>(utterance.size() * sizeof(std::int16_t)), sample_rate);
  alSourcei(source, AL_BUFFER, static_cast<ALint>(buffer));
  alSourcePlay(source);
}

speech_engine::speech_engine() = default;

speech_engine::~speech_engine() {
  release();
}

bool speech_engine::init(const device& output, log_sink log) {
  release();
  auto fail = [&](const char* why) {
    if (log) log(std::string("speech: ") + why);
    return false;
  };
  if (!output.state()) return fail("no sound device; speech is off");
  if (synthesiser_in_use.exchange(true)) return fail("the synthesiser is already in use");

  const int rate = start_synthesiser();
  if (rate == 0) {
    synthesiser_in_use = false;
    return fail("no speech synthesiser");
  }
  espeak_SetSynthCallback(&impl::on_samples);

  // English voices first, then the rest, leaving out those that need the separate MBROLA
  // synthesiser.
  std::vector<voice_info> english;
  std::vector<voice_info> others;
  for (const espeak_VOICE** v = espeak_ListVoices(nullptr); v != nullptr && *v != nullptr; ++v) {
    const espeak_VOICE& voice = **v;
    if (voice.name == nullptr || voice.identifier == nullptr) continue;
    if (std::string_view(voice.identifier).starts_with("mb/")) continue;
    (is_english(voice) ? english : others).push_back({voice.name, voice.name});
  }
  english.insert(english.end(), others.begin(), others.end());
  if (english.size() > max_voices) english.resize(max_voices);

  auto engine = std::make_unique<impl>(output.state());
  engine->sample_rate = rate;
  alGetError();
  alGenSources(1, &engine->source);
  alGenBuffers(1, &engine->buffer);
  if (english.empty() || alGetError() != AL_NO_ERROR) {
    synthesiser_in_use = false;
    return fail(english.empty() ? "no voices" : "no source for speech");
  }
  alSourcei(engine->source, AL_SOURCE_RELATIVE, AL_TRUE);
  alSourcef(engine->source, AL_ROLLOFF_FACTOR, 0.0f);
  engine->thread = std::thread([e = engine.get()] { e->run(); });

  voices_ = std::move(english);
  selected_voice_ = 0;
  next_allowed_ms_ = 0;
  impl_ = std::move(engine);
  return true;
}

void speech_engine::release() {
  if (!impl_) return;
  {
    std::lock_guard lock(impl_->mutex);
    impl_->quit = true;
    ++impl_->generation;
  }
  impl_->wake.notify_all();
  impl_->thread.join();
  alDeleteSources(1, &impl_->source);
  alDeleteBuffers(1, &impl_->buffer);
  impl_.reset();
  synthesiser_in_use = false;
  voices_.clear();
}

bool speech_engine::initialised() const {
  return impl_ != nullptr;
}

void speech_engine::select_voice(int index) {
  if (index >= 0 && static_cast<std::size_t>(index) < voices_.size()) selected_voice_ = index;
}

bool speech_engine::speak(std::string_view text, std::int64_t now_ms) {
  // A clock that went back (the program's tick count wraps) does not hold speech up.
  const bool too_soon =
      now_ms < next_allowed_ms_ && now_ms >= next_allowed_ms_ - speech_interval_ms;
  if (!impl_ || text.empty() || too_soon) return false;
  next_allowed_ms_ = now_ms + speech_interval_ms;
  {
    std::lock_guard lock(impl_->mutex);
    impl_->pending = {std::string(text), voices_[selected_voice_].name, ++impl_->generation};
    impl_->has_request = true;
    alSourceStop(impl_->source);
  }
  impl_->wake.notify_all();
  return true;
}

void speech_engine::stop() {
  if (!impl_) return;
  std::lock_guard lock(impl_->mutex);
  ++impl_->generation;
  impl_->has_request = false;
  alSourceStop(impl_->source);
}

}  // namespace platform::audio
