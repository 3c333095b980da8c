// The shipped situations: one per vehicle type, each in the coast or the reef, marked original
// so that Load Situation will not delete them, with a 320 x 240 picture each; and per scenery the
// topographic picture that Create Situation lays over its rectangle on the world map.
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "pictures.h"
#include "scenery_layout.h"
#include "world_steps.h"

namespace {

namespace fs = std::filesystem;
namespace img = platform::image;
using namespace world_pictures;

// Vehicle type codes as vehicle.cfg names them by number.
enum : int { autogyro = 7, helicopter = 8, boat = 10, sub = 11, balloon = 12, quad_rotor = 13 };

struct shipped {
  const char* name;
  const char* scenery;
  const char* vehicle;  // the folder the default world ships for the type
  int type;
  double east, north;
  float alt;      // metres above sea level
  float heading;  // radians
  float speed;    // m/s
  bool cockpit;
  // In the air at its cruise speed with its engine running, or at rest on the ground or the
  // water with its engine off, or at rest with its engine running on the brakes; always the
  // user at the controls, the autopilot off.
  enum start { flying, at_rest, idling } from = at_rest;
  float wind = 3.0f;  // m/s
  // The direction the air moves to (radians, as [wind_beta] is read): pi blows to the south.
  float wind_to = 3.14159f;
  enum extra { none, shared_route, private_route, water_current } with = none;
  float fog_air = 25000.0f;  // m seen through the low air layer
  float autopilot_above = 0.0f;  // m above the start that the autopilot's height is
  int autopilot_modes = 7;       // height, heading and route
};

// What lives around a situation's start: the folders of its animals, and its automatic
// thermals (shown when there are any).
struct wildlife {
  std::vector<const char*> animals;
  int thermals = 0;
};

// Gulls over the launch and fish under it, a deer by the jeep, and thermals on the ridge for
// the glider to climb in.
wildlife wildlife_of(std::string_view situation) {
  if (situation == "Boat - reef") return {{"gull", "fish"}, 0};
  if (situation == "Car - coast road") return {{"deer"}, 0};
  if (situation == "Glider - ridge") return {{}, 12};
  return {};
}

// The airfield's strip runs 2000 m at 60 degrees from its south-western threshold, level at
// 14 m; the powered flyers start on it facing along it, the helicopter and the balloon beside
// it. The gliders are released in still air over the hills.
std::vector<shipped> shipped_situations() {
  using world_layout::on_airfield;
  const auto strip = [](const char* name, const char* vehicle, int type, double along,
                        double across, float alt, bool cockpit) {
    const world_layout::place p = on_airfield(along, across);
    return shipped{name,       "coast", vehicle, type, p.longitude,
                   p.latitude, alt,     1.047f,  0.0f, cockpit};
  };
  std::vector<shipped> s = {
      strip("Airplane - coast circuit", "trainer", 4, -900.0, 0.0, 15.0f, true),
      strip("Autogyro - coast", "autogyro", 7, -900.0, 0.0, 15.0f, false),
      strip("Balloon - coast", "balloon", balloon, -300.0, 70.0, 14.5f, false),
      {"Boat - reef", "reef", "launch", boat, 147.785, 12.11, 0.5f, 4.712f, 0.0f, true},
      // On the strip, 600 m short of its middle along it: open, level and clear.
      strip("Car - coast road", "jeep", 9, -600.0, 0.0, 14.5f, true),
      {"Glider - ridge", "coast", "glider", 3, 147.62, 12.125, 1300.0f, 0.785f, 28.0f, true,
       shipped::flying, 0.0f},
      {"Hang glider - ridge", "coast", "hang_glider", 0, 147.64, 12.14, 1250.0f, 2.356f, 12.0f,
       false, shipped::flying, 0.0f},
      strip("Helicopter - coast", "helicopter", 8, -500.0, 70.0, 14.5f, true),
      // The twin jet on the strip with its engines running, seen from outside in hazy air
      // below the fog layer, where its wing tips trail once it flies.
      strip("Jet - coast airfield", "jet", 4, -900.0, 0.0, 15.0f, false),
      {"Paraglider - ridge", "coast", "para_glider", 1, 147.628, 12.142, 1200.0f, 5.5f, 10.0f,
       false, shipped::flying, 0.0f},
      strip("Paraplane - coast", "paraplane", 6, -900.0, 0.0, 15.0f, false),
      // On the harbour's quay, clear of its lights and crane.
      {"Quad rotor - harbour", "coast", "quad", 13, 147.65532, 12.09118, 2.3f, 0.0f, 0.0f, false},
      {"Submarine - reef", "reef", "submarine", sub, 147.79, 12.14, -5.0f, 1.0f, 0.0f, true},
      strip("Trike - coast", "trike", 5, -900.0, 0.0, 15.0f, true),
      strip("Ultralight - coast", "ultralight", 2, -900.0, 0.0, 15.0f, false),
  };
  for (shipped& x : s) {
    // The rotorcraft's autopilot, switched on after lifting off, holds a height over the start:
    // the autogyro climbs away to 500 m above the strip, as placing an aircraft on the ground
    // sets it; the helicopter holds 30 m, clear of the airfield's buildings and trees, and the
    // quad rotor 10 m and only its height, as its own take-off does.
    if (x.type == autogyro) x.autopilot_above = 500.0f;
    if (x.type == helicopter) x.autopilot_above = 30.0f;
    if (x.type == quad_rotor) {
      x.autopilot_above = 10.0f;
      x.autopilot_modes = 1;
    }
    // The fixed wings take off from the strip into the wind: it blows down the strip towards
    // its threshold, as a runway is chosen, not across it. Their autopilot holds 500 m above the
    // strip too: engaged after lifting off, it climbs away instead of flying back onto it.
    if (x.type == 2 || x.type == 4 || x.type == 5) {
      x.wind_to = 1.047f + 3.14159f;
      x.autopilot_above = 500.0f;
    }
    // The rotorcraft face into the same wind: across the strip it weathervanes the autogyro off
    // it on its take-off roll and drifts the helicopter's tail round in the hover.
    if (x.type == autogyro || x.type == helicopter) x.wind_to = 1.047f + 3.14159f;
    // The paraplane takes off into the same wind. Its pilot keeps the throttle: its autopilot
    // holds only the heading, as the height loop's throttle, keyed to the pitch, would pump the
    // canopy's pendulum swing.
    if (x.type == 6) {
      x.wind_to = 1.047f + 3.14159f;
      x.autopilot_modes = 2;
    }
    if (std::string_view(x.vehicle) == "jet") {
      x.from = shipped::idling;
      x.fog_air = 6000.0f;
    } else if (x.type == 4) {
      x.with = shipped::shared_route;
    }
    if (x.type == 8) x.with = shipped::private_route;
    if (x.type == boat) x.with = shipped::water_current;
  }
  return s;
}

std::string fixed(double v) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%f", v);
  return buf;
}

