// The situation file's writer and positional reader over the plain record. The writer's number
// forms: "%f" for coordinates, the default stream form (six significant digits, like "%g") for
// other floats; both through std::to_chars, which ignores the locale.
#include "scene/situation_file.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "platform/os/library.h"

namespace {

// The vehicle types whose three type lines carry values.
constexpr int boat_type = 10, sub_type = 11, balloon_type = 12;

// The order the writer puts the forecast in, as indices of the service object's weather
// record: wind direction and speed, waves, fog, puffs, overcast, cloud base and top, fog
// height and range, cloud size, tide, precipitation (the weather number), time of day.
constexpr int forecast_order[situation::forecast_count] = {0, 1, 2, 3, 4, 5, 7, 8, 9, 10, 11, 12, 13, 6};
constexpr const char* forecast_tags[situation::forecast_count] = {
    "[next_wind_beta]",  "[next_wind_speed]", "[next_wave_height]", "[next_fog_air]",
    "[next_low_clouds]", "[next_high_clouds]", "[next_cloud_base]", "[next_cloud_high]",
    "[next_fog_alt]",    "[next_fog_max]",    "[next_cloud_size]",  "[next_tide_alt]",
    "[next_rain]",       "[next_time_of_day]"};

class writer {
 public:
  explicit writer(std::string& out) : out_(out) {}

  void fixed(double v, const char* tag) {
    char buf[64];
    const auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, 6);
    line(std::string_view(buf, static_cast<std::size_t>(r.ptr - buf)), tag);
  }
  void real(float v, const char* tag) {
    char buf[64];
    const auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::general, 6);
    line(std::string_view(buf, static_cast<std::size_t>(r.ptr - buf)), tag);
  }
  void integer(std::int64_t v, const char* tag) {
    char buf[32];
    const auto r = std::to_chars(buf, buf + sizeof buf, v);
    line(std::string_view(buf, static_cast<std::size_t>(r.ptr - buf)), tag);
  }
  void flag(std::int32_t v, const char* tag) { integer(v != 0 ? 1 : 0, tag); }
  void line(std::string_view value, const char* tag) {
    out_ += value;
    out_ += '\t';
    out_ += tag;
    out_ += '\n';
  }
  void text(std::string_view s) {
    out_ += s;
    out_ += '\n';
  }
  void blank() { out_ += '\n'; }
  void waypoints(const route& r) {
    for (int i = 0; i < r.used(); ++i) {
      fixed(r.longitude[i], "[waypoint_x]");
      fixed(r.latitude[i], "[waypoint_y]");
      fixed(r.altitude[i], "[waypoint_z]");
      blank();
    }
  }

 private:
  std::string& out_;
};

void write_vehicle(writer& w, const situation_vehicle& v) {
  w.text(v.name);
  w.text(v.second_line);
  w.blank();
  w.fixed(v.east, "[east]");
  w.fixed(v.north, "[north]");
  w.fixed(v.alt, "[alt]");
  w.real(v.gama, "[gama]");
  w.real(v.beta, "[beta]");
  w.real(v.phi, "[phi]");
  w.real(v.velocity, "[velocity]");
  w.real(v.omega, "[omega]");
  w.real(v.rpm_act, "[rpm_act]");
  w.real(v.fuel_left, "[fuel_left]");
  if (v.type == balloon_type) {
    w.real(v.ballast, "[ballast]");
    w.real(v.temp, "[temp]");
    w.real(v.volume, "[volume]");
  } else if (v.type == sub_type) {
    w.real(v.ballast, "[ballast]");
    w.integer(v.docked, "[docked]");
    w.integer(0, "[null]");
  } else if (v.type == boat_type) {
    w.integer(v.docked, "[docked]");
    w.real(v.sailb_reef, "[sailb_reef]");
    w.real(v.sails_reef, "[sails_reef]");
  } else {
    for (int i = 0; i < 3; ++i) w.integer(0, "[null]");
  }
  w.real(v.control_rpm, "[control_rpm]");
  w.real(v.control_pitch, "[control_pitch]");
  w.real(v.control_mixture, "[control_mixture]");
  w.real(v.trim_angle, "[trim_angle]");
  w.real(v.auto_alt, "[auto_alt]");
  w.real(v.auto_beta, "[auto_beta]");
  w.integer(v.pilot_flags, "[pilot_flags]");
  w.flag(v.brakes_on, "[brakes_on]");
  w.flag(v.engine_on, "[engine_on]");
  w.flag(v.gear_down, "[gear_down]");
  w.flag(v.pilot_on, "[pilot_on]");
  w.flag(v.light_on, "[light_on]");
  w.integer(v.flaps_stage, "[flaps_stage]");
  w.integer(v.abrakes_stage, "[abrakes_stage]");
  w.integer(v.next_waypoint, "[next_waypoint]");
  w.integer(v.current_weapon, "[current_weapon]");
  w.integer(v.replay_pos, "[replay_pos]");
  w.blank();
}

