// Run-time libraries: which names may become one path component, that a bare file name never
// reaches the system's library search, and binding exports of a loaded library.
#include "platform/os/library.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>

namespace {

using platform::os::is_single_component;
using platform::os::library;

TEST(single_component, accepts_plain_names_only) {
  for (const char* good : {"animal64.so", "Glider", "a b.cfg", "..x", "x.."}) {
    EXPECT_TRUE(is_single_component(good)) << good;
  }
  for (const char* bad : {"", ".", "..", "a/b", "/abs", "a\\b", "..\\up", "C:", "c:x"}) {
    EXPECT_FALSE(is_single_component(bad)) << bad;
  }
  EXPECT_FALSE(is_single_component(std::string("a\0b", 3)));
  EXPECT_TRUE(is_single_component(std::string(255, 'n')));
  EXPECT_FALSE(is_single_component(std::string(256, 'n')));
}

TEST(library, bare_name_is_not_searched_in_system_folders) {
  library lib;
  EXPECT_FALSE(lib.open("libc.so.6"));
  EXPECT_FALSE(lib.is_open());
}

TEST(library, binds_present_exports_and_moves_ownership) {
  library lib;
  ASSERT_TRUE(lib.open(FAKE_CLIENT_GENUINE));
  int (*start)() = nullptr;
  EXPECT_TRUE(lib.bind("NP_StartCursor", start));
  EXPECT_NE(start, nullptr);
  EXPECT_FALSE(lib.bind("NP_NoSuchExport", start));
  EXPECT_EQ(start, nullptr);

  library moved = std::move(lib);
  EXPECT_FALSE(lib.is_open());
  EXPECT_EQ(lib.symbol("NP_StartCursor"), nullptr);
  EXPECT_NE(moved.symbol("NP_StartCursor"), nullptr);
  moved.close();
  EXPECT_EQ(moved.symbol("NP_StartCursor"), nullptr);
}

}  // namespace
