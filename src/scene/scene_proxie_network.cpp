// The scene's side of the multiplayer session: what each received message does to the world,
// how the scene fills the messages it sends, the vehicle states of other players' vehicles, and
// the network loader, which loads the vehicles other players list on a worker beside the frames
// and hands them to the table through the scene's queue.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <deque>
#include <memory>
#include <mutex>

#include "app/d3d_app.h"
#include "app/speech.h"
#include "net/session.h"
#include "scene/loader_thread.h"
#include "scene/scene.h"
#include "scene/scene_local.h"
#include "scene/scene_proxie.h"
#include "scene_graph/frame.h"
#include "vehicles/replay_frame.h"
#include "vehicles/vehicle.h"

namespace {

namespace kind = net_message_kind;

// The network loader: one worker at a time runs the waiting loads in order, each from its own
// copy of its message. A new list replaces what waits, since it replaces every vehicle.
struct network_job {
  // Tells which of the two messages below is filled; the other stays empty.
  bool whole_list = false;
  vehicle_list_message list;
  new_vehicle_message one;
};
constexpr std::size_t max_waiting_jobs = 64;
std::mutex jobs_lock;
std::deque<network_job> waiting_jobs;
// Turns true before the worker is created and false in the worker's last locked step, so it covers
// the whole time in which a pushed job will still be picked up.
bool loader_running = false;  // under jobs_lock
// Atomic because load_and_post reads it between loads without holding jobs_lock.
std::atomic<bool> loader_stopping{false};
std::unique_ptr<loader_thread> network_loader;

// The worker's body: takes one job at a time under the lock and runs it with the lock released, so
// start_network_job never waits for a vehicle to load.
void run_waiting_jobs() {
  for (;;) {
    network_job job;
    {
      std::lock_guard<std::mutex> guard(jobs_lock);
      // The empty test and the clearing of loader_running share one hold of the lock. If the flag
      // were cleared after the lock was released, a job pushed in between would see a running
      // worker, start none, and stay in the queue.
      if (waiting_jobs.empty() || loader_stopping) {
        loader_running = false;
        return;
      }
      job = waiting_jobs.front();
      waiting_jobs.pop_front();
    }
    if (job.whole_list)
      scene_proxie::net_vehicle_list_loader_proc(job.list);
    else
      scene_proxie::net_vehicle_loader_proc(job.one);
  }
}

// Queues a copy of the job and starts a worker if none is running. A whole list drops the jobs
// still waiting but not the load under way, which finishes first; the list's own removal is posted
// after it.
void start_network_job(const network_job& job) {
  {
    std::lock_guard<std::mutex> guard(jobs_lock);
    if (job.whole_list) waiting_jobs.clear();
    // A whole list has just emptied the queue and fits here, so only a single vehicle can be
    // turned away, which is why the log names job.one. With 64 jobs waiting, the 65th is dropped.
    if (waiting_jobs.size() >= max_waiting_jobs) {
      app.log("Too many network vehicles waiting: %s is not loaded", job.one.name);
      return;
    }
    waiting_jobs.push_back(job);
    // The running worker looks at the queue again before it ends, so it will find this job.
    if (loader_running) return;
    loader_running = true;
  }
  network_loader.reset();  // the worker that ended before
  // Created outside the lock, which the new worker takes as its first step. loader_running is
  // already true, so no second worker is started meanwhile.
  network_loader = std::make_unique<loader_thread>(run_waiting_jobs);
}

// Puts the name into the format and shows the line; text longer than history_line_size is cut,
// still with its closing zero.
void history(const char* format, const char* name) {
  char line[scene_proxie::history_line_size] = {};
  std::snprintf(line, sizeof line, format, name);
  push_message(line);
}

// One listed vehicle loaded on this worker and posted with its place and its frames.
void load_and_post(const char* name, float longitude, float latitude, float altitude) {
  // Once a stop is asked for, the remaining entries of a list return here at once, so at most the
  // load under way has to be waited for.
  if (loader_stopping) return;
  history("Loading Vehicle [%s]", name);
  // The place comes from another player's message, so it is checked before the costly load. A
  // refused or missing vehicle ends only its own entry; the list goes on with the next.
  if (!std::isfinite(longitude) || !std::isfinite(latitude) || !std::isfinite(altitude)) {
    app.log("Vehicle place refused %s", name);
    return;
  }
  vehicle_handover handed;
  {
    // The deferral lives only for this block: it covers the load and has ended before handed is
    // moved into the queue.
    const attachment_deferral deferral(handed.attachments);
    handed.loaded = scene::load_vehicle(name, 0);
  }
  if (!handed.loaded) {
    app.log("Vehicle [%s] was not found in your vehicles", name);
    history("Vehicle [%s] was not found in your vehicles", name);
    return;
  }
  handed.placed = true;
  handed.longitude = longitude;
  handed.latitude = latitude;
  handed.altitude = altitude;
  world.post_vehicle(std::move(handed));
}

// The listed vehicles are the scene's own, in the same order.
bool same_vehicles(const vehicle_list_message& list) {
  // Equal counts also keep the index below inside the scene's table.
  if (list.count != world.vehicle_count) return false;
  // Only names and their order count, not places: A, B against B, A is a different list and
  // reloads everything, while the same names at other places load nothing.
  for (int i = 0; i < list.count; ++i)
    if (std::strcmp(list.names[i], world.vehicles[i]->name) != 0) return false;
  return true;
}

// An outside value for a field: one that is not a number keeps the field as it was.
void take(float& field, float value) {
  if (std::isfinite(value)) field = value;
}
// A visibility divides (2.3 / V): only a positive one is taken.
void take_visibility(float& field, float value) {
  if (std::isfinite(value) && value > 0.0f) field = value;
}

// Takes over a received weather. Fields written directly go through take, so one bad number leaves
// that field alone and the rest still apply; the others go through their owner's setter. The steps
// that rebuild something from the fields come after the fields they use.
void apply_weather(const weather_message& w) {
  scene_proxie& p = proxie;
  sky& s = world.sky;
  take(p.hour, w.hour);
  take(p.day, w.day);
  p.set_wind(w.wind_speed, w.wind_dir);
  take_visibility(p.fog_air, w.fog_air);
  take_visibility(p.fog_sea, w.fog_sea);
  take_visibility(p.fog_max, w.fog_max);
  s.clouds.set_coverage(w.low_clouds);
  s.cloud_layer.set_overcast(w.high_clouds);
  s.clouds.set_volumetric(static_cast<float>(w.volumetric));
  s.clouds.set_size(w.cloud_size);
  s.clouds.set_suck(w.cloud_suck);
  take(p.fog_alt, w.fog_alt);
  take(p.cloud_base, w.cloud_base);
  take(p.cloud_high, w.cloud_high);
  take(p.thermal_rd, w.thermal_rd);
  take(p.thermal_vy, w.thermal_vy);
  p.thermal_num = w.thermal_num;
  // Comes after the three thermal fields are stored, so that it works from the new values.
  p.apply_thermal_settings();
  take(p.buffet_cell_size, w.buffet_cell_size);
  take(p.buffet_scale_x, w.buffet_scale_x);
  take(p.buffet_scale_y, w.buffet_scale_y);
  app.use_buffet = w.use_buffet != 0;
  s.drops.set_density(w.rain);
  s.hail.set_density(w.hail);
  s.snow.set_density(w.snow);
  s.storm = w.thunder != 0;
  take(world.sea.k_fresn, w.k_fresn);
  world.sea.set_size_min(w.size_min);
  world.sea.set_k_bump(w.k_bump);
  app.use_waves = w.use_waves != 0;
  take(p.sea_color[0], w.sea_r);
  take(p.sea_color[1], w.sea_g);
  take(p.sea_color[2], w.sea_b);
  world.sea.set_wave_height(w.wave_height);
  take(p.tide_alt, w.tide_alt);
  take(p.current_x, w.current_x);
  take(p.current_z, w.current_z);
  // The waves, the lookup textures and the terrain are renewed last, once all sea and fog values
  // are in place. The textures need a device and are left out without one.
  world.sea.reset_waves();
  if (app.device) world.sea.build_lookup_textures();
  world.land.terrain.update();
}

// The counterpart of apply_weather: a field added to the message has to be handled in both, or the
// receiver applies whatever the message held before.
void fill_weather(weather_message& w) {
  const scene_proxie& p = proxie;
  const sky& s = world.sky;
  w.hour = p.hour;
  w.day = p.day;
  w.wind_dir = p.wind_dir;
  w.wind_speed = p.wind_speed;
  w.fog_air = p.fog_air;
  w.fog_sea = p.fog_sea;
  w.fog_max = p.fog_max;
  w.low_clouds = s.clouds.coverage();
  w.high_clouds = s.cloud_layer.overcast();
  w.volumetric = s.clouds.volumetric;
  w.cloud_size = s.clouds.cloud_size;
  w.cloud_suck = s.clouds.cloud_suck;
  w.fog_alt = p.fog_alt;
  w.cloud_base = p.cloud_base;
  w.cloud_high = p.cloud_high;
  w.thermal_rd = p.thermal_rd;
  w.thermal_vy = p.thermal_vy;
  w.thermal_num = p.thermal_num;
  w.buffet_cell_size = p.buffet_cell_size;
  w.buffet_scale_x = p.buffet_scale_x;
  w.buffet_scale_y = p.buffet_scale_y;
  w.use_buffet = app.use_buffet ? 1 : 0;
  w.rain = s.drops.density();
  w.hail = s.hail.density();
  w.snow = s.snow.density();
  w.thunder = s.storm ? 1 : 0;
  w.k_fresn = world.sea.k_fresn;
  w.size_min = world.sea.size_min;
  w.k_bump = world.sea.k_bump;
  w.use_waves = app.use_waves ? 1 : 0;
  w.sea_r = p.sea_color[0];
  w.sea_g = p.sea_color[1];
  w.sea_b = p.sea_color[2];
  w.wave_height = world.sea.wave_height;
  w.tide_alt = p.tide_alt;
  w.current_x = p.current_x;
  w.current_z = p.current_z;
}

// A frame's world place as degrees and metres above sea level.
void geo_place(const frame& f, float& longitude, float& latitude, float& altitude) {
  const platform::math::vector3 at = f.world_position();
  double lon = 0.0, lat = 0.0;
  proxie.world_to_geo(at.x, at.z, lon, lat);
  longitude = static_cast<float>(lon);
  latitude = static_cast<float>(lat);
  altitude = at.y + proxie.origin_offset[1];
}

}  // namespace

