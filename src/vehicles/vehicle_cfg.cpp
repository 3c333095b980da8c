// vehicle.cfg: one setting a line (a value, white space, the key in square brackets), keys
// compared exactly in the order of the table below; then the position scaling and the clamps.
#include <algorithm>
#include <cstring>
#include <string>

#include "app/d3d_app.h"
#include "platform/os/numbers.h"
#include "vehicles/vehicle_local.h"

using vehicle_files::cfg_key;
using vehicle_files::value_kind;

namespace {

// The limit is inclusive: a line of 255 characters is read whole and reading goes on, while one of
// 256 loses its last character and is the last line read.
constexpr std::size_t max_line = 255;
// Counts empty lines in a row, so any line with text, even one skipped for its "//", starts the
// count again.
constexpr int max_empty_lines = 100;

// This helper and the two below build a table row whose single non-null member pointer matches its
// kind. parse_cfg_line picks the pointer by kind and uses it without a null test, so a row must
// not pair a kind with another kind's field.
constexpr cfg_key real(std::string_view key, float vehicle::*field) {
  return {key, value_kind::real, field, nullptr, nullptr};
}
constexpr cfg_key whole(std::string_view key, std::int32_t vehicle::*field) {
  return {key, value_kind::whole, nullptr, field, nullptr};
}
constexpr cfg_key text(std::string_view key, char (vehicle::*field)[vehicle::name_size]) {
  return {key, value_kind::text, nullptr, nullptr, field};
}

using v = vehicle;
// Two keys may share a field: "[body_alt]" and "[boat_alt]" both write boat_alt, and the
// "[parachute_x]" group writes the hook fields. When a file holds both, the later line wins. The
// type and engine rows name no field because parse_cfg_line handles them itself.
const cfg_key cfg_keys[] = {
    {"[type]", value_kind::type_word},
    real("[mass]", &v::mass),
    real("[crew_mass]", &v::crew_mass),
    text("[pilot_name]", &v::pilot_name),
    text("[eject_name]", &v::eject_name),
    real("[wing_sur]", &v::wing_sur),
    real("[wing_span]", &v::wing_span),
    real("[wing_dihedral]", &v::wing_dihedral),
    real("[wing_height]", &v::wing_height),
    real("[wing_al0]", &v::wing_al0),
    real("[wing_alm]", &v::wing_alm),
    real("[wing_cla]", &v::wing_cla),
    real("[wing_cd0]", &v::wing_cd0),
    real("[wing_cdi]", &v::wing_cdi),
    real("[cd_flaps]", &v::cd_flaps),
    real("[al_flaps]", &v::al_flaps),
    real("[cd_spoilers]", &v::cd_spoilers),
    real("[al_spoilers]", &v::al_spoilers),
    real("[cd_gear]", &v::cd_gear),
    real("[body_area]", &v::body_area),
    real("[body_cd]", &v::body_cd),
    real("[cockpit_size]", &v::cockpit_size),
    real("[scale_factor]", &v::scale_factor),
    real("[auto_pilot_gain]", &v::auto_pilot_gain),
    real("[thruster_power]", &v::thruster_power),
    real("[boat_length]", &v::boat_length),
    real("[boat_alt]", &v::boat_alt),
    real("[boat_cgy]", &v::boat_cgy),
    real("[hydro_cruise]", &v::hydro_cruise),
    real("[hydro_angle]", &v::hydro_angle),
    real("[hydro_alt]", &v::hydro_alt),
    real("[body_alt]", &v::boat_alt),
    real("[body_cgy]", &v::boat_cgy),
    real("[sur_sailb]", &v::sur_sailb),
    real("[sur_sails]", &v::sur_sails),
    real("[sur_spin]", &v::sur_spin),
    real("[clmax_sailb]", &v::clmax_sailb),
    real("[clmax_sails]", &v::clmax_sails),
    real("[almax_sailb]", &v::almax_sailb),
    real("[almax_sails]", &v::almax_sails),
    real("[almin_sailb]", &v::almin_sailb),
    real("[almin_sails]", &v::almin_sails),
    real("[upwind_angle]", &v::upwind_angle),
    real("[prop_walk]", &v::prop_walk),
    real("[pilot_x]", &v::pilot_x),
    real("[pilot_y]", &v::pilot_y),
    real("[pilot_z]", &v::pilot_z),
    real("[pilot_scale]", &v::pilot_scale),
    real("[parachute_scale]", &v::parachute_scale),
    real("[wave_scale]", &v::wave_scale),
    real("[smoke_scale]", &v::smoke_scale),
    real("[main_gear_x]", &v::main_gear_x),
    real("[main_gear_y]", &v::main_gear_y),
    real("[main_gear_z]", &v::main_gear_z),
    real("[nose_gear_y]", &v::nose_gear_y),
    real("[nose_gear_z]", &v::nose_gear_z),
    real("[gear_min_kf]", &v::gear_min_kf),
    real("[gear_max_kf]", &v::gear_max_kf),
    whole("[has_skids]", &v::has_skids),
    whole("[has_floats]", &v::has_floats),
    real("[camera_x]", &v::camera_x),
    real("[camera_y]", &v::camera_y),
    real("[camera_z]", &v::camera_z),
    real("[wing_x]", &v::wing_x),
    real("[wing_y]", &v::wing_y),
    real("[wing_z]", &v::wing_z),
    real("[cable_x]", &v::cable_x),
    real("[cable_y]", &v::cable_y),
    real("[cable_z]", &v::cable_z),
    real("[hook_x]", &v::hook_x),
    real("[hook_y]", &v::hook_y),
    real("[hook_z]", &v::hook_z),
    real("[parachute_x]", &v::hook_x),
    real("[parachute_y]", &v::hook_y),
    real("[parachute_z]", &v::hook_z),
    real("[vario_climb]", &v::vario_climb),
    real("[vario_sink]", &v::vario_sink),
    real("[sink_max]", &v::sink_max),
    real("[max_tilt]", &v::max_tilt),
    real("[max_g]", &v::max_g),
    real("[min_g]", &v::min_g),
    whole("[has_engine]", &v::has_engine),
    {"[engine_type]", value_kind::engine_word},
    real("[fuel_time]", &v::fuel_time),
    real("[rpm_max]", &v::rpm_max),
    real("[rpm_min]", &v::rpm_min),
    real("[motor_hp]", &v::motor_hp),
    real("[prop_diam]", &v::prop_diam),
    real("[max_thrust]", &v::max_thrust),
    real("[max_altitude]", &v::max_altitude),
    whole("[num_props]", &v::num_props),
    whole("[ccw_left]", &v::ccw_left),
    whole("[ccw_right]", &v::ccw_right),
    whole("[ccw_rotor]", &v::ccw_rotor),
    whole("[has_gear]", &v::has_gear),
    whole("[has_flaps]", &v::has_flaps),
    whole("[has_brakes]", &v::has_brakes),
    whole("[has_rcs]", &v::has_rcs),
    whole("[has_vector]", &v::has_vector),
    whole("[has_sails]", &v::has_sails),
    whole("[has_catamaran]", &v::has_catamaran),
    whole("[has_azipods]", &v::has_azipods),
    text("[panel_name]", &v::panel_name),
    real("[panel_x]", &v::panel_x),
    real("[panel_y]", &v::panel_y),
    real("[panel_z]", &v::panel_z),
    real("[panel_scale]", &v::panel_scale),
    real("[panel_alfa]", &v::panel_alfa),
    real("[panel_beta]", &v::panel_beta),
    real("[panel_gama]", &v::panel_gama),
    whole("[num_blades]", &v::num_blades),
    real("[rotor_radius]", &v::rotor_radius),
    real("[rotor_chord]", &v::rotor_chord),
    real("[rotor_height]", &v::rotor_height),
    real("[rotor_tilt]", &v::rotor_tilt),
    real("[rotor_mass]", &v::rotor_mass),
    real("[spool_rpm]", &v::spool_rpm),
    real("[rotor_cla]", &v::rotor_cla),
    real("[rotor_cd0]", &v::rotor_cd0),
    real("[rotor_cdi]", &v::rotor_cdi),
    real("[rotor_al0]", &v::rotor_al0),
    real("[rotor_alm]", &v::rotor_alm),
    whole("[has_deck]", &v::has_deck),
    real("[deck_alt]", &v::deck_alt),
    whole("[hide_water]", &v::hide_water),
    whole("[is_hot_air]", &v::is_hot_air),
    real("[input_rate]", &v::input_rate),
    real("[output_rate]", &v::output_rate),
    real("[volume]", &v::volume),
    real("[doors_angle]", &v::doors_angle),
    real("[doors_move]", &v::doors_move),
    real("[sweeps_angle]", &v::sweeps_angle),
    real("[thrust_angle]", &v::thrust_angle),
    real("[steer_angle]", &v::steer_angle),
    real("[folds_angle]", &v::folds_angle),
    real("[revs_angle]", &v::revs_angle),
    whole("[axis_allied]", &v::axis_allied),
    whole("[has_camera]", &v::has_camera),
    whole("[camera_upright]", &v::camera_upright),
    real("[orientation_gain]", &v::orientation_gain),
    real("[rotation_gain]", &v::rotation_gain),
    real("[position_gain]", &v::position_gain),
    real("[altitude_gain]", &v::altitude_gain),
    real("[control_gain]", &v::control_gain),
    real("[power_gain]", &v::power_gain),
    real("[acro_gain]", &v::acro_gain),
    real("[speed_gain]", &v::speed_gain),
    real("[climb_gain]", &v::climb_gain),
};
// Adding or removing a row means changing this number too, so a row lost by accident stops the
// build.
static_assert(std::size(cfg_keys) == 148);

// Type words in code order: the first one found in the line names the type, so
// "hang_glider" wins over "glider" and "autogyro" over "auto".
constexpr std::string_view type_words[] = {
    "hang_glider", "para_glider", "ultra_light", "glider", "airplane", "trike",   "paraplane",
    "autogyro",    "helicopter",  "auto",        "boat",   "sub",      "balloon", "quad_rotor"};
// A word's index is stored directly as the type code, so the words must follow the order of the
// type constants. This checks only the count; two swapped words would still build.
static_assert(std::size(type_words) == type_none);

// Engine words in code order: every one found sets the code, so the last wins ("jetab" over
// "jet", "waterjet" over "jet").
constexpr std::string_view engine_words[] = {"prop", "vpitch", "jet",    "jetab",   "rocket",
                                             "car",  "boat",   "amphib", "waterjet"};

// The first word of a line.
std::string_view first_word(std::string_view line) {
  // A line without words gives an empty view.
  vehicle_files::word_reader words(line);
  std::string_view word;
  return words.next(word) ? word : std::string_view();
}

// A file cut short in the middle of a tag: its last line has no end and its tag no "]". The
// values before it stand; the log says the file is incomplete.
bool ends_inside_a_tag(std::string_view file) {
  // A final line break means the last line is complete. The empty test must come first, because
  // back() on an empty view is undefined.
  if (file.empty() || file.back() == '\n') return false;
  const std::size_t start = file.find_last_of('\n');
  // With no line break at all, the whole file is its own last line.
  const std::string_view last = file.substr(start == std::string_view::npos ? 0 : start + 1);
  const std::size_t open = last.find('[');
  // The search for "]" starts at the "[", so an earlier stray "]" does not count. A file ending in
  // "80 [ma" gives true, one ending in "80 [mass]" gives false.
  return open != std::string_view::npos && last.find(']', open) == std::string_view::npos;
}

}  // namespace

