// The shipped situations: one per vehicle type, each in the coast or the reef, marked original
// so that Load Situation will not delete them, with a 320 x 240 picture each; and per scenery the
// topographic picture that Create Situation lays over its rectangle on the world map.
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "pictures.h"
#include "scenery_layout.h"
#include "world_steps.h"

namespace {

namespace fs = std::filesystem;
namespace img = platform::image;
using namespace world_pictures;

// Vehicle type codes as vehicle.cfg names them by number.
enum : int { boat = 10, sub = 11, balloon = 12 };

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
  enum extra { none, shared_route, private_route, water_current } with = none;
};

// Flyers start airborne above the ground under them at their cruise speed; the others at rest.
constexpr shipped situations[] = {
    {"Airplane - coast circuit", "coast", "trainer", 4, 147.575, 12.105, 450.0f, 1.047f, 45.0f,
     true, shipped::shared_route},
    {"Autogyro - reef", "reef", "autogyro", 7, 147.765, 12.115, 300.0f, 1.571f, 25.0f, false},
    {"Balloon - coast", "coast", "balloon", balloon, 147.60, 12.14, 1200.0f, 0.0f, 0.0f, false},
    {"Boat - reef", "reef", "launch", boat, 147.785, 12.11, 0.5f, 4.712f, 0.0f, true,
     shipped::water_current},
    // On the airfield's strip, 600 m short of its middle along it: open, level and clear.
    {"Car - coast road", "coast", "jeep", 9, 147.58443, 12.11689, 14.5f, 1.047f, 0.0f, true},
    {"Glider - ridge", "coast", "glider", 3, 147.62, 12.125, 1300.0f, 0.785f, 28.0f, true},
    {"Hang glider - ridge", "coast", "hang_glider", 0, 147.64, 12.14, 1250.0f, 2.356f, 12.0f,
     false},
    {"Helicopter - reef", "reef", "helicopter", 8, 147.770, 12.13, 200.0f, 3.142f, 20.0f, true,
     shipped::private_route},
    {"Paraglider - ridge", "coast", "para_glider", 1, 147.628, 12.142, 1200.0f, 5.5f, 10.0f,
     false},
    {"Paraplane - coast", "coast", "paraplane", 6, 147.59, 12.15, 500.0f, 0.5f, 12.0f, false},
    // On the harbour's quay, clear of its lights and crane.
    {"Quad rotor - harbour", "coast", "quad", 13, 147.65532, 12.09118, 2.3f, 0.0f, 0.0f, false},
    {"Submarine - reef", "reef", "submarine", sub, 147.79, 12.14, -5.0f, 1.0f, 0.0f, true},
    {"Trike - coast", "coast", "trike", 5, 147.58, 12.09, 400.0f, 2.0f, 20.0f, true},
    {"Ultralight - coast", "coast", "ultralight", 2, 147.56, 12.13, 350.0f, 4.0f, 22.0f, false},
};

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
  if (s.type == balloon) return line("0.5", "[ballast]") + line("95", "[temp]") + line("2800", "[volume]");
  if (s.type == sub) return line("0.5", "[ballast]") + line("0", "[docked]") + line("0", "[null]");
  if (s.type == boat) return line("0", "[docked]") + line("1", "[sailb_reef]") + line("1", "[sails_reef]");
  return line("0", "[null]") + line("0", "[null]") + line("0", "[null]");
}

