// The shipped situations' animals and thermals in the built world: each situation as the
// situation window loads it brings its animals, which live where they were put, and the glider's
// ridge its twelve thermals, shown; a saved situation brings the same animals back.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/d3d_app.h"
#include "environment/animal.h"
#include "log_complaints.h"
#include "scene/scene.h"
#include "scene/scene_proxie.h"
#include "scene_graph/frame.h"
#include "support/program_harness.h"

namespace {

std::vector<std::string> animal_names() {
  std::vector<std::string> names;
  for (int i = 0; i < world.animal_count; ++i) names.emplace_back(world.animals[i]->name);
  return names;
}

// The thermals drawn for the situation's [thermal_num], not those the scenery places.
int thermals() {
  int n = 0;
  const frame* root = world.land.transps_frame;
  for (int i = 0; root && i < root->child_count; ++i) {
    const frame* f = root->children[i];
    n += f->kind == kind_thermal && f->generated;
  }
  return n;
}

TEST(ShippedAnimals, EachSituationBringsItsAnimalsAndTheRidgeItsThermals) {
  app.clear_log();
  test_support::program_harness program(test_support::default_world{},
                                        test_support::client_size_settings(160, 120));
  ASSERT_TRUE(program.started());
  ASSERT_TRUE(program.settle());
  test_support::enter_running_scene();
  const struct {
    const char* situation;
    std::vector<std::string> animals;
    int thermals;
  } cases[] = {
      {"Boat - reef", {"gull", "fish"}, 0},
      {"Car - coast road", {"deer"}, 0},
      {"Glider - ridge", {}, 12},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.situation);
    proxie.load_situation((std::string("situations\\") + c.situation + ".txt").c_str());
    ASSERT_EQ(animal_names(), c.animals);
    for (int i = 0; i < world.animal_count; ++i) {
      const animal& a = *world.animals[i];
      EXPECT_TRUE(a.has_sets || a.animated || a.morph) << a.name << " has a body";
    }
    // A hundred frames: each lives where the situation puts it, by day.
    for (int i = 0; i < 100; ++i) ASSERT_TRUE(program.settle());
    EXPECT_EQ(animal_names(), c.animals) << "none removed";
    // A draw that falls on the sea is tried again on a later update: all twelve may not stand yet.
    EXPECT_EQ(proxie.thermal_num, c.thermals);
    EXPECT_LE(thermals(), c.thermals);
    EXPECT_EQ(thermals() > 0, c.thermals > 0);
    EXPECT_EQ(app.see_thermals, c.thermals ? 1 : 0);
  }

  // Saved and loaded again, the reef's animals come back.
  proxie.load_situation("situations\\Boat - reef.txt");
  ASSERT_TRUE(proxie.save_situation("situations\\reef again.txt", "again"));
  EXPECT_NE(program.folder().read("situations/reef again.txt").find("2\t[num_animals]\n\ngull\nfish\n"),
            std::string::npos);
  proxie.load_situation("situations\\Car - coast road.txt");
  proxie.load_situation("situations\\reef again.txt");
  EXPECT_EQ(animal_names(), (std::vector<std::string>{"gull", "fish"}));
  EXPECT_EQ(main_test::joined(main_test::complaints(app.log_text())), "");
}

}  // namespace
