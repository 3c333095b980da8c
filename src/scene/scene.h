// The scene: the one object that owns the simulated world. The main module starts it with
// `init`, runs `frame_move` every frame and `shutdown` at the end. One global instance, `world`.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "app/mouse.h"
#include "cockpit/panel.h"
#include "environment/sea.h"
#include "environment/sky.h"
#include "platform/os/result.h"
#include "scene/scene_proxie.h"
#include "scene_graph/camera.h"
#include "scene/vehicle_contacts.h"
#include "scene/view_plan.h"
#include "scenery/land.h"

class vehicle;
class frame;
class render_probe;
class animal;
namespace platform::audio {
class sound_buffer;
}
namespace platform::gfx {
class texture;
class surface;
}

// Where the external cockpit panel sits, as its selection file says.
struct panel_placement {
  char name[panel::name_size] = {};  // the panel: one path component
  float scale = 1.0f;
  float x = 0.0f;
  float y = 0.0f;
  float z = 0.0f;
  float alfa = 0.0f;
  float beta = 0.0f;
  float gama = 1.0f;
};

// A frame that a vehicle loading beside the frames would have hung under one of the land's
// roots: the managed root, or the effects root at the world place it has.
struct frame_attachment {
  frame* f = nullptr;
  bool effects = false;
};

// A vehicle loaded on another thread, handed to the table: the frames its load hangs under the
// land's roots, which join the scene with it, and, when `placed`, where its main frame goes (a
// geographic place and metres above sea level).
struct vehicle_handover {
  vehicle* loaded = nullptr;
  std::vector<frame_attachment> attachments;
  bool placed = false;
  double longitude = 0.0;
  double latitude = 0.0;
  float altitude = 0.0f;
};

class scene {
 public:
  static constexpr int table_size = 64;  // the last slot stays empty: at most 63 of each

  // The scene sounds by slot: scene::click_sound and the others name the service object's.
  using enum scene_proxie::sound_index;

  scene();
  ~scene();
  scene(const scene&) = delete;
  scene& operator=(const scene&) = delete;

  // Start-up: settings, device, sounds, textures, catalogues and the scene's parts. False when
  // the program cannot start (options dialog cancelled, no device).
  bool init();
  // Shutdown: saves the settings and releases everything the start-up made.
  void shutdown();
  // The per-frame update of the whole simulation.
  void frame_move();
  // The mouse's part of the frame: without a vehicle a left drag moves the free camera forward
  // and back; a right drag moves a free camera that looks at the frame it follows.
  void steer_with_mouse();
  // The current vehicle's stick from the mouse's left drag, while no controller steers.
  void steer_vehicle_with_mouse();
  // The controller's assigned axes into the current vehicle's inputs, but for those the vehicle
  // drives itself.
  void apply_joystick_axes();
  // Every vehicle's step in table order (unless paused), the service object naming the one
  // being stepped.
  void step_vehicles();
  // Then every animal's (unless paused): one flagged for removal goes, and the animal moved into
  // its slot takes its step from the next frame on.
  void step_animals();
  // Every message of the main window comes here first: it goes to the GUI, the mouse, the
  // camera and the current vehicle, and the scene's hot keys act on it.
  void handle_message(const platform::os::message& m);
  // The flood-light key: the camera's light on or off, the lighting again, the light the
  // world is lit by, and the status line.
  void toggle_flood_light();
  // Points the service object's world light at the flood light while it is on, else the sun's.
  void point_world_light();

  // Loads the ten scene sounds from "sounds\"; nothing without a sound device.
  void load_sounds();
  // Sends the music volume, clamped to 0..1000.
  void set_music_volume(int volume);
  // Applies the volume settings to the scene sounds, the music and the animals.
  void apply_volumes();
  // Keeps the wind sound going above water and the wave sound under water, pitched by the
  // camera's forward move (metres this frame) and the wind; both stop while the camera rides in
  // a vehicle, which makes its own sounds. Commits the frame's deferred 3D sound settings.
  void update_ambient_sound(float forward_move, bool camera_in_vehicle);
  // Stops every sound of the world: the scene's ten and its one-shot sound, every animal's,
  // every vehicle's and every sound of the scenery's objects.
  void stop_all_sounds();

