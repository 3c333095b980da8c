// The sound device over OpenAL Soft: opening the default output, the pool of sources that the
// playing buffers share, deferred 3D settings and the static sound buffers.
#include "platform/audio/device.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "platform/audio/device_local.h"
#include "platform/audio/wave.h"

namespace platform::audio {
namespace {

// Sources kept out of the pool for the music and speech players.
constexpr ALCint reserved_sources = 2;
// An upper bound on the pool, however many mono sources the device reports.
constexpr std::size_t max_pool_size = 256;

// The rates the program's sound files may have.
constexpr std::uint32_t min_file_rate = min_frequency;
constexpr std::uint32_t max_file_rate = max_frequency;

// 16-bit stereo to 16-bit mono, or unsigned 8-bit stereo to unsigned 8-bit mono.
std::vector<std::uint8_t> mix_to_mono(const std::vector<std::uint8_t>& stereo, int bits,
                                      std::size_t frames) {
  // One sample per frame: 100 frames of 16-bit stereo are 400 bytes and become 200.
  std::vector<std::uint8_t> mono(frames * (bits / 8));
  if (bits == 8) {
    for (std::size_t i = 0; i < frames; ++i) {
      // Unsigned 8-bit silence is 128, so a plain average keeps it: (128 + 128) / 2 = 128. The sum
      // is taken as int and cannot overflow.
      mono[i] = static_cast<std::uint8_t>((stereo[2 * i] + stereo[2 * i + 1]) / 2);
    }
    return mono;
  }
  for (std::size_t i = 0; i < frames; ++i) {
    const std::uint8_t* p = stereo.data() + 4 * i;
    // The samples are little-endian. The cast through int16_t restores the sign: bytes FF FF make
    // 65535, which becomes -1.
    const int left = static_cast<std::int16_t>(p[0] | (p[1] << 8));
    const int right = static_cast<std::int16_t>(p[2] | (p[3] << 8));
    // The sum is taken as int, so two samples of 32767 do not overflow and their half fits 16 bits
    // again. The unsigned form makes the split into bytes below plain.
    const auto sum = static_cast<std::uint16_t>(static_cast<std::int16_t>((left + right) / 2));
    mono[2 * i] = static_cast<std::uint8_t>(sum & 0xFF);
    mono[2 * i + 1] = static_cast<std::uint8_t>(sum >> 8);
  }
  return mono;
}

// Returns the reason for a refusal, or null for a usable wave. create_buffer relies on these
// checks for its division by block_align and for the indexing in mix_to_mono.
const char* check_format(const wave_data& wave) {
  const wave_format& f = wave.format;
  if (f.format_tag != wave_format_pcm) return "not PCM";
  if (f.channels != 1 && f.channels != 2) return "neither mono nor stereo";
  if (f.bits_per_sample != 8 && f.bits_per_sample != 16) return "neither 8 nor 16 bit";
  // For 16-bit stereo this must be 2 * 16 / 8 = 4, the step mix_to_mono uses.
  if (f.block_align != f.channels * f.bits_per_sample / 8) return "wrong block alignment";
  if (f.samples_per_second < min_file_rate || f.samples_per_second > max_file_rate) {
    return "unsupported sample rate";
  }
  // At least one whole frame is required.
  if (wave.samples.size() < f.block_align) return "no samples";
  return nullptr;
}

}  // namespace

// Turns hundredths of a decibel into a linear factor: 0 gives 1.0 and -2000 gives 10^-1 = 0.1.
// Values above 0 count as 0, and the minimum gives true silence instead of a very small gain.
float gain_of_volume(int hundredths_db) {
  const int volume = std::clamp(hundredths_db, min_volume, 0);
  return volume <= min_volume ? 0.0f : std::pow(10.0f, static_cast<float>(volume) / 2000.0f);
}

// ---- device_state -------------------------------------------------------------------------

void device_state::shut() {
  // The order matters: sources are deleted while their context still exists, the context stops
  // being current before it is destroyed, and the device closes last. Sound buffers can outlive
  // this, so their slots are set to -1 and open tells them to make no more OpenAL calls.
  waiting.clear();
  for (const slot& s : slots) {
    if (s.owner != nullptr) s.owner->slot_ = -1;
    alDeleteSources(1, &s.source);
  }
  slots.clear();
  open = false;
  if (context != nullptr) {
    if (alcGetCurrentContext() == context) alcMakeContextCurrent(nullptr);
    alcDestroyContext(context);
  }
  if (al_device != nullptr) alcCloseDevice(al_device);
  context = nullptr;
  al_device = nullptr;
}

// Finds a source for owner in four steps: a free slot, a new source while the pool may grow, a
// slot whose sound has finished, and last the slot of a sound farther away. Returns -1 if all
// fail. The caller must store the index in its slot_; only the slot's side is set here.
int device_state::acquire(sound_buffer* owner) {
  auto free_slot = [&]() -> int {
    for (std::size_t i = 0; i < slots.size(); ++i) {
      if (slots[i].owner == nullptr) return static_cast<int>(i);
    }
    return -1;
  };
  int index = free_slot();
  if (index < 0 && slots.size() < pool_size) {
    ALuint source = 0;
    // Clears an older error, so that the check after alGenSources speaks of that call alone.
    alGetError();
    alGenSources(1, &source);
    if (alGetError() == AL_NO_ERROR) {
      slots.push_back({source, nullptr});
      index = static_cast<int>(slots.size() - 1);
    } else {
      // Lowering the limit stops later calls from trying again, and resume_waiting no longer
      // counts on room to grow.
      pool_size = slots.size();  // the device gives no more
    }
  }
  if (index < 0) {
    // This can also hand the freed slots to waiting loops, so the search for a free one has to run
    // again.
    reclaim_finished();
    index = free_slot();
  }
  if (index < 0) {
    const math::vector3& p = owner->position_;
    index = farthest_beyond(p.x * p.x + p.y * p.y + p.z * p.z);
    if (index >= 0) preempt(index);
  }
  if (index < 0) {
    if (!pool_full_logged) log_line("every sound source is busy; a sound was not played");
    // The flag keeps a busy scene from writing this line for every sound.
    pool_full_logged = true;
    return -1;
  }
  slots[index].owner = owner;
  // A buffer that holds a slot must not stay in the waiting list as well.
  forget_waiting(owner);
  return index;
}

// Compares squared lengths of the positions, which rank the same as the lengths. The test is
// strict, so equal distances take nothing: with owners at 100 and 400, a limit of 225 picks the
// second and a limit of 400 gives -1.
int device_state::farthest_beyond(float distance_squared) const {
  int farthest = -1;
  float best = distance_squared;
  for (std::size_t i = 0; i < slots.size(); ++i) {
    const sound_buffer* owner = slots[i].owner;
    if (owner == nullptr) continue;
    const math::vector3& p = owner->position_;
    const float d = p.x * p.x + p.y * p.y + p.z * p.z;
    if (d > best) {
      best = d;
      farthest = static_cast<int>(i);
    }
  }
  return farthest;
}

// Takes the slot from its owner. The offset is read before release stops the source, because
// stopping loses it. A looping sound joins the waiting list and later goes on from that offset; a
// one-shot sound is simply ended.
void device_state::preempt(int index) {
  sound_buffer* owner = slots[index].owner;
  ALint offset = 0;
  alGetSourcei(slots[index].source, AL_SAMPLE_OFFSET, &offset);
  owner->play_position_ = static_cast<std::uint32_t>(std::max<ALint>(offset, 0));
  owner->slot_ = -1;
  release(index);
  if (owner->looping_) waiting.push_back(owner);
}

// Gives slots to waiting loops, nearest first, until the list or the room runs out.
void device_state::resume_waiting() {
  // play can come back here through acquire and reclaim_finished; the flag stops that inner call
  // from changing the list under this loop.
  if (resuming) return;
  resuming = true;
  while (!waiting.empty()) {
    const bool free = slots.size() < pool_size ||
                      std::any_of(slots.begin(), slots.end(),
                                  [](const slot& s) { return s.owner == nullptr; });
    if (!free) break;
    auto nearest = std::min_element(waiting.begin(), waiting.end(), [](auto* a, auto* b) {
      const math::vector3& p = a->position_;
      const math::vector3& q = b->position_;
      return p.x * p.x + p.y * p.y + p.z * p.z < q.x * q.x + q.y * q.y + q.z * q.z;
    });
    sound_buffer* next = *nearest;
    // The entry goes before play, because acquire also edits the list, which would leave the
    // iterator invalid.
    waiting.erase(nearest);
    // Only looping sounds are ever put in the list, hence true. play starts at the offset preempt
    // saved.
    next->play(true);
    if (next->slot_ < 0) break;
  }
  resuming = false;
}

void device_state::forget_waiting(const sound_buffer* buffer) {
  waiting.erase(std::remove(waiting.begin(), waiting.end(), buffer), waiting.end());
}

// Detaching the buffer matters because OpenAL refuses to delete one that is still attached to a
// source. The owner's slot_ is not touched; each caller sets it to -1 itself.
void device_state::release(int index) {
  slot& s = slots[index];
  alSourceStop(s.source);
  alSourcei(s.source, AL_BUFFER, 0);
  s.owner = nullptr;
}

// Frees the slots of sounds that reached their end and sets them back to the start, so the next
// play begins at 0. Then waiting loops may take the room. It runs on every commit_deferred and
// when acquire finds no slot.
void device_state::reclaim_finished() {
  for (std::size_t i = 0; i < slots.size(); ++i) {
    sound_buffer* owner = slots[i].owner;
    if (owner == nullptr) continue;
    ALint playing_state = AL_STOPPED;
    alGetSourcei(slots[i].source, AL_SOURCE_STATE, &playing_state);
    if (playing_state != AL_STOPPED) continue;
    owner->play_position_ = 0;
    owner->slot_ = -1;
    release(static_cast<int>(i));
  }
  resume_waiting();
}

void device_state::log_line(const std::string& line) const {
  if (log) log("sound: " + line);
}

// ---- device -------------------------------------------------------------------------------

device::device() = default;

device::~device() {
  close();
}

// Closes an earlier device first. state_ is set only once everything has succeeded, so after a
// failure the setters do nothing and create_buffer reports an error.
bool device::open(log_sink log) {
  close();
  auto state = std::make_shared<device_state>();
  state->log = std::move(log);
  state->al_device = alcOpenDevice(nullptr);
  if (state->al_device == nullptr) {
    state->log_line("no sound device; sound is off");
    return false;
  }
  state->context = alcCreateContext(state->al_device, nullptr);
  if (state->context == nullptr || !alcMakeContextCurrent(state->context)) {
    state->log_line("cannot create a sound context; sound is off");
    return false;  // the state's destructor closes what was opened
  }
  // Optional: without the extension both pointers stay unset and commit_deferred applies its
  // changes one by one.
  if (alIsExtensionPresent("AL_SOFT_deferred_updates")) {
    state->defer_updates =
        reinterpret_cast<LPALDEFERUPDATESSOFT>(alGetProcAddress("alDeferUpdatesSOFT"));
    state->process_updates =
        reinterpret_cast<LPALPROCESSUPDATESSOFT>(alGetProcAddress("alProcessUpdatesSOFT"));
  }
  ALCint mono_sources = 0;
  alcGetIntegerv(state->al_device, ALC_MONO_SOURCES, 1, &mono_sources);
  // The subtraction is held at 0 before the cast, as a negative number would become a huge size.
  // 255 mono sources give a pool of 253, and 1 gives 0.
  state->pool_size = std::min<std::size_t>(
      static_cast<std::size_t>(std::max<ALCint>(mono_sources - reserved_sources, 0)),
      max_pool_size);
  state->slots.reserve(state->pool_size);
  // A source's loudness falls off as min distance / distance beyond its minimum distance.
  alDistanceModel(AL_INVERSE_DISTANCE_CLAMPED);
  state->open = true;
  state->listener_changed = true;
  // state_ must be set before commit_deferred, which returns at once without it. The flag set
  // above makes that first commit send the listener's initial settings.
  state_ = std::move(state);
  commit_deferred();
  return true;
}

void device::close() {
  if (!state_) return;
  // Dropping the pointer alone would not close the device, because each sound_buffer holds a share
  // of the state.
  state_->shut();
  state_.reset();
}

// Like the other listener setters, this only records the value; nothing is heard until
// commit_deferred.
void device::set_listener_position(const math::vector3& position) {
  if (!state_) return;
  state_->listener.position = position;
  state_->listener_changed = true;
}

void device::set_listener_velocity(const math::vector3& velocity) {
  if (!state_) return;
  state_->listener.velocity = velocity;
  state_->listener_changed = true;
}

void device::set_listener_orientation(const math::vector3& front, const math::vector3& top) {
  if (!state_) return;
  state_->listener.front = front;
  state_->listener.top = top;
  state_->listener_changed = true;
}

void device::set_doppler_factor(float factor) {
  if (!state_) return;
  // OpenAL rejects a negative Doppler factor.
  state_->listener.doppler_factor = std::max(factor, 0.0f);
  state_->listener_changed = true;
}

// Sends the recorded listener and source changes as one batch where the extension allows it, then
// collects finished sounds. Call it regularly, since this is also what lets waiting loops return
// as other sounds end.
void device::commit_deferred() {
  if (!state_) return;
  device_state& s = *state_;
  if (s.defer_updates) s.defer_updates();
  if (s.listener_changed) {
    const device_state::listener_settings& l = s.listener;
    // Negating z converts between left-handed coordinates and OpenAL's right-handed ones.
    // Position, velocity and both orientation vectors need the same flip.
    alListener3f(AL_POSITION, l.position.x, l.position.y, -l.position.z);
    alListener3f(AL_VELOCITY, l.velocity.x, l.velocity.y, -l.velocity.z);
    const ALfloat orientation[6] = {l.front.x, l.front.y, -l.front.z, l.top.x, l.top.y, -l.top.z};
    alListenerfv(AL_ORIENTATION, orientation);
    alDopplerFactor(l.doppler_factor);
    s.listener_changed = false;
  }
  for (const device_state::slot& slot : s.slots) {
    // A buffer without a slot keeps its changed flag; play applies its settings when it gets a
    // source.
    if (slot.owner && slot.owner->spatial_changed_) slot.owner->apply_spatial(slot.source);
  }
  if (s.process_updates) s.process_updates();
  s.reclaim_finished();
}

std::unique_ptr<sound_buffer> device::create_buffer(const wave_data& wave, std::string* error) {
  auto fail = [&](const char* why) {
    if (error) *error = why;
    return std::unique_ptr<sound_buffer>();
  };
  if (!state_) return fail("sound device not initialised");
  if (const char* why = check_format(wave)) return fail(why);

  const wave_format& f = wave.format;
  // Whole division drops an incomplete last frame: 403 bytes at 4 bytes a frame give 100 frames.
  const std::size_t frames = wave.samples.size() / f.block_align;
  // The samples are always stored as mono, because OpenAL places only mono sounds in space.
  const ALenum al_format = f.bits_per_sample == 8 ? AL_FORMAT_MONO8 : AL_FORMAT_MONO16;
  ALuint al_buffer = 0;
  try {
    std::vector<std::uint8_t> mono;
    if (f.channels == 2) mono = mix_to_mono(wave.samples, f.bits_per_sample, frames);
    const std::uint8_t* samples = f.channels == 2 ? mono.data() : wave.samples.data();
    const std::size_t bytes = frames * (f.bits_per_sample / 8);

    alGetError();
    alGenBuffers(1, &al_buffer);
    if (alGetError() != AL_NO_ERROR) return fail("no sound buffer available");
    // OpenAL copies the samples, so mono and wave may go once this returns.
    alBufferData(al_buffer, al_format, samples, static_cast<ALsizei>(bytes),
                 static_cast<ALsizei>(f.samples_per_second));
    if (alGetError() != AL_NO_ERROR) {
      alDeleteBuffers(1, &al_buffer);
      return fail("the sound device refused the samples");
    }
    // From here the sound_buffer owns al_buffer, and its share of state_ lets it outlive the
    // device object.
    return std::unique_ptr<sound_buffer>(new sound_buffer(state_, al_buffer, f.samples_per_second));
  } catch (const std::bad_alloc&) {
    // Still 0 if the mixing ran out of memory before a buffer was generated.
    if (al_buffer != 0) alDeleteBuffers(1, &al_buffer);
    return fail("out of memory");
  }
}

std::unique_ptr<sound_buffer> device::load_wave(const std::string& path, std::string* error) {
  // Checked before the file is read, so no work is done for a device that is off.
  if (!state_) {
    if (error) *error = "sound device not initialised";
    return nullptr;
  }
  wave_data wave;
  if (const wave_error read_error = read_wave_file(path, wave); read_error != wave_error::none) {
    if (error) *error = describe(read_error);
    return nullptr;
  }
  return create_buffer(wave, error);
}

// ---- sound_buffer -------------------------------------------------------------------------

sound_buffer::sound_buffer(std::shared_ptr<device_state> state, unsigned al_buffer,
                           std::uint32_t rate)
    : state_(std::move(state)), al_buffer_(al_buffer), sample_rate_(rate) {}

sound_buffer::~sound_buffer() {
  if (!is_open()) return;  // closing the device deleted the samples
  // The list holds plain pointers, so a buffer must leave it before it is gone.
  state_->forget_waiting(this);
  if (slot_ >= 0) {
    // The source has to let go of the samples before alDeleteBuffers below, or the deletion fails.
    // The slot it frees may go to a waiting loop.
    state_->release(slot_);
    slot_ = -1;
    state_->resume_waiting();
  }
  alDeleteBuffers(1, &al_buffer_);
}

bool sound_buffer::is_open() const {
  return state_->open;
}

// With a slot already held, only the loop flag changes while the sound runs, and a stopped source
// is started again. Otherwise a source is acquired and given all the stored settings, since its
// last owner's values are still on it. If none can be had, the call ends without sound.
void sound_buffer::play(bool looping) {
  if (!is_open()) return;
  looping_ = looping;
  if (slot_ >= 0) {
    const ALuint source = state_->slots[slot_].source;
    alSourcei(source, AL_LOOPING, looping ? AL_TRUE : AL_FALSE);
    ALint playing_state = AL_STOPPED;
    alGetSourcei(source, AL_SOURCE_STATE, &playing_state);
    // A sound that played to its end starts again from the beginning.
    if (playing_state != AL_PLAYING) alSourcePlay(source);
    return;
  }
  slot_ = state_->acquire(this);
  if (slot_ < 0) return;
  const ALuint source = state_->slots[slot_].source;
  alSourcei(source, AL_BUFFER, static_cast<ALint>(al_buffer_));
  alSourcei(source, AL_LOOPING, looping ? AL_TRUE : AL_FALSE);
  alSourcef(source, AL_GAIN, gain_);
  alSourcef(source, AL_PITCH, pitch_);
  apply_spatial(source);
  // The offset counts only with a buffer attached, so it follows AL_BUFFER; the start below then
  // begins there. This is how a stopped or preempted sound continues.
  alSourcei(source, AL_SAMPLE_OFFSET, static_cast<ALint>(play_position_));
  alSourcePlay(source);
}

void sound_buffer::stop() {
  // Done even without a slot, so that a preempted loop does not come back after being stopped.
  state_->forget_waiting(this);
  if (slot_ < 0) return;
  const ALuint source = state_->slots[slot_].source;
  ALint playing_state = AL_STOPPED;
  alGetSourcei(source, AL_SOURCE_STATE, &playing_state);
  ALint offset = 0;
  // A sound that has already ended leaves the offset at 0, so the next play starts from the
  // beginning.
  if (playing_state == AL_PLAYING) alGetSourcei(source, AL_SAMPLE_OFFSET, &offset);
  play_position_ = static_cast<std::uint32_t>(std::max<ALint>(offset, 0));
  state_->release(slot_);
  slot_ = -1;
  state_->resume_waiting();
}

void sound_buffer::rewind() {
  stop();
  // Must follow stop, which stores the current offset here.
  play_position_ = 0;
}

// A preempted loop waiting for a source also reads as not playing.
bool sound_buffer::playing() const {
  if (slot_ < 0 || !is_open()) return false;
  ALint playing_state = AL_STOPPED;
  alGetSourcei(state_->slots[slot_].source, AL_SOURCE_STATE, &playing_state);
  return playing_state == AL_PLAYING;
}

// Plays once from the start, even if the sound was looping before.
void sound_buffer::restart() {
  if (!is_open()) return;
  stop();
  play_position_ = 0;
  play(false);
}

// Takes effect at once on a held source, unlike the position setters, and is kept for later
// sources.
void sound_buffer::set_volume(int hundredths_db) {
  gain_ = gain_of_volume(hundredths_db);
  if (slot_ >= 0) alSourcef(state_->slots[slot_].source, AL_GAIN, gain_);
}

// 0 selects the file's own rate, and a value out of range leaves the old setting. Pitch is the
// ratio to the sample rate: 44100 for a file at 22050 gives 2.0, an octave up.
void sound_buffer::set_frequency(int hertz) {
  if (hertz != 0 && (hertz < min_frequency || hertz > max_frequency)) return;
  frequency_ = hertz;
  pitch_ = hertz == 0 ? 1.0f : static_cast<float>(hertz) / static_cast<float>(sample_rate_);
  if (slot_ >= 0) alSourcef(state_->slots[slot_].source, AL_PITCH, pitch_);
}

// Only recorded here; commit_deferred or the next start of the sound sends it. The stored value
// also ranks the buffer when sources run short.
void sound_buffer::set_position(const math::vector3& position) {
  position_ = position;
  spatial_changed_ = true;
}

void sound_buffer::set_velocity(const math::vector3& velocity) {
  velocity_ = velocity;
  spatial_changed_ = true;
}

// Within this distance the sound keeps its full gain. Negative values become 0.
void sound_buffer::set_min_distance(float metres) {
  min_distance_ = std::max(metres, 0.0f);
  spatial_changed_ = true;
}

// Sends all spatial settings together and clears the flag, so the next commit skips this buffer
// until a setter runs again.
void sound_buffer::apply_spatial(unsigned source) {
  set_source_vector(source, AL_POSITION, position_);
  set_source_vector(source, AL_VELOCITY, velocity_);
  alSourcef(source, AL_REFERENCE_DISTANCE, min_distance_);
  spatial_changed_ = false;
}

}  // namespace platform::audio
