// The light wings of the default world: the hang glider's and the trike's flexible delta wings
// (cambered sails on their tubes and wires, tilted by the program as the "flexwing" part), the
// trike's pod, the paraglider's harness and its skinned canopy, the paraplane's motor and canopy
// (the "parawing" part, swinging about the pilot's shoulders), and the hot-air balloon's envelope,
// basket and burner. The wings' spans and heights are the vehicle files' own.
#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "vehicle_models.h"

namespace vehicle_models {

namespace {

namespace model = platform::model;
using model_kit::section;

// A delta sail about the hang point at the origin: its nose ahead at `nose`, its tips at
// +-span/2 swept back, billowed between its tubes; with the leading edges, keel, crossbar,
// kingpost and the control frame hanging `drop` below with its wires.
void flex_wing(shape& s, float span, float area, float drop, bool simple) {
  const float half = 0.5f * span;
  const float root = 2.0f * area / span * 1.35f;  // chord at the keel; the tips carry the rest
  const float tip = std::max(0.4f, 2.0f * area / span - root);
  const float nose = 0.55f * root;
  const auto leading_z = [&](float x) { return nose - std::fabs(x) / half * (0.62f * root); };
  const auto chord = [&](float x) { return root + (tip - root) * std::fabs(x) / half; };
  const int across = simple ? 8 : 20, along = simple ? 3 : 6;
  std::vector<std::vector<vector3>> rows;
  for (int k = 0; k <= along; ++k) {
    const float t = static_cast<float>(k) / static_cast<float>(along);
    std::vector<vector3> row;
    for (int i = 0; i <= across; ++i) {
      const float x = -half + span * static_cast<float>(i) / static_cast<float>(across);
      const float c = chord(x);
      // Billow between the tubes, most at mid-chord; the tips washed out upwards.
      const float billow =
          0.07f * c * std::sin(model_kit::pi * t) * (1.0f - 0.5f * std::fabs(x) / half);
      const float washout = 0.06f * (std::fabs(x) / half) * t * c;
      row.push_back(
          {x, 0.08f + billow + washout - 0.04f * std::fabs(x) / half, leading_z(x) - t * c});
    }
    rows.push_back(std::move(row));
  }
  s.sheet(rows, livery_paint, livery::surfaces(half), livery_paint);
  const vector3 nose_at{0, 0.06f, nose}, tail{0, 0.1f, nose - root};
  const vector3 left{-half, 0.04f, leading_z(half)}, right{half, 0.04f, leading_z(half)};
  for (const vector3& tip_at : {left, right}) strut(s, nose_at, tip_at, 0.035f);
  strut(s, nose_at, tail, 0.035f);
  if (simple) return;
  strut(s, {-0.45f * half, 0.06f, leading_z(0.45f * half) - 0.05f},
        {0.45f * half, 0.06f, leading_z(0.45f * half) - 0.05f}, 0.03f);
  const vector3 king{0, 1.0f, 0.0f};
  strut(s, {0, 0.06f, 0}, king, 0.025f);
  const vector3 bar_left{-0.7f, -drop, 0.45f}, bar_right{0.7f, -drop, 0.45f};
  const vector3 apex{0, 0.02f, 0.05f};
  strut(s, apex, bar_left, 0.025f);
  strut(s, apex, bar_right, 0.025f);
  strut(s, bar_left, bar_right, 0.025f);
  for (const vector3& a : {nose_at, tail, left, right}) {
    strut(s, king, a, 0.006f, dark);
    strut(s, bar_left, a, 0.006f, dark);
    strut(s, bar_right, a, 0.006f, dark);
  }
}

// ---------------------------------------------------------------------------------------------

std::vector<node> hang_glider(const vehicle_config& v, bool simple) {
  node body = painted("hang", {}, livery_file);
  const float drop = 0.8f * v.get("wing_height", 1.5f);
  // The strap the pilot hangs from, under the hang point.
  strut(body.mesh, {0, 0, 0}, {0, -0.35f, 0}, 0.015f, dark);
  node& wing = simple ? body : painted_child(body, "flexwing", {}, livery_file);
  flex_wing(wing.mesh, v.get("wing_span", 10.0f), v.get("wing_sur", 14.0f), drop, simple);
  return {body};
}

std::vector<node> trike(const vehicle_config& v, bool simple) {
  const float height = v.get("wing_height", 1.5f);
  const float gx = v.get("main_gear_x", 1.0f), gy = v.get("main_gear_y", -1.2f);
  const float gz = v.get("main_gear_z", -0.5f), ny = v.get("nose_gear_y", -1.2f),
              nz = v.get("nose_gear_z", 1.5f);
  node body = painted("pod", {}, livery_file);
  const int n = simple ? 8 : 14;
  const model_kit::uv_map uv = livery::sides(-1.0f, 1.6f, -0.6f, 0.7f);
  // The fairing before the pilot's knees, the seat frame under both seats and the engine.
  std::vector<section> fairing;
  for (const auto& [z, bottom, widest, top, w] :
       std::vector<std::array<float, 5>>{{1.55f, -0.35f, -0.2f, -0.05f, 0.08f},
                                         {1.2f, -0.5f, -0.15f, 0.45f, 0.36f},
                                         {0.55f, -0.5f, -0.15f, 0.55f, 0.4f},
                                         {0.25f, -0.45f, -0.2f, 0.05f, 0.38f}}) {
    fairing.push_back(model_kit::body_section(z, bottom, widest, top, w, n));
  }
  body.mesh.loft(fairing, livery_paint, uv);
  body.mesh.box({-0.25f, -0.45f, -0.9f}, {0.25f, -0.3f, 0.3f}, dark);
  body.mesh.revolve({0, 0.35f, -0.75f}, {0, 0, -1},
                    {{0.0f, 0.0f}, {0.22f, 0.08f}, {0.24f, 0.4f}, {0.15f, 0.5f}}, n, dark,
                    model_kit::no_uv);
  // The mast up to the hang point, its strut forward, the fork and the rear axle.
  const vector3 hang{0, height, 0};
  strut(body.mesh, {0, -0.3f, -0.6f}, hang + vector3{0, -0.05f, 0}, 0.05f);
  strut(body.mesh, {0, -0.3f, 0.9f}, hang + vector3{0, -0.15f, 0.05f}, 0.03f);
  strut(body.mesh, {0, -0.35f, 1.2f}, {0, ny + 0.2f, nz}, 0.03f);
  strut(body.mesh, {-gx, gy + 0.22f, gz}, {gx, gy + 0.22f, gz}, 0.03f);
  for (const float x : {-gx, gx}) {
    strut(body.mesh, {x, gy + 0.22f, gz}, {0.2f * x, -0.4f, -0.3f}, 0.03f);
    fixed_wheel(body.mesh, {x, gy + 0.22f, gz}, 0.22f, 0.14f);
  }
  fixed_wheel(body.mesh, {0, ny + 0.2f, nz}, 0.2f, 0.12f);
  if (!simple) {
    add_cockpit(body, {{v.get("camera_x", 0), v.get("camera_y", 0), v.get("camera_z", 0)},
                       0.3f,
                       0.8f,
                       0.75f,
                       ""});
    propeller(body, "spropl", "fpropl", {0, 0.35f, -1.3f}, v.get("prop_diam", 0.6f), 3, {0, 0, -1});
  } else {
    body.mesh.disc({0, 0.35f, -1.3f}, {0, 0, 1}, 0.5f * v.get("prop_diam", 0.6f), 12, blur);
  }
  // The wing, tilted about its hang point at the mast's head.
  node& wing = painted_child(body, simple ? "wing" : "flexwing", hang, livery_file);
  flex_wing(wing.mesh, v.get("wing_span", 10.0f), v.get("wing_sur", 14.0f), 1.0f, simple);
  return {body};
}

// ---------------------------------------------------------------------------------------------
// The canopy of a paraglider: a cambered, arched wing of cells, `span` wide, its middle at
// `centre`, with its lines gathered towards `riser` (the pilot's shoulders) below it.

struct canopy_shape {
  std::vector<section> sections;
  std::vector<std::pair<vector3, vector3>> lines;
};

canopy_shape canopy(float span, float area, const vector3& centre, const vector3& riser,
                    bool simple) {
  canopy_shape c;
  const float half = 0.5f * span;
  const float arc = 0.55f;                    // the arch's half angle
  const float radius = half / std::sin(arc);  // of the arch, about a point below the middle
  const float mean_chord = area / span;
  const int stations = simple ? 6 : 16, points = simple ? 4 : 7;
  for (int i = 0; i <= stations; ++i) {
    const float t = -1.0f + 2.0f * static_cast<float>(i) / static_cast<float>(stations);
    const float a = arc * t;
    const vector3 up{std::sin(a), std::cos(a), 0.0f};
    const vector3 at = centre + vector3{radius * std::sin(a), radius * (std::cos(a) - 1.0f), 0.0f};
    // An elliptical planform: the chord falls to a third at the tips.
    const float chord =
        mean_chord * 1.2f * (0.35f + 0.65f * std::sqrt(std::max(0.0f, 1.0f - t * t)));
    section s;
    for (const model_kit::vector2& p : model_kit::airfoil(0.16f, 0.05f, points)) {
      s.points.push_back(at + up * (p.y * chord) + vector3{0, 0, (0.35f - p.x) * chord});
    }
    s.creases.assign(s.points.size(), false);
    s.creases.front() = s.creases.back() = true;
    c.sections.push_back(std::move(s));
    if (!simple && i % 2 == 0) {
      for (const float along : {0.25f, 0.7f}) {
        const vector3 bottom = at + up * (-0.02f * chord) + vector3{0, 0, (0.35f - along) * chord};
        c.lines.push_back({bottom, riser + vector3{0.2f * t, 0, 0}});
      }
    }
  }
  return c;
}

std::vector<node> paraplane(const vehicle_config& v, bool simple) {
  node body = painted("harness", {}, livery_file);
  // The paramotor on the pilot's back: its frame, engine and the cage round the propeller.
  const float prop = v.get("prop_diam", 0.6f);
  const vector3 hub{0, 0.35f, -0.45f};
  body.mesh.box({-0.22f, -0.25f, -0.32f}, {0.22f, 0.75f, -0.22f}, dark);
  body.mesh.revolve(hub + vector3{0, 0, 0.15f}, {0, 0, 1},
                    {{0.0f, 0.0f}, {0.16f, 0.05f}, {0.17f, 0.25f}, {0.0f, 0.3f}}, 10, metal,
                    model_kit::no_uv);
  const float cage = 0.5f * prop + 0.06f;
  for (int i = 0; i < (simple ? 8 : 16); ++i) {
    const int count = simple ? 8 : 16;
    const float a0 = 2.0f * model_kit::pi * static_cast<float>(i) / static_cast<float>(count);
    const float a1 = 2.0f * model_kit::pi * static_cast<float>(i + 1) / static_cast<float>(count);
    strut(body.mesh, hub + vector3{cage * std::cos(a0), cage * std::sin(a0), -0.05f},
          hub + vector3{cage * std::cos(a1), cage * std::sin(a1), -0.05f}, 0.012f);
  }
  // The seat the pilot sits in.
  body.mesh.box({-0.22f, -0.35f, -0.2f}, {0.22f, -0.25f, 0.25f}, cloth);
  const float span = v.get("wing_span", 10.0f), area = v.get("wing_sur", 28.0f);
  // The physics flies the canopy a span above the harness and a tenth of it behind.
  const vector3 shoulders{0, 0.75f, 0};
  const vector3 centre = vector3{0, span, -0.1f * span} - shoulders;
  if (simple) {
    body.mesh.disc(hub + vector3{0, 0, -0.08f}, {0, 0, 1}, 0.5f * prop, 12, blur);
    node& wing = body.child("canopy", shoulders);
    wing.mesh.loft(canopy(span, area, centre, {}, true).sections, livery_paint,
                   livery::surfaces(0.5f * span));
    return {body};
  }
  propeller(body, "spropl", "fpropl", hub + vector3{0, 0, -0.08f}, prop, 2, {0, 0, -1});
  node& wing = painted_child(body, "parawing", shoulders, livery_file);
  const canopy_shape c = canopy(span, area, centre, {}, false);
  wing.mesh.loft(c.sections, livery_paint, livery::surfaces(0.5f * span));
  for (const auto& [top, bottom] : c.lines) strut(wing.mesh, top, bottom, 0.008f, dark);
  return {body};
}

// The paraglider's harness: a seat pod and its two risers to the carabiners.
std::vector<node> para_glider(const vehicle_config&, bool simple) {
  node body = painted("harness", {}, livery_file);
  std::vector<section> pod;
  for (const auto& [z, bottom, widest, top, w] :
       std::vector<std::array<float, 5>>{{0.35f, -0.5f, -0.35f, -0.2f, 0.12f},
                                         {0.1f, -0.55f, -0.3f, -0.05f, 0.22f},
                                         {-0.25f, -0.5f, -0.1f, 0.45f, 0.25f},
                                         {-0.38f, -0.3f, 0.0f, 0.5f, 0.2f}}) {
    pod.push_back(model_kit::body_section(z, bottom, widest, top, w, simple ? 8 : 12));
  }
  body.mesh.loft(pod, livery_paint, livery::sides(-0.4f, 0.4f, -0.6f, 0.6f));
  for (const float x : {-0.22f, 0.22f})
    strut(body.mesh, {x, 0.1f, -0.05f}, {x * 1.1f, 0.58f, 0.0f}, 0.012f, dark);
  return {body};
}

// The skinned canopy of the paraglider: on the bone "canopy" with its tips on "left" and
// "right", blended between; "pull" brakes both tips down, "left" the left one, "close" folds them.
bool write_para_wing(const vehicle_config& v) {
  // The wing's frame stands where the vehicle file puts it; the canopy flies where the physics
  // has it, a span above the harness and a tenth of it behind.
  const float span = v.get("wing_span", 10.0f);
  const vector3 frame{v.get("wing_x", 0), v.get("wing_y", 0), v.get("wing_z", 0)};
  const vector3 centre = vector3{0, span, -0.1f * span} - frame;
  const canopy_shape c =
      canopy(span, v.get("wing_sur", 25.0f), centre, -frame + vector3{0, 0.6f, 0}, false);
  // In plain paint: a skinned model's textures load only on a graphics device, and the wing
  // loads without one too.
  shape s;
  s.add_material(model_kit::paint(0.95f, 0.45f, 0.1f, 1, 0.3f));
  s.add_material(model_kit::paint(0.15f, 0.15f, 0.18f));
  s.loft(c.sections, 0, model_kit::no_uv);
  for (const auto& [top, bottom] : c.lines) s.tube(top, bottom, 0.008f, 4, 1);
  const float tip = 0.2f * span;
  const vector3 along{0, 0, 1};
  using model_kit::turn;
  return model_kit::write_skinned(
             v.path / "wing.x", "wing", s.build("canopy_mesh"),
             {{"canopy", -1, centre}, {"left", 0, {-tip, 0, 0}}, {"right", 0, {tip, 0, 0}}},
             [&](std::size_t, const vector3& p) -> model_kit::bone_weights {
               // Each tip's bone takes over across the fifth of the span outside it.
               const float x = p.x - centre.x, blend = 0.1f * span;
               const float share =
                   std::clamp((std::fabs(x) - tip + blend) / (2.0f * blend), 0.0f, 1.0f);
               const int side = x < 0.0f ? 1 : 2;
               if (share <= 0.0f) return {{0, 1.0f}};
               if (share >= 1.0f) return {{side, 1.0f}};
               return {{0, 1.0f - share}, {side, share}};
             },
             {{"pull",
               {turn("left", along, {0.0f, 0.5f}, 15), turn("right", along, {0.0f, -0.5f}, 15)}},
              {"left", {turn("left", along, {0.0f, 0.8f}, 15)}},
              {"close",
               {turn("left", along, {0.0f, 1.5f}, 15),
                turn("right", along, {0.0f, -1.5f}, 15)}}}) &&
         livery::draw(v.path / livery_file,
                      {{0.95f, 0.45f, 0.1f}, {0.15f, 0.3f, 0.75f}, {0.95f, 0.95f, 0.9f}, "KS-PG"});
}

// ---------------------------------------------------------------------------------------------
// The balloon: the envelope its volume fills, the basket under it, the burner and its flame.

std::vector<node> balloon(const vehicle_config& v, bool simple) {
  const float volume = v.get("volume", 2500.0f);
  const float r = std::cbrt(0.75f * volume / model_kit::pi);
  node body = painted("basket", {}, livery_file);
  const float floor = -1.0f, rim = 0.1f;
  body.mesh.box({-0.75f, floor, -0.75f}, {0.75f, rim, 0.75f}, cloth);
  body.mesh.box({-0.78f, rim - 0.08f, -0.78f}, {0.78f, rim + 0.02f, 0.78f}, dark);
  const float burner = 2.4f, mouth = burner + 1.6f;
  for (const float x : {-0.7f, 0.7f}) {
    for (const float z : {-0.7f, 0.7f}) {
      strut(body.mesh, {x, rim, z}, {0.45f * x, burner - 0.1f, 0.45f * z}, 0.02f);
      strut(body.mesh, {0.45f * x, burner, 0.45f * z}, {1.7f * x, mouth, 1.7f * z}, 0.01f, dark);
    }
  }
  body.mesh.box({-0.35f, burner - 0.12f, -0.35f}, {0.35f, burner - 0.06f, 0.35f}, metal);
  // An inverted teardrop from the mouth: widest two-thirds of the way up.
  const float top = mouth + 2.35f * r;
  std::vector<model_kit::vector2> profile;
  const int rows = simple ? 7 : 14;
  for (int i = 0; i <= rows; ++i) {
    const float t = static_cast<float>(i) / static_cast<float>(rows);
    const float y = mouth + (top - mouth) * t;
    const float width = t < 0.62f
                            ? 0.2f + 0.8f * std::sin(0.5f * model_kit::pi * t / 0.62f)
                            : std::sqrt(std::max(0.0f, 1.0f - std::pow((t - 0.62f) / 0.38f, 2.0f)));
    profile.push_back({std::max(0.0f, 1.05f * r * width), y});
  }
  // Both its faces show: it is seen from the basket too, up into its mouth.
  const int sides = simple ? 12 : 24;
  std::vector<std::vector<vector3>> rings;
  for (const model_kit::vector2& p : profile) {
    std::vector<vector3> ring;
    for (int i = 0; i <= sides; ++i) {
      const float a =
          2.0f * model_kit::pi * static_cast<float>(i % sides) / static_cast<float>(sides);
      ring.push_back({p.x * std::cos(a), p.y, p.x * std::sin(a)});
    }
    rings.push_back(std::move(ring));
  }
  body.mesh.sheet(rings, livery_paint, livery::gores(0.0f, 0.0f, mouth, top), livery_paint);
  if (simple) return {body};
  node& flame = painted_child(body, "flamem", {0, burner, 0}, livery_file);
  model::x_material fire = model_kit::paint(1.0f, 0.6f, 0.2f, 0.55f, 0.0f);
  fire.material.emissive = {1.0f, 0.55f, 0.15f, 1.0f};
  const std::uint32_t f = flame.mesh.add_material(fire);
  flame.mesh.revolve({}, {0, 1, 0}, {{0.15f, 0.0f}, {0.22f, 0.6f}, {0.0f, 1.5f}}, 10, f,
                     model_kit::no_uv, false);
  node& blast = painted_child(body, "burnerh", {0.3f, burner - 0.2f, 0.3f}, livery_file);
  blast.mesh.tube({}, {0, -0.25f, 0}, 0.015f, 6, metal);
  node& valve = painted_child(body, "canopyh", {-0.3f, rim + 0.6f, -0.3f}, livery_file);
  const std::uint32_t red = valve.mesh.add_material(model_kit::paint(0.8f, 0.1f, 0.1f));
  valve.mesh.tube({0, -0.4f, 0}, {0, mouth - rim - 0.6f, 0}, 0.008f, 4, red);
  return {body};
}

bool write(const vehicle_config& v, model_maker make, const livery::scheme& paint) {
  return write_painted(v, "vehicle.x", make, paint);
}

}  // namespace

bool write_light_wings(const fs::path& root) {
  livery::scheme envelope{
      {0.85f, 0.12f, 0.1f}, {0.98f, 0.85f, 0.15f}, {0.15f, 0.25f, 0.6f}, "KS-BAL"};
  envelope.kind = livery::layout::envelope;
  envelope.stripe_at = 0.42f;
  const vehicle_config glider = read_config(root, "para_glider");
  return write(read_config(root, "hang_glider"), hang_glider,
               {{0.95f, 0.5f, 0.1f}, {0.95f, 0.95f, 0.92f}, {0.9f, 0.9f, 0.9f}, "KS-HG"}) &&
         write(read_config(root, "trike"), trike,
               {{0.15f, 0.35f, 0.8f}, {0.95f, 0.95f, 0.93f}, {0.3f, 0.3f, 0.35f}, "KS-TRK"}) &&
         write(read_config(root, "paraplane"), paraplane,
               {{0.85f, 0.15f, 0.12f}, {0.98f, 0.98f, 0.95f}, {0.2f, 0.2f, 0.24f}, "KS-PPL"}) &&
         write(glider, para_glider,
               {{0.95f, 0.45f, 0.1f}, {0.15f, 0.3f, 0.75f}, {0.2f, 0.2f, 0.24f}, "KS-PG"}) &&
         write_para_wing(glider) && write(read_config(root, "balloon"), balloon, envelope);
}

}  // namespace vehicle_models
