// The GPS record: the fix update, the ENTER actions of the Goto, Mark and Menu pages, and the
// display's time formats.
#include "cockpit/windows/gps.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "net/session_messages.h"
#include "platform/os/local_time.h"
#include "scene/scene_proxie.h"
#include "scene_graph/camera.h"
#include "scene_graph/frame.h"
#include "vehicles/vehicle.h"

float gps::track_accumulator = 0.0f;
float gps::last_goto_distance = 0.0f;
gps global_gps;

namespace {

// The shared route's waypoints as far as any loop may go: counts arrive from peers and files.
int waypoint_count() {
  return std::min(proxie.route.used(), route::max_appended);
}

// The shared route to every player.
void send_route() {
  proxie.send_scene_message(net_message_kind::route, all_players);
}

void set_vehicle_next_waypoint(int n) {
  if (vehicle* v = proxie.vehicle_by_number(0)) v->next_waypoint = n;
}

}  // namespace

gps::gps() = default;

void gps::update() {
  gps_source s;
  const ::camera& c = proxie.scene_camera();
  if (const vehicle* v = proxie.vehicle_by_number(0)) {
    s.has_vehicle = true;
    s.heading = v->heading;
    s.next_waypoint = v->next_waypoint;
    const auto p = v->mass_frame ? v->mass_frame->world_position() : c.world_position();
    s.x = p.x, s.y = p.y, s.z = p.z;
  } else {
    s.heading = proxie.current_camera.yaw ? -*proxie.current_camera.yaw : 0.0f;
    const auto p = c.world_position();
    s.x = p.x, s.y = p.y, s.z = p.z;
  }
  s.clock_ms = proxie.clock_ms;
  s.frame_step = proxie.sim_frame_time;
  s.origin_cell = c.origin_cell;
  update_from(s);
}

void gps::update_from(const gps_source& s) {
  heading = s.heading;
  if (s.has_vehicle) goto_waypoint = s.next_waypoint;
  const float dx = s.x - x, dy = s.y - y, dz = s.z - z;
  x = s.x, y = s.y, z = s.z;
  const float d = std::sqrt(dx * dx + dy * dy + dz * dz);
  const float t = static_cast<float>(s.clock_ms - last_update) * 0.001f;
  last_update = s.clock_ms;
  // A move of half a floating-origin cell or more is a jump (a teleport, a new situation, an
  // origin shift): it counts into nothing.
  if (d < 0.5f * s.origin_cell) {
    course = d > 0.1f ? std::atan2(dx, dz) : heading;
    track_accumulator += d;
    trip += d;
    if (t > 0.0f) speed = 0.9f * speed + 0.1f * (d / t);
  }
  double lon = 0.0, lat = 0.0;
  proxie.world_to_geo(x, z, lon, lat);
  longitude = static_cast<float>(lon);
  latitude = static_cast<float>(lat);

  const coloured_vertex fix{longitude, latitude, 0.0f, colours[track_colour]};
  track[static_cast<std::size_t>(track_end)] = fix;
  if (track_accumulator > std::max(25.0f, 0.1f * std::pow(speed, 1.5f))) {
    track_end = (track_end + 1) % track_capacity;
    track_accumulator = 0.0f;
    track[static_cast<std::size_t>(track_end)] = fix;
    if (track_end > track_limit) {
      std::copy(track.begin() + track_drop, track.begin() + track_end + 1, track.begin());
      track_end -= track_drop;
    }
  }

  // A target outside the route (set by a situation, a script or a peer) is no target.
  const int count = waypoint_count();
  if (goto_waypoint < 1 || goto_waypoint > count) {
    goto_waypoint = 0;
    leg_time = 0.0f;
    return;
  }
  float wx = 0.0f, wz = 0.0f;
  const int i = goto_waypoint - 1;
  proxie.geo_to_world(proxie.route.longitude[i], proxie.route.latitude[i], wx, wz);
  const float gx = wx - x, gz = wz - z;
  goto_distance = std::sqrt(gx * gx + gz * gz);
  goto_bearing = std::atan2(gx, gz);
  leg_time += s.frame_step;
  if (goto_waypoint != previous_goto) {
    leg_time = 0.0f;
    previous_goto = goto_waypoint;
  }
  // Without a vehicle the GPS itself moves on past a waypoint; a vehicle follows its own route.
  if (!s.has_vehicle && goto_distance < 50.0f && goto_distance > last_goto_distance) {
    ++goto_waypoint;
    proxie.play_sound(scene_proxie::mark_sound);
    if (goto_waypoint > count) goto_waypoint = 0;
  }
  last_goto_distance = goto_distance;
}

