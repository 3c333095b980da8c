// The vehicle catalogue built from the vehicle folders, and the merge of a legacy folder into
// "vehicles" that comes before it: what moves, what stays, and links moved as links.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "app/d3d_app.h"
#include "scene/scene_proxie.h"
#include "support/temp_folder.h"

namespace {

namespace fs = std::filesystem;

// Each test lays out vehicle folders in a fresh temporary folder, runs index_vehicles or
// move_folder on the shared proxie, then checks the catalogue arrays or what is left on disk. The
// arrays run in parallel: one index gives a vehicle's name, type, size and features. Files are
// written through the folder helper but often checked by relative path, so the tests count on the
// temporary folder being the current directory.
class Catalogue : public ::testing::Test {
 protected:
  void SetUp() override { app.clear_log(); }
  void vehicle(const std::string& name, const std::string& cfg) {
    folder.write("vehicles/" + name + "/vehicle.cfg", cfg);
  }
  // The entry of a folder name, or -1.
  static int entry(const std::string& name) {
    // Only slots below catalogue_count belong to the current catalogue; proxie outlives each test,
    // so anything past the count is not to be trusted as an entry.
    for (int i = 0; i < proxie.catalogue_count; ++i)
      if (name == proxie.catalogue_names[i]) return i;
    return -1;
  }
  test_support::temp_folder folder;
};

TEST_F(Catalogue, TypesSizesAndFeaturesComeFromTheLinesThatHoldTheirKeys) {
  const struct {
    const char* name;
    std::string cfg;
    int type;
    float size;
    // Bits: 1 for sails, 2 for amphib and 4 for jet on the engine line, 8 for two propellers but
    // not for one. "Jet" therefore gives 4 | 8, while "Both" gives 2 | 4 although its engine line
    // starts with slashes.
    std::uint32_t features;
  } cases[] = {
      {"Kite", "hang_glider [type]\r\n9.5 [wing_span]\r\n", 1, 9.5f, 0},
      {"Sailplane", "glider [type]\n", 4, 0.0f, 0},
      {"Gyro", "autogyro [type]\n", 8, 0.0f, 0},
      {"Jeep", "auto [type]\n1 [engine_type] amphib\n", 10, 0.0f, 2},
      {"Sub", "submarine [type]\n", 12, 0.0f, 0},
      {"Jet", "airplane [type]\n3 [engine_type] jet\n2 [num_props]\n", 5, 0.0f, 4 | 8},
      {"Both", "boat [type]\n// waterjet amphib [engine_type]\n1 [num_props]\n", 11, 0.0f, 2 | 4},
      {"Yacht", "boat [type]\n12 [boat_length]\n1 [has_sails]\n", 11, 12.0f, 1},
      {"Untyped", "10 [boat_length]\n", 0, 10.0f, 0},
      {"Late", "glider [type]\n" + std::string(100, '\n') + "boat [type]\n", 4, 0.0f, 0},
      {"Long", std::string(130, ' ') + "boat [type]\n", 0, 0.0f, 0},
  };
  for (const auto& c : cases) vehicle(c.name, c.cfg);
  proxie.index_vehicles();
  EXPECT_EQ(proxie.catalogue_count, static_cast<int>(std::size(cases)));
  for (const auto& c : cases) {
    // Found by name, so the order in which the folders are catalogued does not matter.
    const int i = entry(c.name);
    ASSERT_GE(i, 0) << c.name;
    EXPECT_EQ(proxie.catalogue_types[i], c.type) << c.name;
    EXPECT_FLOAT_EQ(proxie.catalogue_sizes[i], c.size) << c.name;
    EXPECT_EQ(proxie.catalogue_features[i], c.features) << c.name;
  }
}

TEST_F(Catalogue, NamesThatCannotBeAFolderFilesAndFoldersWithoutCfgAreSkipped) {
  vehicle("Good", "boat [type]\n");
  vehicle(std::string(45, 'n'), "boat [type]\n");
  folder.write("vehicles/plain.cfg", "boat [type]\n");
  folder.write("vehicles/Empty/readme.txt", "no cfg\n");
  proxie.index_vehicles();
  ASSERT_EQ(proxie.catalogue_count, 1);
  EXPECT_STREQ(proxie.catalogue_names[0], "Good");
  // SetUp cleared the log, so a match here comes from this test's own skipped folders.
  EXPECT_NE(app.log_text().find(std::string(45, 'n')), std::string::npos);
  EXPECT_NE(app.log_text().find("Empty"), std::string::npos);
}

TEST_F(Catalogue, AtMost1023FoldersAreCatalogued) {
  for (int i = 0; i < 1030; ++i) vehicle("v" + std::to_string(i), "boat [type]\n");
  proxie.index_vehicles();
  EXPECT_EQ(proxie.catalogue_count, 1023);
  // Index 1022 is the last of the 1023 entries; its type shows that it was filled in, not merely
  // counted.
  EXPECT_EQ(proxie.catalogue_types[1022], 11);
}

TEST_F(Catalogue, BinaryLinesAreCutWithoutHarm) {
  std::string junk(5000, '\0');
  // Every seventh byte runs from 0x80 to 0xE3, negative where char is signed, with zeros between.
  // None is a line feed, so the noise is one line of 5000 bytes and the type line after it must
  // still be read.
  for (std::size_t i = 0; i < junk.size(); i += 7) junk[i] = static_cast<char>(0x80 + i % 100);
  vehicle("Noise", junk + "\nboat [type]\n");
  proxie.index_vehicles();
  ASSERT_EQ(proxie.catalogue_count, 1);
  EXPECT_EQ(proxie.catalogue_types[0], 11);
}

TEST_F(Catalogue, ALegacyFolderMergesIntoVehiclesAndGoesWhenEmpty) {
  folder.write("boats/Dinghy/vehicle.cfg", "boat [type]\n");
  folder.write("boats/Dinghy/sub/part.x", "x");
  // Indexing alone does the merge, before it reads the folders, so the moved boat is already in
  // the catalogue.
  proxie.index_vehicles();
  EXPECT_FALSE(fs::exists("boats"));
  EXPECT_EQ(folder.read("vehicles/Dinghy/sub/part.x"), "x");
  EXPECT_EQ(entry("Dinghy"), 0);
}

TEST_F(Catalogue, ANameTakenInTheDestinationStaysWhereItWas) {
  folder.write("vehicles/Dinghy/vehicle.cfg", "glider [type]\n");
  folder.write("boats/Dinghy/vehicle.cfg", "boat [type]\n");
  folder.write("boats/Dinghy/extra.txt", "moved");
  proxie.move_folder("boats", "vehicles");
  // The merge goes file by file: the clashing cfg stays on both sides with its own content, while
  // extra.txt, whose name is free, moves across.
  EXPECT_EQ(folder.read("vehicles/Dinghy/vehicle.cfg"), "glider [type]\n");
  EXPECT_EQ(folder.read("boats/Dinghy/vehicle.cfg"), "boat [type]\n");
  EXPECT_EQ(folder.read("vehicles/Dinghy/extra.txt"), "moved");
  EXPECT_FALSE(fs::exists("boats/Dinghy/extra.txt"));
}

TEST_F(Catalogue, ALinkMovesAsALinkAndItsTargetStays) {
  folder.write("outside/keep.txt", "kept");
  fs::create_directories("boats");
  // The target path is absolute, so the link still resolves after it has moved to another parent.
  fs::create_directory_symlink(folder.path() / "outside", "boats/Linked");
  proxie.move_folder("boats", "vehicles");
  EXPECT_TRUE(fs::is_symlink("vehicles/Linked"));
  EXPECT_EQ(fs::read_symlink("vehicles/Linked"), folder.path() / "outside");
  // Following the link instead of moving it would have emptied the target folder.
  EXPECT_EQ(folder.read("outside/keep.txt"), "kept");
  EXPECT_FALSE(fs::exists("boats"));
}

TEST_F(Catalogue, AMissingSourceOnlyMakesTheDestination) {
  proxie.move_folder("aircraft", "vehicles");
  EXPECT_TRUE(fs::is_directory("vehicles"));
  EXPECT_FALSE(fs::exists("aircraft"));
}

}  // namespace
