// A panel's folder: the neutral inputs, the loading order of "panels\<name>", panel.cfg read and
// written, effects.cfg, the receiver roles and embedded windows, adding and removing instruments,
// and the clearing that frees it all.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <string_view>

#include "app/d3d_app.h"
#include "app/gui.h"
#include "cockpit/panel.h"
#include "cockpit/panel_local.h"
#include "platform/os/files.h"
#include "platform/os/library.h"
#include "platform/os/numbers.h"
#include "platform/os/paths.h"
#include "platform/os/replace_file.h"
#include "platform/os/text.h"
#include "scene/scene_proxie.h"
#include "scene_graph/frame.h"
#include "scene_graph/mesh.h"
#include "scene_graph/visual.h"

namespace {

namespace k = kind_code;
namespace os = platform::os;

// The neutral values every slot points at before a link: one of each type, process-wide and
// never written.
std::uint8_t no_flag = 0;
std::int32_t no_whole = 0;
std::int32_t no_time = 0;  // the horn's time stamp has a zero of its own
float no_value = 0.0f;
char no_text[1] = {};

constexpr int max_effects = 1024;
constexpr float max_count = static_cast<float>(panel::max_instruments);

bool is_key(std::string_view word, std::string_view key) {
  return os::equal_no_case(word, key);
}

// An instrument's folder name: one path component that fits the record. Refused (one log line)
// otherwise.
bool usable_instrument_name(std::string_view name) {
  if (name.size() < panel_instrument::name_size && os::is_single_component(name)) return true;
  app.log("Failed to load %s", std::string(name).c_str());
  return false;
}

void append_line(std::string& out, float value, const char* key) {
  os::append_number(out, value);
  out += '\t';
  out += key;
  out += '\n';
}

// Closes the window through its handler and frees it with its controls.
void close_and_delete(gui_window*& w) {
  if (!w) return;
  if (w->handler) w->handler(w, gui_close);
  delete w;
  w = nullptr;
}

// The handler of a window kind's embedded window, as the program names it now: null while the
// program has no such window, and for a plug-in instrument until the plug-in host exists.
gui_handler window_handler(std::int32_t kind, bool marine) {
  gui_handler_name name = handler_name_count;
  switch (kind) {
    case k::dgmap:
      name = map_handler;
      break;
    case k::dggps:
      name = gps_map_handler;
      break;
    // The radar follows the flag of the panel being loaded, the autopilot the panel's own.
    case k::dgradar:
      name = proxie.surface_panel ? marine_radar_handler : mfd_radar_handler;
      break;
    case k::dghud:
      name = hud_handler;
      break;
    case k::dgap:
      name = marine ? marine_autopilot_handler : aviation_autopilot_handler;
      break;
    case k::dgnav:
      name = navigation_settings_handler;
      break;
    case k::dgecho:
      name = echo_sound_handler;
      break;
    case k::dgdock:
      name = dock_and_anchor_handler;
      break;
    case k::dgweapon:
      name = mfd_weapons_handler;
      break;
    case k::dglights:
      name = lights_panel_handler;
      break;
    case k::dgcamera:
      name = remote_camera_handler;
      break;
    case k::dgatti:
      name = attitude_indicator_handler;
      break;
    default:
      return nullptr;
  }
  return user_interface.named(name);
}

}  // namespace

panel::panel() {
  bind_default_inputs();
}

panel::~panel() {
  clear();
}

bool panel::set_name(std::string_view text) {
  name[0] = '\0';
  if (text.size() >= sizeof name || !os::is_single_component(text)) {
    app.log("Failed to load panels\\%s", std::string(text).c_str());
    return false;
  }
  text.copy(name, text.size());
  name[text.size()] = '\0';
  return true;
}

void panel::bind_default_inputs() {
  for (int slot = 0; slot < instrument_slot_count; ++slot) {
    void* target = &no_value;
    switch (instrument_slot_type(slot)) {
      case instrument_value::u8:
        target = &no_flag;
        break;
      case instrument_value::i32:
        target = slot == link_horn_until ? &no_time : &no_whole;
        break;
      case instrument_value::text:
        target = no_text;
        break;
      case instrument_value::f32:
        break;
    }
    inputs.slots[slot] = target;
  }
}

void panel::clear() {
  bind_default_inputs();
  for (panel_instrument*& i : instruments) {
    delete i;
    i = nullptr;
  }
  for (gui_window*& w : windows) close_and_delete(w);
  release_frame(&root);
  instrument_count = window_count = 0;
  std::fill(std::begin(window_instruments), std::end(window_instruments), 0);
  // Nothing held any more: a release still to come finds no freed window or instrument.
  picked_instrument = picked_window = picked_kind = 0;
  hover_text[0] = '\0';
}

