// A cockpit panel as far as the pointer reaches it: its root frame, the instruments mounted on
// it and their embedded windows, and the press, move and release that pick an instrument,
// turn the knob of a radio instrument or drag inside an embedded window.
#pragma once

#include <cstdint>

class frame;
class gui_window;

// Instrument kind codes the pointer treats apart: the radio cards a knob turns.
namespace instrument_kind {
inline constexpr std::int32_t gyro = 20;
inline constexpr std::int32_t adf = 21;
inline constexpr std::int32_t rmi = 22;
inline constexpr std::int32_t vor = 23;
inline constexpr std::int32_t ils = 24;
inline constexpr std::int32_t nsd = 25;
inline constexpr std::int32_t hsi = 27;
}  // namespace instrument_kind

// One instrument mounted on a panel.
struct panel_instrument {
  static constexpr int name_size = 64;
  char name[name_size] = {};  // its folder name
  std::int32_t kind = 0;
  frame* root = nullptr;  // the instrument's frame under the panel's root frame
  float offset = 0.0f;    // a radio card's knob offset or course, radians
};

class panel {
 public:
  static constexpr int max_instruments = 128;
  static constexpr int hover_size = 40;

  panel() = default;
  // Frees the instruments and the embedded windows (each closed first) and releases the root
  // frame with everything under it.
  ~panel();
  panel(const panel&) = delete;
  panel& operator=(const panel&) = delete;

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

  frame* root = nullptr;
  float beta = 0.0f;  // the placement's yaw, radians
  char hover_text[hover_size] = {};
  std::int32_t instrument_count = 0;
  std::int32_t picked_instrument = 0;  // 1-based, 0 none
  std::int32_t picked_kind = 0;
  panel_instrument* instruments[max_instruments] = {};
  std::int32_t window_count = 0;
  std::int32_t picked_window = 0;  // 1-based, 0 none
  std::int32_t window_instruments[max_instruments] = {};  // window i belongs to this instrument
  gui_window* windows[max_instruments] = {};
};