void write_additional(writer& w, const situation& s) {
  if (s.has_camera_offset) {
    w.real(s.camera_offset[0], "[camera_dx]");
    w.real(s.camera_offset[1], "[camera_dy]");
    w.real(s.camera_offset[2], "[camera_dz]");
    if (s.has_remote_view) w.flag(s.remote_view, "[remote_view]");
    w.blank();
  }
  for (int i = 0; i < s.vehicle_count; ++i) {
    const route& r = s.vehicles[i].route;
    if (r.used() == 0) continue;
    w.integer(i + 1, "[private_waypoints]");
    w.integer(r.used(), "[waypoints_num]");
    w.blank();
    w.waypoints(r);
    w.blank();
  }
  w.blank();
  if (s.forecast) {
    w.integer(1, "[forecast]");
    for (int i = 0; i < situation::forecast_count; ++i)
      w.real(s.forecast_weather[forecast_order[i]], forecast_tags[i]);
    w.blank();
  }
  w.integer(s.current_from, "[current_from]");
  w.real(s.current_speed, "[current_speed]");
  w.blank();
}

// ---- reading ----

bool is_space(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

// A text stream's rules over the file: words and numbers skip white space, a number that cannot
// be read fails the stream, and a failed stream fails every later read.
class reader {
 public:
  explicit reader(std::string_view text) : text_(text) {}

  bool failed() const { return failed_; }
  bool at_end() const { return pos_ >= text_.size(); }

  bool word(std::string_view& out) {
    if (failed_) return false;
    skip_space();
    const std::size_t start = pos_;
    while (pos_ < text_.size() && !is_space(text_[pos_])) ++pos_;
    if (pos_ == start) return fail();
    out = text_.substr(start, pos_ - start);
    return true;
  }
  bool real(float& out) {
    double v = 0.0;
    if (!number(v, true)) return false;
    if (!std::isfinite(v) || std::fabs(v) > 3.4028234663852886e38) return fail();
    out = static_cast<float>(v);
    return true;
  }
  bool real(double& out) { return number(out, true) && (std::isfinite(out) || fail()); }
  bool integer(std::int32_t& out) {
    double v = 0.0;
    if (!number(v, false)) return false;
    if (v < -2147483648.0 || v > 2147483647.0) return fail();
    out = static_cast<std::int32_t>(v);
    return true;
  }
  // The rest of the current line (without its end); false at the end of the text.
  bool line(std::string_view& out) {
    if (failed_) return false;
    if (pos_ >= text_.size()) return fail();
    std::size_t end = text_.find('\n', pos_);
    if (end == std::string_view::npos) end = text_.size();
    out = text_.substr(pos_, end - pos_);
    if (!out.empty() && out.back() == '\r') out.remove_suffix(1);
    pos_ = std::min(end + 1, text_.size());
    return true;
  }
  // The next line that is not empty.
  bool filled_line(std::string_view& out) {
    while (line(out))
      if (!out.empty()) return true;
    return false;
  }
  // A value and its tag.
  template <typename T>
  bool pair(T& value) {
    std::string_view tag;
    return read_value(value) && word(tag);
  }
  bool pair_tag(std::string_view& value, std::string_view& tag) { return word(value) && word(tag); }

 private:
  bool read_value(float& v) { return real(v); }
  bool read_value(double& v) { return real(v); }
  bool read_value(std::int32_t& v) { return integer(v); }

  bool fail() {
    failed_ = true;
    return false;
  }
  void skip_space() {
    while (pos_ < text_.size() && is_space(text_[pos_])) ++pos_;
  }
  // A decimal number as a stream reads one: an optional sign, digits with an optional fraction
  // and, for floats, an exponent; the characters after it stay for the next read.
  bool number(double& out, bool fraction) {
    if (failed_) return false;
    skip_space();
    std::size_t p = pos_;
    const auto digits = [&] {
      const std::size_t s = p;
      while (p < text_.size() && text_[p] >= '0' && text_[p] <= '9') ++p;
      return p - s;
    };
    bool negative = false;
    if (p < text_.size() && (text_[p] == '+' || text_[p] == '-')) negative = text_[p++] == '-';
    const std::size_t start = p;
    std::size_t n = digits();
    if (fraction && p < text_.size() && text_[p] == '.') {
      ++p;
      n += digits();
    }
    if (n == 0) return fail();
    if (fraction && p < text_.size() && (text_[p] == 'e' || text_[p] == 'E')) {
      std::size_t q = p + 1;
      if (q < text_.size() && (text_[q] == '+' || text_[q] == '-')) ++q;
      if (q < text_.size() && text_[q] >= '0' && text_[q] <= '9') {
        p = q;
        digits();
      }
    }
    double v = 0.0;
    const auto r = std::from_chars(text_.data() + start, text_.data() + p, v);
    if (r.ec != std::errc() && r.ec != std::errc::result_out_of_range) return fail();
    if (r.ec == std::errc::result_out_of_range) v = HUGE_VAL;
    pos_ = p;
    out = negative ? -v : v;
    return true;
  }

  std::string_view text_;
  std::size_t pos_ = 0;
  bool failed_ = false;
};

void copy_name(char* out, std::size_t capacity, std::string_view name) {
  const std::size_t n = name.copy(out, capacity - 1);  // an empty view may have no data
  out[n] = 0;
}

// A type line's value as a number: what its leading characters give, 0 for none.
double text_number(std::string_view value) {
  reader r(value);
  double v = 0.0;
  return r.real(v) ? v : 0.0;
}

void read_type_lines(reader& in, situation_vehicle& v, int& pairs) {
  for (int i = 0; i < 3; ++i) {
    std::string_view value, tag;
    if (!in.pair_tag(value, tag)) return;
    ++pairs;
    const double x = text_number(value);
    const float f = static_cast<float>(x);
    if (tag == "[ballast]") v.ballast = f;
    else if (tag == "[volume]") v.volume = f;
    else if (tag == "[temp]") v.temp = f;
    else if (tag == "[sailb_reef]") v.sailb_reef = f;
    else if (tag == "[sails_reef]") v.sails_reef = f;
    else if (tag == "[docked]") v.docked = static_cast<std::int32_t>(std::clamp(x, -2147483648.0, 2147483647.0));
  }
}

// The thirty pairs of a block; `pairs_read` counts those read before the stream failed.
void read_vehicle_pairs(reader& in, situation_vehicle& v) {
  int n = 0;
  const auto step = [&](auto& field) {
    if (in.pair(field)) ++n;
  };
  step(v.east);
  step(v.north);
  step(v.alt);
  step(v.gama);
  step(v.beta);
  step(v.phi);
  step(v.velocity);
  step(v.omega);
  step(v.rpm_act);
  step(v.fuel_left);
  read_type_lines(in, v, n);
  for (float* f : {&v.control_rpm, &v.control_pitch, &v.control_mixture, &v.trim_angle,
                   &v.auto_alt, &v.auto_beta})
    step(*f);
  for (std::int32_t* i : {&v.pilot_flags, &v.brakes_on, &v.engine_on, &v.gear_down, &v.pilot_on,
                          &v.light_on, &v.flaps_stage, &v.abrakes_stage, &v.next_waypoint,
                          &v.current_weapon, &v.replay_pos})
    step(*i);
  v.pairs_read = n;
}

void read_waypoints(reader& in, route& r, std::int32_t count) {
  // The arrays hold 64: waypoints beyond them are left in the file.
  const int n = std::clamp(count, 0, route::capacity);
  r = route{};
  int i = 0;
  for (; i < n; ++i)
    if (!in.pair(r.longitude[i]) || !in.pair(r.latitude[i]) || !in.pair(r.altitude[i])) break;
  r.count = i;
}

bool contains(std::string_view line, std::string_view what) {
  return line.find(what) != std::string_view::npos;
}

// The weather and sea rows after the time of day, in file order: the writer and the reader walk
// this one table. A group of rows ends with an empty line; a float row with a fallback takes it
// when its value cannot be read, every other failed row leaves its target as it was.
struct weather_row {
  const char* tag;
  float situation::*real = nullptr;
  std::int32_t situation::*whole = nullptr;
  bool flag = false;  // a whole row written as 1 or 0
  bool ends_group = false;
  bool has_fallback = false;
  float fallback = 0.0f;
};

weather_row real(const char* tag, float situation::*v, bool ends_group = false) {
  return {tag, v, nullptr, false, ends_group};
}
weather_row real_or(const char* tag, float situation::*v, float fallback, bool ends_group = false) {
  return {tag, v, nullptr, false, ends_group, true, fallback};
}
weather_row whole(const char* tag, std::int32_t situation::*v, bool ends_group = false) {
  return {tag, nullptr, v, false, ends_group};
}
weather_row flag(const char* tag, std::int32_t situation::*v, bool ends_group = false) {
  return {tag, nullptr, v, true, ends_group};
}

const weather_row weather_rows[] = {
    real("[wind_beta]", &situation::wind_dir),
    real("[wind_speed]", &situation::wind_speed, true),
    real("[fog_air]", &situation::fog_air),
    real("[fog_sea]", &situation::fog_sea),
    real("[fog_max]", &situation::fog_max, true),
    real("[low_clouds]", &situation::low_clouds),
    real("[high_clouds]", &situation::high_clouds),
    real_or("[cloud_size]", &situation::cloud_size, 1000.0f, true),
    real("[fog_alt]", &situation::fog_alt),
    real("[cloud_base]", &situation::cloud_base),
    real("[cloud_high]", &situation::cloud_high, true),
    real_or("[rain]", &situation::rain, 0.0f),
    real_or("[hail]", &situation::hail, 0.0f),
    real_or("[snow]", &situation::snow, 0.0f),
    flag("[thunder]", &situation::thunder, true),
    whole("[volumetric]", &situation::volumetric),
    real("[cloud_suck]", &situation::cloud_suck, true),
    real("[thermal_rd]", &situation::thermal_rd),
    real("[thermal_vy]", &situation::thermal_vy),
    whole("[thermal_num]", &situation::thermal_num, true),
    real("[buffet_cell_size]", &situation::buffet_cell_size),
    real("[buffet_scale_x]", &situation::buffet_scale_x),
    real("[buffet_scale_y]", &situation::buffet_scale_y),
    flag("[use_buffet]", &situation::use_buffet),
    flag("[see_field]", &situation::see_field),
    flag("[see_thermals]", &situation::see_thermals, true),
    flag("[use_waves]", &situation::use_waves),
    flag("[use_refmap]", &situation::use_refmap),
    flag("[use_refrac]", &situation::use_refrac),
    real("[wave_height]", &situation::wave_height),
    real("[k_fresn]", &situation::k_fresn),
    real("[size_min]", &situation::size_min),
    real("[k_bump]", &situation::k_bump),
    real("[sea_r]", &situation::sea_r),
    real("[sea_g]", &situation::sea_g),
    real("[sea_b]", &situation::sea_b),
    real("[tide_alt]", &situation::tide_alt, true),
};

void write_row(writer& w, const situation& s, const weather_row& r) {
  if (r.real) {
    w.real(s.*r.real, r.tag);
  } else if (r.flag) {
    w.flag(s.*r.whole, r.tag);
  } else {
    w.integer(s.*r.whole, r.tag);
  }
  if (r.ends_group) w.blank();
}

void read_row(reader& in, situation& s, const weather_row& r) {
  if (!r.real) {
    in.pair(s.*r.whole);
  } else if (!in.pair(s.*r.real) && r.has_fallback) {
    s.*r.real = r.fallback;
  }
}

// Lines to the "@" separator; each test in order, the first that matches acts.
void read_additional(reader& in, situation& s) {
  constexpr std::size_t max_line = 127;
  std::string_view line;
  while (in.line(line)) {
    if (line.size() > max_line) line = line.substr(0, max_line);
    if (line == "@") return;
    if (contains(line, "//")) continue;
    reader values(line);
    if (contains(line, "[forecast]")) {
      float w[situation::forecast_count];
      std::copy(s.forecast_weather, s.forecast_weather + situation::forecast_count, w);
      int i = 0;
      for (; i < situation::forecast_count; ++i)
        if (!in.pair(w[forecast_order[i]])) break;
      s.forecast = true;
      std::copy(w, w + situation::forecast_count, s.forecast_weather);
    } else if (contains(line, "[tow_index]")) {
      // Tows are read past: the kind, then its three pairs (an anchor's lines carry no tag).
      std::string_view kind, tag;
      if (!in.pair_tag(kind, tag) || tag != "[tow]" || kind == "anchor") continue;
      std::string_view a, b;
      for (int i = 0; i < 3; ++i) in.pair_tag(a, b);
    } else if (contains(line, "[current_from]")) {
      std::int32_t from = 0;
      std::string_view next;
      float knots = 0.0f;
      if (values.integer(from) && in.line(next) && reader(next).real(knots)) {
        s.has_current = true;
        s.current_from = from;
        s.current_speed = knots;
      }
    } else if (contains(line, "[camera_dx]") || contains(line, "[camera_dy]") ||
               contains(line, "[camera_dz]")) {
      const int axis = contains(line, "[camera_dx]") ? 0 : contains(line, "[camera_dy]") ? 1 : 2;
      if (values.real(s.camera_offset[axis])) s.has_camera_offset = true;
    } else if (contains(line, "[remote_view]")) {
      if (values.integer(s.remote_view)) s.has_remote_view = true;
    } else if (contains(line, "[private_waypoints]")) {
      std::int32_t index = 0;
      std::int32_t count = 0;
      // The index counts the vehicles in the table, that is the loaded blocks; another index
      // consumes only its own line.
      if (!values.integer(index) || index < 1 || index > s.vehicle_count) continue;
      if (in.pair(count)) read_waypoints(in, s.vehicles[index - 1].route, count);
    }
    // "[tow]", "[nav1..3]", "[cargo]" and "[manifest]" lines are passed over.
  }
}

}  // namespace

