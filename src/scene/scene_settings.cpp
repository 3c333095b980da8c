// The settings file "qzt.ini": one setting a line, the value, a tab and the key in square
// brackets; groups separated by an empty line; the joystick section last. The reader takes the
// number at the start of a line and looks for every key anywhere in that line.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "app/d3d_app.h"
#include "app/joystick_input.h"
#include "app/sound_device.h"
#include "app/speech.h"
#include "platform/os/files.h"
#include "platform/os/messages.h"
#include "platform/os/replace_file.h"
#include "scene/scene.h"
#include "scene/scene_proxie.h"

namespace {

constexpr const char* settings_file = "qzt.ini";
constexpr std::size_t max_line = 255;
constexpr int max_empty_lines = 100;
constexpr long max_file_size = 1 << 20;

enum class kind { flag, integer, unsigned_integer, real };

struct setting {
  const char* key;
  kind type;
  void* value;
};

setting flag(const char* key, std::uint8_t& v) { return {key, kind::flag, &v}; }
setting integer(const char* key, std::int32_t& v) { return {key, kind::integer, &v}; }
setting real(const char* key, float& v) { return {key, kind::real, &v}; }

// The keys the video reader knows, read before the device exists.
std::vector<setting> video_settings() {
  return {{"[video_adapter]", kind::unsigned_integer, &app.adapter},
          integer("[window_mode]", app.window_mode), integer("[window_width]", app.window_width),
          integer("[window_height]", app.window_height)};
}

// Every key in the order and groups the file is written in; the video group is the last.
std::vector<std::vector<setting>> settings_groups(scene& s) {
  d3d_app& a = app;
  scene::kept_settings& k = s.kept;
  return {
      {flag("[use_waves]", a.use_waves), flag("[use_tiles]", a.use_tiles),
       flag("[use_refmap]", a.use_refmap), flag("[use_refrac]", a.use_refrac),
       flag("[use_glow]", a.use_glow), flag("[use_caustics]", a.use_caustics),
       flag("[use_mipmaps]", a.use_mipmaps), flag("[use_bump]", a.use_bump),
       flag("[use_layered]", a.use_layered), flag("[use_dense_txt]", a.use_dense_txt),
       flag("[use_scn_scan]", a.use_scn_scan), flag("[use_auto_obj]", a.use_auto_obj),
       flag("[use_best_ref]", a.use_best_ref), flag("[use_vhc_shadow]", a.use_vhc_shadow),
       flag("[use_obj_shadow]", a.use_obj_shadow), flag("[use_vhc_shaders]", a.use_vhc_shaders),
       flag("[use_offset]", a.use_offset), flag("[use_plants]", a.use_plants),
       flag("[use_photos]", a.use_photos), flag("[use_buffet]", a.use_buffet),
       flag("[check_collision]", a.check_collision),
       flag("[check_interface]", a.check_interface), flag("[check_limits]", a.check_limits),
       flag("[free_view_hud]", a.free_view_hud), flag("[limited_ammo]", a.limited_ammo),
       flag("[collision_horn]", a.collision_horn),
       flag("[dynamic_shadows]", a.dynamic_shadows),
       flag("[loop_waypoints]", a.loop_waypoints),
       flag("[round_waypoints]", a.round_waypoints), flag("[see_thermals]", a.see_thermals),
       flag("[see_field]", a.see_field), flag("[see_labels]", a.see_labels),
       flag("[see_waypoints]", a.see_waypoints), flag("[see_tips]", a.see_tips),
       flag("[see_g_effect]", a.see_g_effect), flag("[real_effects]", a.real_effects),
       flag("[use_dampening]", a.use_dampening), flag("[use_forecast]", a.use_forecast),
       flag("[use_wind_shadow]", a.use_wind_shadow), flag("[see_navaids]", a.see_navaids),
       flag("[panels_outside]", a.panels_outside), flag("[camera_upright]", a.camera_upright),
       flag("[see_heat_plume]", a.see_heat_plume), flag("[see_controls]", a.see_controls),
       flag("[use_full_color]", a.use_full_color),
       flag("[use_simple_chase]", a.use_simple_chase),
       flag("[use_simple_mesh]", a.use_simple_mesh),
       flag("[use_anti_aliasing]", a.use_anti_aliasing),
       flag("[prevent_reverse]", a.prevent_reverse), flag("[check_the_news]", a.check_the_news),
       flag("[see_weapon_smoke]", a.see_weapon_smoke), flag("[hide_water]", a.hide_water),
       flag("[hit_to_attach]", a.hit_to_attach)},
      {flag("[use_external_map]", a.use_external_map),
       flag("[use_external_radar]", a.use_external_radar),
       flag("[use_external_horiz]", a.use_external_horiz), flag("[music_on]", sound_card.music_on),
       flag("[speech_on]", narrator.speech_on), flag("[sound_on]", sound_card.sound_on),
       flag("[use_joystick]", a.use_joystick), real("[dead_zone]", joysticks.dead_zone)},
      {integer("[volume_wind]", sound_card.volume_wind),
       integer("[volume_wave]", sound_card.volume_wave),
       integer("[volume_engine]", sound_card.volume_engine),
       integer("[volume_sounds]", sound_card.volume_sounds),
       integer("[volume_music]", sound_card.volume_music)},
      {real("[sea_res]", s.sea.range), real("[land_res]", s.land.terrain.land_res)},
      {real("[objects_complexity]", proxie.objects_complexity),
       real("[objects_density]", proxie.objects_density),
       real("[objects_step]", proxie.objects_step), real("[objects_max]", proxie.objects_max)},
      {real("[shadow_alt]", proxie.shadow_alt), real("[normal_fov]", k.normal_fov),
       integer("[sleep_time]", a.sleep_time), integer("[step_time]", a.step_time)},
      video_settings(),
  };
}


void store(const setting& s, float value) {
  // Out-of-range numbers saturate rather than overflow the integer settings.
  const double v = value;
  switch (s.type) {
    case kind::flag: *static_cast<std::uint8_t*>(s.value) = value != 0.0f; break;
    case kind::integer:
      *static_cast<std::int32_t*>(s.value) =
          static_cast<std::int32_t>(std::fmax(-2147483648.0, std::fmin(v, 2147483647.0)));
      break;
    case kind::unsigned_integer:
      *static_cast<std::uint32_t*>(s.value) =
          static_cast<std::uint32_t>(std::fmax(0.0, std::fmin(v, 4294967295.0)));
      break;
    case kind::real: *static_cast<float*>(s.value) = value; break;
  }
}

// A cursor over the file's text: lines for the settings, tokens for the joystick tables.
class settings_reader {
 public:
  explicit settings_reader(std::string text) : text_(std::move(text)) {}

