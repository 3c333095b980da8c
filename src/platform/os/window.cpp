// Windows and the message queue over SDL2. SDL's events are collected into one queue of
// messages in the order they happened; window procedures receive them through dispatch.
#include <SDL.h>

#include <algorithm>
#include <deque>
#include <mutex>
#include <vector>

#include "platform/os/keys.h"
#include "platform/os/signals.h"
#include "platform/os/text.h"
#include "platform/os/window_local.h"

namespace platform::os {

namespace {

// Border and title bar sizes that the outer rectangles of this interface include and SDL's
// positions and sizes leave out. create_window, set_window_rect and window_rect must use the same
// numbers, or a rectangle read back and set again would drift.
constexpr int frame_size = 8;
constexpr int caption_size = 23;

// The state the whole module shares. translate_event turns SDL events into messages on `queue`,
// peek_message hands them out one at a time and updates `keys`, and dispatch_message calls the
// target's procedure. init_windows starts SDL for it, and shutdown_windows empties it so that it
// can start again.
struct window_system {
  bool started = false;
  std::vector<window*> windows;  // in creation order; the first is the main window
  // Other threads post messages (the music player's end-of-track notice): the queue is only
  // touched under this lock.
  std::mutex queue_lock;
  std::deque<message> queue;
  // Kept apart from the queue so that wm_quit is handed out only once the queue is empty, however
  // early the quit was posted.
  bool quit_posted = false;
  int quit_code = 0;
  bool alt_alone = false;  // Alt went down and nothing else happened since
  // Indexed by virtual key, mouse buttons included. An entry changes when its message is taken
  // from the queue, not when SDL reports the event, so key_down agrees with the messages the
  // caller has received.
  bool keys[256] = {};
};

// Built on the first call; the language has it built once even when two threads arrive together.
window_system& sys() {
  static window_system s;
  return s;
}

// Goes by the key's symbol, so the result follows the keyboard layout and not the key's position.
// The left and right forms of Shift, Ctrl and Alt share one code. 0 means no counterpart, and
// translate_key then drops the key.
int virtual_key(const SDL_Keysym& k) {
  const SDL_Keycode c = k.sym;
  if (c >= SDLK_a && c <= SDLK_z) return 'A' + (c - SDLK_a);
  if (c >= SDLK_0 && c <= SDLK_9) return '0' + (c - SDLK_0);
  if (c >= SDLK_F1 && c <= SDLK_F12) return vk_f1 + (c - SDLK_F1);
  // SDL's keypad run starts at 1 and has 0 after 9, so 0 is left to the switch. Keypad 3 gives
  // vk_numpad0 + 1 + 2.
  if (c >= SDLK_KP_1 && c <= SDLK_KP_9) return vk_numpad0 + 1 + (c - SDLK_KP_1);
  switch (c) {
    case SDLK_BACKSPACE: return vk_back;
    case SDLK_TAB: return vk_tab;
    case SDLK_RETURN: case SDLK_KP_ENTER: return vk_return;
    case SDLK_LSHIFT: case SDLK_RSHIFT: return vk_shift;
    case SDLK_LCTRL: case SDLK_RCTRL: return vk_control;
    case SDLK_LALT: case SDLK_RALT: return vk_menu;
    case SDLK_PAUSE: return vk_pause;
    case SDLK_CAPSLOCK: return vk_capital;
    case SDLK_ESCAPE: return vk_escape;
    case SDLK_SPACE: return vk_space;
    case SDLK_PAGEUP: return vk_prior;
    case SDLK_PAGEDOWN: return vk_next;
    case SDLK_END: return vk_end;
    case SDLK_HOME: return vk_home;
    case SDLK_LEFT: return vk_left;
    case SDLK_UP: return vk_up;
    case SDLK_RIGHT: return vk_right;
    case SDLK_DOWN: return vk_down;
    case SDLK_PRINTSCREEN: return vk_snapshot;
    case SDLK_INSERT: return vk_insert;
    case SDLK_DELETE: return vk_delete;
    case SDLK_KP_0: return vk_numpad0;
    case SDLK_KP_MULTIPLY: return vk_multiply;
    case SDLK_KP_PLUS: return vk_add;
    case SDLK_KP_MINUS: return vk_subtract;
    case SDLK_KP_PERIOD: return vk_decimal;
    case SDLK_KP_DIVIDE: return vk_divide;
    case SDLK_NUMLOCKCLEAR: return vk_numlock;
    case SDLK_SCROLLLOCK: return vk_scroll;
    case SDLK_SEMICOLON: return vk_oem_1;
    case SDLK_EQUALS: return vk_oem_plus;
    case SDLK_COMMA: return vk_oem_comma;
    case SDLK_MINUS: return vk_oem_minus;
    case SDLK_PERIOD: return vk_oem_period;
    case SDLK_SLASH: return vk_oem_2;
    case SDLK_BACKQUOTE: return vk_oem_3;
    case SDLK_LEFTBRACKET: return vk_oem_4;
    case SDLK_BACKSLASH: return vk_oem_5;
    case SDLK_RIGHTBRACKET: return vk_oem_6;
    case SDLK_QUOTE: return vk_oem_7;
    default: return 0;
  }
}

// virtual_key gives the same code for both Enter keys and for left and right Ctrl or Alt; bit 24
// of the key message, set from this, keeps them apart.
bool is_extended(SDL_Keycode c) {
  switch (c) {
    case SDLK_RCTRL: case SDLK_RALT: case SDLK_INSERT: case SDLK_DELETE: case SDLK_HOME:
    case SDLK_END: case SDLK_PAGEUP: case SDLK_PAGEDOWN: case SDLK_LEFT: case SDLK_RIGHT:
    case SDLK_UP: case SDLK_DOWN: case SDLK_KP_ENTER: case SDLK_KP_DIVIDE:
      return true;
    default:
      return false;
  }
}

// Reads the buttons and modifiers as they are at translation, which may be later than the event
// itself.
wparam mouse_key_flags() {
  const std::uint32_t buttons = SDL_GetMouseState(nullptr, nullptr);
  const SDL_Keymod mods = SDL_GetModState();
  wparam f = 0;
  if (buttons & SDL_BUTTON_LMASK) f |= mk_lbutton;
  if (buttons & SDL_BUTTON_RMASK) f |= mk_rbutton;
  if (buttons & SDL_BUTTON_MMASK) f |= mk_mbutton;
  if (mods & KMOD_SHIFT) f |= mk_shift;
  if (mods & KMOD_CTRL) f |= mk_control;
  return f;
}

// Takes queue_lock itself, so it must not be called with the lock held: std::mutex is not
// recursive. A null window drops the message.
void enqueue(window* w, std::uint32_t id, wparam wp, lparam lp) {
  if (!w) return;
  window_system& s = sys();
  std::lock_guard guard(s.queue_lock);
  s.queue.push_back({w, id, wp, lp});
}

// The oldest window still listed: when the first is destroyed the next takes over this role.
window* main_window() { return sys().windows.empty() ? nullptr : sys().windows.front(); }

void translate_key(const SDL_KeyboardEvent& e) {
  window_system& s = sys();
  window* w = window_from_sdl_id(e.windowID);
  if (!w) w = main_window();
  const int vk = virtual_key(e.keysym);
  if (vk == 0) return;
  const bool down = e.type == SDL_KEYDOWN;
  // Alt's own release may come with the modifier already cleared, so the key is tested as well.
  const bool alt = (e.keysym.mod & KMOD_ALT) != 0 || vk == vk_menu;
  // The low word is a repeat count of 1 and bits 16..23 hold SDL's scan code: the A key, scan code
  // 4, starts from 0x00040001.
  lparam lp = 1 | (static_cast<lparam>(e.keysym.scancode & 0xFF) << 16);
  if (is_extended(e.keysym.sym)) lp |= 1L << 24;
  if (alt) lp |= 1L << 29;
  // Bit 30 says the key was down before this event, which holds for repeats and releases; bit 31
  // below marks the release.
  if (!down || e.repeat) lp |= 1L << 30;
  if (!down) lp |= 1L << 31;

  // A fresh press sets the flag for Alt and clears it for another key. Repeats of Alt leave it
  // alone, so a long hold still counts as Alt alone.
  if (down && !e.repeat) s.alt_alone = vk == vk_menu;
  else if (down && vk != vk_menu) s.alt_alone = false;

  const bool sys_key = alt || vk == vk_f10;
  std::uint32_t id = down ? (sys_key ? wm_syskeydown : wm_keydown)
                          : (sys_key ? wm_syskeyup : wm_keyup);
  enqueue(w, id, static_cast<wparam>(vk), lp);

  // Alt pressed and released alone, and F10, open the system key menu.
  if (!down && ((vk == vk_menu && s.alt_alone) || vk == vk_f10)) {
    // Queued after the key-up above, so the procedure sees the release first. Alt down, Tab down,
    // Alt up sends no menu command, because Tab cleared alt_alone.
    enqueue(w, wm_syscommand, sc_keymenu, 0);
  }
  if (!down && vk == vk_menu) s.alt_alone = false;
}

void translate_window_event(const SDL_WindowEvent& e) {
  window* w = window_from_sdl_id(e.windowID);
  if (!w) return;
  // The size is the window's present one, not the event's, so after several quick resizes each
  // message carries the latest.
  const rect c = client_rect(w);
  const lparam size = make_lparam(c.right, c.bottom);
  switch (e.event) {
    case SDL_WINDOWEVENT_CLOSE: enqueue(w, wm_close, 0, 0); break;
    case SDL_WINDOWEVENT_MINIMIZED: enqueue(w, wm_size, size_minimized, 0); break;
    case SDL_WINDOWEVENT_MAXIMIZED: enqueue(w, wm_size, size_maximized, size); break;
    case SDL_WINDOWEVENT_RESTORED:
    case SDL_WINDOWEVENT_SIZE_CHANGED: enqueue(w, wm_size, size_restored, size); break;
    case SDL_WINDOWEVENT_FOCUS_GAINED: enqueue(w, wm_activate, wa_active, 0); break;
    case SDL_WINDOWEVENT_FOCUS_LOST:
      sys().alt_alone = false;  // Alt+Tab and an Alt held across a focus change
      enqueue(w, wm_activate, wa_inactive, 0);
      break;
    default: break;
  }
}

void translate_event(const SDL_Event& e) {
  window_system& s = sys();
  switch (e.type) {
    case SDL_QUIT:
      // Goes through wm_close so that the main window's procedure decides how to end; with no
      // window left the quit is posted directly.
      if (window* m = main_window()) enqueue(m, wm_close, 0, 0);
      else post_quit_message(0);
      break;
    case SDL_WINDOWEVENT: translate_window_event(e.window); break;
    case SDL_KEYDOWN:
    case SDL_KEYUP: translate_key(e.key); break;
    case SDL_TEXTINPUT: {
      window* w = window_from_sdl_id(e.text.windowID);
      // Sends one message for each 1252 byte, and none for a character 1252 lacks. The unsigned
      // cast keeps bytes above 0x7F positive: 0xE9 arrives as 0xE9.
      for (char ch : utf8_to_cp1252(e.text.text)) {
        enqueue(w ? w : main_window(), wm_char, static_cast<std::uint8_t>(ch), 1);
      }
      break;
    }
    case SDL_MOUSEMOTION: {
      window* w = window_from_sdl_id(e.motion.windowID);
      if (!w) break;
      const message m{w, wm_mousemove, mouse_key_flags(), make_lparam(e.motion.x, e.motion.y)};
      // Consecutive moves merge into one message, as the queue keeps only the latest position.
      std::lock_guard guard(s.queue_lock);
      // Only the last message may be replaced, so a move made before a click stays ahead of it.
      // Test and replacement share one lock, so no other thread's message can slip in between;
      // enqueue could not give that.
      if (!s.queue.empty() && s.queue.back().id == wm_mousemove && s.queue.back().target == w) {
        s.queue.back() = m;
      } else {
        s.queue.push_back(m);
      }
      break;
    }
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
      window* w = window_from_sdl_id(e.button.windowID);
      const bool down = e.type == SDL_MOUSEBUTTONDOWN;
      std::uint32_t id = 0;
      wparam button = 0;
      if (e.button.button == SDL_BUTTON_LEFT) {
        id = down ? wm_lbuttondown : wm_lbuttonup;
        button = mk_lbutton;
      } else if (e.button.button == SDL_BUTTON_RIGHT) {
        id = down ? wm_rbuttondown : wm_rbuttonup;
        button = mk_rbutton;
      } else if (e.button.button == SDL_BUTTON_MIDDLE) {
        id = down ? wm_mbuttondown : wm_mbuttonup;
        button = mk_mbutton;
      }
      // The button's own flag follows the event: a quick click is taken after its release,
      // when the mouse's state no longer holds the button.
      const wparam flags = down ? mouse_key_flags() | button : mouse_key_flags() & ~button;
      // For other buttons, such as the side ones, id is still 0 and nothing is sent.
      if (id) enqueue(w, id, flags, make_lparam(e.button.x, e.button.y));
      break;
    }
    case SDL_MOUSEWHEEL: {
      window* w = window_from_sdl_id(e.wheel.windowID);
      int x = 0, y = 0;
      // The wheel message carries a screen position, unlike the other mouse messages, whose
      // positions are relative to the window.
      SDL_GetGlobalMouseState(&x, &y);
      // One notch counts 120. A notch down is -120, which the mask turns into 0xFF88 for the upper
      // word.
      const int delta = e.wheel.y * 120;
      const wparam wp = (static_cast<wparam>(delta & 0xFFFF) << 16) | mouse_key_flags();
      enqueue(w ? w : main_window(), wm_mousewheel, wp, make_lparam(x, y));
      break;
    }
    default: break;
  }
}

void track_key_state(const message& m) {
  bool* keys = sys().keys;
  const bool down = m.id == wm_keydown || m.id == wm_syskeydown;
  const bool up = m.id == wm_keyup || m.id == wm_syskeyup;
  // post_message accepts any value as the key, so the bound keeps the write inside the array.
  if ((down || up) && m.w < 256) keys[m.w] = down;
  const bool press = m.id == wm_lbuttondown || m.id == wm_rbuttondown || m.id == wm_mbuttondown;
  const bool release = m.id == wm_lbuttonup || m.id == wm_rbuttonup || m.id == wm_mbuttonup;
  if (press || release) {
    const int vk = (m.id == wm_lbuttondown || m.id == wm_lbuttonup)   ? vk_lbutton
                   : (m.id == wm_rbuttondown || m.id == wm_rbuttonup) ? vk_rbutton
                                                                      : vk_mbutton;
    keys[vk] = press;
  }
}

bool has_display(int display) {
  return sys().started && display >= 0 && display < SDL_GetNumVideoDisplays();
}

}  // namespace

