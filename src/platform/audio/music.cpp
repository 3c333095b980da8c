// The music player: one open track at a time, decoded by mpg123 in small blocks that the
// music thread queues on a streaming source. Commands and the thread share one lock; the
// notify callback runs outside it.
#include "platform/audio/music.h"

#include <mpg123.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/audio/device_local.h"
#include "platform/os/text.h"

namespace platform::audio {
namespace {

// A command text goes through send, which parses it, changes the state in execute under the mutex
// and wakes the thread in run. That thread calls feed while the mode is playing: feed takes back
// played buffers, has decode_block refill them and keeps the source running. The track counts as
// ended only once the decoder is done and the queue is empty, so the last decoded blocks are still
// heard. start must succeed before the thread exists, and shut_down must join it before the source
// and buffers are deleted.
constexpr int queue_length = 4;
constexpr std::size_t block_frames = 4096;
// Must stay well below the playing time of the queue. A stereo track at 44100 Hz plays 4096 frames
// in about 93 ms, so four blocks last about 370 ms, and a pass every 20 ms refills them in time.
constexpr auto feed_interval = std::chrono::milliseconds(20);

}  // namespace

struct music_player::impl {
  // stopped covers a track not yet played, one paused by a stop command and one that has ended;
  // at_end tells the last apart from the others.
  enum class mode { closed, stopped, playing };

  impl(std::shared_ptr<device_state> output, notify_fn notify_cb, path_fn resolve, log_sink sink)
      : state(std::move(output)),
        notify(std::move(notify_cb)),
        resolve_path(std::move(resolve)),
        log(std::move(sink)) {}

  void start();
  void shut_down();
  void run();
  bool feed();  // false once the track has played to its end
  bool decode_block();
  void clear_queue();
  void close_track();
  music_result execute(const music_command& command);
  music_result open_track(const music_command& command);
  void log_line(const std::string& line) const {
    if (log) log("music: " + line);
  }

  std::shared_ptr<device_state> state;
  notify_fn notify;
  path_fn resolve_path;
  log_sink log;

  std::mutex mutex;
  std::condition_variable wake;
  std::thread thread;
  bool quit = false;

  ALuint source = 0;
  ALuint buffers[queue_length] = {};
  // The buffers that are not queued on the source. decode_block takes from here; feed and
  // clear_queue give back.
  std::vector<ALuint> free_buffers;
  std::vector<std::int16_t> block;