// Does nothing without an active session, so callers need not test for one.
void scene_proxie::send_scene_message(int k, int destination, int vehicle) {
  if (session && session->is_active()) session->send_scene_message(k, destination, vehicle);
}

// Acts on the message the session has just decoded into its member for that kind. While the
// application is minimised nothing is taken, whatever the kind.
void scene_proxie::on_network_event(::session& s, std::uint32_t header, int sender) {
  const int k = kind_of(header);
  if (app.minimised || k < kind::chat || k > kind::player_table) return;
  char line[history_line_size] = {};
  switch (k) {
    case kind::chat:
      narrator.speak(s.chat.text);
      return;
    case kind::position: {
      const position_message& m = s.position;
      std::snprintf(line, sizeof line, "Setting Position [%4.6f E, %4.6f N, %3.1f M]",
                    static_cast<double>(m.longitude), static_cast<double>(m.latitude),
                    static_cast<double>(m.altitude));
      push_message(line);
      set_position(m.longitude, m.latitude, m.altitude);
      return;
    }
    case kind::weather:
      push_message("Weather Received");
      apply_weather(s.weather);
      return;
    case kind::route: {
      const ::route& r = s.route.route;
      std::snprintf(line, sizeof line, "Waypoints Received [%d]", r.count);
      push_message(line);
      route = ::route{};
      // Points with a value that is not finite are left out and the rest close up: of five points
      // with a bad third one, four remain, the fourth in the third place. The history line above
      // still shows the received count.
      for (int i = 0; i < r.used(); ++i) {
        if (!std::isfinite(r.longitude[i]) || !std::isfinite(r.latitude[i]) ||
            !std::isfinite(r.altitude[i]))
          continue;
        route.longitude[route.count] = r.longitude[i];
        route.latitude[route.count] = r.latitude[i];
        route.altitude[route.count] = r.altitude[i];
        ++route.count;
      }
      apply_route(network_id(s.player(sender)));
      return;
    }
    case kind::vehicle_list:
      // The animals go even when the vehicles already match and no load is started.
      world.post_remove_all_animals();
      if (!same_vehicles(s.vehicle_list)) start_network_job({true, s.vehicle_list, {}});
      return;
    case kind::new_vehicle:
      start_network_job({false, {}, s.new_vehicle});
      return;
    case kind::remove_vehicle: {
      // Any player may remove any vehicle of the table.
      const int index = s.remove_vehicle.index;
      // The index comes from the message and is held against the table as it is now, which may
      // have shrunk since it was sent.
      if (index < 0 || index >= world.vehicle_count) return;
      std::snprintf(line, sizeof line, "Removing Vehicle [%d]", index);
      push_message(line);
      world.remove_vehicle(index);
      return;
    }
    case kind::player_name:
      s.take_player_name(sender);
      return;
    case kind::player_joined:
      s.take_player_joined();
      return;
    case kind::player_left:
      s.take_player_left();
      return;
    case kind::player_table:
      s.take_player_table();
      return;
    default:
      return;
  }
}

