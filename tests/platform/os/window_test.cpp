// Window events become the program's messages: keys, the system key menu, mouse moves, the
// quit signals.
#include <gtest/gtest.h>

#include <SDL.h>

#include <csignal>
#include <cstdlib>
#include <vector>

#include "platform/os/keys.h"
#include "platform/os/messages.h"
#include "platform/os/signals.h"
#include "platform/os/window_local.h"

namespace {

using namespace platform::os;

// Feeds made-up SDL events and signals into the window layer and checks the messages that
// peek_message hands out. The fixture opens one window on SDL's offscreen driver, empties the
// queue and closes everything after each test. A test pushes events with key or SDL_PushEvent,
// then calls take to collect the resulting messages in order. Nothing is translated until the
// queue is read, so the order of pushes and takes matters.
std::vector<message> taken;

// The tests read messages straight from the queue, so the window procedure has nothing to do.
lresult record(window*, std::uint32_t, wparam, lparam) { return 0; }

class Windows : public ::testing::Test {
 protected:
  void SetUp() override {
    // Must come before init_windows, since SDL picks its video driver when video starts.
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    ASSERT_TRUE(init_windows());
    window_desc d;
    d.title = "test";
    d.proc = record;
    d.width = 200;
    d.height = 150;
    w = create_window(d);
    ASSERT_NE(w, nullptr);
    // Creating the window may queue messages of its own; they are removed so that the counts in
    // the tests cover only what the tests push.
    drain();
  }
  void TearDown() override { shutdown_windows(); }

