// The service object's data-file search, object-folder prefix, night and broken forms, and the
// object-list dialogs' check of the chosen file.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>

#include "scene/scene_proxie.h"
#include "support/temp_folder.h"

namespace {

namespace fs = std::filesystem;
using test_support::temp_folder;

// Checks how data files are found by name or pattern, how object paths get their folder prefix,
// how night and broken forms are chosen, and which files the object-list dialogs accept. The
// fixture writes a small tree of files into a temporary folder and gives each test a fresh proxie
// with Lake as its scenery. Several names stand in more than one folder and in mixed case, so the
// path returned shows which folder won and whose spelling was kept. The dialog tests do without
// the fixture: one builds its own tree, the other runs in child processes.
class DataFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* name :
         {"scenery/Lake/house.xx", "scenery/Lake/Sub/Tower.X", "scenery/Lake/Pier.x",
          "common/tree.x", "graphics/tree.x", "common/Both.jpg", "graphics/both.jpg",
          "graphics/engine.wav", "sounds/engine.wav", "sounds/wind.wav", "qzt.ini"}) {
      folder.write(name, "x");
    }
    fs::create_directories(folder.path() / "common" / "Rocks.x");  // a folder, not a model
    // The real file lies in a later folder than the directory of the same name, so a search that
    // stopped at the directory would miss it.
    folder.write("graphics/rocks.x", "x");
    std::strcpy(p->scenery_name, "Lake");
  }
  // The paths returned are relative, so the tree has to be the working directory while the
  // searches run.
  temp_folder folder;
  std::unique_ptr<scene_proxie> p = std::make_unique<scene_proxie>();
};

// A pattern of the program's own: the first match, without regard to case, in the first of the
// folders holding one; folders are not matches.
TEST_F(DataFiles, PatternsTakeTheFirstMatchOfTheFirstFolderHoldingOne) {
  folder.write("scenery/Lake/B.hdr", "x");
  // Written after B.hdr yet expected first: matches are taken in name order without regard to
  // case. In plain byte order, B would come before a.
  folder.write("scenery/Lake/a.hdr", "x");
  const struct pattern_case {
    const char* pattern;
    const char* out;  // empty: none
  } cases[] = {
      {"*.hdr", "scenery\\Lake\\a.hdr"},
      {"*.x", "scenery\\Lake\\Pier.x"},
      {"r*.x", "graphics\\rocks.x"},
      {"*.wav", "graphics\\engine.wav"},
      {"*.bin", ""},
  };
  for (const pattern_case& c : cases) {
    // Starts with other text to show that a failed pattern search empties the result.
    std::string out = "before";
    EXPECT_EQ(p->find_file_matching(out, c.pattern), c.out[0] != '\0') << c.pattern;
    EXPECT_EQ(out, c.out) << c.pattern;
  }
}

TEST_F(DataFiles, SearchesTheFoldersInOrder) {
  struct search_case {
    const char* name;
    bool found;
    // The result on success. The file's name is spelled as on the disk but a folder asked for
    // stays as typed: sub\tower.x gives sub\Tower.X. On failure it equals the name as it was left.
    const char* out;
    // The search may shorten the caller's name. Since sub\tower.x exists in the scenery, it stays
    // whole; other\tree.x does not, so it becomes tree.x and is then found in common.
    const char* name_after;
  };
  const search_case cases[] = {
      {"house.x", true, "scenery\\Lake\\house.xx", "house.x"},  // the scrambled form
      {"HOUSE.X", true, "scenery\\Lake\\house.xx", "HOUSE.X"},  // as the file system spells it
      {"pier.x", true, "scenery\\Lake\\Pier.x", "pier.x"},
      {"sub\\tower.x", true, "scenery\\Lake\\sub\\Tower.X", "sub\\tower.x"},
      {"other\\tree.x", true, "common\\tree.x", "tree.x"},  // the folder is dropped
      {"other\\missing.x", false, "missing.x", "missing.x"},
      {"both.jpg", true, "common\\Both.jpg", "both.jpg"},
      {"engine.wav", true, "graphics\\engine.wav", "engine.wav"},
      {"wind.wav", true, "sounds\\wind.wav", "wind.wav"},
      {"rocks.x", true, "graphics\\rocks.x", "rocks.x"},
      {"tre?.x", false, "tre?.x", "tre?.x"},  // wildcards are ordinary characters
      {"*.x", false, "*.x", "*.x"},
      {"..\\..\\qzt.ini", false, "..\\..\\qzt.ini", "..\\..\\qzt.ini"},
      {"\\qzt.ini", false, "\\qzt.ini", "\\qzt.ini"},
      {"sub\\", false, "", ""},
  };
  // Doubled names fix the order: both.jpg puts common before graphics, and engine.wav puts
  // graphics before sounds. The file qzt.ini does exist two levels above Lake, so the names
  // leading to it fail because they are refused, not because nothing is there.
  for (const search_case& c : cases) {
    std::string name = c.name;
    std::string out = "stale";
    EXPECT_EQ(p->find_file(out, name), c.found) << c.name;
    EXPECT_EQ(out, c.out) << c.name;
    EXPECT_EQ(name, c.name_after) << c.name;
  }
}

