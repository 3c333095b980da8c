// Joystick scheme files: their names, the written format, the round trip, the file kept
// without a controller or when it is no plain file, and files that do not fit or hold bad
// input.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <memory>
#include <string>

#include "app/d3d_app.h"
#include "app/joystick_input.h"
#include "platform/input/virtual_joystick.h"
#include "platform/os/settings.h"
#include "support/temp_folder.h"

namespace {

// The parts of the record a scheme carries.
struct scheme_tables {
  // Slot i of both arrays makes pair i of the file's actions table. In an axis code the low byte
  // is the axis counted from 1 and the high byte is the device, so 0x0107 is axis 7 of device 1; 0
  // means unbound.
  std::array<std::uint16_t, 64> axis{}, button{};
  // One bit set for each of the eight devices, bit 0 being X.
  std::array<std::uint16_t, 8> enabled{};
  // Eight devices with seven scales each, flattened in the record's order, where the slider is
  // fourth and not last as in the file.
  std::array<float, 56> scales{};
  // Floats compare exactly here, so a scale that came back from text slightly rounded would fail
  // the round trip.
  bool operator==(const scheme_tables&) const = default;
};

// Takes a snapshot by value, so a test can change or reload the record and still compare against
// the earlier state.
scheme_tables tables_of(const joystick_input& j) {
  scheme_tables t;
  std::copy(std::begin(j.action_axis), std::end(j.action_axis), t.axis.begin());
  std::copy(std::begin(j.action_button), std::end(j.action_button), t.button.begin());
  std::copy(std::begin(j.axis_enabled), std::end(j.axis_enabled), t.enabled.begin());
  // Rows of a two-dimensional array lie one after another, so 8 x 7 scales can be copied as one
  // run of 56.
  std::copy(&j.axis_scales[0][0], &j.axis_scales[0][0] + 56, t.scales.begin());
  return t;
}

TEST(SchemeNames, AreDefaultsOrASingleComponent) {
  struct name_case {
    const char* name;
    const char* path;  // null: refused
  };
  const name_case cases[] = {
      {"", "defaults.cfg"},   {"glider", "glider.cfg"}, {"my scheme", "my scheme.cfg"},
      {"../glider", nullptr}, {"a/b", nullptr},         {"a\\b", nullptr},
      {"c:glider", nullptr},  {"..", nullptr},
  };
  for (const name_case& c : cases) {
    // Starts out non-empty so that a refused name is seen to clear the path, not merely to leave
    // it alone.
    std::string path = "left over";
    EXPECT_EQ(joystick_input::scheme_path(c.name, path), c.path != nullptr) << c.name;
    EXPECT_EQ(path, c.path ? c.path : "") << c.name;
  }
}

// SetUp attaches no controller; a test calls connect() when it needs one, which leaves the case
// without a controller testable.
class Schemes : public ::testing::Test {
 protected:
  static constexpr const char* stick_name = "Scheme Stick";

  void SetUp() override {
    platform::os::set_settings_file((folder.path() / "registry.txt").string());
  }
  void TearDown() override {
    // The record lets go of the device while the software controller still exists, since stick is
    // destroyed only with the fixture, after TearDown.
    controls.release();
    platform::os::set_settings_file("");
  }
  void connect() {
    // The controller must exist before init() looks for devices. Seven axes and a hat give the
    // full axis set 0xFF that later tests expect.
    stick = std::make_unique<platform::input::virtual_joystick>(stick_name, 7, 8, 1);
    ASSERT_EQ(controls.init(), platform::os::s_ok);
    ASSERT_EQ(controls.device_count, 1) << "another controller is attached to this machine";
  }
  // A file made for the connected controller, with the given sections after its header.
  static std::string for_this_stick(const std::string& sections) {
    // The count and the name must match what connect() attaches, or apply_scheme refuses the whole
    // text before reaching the sections under test.
    return "1\t[joysticks_num]\n" + std::string(stick_name) + "\n\n" + sections;
  }

