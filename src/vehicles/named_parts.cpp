// The named mesh parts: the 171 slots every movable sub-mesh of a vehicle is kept in, found by
// name after the meshes load (or merged from the vehicle's components), their rest matrices,
// the part set-up that derives flags from the parts present, and the wheel parts' binding to
// the wheel points they follow.
#include <cmath>
#include <cstring>

#include "scene_graph/frame.h"
#include "scene_graph/hierarchy.h"
#include "scene_graph/mesh.h"
#include "vehicles/body_point.h"
#include "vehicles/vehicle.h"

namespace {

// Slot names in slot order; 73 and 74 have none and always stay empty.
constexpr const char* slot_names[vehicle::named_part_count] = {
    "elevatorl", "elevatorr", "elevatorm", "elevatort", "rudderl",  "rudderr",  "rudderm",
    "ruddert",   "aileronl",  "aileronr",  "ailerontl", "ailerontr", "elevonl", "elevonr",
    "stickl",    "stickr",    "wheell",    "wheelr",    "yokel",    "yoker",    "yokepl",
    "yokepr",    "stwheel",   "stwheer",   "spropl",    "spropr",   "sproptl",  "sproptr",
    "fpropl",    "fpropr",    "fproptl",   "fproptr",   "srotorl",  "frotorl",  "strotorl",
    "ftrotorl",  "srotorr",   "frotorr",   "strotorr",  "ftrotorr", "srotor",   "frotor",
    "strotor",   "ftrotor",   "pedalr",    "pedall",    "pedaltr",  "pedaltl",  "thrott",
    "throt1",    "throt2",    "pthrot",    "reverse",   "reverse1", "reverse2", "reversel",
    "reverser",  "flexwing",  "parawing",  "handlel",   "handler",  "brakel",   "braker",
    "brakeh",    "cableh",    "flapl",     "flapr",     "flaptl",   "flaptr",   "flapul",
    "flapur",    "flapdl",    "flapdr",    nullptr,     nullptr,    "spoill",   "spoilr",
    "spoiltl",   "spoiltr",   "spoilul",   "spoilur",   "spoildl",  "spoildr",  "string",
    "radarl",    "radarr",    "vtaill",    "vtailr",    "collect",  "flamel",   "flamer",
    "flamem",    "flameu",    "flamed",    "burnerh",   "canopyh",  "flapsh",   "trimh",
    "gearh",     "pcable",    "ppitch",    "pitch",     "pmixt",    "mixt",     "steer",
    "steer1",    "steer2",    "steer3",    "wheel1",    "wheel2",   "wheel3",   "wheel4",
    "wheel5",    "wheel6",    "wheel7",    "wheel8",    "sailb",    "sailb2",   "sailb3",
    "sailbl",    "sailb2l",   "sailb3l",   "sailbr",    "sailb2r",  "sailb3r",  "sailbf",
    "sailb2f",   "sailb3f",   "sails",     "sails2",    "sails3",   "sailsl",   "sailsl2",
    "sailsl3",   "sailsr",    "sailsr2",   "sailsr3",   "sailsf",   "sailsf2",  "sailsf3",
    "spin",      "doorl",     "doorr",     "pdoorl",    "pdoorr",   "sweepl",   "sweepr",
    "foldl",     "foldr",     "lightsl",   "lightsr",   "lightsm",  "lightst",  "camera",
    "camerab",   "sprop1",    "fprop1",    "sprop2",    "fprop2",   "sprop3",   "fprop3",
    "sprop4",    "fprop4",    "sprop5",    "fprop5",    "sprop6",   "fprop6",   "sprop7",
    "fprop7",    "sprop8",    "fprop8",
};

// The text a frame's name must not contain to fill the slot, or null.
const char* excluded_text(int slot) {
  switch (slot) {
    // The name "pitch" is also part of "ppitch", which has slot 100 of its own; without the
    // exclusion that part could land in both slots. The other cases follow the same pattern.
    case 101: return "ppitch";
    case 103: return "pmixt";
    case 141:
    case 142: return "pdoor";
    case 153: return "camerab";
    default: return nullptr;
  }
}

constexpr int reverse_slot = 52;  // searched last, only while 52 to 56 are all empty
constexpr int first_wheel_slot = 108;
constexpr int wheel_slot_count = 8;

// The merge groups: a component's part that finds its own slot taken goes to the first empty
// slot of its group, in the group's order.
struct merge_group {
  // Unused entries are zero, and 0 is a real slot, so loops must stop at size.
  int order[8];
  int size;
};
// Left and right parts mostly have separate groups, as with ailerons {8, 10} and {9, 11}, so that
// an extra part stays on its side. A slot may stand in one group only, because group_of returns
// the first match.
constexpr merge_group merge_groups[] = {
    {{0, 1, 2, 3}, 4},         {{4, 5, 6, 7}, 4},         {{8, 10}, 2},
    {{9, 11}, 2},              {{14, 15}, 2},             {{16, 17}, 2},
    {{22, 23}, 2},             {{24, 25, 26, 27}, 4},     {{28, 29, 30, 31}, 4},
    {{40, 32, 36}, 3},         {{41, 33, 37}, 3},         {{42, 34, 38}, 3},
    {{43, 35, 39}, 3},         {{61, 62}, 2},             {{65, 66, 67, 68, 69, 70, 71, 72}, 8},
    {{75, 76, 77, 78, 79, 80, 81, 82}, 8},                {{89, 90, 92, 93, 91}, 5},
    {{104, 105, 106, 107}, 4}, {{108, 109, 110, 111, 112, 113, 114, 115}, 8},
    {{116, 117, 118}, 3},      {{119, 120, 121}, 3},      {{122, 123, 124}, 3},
    {{125, 126, 127}, 3},      {{128, 129, 130}, 3},      {{131, 132, 133}, 3},
    {{134, 135, 136}, 3},      {{137, 138, 139}, 3},
    {{155, 157, 159, 161, 163, 165, 167, 169}, 8},
    {{156, 158, 160, 162, 164, 166, 168, 170}, 8},
};

const merge_group* group_of(int slot) {
  for (const merge_group& g : merge_groups) {
    for (int i = 0; i < g.size; ++i) {
      if (g.order[i] == slot) return &g;
    }
  }
  // Parts such as the canopy handle have no group; a second one of those is dropped in the merge.
  return nullptr;
}

bool any_part(const vehicle& v, std::initializer_list<int> slots) {
  for (int s : slots) {
    if (v.named_parts[s]) return true;
  }
  return false;
}

int first_free(const vehicle& v, std::initializer_list<int> order) {
  for (int s : order) {
    if (!v.named_parts[s]) return s;
  }
  // Zero means that nothing is free. It is also the index of "elevatorl", so this works only for
  // orders that leave slot 0 out, as the propeller orders do.
  return 0;
}

}  // namespace