window* window_from_sdl_id(std::uint32_t id) {
  for (window* w : sys().windows) {
    // An event may name a window that has been destroyed since; the search then ends in null.
    if (SDL_GetWindowID(w->sdl) == id) return w;
  }
  return nullptr;
}

bool init_windows() {
  window_system& s = sys();
  if (s.started) return true;
  // SIGINT and SIGTERM close the main window through the queue (peek_message), and a second
  // one ends the process: the program's own handlers, not SDL's.
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  catch_quit_signals();
  // The hint above has to be set before this call, as SDL looks at it while starting. On failure
  // `started` stays false, so a later call tries again.
  if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) return false;
  s.started = true;
  return true;
}

// Removes the windows newest first and, unlike destroy_window, sends no wm_destroy. Queue, flags,
// signals and key states are cleared so that nothing carries over into a new run.
void shutdown_windows() {
  window_system& s = sys();
  while (!s.windows.empty()) {
    window* w = s.windows.back();
    s.windows.pop_back();
    SDL_DestroyWindow(w->sdl);
    delete w;
  }
  {
    std::lock_guard guard(s.queue_lock);
    s.queue.clear();
  }
  s.quit_posted = false;
  s.alt_alone = false;
  forget_quit_signals();
  std::fill(std::begin(s.keys), std::end(s.keys), false);
  if (s.started) SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
  s.started = false;
}