  std::string alias;
  mpg123_handle* decoder = nullptr;
  long rate = 0;
  int channels = 0;
  mode current = mode::closed;
  // Set when no more samples will come, while queued blocks may still be playing; at_end follows
  // only when those are through.
  bool decoder_done = false;
  bool at_end = false;
  bool notify_at_end = false;
};

void music_player::impl::start() {
  // Clears any earlier error, so that the check below sees only the two calls that follow.
  alGetError();
  alGenSources(1, &source);
  alGenBuffers(queue_length, buffers);
  if (alGetError() != AL_NO_ERROR) {
    log_line("no source for music");
    // An empty state marks the player as unusable: send then answers not_initialised, and
    // shut_down has no thread or source to deal with.
    state.reset();
    return;
  }
  // Music is not placed in the world.
  alSourcei(source, AL_SOURCE_RELATIVE, AL_TRUE);
  alSourcef(source, AL_ROLLOFF_FACTOR, 0.0f);
  free_buffers.assign(buffers, buffers + queue_length);
  // Room for 4096 stereo frames, which is 8192 samples; a mono track fills the same space with
  // 8192 frames.
  block.resize(block_frames * 2);
  thread = std::thread([this] { run(); });
}

void music_player::impl::shut_down() {
  if (!state) return;
  {
    std::lock_guard lock(mutex);
    quit = true;
    close_track();
  }
  wake.notify_all();
  // The thread may be inside feed or the notify callback, so the source and buffers can go only
  // after it has returned.
  if (thread.joinable()) thread.join();
  alDeleteSources(1, &source);
  alDeleteBuffers(queue_length, buffers);
}

void music_player::impl::run() {
  std::unique_lock lock(mutex);
  while (!quit) {
    if (current == mode::playing && !feed()) {
      current = mode::stopped;
      at_end = true;
      const bool report = notify_at_end;
      notify_at_end = false;
      if (report && notify) {
        // With the lock released, the callback can send commands to this player without a
        // deadlock.
        lock.unlock();
        notify(music_notify_successful);
        lock.lock();
        // A command or the shut-down may have come during the callback, and its wake-up found no
        // one waiting. Going back to the loop's test picks up the new state; falling through to
        // the wait could sleep forever with quit already set.
        continue;
      }
    }
    // While nothing plays the thread sleeps until a command or the shut-down wakes it.
    if (current == mode::playing) {
      wake.wait_for(lock, feed_interval);
    } else {
      wake.wait(lock);
    }
  }
}

bool music_player::impl::feed() {
  ALint processed = 0;
  alGetSourcei(source, AL_BUFFERS_PROCESSED, &processed);
  for (; processed > 0; --processed) {
    ALuint done = 0;
    alSourceUnqueueBuffers(source, 1, &done);
    free_buffers.push_back(done);
  }
  while (!decoder_done && !free_buffers.empty() && decode_block()) {
  }
  ALint queued = 0;
  alGetSourcei(source, AL_BUFFERS_QUEUED, &queued);
  // decode_block fails only after setting decoder_done, so an empty queue here cannot be a mere
  // delay in decoding.
  if (queued == 0) return false;  // the decoder is done and everything has played
  ALint playing_state = AL_STOPPED;
  alGetSourcei(source, AL_SOURCE_STATE, &playing_state);
  // Starts the track, and starts it again after the queue ran dry.
  if (playing_state != AL_PLAYING) alSourcePlay(source);
  return true;
}

// Decodes one block into a free buffer and queues it; false at the end of the track.
bool music_player::impl::decode_block() {
  auto* out = reinterpret_cast<unsigned char*>(block.data());
  const std::size_t capacity = block.size() * sizeof(std::int16_t);
  std::size_t filled = 0;
  while (filled < capacity) {
    std::size_t done = 0;
    const int result = mpg123_read(decoder, out + filled, capacity - filled, &done);
    filled += done;
    if (result == MPG123_OK) continue;
    if (result == MPG123_NEW_FORMAT) {
      long new_rate = 0;
      int new_channels = 0;
      int encoding = 0;
      mpg123_getformat(decoder, &new_rate, &new_channels, &encoding);
      // A format report that matches the open track changes nothing, so decoding goes on into the
      // same block.
      if (new_rate == rate && new_channels == channels) continue;
      log_line("the track changes its format; it ends here");
    } else if (result != MPG123_DONE) {
      log_line(std::string("decoding stopped: ") + mpg123_strerror(decoder));
    }
    // Samples gathered before the end or the error are still queued below; the flag only keeps
    // feed from asking for another block.
    decoder_done = true;
    break;
  }
  const std::size_t frame_bytes = static_cast<std::size_t>(channels) * sizeof(std::int16_t);
  // OpenAL takes whole frames only. A 16-bit stereo frame has 4 bytes, so 10 bytes left at the end
  // of a track are cut to 8.
  filled -= filled % frame_bytes;
  if (filled == 0) {
    decoder_done = true;
    return false;
  }
  const ALuint buffer = free_buffers.back();
  free_buffers.pop_back();
  alBufferData(buffer, channels == 2 ? AL_FORMAT_STEREO16 : AL_FORMAT_MONO16, block.data(),
               static_cast<ALsizei>(filled), static_cast<ALsizei>(rate));
  alSourceQueueBuffers(source, 1, &buffer);
  return true;
}

void music_player::impl::clear_queue() {
  // The stop has to come first: OpenAL refuses to change the buffer of a playing or paused source.
  // Setting buffer 0 then detaches the whole queue, which is why all four buffers can be listed as
  // free again.
  alSourceStop(source);
  alSourcei(source, AL_BUFFER, 0);
  free_buffers.assign(buffers, buffers + queue_length);
}

void music_player::impl::close_track() {
  if (current == mode::closed) return;
  clear_queue();
  mpg123_delete(decoder);  // also closes the file
  decoder = nullptr;
  alias.clear();
  current = mode::closed;
  notify_at_end = false;
}

music_result music_player::impl::open_track(const music_command& command) {
  // Refuses while a track is open, whatever its alias; it must be closed first.
  if (current != mode::closed) return music_result::alias_in_use;
  static std::once_flag library_ready;
  std::call_once(library_ready, [] { mpg123_init(); });

  int error = MPG123_OK;
  mpg123_handle* handle = mpg123_new(nullptr, &error);
  if (handle == nullptr) return music_result::cannot_open_file;
  // ID3v2 tags are skipped, not read: a tag may declare up to 256 MB.
  mpg123_param(handle, MPG123_ADD_FLAGS, MPG123_QUIET | MPG123_SKIP_ID3V2, 0.0);
  // 16-bit samples at the file's own rate, one or two channels.
  mpg123_format_none(handle);
  const long* rates = nullptr;
  std::size_t rate_count = 0;
  mpg123_rates(&rates, &rate_count);
  for (std::size_t i = 0; i < rate_count; ++i) {
    mpg123_format(handle, rates[i], MPG123_MONO | MPG123_STEREO, MPG123_ENC_SIGNED_16);
  }
  const std::string path = resolve_path ? resolve_path(command.file) : command.file;
  long new_rate = 0;
  int new_channels = 0;
  int encoding = 0;
  // The members are written only after these checks, so a failed open leaves the player closed and
  // the handle is deleted here.
  if (mpg123_open(handle, path.c_str()) != MPG123_OK ||
      mpg123_getformat(handle, &new_rate, &new_channels, &encoding) != MPG123_OK ||
      (new_channels != 1 && new_channels != 2)) {
    mpg123_delete(handle);
    log_line("cannot play " + command.file);
    return music_result::cannot_open_file;
  }
  decoder = handle;
  rate = new_rate;
  channels = new_channels;
  alias = command.alias;
  current = mode::stopped;
  decoder_done = false;
  at_end = false;
  notify_at_end = false;
  alSourcef(source, AL_GAIN, 1.0f);  // a newly opened track plays at full volume
  return music_result::ok;
}

music_result music_player::impl::execute(const music_command& command) {
  if (command.verb == music_verb::open) return open_track(command);
  // Past this point a decoder is open, which the play branch relies on when it seeks.
  if (current == mode::closed || !os::equal_no_case(command.alias, alias)) {
    return music_result::unknown_alias;
  }
  switch (command.verb) {
    case music_verb::open:
      break;
    case music_verb::set_volume:
      // The gain is linear: volume 500 gives 0.5.
      alSourcef(source, AL_GAIN,
                static_cast<float>(command.volume) / static_cast<float>(max_music_volume));
      break;
    case music_verb::play:
      if (at_end) {  // a track that ended plays again from its start
        clear_queue();
        mpg123_seek(decoder, 0, SEEK_SET);
        decoder_done = false;
        at_end = false;
      }
      // The latest play command decides: a plain play sent while the track runs cancels a notify
      // asked for earlier.
      notify_at_end = command.notify;
      if (current != mode::playing) {
        ALint playing_state = AL_STOPPED;
        alGetSourcei(source, AL_SOURCE_STATE, &playing_state);
        // Only a paused source has blocks ready to resume. Otherwise the thread fills the queue
        // first, and feed starts the source.
        if (playing_state == AL_PAUSED) alSourcePlay(source);
        current = mode::playing;
      }
      break;
    case music_verb::stop:
      if (current == mode::playing) alSourcePause(source);  // keeps the position
      current = mode::stopped;
      notify_at_end = false;
      break;
    case music_verb::close:
      close_track();
      break;
  }
  return music_result::ok;
}

music_player::music_player(const device& output, notify_fn notify, path_fn resolve_path,
                           log_sink log)
    : impl_(std::make_unique<impl>(output.state(), std::move(notify), std::move(resolve_path),
                                   std::move(log))) {
  if (impl_->state) impl_->start();
}

music_player::~music_player() {
  impl_->shut_down();
}

music_result music_player::send(std::string_view text) {
  music_command command;
  // Parsing comes before the device check, so a malformed command gets its own error even without
  // a device.
  if (const music_result parsed = parse_music_command(text, command); parsed != music_result::ok) {
    return parsed;
  }
  if (!impl_->state) return music_result::not_initialised;
  music_result result = music_result::ok;
  {
    std::lock_guard lock(impl_->mutex);
    result = impl_->execute(command);
  }
  impl_->wake.notify_all();
  return result;
}

}  // namespace platform::audio
