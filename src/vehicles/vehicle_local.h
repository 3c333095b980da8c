// What the vehicle's file readers and writers share: whole-file reading, line and word cursors,
// the checks on names that become file names, the replacing writer with its log line, and the
// vehicle.cfg key table that elements.cfg reuses for its vehicle keys.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <string_view>

#include "platform/os/numbers.h"
#include "vehicles/vehicle.h"

namespace vehicle_files {

// The most a vehicle text file may hold; the rest of a longer file is not read.
inline constexpr std::size_t max_file_bytes = 1 << 20;

// Reads a text file (a program path); false when it cannot be opened.
bool read_text(const std::string& path, std::string& text);

// The lines of a text without their ends (LF or CR LF).
class line_reader {
 public:
  explicit line_reader(std::string_view text) : text_(text) {}
  bool next(std::string_view& line);

 private:
  std::string_view text_;
  std::size_t pos_ = 0;
};

// The words of a text separated by white space, as a stream reader takes them.
class word_reader {
 public:
  explicit word_reader(std::string_view text) : text_(text) {}
  bool next(std::string_view& word);
  // The next word read as a number; false (the word used up) when there is none or it is not
  // a number.
  bool next_float(float& value);
  // As next_float, but a number that no float holds ("inf", "nan", "1e999") reads as NaN and is
  // counted in `non_finite`, so that the caller keeps its default and reads on.
  bool next_value(float& value);
  bool next_int(std::int32_t& value);
  // Passes over a label word.
  bool skip();

  std::int32_t non_finite = 0;

 private:
  std::string_view text_;
  std::size_t pos_ = 0;
};

// A number of a file as a whole number, cut towards zero; false when beyond the 32-bit range.
inline bool whole_number(float v, std::int32_t& out) {
  if (!(v > -2147483520.0f && v < 2147483520.0f)) return false;
  out = static_cast<std::int32_t>(v);
  return true;
}

// Whether a name read from a file may become a file or folder name: one path component of at
// most 39 bytes. When not, "Failed to load %s" goes to the log.
bool usable_name(std::string_view name);
// Copies a text into a fixed field, cut to fit with its terminator.
template <std::size_t n>
void copy_text(char (&field)[n], std::string_view text) {
  const std::size_t length = std::min(text.size(), n - 1);
  text.copy(field, length);
  field[length] = '\0';
}

// Numbers as the files are written, whatever the locale.
using platform::os::append_fixed;
using platform::os::append_number;

// An exact-match index of a table whose entries have distinct `key`s.
template <class entry, std::size_t n>
class key_index {
 public:
  explicit key_index(const entry (&table)[n]) {
    for (std::size_t i = 0; i < n; ++i) sorted_[i] = &table[i];
    std::sort(sorted_.begin(), sorted_.end(),
              [](const entry* a, const entry* b) { return a->key < b->key; });
  }
  const entry* find(std::string_view key) const {
    const auto it = std::lower_bound(sorted_.begin(), sorted_.end(), key,
                                     [](const entry* e, std::string_view k) { return e->key < k; });
    return it != sorted_.end() && (*it)->key == key ? *it : nullptr;
  }

 private:
  std::array<const entry*, n> sorted_{};
};

// Replaces the file at `path` with what `write` puts out; a failure is logged as
// "Failed to save %s" and leaves the old file.
bool save_file(const std::string& path, const std::function<bool(std::FILE*)>& write);
bool save_text(const std::string& path, const std::string& text);

// Calls `f` on every reference the vehicle keeps into its point tree: the root, the special
// points of the structures and of the element scan, the quad arms, station masses and
// mooring lines (not the element list).
template <class function>
void for_each_point_ref(vehicle& v, function f) {
  for (body_point** ref :
       {&v.root_point, &v.element_frame, &v.left_wing_point, &v.right_wing_point,
        &v.horiz_stab_point, &v.vert_stab_point, &v.upper_drag_point, &v.body_drag_point,
        &v.vert_stab2_point, &v.upper_drag2_point, &v.vert_body2_point, &v.main_rotor_point,
        &v.tail_rotor_point, &v.tow_cable_point, &v.hook_cable_point, &v.main_sail_point,
        &v.jib_point, &v.spinnaker_point, &v.crew_mass_point, &v.parachute_point}) {
    f(*ref);
  }
  for (body_point*& p : v.wheel_points) f(p);
  for (body_point*& p : v.motor_points) f(p);
  for (body_point*& p : v.quad_rotor_points) f(p);
  for (body_point*& p : v.station_mass_points) f(p);
  for (body_point*& p : v.mooring_lines) f(p);
}

// Clears the references to a point that is about to be freed.
inline void forget_point(vehicle& v, const body_point* point) {
  for_each_point_ref(v, [point](body_point*& ref) {
    if (ref == point) ref = nullptr;
  });
}

// A key of vehicle.cfg and the field it sets.
enum class value_kind : std::uint8_t { real, whole, text, type_word, engine_word };
struct cfg_key {
  std::string_view key;
  value_kind kind = value_kind::real;
  float vehicle::*real = nullptr;
  std::int32_t vehicle::*whole = nullptr;
  char (vehicle::*text)[vehicle::name_size] = nullptr;
};
// The vehicle.cfg key spelled exactly so, or null.
const cfg_key* find_cfg_key(std::string_view key);

}  // namespace vehicle_files