namespace vehicle_files {

// The key is passed with its brackets, as the table spells it. The index is built on the first
// call and reused for later lines; callers must expect null for an unknown key.
const cfg_key* find_cfg_key(std::string_view key) {
  // The keys are distinct, so the one exact match is the first in table order.
  static const key_index index(cfg_keys);
  return index.find(key);
}

}  // namespace vehicle_files

// Returns false, before any scaling or clamping, when the path or the text can't be had. Otherwise
// it returns true even if some lines were not understood or the file ends early, since the result
// of parse_cfg_line is not used.
bool vehicle::read_vehicle_cfg() {
  std::string path, file;
  if (!folder_path(path, "vehicle.cfg") || !vehicle_files::read_text(path, file)) return false;
  vehicle_files::line_reader lines(file);
  std::string_view line;
  int empty_lines = 0;
  while (empty_lines < max_empty_lines && lines.next(line)) {
    // A longer line is cut, read as far as it goes and ends the file.
    const bool cut = line.size() > max_line;
    if (cut) line = line.substr(0, max_line);
    // A "//" anywhere drops the whole line, not just the text after it: "80 [mass] // dry" sets
    // nothing. The cut comes first, so a "//" past the limit is not seen.
    if (line.find("//") == std::string_view::npos) parse_cfg_line(line);
    empty_lines = line.empty() ? empty_lines + 1 : 0;
    if (cut) break;
  }
  if (ends_inside_a_tag(file)) app.log("%s ends early", path.c_str());
  // Both steps wait until the last line is read, because keys may come in any order: the scale
  // factor can stand below the positions it applies to, and the clamps combine several keys. The
  // scaling multiplies in place, so it must run once per load.
  scale_positions();
  clamp_parameters();
  return true;
}