  test_support::temp_folder folder;
  std::unique_ptr<platform::input::virtual_joystick> stick;
  joystick_input controls;
};

TEST_F(Schemes, SavedSchemesReadBackAndKeepTheirFormat) {
  connect();
  controls.action_axis[5] = 0x0003;
  controls.action_button[63] = 0x0020;
  // Written in decimal: 0x15 appears as 21 at the start of device 0's line, just as button code
  // 0x0020 appears as 32.
  controls.axis_enabled[0] = 0x15;
  controls.axis_scales[0][3] = -0.5f;  // the slider
  controls.axis_scales[0][4] = 1.25f;  // X rotation
  controls.axis_scales[7][0] = 2.0f;
  const scheme_tables saved = tables_of(controls);
  ASSERT_TRUE(controls.save_scheme("mine.cfg"));

  const std::string text = folder.read("mine.cfg");
  EXPECT_TRUE(
      text.starts_with("1\t[joysticks_num]\nScheme Stick\n\n64\t[joystick_actions]\n1\t1\n"));
  EXPECT_NE(text.find("\n3\t6\n"), std::string::npos);  // slot 5: axis 3 (Z), button 6
  EXPECT_NE(text.find("\n0\t32\n\n8\t[joystick_axes]\n21\t1\t1\t1\t1.25\t1\t1\t-0.5\n"),
            std::string::npos)
      << "scales in axis order, the slider last";
  EXPECT_TRUE(text.ends_with("\n0\t2\t1\t1\t1\t1\t1\t1\n"));

  controls.reset_actions();
  controls.axis_enabled[0] = 0;
  // Without a difference at this point, the equality after loading would hold even if load_scheme
  // did nothing.
  ASSERT_NE(tables_of(controls), saved);
  EXPECT_TRUE(controls.load_scheme("mine.cfg"));
  EXPECT_EQ(tables_of(controls), saved);
  EXPECT_EQ(controls.scheme_text(), text);
}

TEST_F(Schemes, SavingWithoutAControllerKeepsTheFileAndSaysSo) {
  folder.write("defaults.cfg", "old scheme");
  // The log is compared as a whole below, so it must hold nothing from before, and it is read
  // before the second save can add to it.
  app.clear_log();
  EXPECT_FALSE(controls.save_scheme("defaults.cfg"));
  EXPECT_EQ(folder.read("defaults.cfg"), "old scheme");
  EXPECT_EQ(app.log_text(), "No joystick connected: defaults.cfg not saved\n");
  EXPECT_FALSE(controls.save_scheme("new.cfg"));
  EXPECT_FALSE(std::filesystem::exists(folder.path() / "new.cfg"));
}

TEST_F(Schemes, OnlyPlainFilesAreReadOrReplaced) {
  connect();
  std::filesystem::create_directory(folder.path() / "folder.cfg");
  // Opening a pipe blocks until the other end is opened, so a save or load that did not check the
  // file type first would hang the test.
  ASSERT_EQ(mkfifo((folder.path() / "pipe.cfg").c_str(), 0600), 0);
  for (const char* name : {"folder.cfg", "pipe.cfg"}) {
    EXPECT_FALSE(controls.save_scheme(name)) << name;  // a pipe would block the writer
    EXPECT_FALSE(controls.load_scheme(name)) << name;
  }
  EXPECT_TRUE(std::filesystem::is_fifo(folder.path() / "pipe.cfg"));
}

TEST_F(Schemes, FilesForOtherControllersChangeNothing) {
  connect();
  const scheme_tables defaults = tables_of(controls);
  // Well-formed tables whose values differ from the defaults, so even a partly applied file would
  // show up in the comparison.
  const std::string tables =
      "\n64\t[joystick_actions]\n5\t6\n\n1\t[joystick_axes]\n3 2 2 2 2 2 2 2\n";
  // The last case gives its length of 19 explicitly, because a string built from the bare literal
  // would end at the leading zero byte.
  const std::string cases[] = {
      "2\t[joysticks_num]\nScheme Stick\nScheme Stick\n" + tables,
      "1\t[joysticks_num]\nOther Stick\n" + tables,
      "1\t[joysticks_num]\nScheme Stick \n" + tables,  // names compare exactly
      tables,                                          // no controller section at all
      "",
      std::string("\0\xff[joysticks_num]\n\x01", 19),
  };
  for (const std::string& text : cases) {
    EXPECT_FALSE(controls.apply_scheme(text)) << text;
    EXPECT_EQ(tables_of(controls), defaults) << text;
  }
  EXPECT_FALSE(controls.load_scheme("absent.cfg"));
  EXPECT_EQ(tables_of(controls), defaults);
}

TEST_F(Schemes, BadInputKeepsDefaultsWhereItCannotBeRead) {
  connect();
  struct bad_case {
    const char* what;
    std::string text;
    // Expectations: pair 0 and 1 of the action tables, device 0's axis set.
    std::uint16_t axis0, button0, axis1, button1, enabled0;
  };
  const std::uint16_t present = 0xFF;  // the default: every axis and the hat
  const bad_case cases[] = {
      {"no action section", for_this_stick("1\t[joystick_axes]\n3 2 2 2 2 2 2 2\n"), 0, 1, 0, 2, 3},
      {"a bad number ends its table",
       for_this_stick("3\t[joystick_actions]\n7\t8\n9\tx\n10 11\n"
                      "\n1\t[joystick_axes]\n5 1 1 1 1 1 1 1\n"),
       7, 8, 0, 2, 5},
      {"numbers beyond 16 bits", for_this_stick("2\t[joystick_actions]\n70000 1\n2 2\n"), 0, 1, 0,
       2, present},
      {"negative and fractional codes",
       for_this_stick(
           "2\t[joystick_actions]\n-1 4\n1.5 2\n1\t[joystick_axes]\n1.5 1 1 1 1 1 1 1\n"),
       0, 1, 0, 2, present},
      {"a bad scale drops its group", for_this_stick("1\t[joystick_axes]\n9 1 1 nan 1 1 1 1\n"), 0,
       1, 0, 2, present},
      {"tables cut short", for_this_stick("64\t[joystick_actions]\n4 5\n6"), 4, 5, 0, 2, present},
      {"no count", for_this_stick("[joystick_actions]\n4 5\n"), 0, 1, 0, 2, present},
  };
  // The header matches in each case, so apply_scheme returns true even when a section is unusable.
  // A pair or group is taken whole or not at all: "9 x" leaves pair 1 at 0 and 2, yet the axes
  // section after it still sets 5.
  for (const bad_case& c : cases) {
    SCOPED_TRACE(c.what);
    // Clears the axis codes that init() mapped, leaving pair 0 as 0 and 1 and pair 1 as 0 and 2,
    // the values expected where nothing was read.
    controls.reset_actions();
    controls.axis_enabled[0] = present;
    EXPECT_TRUE(controls.apply_scheme(c.text));
    EXPECT_EQ(controls.action_axis[0], c.axis0);
    EXPECT_EQ(controls.action_button[0], c.button0);
    EXPECT_EQ(controls.action_axis[1], c.axis1);
    EXPECT_EQ(controls.action_button[1], c.button1);
    EXPECT_EQ(controls.axis_enabled[0], c.enabled0);
  }
}

TEST_F(Schemes, EntriesBeyondTheTablesAreReadPastAndTheRestStillApplies) {
  connect();
  std::string sections = "70\t[joystick_actions]\n";
  // Axis codes run from 300 and buttons from 0, so swapped columns would be noticed. Slot 63 gets
  // 363 and 63; pairs 64 to 69 have no slot but must be consumed for the axes section to be found.
  for (int i = 0; i < 70; ++i)
    sections += std::to_string(i + 300) + "\t" + std::to_string(i) + "\n";
  sections += "\n9\t[joystick_axes]\n";
  for (int i = 0; i < 9; ++i) sections += std::to_string(i) + "\t1\t2\t3\t4\t5\t6\t7\n";
  ASSERT_TRUE(controls.apply_scheme(for_this_stick(sections)));
  EXPECT_EQ(controls.action_axis[63], 363);
  EXPECT_EQ(controls.action_button[63], 63);
  // Group 7 fills the last device. A ninth group stored over it would leave 8 here.
  EXPECT_EQ(controls.axis_enabled[7], 7);
  // File columns X, Y, Z, Rx, Ry, Rz, slider into the record's X, Y, Z, slider, Rx, Ry, Rz.
  const float in_record[7] = {1, 2, 3, 7, 4, 5, 6};
  for (int i = 0; i < 7; ++i) EXPECT_EQ(controls.axis_scales[7][i], in_record[i]) << i;
}

TEST_F(Schemes, ReadingStopsAfterAHundredEmptyLinesAndReadsLongLinesCut) {
  connect();
  const std::string section = "1\t[joystick_actions]";
  const std::string actions = section + "\n4 5\n";
  const std::string header = "1\t[joysticks_num]\nScheme Stick\n";
  struct stop_case {
    std::string text;
    std::uint16_t axis0;
  };
  // The header ends its own last line, so each added newline is one empty line: 99 are tolerated,
  // the hundredth stops reading. In the last case 250 spaces, the count and a tab leave room for
  // only four characters of the key.
  const stop_case cases[] = {
      {header + std::string(99, '\n') + actions, 4},
      {header + std::string(100, '\n') + actions, 0},
      {header + std::string(256, 'x') + "\n" + actions, 4},
      {header + std::string(1000, 'x') + "\n" + actions, 4},  // read on past a long line
      {header + section + std::string(300, ' ') + "\n4 5\n", 4},
      // The line is its first 256 characters: a key beyond them is not seen.
      {header + std::string(250, ' ') + section + "\n4 5\n", 0},
  };
  for (const stop_case& c : cases) {
    // Needed between cases, as a 4 left by the one before would hide that nothing was read.
    controls.reset_actions();
    controls.apply_scheme(c.text);
    EXPECT_EQ(controls.action_axis[0], c.axis0) << c.text.size();
  }
}

}  // namespace
