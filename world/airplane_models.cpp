// The fixed-wing aircraft of the default world: the trainer (with its retracting gear, sliding
// canopy, engine and broken and far meshes) and its twin built from elements, the ultralight, the
// glider, the twin jet, and the kit's fuselage and shared wing. Each airframe is a fuselage lofted
// through its stations, wings and tails with an airfoil's thickness, taper, sweep and dihedral, a
// cockpit under a transparent canopy, and the parts the program moves: control surfaces hinged at
// their frames' origins, propellers and their discs, the stick, levers, pedals and lights.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "vehicle_models.h"

namespace vehicle_models {

namespace {

namespace model = platform::model;
using model_kit::section;
using model_kit::wing_plan;

// One station of a fuselage: its place along the body and its section's heights and width.
struct station {
  float z, bottom, widest, top, half_width;
};

station between(const station& a, const station& b, float z) {
  const float t = (z - a.z) / (b.z - a.z);
  const auto mix = [t](float p, float q) { return p + (q - p) * t; };
  return {z, mix(a.bottom, b.bottom), mix(a.widest, b.widest), mix(a.top, b.top),
          mix(a.half_width, b.half_width)};
}

// A wing pair or a tail with its movable surfaces: the pieces cut where the surfaces are.
struct surface {
  wing_plan plan;
  struct mover {
    const char* left;
    const char* right;  // the mirrored one; null for a single surface on a fin
    float from, to, chord;
  };
  std::vector<mover> movers;
  bool mirrored = true;
};

struct airframe {
  std::string registration;
  livery::scheme paint;
  std::vector<station> body;
  // The open cockpit between two stations, its sill, and the canopy's top along it (pairs of z
  // and height); no canopy rows: a cabin of glass over the belt line instead.
  float cockpit_front = 0.0f, cockpit_back = 0.0f, sill = 0.0f;
  std::vector<std::pair<float, float>> canopy;
  bool sliding_canopy = false;  // the canopy behind the windscreen goes to anim.x
  cockpit seat;
  std::vector<surface> surfaces;
  float wing_half_span = 5.0f;
  // The propeller at the nose (or pushing at the tail), none when its diameter is 0.
  vector3 hub;
  float prop_diameter = 0.0f;
  vector3 prop_facing{0, 0, 1};
  struct gear_leg {
    vector3 wheel;  // its centre
    float radius;
    vector3 top;  // where its strut meets the airframe
  };
  std::vector<gear_leg> fixed_gear;
  std::vector<std::pair<vector3, vector3>> struts;
  std::vector<vector3> nozzles;  // jet exhausts, the flames' parts at each
  bool lights = true, levers = true;
};

int detail_points(bool simple, int full) {
  return simple ? std::max(4, full / 2) : full;
}

// The fuselage: lofted through its stations, open over the cockpit for the tub's walls.
void fuselage(node& body, const airframe& a, bool simple) {
  const int n = detail_points(simple, 16);
  const float z0 = a.body.back().z, z1 = a.body.front().z;
  float y0 = a.body.front().bottom, y1 = a.body.front().top;
  for (const station& s : a.body) {
    y0 = std::min(y0, s.bottom);
    y1 = std::max(y1, s.top);
  }
  const model_kit::uv_map uv = livery::sides(z0, z1, y0, y1);
  const bool open = !simple && a.cockpit_front > a.cockpit_back;
  std::vector<section> front, back;
  for (const station& s : a.body) {
    section sec = model_kit::body_section(s.z, s.bottom, s.widest, s.top, s.half_width, n);
    if (!open || s.z >= a.cockpit_front - 1e-3f) {
      front.push_back(sec);
    } else if (s.z <= a.cockpit_back + 1e-3f) {
      back.push_back(sec);
    }
  }
  if (!open) {
    body.mesh.loft(front, livery_paint, uv);
    return;
  }
  body.mesh.loft(front, livery_paint, uv);
  body.mesh.loft(back, livery_paint, uv);
  // The tub between the two lofts: outside in the livery, inside dark.
  const station& f = a.body[front.size() - 1];
  const station& b = a.body[front.size()];
  std::vector<std::vector<vector3>> rows;
  for (int i = 0; i <= 4; ++i) {
    const float z =
        a.cockpit_front + (a.cockpit_back - a.cockpit_front) * static_cast<float>(i) / 4.0f;
    const station s = between(f, b, z);
    rows.push_back(model_kit::body_arc(z, s.bottom, s.widest, s.top, s.half_width, 13, a.sill));
  }
  body.mesh.sheet(rows, livery_paint, uv, dark);
}

// The canopy over the cockpit, from the windscreen's foot back to the turtle deck; with a sliding
// canopy, only the windscreen stays with the body.
void canopy(node& body, node* slider, const airframe& a) {
  if (a.canopy.size() < 2) return;
  const station& f = a.body.front();
  const auto half_width_at = [&](float z) {
    for (std::size_t i = 0; i + 1 < a.body.size(); ++i) {
      if (z <= a.body[i].z && z >= a.body[i + 1].z) {
        return between(a.body[i], a.body[i + 1], z).half_width;
      }
    }
    return f.half_width;
  };
  const auto row = [&](float z, float top) {
    std::vector<vector3> r;
    const float w = 0.98f * half_width_at(z);
    for (int i = 0; i <= 8; ++i) {
      const float t = model_kit::pi * static_cast<float>(i) / 8.0f;
      r.push_back({w * std::cos(t), a.sill + (top - a.sill) * std::sin(t), z});
    }
    return r;
  };
  std::vector<std::vector<vector3>> screen, hood;
  for (std::size_t i = 0; i < a.canopy.size(); ++i) {
    const auto& [z, top] = a.canopy[i];
    const bool windscreen = i <= 1;
    if (windscreen || !slider) screen.push_back(row(z, top));
    if (slider && i >= 1) hood.push_back(row(z, top));
  }
  // Seen from outside only: from the seat the eye looks through it.
  const vector3 inside{0.0f, a.sill, 0.5f * (a.cockpit_front + a.cockpit_back)};
  body.mesh.shell(screen, glass, model_kit::no_uv, inside);
  // The windscreen's frame: its foot and the hoop at its top.
  for (const std::vector<vector3>* r : {&screen[1], &screen[0]}) {
    for (std::size_t i = 0; i + 1 < r->size(); ++i)
      strut(body.mesh, (*r)[i], (*r)[i + 1], 0.018f, dark);
  }
  if (slider) {
    slider->mesh.shell(hood, glass, model_kit::no_uv, inside);
    const std::vector<vector3>& back = hood.back();
    for (std::size_t i = 0; i + 1 < back.size(); ++i)
      strut(slider->mesh, back[i], back[i + 1], 0.02f, dark);
  }
}

// Wings and tails, their movable surfaces as parts hinged at their frames.
void surfaces(node& body, const airframe& a, bool simple, float span_cut) {
  for (const surface& s : a.surfaces) {
    for (const int side : s.mirrored ? std::vector<int>{-1, 1} : std::vector<int>{0}) {
      wing_plan p = s.plan;
      if (side != 0) p.side = side;
      const float half = p.side == 0 ? p.span : p.span * std::cos(p.dihedral);
      const model_kit::uv_map uv = livery::surfaces(p.side == 0 ? 0.6f * half : a.wing_half_span);
      if (simple) {
        p.points = 4;
        p.stations = 2;
      } else {
        for (const surface::mover& m : s.movers) p.cuts.push_back({m.from, m.to, 1.0f - m.chord});
      }
      if (span_cut < 1.0f && p.side != 0 && p.span > 2.0f) {
        p.tip_chord = p.root_chord + (p.tip_chord - p.root_chord) * span_cut;
        p.span *= span_cut;
        p.cuts.clear();
      }
      body.mesh.loft(model_kit::wing_sections(p), livery_paint, uv);
      if (simple || span_cut < 1.0f) continue;
      for (const surface::mover& m : s.movers) {
        const char* name = side < 0 || !m.right ? m.left : m.right;
        node part = painted(name, {}, livery_file);
        const vector3 at =
            model_kit::control_surface(part.mesh, p, m.from, m.to, m.chord, livery_paint, uv);
        part.local = platform::math::matrix_translation(at.x, at.y, at.z);
        body.children.push_back(std::move(part));
      }
    }
  }
}

void propeller_and_spinner(node& body, const airframe& a, bool simple) {
  if (a.prop_diameter <= 0.0f) return;
  const vector3 f = a.prop_facing;
  body.mesh.revolve(a.hub - f * 0.25f, f,
                    {{0.16f, 0.0f}, {0.14f, 0.2f}, {0.07f, 0.33f}, {0.0f, 0.38f}},
                    detail_points(simple, 12), metal, model_kit::no_uv);
  if (simple) {
    body.mesh.disc(a.hub + f * 0.02f, f, 0.5f * a.prop_diameter, 12, blur);
    return;
  }
  propeller(body, "spropl", "fpropl", a.hub, a.prop_diameter, 2, f);
}

void gear_and_struts(node& body, const airframe& a, bool simple) {
  for (const airframe::gear_leg& g : a.fixed_gear) {
    fixed_wheel(body.mesh, g.wheel, g.radius, 0.6f * g.radius);
    strut(body.mesh, g.top, g.wheel, 0.025f);
    if (!simple) {
      // A spat over the upper half of the wheel.
      body.mesh.revolve(g.wheel + vector3{0, 0, -1.3f * g.radius}, {0, 0, 1},
                        {{0.0f, 0.0f},
                         {0.55f * g.radius, 0.5f * g.radius},
                         {0.62f * g.radius, 1.3f * g.radius},
                         {0.45f * g.radius, 2.3f * g.radius},
                         {0.0f, 2.6f * g.radius}},
                        10, livery_paint, livery::sides(-8, 8, -2, 2));
    }
  }
  for (const auto& [from, to] : a.struts) strut(body.mesh, from, to, 0.03f);
}

// The light lenses at the wing tips: red on the left, green on the right.
void tip_lights(node& body, const airframe& a) {
  for (const int side : {-1, 1}) {
    const surface& wing = a.surfaces.front();
    wing_plan p = wing.plan;
    p.side = side;
    const model_kit::wing_station tip = model_kit::station(p, 1.0f);
    node& lens =
        painted_child(body, side < 0 ? "lightsl" : "lightsr",
                      tip.leading_edge + vector3{side * 0.03f, 0, -0.3f * tip.chord}, livery_file);
    const std::uint32_t colour =
        lens.mesh.add_material(side < 0 ? model_kit::paint(0.9f, 0.1f, 0.1f, 0.6f, 0.9f)
                                        : model_kit::paint(0.1f, 0.85f, 0.2f, 0.6f, 0.9f));
    lens.mesh.revolve({0, 0, -0.12f}, {0, 0, 1},
                      {{0.0f, 0.0f}, {0.05f, 0.06f}, {0.05f, 0.18f}, {0.0f, 0.24f}}, 8, colour,
                      model_kit::no_uv);
  }
}

// The cockpit's levers and pedals about the seat: throttle, flaps, trim and gear handles.
void levers(node& body, const airframe& a) {
  const vector3 e = a.seat.eye;
  const float face = e.z + a.seat.panel_ahead;
  const float seat = e.y - a.seat.seat_below;
  const auto lever = [&](const char* name, const vector3& at, float length) {
    node& l = painted_child(body, name, at, livery_file);
    l.mesh.tube({}, {0, length, -0.02f}, 0.01f, 6, metal);
    l.mesh.box({-0.02f, length - 0.02f, -0.04f}, {0.02f, length + 0.02f, 0.0f}, dark);
  };
  lever("thrott", {0.0f, e.y - 0.58f, face - 0.25f}, 0.12f);
  lever("flapsh", {-0.06f, seat + 0.02f, e.z + 0.05f}, 0.16f);
  lever("gearh", {0.25f, e.y - 0.35f, face - 0.01f}, 0.08f);
  node& trim = painted_child(body, "trimh", {0.06f, seat + 0.08f, e.z + 0.12f}, livery_file);
  trim.mesh.revolve({-0.012f, 0, 0}, {1, 0, 0}, {{0.07f, 0.0f}, {0.07f, 0.024f}}, 12, dark,
                    model_kit::no_uv);
  for (const auto& [name, side] : {std::pair{"pedall", -1.0f}, {"pedalr", 1.0f}}) {
    node& pedal =
        painted_child(body, name, {e.x + 0.12f * side, seat + 0.1f, face - 0.12f}, livery_file);
    pedal.mesh.tube({}, {0, -0.22f, 0.04f}, 0.01f, 6, metal);
    pedal.mesh.box({-0.05f, -0.3f, 0.02f}, {0.05f, -0.18f, 0.06f}, dark);
  }
}

// The main mesh (or its simple far form, or its broken one with the wings torn off).
std::vector<node> airframe_model(const airframe& a, bool simple, float span_cut = 1.0f,
                                 node* slider = nullptr) {
  node body = painted("airframe", {}, livery_file);
  fuselage(body, a, simple);
  surfaces(body, a, simple, span_cut);
  propeller_and_spinner(body, a, simple);
  gear_and_struts(body, a, simple);
  for (const vector3& n : a.nozzles) {
    body.mesh.revolve(n + vector3{0, 0, 0.5f}, {0, 0, -1},
                      {{0.42f, 0.0f}, {0.4f, 0.35f}, {0.34f, 0.5f}}, detail_points(simple, 14),
                      dark, model_kit::no_uv, false);
  }
  if (!simple && span_cut >= 1.0f) {
    canopy(body, slider, a);
    add_cockpit(body, a.seat);
    if (a.levers) levers(body, a);
    if (a.lights) tip_lights(body, a);
    for (std::size_t i = 0; i < a.nozzles.size(); ++i) {
      node& flame = painted_child(body, i == 0 ? "flamer" : "flamel", a.nozzles[i], livery_file);
      model::x_material fire = model_kit::paint(1.0f, 0.55f, 0.15f, 0.5f, 0.0f);
      fire.material.emissive = {1.0f, 0.5f, 0.1f, 1.0f};
      const std::uint32_t m = flame.mesh.add_material(fire);
      flame.mesh.revolve({}, {0, 0, -1}, {{0.32f, 0.0f}, {0.25f, 0.8f}, {0.0f, 2.2f}}, 10, m,
                         model_kit::no_uv, false);
    }
  }
  return {body};
}

// ---------------------------------------------------------------------------------------------
// The trainer: a low-wing two-seater with a retracting tricycle gear and a sliding canopy.

airframe trainer(const vehicle_config& v, const std::string& registration) {
  const float span = v.get("wing_span", 10.0f), area = v.get("wing_sur", 16.0f);
  const float chord = area / span;
  airframe a;
  a.paint = {{0.95f, 0.95f, 0.93f}, {0.78f, 0.1f, 0.08f}, {0.82f, 0.84f, 0.86f}, registration};
  a.body = {{3.3f, -0.05f, 0.12f, 0.28f, 0.15f},   {3.0f, -0.3f, 0.1f, 0.44f, 0.37f},
            {2.3f, -0.43f, 0.1f, 0.54f, 0.5f},     {1.5f, -0.46f, 0.12f, 0.62f, 0.56f},
            {-0.75f, -0.42f, 0.12f, 0.68f, 0.54f}, {-1.8f, -0.3f, 0.15f, 0.6f, 0.4f},
            {-3.0f, -0.12f, 0.2f, 0.5f, 0.22f},    {-3.95f, 0.06f, 0.25f, 0.4f, 0.05f}};
  a.cockpit_front = 1.5f;
  a.cockpit_back = -0.75f;
  a.sill = 0.42f;
  a.canopy = {{1.45f, 0.64f}, {0.95f, 1.16f}, {0.5f, 1.23f},
              {0.0f, 1.23f},  {-0.4f, 1.1f},  {-0.75f, 0.72f}};
  a.sliding_canopy = true;
  a.seat = {{v.get("camera_x", 0), v.get("camera_y", 0), v.get("camera_z", 0)}, 0.56f};
  const wing_plan wing =
      model_kit::wing({0.0f, -0.32f, 0.25f + 0.6f * chord}, 0.5f * span, 1.15f * chord,
                      0.85f * chord, 0.1f, v.get("wing_dihedral", 0.0f), 0.15f, 0.025f);
  a.surfaces.push_back(
      {wing,
       {{"aileronl", "aileronr", 0.6f, 0.94f, 0.26f}, {"flapl", "flapr", 0.1f, 0.57f, 0.26f}}});
  a.surfaces.push_back(
      {model_kit::wing({0.0f, 0.28f, -3.05f}, 1.75f, 0.95f, 0.62f, 0.2f, 0.0f, 0.1f, 0.0f, 1, 2, 6),
       {{"elevatorl", "elevatorr", 0.06f, 1.0f, 0.38f}}});
  a.surfaces.push_back(
      {model_kit::wing({0.0f, 0.42f, -2.95f}, 0.85f, 1.0f, 0.55f, 0.38f, 0.0f, 0.1f, 0.0f, 0, 2, 6),
       {{"rudderl", nullptr, 0.08f, 1.0f, 0.36f}},
       false});
  a.wing_half_span = 0.5f * span;
  a.hub = {0.0f, 0.12f, 3.5f};
  a.prop_diameter = v.get("prop_diam", 0.6f);
  return a;
}

// The retracting gear: each wheel on a leg that folds, in the set "retract" over 10 ticks (the
// gear time runs in ticks), the main legs inwards under the wings and the nose leg backwards.
std::vector<node> trainer_gear(const vehicle_config& v,
                               std::vector<model_kit::animation_set>& sets) {
  const float gx = v.get("main_gear_x", 1.0f), gy = v.get("main_gear_y", -1.2f);
  const float gz = v.get("main_gear_z", -0.5f);
  const float ny = v.get("nose_gear_y", -1.2f), nz = v.get("nose_gear_z", 1.5f);
  struct leg {
    const char* name;
    const char* wheel;
    vector3 pivot;
    float radius;
    vector3 axis;  // the fold, a quarter turn
  } legs[] = {{"leg1", "wheel1", {-gx, -0.26f, gz}, 0.3f, {0, 0, 1}},
              {"leg2", "wheel2", {gx, -0.26f, gz}, 0.3f, {0, 0, -1}},
              {"leg3", "wheel3", {0.0f, -0.42f, nz}, 0.25f, {1, 0, 0}}};
  std::vector<node> frames;
  model_kit::animation_set retract{"retract", {}};
  for (const leg& l : legs) {
    const float drop = (l.name[3] == '3' ? ny : gy) + l.radius - l.pivot.y;
    node strut_frame = painted(l.name, l.pivot, livery_file);
    strut(strut_frame.mesh, {}, {0, drop + 0.05f, 0}, 0.04f);
    strut_frame.mesh.tube({-0.12f, drop, 0}, {0.12f, drop, 0}, 0.025f, 6, metal);
    node& w = painted_child(strut_frame, l.wheel, {0, drop, 0}, livery_file);
    fixed_wheel(w.mesh, {}, l.radius, 0.6f * l.radius);
    frames.push_back(std::move(strut_frame));
    model_kit::track t{l.name, l.axis, {{0, 0.0f}, {10, 0.5f * model_kit::pi}}, {{0, l.pivot}}, {}};
    retract.tracks.push_back(std::move(t));
  }
  sets.push_back(std::move(retract));
  return frames;
}

bool write_trainer(const vehicle_config& v, const std::string& registration) {
  const airframe a = trainer(v, registration);
  node slider = painted("canopy", {}, livery_file);
  std::vector<node> main = airframe_model(a, false, 1.0f, &slider);
  std::vector<model_kit::animation_set> gear_sets;
  const std::vector<node> gear = trainer_gear(v, gear_sets);
  // The canopy slides back 0.7 m over 20 ticks while the animation runs.
  const std::vector<model_kit::animation_set> open = {
      {"open", {{"canopy", {1, 0, 0}, {}, {{0, {}}, {20, {0, 0, -0.7f}}}, {}}}}};
  // The engine's exhausts under the cowl, trembling with its power.
  node exhaust = painted("exhaust", {0, -0.32f, 2.4f}, livery_file);
  for (const float x : {-0.2f, 0.2f})
    strut(exhaust.mesh, {x, 0, 0}, {x * 1.2f, -0.12f, -0.25f}, 0.035f, dark);
  const std::vector<model_kit::animation_set> run = {
      {"run",
       {{"exhaust",
         {1, 0, 0},
         {},
         {{0, {0, -0.32f, 2.4f}}, {2, {0.004f, -0.326f, 2.4f}}, {4, {0, -0.32f, 2.4f}}},
         {}}}}};
  node lights = painted("landing_lamp", {-1.9f, -0.22f, 1.02f + 0.6f}, livery_file);
  lights.mesh.revolve({0, 0, -0.04f}, {0, 0, 1},
                      {{0.0f, 0.0f}, {0.09f, 0.02f}, {0.09f, 0.05f}, {0.0f, 0.07f}}, 10, glass,
                      model_kit::no_uv);
  return write_vehicle(v, "vehicle.x", main, airframe_model(a, true)) &&
         model_kit::write_model(v.path / "broken.x", airframe_model(a, true, 0.35f)) &&
         model_kit::write_model(v.path / "gear.x", gear, gear_sets) &&
         model_kit::write_model(v.path / "anim.x", {slider}, open) &&
         model_kit::write_model(v.path / "engine.x", {exhaust}, run) &&
         model_kit::write_model(v.path / "lights.x", {lights}) &&
         livery::draw(v.path / livery_file, a.paint);
}

// The element-built twin of the trainer flies the same airframe in its own colours.
bool write_trainer_twin(const vehicle_config& v) {
  airframe a = trainer(v, "KS-TEL");
  a.paint.base = {0.2f, 0.32f, 0.62f};
  a.paint.stripe = {0.95f, 0.8f, 0.15f};
  return write_vehicle(v, "vehicle.x", airframe_model(a, false), airframe_model(a, true)) &&
         livery::draw(v.path / livery_file, a.paint);
}

// ---------------------------------------------------------------------------------------------
// The ultralight: a high-wing pod-and-boom two-seater on a fixed gear, its wings on struts.

bool write_ultralight(const vehicle_config& v) {
  const float span = v.get("wing_span", 10.0f), chord = v.get("wing_sur", 12.0f) / span;
  const float gx = v.get("main_gear_x", 1.0f), gy = v.get("main_gear_y", -1.2f);
  const float gz = v.get("main_gear_z", -0.5f), ny = v.get("nose_gear_y", -1.2f),
              nz = v.get("nose_gear_z", 1.5f);
  airframe a;
  a.paint = {
      {0.98f, 0.82f, 0.1f}, {0.12f, 0.28f, 0.7f}, {0.9f, 0.9f, 0.88f}, "KS-ULT", 0.55f, 0.8f};
  a.body = {{1.85f, -0.3f, -0.05f, 0.2f, 0.2f},  {1.5f, -0.5f, -0.05f, 0.55f, 0.42f},
            {0.8f, -0.55f, 0.0f, 0.92f, 0.5f},   {-0.2f, -0.5f, 0.1f, 0.98f, 0.5f},
            {-0.9f, -0.2f, 0.4f, 0.9f, 0.32f},   {-1.5f, 0.3f, 0.5f, 0.68f, 0.12f},
            {-2.45f, 0.42f, 0.52f, 0.62f, 0.06f}};
  a.cockpit_front = 1.2f;
  a.cockpit_back = -0.5f;
  a.sill = 0.3f;
  a.canopy = {{1.45f, 0.34f}, {0.9f, 0.92f}, {0.2f, 0.98f}, {-0.5f, 0.95f}};
  a.seat = {{v.get("camera_x", 0), v.get("camera_y", 0), v.get("camera_z", 0)}, 0.5f, 0.8f, 0.8f};
  const float wing_y = 0.98f;
  a.surfaces.push_back(
      {model_kit::wing({0.0f, wing_y, 0.55f + 0.3f * chord}, 0.5f * span, chord, 0.9f * chord, 0.0f,
                       0.02f, 0.13f, 0.035f),
       {{"aileronl", "aileronr", 0.55f, 0.96f, 0.25f}, {"flapl", "flapr", 0.08f, 0.53f, 0.25f}}});
  a.surfaces.push_back(
      {model_kit::wing({0.0f, 0.55f, -1.95f}, 1.3f, 0.6f, 0.45f, 0.12f, 0.0f, 0.1f, 0.0f, 1, 2, 6),
       {{"elevatorl", "elevatorr", 0.05f, 1.0f, 0.4f}}});
  a.surfaces.push_back(
      {model_kit::wing({0.0f, 0.6f, -1.8f}, 0.5f, 0.75f, 0.45f, 0.25f, 0.0f, 0.1f, 0.0f, 0, 2, 6),
       {{"rudderl", nullptr, 0.05f, 1.0f, 0.4f}},
       false});
  a.wing_half_span = 0.5f * span;
  a.hub = {0.0f, 0.0f, 1.95f};
  a.prop_diameter = v.get("prop_diam", 0.6f);
  a.fixed_gear = {{{-gx, gy + 0.2f, gz}, 0.2f, {-0.35f, -0.45f, gz + 0.1f}},
                  {{gx, gy + 0.2f, gz}, 0.2f, {0.35f, -0.45f, gz + 0.1f}},
                  {{0.0f, ny + 0.18f, nz}, 0.18f, {0.0f, -0.4f, 1.4f}}};
  for (const float x : {-1.0f, 1.0f}) {
    a.struts.push_back({{0.42f * x, -0.25f, 0.1f}, {0.3f * span * x, wing_y - 0.05f, 0.55f}});
  }
  return write_vehicle(v, "vehicle.x", airframe_model(a, false), airframe_model(a, true)) &&
         livery::draw(v.path / livery_file, a.paint);
}

// ---------------------------------------------------------------------------------------------
// The glider: a slender fuselage on one wheel, long tapered wings with airbrakes, a tall fin.

bool write_glider(const vehicle_config& v) {
  const float span = v.get("wing_span", 10.0f), chord = v.get("wing_sur", 10.5f) / span;
  const float tail = v.get("nose_gear_z", -5.0f);
  airframe a;
  a.paint = {
      {0.96f, 0.96f, 0.95f}, {0.85f, 0.2f, 0.12f}, {0.93f, 0.93f, 0.92f}, "KS-GLD", 0.62f, 0.9f};
  a.body = {{2.05f, -0.05f, 0.05f, 0.15f, 0.08f},      {1.7f, -0.32f, 0.0f, 0.35f, 0.27f},
            {1.0f, -0.45f, 0.0f, 0.48f, 0.33f},        {0.2f, -0.42f, 0.02f, 0.5f, 0.32f},
            {-0.6f, -0.25f, 0.08f, 0.38f, 0.22f},      {-2.0f, -0.08f, 0.1f, 0.25f, 0.12f},
            {tail + 0.45f, 0.0f, 0.12f, 0.22f, 0.08f}, {tail, 0.05f, 0.12f, 0.2f, 0.05f}};
  a.cockpit_front = 1.55f;
  a.cockpit_back = 0.2f;
  a.sill = 0.2f;
  a.canopy = {{1.7f, 0.3f}, {1.35f, 0.62f}, {0.9f, 0.8f}, {0.45f, 0.78f}, {0.2f, 0.52f}};
  a.seat = {
      {v.get("camera_x", 0), v.get("camera_y", 0), v.get("camera_z", 0)}, 0.32f, 0.72f, 0.55f};
  a.surfaces.push_back(
      {model_kit::wing({0.0f, 0.12f, 0.35f + 0.4f * chord}, 0.5f * span, 1.3f * chord, 0.6f * chord,
                       0.12f, 0.045f, 0.14f, 0.035f, 1, 5, 7),
       {{"aileronl", "aileronr", 0.58f, 0.97f, 0.24f}}});
  a.surfaces.push_back({model_kit::wing({0.0f, 0.2f, tail + 0.7f}, 1.4f, 0.6f, 0.35f, 0.15f, 0.0f,
                                        0.1f, 0.0f, 1, 2, 6),
                        {{"elevatorl", "elevatorr", 0.05f, 1.0f, 0.4f}}});
  a.surfaces.push_back({model_kit::wing({0.0f, 0.22f, tail + 0.95f}, 0.95f, 1.0f, 0.55f, 0.4f, 0.0f,
                                        0.1f, 0.0f, 0, 2, 6),
                        {{"rudderl", nullptr, 0.05f, 1.0f, 0.4f}},
                        false});
  a.wing_half_span = 0.5f * span;
  const float gy = v.get("main_gear_y", -0.5f), gz = v.get("main_gear_z", 0.0f);
  a.fixed_gear = {{{0.0f, gy + 0.18f, gz}, 0.18f, {0.0f, -0.3f, gz}}};
  a.lights = false;
  std::vector<node> main = airframe_model(a, false);
  // The airbrakes rise out of the wings' upper skin.
  for (const int side : {-1, 1}) {
    wing_plan p = a.surfaces.front().plan;
    p.side = side;
    const model_kit::wing_station s = model_kit::station(p, 0.36f);
    node& brake = painted_child(main.front(), side < 0 ? "spoill" : "spoilr",
                                s.leading_edge + vector3{0.0f, 0.06f * s.chord, -0.42f * s.chord},
                                livery_file);
    brake.mesh.box({-0.55f, -0.04f, -0.01f}, {0.55f, 0.02f, 0.01f}, metal);
  }
  main.front().children.erase(
      std::remove_if(main.front().children.begin(), main.front().children.end(),
                     [](const node& n) {
                       return n.name == "thrott" || n.name == "flapsh" || n.name == "gearh";
                     }),
      main.front().children.end());
  return write_vehicle(v, "vehicle.x", main, airframe_model(a, true)) &&
         livery::draw(v.path / livery_file, a.paint);
}

// ---------------------------------------------------------------------------------------------
// The twin jet: a side-by-side trainer with swept wings, twin fins and two afterburning engines,
// its flames at the nozzles the flames file places.

bool write_jet(const vehicle_config& v) {
  const float span = v.get("wing_span", 10.0f), area = v.get("wing_sur", 30.0f);
  const float chord = area / span;
  airframe a;
  a.paint = {
      {0.62f, 0.65f, 0.68f}, {0.2f, 0.22f, 0.26f}, {0.78f, 0.8f, 0.82f}, "KS-JET", 0.55f, 0.8f};
  a.body = {{5.6f, -0.02f, 0.1f, 0.18f, 0.06f},   {4.6f, -0.35f, 0.05f, 0.42f, 0.4f},
            {2.8f, -0.6f, 0.05f, 0.62f, 0.62f},   {1.3f, -0.72f, 0.05f, 0.66f, 0.7f},
            {-0.8f, -0.78f, 0.05f, 0.72f, 0.85f}, {-3.0f, -0.72f, 0.05f, 0.6f, 1.0f},
            {-5.6f, -0.55f, 0.0f, 0.45f, 1.05f},  {-6.5f, -0.45f, 0.0f, 0.35f, 1.0f}};
  a.cockpit_front = 1.3f;
  a.cockpit_back = -0.8f;
  a.sill = 0.3f;
  a.canopy = {{1.25f, 0.64f}, {1.0f, 1.15f}, {0.4f, 1.3f}, {-0.3f, 1.28f}, {-0.8f, 0.9f}};
  a.seat = {{v.get("camera_x", 0), v.get("camera_y", 0), v.get("camera_z", 0)}, 0.7f};
  a.surfaces.push_back(
      {model_kit::wing({0.0f, -0.25f, 0.6f}, 0.5f * span, 1.6f * chord, 0.45f * chord, 0.6f * chord,
                       -0.04f, 0.06f, 0.0f, 1, 4, 7),
       {{"aileronl", "aileronr", 0.55f, 0.92f, 0.22f}, {"flapl", "flapr", 0.18f, 0.52f, 0.22f}}});
  a.surfaces.push_back(
      {model_kit::wing({0.0f, 0.05f, -4.6f}, 2.6f, 1.9f, 0.8f, 1.1f, -0.05f, 0.07f, 0.0f, 1, 2, 6),
       {{"elevatorl", "elevatorr", 0.3f, 1.0f, 0.35f}}});
  a.surfaces.push_back(
      {model_kit::wing({0.0f, 0.4f, -4.2f}, 1.45f, 2.0f, 0.8f, 1.2f, 0.0f, 0.06f, 0.0f, 0, 2, 6),
       {{"rudderl", nullptr, 0.1f, 0.95f, 0.3f}},
       false});
  a.wing_half_span = 0.5f * span;
  a.nozzles = {{0.6f, 0.0f, -7.0f}, {-0.6f, 0.0f, -7.0f}};
  const float gx = v.get("main_gear_x", 1.0f), gy = v.get("main_gear_y", -1.2f);
  const float gz = v.get("main_gear_z", -0.5f), ny = v.get("nose_gear_y", -1.2f),
              nz = v.get("nose_gear_z", 1.5f);
  a.fixed_gear = {{{-gx, gy + 0.3f, gz}, 0.3f, {-gx + 0.2f, -0.6f, gz}},
                  {{gx, gy + 0.3f, gz}, 0.3f, {gx - 0.2f, -0.6f, gz}},
                  {{0.0f, ny + 0.22f, nz}, 0.22f, {0.0f, -0.6f, nz}}};
  std::vector<node> main = airframe_model(a, false);
  return write_vehicle(v, "vehicle.x", main, airframe_model(a, true)) &&
         livery::draw(v.path / livery_file, a.paint);
}

// ---------------------------------------------------------------------------------------------
// The kit: its fuselage component and the wing the components folder shares.

bool write_kit(const fs::path& root) {
  const vehicle_config v = read_config(root, "kit");
  airframe a;
  a.paint = {{0.9f, 0.55f, 0.15f}, {0.15f, 0.15f, 0.18f}, {0.92f, 0.92f, 0.9f}, "KS-KIT"};
  a.body = {{2.0f, -0.2f, 0.05f, 0.3f, 0.2f},
            {1.2f, -0.58f, 0.0f, 0.68f, 0.48f},
            {-0.5f, -0.5f, 0.1f, 0.65f, 0.45f},
            {-2.5f, -0.1f, 0.2f, 0.5f, 0.2f},
            {-3.5f, 0.1f, 0.25f, 0.4f, 0.06f}};
  std::vector<node> fuselage_model = airframe_model(a, true);
  const float span = 9.0f, chord = 1.4f;
  node wing = painted("shared_wing", {}, livery_file);
  for (const int side : {-1, 1}) {
    wing.mesh.loft(
        model_kit::wing_sections(model_kit::wing({0.0f, 0.0f, 0.5f * chord}, 0.5f * span, chord,
                                                 chord, 0.0f, 0.0f, 0.12f, 0.03f, side, 3, 7)),
        livery_paint, livery::surfaces(0.5f * span));
  }
  return model_kit::write_model(v.path / "components" / "fuselage.x", fuselage_model) &&
         livery::draw(v.path / "components" / livery_file, a.paint) &&
         model_kit::write_model(root / "components" / "wing.x", {wing}) &&
         livery::draw(root / "components" / livery_file, a.paint);
}

}  // namespace

bool write_airplanes(const fs::path& root) {
  return write_trainer(read_config(root, "trainer"), "KS-TRN") &&
         write_trainer_twin(read_config(root, "trainer_el")) &&
         write_ultralight(read_config(root, "ultralight")) &&
         write_glider(read_config(root, "glider")) && write_jet(read_config(root, "jet")) &&
         write_kit(root);
}

}  // namespace vehicle_models