  bool at_end() const { return pos_ >= text_.size(); }

  // The next line without its end; false when it is longer than the reader takes.
  bool next_line(std::string& line) {
    const std::size_t end = text_.find('\n', pos_);
    const std::size_t stop = end == std::string::npos ? text_.size() : end;
    line.assign(text_, pos_, stop - pos_);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    pos_ = stop == text_.size() ? stop : stop + 1;
    return line.size() <= max_line;
  }

  // The next whitespace-separated number, past line ends; false when there is none.
  bool next_number(double& value) {
    while (pos_ < text_.size() && std::isspace(static_cast<unsigned char>(text_[pos_]))) ++pos_;
    if (pos_ >= text_.size()) return false;
    const char* start = text_.c_str() + pos_;
    char* end = nullptr;
    value = std::strtod(start, &end);
    if (end == start || !std::isfinite(value)) return false;
    pos_ += static_cast<std::size_t>(end - start);
    return true;
  }

 private:
  std::string text_;
  std::size_t pos_ = 0;
};

bool read_settings_text(std::string& text) {
  std::FILE* f = platform::os::open_file(settings_file, "rb");
  if (!f) return false;
  char buffer[4096];
  std::size_t n = 0;
  while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0 &&
         text.size() < static_cast<std::size_t>(max_file_size)) {
    text.append(buffer, n);
  }
  std::fclose(f);
  return true;
}

// A 16-bit table entry, signed or unsigned as written (-1 is 0xFFFF); larger numbers saturate.
std::uint16_t as_u16(double v) {
  return static_cast<std::uint16_t>(static_cast<std::int32_t>(std::clamp(v, -32768.0, 65535.0)));
}

