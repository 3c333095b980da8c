// The small point-list files of a vehicle folder (cargo.cfg, views.cfg, cables.cfg) and the
// component list (components.cfg) with the operations that add, move and remove components.
#include <cmath>
#include <cstring>
#include <string>

#include "app/d3d_app.h"
#include "environment/flame.h"
#include "platform/math/math.h"
#include "platform/os/delete_file.h"
#include "scene_graph/camera.h"
#include "scene_graph/hierarchy.h"
#include "scene_graph/skinned_mesh.h"
#include "vehicles/body_point.h"
#include "vehicles/vehicle_local.h"

namespace {

constexpr std::size_t max_component_line = 119;
constexpr int max_skipped_lines = 100;
constexpr float pi = 3.14159265f;

// A count and that many points (cut to the list's size) multiplied by `factor`; the points of
// a truncated file end where its numbers end. The number of points read.
int read_points(const std::string& path, platform::math::vector3* points, float factor) {
  std::string text;
  if (path.empty() || !vehicle_files::read_text(path, text)) return 0;
  vehicle_files::word_reader words(text);
  std::int32_t count = 0;
  if (!words.next_int(count)) return 0;
  count = std::clamp(count, 0, vehicle::point_capacity);
  int n = 0;
  // A point counts only once its three numbers are read: a count of 3 followed by 7 numbers gives
  // 2. The clamp above turns a negative count into 0 and keeps a large one within the array.
  for (; n < count; ++n) {
    platform::math::vector3& p = points[n];
    if (!words.next_float(p.x) || !words.next_float(p.y) || !words.next_float(p.z)) break;
    p = p * factor;
  }
  return n;
}

// Divides by the factor that read_points multiplies with: with a factor of 2 a stored 3.0 goes out
// as 1.5 and comes back as 3.0. The factor must not be 0.
bool save_points(const std::string& path, const platform::math::vector3* points, int count,
                 float factor) {
  if (path.empty()) return false;
  std::string text = std::to_string(count) + "\n";
  for (int i = 0; i < count; ++i) {
    const platform::math::vector3 p{points[i].x / factor, points[i].y / factor,
                                    points[i].z / factor};
    vehicle_files::append_number(text, p.x);
    text.push_back(' ');
    vehicle_files::append_number(text, p.y);
    text.push_back(' ');
    vehicle_files::append_number(text, p.z);
    text.push_back('\n');
  }
  return vehicle_files::save_text(path, text);
}

}  // namespace

void vehicle::read_cargo_cfg() {
  std::string path;
  folder_path(path, "cargo.cfg");
  selected_point = 0;
  cargo_point_count = read_points(path, cargo_points, 1.0f);
}

bool vehicle::save_cargo_cfg() {
  std::string path;
  folder_path(path, "cargo.cfg");
  return save_points(path, cargo_points, cargo_point_count, 1.0f);
}

void vehicle::read_views_cfg() {
  std::string path;
  folder_path(path, "views.cfg");
  // View points are held scaled, cargo points as written. A scale factor of 0 is replaced by 1
  // here and in save_views_cfg; the two expressions have to stay the same, or the points would
  // change with each save and load.
  view_point_count = read_points(path, view_points, scale_factor != 0.0f ? scale_factor : 1.0f);
}

bool vehicle::save_views_cfg() {
  std::string path;
  folder_path(path, "views.cfg");
  const bool saved =
      save_points(path, view_points, view_point_count, scale_factor != 0.0f ? scale_factor : 1.0f);
  place_pov_camera();
  return saved;
}

// Takes the view frame's place relative to its parent as the new point. A full list, a missing
// view frame or a vehicle that is not current ignores the request, and the file changes only when
// save_cargo_cfg runs.
void vehicle::add_cargo_point() {
  if (!is_current || !view_frame || cargo_point_count >= max_appended_points) return;
  cargo_points[cargo_point_count++] = view_frame->local_position();
}

void vehicle::add_view_point() {
  if (!is_current || !view_frame || view_point_count >= max_appended_points) return;
  view_points[view_point_count++] = view_frame->local_position();
}

void vehicle::place_pov_camera() {
  if (!pov_camera) return;
  // The last view point wins, so one just added becomes the camera's place at the next call.
  // Without points the configured camera position is used.
  const vector3 at = view_point_count > 0 ? view_points[view_point_count - 1]
                                          : vector3{camera_x, camera_y, camera_z};
  pov_camera->set_position(at.x, at.y, at.z);
  pov_camera->set_angles(0.0f, at.z < 0.0f ? pi : 0.0f);
}

