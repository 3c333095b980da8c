// The main module: window creation, the window procedures and the message loop with its
// frame pacing.
#include "main_module.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "app/d3d_app.h"
#include "app/gui.h"
#include "cockpit/windows/cockpit_windows.h"
#include "platform/os/launch.h"
#include "platform/os/resources.h"
#include "platform/os/time.h"
#include "scene/scene.h"
#include "scene/scene_proxie.h"
#include "windows/application_windows.h"

namespace os = platform::os;

namespace {

// Runs the program from start to end: win_main opens the main window and the scene, spins the
// message loop, then shuts both down. Each pass of the loop either dispatches one message or runs
// one frame followed by a pause. The window procedures steer it through the global app object,
// whose minimised flag stops the frames and whose handles tell which windows exist. The external
// windows share one procedure body and are matched to their options by update_external_windows, at
// start-up and through the GUI's hook.
constexpr int title_string = 103;
constexpr int icon_resource = 131;
constexpr int minimised_sleep_ms = 100;

os::window_desc window_description(const char* title, os::window_proc proc) {
  os::window_desc d;
  d.title = title;
  d.proc = proc;
  if (const os::resource_entry* icon = os::find_resource("icon", icon_resource)) {
    d.icon_bmp = icon->data;
    d.icon_bmp_size = static_cast<std::uint32_t>(icon->size);
  }
  return d;
}

// The external window procedures differ only in their handle slot, mouse flag and GUI window.
os::lresult external_wndproc(os::window* w, std::uint32_t id, os::wparam wp, os::lparam lp,
                             os::window*& slot, std::uint8_t& pointer_inside, gui_window& root) {
  // Clearing the slot marks the window as closed; if its option is still on, the next
  // update_external_windows opens it again.
  if (id == os::wm_destroy) {
    slot = nullptr;
    return 0;
  }
  // While the flag is set the GUI takes the pointer in this window's own client area.
  pointer_inside = 1;
  user_interface.on_message(id, wp);
  world.mouse.handle_message(os::message{w, id, wp, lp},
                             mouse::camera_view{world.camera.fov, &world.camera.view_pitch,
                                                &world.camera.view_yaw});
  pointer_inside = 0;
  if (id == os::wm_size && app.main_window && root.base_width > 0.0f && root.base_height > 0.0f) {
    // The GUI window keeps its share of the window as the window's size changes against the
    // main window's.
    const os::rect main = os::window_rect(app.main_window);
    const os::rect own = os::window_rect(w);
    const float main_w = static_cast<float>(std::max(1, main.right - main.left));
    const float main_h = static_cast<float>(std::max(1, main.bottom - main.top));
    // A window half as wide as the main one gets 4 * 0.5 / base_width = 2 / base_width, the same
    // scale that bind_external_root sets for a new window of half the main size.
    root.set_scale(4.0f * static_cast<float>(own.right - own.left) / main_w / root.base_width,
                   4.0f * static_cast<float>(own.bottom - own.top) / main_h / root.base_height);
  }
  return os::default_window_proc(w, id, wp, lp);
}

// Binds an external window's GUI window under the GUI root, built by its handler once that
// window exists in the program, and scaled to fill its view.
void bind_external_root(gui_window& root, gui_handler_name handler) {
  root.parent = &user_interface;
  // When the handler is not found the old one stays, and the lookup is repeated on the next call.
  if (gui_handler h = user_interface.named(handler)) root.set_handler(h);
  // The base size is checked only after the handler is set, since it is a divisor and may still be
  // zero.
  if (root.base_width > 0.0f && root.base_height > 0.0f) {
    root.set_scale(2.0f / root.base_width, 2.0f / root.base_height);
  }
}

}  // namespace

// The frame time contains the previous sleep, so only the rest counts as work. With a period of
// 16, a frame of 16 ms after a 10 ms sleep has 6 ms of work and sleeps 10 again; a frame of 30 ms
// has 20 ms of work and does not sleep.
int pacing_sleep_ms(float frame_time, int last_sleep_ms, int period_ms) {
  const float excess = std::max(0.0f, frame_time * 1000.0f - static_cast<float>(last_sleep_ms));
  const int ms = period_ms - static_cast<int>(excess);
  return ms < 0 ? 0 : ms;
}

bool message_loop::pass() {
  // Once the quit message is taken, further calls return at once and leave the queue alone.
  if (done_) return false;
  os::message m;
  if (os::peek_message(m)) {
    if (m.id == os::wm_quit) {
      exit_code_ = static_cast<int>(m.w);
      done_ = true;
      return false;
    }
    os::translate_message(m);
    os::dispatch_message(m);
    // Returning after each message means a frame runs only when the queue is empty, so input is
    // handled before the picture that should show it.
    return true;
  }
  if (app.minimised) {
    // Messages are still looked for between these sleeps, so the one that restores the window ends
    // this state.
    os::sleep_ms(minimised_sleep_ms);
    return true;
  }
  world.frame_move();
  world.render_frame();
  os::reap_children();  // documents opened in other programs
  ++frames_;
  // last_sleep_ goes in as the previous pause and comes out as the next, so it must hold exactly
  // what is slept below.
  last_sleep_ = pacing_sleep_ms(proxie.frame_time, last_sleep_, app.sleep_time);
  os::sleep_ms(last_sleep_);
  return true;
}

