// Windows-1252 to Unicode and UTF-8: the typographic bytes 0x80..0x9F, Latin-1 above them,
// and cutting at whole characters.
#include "platform/os/text.h"

#include <gtest/gtest.h>

#include <string>

namespace platform::os {
namespace {

TEST(cp1252, code_points) {
  const struct {
    unsigned char byte;
    char32_t code_point;
  } cases[] = {
      {0x41, 0x41}, {0x7F, 0x7F},   {0x80, 0x20AC}, {0x81, 0x81},   {0x8A, 0x0160},
      {0x8D, 0x8D}, {0x92, 0x2019}, {0x96, 0x2013}, {0x99, 0x2122}, {0x9F, 0x0178},
      {0xA0, 0xA0}, {0xA9, 0xA9},   {0xB0, 0xB0},   {0xFF, 0xFF},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(cp1252_code_point(c.byte), c.code_point) << "byte " << int(c.byte);
  }
}

TEST(cp1252, utf8) {
  const struct {
    std::string text, utf8;
  } cases[] = {
      {"", ""},
      {"Wind 12 kt", "Wind 12 kt"},
      {"\x80", "\xE2\x82\xAC"},
      {"12\xB0", "12\xC2\xB0"},
      {"caf\xE9", "caf\xC3\xA9"},
      {"\x9F\x8C", "\xC5\xB8\xC5\x92"},
      {"\x85", "\xE2\x80\xA6"},
  };
  for (const auto& c : cases) {
    char out[32] = {};
    const std::size_t n = cp1252_to_utf8(c.text, out);
    EXPECT_EQ(std::string(out, n), c.utf8) << c.text;
  }
}

TEST(cp1252, cuts_before_a_character_that_does_not_fit) {
  char out[3] = {};
  EXPECT_EQ(cp1252_to_utf8("a\x80", out), 1u);  // the euro sign needs three more bytes
  EXPECT_EQ(cp1252_to_utf8("ab\xE9", out), 2u);
  EXPECT_EQ(cp1252_to_utf8("\xE9", out), 2u);
}

}  // namespace
}  // namespace platform::os
