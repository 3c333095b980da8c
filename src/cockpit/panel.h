// A cockpit panel: a panel mesh in the scene (inside a vehicle, or over the view as the scene's
// external panel), up to 128 instruments mounted on it with their embedded windows, and the table
// of pointers through which every instrument reads the live values it shows.
//
// Files: panel_load.cpp (folders, panel.cfg both ways, effects.cfg, roles and windows, adding
// and removing instruments), panel_update.cpp (the periodic update), panel_draw.cpp (the digital
// read-outs and embedded windows), panel.cpp (the pointer and the tooltip).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>

#include "cockpit/panel_instrument.h"
#include "plugins/plugin_abi.h"

class frame;
class gui_window;

class panel {
 public:
  static constexpr int max_instruments = 128;
  static constexpr int name_size = 120;
  static constexpr int hover_size = 40;
  // The receivers' roles, by their place in `receivers`.
  enum receiver : int { adf_receiver, ils_receiver, nav_1, nav_2, receiver_count };

  // Empty: no root frame, no instruments, every input at its neutral default.
  panel();
  // Clears the panel.
  ~panel();
  panel(const panel&) = delete;
  panel& operator=(const panel&) = delete;

  // --- loading (panel_load.cpp) ---
  // The panel's folder name under "panels": one path component of at most 119 characters. A
  // name that is not is refused with one log line, leaving the name empty.
  bool set_name(std::string_view text);
  // Builds the panel from its folder under the parent frame (none for the external panel): the
  // owner sets the name, the placement and the combined scale first. A panel without a name, or
  // whose panel.cfg cannot be read, stays empty with its root frame.
  void load(frame* parent);
  // Reads "<folder>\panel.cfg"; false, logged, when it cannot be opened.
  bool load_cfg(const std::string& folder);
  // Gives the panel mesh's parts named in "<folder>\effects.cfg" their bump maps.
  void load_effects(const std::string& folder);
  // Writes "<folder>\panel.cfg" as load_cfg reads it; false, logged, when it cannot.
  bool save(const char* folder) const;
  // Appends and loads an instrument of the folder name (nothing at 128 or for a name that is not
  // one path component of at most 63 characters). Its place and angles stay 0.
  void add_instrument(const char* folder_name);
  // Removes instrument `index` with its embedded windows, keeping the roles, the windows and
  // the counts consistent with the instruments that remain.
  void remove_instrument(int index);
  // The receiver role, the digital count and the embedded window of instrument `index`.
  void assign_role(int index);
  // Points every input slot at a shared zero of the slot's type.
  void bind_default_inputs();
  // Frees the instruments, closes and frees the embedded windows and releases the frame tree.
  void clear();

  // --- the frame's work (panel_update.cpp) ---
  // At most every 30 ms: the needles of the instruments seen in the last render, then a tick to
  // each embedded window.
  void update();
  // Whether this panel's receivers are the ones whose stations the scene publishes.
  bool publishes_radios() const;

  // --- the pointer (panel.cpp) ---
  // A press at window pixel (x, y): lets go of what was held, then offers the pick ray to the
  // embedded windows and then to the instruments' frames, in order; the first taker becomes
  // the picked window or instrument and its kind the picked kind. False when nothing took it.
  bool pick(int x, int y);
  // A move while the press lasts: drags inside the picked window, and turns a picked radio
  // card's knob by dx x pi x the frame time, showing its heading or course as the hover text.
  void move(int x, int y, float dx, float dy);
  // The release: nothing picked any more, the hover text cleared, and every embedded window
  // completes the click on its pressed control.
  void unpick();
  // The text shown at the pointer: the hover text, else the picked window's or instrument's
  // name in capitals (a NAV receiver's with " - N1" or " - N2"); false with nothing to show.
  bool tooltip(char* out, std::size_t size) const;

  instrument_inputs inputs{};
  frame* root = nullptr;  // named after the panel; everything of the panel hangs under it
  std::uint32_t last_update = 0;
  char name[name_size] = {};
  std::uint8_t marine = 0;                            // a car's, boat's or submarine's panel
  float x = 0.0f, y = 0.0f, z = 0.0f;                 // the root frame's place in its parent
  float alfa = 0.0f, beta = 0.0f, gama = 1.0f;        // its pitch, yaw and roll, radians
  float combined_scale = 1.0f;                        // the owner's scale times the file's
  float mesh_x = 0.0f, mesh_y = 0.0f, mesh_z = 0.0f;  // the panel mesh's offset
  float file_scale = 1.0f;
  char hover_text[hover_size] = {};
  std::int32_t instrument_count = 0;
  std::int32_t picked_instrument = 0;  // 1-based, 0 none
  std::int32_t picked_kind = 0;
  panel_instrument* instruments[max_instruments] = {};
  std::int32_t receivers[receiver_count] = {-1, -1, -1, -1};  // instrument indices
  std::int32_t window_count = 0;
  std::int32_t digital_count = 0;
  std::int32_t picked_window = 0;                         // 1-based, 0 none
  std::int32_t window_instruments[max_instruments] = {};  // window i belongs to this instrument
  gui_window* windows[max_instruments] = {};

 private:
  // The receiver role and the digital count of instrument `index`, without its window.
  void assign_receivers(int index);
  // The instrument embedded window `window` belongs to, or null.
  const panel_instrument* window_owner(int window) const;
};

// The draw hook of a panel's text visual, with the panel as its context: the digital read-outs
// and the embedded windows, in the current world transform (panel_draw.cpp).
void draw_panel_texts(void* context);

// Points an input slot at a live value, checking when it compiles that the value has the slot's
// type.
template <int slot, class value>
void link_input(instrument_inputs& table, value* target) {
  constexpr instrument_value type = std::is_same_v<value, std::uint8_t>   ? instrument_value::u8
                                    : std::is_same_v<value, std::int32_t> ? instrument_value::i32
                                    : std::is_same_v<value, float>        ? instrument_value::f32
                                                                          : instrument_value::text;
  static_assert(type == instrument_slot_type(slot), "slot type mismatch");
  table.slots[slot] = target;
}
