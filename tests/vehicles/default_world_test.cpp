// The vehicle folders of the default world, made by the world generator and read through the
// vehicle's own readers: every folder's vehicle.cfg and the side, effect, crew, element and
// component files the folders carry.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>

#include "environment/flame.h"
#include "vehicle_fixture.h"
#include "vehicles/body_point.h"
#include "platform/math/math.h"
#include "scene_graph/camera.h"
#include "scene_graph/mesh.h"
#include "scene_graph/shierarchy.h"
#include "vehicles/crew_figure.h"

namespace {

// Runs the world generator as a separate process into a temporary folder, then reads the result
// with the vehicle's own code. The base fixture makes the vehicle folders, and its read() stops
// after vehicle.cfg, so a test calls the further readers itself. The derived fixture also makes
// sounds, models, figures and panels, and its load() builds the vehicle whole. Both clear the log
// once generation is done, which lets a test compare it with an empty text to show that the reads
// went through without complaint.
class default_world : public ::testing::Test {
 protected:
  void SetUp() override {
    // Both paths are quoted so that blanks in them survive the shell; the last word picks the part
    // of the world to make.
    const std::string command =
        std::string("\"") + KS_WORLD_GEN + "\" \"" + folder.path().string() + "\" vehicles";
    // A fatal failure here keeps the test body from running against an empty folder.
    ASSERT_EQ(std::system(command.c_str()), 0);
    app.clear_log();
  }
  void TearDown() override { app.clear_log(); }

  // Gives a vehicle that has its name and its vehicle.cfg values but no meshes. A failed read is
  // recorded without ending the test, and the vehicle is still returned, so callers never get a
  // null pointer.
  std::unique_ptr<vehicle> read(const char* name) {
    auto v = std::make_unique<vehicle>();
    std::strcpy(v->name, name);
    EXPECT_TRUE(v->read_vehicle_cfg()) << name;
    return v;
  }

