// The scene's start-up, shutdown and per-frame update.
#include "scene/scene.h"

#include "app/d3d_app.h"
#include "scene/scene_proxie.h"


scene::~scene() {
  // A start that ended early leaves the shutdown to the destructor.
  if (started_) shutdown();
}

bool scene::init() {
  started_ = true;
  // Video settings first; without a settings file the program starts on its defaults.
  load_video_settings();

  proxie.loading_message("Creating Scene");
  load_settings();
  camera.normal_fov = camera.fov = kept.normal_fov;

  scan_map = new std::uint32_t[scan_map_size * scan_map_size];
  return true;
}

void scene::shutdown() {
  if (!started_) return;
  started_ = false;
  kept.normal_fov = camera.normal_fov;
  save_settings();
  delete[] scan_map;
  scan_map = nullptr;
}

void scene::frame_move() {
  if (app.start_screen) {
    proxie.step_clock_idle();
    return;
  }
  proxie.step_clock();
  if (app.start_screen) return;
  // The camera follows the mouse's orbit angles once the mouse publishes them.
  const camera_view_pointers& view = proxie.current_camera;
  camera.update(view.mouse_pitch ? *view.mouse_pitch : 0.0f,
                view.mouse_yaw ? *view.mouse_yaw : 0.0f);
}
