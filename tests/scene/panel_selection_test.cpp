// The external panel's selection file: the default of each vehicle type and its variants, a
// vehicle's own panel.cfg, the compass without a vehicle, the same file not read twice, and the
// refusal of a panel name that could leave its folder.
#include <gtest/gtest.h>

#include <string>

#include "app/d3d_app.h"
#include "scene/scene.h"
#include "scene/scene_proxie.h"
#include "support/temp_folder.h"
#include "vehicles/vehicle.h"
#include "vehicles/vehicle_fixture.h"

namespace {

// Checks which selection file the global world picks for the current vehicle and what it takes
// from it. SetUp writes each default file with its index in this table as the panel number, so the
// name in external_panel_placement tells which file was read: boat, at index 14, gives panel_14.
// panel_of writes a vehicle, makes it current and then asks for its panel. world remembers the
// last path it loaded and does not read that file again, so TearDown clears the path for the next
// test.
constexpr const char* selection_files[] = {
    "hang_glider", "para_glider", "ultralight", "twin",     "glider",    "plane",
    "trike",       "paraplane",   "autogyro",   "helicopter", "car",     "boat_azipod",
    "boat_twin",   "sail",        "boat",       "sub",      "balloon",   "quadrotor",
    "compass"};

class PanelSelection : public ::testing::Test {
 protected:
  void SetUp() override {
    // Tests here look at the log's text, so earlier lines must be gone.
    app.clear_log();
    // Each selection file names a panel by its own number.
    for (int i = 0; i < static_cast<int>(std::size(selection_files)); ++i) {
      folder.write(std::string("panels/") + selection_files[i] + ".cfg",
                   std::to_string(i) + " panel_number\r\n");
    }
  }
  void TearDown() override {
    world.remove_all_vehicles();
    world.panel_selection_path[0] = '\0';
  }
  // Loads the vehicle of the vehicle.cfg, makes it current and selects its panel.
  bool panel_of(const std::string& name, const std::string& cfg) {
    folder.write("vehicles/" + name + "/vehicle.cfg", cfg);
    folder.write("vehicles/" + name + "/vehicle.x", vehicle_test::box_model(-1, 0, -2, 1, 1, 2));
    // Removing the old vehicles gives the new one index 0, which select_vehicle below relies on.
    world.remove_all_vehicles();
    EXPECT_TRUE(world.add_vehicle(name.c_str())) << name;
    world.select_vehicle(0, 1);
    // With no path given, the file is chosen from the current vehicle.
    return world.load_panel(nullptr);
  }
  static std::string panel() { return world.external_panel_placement.name; }
  static std::string panel_number(const char* file) {
    for (int i = 0; i < static_cast<int>(std::size(selection_files)); ++i)
      if (std::string(file) == selection_files[i]) return "panel_" + std::to_string(i);
    return "";
  }
  test_support::temp_folder folder;
};

TEST_F(PanelSelection, EachTypeAndVariantHasItsDefaultFile) {
  // A type alone gives its plain file; 2 [num_props] turns plane into twin, and 1 [has_sails]
  // turns boat into sail. Azipods win over sails when both are set.
  const struct {
    const char* cfg;
    const char* file;
  } cases[] = {
      {"hang_glider [type]\n", "hang_glider"}, {"para_glider [type]\n", "para_glider"},
      {"ultra_light [type]\n", "ultralight"},  {"glider [type]\n", "glider"},
      {"airplane [type]\n", "plane"},          {"airplane [type]\n2 [num_props]\n", "twin"},
      {"trike [type]\n", "trike"},             {"paraplane [type]\n", "paraplane"},
      {"autogyro [type]\n", "autogyro"},       {"helicopter [type]\n", "helicopter"},
      {"auto [type]\n", "car"},                {"boat [type]\n", "boat"},
      {"boat [type]\n1 [has_sails]\n", "sail"},
      {"boat [type]\n1 [has_sails]\n1 [has_azipods]\n", "boat_azipod"},
      {"sub [type]\n", "sub"},                 {"balloon [type]\n", "balloon"},
      {"quad_rotor [type]\n", "quadrotor"},
  };
  int n = 0;
  for (const auto& c : cases) {
    // A new folder each time: the file read last is not read again.
    ASSERT_TRUE(panel_of("V" + std::to_string(n++), c.cfg)) << c.cfg;
    EXPECT_EQ(std::string(world.panel_selection_path), std::string("panels\\") + c.file + ".cfg");
    world.panel_selection_path[0] = '\0';
    EXPECT_EQ(panel(), panel_number(c.file)) << c.cfg;
    EXPECT_STREQ(proxie.load_folder, "");
  }
}

TEST_F(PanelSelection, AVehiclesOwnFileWinsAndNoVehicleGivesTheCompass) {
  // The value stands before its key, and a key counts wherever it occurs in the word, so 2
  // xpanel_xx sets x to 2. No pair names gama, which comes out as 1.
  folder.write("vehicles/Own/panel.cfg", "0.5 panel_scale 2 xpanel_xx 7 panel_number 9 panel_number\n");
  ASSERT_TRUE(panel_of("Own", "boat [type]\n"));
  EXPECT_EQ(panel(), "panel_9") << "the last pair wins";
  EXPECT_FLOAT_EQ(world.external_panel_placement.scale, 0.5f);
  EXPECT_FLOAT_EQ(world.external_panel_placement.x, 2.0f) << "keys anywhere in the word";
  EXPECT_FLOAT_EQ(world.external_panel_placement.gama, 1.0f);
  EXPECT_EQ(proxie.surface_panel, 1);

  world.remove_all_vehicles();
  ASSERT_TRUE(world.load_panel(nullptr));
  EXPECT_EQ(panel(), panel_number("compass"));
  EXPECT_EQ(proxie.surface_panel, 0);
}

TEST_F(PanelSelection, TheSameFileIsReadOnceAndAMissingOneEachTime) {
  ASSERT_TRUE(world.load_panel("panels\\boat.cfg"));
  // If the file were read again, the name would become panel_3 and not panel_14.
  folder.write("panels/boat.cfg", "3 panel_number\n");
  ASSERT_TRUE(world.load_panel("panels\\boat.cfg"));
  EXPECT_EQ(panel(), panel_number("boat")) << "not read again";

  app.clear_log();  // the panel the file names has no folder here
  for (int i = 0; i < 2; ++i) EXPECT_FALSE(world.load_panel("panels\\missing.cfg"));
  EXPECT_EQ(app.log_text(),
            "Failed to load panels\\missing.cfg\nFailed to load panels\\missing.cfg\n");
  // boat.cfg now says 3, so panel_14 shows that the two failed loads left the remembered path as
  // it was.
  ASSERT_TRUE(world.load_panel("panels\\boat.cfg"));
  EXPECT_EQ(panel(), panel_number("boat")) << "the missing file was not remembered";
}

TEST_F(PanelSelection, APanelNameMustBeOneComponentThatFits) {
  // The number 1e12 is too big for an int and is held at 2147483647, and panel_number inside
  // panel_number_not is enough for a key. As the last pair it hides what the names before it did.
  folder.write("panels/named.cfg", "cockpit panel_name ..\\x panel_name " + std::string(40, 'n') +
                                       " panel_name 1e12 panel_number_not\n");
  ASSERT_TRUE(world.load_panel("panels\\named.cfg"));
  EXPECT_EQ(panel(), "panel_2147483647");
  // Here the refused name comes last, so cockpit must survive it.
  folder.write("panels/named2.cfg", "cockpit panel_name ..\\x panel_name\n");
  ASSERT_TRUE(world.load_panel("panels\\named2.cfg"));
  EXPECT_EQ(panel(), "cockpit");
  EXPECT_NE(app.log_text().find("Panel name refused ..\\x"), std::string::npos);
}

}  // namespace
