// The vehicle folders of the default world: one vehicle of each type, plus a twin jet, an
// airplane built from an element file, a sailing catamaran and a kit built from components.
// This step writes their text files (vehicle.cfg and the side and effect files, all with
// Windows line ends, as such folders come); the meshes, parts and sounds come with their own
// step.
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "platform/image/image.h"
#include "world_steps.h"

namespace {

namespace fs = std::filesystem;

// One setting a line: the value, a tab, the key.
using settings = std::vector<std::pair<std::string, std::string>>;

std::string crlf(const std::vector<std::string>& lines) {
  std::string s;
  for (const std::string& line : lines) s += line + "\r\n";
  return s;
}

std::string keyed(const settings& values) {
  std::vector<std::string> lines;
  for (const auto& [value, key] : values) lines.push_back(value + "\t[" + key + "]");
  return crlf(lines);
}

bool write_text(const fs::path& path, const std::string& text) {
  fs::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary);
  out << text;
  return static_cast<bool>(out);
}

// A lamp of lights.cfg: its name chooses colour, direction and kind.
std::string lamp(const char* name, const char* size, const char* x, const char* y, const char* z) {
  return std::string(name) + " [light_name] " + size + " [size] " + x + " [x] " + y + " [y] " + z +
         " [z]";
}

std::string lights(const std::vector<std::string>& lamps) {
  std::vector<std::string> lines{std::to_string(lamps.size()) + " [lights_num]"};
  lines.insert(lines.end(), lamps.begin(), lamps.end());
  return crlf(lines);
}

// A grey height map of rivet rows and panel seams for the jet's skin.
bool write_rivets(const fs::path& path) {
  namespace img = platform::image;
  constexpr std::uint32_t size = 64;
  img::image picture;
  std::string error;
  if (!img::create_image(picture, img::format::x8r8g8b8, img::image_type::texture, size, size, 1, 1,
                         error)) {
    return false;
  }
  std::vector<std::uint32_t> pixels;
  for (std::uint32_t y = 0; y < size; ++y) {
    for (std::uint32_t x = 0; x < size; ++x) {
      std::uint32_t grey = 128;
      if (y % 32 == 0 || x % 32 == 0) grey = 80;  // seams
      if (y % 32 == 4 && x % 8 == 4) grey = 200;  // rivet heads
      pixels.push_back(0xFF000000u | grey << 16 | grey << 8 | grey);
    }
  }
  img::encode_pixels(img::format::x8r8g8b8, pixels.data(), picture.surfaces[0].bytes.data(),
                     pixels.size());
  std::vector<std::uint8_t> bytes;
  if (!img::write_bmp(picture, bytes, error) || !img::write_file(path.string(), bytes, error)) {
    std::fprintf(stderr, "%s: %s\n", path.c_str(), error.c_str());
    return false;
  }
  return true;
}

// The settings every airplane shares, before its own. The dihedral damps the roll that the
// engine's torque and the large fin start, also under the autopilot's heading hold.
settings airplane(const settings& own) {
  settings s{{"airplane", "type"},    {"750", "mass"},         {"80", "crew_mass"},
             {"16", "wing_sur"},      {"11", "wing_span"},     {"0.1", "wing_dihedral"},
             {"0.05", "wing_al0"},    {"0.28", "wing_alm"},    {"5.2", "wing_cla"},
             {"0.03", "wing_cd0"},    {"0.05", "wing_cdi"},    {"1", "has_flaps"},
             {"1.4", "main_gear_x"},  {"-1.2", "main_gear_y"}, {"-0.3", "main_gear_z"},
             {"-1.2", "nose_gear_y"}, {"1.8", "nose_gear_z"},  {"160", "motor_hp"},
             {"1.9", "prop_diam"},    {"2700", "rpm_max"},     {"600", "rpm_min"},
             {"0.35", "camera_x"},    {"0.9", "camera_y"},     {"0.3", "camera_z"},
             {"0", "cable_x"},        {"-0.4", "cable_y"},     {"-4", "cable_z"}};
  s.insert(s.end(), own.begin(), own.end());
  return s;
}

