// "Create Situation": the vehicle and scenery lists, the world map with the catalogued sceneries,
// their topographic pictures, locations and titles, and the start of a new scene at the marked
// point or a chosen location. The map's zoom and centre last for the run; the selection, the
// locations and the titles are reset by each build.
#include "windows/create_situation.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "app/d3d_app.h"
#include "app/graphics.h"
#include "app/gui.h"
#include "platform/gfx/device.h"
#include "platform/os/files.h"
#include "scene/scene_proxie.h"
#include "scenery/land.h"
#include "windows/situation_map.h"

namespace {

namespace gfx = platform::gfx;

// Turns window events into changes of one shared map, scenery selection and drag anchor, which the
// draw event then reads. The create event must come first, because the other handlers reach their
// controls through the slots it fills. A scenery chosen in the list or on the map brings in its
// picture, locations and titles, and a press can then pick one of those locations. Starting hands
// the picked location, or else the marked point, to load_scenery and hides the window.
constexpr int main_menu_command = 1;
constexpr int zoom_out_picture = 195;
constexpr int zoom_in_picture = 203;
// Limit in bytes (1,048,576) handed to read_file for each of a scenery's two text files.
constexpr std::size_t max_file = 1 << 20;

// Indices into the window's handler_slots. The two list slots hold child windows, the others hold
// rects.
enum slot {
  vehicle_list_slot,
  vehicle_picture_slot,
  scenery_list_slot,
  map_slot,
  topo_slot,
  on_ground_slot,
  in_slot,
  out_slot,
  cancel_slot,
  start_slot,
};

// Shared by every handler below and handed out by create_situation_map, so it must not be tied to
// the window's life.
situation_map map;
int selected_scenery = 0;  // 1-based catalogue index, 0 none
// Only the first location_count entries of locations count; older ones may remain behind them, so
// loops stop here and not at the array's end.
int location_count = 0;
int selected_location = 0;  // 1-based
map_location locations[map_entries];
int title_count = 0;
map_title titles[map_entries];
float drag_anchor[4] = {};  // the press's offset x, y and map centre

// The cast is unchecked: T must be the type that build stored in slot i, gui_window for the lists
// and gui_rect for the rest.
template <typename T>
T* at(gui_window* w, int i) {
  return static_cast<T*>(w->handler_slots[i]);
}

gui_rect* add(gui_window* w, float x1, float y1, float x2, float y2, int kind, const char* text) {
  gui_rect* r = w->add_rect();
  r->create(x1, y1, x2, y2, kind);
  if (text) r->set_text(text);
  return r;
}

gui_window* add_list(gui_window* w, float x1, float y1, float x2, float y2) {
  gui_window* c = w->add_window();
  c->create(x1, y1, x2, y2, window_list_box);
  return c;
}

// The scenery's topographic picture, locations and titles; the map stays where it is.
void load_scenery_files(gui_window* w, int index) {
  // The index is 1-based and is not checked here, so the caller must pass 1 to catalogue_count.
  const land& l = proxie.current_land();
  const std::string folder = std::string("scenery\\") + l.catalogue_names[index - 1] + "\\";
  selected_scenery = index;
  // Cleared before the reads, so a file that cannot be read leaves its count at 0 and the previous
  // scenery's entries do not appear over the new one.
  selected_location = location_count = title_count = 0;
  graphics::reload_texture((folder + "topo.jpg").c_str(), &at<gui_rect>(w, topo_slot)->texture);
  std::string text;
  if (platform::os::read_file(folder + "locations.txt", text, max_file))
    location_count = read_locations(text, locations);
  if (platform::os::read_file(folder + "titles.txt", text, max_file))
    title_count = read_titles(text, titles);
}

void build(gui_window* w) {
  w->clear();
  w->visible = true;
  w->create(-1.22f, -1.22f, 1.22f, 1.25f, window_framed);
  w->set_title("Create Situation");
  add(w, -1.16f, 1.02f, -0.66f, 1.1f, rect_label, "Vehicle");
  w->handler_slots[vehicle_list_slot] = add_list(w, -1.16f, 0.4f, -0.66f, 1.02f);
  w->handler_slots[vehicle_picture_slot] = add(w, -1.16f, -0.13f, -0.66f, 0.35f, rect_note, nullptr);
  add(w, -1.16f, -0.28f, -0.66f, -0.2f, rect_label, "Scenery");
  w->handler_slots[scenery_list_slot] = add_list(w, -1.16f, -0.9f, -0.66f, -0.28f);
  gui_rect* pad = add(w, -0.6f, -0.9f, 1.16f, 1.12f, rect_pad, nullptr);
  pad->outlined = true;
  w->handler_slots[map_slot] = pad;
  // This rect is never shown. It only holds the selected scenery's texture, which draw paints into
  // that scenery's rectangle on the map.
  gui_rect* topo = add(w, 10.0f, 10.0f, 10.5f, 10.5f, rect_note, nullptr);
  topo->visible = false;
  w->handler_slots[topo_slot] = topo;
  add(w, -0.6f, -1.0f, 1.16f, -0.9f, rect_caption, "Double Click to select internal scenery");
  const auto zoom_button = [w](float x1, float x2, const char* text, int picture) {
    gui_rect* b = add(w, x1, -1.16f, x2, -1.01f, rect_button, text);
    b->centred = false;
    graphics::texture_from_resource(picture, &b->icon_texture, true);
    return b;
  };
  w->handler_slots[out_slot] = zoom_button(-0.6f, -0.3f, "out", zoom_out_picture);
  w->handler_slots[in_slot] = zoom_button(-0.25f, 0.05f, "in", zoom_in_picture);
  w->handler_slots[cancel_slot] = add(w, 0.1f, -1.16f, 0.6f, -1.01f, rect_button, "Cancel");
  w->handler_slots[start_slot] = add(w, 0.65f, -1.16f, 1.15f, -1.01f, rect_button, "Start >>");
  gui_rect* ground = add(w, -1.15f, -1.1f, -0.75f, -1.0f, rect_check, "On Ground");
  ground->state = true;
  w->handler_slots[on_ground_slot] = ground;

  auto* vehicles = at<gui_window>(w, vehicle_list_slot);
  // start takes row 0 to mean no vehicle, so this entry must still be first after list_sort; in
  // ASCII order # comes before digits and letters.
  vehicles->list_add("# None");
  for (int i = 0; i < proxie.catalogue_count; ++i) vehicles->list_add(proxie.catalogue_names[i]);
  vehicles->list_select(0);
  vehicles->list_sort();
  auto* sceneries = at<gui_window>(w, scenery_list_slot);
  const land& l = proxie.current_land();
  for (int i = 0; i < l.catalogue_count; ++i) sceneries->list_add(l.catalogue_names[i]);
  sceneries->list_sort();

  selected_scenery = location_count = selected_location = title_count = 0;
  // The map takes the pad's centre and half sizes. Corners (-0.6, -0.9) and (1.16, 1.12) give the
  // centre (0.28, 0.11) and the halves 0.88 and 1.01.
  map.place((pad->x1 + pad->x2) * 0.5f, (pad->y1 + pad->y2) * 0.5f, (pad->x2 - pad->x1) * 0.5f,
            (pad->y2 - pad->y1) * 0.5f);
  // Offsets count from the pad's lower left corner, so the half sizes put the marked point in the
  // middle.
  pad->offset_x = map.half_width;
  pad->offset_y = map.half_height;
  w->wants_draw = true;
}

void child_changed(gui_window* w) {
  // active_child is 1-based; a value outside the children gives null and the event is dropped.
  const gui_window* child =
      w->active_child >= 1 && w->active_child <= w->child_count ? w->children[w->active_child - 1]
                                                                : nullptr;
  if (!child) return;
  if (child == w->handler_slots[vehicle_list_slot]) {
    const std::string name = child->list_selected_text();
    gui_rect* picture = at<gui_rect>(w, vehicle_picture_slot);
    graphics::reload_texture(("vehicles\\" + name + "\\vehicle.jpg").c_str(), &picture->texture);
    picture->set_text(name.c_str());
  } else if (child == w->handler_slots[scenery_list_slot]) {
    const std::string name = child->list_selected_text();
    const land& l = proxie.current_land();
    // The list was sorted after filling, so its row says nothing about the catalogue index and the
    // name has to be looked up.
    int found = 0;
    for (int i = 0; i < l.catalogue_count; ++i)
      if (name == l.catalogue_names[i]) found = i + 1;  // the last of equal names
    if (!found) return;
    load_scenery_files(w, found);
    const int i = found - 1;
    map.centre_longitude = (l.catalogue_west[i] + l.catalogue_east[i]) * 0.5f;
    map.centre_latitude = (l.catalogue_south[i] + l.catalogue_north[i]) * 0.5f;
    // The mark goes back to the middle of the pad, which now lies over the middle of the scenery,
    // so starting without another press begins there.
    gui_rect* pad = at<gui_rect>(w, map_slot);
    pad->offset_x = map.half_width;
    pad->offset_y = map.half_height;
    // A scenery 4 degrees high gets zoom 90. Heights below 1 degree count as 1, which keeps the
    // zoom at 360 or less and avoids a division by zero.
    map.set_zoom(360.0f / std::max(1.0f, l.catalogue_north[i] - l.catalogue_south[i]));
  }
}

void press(gui_window* w) {
  gui_rect* pad = at<gui_rect>(w, map_slot);
  if (w->rect(w->clicked_rect) != pad) return;
  float longitude = 0.0f, latitude = 0.0f;
  map.geo_of(pad->offset_x, pad->offset_y, longitude, latitude);
  const int found = pick_scenery(proxie.current_land(), longitude, latitude, selected_scenery,
                                 proxie.press_is_double_click != 0);
  auto* sceneries = at<gui_window>(w, scenery_list_slot);
  if (!found) {
    // start reads the scenery's name from the list and not from selected_scenery, so the list's
    // selection is cleared together with the map's.
    selected_scenery = location_count = selected_location = title_count = 0;
    sceneries->clicked_rect = sceneries->selected_item = 0;
  } else if (found != selected_scenery) {
    sceneries->list_select_text(proxie.current_land().catalogue_names[found - 1]);
    // Reached only when the scenery changes; a press inside the selected one keeps its loaded
    // files.
    load_scenery_files(w, found);
  }
  // Has to follow the load above, because it searches the locations of the scenery just found.
  if (found)
    selected_location =
        find_location(locations, location_count, longitude, latitude, map.scale_x, map.scale_y);
  drag_anchor[0] = pad->offset_x;
  drag_anchor[1] = pad->offset_y;
  drag_anchor[2] = map.centre_longitude;
  drag_anchor[3] = map.centre_latitude;
}

void drag(gui_window* w) {
  const gui_rect* pad = at<gui_rect>(w, map_slot);
  if (w->rect(w->clicked_rect) != pad) return;
  // Works from the values saved at the press, so rounding does not add up over many drag events.
  // Moving 0.2 to the right at a scale_x of 0.1 per degree puts the centre 2 degrees further west,
  // and the map follows the pointer.
  map.centre_longitude = drag_anchor[2] - (pad->offset_x - drag_anchor[0]) / map.scale_x;
  map.centre_latitude = drag_anchor[3] - (pad->offset_y - drag_anchor[1]) / map.scale_y;
}

void zoom(gui_window* w, float factor) {
  gui_rect* pad = at<gui_rect>(w, map_slot);
  map.zoom_at(pad->offset_x, pad->offset_y, factor);
}

void start(gui_window* w) {
  proxie.set_date_from_clock(true, false);
  auto* vehicles = at<gui_window>(w, vehicle_list_slot);
  auto* sceneries = at<gui_window>(w, scenery_list_slot);
  const std::string vehicle = vehicles->list_selected_text();
  // A negative row means that no scenery is chosen; load_scenery then gets an empty name along
  // with the position.
  const std::string scenery = sceneries->list_selected() >= 0 ? sceneries->list_selected_text() : "";
  const bool no_vehicle = vehicles->list_selected() == 0;
  const float altitude = start_altitude(at<gui_rect>(w, on_ground_slot)->state, no_vehicle);
  float longitude = 0.0f, latitude = 0.0f, heading = 0.0f;
  // A picked location takes precedence over the marked point and brings its own heading; the
  // marked point starts with heading 0. The range test guards the 1-based index.
  if (selected_location >= 1 && selected_location <= location_count) {
    const map_location& l = locations[selected_location - 1];
    longitude = l.longitude;
    latitude = l.latitude;
    heading = start_heading(l.heading);
  } else {
    const gui_rect* pad = at<gui_rect>(w, map_slot);
    map.geo_of(pad->offset_x, pad->offset_y, longitude, latitude);
  }
  proxie.load_scenery(longitude, latitude, altitude, heading, no_vehicle ? nullptr : vehicle.c_str(),
                      scenery.c_str());
  proxie.play_next_music();
  // Only a start made from the start screen asks for the main menu. Clearing the flag keeps later
  // starts from asking again.
  if (app.start_screen) {
    graphics_record.pending_command = main_menu_command;
    app.start_screen = 0;
  }
  w->visible = false;
}

void click(gui_window* w) {
  const gui_rect* r = w->rect(w->clicked_rect);
  if (!r) return;
  if (r == w->handler_slots[in_slot]) {
    zoom(w, 1.25f);
  } else if (r == w->handler_slots[out_slot]) {
    zoom(w, 0.75f);
  } else if (r == w->handler_slots[start_slot]) {
    start(w);
  } else if (r == w->handler_slots[cancel_slot]) {
    // Cancel only hides the window; changes made to the map's centre and zoom stay.
    w->visible = false;
  }
}

// ---- drawing ----

void draw(gui_window* w) {
  gfx::device* d = app.device.get();
  if (!d) return;
  graphics& g = graphics_record;
  const gui_rect* pad = at<gui_rect>(w, map_slot);
  // The map is cut to its pad by four clip planes; whatever draws next gets back the planes
  // and the enable mask it had, so that no later window or scene is cut by the map's edges.
  const std::uint32_t enabled_before = d->get_render_state(gfx::rs::clip_plane_enable);
  std::array<platform::math::plane, 4> planes_before;
  for (std::uint32_t i = 0; i < 4; ++i) planes_before[i] = d->get_clip_plane(i);
  const auto planes = graphics::clip_planes(w->world_transform, pad->x1, pad->y1, pad->x2, pad->y2);
  for (std::uint32_t i = 0; i < 4; ++i) d->set_clip_plane(i, planes[i]);
  // The mask 0xF has bits 0 to 3 set, one for each of the four planes just stored.
  d->set_render_state(gfx::rs::clip_plane_enable, 0xF);

  float x1 = 0.0f, y1 = 0.0f, x2 = 0.0f, y2 = 0.0f;
  // The earth picture spans the whole globe, so when zoomed in its corners lie far outside the pad
  // and the clip planes do the cutting.
  map.point_of(-180.0f, -90.0f, x1, y1);
  map.point_of(180.0f, 90.0f, x2, y2);
  graphics::submit_textured(
      *d, graphics::textured_quad(x1, y1, x2, y2, 0.0f, 1.0f, 1.0f, 0.0f, g.window_colour),
      proxie.earth_map);

  const land& l = proxie.current_land();
  // Text queued from here on is submitted in one go near the end, so names and labels lie over the
  // pictures and rectangles.
  g.begin_text(0);
  for (int i = 0; i < l.catalogue_count; ++i) {
    map.point_of(l.catalogue_west[i], l.catalogue_south[i], x1, y1);
    map.point_of(l.catalogue_east[i], l.catalogue_north[i], x2, y2);
    const bool selected = i + 1 == selected_scenery;
    const std::uint32_t outline = selected ? 0xFFFFFF00u : 0xFFFFFFFFu;
    if (selected) {
      graphics::submit_textured(
          *d, graphics::textured_quad(x1, y1, x2, y2, 0.0f, 1.0f, 1.0f, 0.0f, g.window_colour),
          at<gui_rect>(w, topo_slot)->texture);
    } else {
      // Unselected sceneries get a white fill of about a quarter opacity (0x40 of 0xFF), so the
      // earth shows through.
      g.submit(*d, g.fill_rect(x1, y1, x2, y2, 0x40FFFFFFu));
    }
    g.submit(*d, g.draw_rect(x1, y1, x2, y2, outline));
    g.queue_text_at(x1 + 0.01f, y1 + 0.01f, l.catalogue_names[i], outline, 1.0f, 1.0f, 0);
  }

  // The marked point's latitude at the map's left edge, its longitude on the bottom edge.
  float lon = 0.0f, lat = 0.0f;
  map.geo_of(pad->offset_x, pad->offset_y, lon, lat);
  char text[24];
  format_latitude(lat, text);
  const float mark_y = pad->y1 + pad->offset_y, mark_x = pad->x1 + pad->offset_x;
  g.queue_text(pad->x1, mark_y - 0.04f, pad->x1 + 0.2f, mark_y + 0.04f, text, 0xFF000000u, 1.0f,
               1.0f, 0, 0);
  format_longitude(lon, text);
  g.queue_text(mark_x - 0.1f, pad->y1, mark_x + 0.1f, pad->y1 + 0.08f, text, 0xFF000000u, 1.0f,
               1.0f, 0, 0);

  // Half the pad's width in degrees: 0.88 at a scale_x of 0.1 gives 8.8. Titles and locations
  // further than this from the centre on either axis are skipped.
  const float r = map.half_width / map.scale_x;
  const auto near_centre = [r](float longitude, float latitude) {
    return std::fabs(longitude - map.centre_longitude) < r &&
           std::fabs(latitude - map.centre_latitude) < r;
  };
  for (int i = 0; i < title_count; ++i) {
    if (!near_centre(titles[i].longitude, titles[i].latitude)) continue;
    map.point_of(titles[i].longitude, titles[i].latitude, x1, y1);
    g.queue_text_at(x1, y1, titles[i].text, 0xFFFFFFFFu, 1.0f, 1.0f, 0);
  }
  for (int i = 0; i < location_count; ++i) {
    if (!near_centre(locations[i].longitude, locations[i].latitude)) continue;
    map.point_of(locations[i].longitude, locations[i].latitude, x1, y1);
    if (i + 1 == selected_location) {
      // The picked location is a filled red box, the others yellow outlines. The size is in window
      // units, so it stays the same at every zoom.
      g.submit(*d, g.fill_rect(x1 - 0.01f, y1 - 0.015f, x1 + 0.01f, y1 + 0.015f, 0xFFFF0000u));
    } else {
      g.submit(*d, g.draw_rect(x1 - 0.01f, y1 - 0.015f, x1 + 0.01f, y1 + 0.015f, 0xFFFFFF00u));
    }
  }
  // Must come before the planes are restored, or the queued text would no longer be cut at the
  // pad's edges.
  g.submit_text(*d, 0, g.end_text(0));
  for (std::uint32_t i = 0; i < 4; ++i) d->set_clip_plane(i, planes_before[i]);
  d->set_render_state(gfx::rs::clip_plane_enable, enabled_before);
}

}  // namespace

// Press and drag serve the map pad, while click serves the buttons; events without a case are
// ignored.
void create_situation_handler(gui_window* w, int event) {
  switch (event) {
    case gui_create:
      build(w);
      return;
    case gui_press:
      press(w);
      return;
    case gui_click:
      click(w);
      return;
    case gui_drag:
      drag(w);
      return;
    case gui_draw:
      draw(w);
      return;
    case gui_child_changed:
      child_changed(w);
      return;
    case gui_wheel_forward:
    case gui_wheel_backward:
      zoom(w, event == gui_wheel_forward ? 1.25f : 0.75f);
      // Each wheel step moves this to two seconds past clock_ms, so continued turning keeps
      // pushing it back.
      proxie.wheel_until = static_cast<std::int32_t>(proxie.clock_ms) + 2000;
      return;
    default:
      return;
  }
}

// The reference stays valid for the whole run, but the values behind it change with every drag,
// zoom or choice of scenery.
const situation_map& create_situation_map() {
  return map;
}