os::lresult main_wndproc(os::window* w, std::uint32_t id, os::wparam wp, os::lparam lp) {
  // The scene sees every message first, including those that the cases below answer themselves.
  world.handle_message(os::message{w, id, wp, lp});
  switch (id) {
    case os::wm_destroy:
      // The handle is compared because it may already have been cleared before the window was
      // destroyed.
      if (app.main_window == w) app.main_window = nullptr;
      os::post_quit_message(0);
      return 0;
    case os::wm_close:
      // The loop ends first and the window goes after the scene's shutdown, which still draws
      // the last position's picture on the window's device (end_program).
      os::post_quit_message(0);
      return 0;
    case os::wm_size:
      if (wp == os::size_minimized) {
        app.minimised = 1;
      } else if (app.minimised) {
        app.minimised = 0;  // restoring from minimised changes nothing else
      } else {
        world.reset_device_if_windowed();
      }
      break;
    case os::wm_syscommand:
      if (wp == os::sc_keymenu) {
        app.paused = !app.paused;
        proxie.set_status("%s", app.paused ? "Simulation is paused" : "Simulation is restored");
        // Returning here keeps the default procedure from opening the window menu, so the key only
        // toggles the pause.
        return 0;
      }
      break;
    case os::mm_mcinotify:
      // Only a piece that played to its end starts the next one; other notifications leave the
      // music as it is.
      if (wp == os::mci_notify_successful) proxie.play_next_music();
      break;
    default:
      break;
  }
  return os::default_window_proc(w, id, wp, lp);
}

os::lresult external_map_wndproc(os::window* w, std::uint32_t id, os::wparam wp,
                                 os::lparam lp) {
  return external_wndproc(w, id, wp, lp, app.external_map, app.mouse_in_external_map,
                          user_interface.map_root);
}

os::lresult external_radar_wndproc(os::window* w, std::uint32_t id, os::wparam wp,
                                   os::lparam lp) {
  return external_wndproc(w, id, wp, lp, app.external_radar, app.mouse_in_external_radar,
                          user_interface.radar_root);
}

os::lresult attitude_indicator_wndproc(os::window* w, std::uint32_t id, os::wparam wp,
                                       os::lparam lp) {
  return external_wndproc(w, id, wp, lp, app.external_horiz, app.mouse_in_external_horiz,
                          user_interface.horiz_root);
}

void update_external_windows(d3d_app& a) {
  struct external {
    // A reference, so that opening or closing a window below writes the handle back into the
    // application object.
    os::window*& handle;
    std::uint8_t option;
    const char* name;
    os::window_proc proc;
    int x, y;
  };
  const external windows[] = {
      {a.external_map, a.use_external_map, "External Map", external_map_wndproc, 600, 200},
      {a.external_radar, a.use_external_radar, "External Radar", external_radar_wndproc, 200,
       400},
      {a.external_horiz, a.use_external_horiz, "Attitude Indicator",
       attitude_indicator_wndproc, 200, 400},
  };
  const os::rect main = os::window_rect(a.main_window);
  for (const external& e : windows) {
    if (e.handle && !e.option) {
      os::window* w = e.handle;
      // The slot is emptied before the window is destroyed, so code run by the destroy message
      // already finds it closed.
      e.handle = nullptr;
      os::destroy_window(w);
    }
    if (e.option && !e.handle) {
      os::window_desc d = window_description(e.name, e.proc);
      d.x = e.x;
      d.y = e.y;
      d.width = (main.right - main.left) / 2;
      d.height = (main.bottom - main.top) / 2;
      e.handle = os::create_window(d);
      // A window that could not be created leaves its handle null and is tried again on the next
      // call.
      if (e.handle) os::show_window(e.handle, os::show_mode::normal);
    }
  }
  // Binding runs on every call, for closed windows too, and so puts the scale back to the full
  // view.
  bind_external_root(user_interface.map_root, map_handler);
  bind_external_root(user_interface.radar_root, marine_radar_handler);
  bind_external_root(user_interface.horiz_root, attitude_indicator_handler);
}

bool start_program() {
  if (!os::init_windows()) return false;
  const os::resource_entry* title = os::find_resource("string", title_string);
  // The copy is cut to the size of app.title and terminated; without the resource the title is
  // empty.
  std::snprintf(app.title, sizeof app.title, "%s",
                title ? reinterpret_cast<const char*>(title->data) : "");
  app.measure_work_area();

  os::window_desc d = window_description(app.title, main_wndproc);
  const os::rect work = os::work_area(static_cast<int>(app.adapter));
  d.width = app.window_width;
  d.height = app.window_height;
  // Centred by halving the spare room: a work area 1920 wide starting at 0 and a window of 1280
  // give x = 320.
  d.x = work.left + (app.work_width - app.window_width) / 2;
  d.y = work.top + (app.work_height - app.window_height) / 2;
  app.main_window = os::create_window(d);
  if (!app.main_window) return false;
  install_application_windows(user_interface);
  install_cockpit_windows(user_interface);
  user_interface.hooks.update_external_windows = update_external_windows;

  // The main window must exist by now; if the scene fails to start, the window is taken down here,
  // because win_main then skips end_program.
  if (!world.init()) {
    os::window* w = app.main_window;
    app.main_window = nullptr;
    os::destroy_window(w);
    return false;
  }
  app.show_main_window();
  update_external_windows(app);
  return true;
}

void end_program() {
  world.shutdown();
  // The device is gone with the shutdown: its windows can go now.
  app.main_window = app.external_map = app.external_radar = app.external_horiz = nullptr;
  os::shutdown_windows();
}

int win_main() {
  // A failed start returns 0, the same code that closing the window posts.
  if (!start_program()) return 0;
  message_loop loop;
  loop.run();
  end_program();
  return loop.exit_code();
}