  // The vehicle and animal tables (scene_vehicles.cpp): slots 0 .. count - 1 used without holes.
  // Only the main thread changes them; other threads post to the hand-over queue, which
  // frame_move drains first.
  // Loads "vehicles\<name>" into the next slot; false for a full table, a name that is not one
  // path component of at most 39 characters, or a failed load (the record is freed).
  bool add_vehicle(const char* name);
  // The same load into a record of its own, not yet in the table (any thread); null when the
  // name is refused or the load fails.
  static vehicle* load_vehicle(const char* name, int table_index);
  // Leaves the vehicle when current, frees it and moves the last vehicle into its slot.
  void remove_vehicle(int index);
  void remove_all_vehicles();
  // Loads "animals\\<name>" into the next slot while fewer than 63 live; the animal stays
  // whatever its load reported.
  void add_animal(const char* name);
  // Frees the animal and moves the last one into its slot; nothing for an index out of range.
  void remove_animal(int index);
  void remove_all_animals();
  // Makes the vehicle current with the camera inside (view mode 0), following it (1) or looking
  // at it (2); a negative index takes the nearest vehicle seen within 1e6 m. Nothing while the
  // camera rides a vehicle or for an index out of range.
  void select_vehicle(int index, int view_mode);
  void select_next_vehicle(int view_mode);
  // The camera leaves the current vehicle; with keep it follows it from outside and the vehicle
  // stays current, else the vehicle is let go.
  void leave_vehicle(bool keep);
  // Inside view to look-at view, or between following and looking at.
  void toggle_view();
  // Where the locked target of the current vehicle's selected station lies on the screen, in
  // the head-up display's units: seen from the camera while the display is shown, else from the
  // vehicle. False without such a target or when it is not ahead of the viewer.
  bool get_target_direction(float& vertical, float& horizontal);
  // The external panel (scene_panel.cpp) from a selection file: the one given, else the current
  // vehicle's own panel.cfg or the default of its type, else the compass. The same file as last
  // time is not read again (true); false when the file cannot be read.
  bool load_panel(const char* selection);
  // The external panel's inputs: the current vehicle's values, or without one the free camera's.
  void link_panel();
  // From any thread: every vehicle or every animal goes, or a vehicle loaded elsewhere joins
  // the table, at the start of the next frame. The queue owns a posted vehicle until then.
  void post_remove_all_vehicles();
  void post_remove_all_animals();
  void post_vehicle(vehicle_handover handed);
  // Runs what was posted, in order: a vehicle's frames join the land's roots, it takes its
  // place and its slot; one that finds the table full is freed.
  void drain_vehicle_queue();

  // The per-frame render (scene_render.cpp): the device's loss first, then one path for the
  // main window, then a frame of its own for each open external window.
  void render_frame();
  // The device-loss step of render_frame for a cooperative level: a lost device sleeps a frame
  // period, one that needs a reset is reset (a failed reset posts the quit message). True when
  // the device can draw this frame.
  bool handle_device_state(platform::os::hresult level);
  // The render paths of the main window.
  void render_start_screen();
  void render_near_view();
  void render_globe_view();
  void render_texture_view();
  // The world of the current view into whatever target and scene the caller opened: the
  // simplified order of the off-screen views, without panel, GUI or present.
  void render_view_content();
  // The external cockpit panel over the view, under its own orthographic projection and light.
  void draw_external_panel();
  // The order the current pass state gives the path (scene_render.cpp).
  void plan_view(view_path path, view_plan& out);

  // Off-screen views (scene_offscreen.cpp). Each does nothing while its target is missing.
  // The per-frame step after the camera and sky: the second view and the remote camera.
  void run_offscreen_passes();
  // The current vehicle's viewpoint camera into the remote-camera texture, while its window
  // draws, at most every 30 ms.
  void render_remote_camera();
  // The main camera's view content into the second-view texture, lit for night vision.
  void render_second_view();
  // A new width x height texture in the slot (the old one released) holding the view content;
  // the slot is null when it cannot be made.
  void render_thumbnail(platform::gfx::texture** slot, std::uint32_t width, std::uint32_t height);
  // The heights of the scannable objects around the camera target into scan_map.
  void render_scan_map();
  // The land's overhead footprint ahead of the camera.
  void render_land_pass();
  // The land's shadow map from the sun, centred where the camera looks at the ground.
  void render_shadow_pass();
  // The sea's reflection, refraction and wake maps.
  void render_sea_pass_1();
  void render_sea_pass_2();
  void render_sea_pass_3();
  // The radar image around (x, z), half_size metres each way, turned by heading (radians).
  void render_radar_pass(float x, float z, float half_size, float heading);
  // The map image from the eye (x, y, z), in flat chart colours or the terrain's own.
  void render_map_pass(float x, float y, float z, float half_size, bool flat_colours);

