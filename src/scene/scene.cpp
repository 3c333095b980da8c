// The scene's start-up, shutdown and per-frame update.
#include "scene/scene.h"

#include "app/d3d_app.h"
#include "app/graphics.h"
#include "app/gui.h"
#include "app/joystick_input.h"
#include "app/sound_device.h"
#include "app/speech.h"
#include "platform/os/messages.h"
#include "scene/scene_proxie.h"
#include "scene_graph/render_device.h"

scene::scene() = default;

scene::~scene() {
  // A start whose device creation failed keeps the adapters' object: the shutdown is left here.
  if (app.direct3d) shutdown();
}

namespace {

// The main window's client size stands in for the viewport until a device gives one.
void main_client_size(int& width, int& height) {
  if (!app.main_window) return;
  const platform::os::rect c = platform::os::client_rect(app.main_window);
  width = c.right - c.left;
  height = c.bottom - c.top;
}

}  // namespace

bool scene::init() {
  started_ = true;
  // Video settings first; only without a settings file does the options dialog ask.
  if (!load_video_settings() && !app.quick_start_dialog()) return false;
  graphics_record.show_loading_screen();  // the splash: no device yet

  proxie.loading_message("Initializing Device");
  if (!app.create_device()) return false;
  install_scene_device(&application_device());

  proxie.loading_message("Loading Sounds");
  sound_card.init();
  narrator.init();
  load_sounds();
  // Before the settings, whose joystick section applies only to the connected controllers.
  joysticks.init();

  proxie.loading_message("Loading Textures");
  proxie.load_textures();
  graphics_record.restore(static_cast<std::uint32_t>(app.max_texture_size));
  graphics_record.upload_fonts(*app.device);

  proxie.loading_message("Creating Scene");
  load_settings();
  camera.normal_fov = camera.fov = kept.normal_fov;
  sky.init();

  if (sound_card.initialised && sound_card.music_on) {
    sound_card.send_music_command("open \"music\\intro.mp3\" alias MediaFile");
    set_music_volume(sound_card.volume_music);
    sound_card.send_music_command("play MediaFile notify", app.main_window);
  }

  scan_map = new std::uint32_t[scan_map_size * scan_map_size];
  if (!user_interface.hooks.viewport_size) user_interface.hooks.viewport_size = main_client_size;
  user_interface.init();
  graphics_record.hide_loading_screen();
  return true;
}

void scene::shutdown() {
  if (!started_) return;
  started_ = false;
  kept.normal_fov = camera.normal_fov;
  save_settings();
  sky.release();
  proxie.release();

  for (auto& slot : sounds) slot.reset();
  one_shot_sound.reset();
  sound_card.send_music_command("stop MediaFile");
  sound_card.send_music_command("close MediaFile");
  narrator.stop();
  narrator.release();
  sound_card.release();
  joysticks.release();

  install_scene_device(nullptr);
  app.release_device();
  delete[] scan_map;
  scan_map = nullptr;
}

void scene::frame_move() {
  // Attached: the camera is a child of the frame of the vehicle it rides in.
  const bool camera_attached = camera.parent != nullptr;
  if (app.start_screen) {
    proxie.step_clock_idle();
    joysticks.update(mouse.pitch, mouse.yaw, camera_attached);
    user_interface.update();
    return;
  }
  joysticks.update(mouse.pitch, mouse.yaw, camera_attached);
  proxie.step_clock();
  user_interface.update();
  if (app.start_screen) return;
  camera.update(mouse.pitch, mouse.yaw);
  sky.update();
  update_ambient_sound(camera.move[2], camera_attached && current_vehicle != nullptr);
}
