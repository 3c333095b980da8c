// The retained-mode GUI toolkit: a tree of windows, each holding controls (rects) and child
// windows and driven by one handler that receives numbered events. Everything runs on the main
// thread: input from the window procedures, ticks and commands from the frame, drawing last.
#pragma once

#include <cstdint>

#include "platform/math/types.h"

namespace platform::gfx {
class texture;
}
class gui_window;
class graphics;
class d3d_app;

using gui_handler = void (*)(gui_window* window, int event);

enum gui_event {
  gui_create = 0,
  gui_press = 1,
  gui_click = 2,
  gui_drag = 3,
  gui_draw = 4,
  gui_tick = 5,
  gui_reshow = 6,
  gui_close = 7,
  gui_enter = 8,
  gui_answer = 9,
  gui_child_changed = 10,
  gui_child_committed = 11,
  gui_child_dragged = 12,
  gui_wheel_forward = 13,
  gui_wheel_backward = 14,
};

enum gui_window_kind {
  window_framed = 0,
  window_text_box = 1,
  window_list_box = 2,
  window_drop_down = 3,
  window_h_slider = 4,
  window_v_slider = 5,
  window_h_colour_slider = 6,
  window_v_colour_slider = 7,
  window_menu_bar = 8,
  window_drop_menu = 9,
  window_root = 10,
  window_plain = 11,
};

enum gui_rect_kind {
  rect_body = 0,
  rect_title = 1,
  rect_close = 2,
  rect_maximize = 3,
  rect_up = 4,
  rect_down = 5,
  rect_left = 6,
  rect_right = 7,
  rect_check = 8,
  rect_button = 9,
  rect_text_area = 10,
  rect_caption = 11,
  rect_h_thumb = 12,
  rect_v_thumb = 13,
  rect_track = 14,
  rect_list_area = 15,
  rect_item = 16,
  rect_note = 17,
  rect_menu_frame = 18,
  rect_label = 19,
  rect_menu_item = 20,
  rect_field = 21,
  rect_pad = 22,
  rect_knob = 23,
  rect_input = 24,
  rect_hot = 25,
  rect_tab = 26,
  rect_gradient = 27,
  rect_corner_tl = 28,
  rect_corner_tr = 29,
  rect_corner_bl = 30,
  rect_corner_br = 31,
  rect_edge_left = 32,
  rect_edge_right = 33,
  rect_edge_bottom = 34,
  rect_edge_top = 35,
  rect_toggle = 36,
  rect_box = 37,
};

// One control. Colours are red, green, blue (and alpha) 0..255.
class gui_rect {
 public:
  gui_rect() = default;
  virtual ~gui_rect();
  gui_rect(const gui_rect&) = delete;
  gui_rect& operator=(const gui_rect&) = delete;

  // Sets corners and kind, then the kind's scheme, flags, face texture and text buffer.
  void create(float x1, float y1, float x2, float y2, int kind);
  void set_scheme(int scheme);
  // Copies text into the buffer, cut at its capacity; nothing for kinds without text.
  void set_text(const char* s);
  int text_capacity() const { return text_size_; }

  // Visible, hoverable, and under the point with the thumb or item offset (one pixel of slack).
  bool hover_test(float x, float y) const;
  // Visible, clickable, and strictly under the point with the offset.
  bool contains(float x, float y) const;
  // Whether the ray meets the rect carried by `world` (front faces only), and how far along.
  bool pick_3d(const platform::math::vector3& origin, const platform::math::vector3& direction,
               const platform::math::matrix& world, float& distance) const;
  // The offsets that move this kind of rect when drawn or tested.
  float shift_x() const { return kind == rect_h_thumb ? offset_x : 0.0f; }
  float shift_y() const { return kind == rect_v_thumb || kind == rect_item ? offset_y : 0.0f; }