void vehicle::read_cables_cfg() {
  std::string path, text;
  if (!folder_path(path, "cables.cfg")) return;
  if (vehicle_files::read_text(path, text)) {
    vehicle_files::word_reader words(text);
    // A readable file is final, even a short one: the points after the one where reading fails
    // keep what they held, and the computed defaults are not used.
    for (vector3& p : dock_points) {
      if (!words.next_float(p.x) || !words.next_float(p.y) || !words.next_float(p.z)) break;
    }
    return;
  }
  // Without the file the lines go to the sides of the main mesh, and the file is written.
  vector3 lo, hi;
  if (body_mesh) {
    lo = body_mesh->box_min;
    hi = body_mesh->box_max;
  }
  // Half width, half length and middle of the box. With x from -2 to 2 and z from -6 to 10, w is
  // 2, l is 8 and c is 2, so the lines sit at x -1 and 1 and at z 8 and -4.
  const float w = (hi.x - lo.x) * 0.5f, l = (hi.z - lo.z) * 0.5f, c = (hi.z + lo.z) * 0.5f;
  const float y = w + main_gear_y;
  dock_points[0] = {-w / 2.0f, y, c + 0.75f * l};
  dock_points[1] = {w / 2.0f, y, c + 0.75f * l};
  dock_points[2] = {-w / 2.0f, y, c - 0.75f * l};
  dock_points[3] = {w / 2.0f, y, c - 0.75f * l};
  save_cables_cfg();
}

bool vehicle::save_cables_cfg() {
  std::string path;
  if (!folder_path(path, "cables.cfg")) return false;
  std::string text;
  for (const vector3& p : dock_points) {
    vehicle_files::append_fixed(text, p.x, 5, 2);
    text.push_back(' ');
    vehicle_files::append_fixed(text, p.y, 5, 2);
    text.push_back(' ');
    vehicle_files::append_fixed(text, p.z, 5, 2);
    text.push_back('\n');
  }
  return vehicle_files::save_text(path, text);
}

bool vehicle::read_components_cfg() {
  std::string path, text;
  if (!folder_path(path, "components.cfg") || !vehicle_files::read_text(path, text)) {
    return read_elements_cfg();
  }
  clear_elements();
  // The root goes in as the first element before a component line is read; the elements of the
  // components are appended after it.
  root_point = body_point::add_point_unplaced(nullptr, element::body, name);
  if (!root_point) return false;
  elements[element_count++] = root_point;
  vehicle_files::line_reader lines(text);
  std::string_view line;
  int skipped = 0;
  // Stops after 100 skipped lines in a row; another line sets the count back to 0. Lines are cut
  // to 119 characters before the search for "//", so a mark further right is not seen, while one
  // anywhere within the cut skips the whole line.
  while (skipped < max_skipped_lines && lines.next(line)) {
    line = line.substr(0, max_component_line);
    if (line.empty() || line.find("//") != std::string_view::npos) {
      ++skipped;
      continue;
    }
    skipped = 0;
    vehicle_files::word_reader words(line);
    std::string_view component;
    float x = 0.0f, y = 0.0f, z = 0.0f;
    if (!words.next(component)) continue;
    // If x or y cannot be read, z is not tried and stays 0.
    if (words.next_float(x) && words.next_float(y)) words.next_float(z);
    load_component(std::string(component).c_str(), x, y, z);
  }
  return true;
}

bool vehicle::save_components_cfg() {
  std::string path;
  if (!folder_path(path, "components.cfg")) return false;
  // An empty list deletes the file instead of writing an empty one, because read_components_cfg
  // falls back to read_elements_cfg only when the file cannot be read.
  if (component_count == 0) {
    platform::os::delete_file(path);
    return true;
  }
  std::string text = "// vehicle components file\n// component name, x, y, z\n\n";
  for (int i = 0; i < component_count; ++i) {
    const frame* c = components[i];
    text.append(c->name);
    for (float v : {c->local.m[3][0], c->local.m[3][1], c->local.m[3][2]}) {
      text.push_back('\t');
      vehicle_files::append_fixed(text, v, 4, 2);
    }
    text.push_back('\n');
  }
  return vehicle_files::save_text(path, text);
}

