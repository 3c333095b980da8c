// The application object: window handles, title, frame timing, window size and mode, the
// run-state flags, every on/off setting, the render state shared by the passes, and the log.
// One global instance, `app`, lives for the whole run; its destructor writes "Logfile.txt".
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/os/displays.h"
#include "platform/os/result.h"

namespace platform::os {
struct window;
}
namespace platform::gfx {
class device;
}

class d3d_app {
 public:
  static constexpr int log_capacity = 64000;
  static constexpr int log_line_size = 256;

  d3d_app();
  ~d3d_app();
  d3d_app(const d3d_app&) = delete;
  d3d_app& operator=(const d3d_app&) = delete;

  // Appends one formatted line (a 256-byte line buffer, with the system formatter's rules)
  // while the log stays below 64000 characters; a line that would not fit is dropped.
  void log(const char* format, ...) __attribute__((format(printf, 2, 3)));
  // Writes the log to "Logfile.txt", replacing it; a file that cannot be opened is skipped.
  void write_log();
  // The log text so far.
  std::string log_text() const;
  void clear_log();

  // True for success (0); any other result is logged as "%s %s line %d" and gives false.
  bool check(platform::os::hresult result, const char* file, int line);

  // File helpers. `path` and `name` are changed in place as described at each.
  // True when the path exists; else tries the file name's extension replaced by alternative 1,
  // then by alternative 2 (given with their dots). The path keeps the last form tried.
  bool file_exists(std::string& path, const char* alt1 = nullptr, const char* alt2 = nullptr);
  // Tries "folder1\name", then "folder2\name"; the name becomes the path found.
  bool find_in_dirs(std::string& name, const char* folder1 = nullptr,
                    const char* folder2 = nullptr);
  bool is_directory(const std::string& path);
  // Replaces a wildcard pattern by a random matching file name (folder kept) that does not
  // contain `excluded`; false when none qualifies.
  bool pick_random_file(std::string& pattern, const char* excluded);
  // Reads a text file into buffer (size bytes) with tabs expanded to 16-column stops.
  void read_text_file(const char* path, char* buffer, int size);
  // The longest run of characters between line feeds among the first n bytes of text.
  int longest_line(const char* text, int n);

  // The work area (the maximised window less its frame and caption); the window size
  // defaults to it.
  void measure_work_area();
  // Shows the main window in its window mode: full screen, a window of its size centred on the
  // work area (maximised when it covers it), or maximised.
  void show_main_window();

  // The modal "Quick Start Options" dialog: adapter, device type, vertex processing, screen
  // mode and windowed rendering. False for "Exit" (and without a display).
  bool quick_start_dialog();

  std::unique_ptr<platform::gfx::device> device;

  // Handles.
  platform::os::window* main_window = nullptr;
  platform::os::window* external_map = nullptr;
  platform::os::window* external_radar = nullptr;
  platform::os::window* external_horiz = nullptr;

  char title[40] = {};
  std::int32_t sleep_time = 10;
  std::int32_t step_time = 10;
  std::int32_t work_width = 0;
  std::int32_t work_height = 0;
  std::int32_t window_width = 0;
  std::int32_t window_height = 0;
  std::int32_t window_mode = 2;  // 0 full screen, 1 window, 2 maximised

  // Run state.
  std::uint8_t minimised = 0;
  std::uint8_t paused = 0;
  std::uint8_t start_screen = 0;

