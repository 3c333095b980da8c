// The rotorcraft of the default world: the helicopter (a glazed cabin, a tail boom with its
// rotor, skids), the open autogyro with its pusher propeller, and the quad rotor with its four
// propellers and camera gimbal. Rotors are blades in the slots the program turns, each beside
// its blurred disc; their sizes are the vehicle files' own.
#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "vehicle_models.h"

namespace vehicle_models {

namespace {

using model_kit::section;

// A main rotor at `hub` turning about y: its blades, its disc, and the hub that stays.
void main_rotor(node& body, const vector3& hub, float radius, float chord, int count, bool simple) {
  // The profile pairs are a radius and a distance along the axis. Starting 0.12 under the hub
  // point, the cap ends 0.12 above it, and its base meets the top of the mast that the callers
  // draw up to about height - 0.12.
  body.mesh.revolve(hub + vector3{0, -0.12f, 0}, {0, 1, 0},
                    {{0.12f, 0.0f}, {0.12f, 0.12f}, {0.05f, 0.22f}, {0.0f, 0.24f}}, 8, metal,
                    model_kit::no_uv);
  // The simple form adds no child nodes: the disc goes straight into the body's mesh, placed at
  // the hub, and cannot turn by itself.
  if (simple) {
    body.mesh.disc(hub, {0, 1, 0}, radius, 16, blur);
    return;
  }
  // Both children have their origin at the hub, so their meshes are drawn about zero and turn in
  // place. The blades are finished before the second child is added, and slow is not touched after
  // that; keep this order, since adding a child may move the earlier ones.
  node& slow = painted_child(body, "srotor", hub, livery_file);
  // Blades are drawn at least 0.2 wide, however narrow the configured chord: the helicopter's
  // default of 0.1 is drawn as 0.2.
  model_kit::blades(slow.mesh, {0, 1, 0}, count, radius, std::max(0.2f, chord), dark, 0.15f, 0.12f);
  node& fast = painted_child(body, "frotor", hub, livery_file);
  fast.mesh.disc({}, {0, 1, 0}, radius, 28, blur);
}

// A skid from its front (raised) to its back at `x`, `y` the height it stands on.
void skid(shape& s, float x, float y, float front, float back) {
  // The tube's centre line runs one radius above y, so its underside rests exactly on the ground
  // height. The last 0.25 before the front bends up to y + 0.22.
  const float r = 0.04f;
  s.tube({x, y + r, back}, {x, y + r, front - 0.25f}, r, 6, metal);
  s.tube({x, y + r, front - 0.25f}, {x, y + 0.22f, front}, r, 6, metal);
}

// ---------------------------------------------------------------------------------------------

std::vector<node> helicopter(const vehicle_config& v, bool simple) {
  const float radius = v.get("rotor_radius", 3.0f), height = v.get("rotor_height", 1.0f);
  const float ground = v.get("main_gear_y", -1.2f), track = v.get("main_gear_x", 1.0f);
  // The setting is read as a float and cut to a whole number, so 2.9 would give two blades.
  const int count = static_cast<int>(v.get("num_blades", 2.0f));
  node body = painted("cabin", {}, livery_file);
  // The number of points round each section; all sections of one loft share it so that they can be
  // joined.
  const int n = simple ? 8 : 16;
  const float tail = -5.0f;
  // The ranges enclose the hull sections below, which run from -5 to 2.35 in z and from -0.95 to
  // 1.25 in y. Widen them if the hull grows, or the livery no longer spans it.
  const model_kit::uv_map uv = livery::sides(tail, 2.4f, -1.0f, 1.4f);
  // The lower hull and the engine deck behind the cabin, running into the tail boom.
  std::vector<section> hull;
  // Sections run from nose to tail. Up to z = 1.0 the tops stay below zero, leaving room for the
  // glass; at 0.4 the top jumps to 1.05, forming the bulkhead behind the cabin.
  for (const auto& [z, bottom, widest, top, w] :
       std::vector<std::array<float, 5>>{{2.35f, -0.45f, -0.3f, -0.15f, 0.15f},
                                         {2.0f, -0.8f, -0.4f, -0.1f, 0.6f},
                                         {1.0f, -0.95f, -0.4f, -0.05f, 0.78f},
                                         {0.4f, -0.95f, -0.3f, 1.05f, 0.78f},
                                         {-0.4f, -0.85f, 0.0f, 1.25f, 0.7f},
                                         {-1.2f, -0.3f, 0.45f, 0.95f, 0.4f},
                                         {-2.0f, 0.3f, 0.55f, 0.8f, 0.22f},
                                         {tail, 0.75f, 0.85f, 0.95f, 0.1f}}) {
    hull.push_back(model_kit::body_section(z, bottom, widest, top, w, n, 2.5f));
  }
  body.mesh.loft(hull, livery_paint, uv);
  // The glazed cabin: the eye sits inside it.
  std::vector<section> bubble;
  // The bubble's floor is flat at -0.2, inside the lower hull, and its last section at z = 0.42
  // stops just ahead of the hull's raised section at 0.4, so the glass closes against the engine
  // deck.
  for (const auto& [z, top, w] : std::vector<std::array<float, 3>>{{2.3f, -0.1f, 0.18f},
                                                                   {2.05f, 0.55f, 0.55f},
                                                                   {1.5f, 1.05f, 0.76f},
                                                                   {0.8f, 1.2f, 0.78f},
                                                                   {0.42f, 1.12f, 0.76f}}) {
    bubble.push_back(model_kit::body_section(z, -0.2f, -0.2f, top, w, n));
  }
  body.mesh.loft(bubble, glass, model_kit::no_uv);
  // The mast, the fin and the tail plane.
  strut(body.mesh, {0, 1.2f, 0}, {0, height - 0.1f, 0}, 0.08f);
  // The side argument is 0 for the upright fin; the tail plane below is built from two halves with
  // sides -1 and 1.
  body.mesh.loft(
      model_kit::wing_sections(model_kit::wing({0.0f, 0.8f, tail + 0.55f}, 1.1f, 0.75f, 0.45f,
                                               0.35f, 0.0f, 0.12f, 0.0f, 0, 2, 6)),
      livery_paint, livery::surfaces(0.6f));
  for (const int side : {-1, 1}) {
    body.mesh.loft(
        model_kit::wing_sections(model_kit::wing({0.0f, 0.75f, tail + 1.2f}, 0.7f, 0.4f, 0.3f,
                                                 0.05f, 0.0f, 0.12f, 0.0f, side, 1, 5)),
        livery_paint, livery::surfaces(0.7f));
  }
  // Skids on the ground the gear rests on, and their cross tubes.
  for (const float x : {-track, track}) {
    skid(body.mesh, x, ground, 1.5f, -1.2f);
    // Both cross tubes lie within the skid's straight part, from -1.2 to 1.25. They start at
    // ground + 0.08, the top of the 0.04 radius tube, and lean in to 0.6 of the track under the
    // hull.
    for (const float z : {-0.6f, 0.8f})
      strut(body.mesh, {x, ground + 0.08f, z}, {0.6f * x, -0.85f, z}, 0.035f);
  }
  main_rotor(body, {0, height, 0}, radius, v.get("rotor_chord", 0.1f), count, simple);
  // The hub stands 0.16 to one side, clear of the boom, whose half width is 0.1 at the tail, and
  // the rotor turns about the x axis.
  const vector3 tail_hub{0.16f, 1.05f, tail + 0.25f};
  // The simple model ends here as a single node, without moving parts, cockpit or collective.
  if (simple) {
    body.mesh.disc(tail_hub, {1, 0, 0}, 0.75f, 10, blur);
    return {body};
  }
  // As in the main rotor, the blades are completed before the disc's node is added.
  node& slow = painted_child(body, "strotor", tail_hub, livery_file);
  model_kit::blades(slow.mesh, {1, 0, 0}, 2, 0.75f, 0.12f, dark, 0.05f, 0.3f);
  node& fast = painted_child(body, "ftrotor", tail_hub, livery_file);
  fast.mesh.disc({}, {1, 0, 0}, 0.75f, 16, blur);
  // The cockpit is built around the configured camera position, so moving the camera moves the
  // seat and the collective with it.
  const cockpit seat{
      {v.get("camera_x", 0), v.get("camera_y", 0), v.get("camera_z", 0)}, 0.72f, 0.8f, 0.55f};
  add_cockpit(body, seat);
  // The collective at the pilot's left hand, raised with the throttle.
  node& collective = painted_child(
      body, "collect", {seat.eye.x - 0.32f, seat.eye.y - 0.72f, seat.eye.z - 0.1f}, livery_file);
  // Points are relative to the lever's node, whose origin is the rear end of the tube; turning the
  // node therefore swings the lever about that end.
  collective.mesh.tube({}, {0, 0.06f, 0.42f}, 0.016f, 6, metal);
  // The grip is a thicker tube over the end of the lever, reaching slightly beyond it.
  collective.mesh.tube({0, 0.05f, 0.36f}, {0, 0.07f, 0.46f}, 0.025f, 6, dark);
  // The vector receives a copy of body with its children, so every change to the model has to come
  // before this line.
  return {body};
}

// ---------------------------------------------------------------------------------------------

std::vector<node> autogyro(const vehicle_config& v, bool simple) {
  const float radius = v.get("rotor_radius", 3.0f), height = v.get("rotor_height", 1.0f);
  const float gx = v.get("main_gear_x", 1.0f), gy = v.get("main_gear_y", -1.2f);
  const float gz = v.get("main_gear_z", -0.5f), ny = v.get("nose_gear_y", -1.2f),
              nz = v.get("nose_gear_z", 1.5f);
  const vector3 eye{v.get("camera_x", 0), v.get("camera_y", 0), v.get("camera_z", 0)};
  node body = painted("pod", {}, livery_file);
  const int n = simple ? 8 : 16;
  const model_kit::uv_map uv = livery::sides(-2.5f, 1.6f, -0.6f, 0.75f);
  // The pod is lofted in two parts, ending at z = 0.5 and starting again at z = -0.5; the gap
  // between them is the open cockpit, walled by the tub in the detailed model.
  std::vector<section> front, back;
  const float sill = 0.45f;
  for (const auto& [z, bottom, widest, top, w] :
       std::vector<std::array<float, 5>>{{1.6f, -0.2f, 0.05f, 0.3f, 0.12f},
                                         {1.2f, -0.5f, 0.0f, 0.62f, 0.38f},
                                         {0.5f, -0.55f, 0.0f, 0.65f, 0.42f}}) {
    front.push_back(model_kit::body_section(z, bottom, widest, top, w, n));
  }
  for (const auto& [z, bottom, widest, top, w] : std::vector<std::array<float, 5>>{
           {-0.5f, -0.5f, 0.05f, 0.7f, 0.4f}, {-0.8f, -0.4f, 0.1f, 0.6f, 0.34f}}) {
    back.push_back(model_kit::body_section(z, bottom, widest, top, w, n));
  }
  body.mesh.loft(front, livery_paint, uv);
  body.mesh.loft(back, livery_paint, uv);
  if (!simple) {
    std::vector<std::vector<vector3>> tub;
    // Four arcs carry the pod across the gap. At t = 0 the values equal the front part's last
    // section (-0.55, 0, 0.65, 0.42), at t = 1 the back part's first (-0.5, 0.05, 0.7, 0.4), so
    // the edges meet. Change those sections and these numbers together.
    for (int i = 0; i <= 3; ++i) {
      const float t = static_cast<float>(i) / 3.0f;
      const float z = 0.5f - t;
      tub.push_back(model_kit::body_arc(z, -0.55f + 0.05f * t, 0.0f + 0.05f * t, 0.65f + 0.05f * t,
                                        0.42f - 0.02f * t, 11, sill));
    }
    body.mesh.sheet(tub, livery_paint, uv, dark);
    // The windscreen before the pilot.
    std::vector<std::vector<vector3>> screen;
    // Two arches, the rear one taller and further back, give a screen that slopes towards the
    // pilot.
    for (const auto& [z, top] :
         std::vector<std::pair<float, float>>{{0.62f, sill + 0.12f}, {0.35f, sill + 0.55f}}) {
      std::vector<vector3> r;
      for (int i = 0; i <= 6; ++i) {
        // The angle goes over half a turn: the arch starts on the sill at x = 0.36, reaches top at
        // i = 3 and returns to the sill at x = -0.36.
        const float a = model_kit::pi * static_cast<float>(i) / 6.0f;
        r.push_back({0.36f * std::cos(a), sill + (top - sill) * std::sin(a), z});
      }
      screen.push_back(r);
    }
    body.mesh.shell(screen, glass, model_kit::no_uv, {0.0f, sill, -0.2f});
  }
  // The keel to the tail, the fin, the mast to the rotor head and the engine behind the seat.
  strut(body.mesh, {0, -0.35f, -0.6f}, {0, -0.05f, -2.3f}, 0.05f);
  // The mast leans forward and ends at the underside of the rotor hub, which starts 0.12 below the
  // rotor height.
  strut(body.mesh, {0, 0.45f, -0.7f}, {0, height - 0.12f, -0.05f}, 0.06f);
  // The engine is revolved backwards from z = -0.45 and is 0.52 long, so it ends at -0.97, just
  // ahead of the propeller hub at -1.0.
  body.mesh.revolve({0, 0.85f, -0.45f}, {0, 0, -1},
                    {{0.0f, 0.0f}, {0.25f, 0.1f}, {0.26f, 0.4f}, {0.18f, 0.52f}}, n, dark,
                    model_kit::no_uv);
  body.mesh.loft(model_kit::wing_sections(model_kit::wing({0.0f, -0.05f, -1.75f}, 1.1f, 0.7f, 0.5f,
                                                          0.2f, 0.0f, 0.12f, 0.0f, 0, 2, 6)),
                 livery_paint, livery::surfaces(0.6f));
  // The tail plane is one panel, not two halves: it starts at x = -0.7 and spans 1.4 towards
  // positive x, which centres it on the keel.
  body.mesh.loft(model_kit::wing_sections(model_kit::wing({-0.7f, -0.02f, -1.95f}, 1.4f, 0.45f,
                                                          0.45f, 0.0f, 0.0f, 0.1f, 0.0f, 1, 1, 5)),
                 livery_paint, livery::surfaces(0.7f));
  // Each wheel centre is raised by the wheel's radius, so the tyre touches the configured gear
  // height: -1.2 puts a main wheel's centre at -0.98.
  for (const auto& [at, r] : {std::pair{vector3{-gx, gy + 0.22f, gz}, 0.22f},
                              {vector3{gx, gy + 0.22f, gz}, 0.22f},
                              {vector3{0.0f, ny + 0.18f, nz}, 0.18f}}) {
    fixed_wheel(body.mesh, at, r, 0.55f * r);
    // The sign of z picks the strut's upper end: wheels ahead of the origin attach at z = 1.1, the
    // others at -0.3. A main gear configured with a positive z would therefore be braced to the
    // nose.
    strut(body.mesh, at, {0.3f * at.x, -0.4f, at.z > 0 ? 1.1f : -0.3f}, 0.025f);
  }
  // The blade count is fixed at two here; num_blades is not read for this craft.
  main_rotor(body, {0, height, 0}, radius, v.get("rotor_chord", 0.2f), 2, simple);
  const vector3 hub{0.0f, 0.85f, -1.0f};
  if (simple) {
    // The disc takes a radius, hence the half; the propeller call below takes the whole diameter.
    body.mesh.disc(hub, {0, 0, 1}, 0.5f * v.get("prop_diam", 0.6f), 12, blur);
    return {body};
  }
  propeller(body, "spropl", "fpropl", hub, v.get("prop_diam", 0.6f), 3, {0, 0, -1});
  add_cockpit(body, {eye, 0.42f, 0.8f, 0.6f});
  return {body};
}

// ---------------------------------------------------------------------------------------------

std::vector<node> quad(const vehicle_config& v, bool simple) {
  // This one value sets the frame's size. For 0.12 the half extent is 0.12 / 0.2929 = 0.41 and the
  // arm 0.29, so arm plus radius gives 0.41 again, and neighbouring hubs stand 0.41 apart, well
  // over the 0.24 diameter.
  const float radius = v.get("rotor_radius", 0.12f);
  // The physics puts the arms at 0.707 of the half extent: the propellers' centres there, their
  // tips at the extent's edge.
  const float arm = radius / (1.0f - 0.70710678f) * 0.70710678f;
  node body = painted("frame", {}, livery_file);
  const model_kit::uv_map uv = livery::sides(-0.12f, 0.12f, -0.05f, 0.05f);
  // The profile has radius 0 at both ends, which closes the shell; it spans y from -0.04 to 0.045.
  body.mesh.revolve({0, -0.04f, 0}, {0, 1, 0},
                    {{0.0f, 0.0f}, {0.09f, 0.01f}, {0.1f, 0.05f}, {0.07f, 0.08f}, {0.0f, 0.085f}},
                    simple ? 8 : 16, livery_paint, uv);
  for (int i = 0; i < 4; ++i) {
    // The half step puts the arms at 45, 135, 225 and 315 degrees, so the nose, towards positive
    // z, lies between the first two.
    const float a = (static_cast<float>(i) + 0.5f) * 0.5f * model_kit::pi;
    const vector3 at{std::cos(a) * arm, 0.0f, std::sin(a) * arm};
    strut(body.mesh, {0, 0, 0}, at, 0.012f, dark);
    body.mesh.revolve(at + vector3{0, -0.015f, 0}, {0, 1, 0}, {{0.022f, 0.0f}, {0.022f, 0.05f}}, 8,
                      metal, model_kit::no_uv);
    // The legs it stands on.
    strut(body.mesh, at * 0.55f, at * 0.6f + vector3{0, -0.1f, 0}, 0.006f, dark);
    // The motor's top is at 0.035, so the propeller turns just above it.
    const vector3 hub = at + vector3{0, 0.04f, 0};
    if (simple) {
      body.mesh.disc(hub, {0, 1, 0}, radius, 10, blur);
      continue;
    }
    // Node names count from 1: the first arm carries sprop1 and fprop1, the last sprop4 and
    // fprop4.
    const std::string k = std::to_string(i + 1);
    propeller(body, "sprop" + k, "fprop" + k, hub, 2.0f * radius, 2, {0, 1, 0});
  }
  if (simple) return {body};
  // The camera's gimbal under the nose: it turns with the view, the camera pitches inside it.
  node& yaw = painted_child(body, "camerab", {0.0f, -0.05f, 0.06f}, livery_file);
  yaw.mesh.tube({0, 0.03f, 0}, {0, -0.01f, 0}, 0.006f, 6, metal);
  node& pitch = painted_child(yaw, "camera", {0.0f, -0.025f, 0.0f}, livery_file);
  pitch.mesh.box({-0.02f, -0.018f, -0.02f}, {0.02f, 0.018f, 0.025f}, dark);
  // The lens starts on the box's front face, at z = 0.025, and points forward.
  pitch.mesh.revolve({0, 0, 0.025f}, {0, 0, 1}, {{0.01f, 0.0f}, {0.01f, 0.008f}, {0.0f, 0.009f}}, 8,
                     glass, model_kit::no_uv);
  return {body};
}

bool write(const vehicle_config& v, model_maker make, const livery::scheme& paint) {
  return write_painted(v, "vehicle.x", make, paint);
}

}  // namespace

// The three craft are written in turn, and the first failure stops the chain: the later ones are
// then neither read nor written. Each call pairs a configuration with its maker and its own
// livery.
bool write_rotorcraft(const fs::path& root) {
  return write(read_config(root, "helicopter"), helicopter,
               {{0.8f, 0.12f, 0.1f},
                {0.95f, 0.95f, 0.93f},
                {0.2f, 0.2f, 0.24f},
                "KS-HEL",
                0.45f,
                0.78f}) &&
         write(read_config(root, "autogyro"), autogyro,
               {{0.98f, 0.8f, 0.1f},
                {0.15f, 0.15f, 0.18f},
                {0.25f, 0.25f, 0.28f},
                "KS-GYR",
                0.45f,
                0.8f}) &&
         write(
             read_config(root, "quad"), quad,
             {{0.12f, 0.12f, 0.14f}, {0.9f, 0.35f, 0.05f}, {0.2f, 0.2f, 0.22f}, "Q4", 0.4f, 0.8f});
}

}  // namespace vehicle_models