  char* text = nullptr;
  platform::gfx::texture* texture = nullptr;
  platform::gfx::texture* pressed_texture = nullptr;
  platform::gfx::texture* icon_texture = nullptr;
  float x1 = 0.0f, y1 = 0.0f, x2 = 0.0f, y2 = 0.0f;
  float offset_x = 0.0f, offset_y = 0.0f;
  float prev_offset_x = 0.0f, prev_offset_y = 0.0f;
  float track_length = 0.0f;
  float value_scale = 1.0f;
  float caret_timer = 1.0f;
  std::int32_t kind = rect_box;
  std::int32_t fill_colour[4] = {214, 211, 206, 255};
  std::int32_t line_colour[4] = {0, 0, 0, 255};
  std::int32_t text_colour[4] = {0, 0, 0, 255};
  std::int32_t highlight_fill[3] = {255, 255, 255};
  std::int32_t hover_fill[3] = {127, 127, 127};
  std::int32_t highlight_line[3] = {};
  std::int32_t hover_line[3] = {};
  std::int32_t highlight_text[3] = {};
  std::int32_t hover_text[3] = {};
  bool visible = true;
  bool clickable = true;
  bool hoverable = false;
  bool highlightable = true;
  bool on_top = false;
  bool filled = false;
  bool outlined = false;
  bool state = false;
  bool bevelled = false;
  bool toggleable = false;
  bool font_2 = false;
  bool centred = true;
  bool left_middle = false;
  bool wrapped = false;
  bool bold = false;
  bool medium = false;
  bool large = false;
  bool caret = false;
  bool mark_right = false;
  bool mark_left = false;
  bool point_sampled = false;

  // The font index by the rect's flags.
  int font() const;
  // Draws the control on the application's device; text scaled by the window's glyph scales
  // and queued on its font's batch when batched.
  void draw(bool highlighted, bool hovered, float text_x, float text_y, bool batched);

 private:
  int text_size_ = 0;
};

class gui_window {
 public:
  static constexpr int handler_slot_count = 112;
  static constexpr int capacity_step = 64;
  static constexpr int edit_capacity = 1024;

  gui_window();
  virtual ~gui_window();
  gui_window(const gui_window&) = delete;
  gui_window& operator=(const gui_window&) = delete;

  // --- structure ---
  gui_rect* add_rect();
  gui_window* add_window();
  void clear();
  void create(float x1, float y1, float x2, float y2, int kind);
  void create_plain(float x1, float y1, float x2, float y2, int kind);
  void set_title(const char* text);
  void set_position(float x, float y);
  void set_scale(float x, float y);
  void set_handler(gui_handler h);
  gui_window* find_child(gui_handler h) const;
  gui_rect* first_rect_of_kind(int kind) const;
  gui_rect* last_rect_of_kind(int kind) const;
  gui_window* last_child() const { return child_count > 0 ? children[child_count - 1] : nullptr; }
  gui_rect* last_rect() const { return rect_count > 0 ? rects[rect_count - 1] : nullptr; }
  // The 1-based position of the child (or the control) becomes active_child (clicked_rect);
  // 0 when it is not this window's.
  void select_child(const gui_window* child);
  void select_rect(const gui_rect* control);
  // Exchanges child i (0-based) with the last child.
  void bring_to_front(int index);
  float scale_x() const { return local_transform.m[0][0]; }
  float scale_y() const { return local_transform.m[1][1]; }

  // --- drawing ---
  void render();
  void tick();

  // --- input (x, y in -1..1 of the view) ---
  bool hit_test(float x, float y);
  bool on_mouse_down(float x, float y);
  void on_mouse_move(float x, float y);
  void on_click();
  bool on_mouse_down_3d(const platform::math::vector3& direction,
                        const platform::math::vector3& origin);
  void drag_3d(const platform::math::vector3& direction, const platform::math::vector3& origin);
  void drag(float dx, float dy);
  bool on_press();
  void notify_parent();
  // Sends an event to the handler, or for a plain child to the parent's handler.
  void send(int event);

