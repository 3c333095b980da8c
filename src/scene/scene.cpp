// The scene's start-up, shutdown and per-frame update.
#include "scene/scene.h"

#include "app/d3d_app.h"
#include "app/graphics.h"
#include "app/gui.h"
#include "app/joystick_input.h"
#include "app/sound_device.h"
#include "app/speech.h"
#include "net/session.h"
#include "platform/os/keys.h"
#include "platform/os/messages.h"
#include "scene/loader_thread.h"
#include "scene/render_probe.h"
#include "scene/scene_proxie.h"
#include "scene_graph/frame.h"
#include "scene_graph/render_device.h"

scene::scene() {
  sky.water = &sea;
}

scene::~scene() {
  // A start whose device creation failed keeps the adapters' object: the shutdown is left here.
  if (app.direct3d) shutdown();
}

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
  load_device_objects();

  proxie.loading_message("Indexing Vehicles");
  proxie.index_vehicles();

  proxie.loading_message("Indexing Scenery");
  land.scan_sceneries();

  proxie.loading_message("Creating Scene");
  load_settings();
  camera.normal_fov = camera.fov = kept.normal_fov;
  sky.init();
  sea.init();
  land.init();
  load_panel(nullptr);
  user_interface.init();
  graphics_record.hide_loading_screen();

  if (sound_card.initialised && sound_card.music_on) {
    sound_card.send_music_command("open \"music\\intro.mp3\" alias MediaFile");
    set_music_volume(sound_card.volume_music);
    sound_card.send_music_command("play MediaFile notify", app.main_window);
  }
  // Cleared: object heights are read from it before the first scan pass has written it.
  scan_map = new std::uint32_t[scan_map_size * scan_map_size]();
  scan_map_valid = 0;
  return true;
}

void scene::load_device_objects() {
  proxie.load_textures();
  graphics_record.restore(static_cast<std::uint32_t>(app.max_texture_size));
  graphics_record.upload_fonts(*app.device);
}

void scene::on_new_device() {
  load_device_objects();
  sky.init();
  land.terrain.init();
  sea.init();
  point_world_light();
  user_interface.init();
  // The external windows' GUI windows are rebuilt by their handlers, as binding them does.
  for (gui_window* root :
       {&user_interface.map_root, &user_interface.radar_root, &user_interface.horiz_root}) {
    if (root->handler) root->set_handler(root->handler);
  }
  app.set_render_defaults(true);
}

void scene::shutdown() {
  if (!started_) return;
  started_ = false;
  save_last_position();
  kept.normal_fov = camera.normal_fov;
  save_settings();
  // The network's loads end first; what they handed over goes with the rest.
  proxie.join_network_loader();
  drain_vehicle_queue();
  remove_all_vehicles();
  remove_all_animals();
  external_panel.clear();
  sky.release();
  sea.release();
  land.release();
  proxie.release();

  for (auto& slot : sounds) slot.reset();
  one_shot_sound.reset();
  sound_card.send_music_command("stop MediaFile");
  sound_card.send_music_command("close MediaFile");
  narrator.stop();
  narrator.release();
  sound_card.release();
  joysticks.release();
  net_session.close();

  install_scene_device(nullptr);
  app.release_device();
  delete[] scan_map;
  scan_map = nullptr;
}

void scene::frame_move() {
  run_main_thread_tasks();  // what a loader beside the frames asks of the main thread
  drain_vehicle_queue();    // what other threads posted joins the table before anyone reads it
  // Attached: the camera is a child of the frame of the vehicle it rides in.
  const bool camera_attached = camera.parent != nullptr;
  if (app.start_screen) {
    proxie.step_clock_idle();
    user_interface.update();
    joysticks.update(mouse.pitch, mouse.yaw, camera_attached);
    return;
  }
  probe_scope scope(probe, "update");
  steer_with_mouse();
  steer_vehicle_with_mouse();
  joysticks.update(mouse.pitch, mouse.yaw, camera_attached);
  apply_joystick_axes();
  proxie.step_clock();
  if (app.start_screen) {  // switched on by this frame's input
    user_interface.update();
    return;
  }
  step_vehicles();
  step_animals();
  camera.update(mouse.pitch, mouse.yaw);
  sky.update();
  if (proxie.near_view) {
    land.update();
    sea.update();
  } else if (!app.paused) {
    // In the globe view the land's effects still run above the globe.
    if (land.transps_frame) land.transps_frame->update();
    if (land.effects_frame) land.effects_frame->update();
  }
  run_offscreen_passes();
  user_interface.update();
  update_ambient_sound(camera.move[2], camera_attached && current_vehicle != nullptr);
  net_session.service();
}

void scene::steer_with_mouse() {
  if (proxie.gui_pressed || proxie.panel_pressed || proxie.control_pressed) return;
  const bool left = (mouse.buttons & platform::os::mk_lbutton) != 0;
  const bool right = (mouse.buttons & platform::os::mk_rbutton) != 0;
  const bool shift = platform::os::key_down(platform::os::vk_shift);
  const bool placing_objects = proxie.designer_on != 0 && proxie.design_mode != 0;
  const float rate = proxie.sim_rate;
  // With a vehicle and no joystick a left drag is the vehicle's stick, not the camera's.
  if (left && current_vehicle && !app.use_joystick) return;
  if (left && !current_vehicle && !shift && !placing_objects) {
    camera.move[2] = rate * 10.0f * mouse.drag_dy * mouse.sensitivity[3];
  } else if (right && !camera.parent && camera.followed && camera.look_at_mode) {
    camera.move[0] = rate * 0.25f * mouse.drag_dx * mouse.sensitivity[2];
    if (shift) {
      camera.move[1] = rate * -0.25f * mouse.drag_dy * mouse.sensitivity[3];
    } else {
      camera.move[2] = rate * 0.25f * mouse.drag_dy * mouse.sensitivity[3];
    }
  }
}