const char* vehicle::part_name(int slot) {
  return slot >= 0 && slot < named_part_count ? slot_names[slot] : nullptr;
}

// Fills empty slots only, so the caller must clear the table to replace parts. Anything but a
// hierarchy is ignored, since the search needs a tree.
void vehicle::bind_named_parts(mesh* m) {
  if (!m || m->kind != kind_hierarchy) return;
  hierarchy* tree = static_cast<hierarchy*>(m);
  for (int slot = 0; slot < named_part_count; ++slot) {
    if (slot == reverse_slot || !slot_names[slot] || named_parts[slot]) continue;
    named_parts[slot] = tree->find_mesh(slot_names[slot], excluded_text(slot));
  }
  // The name "reverse" is contained in the four longer names, so a plain search could pick up one
  // of their parts. It runs only once those slots are known to be empty.
  if (!any_part(*this, {52, 53, 54, 55, 56})) {
    named_parts[reverse_slot] = tree->find_mesh(slot_names[reverse_slot], nullptr);
  }
}

void vehicle::find_named_parts() {
  if (component_count == 0) {
    bind_named_parts(body_mesh);
    return;
  }
  // Collects the result while named_parts serves as scratch space for one component at a time.
  // Earlier components keep their slots.
  mesh* merged[named_part_count] = {};
  for (int c = 0; c < component_count; ++c) {
    // Without this, slots filled by the previous component would be skipped and its parts seen
    // again.
    std::memset(named_parts, 0, sizeof named_parts);
    bind_named_parts(components[c]);
    for (int s = 0; s < named_part_count; ++s) {
      mesh* p = named_parts[s];
      // A mesh already held in this slot must not spill over into a second one.
      if (!p || p == merged[s]) continue;
      if (!merged[s]) {
        merged[s] = p;
        continue;
      }
      // Say the first component has wheel1 and the second has wheel1 and wheel2. The second wheel1
      // moves to slot 109, and the wheel2 after it finds 109 taken and goes to 110. When the group
      // is full the part is left out.
      if (const merge_group* g = group_of(s)) {
        for (int i = 0; i < g->size; ++i) {
          if (!merged[g->order[i]]) {
            merged[g->order[i]] = p;
            break;
          }
        }
      }
    }
  }
  std::memcpy(named_parts, merged, sizeof named_parts);
}

void vehicle::rebind_parts() {
  std::memset(named_parts, 0, sizeof named_parts);
  for (matrix& m : part_rest) m = matrix{};
  if (body_frame) {
    body_frame->compute_radius();
    body_frame->compute_bounds(true);
  }
  // The order matters: finish_parts stores rest matrices and derives flags from the slots, so they
  // have to be found first. A crashed vehicle is repaired last, once its parts are bound again.
  find_named_parts();
  finish_parts();
  scan_elements();
  if (crashed) repair();
}

