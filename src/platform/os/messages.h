// Windows and the message queue: the program's windows receive messages through a window
// procedure, as on the system the program was first written for. SDL events become these
// messages; the numbers are the ones the program's message handlers compare against.
#pragma once

#include <cstdint>

namespace platform::os {

struct window;  // an open window; null means "no window"

using wparam = std::uintptr_t;
using lparam = std::intptr_t;
using lresult = std::intptr_t;
using window_proc = lresult (*)(window*, std::uint32_t message, wparam, lparam);

struct message {
  window* target = nullptr;
  std::uint32_t id = 0;
  wparam w = 0;
  lparam l = 0;
};

// Message numbers.
inline constexpr std::uint32_t wm_destroy = 0x0002;
inline constexpr std::uint32_t wm_size = 0x0005;
inline constexpr std::uint32_t wm_activate = 0x0006;
inline constexpr std::uint32_t wm_close = 0x0010;
inline constexpr std::uint32_t wm_quit = 0x0012;
inline constexpr std::uint32_t wm_keydown = 0x0100;
inline constexpr std::uint32_t wm_keyup = 0x0101;
inline constexpr std::uint32_t wm_char = 0x0102;
inline constexpr std::uint32_t wm_syskeydown = 0x0104;
inline constexpr std::uint32_t wm_syskeyup = 0x0105;
inline constexpr std::uint32_t wm_syscommand = 0x0112;
inline constexpr std::uint32_t wm_mousemove = 0x0200;
inline constexpr std::uint32_t wm_lbuttondown = 0x0201;
inline constexpr std::uint32_t wm_lbuttonup = 0x0202;
inline constexpr std::uint32_t wm_lbuttondblclk = 0x0203;
inline constexpr std::uint32_t wm_rbuttondown = 0x0204;
inline constexpr std::uint32_t wm_rbuttonup = 0x0205;
inline constexpr std::uint32_t wm_mbuttondown = 0x0207;
inline constexpr std::uint32_t wm_mbuttonup = 0x0208;
inline constexpr std::uint32_t wm_mousewheel = 0x020A;
inline constexpr std::uint32_t mm_mcinotify = 0x03B9;

// wm_size kinds, wm_activate states, wm_syscommand commands, music notify codes.
inline constexpr wparam size_restored = 0;
inline constexpr wparam size_minimized = 1;
inline constexpr wparam size_maximized = 2;
inline constexpr wparam wa_inactive = 0;
inline constexpr wparam wa_active = 1;
inline constexpr wparam sc_keymenu = 0xF100;
inline constexpr wparam mci_notify_successful = 0x0001;

// Key-state flags in the wparam of mouse messages.
inline constexpr wparam mk_lbutton = 0x0001;
inline constexpr wparam mk_rbutton = 0x0002;
inline constexpr wparam mk_shift = 0x0004;
inline constexpr wparam mk_control = 0x0008;
inline constexpr wparam mk_mbutton = 0x0010;

// The low and high 16-bit words of a parameter, and a parameter made of two words.
inline int low_word(std::uintptr_t v) { return static_cast<int>(v & 0xFFFF); }
inline int high_word(std::uintptr_t v) { return static_cast<int>((v >> 16) & 0xFFFF); }
inline lparam make_lparam(int low, int high) {
  return static_cast<lparam>((static_cast<std::uint32_t>(high & 0xFFFF) << 16) |
                             static_cast<std::uint32_t>(low & 0xFFFF));
}

struct rect {
  int left = 0, top = 0, right = 0, bottom = 0;
};

struct window_desc {
  const char* title = "";
  window_proc proc = nullptr;
  int x = 0, y = 0;                 // outer position
  int width = 640, height = 480;    // outer size, frame and caption included
  const unsigned char* icon_bmp = nullptr;  // a BMP file in memory, or null
  std::uint32_t icon_bmp_size = 0;
  bool hidden_frame = false;        // no frame and caption (splash and test windows)
};

// Starts the window system; false when no display can be opened.
bool init_windows();
// Closes every window and the window system.
void shutdown_windows();

// The size of the frame around a window's client area and of its caption, in pixels.
int frame_width();
int caption_height();
// The work area of a display (0 the primary): its usable bounds. A display that does not exist
// gives the primary's.
rect work_area(int display);
// The whole primary display, as full screen covers it.
rect display_area();

// Creates a window, not yet visible; null on failure.
window* create_window(const window_desc& desc);
// Sends wm_destroy to the window's procedure, then closes it.
void destroy_window(window* w);
bool is_window(const window* w);

enum class show_mode { normal, maximized, minimized, hidden };
void show_window(window* w, show_mode mode);
bool is_window_visible(const window* w);
void set_window_title(window* w, const char* title);
void set_window_rect(window* w, int x, int y, int width, int height);  // outer rect
rect window_rect(const window* w);   // outer rect in screen coordinates
rect client_rect(const window* w);   // (0, 0, client width, client height)
void set_fullscreen(window* w, bool on);
// Moves the window, out of full screen, to the middle of a display; nothing for a display that
// does not exist.
void move_to_display(window* w, int display);

// Messages. peek_message takes the oldest waiting message (after collecting the system's
// events); false when none waits.
bool peek_message(message& out);
void translate_message(const message& m);
lresult dispatch_message(const message& m);
lresult send_message(window* w, std::uint32_t id, wparam wp, lparam lp);
void post_message(window* w, std::uint32_t id, wparam wp, lparam lp);
void post_quit_message(int exit_code);
// What a window does with a message its procedure does not handle.
lresult default_window_proc(window* w, std::uint32_t id, wparam wp, lparam lp);

// Copies 32-bit 0xAARRGGBB pixels (rows `pitch` bytes apart) to the top left of a window
// made without a graphics device, and shows them; false when the window has no surface.
bool put_window_pixels(window* w, const std::uint32_t* pixels, int width, int height, int pitch);

// Whether a key (virtual-key code) is held down now.
bool key_down(int virtual_key);

}  // namespace platform::os