// How many entries of a table to read: the file's count, at most the table's size.
int table_count(float count, int capacity) {
  return count > 0.0f ? static_cast<int>(std::fmin(count, static_cast<float>(capacity))) : 0;
}

// Reads the joystick tables that follow [joystick_actions] or [joystick_axes]; the tables hold
// at most 64 action pairs and 8 axis groups whatever the file says. False on a bad number.
bool read_joystick_table(settings_reader& in, const std::string& line, float count) {
  if (line.find("[joystick_actions]") != std::string::npos) {
    const int n = table_count(count, joystick_input::action_slots);
    for (int i = 0; i < n; ++i) {
      double axis = 0.0, button = 0.0;
      if (!in.next_number(axis) || !in.next_number(button)) return false;
      joysticks.action_axis[i] = as_u16(axis);
      joysticks.action_button[i] = as_u16(button);
    }
  } else if (line.find("[joystick_axes]") != std::string::npos) {
    const int n = table_count(count, joystick_input::max_devices);
    constexpr double largest_float = std::numeric_limits<float>::max();
    for (int i = 0; i < n; ++i) {
      double enabled = 0.0;
      float scales[joystick_input::axis_count] = {};
      if (!in.next_number(enabled)) return false;
      for (float& scale : scales) {
        double v = 0.0;
        if (!in.next_number(v)) return false;
        scale = static_cast<float>(std::clamp(v, -largest_float, largest_float));
      }
      joysticks.store_axis_group(i, as_u16(enabled), scales);
    }
  }
  return true;
}

// The reading rules both readers share; `with_joysticks` adds the joystick section.
void read_settings(settings_reader& in, const std::vector<setting>& keys, bool with_joysticks) {
  float value = 0.0f;
  int empty_lines = 0;
  bool mismatch = true;
  std::string line;
  while (!in.at_end() && empty_lines < max_empty_lines) {
    if (!in.next_line(line)) return;  // an over-long line ends the reading
    float scanned = 0.0f;
    if (std::sscanf(line.c_str(), "%f", &scanned) == 1 && std::isfinite(scanned)) value = scanned;
    empty_lines = line.empty() ? empty_lines + 1 : 0;
    for (const setting& s : keys) {
      if (line.find(s.key) != std::string::npos) store(s, value);
    }
    if (!with_joysticks) continue;
    if (line.find("[joysticks_num]") != std::string::npos) {
      mismatch = value != static_cast<float>(joysticks.device_count);
      const int names = value > 0.0f ? static_cast<int>(std::fmin(value, 1e6f)) : 0;
      std::string name, connected;
      for (int i = 0; i < names && !in.at_end(); ++i) {
        if (!in.next_line(name)) return;
        if (!joysticks.device_name(i, connected) || connected != name) mismatch = true;
      }
    } else if (!mismatch && !read_joystick_table(in, line, value)) {
      return;
    }
  }
}

void write_setting(std::FILE* f, const setting& s) {
  switch (s.type) {
    case kind::flag: std::fprintf(f, "%d\t%s\n", *static_cast<std::uint8_t*>(s.value), s.key); break;
    case kind::integer: std::fprintf(f, "%d\t%s\n", *static_cast<std::int32_t*>(s.value), s.key); break;
    case kind::unsigned_integer:
      std::fprintf(f, "%u\t%s\n", *static_cast<std::uint32_t*>(s.value), s.key);
      break;
    case kind::real: std::fprintf(f, "%g\t%s\n", static_cast<double>(*static_cast<float*>(s.value)), s.key); break;
  }
}

void log_bounded(const char* key, std::int32_t read, std::int32_t used) {
  app.log("%s %d in qzt.ini is out of range: %d is used", key, read, used);
}

void log_bounded(const char* key, float read, float used) {
  char numbers[2][32];  // the log's own formatting has no floating-point conversions
  std::snprintf(numbers[0], sizeof numbers[0], "%g", static_cast<double>(read));
  std::snprintf(numbers[1], sizeof numbers[1], "%g", static_cast<double>(used));
  app.log("%s %s in qzt.ini is out of range: %s is used", key, numbers[0], numbers[1]);
}