// The default stream form of a float: six significant digits.
std::string real(double v) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%g", v);
  return buf;
}

std::string line(const std::string& value, const char* tag) {
  return value + "\t" + tag + "\n";
}

std::string waypoints(const double (*points)[3], int n) {
  std::string out;
  for (int i = 0; i < n; ++i)
    out += line(fixed(points[i][0]), "[waypoint_x]") + line(fixed(points[i][1]), "[waypoint_y]") +
           line(fixed(points[i][2]), "[waypoint_z]") + "\n";
  return out;
}

std::string type_lines(const shipped& s) {
  if (s.type == balloon)
    return line("0.5", "[ballast]") + line("95", "[temp]") + line("2500", "[volume]");
  if (s.type == sub) return line("0.5", "[ballast]") + line("0", "[docked]") + line("0", "[null]");
  if (s.type == boat)
    return line("0", "[docked]") + line("1", "[sailb_reef]") + line("1", "[sails_reef]");
  return line("0", "[null]") + line("0", "[null]") + line("0", "[null]");
}

// The rows before the vehicles: scenery, the camera 30 m over the start, time, weather,
// thermals, sea, the shared route and the animals.
std::string header(const shipped& s, bool circuit_route, const wildlife& life) {
  // The airfield circuit: three turns around the strip at the circuit height.
  const double circuit[3][3] = {
      {147.575, 12.105, 450.0}, {147.605, 12.135, 450.0}, {147.585, 12.13, 300.0}};
  std::string t = line(s.scenery, "[scenery_original]") + "\n";
  t += line(fixed(s.east), "[camera_east]") + line(fixed(s.north), "[camera_north]") +
       line(fixed(s.alt + 30.0f), "[camera_alt]") + "\n";
  t += line("10", "[time_of_day]") + line("132", "[time_offset]") + "\n";
  t += line(real(s.wind_to), "[wind_beta]") + line(real(s.wind), "[wind_speed]") + "\n";
  t += line(real(s.fog_air), "[fog_air]") + line("100", "[fog_sea]") + line("150000", "[fog_max]") +
       "\n";
  t += line("0.3", "[low_clouds]") + line("0", "[high_clouds]") + line("1000", "[cloud_size]") +
       "\n";
  t += line("1000", "[fog_alt]") + line("1500", "[cloud_base]") + line("3000", "[cloud_high]") +
       "\n";
  t += line("0", "[rain]") + line("0", "[hail]") + line("0", "[snow]") + line("0", "[thunder]") +
       "\n";
  t += line("0", "[volumetric]") + line("0", "[cloud_suck]") + "\n";
  t += line("100", "[thermal_rd]") + line("10", "[thermal_vy]") +
       line(std::to_string(life.thermals), "[thermal_num]") + "\n";
  t += line("5", "[buffet_cell_size]") + line("1", "[buffet_scale_x]") +
       line("2", "[buffet_scale_y]") + line("0", "[use_buffet]") + line("0", "[see_field]") +
       line(life.thermals > 0 ? "1" : "0", "[see_thermals]") + "\n";
  t += line("1", "[use_waves]") + line("0", "[use_refmap]") + line("0", "[use_refrac]") +
       line("0.5", "[wave_height]") + line("0.5", "[k_fresn]") + line("0", "[size_min]") +
       line("1", "[k_bump]") + line("0", "[sea_r]") + line("0.25", "[sea_g]") +
       line("0.375", "[sea_b]") + line("0", "[tide_alt]") + "\n";
  if (circuit_route) {
    t += line("3", "[waypoints_num]") + "\n" + waypoints(circuit, 3);
  } else {
    t += line("0", "[waypoints_num]") + "\n";
  }
  t += line(std::to_string(life.animals.size()), "[num_animals]") + "\n";
  for (const char* name : life.animals) t += std::string(name) + "\n";
  return t + "\n";
}