std::string situation_text(const shipped& s) {
  const bool flying = s.speed > 0.0f || s.type == balloon;
  // The airfield circuit: three turns around the strip at the circuit height.
  const double circuit[3][3] = {
      {147.575, 12.105, 450.0}, {147.605, 12.135, 450.0}, {147.585, 12.13, 300.0}};
  const double tour[3][3] = {{147.77, 12.13, 200.0}, {147.78, 12.12, 150.0}, {147.76, 12.12, 200.0}};
  std::string t = line(s.scenery, "[scenery_original]") + "\n";
  t += line(fixed(s.east), "[camera_east]") + line(fixed(s.north), "[camera_north]") +
       line(fixed(s.alt + 30.0), "[camera_alt]") + "\n";
  t += line("10", "[time_of_day]") + line("132", "[time_offset]") + "\n";
  t += line("3.14159", "[wind_beta]") + line("3", "[wind_speed]") + "\n";
  t += line("25000", "[fog_air]") + line("100", "[fog_sea]") + line("150000", "[fog_max]") + "\n";
  t += line("0.3", "[low_clouds]") + line("0", "[high_clouds]") + line("1000", "[cloud_size]") + "\n";
  t += line("1000", "[fog_alt]") + line("1500", "[cloud_base]") + line("3000", "[cloud_high]") + "\n";
  t += line("0", "[rain]") + line("0", "[hail]") + line("0", "[snow]") + line("0", "[thunder]") + "\n";
  t += line("0", "[volumetric]") + line("0", "[cloud_suck]") + "\n";
  t += line("100", "[thermal_rd]") + line("10", "[thermal_vy]") + line("0", "[thermal_num]") + "\n";
  t += line("5", "[buffet_cell_size]") + line("1", "[buffet_scale_x]") + line("2", "[buffet_scale_y]") +
       line("0", "[use_buffet]") + line("0", "[see_field]") + line("0", "[see_thermals]") + "\n";
  t += line("1", "[use_waves]") + line("0", "[use_refmap]") + line("0", "[use_refrac]") +
       line("0.5", "[wave_height]") + line("0.5", "[k_fresn]") + line("0", "[size_min]") +
       line("1", "[k_bump]") + line("0", "[sea_r]") + line("0.25", "[sea_g]") +
       line("0.375", "[sea_b]") + line("0", "[tide_alt]") + "\n";
  if (s.with == shipped::shared_route) {
    t += line("3", "[waypoints_num]") + "\n" + waypoints(circuit, 3);
  } else {
    t += line("0", "[waypoints_num]") + "\n";
  }
  t += line("0", "[num_animals]") + "\n\n";
  t += line("1", "[num_vehicles]") + "\n";
  t += std::string(s.vehicle) + "\n\n\n";
  t += line(fixed(s.east), "[east]") + line(fixed(s.north), "[north]") + line(fixed(s.alt), "[alt]");
  t += line("0", "[gama]") + line(real(s.heading), "[beta]") + line("0", "[phi]");
  t += line(real(s.speed), "[velocity]") + line(flying && s.type == 8 ? "30" : "0", "[omega]");
  t += line(flying ? "5000" : "0", "[rpm_act]") + line("3600", "[fuel_left]");
  t += type_lines(s);
  t += line(flying ? "0.7" : "0", "[control_rpm]") + line("1", "[control_pitch]") +
       line("1", "[control_mixture]") + line("0", "[trim_angle]");
  // The autopilot holds the start: its height and heading.
  t += line(real(s.alt), "[auto_alt]") + line(real(s.heading), "[auto_beta]");
  t += line("7", "[pilot_flags]") + line(flying ? "0" : "1", "[brakes_on]") +
       line(flying ? "1" : "0", "[engine_on]") + line(flying ? "0" : "1", "[gear_down]") +
       line("1", "[pilot_on]") + line("1", "[light_on]");
  t += line("0", "[flaps_stage]") + line("0", "[abrakes_stage]") +
       line(s.with == shipped::private_route ? "1" : "0", "[next_waypoint]") +
       line("0", "[current_weapon]") + line("0", "[replay_pos]") + "\n";
  t += line("1", "[my_index]") + line(s.cockpit ? "1" : "0", "[in_cockpit]") + "\n";
  t += line("-0.2", "[camera_alfa]") + line(real(s.heading), "[camera_beta]") + "\n";
  t += "// additional data\n\n";
  t += line("0", "[camera_dx]") + line("1", "[camera_dy]") + line("0", "[camera_dz]") + "\n";
  if (s.with == shipped::private_route)
    t += line("1", "[private_waypoints]") + line("3", "[waypoints_num]") + "\n" +
         waypoints(tour, 3) + "\n";
  t += "\n";
  const bool current = s.with == shipped::water_current;
  t += line(current ? "90" : "180", "[current_from]") + line(current ? "1.5" : "0", "[current_speed]") + "\n";
  t += "@\n";
  t += std::string("The ") + s.vehicle + " " + (flying ? "in the air" : "ready to go") + " over the " +
       s.scenery + ".";
  return t;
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
  for (const shipped& s : situations) {
    std::ofstream out(folder / (std::string(s.name) + ".txt"), std::ios::binary);
    out << situation_text(s);
    if (!out || !draw_picture(folder / (std::string(s.name) + ".jpg"), i++)) return false;
  }
  return draw_topo(root / "scenery" / "coast" / "topo.jpg", world_layout::coast_grid,
                   world_layout::coast_height) &&
         draw_topo(root / "scenery" / "reef" / "topo.jpg", world_layout::reef_grid,
                   world_layout::reef_height);
}

// After the sceneries, whose folders the topographic pictures join.
const world_step step("situations", &write_situations);

}  // namespace