  // On/off settings, named after their keys in qzt.ini.
  std::uint8_t use_waves = 0;
  std::uint8_t use_tiles = 0;
  std::uint8_t use_refmap = 0;
  std::uint8_t use_refrac = 0;
  std::uint8_t use_glow = 1;
  std::uint8_t use_caustics = 1;
  std::uint8_t use_mipmaps = 1;
  std::uint8_t wireframe = 0;
  std::uint8_t use_bump = 1;
  std::uint8_t use_layered = 1;
  std::uint8_t use_dense_txt = 1;
  std::uint8_t use_scn_scan = 0;
  std::uint8_t use_auto_obj = 1;
  std::uint8_t use_best_ref = 0;
  std::uint8_t use_vhc_shadow = 1;
  std::uint8_t use_obj_shadow = 1;
  std::uint8_t use_vhc_shaders = 1;
  std::uint8_t use_offset = 0;
  std::uint8_t use_plants = 1;
  std::uint8_t use_photos = 1;
  std::uint8_t use_joystick = 0;
  std::uint8_t use_buffet = 0;
  std::uint8_t use_dampening = 1;
  std::uint8_t use_forecast = 0;
  std::uint8_t use_wind_shadow = 0;
  std::uint8_t use_full_color = 1;
  std::uint8_t use_simple_chase = 1;
  std::uint8_t use_simple_mesh = 0;
  std::uint8_t use_anti_aliasing = 1;
  std::uint8_t mouse_in_external_map = 0;  // set while an external window passes a message on
  std::uint8_t mouse_in_external_radar = 0;
  std::uint8_t mouse_in_external_horiz = 0;
  std::uint8_t use_external_map = 0;
  std::uint8_t use_external_radar = 0;
  std::uint8_t use_external_horiz = 0;
  std::uint8_t check_collision = 1;
  std::uint8_t check_interface = 1;
  std::uint8_t check_limits = 1;
  std::uint8_t loop_waypoints = 0;
  std::uint8_t round_waypoints = 1;
  std::uint8_t free_view_hud = 1;
  std::uint8_t limited_ammo = 0;
  std::uint8_t collision_horn = 1;
  std::uint8_t dynamic_shadows = 0;
  std::uint8_t see_thermals = 0;
  std::uint8_t see_field = 0;
  std::uint8_t see_labels = 1;
  std::uint8_t see_waypoints = 1;
  std::uint8_t see_tips = 1;
  std::uint8_t see_g_effect = 1;
  std::uint8_t hud_shown = 0;
  std::uint8_t real_effects = 0;
  std::uint8_t vehicle_option = 0;  // no key; changed by the vehicle options window
  std::uint8_t see_navaids = 1;
  std::uint8_t panels_outside = 0;
  std::uint8_t see_heat_plume = 0;
  std::uint8_t see_controls = 1;
  std::uint8_t prevent_reverse = 1;
  std::uint8_t check_the_news = 0;
  std::uint8_t see_weapon_smoke = 1;
  std::uint8_t hide_water = 1;
  std::uint8_t hit_to_attach = 0;

  // Render state shared by the passes.
  float visibility = 10000.0f;
  float specular_limit = 1.0f;
  std::uint32_t fog_color = 0xFFFFFFFF;
  std::uint32_t ambient_color = 0xFFFFFFFF;
  std::uint32_t clear_color = 0xFF000000;
  float mip_lod_bias = -2.0f;
  std::uint8_t fog_on = 1;
  std::uint8_t overhead_pass = 0;
  std::uint8_t shadow_caster_pass = 0;
  std::uint8_t no_cull = 0;
  std::uint8_t caustics_on = 0;
  std::uint8_t terrain_pass_flags[3] = {};
  std::uint8_t vehicle_shadow_pass = 0;
  std::uint8_t vehicle_drawing_pass = 0;
  std::uint8_t shader_pass = 0;
  std::uint8_t offscreen_pass = 0;
  std::uint8_t sea_pass = 0;
  std::uint8_t camera_upright = 1;
  std::uint8_t cockpit_pass = 0;
  std::uint8_t animation_on = 0;
  std::uint8_t heat_plume_request = 0;
  std::uint8_t night_vision = 0;
  std::uint8_t full_color_loading = 0;
  std::uint8_t camera_keys = 0;
  std::uint8_t tangent_meshes = 0;
  std::int32_t fog_mode = 0;
  std::int32_t cull_mode = 3;
  std::int32_t mirror_cull_mode = 2;

  // Device choice, kept from qzt.ini or the start-up options dialog until the device exists.
  std::uint32_t adapter = 0;
  std::uint32_t device_type = 1;  // 1 hardware
  std::uint32_t windowed = 1;
  std::uint32_t want_stencil = 1;
  std::uint32_t behaviour_flags = 0x80;     // mixed vertex processing
  platform::os::display_mode display_mode;  // the full-screen mode, or the desktop's

 private:
  struct log_state;
  log_state* log_ = nullptr;
};

// The one application object.
extern d3d_app app;

// Checks a result, naming the calling source file and line in the log.
#define KS_CHECK(result) app.check((result), __FILE__, __LINE__)
