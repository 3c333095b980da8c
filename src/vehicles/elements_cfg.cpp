// elements.cfg: a vehicle's force-point tree element by element (and the files of its
// components, in the same format), the writer that puts a tree back, the scan that derives the
// vehicle's special points, flags and totals from the element list, and the list's editing.
#include <cmath>
#include <cstring>
#include <iterator>
#include <string>

#include "app/d3d_app.h"
#include "platform/math/math.h"
#include "platform/os/numbers.h"
#include "scene_graph/mesh.h"
#include "vehicles/body_point.h"
#include "vehicles/vehicle_local.h"

namespace {

// A line longer than this ends the reading, comment lines included, because the length is tested
// first. The elements read up to then are kept and the closing steps still run.
constexpr std::size_t max_line = 255;
// Counts blank and comment lines in a row; the count restarts at each line with content, so a long
// file with scattered comments is still read to its end.
constexpr int max_skipped_lines = 100;
constexpr float pi = 3.14159265f;

// A frame group is open from a frame element to the next top-level element; the writer closes
// it with an "end" line. The flag belongs to the writer, not to one file: a group left open at
// the end of one save is closed before the first top-level element of the next.
bool frame_group_open = false;

// The flame settings of element files carry over from line to line and from file to file.
struct {
  float diameter = 0.0f;
  float temperature = 0.0f;
  float smoke = 0.0f;
  float offset = 0.0f;
} flame_settings;

// Kind words, tested in this order; the first contained in the element's word wins, and a word
// with none of them ends a frame group like "end" (-1).
struct kind_word {
  std::string_view word;
  std::int32_t kind;
};
// The word may hold more than the kind: "leftwheel" gives a wheel, and the whole word becomes the
// element's name. Order decides between two matches, so "bodyframe" gives body.
constexpr kind_word kind_words[] = {{"end", -1},
                                    {"body", element::body},
                                    {"point", element::point},
                                    {"wheel", element::wheel},
                                    {"bumper", element::bumper},
                                    {"wing", element::wing},
                                    {"drag", element::drag},
                                    {"motor", element::motor},
                                    {"frame", element::frame},
                                    {"cable", element::cable},
                                    {"hook", element::hook},
                                    {"mrotor", element::mrotor},
                                    {"trotor", element::trotor},
                                    {"balloon", element::balloon},
                                    {"mass", element::mass}};

// The word the writer gives each kind.
constexpr std::string_view kind_names[] = {"body", "point",  "wheel",   "bumper", "wing",
                                           "drag", "motor",  "trotor",  "frame",  "cable",
                                           "hook", "mrotor", "balloon", "mass",   "none"};
// write_element indexes the names by kind code, so their order must follow the element codes,
// which differs from the order of kind_words. The assertion checks the count only.
static_assert(std::size(kind_names) == element::none + 1);

// Motor words in code order; every one found sets the code, so the last wins.
constexpr std::string_view motor_words[] = {"prop", "propvp", "jet",    "jetab",   "rocket",
                                            "car",  "boat",   "amphib", "waterjet"};

// Control words in the order they are tested; every one found sets its code, so the last wins.
struct control_word {
  std::string_view word;
  std::int32_t code;
};
// A word that contains an earlier one must stand after it to win. With no such overlap the order
// still matters for joined words: "flapbrake" sets flap, then brake, and ends as brake.
constexpr control_word control_words[] = {
    {"wingl", control::wingl},       {"wingr", control::wingr},
    {"aileronl", control::aileronl}, {"aileronr", control::aileronr},
    {"elevonl", control::elevonl},   {"elevonr", control::elevonr},
    {"vtaill", control::vtaill},     {"vtailr", control::vtailr},
    {"elevator", control::elevator}, {"canard", control::canard},
    {"engine", control::engine},     {"vector", control::vector},
    {"rudder", control::rudder},     {"weight", control::weight},
    {"parawing", control::parawing}, {"nosew", control::nosew},
    {"tailw", control::tailw},       {"steer", control::steer},
    {"flap", control::flap},         {"spoiler", control::spoiler},
    {"flow", control::flow},         {"ballast", control::ballast},
    {"brake", control::brake},       {"mrotor", control::mrotor},
    {"trotor", control::trotor},     {"main", control::main},
    {"jib", control::jib},           {"spin", control::spin},
    {"hull", control::hull},         {"quadrotor", control::quadrotor}};
// write_element asks for a name for codes below control::none, so raising that limit without
// adding a word here stops the build.
static_assert(std::size(control_words) == control::none);

// The word the writer gives each control code.
std::string_view control_name(std::int32_t code) {
  // The table stands in testing order, so the code is searched for and not used as an index. An
  // unknown code gives an empty view.
  for (const control_word& c : control_words) {
    if (c.code == code) return c.word;
  }
  return {};
}

// Says how a key's text turns into a field and back. The first four go through a member pointer in
// element_key; the others have their own case in apply_element_key and write_value.
enum class element_value : std::uint8_t {
  real,
  whole,
  flag,           // written 0 or 1
  flag_when_set,  // written "1" only when set
  x,
  y,
  z,  // translation of `local`
  dx,
  dy,
  dz,  // `offset`
  alfa,
  beta,
  gama,
  prop_wash,
  motor_type,
  control,
  fuel_left,  // written, never read
};
// The pointer that matches `kind` must be set for real, whole and the two flag kinds, because both
// switches use it without a null test. The other kinds leave all three null.
struct element_key {
  std::string_view key;
  element_value kind = element_value::real;
  float body_point::*real = nullptr;
  std::int32_t body_point::*whole = nullptr;
  std::uint8_t body_point::*flag = nullptr;
};
constexpr element_key real(std::string_view key, float body_point::*field) {
  return {key, element_value::real, field};
}
constexpr element_key whole(std::string_view key, std::int32_t body_point::*field) {
  return {key, element_value::whole, nullptr, field};
}
constexpr element_key flag(std::string_view key, std::uint8_t body_point::*field,
                           element_value kind = element_value::flag) {
  return {key, kind, nullptr, nullptr, field};
}

using b = body_point;
// Keys are written in lower case, since split_lower lowers the line before the lookup. A new key
// with its own element_value also needs a case in both the reading and the writing switch.
const element_key element_keys[] = {
    real("[mass]", &b::mass),
    real("[i_xx]", &b::i_xx),
    real("[i_yy]", &b::i_yy),
    real("[i_zz]", &b::i_zz),
    {"[x]", element_value::x},
    {"[y]", element_value::y},
    {"[z]", element_value::z},
    {"[dx]", element_value::dx},
    {"[dy]", element_value::dy},
    {"[dz]", element_value::dz},
    {"[alfa]", element_value::alfa},
    {"[beta]", element_value::beta},
    {"[gama]", element_value::gama},
    real("[kt]", &b::kt),
    real("[kd]", &b::kd),
    real("[kf]", &b::kf),
    real("[kw]", &b::kw),
    real("[wkt]", &b::wkt),
    real("[wkd]", &b::wkd),
    real("[wkf]", &b::wkf),
    real("[wkw]", &b::wkw),
    real("[max_thrust]", &b::max_thrust),
    real("[max_float]", &b::max_float),
    real("[max_land]", &b::max_land),
    real("[radius]", &b::radius),
    flag("[full_bumper]", &b::on_object, element_value::flag_when_set),
    flag("[positive_cl]", &b::positive_cl, element_value::flag_when_set),
    flag("[is_hydro]", &b::is_hydro, element_value::flag_when_set),
    real("[wing_sur]", &b::wing_sur),
    real("[wing_cla]", &b::wing_cla),
    real("[wing_cd0]", &b::wing_cd0),
    real("[wing_cdi]", &b::wing_cdi),
    real("[wing_al0]", &b::wing_al0),
    real("[wing_alm]", &b::wing_alm),
    {"[motor_type]", element_value::motor_type},
    whole("[num_props]", &b::num_props),
    real("[fuel_time]", &b::fuel_time),
    real("[rpm_max]", &b::rpm_max),
    real("[rpm_min]", &b::rpm_min),
    real("[max_altitude]", &b::max_altitude),
    real("[motor_hp]", &b::motor_hp),
    real("[prop_diam]", &b::prop_diam),
    {"[prop_wash]", element_value::prop_wash},
    flag("[rotor_powered]", &b::rotor_powered),
    flag("[rotor_ccw]", &b::rotor_ccw),
    whole("[num_blades]", &b::num_blades),
    real("[r_blade]", &b::r_blade),
    real("[c_blade]", &b::c_blade),
    flag("[is_hot_air]", &b::is_hot_air),
    real("[input_rate]", &b::input_rate),
    real("[output_rate]", &b::output_rate),
    real("[volume]", &b::volume),
    real("[rho_gas]", &b::rho_gas),
    real("[temp_gas]", &b::temp_gas),
    {"[control]", element_value::control},
    {"[fuel_left]", element_value::fuel_left},
};

// The keys the writer gives each kind, in order.
using key_list = std::initializer_list<std::string_view>;
// Indexed by kind code. These lists alone decide which values a save contains, apart from the
// [control] line that write_element adds. Each key named here must have a row in element_keys,
// because the writer uses the lookup's result without testing it.
const key_list write_keys[] = {
    /* body */ {"[mass]", "[i_xx]", "[i_yy]", "[i_zz]", "[dx]", "[dy]", "[dz]"},
    /* point */
    {"[x]", "[y]", "[z]", "[kt]", "[kd]", "[kf]", "[kw]", "[wkt]", "[wkd]", "[wkf]", "[wkw]",
     "[max_thrust]", "[max_float]", "[max_land]", "[radius]"},
    /* wheel */
    {"[x]", "[y]", "[z]", "[kt]", "[kd]", "[kf]", "[kw]", "[wkt]", "[wkd]", "[wkf]", "[wkw]",
     "[max_thrust]", "[max_float]", "[max_land]", "[radius]"},
    /* bumper */
    {"[x]", "[y]", "[z]", "[alfa]", "[beta]", "[gama]", "[full_bumper]", "[max_thrust]",
     "[max_land]"},
    /* wing */
    {"[x]", "[y]", "[z]", "[alfa]", "[beta]", "[gama]", "[positive_cl]", "[is_hydro]", "[wing_sur]",
     "[wing_cla]", "[wing_cd0]", "[wing_cdi]", "[wing_al0]", "[wing_alm]", "[prop_wash]"},
    /* drag */ {"[x]", "[y]", "[z]", "[wing_sur]", "[wing_cd0]"},
    /* motor */
    {"[motor_type]", "[x]", "[y]", "[z]", "[alfa]", "[beta]", "[gama]", "[fuel_time]", "[rpm_max]",
     "[rpm_min]", "[motor_hp]", "[prop_diam]", "[max_thrust]", "[num_props]", "[prop_wash]"},
    /* trotor */
    {"[x]", "[y]", "[z]", "[alfa]", "[beta]", "[gama]", "[num_blades]", "[c_blade]", "[r_blade]",
     "[wing_cla]", "[wing_al0]"},
    /* frame */ {"[x]", "[y]", "[z]", "[alfa]", "[beta]", "[gama]"},
    /* cable */ {"[x]", "[y]", "[z]"},
    /* hook */ {"[x]", "[y]", "[z]"},
    /* mrotor */
    {"[x]", "[y]", "[z]", "[alfa]", "[beta]", "[gama]", "[num_blades]", "[i_yy]", "[c_blade]",
     "[r_blade]", "[wing_cla]", "[wing_al0]", "[wing_cd0]", "[wing_cdi]", "[rotor_powered]",
     "[rotor_ccw]", "[fuel_time]", "[motor_hp]", "[max_altitude]"},
    /* balloon */
    {"[x]", "[y]", "[z]", "[wing_sur]", "[wing_cd0]", "[temp_gas]", "[volume]", "[input_rate]",
     "[output_rate]", "[is_hot_air]", "[fuel_left]"},
    /* mass */ {"[x]", "[y]", "[z]", "[mass]"},
    /* none */ {},
};
static_assert(std::size(write_keys) == element::none + 1);

// A default attachment point an earlier file of the vehicle added under the root.
body_point* default_point(body_point* root, std::int32_t kind, const char* name) {
  // Only direct children of the root are searched, since that is where read_elements_cfg puts
  // these points. Kind and name must both match.
  for (body_point* p = root->child; p; p = p->next) {
    if (p->kind == kind && std::strcmp(p->name, name) == 0) return p;
  }
  return nullptr;
}

// Settles whether write_element may add a [control] line. Reading doesn't ask: a control word is
// stored on whatever element is current.
bool carries_control(std::int32_t kind) {
  return kind != element::body && kind != element::bumper && kind != element::cable &&
         kind != element::hook && kind != element::mass;
}

// The vehicle.cfg keys an element file may set too.
struct vehicle_key {
  std::string_view key;
};
// Works as a filter: the field and its type come from the vehicle.cfg table in apply_vehicle_key.
// A key missing here is ignored in element files, even if that table knows it.
constexpr vehicle_key vehicle_keys[] = {
    {"[cockpit_size]"},     {"[scale_factor]"},    {"[pilot_scale]"},    {"[parachute_scale]"},
    {"[wave_scale]"},       {"[smoke_scale]"},     {"[parachute_x]"},    {"[parachute_y]"},
    {"[parachute_z]"},      {"[vario_climb]"},     {"[vario_sink]"},     {"[sink_max]"},
    {"[max_tilt]"},         {"[max_g]"},           {"[min_g]"},          {"[has_deck]"},
    {"[deck_alt]"},         {"[hide_water]"},      {"[doors_angle]"},    {"[doors_move]"},
    {"[sweeps_angle]"},     {"[thrust_angle]"},    {"[steer_angle]"},    {"[folds_angle]"},
    {"[revs_angle]"},       {"[axis_allied]"},     {"[has_camera]"},     {"[camera_upright]"},
    {"[orientation_gain]"}, {"[rotation_gain]"},   {"[position_gain]"},  {"[altitude_gain]"},
    {"[control_gain]"},     {"[power_gain]"},      {"[acro_gain]"},      {"[speed_gain]"},
    {"[climb_gain]"},       {"[panel_name]"},      {"[panel_x]"},        {"[panel_y]"},
    {"[panel_z]"},          {"[panel_scale]"},     {"[panel_alfa]"},     {"[panel_beta]"},
    {"[panel_gama]"},       {"[pilot_name]"},      {"[pilot_x]"},        {"[pilot_y]"},
    {"[pilot_z]"},          {"[camera_x]"},        {"[camera_y]"},       {"[camera_z]"},
    {"[has_rcs]"},          {"[auto_pilot_gain]"}, {"[thruster_power]"}, {"[upwind_angle]"}};

// The first four only store into flame_settings; `active` makes a flame from what is stored, so a
// file must give the settings before its [flame_active] line.
enum class flame_value : std::uint8_t { diameter, temperature, smoke, offset, active };
struct flame_key {
  std::string_view key;
  flame_value kind;
};
constexpr flame_key flame_keys[] = {{"[flame_diam]", flame_value::diameter},
                                    {"[flame_temp]", flame_value::temperature},
                                    {"[flame_smoke]", flame_value::smoke},
                                    {"[flame_offset]", flame_value::offset},
                                    {"[flame_active]", flame_value::active}};

const vehicle_files::key_index element_index(element_keys);
const vehicle_files::key_index vehicle_index(vehicle_keys);
const vehicle_files::key_index flame_index(flame_keys);

// The first two words of a line, lower-cased into the two buffers.
void split_lower(std::string_view line, std::string& value, std::string& key) {
  // Lines are written value first, as in "12.5 [mass]". Words after the second are ignored, and a
  // missing word leaves its buffer empty.
  vehicle_files::word_reader words(line);
  std::string_view w;
  value.clear();
  key.clear();
  if (words.next(w)) value.assign(w);
  if (words.next(w)) key.assign(w);
  // Only A to Z are changed, whatever the locale. Names and text values pass through here too, so
  // an element called "LeftWheel" is stored as "leftwheel".
  for (std::string* s : {&value, &key}) {
    for (char& c : *s) {
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
  }
}

// The value's number; false when there is none. A number no float holds ("inf", "nan",
// "1e999") is counted in `refused`: the key keeps its default and the file is reported once.
bool key_number(std::string_view value, float& v, std::int32_t& refused) {
  if (platform::os::read_leading_float(value, v)) return true;
  if (platform::os::names_non_finite(value)) ++refused;
  return false;
}

void apply_element_key(body_point& p, const element_key& k, std::string_view value,
                       std::int32_t& refused) {
  float v = 0.0f;
  if (k.kind == element_value::motor_type) {
    // There is no break, so the longer word must come later in motor_words: "jetab" first matches
    // "jet" (2) and then "jetab" (3), and "waterjet" goes from 2 to 8. A value with no known word
    // leaves the type as it was.
    for (std::size_t code = 0; code < std::size(motor_words); ++code) {
      if (value.find(motor_words[code]) != std::string_view::npos) {
        p.motor_type = static_cast<std::int32_t>(code);
      }
    }
    return;
  }
  if (k.kind == element_value::control) {
    for (const control_word& c : control_words) {
      if (value.find(c.word) != std::string_view::npos) p.control = c.code;
    }
    return;
  }
  // The word-valued keys had to be handled above, because their text has no number and would be
  // turned away here. A failed read leaves the field unchanged.
  if (!key_number(value, v, refused)) return;
  switch (k.kind) {
    case element_value::real:
      p.*k.real = v;
      break;
    case element_value::whole:
      vehicle_files::whole_number(v, p.*k.whole);
      break;
    case element_value::flag:
    case element_value::flag_when_set:
      // Only a positive number sets the flag; 0 and negative numbers clear it.
      p.*k.flag = v > 0.0f ? 1 : 0;
      break;
    case element_value::x:
      p.local.m[3][0] = v;
      break;
    case element_value::y:
      p.local.m[3][1] = v;
      break;
    case element_value::z:
      p.local.m[3][2] = v;
      break;
    case element_value::dx:
      p.offset.x = v;
      break;
    case element_value::dy:
      p.offset.y = v;
      break;
    case element_value::dz:
      p.offset.z = v;
      break;
    // Each angle key passes the other two angles as they stand, so the three may come in any order
    // and a missing one keeps its value.
    case element_value::beta:
      body_point::set_rotation(&p, v, p.pitch_angle, p.roll_angle);
      break;
    // The file's angle has the opposite sign of the stored pitch: 5 is kept as -5. write_value
    // negates it again, so a save gives back 5.
    case element_value::alfa:
      body_point::set_rotation(&p, p.yaw_angle, -v, p.roll_angle);
      break;
    case element_value::gama:
      body_point::set_rotation(&p, p.yaw_angle, p.pitch_angle, v);
      break;
    case element_value::prop_wash:
      // Limited to 0 to 1, so 1.5 is stored as 1 and -2 as 0.
      p.prop_wash = std::fmin(1.0f, std::fmax(0.0f, v));
      break;
    // [fuel_left] ends here without effect; scan_elements fills the fuel from [fuel_time] instead.
    default:
      break;
  }
}

void write_value(const body_point& p, const element_key& k, std::string& out) {
  // Puts the value before the key, the order split_lower expects.
  const auto line = [&](float v) {
    vehicle_files::append_number(out, v);
    out.append("\t").append(k.key).append("\n");
  };
  // Angles within 0.01 of zero are left out, and the reader then keeps the new element's own
  // angle. The test uses the stored angle, while `written` carries the sign the file wants.
  const auto angle = [&](float a, float written) {
    if (std::fabs(a) > 0.01f) line(written);
  };
  switch (k.kind) {
    case element_value::real:
      line(p.*k.real);
      break;
    case element_value::whole:
      out.append(std::to_string(p.*k.whole)).append("\t").append(k.key).append("\n");
      break;
    case element_value::flag:
      line(p.*k.flag ? 1.0f : 0.0f);
      break;
    case element_value::flag_when_set:
      // A clear flag writes no line at all, unlike the plain flag above, which writes 0.
      if (p.*k.flag) line(1.0f);
      break;
    case element_value::x:
      line(p.local.m[3][0]);
      break;
    case element_value::y:
      line(p.local.m[3][1]);
      break;
    case element_value::z:
      line(p.local.m[3][2]);
      break;
    case element_value::dx:
      line(p.offset.x);
      break;
    case element_value::dy:
      line(p.offset.y);
      break;
    case element_value::dz:
      line(p.offset.z);
      break;
    case element_value::alfa:
      angle(p.pitch_angle, -p.pitch_angle);
      break;
    case element_value::beta:
      angle(p.yaw_angle, p.yaw_angle);
      break;
    case element_value::gama:
      angle(p.roll_angle, p.roll_angle);
      break;
    case element_value::prop_wash:
      if (p.prop_wash > 0.0f) line(p.prop_wash);
      break;
    case element_value::motor_type:
      // The range test guards the array index; a motor without a valid type gets no line.
      if (p.motor_type >= 0 && p.motor_type < static_cast<std::int32_t>(std::size(motor_words))) {
        out.append(motor_words[p.motor_type]).append("\t[motor_type]\n");
      }
      break;
    case element_value::fuel_left:
      line(p.fuel);
      break;
    // Written by write_element, which knows from the kind whether a control line belongs there.
    case element_value::control:
      break;
  }
}

}  // namespace

// A null path means the vehicle's own elements.cfg; component files pass theirs. The list isn't
// emptied first, so files read one after another build one tree, and clear_elements must run
// before a fresh load. The result is false when the text can't be read or no body element has
// given a root.
bool vehicle::read_elements_cfg(const char* path) {
  std::string file_path, text;
  if (path) {
    file_path = path;
  } else if (!folder_path(file_path, "elements.cfg")) {
    return false;
  }
  if (!vehicle_files::read_text(file_path, text)) return false;
  vehicle_files::line_reader lines(text);
  std::string_view line;
  std::string value, key;
  int skipped = 0;
  std::int32_t refused = 0;
  while (skipped < max_skipped_lines && lines.next(line)) {
    if (line.size() > max_line) break;
    // The slashes count anywhere in the line, so "12 [mass] // heavy" is skipped whole and sets
    // nothing.
    if (line.empty() || line.find("//") != std::string_view::npos) {
      ++skipped;
      continue;
    }
    skipped = 0;
    split_lower(line, value, key);
    // Keys are tried as element keys first, then vehicle keys, then flame keys; one that none of
    // them knows is passed over without a message.
    if (key == "[element]") {
      // A full list takes no more: the file ends here as it is, without the closing steps.
      if (element_count >= max_elements) return true;
      start_element(value);
    } else if (const element_key* k = element_index.find(key)) {
      // Values go to the newest entry of the list, so lines before the first element have nowhere
      // to go and are dropped. An "end" line adds no entry and leaves the same element current.
      if (element_count > 0) apply_element_key(*elements[element_count - 1], *k, value, refused);
    } else if (vehicle_index.find(key)) {
      apply_vehicle_key(key, value, refused);
    } else if (const flame_key* f = flame_index.find(key)) {
      // A flame takes its placement from the current element, so flame keys, settings included,
      // need one.
      if (element_count > 0) apply_flame_key(static_cast<int>(f->kind), value, refused);
    }
  }
  if (refused > 0) app.log("Numbers out of range refused in %s", file_path.c_str());
  // Runs over the whole list, earlier files' elements included, so the totals are those of the
  // vehicle so far and not of this file.
  scan_elements();
  if (!root_point) return false;
  // Without cable and hook elements the vehicle's own attachment points serve, made once: the
  // files of further components find those of the first.
  if (!tow_cable_point) {
    // scan_elements has just cleared this pointer, and the default point isn't in the element
    // list, so the scan can't find it again. Without the search by name, a vehicle with three
    // component files would get a further tow point from each of them.
    tow_cable_point = default_point(root_point, element::cable, "tow_cable");
    if (!tow_cable_point) {
      tow_cable_point =
          body_point::add_point(root_point, cable_x, cable_y, cable_z, element::cable, "tow_cable");
    }
  }
  if (!hook_cable_point) {
    hook_cable_point = default_point(root_point, element::hook, "hook_cable");
    if (!hook_cable_point) {
      hook_cable_point =
          body_point::add_point(root_point, hook_x, hook_y, hook_z, element::hook, "hook_cable");
    }
  }
  return true;
}

void vehicle::start_element(std::string_view word) {
  std::int32_t kind = -1;
  for (const kind_word& k : kind_words) {
    if (word.find(k.word) != std::string_view::npos) {
      kind = k.kind;
      break;
    }
  }
  // Cut to leave room for the closing zero, which is what lets the strcpy into the root's name
  // fit.
  const std::string name_text(word.substr(0, body_point::name_size - 1));
  if (kind < 0) {
    // An "end" or an unknown word only closes the group; later elements hang under the root again.
    element_frame = nullptr;
    return;
  }
  if (kind == element::body) {
    // There is one root. A second body element, as in a component file, gives it a new name and
    // adds nothing to the list.
    if (!root_point) {
      root_point = body_point::add_point_unplaced(nullptr, element::body, nullptr);
      if (!root_point) return;
      // Anything else needs a root to hang from, so the root gets index 0; remove_selected_element
      // counts on this. The caller has already checked that the list has room.
      elements[element_count++] = root_point;
    }
    root_point->kind = element::body;
    std::strcpy(root_point->name, name_text.c_str());
    return;
  }
  // Elements listed before the body are dropped.
  if (!root_point) return;
  // A frame always goes under the root, even while another is open, so groups don't nest. Other
  // elements go under the open frame, if there is one. The writer's test for top-level elements
  // relies on these two levels.
  body_point* parent = kind == element::frame || !element_frame ? root_point : element_frame;
  body_point* p = body_point::add_point_unplaced(parent, kind, name_text.c_str());
  if (!p) return;
  elements[element_count++] = p;
  if (kind == element::frame) element_frame = p;
}

void vehicle::apply_vehicle_key(std::string_view key, std::string_view value,
                                std::int32_t& refused) {
  // Gives the member and type for a key that vehicle_keys let through, so both kinds of file set
  // the same fields.
  const vehicle_files::cfg_key* k = vehicle_files::find_cfg_key(key);
  if (!k) return;
  if (k->kind == vehicle_files::value_kind::text) {
    // A name that fails the check leaves the present text in place.
    if (vehicle_files::usable_name(value)) vehicle_files::copy_text(this->*k->text, value);
    return;
  }
  float v = 0.0f;
  if (!key_number(value, v, refused)) return;
  if (k->kind == vehicle_files::value_kind::real) {
    this->*k->real = v;
  } else if (key == "[has_rcs]") {
    has_rcs = v > 0.0f ? 1 : 0;
  } else if (k->kind == vehicle_files::value_kind::whole) {
    vehicle_files::whole_number(v, this->*k->whole);
  }
}

// The kind comes as an int because flame_value exists only inside this source file.
void vehicle::apply_flame_key(int kind, std::string_view value, std::int32_t& refused) {
  float v = 0.0f;
  if (!key_number(value, v, refused)) return;
  switch (static_cast<flame_value>(kind)) {
    case flame_value::diameter:
      flame_settings.diameter = v;
      break;
    case flame_value::temperature:
      flame_settings.temperature = v;
      break;
    case flame_value::smoke:
      flame_settings.smoke = v;
      break;
    case flame_value::offset:
      flame_settings.offset = v;
      break;
    // Any number but 0 adds a flame, and several such lines on one element add several. The
    // intensity falls as the temperature rises: 1449 gives 2898 / 1449 * 0.5 = 1, and 2898 gives
    // 0.5.
    case flame_value::active: {
      if (v == 0.0f) break;
      flame_entry f;
      // Taken as the element stands at this line, so its position and angle keys have to come
      // before [flame_active].
      f.placement = elements[element_count - 1]->local;
      // An unset or zero diameter counts as 1.
      f.base_size = flame_settings.diameter != 0.0f ? flame_settings.diameter : 1.0f;
      // A temperature of 0 leaves the flame's own colour.
      f.intensity =
          flame_settings.temperature != 0.0f ? 2898.0f / flame_settings.temperature * 0.5f : 0.0f;
      f.has_trail = flame_settings.smoke > 0.0f ? 1 : 0;
      f.offset = flame_settings.offset;
      add_flame(f);
      break;
    }
  }
}

bool vehicle::save_elements_cfg() {
  std::string path;
  if (!root_point || !folder_path(path, "elements.cfg")) return false;
  // The gear heights are kept on the vehicle, so they are put into the wheel points before the
  // tree is written; otherwise the file would get the points' older heights. With fewer than three
  // wheel points nothing is changed.
  if (wheel_points[0] && wheel_points[1] && wheel_points[2]) {
    wheel_points[0]->local.m[3][1] = main_gear_y;
    wheel_points[1]->local.m[3][1] = main_gear_y;
    wheel_points[2]->local.m[3][1] = nose_gear_y;
  }
  std::string text;
  write_element(root_point, text);
  return vehicle_files::save_text(path, text);
}

void vehicle::write_element(body_point* point, std::string& out) {
  // A point added at run time hides itself, its children and the siblings after it.
  if (!point || point->transient) return;
  // A parent without a parent is the root, so this holds for top-level elements only. For body,
  // frame, wheel inside the frame, then wing, the wheel passes without an "end" and the wing gets
  // one first. The root has no parent and never triggers it.
  if (frame_group_open && point->parent && !point->parent->parent) {
    out.append("end\t[element]\n\n");
    frame_group_open = false;
  }
  // A kind outside the known range is treated as none, which keeps both table lookups in bounds
  // and writes no values.
  const std::int32_t kind =
      point->kind >= 0 && point->kind <= element::none ? point->kind : element::none;
  out.append(kind_names[kind]).append("\t[element]\n");
  for (std::string_view key : write_keys[kind]) write_value(*point, *element_index.find(key), out);
  // An element without a control gets no line; scan_elements chooses the default for its kind
  // after loading.
  if (carries_control(kind) && point->control >= 0 && point->control < control::none) {
    out.append(control_name(point->control)).append("\t[control]\n");
  }
  out.append("\n");
  // Set after the element's own lines and before its children, so the next top-level element,
  // another frame included, closes this group.
  if (kind == element::frame) frame_group_open = true;
  // Children come before siblings because the reader puts what follows a frame line into that
  // frame. Siblings recurse as well, so the depth grows with the length of the list.
  write_element(point->child, out);
  write_element(point->next, out);
}

void vehicle::scan_elements() {
  // Cleared first so that the scan can be repeated after more elements are read, without keeping
  // points or flags from the last run.
  for (body_point** p :
       {&motor_points[0], &motor_points[1], &motor_points[2], &main_rotor_point, &tail_rotor_point,
        &tow_cable_point, &hook_cable_point, &main_sail_point, &jib_point, &spinnaker_point}) {
    *p = nullptr;
  }
  for (body_point*& p : quad_rotor_points) p = nullptr;
  has_engine = ccw_rotor = has_flaps = has_brakes = has_vector = has_sails = 0;
  float total_mass = 0.0f, area = 0.0f, stall_angle = 0.0f;
  int motors = 0, arms = 0;
  bool quad = false;
  // For points that exist once, the first element in file order wins and later ones don't replace
  // it.
  const auto first = [](body_point*& slot, body_point* p) {
    if (!slot) slot = p;
  };
  for (int i = 0; i < element_count; ++i) {
    body_point* p = elements[i];
    if (p->control == control::quadrotor) quad = true;
    switch (p->kind) {
      case element::body:
      case element::mass:
        // Only body and mass elements add to the total; a mass given on another kind isn't
        // counted.
        total_mass += p->mass;
        break;
      case element::wheel:
        // The default is stored in the element itself, so a later save writes it out as an
        // explicit control. The same goes for the defaults of the other kinds below.
        if (p->control == control::none) p->control = control::brake;
        // On a wheel this field holds the height at which the element was placed.
        p->rotor_angle = p->local.m[3][1];
        break;
      case element::wing:
        switch (p->control) {
          case control::flap:
            // Flaps add area but leave the stall angle to the main wings; spoilers and sails add
            // neither.
            has_flaps = 1;
            area += p->wing_sur;
            break;
          case control::spoiler:
            has_brakes = 1;
            break;
          case control::main:
            has_sails = 1;
            first(main_sail_point, p);
            break;
          case control::jib:
            has_sails = 1;
            first(jib_point, p);
            break;
          case control::spin:
            has_sails = 1;
            first(spinnaker_point, p);
            // Applied to every spinnaker, not only to the one kept in the slot.
            p->enabled = spinnaker_up;
            break;
          case control::wingl:
          case control::wingr:
            area += p->wing_sur;
            stall_angle = std::fmax(stall_angle, p->wing_alm);
            break;
          case control::aileronl:
          case control::aileronr:
          case control::elevonl:
          case control::elevonr:
          case control::canard:
          case control::elevator:
            area += p->wing_sur;
            break;
          default:
            // Other surfaces count only while they lie flat.
            if (p->local.m[1][1] > 0.5f) {
              area += p->wing_sur;
              stall_angle = std::fmax(stall_angle, p->wing_alm);
            }
            break;
        }
        break;
      case element::drag:
        area += p->wing_sur;
        if (p->control == control::quadrotor) {
          body_drag_point = p;
          has_engine = 1;
        }
        break;
      case element::motor:
        if (p->control == control::none) p->control = control::engine;
        // A vectoring motor also switches on the flap flag, even if no wing has flaps.
        if (p->control == control::vector) has_vector = has_flaps = 1;
        // Each scan fills the tank again, so running it in flight would undo the fuel already
        // burnt.
        p->fuel = p->fuel_time;
        // Takes the first free slot. Motors beyond the last slot are still counted in `motors` and
        // still set has_engine.
        for (body_point*& slot : motor_points) {
          if (!slot) {
            slot = p;
            break;
          }
        }
        has_engine = 1;
        ++motors;
        break;
      case element::trotor:
        if (p->control == control::none) p->control = control::trotor;
        first(tail_rotor_point, p);
        if (p->control == control::quadrotor) {
          // The arm's direction around the vertical axis, from its place in the x-z plane: x = 1,
          // z = 1 gives about 0.785 radians.
          p->rotor_angle = std::atan2(p->local.m[3][2], p->local.m[3][0]);
          // Arms past the limit are neither kept nor counted, so num_props never exceeds the
          // number of filled slots.
          if (arms < max_quad_arms) quad_rotor_points[arms++] = p;
        }
        break;
      case element::cable:
        first(tow_cable_point, p);
        break;
      case element::hook:
        first(hook_cable_point, p);
        break;
      case element::mrotor:
        if (p->control == control::none) p->control = control::mrotor;
        if (p->rotor_powered) has_engine = 1;
        if (p->rotor_ccw) ccw_rotor = 1;
        p->fuel = p->fuel_time;
        first(main_rotor_point, p);
        // The whole rotor disc counts as lifting area: a blade radius of 5 adds about 78.5.
        area += pi * p->r_blade * p->r_blade;
        break;
      case element::balloon:
        if (p->control == control::none) p->control = control::flow;
        p->fuel = p->fuel_time;
        area += p->wing_sur;
        break;
      default:
        break;
    }
  }
  // Totals of zero leave the vehicle's present values alone, so element files without masses or
  // surfaces don't wipe them.
  if (total_mass > 0.0f) {
    mass = total_mass;
    weight = 9.81f * mass;
  }
  if (area > 0.0f) wing_sur = area;
  // Must follow the updates of weight and wing_sur, which it uses. A weight of 9810 on an area of
  // 16.35 gives sqrt(9810 / 9.81), about 31.6. The area test prevents a division by zero, and
  // boats and submarines keep their own speed.
  if ((total_mass > 0.0f || area > 0.0f) && type != type_boat && type != type_sub &&
      wing_sur > 0.0f) {
    reference_speed = std::sqrt(weight / (0.6f * wing_sur));
  }
  if (stall_angle > 0.0f) wing_alm = stall_angle;
  twin_engines = motors > 1 ? 1 : 0;
  if (quad) num_props = arms;
}

void vehicle::remove_selected_element() {
  const int i = selected_element;
  // Index 0 is refused because it is the root, which carries the whole tree.
  if (i < 1 || i >= element_count) return;
  body_point* p = elements[i];
  // The vehicle's other pointers to the point are dropped while it still exists; after
  // remove_point they would dangle.
  vehicle_files::forget_point(*this, p);
  body_point::remove_point(&p);
  // Closes the gap and keeps the order. Removing index 2 of 5 moves the two entries behind it, and
  // the last slot is then cleared. For the last element the size is 0.
  std::memmove(&elements[i], &elements[i + 1],
               sizeof elements[0] * static_cast<std::size_t>(element_count - i - 1));
  elements[--element_count] = nullptr;
}

void vehicle::clear_elements() {
  if (root_point) {
    // What hangs from the root is released before the root itself, since the links start there.
    body_point::free_links(root_point);
    delete root_point;
  }
  // Must follow the delete: clearing root_point first would lose the only way to the tree. The
  // element list is emptied separately below.
  vehicle_files::for_each_point_ref(*this, [](body_point*& ref) { ref = nullptr; });
  for (body_point*& p : elements) p = nullptr;
  selected_element = element_count = 0;
}

void vehicle::compute_body_inertia() {
  if (!root_point) return;
  vector3 extent;
  if (body_mesh) extent = body_mesh->box_max - body_mesh->box_min;
  // The lower limit of 1 on each size keeps the inertias above zero for a tiny or flat mesh, as
  // long as the vehicle has mass.
  const float a = std::fmax(1.0f, extent.x);
  const float c = std::fmax(1.0f, extent.z);
  // For a boat the x size stands in for the height, so the mesh's y size has no influence.
  const float b = type == type_boat ? a : std::fmax(1.0f, extent.y);
  const float m = mass;
  root_point->mass = m;
  // Uses the square of the sum of the two sizes across the axis: with m = 1200, c = 4 and b = 2
  // the result is 1200 * 36 / 12 = 3600.
  root_point->i_xx = m * (c + b) * (c + b) / 12.0f;
  root_point->i_yy = m * (c + a) * (c + a) / 12.0f;
  root_point->i_zz = m * (b + a) * (b + a) / 12.0f;
}

void vehicle::set_speed(float speed) {
  if (!root_point || !mass_frame) return;
  // Speed runs along the mass frame's forward axis in world space, so a negative value moves the
  // vehicle backwards.
  root_point->velocity = matrix_forward(mass_frame->world) * speed;
  // The root takes the frame's placement before the update, which then carries it down the tree;
  // in the other order the points would keep their old places.
  root_point->local = mass_frame->local;
  body_point::update_transforms(root_point);
}