// The jeep's settings, with the given ones after them.
settings jeep(const settings& own) {
  settings s{{"auto", "type"},
             {"1500", "mass"},
             {"120", "motor_hp"},
             {"0.6", "steer_angle"},
             {"0.8", "main_gear_x"},
             {"-0.4", "main_gear_y"},
             {"-1.2", "main_gear_z"},
             {"-0.4", "nose_gear_y"},
             {"1.3", "nose_gear_z"},
             {"0.4", "camera_x"},
             {"1.1", "camera_y"},
             {"-0.2", "camera_z"},
             // Its front meets the air: 1.7 m wide and as high, a blunt box.
             {"2.8", "body_area"},
             {"0.6", "body_cd"}};
  s.insert(s.end(), own.begin(), own.end());
  return s;
}

struct folder {
  const char* name;
  settings cfg;
};

const folder folders[] = {
    // Its pilot hangs under the wing: his frame 2.4 m below the wing, his feet near the ground
    // when he stands, and a metre behind the middle, so that lying prone in flight, head
    // forward, he lies under the wing's middle, the eye at his head.
    {"hang_glider",
     {{"hang_glider", "type"},
      {"30", "mass"},
      {"80", "crew_mass"},
      {"hang_pilot", "pilot_name"},
      {"-2.4", "pilot_y"},
      {"-1", "pilot_z"},
      {"14", "wing_sur"},
      {"10", "wing_span"},
      {"1.4", "wing_height"},
      {"0.02", "wing_al0"},
      {"0.3", "wing_alm"},
      {"0.06", "wing_cd0"},
      {"0.5", "camera_y"},
      {"2.1", "camera_z"}}},
    // The light wings fly their whole mass as [mass]: the wing with its pilot and harness.
    {"para_glider",
     {{"para_glider", "type"},
      {"95", "mass"},
      {"85", "crew_mass"},
      {"pilot_a", "pilot_name"},
      {"25", "wing_sur"},
      {"11", "wing_span"},
      // The canopy meets the air at the harness's own angle: it trims at about 9.5 m/s.
      {"0", "wing_al0"},
      {"0.3", "wing_alm"},
      {"0.08", "wing_cd0"},
      // The wing frame sits at the harness, where the canopy swings from: its mesh flies the
      // canopy a span above it, where the wing's lift acts.
      {"0", "wing_x"},
      {"0", "wing_y"},
      {"0", "wing_z"}}},
    // Its slow climb flies the wing at about 0.15 rad: a dihedral above that keeps the spiral
    // stable.
    {"ultralight",
     {{"ultra_light", "type"},
      {"250", "mass"},
      {"12", "wing_sur"},
      {"9", "wing_span"},
      {"0.2", "wing_dihedral"},
      {"50", "motor_hp"},
      {"1.6", "prop_diam"},
      {"6000", "rpm_max"},
      {"0.8", "main_gear_x"},
      {"-0.9", "main_gear_y"},
      {"-0.9", "nose_gear_y"},
      {"1.2", "nose_gear_z"},
      {"0.8", "camera_y"}}},
    {"glider",
     {{"glider", "type"},
      {"300", "mass"},
      {"10.5", "wing_sur"},
      {"15", "wing_span"},
      {"0.01", "wing_cd0"},
      {"0.02", "wing_cdi"},
      {"1", "has_brakes"},
      {"0.4", "main_gear_x"},
      {"-0.5", "main_gear_y"},
      {"0", "main_gear_z"},
      {"-0.4", "nose_gear_y"},
      {"-5", "nose_gear_z"},
      {"0.6", "camera_y"},
      {"1", "camera_z"},
      {"0", "cable_x"},
      {"-0.3", "cable_y"},
      {"2.5", "cable_z"}}},
    // Its own panel in front of the pilot's eye: "panels\\trainer" in its folder.
    {"trainer", airplane({{"pilot_a", "pilot_name"},
                          {"trainer", "panel_name"},
                          {"0.35", "panel_x"},
                          {"0.72", "panel_y"},
                          {"0.85", "panel_z"}})},
    // The trike's mass is its flying mass, its pilot's included: no force counts [crew_mass].
    {"trike",
     {{"trike", "type"},
      {"280", "mass"},
      {"80", "crew_mass"},
      {"pilot_a", "pilot_name"},
      {"15", "wing_sur"},
      {"10", "wing_span"},
      {"1.8", "wing_height"},
      {"60", "motor_hp"},
      {"1.7", "prop_diam"},
      {"0.8", "main_gear_x"},
      {"-0.8", "main_gear_y"},
      {"-0.8", "nose_gear_y"},
      {"1.3", "nose_gear_z"},
      {"0.9", "camera_y"}}},
    {"paraplane",
     {{"paraplane", "type"},
      {"120", "mass"},
      {"80", "crew_mass"},
      {"pilot_a", "pilot_name"},
      {"28", "wing_sur"},
      {"11", "wing_span"},
      {"25", "motor_hp"},
      {"1.2", "prop_diam"},
      {"0.12", "wing_al0"}}},
    {"autogyro",
     {{"autogyro", "type"},
      {"300", "mass"},
      {"100", "motor_hp"},
      {"1.7", "prop_diam"},
      {"4.2", "rotor_radius"},
      {"0.2", "rotor_chord"},
      {"2.2", "rotor_height"},
      {"25", "rotor_mass"},
      {"0.7", "main_gear_x"},
      {"-0.8", "main_gear_y"},
      {"-0.8", "nose_gear_y"},
      {"1.2", "nose_gear_z"},
      {"1", "camera_y"}}},
    // Its tail rotor shares the main rotor's blade settings: at a zero-lift pitch of 0 it pushes
    // nothing with the pedals centred, so the helicopter holds its heading while no drive reaction
    // turns it (the realistic effects off); the main rotor's collective spans 0 to 0.2 rad and
    // hovers near three quarters of it, where the autopilot's collective holds its height. The
    // rotor turns so that the drive's reaction yaws the nose against the tail rotor's push.
    {"helicopter",
     {{"helicopter", "type"},
      {"800", "mass"},
      {"200", "motor_hp"},
      {"5", "rotor_radius"},
      {"0.1", "rotor_chord"},
      {"2", "rotor_height"},
      {"2", "num_blades"},
      {"60", "rotor_mass"},
      {"0", "rotor_al0"},
      {"0.2", "rotor_alm"},
      {"1", "ccw_rotor"},
      // The skids run a metre ahead of and behind the centre of mass: it sits level on them and
      // lifts off level, where skids further aft would tip it nose up and fly it backwards.
      {"1", "has_skids"},
      {"1", "main_gear_x"},
      {"-1.3", "main_gear_y"},
      {"-1", "main_gear_z"},
      {"-1.3", "nose_gear_y"},
      {"1", "nose_gear_z"},
      {"0.35", "camera_x"},
      {"0.7", "camera_y"},
      {"1.2", "camera_z"}}},
    {"jeep", jeep({})},
    // The jeep that drives into the water and on: its engine pushes it there too.
    {"amphib", jeep({{"amphib", "engine_type"}})},
    {"launch",
     {{"boat", "type"},
      {"2000", "mass"},
      {"8", "boat_length"},
      // Its waterline 0.75 m over the keel, the centre of gravity just under it.
      {"0.75", "boat_alt"},
      {"0.6", "boat_cgy"},
      {"150", "motor_hp"},
      {"0.5", "prop_diam"},
      {"1", "hide_water"},
      {"0", "camera_x"},
      {"2", "camera_y"},
      {"-1", "camera_z"}}},
    {"submarine",
     {{"sub", "type"},
      {"20000", "mass"},
      {"30", "boat_length"},
      {"3", "body_alt"},
      {"1000", "motor_hp"},
      {"1.5", "prop_diam"},
      {"0", "camera_x"},
      {"3.5", "camera_y"},
      {"2", "camera_z"}}},
    // Envelope, basket, burner, full tanks and two aboard: at the start's 95 degrees the 2500 m3
    // of hot air lift a little less than that, so that it rests on the ground until the burner
    // heats it. The envelope loses 0.6 degrees a second through its fabric: the burner at full
    // heats it by 0.4 a second, holds it at 60 % and the valve open cools it by 1.6, so that
    // the balloon stops climbing within seconds of the valve opening after a long burn.
    {"balloon",
     {{"balloon", "type"},
      {"680", "mass"},
      {"1", "is_hot_air"},
      {"2500", "volume"},
      // The envelope's cross-section, an 8.4 m radius round a 2500 m3 sphere, meets the air.
      {"220", "body_area"},
      {"1", "input_rate"},
      {"0.6", "output_rate"},
      {"0", "camera_y"},
      {"1.5", "camera_z"}}},
    // The quad's arms are its 0.12 m propellers (the mesh's discs); the arm speed is the motor's
    // rpm over the blade radius, so rpm and chord are those at which half throttle hovers the
    // 1.5 kg frame with the propellers' tips near 80 m/s. Its mixer runs once a frame on a light
    // frame: small gains keep its attitude and height loops steady at frames of a fifth of a
    // second, as the raised simulation rate gives them.
    {"quad",
     {{"quad_rotor", "type"},
      {"1.5", "mass"},
      {"4", "num_props"},
      {"0.5", "motor_hp"},
      {"0.25", "prop_diam"},
      {"3000", "rpm_max"},
      {"0.12", "rotor_radius"},
      {"0.044", "rotor_chord"},
      {"0.02", "rotation_gain"},
      {"0.05", "orientation_gain"},
      {"0.02", "position_gain"},
      {"0.02", "control_gain"},
      {"0.05", "altitude_gain"},
      {"pilot_a", "pilot_name"},
      {"1", "camera_upright"},
      {"0", "camera_z"},
      // On the harbour's side: its flak spares the quad rotor that starts on the quay.
      {"2", "axis_allied"}}},
    {"jet", airplane({{"10000", "mass"},
                      {"jetab", "engine_type"},
                      {"2", "num_props"},
                      {"60000", "max_thrust"},
                      {"30", "wing_sur"},
                      {"10", "wing_span"},
                      {"1", "has_brakes"},
                      {"12000", "max_altitude"},
                      {"9", "max_g"},
                      {"1", "axis_allied"}})},
    {"trainer_el", airplane({})},
    {"catamaran",
     {{"boat", "type"},
      {"4000", "mass"},
      {"12", "boat_length"},
      {"1", "boat_alt"},
      {"1", "has_sails"},
      {"1", "has_catamaran"},
      {"1", "has_deck"},
      {"1", "deck_alt"},
      {"30", "sur_sailb"},
      {"15", "sur_sails"},
      {"40", "sur_spin"},
      {"0.7", "upwind_angle"},
      {"40", "motor_hp"},
      {"0", "camera_x"},
      {"2.5", "camera_y"},
      {"-3", "camera_z"}}},
    {"kit", {{"ultra_light", "type"}, {"280", "mass"}, {"60", "motor_hp"}, {"0.9", "camera_y"}}},
};