TEST_F(DataFiles, WithoutASceneryOnlyTheSharedFoldersAreSearched) {
  // An empty name and names that climb out with dots do not count as a scenery. The file pier.x
  // lies under Lake alone and so is not found, while tree.x still comes from common.
  for (const char* scenery : {"", "..", "Lake\\..\\.."}) {
    std::strcpy(p->scenery_name, scenery);
    std::string name = "pier.x";
    std::string out;
    EXPECT_FALSE(p->find_file(out, name)) << scenery;
    name = "tree.x";
    EXPECT_TRUE(p->find_file(out, name)) << scenery;
    EXPECT_EQ(out, "common\\tree.x");
  }
}

TEST_F(DataFiles, ObjectPathPrefersTheLoadFolderWhenItsFolderExists) {
  folder.write("vehicles/Boat/panel/gauges.txt", "x");
  const std::pair<const char*, const char*> cases[] = {
      {"panel\\gauges.txt", "vehicles\\boat\\panel\\gauges.txt"},
      {"panel\\new.txt", "vehicles\\boat\\panel\\new.txt"},  // the folder decides, not the file
      {"pilot.txt", "vehicles\\boat\\pilot.txt"},
      {"panel", "vehicles\\boat\\panel"},
      {"weapons\\gun.txt", "weapons\\gun.txt"},
      {"weapons", "weapons"},
      {"..\\boat\\pilot.txt", "..\\boat\\pilot.txt"},
  };
  // The folder on disk is spelled Boat, so the check for its subfolders has to ignore case.
  std::strcpy(p->load_folder, "vehicles\\boat");
  // Boat has a panel folder, so names starting with panel get the prefix even when the file is
  // new. It has no weapons folder, so weapons\gun.txt stays as it is.
  for (const auto& [name, expected] : cases) {
    std::string n = name;
    p->object_path(n);
    EXPECT_EQ(n, expected) << name;
  }
  // With no load folder there is nothing to put in front, and the name is left alone.
  p->load_folder[0] = '\0';
  std::string n = "pilot.txt";
  p->object_path(n);
  EXPECT_EQ(n, "pilot.txt");
}

TEST_F(DataFiles, NightAndBrokenForms) {
  // The folder my.lake has a dot of its own, to show that the suffix goes before the file's
  // extension and not at the first dot of the path.
  for (const char* name : {"common/tree_n.jpg", "scenery/my.lake/tree_n.jpg", "common/house_b.x"}) {
    folder.write(name, "x");
  }
  struct variant_case {
    bool night;
    const char* name;
    bool result;
    const char* after;
  };
  const variant_case night_cases[] = {
      {false, "Common\\Tree.JPG", false, "common\\tree.jpg"},  // lower case even by day
      {true, "common\\tree.jpg", true, "common\\tree_n.jpg"},
      {true, "common\\tree_n.jpg", true, "common\\tree_n.jpg"},
      {true, "common\\rock.jpg", false, "common\\rock.jpg"},
      {true, "common\\tree", false, "common\\tree"},
      {true, "scenery\\my.lake\\tree.jpg", true, "scenery\\my.lake\\tree_n.jpg"},
  };
  for (const variant_case& c : night_cases) {
    p->night = c.night;
    std::string name = c.name;
    // True means the name now points at a night form that exists. A name already ending in _n is
    // accepted without a second suffix. False can still change the name, as it is put in lower
    // case.
    EXPECT_EQ(p->night_variant(name), c.result) << c.name;
    EXPECT_EQ(name, c.after) << c.name;
  }
  std::string name = "common\\house.x";
  // The same rule with the suffix _b: house.x has such a file and is renamed, tree.jpg has none
  // and is kept.
  EXPECT_TRUE(p->broken_variant(name));
  EXPECT_EQ(name, "common\\house_b.x");
  name = "common\\tree.jpg";
  EXPECT_FALSE(p->broken_variant(name));
  EXPECT_EQ(name, "common\\tree.jpg");
}

