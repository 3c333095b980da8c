// Messages posted from other threads (as the music player posts the end of a track) while the
// main thread takes them: none is lost or torn, and each thread's messages keep their order.
#include <gtest/gtest.h>

#include <cstdlib>
#include <thread>
#include <vector>

#include "platform/os/messages.h"

namespace {

using namespace platform::os;

lresult ignore(window*, std::uint32_t, wparam, lparam) {
  return 0;
}

TEST(PostFromThreads, EveryMessageArrivesInItsThreadsOrder) {
  setenv("SDL_VIDEODRIVER", "offscreen", 1);
  ASSERT_TRUE(init_windows());
  window_desc d;
  d.proc = ignore;
  window* w = create_window(d);
  ASSERT_NE(w, nullptr);
  message m;
  while (peek_message(m)) {
  }

  constexpr int threads = 4;
  constexpr int per_thread = 5000;
  std::vector<std::thread> posters;
  for (int t = 0; t < threads; ++t) {
    posters.emplace_back([w, t] {
      for (int i = 0; i < per_thread; ++i) post_message(w, mm_mcinotify, t, i);
    });
  }
  std::vector<lparam> next(threads, 0);
  int taken = 0;
  // The main thread keeps taking while the others post, as the message loop does.
  while (taken < threads * per_thread) {
    if (!peek_message(m)) {
      std::this_thread::yield();
      continue;
    }
    ASSERT_EQ(m.target, w);
    ASSERT_EQ(m.id, mm_mcinotify);
    ASSERT_LT(m.w, static_cast<wparam>(threads));
    ASSERT_EQ(m.l, next[m.w]) << "thread " << m.w;
    ++next[m.w];
    ++taken;
  }
  for (std::thread& p : posters) p.join();
  EXPECT_FALSE(peek_message(m));
  shutdown_windows();
}

}  // namespace