// A vehicle's block: its folder, an empty second line and its 30 rows; one that follows a
// route starts towards its first waypoint. A demonstration's vehicle starts on its autopilot,
// its engine running; a user's starts with the autopilot off, so that the keys fly it.
std::string vehicle_block(const shipped& s, bool follows_route, bool demonstration = false) {
  const bool flying = s.from == shipped::flying;
  const bool running = flying || demonstration || s.from == shipped::idling;
  const bool braked = !flying && !demonstration;
  std::string t = std::string(s.vehicle) + "\n\n\n";
  t +=
      line(fixed(s.east), "[east]") + line(fixed(s.north), "[north]") + line(fixed(s.alt), "[alt]");
  t += line("0", "[gama]") + line(real(s.heading), "[beta]") + line("0", "[phi]");
  t += line(real(s.speed), "[velocity]") + line(flying && s.type == 8 ? "30" : "0", "[omega]");
  t += line(flying ? "5000" : "0", "[rpm_act]") + line("3600", "[fuel_left]");
  t += type_lines(s);
  // A boat's lever stands at neutral in its middle: below it the propeller runs astern.
  // An engine running on the brakes stands at a third of its power, its exhaust showing.
  const char* lever = flying                      ? "0.7"
                      : s.from == shipped::idling ? "0.3"
                      : s.type == boat            ? "0.5"
                                                  : "0";
  t += line(lever, "[control_rpm]") + line("1", "[control_pitch]") +
       line("1", "[control_mixture]") + line("0", "[trim_angle]");
  // The autopilot holds the start's heading and its height, or a height above it.
  t += line(real(s.alt + s.autopilot_above), "[auto_alt]") + line(real(s.heading), "[auto_beta]");
  t += line(std::to_string(s.autopilot_modes), "[pilot_flags]") +
       line(braked ? "1" : "0", "[brakes_on]") + line(running ? "1" : "0", "[engine_on]") +
       line(flying ? "0" : "1", "[gear_down]") + line(demonstration ? "1" : "0", "[pilot_on]") +
       line("1", "[light_on]");
  t += line("0", "[flaps_stage]") + line("0", "[abrakes_stage]") +
       line(follows_route ? "1" : "0", "[next_waypoint]") + line("0", "[current_weapon]") +
       line("0", "[replay_pos]") + "\n";
  return t;
}