void gps::enter_goto() {
  // The cursor as the page shows it: "v" may have counted past the last row in this frame.
  cursor = std::clamp(cursor, 0, waypoint_count());
  if (cursor > 0) {
    set_vehicle_next_waypoint(cursor);
    goto_waypoint = cursor;
    return;
  }
  // Man overboard: 100 m back along the course, made the target.
  double lon = 0.0, lat = 0.0;
  proxie.world_to_geo(x - 100.0f * std::sin(course), z - 100.0f * std::cos(course), lon, lat);
  proxie.add_waypoint(lon, lat, 0);
  const int count = waypoint_count();
  set_vehicle_next_waypoint(count);
  goto_waypoint = count;
  send_route();
}

void gps::enter_mark() {
  proxie.add_waypoint(static_cast<double>(longitude) + pan_longitude,
                      static_cast<double>(latitude) + pan_latitude, 0);
  send_route();
}

void gps::enter_menu() {
  cursor = std::clamp(cursor, 0, menu_rows - 1);
  vehicle* v = proxie.vehicle_by_number(0);
  switch (cursor) {
    case 0:  // "CLEAR GOTO"
      if (v) v->next_waypoint = 0;
      goto_waypoint = 0;
      break;
    case 1:  // "BACKTRACK"
      proxie.reverse_route();
      break;
    case 2:  // "DELETE WPT": the shared route, which the pages list, loses its last waypoint
      if (v) {
        proxie.remove_last_waypoint(0);
        proxie.sync_route_from_current_vehicle();
      } else {
        proxie.route.count = std::max(0, waypoint_count() - 1);
        proxie.apply_route(0);
      }
      goto_waypoint = std::min(goto_waypoint, waypoint_count());
      send_route();
      break;
    case 3:  // "ELAPSE RESET"
      leg_time = 0.0f;
      break;
    case 4:  // "TRIP RESET"
      trip = 0.0f;
      break;
    case 5:  // "CLEAR TRACK"
      track_end = 0;
      proxie.clear_all_tracks();
      break;
    default:  // "CLEAR ALL"
      trip = leg_time = 0.0f;
      track_end = 0;
      proxie.clear_all_tracks();
      proxie.route.count = 0;
      goto_waypoint = 0;
      proxie.apply_route_to_all();
      if (v) v->route.count = 0;
      break;
  }
}

void format_elevation(float y, char* out, std::size_t size) {
  std::snprintf(out, size, "ELEV %d ft",
                static_cast<int>((y + proxie.origin_offset[1]) * 3.28084f));
}

void format_hours(float hours, char* out, std::size_t size) {
  const int h = static_cast<int>(hours);
  const float f = hours - static_cast<float>(h);
  const int m = static_cast<int>(f * 60.0f);
  const int s = static_cast<int>(f * 3600.0f - static_cast<float>(m) * 60.0f);
  std::snprintf(out, size, "%02d:%02d:%02d", h, m, s);
}

float time_to_go(float distance, float speed) {
  return distance / std::max(1.0f, speed * 3600.0f);
}

float arrival_hour(float time_to_go_hours, float hour_of_day) {
  return std::fmod(time_to_go_hours + hour_of_day, 24.0f);
}

namespace {

platform::os::local_date_time sim_now() {
  sim_date now;
  proxie.get_sim_date(now);
  return {now.year, now.month, now.day, now.hour, now.minute, now.second};
}

}  // namespace

void format_clock(char* out, std::size_t size) {
  platform::os::format_local_time(sim_now(), out, size);
}

void format_date(char* out, std::size_t size) {
  platform::os::format_local_date(sim_now(), out, size);
}
