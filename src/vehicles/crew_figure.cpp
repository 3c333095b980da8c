// pilot%d.cfg, the crew figure file, and the lookup of the animation sets the pilot and wing
// meshes play by name.
#include "vehicles/crew_figure.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <string>
#include <type_traits>

#include "platform/os/numbers.h"
#include "scene/scene_proxie.h"
#include "scene_graph/shierarchy.h"
#include "scene_graph/skinned_mesh.h"
#include "vehicles/vehicle_local.h"

namespace {

// Tells read_cfg how to store the number of a key: unchanged, as one end of a range, as a delay,
// as an on/off flag or as hundredths.
enum class crew_key_kind : std::uint8_t {
  real,
  range_start,
  range_end,
  delay,
  flag,
  throttle_scale
};
// The kind decides which of the other members counts: a member pointer for plain numbers and
// flags, an index into ranges for the range ends. The delay and the throttle scale need neither.
struct crew_key {
  std::string_view key;
  crew_key_kind kind;
  float crew_figure::*real = nullptr;
  std::uint8_t crew_figure::*flag = nullptr;
  int range = 0;
};

constexpr crew_key real(std::string_view key, float crew_figure::*field) {
  return {key, crew_key_kind::real, field};
}
constexpr crew_key start(std::string_view key, int range) {
  return {key, crew_key_kind::range_start, nullptr, nullptr, range};
}
constexpr crew_key end(std::string_view key, int range) {
  return {key, crew_key_kind::range_end, nullptr, nullptr, range};
}

using c = crew_figure;
const crew_key crew_keys[] = {
    real("[x_pos]", &c::x),
    real("[y_pos]", &c::y),
    real("[z_pos]", &c::z),
    real("[alfa]", &c::turn),
    real("[fps]", &c::fps),
    real("[fps_rpm]", &c::fps_rpm),
    start("[loop0]", c::loop),
    end("[loop1]", c::loop),
    start("[steer0]", c::steer),
    end("[steer1]", c::steer),
    start("[throt0]", c::throt),
    end("[throt1]", c::throt),
    start("[sailb0]", c::sailb),
    end("[sailb1]", c::sailb),
    start("[sails0]", c::sails),
    end("[sails1]", c::sails),
    start("[reefb0]", c::reefb),
    end("[reefb1]", c::reefb),
    start("[reefs0]", c::reefs),
    end("[reefs1]", c::reefs),
    {"[delay]", crew_key_kind::delay},
    {"[auto_loop]", crew_key_kind::flag, nullptr, &c::auto_loop},
    {"[auto_hide]", crew_key_kind::flag, nullptr, &c::auto_hide},
    real("[scale_steer]", &c::scale_steer),
    {"[scale_throt]", crew_key_kind::throttle_scale},
    real("[scale_sailb]", &c::scale_sailb),
    real("[scale_sails]", &c::scale_sails),
};

// The order is a contract: the set at position i ends up in pilot_anims[i]. The static_assert in
// find_pilot_animations checks only the count, so a reordering here would go unnoticed.
constexpr const char* pilot_sets[] = {"stop", "run",   "prone", "pull",
                                      "left", "stand", "push",  "right"};
constexpr const char* wing_sets[] = {"pull", "left", "close"};

}  // namespace

crew_figure::~crew_figure() {
  release_SHierarchy(&mesh);
}

// Can be called again, as it releases the previous mesh first. It places the mesh with the values
// read_cfg stores, so the cfg has to be read before. A failed load releases the new hierarchy as
// well.
bool crew_figure::load(const char* path, frame* parent) {
  release_SHierarchy(&mesh);
  if (create_SHierarchy(parent, &mesh) != platform::os::s_ok) return false;
  if (mesh->load(path) != platform::os::s_ok) {
    release_SHierarchy(&mesh);
    return false;
  }
  mesh->set_position(x, y, z);
  mesh->set_rotation(turn, 0.0f, 0.0f);
  mesh->scale_by(scale, scale, scale);
  // The distance limit grows with the figure: a radius of 1 gives 150.
  if (auto_hide) mesh->max_distance = 150.0f * mesh->radius;
  return true;
}

