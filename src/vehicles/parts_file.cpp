// parts.cfg: where the separate part meshes of a car, boat or submarine sit. The readers load
// each part mesh straight into its named part slot under the main mesh (or under a rudder
// part) and record its rest matrix; a car's wheels also rewrite its gear positions.
#include <algorithm>
#include <string>
#include <string_view>

#include "app/d3d_app.h"
#include "platform/os/numbers.h"
#include "scene_graph/frame.h"
#include "scene_graph/mesh.h"
#include "vehicles/vehicle_local.h"

namespace {

using platform::math::vector3;

constexpr vector3 forward{0.0f, 0.0f, 1.0f};
constexpr vector3 upward{0.0f, 1.0f, 0.0f};
constexpr int max_wheels = 8;

// A value of a value/key pair: unreadable text gives 0.
float value_of(std::string_view word) {
  float v = 0.0f;
  return platform::os::read_leading_float(word, v) ? v : 0.0f;
}

// Where a part (or a group of parts sharing one pose) goes.
struct part_pose {
  vector3 at;
  vector3 direction = forward;
  vector3 up = upward;
};

// Sets the component of a pose a "[<prefix>_<suffix>]" key names; false for another suffix.
bool set_pose_value(part_pose& pose, std::string_view suffix, float v) {
  vector3* target = nullptr;
  // A two-letter suffix starts with 'd' for direction or 'u' for up; that letter is stripped so
  // that the axis letter is left for the switch. "dz" thus sets direction.z and plain "x" sets
  // at.x. Another length or first letter leaves the target null and the pose untouched.
  if (suffix.size() == 2 && suffix[0] == 'd') {
    target = &pose.direction;
    suffix.remove_prefix(1);
  } else if (suffix.size() == 2 && suffix[0] == 'u') {
    target = &pose.up;
    suffix.remove_prefix(1);
  } else if (suffix.size() == 1) {
    target = &pose.at;
  }
  if (!target) return false;
  switch (suffix[0]) {
    case 'x': target->x = v; return true;
    case 'y': target->y = v; return true;
    case 'z': target->z = v; return true;
    default: return false;
  }
}

// Everything a boat's parts file can say.
struct boat_parts {
  part_pose helm[2];  // the helm direction and up vector are the first helm's, for both
  part_pose props[4];
  part_pose rudders[4];
  part_pose elevators[4];
  part_pose radars[2];
  part_pose spin;
  part_pose sails[6];  // sailb, sails, sailb2, sails2, sailb3, sails3
  std::int32_t attach_props = 0;

  // The pose a key prefix ("helm2", "prop3", "sailb") names, or null. Direction and up keys
  // exist only for the first helm, the propellers and the sails.
  part_pose* pose(std::string_view prefix, std::string_view suffix) {
    const bool placing_only = suffix.size() == 1;
    // Matches a base name with an optional digit. "prop" gives entry 0 and "prop3" gives entry 2,
    // since '3' - '1' is 2. With a count of 4 the digits '2' to '4' pass, so "prop1" and "prop5"
    // both give null.
    const auto numbered = [&](std::string_view base, part_pose* list, int count) -> part_pose* {
      if (prefix.substr(0, base.size()) != base) return nullptr;
      const std::string_view rest = prefix.substr(base.size());
      if (rest.empty()) return &list[0];
      if (rest.size() == 1 && rest[0] >= '2' && rest[0] < '1' + count) return &list[rest[0] - '1'];
      return nullptr;
    };
    if (prefix == "helm") return &helm[0];
    // Direction and up keys for the second helm are dropped here; read_boat_parts copies the first
    // helm's vectors once the file is read.
    if (prefix == "helm2") return placing_only ? &helm[1] : nullptr;
    if (part_pose* p = numbered("prop", props, 4)) return p;
    if (placing_only) {
      if (part_pose* p = numbered("rudder", rudders, 4)) return p;
      if (part_pose* p = numbered("elev", elevators, 4)) return p;
      if (part_pose* p = numbered("radar", radars, 2)) return p;
      if (prefix == "spin") return &spin;
    }
    constexpr std::string_view sail_keys[6] = {"sailb", "sails", "sailb2", "sails2", "sailb3",
                                               "sails3"};
    for (int i = 0; i < 6; ++i) {
      if (prefix == sail_keys[i]) return &sails[i];
    }
    return nullptr;
  }
};

struct wheel_record {
  float x = 0.0f, y = 0.0f, z = 0.0f;
  std::int32_t steer = 0;
};

}  // namespace

