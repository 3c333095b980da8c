// "Land Settings": how the terrain and the scenery's objects are drawn and built (terrain
// detail, shadows, textures, vegetation, aerial photos, and how far, how often, how detailed
// and how dense objects are built), with the terrain's triangle count and the object counts.
// The terrain follows its detail while the slider moves; the objects are built again only when
// their sliders are released.
#include <cstdint>
#include <cstdio>
#include <iterator>
#include <span>

#include "app/d3d_app.h"
#include "app/gui.h"
#include "scene/scene_proxie.h"
#include "scenery/land.h"
#include "windows/options_windows.h"
#include "windows/options_windows_local.h"

namespace {

constexpr float feet_per_metre = 3.28084f;

terrain& the_terrain() {
  return proxie.scene_land().terrain;
}
float triangle_count() {
  return static_cast<float>(the_terrain().count_triangles());
}
void update_terrain() {
  the_terrain().update();
}

// A fraction 0..1 kept in a setting, on a slider and in a percent label.
template <float scene_proxie::*setting>
constexpr slider_row fraction_row(float y, const char* format) {
  return {{-0.1f, y, 0.7f, y + 0.1f},
          "",
          {-0.1f, y - 0.1f, 0.7f, y},
          format,
          [](float v) { return (proxie.*setting = v / 255.0f) * 100.0f; },
          [] { return proxie.*setting * 255.0f; },
          nullptr,
          [] { return proxie.*setting * 100.0f; }};
}

enum row : int {
  detail_row,
  shadow_row,
  step_row,
  visibility_row,
  complexity_row,
  density_row,
  row_count
};

// The rows in the order they are built. A detail of 0 is written as it is; the terrain then
// uses its own factor, as for a detail never set.
constexpr slider_row land_rows[row_count] = {
    {{-0.1f, 0.68f, 0.7f, 0.78f},
     "",
     {-0.1f, 0.58f, 0.7f, 0.68f},
     "Land Polygons %d",
     [](float v) {
       the_terrain().land_res = v * 0.02f;
       update_terrain();
       return triangle_count();
     },
     [] { return the_terrain().land_res * 50.0f; },
     nullptr,
     triangle_count},
    {{-0.1f, 0.48f, 0.7f, 0.58f},
     "",
     {-0.1f, 0.38f, 0.7f, 0.48f},
     "Shadow Altitude %d ft",
     [](float v) { return (proxie.shadow_alt = v) * feet_per_metre; },
     [] { return proxie.shadow_alt; },
     nullptr,
     [] { return proxie.shadow_alt * feet_per_metre; }},
    {{-0.1f, 0.2f, 0.7f, 0.3f},
     "",
     {-0.1f, 0.1f, 0.7f, 0.2f},
     "Update Step %d",
     [](float v) { return proxie.objects_step = v * 20.0f; },
     [] { return proxie.objects_step * 0.05f; },
     nullptr,
     [] { return proxie.objects_step; }},
    {{-0.1f, 0.0f, 0.7f, 0.1f},
     "",
     {-0.1f, -0.1f, 0.7f, 0.0f},
     "Object Visibility %d",
     [](float v) { return proxie.objects_max = v * 100.0f; },
     [] { return proxie.objects_max * 0.01f; },
     nullptr,
     [] { return proxie.objects_max; }},
    fraction_row<&scene_proxie::objects_complexity>(-0.2f, "Object Complexity %d %%"),
    fraction_row<&scene_proxie::objects_density>(-0.4f, "Object Density %d %%"),
};

struct land_box {
  const char* text;
  std::uint8_t d3d_app::*setting;
};
constexpr land_box land_boxes[] = {
    {"Maximal Distance", &d3d_app::use_offset},  {"Object Shadows", &d3d_app::use_obj_shadow},
    {"Bump Texture", &d3d_app::use_bump},        {"Mip Mapping", &d3d_app::use_mipmaps},
    {"Scenery Scan", &d3d_app::use_scn_scan},    {"Generated Objects", &d3d_app::use_auto_obj},
    {"Dense Textures", &d3d_app::use_dense_txt}, {"Vegetation", &d3d_app::use_plants},
    {"Aerial Photos", &d3d_app::use_photos},     {"Dynamic Shadows", &d3d_app::dynamic_shadows},
};
constexpr int box_count = static_cast<int>(std::size(land_boxes));
enum box : int {
  maximal_distance_box = 0,
  bump_texture_box = 2,
  generated_objects_box = 5,
  vegetation_box = 7,
  aerial_photos_box = 8,
};
// The boxes a click on any other box copies into their settings, and nothing more.
constexpr int plain_boxes[] = {1, 3, 4, 6, 9};

enum slot : int {
  first_row_slot,  // the rows, each slider followed by its label
  first_box_slot = first_row_slot + 2 * row_count,
  objects_label_slot = first_box_slot + box_count,
  first_tab_slot,
};

gui_rect* slot_rect(gui_window* w, int s) {
  return static_cast<gui_rect*>(w->handler_slots[s]);
}
gui_window* row_slider(gui_window* w, int r) {
  return static_cast<gui_window*>(w->handler_slots[first_row_slot + 2 * r]);
}
bool box_state(gui_window* w, int b) {
  return slot_rect(w, first_box_slot + b)->state;
}

void show_objects(gui_window* w) {
  const land& l = proxie.scene_land();
  char text[64] = {};
  std::snprintf(text, sizeof text, "Objects %d - Visible %d", l.object_count, l.visible_count);
  slot_rect(w, objects_label_slot)->set_text(text);
}

void build(gui_window* w) {
  create_options_window(w, "Land Settings");
  for (int b = 0; b < box_count; ++b) {
    const float y = 0.65f - 0.15f * static_cast<float>(b);
    gui_rect* box = add_control(w, -0.89f, y, -0.3f, y + 0.1f, rect_check, land_boxes[b].text);
    box->state = app.*land_boxes[b].setting != 0;
    w->handler_slots[first_box_slot + b] = box;
  }
  add_slider_rows(w, land_rows, first_row_slot);
  w->handler_slots[objects_label_slot] =
      add_control(w, -0.1f, -0.7f, 0.7f, -0.6f, rect_caption, "");
  show_objects(w);
  finish_options_window(w, first_tab_slot);
}

// A released slider of the objects: its setting and label once more, the objects built again
// and the counts as the build left them.
void release(gui_window* w) {
  if (is_active_child(w, row_slider(w, visibility_row))) {
    move_slider_row(w, land_rows, first_row_slot);
    proxie.run_visible_objects_loader(false, "Loading Land objects");
  } else if (is_active_child(w, row_slider(w, density_row))) {
    move_slider_row(w, land_rows, first_row_slot);
    proxie.run_object_loader();
  } else {
    return;
  }
  show_objects(w);
}

void click(gui_window* w) {
  if (click_tab_strip(w, options_tab_strip, first_tab_slot)) return;
  const gui_rect* r = w->rect(w->clicked_rect);
  if (!r) return;
  // The box the toolkit has just flipped.
  auto is_box = [&](int b) { return r == w->handler_slots[first_box_slot + b]; };
  auto follow = [&](int b) { app.*land_boxes[b].setting = box_state(w, b) ? 1 : 0; };
  if (is_box(bump_texture_box)) {
    follow(bump_texture_box);
    proxie.load_land_textures();
  } else if (is_box(generated_objects_box)) {
    follow(generated_objects_box);
    proxie.run_object_loader();
  } else if (is_box(maximal_distance_box)) {
    // The distance overrides the detail chosen on the slider.
    follow(maximal_distance_box);
    the_terrain().land_res = app.use_offset ? 2.75f : 1.75f;
    update_terrain();
    show_slider_rows(w, std::span(land_rows).first(1), first_row_slot);
  } else if (is_box(vegetation_box)) {
    follow(vegetation_box);
    proxie.scene_land().rebuild_arrays();
  } else if (is_box(aerial_photos_box)) {
    follow(aerial_photos_box);
    the_terrain().rebuild_tiles();
    proxie.scene_land().rebuild_arrays();
  } else {
    for (int b : plain_boxes) follow(b);
  }
}

}  // namespace

void land_settings_handler(gui_window* w, int event) {
  switch (event) {
    case gui_create:
      build(w);
      return;
    case gui_click:
      click(w);
      return;
    case gui_child_committed:
      release(w);
      return;
    case gui_child_dragged:
      move_slider_row(w, land_rows, first_row_slot);
      return;
    default:
      return;
  }
}
