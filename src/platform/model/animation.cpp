// Reading AnimationKey, Animation and AnimationSet objects, sampling keys, and the two-track
// animation controller.
#include "platform/model/animation.h"

#include <algorithm>
#include <cmath>

#include "platform/math/math.h"
#include "platform/model/x_document.h"
#include "platform/model/x_mesh_local.h"

namespace platform::model {

namespace {

// Scans each key instead of taking the last one, since as_stored reading keeps times that go back.
// An empty list gives 0.
template <class key>
std::uint32_t last_of(const std::vector<key>& keys) {
  std::uint32_t t = 0;
  for (const key& k : keys) t = std::max(t, k.time);
  return t;
}

// The keys around `ticks` and the fraction between them; before the first key or after the
// last, that key alone.
template <class key>
float bracket(const std::vector<key>& keys, double ticks, const key*& k0, const key*& k1) {
  // Finds the first key strictly later than `ticks`, so a tick exactly on a key makes that key k0
  // with fraction 0. The list must be non-empty and its times must not go back. With keys at 0,
  // 100 and 200, ticks 150 gives k1 = 200, k0 = 100 and a fraction of 0.5.
  const auto next = std::upper_bound(keys.begin(), keys.end(), ticks,
                                     [](double t, const key& k) { return t < k.time; });
  if (next == keys.begin()) {
    k0 = k1 = &keys.front();
    return 0.0f;
  }
  if (next == keys.end()) {
    k0 = k1 = &keys.back();
    return 0.0f;
  }
  k1 = &*next;
  k0 = &*(next - 1);
  // The times are unsigned, so they are widened before subtracting. In sorted keys the span is
  // above 0 here; the test keeps times out of order from dividing by zero or a negative span.
  const double span = static_cast<double>(k1->time) - k0->time;
  return span > 0.0 ? static_cast<float>((ticks - k0->time) / span) : 0.0f;
}

}  // namespace

std::uint32_t animation_keys::last_time() const {
  return std::max({last_of(rotation), last_of(scale), last_of(position), last_of(matrix)});
}

// Values go into local arrays first and are appended to `keys` only after the last key has passed,
// so a failure leaves `keys` as it was.
bool read_animation_key(const x_object& key, animation_keys& keys, std::string& error,
                        key_reading reading) {
  cell_reader r(key);
  const std::uint32_t type = r.uint();
  std::uint32_t count = r.uint();
  const bool known = type == key_type::rotation || type == key_type::scale ||
                     type == key_type::position || type == key_type::matrix;
  // The header must have been read before going on: the `cells.size() - 2` below counts on those
  // two cells being there.
  if (!r.ok() || !known) {
    error = "animation key of unknown type " + std::to_string(type);
    return false;
  }
  // A second list appended to a filled one could break the time order bracket() searches by.
  // Different types may stand side by side in one animation_keys.
  const bool taken = (type == key_type::rotation && !keys.rotation.empty()) ||
                     (type == key_type::scale && !keys.scale.empty()) ||
                     (type == key_type::position && !keys.position.empty()) ||
                     (type == key_type::matrix && !keys.matrix.empty());
  if (taken) {
    error = "animation keys of type " + std::to_string(type) + " given twice";
    return false;
  }
  const std::uint32_t needed = type == key_type::rotation ? 4 : type == key_type::matrix ? 16 : 3;
  // The checked count is tested by division, which cannot overflow for a huge count, and before
  // the arrays it sizes are allocated.
  const bool checked = reading == key_reading::checked;
  // Each key holds at least its time, a value count and the values.
  if (checked && key.cells.size() / (needed + 2) < count) {
    error = "animation key counts " + std::to_string(count) + " keys but holds fewer";
    return false;
  }
  if (!checked) {
    // Cuts the count to the whole keys present. A position key takes 5 cells, so an object of 40
    // cells holds (40 - 2) / 5 = 7 keys, and the 3 cells left over are ignored.
    count = static_cast<std::uint32_t>(
        std::min<std::size_t>(count, (key.cells.size() - 2) / (needed + 2)));
  }
  std::vector<std::uint32_t> times(count);
  std::vector<float> values(std::size_t{count} * needed);
  for (std::uint32_t k = 0; k < count; ++k) {
    times[k] = r.uint();
    const std::uint32_t stored = r.uint();  // the key's own value count
    // In checked mode the stored count decides how far the reader moves; as stored, the step is
    // fixed by the type and the stored count has no effect.
    const std::uint32_t n = checked ? stored : needed;
    if (!r.ok() || n < needed || !r.has(n)) {
      error = "animation key " + std::to_string(k) + " has " + std::to_string(n) +
              " values where " + std::to_string(needed) + " are needed";
      return false;
    }
    // Values beyond the needed ones are still read, so that the reader stands at the next key's
    // time, but they are dropped.
    for (std::uint32_t i = 0; i < n; ++i) {
      const float v = r.real();
      if (i < needed) values[std::size_t{k} * needed + i] = v;
    }
    // Equal times pass; only a step back is refused.
    if (checked && k > 0 && times[k] < times[k - 1]) {
      error = "animation key times go back at key " + std::to_string(k);
      return false;
    }
  }
  for (std::uint32_t k = 0; k < count; ++k) {
    const float* v = &values[std::size_t{k} * needed];
    switch (type) {
      case key_type::rotation:
        keys.rotation.push_back({times[k], {v[1], v[2], v[3], v[0]}});
        break;
      case key_type::scale:
        keys.scale.push_back({times[k], {v[0], v[1], v[2]}});
        break;
      case key_type::position:
        keys.position.push_back({times[k], {v[0], v[1], v[2]}});
        break;
      default: {
        matrix_key m;
        m.time = times[k];
        // The cells run row by row: i = 13 lands in m[3][1], the y of the translation.
        for (int i = 0; i < 16; ++i) m.value.m[i / 4][i % 4] = v[i];
        keys.matrix.push_back(m);
      }
    }
  }
  return true;
}

// Counts from tick 0 even when the first key comes later: a last key at 9600 with 4800 ticks per
// second gives 2 seconds. A period of 0 makes the controller hold the set at tick 0.
double animation_set::period() const {
  std::uint32_t last = 0;
  for (const animation& a : animations) last = std::max(last, a.keys.last_time());
  return ticks_per_second ? static_cast<double>(last) / ticks_per_second : 0.0;
}

bool read_animation_sets(const x_document& doc, std::vector<animation_set>& out,
                         std::string& error) {
  std::uint32_t ticks = default_ticks_per_second;
  // A pass of its own, because the ticks object may stand after the sets it applies to. If there
  // are several, the last one counts.
  for (const x_object* o : doc.top()) {
    if (!is_standard(*o, x_id::anim_ticks_per_second) || o->cells.empty()) continue;
    ticks = o->cells[0];
    if (ticks == 0) {
      error = "animation of 0 ticks per second";
      return false;
    }
  }
  std::vector<animation_set> sets;
  for (const x_object* o : doc.top()) {
    if (!is_standard(*o, x_id::animation_set)) continue;
    // Tested before adding, so exactly max_animation_sets sets are accepted.
    if (sets.size() == max_animation_sets) {
      error = "more than " + std::to_string(max_animation_sets) + " animation sets";
      return false;
    }
    animation_set set;
    set.name = o->name;
    set.ticks_per_second = ticks;
    for (const x_child& c : o->children) {
      if (!is_standard(*c.object, x_id::animation)) continue;
      animation a;
      for (const x_child& part : c.object->children) {
        // The frame reference and the keys may come in either order, which is why the target is
        // tested only after the loop. Several key objects add to the same animation_keys.
        if (part.is_reference && part.object->is(x_id::frame)) {
          a.target = part.object->name;
        } else if (is_standard(*part.object, x_id::animation_key) &&
                   !read_animation_key(*part.object, a.keys, error)) {
          error = "animation set " + set.name + ": " + error;
          return false;
        }
      }
      // Without a target the keys have still been read, so broken ones fail the whole call even
      // here. A set left with no animations is kept, so set indices follow the file.
      if (!a.target.empty()) set.animations.push_back(std::move(a));
    }
    sets.push_back(std::move(set));
  }
  // Replaced only on success; after a failure `out` holds what it held before.
  out = std::move(sets);
  return true;
}

math::matrix pose_matrix(const srt_pose& p) {
  math::matrix m = math::matrix_rotation_quaternion(p.rotation);
  // With row vectors, scaling first means multiplying whole rows of the rotation: a scale.x of 2
  // doubles row 0, not column 0.
  for (int c = 0; c < 3; ++c) {
    m.m[0][c] *= p.scale.x;
    m.m[1][c] *= p.scale.y;
    m.m[2][c] *= p.scale.z;
  }
  m.m[3][0] = p.translation.x;
  m.m[3][1] = p.translation.y;
  m.m[3][2] = p.translation.z;
  return m;
}

// The inverse of pose_matrix: each row is a unit rotation row times its scale, so its length is
// the scale. Dividing the lengths out gives quaternion_rotation_matrix the pure rotation it asks
// for. A zero row gives scale 0 and stays zero.
srt_pose decompose_pose(const math::matrix& m) {
  srt_pose p;
  math::matrix rotation = math::matrix_identity();
  float* scale[3] = {&p.scale.x, &p.scale.y, &p.scale.z};
  for (int r = 0; r < 3; ++r) {
    const math::vector3 row{m.m[r][0], m.m[r][1], m.m[r][2]};
    *scale[r] = math::length(row);
    const math::vector3 unit = math::vec3_normalize(row);
    rotation.m[r][0] = unit.x;
    rotation.m[r][1] = unit.y;
    rotation.m[r][2] = unit.z;
  }
  p.rotation = math::quaternion_normalize(math::quaternion_rotation_matrix(rotation));
  p.translation = {m.m[3][0], m.m[3][1], m.m[3][2]};
  return p;
}

srt_pose sample_keys(const animation_keys& keys, double ticks, const srt_pose& rest) {
  srt_pose pose = rest;
  // Matrix keys come first and set all three parts; separate scale, rotation or position keys
  // below then replace their own part.
  if (!keys.matrix.empty()) {
    const matrix_key *k0 = nullptr, *k1 = nullptr;
    const float f = bracket(keys.matrix, ticks, k0, k1);
    // The parts are interpolated, not the matrix entries, which would not stay a rotation: halfway
    // between turns of 0 and 180 degrees, the averaged cosine is (1 - 1) / 2 = 0 and the geometry
    // would collapse.
    const srt_pose a = decompose_pose(k0->value);
    const srt_pose b = decompose_pose(k1->value);
    pose.scale = math::lerp(a.scale, b.scale, f);
    pose.rotation = math::quaternion_slerp(a.rotation, b.rotation, f);
    pose.translation = math::lerp(a.translation, b.translation, f);
  }
  if (!keys.scale.empty()) {
    const vector_key *k0 = nullptr, *k1 = nullptr;
    const float f = bracket(keys.scale, ticks, k0, k1);
    pose.scale = math::lerp(k0->value, k1->value, f);
  }
  if (!keys.rotation.empty()) {
    const rotation_key *k0 = nullptr, *k1 = nullptr;
    const float f = bracket(keys.rotation, ticks, k0, k1);
    // A unit quaternion's conjugate is the opposite turn. The keys stay as read, so they must be
    // conjugated here before pose_matrix uses them; otherwise joints would turn the wrong way.
    // Matrix keys need no such step.
    pose.rotation = math::quaternion_slerp(math::quaternion_conjugate(k0->value),
                                           math::quaternion_conjugate(k1->value), f);
  }
  if (!keys.position.empty()) {
    const vector_key *k0 = nullptr, *k1 = nullptr;
    const float f = bracket(keys.position, ticks, k0, k1);
    pose.translation = math::lerp(k0->value, k1->value, f);
  }
  return pose;
}

animation_controller::animation_controller(std::vector<animation_set> sets)
    : sets_(std::move(sets)) {
  // The index keys are views of the target strings, so they are taken only now that the sets sit
  // in sets_, which must not change afterwards. Periods are computed once, sparing a scan of the
  // keys at each update.
  for (const animation_set& s : sets_) {
    periods_.push_back(s.period());
    std::unordered_map<std::string_view, int>& index = animation_index_.emplace_back();
    for (std::size_t a = 0; a < s.animations.size(); ++a) {
      index.emplace(s.animations[a].target, static_cast<int>(a));
    }
  }
  if (!sets_.empty()) {
    tracks_[0].set = 0;
    tracks_[0].enabled = true;
  }
}

int animation_controller::find_animation_set(std::string_view name) const {
  for (std::size_t i = 0; i < sets_.size(); ++i) {
    if (sets_[i].name == name) return static_cast<int>(i);
  }
  return -1;
}

// `target` is read at once and written on later updates, so it must be valid now, hold the
// unanimated pose, and stay valid as long as the controller advances.
void animation_controller::register_output(std::string_view frame_name, math::matrix* target) {
  output o;
  o.name = frame_name;
  o.target = target;
  o.rest = decompose_pose(*target);
  // Resolves the name to one index per set here, so that write_outputs needs no string lookups.
  for (const auto& index : animation_index_) {
    const auto it = index.find(frame_name);
    o.animation_of_set.push_back(it == index.end() ? -1 : it->second);
  }
  // The name is used as the key before `o` is moved from. A repeated name overwrites its slot in
  // place, so the indices in output_index_ stay right.
  const auto [it, added] = output_index_.emplace(o.name, outputs_.size());
  if (added) {
    outputs_.push_back(std::move(o));
  } else {
    outputs_[it->second] = std::move(o);
  }
}

// The track keeps its position, so the new set starts at that time wrapped into its own period.
bool animation_controller::set_track_animation_set(std::size_t track, std::size_t set) {
  if (track >= track_count || set >= sets_.size()) return false;
  tracks_[track].set = static_cast<int>(set);
  return true;
}

bool animation_controller::set_track_weight(std::size_t track, float weight) {
  if (track >= track_count) return false;
  tracks_[track].weight = weight;
  return true;
}

bool animation_controller::set_track_speed(std::size_t track, float speed) {
  if (track >= track_count) return false;
  tracks_[track].speed = speed;
  return true;
}

// Kept unwrapped; positions that are negative or past the end are brought into the period by
// write_outputs.
bool animation_controller::set_track_position(std::size_t track, double seconds) {
  if (track >= track_count) return false;
  tracks_[track].position = seconds;
  return true;
}

bool animation_controller::set_track_enable(std::size_t track, bool enabled) {
  if (track >= track_count) return false;
  tracks_[track].enabled = enabled;
  return true;
}

// The controller's time is separate from the track positions, so reset_time rewinds no track. The
// setters write no output themselves; a call with 0 seconds shows their effect without moving
// anything.
void animation_controller::advance_time(double seconds) {
  time_ += seconds;
  for (track& t : tracks_) {
    if (t.enabled) t.position += seconds * t.speed;
  }
  write_outputs();
}

void animation_controller::write_outputs() {
  // Ticks of each track within its set's period.
  double ticks[track_count] = {};
  for (std::size_t t = 0; t < track_count; ++t) {
    const track& tr = tracks_[t];
    if (tr.set < 0) continue;
    const animation_set& s = sets_[static_cast<std::size_t>(tr.set)];
    const double period = periods_[static_cast<std::size_t>(tr.set)];
    // fmod keeps the sign of the position, hence the added period: at -0.5 s in a period of 2 s
    // the set plays at 1.5 s. A position equal to the period wraps to 0.
    double at = period > 0.0 ? std::fmod(tr.position, period) : 0.0;
    if (at < 0.0) at += period;
    ticks[t] = at * s.ticks_per_second;
  }
  for (output& o : outputs_) {
    srt_pose blended;
    float total = 0.0f;
    for (std::size_t t = 0; t < track_count; ++t) {
      const track& tr = tracks_[t];
      if (!tr.enabled || tr.set < 0 || tr.weight <= 0.0f) continue;
      const int a = o.animation_of_set[static_cast<std::size_t>(tr.set)];
      // A track whose set does not move this frame adds no weight, so the other track counts in
      // full instead of being pulled towards the rest pose.
      if (a < 0) continue;
      const animation_set& s = sets_[static_cast<std::size_t>(tr.set)];
      const srt_pose p =
          sample_keys(s.animations[static_cast<std::size_t>(a)].keys, ticks[t], o.rest);
      // Weighted mean of the tracks: each new one pulls the blend by its share of the weight.
      total += tr.weight;
      // The first track's share is 1, which replaces the default pose completely. With weights 1
      // and 3 the second share is 3 / 4, giving a quarter of the first pose and three quarters of
      // the second.
      const float share = tr.weight / total;
      blended.scale = math::lerp(blended.scale, p.scale, share);
      blended.rotation = math::quaternion_slerp(blended.rotation, p.rotation, share);
      blended.translation = math::lerp(blended.translation, p.translation, share);
    }
    // When no track contributes, the frame keeps the matrix it has; it is not set back to the rest
    // pose.
    if (total > 0.0f) *o.target = pose_matrix(blended);
  }
}

}  // namespace platform::model