  test_support::temp_folder folder;
};

TEST_F(default_world, EveryFolderReadsItsTypeCleanly) {
  const struct {
    const char* name;
    std::int32_t type;
  } folders[] = {{"hang_glider", type_hang_glider},
                 {"para_glider", type_para_glider},
                 {"ultralight", type_ultralight},
                 {"glider", type_glider},
                 {"trainer", type_airplane},
                 {"trike", type_trike},
                 {"paraplane", type_paraplane},
                 {"autogyro", type_autogyro},
                 {"helicopter", type_helicopter},
                 {"jeep", type_auto},
                 {"amphib", type_auto},
                 {"launch", type_boat},
                 {"submarine", type_sub},
                 {"balloon", type_balloon},
                 {"quad", type_quad_rotor},
                 {"jet", type_airplane},
                 {"trainer_el", type_airplane},
                 {"catamaran", type_boat},
                 {"kit", type_ultralight}};
  for (const auto& f : folders) EXPECT_EQ(read(f.name)->type, f.type) << f.name;
  // Checked before the single reads below, so a line here comes from one of the folders in the
  // table.
  EXPECT_EQ(app.log_text(), "");
  EXPECT_STREQ(read("para_glider")->pilot_name, "pilot_a");
  const auto jet = read("jet");
  EXPECT_EQ(jet->engine_type, engine_jetab);
  EXPECT_EQ(jet->twin_engines, 1);
  EXPECT_EQ(read("amphib")->engine_type, engine_amphib);
  EXPECT_EQ(read("quad")->num_props, 4);
  EXPECT_EQ(read("balloon")->is_hot_air, 1);
}

TEST_F(default_world, TheTrainerTrailsFromItsWingTipLamps) {
  const auto v = read("trainer");
  v->read_lights_cfg();
  ASSERT_EQ(v->light_count, 4);
  EXPECT_EQ(v->light_color[0], 0xFFFF0000u);
  EXPECT_EQ(v->light_kind[2], lamp_strobe);
  // Pi turns the lamp to face astern; 0 would face it ahead.
  EXPECT_FLOAT_EQ(v->light_direction[3], 3.14159265f);
  v->read_views_cfg();
  EXPECT_EQ(v->view_point_count, 2);
  // Must follow the lamps: with no trails.cfg in the folder, the trails are made at the outermost
  // lamps already read.
  v->read_trails_cfg();
  ASSERT_EQ(v->trail_entry_count, 2);
  EXPECT_FLOAT_EQ(v->trail_entries[1].position.x, 5.0f);
  // These 15 characters are the count line exactly as the trail reader writes it, tab included.
  EXPECT_EQ(folder.read("vehicles/trainer/trails.cfg").substr(0, 15), "2\t[trails_num]\n");
}

TEST_F(default_world, TheEffectFilesOfTheJetLaunchAndJeep) {
  const auto jet = read("jet");
  jet->read_flames_cfg();
  jet->read_smokes_cfg();
  jet->read_trails_cfg();
  jet->read_lights_cfg();
  ASSERT_EQ(jet->flame_entry_count, 2);
  // Row 3 of the matrix holds the position, so this is the second flame's x, on the left side.
  EXPECT_FLOAT_EQ(jet->flame_entries[1].placement.m[3][0], -0.6f);
  EXPECT_EQ(jet->flame_entries[0].has_trail, 1);
  ASSERT_EQ(jet->smoke_entry_count, 2);
  EXPECT_EQ(jet->smoke_entries[0].plume, 1);  // jet exhaust
  EXPECT_EQ(jet->trail_entry_count, 2);
  EXPECT_EQ(jet->light_count, 4);
  EXPECT_EQ(jet->light_kind[3], lamp_beam);

  const auto launch = read("launch");
  launch->read_smokes_cfg();
  launch->read_cargo_cfg();
  ASSERT_EQ(launch->smoke_entry_count, 1);
  // The launch's one smoke is its horn, not an exhaust.
  EXPECT_EQ(launch->smoke_entries[0].horn, 1);
  EXPECT_EQ(launch->smoke_entries[0].color[0], 200);
  EXPECT_EQ(launch->cargo_point_count, 3);

  const auto jeep = read("jeep");
  jeep->read_lights_cfg();
  ASSERT_EQ(jeep->light_count, 5);
  EXPECT_EQ(jeep->light_kind[0], lamp_brake);
  // The AND keeps the bits the two lamps share: both must blink, and they may have nothing else in
  // common.
  EXPECT_EQ(jeep->light_kind[1] & jeep->light_kind[2], lamp_blinker);
  EXPECT_FLOAT_EQ(jeep->light_position[2].x, 0.5f);
  EXPECT_EQ(jeep->light_kind[3], lamp_reverse);
  EXPECT_EQ(app.log_text(), "");
}

TEST_F(default_world, CrewElementsAndComponents) {
  // The components' meshes are made with the vehicles' models.
  const std::string models = std::string("\"") + KS_WORLD_GEN + "\" \"" +
                             folder.path().string() + "\" vehicles_models";
  // A second run into the same folder adds to what SetUp made; it must come before the components
  // are read.
  ASSERT_EQ(std::system(models.c_str()), 0);
  crew_figure first, third, second;
  EXPECT_TRUE(first.read_cfg("vehicles\\catamaran\\pilot0.cfg"));
  EXPECT_STREQ(first.mesh_name, "deckhand");
  EXPECT_EQ(first.delay_ms, 2000);
  // The width is the end of the range less its start, here for the sailb range.
  EXPECT_FLOAT_EQ(first.ranges[crew_figure::sailb].width, 15.0f);
  EXPECT_TRUE(third.read_cfg("vehicles\\catamaran\\pilot2.cfg"));
  // The folder has a gap: pilot0 and pilot2 exist, pilot1 does not. Read by name, pilot2 still
  // works; a whole load stops at the gap, as the catamaran's crew count of 1 shows further down.
  EXPECT_FALSE(second.read_cfg("vehicles\\catamaran\\pilot1.cfg"));

  const auto el = read("trainer_el");
  ASSERT_TRUE(el->read_elements_cfg());
  // One slot more than the value of none, so that an element of that kind is counted too instead
  // of landing past the end.
  int kinds[element::none + 1] = {};
  for (int i = 0; i < el->element_count; ++i) ++kinds[el->elements[i]->kind];
  for (int k : {element::body, element::point, element::bumper, element::drag, element::motor,
                element::frame, element::cable, element::hook, element::mass}) {
    EXPECT_EQ(kinds[k], 1) << k;
  }
  EXPECT_EQ(kinds[element::wheel], 3);
  EXPECT_EQ(kinds[element::wing], 4);
  EXPECT_EQ(el->motor_points[0]->motor_type, motor::propvp);
  // Weight over 0.6 times the area, then the root: 830 x 9.81 is 8142.3, divided by 12.12 about
  // 671.8, which gives roughly 25.9.
  EXPECT_NEAR(el->reference_speed, std::sqrt(830.0f * 9.81f / (0.6f * 20.2f)), 1e-3f);

  const auto kit = read("kit");
  // read() makes no frames, so they are put in by hand before the components are read.
  vehicle_test::make_frames(*kit);
  ASSERT_TRUE(kit->read_components_cfg());
  ASSERT_EQ(kit->component_count, 2);
  EXPECT_STREQ(kit->components[0]->name, "fuselage");
  EXPECT_STREQ(kit->components[1]->name, "wing");
  EXPECT_FLOAT_EQ(kit->components[1]->box_max.x, 4.5f);  // the shared one
  EXPECT_EQ(kit->element_count, 10);
  // An element names its component counting from 1: the 2 here is components[1], the wing.
  EXPECT_EQ(kit->elements[9]->component, 2);
  EXPECT_EQ(app.log_text(), "");
}

// Every default vehicle loaded whole from the generated folders with its meshes.
class default_vehicles : public default_world {
 protected:
  // Replaces the base set-up instead of extending it: one run of the generator makes all the parts
  // listed, the vehicle folders among them.
  void SetUp() override {
    const std::string command =
        std::string("\"") + KS_WORLD_GEN + "\" \"" + folder.path().string() +
        "\" sounds vehicle_sounds vehicles vehicles_models vehicle_figures panels";
    ASSERT_EQ(std::system(command.c_str()), 0);
    app.clear_log();
  }
  // Unlike read(), this goes through the vehicle's full load, meshes included. It too returns the
  // vehicle when the load fails, so a test asserts a pointer before following it.
  std::unique_ptr<vehicle> load(const char* name) {
    auto v = std::make_unique<vehicle>();
    EXPECT_TRUE(v->load(name, 0)) << name;
    return v;
  }
};

TEST_F(default_vehicles, EveryVehicleLoadsWithItsMeshesPartsAndCamera) {
  for (const char* name : {"hang_glider", "para_glider", "ultralight", "glider", "trainer", "trike",
                           "paraplane", "autogyro", "helicopter", "jeep", "amphib", "launch",
                           "submarine", "balloon", "quad", "jet", "trainer_el", "catamaran",
                           "kit"}) {
    SCOPED_TRACE(name);
    const auto v = load(name);
    ASSERT_NE(v->body_mesh, nullptr);
    ASSERT_NE(v->root_point, nullptr);
    const vehicle::vector3 extent = v->body_mesh->box_max - v->body_mesh->box_min;
    // The larger of width and length, with the height left out and 1 as the floor: a body 0.6 wide
    // and 0.8 long would have size 1.
    EXPECT_FLOAT_EQ(v->size, std::fmax(1.0f, std::fmax(extent.x, extent.z)));
    ASSERT_NE(v->pov_camera, nullptr);
    // A camera behind the origin has its base yaw turned by half a circle, one ahead of it has
    // none; the quad rotor is left out of this rule.
    const bool behind = v->pov_camera->local.m[3][2] < 0.0f;
    if (v->type != type_quad_rotor) {
      EXPECT_FLOAT_EQ(v->pov_camera->base_yaw, behind ? 3.1415927f : 0.0f);
    }
    // Written by the load itself when the folder has none.
    EXPECT_TRUE(std::filesystem::exists(folder.path() / "vehicles" / name / "cables.cfg"));
    // The heat glow: a flame without a trail under the smoke frame, built, going with the
    // vehicle.
    ASSERT_NE(v->exhaust_flame, nullptr);
    EXPECT_EQ(v->exhaust_flame->parent, v->smoke_frame);
    EXPECT_EQ(v->exhaust_flame->vertex_count, flame::built_vertices);
    EXPECT_EQ(v->exhaust_flame->trail, nullptr);
    // Released by hand while the vehicle still exists, so the cleared pointer can be seen.
    v->release();
    EXPECT_EQ(v->exhaust_flame, nullptr);
  }
  // Every sound slot finds its file: the vehicle's own or the shared one of its engine.
  EXPECT_EQ(app.log_text().find("Failed to load"), std::string::npos) << app.log_text();
}

TEST_F(default_vehicles, EachEngineFamilySoundsItsOwnTone) {
  std::set<std::string> tones;
  for (const char* family : {"", "prop_", "jet_", "rocket_", "car_"}) {
    for (const char* sound : {"engine", "start", "stop"}) {
      const std::string file = std::string("sounds/") + family + sound + ".wav";
      ASSERT_TRUE(std::filesystem::exists(folder.path() / file)) << file;
      // The set holds whole file contents, and insert reports false when the same bytes are
      // already there, so two families sharing one sound would fail. The empty family stands for
      // sounds/engine.wav and its like.
      EXPECT_TRUE(tones.insert(folder.read(file)).second) << file << " repeats another";
    }
  }
}

TEST_F(default_vehicles, PartsOfTheTrainerJeepAndCatamaran) {
  const auto trainer = load("trainer");
  EXPECT_EQ(trainer->has_gear, 1);
  EXPECT_NE(trainer->wheel_nodes[2], nullptr);
  EXPECT_NE(trainer->named_parts[8], nullptr);  // aileronl
  EXPECT_NE(trainer->simple_mesh, nullptr);
  // The simple mesh is loaded along with the others but starts switched off.
  EXPECT_EQ(trainer->simple_mesh->active, 0);
  ASSERT_NE(trainer->gear_mesh, nullptr);
  EXPECT_FLOAT_EQ(trainer->gear_mesh->max_time, 10.0f);  // the retract animation, in ticks

  const auto jeep = load("jeep");
  for (int slot : {22, 104, 105, 108, 109, 110, 111}) EXPECT_NE(jeep->named_parts[slot], nullptr);
  for (int slot : {108, 109, 110, 111}) {
    // These four slots need more than a mesh: they must also be linked to another part.
    EXPECT_NE(jeep->named_parts[slot]->part_link, nullptr) << slot;
  }

  const auto cat = load("catamaran");
  EXPECT_EQ(cat->has_sails, 1);
  EXPECT_NE(cat->named_parts[4], nullptr);
  EXPECT_NE(cat->named_parts[140], nullptr);
  EXPECT_EQ(cat->named_parts[125]->active, 0);  // furled until reefed
  EXPECT_EQ(cat->crew_count, 1);                 // pilot2.cfg waits for the missing pilot1.cfg
  ASSERT_NE(cat->crew[0]->mesh, nullptr);
  EXPECT_FLOAT_EQ(cat->crew[0]->mesh->max_time, 60.0f);  // the deckhand's timeline, in ticks
}

TEST_F(default_vehicles, TheParaGliderFliesASkinnedWingAndPilotWithTheirSets) {
  const auto glider = load("para_glider");
  // Fatal, because the pilot and wing checks mean nothing if the skinned meshes did not load.
  ASSERT_NE(glider->wing_mesh, nullptr);
  // A set the mesh lacks would have no length.
  for (const auto& set : glider->wing_anims) EXPECT_GT(set.period, 0.0f);
  ASSERT_NE(glider->pilot_mesh, nullptr);
  for (const auto& set : glider->pilot_anims) EXPECT_GT(set.period, 0.0f);
  EXPECT_EQ(app.log_text(), "");
}

TEST_F(default_vehicles, TheMooringFileIsWrittenOnce) {
  // The returned vehicle is dropped at once; what the test needs from it is the file left on disk.
  load("launch");
  const auto cables = folder.path() / "vehicles/launch/cables.cfg";
  ASSERT_TRUE(std::filesystem::exists(cables));
  const auto written = std::filesystem::last_write_time(cables);
  load("launch");
  // An unchanged time shows that the second load found the file and left it alone, so changes made
  // to it by hand would last.
  EXPECT_EQ(std::filesystem::last_write_time(cables), written);
}

}  // namespace