void panel::load(frame* parent) {
  clear();
  if (!create_frame(parent, &root, name)) return;
  marine = proxie.surface_panel;
  if (name[0] == '\0') return;
  std::string folder = std::string("panels\\") + name;
  proxie.object_path(folder);
  if (!load_cfg(folder)) return;

  root->set_position(x, y, z);
  root->set_rotation(beta, alfa, gama);
  root->max_distance = 50.0f;
  {
    const panel_files::mesh_scope scope;
    mesh* body = nullptr;
    if (create_mesh(root, &body) == os::s_ok) {
      body->scale_by(combined_scale, combined_scale, combined_scale);
      body->move_local(mesh_x, mesh_y, mesh_z);
      body->load((folder + "\\panel.x").c_str());
    }
    for (int i = 0; i < instrument_count; ++i) instruments[i]->load(root, this);
  }
  visual* texts = nullptr;
  if (create_visual(root, &texts) == os::s_ok) {
    texts->set_position(0.0f, 0.0f, -0.01f * combined_scale);
    texts->draw_hook = draw_panel_texts;
    texts->draw_context = this;
  }
  root->compute_radius();
  if (texts) texts->radius = 25.0f;

  std::fill(std::begin(receivers), std::end(receivers), -1);
  window_count = digital_count = 0;
  for (int i = 0; i < instrument_count; ++i) assign_role(i);
  load_effects(folder);
}

bool panel::load_cfg(const std::string& folder) {
  const std::string path = folder + "\\panel.cfg";
  std::string text;
  if (!os::read_file(path, text, panel_files::max_file_bytes)) {
    app.log("Failed to load %s", path.c_str());
    return false;
  }
  panel_files::words w(text);
  std::string_view value;
  std::string_view key;
  bool header = true;
  int count = 0;
  int index = -1;
  panel_instrument* current = nullptr;
  while (w.next(value) && w.next(key)) {
    if (is_key(key, "[name]") && !header) {
      current = nullptr;
      if (!usable_instrument_name(value)) continue;  // its block is passed over
      if (++index >= count) break;
      current = new (std::nothrow) panel_instrument;
      if (!current) {
        --index;
        break;
      }
      value.copy(current->name, value.size());
      instrument_kind(*current);
      instruments[index] = current;
      continue;
    }
    float number = 0.0f;
    if (!os::read_leading_float(value, number)) continue;  // not a number: unread
    if (header) {
      if (is_key(key, "[xpos]")) {
        mesh_x = number;
      } else if (is_key(key, "[ypos]")) {
        mesh_y = number;
      } else if (is_key(key, "[zpos]")) {
        mesh_z = number;
      } else if (is_key(key, "[scale]")) {
        file_scale = number;
        combined_scale *= number;
      } else if (is_key(key, "[instruments]")) {
        count = static_cast<int>(std::clamp(number, 0.0f, max_count));
        header = false;
      }
      continue;
    }
    if (!current) continue;  // settings before the first name, or of a refused one
    float* field = is_key(key, "[xpos]")    ? &current->x
                   : is_key(key, "[ypos]")  ? &current->y
                   : is_key(key, "[zpos]")  ? &current->z
                   : is_key(key, "[alfa]")  ? &current->alfa
                   : is_key(key, "[beta]")  ? &current->beta
                   : is_key(key, "[gama]")  ? &current->gama
                   : is_key(key, "[scale]") ? &current->scale
                                            : nullptr;
    if (field) *field = number;
  }
  // Fewer names than the count: the count shrinks to the names read.
  instrument_count = std::min(count, index + 1);
  for (int i = 0; i < instrument_count; ++i) {
    panel_instrument& in = *instruments[i];
    in.x *= combined_scale;
    in.y *= combined_scale;
    in.z *= combined_scale;
    in.scale *= combined_scale;
  }
  return true;
}

void panel::load_effects(const std::string& folder) {
  std::string text;
  if (!root || !os::read_file(folder + "\\effects.cfg", text, panel_files::max_file_bytes)) return;
  panel_files::words w(text);
  std::string_view word;
  std::int32_t listed = 0;
  if (!w.next(word) || !os::read_leading_int(word, listed)) return;
  const int count = std::clamp(listed, 0, max_effects);
  for (int i = 0; i < count; ++i) {
    std::string_view part, parameter_word, strength_word, file;
    if (!w.next(part) || !w.next(parameter_word) || !w.next(strength_word) || !w.next(file)) return;
    float parameter = 0.0f;
    float strength = 0.0f;
    if (!os::read_leading_float(parameter_word, parameter) ||
        !os::read_leading_float(strength_word, strength)) {
      return;
    }
    // The texture lies inside the panel's folder.
    if (!os::is_content_reference(file)) {
      app.log("Failed to load %s", std::string(file).c_str());
      continue;
    }
    const std::string texture = folder + "\\" + std::string(file);
    root->set_bump_map_by_name(strength, parameter, texture.c_str(), std::string(part).c_str());
  }
}

