// The external cockpit panel: which panel selection file the current vehicle (or the free
// camera) uses, the panel's name and placement read from it, the panel loaded there, and its
// inputs linked to the vehicle or the free camera.
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

#include "app/d3d_app.h"
#include "platform/os/files.h"
#include "platform/os/library.h"
#include "platform/os/numbers.h"
#include "scene/scene.h"
#include "scene/scene_proxie.h"
#include "scene_graph/frame.h"
#include "vehicles/vehicle.h"

namespace {

namespace os = platform::os;

constexpr std::size_t max_selection_bytes = 1 << 16;

// The selection file of a vehicle without a panel.cfg of its own.
std::string default_selection(const vehicle& v, const std::string& own) {
  const bool twin = v.twin_engines != 0;
  switch (v.type) {
    case type_hang_glider: return "panels\\hang_glider.cfg";
    case type_para_glider: return "panels\\para_glider.cfg";
    case type_ultralight: return twin ? "panels\\twin.cfg" : "panels\\ultralight.cfg";
    case type_glider: return "panels\\glider.cfg";
    case type_airplane: return twin ? "panels\\twin.cfg" : "panels\\plane.cfg";
    case type_trike: return "panels\\trike.cfg";
    case type_paraplane: return "panels\\paraplane.cfg";
    case type_autogyro: return "panels\\autogyro.cfg";
    case type_helicopter: return "panels\\helicopter.cfg";
    case type_auto: return "panels\\car.cfg";
    case type_boat:
      if (v.has_azipods) return "panels\\boat_azipod.cfg";
      if (twin) return "panels\\boat_twin.cfg";
      return v.has_sails ? "panels\\sail.cfg" : "panels\\boat.cfg";
    case type_sub: return "panels\\sub.cfg";
    case type_balloon: return "panels\\balloon.cfg";
    case type_quad_rotor: return "panels\\quadrotor.cfg";
    default: return own;  // no type: the missing file of its own, so the load fails
  }
}

// The next whitespace-separated word of the text from pos, or an empty view at its end.
std::string_view next_word(std::string_view text, std::size_t& pos) {
  constexpr std::string_view space = " \t\r\n\v\f";
  const std::size_t start = text.find_first_not_of(space, pos);
  if (start == std::string_view::npos) {
    pos = text.size();
    return {};
  }
  const std::size_t end = std::min(text.find_first_of(space, start), text.size());
  pos = end;
  return text.substr(start, end - start);
}

// One value-first pair into the placement; keys are found anywhere in the second word.
void apply_pair(panel_placement& p, std::string_view value, std::string_view key) {
  const auto has = [key](std::string_view k) { return key.find(k) != std::string_view::npos; };
  float number = 0.0f;
  os::read_leading_float(value, number);
  if (has("panel_number")) {
    // Truncated as an integer conversion does, within the range a "%d" can show.
    const double n = number;
    const int whole = n >= 2147483647.0 ? 2147483647 : n <= -2147483648.0 ? -2147483647 - 1
                                                                            : static_cast<int>(n);
    std::snprintf(p.name, sizeof p.name, "panel_%d", whole);
  } else if (has("panel_name")) {
    // The panel loads plug-ins by this name: one path component that fits the record.
    const std::string word(value);
    if (word.size() < sizeof p.name && os::is_single_component(word)) {
      std::snprintf(p.name, sizeof p.name, "%s", word.c_str());
    } else {
      app.log("Panel name refused %s", word.c_str());
    }
  } else if (has("panel_scale")) {
    p.scale = number;
  } else if (has("panel_x")) {
    p.x = number;
  } else if (has("panel_y")) {
    p.y = number;
  } else if (has("panel_z")) {
    p.z = number;
  } else if (has("panel_alfa")) {
    p.alfa = number;
  } else if (has("panel_beta")) {
    p.beta = number;
  } else if (has("panel_gama")) {
    p.gama = number;
  }
}

}  // namespace

bool scene::load_panel(const char* selection) {
  std::string path;
  if (selection) {
    path = selection;
  } else if (vehicle* v = current_vehicle) {
    std::snprintf(proxie.load_folder, sizeof proxie.load_folder, "vehicles\\%s", v->name);
    path = std::string(proxie.load_folder) + "\\panel.cfg";
    if (!os::path_exists(path)) path = default_selection(*v, path);
  } else {
    path = "panels\\compass.cfg";
  }
  if (path == panel_selection_path) {
    proxie.load_folder[0] = '\0';
    return true;
  }
  std::string text;
  if (!os::read_file(path, text, max_selection_bytes)) {
    app.log("Failed to load %s", path.c_str());
    proxie.load_folder[0] = '\0';
    return false;
  }
  // Remembered only once it opened: a missing file is tried again next time.
  std::snprintf(panel_selection_path, sizeof panel_selection_path, "%s", path.c_str());
  external_panel_placement = panel_placement{};
  std::size_t pos = 0;
  for (;;) {
    const std::string_view value = next_word(text, pos);
    const std::string_view key = next_word(text, pos);
    if (key.empty()) break;
    apply_pair(external_panel_placement, value, key);
  }
  const panel_placement& p = external_panel_placement;
  app.full_color_loading = 1;
  proxie.surface_panel = proxie.current_vehicle_is_surface() ? 1 : 0;
  external_panel.set_name(p.name);
  external_panel.combined_scale = p.scale;
  external_panel.x = p.x;
  external_panel.y = p.y;
  external_panel.z = p.z;
  external_panel.alfa = p.alfa;
  external_panel.beta = p.beta;
  external_panel.gama = p.gama;
  external_panel.load(nullptr);
  app.full_color_loading = 0;
  if (external_panel.root) external_panel.root->active = panel_on;
  link_panel();
  proxie.load_folder[0] = '\0';
  return true;
}

void scene::link_panel() {
  instrument_inputs& in = external_panel.inputs;
  external_panel.bind_default_inputs();
  if (current_vehicle) {
    current_vehicle->get_instrument_links(&in);
    return;
  }
  // speed, altitude, vertical speed, heading, relative wind, wind speed
  float* free_camera = free_camera_values;
  link_input<link_airspeed>(in, &free_camera[0]);
  link_input<link_altitude>(in, &free_camera[1]);
  link_input<link_vertical_speed>(in, &free_camera[2]);
  link_input<link_heading>(in, &free_camera[3]);
  link_input<link_apparent_wind_angle>(in, &free_camera[4]);
  link_input<link_true_airspeed>(in, &free_camera[5]);
  link_input<link_height_above_surface>(in, &proxie.camera_clearance);
  link_input<link_camera_longitude>(in, &proxie.camera_east);
  link_input<link_camera_latitude>(in, &proxie.camera_north);
  link_input<link_scenery_name>(in, proxie.scenery_name);
}