int frame_width() { return frame_size; }
int caption_height() { return caption_size; }

rect work_area(int display) {
  SDL_Rect r{0, 0, 1024, 768};
  // A display number that does not exist falls back to display 0; before SDL has started the fixed
  // rectangle is returned.
  if (sys().started) SDL_GetDisplayUsableBounds(has_display(display) ? display : 0, &r);
  // SDL gives a size and rect holds edges: 1920x1040 at (1920, 0) becomes {1920, 0, 3840, 1040}.
  return {r.x, r.y, r.x + r.w, r.y + r.h};
}

rect display_area() {
  SDL_Rect r{0, 0, 1024, 768};
  if (sys().started) SDL_GetDisplayBounds(0, &r);
  return {r.x, r.y, r.x + r.w, r.y + r.h};
}

window* create_window(const window_desc& d) {
  if (!init_windows()) return nullptr;
  const bool framed = !d.hidden_frame;
  const int dx = framed ? frame_size : 0;
  const int dy = framed ? frame_size + caption_size : 0;
  const int w = std::max(1, d.width - 2 * dx);
  // dx also serves as the bottom border, and dy is the top border plus the caption. A framed
  // 800x600 leaves 784x561 (600 - 8 - 31); the lower bound of 1 covers requests smaller than the
  // frame.
  const int h = std::max(1, d.height - dx - dy);
  // The window starts hidden and appears only through show_window.
  std::uint32_t flags = SDL_WINDOW_HIDDEN | (framed ? SDL_WINDOW_RESIZABLE : SDL_WINDOW_BORDERLESS);
  SDL_Window* sdl = SDL_CreateWindow(d.title, d.x + dx, d.y + dy, w, h, flags);
  if (!sdl) return nullptr;
  if (d.icon_bmp && d.icon_bmp_size) {
    // The final 1 makes SDL close the memory stream even when loading fails. SDL keeps its own
    // copy of the icon, so the surface is freed below; a bad icon does not stop the window.
    if (SDL_Surface* icon = SDL_LoadBMP_RW(SDL_RWFromConstMem(d.icon_bmp, d.icon_bmp_size), 1)) {
      SDL_SetWindowIcon(sdl, icon);
      SDL_FreeSurface(icon);
    }
  }
  window* win = new window{sdl, d.proc, framed};
  // The list owns the window from here: destroy_window or shutdown_windows deletes it, not the
  // caller.
  sys().windows.push_back(win);
  return win;
}

