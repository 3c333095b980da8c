/*
 * Keeps the recorded tracks and replay frames in fixed arrays and moves them to and from replay
 * files. Appending drops a block of the oldest entries once the limit is passed. Saving writes the
 * vehicle's name, the counted frames and the two counted tracks; loading reads them in that order
 * into the same arrays, so it replaces the current recording. A load that fails leaves the
 * recording empty, and one that succeeds starts looped playback.
 */
#include <algorithm>
#include <bit>
#include <cstring>
#include <iterator>
#include <string>

#include "app/d3d_app.h"
#include "platform/os/files.h"
#include "platform/os/library.h"
#include "scene/scene_proxie.h"
#include "vehicles/vehicle_local.h"

namespace {

// The recorder keeps at most this many entries before it drops the oldest ones.
constexpr int keep_limit = 6200;
// Dropping a block means the array is shifted once in 200 appends: 6201 entries become 6001, then
// the new one is added. The arrays must hold at least 6201.
constexpr int drop_count = 200;

constexpr std::size_t name_bytes = vehicle::name_size;
constexpr std::size_t point_bytes = 12;
// The name, three 4-byte counts, then frames and both tracks at full capacity; used as the size
// limit when reading.
constexpr std::size_t largest_file = name_bytes + 4 * 3 +
                                     replay_codec::frame_bytes * vehicle::replay_capacity +
                                     point_bytes * 2 * vehicle_track::capacity;

// Replay files live in the replays folder, one component named <name>.rep, and the path must
// fit the remembered file name.
bool usable_replay_path(std::string_view path) {
  constexpr std::string_view folder = "replays\\";
  constexpr std::string_view extension = ".rep";
  if (path.size() >= vehicle::replay_file_size) return false;
  if (!path.starts_with(folder) || !path.ends_with(extension)) return false;
  const std::string_view stem =
      path.substr(folder.size(), path.size() - folder.size() - extension.size());
  // The rest after the folder, extension included, must be a single component, so a path cannot
  // lead into another folder.
  return !stem.empty() && platform::os::is_single_component(path.substr(folder.size()));
}

void put_i32(std::string& out, std::int32_t value) {
  const auto u = static_cast<std::uint32_t>(value);
  // Lowest byte first on any machine: 258 is written as 2, 1, 0, 0.
  for (int k = 0; k < 4; ++k) out.push_back(static_cast<char>(u >> (8 * k)));
}

void put_points(std::string& out, const vehicle_track& track) {
  put_i32(out, track.count);
  for (int i = 0; i < track.count; ++i) {
    for (float v : {track.points[i].x, track.points[i].y, track.points[i].z}) {
      // Stored as the float's bit pattern, so the value read back is exactly the one saved.
      put_i32(out, static_cast<std::int32_t>(std::bit_cast<std::uint32_t>(v)));
    }
  }
}

// A cursor over the bytes of a replay file that refuses to read past the end.
class byte_reader {
 public:
  explicit byte_reader(std::string_view bytes) : bytes_(bytes) {}

  bool take(std::size_t size, const std::uint8_t*& out) {
    // Compares with what is left instead of adding to pos_, so a huge size cannot wrap round. The
    // pointer handed out refers to the caller's bytes, which must outlive its use.
    if (bytes_.size() - pos_ < size) return false;
    out = reinterpret_cast<const std::uint8_t*>(bytes_.data() + pos_);
    pos_ += size;
    return true;
  }
  bool i32(std::int32_t& value) {
    const std::uint8_t* p = nullptr;
    if (!take(4, p)) return false;
    std::uint32_t u = 0;
    for (int k = 0; k < 4; ++k) u |= static_cast<std::uint32_t>(p[k]) << (8 * k);
    value = static_cast<std::int32_t>(u);
    return true;
  }
  bool f32(float& value) {
    std::int32_t bits = 0;
    if (!i32(bits)) return false;
    value = std::bit_cast<float>(static_cast<std::uint32_t>(bits));
    return true;
  }
  // A count that the buffers can hold.
  bool count(std::int32_t& value, int capacity) {
    return i32(value) && value >= 0 && value <= capacity;
  }

