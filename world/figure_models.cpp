// The people of the default world and the canopies they hang from: the seated pilot the flying
// vehicles carry ("pilot_a", skinned, with the eight sets a pilot's pose blends), the ejected pilot
// standing in his harness under a round canopy that opens as he falls, the catamaran's deckhand
// (a figure of frames whose set the crew animation plays), and the round parachute a vehicle
// deploys (common\chute.x), which opens over 30 ticks.
#include <cmath>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "model_kit.h"
#include "world_steps.h"

namespace {

namespace fs = std::filesystem;
using model_kit::bone;
using model_kit::bone_weights;
using model_kit::node;
using model_kit::shape;
using model_kit::turn;
using model_kit::vector3;
namespace model = model_kit::model;

enum figure_paint : std::uint32_t { suit, skin, helmet, boots, harness, canopy_cloth, line };

void add_paints(shape& s, const vector3& suit_colour) {
  s.add_material(model_kit::paint(suit_colour.x, suit_colour.y, suit_colour.z, 1.0f, 0.05f));
  s.add_material(model_kit::paint(0.86f, 0.66f, 0.52f, 1.0f, 0.1f));
  s.add_material(model_kit::paint(0.95f, 0.95f, 0.92f, 1.0f, 0.6f));
  s.add_material(model_kit::paint(0.12f, 0.1f, 0.08f, 1.0f, 0.1f));
  s.add_material(model_kit::paint(0.2f, 0.22f, 0.25f, 1.0f, 0.05f));
  s.add_material(model_kit::paint(0.92f, 0.3f, 0.12f, 1.0f, 0.1f));
  s.add_material(model_kit::paint(0.85f, 0.85f, 0.8f, 1.0f, 0.0f));
}

// A limb from `a` to `b`, rounded at its joints.
void limb(shape& s, const vector3& a, const vector3& b, float ra, float rb, std::uint32_t m) {
  namespace math = platform::math;
  const float length = math::length(b - a);
  s.revolve(a, b - a,
            {{0.0f, -ra},
             {0.7f * ra, -0.7f * ra},
             {ra, 0.0f},
             {rb, length},
             {0.7f * rb, length + 0.7f * rb},
             {0.0f, length + rb}},
            8, m, model_kit::no_uv, false);
}

// Where each piece of a person is built: one shape per bone, or one shape for several pieces
// that move together.
struct person {
  shape* hips;
  shape* spine;
  shape* head;
  shape* arm;
  shape* arm_left;
};

// A person of 1.8 m with the hips' joint at `o`: seated (thighs forward, shins down, hands
// forward on the controls) or standing (legs down, arms at the sides). The head is built about
// `head_at` (its frame's place when it has one).
void make_person(const person& p, const vector3& o, bool seated, const vector3& head_at = {}) {
  p.hips->ellipsoid(o + vector3{0, 0.02f, 0}, {0.17f, 0.11f, 0.12f}, 10, suit);
  p.spine->ellipsoid(o + vector3{0, 0.28f, 0}, {0.19f, 0.24f, 0.12f}, 12, suit);
  p.spine->ellipsoid(o + vector3{0, 0.3f, -0.02f}, {0.17f, 0.18f, 0.125f}, 8, harness);
  const vector3 h = o - head_at;
  p.head->tube(h + vector3{0, 0.48f, 0}, h + vector3{0, 0.58f, 0}, 0.05f, 6, skin);
  p.head->ellipsoid(h + vector3{0, 0.66f, 0.0f}, {0.1f, 0.12f, 0.11f}, 12, helmet);
  p.head->ellipsoid(h + vector3{0, 0.64f, 0.06f}, {0.075f, 0.065f, 0.06f}, 10, skin);
  const float sign[2] = {1.0f, -1.0f};
  for (int side = 0; side < 2; ++side) {
    const float k = sign[side];
    shape& arm = side == 0 ? *p.arm : *p.arm_left;
    const vector3 shoulder = o + vector3{0.22f * k, 0.42f, 0};
    const vector3 elbow =
        seated ? o + vector3{0.25f * k, 0.18f, 0.2f} : o + vector3{0.25f * k, 0.12f, 0.02f};
    const vector3 hand =
        seated ? o + vector3{0.16f * k, 0.18f, 0.46f} : o + vector3{0.26f * k, -0.14f, 0.06f};
    limb(arm, shoulder, elbow, 0.055f, 0.045f, suit);
    limb(arm, elbow, hand, 0.045f, 0.035f, suit);
    arm.ellipsoid(hand + (hand - elbow) * 0.15f, {0.04f, 0.05f, 0.04f}, 8, skin);
    const vector3 hip = o + vector3{0.1f * k, 0, 0};
    const vector3 knee =
        seated ? o + vector3{0.12f * k, 0.06f, 0.45f} : o + vector3{0.11f * k, -0.45f, 0.02f};
    const vector3 ankle =
        seated ? o + vector3{0.13f * k, -0.36f, 0.58f} : o + vector3{0.12f * k, -0.86f, 0};
    limb(*p.hips, hip, knee, 0.08f, 0.06f, suit);
    limb(*p.hips, knee, ankle, 0.06f, 0.045f, suit);
    p.hips->ellipsoid(ankle + vector3{0, -0.04f, 0.07f}, {0.05f, 0.045f, 0.12f}, 8, boots);
  }
}

// The five pieces of a skinned person, painted.
struct pieces {
  shape hips, spine, head, arm, arm_left;
  explicit pieces(const vector3& suit_colour) {
    for (shape* s : {&hips, &spine, &head, &arm, &arm_left}) add_paints(*s, suit_colour);
  }
  person parts() { return {&hips, &spine, &head, &arm, &arm_left}; }
};

// The pieces as one mesh, each vertex on the bone of its piece.
struct skinned_mesh {
  model::x_mesh mesh;
  std::vector<int> bone_of;  // per vertex
};

void append(skinned_mesh& out, const model::x_mesh& part, int bone_index) {
  const auto base = static_cast<std::uint16_t>(out.mesh.vertices.size());
  const auto first_material = static_cast<std::uint32_t>(out.mesh.materials.size());
  out.mesh.vertices.insert(out.mesh.vertices.end(), part.vertices.begin(), part.vertices.end());
  for (std::uint16_t i : part.indices)
    out.mesh.indices.push_back(static_cast<std::uint16_t>(base + i));
  for (std::uint32_t a : part.attributes) out.mesh.attributes.push_back(first_material + a);
  out.mesh.materials.insert(out.mesh.materials.end(), part.materials.begin(), part.materials.end());
  out.mesh.has_normals = part.has_normals;
  out.mesh.has_texcoords = part.has_texcoords;
  out.bone_of.insert(out.bone_of.end(), part.vertices.size(), bone_index);
}

bool write_figure(const fs::path& path, const std::vector<std::pair<const shape*, int>>& parts,
                  const std::vector<bone>& bones,
                  const std::vector<model_kit::animation_set>& sets) {
  skinned_mesh m;
  for (const auto& [s, b] : parts) append(m, s->build({}), b);
  m.mesh.name = "body";
  return model_kit::write_skinned(
      path, "figure", m.mesh, bones,
      [&](std::size_t vertex, const vector3&) -> bone_weights {
        return {{m.bone_of[vertex], 1.0f}};
      },
      sets);
}

const vector3 x_axis{1, 0, 0}, y_axis{0, 1, 0}, z_axis{0, 0, 1};

// The seated pilot: the hips' joint a little above the seat's cushion (the file's origin), the
// eye 0.78 m above it. Each set runs its control's travel from one end to the other, its middle
// the pilot at rest: "pull" the stick from forward to back, "left" the lean from a right roll to a
// left one, "right" the head turning from right to left, "push" the throttle hand forward;
// "prone" lies the body forward, "run" swings it, "stand" is the rest, "stop" leans forward.
// The hang glider's pilot (`lies_prone`) flies lying so: his flying sets, the bar pulled in and
// the lean, keep the hips turned forward as "prone" left them.
bool write_seated_pilot(const fs::path& path, bool lies_prone = false) {
  const vector3 hips{0, 0.1f, 0};
  pieces p({0.2f, 0.32f, 0.55f});
  make_person(p.parts(), hips, true);
  const std::vector<bone> bones = {{"hips", -1, hips},
                                   {"spine", 0, {0, 0.12f, 0}},
                                   {"arm", 1, {0.22f, 0.3f, 0}},
                                   {"arm_left", 1, {-0.22f, 0.3f, 0}},
                                   {"head", 1, {0, 0.36f, 0}}};
  const auto flying = [lies_prone](std::vector<model_kit::track> tracks) {
    if (lies_prone) tracks.push_back(turn("hips", x_axis, {1.45f, 1.45f}, 15));
    return tracks;
  };
  return write_figure(
      path, {{&p.hips, 0}, {&p.spine, 1}, {&p.arm, 2}, {&p.arm_left, 3}, {&p.head, 4}}, bones,
      {{"stop", {turn("spine", x_axis, {0.0f, 0.3f}, 15)}},
       {"run",
        {turn("hips", y_axis, {-0.2f, 0.2f, -0.2f}, 10),
         turn("arm", x_axis, {-0.5f, 0.5f, -0.5f}, 10),
         turn("arm_left", x_axis, {0.5f, -0.5f, 0.5f}, 10)}},
       {"prone", {turn("hips", x_axis, {0.0f, 1.45f}, 20)}},
       {"pull", flying({turn("arm", x_axis, {-0.3f, 0.3f}, 15),
                        turn("arm_left", x_axis, {-0.3f, 0.3f}, 15)})},
       {"left", flying({turn("spine", z_axis, {-0.12f, 0.12f}, 15),
                        turn("arm", y_axis, {0.2f, -0.2f}, 15)})},
       {"stand", {turn("spine", x_axis, {0.0f, 0.0f}, 15)}},
       {"push", {turn("arm_left", x_axis, {0.0f, -0.35f}, 15)}},
       {"right", {turn("head", y_axis, {0.5f, -0.5f}, 15)}}});
}

// A round canopy of `radius` whose crown is `height` above its skirt, along `axis` from `skirt`
// (the mouth), in gores of two colours, and the rigging from the skirt to `riser`.
void round_canopy(shape& s, const vector3& skirt, const vector3& axis, float radius, float height,
                  const vector3& riser, std::uint32_t cloth, std::uint32_t rigging, int gores) {
  namespace math = platform::math;
  const vector3 a = math::vec3_normalize(axis);
  const vector3 u = std::fabs(a.y) < 0.9f ? math::vec3_normalize(math::cross(a, y_axis))
                                          : math::vec3_normalize(math::cross(a, x_axis));
  const vector3 v = math::cross(a, u);
  constexpr int rings = 6;
  std::vector<std::vector<vector3>> rows;
  for (int r = 0; r <= rings; ++r) {
    const float t = static_cast<float>(r) / rings;  // 0 the skirt, 1 the vent
    const float angle = 0.5f * model_kit::pi * (0.08f + 0.92f * t);
    std::vector<vector3> row;
    for (int g = 0; g <= gores * 2; ++g) {
      const float b = 2.0f * model_kit::pi * static_cast<float>(g) / static_cast<float>(gores * 2);
      // Each gore billows between its seams.
      const float billow = 1.0f + ((g % 2) ? 0.05f : 0.0f);
      const float rr = radius * std::cos(angle) * billow;
      row.push_back(skirt + a * (height * std::sin(angle) / std::sin(0.5f * model_kit::pi)) +
                    u * (rr * std::cos(b)) + v * (rr * std::sin(b)));
    }
    rows.push_back(std::move(row));
  }
  // Alternate gores in the cloth's colour and white: two sheets of every other gore.
  for (int g = 0; g < gores * 2; g += 2) {
    std::vector<std::vector<vector3>> gore;
    for (const auto& row : rows) gore.push_back({row[g], row[g + 1], row[g + 2]});
    s.sheet(gore, (g / 2) % 2 ? cloth : helmet, model_kit::no_uv, (g / 2) % 2 ? cloth : helmet);
  }
  for (int g = 0; g < gores * 2; g += 2) s.tube(rows[0][g], riser, 0.012f, 3, rigging);
}

// The ejected pilot: standing in his harness, his hips' joint at the origin, under a round canopy
// 8 m above. "stand" opens the canopy from a streamer and raises his hands to the risers as it
// fills, "left" leans him into a turn, "stop" bends him at the landing as the canopy collapses.
bool write_ejected_pilot(const fs::path& path) {
  pieces p({0.45f, 0.47f, 0.3f});
  make_person(p.parts(), {}, false);
  shape chute;
  add_paints(chute, {0.45f, 0.47f, 0.3f});
  const vector3 top{0, 8.0f, 0};
  round_canopy(chute, top + vector3{0, -1.4f, 0}, y_axis, 3.6f, 1.8f,
               top * -1.0f + vector3{0, 0.45f, 0}, canopy_cloth, line, 12);
  const std::vector<bone> bones = {{"hips", -1, {}},
                                   {"spine", 0, {0, 0.12f, 0}},
                                   {"arm", 1, {0.22f, 0.3f, 0}},
                                   {"arm_left", 1, {-0.22f, 0.3f, 0}},
                                   {"head", 1, {0, 0.36f, 0}},
                                   {"canopy", -1, top}};
  model_kit::track open;
  open.frame = "canopy";
  open.scales = {{0, {0.12f, 0.9f, 0.12f}}, {20, {0.5f, 0.95f, 0.5f}}, {30, {1, 1, 1}}};
  model_kit::track collapse;
  collapse.frame = "canopy";
  collapse.scales = {{0, {1, 1, 1}}, {30, {1.1f, 0.15f, 1.1f}}};
  collapse.places = {{0, top}, {30, top * 0.3f}};
  return write_figure(
      path, {{&p.hips, 0}, {&p.spine, 1}, {&p.arm, 2}, {&p.arm_left, 3}, {&p.head, 4}, {&chute, 5}},
      bones,
      {{"stand",
        {turn("arm", z_axis, {0.2f, 2.7f}, 30), turn("arm_left", z_axis, {-0.2f, -2.7f}, 30),
         open}},
       {"left",
        {turn("spine", z_axis, {0.0f, 0.3f, 0.0f}, 15), turn("arm", z_axis, {2.7f, 2.4f, 2.7f}, 15),
         turn("arm_left", z_axis, {-2.7f, -2.9f, -2.7f}, 15)}},
       {"stop",
        {turn("spine", x_axis, {0.0f, 0.5f, 0.2f}, 15), turn("arm", z_axis, {2.7f, 0.3f}, 30),
         turn("arm_left", z_axis, {-2.7f, -0.3f}, 30), collapse}}});
}

// The deckhand: frames "body" (at the hips, 0.9 m above his feet at the origin) and "head"
// under it; "work" bends him forward and back and turns his head over 60 ticks.
bool write_deckhand(const fs::path& path) {
  const vector3 colour{0.85f, 0.55f, 0.1f};
  node body("body", {0, 0.9f, 0});
  add_paints(body.mesh, colour);
  node& head = body.child("head", {0, 0.48f, 0});
  add_paints(head.mesh, colour);
  make_person({&body.mesh, &body.mesh, &head.mesh, &body.mesh, &body.mesh}, {}, false,
              {0, 0.48f, 0});
  return model_kit::write_model(path, {body},
                                {{"work",
                                  {turn("body", x_axis, {0.0f, 0.5f, 0.0f}, 30),
                                   turn("head", y_axis, {0.0f, 0.8f, 0.0f}, 30)}}});
}

// The parachute a vehicle deploys: a round canopy trailing along -z from the hook at the origin,
// its mouth towards the hook, sized for a vehicle of 10 m (the program scales it by the
// vehicle's size); "open" fills it from a streamer over 30 ticks.
bool write_chute(const fs::path& path) {
  node chute("chute");
  node& canopy = chute.child("canopy");
  add_paints(canopy.mesh, {});
  round_canopy(canopy.mesh, {0, 0, -8.0f}, {0, 0, -1}, 3.1f, 1.6f, {}, canopy_cloth, line, 12);
  model_kit::track open;
  open.frame = "canopy";
  open.scales = {{0, {0.08f, 0.08f, 0.7f}}, {12, {0.35f, 0.35f, 0.9f}}, {30, {1, 1, 1}}};
  return model_kit::write_model(path, {chute}, {{"open", {open}}}, 30);
}

// The ejected pilot and the parachute of the default world.
bool make_pilots(const fs::path& root) {
  return write_ejected_pilot(root / "pilots" / "eject_pilot" / "pilot.x") &&
         write_chute(root / "common" / "chute.x");
}

// The figures the vehicles load: the seated pilot, the hang glider's prone one and the
// catamaran's deckhand.
bool make_vehicle_figures(const fs::path& root) {
  return write_seated_pilot(root / "pilots" / "pilot_a" / "pilot.x") &&
         write_seated_pilot(root / "pilots" / "hang_pilot" / "pilot.x", true) &&
         write_deckhand(root / "pilots" / "deckhand.x");
}

const world_step pilots_step("pilots", &make_pilots);
const world_step vehicle_figures_step("vehicle_figures", &make_vehicle_figures);

}  // namespace