// An airplane's tree: the body, contacts and gear, a bumper, the wings, tail and body drag, a
// variable-pitch motor, a frame carrying the tail, the cable and hook, and the pilot's mass.
std::string trainer_elements() {
  return crlf({
      "// training airplane as force elements",
      "body\t[element]",
      "750\t[mass]",
      "1500\t[i_xx]",
      "2600\t[i_yy]",
      "1300\t[i_zz]",
      "",
      "point\t[element]",
      "0\t[x]",
      "1.2\t[y]",
      "-6\t[z]",
      "",
      "wheel\t[element]",
      "-1.4\t[x]",
      "-1.2\t[y]",
      "-0.3\t[z]",
      "brake\t[control]",
      "",
      "wheel\t[element]",
      "1.4\t[x]",
      "-1.2\t[y]",
      "-0.3\t[z]",
      "brake\t[control]",
      "",
      "wheel\t[element]",
      "0\t[x]",
      "-1.2\t[y]",
      "1.8\t[z]",
      "nosew\t[control]",
      "",
      "bumper\t[element]",
      "0\t[x]",
      "0\t[y]",
      "3\t[z]",
      "1\t[full_bumper]",
      "",
      "wing\t[element]",
      "-2.75\t[x]",
      "0.5\t[y]",
      "0\t[z]",
      "8\t[wing_sur]",
      "wingl\t[control]",
      "",
      "wing\t[element]",
      "2.75\t[x]",
      "0.5\t[y]",
      "0\t[z]",
      "8\t[wing_sur]",
      "wingr\t[control]",
      "",
      "drag\t[element]",
      "0\t[x]",
      "0\t[y]",
      "0\t[z]",
      "1.2\t[wing_sur]",
      "0.4\t[wing_cd0]",
      "",
      "motor\t[element]",
      "propvp\t[motor_type]",
      "0\t[x]",
      "0\t[y]",
      "2\t[z]",
      "160\t[motor_hp]",
      "1.9\t[prop_diam]",
      "2700\t[rpm_max]",
      "600\t[rpm_min]",
      "1\t[prop_wash]",
      "",
      "frame\t[element]",
      "0\t[x]",
      "0\t[y]",
      "-5.5\t[z]",
      "",
      "wing\t[element]",
      "0\t[x]",
      "0\t[y]",
      "0\t[z]",
      "3\t[wing_sur]",
      "0\t[wing_al0]",
      "0.5\t[prop_wash]",
      "elevator\t[control]",
      "",
      "wing\t[element]",
      "0\t[x]",
      "0.6\t[y]",
      "0\t[z]",
      "1.5708\t[gama]",
      "1.5\t[wing_sur]",
      "rudder\t[control]",
      "",
      "end\t[element]",
      "",
      "cable\t[element]",
      "0\t[x]",
      "-0.4\t[y]",
      "-4\t[z]",
      "",
      "hook\t[element]",
      "0\t[x]",
      "-0.6\t[y]",
      "1\t[z]",
      "",
      "mass\t[element]",
      "0\t[x]",
      "0.5\t[y]",
      "0.3\t[z]",
      "80\t[mass]",
      "",
  });
}