// Vehicles are matched by their index in the table alone, so the players' tables must have the
// same order. An index outside this table is ignored, as happens while a listed vehicle is still
// loading.
void scene_proxie::receive_vehicle_state(::session& s, const net_player& from) {
  const int index = s.vehicle_state.index;
  if (app.minimised || index < 0 || index >= world.vehicle_count) return;
  world.vehicles[index]->apply_network_state(replay_codec::decode(s.vehicle_state.frame),
                                             network_id(from), from.name);
}

// Sets the vehicles of one player back to 0, the mark for no player; an id of 0 would therefore
// change nothing and returns early.
void scene_proxie::clear_player_vehicles(std::int32_t id) {
  if (id == 0) return;
  for (int i = 0; i < world.vehicle_count; ++i)
    if (world.vehicles[i]->network_player == id) world.vehicles[i]->network_player = 0;
}

// Fills the session's message of this kind from the scene. False means that there is nothing to
// send: a kind not filled here, or a new vehicle with an empty table.
bool scene_proxie::fill_scene_message(::session& s, int k) {
  switch (k) {
    case kind::position: {
      position_message& m = s.position;
      geo_place(world.camera, m.longitude, m.latitude, m.altitude);
      return true;
    }
    case kind::weather:
      fill_weather(s.weather);
      return true;
    case kind::route:
      s.route.route = route;
      return true;
    case kind::vehicle_list: {
      vehicle_list_message& m = s.vehicle_list;
      // The message has room for max_listed_vehicles; vehicles beyond that are not listed.
      m.count = std::min(world.vehicle_count, max_listed_vehicles);
      for (int i = 0; i < m.count; ++i) {
        const vehicle& v = *world.vehicles[i];
        std::snprintf(m.names[i], sizeof m.names[i], "%s", v.name);
        geo_place(*v.mass_frame, m.longitude[i], m.latitude[i], m.altitude[i]);
      }
      return true;
    }
    case kind::new_vehicle: {
      if (world.vehicle_count == 0) return false;
      new_vehicle_message& m = s.new_vehicle;
      // The newest vehicle is taken to be the last of the table, so this has to be asked for
      // before another one is added.
      const vehicle& v = *world.vehicles[world.vehicle_count - 1];
      std::snprintf(m.name, sizeof m.name, "%s", v.name);
      geo_place(*v.mass_frame, m.longitude, m.latitude, m.altitude);
      return true;
    }
    default:
      return false;
  }
}

