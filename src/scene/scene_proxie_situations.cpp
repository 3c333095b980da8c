// Situations of the live scene: the record filled from the world and written through the
// atomic writer, and a read file applied back to the world: scenery, camera, weather, sea,
// route, vehicles, the current vehicle and the view.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "app/d3d_app.h"
#include "app/graphics.h"
#include "app/gui.h"
#include "environment/animal.h"
#include "net/session_messages.h"
#include "platform/math/math.h"
#include "platform/os/files.h"
#include "platform/os/replace_file.h"
#include "platform/os/text.h"
#include "scene/scene.h"
#include "scene/scene_proxie.h"
#include "scene/situation_file.h"
#include "scene_graph/frame.h"
#include "vehicles/body_point.h"
#include "vehicles/vehicle.h"

namespace {

constexpr float two_pi = 6.28318530717958647692f;
constexpr float knots_per_mps = 1.945f;
constexpr float degrees_per_radian = 57.29578f;
constexpr std::size_t max_situation_size = 4u << 20;

void copy_text(char* out, std::size_t capacity, const char* text) {
  std::snprintf(out, capacity, "%s", text);
}

// The loading screen takes its own picture again when it next shows.
void release_loading_picture() {
  if (graphics_record.background) graphics_record.background->release();
  graphics_record.background = nullptr;
}

// ---- the live vehicle and its block ----

float forward_speed(const vehicle& v) {
  if (!v.mass_frame) return 0.0f;
  const platform::math::matrix& m = v.mass_frame->world;
  return v.velocity.x * m.m[2][0] + v.velocity.y * m.m[2][1] + v.velocity.z * m.m[2][2];
}

// The block's values as the vehicle has them; its name and second line stay as they are.
void capture_values(const vehicle& v, situation_vehicle& b) {
  b.type = v.type;
  if (v.mass_frame) {
    const platform::math::vector3 p = v.mass_frame->world_position();
    proxie.world_to_geo(p.x, p.z, b.east, b.north);
    b.alt = p.y + proxie.origin_offset[1];
  }
  b.gama = v.pitch;
  b.beta = v.heading;
  b.phi = v.roll;
  b.velocity = forward_speed(v);
  b.omega = v.rotor_speed;
  b.rpm_act = v.engine_rpm;
  b.fuel_left = v.fuel;
  b.ballast = v.heat;
  b.temp = v.envelope_temperature;
  b.volume = v.volume;
  b.docked = v.docked;
  b.sailb_reef = v.main_reef;
  b.sails_reef = v.jib_reef;
  b.control_rpm = v.throttle[0];
  b.control_pitch = v.prop_pitch;
  b.control_mixture = v.mixture;
  b.trim_angle = v.trim;
  b.auto_alt = v.autopilot_target;
  b.auto_beta = v.autopilot_heading;
  b.pilot_flags = static_cast<std::int32_t>(v.autopilot_modes);
  b.brakes_on = v.brakes_held;
  b.engine_on = v.engine_on;
  b.gear_down = v.gear_down;
  b.pilot_on = v.autopilot_on;
  b.light_on = v.light_on[0];
  b.flaps_stage = v.flaps;
  b.abrakes_stage = v.spoilers;
  b.next_waypoint = v.next_waypoint;
  b.current_weapon = v.selected_station;
  // With a mission script loaded, its statement; else the replay's frame.
  b.replay_pos = v.script.name[0] ? v.script.current : v.replay_index;
  b.route = v.route;
}

// The envelopes in a point tree take a temperature and a volume.
void fill_envelopes(body_point* p, float temperature, float volume) {
  for (; p; p = p->next) {
    if (p->kind == element::balloon) {
      p->temp_gas = temperature;
      p->volume = volume;
    }
    fill_envelopes(p->child, temperature, volume);
  }
}

// The whole block: the name, the second line (the mission script when one is loaded, else the
// replay file last loaded) and the values.
void capture_vehicle(const vehicle& v, situation_vehicle& b) {
  copy_text(b.name, sizeof b.name, v.name);
  copy_text(b.second_line, sizeof b.second_line, v.script.name[0] ? v.script.name : v.replay_file);
  capture_values(v, b);
}

// The block's values into the vehicle and its points, with the counts and stages brought into
// their ranges.
void restore_vehicle(vehicle& v, const situation_vehicle& b) {
  if (v.mass_frame) {
    float x = 0.0f, z = 0.0f;
    proxie.geo_to_world(b.east, b.north, x, z);
    v.mass_frame->set_position(x, b.alt - proxie.origin_offset[1], z);
    v.mass_frame->set_rotation(b.beta, -b.gama, -b.phi);
  }
  v.pitch = b.gama;
  v.heading = b.beta;
  v.roll = b.phi;
  v.set_fuel(b.fuel_left);
  v.set_engine_rpm(b.rpm_act);
  v.set_rotor_speed(b.omega);
  v.heat = b.ballast;
  v.envelope_temperature = b.temp;
  v.volume = b.volume;
  if (v.type == type_balloon && v.root_point) fill_envelopes(v.root_point, b.temp, b.volume);
  v.docked = static_cast<std::uint8_t>(b.docked & 0xF);
  v.main_reef = b.sailb_reef;
  v.jib_reef = b.sails_reef;
  v.set_throttles(b.control_rpm);  // the one lever, a twin's engines both
  v.prop_pitch = b.control_pitch;
  v.mixture = b.control_mixture;
  v.trim = b.trim_angle;
  v.autopilot_target = b.auto_alt;
  v.autopilot_heading = b.auto_beta;
  v.autopilot_modes = static_cast<std::uint32_t>(b.pilot_flags);
  v.brakes_held = b.brakes_on != 0;
  v.engine_on = b.engine_on != 0;
  v.gear_down = b.gear_down != 0;
  v.autopilot_on = b.pilot_on != 0;
  std::fill(v.light_on, v.light_on + vehicle::max_lamps, b.light_on != 0 ? 1 : 0);
  v.clear_grabbed_control();
  v.flaps = std::clamp(b.flaps_stage, 0, 4);
  v.spoilers = std::clamp(b.abrakes_stage, 0, 6);
  v.route = b.route;
  v.next_waypoint = std::clamp(b.next_waypoint, 0, v.route.used());
  v.selected_station = std::clamp(b.current_weapon, 0, v.station_count);
  // The velocity along the main frame's forward axis, in the vehicle and its root point, whose
  // placement follows the main frame.
  if (v.mass_frame) {
    const platform::math::matrix& m = v.mass_frame->world;
    v.velocity = {m.m[2][0] * b.velocity, m.m[2][1] * b.velocity, m.m[2][2] * b.velocity};
    if (v.root_point) {
      v.root_point->velocity = v.velocity;
      v.root_point->local = v.mass_frame->local;
      body_point::update_transforms(v.root_point);
    }
  }
  // The second line: a replay it names, or a mission script; any other line names nothing.
  if (std::strstr(b.second_line, ".rep")) {
    v.load_replay(b.second_line);  // which takes only "replays\<name>.rep"
  } else if (std::strstr(b.second_line, ".txt")) {
    v.script.load(b.second_line);
  }
  // The position: the script's saved statement, else the replay's frame.
  if (v.script.name[0]) {
    if (b.replay_pos >= 1) v.script.fast_forward(v, b.replay_pos);
  } else {
    v.replay_index = std::clamp(b.replay_pos, 0, std::max(0, v.replay_count - 1));
  }
}

// The scene's vehicle loader for the reader: the next table entry, its values as the block's
// starting point (the second line, read already, is the block's own).
bool load_block_vehicle(void*, situation_vehicle& b) {
  proxie.loading_message("Loading [%s]", b.name);
  const int slot = world.vehicle_count;
  if (!world.add_vehicle(b.name)) {
    app.log("Failed to load vehicle [%s]", b.name);
    return false;
  }
  capture_values(*world.vehicles[slot], b);
  return true;
}

// ---- the whole scene ----

void capture(situation& s) {
  if (proxie.scenery_loaded && proxie.scenery_name[0])
    copy_text(s.scenery, sizeof s.scenery, proxie.scenery_name);
  const platform::math::vector3 eye = world.camera.world_position();
  proxie.world_to_geo(eye.x, eye.z, s.camera_east, s.camera_north);
  s.camera_alt = eye.y + proxie.origin_offset[1];
  s.hour = proxie.hour;
  s.day = proxie.day;
  s.wind_dir = proxie.wind_dir;
  s.wind_speed = proxie.wind_speed;
  s.fog_air = proxie.fog_air;
  s.fog_sea = proxie.fog_sea;
  s.fog_max = proxie.fog_max;
  s.low_clouds = world.sky.clouds.coverage();
  s.high_clouds = world.sky.cloud_layer.overcast();
  s.cloud_size = world.sky.clouds.cloud_size;
  s.fog_alt = proxie.fog_alt;
  s.cloud_base = proxie.cloud_base;
  s.cloud_high = proxie.cloud_high;
  s.rain = world.sky.drops.density();
  s.hail = world.sky.hail.density();
  s.snow = world.sky.snow.density();
  s.thunder = world.sky.storm;
  s.volumetric = world.sky.clouds.volumetric;
  s.cloud_suck = world.sky.clouds.cloud_suck;
  s.thermal_rd = proxie.thermal_rd;
  s.thermal_vy = proxie.thermal_vy;
  s.thermal_num = proxie.thermal_num;
  s.buffet_cell_size = proxie.buffet_cell_size;
  s.buffet_scale_x = proxie.buffet_scale_x;
  s.buffet_scale_y = proxie.buffet_scale_y;
  s.use_buffet = app.use_buffet;
  s.see_field = app.see_field;
  s.see_thermals = app.see_thermals;
  s.use_waves = app.use_waves;
  s.use_refmap = app.use_refmap;
  s.use_refrac = app.use_refrac;
  s.wave_height = world.sea.wave_height;
  s.k_fresn = world.sea.k_fresn;
  s.size_min = world.sea.size_min;
  s.k_bump = world.sea.k_bump;
  s.sea_r = proxie.sea_color[0];
  s.sea_g = proxie.sea_color[1];
  s.sea_b = proxie.sea_color[2];
  s.tide_alt = proxie.tide_alt;
  s.route = proxie.route;

  // An animal whose name was refused has none and is not written.
  s.animal_count = 0;
  for (int i = 0; i < world.animal_count && s.animal_count < situation::max_animals; ++i) {
    const char* name = world.animals[i]->name;
    if (name[0]) copy_text(s.animals[s.animal_count++], sizeof s.animals[0], name);
  }
  s.vehicle_count = std::min(world.vehicle_count, situation::max_vehicles);
  for (int i = 0; i < s.vehicle_count; ++i) capture_vehicle(*world.vehicles[i], s.vehicles[i]);

  const vehicle* current = world.current_vehicle;
  s.my_index = current ? current->index + 1 : 0;
  s.in_cockpit = current && world.camera.parent != nullptr;
  s.camera_alfa = world.mouse.pitch;
  s.camera_beta = world.mouse.yaw;

  if (current && current->view_frame) {
    const platform::math::vector3 p = current->view_frame->local_position();
    s.has_camera_offset = true;
    s.camera_offset[0] = p.x;
    s.camera_offset[1] = p.y;
    s.camera_offset[2] = p.z;
    s.has_remote_view = world.camera.look_at_mode != 0;
    s.remote_view = world.camera.auto_zoom;
  }
  s.forecast = app.use_forecast != 0;
  std::copy(proxie.forecast_weather, proxie.forecast_weather + situation::forecast_count,
            s.forecast_weather);
  // The direction the water comes from; no current points nowhere and is written as 180.
  float from = std::atan2(proxie.current_x, proxie.current_z) * degrees_per_radian - 180.0f;
  if (from < 0.0f) from += 360.0f;
  s.current_from = static_cast<std::int32_t>(from);
  s.current_speed = std::hypot(proxie.current_x, proxie.current_z) * knots_per_mps;
}

// The scenery line: a name that differs from the loaded one loads the catalogue's entries of
// that name (no other name ever reaches the loader); automatic switching leaves it to the
// camera's place. A name the catalogue does not hold is logged, and the scene goes on without it.
void load_named_scenery(const char* name) {
  if (app.use_scn_scan || std::strcmp(name, "[NULL]") == 0) return;
  if (proxie.scenery_loaded && platform::os::equal_no_case(name, proxie.scenery_name)) return;
  bool found = false;
  for (int i = 0; i < world.land.catalogue_count; ++i) {
    if (platform::os::equal_no_case(name, world.land.catalogue_names[i])) {
      proxie.run_scenery_loader(world.land.catalogue_names[i]);
      found = true;
    }
  }
  if (!found) app.log("Failed to load scenery [%s]", name);
}

void apply_weather(const situation& s) {
  proxie.wind_dir = s.wind_dir;
  proxie.wind_speed = s.wind_speed;
  proxie.wind_x = std::sin(s.wind_dir) * s.wind_speed;
  proxie.wind_z = std::cos(s.wind_dir) * s.wind_speed;
  proxie.fog_air = s.fog_air;
  proxie.fog_sea = s.fog_sea;
  proxie.fog_max = s.fog_max;
  world.sky.clouds.set_size(s.cloud_size);
  world.sky.clouds.set_coverage(s.low_clouds);
  world.sky.cloud_layer.set_overcast(s.high_clouds);
  proxie.fog_alt = s.fog_alt;
  proxie.cloud_base = s.cloud_base;
  proxie.cloud_high = s.cloud_high;
  world.sky.drops.set_density(s.rain);
  world.sky.hail.set_density(s.hail);
  world.sky.snow.set_density(s.snow);
  world.sky.storm = s.thunder != 0;
  world.sky.clouds.set_volumetric(static_cast<float>(s.volumetric));
  world.sky.clouds.set_suck(s.cloud_suck);
  proxie.thermal_rd = s.thermal_rd;
  proxie.thermal_vy = s.thermal_vy;
  proxie.thermal_num = s.thermal_num;
  proxie.apply_thermal_settings();
  proxie.buffet_cell_size = s.buffet_cell_size;
  proxie.buffet_scale_x = s.buffet_scale_x;
  proxie.buffet_scale_y = s.buffet_scale_y;
  app.use_buffet = s.use_buffet != 0;
  app.see_field = s.see_field != 0;
  app.see_thermals = s.see_thermals != 0;
  if (app.see_field) world.sky.wind_field.respawn_drops(true);
  if (app.see_thermals) world.land.update_auto_thermals();
  app.use_waves = s.use_waves != 0;
  app.use_refmap = s.use_refmap != 0;
  app.use_refrac = s.use_refrac != 0;
  world.sea.set_wave_height(s.wave_height);
  world.sea.k_fresn = s.k_fresn;
  world.sea.set_size_min(s.size_min);
  world.sea.set_k_bump(s.k_bump);
  proxie.sea_color[0] = s.sea_r;
  proxie.sea_color[1] = s.sea_g;
  proxie.sea_color[2] = s.sea_b;
  proxie.tide_alt = s.tide_alt;
  proxie.loading_message("Loading Sea");
  world.sea.reset_waves();
  if (app.device) world.sea.build_lookup_textures();
  world.land.terrain.update();
}

// The current vehicle and the view: inside, the camera rides in the view frame; outside, it
// follows the view frame at the vehicle's size.
void apply_view(const situation& s) {
  if (s.my_index >= 1 && s.my_index <= world.vehicle_count) {
    vehicle* v = world.vehicles[s.my_index - 1];
    world.current_vehicle = v;
    v->is_current = 1;
    world.camera.level_parent = v->type == type_boat ? app.camera_upright : 0;
    frame* eye = v->view_frame ? v->view_frame : v->mass_frame;
    if (eye && s.in_cockpit != 0) {
      world.camera.detach();
      eye->add_child(&world.camera);
      world.camera.followed = nullptr;
      world.camera.look_at_mode = 0;
      world.camera.reset();
      v->inside_view = 1;
    } else if (eye) {
      world.camera.followed = eye;
      world.camera.follow_distance = std::max(10.0f, v->size);
      v->inside_view = 0;
    }
  }
  // Angles reduced by one remainder of a turn, keeping their sign.
  world.mouse.pitch = std::fmod(s.camera_alfa, two_pi);
  world.mouse.yaw = std::fmod(s.camera_beta, two_pi);
  world.camera.view_pitch = world.mouse.pitch;
  world.camera.view_yaw = world.mouse.yaw;
  if (proxie.route.used() > 0)
    for (int i = 0; i < world.vehicle_count; ++i) world.vehicles[i]->route = proxie.route;
  proxie.sync_route_from_current_vehicle();
}

void apply_additional(const situation& s) {
  if (s.forecast)
    std::copy(s.forecast_weather, s.forecast_weather + situation::forecast_count,
              proxie.forecast_weather);
  if (s.has_current) {
    const float a = (static_cast<float>(s.current_from) + 180.0f) / degrees_per_radian;
    proxie.current_x = std::sin(a) * s.current_speed / knots_per_mps;
    proxie.current_z = std::cos(a) * s.current_speed / knots_per_mps;
  }
  vehicle* v = world.current_vehicle;
  if (v && v->view_frame && s.has_camera_offset)
    v->view_frame->set_position(s.camera_offset[0], s.camera_offset[1], s.camera_offset[2]);
  if (v && s.has_remote_view) world.camera.auto_zoom = s.remote_view > 0 ? 1 : 0;
  for (int i = 0; i < world.vehicle_count; ++i)
    if (s.vehicles[i].route.used() > 0) world.vehicles[i]->route = s.vehicles[i].route;
  proxie.sync_route_from_current_vehicle();
}

}  // namespace