bool write_kit(const fs::path& root) {
  const fs::path kit = root / "vehicles" / "kit";
  return write_text(kit / "components.cfg",
                    crlf({"// the kit aircraft: its own fuselage and the shared wing",
                          "fuselage 0 0 0", "wing 0 1.1 0.2"})) &&
         write_text(kit / "components" / "fuselage.cfg", crlf({"body [element]",
                                                               "280 [mass]",
                                                               "600 [i_xx]",
                                                               "900 [i_yy]",
                                                               "500 [i_zz]",
                                                               "wheel [element]",
                                                               "-0.9 [x]",
                                                               "-0.9 [y]",
                                                               "-0.2 [z]",
                                                               "wheel [element]",
                                                               "0.9 [x]",
                                                               "-0.9 [y]",
                                                               "-0.2 [z]",
                                                               "wheel [element]",
                                                               "0 [x]",
                                                               "-0.9 [y]",
                                                               "1.4 [z]",
                                                               "nosew [control]",
                                                               "motor [element]",
                                                               "prop [motor_type]",
                                                               "0 [x]",
                                                               "0 [y]",
                                                               "2 [z]",
                                                               "60 [motor_hp]",
                                                               "1.6 [prop_diam]",
                                                               "wing [element]",
                                                               "0 [x]",
                                                               "0 [y]",
                                                               "-3.3 [z]",
                                                               "2 [wing_sur]",
                                                               "elevator [control]",
                                                               "wing [element]",
                                                               "0 [x]",
                                                               "0.4 [y]",
                                                               "-3.3 [z]",
                                                               "1.5708 [gama]",
                                                               "1 [wing_sur]",
                                                               "rudder [control]",
                                                               "point [element]",
                                                               "0 [x]",
                                                               "0.7 [y]",
                                                               "-3.5 [z]"})) &&
         write_text(root / "components" / "wing.cfg",
                    crlf({"wing [element]", "-2.25 [x]", "6 [wing_sur]", "wingl [control]",
                          "wing [element]", "2.25 [x]", "6 [wing_sur]", "wingr [control]"}));
}