// True means the key was known, not that a value was stored: a number that can't be read or a name
// that is refused still gives true.
bool vehicle::parse_cfg_line(std::string_view line) {
  const std::size_t open = line.find('[');
  // Without a "[" close takes the same npos, so the one test below covers both a missing "[" and a
  // missing "]".
  const std::size_t close = open == std::string_view::npos ? open : line.find(']', open);
  if (close == std::string_view::npos) return false;
  // The length takes in both brackets: in "80 [mass]" open is 3 and close is 8, so six characters,
  // "[mass]", are looked up.
  const std::string_view key = line.substr(open, close - open + 1);
  const cfg_key* k = vehicle_files::find_cfg_key(key);
  if (!k) {
    // An unknown key costs only its own line; the caller goes on with the next.
    app.log("Paramter not recognized %s on %s", std::string(key).c_str(), name);
    return false;
  }
  switch (k->kind) {
    case value_kind::real:
      // The whole line is passed because the value stands at its start, ahead of the key.
      platform::os::read_leading_float(line, this->*k->real);
      break;
    case value_kind::whole:
      platform::os::read_leading_int(line, this->*k->whole);
      break;
    case value_kind::text: {
      const std::string_view word = first_word(line);
      // A refused name leaves the field as it was.
      if (vehicle_files::usable_name(word)) vehicle_files::copy_text(this->*k->text, word);
      break;
    }
    case value_kind::type_word:
      // If no word matches, type keeps its earlier value, and the defaults below are applied for
      // that one.
      for (std::size_t code = 0; code < std::size(type_words); ++code) {
        if (line.find(type_words[code]) != std::string_view::npos) {
          type = static_cast<std::int32_t>(code);
          break;
        }
      }
      // The defaults are written at the moment the type line is read, so line order matters. For a
      // boat, a "[max_g]" of 6 below the type line stays 6, while the same line above it is
      // overwritten with 12.
      apply_type_defaults();
      break;
    case value_kind::engine_word:
      // There is no break here, unlike the type loop. For "waterjet" the word "jet" first sets 2,
      // then "waterjet" sets 8. With no match, engine_type keeps what the type defaults or an
      // earlier line gave it.
      for (std::size_t code = 0; code < std::size(engine_words); ++code) {
        if (line.find(engine_words[code]) != std::string_view::npos) {
          engine_type = static_cast<std::int32_t>(code);
        }
      }
      break;
  }
  return true;
}