void destroy_window(window* w) {
  window_system& s = sys();
  auto it = std::find(s.windows.begin(), s.windows.end(), w);
  if (it == s.windows.end()) return;
  // Sent while the window is still listed, because send_message ignores windows that is_window
  // does not find.
  send_message(w, wm_destroy, 0, 0);
  it = std::find(s.windows.begin(), s.windows.end(), w);  // the procedure may have changed the list
  // If the window has left the list by now it is already deleted, and going on would delete it
  // twice.
  if (it == s.windows.end()) return;
  s.windows.erase(it);
  {
    std::lock_guard guard(s.queue_lock);
    // Messages still waiting for this window go too, or peek_message would hand out a pointer to a
    // deleted window.
    std::erase_if(s.queue, [w](const message& m) { return m.target == w; });
  }
  SDL_DestroyWindow(w->sdl);
  delete w;
}

// Compares addresses without reading through `w`, so the pointer of a destroyed window can be
// tested.
bool is_window(const window* w) {
  const auto& ws = sys().windows;
  return w && std::find(ws.begin(), ws.end(), w) != ws.end();
}

void show_window(window* w, show_mode mode) {
  if (!is_window(w)) return;
  switch (mode) {
    case show_mode::normal: SDL_ShowWindow(w->sdl); SDL_RestoreWindow(w->sdl); break;
    case show_mode::maximized: SDL_ShowWindow(w->sdl); SDL_MaximizeWindow(w->sdl); break;
    case show_mode::minimized: SDL_MinimizeWindow(w->sdl); break;
    case show_mode::hidden: SDL_HideWindow(w->sdl); break;
  }
}