bool write_vehicles(const fs::path& root) {
  const fs::path v = root / "vehicles";
  for (const folder& f : folders) {
    if (!write_text(v / f.name / "vehicle.cfg", keyed(f.cfg))) return false;
  }
  const std::vector<std::pair<fs::path, std::string>> files = {
      // Wing-tip lamps: the trainer's trails are made from them at its first load.
      {v / "trainer" / "lights.cfg",
       lights({lamp("RedLeft", "0.15", "-5", "0", "0"), lamp("GreenRight", "0.15", "5", "0", "0"),
               lamp("WhiteStrobe", "0.2", "0", "1.6", "-6"),
               lamp("WhiteBack", "0.15", "0", "0.5", "-6.5")})},
      {v / "trainer" / "views.cfg", crlf({"2", "0.35 0.9 0.3", "-0.35 0.9 0.3"})},
      // The rate value 483 scrolls the flames' texture at 1449 / 483 = 3 a second.
      {v / "jet" / "flames.cfg",
       crlf({"2 [flames_num]",
             "0.6 [flame_x] 0 [flame_y] -7 [flame_z] 1 [scale] 483 [rate] 1 [trail]",
             "-0.6 [flame_x] 0 [flame_y] -7 [flame_z] 1 [scale] 483 [rate] 1 [trail]"})},
      {v / "jet" / "smokes.cfg", keyed({{"2", "smokes_num"},
                                        {"0.6", "smoke_x"},
                                        {"0", "smoke_y"},
                                        {"-7.5", "smoke_z"},
                                        {"90", "smoke_r"},
                                        {"90", "smoke_g"},
                                        {"90", "smoke_b"},
                                        {"0.6", "smoke_s"},
                                        {"-0.6", "smoke_x"},
                                        {"0", "smoke_y"},
                                        {"-7.5", "smoke_z"},
                                        {"90", "smoke_r"},
                                        {"90", "smoke_g"},
                                        {"90", "smoke_b"},
                                        {"0.6", "smoke_s"}})},
      {v / "jet" / "trails.cfg",
       "2\t[trails_num]\r\n\r\n-5\t[trail_x]\r\n0\t[trail_y]\r\n-1\t[trail_z]\r\n0.3\t[diameter]"
       "\r\n\r\n5\t[trail_x]\r\n0\t[trail_y]\r\n-1\t[trail_z]\r\n0.3\t[diameter]\r\n"},
      {v / "jet" / "effects.cfg", crlf({"1", "vehicle 0.6 1 rivets.bmp"})},
      {v / "jet" / "lights.cfg", lights({lamp("WhiteStrobeLeft", "0.2", "-5", "0", "-1"),
                                         lamp("WhiteStrobeRight", "0.2", "5", "0", "-1"),
                                         lamp("RedStrobeBelly", "0.2", "0", "-1", "0"),
                                         lamp("WhiteBeam", "0.3", "0", "-0.8", "4")})},
      // Side lights on the cabin, the stern light and the masthead light.
      {v / "launch" / "lights.cfg",
       lights({lamp("RedLeft", "0.15", "-1.2", "1.5", "1"),
               lamp("GreenRight", "0.15", "1.2", "1.5", "1"),
               lamp("WhiteBack", "0.15", "0", "1", "-3.5"),
               lamp("WhiteMast", "0.2", "0", "3.5", "0.5")})},
      {v / "launch" / "cargo.cfg", crlf({"3", "0 1 1", "0 1 -1", "0 1 -2.5"})},
      // Steam for the horn: a negative colour makes a horn smoke.
      {v / "launch" / "smokes.cfg", keyed({{"1", "smokes_num"},
                                           {"0", "smoke_x"},
                                           {"2.5", "smoke_y"},
                                           {"0.5", "smoke_z"},
                                           {"-200", "smoke_r"},
                                           {"200", "smoke_g"},
                                           {"200", "smoke_b"},
                                           {"0.3", "smoke_s"}})},
      {v / "catamaran" / "pilot0.cfg",
       crlf({"deckhand", "0 [x_pos] 1.2 [y_pos] -3 [z_pos] 3.1416 [alfa]",
             "0 [loop0] 30 [loop1] 30 [steer0] 45 [steer1] 45 [sailb0] 60 [sailb1]", "2 [delay]"})},
      // No pilot1.cfg: figure 2 waits for it and is never loaded.
      {v / "catamaran" / "pilot2.cfg",
       crlf({"deckhand", "1.5 [x_pos] 1.2 [y_pos] 2 [z_pos]", "0 [loop0] 60 [loop1]"})},
      {v / "trainer_el" / "elements.cfg", trainer_elements()},
  };
  for (const auto& [path, text] : files) {
    if (!write_text(path, text)) return false;
  }
  const std::string car_lamps = lights(
      {lamp("Brakes", "0.1", "0", "0.6", "-2"), lamp("BlinkerLeft", "0.08", "-0.5", "0.7", "2"),
       lamp("BlinkerRight", "0.08", "0.5", "0.7", "2"), lamp("Reverse", "0.1", "0", "0.5", "-2.1"),
       lamp("Beam", "0.2", "0", "0.7", "2.2")});
  for (const char* car : {"jeep", "amphib"}) {
    if (!write_text(v / car / "lights.cfg", car_lamps)) return false;
  }
  return write_rivets(v / "jet" / "rivets.bmp") && write_kit(root);
}

const world_step step("vehicles", &write_vehicles);

}  // namespace