bool is_single_component(std::string_view name, std::size_t capacity) {
  if (name.size() >= capacity || !platform::os::is_single_component(name)) return false;
  return std::none_of(name.begin(), name.end(), [](char c) {
    return static_cast<unsigned char>(c) < 32 || c == 127;
  });
}

std::string format_situation(const situation& s) {
  std::string out;
  out.reserve(4096 + static_cast<std::size_t>(s.vehicle_count) * 2048);
  writer w(out);
  w.line(s.scenery, "[scenery]");
  w.blank();
  w.fixed(s.camera_east, "[camera_east]");
  w.fixed(s.camera_north, "[camera_north]");
  w.fixed(s.camera_alt, "[camera_alt]");
  w.blank();
  w.real(s.hour, "[time_of_day]");
  w.real(s.day, "[time_offset]");
  w.blank();
  for (const weather_row& r : weather_rows) write_row(w, s, r);
  w.integer(s.route.used(), "[waypoints_num]");
  w.blank();
  w.waypoints(s.route);
  w.integer(s.animal_count, "[num_animals]");
  w.blank();
  for (int i = 0; i < s.animal_count; ++i) w.text(s.animals[i]);
  w.blank();
  w.integer(s.vehicle_count, "[num_vehicles]");
  w.blank();
  for (int i = 0; i < s.vehicle_count; ++i) write_vehicle(w, s.vehicles[i]);
  w.integer(s.my_index, "[my_index]");
  if (s.my_index > 0) {
    w.flag(s.in_cockpit, "[in_cockpit]");
  } else {
    w.integer(0, "[in_cokpit]");
  }
  w.blank();
  w.real(s.camera_alfa, "[camera_alfa]");
  w.real(s.camera_beta, "[camera_beta]");
  w.blank();
  w.text("// additional data");
  w.blank();
  write_additional(w, s);
  w.text("@");
  out += s.description;
  return out;
}