bool is_window_visible(const window* w) {
  return is_window(w) && (SDL_GetWindowFlags(w->sdl) & SDL_WINDOW_SHOWN) != 0;
}

void set_window_title(window* w, const char* title) {
  if (is_window(w)) SDL_SetWindowTitle(w->sdl, title);
}

void set_window_rect(window* w, int x, int y, int width, int height) {
  if (!is_window(w)) return;
  const int dx = w->framed ? frame_size : 0;
  const int dy = w->framed ? frame_size + caption_size : 0;
  SDL_SetWindowPosition(w->sdl, x + dx, y + dy);
  SDL_SetWindowSize(w->sdl, std::max(1, width - 2 * dx), std::max(1, height - dx - dy));
}

rect window_rect(const window* w) {
  if (!is_window(w)) return {};
  int x = 0, y = 0, cw = 0, ch = 0;
  SDL_GetWindowPosition(w->sdl, &x, &y);
  SDL_GetWindowSize(w->sdl, &cw, &ch);
  const int dx = w->framed ? frame_size : 0;
  const int dy = w->framed ? frame_size + caption_size : 0;
  // Undoes the sums of set_window_rect: a framed 784x561 client at (108, 131) gives {100, 100,
  // 900, 700}.
  return {x - dx, y - dy, x + cw + dx, y + ch + dx};
}

