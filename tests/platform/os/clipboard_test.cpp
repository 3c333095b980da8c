// The clipboard takes the program's texts while the window system is up.
#include "platform/os/clipboard.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace platform::os {
namespace {

std::string clipboard_now() {
  char* text = SDL_GetClipboardText();
  std::string copy = text ? text : "";
  SDL_free(text);
  return copy;
}

TEST(Clipboard, RefusesWithoutTheWindowSystem) {
  ASSERT_EQ(SDL_WasInit(SDL_INIT_VIDEO), 0u);
  EXPECT_FALSE(set_clipboard_text("12.5 3.25"));
}

TEST(Clipboard, HoldsTheTextConvertedFromTheProgramsCodePage) {
  setenv("SDL_VIDEODRIVER", "offscreen", 1);
  ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
  EXPECT_TRUE(set_clipboard_text("N 47\xB0 12.5' E 8\xB0"));
  EXPECT_EQ(clipboard_now(), "N 47\xC2\xB0 12.5' E 8\xC2\xB0");
  // A zero byte ends the text, as it ends the program's strings.
  EXPECT_TRUE(set_clipboard_text(std::string_view("first\0second", 12)));
  EXPECT_EQ(clipboard_now(), "first");
  SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

}  // namespace
}  // namespace platform::os
