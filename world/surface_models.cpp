// The surface vehicles of the default world: the jeep and its amphibious twin (their parts file,
// steering wheel, wheels and drive shaft apart, as cars keep them), the launch (a planing hull with
// keel, chine and a raked bow, its console, helm, radar, propeller and rudder), the submarine
// (its hull of revolution, sail, planes, rudder and propeller) and the sailing catamaran (its two
// hulls and bridge deck in the main mesh, its helm, rudders, propellers and sails in their own
// files, as its parts file places them).
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "vehicle_models.h"

namespace vehicle_models {

namespace {

using model_kit::section;

// A hull's section at `z`: deck across at `deck`, its sides down to a chine `chine` high and
// `chine_width` out, a vee to the keel; creased at the gunwales, chines and keel.
section hull_section(float z, float keel, float chine, float deck, float beam, float chine_width,
                     float centre_x = 0.0f) {
  const float flare = 1.0f + 0.08f;  // the sides lean out to the gunwale
  section s;
  s.points = {{centre_x, deck, z},
              {centre_x + beam, deck, z},
              {centre_x + beam / flare, 0.5f * (deck + chine), z},
              {centre_x + chine_width, chine, z},
              {centre_x + 0.5f * chine_width, 0.5f * (chine + keel) - 0.02f, z},
              {centre_x, keel, z},
              {centre_x - 0.5f * chine_width, 0.5f * (chine + keel) - 0.02f, z},
              {centre_x - chine_width, chine, z},
              {centre_x - beam / flare, 0.5f * (deck + chine), z},
              {centre_x - beam, deck, z}};
  s.creases = {false, true, false, true, false, true, false, true, false, true};
  return s;
}

// A hull from its transom at `stern` to its stem at `bow`: full beam aft, the keel rising and the
// sides closing into a raked bow over the forward third, the deck's sheer rising `sheer` to it.
std::vector<section> hull(float stern, float bow, float keel, float deck, float beam,
                          float centre_x = 0.0f, float sheer = 0.08f) {
  std::vector<section> sections;
  const float length = bow - stern;
  for (const float t : {0.0f, 0.3f, 0.55f, 0.72f, 0.84f, 0.93f, 1.0f}) {
    const float z = stern + length * t;
    const float fore = std::max(0.0f, (t - 0.55f) / 0.45f);
    const float close = std::sqrt(std::max(0.0f, 1.0f - fore * fore));
    const float b = std::max(0.02f, beam * (t < 0.55f ? 1.0f - 0.1f * t : 0.95f * close));
    const float k = keel + (deck - keel) * 0.75f * fore * fore;
    const float c = k + (deck - k) * (0.35f + 0.2f * fore);
    sections.push_back(hull_section(z, k, c, deck + sheer * fore, b, 0.8f * b, centre_x));
  }
  return sections;
}

node propeller_part(const char* slow, const vector3& at, float diameter, int count) {
  node n = painted(slow, at, livery_file);
  model_kit::blades(n.mesh, {0, 0, 1}, count, 0.5f * diameter, 0.35f * diameter, metal,
                    0.08f * diameter, 0.7f);
  n.mesh.revolve({0, 0, -0.06f}, {0, 0, 1},
                 {{0.0f, 0.0f}, {0.07f * diameter, 0.02f}, {0.07f * diameter, 0.1f}, {0.0f, 0.14f}},
                 8, metal, model_kit::no_uv);
  return n;
}

// A rudder blade hanging from its hinge at the frame's origin.
void rudder_blade(shape& s, float depth, float chord) {
  s.loft(model_kit::wing_sections(model_kit::wing({0, -depth, 0.2f * chord}, depth, chord,
                                                  0.8f * chord, 0.0f, 0.0f, 0.12f, 0.0f, 0, 1, 5)),
         livery_paint, model_kit::no_uv);
}

// A helm: its rim and spokes about the frame's z.
void helm(shape& s, float radius) {
  s.revolve({0, 0, -0.02f}, {0, 0, 1}, {{radius, 0.0f}, {radius, 0.04f}}, 20, dark,
            model_kit::no_uv);
  for (int i = 0; i < 3; ++i) {
    const float a = 2.0f * model_kit::pi * static_cast<float>(i) / 3.0f;
    s.tube({}, {radius * std::cos(a), radius * std::sin(a), 0}, 0.012f, 6, metal);
  }
}

// ---------------------------------------------------------------------------------------------
// The jeep: an open body on its four wheels (in their own files, as the parts file has them).

struct car_wheel {
  float x, y, z;
  bool steers;
};

std::vector<node> jeep_body(bool simple, const std::vector<car_wheel>& wheels, float radius) {
  node body = painted("body", {}, livery_file);
  const model_kit::uv_map uv = livery::sides(-2.0f, 2.0f, 0.35f, 1.1f);
  const int n = simple ? 8 : 12;
  // The tub, the bonnet and the fenders; square sections, lightly rounded.
  std::vector<section> tub;
  for (const auto& [z, top] : std::vector<std::pair<float, float>>{
           {-1.95f, 1.02f}, {-0.3f, 1.05f}, {0.55f, 1.08f}, {1.3f, 1.02f}, {1.98f, 0.95f}}) {
    tub.push_back(model_kit::body_section(z, 0.42f, 0.75f, top, 0.82f, n, 6.0f));
  }
  body.mesh.loft(tub, livery_paint, uv);
  if (simple) {
    // Far away the wheels are drums and the arches go.
    for (const car_wheel& w : wheels) {
      body.mesh.tube({w.x - 0.12f, w.y, w.z}, {w.x + 0.12f, w.y, w.z}, radius, 8, rubber);
    }
    return {body};
  }
  for (const car_wheel& w : wheels) {
    // An arch over each wheel.
    std::vector<std::vector<vector3>> arch;
    for (const float x : {0.5f * w.x, 1.12f * w.x}) {
      std::vector<vector3> r;
      for (int i = 0; i <= 8; ++i) {
        const float a = model_kit::pi * static_cast<float>(i) / 8.0f;
        r.push_back({x, w.y + 1.15f * radius * std::sin(a), w.z + 1.2f * radius * std::cos(a)});
      }
      arch.push_back(r);
    }
    body.mesh.sheet(arch, livery_paint, uv, dark);
  }
  // The folding windscreen, its frame, the roll bar, the bumpers, lamps and the spare wheel.
  std::vector<std::vector<vector3>> screen = {{{-0.78f, 1.1f, 0.58f}, {0.78f, 1.1f, 0.58f}},
                                              {{-0.78f, 1.55f, 0.5f}, {0.78f, 1.55f, 0.5f}}};
  body.mesh.shell(screen, glass, model_kit::no_uv, {0.0f, 1.3f, -0.3f});
  for (const float x : {-0.8f, 0.8f})
    strut(body.mesh, {x, 1.08f, 0.58f}, {x, 1.58f, 0.5f}, 0.025f, dark);
  strut(body.mesh, {-0.8f, 1.58f, 0.5f}, {0.8f, 1.58f, 0.5f}, 0.025f, dark);
  for (const float x : {-0.75f, 0.75f})
    strut(body.mesh, {x, 1.05f, -0.75f}, {x, 1.6f, -0.8f}, 0.035f);
  strut(body.mesh, {-0.75f, 1.6f, -0.8f}, {0.75f, 1.6f, -0.8f}, 0.035f);
  for (const float z : {-2.02f, 2.03f})
    body.mesh.box({-0.85f, 0.45f, z - 0.05f}, {0.85f, 0.6f, z + 0.05f}, dark);
  for (const float x : {-0.55f, 0.55f}) {
    body.mesh.revolve({x, 0.88f, 1.98f}, {0, 0, 1},
                      {{0.0f, 0.0f}, {0.1f, 0.02f}, {0.1f, 0.06f}, {0.0f, 0.07f}}, 10, glass,
                      model_kit::no_uv);
    body.mesh.box({x - 0.08f, 0.8f, -2.0f}, {x + 0.08f, 0.88f, -1.95f}, dark);
  }
  model_kit::wheel(body.mesh, radius, 0.25f, rubber, metal, {0.0f, 0.85f, -2.15f});
  return {body};
}

bool write_car(const vehicle_config& v, const livery::scheme& paint) {
  const float radius = 0.35f;
  const std::vector<car_wheel> wheels = {{-0.75f, radius, 1.3f, true},
                                         {0.75f, radius, 1.3f, true},
                                         {-0.75f, radius, -1.3f, false},
                                         {0.75f, radius, -1.3f, false}};
  node body = jeep_body(false, wheels, radius).front();
  const vector3 eye{v.get("camera_x", 0), v.get("camera_y", 0), v.get("camera_z", 0)};
  add_cockpit(body, {eye, 0.8f, 0.62f, 0.55f, ""});
  // The wheels and the steering wheel as the parts file places them; the drive shaft turning
  // with the wheels.
  node tyre = painted("tyre", {}, livery_file);
  shape& t = tyre.mesh;
  t.revolve(
      {0, 0, -0.12f}, {0, 0, 1},
      {{0.2f, 0.0f}, {0.3f, -0.01f}, {radius, 0.04f}, {radius, 0.2f}, {0.3f, 0.25f}, {0.2f, 0.24f}},
      18, rubber, model_kit::no_uv, false);
  t.revolve({0, 0, -0.1f}, {0, 0, 1}, {{0.0f, 0.0f}, {0.2f, 0.0f}, {0.2f, 0.2f}, {0.0f, 0.22f}}, 12,
            metal, model_kit::no_uv);
  node wheel_frame = painted("rim", {}, livery_file);
  helm(wheel_frame.mesh, 0.2f);
  node shaft = painted("drive_shaft", {0, 0.35f, 0}, livery_file);
  shaft.mesh.tube({0, 0, -1.25f}, {0, 0, 1.25f}, 0.04f, 8, metal);
  shaft.mesh.box({-0.12f, -0.08f, -1.4f}, {0.12f, 0.08f, -1.2f}, metal);
  const std::vector<model_kit::animation_set> roll = {
      {"roll",
       {{"drive_shaft",
         {0, 0, 1},
         {{0, 0.0f}, {15, model_kit::pi}, {30, 2.0f * model_kit::pi}},
         {},
         {}}}}};
  // The steering wheel before the driver, its column leaning down to the floor ahead.
  std::string parts = "4 [n_wheels]\r\n";
  char line[160];
  for (const car_wheel& w : wheels) {
    std::snprintf(line, sizeof line, "%g [x] %g [y] %g [z] %d [steer]\r\n", w.x, w.y, w.z,
                  w.steers ? 1 : 0);
    parts += line;
  }
  std::snprintf(line, sizeof line,
                "%g [x_st]\r\n%g [y_st]\r\n%g [z_st]\r\n0 [dx_st]\r\n-0.5 [dy_st]\r\n1 [dz_st]\r\n"
                "0 [ux_st]\r\n1 [uy_st]\r\n0 [uz_st]\r\n",
                eye.x, eye.y - 0.1f, eye.z + 0.5f);
  bool ok = write_text(v.path / "parts.cfg", line + parts) &&
            write_vehicle(v, "vehicle.x", {body}, jeep_body(true, wheels, radius)) &&
            model_kit::write_model(v.path / "stwheel.x", {wheel_frame}) &&
            model_kit::write_model(v.path / "wheels.x", {shaft}, roll) &&
            livery::draw(v.path / livery_file, paint);
  for (int i = 1; ok && i <= 4; ++i) {
    ok = model_kit::write_model(v.path / ("wheel" + std::to_string(i) + ".x"), {tyre});
  }
  return ok;
}

// ---------------------------------------------------------------------------------------------
// The launch: a planing hull, a console with its windscreen, helm and radar, an outboard-style
// propeller and rudder at the transom.

std::vector<node> launch(const vehicle_config& v, bool simple) {
  const float length = v.get("boat_length", 15.0f), keel = -0.5f, deck = 0.8f, beam = 1.4f;
  node body = painted("hull", {}, livery_file);
  const model_kit::uv_map uv = livery::sides(-0.5f * length, 0.5f * length, keel, deck + 0.1f);
  body.mesh.loft(hull(-0.5f * length, 0.5f * length, keel, deck, beam, 0.0f, 0.3f), livery_paint,
                 uv);
  // The console amidships, and the cuddy cabin forward: its trunk's sides lean in, its front
  // slopes back to the roof, a dark band of windows round it.
  body.mesh.box({-0.5f, deck, -0.1f}, {0.5f, deck + 0.65f, 0.6f}, livery_paint, uv);
  {
    std::vector<section> trunk;
    for (const auto& [z, w, h] : std::vector<std::array<float, 3>>{
             {0.9f, 1.05f, 0.6f}, {1.9f, 0.95f, 0.6f}, {2.6f, 0.6f, 0.35f}, {2.75f, 0.4f, 0.2f}}) {
      section t;
      t.points = {{-w, deck, z}, {-0.85f * w, deck + h, z}, {0.85f * w, deck + h, z}, {w, deck, z}};
      t.creases = {true, true, true, true};
      t.sharp = true;
      trunk.push_back(t);
    }
    body.mesh.loft(trunk, livery_paint, uv);
    for (const float x : {-1.0f, 1.0f}) {
      body.mesh.box({x * 0.91f - 0.012f, deck + 0.3f, 1.1f},
                    {x * 0.91f + 0.012f, deck + 0.46f, 1.8f}, dark);
    }
    body.mesh.box({-0.6f, deck + 0.58f, 0.88f}, {0.6f, deck + 0.61f, 1.6f}, dark);
  }
  if (!simple) {
    body.mesh.shell({{{-0.5f, deck + 0.65f, 0.6f}, {0.5f, deck + 0.65f, 0.6f}},
                     {{-0.5f, deck + 1.0f, 0.45f}, {0.5f, deck + 1.0f, 0.45f}}},
                    glass, model_kit::no_uv, {0.0f, deck + 1.0f, -0.5f});
    for (const float x : {-1.3f, 1.3f}) {
      strut(body.mesh, {x, deck + 0.45f, -3.6f}, {x, deck + 0.45f, 2.8f}, 0.02f);
      for (const float z : {-3.6f, -1.6f, 0.4f, 2.4f})
        strut(body.mesh, {x, deck, z}, {x, deck + 0.45f, z}, 0.015f);
    }
    body.mesh.box({-0.35f, deck, -1.1f}, {0.35f, deck + 0.45f, -0.7f},
                  cloth);  // the helmsman's seat
  }
  // The radar's mast on the console.
  strut(body.mesh, {0, deck + 0.65f, 0.2f}, {0, deck + 1.5f, 0.2f}, 0.03f);
  if (simple) return {body};
  node& wheel = painted_child(body, "stwheel", {0.0f, deck + 0.5f, -0.12f}, livery_file);
  helm(wheel.mesh, 0.18f);
  node& radar = painted_child(body, "radarl", {0, deck + 1.5f, 0.2f}, livery_file);
  radar.mesh.box({-0.45f, 0.0f, -0.06f}, {0.45f, 0.08f, 0.06f}, metal);
  const float stern = -0.5f * length;
  body.children.push_back(
      propeller_part("spropl", {0, keel + 0.15f, stern + 0.35f}, v.get("prop_diam", 0.6f), 3));
  node& rudder = painted_child(body, "rudderl", {0, keel + 0.3f, stern + 0.05f}, livery_file);
  rudder_blade(rudder.mesh, 0.55f, 0.4f);
  return {body};
}

// ---------------------------------------------------------------------------------------------
// The submarine: a hull of revolution, its sail with the bridge on top, stern planes, rudder and
// a seven-bladed propeller.

std::vector<node> submarine(const vehicle_config& v, bool simple) {
  const float length = v.get("boat_length", 15.0f), radius = 1.5f;
  const float stern = -0.5f * length, bow = 0.5f * length;
  node body = painted("hull", {}, livery_file);
  std::vector<model_kit::vector2> profile;
  for (const float t : {0.0f, 0.04f, 0.12f, 0.25f, 0.75f, 0.88f, 0.95f, 0.985f, 1.0f}) {
    const float z = stern + length * t;
    float r = radius;
    if (t < 0.25f) r = radius * (0.12f + 0.88f * std::sin(0.5f * model_kit::pi * t / 0.25f));
    if (t > 0.75f)
      r = radius * std::sqrt(std::max(0.0f, 1.0f - std::pow((t - 0.75f) / 0.25f, 2.0f)));
    profile.push_back({r, z - stern});
  }
  body.mesh.revolve({0, 0, stern}, {0, 0, 1}, profile, simple ? 10 : 20, livery_paint,
                    livery::sides(stern, bow, -radius, radius + 1.8f));
  // The sail: a streamlined fin standing on the hull, its bridge open on top.
  const float sail_top = 3.1f;
  body.mesh.loft(
      model_kit::wing_sections(model_kit::wing({0, radius - 0.3f, 5.0f}, sail_top - radius + 0.3f,
                                               4.2f, 3.6f, 0.4f, 0.0f, 0.3f, 0.0f, 0, 2, 6)),
      livery_paint, livery::sides(stern, bow, -radius, radius + 1.8f));
  if (simple) return {body};
  // Fairwater planes on the sail, and the periscope and radar masts.
  for (const int side : {-1, 1}) {
    body.mesh.loft(
        model_kit::wing_sections(model_kit::wing({0.3f * side, 2.2f, 4.0f}, 1.3f, 1.0f, 0.7f, 0.2f,
                                                 0.0f, 0.12f, 0.0f, side, 1, 5)),
        livery_paint, livery::surfaces(1.6f));
  }
  strut(body.mesh, {0, sail_top, 3.2f}, {0, sail_top + 1.6f, 3.2f}, 0.1f);
  node& radar = painted_child(body, "radarl", {0, sail_top + 0.8f, 2.2f}, livery_file);
  radar.mesh.tube({0, -0.8f, 0}, {0, 0.1f, 0}, 0.06f, 6, metal);
  radar.mesh.box({-0.3f, 0.1f, -0.05f}, {0.3f, 0.2f, 0.05f}, metal);
  node& wheel = painted_child(body, "stwheel", {0, sail_top - 0.1f, 3.6f}, livery_file);
  helm(wheel.mesh, 0.15f);
  // The stern planes turn together about their hinge across the hull.
  node& planes = painted_child(body, "elevatorl", {0, 0, stern + 3.0f}, livery_file);
  for (const int side : {-1, 1}) {
    planes.mesh.loft(
        model_kit::wing_sections(model_kit::wing({0.4f * side, 0, 0.3f}, 2.0f, 1.3f, 0.8f, 0.3f,
                                                 0.0f, 0.12f, 0.0f, side, 1, 5)),
        livery_paint, livery::surfaces(2.4f));
  }
  node& rudder = painted_child(body, "rudderl", {0, 0, stern + 2.0f}, livery_file);
  for (const float up : {1.0f, -1.0f}) {
    rudder.mesh.loft(
        model_kit::wing_sections(model_kit::wing({0, up > 0 ? 0.3f : -0.3f, 0.3f}, up * 2.0f, 1.4f,
                                                 0.9f, 0.3f, 0.0f, 0.12f, 0.0f, 0, 1, 5)),
        livery_paint, model_kit::no_uv);
  }
  body.children.push_back(
      propeller_part("spropl", {0, 0, stern + 0.25f}, v.get("prop_diam", 0.6f), 7));
  return {body};
}

// ---------------------------------------------------------------------------------------------
// The catamaran: two hulls under a bridge deck with its mast in the main mesh; the helm, rudders,
// propellers and sails in their files, placed by the parts file.

std::vector<node> catamaran(const vehicle_config& v, bool simple) {
  const float length = v.get("boat_length", 15.0f), keel = -0.4f, deck = 1.0f;
  node body = painted("hulls", {}, livery_file);
  const model_kit::uv_map uv = livery::sides(-0.5f * length, 0.5f * length, keel, deck + 0.2f);
  for (const float x : {-2.2f, 2.2f}) {
    body.mesh.loft(hull(-0.5f * length, 0.5f * length, keel, deck, 0.55f, x), livery_paint, uv);
  }
  // The bridge deck with its cabin, the trampoline forward, the mast at the main sail's foot.
  body.mesh.box({-2.0f, deck - 0.1f, -4.5f}, {2.0f, deck + 0.1f, 1.5f}, livery_paint, uv);
  body.mesh.box({-1.4f, deck + 0.1f, -1.5f}, {1.4f, deck + 0.7f, 1.2f}, livery_paint, uv);
  if (!simple) {
    body.mesh.box({-1.35f, deck + 0.35f, 1.2f}, {1.35f, deck + 0.62f, 1.22f}, glass);
    body.mesh.sheet(
        {{{-1.9f, deck, 1.5f}, {1.9f, deck, 1.5f}}, {{-1.9f, deck, 4.5f}, {1.9f, deck, 4.5f}}},
        cloth, model_kit::no_uv, cloth);
  }
  strut(body.mesh, {0, deck + 0.7f, -0.5f}, {0, deck + 12.5f, -0.5f}, 0.09f);
  return {body};
}

// The catamaran's sails: the main sail from its mast foot aft, cambered to either side, and
// furled along its boom; the jib from its tack back to the mast head; the spinnaker ahead.
std::vector<std::vector<vector3>> sail_cloth(const vector3& tack, const vector3& head,
                                             const vector3& clew, float camber) {
  std::vector<std::vector<vector3>> rows;
  for (int k = 0; k <= 6; ++k) {
    const float t = static_cast<float>(k) / 6.0f;
    std::vector<vector3> row;
    const vector3 luff = tack + (head - tack) * t;
    const vector3 leech = clew + (head - clew) * t;
    for (int i = 0; i <= 5; ++i) {
      const float u = static_cast<float>(i) / 5.0f;
      vector3 p = luff + (leech - luff) * u;
      p.x +=
          camber * (1.0f - t) * std::sin(model_kit::pi * u) * platform::math::length(leech - luff);
      row.push_back(p);
    }
    rows.push_back(std::move(row));
  }
  return rows;
}

bool write_catamaran(const vehicle_config& v, const livery::scheme& paint) {
  const fs::path& d = v.path;
  node rudder = painted("rudder_blade", {}, livery_file);
  rudder_blade(rudder.mesh, 0.9f, 0.45f);
  node prop = propeller_part("prop_blades", {}, 0.45f, 3);
  node wheel = painted("helm", {}, livery_file);
  helm(wheel.mesh, 0.32f);
  const vector3 tack{0, 0.6f, 0}, head{0, 11.5f, 0}, clew{0, 0.6f, -4.2f};
  const auto sheet_of = [](std::vector<std::vector<vector3>> rows, std::uint32_t m) {
    node n = painted("sail", {}, livery_file);
    n.mesh.sheet(rows, m, model_kit::no_uv, m);
    return n;
  };
  node boom = painted("boom", {}, livery_file);
  strut(boom.mesh, tack, clew, 0.06f);
  node furled = painted("furled", {}, livery_file);
  furled.mesh.tube(tack + vector3{0, 0.12f, -0.2f}, clew + vector3{0, 0.12f, 0.3f}, 0.12f, 8,
                   cloth);
  const vector3 jib_head{0, 11.3f, -2.5f}, jib_clew{0, 0.5f, -2.8f};
  node stay = painted("forestay", {}, livery_file);
  strut(stay.mesh, {}, jib_head, 0.012f, dark);
  node rolled = painted("furled", {}, livery_file);
  rolled.mesh.tube({}, jib_head, 0.09f, 8, cloth);
  const std::vector<std::vector<vector3>> spinnaker =
      sail_cloth({-0.2f, -5.0f, 1.5f}, {0, 6.0f, -3.5f}, {3.0f, -4.5f, -2.0f}, 0.35f);
  node spin = sheet_of(spinnaker, livery_paint);
  const std::vector<std::pair<std::string, node>> parts = {
      {"rudder.x", rudder},
      {"rudder2.x", rudder},
      {"prop.x", prop},
      {"prop2.x", prop},
      {"wheel.x", wheel},
      {"sailb.x", boom},
      {"sailbl.x", sheet_of(sail_cloth(tack, head, clew, -0.12f), cloth)},
      {"sailbr.x", sheet_of(sail_cloth(tack, head, clew, 0.12f), cloth)},
      {"sailbf.x", furled},
      {"sails.x", stay},
      {"sailsl.x", sheet_of(sail_cloth({}, jib_head, jib_clew, -0.14f), cloth)},
      {"sailsr.x", sheet_of(sail_cloth({}, jib_head, jib_clew, 0.14f), cloth)},
      {"sailsf.x", rolled},
      {"spin.x", spin}};
  // Where the parts stand: the helm aft on the bridge deck, a rudder and a propeller under each
  // hull's stern, the main sail at the mast's foot, the jib's tack and the spinnaker forward.
  bool ok = write_text(d / "parts.cfg",
                       "0 [helm_x]\r\n1.4 [helm_y]\r\n-3.5 [helm_z]\r\n-2.2 [rudder_x]\r\n"
                       "-5 [rudder_z]\r\n2.2 [rudder2_x]\r\n-5 [rudder2_z]\r\n-2.2 [prop_x]\r\n"
                       "-0.6 [prop_y]\r\n-4.6 [prop_z]\r\n2.2 [prop2_x]\r\n-0.6 [prop2_y]\r\n"
                       "-4.6 [prop2_z]\r\n1.2 [sailb_y]\r\n-0.5 [sailb_z]\r\n1.2 [sails_y]\r\n"
                       "2 [sails_z]\r\n6 [spin_y]\r\n4 [spin_z]\r\n") &&
            write_vehicle(v, "vehicle.x", catamaran(v, false), catamaran(v, true)) &&
            livery::draw(d / livery_file, paint);
  for (const auto& [file, n] : parts) ok = ok && model_kit::write_model(d / file, {n});
  return ok;
}

}  // namespace

bool write_surface_vehicles(const fs::path& root) {
  livery::scheme launch_paint{{0.95f, 0.95f, 0.93f},
                              {0.12f, 0.25f, 0.6f},
                              {0.7f, 0.12f, 0.1f},
                              "KS 214",
                              0.35f,
                              0.62f,
                              true};
  livery::scheme sub_paint{
      {0.2f, 0.22f, 0.24f}, {0.2f, 0.22f, 0.24f}, {0.45f, 0.12f, 0.1f}, "S 41", 0.3f, 0.7f, true};
  livery::scheme cat_paint{
      {0.96f, 0.96f, 0.95f}, {0.1f, 0.45f, 0.55f}, {0.12f, 0.2f, 0.45f}, "KS 7", 0.3f, 0.68f, true};
  return write_car(read_config(root, "jeep"), {{0.33f, 0.4f, 0.2f},
                                               {0.25f, 0.3f, 0.15f},
                                               {0.2f, 0.22f, 0.12f},
                                               "KS-4X4",
                                               0.4f,
                                               0.85f}) &&
         write_car(read_config(root, "amphib"), {{0.95f, 0.78f, 0.12f},
                                                 {0.15f, 0.15f, 0.18f},
                                                 {0.85f, 0.3f, 0.1f},
                                                 "KS-AMP",
                                                 0.4f,
                                                 0.7f}) &&
         write_painted(read_config(root, "launch"), "boat.x", launch, launch_paint) &&
         write_painted(read_config(root, "submarine"), "vehicle.x", submarine, sub_paint) &&
         write_catamaran(read_config(root, "catamaran"), cat_paint);
}

}  // namespace vehicle_models
