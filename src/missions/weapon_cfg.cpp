// weapon.cfg: word pairs of a number and its key in square brackets, read over the defaults in
// any order and layout, then the weapon's kind and the values that follow from it.
#include <cmath>
#include <cstring>
#include <string>
#include <string_view>

#include "app/d3d_app.h"
#include "missions/weapon.h"
#include "platform/os/files.h"
#include "platform/os/numbers.h"
#include "platform/os/library.h"

namespace {

constexpr std::size_t max_cfg_bytes = 1 << 16;

using setter = void (*)(weapon&, std::string_view);

template <float weapon::*field>
void set_float(weapon& w, std::string_view text) {
  platform::os::read_leading_float(text, w.*field);
}

template <platform::math::vector3 weapon::*field, float platform::math::vector3::*axis>
void set_axis(weapon& w, std::string_view text) {
  platform::os::read_leading_float(text, (w.*field).*axis);
}

// A whole number cut towards zero, read as the other numbers are ("1e3" is 1000); one beyond
// the 32-bit range keeps the field.
template <std::int32_t weapon::*field>
void set_int(weapon& w, std::string_view text) {
  float v = 0.0f;
  if (platform::os::read_leading_float(text, v) && v > -2147483520.0f && v < 2147483520.0f) {
    w.*field = static_cast<std::int32_t>(v);
  }
}

// A flag is set by a positive number and cleared by any other; an unreadable word keeps it.
template <std::uint8_t weapon::*field>
void set_flag(weapon& w, std::string_view text) {
  float v = 0.0f;
  if (platform::os::read_leading_float(text, v)) w.*field = v > 0.0f ? 1 : 0;
}

// The value word itself, when it can name one file of the weapon's folder.
void set_bump_name(weapon& w, std::string_view text) {
  if (text.size() >= weapon::bump_name_size || !platform::os::is_single_component(text)) return;
  text.copy(w.bump_name, text.size());
  w.bump_name[text.size()] = '\0';
}

struct cfg_key {
  const char* key;
  setter set;
  bool clears_plain_mount;
};

using v3 = platform::math::vector3;

// In the order the keys are tested; the first whole, case-sensitive match takes the value.
constexpr cfg_key cfg_keys[] = {
    {"[explodes_in_water]", set_flag<&weapon::explodes_in_water>, false},
    {"[fixed_rotation]", set_flag<&weapon::fixed_rotation>, false},
    {"[fixed_elevation]", set_flag<&weapon::fixed_elevation>, false},
    {"[weapon_guided]", set_flag<&weapon::weapon_guided>, false},
    {"[mass]", set_float<&weapon::mass>, false},
    {"[cross_section]", set_float<&weapon::cross_section>, false},
    {"[cd0]", set_float<&weapon::cd0>, false},
    {"[thrust]", set_float<&weapon::thrust>, false},
    {"[burn_time]", set_float<&weapon::burn_time>, false},
    {"[time_max]", set_float<&weapon::time_max>, false},
    {"[launch_vel]", set_float<&weapon::launch_vel>, false},
    {"[launch_x]", set_axis<&weapon::launch_offset, &v3::x>, false},
    {"[launch_y]", set_axis<&weapon::launch_offset, &v3::y>, false},
    {"[launch_z]", set_axis<&weapon::launch_offset, &v3::z>, false},
    {"[turret_x]", set_axis<&weapon::turret_offset, &v3::x>, false},
    {"[turret_y]", set_axis<&weapon::turret_offset, &v3::y>, false},
    {"[turret_z]", set_axis<&weapon::turret_offset, &v3::z>, false},
    {"[barrel_x]", set_axis<&weapon::barrel_offset, &v3::x>, false},
    {"[barrel_y]", set_axis<&weapon::barrel_offset, &v3::y>, false},
    {"[barrel_z]", set_axis<&weapon::barrel_offset, &v3::z>, false},
    {"[beta_base]", set_float<&weapon::beta_base>, false},
    {"[gama_base]", set_float<&weapon::gama_base>, false},
    {"[beta_base_min]", set_float<&weapon::beta_base_min>, true},
    {"[beta_base_max]", set_float<&weapon::beta_base_max>, true},
    {"[gama_base_min]", set_float<&weapon::gama_base_min>, true},
    {"[gama_base_max]", set_float<&weapon::gama_base_max>, true},
    {"[axis_allied]", set_int<&weapon::side>, true},
    {"[max_engage]", set_float<&weapon::max_engage>, true},
    {"[reload_time]", set_float<&weapon::reload_time>, true},
    {"[scale]", set_float<&weapon::scale>, false},
    {"[barrel_fps]", set_float<&weapon::barrel_fps>, false},
    {"[salvo_rate]", set_float<&weapon::salvo_rate>, false},
    {"[salvo_size]", set_float<&weapon::salvo_size>, false},
    {"[max_rounds]", set_int<&weapon::max_rounds>, true},
    {"[weapon_group]", set_int<&weapon::weapon_group>, true},
    {"[damage]", set_float<&weapon::damage>, true},
    {"[kill_radius]", set_float<&weapon::kill_radius>, true},
    {"[laser_weapon]", set_flag<&weapon::is_laser>, true},
    {"[laser_width]", set_float<&weapon::salvo_size>, true},
    {"[reflect]", set_float<&weapon::reflect>, true},
    {"[bump]", set_float<&weapon::bump>, true},
    {"[bump_name]", set_bump_name, true},
};
static_assert(std::size(cfg_keys) == 42);

// The next word of the text separated by white space; false at the end.
bool next_word(std::string_view text, std::size_t& pos, std::string_view& word) {
  const auto space = [](char c) { return c == ' ' || (c >= '\t' && c <= '\r'); };
  while (pos < text.size() && space(text[pos])) ++pos;
  if (pos == text.size()) return false;
  const std::size_t start = pos;
  while (pos < text.size() && !space(text[pos])) ++pos;
  word = text.substr(start, pos - start);
  return true;
}

}  // namespace

void weapon::read_cfg_text(std::string_view text) {
  std::size_t pos = 0;
  std::string_view value, key;
  while (next_word(text, pos, value) && next_word(text, pos, key)) {
    for (const cfg_key& k : cfg_keys) {
      if (key != k.key) continue;
      k.set(*this, value);
      if (k.clears_plain_mount) plain_mount = 0;
      break;
    }
  }
  derive_values();
}

bool weapon::read_cfg(const std::string& folder) {
  const std::string path = folder + "\\weapon.cfg";
  std::string text;
  if (!platform::os::read_file(path, text, max_cfg_bytes)) {
    app.log("Failed to load %s", path.c_str());
    return false;
  }
  read_cfg_text(text);
  return true;
}

void weapon::derive_values() {
  if (is_laser) {
    if (max_rounds == 0) max_rounds = 5000;
    if (reload_time == 0.0f) reload_time = 0.1f;
  } else if (salvo_rate > 0.0f) {
    is_gun = 1;
    if (max_rounds == 0) max_rounds = 500;
    if (reload_time == 0.0f) reload_time = 0.2f;
  } else {
    is_bomb = !weapon_guided && launch_vel == 0.0f && burn_time == 0.0f ? 1 : 0;
    if (max_rounds == 0) max_rounds = 1;
    if (reload_time == 0.0f) reload_time = 1.0f;
  }
  if (is_gun && fixed_rotation && fixed_elevation && weapon_group == 0) weapon_group = -1;
  if (damage == 0.0f) {
    // A negative mass still gives a warhead of the least mass.
    damage = is_gun ? 1.0f : 5.0f * std::pow(std::fmax(1.0f, mass), 0.3333f);
  }
}
