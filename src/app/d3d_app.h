// The application object: window handles, title, frame timing, window size and mode, the
// run-state flags, every on/off setting, the render state shared by the passes, and the log.
// One global instance, `app`, lives for the whole run; its destructor writes "Logfile.txt".
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/gfx/device.h"
#include "platform/os/displays.h"
#include "platform/os/result.h"

namespace platform::os {
struct window;
}
namespace platform::gfx {
class device;
class texture;
class cube_texture;
}  // namespace platform::gfx

// The kinds of picture file the application saves.
enum class image_file : std::uint8_t { dds, jpeg };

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
  // Writes the log to "Logfile.txt", replacing it whole; when it cannot be written the old file
  // stays as it was.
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

  // Textures from image files. The cache shares a texture among the users of one file name
  // (compared case-sensitively) and load mode; a failed load keeps its slot, so it is not tried
  // again, and a full cache loads uncached. Modes: 0 R5G6B5 (a ".png" in its own format while
  // full_color_loading is set), 1 A1R5G5B5 with black transparent, 2 white with alpha from
  // brightness, 3 colour with alpha from brightness, 4 shaded. A name containing ".dds" keeps
  // its stored format and gets no colour key. True when *out is a texture afterwards.
  bool load_texture(const char* name, platform::gfx::texture** out, int mode, bool cached);
  // True when the texture was freed (or was null), false while other users hold it; *out is
  // nulled in every case.
  bool release_texture(platform::gfx::texture** out);
  // Loads "folder\name" (lower-cased, else with the extension ".jpg", else ".dds") with the
  // mode its marker characters give: '_' 1, '=' 2, '#' 3, '$' 4, the later test winning.
  // Returns the mode, 0 when no file was found.
  int load_texture_marked(const char* folder, const char* name, platform::gfx::texture** out,
                          bool cached);
  // For loader threads: never touches the cache. ".dds" and ".png" in their stored format,
  // others R5G6B5; one level, no colour key.
  bool load_texture_uncached(const char* name, platform::gfx::texture** out);
  // One uncached level of the file resampled to width x height in 32-bit colour (pictures shown
  // at a fixed size).
  bool load_texture_scaled(const char* name, std::uint32_t width, std::uint32_t height,
                           platform::gfx::texture** out);
  // A V8U8 texture of the file's offsets (direct: blue and red hold them) or of the gradient
  // of its blue channel, wrapping at the edges.
  bool load_bump_texture(const char* name, platform::gfx::texture** out, bool mip_maps, bool direct,
                         bool cached);
  // An A8R8G8B8 normal map of the file's blue channel as a height field, wrapping at the edges.
  bool load_normal_map(const char* name, platform::gfx::texture** out, bool cached);
  // Cuts the image into columns x rows A8R8G8B8 textures, stored column by column.
  bool load_texture_tiles(const char* name, platform::gfx::texture** tiles, int columns, int rows);
  // A one-level A8R8G8B8 texture, every texel `color` when `fill` is set.
  bool create_filled_texture(platform::gfx::texture** out, int width, int height, bool fill,
                             std::uint32_t color);
  // A cube texture from a file, in its stored format (uncached).
  bool load_cube_texture(const char* name, platform::gfx::cube_texture** out);
  // Releases every cached texture and empties the cache; due before the device goes.
  void release_all_textures();
  // Saves a render target, plain surface or texture level at a program path: as an A8R8G8B8
  // DDS file (rows as read back, the top row first) or a JPEG file of quality 90, written to a
  // temporary file beside it that is renamed over the old one. False, logged as "Failed to
  // save %s" with the old file untouched, for a path that is not a content reference, a
  // compressed, V8U8 or depth surface, or a failed read or write.
  bool save_surface(platform::gfx::surface* s, const char* path, image_file kind);
  // Level 0 of a texture, as save_surface.
  bool save_texture(platform::gfx::texture* t, const char* path, image_file kind);

  // The graphics device (d3d_app_device.cpp).
  // Creates the device on the main window, multithreaded; a failed first attempt is logged and
  // retried once with software vertex processing. False when both fail (the object that stands
  // for the adapters is kept).
  bool create_device();
  // The present parameters from the window mode, the display mode and the settings.
  void build_present_params();
  // The limits and capability flags of the device, and their report block in the log.
  void read_caps();
  // Rebuilds the present parameters and resets the device around the scene's lost and restore
  // work; true when there is no device.
  bool reset_device();
  // The scene releases its device objects, the device is reset with the present parameters and,
  // on success, the scene restores its objects. False when the reset failed.
  bool reset_and_restore();
  // Releases the device, then the object that stands for the adapters.
  void release_device();
  // A new device in place of the old one (another adapter chosen): what was made on the old
  // device is released with it and the scene makes it again on the new one. A device that
  // cannot be made ends the program through its normal shutdown; false then.
  bool recreate_device();
  // Releases what was made on the device: the service object's resources and the cache.
  void release_device_objects();
  // Full screen or the work area as a window, as `windowed` says; then reset_device.
  void apply_window_mode();
  // Another adapter chosen: the adapters are the displays of one graphics driver, so the main
  // window moves to the display of `adapter` and takes its window mode there.
  void move_to_adapter();
  // The window at the display mode's size: at (0, 0) when that is the desktop's size, else
  // with its frame and caption around it, centred on the desktop.
  void center_window();
  // The render states every pass starts from; `usual_cull` false flips the cull mode (the sea's
  // reflection passes).
  void set_render_defaults(bool usual_cull);
  // Off-screen resources: each does nothing when the pointer is already set, and leaves it null
  // on failure (logged). True when the pointer is set afterwards.
  bool create_render_to_surface(platform::gfx::render_to_surface** out, std::uint32_t width,
                                std::uint32_t height, platform::gfx::format format);
  bool create_render_target(platform::gfx::surface** out, std::uint32_t width, std::uint32_t height,
                            platform::gfx::format format);
  bool create_render_texture(platform::gfx::texture** out, std::uint32_t width,
                             std::uint32_t height, platform::gfx::format format);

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
  // The Remote Camera window's zoom box: the wheel zooms the current vehicle's camera.
  std::uint8_t remote_camera_zoom = 0;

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
  // The wave sea is in effect this frame: the sea's update decides it, the water queries, the
  // sea's drawing, the wakes and the foam pass read it.
  std::uint8_t waves_active = 0;
  std::uint8_t camera_upright = 1;
  std::uint8_t cockpit_pass = 0;
  std::uint8_t animation_on = 0;
  std::uint8_t heat_plume_request = 0;
  std::uint8_t night_vision = 0;
  std::uint8_t camera_keys = 0;
  // Set by a load for its own models and textures: each loading thread has its own.
  static inline thread_local std::uint8_t full_color_loading = 0;
  static inline thread_local std::uint8_t tangent_meshes = 0;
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

  // The texture cache: slot i holds texture_slot_textures[i] for texture_slot_names[i] and
  // texture_slot_modes[i], with texture_slot_refs[i] users. A slot with a null texture is free
  // to the next load that misses.
  static constexpr int texture_slot_count = 1024;
  static constexpr int texture_name_size = 128;
  std::uint32_t texture_slot_refs[texture_slot_count] = {};
  std::uint32_t texture_slot_modes[texture_slot_count] = {};
  char texture_slot_names[texture_slot_count][texture_name_size] = {};
  platform::gfx::texture* texture_slot_textures[texture_slot_count] = {};

  // The device and what it was made with. `direct3d` stands for the object that enumerates the
  // adapters and makes devices: set by create_device, kept after a failed creation, cleared by
  // release_device.
  using device_creator = platform::os::hresult (*)(std::uint32_t adapter,
                                                   platform::gfx::device_type type,
                                                   platform::os::window* focus,
                                                   platform::gfx::present_parameters& params,
                                                   std::unique_ptr<platform::gfx::device>& out,
                                                   platform::gfx::log_sink log);
  device_creator create_gfx_device = &platform::gfx::device::create;
  bool direct3d = false;
  std::unique_ptr<platform::gfx::device> device;
  platform::gfx::present_parameters present;
  platform::gfx::caps caps;

  // Limits read from the caps; shader versions as major x 10 + minor.
  std::int32_t max_textures = 0;
  std::int32_t max_stages = 0;
  std::int32_t max_texture_size = 0;
  std::int32_t max_volume_size = 0;
  std::int32_t max_clip_planes = 0;
  std::int32_t max_active_lights = 0;
  std::int32_t vertex_shader_version = 0;
  std::int32_t pixel_shader_version = 0;
  std::int32_t texture_memory_mb = 0;
  // Capability flags.
  std::uint8_t can_a8r8g8b8 = 0;
  std::uint8_t can_v8u8 = 0;
  std::uint8_t can_table_fog = 0;
  std::uint8_t can_vertex_fog = 0;
  std::uint8_t can_bump_maps = 0;
  std::uint8_t can_shaders = 0;
  std::uint8_t can_volume_textures = 0;
  std::uint8_t can_stencil = 0;
  std::uint8_t can_index32 = 0;
  std::uint8_t can_anti_aliasing = 0;

 private:
  struct log_state;
  log_state* log_ = nullptr;
};

// The one application object.
extern d3d_app app;

// Checks a result, naming the calling source file and line in the log.
#define KS_CHECK(result) app.check((result), __FILE__, __LINE__)
