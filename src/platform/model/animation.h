// Key-frame animation read from .x files: the key arrays of AnimationKey objects as the file
// holds them (in ticks), animation sets with their ticks per second, and the animation
// controller that blends two tracks of sets into the frame matrices registered with it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/math/types.h"

namespace platform::model {

struct x_object;
class x_document;

struct vector_key {
  std::uint32_t time = 0;  // ticks
  math::vector3 value;
};

// Held as x, y, z, w; the file stores w, x, y, z.
struct rotation_key {
  std::uint32_t time = 0;
  math::quaternion value;
};

struct matrix_key {
  std::uint32_t time = 0;
  math::matrix value;
};

namespace key_type {
inline constexpr std::uint32_t rotation = 0;
inline constexpr std::uint32_t scale = 1;
inline constexpr std::uint32_t position = 2;
inline constexpr std::uint32_t matrix = 4;
}  // namespace key_type

struct animation_keys {
  std::vector<rotation_key> rotation;
  std::vector<vector_key> scale;
  std::vector<vector_key> position;
  std::vector<matrix_key> matrix;

  bool empty() const {
    return rotation.empty() && scale.empty() && position.empty() && matrix.empty();
  }
  std::uint32_t last_time() const;  // the largest key time, 0 without keys
};

// How the keys of an AnimationKey object are taken.
enum class key_reading {
  // Each key's value count must give at least the values of its type, the times must rise and
  // the object must hold every key it counts: what the animation controller needs.
  checked,
  // Each key is its time, a value count that is read past, and exactly the values of its type;
  // times may go back; a key list that ends before its count keeps the keys that are whole.
  as_stored,
};

// Adds the keys of one AnimationKey object. False with a reason for an unknown key type, a
// type the keys already hold, or (checked) keys that break the rules above.
bool read_animation_key(const x_object& key, animation_keys& keys, std::string& error,
                        key_reading reading = key_reading::checked);

// One Animation: the frame it moves (by name) and its keys.
struct animation {
  std::string target;
  animation_keys keys;
};

// Ticks per second of a file that gives no AnimTicksPerSecond.
inline constexpr std::uint32_t default_ticks_per_second = 4800;

struct animation_set {
  std::string name;
  std::uint32_t ticks_per_second = default_ticks_per_second;
  std::vector<animation> animations;

  // Seconds from the first tick to the last key of any animation.
  double period() const;
};

inline constexpr std::size_t max_animation_sets = 1024;

// The AnimationSet objects of the file in order, with the file's AnimTicksPerSecond. An
// Animation names its frame by a reference; one without is skipped. False with a reason for
// broken keys, a ticks-per-second of 0 or too many sets.
bool read_animation_sets(const x_document& doc, std::vector<animation_set>& out,
                         std::string& error);

// Scale, rotation and translation, composed as scale x rotation x translation.
struct srt_pose {
  math::vector3 scale{1.0f, 1.0f, 1.0f};
  math::quaternion rotation;
  math::vector3 translation;
};

math::matrix pose_matrix(const srt_pose& pose);
// The parts of a matrix made of scale, rotation and translation.
srt_pose decompose_pose(const math::matrix& m);

// The pose of the keys at `ticks` (clamped to the keys): scale and position interpolated
// linearly, rotations by slerp of the conjugated keys, matrix keys decomposed and
// interpolated; parts without keys come from `rest`.
srt_pose sample_keys(const animation_keys& keys, double ticks, const srt_pose& rest);

// Plays animation sets on two tracks and writes the blended poses into the frame matrices
// registered by name. Times are seconds; a set's position wraps at its period.
class animation_controller {
 public:
  static constexpr std::size_t track_count = 2;

  struct track {
    int set = -1;  // -1: no set
    float weight = 1.0f;
    float speed = 1.0f;
    double position = 0.0;
    bool enabled = false;
  };

  // Track 0 plays set 0 (when there is one); track 1 has no set and is off.
  explicit animation_controller(std::vector<animation_set> sets);
  // Holds views into its own sets.
  animation_controller(const animation_controller&) = delete;
  animation_controller& operator=(const animation_controller&) = delete;

  std::size_t animation_set_count() const { return sets_.size(); }
  const animation_set& animation_set_at(std::size_t i) const { return sets_[i]; }
  int find_animation_set(std::string_view name) const;  // -1 when there is none

  // The frame of that name takes its poses from the sets' animations of it; its value now is
  // the rest pose for the parts the keys do not give. A second registration replaces the first.
  void register_output(std::string_view frame_name, math::matrix* target);

  // False, changing nothing, when the track or set does not exist.
  bool set_track_animation_set(std::size_t track, std::size_t set);
  bool set_track_weight(std::size_t track, float weight);
  bool set_track_speed(std::size_t track, float speed);
  bool set_track_position(std::size_t track, double seconds);
  bool set_track_enable(std::size_t track, bool enabled);
  const track& track_desc(std::size_t t) const { return tracks_[t]; }

  double time() const { return time_; }
  void reset_time() { time_ = 0.0; }
  // Moves the time and every enabled track (by seconds x its speed), then writes the outputs.
  void advance_time(double seconds);

 private:
  struct output {
    std::string name;
    math::matrix* target = nullptr;
    srt_pose rest;
    std::vector<int> animation_of_set;  // index into each set's animations, -1 without
  };
  void write_outputs();

  std::vector<animation_set> sets_;
  std::vector<double> periods_;  // of each set, in seconds
  // The animation of each frame name in each set (the first when a set has several).
  std::vector<std::unordered_map<std::string_view, int>> animation_index_;
  std::vector<output> outputs_;
  std::unordered_map<std::string, std::size_t> output_index_;
  track tracks_[track_count];
  double time_ = 0.0;
};

}  // namespace platform::model