  // --- controls ---
  void refresh();
  void list_add(const char* text);
  // The names longer than two characters that match the pattern, without their last
  // extension unless `with_extension`.
  void list_add_files(const char* pattern, bool with_extension);
  void list_clear();
  int list_count() const;
  int list_selected() const;
  const char* list_selected_text() const;
  void list_select(int index);
  void list_select_text(const char* text);
  void list_sort();
  void list_layout();
  void list_key(int key);
  float slider_value() const;
  // The thumb at the value within 0..255; a value that is not finite counts as 0.
  void set_slider_value(float value);
  void text_set(const char* text);
  void text_append(const char* text);
  void text_load(const char* path);
  void text_key(int key);
  void add_popup(const char* title, gui_handler h);
  void menu_add(const char* text);
  void copy_edit_buffer();

  // --- dialogs by handler ---
  void open_dialog(gui_handler h);
  bool toggle_dialog(gui_handler h);
  void close_dialog(gui_handler h);
  void close();
  void close_last_child();
  void close_framed_tail();
  void hide_frame();

  gui_window* parent = nullptr;
  platform::math::matrix local_transform;
  platform::math::matrix world_transform;
  platform::math::matrix screen_inverse;
  platform::math::matrix world_inverse;
  std::int32_t kind = window_plain;
  bool visible = true;
  bool owns_alpha = false;
  bool has_alpha_slider = false;
  bool wants_draw = false;
  bool wants_tick = false;
  bool auto_hide = false;
  bool fade_in = false;
  bool dirty = true;
  bool scroll_up = true;
  float base_width = 0.0f, base_height = 0.0f;
  float pick_distance = 0.0f;
  float glyph_scale_x = 1.0f, glyph_scale_y = 1.0f;
  float press_x = 0.0f, press_y = 0.0f;
  float pointer_x = 0.0f, pointer_y = 0.0f;
  float last_x = 0.0f, last_y = 0.0f;
  float press_scale_x = 0.0f, press_scale_y = 0.0f;
  float alpha = 255.0f;
  float idle_time = 0.0f;
  std::int32_t rect_count = 0, child_count = 0;
  std::int32_t clicked_rect = 0;
  std::int32_t selected_item = 0;
  std::int32_t active_child = 0;
  std::int32_t hovered_rect = 0, hovered_child = 0;
  std::int32_t text_columns = 0, text_lines = 0;
  std::int32_t rect_capacity = capacity_step, child_capacity = capacity_step;
  gui_rect** rects = nullptr;
  gui_window** children = nullptr;
  void* handler_slots[handler_slot_count] = {};
  gui_handler handler = nullptr;

  gui_rect* rect(int one_based) const {
    return one_based >= 1 && one_based <= rect_count ? rects[one_based - 1] : nullptr;
  }

 private:
  void lay_out(float x1, float y1, float x2, float y2);
  gui_rect* put(float x1, float y1, float x2, float y2, int rect_kind);
  void update_transforms();
  void draw_rects(bool top, bool batched);
  void to_window(float x, float y);
  void thumb_step(gui_rect* thumb, float dx, float dy);
  void scroll_list();
  void scroll_text();
};

// The named window handlers the command table, the hot keys, the menus and the tool strip
// open. Each is null until its window exists in the program; a command, key, item or cell whose
// handler is null does nothing. A name whose handler the program defines carries "_slot", so
// that it does not hide the handler function of the same name.
enum gui_handler_name {
  main_menu_handler_slot,
  start_screen_handler_slot,
  message_box_handler_slot,
  quit_handler_slot,
  video_properties_handler_slot,
  sound_properties_handler_slot,
  joystick_properties_handler_slot,
  joystick_buttons_handler_slot,
  weather_and_time_handler,
  date_and_time_handler,
  advanced_weather_handler,
  forecast_weather_handler,
  water_settings_handler,
  land_settings_handler,
  select_vehicle_handler_slot,
  manage_vehicles_handler,
  vehicle_options_handler,
  vehicle_options_other_handler,
  atmospheric_settings_handler,
  vehicle_views_handler,
  objects_design_handler,
  objects_management_handler,
  scenery_files_handler,
  instant_replay_handler,
  keys_and_controls_handler_slot,
  help_handler_slot,
  vehicle_properties_handler,
  vehicle_elements_handler,
  vehicle_components_handler,
  panel_design_handler,
  create_situation_handler_slot,
  adjust_vehicles_handler,
  new_vehicle_handler,
  script_manager_handler,
  cargo_status_handler,
  cargo_points_handler,
  dock_and_anchor_handler,
  dock_points_handler,
  mfd_radar_handler,
  mfd_weapons_handler,
  netplay_handler_slot,
  remote_camera_handler,
  lights_panel_handler,
  sails_panel_handler,
  vehicle_parts_handler,
  load_situation_handler_slot,
  save_situation_handler_slot,
  vehicle_picker_handler_slot,
  gps_map_handler,
  map_handler,  // also the external map's
  hud_handler,
  telescope_handler,
  echo_sound_handler,
  marine_radar_handler,  // also the external radar's
  marine_autopilot_handler,
  aviation_autopilot_handler,
  chat_input_handler_slot,
  select_animals_handler,
  panel_selection_handler,
  scenery_selection_handler,
  texture_design_handler,
  vegetation_design_handler,
  attitude_indicator_handler,  // also the external attitude indicator's
  router_settings_handler,
  navigation_settings_handler,
  handler_name_count
};

