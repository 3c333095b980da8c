// The loaders: long loads run on a worker thread with a device context of its own while the
// main thread redraws the loading text every 500 ms of the program's clock; and the new-scene
// sequence that puts a scenery, the sea and a vehicle in place.
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <string>

#include "app/d3d_app.h"
#include "app/graphics.h"
#include "app/gui.h"
#include "platform/gfx/device.h"
#include "platform/os/library.h"
#include "platform/os/time.h"
#include "scene/loader_thread.h"
#include "scene/scene.h"
#include "scene/scene_proxie.h"
#include "scene_graph/frame.h"
#include "vehicles/vehicle.h"

namespace {

namespace gfx = platform::gfx;

// The loading text's redraw interval on the program's clock, and how often the waiting main
// thread looks at the clock.
constexpr std::uint32_t redraw_interval_ms = 500;
constexpr std::chrono::milliseconds look_interval(20);

bool loading_screen_shown() { return graphics_record.progress_on || graphics_record.splash_on; }

// The job on a worker with `step` run on the main thread every redraw interval, inside the
// loading screen. A screen the caller already shows stays up for the caller's own later texts.
void wait_in_steps(const std::function<void()>& job, const std::function<void()>& step) {
  const bool shown = loading_screen_shown();
  graphics_record.show_loading_screen();
  {
    std::uint32_t due = platform::os::tick_count() + redraw_interval_ms;
    loader_thread w(job);
    while (!w.wait_for(look_interval)) {
      run_main_thread_tasks();
      const std::uint32_t now = platform::os::tick_count();
      if (static_cast<std::int32_t>(now - due) < 0) continue;
      step();
      // Half a second after the last was due; after now when the draw ran late.
      due += redraw_interval_ms;
      if (static_cast<std::int32_t>(now - due) >= 0) due = now + redraw_interval_ms;
    }
  }
  if (!shown) graphics_record.hide_loading_screen();
}

// Draws loading_text as it stands, on the main thread. Quiet stays set meanwhile, so that a
// text the worker writes during the draw is only stored, never drawn from the worker's thread.
void draw_stored_text() {
  const std::string shown = proxie.loading_text_copy();
  if (graphics_record.splash_on)
    graphics_record.draw_splash_text(shown.c_str());
  else
    graphics_record.draw_loading_progress(shown.c_str());
}

void create_objects_job() { world.land.create_objects(); }

constexpr const char* visible_objects_text = "Loading Visible Objects";

}  // namespace

void scene_proxie::run_waited(const std::function<void()>& job, const char* text) {
  // A loader's own nested wait: its thread has a context already and draws nothing.
  if (!on_main_thread()) {
    job();
    return;
  }
  // Quiet while the worker runs: the device draws on the main thread only.
  set_quiet(true);
  wait_in_steps(job, [&] {
    if (text) loading_message("%s", text);  // stored
    draw_stored_text();
  });
  set_quiet(false);
}

void scene_proxie::run_visible_objects_loader(bool release, const char* text) {
  const bool shows = on_main_thread() && !loading_screen_shown();
  if (release) {
    if (shows) graphics_record.show_loading_screen();
    loading_message("Releasing Land Objects");
    world.land.release_object_frames();
  }
  run_waited(create_objects_job, text);
  if (shows) graphics_record.hide_loading_screen();
}

void scene_proxie::run_visible_objects_loader_progress(bool progress) {
  run_waited_progress(create_objects_job, progress);
}

void scene_proxie::run_waited_progress(const std::function<void()>& job, bool progress) {
  if (!on_main_thread()) {
    job();
    return;
  }
  // Quiet leaves the wait as it came; while the worker runs its texts are only stored.
  const bool was_quiet = quiet != 0;
  set_quiet(true);
  wait_in_steps(job, [&] {
    if (progress) {
      graphics_record.draw_visible_objects_progress();
      return;
    }
    loading_message("%s", visible_objects_text);  // stored
    if (!was_quiet) draw_stored_text();
  });
  set_quiet(was_quiet);
}

void scene_proxie::run_object_loader() {
  run_waited(
      [this] {
        loading_message("Loading Object List");
        land& l = world.land;
        l.clear_objects();
        l.load_object_lists();
        run_visible_objects_loader(true, visible_objects_text);
        l.create_objects();
      },
      nullptr);
}

bool scene_proxie::load_texture_threaded(const char* path, platform::gfx::texture** out,
                                         const char* text) {
  if (!path || !out) return false;
  const std::string file = path;
  bool loaded = false;
  run_waited([&] { loaded = app.load_texture_uncached(file.c_str(), out); }, text);
  return loaded;
}

void scene_proxie::run_scenery_loader(const char* name) {
  if (!name || std::strlen(name) >= loading_text_size || !platform::os::is_single_component(name)) {
    app.log("Scenery name refused %s", name ? name : "");
    return;
  }
  // The worker keeps its own copy: loading_text changes with every step it reports.
  const std::string scenery = name;
  loading_message("%s", name);
  run_waited([&] { world.land.load(scenery.c_str()); }, nullptr);
}

void scene_proxie::load_scenery(double longitude, double latitude, float altitude, float heading,
                                const char* vehicle_name, const char* scenery) {
  world.remove_all_vehicles();
  world.remove_all_animals();
  world.sky.randomize_weather();
  route = ::route{};
  sim_rate = 1.0f;
  app.paused = 0;

  graphics_record.show_loading_screen();
  loading_message("Loading Scenery");
  if (scenery && scenery[0]) world.land.load(scenery);
  set_position(longitude, latitude, altitude);

  loading_message("Loading Sea");
  world.sea.reset_waves();
  world.sea.build_lookup_textures();
  world.land.terrain.update();

  loading_message("Loading [%s]", vehicle_name ? vehicle_name : "");
  if (vehicle_name && world.add_vehicle(vehicle_name)) {
    vehicle* v = world.vehicles[world.vehicle_count - 1];
    float x = 0.0f, z = 0.0f, ground = 0.0f, water = 0.0f;
    geo_to_world(longitude, latitude, x, z);
    get_ground_height(x, z, ground);
    get_water_height(x, z, water);
    v->mass_frame->set_position(x, std::max(ground, water) + altitude, z);
    v->place(heading, 0.0f, 0.0f, altitude > 0.0f);
    world.select_vehicle(0, 0);
  } else {
    world.mouse.yaw = -heading;
    world.camera.view_yaw = -heading;
  }
  graphics_record.hide_loading_screen();
  world.apply_volumes();
}