TEST(ObjectFileDialog, ChosenFileMustLieInsideTheSceneryFolder) {
  temp_folder folder;
  for (const char* name :
       {"scenery/Lake/objects.txt", "scenery/Lake/Sub/More.txt", "scenery/Lake2/b.txt",
        "scenery/Lake/my objects.txt", "scenery/My Lake/x.txt", "outside.txt"}) {
    folder.write(name, "x");
  }
  const fs::path root = fs::current_path();
  // The link lies inside Lake but leads out of it. Its refusal below shows that links are followed
  // before the folders are compared.
  fs::create_symlink(root / "outside.txt", root / "scenery/Lake/link.txt");
  struct choice_case {
    const char* scenery;
    std::string chosen;
    object_file_refusal refusal;
    const char* relative;
  };
  // Ends in a slash so that the cases can append a file name directly.
  const std::string lake = (root / "scenery/Lake/").string();
  const choice_case cases[] = {
      {"lake", lake + "objects.txt", object_file_refusal::none, "objects.txt"},
      {"Lake", lake + "Sub/More.txt", object_file_refusal::none, "sub\\more.txt"},
      {"Lake", lake + "new.txt", object_file_refusal::none, "new.txt"},  // a file to save
      {"Lake", lake + "Sub/../objects.txt", object_file_refusal::none, "objects.txt"},
      {"Lake", (root / "scenery/Lake2/b.txt").string(), object_file_refusal::outside_scenery, ""},
      {"Lake", lake + "../Lake2/b.txt", object_file_refusal::outside_scenery, ""},
      {"Lake", lake + "link.txt", object_file_refusal::outside_scenery, ""},
      {"Lake", (root / "outside.txt").string(), object_file_refusal::outside_scenery, ""},
      {"Lake", (root / "scenery/Lake").string(), object_file_refusal::outside_scenery, ""},
      {"", lake + "objects.txt", object_file_refusal::outside_scenery, ""},
      {"Lake", lake + "my objects.txt", object_file_refusal::space_in_path, ""},
      {"My Lake", (root / "scenery/My Lake/x.txt").string(), object_file_refusal::space_in_path,
       ""},
  };
  for (const choice_case& c : cases) {
    std::string relative = "stale";
    // Whole folder names are compared, so Lake2 does not pass for Lake although it begins the same
    // way. The path is resolved first: Sub/../objects.txt is accepted as objects.txt, while
    // ../Lake2/b.txt is refused.
    EXPECT_EQ(scenery_relative_path(c.chosen, c.scenery, relative), c.refusal) << c.chosen;
    // An accepted path comes back relative to the scenery, in lower case with backslashes; any
    // refusal empties it.
    EXPECT_EQ(relative, c.relative) << c.chosen;
  }
}

TEST(ObjectFileDialogDeathTest, AnswersCancelledWithoutADisplay) {
  // This style runs the test program anew for each child, so the dialog starts in a fresh process.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const auto without_display = [](bool save) {
    // Runs in the child process, so the parent keeps its display settings.
    unsetenv("DISPLAY");
    unsetenv("WAYLAND_DISPLAY");
    auto p = std::make_unique<scene_proxie>();
    std::string path = "kept";
    const bool chosen = save ? p->save_object_file_dialog(path, "Save Objects", "obj")
                             : p->open_object_file_dialog(path, "Open Objects", "obj");
    // The exit code carries the answer to the parent: 0 if the dialog reported no choice and also
    // left the path untouched.
    std::exit(!chosen && path == "kept" ? 0 : 1);
  };
  // The pattern matches an empty error output, so a message printed by the child fails the test
  // too.
  EXPECT_EXIT(without_display(false), testing::ExitedWithCode(0), "^$");
  EXPECT_EXIT(without_display(true), testing::ExitedWithCode(0), "^$");
}

}  // namespace
