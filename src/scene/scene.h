// The scene: the one object that owns the simulated world. The main module starts it with
// `init`, runs `frame_move` every frame and `shutdown` at the end. One global instance, `world`.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "app/mouse.h"
#include "environment/sea.h"
#include "environment/sky.h"
#include "platform/os/result.h"
#include "scene/scene_proxie.h"
#include "scene_graph/camera.h"
#include "scenery/land.h"

class vehicle;
class animal;
namespace platform::audio {
class sound_buffer;
}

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
  // Applies the volume settings to the scene sounds and the music.
  void apply_volumes();
  // Keeps the wind sound going above water and the wave sound under water, pitched by the
  // camera's forward move (metres this frame) and the wind; both stop while the camera rides in
  // a vehicle, which makes its own sounds. Commits the frame's deferred 3D sound settings.
  void update_ambient_sound(float forward_move, bool camera_in_vehicle);
  // Stops every sound the scene plays: its ten sounds and the one-shot sound.
  void stop_all_sounds();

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
  std::int32_t animal_count = 0;
  animal* animals[table_size] = {};
  std::uint8_t panel_on = 0;
  float free_camera_values[6] = {};
  std::unique_ptr<platform::audio::sound_buffer> sounds[sound_count];
  std::unique_ptr<platform::audio::sound_buffer> one_shot_sound;  // the last file played by name
  std::uint32_t* scan_map = nullptr;  // 512 x 512 cells, allocated by init
  std::uint32_t device_restores = 0;  // device resets whose objects were restored

  // Settings whose holder (the camera) is not part of the program yet: kept here so the
  // shutdown write returns them as they were read.
  struct kept_settings {
    float normal_fov = 0.785398f;
  } kept;

 private:
  // The shared textures, shaders and render targets and the fonts' atlases on the device.
  void load_device_objects();

  bool settings_loaded_ = false;
  bool started_ = false;
};

extern scene world;

inline constexpr int scan_map_size = 512;