// Runs on the worker. The removal is posted before the first load, so the old vehicles go ahead of
// the new ones; an empty list only removes.
void scene_proxie::net_vehicle_list_loader_proc(const vehicle_list_message& list) {
  world.post_remove_all_vehicles();
  for (int i = 0; i < list.count && i < max_listed_vehicles; ++i)
    load_and_post(list.names[i], list.longitude[i], list.latitude[i], list.altitude[i]);
}

void scene_proxie::net_vehicle_loader_proc(const new_vehicle_message& one) {
  load_and_post(one.name, one.longitude, one.latitude, one.altitude);
}

bool scene_proxie::network_loads_pending() {
  std::lock_guard<std::mutex> guard(jobs_lock);
  // Both parts are needed: during the last load the queue is already empty while the worker still
  // runs.
  return loader_running || !waiting_jobs.empty();
}

// Drops the waiting loads, stops the worker and waits for its end. It must be called from the
// thread that serves the main thread tasks, without jobs_lock held, since the worker needs that
// lock to finish.
void scene_proxie::join_network_loader() {
  {
    std::lock_guard<std::mutex> guard(jobs_lock);
    waiting_jobs.clear();
    loader_stopping = true;
  }
  if (network_loader) {
    // The load under way may hand work back to this thread: it is served while waiting.
    while (!network_loader->wait_for(std::chrono::milliseconds(10))) run_main_thread_tasks();
    network_loader.reset();
  }
  // Cleared only after the worker is gone; left set, it would make each later worker end at once
  // with its jobs still waiting.
  loader_stopping = false;
}