// Keeps a setting within low..high: a value below low takes `below`, one above high takes high,
// and a value that had to change is logged with its key.
template <class T>
void keep_within(const char* key, T& value, T low, T high, T below, bool report) {
  if (value >= low && value <= high) return;
  const T bounded = value < low ? below : high;
  if (report) log_bounded(key, value, bounded);
  value = bounded;
}

// The window's size within the work area the application measured (the whole display in full
// screen); 0 or less means the whole area, as a larger size does.
void bound_window_size(bool report) {
  const platform::os::rect display = platform::os::display_area();
  const bool full_screen = app.window_mode == 0;
  const std::int32_t width = full_screen ? display.right - display.left : app.work_width;
  const std::int32_t height = full_screen ? display.bottom - display.top : app.work_height;
  keep_within("[window_width]", app.window_width, 1, width, width, report);
  keep_within("[window_height]", app.window_height, 1, height, height, report);
}

// The settings that could stop the program: a frame period so long that the loop never sees
// the quit, a physics step of nothing, a field of view beyond the camera's zoom range, and a
// sea range beyond what the sea's meshes hold.
void bound_settings(scene& s) {
  keep_within("[sleep_time]", app.sleep_time, 0, 1000, 0, true);
  keep_within("[step_time]", app.step_time, 1, 1000, 1, true);
  keep_within("[normal_fov]", s.kept.normal_fov, camera::min_fov, camera::max_fov, camera::min_fov,
              true);
  // A negative range would make the wave sea's reach negative.
  keep_within("[sea_res]", s.sea.range, 0.0f, sea::max_range, 0.0f, true);
}

// The whole file: every group in order, the video group as the device runs, the joysticks.
void write_settings_file(std::FILE* f, scene& sc) {
  auto groups = settings_groups(sc);
  groups.pop_back();  // the video group is written from the device's present parameters below
  for (const auto& group : groups) {
    for (const setting& s : group) write_setting(f, s);
    std::fprintf(f, "\n");
  }
  // Window or full screen as the device runs; a window (maximised too) is saved with its outer
  // size, full screen with the display mode's.
  const platform::gfx::present_parameters& p = app.present;
  const int frame = platform::os::frame_width();
  const int width = p.windowed ? static_cast<int>(p.back_buffer_width) + 2 * frame
                               : app.display_mode.width;
  const int height = p.windowed ? static_cast<int>(p.back_buffer_height) + 2 * frame +
                                      platform::os::caption_height()
                                : app.display_mode.height;
  std::fprintf(f, "%u\t[video_adapter]\n", app.adapter);
  std::fprintf(f, "%d\t[window_mode]\n", p.windowed ? 1 : 0);
  std::fprintf(f, "%d\t[window_width]\n", width);
  std::fprintf(f, "%d\t[window_height]\n", height);
  std::fprintf(f, "\n");
  // The joystick section is the scheme files' text; none without a connected controller.
  const std::string scheme = joysticks.scheme_text();
  std::fwrite(scheme.data(), 1, scheme.size(), f);
}

}  // namespace

bool scene::load_video_settings() {
  std::string text;
  if (!read_settings_text(text)) return false;
  settings_reader in(std::move(text));
  read_settings(in, video_settings(), false);
  bound_window_size(true);
  return true;
}

void scene::load_settings() {
  std::string text;
  if (read_settings_text(text)) apply_settings(std::move(text));
  settings_loaded_ = true;
}

void scene::apply_settings(std::string text) {
  std::vector<setting> keys;
  for (const auto& group : settings_groups(*this)) keys.insert(keys.end(), group.begin(), group.end());
  settings_reader in(std::move(text));
  read_settings(in, keys, true);
  // The video reader, which reads the same file first, has logged the window's size.
  bound_window_size(false);
  bound_settings(*this);
}

void scene::save_settings() {
  if (!settings_loaded_) return;
  // A failed write keeps the old file whole; the changed settings are lost, and the log says so.
  const bool saved = platform::os::replace_file(settings_file, [this](std::FILE* f) {
    write_settings_file(f, *this);
    return std::ferror(f) == 0;
  });
  if (!saved) app.log("Failed to save qzt.ini");
}
