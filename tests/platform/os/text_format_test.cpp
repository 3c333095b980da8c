// Text conversions and the system formatter.
#include <gtest/gtest.h>

#include <string>

#include "platform/os/format.h"
#include "platform/os/text.h"

namespace {

using namespace platform::os;

TEST(Cp1252, ConvertsBothWays) {
  struct text_case {
    std::string utf8, cp1252;
  };
  const text_case cases[] = {
      {"plain", "plain"},
      {"\xc2\xb0", "\xb0"},                      // degree sign
      {"\xe2\x82\xac 5", "\x80 5"},              // euro sign from the 0x80 block
      {"caf\xc3\xa9", "caf\xe9"},
      {"\xe2\x80\x9cq\xe2\x80\x9d", "\x93q\x94"},  // curly quotes
  };
  for (const text_case& c : cases) {
    EXPECT_EQ(utf8_to_cp1252(c.utf8), c.cp1252) << c.utf8;
    EXPECT_EQ(cp1252_to_utf8(c.cp1252), c.utf8) << c.utf8;
  }
  // Characters 1252 cannot hold are dropped; broken sequences are skipped.
  EXPECT_EQ(utf8_to_cp1252("a\xe4\xb8\xad" "b\xf0\x9f\x98\x80" "c"), "abc");
  EXPECT_EQ(utf8_to_cp1252("a\x80\xc3"), "a");
  EXPECT_EQ(cp1252_to_utf8("\x81"), "\xc2\x81");  // undefined bytes keep their value
}

// Not marked as printf-like: the cases below pass what printf would refuse.
std::string fmt(const char* format, ...) {
  char out[64];
  std::va_list args;
  va_start(args, format);
  format_text_v(out, sizeof out, format, args);
  va_end(args);
  return out;
}

TEST(FormatText, FollowsTheSystemFormatterRules) {
  EXPECT_EQ(fmt("%d|%5d|%-5d|%05d|%.3d", -12, 42, 42, -42, 7), "-12|   42|42   |-0042|007");
  EXPECT_EQ(fmt("%u %x %X %#x %lu", 3000000000u, 255u, 255u, 255u, 9ul), "3000000000 ff FF 0xff 9");
  EXPECT_EQ(fmt("%s|%6s|%-6s|%.2s|%c%%", "ab", "ab", "ab", "abc", 'z'), "ab|    ab|ab    |ab|z%");
  EXPECT_EQ(fmt("%s", static_cast<const char*>(nullptr)), "(null)");
  // No floating-point conversions: the letter is copied and no argument is taken.
  EXPECT_EQ(fmt("%f %d", 5), "f 5");
  char small[6];
  EXPECT_EQ(format_text(small, sizeof small, "%s", "truncated"), 5u);
  EXPECT_STREQ(small, "trunc");
}

}  // namespace