 private:
  std::string_view bytes_;
  std::size_t pos_ = 0;
};

bool read_points(byte_reader& in, vehicle_track& track) {
  std::int32_t n = 0;
  if (!in.count(n, vehicle_track::capacity)) return false;
  for (int i = 0; i < n; ++i) {
    platform::math::vector3& p = track.points[i];
    if (!in.f32(p.x) || !in.f32(p.y) || !in.f32(p.z)) return false;
  }
  // Set only after all points are read, so a short file never leaves a count that covers unread
  // points.
  track.count = n;
  return true;
}

}  // namespace

void vehicle_track::append(const platform::math::vector3& point) {
  if (count > keep_limit) {
    std::memmove(points, points + drop_count, sizeof(points[0]) * (count - drop_count));
    count -= drop_count;
  }
  points[count++] = point;
}

void vehicle::append_replay_frame(const replay_frame& frame) {
  if (replay_count > keep_limit) {
    std::memmove(replay_frames, replay_frames + drop_count,
                 sizeof(replay_frames[0]) * (replay_count - drop_count));
    replay_count -= drop_count;
  }
  replay_frames[replay_count++] = frame;
}

replay_codec::frame_limits vehicle::frame_limits() const {
  // The vehicle's own route sets the waypoint limit; an empty one falls back to the scene's.
  const int own = route.used();
  return {type == type_boat, own > 0 ? own : proxie.route.used(), station_count};
}

void vehicle::clear_track() {
  for (vehicle_track* track : {&track_100ms, &track_1000ms}) {
    track->next_time = 0;
    track->count = 0;
    std::fill(std::begin(track->points), std::end(track->points), vector3{});
  }
  replay_count = 0;
  replay_next_time = 0;
  std::fill(std::begin(replay_frames), std::end(replay_frames), replay_frame{});
  replay_mode = 0;
  replay_playing = 0;
  replay_loop = 0;
  replay_index = 0;
  replay_clock = 0;
  sync_body_to_mesh();
}

bool vehicle::save_replay(std::string_view path) {
  const std::string program_path(path);
  if (!usable_replay_path(path)) {
    app.log("Failed to save %s", program_path.c_str());
    return false;
  }
  // Writes the whole fixed field, including what follows the terminator, so the frame count always
  // starts at the same offset.
  std::string bytes(name, name_bytes);
  put_i32(bytes, replay_count);
  std::uint8_t frame_bytes[replay_codec::frame_bytes];
  for (int i = 0; i < replay_count; ++i) {
    replay_codec::encode(replay_frames[i], frame_bytes);
    bytes.append(reinterpret_cast<const char*>(frame_bytes), sizeof frame_bytes);
  }
  put_points(bytes, track_100ms);
  put_points(bytes, track_1000ms);
  return vehicle_files::save_text(program_path, bytes);
}

bool vehicle::load_replay(std::string_view path) {
  // Runs before any check, so even a refused path discards the current recording.
  clear_track();
  std::string bytes;
  if (!usable_replay_path(path) || !platform::os::read_file(path, bytes, largest_file)) {
    return false;
  }
  byte_reader in(bytes);
  const std::uint8_t* owner = nullptr;
  if (!in.take(name_bytes, owner) ||
      std::strncmp(reinterpret_cast<const char*>(owner), name, name_bytes) != 0) {
    return false;
  }
  const replay_codec::frame_limits limits = frame_limits();
  std::int32_t n = 0;
  bool ok = in.count(n, replay_capacity);
  for (int i = 0; ok && i < n; ++i) {
    const std::uint8_t* p = nullptr;
    ok = in.take(replay_codec::frame_bytes, p);
    if (ok) {
      replay_frames[i] = replay_codec::decode(p);
      // One frame that fails the check rejects the whole file; replay_count stays zero until every
      // frame has passed.
      ok = replay_codec::check(replay_frames[i], limits);
    }
  }
  if (ok) replay_count = n;
  if (!ok || !read_points(in, track_100ms) || !read_points(in, track_1000ms)) {
    clear_track();
    return false;
  }
  replay_mode = 1;
  replay_playing = 1;
  replay_loop = 1;
  replay_index = 0;
  // Starting from the first frame's own time avoids a wait, since recorded times seldom begin at
  // zero.
  replay_clock = replay_count > 0 ? replay_frames[0].time : 0;
  // usable_replay_path has already refused paths that would leave no room for the terminator.
  path.copy(replay_file, path.size());
  replay_file[path.size()] = '\0';
  return true;
}