// Never replaces a mesh already in its slot. A taken or out-of-range slot, a null parent or an
// absent mesh file makes it return quietly, so callers can ask for optional parts. The rest matrix
// is copied after position and direction are set, because it has to hold the final pose.
void vehicle::load_part_mesh(int slot, const char* file, const vector3& at,
                             const vector3& direction, const vector3& up, frame* parent) {
  if (slot < 0 || slot >= named_part_count || named_parts[slot] || !parent) return;
  std::string path;
  if (!folder_path(path, file) || !app.file_exists(path, ".xx")) return;
  mesh* part = nullptr;
  if (create_mesh(parent, &part) != platform::os::s_ok) return;
  part->load(path.c_str());
  part->clear_shadow_if_translucent();
  part->set_position(at.x, at.y, at.z);
  part->set_direction(direction.x, direction.y, direction.z, up.x, up.y, up.z);
  named_parts[slot] = part;
  part_rest[slot] = part->local;
}

// Collects the whole file into boat_parts before it loads a mesh, so the keys may come in any
// order and a repeated key keeps its last value.
void vehicle::read_boat_parts() {
  std::string path, text;
  if (!body_mesh || !folder_path(path, "parts.cfg") || !vehicle_files::read_text(path, text)) {
    return;
  }
  boat_parts parts;
  vehicle_files::word_reader words(text);
  std::string_view value, key;
  while (words.next(value) && words.next(key)) {
    // This key has an underscore of its own, so it is taken out before the split below, which
    // would read it as a pose key.
    if (key == "[attach_props]") {
      vehicle_files::whole_number(value_of(value), parts.attach_props);
      continue;
    }
    if (key.size() < 4 || key.front() != '[' || key.back() != ']') continue;
    const std::string_view name = key.substr(1, key.size() - 2);
    // The last underscore parts the name from the component: "[prop2_dx]" gives the prefix "prop2"
    // and the suffix "dx", which sets props[1].direction.x.
    const std::size_t cut = name.rfind('_');
    if (cut == std::string_view::npos) continue;
    const std::string_view suffix = name.substr(cut + 1);
    if (part_pose* pose = parts.pose(name.substr(0, cut), suffix)) {
      set_pose_value(*pose, suffix, value_of(value));
    }
  }
  attach_props = parts.attach_props;
  parts.helm[1].direction = parts.helm[0].direction;
  parts.helm[1].up = parts.helm[0].up;

  const auto load = [this](int slot, const char* file, const part_pose& pose, frame* parent) {
    load_part_mesh(slot, file, pose.at, pose.direction, pose.up, parent);
  };
  load(22, "wheel.x", parts.helm[0], body_mesh);
  load(23, "wheel2.x", parts.helm[1], body_mesh);
  const char* rudder_files[4] = {"rudder.x", "rudder2.x", "rudder3.x", "rudder4.x"};
  const char* elevator_files[4] = {"elevator.x", "elevator2.x", "elevator3.x", "elevator4.x"};
  // Rudders load before the propellers, because an attached propeller looks for its parent in
  // slots 4 to 7.
  for (int i = 0; i < 4; ++i) {
    load_part_mesh(4 + i, rudder_files[i], parts.rudders[i].at, forward, upward, body_mesh);
  }
  for (int i = 0; i < 4; ++i) {
    load_part_mesh(i, elevator_files[i], parts.elevators[i].at, forward, upward, body_mesh);
  }
  const char* prop_files[4] = {"prop.x", "prop2.x", "prop3.x", "prop4.x"};
  for (int i = 0; i < 4; ++i) {
    const part_pose& pose = parts.props[i];
    frame* parent = body_mesh;
    // Slot 0 belongs to the first elevator, so 0 can stand for "no slot" here and leaves the
    // propeller out.
    int slot = 0;
    if (attach_props) {
      if (named_parts[4 + i]) parent = named_parts[4 + i];
      slot = choose_prop_slot_by_side(i % 2 == 0);
    } else {
      slot = choose_prop_slot_by_x(pose.at.x);
    }
    if (slot != 0) load(slot, prop_files[i], pose, parent);
  }
  load_part_mesh(84, "radar.x", parts.radars[0].at, forward, upward, body_mesh);
  load_part_mesh(85, "radar2.x", parts.radars[1].at, forward, upward, body_mesh);
  // Each sail set is four meshes (set, left, right, furled) sharing one pose.
  constexpr const char* sail_names[6] = {"sailb", "sails", "sailb2", "sails2", "sailb3", "sails3"};
  for (int i = 0; i < 6; ++i) {
    const int set = i / 2;
    // The sailb sets start at 116, 117 and 118 and the sails sets at 128, 129 and 130; the step of
    // 3 below keeps them apart. "sailb2" takes 117, 120, 123 and 126, and all six sets together
    // span 116 to 139, just below the slot of spin.x.
    const int first = (i % 2 == 0 ? 116 : 128) + set;
    const std::string base = sail_names[i];
    const char* endings[4] = {".x", "l.x", "r.x", "f.x"};
    for (int k = 0; k < 4; ++k) {
      load(first + 3 * k, (base + endings[k]).c_str(), parts.sails[i], body_mesh);
    }
  }
  load_part_mesh(140, "spin.x", parts.spin.at, forward, upward, body_mesh);
}