  // Each open external window (map, radar, attitude indicator) cleared and presented on its own.
  void render_external_windows();
  // Device hooks: before a reset the device objects are released, after it they are restored.
  void on_lost_device();
  void on_reset_device();
  // A new device: everything the start-up made on the device is made again on it.
  void on_new_device();
  // Resets the device to the window's new size unless the program runs full screen (false then).
  bool reset_device_if_windowed();

  // The settings file "qzt.ini". The video reader takes only the adapter, the window mode and
  // size, and is false when the file cannot be opened.
  bool load_video_settings();
  void load_settings();
  // Applies the text of a settings file with the reader's rules.
  void apply_settings(std::string text);
  // Writes every setting; does nothing unless the whole file was read at start-up, so a failed
  // start never replaces the user's settings with defaults.
  void save_settings();

  ::camera camera;  // the main camera: the view of every render path
  ::mouse mouse;    // the orbit control whose view angles the camera follows
  ::sky sky;        // sun, moon, stars, dome and the colours of the light and the fog
  ::sea sea;        // the wave model the sea's drawing and every water query use
  ::land land;      // the current scenery
  std::int32_t vehicle_count = 0;
  vehicle* current_vehicle = nullptr;
  vehicle* vehicles[table_size] = {};
  // The vehicles packed for the stepping vehicle's contact and air searches.
  vehicle_contacts contacts;
  std::int32_t animal_count = 0;
  animal* animals[table_size] = {};
  ::panel external_panel;  // drawn over the view while panel_on
  std::uint8_t panel_on = 0;
  panel_placement external_panel_placement;
  char panel_selection_path[128] = {};  // the selection file read last
  float free_camera_values[6] = {};
  std::unique_ptr<platform::audio::sound_buffer> sounds[sound_count];
  std::unique_ptr<platform::audio::sound_buffer> one_shot_sound;  // the last file played by name
  std::uint32_t* scan_map = nullptr;  // 512 x 512 cells, allocated by init
  std::uint8_t scan_map_valid = 0;    // the cells hold the last scan, around scan_centre
  std::uint32_t device_restores = 0;  // device resets whose objects were restored
  // Told of each render pass and step; null in the program.
  render_probe* probe = nullptr;

  // Settings whose holder (the camera) is not part of the program yet: kept here so the
  // shutdown write returns them as they were read.
  struct kept_settings {
    float normal_fov = 0.785398f;
  } kept;

  // Situations (scene_proxie_situations.cpp). The view as it is now, saved as the situation
  // "# Last Position" with its picture; nothing on the start screen or without a device.
  void save_last_position();

 private:
  // A vehicle handed over joins the table as drain_vehicle_queue says.
  void join_table(const vehicle_handover& handed);
  // The shared textures, shaders and render targets and the fonts' atlases on the device.
  void load_device_objects();
  // Runs the steps of a plan; `names` (one per step kind) names them to the probe, or null.
  void run_plan(const view_plan& plan, const char* const* names);
  void draw_step(const view_plan::entry& e);
  // A step that draws one vehicle of the table.
  void draw_vehicle_step(const view_plan::entry& e);
  // The vehicles nearer than `range` into the shadow map, as its casters.
  void draw_shadow_casting_vehicles(float range);
  // The animals nearer than `range`, drawn as casters after the vehicles.
  void draw_shadow_casting_animals(float range);
  // The free camera's instrument values the external panel shows without a current vehicle.
  void update_free_camera_values();
  // The land's objects into a sea reflection or refraction with [use_best_ref], else the
  // animals alone.
  void draw_reflected_objects();
  // Every vehicle, whole, into a sea reflection or refraction.
  void draw_reflected_vehicles();
  // Pass state, clear, render defaults and the main camera's view: how each world pass starts.
  void begin_world_pass();

  view_plan plan_;  // reused by every path: nothing allocated per frame
  view_plan_input::vehicle_flags plan_vehicles_[table_size];
  std::uint32_t remote_camera_run_ms_ = 0;  // the clock at the remote camera's last run
  // A heat plume asked for the second view while the near view drew: kept past the pass set-ups
  // of the next frame's update (the sea's passes clear the request) for its off-screen step.
  bool heat_plume_seen_ = false;
  platform::math::vector3 shadow_eye_;     // the eye of the last shadow map rendered
  bool shadow_eye_set_ = false;

  bool settings_loaded_ = false;
  bool started_ = false;
};

extern scene world;

inline constexpr int scan_map_size = 512;