void vehicle::load_component(const char* component, float x, float y, float z) {
  if (!body_frame || !vehicle_files::usable_name(component)) return;
  // The vehicle's own component comes before the shared one of the same name.
  std::string own, mesh_path, cfg_path;
  folder_path(own, std::string("components\\") + component);
  const std::string shared = std::string("components\\") + component;
  for (const std::string& base : {own, shared}) {
    std::string probe = base + ".x";
    if (!base.empty() && app.file_exists(probe, ".xx")) {
      mesh_path = base + ".x";
      cfg_path = base + ".cfg";
      break;
    }
  }
  // Tested before the vehicle is touched, so an unknown name or a full list changes nothing.
  if (mesh_path.empty() || component_count >= max_components) return;

  // Both counts are taken before the component's own file is read; whatever lies past them
  // afterwards came from that file and is numbered and moved below.
  const int first_element = element_count;
  const int first_flame = flame_entry_count;
  read_elements_cfg(cfg_path.c_str());
  if (component_count == 0) {
    // Components replace the main mesh: they hang under an empty one.
    release_mesh(&body_mesh);
    hierarchy* main = nullptr;
    create_hierarchy(body_frame, &main);
    body_mesh = main;
  }
  hierarchy* c = nullptr;
  if (!body_mesh || create_hierarchy(body_mesh, &c) != platform::os::s_ok) return;
  c->load(mesh_path.c_str());
  c->set_name(component);
  c->set_position(x, y, z);
  components[component_count++] = c;
  // component_count has already gone up, so it is the new component's number: numbers start at 1,
  // and 0 means none. Positions in the file count from the component's origin, hence the same
  // shift as for its mesh.
  for (int i = first_element; i < element_count; ++i) {
    elements[i]->component = component_count;
    body_point::translate(elements[i], x, y, z);
  }
  for (int i = first_flame; i < flame_entry_count; ++i) {
    flame_entries[i].component = component_count;
    matrix_add_translation(flame_entries[i].placement, {x, y, z});
  }
  // A pilot and a panel named by this component's file belong to it.
  load_pilot_mesh(x, y, z);
  load_panel(x, y, z);
  if (view_frame) view_frame->set_position(camera_x, camera_y, camera_z);
}

void vehicle::remove_selected_component() {
  const int s = selected_component;
  if (s < 1 || s > component_count) return;
  release_hierarchy(&components[s - 1]);
  // With 5 components and the second selected, 3 pointers slide down to index 1 onward and the
  // last entry becomes null.
  std::memmove(&components[s - 1], &components[s],
               sizeof components[0] * static_cast<std::size_t>(component_count - s));
  components[--component_count] = nullptr;

  // Each element of the component leaves the tree the way a removed point does: what hangs
  // under it or after it stays in the tree under its parent. The root always stays.
  for (int i = 0; i < element_count;) {
    body_point* p = elements[i];
    if (p == root_point || p->component != s) {
      // Numbers above s drop by one to match the shifted array: after component 2 is removed, 3
      // becomes 2. After a removal the index stays put, since the next element has moved into its
      // place.
      if (p->component > s) {
        --p->component;
      } else if (p->component == s) {
        p->component = 0;
      }
      ++i;
      continue;
    }
    vehicle_files::forget_point(*this, p);
    body_point::remove_point(&p);
    std::memmove(&elements[i], &elements[i + 1],
                 sizeof elements[0] * static_cast<std::size_t>(element_count - i - 1));
    elements[--element_count] = nullptr;
  }
  for (int i = 0; i < flame_entry_count;) {
    flame_entry& f = flame_entries[i];
    if (f.component != s) {
      if (f.component > s) --f.component;
      ++i;
      continue;
    }
    std::memmove(&flame_entries[i], &flame_entries[i + 1],
                 sizeof flame_entries[0] * static_cast<std::size_t>(flame_entry_count - i - 1));
    --flame_entry_count;
    // Its flame goes with it, the later ones moving down beside their entries.
    if (i < flame_count) {
      release_flame(&flames[i]);
      std::memmove(&flames[i], &flames[i + 1],
                   sizeof flames[0] * static_cast<std::size_t>(flame_count - i - 1));
      flames[--flame_count] = nullptr;
    }
  }
  if (pilot_frame && pilot_frame->component == s) release_CSkinnedMesh(&pilot_mesh);
  if (pilot_frame && pilot_frame->component > s) --pilot_frame->component;
  selected_component = 0;
}

void vehicle::clear_components() {
  for (int i = 0; i < component_count; ++i) release_hierarchy(&components[i]);
  // The component numbers are cleared while the list can still reach the points; the loop after it
  // only forgets the pointers.
  for (int i = 0; i < element_count; ++i) elements[i]->component = 0;
  for (body_point*& p : elements) p = nullptr;
  element_count = selected_element = 0;
  component_count = selected_component = 0;
  release_effects(false);
}

void vehicle::move_selected_component(float dx, float dy, float dz) {
  const int s = selected_component;
  if (s < 1 || s > component_count) return;
  components[s - 1]->move_by(dx, dy, dz);
  // Elements, pilot, flame placements and live flames are moved one by one with the same offset,
  // to keep their place relative to the mesh.
  for (int i = 0; i < element_count; ++i) {
    if (elements[i]->component == s) body_point::translate(elements[i], dx, dy, dz);
  }
  if (pilot_frame && pilot_frame->component == s) pilot_frame->move_by(dx, dy, dz);
  for (int i = 0; i < flame_entry_count; ++i) {
    if (flame_entries[i].component == s) {
      matrix_add_translation(flame_entries[i].placement, {dx, dy, dz});
      if (i < flame_count) flames[i]->move_by(dx, dy, dz);
    }
  }
}