// Expects the mesh name first, then pairs of a number and its key. Reading ends at the first
// incomplete pair, yet what came before counts and the result is still true; only an unreadable
// text or an unusable name fails.
bool crew_figure::read_cfg(const char* path) {
  std::string text;
  if (!vehicle_files::read_text(path, text)) return false;
  vehicle_files::word_reader words(text);
  std::string_view word;
  if (!words.next(word) || !vehicle_files::usable_name(word)) return false;
  vehicle_files::copy_text(mesh_name, word);
  float value = 0.0f;
  std::string_view key;
  while (words.next_float(value) && words.next(key)) {
    for (const crew_key& k : crew_keys) {
      if (k.key != key) continue;
      switch (k.kind) {
        case crew_key_kind::real:
          this->*k.real = value;
          break;
        case crew_key_kind::range_start:
          ranges[k.range].start = value;
          break;
        case crew_key_kind::range_end:
          ranges[k.range].end = value;
          break;
        case crew_key_kind::delay:
          // The file gives seconds: 1.5 is stored as 1500 ms.
          vehicle_files::whole_number(value * 1000.0f, delay_ms);
          break;
        case crew_key_kind::flag:
          this->*k.flag = value > 0.0f ? 1 : 0;
          break;
        case crew_key_kind::throttle_scale:
          scale_throt = value * 0.01f;
          break;
      }
      break;
    }
  }
  // Done after all pairs are read, since the two ends may come in any order. A range from 10 to 30
  // gets width 20 and sum 40; one that is not given keeps the width its ends already imply.
  for (anim_range& r : ranges) {
    r.width = r.end - r.start;
    r.sum = r.start + r.end;
  }
  x *= scale;
  y *= scale;
  z *= scale;
  return true;
}

// A name the mesh lacks gets a default reference and does not make the call fail; false means
// there is no mesh or no controller, and then out is untouched. The array must have room for count
// entries.
bool find_animation_sets(const CSkinnedMesh* mesh, const char* const* names, int count,
                         animation_set_ref* out) {
  if (!mesh || !mesh->controller) return false;
  for (int i = 0; i < count; ++i) {
    const int index = mesh->animation_index(names[i]);
    out[i] = index < 0 ? animation_set_ref{}
                       : animation_set_ref{index, static_cast<float>(mesh->animation_period(
                                                      static_cast<std::uint32_t>(index)))};
  }
  return true;
}

bool vehicle::find_pilot_animations() {
  static_assert(std::size(pilot_sets) == std::extent_v<decltype(pilot_anims)>);
  return find_animation_sets(pilot_mesh, pilot_sets, static_cast<int>(std::size(pilot_sets)),
                             pilot_anims);
}

bool vehicle::find_wing_animations() {
  static_assert(std::size(wing_sets) == std::extent_v<decltype(wing_anims)>);
  return find_animation_sets(wing_mesh, wing_sets, static_cast<int>(std::size(wing_sets)),
                             wing_anims);
}

namespace {

// Zero counts as positive, so a sheet range always has a direction to run in.
float sign_of(float a) { return a >= 0.0f ? 1.0f : -1.0f; }

}  // namespace

