// Leading numbers read by the scan rules, whatever the process locale says about decimals.
#include <gtest/gtest.h>

#include <clocale>
#include <string>

#include "platform/os/numbers.h"

namespace {

using platform::os::read_leading_float;
using platform::os::read_leading_int;

// Checks the readers that take a number from the front of a text and ignore what follows it. Each
// row gives a text, whether reading succeeds and the value; for floats it also says whether
// names_non_finite must report the text. A failed read must leave the caller's variable alone. The
// last test repeats float reading under a locale with a decimal comma.
struct float_case {
  const char* text;
  bool ok;
  float value;
  bool non_finite = false;  // refused for what the number is, not for its form
};

TEST(LeadingNumbers, FloatsFollowTheScanRule) {
  const float_case cases[] = {
      {"0.5\t[mass]", true, 0.5f}, {"  -3", true, -3.0f},   {"+2.25x", true, 2.25f},
      {"1e+06 [k]", true, 1e6f},   {".5", true, 0.5f},      {"7.", true, 7.0f},
      {"\r\n 12", true, 12.0f},    {"[mass]", false, 0.0f}, {"", false, 0.0f},
      {"+-1", false, 0.0f},        {"- 1", false, 0.0f},    {"inf", false, 0.0f, true},
      {"nan", false, 0.0f, true},  {"1e39", false, 0.0f, true}, {"-1e39", false, 0.0f, true},
      {"1e999 [s]", false, 0.0f, true}, {"-INF", false, 0.0f, true}, {"name", false, 0.0f},
  };
  for (const float_case& c : cases) {
    // A value that no row expects, so a write on failure would show.
    float v = 42.0f;
    EXPECT_EQ(read_leading_float(c.text, v), c.ok) << c.text;
    EXPECT_FLOAT_EQ(v, c.ok ? c.value : 42.0f) << c.text;
    EXPECT_EQ(platform::os::names_non_finite(c.text), c.non_finite) << c.text;
  }
}

TEST(LeadingNumbers, WholeNumbersStopAtTheFirstOtherCharacter) {
  const struct {
    const char* text;
    bool ok;
    std::int32_t value;
  } cases[] = {
      {"12.7", true, 12},
      {" -4 [n]", true, -4},
      {"+9", true, 9},
      {"2147483647", true, 2147483647},
      {"-2147483648", true, -2147483647 - 1},
      {"2147483648", false, 0},
      {"x1", false, 0},
      {"-", false, 0},
  };
  for (const auto& c : cases) {
    // The rows test both ends of the 32-bit range: 2147483647 is read, and one more is refused
    // rather than wrapped or clamped.
    std::int32_t v = 42;
    EXPECT_EQ(read_leading_int(c.text, v), c.ok) << c.text;
    EXPECT_EQ(v, c.ok ? c.value : 42) << c.text;
  }
}

TEST(LeadingNumbers, ADecimalCommaLocaleChangesNothing) {
  // Copied into a string because a later setlocale call may overwrite the text the pointer refers
  // to.
  const std::string previous = std::setlocale(LC_ALL, nullptr);
  ASSERT_NE(std::setlocale(LC_ALL, "de_DE.UTF-8"), nullptr) << "scripts/install-deps makes it";
  float v = 0.0f;
  const bool ok = read_leading_float("0.5", v);
  float comma = 1.0f;
  const bool comma_ok = read_leading_float("0,5", comma);
  // The locale belongs to the whole process, so it is put back before the results are checked.
  std::setlocale(LC_ALL, previous.c_str());
  EXPECT_TRUE(ok);
  EXPECT_FLOAT_EQ(v, 0.5f);
  EXPECT_TRUE(comma_ok);
  EXPECT_FLOAT_EQ(comma, 0.0f);  // the comma ends the number
}

}  // namespace