// Overwrites only the fields named under the current type; all others keep their values.
void vehicle::apply_type_defaults() {
  // Shared by the auto, boat, sub and quad rotor cases. Unless a later line changes max_g, its 12
  // makes g_limit_factor 5 / 12, about 0.42, in clamp_parameters.
  const auto rugged = [this] {
    sink_max = -25.0f;
    max_g = 12.0f;
    min_g = -12.0f;
  };
  switch (type) {
    case type_hang_glider:
    case type_para_glider:
    case type_glider:
      vario_climb = 1.0f;
      vario_sink = -3.0f;
      engine_type = engine_prop;
      break;
    case type_ultralight:
    case type_airplane:
    case type_trike:
    case type_paraplane:
    case type_autogyro:
      has_engine = 1;
      engine_type = engine_prop;
      break;
    case type_helicopter:
      // engine_type is left alone here, so it comes from an engine line or from its earlier value.
      has_engine = 1;
      break;
    case type_auto:
      // The "[body_cgy]" key writes this same field, so a car's file can replace the value below
      // its type line.
      boat_cgy = -0.5f;
      rugged();
      has_engine = 1;
      engine_type = engine_car;
      break;
    case type_boat:
      rugged();
      has_engine = 1;
      engine_type = engine_boat;
      wing_al0 = 0.0f;
      wing_alm = 0.3f;
      wing_cd0 = 0.1f;
      wing_cdi = 0.1f;
      break;
    case type_sub:
      rugged();
      has_engine = 1;
      engine_type = engine_boat;
      break;
    case type_balloon:
      // The one case that clears has_engine; the glider types leave it untouched.
      has_engine = 0;
      engine_type = engine_prop;
      break;
    case type_quad_rotor:
      has_camera = 1;
      has_engine = 1;
      rugged();
      break;
    default:
      break;
  }
}