// From the current vehicle and the view to the description.
std::string footer(const shipped& current, bool current_flow, const std::string& routes,
                   const std::string& description) {
  std::string t =
      line("1", "[my_index]") + line(current.cockpit ? "1" : "0", "[in_cockpit]") + "\n";
  // A level eye: the outside view, placed 10 m along it, stays above the water of a boat.
  t += line("0", "[camera_alfa]") + line(real(current.heading), "[camera_beta]") + "\n";
  // No eye offset: each vehicle keeps the eye its own file places.
  t += "// additional data\n\n";
  t += routes + "\n";
  t += line(current_flow ? "90" : "180", "[current_from]") +
       line(current_flow ? "1.5" : "0", "[current_speed]") + "\n";
  return t + "@\n" + description;
}

std::string private_route(int index, const double (*points)[3], int n) {
  return line(std::to_string(index), "[private_waypoints]") +
         line(std::to_string(n), "[waypoints_num]") + "\n" + waypoints(points, n) + "\n";
}

std::string situation_text(const shipped& s) {
  const bool flying = s.from == shipped::flying;
  // A tour round the airfield and out over the sea.
  const double tour[3][3] = {
      {147.60, 12.13, 200.0}, {147.62, 12.10, 150.0}, {147.57, 12.10, 200.0}};
  const bool tours = s.with == shipped::private_route;
  std::string t = header(s, s.with == shipped::shared_route, wildlife_of(s.name));
  t += line("1", "[num_vehicles]") + "\n";
  t += vehicle_block(s, tours);
  t += footer(s, s.with == shipped::water_current, tours ? private_route(1, tour, 3) : "",
              std::string("The ") + s.vehicle +
                  (flying ? " in the air over the " : " ready to go on the ") + s.scenery + ".");
  return t;
}