bool panel::save(const char* folder) const {
  // Positions and scales are held multiplied by the combined scale; without a usable one they
  // are written as held.
  const float s = std::isfinite(combined_scale) && combined_scale != 0.0f ? combined_scale : 1.0f;
  std::string text;
  append_line(text, mesh_x, "[xpos]");
  append_line(text, mesh_y, "[ypos]");
  append_line(text, mesh_z, "[zpos]");
  append_line(text, file_scale, "[scale]");
  text += std::to_string(instrument_count) + "\t[instruments]\n\n";
  for (int i = 0; i < instrument_count; ++i) {
    const panel_instrument& in = *instruments[i];
    text += std::string(in.name) + "\t[name]\n";
    append_line(text, in.x / s, "[xpos]");
    append_line(text, in.y / s, "[ypos]");
    append_line(text, in.z / s, "[zpos]");
    append_line(text, in.scale / s, "[scale]");
    append_line(text, in.alfa, "[alfa]");
    append_line(text, in.beta, "[beta]");
    append_line(text, in.gama, "[gama]");
    text += '\n';
  }
  const std::string path = std::string(folder ? folder : "") + "\\panel.cfg";
  if (os::replace_file(path, text)) return true;
  app.log("Failed to save %s", path.c_str());
  return false;
}

void panel::assign_receivers(int index) {
  const panel_instrument* in = instruments[index];
  if (!in) return;
  const auto take = [this, index](receiver r) {
    if (receivers[r] >= 0) return false;
    receivers[r] = index;
    return true;
  };
  switch (in->kind) {
    case k::adf:
    case k::rmi:
      take(adf_receiver);
      break;
    case k::adi:
      take(ils_receiver);
      break;
    case k::ils:
    case k::nsd:
    case k::hsi:
      // One instrument may hold the ILS role and NAV 1.
      take(ils_receiver);
      if (!take(nav_1)) take(nav_2);
      break;
    case k::vor:
      if (receivers[nav_1] >= 0 || receivers[ils_receiver] >= 0)
        take(nav_2);
      else
        take(nav_1);
      break;
    default:
      break;
  }
  if (in->is_digital()) ++digital_count;
}

void panel::assign_role(int index) {
  if (index < 0 || index >= instrument_count || !instruments[index]) return;
  assign_receivers(index);
  const panel_instrument& in = *instruments[index];
  if (!in.is_window() || window_count >= max_instruments) return;
  const gui_handler handler = window_handler(in.kind, marine != 0);
  if (!handler) return;  // no such window in the program: the instrument shows none
  gui_window* w = new (std::nothrow) gui_window;
  if (!w) return;
  w->set_handler(handler);
  if (in.kind != k::dll) w->hide_frame();
  windows[window_count] = w;
  window_instruments[window_count] = index;
  ++window_count;
}

void panel::add_instrument(const char* folder_name) {
  if (instrument_count >= max_instruments || !root || !folder_name ||
      !usable_instrument_name(folder_name)) {
    return;
  }
  panel_instrument* in = new (std::nothrow) panel_instrument;
  if (!in) return;
  std::snprintf(in->name, sizeof in->name, "%s", folder_name);
  in->scale *= combined_scale;
  instrument_kind(*in);
  {
    const panel_files::mesh_scope scope;
    in->load(root, this);
  }
  root->compute_radius();
  instruments[instrument_count++] = in;
  assign_role(instrument_count - 1);
}

void panel::remove_instrument(int index) {
  if (index < 0 || index >= instrument_count) return;
  picked_instrument = picked_window = picked_kind = 0;
  hover_text[0] = '\0';
  // Its windows go; the others keep their order and follow their instruments down.
  int kept = 0;
  for (int w = 0; w < window_count; ++w) {
    if (window_instruments[w] == index) {
      close_and_delete(windows[w]);
      continue;
    }
    windows[kept] = windows[w];
    window_instruments[kept] = window_instruments[w] - (window_instruments[w] > index ? 1 : 0);
    ++kept;
  }
  for (int w = kept; w < window_count; ++w) {
    windows[w] = nullptr;
    window_instruments[w] = 0;
  }
  window_count = kept;

  delete instruments[index];
  std::copy(instruments + index + 1, instruments + instrument_count, instruments + index);
  instruments[--instrument_count] = nullptr;
  if (root) root->compute_radius();

  // The roles and the digital count again from the instruments that remain; their windows stay.
  std::fill(std::begin(receivers), std::end(receivers), -1);
  digital_count = 0;
  for (int i = 0; i < instrument_count; ++i) assign_receivers(i);
}