enum class gui_cursor { arrow, size_all, size_we, size_ns };

// What the toolkit needs of the program but must not reach upward for: the named handlers and
// the answers of the windows and vehicles above it. All may stay null.
struct gui_hooks {
  gui_handler handlers[handler_name_count] = {};
  // Answers for command 34: 2 components, 1 elements, 0 a plain vehicle, -1 no vehicle.
  int (*current_vehicle_build)() = nullptr;
  // Shows a system pointer shape.
  void (*set_cursor)(gui_cursor shape) = nullptr;
  // Draws the status line under the menu bar's windows each frame while a scene runs.
  void (*draw_status_line)(gui_window& root) = nullptr;
  // Opens or closes the external map, radar and attitude indicator windows of the desktop as
  // the application's switches say.
  void (*update_external_windows)(d3d_app& a) = nullptr;
};

// The root record: the main view's root and the roots of the three external windows.
class gui : public gui_window {
 public:
  static constexpr int command_count = 47;

  gui();
  ~gui() override;

  void init();
  void set_screen();
  void release();
  void render();
  void update();
  void run_command();
  bool on_mouse_down(int px, int py);
  void on_mouse_move(int px, int py, int buttons);
  void on_mouse_up();
  void on_message(std::uint32_t message, std::uintptr_t wparam);
  void on_key(int key);
  void message_box(gui_window* asker, const char* caption, const char* text, int mode, int question,
                   const char* second_text);
  gui_handler named(gui_handler_name n) const { return hooks.handlers[n]; }
  // The vehicle designer window that fits the current vehicle: components, elements, its
  // properties, or a new vehicle without one. Null while that window does not exist.
  gui_handler vehicle_designer() const;

  gui_window map_root;
  gui_window radar_root;
  gui_window horiz_root;
  gui_hooks hooks;

 private:
  // The tree under the pointer: an external window's root while it has the pointer (map,
  // radar, attitude indicator in that order), else the main root.
  gui_window& tree_with_pointer();
  gui_window& pointer_tree(int px, int py, float& x, float& y);
  void handle_pending_list_change();
  void escape();
  // The action of command `code` (1..47) from the command table.
  void run_command_entry(int code);
};

// The one GUI record, and the 2D drawing record it draws and asks through.
extern gui user_interface;
extern graphics graphics_record;
// Where rects get their face textures by image resource number (a reference for the rect);
// null, or a null answer, leaves the face empty.
extern platform::gfx::texture* (*gui_texture_source)(int id, bool keyed);
// The program's source: the image resource made a texture on the application's device (keyed:
// opaque black transparent); null without a device or such a resource.
platform::gfx::texture* gui_resource_texture(int id, bool keyed);
bool ray_triangle(const platform::math::vector3& origin, const platform::math::vector3& direction,
                  const platform::math::vector3& a, const platform::math::vector3& b,
                  const platform::math::vector3& c, float& distance);

// Bound to the main root until the start screen exists: an empty root window.
void empty_root_handler(gui_window* window, int event);
