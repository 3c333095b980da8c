// The running scene as the application windows reach it through the service object: ending the
// scene, the current vehicle's kind, the external panel's switch and the status line's readings.
#include <algorithm>
#include <cmath>

#include "app/d3d_app.h"
#include "app/graphics.h"
#include "app/gui.h"
#include "app/sound_device.h"
#include "app/speech.h"
#include "net/session.h"
#include "scene/scene.h"
#include "scene/scene_proxie.h"
#include "scene_graph/frame.h"
#include "vehicles/vehicle.h"

void scene_proxie::close_scene() {
  // Comes first because it records the vehicles, animals and camera that the next steps clear
  // away. It also does nothing once start_screen is set, so that flag must be raised after it.
  world.save_last_position();
  join_network_loader();
  world.drain_vehicle_queue();
  world.remove_all_vehicles();
  world.remove_all_animals();
  world.land.reset();
  net_session.close();
  sound_card.send_music_command("stop MediaFile");
  sound_card.send_music_command("close MediaFile");
  narrator.stop();
  world.stop_all_sounds();
  graphics_record.pending_command = 2;  // the start screen, on the next frame
  app.start_screen = 1;
}

bool scene_proxie::current_vehicle_is_surface() const {
  return world.current_vehicle && world.current_vehicle->is_surface_type();
}

bool scene_proxie::panel_shown() const {
  return world.panel_on != 0;
}

void scene_proxie::show_panel(bool on) {
  // The switch is stored even when the external panel has no root; with a root, the frame's active
  // flag follows it.
  world.panel_on = on ? 1 : 0;
  if (world.external_panel.root) world.external_panel.root->active = world.panel_on;
}

const panel* scene_proxie::radio_panel() const {
  if (const vehicle* v = world.current_vehicle; v && v->panel) {
    // One receiver entry of 0 or more is enough for the vehicle's own panel to win. With all of
    // them negative, the external panel is taken if it is switched on, else the result is null.
    for (std::int32_t r : v->panel->receivers)
      if (r >= 0) return v->panel;
  }
  return world.panel_on ? &world.external_panel : nullptr;
}

void scene_proxie::read_status_source(status_source& out) const {
  // Clears what the caller's record held before, so without a vehicle the vehicle fields keep
  // their defaults.
  out = {};
  if (const vehicle* v = world.current_vehicle) {
    out.has_vehicle = true;
    out.vehicle_name = v->name;
    out.replay_playing = v->replay_playing != 0;
    out.replay_index = v->replay_index;
    out.replay_count = v->replay_count;
    out.network_id = v->network_player;
    out.remote_player = v->net_player_name;
    const auto& m = v->mass_frame ? v->mass_frame->world : world.camera.world;
    // Row 2 of the matrix is the forward axis, so this is an angle in radians from +z towards +x:
    // forward (0, 0, 1) gives 0 and (1, 0, 0) gives about 1.57.
    out.heading = std::atan2(m.m[2][0], m.m[2][2]);
    out.speed = v->airspeed;
    return;
  }
  // Without a vehicle: the free camera's heading, and its forward move this frame as a speed.
  out.heading = -world.camera.yaw;
  // A move of 0.5 in a frame of 0.02 s reads as 25. The floor of 0.001 s keeps a zero frame time
  // from dividing by zero.
  out.speed = world.camera.move[2] / std::max(frame_time, 0.001f);
}

bool scene_proxie::add_vehicle(const char* name) {
  return world.add_vehicle(name);
}

void scene_proxie::remove_vehicle(int index) {
  world.remove_vehicle(index);
}

void scene_proxie::select_vehicle(int index, int view_mode) {
  world.select_vehicle(index, view_mode);
}

void scene_proxie::leave_vehicle(bool keep) {
  world.leave_vehicle(keep);
}

void scene_proxie::leave_vehicle_if_current(const vehicle* v) {
  // The null test matters: with no current vehicle, a null v would compare equal. A camera without
  // a parent is not riding in a vehicle, so there is nothing to leave.
  if (v && v == world.current_vehicle && world.camera.parent) world.leave_vehicle(true);
}

bool scene_proxie::load_panel(const char* selection) {
  return world.load_panel(selection);
}

void scene_proxie::place_new_vehicle(vehicle& v) {
  if (!v.mass_frame) return;
  const auto& camera = world.camera.world.m;
  const float heading = std::atan2(camera[2][0], camera[2][2]);
  // Surface types start on the surface wherever the camera is; other types do so only with a
  // clearance under 10. At a clearance of 200 an aircraft is placed in the air.
  const bool on_surface = v.is_surface_type() || camera_clearance < 10.0f;
  // A vehicle starting in the air takes the place of current_camera when that has a matrix;
  // otherwise the scene camera's place is used. The heading comes from the scene camera in both
  // cases.
  const auto& eye = on_surface || !current_camera.world ? world.camera.world.m
                                                        : current_camera.world->m;
  v.mass_frame->set_position(eye[3][0], eye[3][1], eye[3][2]);
  v.place(heading, 0.0f, 0.0f, !on_surface);
  v.autopilot_on = 0;
  v.clear_grabbed_control();
}