void vehicle::restore_part_matrices() {
  for (int s = 0; s < named_part_count; ++s) {
    // Depends on finish_parts having stored the matrices for the parts now bound; between clearing
    // and that call part_rest holds only default values.
    if (named_parts[s]) named_parts[s]->local = part_rest[s];
  }
}

void vehicle::bind_wheel_parts(body_point* const* points, int count) {
  if (!root_point || !mass_frame) return;
  // Brings the body points to the vehicle's present pose, so that their world positions can be
  // compared with those of the mesh parts.
  root_point->local = mass_frame->local;
  body_point::update_transforms(root_point);
  for (int s = first_wheel_slot; s < first_wheel_slot + wheel_slot_count; ++s) {
    // Old links are dropped first, or a wheel that finds no point this time would go on following
    // a previous one.
    if (named_parts[s]) named_parts[s]->part_link = nullptr;
  }
  for (int i = 0; i < count; ++i) {
    body_point* p = points[i];
    if (!p || p->kind != element::wheel) continue;
    const vector3 at = matrix_position(p->world);
    // Only parts less than 1 unit away are considered, so a distant wheel stays unlinked.
    float best = 1.0f;
    for (int s = first_wheel_slot; s < first_wheel_slot + wheel_slot_count; ++s) {
      mesh* part = named_parts[s];
      if (!part) continue;
      const vector3 w = part->world_position();
      // Distance is taken in the horizontal plane, so a difference in height between part and
      // point doesn't affect the match.
      const float d = std::hypot(at.x - w.x, at.z - w.z);
      if (d < best) {
        best = d;
        part->part_link = p;
      }
    }
  }
}

void vehicle::set_part_active(int slot, bool on) {
  // Bad indices and empty slots are passed over, so callers can hand in whole lists of slots
  // without testing them.
  if (slot >= 0 && slot < named_part_count && named_parts[slot]) {
    named_parts[slot]->active = on ? 1 : 0;
  }
}

void vehicle::finish_parts() {
  for (int s = 0; s < named_part_count; ++s) {
    // Taken before anything here changes a part; restore_part_matrices later returns to exactly
    // these matrices.
    if (named_parts[s]) part_rest[s] = named_parts[s]->local;
  }
  for (int s = 89; s <= 93; ++s) {  // flamel, flamer, flamem, flameu, flamed
    mesh* part = named_parts[s];
    if (!part) continue;
    // The flame meshes show only when flame_count is zero.
    part->active = flame_count == 0 ? 1 : 0;
    part->set_emission(true, true);
    part->has_box = 0;
  }
  // These flags are only ever raised here, never lowered, so one set earlier survives a model
  // without such parts. The flap handle in slot 96 counts even when no flap surface exists.
  if (any_part(*this, {65, 66, 67, 68, 69, 70, 71, 72, 96})) has_flaps = 1;
  if (any_part(*this, {61, 62, 63, 75, 76, 77, 78, 79, 80, 81, 82})) has_brakes = 1;
  if (any_part(*this, {28, 29, 30, 31})) fast_props = 1;
  if (any_part(*this, {116, 117, 118, 119, 120, 121, 122, 123, 124, 128, 129, 130, 131, 132,
                       133, 134, 135, 136})) {
    has_sails = 1;
  }
  // Slots 125 to 127 and 137 to 139 don't count as proof of sails, and they start hidden on a
  // vehicle that has them.
  if (has_sails) {
    for (int s : {125, 126, 127, 137, 138, 139}) set_part_active(s, false);
  }
  // A boat needs both side propellers and an airplane both side flames; one alone leaves the flag
  // as it was. update_flight_state then runs a separate throttle and power for each engine.
  if ((type == type_boat && named_parts[24] && named_parts[25]) ||
      (type == type_airplane && named_parts[89] && named_parts[90])) {
    twin_engines = 1;
  }
  read_effects_cfg();
}

int vehicle::choose_prop_slot_by_x(float x) const {
  // Tries the slots of its own side first, then the other side's: x = -1 with slot 24 taken gives
  // 26. Exactly -0.25 or 0.25 counts as the centre, which starts with 25. The result is 0 when all
  // four are taken.
  if (x < -0.25f) return first_free(*this, {24, 26, 25, 27});
  if (x > 0.25f) return first_free(*this, {25, 27, 24, 26});
  return first_free(*this, {25, 24, 27, 26});
}

int vehicle::choose_prop_slot_by_side(bool left) const {
  // The same orders for a side that is already known, with no centre case.
  return left ? first_free(*this, {24, 26, 25, 27}) : first_free(*this, {25, 27, 24, 26});
}
