// Loading a vehicle folder with vehicle::load: the names it accepts, the meshes it picks, the
// oversize refusal, the viewpoint camera, the crew, and the scene state it sets only for the
// length of the load.
#include <gtest/gtest.h>

#include <string>

#include "scene/scene_proxie.h"
#include "scene_graph/camera.h"
#include "scene_graph/shierarchy.h"
#include "vehicles/crew_figure.h"
#include "vehicle_fixture.h"

namespace {

using vehicle_test::box_model;
using vehicle_test::crlf_lines;

class loading : public vehicle_test::vehicle_folder {
 protected:
  bool load(const std::string& cfg) {
    write("vehicle.cfg", cfg);
    return v->load("Kite", 3);
  }
  // Checked after refusals as well as successes, because an early return from the load must reset
  // both values too; otherwise they would carry over into whatever is loaded next.
  void expect_scene_state_cleared() {
    EXPECT_STREQ(proxie.load_folder, "");
    EXPECT_EQ(app.tangent_meshes, 0);
  }
};

TEST_F(loading, OnlyASinglePathComponentOfAtMost39BytesIsAName) {
  // The flag tells whether a refusal leaves a line in the log: "*" is refused silently, while the
  // empty name is still reported. The 40-byte name is one byte over the limit.
  const struct {
    std::string name;
    bool logged;
  } cases[] = {{"..", true},  {"a\\b", true}, {"a/b", true}, {std::string(40, 'k'), true},
               {"", true},    {"*", false}};
  for (const auto& c : cases) {
    app.clear_log();
    // A fresh record for each name, so no refusal can depend on what the previous one left behind.
    auto record = vehicle_test::kite();
    EXPECT_FALSE(record->load(c.name.c_str(), 0)) << c.name;
    EXPECT_EQ(app.log_text(), c.logged ? "Failed to load " + c.name + "\n" : "") << c.name;
    expect_scene_state_cleared();
  }
}

TEST_F(loading, AVehicleLoadsWithItsMainMeshCameraAndSizes) {
  write("vehicle.x", box_model(-2, 0, -4, 2, 1, 3));
  // A decoy: its longest side is 18, while vehicle.x runs from -4 to 3 along z and gives the
  // expected size of 7.
  write("boat.x", box_model(-9, 0, -9, 9, 1, 9));
  write("effects.cfg", "0 [effects]\n");
  ASSERT_TRUE(load(crlf_lines({"airplane [type]", "1 [use_vhc_shaders]", "-2 [camera_z]"})));
  expect_scene_state_cleared();
  EXPECT_EQ(v->index, 3);
  ASSERT_NE(v->body_mesh, nullptr);
  EXPECT_FLOAT_EQ(v->size, 7.0f);  // vehicle.x, not boat.x
  EXPECT_FLOAT_EQ(v->mass_frame->radius, 5.0f);
  ASSERT_NE(v->pov_camera, nullptr);
  EXPECT_EQ(v->pov_camera->parent, v->body_frame);
  EXPECT_EQ(v->pov_camera->owned, 1);
  // Row 3 of the matrix holds the translation, so element [3][2] is the z offset, taken here from
  // camera_z.
  EXPECT_FLOAT_EQ(v->pov_camera->local.m[3][2], -2.0f);
  EXPECT_NEAR(v->pov_camera->base_yaw, 3.1415927f, 1e-6f);  // behind the centre: backwards
  EXPECT_EQ(v->has_gear, 0);
  EXPECT_NE(v->root_point, nullptr);
}

TEST_F(loading, AQuadsCameraRidesItsViewFrame) {
  write("vehicle.x", box_model(-0.3f, 0, -0.3f, 0.3f, 0.1f, 0.3f));
  ASSERT_TRUE(load(crlf_lines({"quad_rotor [type]", "0 [camera_upright]", "2 [camera_z]"})));
  // Unlike the airplane above, whose camera hangs from body_frame.
  EXPECT_EQ(v->pov_camera->parent, v->view_frame);
  EXPECT_EQ(v->pov_camera->level_parent, 0);
}

TEST_F(loading, AVehicleLargerThanAKilometreIsRefused) {
  // The box runs from -600 to 600 along z, 1200 in all, so length alone takes it over the limit.
  write("vehicle.x", box_model(-1, 0, -600, 1, 1, 600));
  EXPECT_FALSE(load(crlf_lines({"boat [type]"})));
  EXPECT_NE(app.log_text().find("Failed to load Kite"), std::string::npos);
  EXPECT_STREQ(proxie.status_line, "Failed to load Kite");
  // A refused load must leave neither a frame nor a physics tree behind.
  EXPECT_EQ(v->mass_frame, nullptr);
  EXPECT_EQ(v->root_point, nullptr);
  expect_scene_state_cleared();
}

TEST_F(loading, TheGearMeshSaysWhetherThereIsGear) {
  // The configuration claims gear in both passes, so only the presence of gear.x can change the
  // result. The pass with gear runs first, which is why the second has to delete the file.
  for (const bool gear : {true, false}) {
    v = vehicle_test::kite();
    if (gear) {
      write("gear.x", box_model(-1, -1, -1, 1, 0, 1));
    } else {
      std::filesystem::remove(folder.path() / "vehicles/Kite/gear.x");
    }
    ASSERT_TRUE(load(crlf_lines({"glider [type]", "1 [has_gear]"})));
    EXPECT_EQ(v->has_gear, gear ? 1 : 0);
    EXPECT_EQ(v->gear_mesh != nullptr, gear);
  }
}

TEST_F(loading, CrewStopsAtTheFirstMissingFileAndSkipsMissingMeshes) {
  folder.write("pilots/deckhand.x", box_model(-0.3f, 0, -0.3f, 0.3f, 1.8f, 0.3f));
  // With the scale factor of 2 below, this x_pos of 1 becomes 2.0 on the loaded figure.
  write("pilot0.cfg", "deckhand\r\n1 [x_pos]\r\n");
  write("pilot1.cfg", "nobody\r\n");
  write("pilot2.cfg", "deckhand\r\n");
  // Never reached, because the search ends at the absent pilot3.cfg. A count of 3 would mean that
  // the gap was stepped over.
  write("pilot4.cfg", "deckhand\r\n");
  ASSERT_TRUE(load(crlf_lines({"boat [type]", "2 [scale_factor]"})));
  ASSERT_EQ(v->crew_count, 2);  // 0 and 2; 1 has no mesh, 3 is missing
  EXPECT_EQ(v->crew[0]->mesh->parent, v->body_frame);
  EXPECT_FLOAT_EQ(v->crew[0]->x, 2.0f);
  // The figure holds the address of the vehicle's own input, not a copy, so it sees later changes
  // to it.
  EXPECT_EQ(v->crew[0]->inputs[0], &v->roll_input);
  EXPECT_EQ(v->crew[1]->vehicle_type, type_boat);
}

TEST_F(loading, ThePilotLoadsOncePerReadingOfTheConfiguration) {
  ASSERT_TRUE(load(crlf_lines({"hang_glider [type]", "pilot_a [pilot_name]", "0.5 [pilot_z]"})));
  // The name is emptied once the pilot is loaded, and a further call does nothing until the
  // configuration is read again.
  EXPECT_STREQ(v->pilot_name, "");
  EXPECT_FLOAT_EQ(v->pilot_frame->local.m[3][2], 0.5f);
  // A value that would show up in the frame if the next call placed the pilot again.
  v->pilot_z = 3;
  v->load_pilot_mesh(0, 0, 0);
  EXPECT_FLOAT_EQ(v->pilot_frame->local.m[3][2], 0.5f);  // no new reading: nothing
  ASSERT_TRUE(v->read_vehicle_cfg());
  // Reading again puts pilot_z back to 0.5 in place of the 3, and the last argument adds 1 to it,
  // giving 1.5.
  v->load_pilot_mesh(0, 0, 1);
  EXPECT_FLOAT_EQ(v->pilot_frame->local.m[3][2], 1.5f);
}

TEST_F(loading, AComponentPlacesThePilotItNames) {
  folder.write("components/seat.x", box_model(-0.5f, 0, -0.5f, 0.5f, 1, 0.5f));
  folder.write("components/seat.cfg", "pilot_a [pilot_name]\r\n");
  // The vehicle's own configuration names no pilot; the seat's does, and the seat's z of 2 becomes
  // the pilot's.
  write("components.cfg", "seat 0 0 2\r\n");
  ASSERT_TRUE(load(crlf_lines({"ultra_light [type]"})));
  ASSERT_EQ(v->component_count, 1);
  EXPECT_FLOAT_EQ(v->pilot_frame->local.m[3][2], 2.0f);
  EXPECT_EQ(v->pilot_frame->component, 1);
}

}  // namespace