  void drain() {
    message m;
    while (peek_message(m)) {
    }
  }
  std::vector<message> take() {
    std::vector<message> out;
    message m;
    while (peek_message(m)) out.push_back(m);
    return out;
  }
  // SDL copies the event into its queue, so a local variable is enough. The window id ties the
  // event to the fixture's window.
  void key(SDL_Keycode sym, bool down, std::uint16_t mod = KMOD_NONE) {
    SDL_Event e{};
    e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    e.key.windowID = SDL_GetWindowID(w->sdl);
    e.key.keysym.sym = sym;
    e.key.keysym.mod = mod;
    SDL_PushEvent(&e);
  }
  static int count(const std::vector<message>& ms, std::uint32_t id) {
    int n = 0;
    for (const message& m : ms) n += m.id == id;
    return n;
  }
  window* w = nullptr;
};

TEST_F(Windows, AltAloneAndF10RaiseTheKeyMenu) {
  key(SDLK_LALT, true);
  key(SDLK_LALT, false);
  auto ms = take();
  ASSERT_EQ(count(ms, wm_syscommand), 1);
  EXPECT_EQ(ms.back().w, sc_keymenu);
  EXPECT_EQ(ms.front().id, wm_syskeydown);
  EXPECT_EQ(ms.front().w, static_cast<wparam>(vk_menu));

  // F10 raises the key menu with no Alt held.
  key(SDLK_F10, true);
  key(SDLK_F10, false);
  EXPECT_EQ(count(take(), wm_syscommand), 1);
}

TEST_F(Windows, AltWithAnotherKeyOrAcrossAFocusLossDoesNot) {
  key(SDLK_LALT, true);
  key(SDLK_TAB, true, KMOD_LALT);
  key(SDLK_TAB, false, KMOD_LALT);
  key(SDLK_LALT, false);
  auto ms = take();
  EXPECT_EQ(count(ms, wm_syscommand), 0);
  // Alt and Tab each count, as both go down while Alt is held. Their releases have another message
  // id.
  EXPECT_EQ(count(ms, wm_syskeydown), 2);

  key(SDLK_LALT, true);
  // The focus loss falls between Alt's press and release, so the release must no longer count as
  // Alt pressed alone.
  SDL_Event focus{};
  focus.type = SDL_WINDOWEVENT;
  focus.window.event = SDL_WINDOWEVENT_FOCUS_LOST;
  focus.window.windowID = SDL_GetWindowID(w->sdl);
  SDL_PushEvent(&focus);
  key(SDLK_LALT, false);
  ms = take();
  EXPECT_EQ(count(ms, wm_syscommand), 0);
  EXPECT_EQ(count(ms, wm_activate), 1);
}

TEST_F(Windows, KeysCarryVirtualCodesAndTranslateToCharacters) {
  key(SDLK_a, true);
  key(SDLK_RETURN, true);
  key(SDLK_a, false);
  auto ms = take();
  ASSERT_EQ(ms.size(), 3u);
  EXPECT_EQ(ms[0].id, wm_keydown);
  EXPECT_EQ(ms[0].w, static_cast<wparam>('A'));
  EXPECT_EQ(ms[2].id, wm_keyup);
  // Bit 31 of a key message's lparam is set on a release.
  EXPECT_NE(ms[2].l & (1L << 31), 0);
  // The release has been taken by now, so the key state reads as up, although the press was taken
  // in the same call.
  EXPECT_TRUE(!key_down('A'));

  key(SDLK_BACKSPACE, true);
  message m;
  ASSERT_TRUE(peek_message(m));
  EXPECT_TRUE(key_down(vk_back));
  // Puts the character message in the queue, where the next peek finds it.
  translate_message(m);
  ASSERT_TRUE(peek_message(m));
  EXPECT_EQ(m.id, wm_char);
  EXPECT_EQ(m.w, static_cast<wparam>(vk_back));

  SDL_Event text{};
  text.type = SDL_TEXTINPUT;
  text.text.windowID = SDL_GetWindowID(w->sdl);
  // Three characters in UTF-8: e with an acute accent, which is 0xE9 in 1252, a Chinese character
  // that 1252 lacks, and an exclamation mark.
  std::snprintf(text.text.text, sizeof text.text.text, "\xc3\xa9\xe4\xb8\xad!");
  SDL_PushEvent(&text);
  ms = take();
  ASSERT_EQ(ms.size(), 2u) << "a character outside 1252 is dropped";
  EXPECT_EQ(ms[0].w, 0xE9u);
  EXPECT_EQ(ms[1].w, static_cast<wparam>('!'));
}

TEST_F(Windows, ConsecutiveMouseMovesMerge) {
  for (int x = 0; x < 5; ++x) {
    SDL_Event e{};
    e.type = SDL_MOUSEMOTION;
    e.motion.windowID = SDL_GetWindowID(w->sdl);
    e.motion.x = x * 10;
    e.motion.y = 7;
    SDL_PushEvent(&e);
  }
  key(SDLK_b, true);
  SDL_Event e{};
  e.type = SDL_MOUSEMOTION;
  e.motion.windowID = SDL_GetWindowID(w->sdl);
  e.motion.x = 99;
  SDL_PushEvent(&e);
  auto ms = take();
  // The moves to 0, 10, 20, 30 and 40 become one message with the last position. The key press
  // separates them from the move to 99, which stays a message of its own, so merging never carries
  // a move across a key.
  ASSERT_EQ(ms.size(), 3u);
  EXPECT_EQ(ms[0].id, wm_mousemove);
  EXPECT_EQ(low_word(static_cast<std::uintptr_t>(ms[0].l)), 40);
  EXPECT_EQ(high_word(static_cast<std::uintptr_t>(ms[0].l)), 7);
  EXPECT_EQ(ms[1].id, wm_keydown);
  EXPECT_EQ(low_word(static_cast<std::uintptr_t>(ms[2].l)), 99);
}

TEST_F(Windows, AQuickClickCarriesItsButtonOnThePressOnly) {
  // Both events are taken after the release: the mouse's state no longer holds the button.
  for (Uint32 type : {SDL_MOUSEBUTTONDOWN, SDL_MOUSEBUTTONUP}) {
    SDL_Event e{};
    e.type = type;
    e.button.windowID = SDL_GetWindowID(w->sdl);
    e.button.button = SDL_BUTTON_LEFT;
    e.button.x = 12;
    e.button.y = 34;
    SDL_PushEvent(&e);
  }
  auto ms = take();
  ASSERT_EQ(ms.size(), 2u);
  EXPECT_EQ(ms[0].id, wm_lbuttondown);
  // The button flag has to come from the event itself, as the mouse's current state would give
  // none.
  EXPECT_TRUE(ms[0].w & mk_lbutton);
  EXPECT_EQ(ms[1].id, wm_lbuttonup);
  EXPECT_FALSE(ms[1].w & mk_lbutton);
  EXPECT_EQ(low_word(static_cast<std::uintptr_t>(ms[0].l)), 12);
}

TEST_F(Windows, QuitClosesTheMainWindowAndPostQuitEndsTheQueue) {
  SDL_Event q{};
  q.type = SDL_QUIT;
  SDL_PushEvent(&q);
  auto ms = take();
  ASSERT_EQ(ms.size(), 1u);
  // SDL's quit arrives as a request to close the main window, not as wm_quit.
  EXPECT_EQ(ms[0].id, wm_close);
  EXPECT_EQ(ms[0].target, w);

  post_message(w, wm_size, size_minimized, 0);
  // The argument is the exit code, which arrives in the w field of wm_quit.
  post_quit_message(3);
  ms = take();
  ASSERT_EQ(ms.size(), 2u) << "posted messages come before the quit";
  EXPECT_EQ(ms[1].id, wm_quit);
  EXPECT_EQ(ms[1].w, 3u);
  message m;
  EXPECT_FALSE(peek_message(m));
}

TEST_F(Windows, AWindowMovesToTheMiddleOfAnExistingDisplayOnly) {
  set_window_rect(w, 5, 7, 200, 150);
  // Read back rather than assumed, so the check holds even if the window was not placed exactly at
  // 5, 7.
  const rect placed = window_rect(w);
  move_to_display(w, 99);
  EXPECT_EQ(window_rect(w).left, placed.left) << "no such display: the window stays";
  const rect work = work_area(99);
  const rect primary = work_area(0);
  EXPECT_EQ(work.right - work.left, primary.right - primary.left) << "the primary's work area";

  move_to_display(w, 0);
  SDL_Rect bounds{};
  ASSERT_EQ(SDL_GetDisplayBounds(0, &bounds), 0);
  int x = 0, y = 0, cw = 0, ch = 0;
  SDL_GetWindowPosition(w->sdl, &x, &y);
  SDL_GetWindowSize(w->sdl, &cw, &ch);
  // Halving an odd size drops half a pixel, so the centres may differ by one.
  EXPECT_NEAR(x + cw / 2, bounds.x + bounds.w / 2, 1);
  EXPECT_NEAR(y + ch / 2, bounds.y + bounds.h / 2, 1);
}

// SIGTERM and SIGINT reach the program as a close of its main window, once for each signal,
// through the queue the loop reads; no signal is taken twice.
TEST_F(Windows, AQuitSignalClosesTheMainWindowOnce) {
  for (const int number : {SIGTERM, SIGINT}) {
    // The handler has run by the time raise returns, so the next take can already see the signal.
    std::raise(number);
    const auto ms = take();
    ASSERT_EQ(ms.size(), 1u) << number;
    EXPECT_EQ(ms[0].id, wm_close);
    EXPECT_EQ(ms[0].target, w);
    EXPECT_TRUE(take().empty());
    forget_quit_signals();  // a second signal would end the process at once
  }
}

}  // namespace