// Sixteen vehicles of four types, each on a route of its own round the coast: four trainers and
// four trikes in circuits at their heights, four ultralights out over the sea, four jeeps along
// the airfield's strip. The first trainer is the user's; the others fly and drive themselves.
std::string traffic_text() {
  struct kind {
    const char* vehicle;
    int type;
    float alt, speed;
  };
  const kind kinds[4] = {{"trainer", 4, 700.0f, 45.0f},
                         {"trike", 5, 600.0f, 20.0f},
                         {"ultralight", 2, 300.0f, 22.0f},
                         {"jeep", 9, 14.5f, 0.0f}};
  // Each type's loop of three waypoints about a centre, the four vehicles spread along it:
  // the flyers west of the hills and out over the sea, the jeeps on the strip.
  const double centres[4][2] = {
      {147.58, 12.11}, {147.56, 12.09}, {147.52, 12.15}, {147.5892, 12.1196}};
  const double radius[4] = {0.015, 0.012, 0.01, 0.004};
  std::string blocks, routes;
  shipped first{};
  int index = 0;
  for (int k = 0; k < 4; ++k) {
    const kind& v = kinds[k];
    const bool on_ground = v.speed == 0.0f;
    for (int i = 0; i < 4; ++i) {
      // The jeeps keep to lanes 33 m apart across the strip (60 degrees), so that their routes
      // never cross; the flyers' points lie on a circle.
      const double lane = 0.0003 * (i - 1.5);
      double points[3][3];
      for (int p = 0; p < 3; ++p) {
        const double a = on_ground ? 1.047 : 2.094 * (p + i);
        const double d = on_ground ? radius[k] * (p - 1) : radius[k];
        points[p][0] = centres[k][0] + d * std::sin(a) + (on_ground ? lane * std::cos(a) : 0.0);
        points[p][1] = centres[k][1] + d * std::cos(a) - (on_ground ? lane * std::sin(a) : 0.0);
        points[p][2] = v.alt + (on_ground ? 0.0 : 40.0 * i);
      }
      shipped s{"traffic",
                "coast",
                v.vehicle,
                v.type,
                0.0,
                0.0,
                v.alt,
                0.0f,
                v.speed,
                true,
                on_ground ? shipped::at_rest : shipped::flying};
      if (on_ground) {
        // In a row across the strip at its start, facing along it.
        s.east = centres[k][0] - 1.5 * radius[k] * std::sin(1.047) + lane * std::cos(1.047);
        s.north = centres[k][1] - 1.5 * radius[k] * std::cos(1.047) - lane * std::sin(1.047);
        s.heading = 1.047f;
      } else {
        // Beside the loop, heading for its first point.
        const double a = 2.094 * i + 3.1416;
        s.east = centres[k][0] + radius[k] * std::sin(a);
        s.north = centres[k][1] + radius[k] * std::cos(a);
        s.alt = v.alt + 40.0f * static_cast<float>(i);
        s.heading = static_cast<float>(std::atan2(points[0][0] - s.east, points[0][1] - s.north));
      }
      if (index == 0) first = s;
      blocks += vehicle_block(s, true, true);
      routes += private_route(++index, points, 3);
    }
  }
  std::string t = header(first, false, {});
  t += line("16", "[num_vehicles]") + "\n" + blocks;
  return t + footer(first, false, routes,
                    "Sixteen vehicles on their routes round the coast: trainers, trikes, "
                    "ultralights and jeeps.");
}

// The launch moored in the harbour basin off its north-western quay, lying along it, the
// harbour's crate of spare parts on its deck.
std::string harbour_cargo_text() {
  const world_layout::feature& h = world_layout::find(world_layout::feature_kind::harbour);
  const double metres_per_degree = 111320.0;
  const double east = -235.0, north = 235.0;  // 20 m inside the basin's edge
  shipped s{"Boat - harbour cargo", "coast", "launch", boat,
            h.longitude + east / (metres_per_degree * std::cos(h.latitude / 57.29578)),
            h.latitude + north / metres_per_degree, 0.5f, 0.785f, 0.0f, true};
  s.wind = 2.0f;
  std::string block = vehicle_block(s, false);
  const std::string undocked = line("0", "[docked]");
  block.replace(block.find(undocked), undocked.size(), line("15", "[docked]"));
  std::string t = header(s, false, {});
  t += line("1", "[num_vehicles]") + "\n" + block;
  return t + footer(s, false, line("1 0 1", "[cargo]"),
                    "The launch moored at the harbour's quay with a crate aboard.");
}

// The glider on a 60 m line behind the trainer, which tows it up over the airfield on its
// autopilot.
std::string aerotow_text() {
  const world_layout::place p = world_layout::on_airfield(0.0, 0.0);
  const float heading = 1.047f, alt = 400.0f;
  shipped glider{"Glider - aerotow", "coast", "glider", 3, p.longitude, p.latitude,
                 alt,                heading, 30.0f,    true, shipped::flying, 0.0f};
  shipped tug = glider;
  tug.vehicle = "trainer";
  tug.type = 4;
  tug.speed = 30.0f;
  tug.autopilot_modes = 3;  // height and heading
  const double ahead = 60.0;
  tug.east += ahead * std::sin(heading) / (111320.0 * std::cos(p.latitude / 57.29578));
  tug.north += ahead * std::cos(heading) / 111320.0;
  std::string t = header(glider, false, {});
  t += line("2", "[num_vehicles]") + "\n" + vehicle_block(glider, false) +
       vehicle_block(tug, false, true);
  const std::string tow = line("1", "[tow_index]") + line("aerial", "[tow]") + line("2", "[index]") +
                          line("60", "[length]") + line("20000", "[force]") + "\n";
  return t + footer(glider, false, tow, "The glider on tow behind the trainer over the airfield.");
}