void parse_situation(std::string_view text, situation& s, situation_vehicle_loader load,
                     void* context) {
  reader in(text);
  std::string_view word;
  if (in.word(word)) copy_name(s.scenery, sizeof s.scenery, word);
  in.word(word);
  in.pair(s.camera_east);
  in.pair(s.camera_north);
  in.pair(s.camera_alt);
  in.pair(s.hour);
  std::string_view day_tag;
  if (in.real(s.day)) in.word(day_tag);
  s.full = day_tag == "[time_offset]";
  s.vehicle_count = 0;
  if (!s.full) return;

  for (const weather_row& r : weather_rows) read_row(in, s, r);

  std::int32_t waypoints = 0;
  if (in.pair(waypoints)) read_waypoints(in, s.route, waypoints);

  std::int32_t animals = 0;
  if (in.pair(animals)) {
    s.animal_count = 0;
    for (std::int32_t i = 0; i < animals && s.animal_count < situation::max_animals; ++i) {
      std::string_view name;
      if (!in.filled_line(name)) break;
      // Every name takes its slot; the animal refuses those that cannot be a folder's name, so
      // a name cut here is no folder's either. A zero byte would cut it to another name.
      if (name.find('\0') != std::string_view::npos) name = {};
      copy_name(s.animals[s.animal_count++], situation::animal_name_size, name);
    }
  }

  std::int32_t vehicles = 0;
  in.pair(vehicles);
  for (std::int32_t i = 0; i < vehicles && s.vehicle_count < situation::max_vehicles; ++i) {
    situation_vehicle& v = s.vehicles[s.vehicle_count];
    v = situation_vehicle{};
    std::string_view name, second;
    if (!in.filled_line(name)) break;
    // The second line is read whether the vehicle loads or not, so a script name never shifts
    // the block.
    if (!in.line(second)) break;
    copy_name(v.name, sizeof v.name, name);
    if (second.size() < situation_vehicle::line_size)
      copy_name(v.second_line, sizeof v.second_line, second);
    v.loaded = is_single_component(name, situation_vehicle::name_size) && load &&
               load(context, v);
    // A block that did not load is read all the same, and its slot taken by the next block.
    read_vehicle_pairs(in, v);
    if (v.loaded) ++s.vehicle_count;
  }

  in.pair(s.my_index);
  in.pair(s.in_cockpit);
  in.pair(s.camera_alfa);
  in.pair(s.camera_beta);
  read_additional(in, s);
}
