// A panel's files: the kind an instrument's folder name gives, instrument.cfg with its marine
// variants and range defaults, panel.cfg read (bad counts, bad names, keys in capitals) and
// written back byte for byte, and effects.cfg naming textures only inside the panel's folder.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "app/d3d_app.h"
#include "cockpit/panel.h"
#include "scene/scene_proxie.h"
#include "scene_graph/frame.h"
#include "support/panel_fixture.h"
#include "support/temp_folder.h"

namespace {

namespace k = kind_code;

// Counts the matches of part in text, stepping one character past the start of a match, so
// overlapping ones count too: "aa" is found twice in "aaa". The tests use it to prove that a log
// line was written exactly once, or not at all.
int count_of(const std::string& text, const std::string& part) {
  int n = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

// The kind is decided by a substring search whose table order matters, because many keys contain
// others: "hcomp" holds "comp", "ballast" holds "ball" and "dgwind" holds "wind". "airspeed_wind"
// holds both "speed" and "wind" and must give wind, so reordering the table changes what existing
// folder names mean. The search minds capitals, since "Speed" gives no kind, and "sink" shares the
// kind of "vsi".
TEST(InstrumentKind, TheFirstKeyTheNameContainsWinsInTheTableOrder) {
  const struct {
    const char* name;
    std::int32_t kind;
    // Set apart from the kind: "fuel_switch" is a fuel instrument and a switch, while
    // "rotary_selector" is a switch of no kind.
    bool is_switch;
  } cases[] = {
      {"hud_dll", k::dll, false},
      {"dgmap", k::dgmap, false},
      {"dggps", k::dggps, false},
      {"dgradar", k::dgradar, false},
      {"dghud", k::dghud, false},
      {"dgap", k::dgap, false},
      {"dgnav", k::dgnav, false},
      {"dgecho", k::dgecho, false},
      {"dgdock", k::dgdock, false},
      {"dgweapon", k::dgweapon, false},
      {"dglights", k::dglights, false},
      {"dgcamera", k::dgcamera, false},
      {"dgatti", k::dgatti, false},
      {"dgcomp", k::dgcomp, false},
      {"dgspeed", k::dgspeed, false},
      {"dgrpm1", k::dgrpm1, false},
      {"dgrpm2", k::dgrpm2, false},
      {"dgrpm", k::dgrpm, false},
      {"dgfuel", k::dgfuel, false},
      {"dgdepth", k::dgdepth, false},
      {"dgclock", k::dgclock, false},
      {"dgstrip", k::dgstrip, false},
      {"dgsink", k::dgsink, false},
      {"dghoriz", k::dghoriz, false},
      {"dgwind", k::dgwind, false},
      {"dgballast", k::dgballast, false},
      {"dgflow", k::dgflow, false},
      {"dgalt", k::dgalt, false},
      {"dgazipod1", k::dgazipod1, false},
      {"dgazipod2", k::dgazipod2, false},
      {"sailb", k::sailb, false},
      {"sails", k::sails, false},
      {"wind", k::wind, false},
      {"winchb", k::winchb, false},
      {"winchs", k::winchs, false},
      {"speed", k::speed, false},
      {"rpm_dual", k::rpm_dual, false},
      {"rpm1", k::rpm1, false},
      {"rpm2", k::rpm2, false},
      {"rpm", k::rpm, false},
      {"fuel", k::fuel, false},
      {"alt", k::alt, false},
      {"vsi", k::vsi, false},
      {"hcomp", k::hcomp, false},
      {"comp", k::comp, false},
      {"clock", k::clock, false},
      {"horiz", k::horiz, false},
      {"ballast", k::ballast, false},
      {"ball", k::ball, false},
      {"turn", k::turn, false},
      {"accel", k::accel, false},
      {"rudder", k::rudder, false},
      {"hand", k::hand, false},
      {"rotor", k::rotor, false},
      {"torq", k::torq, false},
      {"gyro", k::gyro, false},
      {"adf", k::adf, false},
      {"rmi", k::rmi, false},
      {"ils", k::ils, false},
      {"nsd", k::nsd, false},
      {"vor", k::vor, false},
      {"adi", k::adi, false},
      {"hsi", k::hsi, false},
      {"flaps", k::flaps, false},
      {"car_brakes", k::car_brakes, false},
      {"brakes", k::brakes, false},
      {"trim", k::trim, false},
      {"car_gear", k::car_gear, false},
      {"gear", k::gear, false},
      {"yoke", k::yoke, false},
      {"string", k::string, false},
      {"pthrot", k::pthrot, false},
      {"throt1", k::throt1, false},
      {"throt2", k::throt2, false},
      {"throttle", k::throt, false},
      {"azipod1", k::azipod1, false},
      {"azipod2", k::azipod2, false},
      {"ppitch", k::ppitch, false},
      {"pitch", k::pitch, false},
      {"pmixt", k::pmixt, false},
      {"mixt", k::mixt, false},
      {"manpr", k::manpr, false},
      {"depth", k::depth, false},
      {"flow", k::flow, false},
      {"dive", k::dive, false},
      {"temp", k::temp, false},
      {"volume", k::volume, false},
      {"thrust1", k::thrust1, false},
      {"thrust2", k::thrust2, false},
      {"horn", k::horn, false},
      {"joystl", k::joystl, false},
      {"joystr", k::joystr, false},
      {"engine", k::engine, false},
      {"autop", k::autop, false},
      {"autos", k::autos, false},
      {"cab_lights", k::cab_lights, false},
      {"nav_lights", k::nav_lights, false},
      {"anc_lights", k::anc_lights, false},
      {"quad_mode1", k::quad_mode1, false},
      {"quad_mode2", k::quad_mode2, false},
      {"lights", k::lights, false},
      {"stall", k::stall, false},
      {"park", k::park, false},
      {"reverse", k::reverse, false},
      {"anchor", k::anchor, false},
      {"dock", k::dock, false},
      {"sink", k::vsi, false},
      // Keys inside keys and keys beside keys.
      {"airspeed_wind", k::wind, false},
      {"a_dll_dgmap", k::dll, false},
      {"fuel_switch", k::fuel, true},
      {"rotary_selector", k::none, true},
      {"Speed", k::none, false},
      {"xyz", k::none, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh instrument for each case, so that neither the kind nor the switch flag can be left
    // over from the name before.
    panel_instrument in;
    std::snprintf(in.name, sizeof in.name, "%s", c.name);
    instrument_kind(in);
    EXPECT_EQ(in.kind, c.kind);
    EXPECT_EQ(in.is_switch != 0, c.is_switch);
  }
}

// Instruments loaded from their folders below a panel root, as a panel loads them.
class instrument_folders : public ::testing::Test {
 protected:
  // The log belongs to the global app and outlives a test, so it is emptied first; otherwise the
  // counts of "Failed" lines would include those of earlier tests.
  void SetUp() override {
    app.clear_log();
    create_frame(nullptr, &root_, "panel");
  }
  // surface_panel is global and the marine cases set it, so it goes back to 0 before another test
  // loads an instrument. The instruments are locals of the test bodies and are gone by now, which
  // lets their parent frame be released last.
  void TearDown() override {
    proxie.surface_panel = 0;
    release_frame(&root_);
  }
  // The needle count is passed apart from the one in the cfg text because the two may differ: the
  // test with twelve records writes its folder with 8.
  void write(const std::string& name, const std::string& cfg, int needles = 0) const {
    test_support::write_instrument(folder_, name, cfg, needles);
  }
  // The order matters. The name must be there before instrument_kind looks at it, and the kind and
  // scale must be set before load, which chooses what to read by the kind and multiplies places
  // and sizes by the scale.
  std::unique_ptr<panel_instrument> load(const std::string& name, float scale = 1.0f) {
    auto in = std::make_unique<panel_instrument>();
    std::snprintf(in->name, sizeof in->name, "%s", name.c_str());
    in->scale = scale;
    instrument_kind(*in);
    in->load(root_, &owner_);
    return in;
  }

  test_support::temp_folder folder_;
  // The parent of the instruments' own frames, standing in the place of a panel's root.
  frame* root_ = nullptr;
  panel owner_;
};

// One needle's eight values, each followed by its word.
std::string needle(float value_min, float value_max, float angle_min, float angle_max) {
  // The place and scale are fixed, so a test varies only the range: x 0.01, y 0.02, z 0.03 and
  // scale 2. The string ends in a space so that several needles can be joined behind one "needles"
  // count.
  return "0.01 x 0.02 y 0.03 z 2 scale " + std::to_string(value_min) + " vmin " +
         std::to_string(value_max) + " vmax " + std::to_string(angle_min) + " amin " +
         std::to_string(angle_max) + " amax ";
}

// At scale 0.5 the place and size are halved: x 0.01 becomes 0.005, z 0.03 becomes 0.015 and scale
// 2 becomes 1. The slope is angle span over value span, (5 - 0) / (100 - 0) = 0.05. The second
// needle has 3 for both values, where that division would be by zero, so its slope is 1 instead.
TEST_F(instrument_folders, NeedlesAreReadScaledWithTheirSlopes) {
  write("speed", "2 needles " + needle(0, 100, 0, 5) + needle(3, 3, 1, 2), 2);
  const auto in = load("speed", 0.5f);
  ASSERT_EQ(in->needle_count, 2);
  EXPECT_FLOAT_EQ(in->needles[0].x, 0.005f);
  EXPECT_FLOAT_EQ(in->needles[0].z, 0.015f);
  EXPECT_FLOAT_EQ(in->needles[0].scale, 1.0f);
  EXPECT_FLOAT_EQ(in->needles[0].slope, 0.05f);
  EXPECT_FLOAT_EQ(in->needles[1].slope, 1.0f);  // equal values
  EXPECT_EQ(in->needles[1].root->parent, in->root);
  EXPECT_FLOAT_EQ(in->display_scale, 0.5f);
  EXPECT_EQ(in->kind, k::speed);
}

// An instrument holds at most eight needles. The cfg announces and describes twelve; the count
// must be held to eight before the records are read, and the surplus is dropped without a log
// line.
TEST_F(instrument_folders, MoreThanEightNeedlesReadEightAndTheRestIsNotRead) {
  std::string cfg = "12 needles ";
  for (int i = 0; i < 12; ++i) cfg += needle(0, 1, 0, 1);
  write("alt", cfg, 8);
  EXPECT_EQ(load("alt")->needle_count, 8);
  EXPECT_EQ(count_of(app.log_text(), "Failed"), 0);
}

TEST_F(instrument_folders, AMissingCfgKeepsTheDialWithoutKindOrNeedles) {
  test_support::write_instrument(folder_, "vsi", "");
  // The folder is written whole and loses only its cfg, so the dial can still load. The kind that
  // the name "vsi" gave is then taken back to none, which leaves an instrument that shows its face
  // and has nothing to move.
  std::filesystem::remove(folder_.path() / "instruments/vsi/instrument.cfg");
  const auto in = load("vsi");
  EXPECT_EQ(in->kind, k::none);
  EXPECT_EQ(in->needle_count, 0);
  ASSERT_NE(in->root, nullptr);
  EXPECT_EQ(in->root->child_count, 1);  // the dial
  EXPECT_EQ(count_of(app.log_text(), "Failed to load instruments\\vsi\\instrument.cfg"), 1);
}

// Place and size are multiplied by the scale of 2: 0.1, 0.2 and 0.4 become 0.2, 0.4 and 0.8. The
// colour is packed as alpha, red, green, blue, with the channels clamped first: red 300 becomes
// FF, green 128 is 80, blue -4 becomes 00 and alpha 255 is FF, giving FFFF8000.
TEST_F(instrument_folders, ADigitalCfgGivesTextPlaceColourAndBoldness) {
  write("dgspeed", "0.1 x 0.2 y 0.3 z 0.4 size 300 r 128 g -4 b 255 a 0 bold");
  const auto in = load("dgspeed", 2.0f);
  EXPECT_FLOAT_EQ(in->text_x, 0.2f);
  EXPECT_FLOAT_EQ(in->text_y, 0.4f);
  EXPECT_FLOAT_EQ(in->text_size, 0.8f);
  EXPECT_EQ(in->text_colour, 0xFFFF8000u);  // channels held to 0..255
  EXPECT_EQ(in->bold, 0);
}

// Some kinds replace the range that the file gives, and the slope must follow the replaced range:
// rpm's 0..100 becomes 0..500, so a span of 2 gives 2 / 500 = 0.004 and not 0.02. The marine flag
// changes comp to hcomp and stops throt from nesting its second needle; it changes ball to
// marine_ball only where there is a needle, so the ball without needles stays a ball.
TEST_F(instrument_folders, RangeDefaultsNestingAndMarineVariants) {
  const struct {
    const char* name;
    int needles;
    bool marine;
    std::int32_t kind;
    float value_max;
    bool nested;  // needle 1 under needle 0
  } cases[] = {
      {"rpm", 2, false, k::rpm, 500.0f, false},  // 0..100 read as 0..500
      {"fuel", 1, false, k::fuel, 1.0f, false},  // 0..100 read as 0..1
      {"throt", 2, false, k::throt, 1.0f, true},   {"throt", 2, true, k::throt, 1.0f, false},
      {"horiz", 2, false, k::horiz, 100.0f, true}, {"comp", 1, true, k::hcomp, 100.0f, false},
      {"comp", 1, false, k::comp, 100.0f, false},  {"ball", 1, true, k::marine_ball, 100.0f, false},
      {"ball", 0, true, k::ball, 0.0f, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.name) + (c.marine ? " marine" : ""));
    std::string cfg = std::to_string(c.needles) + " needles ";
    // The needles share one range, 0..100 to 0..2, so the expected slope can be worked out from
    // value_max alone.
    for (int i = 0; i < c.needles; ++i) cfg += needle(0, 100, 0, 2);
    write(c.name, cfg, c.needles);
    // Set before load, because the choice of marine variant is made while loading.
    proxie.surface_panel = c.marine ? 1 : 0;
    const auto in = load(c.name);
    EXPECT_EQ(in->kind, c.kind);
    ASSERT_EQ(in->needle_count, c.needles);
    if (c.needles == 0) continue;
    EXPECT_FLOAT_EQ(in->needles[0].value_max, c.value_max);
    EXPECT_FLOAT_EQ(in->needles[0].slope, 2.0f / c.value_max);
    // A nested needle hangs from needle 0 and so moves along with it; the others are hung
    // elsewhere. With a single needle there is no parent to compare.
    if (c.needles > 1) {
      EXPECT_EQ(in->needles[1].root->parent == in->needles[0].root, c.nested);
    }
    if (c.kind == k::marine_ball) {
      EXPECT_EQ(in->needles[0].root->position_only, 1);
    }
  }
}

// Nothing is written for dgmap here. A missing cfg would leave a "Failed" line, so the clean log
// shows that this kind looks for no files, and the frame without children shows that it gets no
// dial.
TEST_F(instrument_folders, AWindowKindGetsItsFrameOnly) {
  const auto in = load("dgmap");
  ASSERT_NE(in->root, nullptr);
  EXPECT_EQ(in->root->child_count, 0);
  EXPECT_EQ(in->kind, k::dgmap);
  EXPECT_EQ(count_of(app.log_text(), "Failed"), 0);
}

// panel.cfg as the program reads it: instruments, their places and the log.
class panel_cfg : public ::testing::Test {
 protected:
  void SetUp() override { app.clear_log(); }
  test_support::temp_folder folder_;
};

// Bad input costs the instrument or setting it touches, not the file: load_cfg still succeeds in
// these cases. A refused name takes its settings with it, so its 0.3 [xpos] must not land on the
// next instrument, which keeps its own 0.2. The announced count is an upper limit, cut to a whole
// number (2.9 admits two of three names), and a negative or NaN count admits none.
TEST_F(panel_cfg, FilesGiveInstrumentsPlacesAndOneLineForEachBadName) {
  const std::string long_name(64, 'a');
  const struct {
    const char* what;
    std::string text;
    int count;
    const char* first;  // the first instrument's name
    // The place after scaling: in the plain case 0.2 times the panel's scale of 0.5 is 0.1. It
    // stays 0 where the key or number is not accepted, as with "[xpos]x" or "inf".
    float first_x;
    int failures;
  } cases[] = {
      {"plain", "0.5 [scale] 2 [instruments] speed [name] 0.2 [xpos] alt [name]", 2, "speed", 0.1f,
       0},
      {"keys in capitals", "1 [INSTRUMENTS] speed [Name] 0.2 [XPOS]", 1, "speed", 0.2f, 0},
      {"a trailing character", "1 [instruments] speed [name] 0.2 [xpos]x", 1, "speed", 0.0f, 0},
      {"settings before the first name", "1 [instruments] 0.2 [xpos] speed [name]", 1, "speed",
       0.0f, 0},
      {"count above 128", "200 [instruments] speed [name] alt [name]", 2, "speed", 0.0f, 0},
      {"three listed, two named", "3 [instruments] speed [name] alt [name]", 2, "speed", 0.0f, 0},
      {"two listed, three named", "2.9 [instruments] speed [name] alt [name] vsi [name]", 2,
       "speed", 0.0f, 0},
      {"negative count", "-5 [instruments] speed [name]", 0, nullptr, 0.0f, 0},
      {"NaN count", "nan [instruments] speed [name]", 0, nullptr, 0.0f, 0},
      {"a 64-character name",
       "2 [instruments] " + long_name + " [name] 0.3 [xpos] speed [name] 0.2 [xpos]", 1, "speed",
       0.2f, 1},
      {"a name outside its folder",
       "2 [instruments] ..\\x [name] 0.3 [xpos] speed [name] 0.2 [xpos]", 1, "speed", 0.2f, 1},
      {"a number unread", "1 [instruments] speed [name] inf [xpos] 0.2 [ypos]", 1, "speed", 0.0f,
       0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Emptied for each case, since the failures are counted per file and not over the whole table.
    app.clear_log();
    folder_.write("p/panel.cfg", c.text);
    panel p;
    ASSERT_TRUE(p.load_cfg("p"));
    EXPECT_EQ(p.instrument_count, c.count);
    // Null in the cases that expect no instrument, where instruments[0] must not be followed.
    if (c.first) {
      ASSERT_GE(p.instrument_count, 1);
      EXPECT_STREQ(p.instruments[0]->name, c.first);
      EXPECT_FLOAT_EQ(p.instruments[0]->x, c.first_x);
    }
    EXPECT_EQ(count_of(app.log_text(), "Failed to load"), c.failures) << app.log_text();
  }
}

TEST_F(panel_cfg, AMissingFileIsLoggedAndLeavesThePanelEmpty) {
  panel p;
  EXPECT_FALSE(p.load_cfg("nowhere"));
  EXPECT_EQ(count_of(app.log_text(), "Failed to load nowhere\\panel.cfg"), 1);
  EXPECT_EQ(p.instrument_count, 0);
}

// The name becomes part of a path, so separators and ".." are refused, as is a name of 120
// characters. A refusal leaves the stored name empty rather than cut short and logs one line; 119
// characters still pass.
TEST_F(panel_cfg, ANameThatIsNotOneShortComponentLeavesThePanelEmpty) {
  for (const std::string& bad : {std::string(120, 'p'), std::string("a\\b"), std::string("..")}) {
    app.clear_log();
    panel p;
    EXPECT_FALSE(p.set_name(bad));
    EXPECT_STREQ(p.name, "");
    EXPECT_EQ(count_of(app.log_text(), "Failed to load panels\\"), 1);
  }
  panel p;
  EXPECT_TRUE(p.set_name(std::string(119, 'p')));
}

// What the writer gives for a panel: the reader's file back, byte for byte.
constexpr const char* written_panel =
    "0.05\t[xpos]\n-0.1\t[ypos]\n0\t[zpos]\n0.5\t[scale]\n2\t[instruments]\n\n"
    "speed\t[name]\n0.15\t[xpos]\n-0.25\t[ypos]\n0\t[zpos]\n0.07\t[scale]\n0\t[alfa]\n"
    "0.5\t[beta]\n1e-07\t[gama]\n\n"
    "dgclock\t[name]\n-0.3\t[xpos]\n0.125\t[ypos]\n0.01\t[zpos]\n1\t[scale]\n-1.5\t[alfa]\n"
    "0\t[beta]\n0\t[gama]\n\n";

// Places are held multiplied by the combined scale, so saving has to divide it out again. With an
// owner's scale of 4 and the file's 0.5, x 0.15 is held as 0.3 and must come back as 0.15. The
// file is written once, before the loop, so the second round reads what the first one saved.
TEST_F(panel_cfg, SavingAfterLoadingWritesTheFileBack) {
  folder_.write("p/panel.cfg", written_panel);
  for (const float owner_scale : {2.0f, 4.0f}) {  // combined 1 and 2
    SCOPED_TRACE(owner_scale);
    panel p;
    // Set before load_cfg, which multiplies it by the scale in the file.
    p.combined_scale = owner_scale;
    ASSERT_TRUE(p.load_cfg("p"));
    EXPECT_FLOAT_EQ(p.instruments[0]->x, 0.15f * owner_scale * 0.5f);
    ASSERT_TRUE(p.save("p"));
    EXPECT_EQ(folder_.read("p/panel.cfg"), written_panel);
  }
}

// With a combined scale of 0 the place is held as 0.2 x 0 = 0 and the scale cannot be divided out
// again. The writer then gives the held 0 instead of an infinity or NaN that the reader would not
// accept.
TEST_F(panel_cfg, SavingAtAnUnusableScaleWritesTheHeldValues) {
  panel p;
  p.combined_scale = 0.0f;
  folder_.write("p/panel.cfg", "1 [instruments] speed [name] 0.2 [xpos]");
  ASSERT_TRUE(p.load_cfg("p"));
  ASSERT_TRUE(p.save("p"));
  EXPECT_NE(folder_.read("p/panel.cfg").find("speed\t[name]\n0\t[xpos]"), std::string::npos);
}

// Saving does not create the folder; it returns false and logs the path once.
TEST_F(panel_cfg, AFolderThatCannotBeWrittenIsLogged) {
  panel p;
  EXPECT_FALSE(p.save("missing\\folder"));
  EXPECT_EQ(count_of(app.log_text(), "Failed to save missing\\folder\\panel.cfg"), 1);
}

// A texture name that climbs out of the panel's folder is refused with one log line, and reading
// goes on to the next record. The count at the top is 3 and never.bmp stands in the fourth record,
// so its name must not appear in the log at all.
TEST_F(panel_cfg, EffectsNameTexturesInsideThePanelFolderOnly) {
  panel p;
  test_support::make_panel_root(p, nullptr);
  folder_.write("p/effects.cfg",
                "3\r\npanel.x 0.5 2 ..\\outside.bmp\r\npanel.x 0.5 2 rivets.bmp\r\n"
                "panel.x nan 2 more.bmp\r\nface 0.5 2 ..\\never.bmp\r\n");
  p.load_effects("p");
  EXPECT_EQ(count_of(app.log_text(), "Failed to load ..\\outside.bmp"), 1);
  EXPECT_EQ(count_of(app.log_text(), "never.bmp"), 0);  // past an unreadable record: not read
}

}  // namespace