void vehicle::read_car_parts() {
  std::string path, text;
  if (!body_mesh || !folder_path(path, "parts.cfg") || !vehicle_files::read_text(path, text)) {
    return;
  }
  part_pose steering_wheel{{}, {}, {}};
  wheel_record wheels[max_wheels];
  int wheel_count = 0;
  vehicle_files::word_reader words(text);
  std::string_view value, key;
  // Goes false when a wheel block ends early; reading then stops, but the wheels read in full are
  // still loaded.
  bool complete = true;
  while (complete && words.next(value) && words.next(key)) {
    const float v = value_of(value);
    if (key == "[n_wheels]") {
      // The clamp works on the float, before the cast, so a huge count cannot overflow the int:
      // 2.7 gives 2 and 50 gives 8. Records past the eighth are read as ordinary pairs, which
      // keeps values and keys in step.
      const int wanted = static_cast<int>(std::clamp(v, 0.0f, static_cast<float>(max_wheels)));
      wheel_count = 0;
      while (wheel_count < wanted) {
        wheel_record& w = wheels[wheel_count];
        if (!words.next_float(w.x) || !words.skip() || !words.next_float(w.y) || !words.skip() ||
            !words.next_float(w.z) || !words.skip() || !words.next_int(w.steer) ||
            !words.skip()) {
          complete = false;
          break;
        }
        ++wheel_count;
      }
      continue;
    }
    // Here the component comes before the underscore, unlike in the boat's keys: "[dx_st]" has 7
    // characters, and the 2 after the bracket are "dx".
    if (key.size() > 4 && key.front() == '[' && key.substr(key.size() - 4) == "_st]") {
      set_pose_value(steering_wheel, key.substr(1, key.size() - 5), v);
    }
  }

  std::string file;
  if (folder_path(file, "stwheel.x") && !named_parts[22] && app.file_exists(file, ".xx")) {
    mesh* part = nullptr;
    if (create_mesh(body_mesh, &part) == platform::os::s_ok) {
      part->load(file.c_str());
      const part_pose& p = steering_wheel;
      part->set_position(p.at.x, p.at.y, p.at.z);
      part->set_direction(p.direction.x, p.direction.y, p.direction.z, p.up.x, p.up.y, p.up.z);
      named_parts[22] = part;
      part_rest[22] = part->local;
    }
  }

  int next_wheel_slot = 108;
  int next_steer_slot = 104;
  // Slots follow the files that exist, not the wheel numbers. If wheel2.x is absent, wheel3.x
  // takes slot 109 yet still uses the third record.
  for (int i = 0; i < wheel_count; ++i) {
    const wheel_record& w = wheels[i];
    if (!folder_path(file, "wheel" + std::to_string(i + 1) + ".x") ||
        !app.file_exists(file, ".xx")) {
      continue;
    }
    const int slot = next_wheel_slot++;
    if (named_parts[slot]) continue;
    // A steering wheel turns on a pivot of its own; once the four pivots are used, a further
    // steering wheel hangs under the main mesh like a fixed one.
    const bool steers = w.steer != 0 && next_steer_slot <= 107 && !named_parts[next_steer_slot];
    frame* parent = body_mesh;
    vector3 at{w.x, w.y, w.z};
    if (steers) {
      mesh* pivot = nullptr;
      if (create_mesh(body_mesh, &pivot) != platform::os::s_ok) continue;
      pivot->set_position(w.x, w.y, w.z);
      named_parts[next_steer_slot] = pivot;
      part_rest[next_steer_slot] = pivot->local;
      ++next_steer_slot;
      parent = pivot;
      // The pivot carries the wheel's place, so the wheel sits at zero under it and turns about
      // its own origin.
      at = {};
    }
    mesh* wheel = nullptr;
    if (create_mesh(parent, &wheel) != platform::os::s_ok) continue;
    wheel->load(file.c_str());
    wheel->set_position(at.x, at.y, at.z);
    wheel->set_direction(1.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f);
    named_parts[slot] = wheel;
    part_rest[slot] = wheel->local;
    // The gear height is the bottom of the wheel's box: a box reaching down to -0.3 on a wheel at
    // y 0.1 gives -0.2. Later wheels overwrite earlier ones, so the last wheel on a pivot sets the
    // nose gear and the last one without sets the main gear.
    if (steers) {
      nose_gear_y = wheel->own_box_min.y + w.y;
      nose_gear_z = w.z;
    } else {
      main_gear_x = (wheel->own_box_min.x + wheel->own_box_max.x) * 0.5f + w.x;
      main_gear_y = wheel->own_box_min.y + w.y;
      main_gear_z = w.z;
    }
  }
  // Scaling waits for the end of the loop, as a value set by an early wheel would otherwise be
  // multiplied again for later ones. A factor of 0 counts as unset.
  if (scale_factor != 0.0f) {
    for (float* g : {&nose_gear_y, &nose_gear_z, &main_gear_x, &main_gear_y, &main_gear_z}) {
      *g *= scale_factor;
    }
  }
}