rect client_rect(const window* w) {
  if (!is_window(w)) return {};
  int cw = 0, ch = 0;
  SDL_GetWindowSize(w->sdl, &cw, &ch);
  return {0, 0, cw, ch};
}

void set_fullscreen(window* w, bool on) {
  if (is_window(w)) SDL_SetWindowFullscreen(w->sdl, on ? SDL_WINDOW_FULLSCREEN : 0);
}

void move_to_display(window* w, int display) {
  if (!is_window(w) || !has_display(display)) return;
  // A full-screen window stays on its display: it leaves full screen to move.
  SDL_SetWindowFullscreen(w->sdl, 0);
  SDL_SetWindowPosition(w->sdl, SDL_WINDOWPOS_CENTERED_DISPLAY(display),
                        SDL_WINDOWPOS_CENTERED_DISPLAY(display));
}

// Does not wait: false means nothing is pending. SDL's events are collected before the lock is
// taken, since translating them calls enqueue, which takes it.
bool peek_message(message& out) {
  window_system& s = sys();
  // Reading the signal clears it, so it yields one close. The handler cannot queue the message
  // itself, as taking a lock is not allowed there.
  if (take_quit_signal()) {
    if (window* m = main_window()) enqueue(m, wm_close, 0, 0);
    else post_quit_message(0);
  }
  if (s.started) {
    SDL_Event e;
    while (SDL_PollEvent(&e)) translate_event(e);
  }
  {
    std::lock_guard guard(s.queue_lock);
    if (!s.queue.empty()) {
      out = s.queue.front();
      s.queue.pop_front();
    } else if (s.quit_posted) {
      // Cleared so that one post_quit_message gives one wm_quit.
      s.quit_posted = false;
      out = {nullptr, wm_quit, static_cast<wparam>(s.quit_code), 0};
      return true;
    } else {
      return false;
    }
  }
  track_key_state(out);
  return true;
}

void translate_message(const message& m) {
  // The keys whose characters SDL does not report as text.
  if (m.id != wm_keydown) return;
  if (m.w == vk_back || m.w == vk_tab || m.w == vk_return || m.w == vk_escape) {
    window_system& s = sys();
    std::lock_guard guard(s.queue_lock);
    // Goes to the front so that the character follows its key-down at once, ahead of messages
    // already waiting.
    s.queue.push_front({m.target, wm_char, m.w, m.l});
  }
}

lresult dispatch_message(const message& m) {
  // The target may have been destroyed since the message was taken, and wm_quit has none; both
  // give 0.
  if (!is_window(m.target) || !m.target->proc) return 0;
  return m.target->proc(m.target, m.id, m.w, m.l);
}

// Calls the procedure at once, within the caller's own call; post_message waits its turn in the
// queue.
lresult send_message(window* w, std::uint32_t id, wparam wp, lparam lp) {
  if (!is_window(w) || !w->proc) return 0;
  return w->proc(w, id, wp, lp);
}

void post_message(window* w, std::uint32_t id, wparam wp, lparam lp) { enqueue(w, id, wp, lp); }

void post_quit_message(int exit_code) {
  sys().quit_posted = true;
  sys().quit_code = exit_code;
}

lresult default_window_proc(window* w, std::uint32_t id, wparam wp, lparam lp) {
  // This deletes `w`. The test below needs another id, so `w` is not used again.
  if (id == wm_close) destroy_window(w);
  // Bit 29 is the Alt bit that translate_key sets. The close is posted, not carried out here, so
  // the window's own wm_close handling still runs.
  if (id == wm_syskeydown && wp == static_cast<wparam>(vk_f4) && (lp & (1L << 29))) {
    post_message(w, wm_close, 0, 0);  // Alt+F4
  }
  return 0;
}

bool key_down(int virtual_key) {
  if (virtual_key < 0 || virtual_key >= 256) return false;
  const bool* keys = sys().keys;
  switch (virtual_key) {
    // Both of SDL's Shift keys are recorded as vk_shift; the left and right codes count too, in
    // case a posted message used them.
    case vk_shift: return keys[vk_shift] || keys[vk_lshift] || keys[vk_rshift];
    case vk_control: return keys[vk_control] || keys[vk_lcontrol] || keys[vk_rcontrol];
    case vk_menu: return keys[vk_menu] || keys[vk_lmenu] || keys[vk_rmenu];
    default: return keys[virtual_key];
  }
}

}  // namespace platform::os