// The jet in the air 2.5 km west of the harbour, flying at it at 300 m, and the patrol boat,
// of the other side and armed, lying off the harbour whose flak is on its side too.
std::string combat_text() {
  shipped jet{"combat", "coast", "jet", 4, 147.6356, 12.0892, 300.0f, 1.5708f, 120.0f, true,
              shipped::flying};
  const shipped boat_start{"combat", "coast", "patrol_boat", boat, 147.6591, 12.08785,
                           0.5f, 4.712f, 0.0f, false};
  std::string t = header(jet, false, {});
  t += line("2", "[num_vehicles]") + "\n";
  t += vehicle_block(jet, false) + vehicle_block(boat_start, false);
  return t + footer(jet, false, "",
                    "The jet in the air west of the harbour, armed, and an armed patrol boat "
                    "off the harbour, whose flak guards the quay.");
}

// A picture of the start: sky over sea or land, the vehicle's place marked.
bool draw_picture(const fs::path& path, int index) {
  const float hue = static_cast<float>(index) / 14.0f;
  return draw(path, img::format::x8r8g8b8, 320, 240, [hue](float s, float t) {
    if (t < 0.55f) return argb(1.0f, 0.45f + 0.3f * t, 0.65f + 0.3f * t, 0.95f);
    const float n = tiled_noise(s, t, 8, 3, 7);
    if (std::fabs(s - 0.5f) < 0.06f && std::fabs(t - 0.7f) < 0.04f)
      return argb(1.0f, 0.9f, 0.3f + 0.6f * hue, 0.2f);
    return argb(1.0f, 0.2f + 0.2f * n, 0.45f + 0.2f * n, 0.3f + 0.3f * hue);
  });
}

// The scenery's grid heights in the map colours: sea blue, beaches sand, land green to brown.
bool draw_topo(const fs::path& path, const world_layout::grid_bounds& g,
               float (*height)(double, double)) {
  return draw(path, img::format::x8r8g8b8, 256, 256, [&](float u, float v) {
    const double lon = g.west + u * (g.east - g.west), lat = g.north - v * (g.north - g.south);
    const float h = height(lon, lat);
    if (h <= 0.0f) return argb(1, 0.25f, 0.45f, 0.75f);
    if (h < 5.0f) return argb(1, 0.9f, 0.85f, 0.6f);
    const float k = std::fmin(1.0f, h / 900.0f);
    return argb(1, mix(0.3f, 0.6f, k), mix(0.6f, 0.45f, k), mix(0.25f, 0.3f, k));
  });
}

bool write_situations(const fs::path& root) {
  const fs::path folder = root / "situations";
  std::error_code error;
  fs::create_directories(folder, error);
  if (error) return false;
  int i = 0;
  for (const shipped& s : shipped_situations()) {
    std::ofstream out(folder / (std::string(s.name) + ".txt"), std::ios::binary);
    out << situation_text(s);
    if (!out || !draw_picture(folder / (std::string(s.name) + ".jpg"), i++)) return false;
  }
  for (const auto& [name, text] : {std::pair{"Boat - harbour cargo", harbour_cargo_text()},
                                   std::pair{"Glider - aerotow", aerotow_text()}}) {
    std::ofstream out(folder / (std::string(name) + ".txt"), std::ios::binary);
    out << text;
    if (!out || !draw_picture(folder / (std::string(name) + ".jpg"), i++)) return false;
  }
  std::ofstream traffic(folder / "Traffic - coast.txt", std::ios::binary);
  traffic << traffic_text();
  if (!traffic || !draw_picture(folder / "Traffic - coast.jpg", i++)) return false;
  std::ofstream combat(folder / "Jet - coast combat.txt", std::ios::binary);
  combat << combat_text();
  if (!combat || !draw_picture(folder / "Jet - coast combat.jpg", i)) return false;
  return draw_topo(root / "scenery" / "coast" / "topo.jpg", world_layout::coast_grid,
                   world_layout::coast_height) &&
         draw_topo(root / "scenery" / "reef" / "topo.jpg", world_layout::reef_grid,
                   world_layout::reef_height);
}

// After the sceneries, whose folders the topographic pictures join.
const world_step step("situations", &write_situations);

}  // namespace