bool scene_proxie::save_situation(const char* path, const char* description) {
  auto s = std::make_unique<situation>();
  capture(*s);
  s->description = description ? description : "";
  if (!platform::os::replace_file(path, format_situation(*s))) {
    app.log("Failed to save %s", path);
    return false;
  }
  return true;
}

void scene_proxie::load_situation(const char* path) {
  std::string text;
  if (!platform::os::read_file(path, text, max_situation_size)) {
    world.apply_volumes();
    return;
  }
  std::string picture = path;
  if (picture.size() >= 4 && picture.compare(picture.size() - 4, 4, ".txt") == 0) {
    picture.replace(picture.size() - 4, 4, ".jpg");
    if (platform::os::path_exists(picture)) {
      release_loading_picture();
      graphics::reload_texture(picture.c_str(), &graphics_record.background);
    }
  }

  world.remove_all_vehicles();
  world.remove_all_animals();
  world.sky.randomize_weather();
  route = ::route{};
  app.paused = 0;
  sim_rate = 1.0f;

  auto s = std::make_unique<situation>();
  capture(*s);
  s->route = ::route{};
  // The vehicles load as the reader meets them.
  parse_situation(text, *s, load_block_vehicle, nullptr);
  load_named_scenery(s->scenery);

  if (!s->full) {
    set_date_from_clock(true, true);
    set_position(s->camera_east, s->camera_north, s->camera_alt);
  } else {
    set_position(s->camera_east, s->camera_north, s->camera_alt);
    hour = s->hour;
    day = s->day;
    graphics_record.show_loading_screen();
    loading_message("Loading Weather");
    apply_weather(*s);
    route = s->route;
    apply_route(0);
    loading_message("Loading Animals");
    for (int i = 0; i < s->animal_count; ++i) world.add_animal(s->animals[i]);
    for (int i = 0; i < s->vehicle_count; ++i) restore_vehicle(*world.vehicles[i], s->vehicles[i]);
    apply_view(*s);
    apply_additional(*s);
  }
  graphics_record.hide_loading_screen();
  release_loading_picture();
  // The other players take the situation's place, weather, route and vehicles.
  namespace kind = net_message_kind;
  for (int k : {kind::position, kind::weather, kind::route, kind::vehicle_list})
    send_scene_message(k, all_players);
  world.apply_volumes();
}

void scene::save_last_position() {
  if (!app.direct3d || app.start_screen) return;
  platform::gfx::texture* picture = nullptr;
  if (app.device) {
    const auto& p = app.device->parameters();
    render_thumbnail(&picture, p.back_buffer_width / 2, p.back_buffer_height / 2);
  }
  if (picture) app.save_texture(picture, "situations\\# Last Position.jpg", image_file::jpeg);
  proxie.save_situation("situations\\# Last Position.txt",
                        "This was the situation when the\nprogram was last closed.");
  if (picture) picture->release();
}

const land& scene_proxie::current_land() const {
  return world.land;
}

void scene_proxie::render_thumbnail(platform::gfx::texture** slot, std::uint32_t width,
                                    std::uint32_t height) {
  world.render_thumbnail(slot, width, height);
}