void vehicle::scale_positions() {
  // A factor of 0 means no scaling; multiplying by it would move every listed position to the
  // origin.
  if (scale_factor == 0.0f) return;
  // Only these fields are scaled; the wing, cable and hook positions stay as the file gives them.
  // With a factor of 2, a pilot_y of 1.5 becomes 3.
  for (float* p :
       {&main_gear_x, &main_gear_y, &main_gear_z, &nose_gear_y, &nose_gear_z, &pilot_x, &pilot_y,
        &pilot_z, &camera_x, &camera_y, &camera_z, &panel_x, &panel_y, &panel_z, &panel_scale}) {
    *p *= scale_factor;
  }
}

// The order matters: mass is raised before rotor_mass uses it, rpm_min before rpm_max, and
// boat_alt before the hull area is worked out.
void vehicle::clamp_parameters() {
  mass = std::max(mass, 1.0f);
  fuel_time = std::max(fuel_time, 1.0f);
  // The rotor has at least 3 percent of the vehicle's mass: for a mass of 1000, anything below 30
  // is raised to 30.
  rotor_mass = std::max(rotor_mass, 0.03f * mass);
  boat_alt = std::max(boat_alt, 0.1f);
  wing_sur = std::max(wing_sur, 1.0f);
  // Stays 1 for a max_g up to 5 and falls above that: a max_g of 10 gives 0.5. The inner max also
  // keeps the divisor from reaching zero.
  g_limit_factor = 5.0f / std::max(5.0f, max_g);
  rpm_min = std::max(rpm_min, 0.0f);
  // Keeps the range from being empty: a minimum of -50 and a maximum of 0 become 0 and 1.
  rpm_max = std::max(rpm_max, rpm_min + 1.0f);
  if (type == type_airplane && num_props >= 2) twin_engines = 1;
  if (type == type_quad_rotor) {
    // Unlike the type defaults, these settings come after the file is read, so they override its
    // "[wing_alm]" and "[has_engine]" lines.
    wing_alm = 1.5707964f;
    has_engine = 1;
    num_props = std::clamp(num_props, 0, max_quad_arms);
  }
  if (type == type_boat || type == type_sub) {
    // A deck takes precedence over a "[hide_water]" line.
    if (has_deck) hide_water = 0;
    // The drag area grows to the hull's side while area times coefficient stays the same; an
    // area that is still 0 keeps the coefficient.
    const float area = std::max(body_area, boat_length * 0.2f * boat_alt);
    // Must run before body_area is replaced, as it needs the old area. With boat_length 50 and
    // boat_alt 2 the side is 50 * 0.2 * 2 = 20; a body_area of 10 with body_cd 0.4 becomes 20 with
    // 0.2, and the product is still 4.
    if (area != 0.0f) body_cd *= body_area / area;
    body_area = area;
    // Only a boat has its throttles set here; a sub keeps the values it had.
    if (type == type_boat) throttle[0] = throttle[1] = throttle[2] = 0.5f;
  }
}