// Plays one range per call: the first whose input has moved away from its settled value, in the
// order of the tests, otherwise the idle loop. An input that keeps moving therefore holds back
// those after it.
void crew_figure::animate() {
  if (!mesh || !mesh->visible) return;
  // The values index both inputs and settled, so the order must match the way inputs is filled.
  enum input { steering, throttle, main_sail, jib, main_reef, jib_reef };
  const auto value = [this](int i) { return inputs[i] ? *inputs[i] : 0.0f; };
  const float dt = proxie.sim_frame_time;
  const std::int32_t clock = static_cast<std::int32_t>(proxie.clock_ms);
  // A range of width 0 is switched off, whatever its input does. The threshold keeps small jitter
  // from interrupting the idle loop.
  const auto moved = [&](int range, int i, float threshold) {
    return ranges[range].width != 0.0f && std::fabs(value(i) - settled[i]) > threshold;
  };
  // A linear input mapped onto its range, -1 .. 1 end to end.
  const auto driven = [&](int range, int i, float x) {
    const anim_range& r = ranges[range];
    if (auto_loop) x = std::fmod(x, 1.0f);
    // For a range from 10 to 30, x = -1 gives 10, 0 gives 20 and 1 gives 30. The input settles at
    // once, as the pose follows it directly.
    time = std::clamp((r.width * x + r.sum) * 0.5f, r.start, r.end);
    settled[i] = value(i);
  };
  // Runs a sheet range at [fps] in the given sense; wraps to the other end and settles.
  const auto haul_wrapping = [&](int range, int i, float sense) {
    const anim_range& r = ranges[range];
    // The input settles only when the time passes an end, so the range keeps playing over many
    // calls until then.
    time -= sense * fps * dt;
    if (time < r.start) {
      time = r.end;
      settled[i] = value(i);
    } else if (time > r.end) {
      time = r.start;
      settled[i] = value(i);
    }
  };
  // One reefing cycle plays the range once and settles at most 0.2 closer.
  const auto reef = [&](int range, int i) {
    const anim_range& r = ranges[range];
    // The time may come from another range, so it is first raised to this one's start.
    time = std::max(r.start, time + fps * dt);
    if (time > r.end) {
      time = r.start;
      // A change of 0.5 takes three cycles, of 0.2, 0.2 and 0.1.
      settled[i] += std::clamp(value(i) - settled[i], -0.2f, 0.2f);
    }
  };

  if (moved(steer, steering, 0.02f)) {
    driven(steer, steering, value(steering) * scale_steer);
  } else if (moved(throt, throttle, 0.02f)) {
    // The factor 100 cancels the hundredth from read_cfg: a file value of 2 at throttle 0.5 gives
    // 1.
    driven(throt, throttle, value(throttle) * scale_throt * 100.0f);
  } else if (moved(sailb, main_sail, 0.1f)) {
    if (auto_loop) {
      haul_wrapping(sailb, main_sail, sign_of(value(main_sail) - settled[main_sail]));
    } else {
      const anim_range& r = ranges[sailb];
      time -= sign_of(value(main_sail)) * fps * dt;
      if (time < r.start || time > r.end) {
        time = std::clamp(time, r.start, r.end);
        settled[main_sail] = value(main_sail);
      }
    }
  } else if (moved(sails, jib, 0.1f)) {
    haul_wrapping(sails, jib, sign_of(value(jib) - settled[jib]));
  } else if (moved(reefb, main_reef, 0.01f)) {
    reef(reefb, main_reef);
  } else if (moved(reefs, jib_reef, 0.01f)) {
    reef(reefs, jib_reef);
  } else {
    const anim_range& r = ranges[loop];
    // The stamp is renewed while an input is being played, so idling starts only after delay_ms of
    // rest. Until then the last pose stays.
    if (r.width == 0.0f || clock - stamp <= delay_ms) return;
    float rate = fps;
    if (fps_rpm != 0.0f) {
      // A boat's throttle is neutral at 0.5: with fps_rpm at 20, a throttle of 0.75 plays at 10
      // and 0.25 at -10, which is backwards.
      rate = vehicle_type == type_boat ? (value(throttle) - 0.5f) * 2.0f * fps_rpm
                                       : value(throttle) * fps_rpm;
    }
    time += rate * dt;
    if (time > r.end) {
      // Setting the stamp at the wrap puts the delay between two cycles as well; the backward case
      // below does the same.
      time = r.start;
      stamp = clock;
    } else if (time < r.start) {
      time = r.end;
      stamp = clock;
    }
    mesh->set_time(time);
    return;
  }
  stamp = clock;
  mesh->set_time(time);
}
