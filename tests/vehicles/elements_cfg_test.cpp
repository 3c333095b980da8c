// elements.cfg: the tree it builds, its vehicle and flame keys, the writer's format and round
// trip, the scan of the element list, and removing and clearing elements.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "platform/math/math.h"
#include "vehicle_fixture.h"
#include "vehicles/body_point.h"

namespace {

using vehicle_test::children_of;

using vehicle_test::crlf_lines;
using vehicle_test::vehicle_folder;

// Fixture for reading and writing elements.cfg in the test's folder. The vehicle v comes from the
// base fixture; a test that needs a second vehicle makes one with kite(), and it reads the same
// file from the same folder.
class elements_file : public vehicle_folder {
 protected:
  // Overwrites any earlier elements.cfg, then returns the reader's own result, so a test can
  // assert success or failure directly.
  bool load_elements(const std::string& text) {
    write("elements.cfg", text);
    return v->read_elements_cfg();
  }
  // Index 0 is the root and the others follow in file order. The index is not checked here, so
  // assert element_count first where it may be short.
  body_point* element(int i) const { return v->elements[i]; }
};

// Feeds the reader mixed case, tabs and spaces, remarks, blank lines and unknown words in one
// file, then checks which lines became elements and which parent each one got.
TEST_F(elements_file, ElementsBuildTheTree) {
  ASSERT_TRUE(load_elements(crlf_lines({
      "wheel\t[element]",
      "5\t[x]",  // no root yet: nothing
      "Body_Point\t[element]",
      "1000 [mass]",
      "2 [dy]",
      "frame\t[element]",
      "wing_l [element]",
      "0.5 [x]",
      "// a remark",
      "",
      "left_frame [element]",  // a frame never nests
      "wing_r [element]",
      "main_rotor [element]",  // no kind word: ends the group
      "Point [element]",
      "hook_cable [element]",
      "gizmo [element]",
      "mass [element]",
      "7 [i_xx]",
      "junk without a value",
      "4 [unknown_key]",
  })));
  // The eight are Body_Point, frame, wing_l, left_frame, wing_r, Point, hook_cable and mass. The
  // wheel before the root, main_rotor and gizmo add nothing, and neither does the default hook,
  // which hangs in the tree but is not counted.
  ASSERT_EQ(v->element_count, 8);
  body_point* root = v->root_point;
  ASSERT_EQ(root, element(0));
  EXPECT_STREQ(root->name, "body_point");
  EXPECT_EQ(root->kind, element::body);
  EXPECT_FLOAT_EQ(root->mass, 1000.0f);
  EXPECT_FLOAT_EQ(root->offset.y, 2.0f);
  // Both frames hang from the root, and point does too because main_rotor closed the group before
  // it. The second hook_cable is the default hook, added after the last element of the file.
  EXPECT_EQ(children_of(root), "frame left_frame point hook_cable mass hook_cable ");
  EXPECT_EQ(children_of(element(1)), "wing_l ");
  EXPECT_EQ(children_of(element(3)), "wing_r ");
  // Row 3 of the local matrix holds the position, so [3][0] is x.
  EXPECT_FLOAT_EQ(element(2)->local.m[3][0], 0.5f);
  EXPECT_EQ(element(6)->kind, element::cable);  // "hook_cable" holds "cable" first
  EXPECT_FLOAT_EQ(element(7)->i_xx, 7.0f);
  // The cable element is the tow cable; the hook is added at the vehicle's hook point.
  EXPECT_EQ(v->tow_cable_point, element(6));
  EXPECT_EQ(v->hook_cable_point->kind, element::hook);
  EXPECT_STREQ(v->hook_cable_point->name, "hook_cable");
}

// A value may contain several key words, and the one tested last wins: "engine_rudder" also holds
// "engine" but gives rudder. The motor types show that case is ignored, and the last two checks
// that a value without a known word leaves a default in place.
TEST_F(elements_file, KeyWordsTakeTheirLastMatch) {
  ASSERT_TRUE(load_elements(crlf_lines({"body [element]",
                                        "motor [element]",
                                        "jetab [motor_type]",
                                        "motor [element]",
                                        "PropVP [motor_type]",
                                        "motor [element]",
                                        "waterjet [motor_type]",
                                        "motor [element]",
                                        "diesel [motor_type]",
                                        "wing [element]",
                                        "mainspinnaker [control]",
                                        "wing [element]",
                                        "engine_rudder [control]",
                                        "wing [element]",
                                        "0.2 [alfa]",
                                        "0.5 [beta]",
                                        "2 [prop_wash]",
                                        "3 [positive_cl]",
                                        "trotor [element]",
                                        "0 [control]"})));
  EXPECT_EQ(element(1)->motor_type, motor::jetab);
  EXPECT_EQ(element(2)->motor_type, motor::propvp);
  EXPECT_EQ(element(3)->motor_type, motor::waterjet);
  EXPECT_EQ(element(4)->motor_type, motor::prop);  // no word: unchanged
  EXPECT_EQ(element(5)->control, control::spin);
  EXPECT_EQ(element(6)->control, control::rudder);
  body_point* w = element(7);
  EXPECT_FLOAT_EQ(w->yaw_angle, 0.5f);
  // beta becomes the yaw angle as it stands, while alfa changes sign on its way to the pitch
  // angle: 0.2 gives -0.2. The two lines come separately, yet the matrix must equal one combined
  // yaw and pitch rotation.
  EXPECT_FLOAT_EQ(w->pitch_angle, -0.2f);
  const platform::math::matrix r = platform::math::matrix_rotation_yaw_pitch_roll(0.5f, -0.2f, 0);
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 3; ++j) EXPECT_NEAR(w->local.m[i][j], r.m[i][j], 1e-6f);
  }
  // Out-of-range input is brought into range: a prop_wash of 2 becomes 1, and a positive_cl of 3
  // becomes the flag value 1.
  EXPECT_FLOAT_EQ(w->prop_wash, 1.0f);
  EXPECT_EQ(w->positive_cl, 1);
  EXPECT_EQ(element(8)->control, control::trotor);  // no word: the scan's default
}

// Keys that belong to the vehicle work before the first element, whereas flame_active needs an
// element to attach to. The vehicle file is read first because its cable and hook positions serve
// as defaults when elements.cfg names no such elements.
TEST_F(elements_file, VehicleAndFlameKeysSetTheVehicle) {
  write("vehicle.cfg", crlf_lines({"1 [cable_x]", "2 [cable_y]", "3 [hook_z]"}));
  ASSERT_TRUE(v->read_vehicle_cfg());
  ASSERT_TRUE(load_elements(
      crlf_lines({"0.5 [has_rcs]", "Dash [panel_name]", "../up [pilot_name]", "2 [scale_factor]",
                  "3.7 [has_deck]", "1 [flame_active]", "body [element]", "0.4 [flame_diam]",
                  "1449 [flame_temp]", "motor [element]", "-1 [x]", "1 [flame_active]",
                  "0 [flame_temp]", "1 [flame_smoke]", "1 [flame_active]"})));
  // A non-zero value sets this flag, so 0.5 gives 1 and is not cut to 0; has_deck below keeps a
  // number instead, and 3.7 is cut to 3.
  EXPECT_EQ(v->has_rcs, 1);
  EXPECT_STREQ(v->panel_name, "dash");
  // A pilot name that climbs out of its folder is refused: the name stays empty and the refusal is
  // logged.
  EXPECT_STREQ(v->pilot_name, "");
  EXPECT_EQ(app.log_text(), "Failed to load ../up\n");
  EXPECT_FLOAT_EQ(v->scale_factor, 2.0f);
  EXPECT_EQ(v->has_deck, 3);
  // flame_active makes an entry from the settings read so far. The first therefore has temperature
  // 1449 and intensity 1; the later temperature 0 and smoke lines show up in the second entry and
  // leave the first one's intensity alone.
  ASSERT_EQ(v->flame_entry_count, 2);  // none before the first element
  EXPECT_FLOAT_EQ(v->flame_entries[0].placement.m[3][0], -1.0f);
  EXPECT_FLOAT_EQ(v->flame_entries[0].base_size, 0.4f);
  EXPECT_FLOAT_EQ(v->flame_entries[0].intensity, 1.0f);
  EXPECT_FLOAT_EQ(v->flame_entries[1].intensity, 0.0f);  // temperature 0: the flame's own colour
  EXPECT_EQ(v->flame_entries[1].has_trail, 1);
  EXPECT_EQ(v->flame_count, 0);  // entries only: no flame objects are made here
  // Without cable and hook elements the vehicle's own points serve.
  EXPECT_FLOAT_EQ(v->tow_cable_point->local.m[3][0], 1.0f);
  EXPECT_FLOAT_EQ(v->tow_cable_point->local.m[3][1], 2.0f);
  EXPECT_FLOAT_EQ(v->hook_cable_point->local.m[3][2], 3.0f);
  // Just body and motor count; the default cable and hook are in place but not in the element
  // list.
  EXPECT_EQ(v->element_count, 2);

  // Flame settings carry over into the next file.
  auto next = vehicle_test::kite();
  // This file sets neither diameter nor smoke, so the 0.4 and the trail checked below can come
  // only from the earlier read, made by a different vehicle object. Tests that depend on flame
  // values must set them explicitly.
  write("elements.cfg", crlf_lines({"body [element]", "1 [flame_active]"}));
  ASSERT_TRUE(next->read_elements_cfg());
  EXPECT_FLOAT_EQ(next->flame_entries[0].base_size, 0.4f);
  EXPECT_EQ(next->flame_entries[0].has_trail, 1);
}

// Covers both ways to end up without a root: no file at all, and a file whose elements come before
// any body. The missing-file check has to run first, because load_elements creates the file.
TEST_F(elements_file, AFileWithoutRootFails) {
  EXPECT_FALSE(v->read_elements_cfg());  // missing
  EXPECT_FALSE(load_elements(crlf_lines({"point [element]", "1000 [mass]"})));
  EXPECT_EQ(v->element_count, 0);
}

// The root and 255 wheels fill the 256 places; the next wheel stops the reading. The reader still
// returns true, but skips the steps that normally follow the last line.
TEST_F(elements_file, The257thElementEndsTheFileAsItIs) {
  std::string text = crlf_lines({"body [element]"});
  for (int i = 0; i < 300; ++i) text += "wheel [element]\r\n";
  ASSERT_TRUE(load_elements(text));
  EXPECT_EQ(v->element_count, vehicle::max_elements);
  EXPECT_EQ(v->tow_cable_point, nullptr);           // no default cables
  // A scanned wheel without a control word gets brake, as the scan test shows, so none proves the
  // scan did not run.
  EXPECT_EQ(element(255)->control, control::none);  // and no scan
}

TEST_F(elements_file, TheScanDerivesTotalsAndSpecialPoints) {
  ASSERT_TRUE(load_elements(crlf_lines({"body [element]", "1000 [mass]", "wing [element]",
                                        "10 [wing_sur]", "0.3 [wing_alm]", "wingl [control]",
                                        "wing [element]", "10 [wing_sur]", "wingr [control]"})));
  // Two wings of 10 give 20, and 1000 of mass times 9.81 gives the weight of 9810.
  EXPECT_FLOAT_EQ(v->wing_sur, 20.0f);
  EXPECT_FLOAT_EQ(v->weight, 9810.0f);
  EXPECT_NEAR(v->reference_speed, 28.59f, 0.01f);
  // The second wing leaves wing_alm at its default of 0.25, so 0.3 also shows that the vehicle's
  // value is not an average.
  EXPECT_FLOAT_EQ(v->wing_alm, 0.3f);
  EXPECT_EQ(v->has_engine, 0);

  // A new vehicle replaces the first, so no totals or special points from the first file can carry
  // into the checks below.
  v = vehicle_test::kite();
  ASSERT_TRUE(load_elements(crlf_lines({"body [element]",
                                        "200 [mass]",
                                        "wheel [element]",
                                        "-1.5 [y]",
                                        "motor [element]",
                                        "3000 [fuel_time]",
                                        "motor [element]",
                                        "vector [control]",
                                        "trotor [element]",
                                        "1 [z]",
                                        "1 [x]",
                                        "quadrotor [control]",
                                        "trotor [element]",
                                        "-1 [x]",
                                        "quadrotor [control]",
                                        "mrotor [element]",
                                        "1 [r_blade]",
                                        "1 [rotor_ccw]",
                                        "drag [element]",
                                        "quadrotor [control]",
                                        "2 [wing_sur]",
                                        "wing [element]",
                                        "spoiler [control]",
                                        "wing [element]",
                                        "1.5 [gama]",
                                        "wing [element]",
                                        "jib [control]",
                                        "mass [element]",
                                        "50 [mass]",
                                        "balloon [element]",
                                        "3 [wing_sur]",
                                        "cable [element]"})));
  EXPECT_EQ(element(1)->control, control::brake);
  // For a wheel the scan stores its y position in rotor_angle, here -1.5.
  EXPECT_FLOAT_EQ(element(1)->rotor_angle, -1.5f);
  EXPECT_EQ(v->motor_points[0], element(2));
  EXPECT_EQ(v->motor_points[1], element(3));
  // This motor has no control line, so the scan gives it engine; the next one keeps the vector
  // control it was given.
  EXPECT_EQ(element(2)->control, control::engine);
  EXPECT_FLOAT_EQ(element(2)->fuel, 3000.0f);
  EXPECT_EQ(v->twin_engines, 1);
  EXPECT_EQ(v->has_vector, 1);
  EXPECT_EQ(v->has_flaps, 1);
  EXPECT_EQ(v->has_brakes, 1);
  EXPECT_EQ(v->has_sails, 1);
  EXPECT_EQ(v->jib_point, element(10));
  EXPECT_EQ(v->tail_rotor_point, element(4));
  EXPECT_EQ(v->quad_rotor_points[0], element(4));
  EXPECT_EQ(v->quad_rotor_points[1], element(5));
  // The angle comes from the rotor's place: x = 1 and z = 1 give a quarter of pi.
  EXPECT_NEAR(element(4)->rotor_angle, 0.7853982f, 1e-6f);
  EXPECT_EQ(v->num_props, 2);
  EXPECT_EQ(v->main_rotor_point, element(6));
  EXPECT_EQ(v->ccw_rotor, 1);
  EXPECT_EQ(v->body_drag_point, element(7));
  EXPECT_EQ(v->has_engine, 1);
  EXPECT_EQ(element(12)->control, control::flow);
  EXPECT_EQ(v->tow_cable_point, element(13));
  // The root's 200 plus the 50 of the mass element.
  EXPECT_FLOAT_EQ(v->mass, 250.0f);
  // Rotor disc, drag, balloon; the rolled wing (gama 1.5) does not lie flat, so it is left out.
  EXPECT_NEAR(v->wing_sur, 3.14159265f + 2.0f + 3.0f, 1e-5f);
}

// Compares the whole file text, which fixes the order of keys for each kind used here, the
// defaults written for keys the input left out, and the kind word written in place of the
// element's own name.
TEST_F(elements_file, TheWriterPutsEachKindInItsOwnOrder) {
  ASSERT_TRUE(load_elements(
      crlf_lines({"body [element]", "800 [mass]", "0.5 [dz]", "frame [element]", "1 [y]",
                  "0.005 [beta]", "wing_part [element]", "2 [x]", "-0.3 [alfa]", "1 [positive_cl]",
                  "flap [control]", "motor [element]", "jetab [motor_type]", "0.25 [prop_wash]",
                  "end [element]", "mass [element]", "12.5 [mass]"})));
  // Both extra points are added after loading, so they come behind the default cable and hook.
  // Those two are still written, and the writer stops at the transient point.
  body_point* extra = body_point::add_point(v->root_point, 0, 0, 0, element::mass, "store");
  extra->transient = 1;  // added at run time: it and what follows it stay out of the file
  body_point::add_point(v->root_point, 0, 0, 0, element::point, "after_store");
  // A first save closes a frame group another save may have left open.
  ASSERT_TRUE(v->save_elements_cfg());
  // The open-group state outlives a save, so just this second output is sure to start without a
  // leading "end" line.
  ASSERT_TRUE(v->save_elements_cfg());
  const std::string body =
      "body\t[element]\n800\t[mass]\n1000\t[i_xx]\n1000\t[i_yy]\n1000\t[i_zz]\n"
      "0\t[dx]\n0\t[dy]\n0.5\t[dz]\n\n";
  // The input's beta of 0.005 has no line here: so small an angle is left out, as are angles of
  // zero in the other elements.
  const std::string frame = "frame\t[element]\n0\t[x]\n1\t[y]\n0\t[z]\n\n";
  // The wing_part element is written as plain wing, and alfa returns as the -0.3 of the input, not
  // as the sign-changed pitch angle.
  const std::string wing =
      "wing\t[element]\n2\t[x]\n0\t[y]\n0\t[z]\n-0.3\t[alfa]\n1\t[positive_cl]\n10\t[wing_sur]\n"
      "5.5\t[wing_cla]\n0.05\t[wing_cd0]\n0.05\t[wing_cdi]\n0\t[wing_al0]\n0.25\t[wing_alm]\n"
      "flap\t[control]\n\n";
  const std::string motor =
      "motor\t[element]\njetab\t[motor_type]\n0\t[x]\n0\t[y]\n0\t[z]\n3600\t[fuel_time]\n"
      "6500\t[rpm_max]\n500\t[rpm_min]\n10\t[motor_hp]\n0.6\t[prop_diam]\n5000\t[max_thrust]\n"
      "1\t[num_props]\n0.25\t[prop_wash]\nengine\t[control]\n\n";
  const std::string mass = "mass\t[element]\n0\t[x]\n0\t[y]\n0\t[z]\n12.5\t[mass]\n\n";
  const std::string cables =
      "cable\t[element]\n0\t[x]\n0\t[y]\n0\t[z]\n\n"
      "hook\t[element]\n0\t[x]\n0\t[y]\n0\t[z]\n\n";
  EXPECT_EQ(read("elements.cfg"),
            body + frame + wing + motor + "end\t[element]\n\n" + mass + cables);
}

// Loads, saves, loads the result into a second vehicle and saves again. Equal text shows that the
// format is stable, but a value dropped by both saves would go unnoticed there, so the loop also
// compares the fields of the two vehicles.
TEST_F(elements_file, EveryKindReadsBackAsWritten) {
  ASSERT_TRUE(load_elements(crlf_lines({
      "body [element]",
      "900 [mass]",
      "2000 [i_yy]",
      "0.2 [dx]",
      "point [element]",
      "1 [x]",
      "-1 [y]",
      "30000 [kt]",
      "0.2 [radius]",
      "2 [max_land]",
      "wheel [element]",
      "-1 [x]",
      "0.05 [kw]",
      "0.5 [wkw]",
      "4000 [max_float]",
      "steer [control]",
      "bumper [element]",
      "3 [z]",
      "0.7 [beta]",
      "1 [full_bumper]",
      "9000 [max_thrust]",
      "wing [element]",
      "0.4 [gama]",
      "1 [is_hydro]",
      "4.5 [wing_cla]",
      "0.02 [wing_al0]",
      "0.6 [prop_wash]",
      "aileronl [control]",
      "drag [element]",
      "0.3 [wing_sur]",
      "0.9 [wing_cd0]",
      "motor [element]",
      "propvp [motor_type]",
      "120 [motor_hp]",
      "1.8 [prop_diam]",
      "2 [num_props]",
      "-0.1 [alfa]",
      "trotor [element]",
      "-4 [z]",
      "3 [num_blades]",
      "0.6 [r_blade]",
      "trotor [control]",
      "frame [element]",
      "1 [y]",
      "cable [element]",
      "0.5 [z]",
      "hook [element]",
      "-0.5 [z]",
      "mrotor [element]",
      "2.5 [y]",
      "4 [num_blades]",
      "5 [r_blade]",
      "1 [rotor_powered]",
      "350 [max_altitude]",
      "80 [i_yy]",
      "mrotor [control]",
      "balloon [element]",
      "20 [y]",
      "1 [is_hot_air]",
      "2500 [volume]",
      "90 [temp_gas]",
      "0.2 [output_rate]",
      "end [element]",
      "mass [element]",
      "75 [mass]",
      "0.3 [z]",
  })));
  // The file names its own cable and hook, so no defaults are added and all 14 are listed
  // elements. The "end" line makes no element.
  ASSERT_EQ(v->element_count, 14);
  ASSERT_TRUE(v->save_elements_cfg());
  const std::string first = read("elements.cfg");
  auto again = vehicle_test::kite();
  ASSERT_TRUE(again->read_elements_cfg());
  ASSERT_TRUE(again->save_elements_cfg());
  // The second save overwrote the same file, which is why the first text was kept in a string.
  EXPECT_EQ(read("elements.cfg"), first);
  ASSERT_EQ(again->element_count, v->element_count);
  for (int i = 0; i < v->element_count; ++i) {
    const body_point& a = *element(i);
    const body_point& b = *again->elements[i];
    SCOPED_TRACE(a.name);
    EXPECT_EQ(a.kind, b.kind);
    EXPECT_EQ(a.control, b.control);
    EXPECT_EQ(a.motor_type, b.motor_type);
    for (int r = 0; r < 4; ++r) {
      // Rows 0 to 2 hold the rotation and row 3 the position. The tolerance allows for angles that
      // went through text and back.
      for (int c = 0; c < 3; ++c) EXPECT_NEAR(a.local.m[r][c], b.local.m[r][c], 1e-5f);
    }
    for (float body_point::*f :
         {&body_point::mass,      &body_point::i_yy,      &body_point::kt,
          &body_point::kw,        &body_point::wkw,       &body_point::radius,
          &body_point::max_land,  &body_point::max_float, &body_point::max_thrust,
          &body_point::wing_sur,  &body_point::wing_cla,  &body_point::wing_cd0,
          &body_point::wing_al0,  &body_point::prop_wash, &body_point::motor_hp,
          &body_point::prop_diam, &body_point::r_blade,   &body_point::max_altitude,
          &body_point::volume,    &body_point::temp_gas,  &body_point::output_rate}) {
      EXPECT_FLOAT_EQ(a.*f, b.*f);
    }
    EXPECT_EQ(a.num_props, b.num_props);
    EXPECT_EQ(a.num_blades, b.num_blades);
    // The sum shows just that equally many flags are set; two of them are checked by element after
    // the loop.
    EXPECT_EQ(a.on_object + a.is_hydro + a.rotor_powered + a.is_hot_air,
              b.on_object + b.is_hydro + b.rotor_powered + b.is_hot_air);
  }
  EXPECT_FLOAT_EQ(again->root_point->offset.x, 0.2f);
  // Element 3 is the bumper, whose full_bumper key is stored in on_object.
  EXPECT_EQ(again->elements[3]->on_object, 1);
  EXPECT_EQ(again->elements[12]->is_hot_air, 1);
  // The input sets no fuel value, so this 3600 is a default that the writer puts out.
  EXPECT_NE(first.find("3600\t[fuel_left]\n"), std::string::npos);
}

// Whether a frame group is open is remembered between saves, even when another vehicle does the
// next one. A save that ends inside a group leaves its "end" for the following save, which writes
// it right after the root.
TEST_F(elements_file, AFrameGroupLeftOpenClosesInTheNextSave) {
  ASSERT_TRUE(load_elements(
      crlf_lines({"body [element]", "point [element]", "frame [element]", "wing [element]"})));
  // Take the default cables away so the file ends inside the group.
  body_point::remove_point(&v->tow_cable_point);
  body_point::remove_point(&v->hook_cable_point);
  ASSERT_TRUE(v->save_elements_cfg());
  ASSERT_TRUE(v->save_elements_cfg());  // its group is open from the first save
  const std::string second = read("elements.cfg");
  EXPECT_NE(second.find("\nend\t[element]\n\npoint\t[element]\n"), std::string::npos);
  // First and last match at the same place, so there is a single "end" and the second save leaves
  // its group open too.
  EXPECT_EQ(second.rfind("end\t[element]"), second.find("end\t[element]"));

  auto back = vehicle_test::kite();
  ASSERT_TRUE(back->read_elements_cfg());
  // The early "end" is harmless on reading: no group is open yet, so the four elements keep their
  // parents.
  ASSERT_EQ(back->element_count, 4);
  EXPECT_EQ(back->elements[1]->parent, back->root_point);
  EXPECT_EQ(back->elements[3]->parent, back->elements[2]);

  // Once a save ends outside a group, the next has only its own "end", before the cables.
  ASSERT_TRUE(back->save_elements_cfg());
  ASSERT_TRUE(back->save_elements_cfg());
  const std::string fourth = read("elements.cfg");
  // The first "end" is the one before the cable, and the next check shows it is also the last.
  EXPECT_EQ(fourth.find("end\t[element]"), fourth.find("end\t[element]\n\ncable\t[element]"));
  EXPECT_EQ(fourth.rfind("end\t[element]"), fourth.find("end\t[element]"));
}

// Removal goes through selected_element, an index into the element list. The list closes up after
// each removal, so the same index then names the next element.
TEST_F(elements_file, RemovingAndClearingElements) {
  ASSERT_TRUE(load_elements(crlf_lines({"body [element]", "frame [element]", "motor [element]",
                                        "end [element]", "point [element]"})));
  v->selected_element = 0;
  v->remove_selected_element();  // the root stays
  EXPECT_EQ(v->element_count, 4);
  v->selected_element = 1;
  v->remove_selected_element();  // the frame: its motor moves up to the root
  ASSERT_EQ(v->element_count, 3);
  // The motor takes the frame's place ahead of point. The two default cables stay as children
  // although they are not counted.
  EXPECT_EQ(children_of(v->root_point), "motor point tow_cable hook_cable ");
  EXPECT_EQ(element(1)->kind, element::motor);
  v->selected_element = 1;
  v->remove_selected_element();
  EXPECT_EQ(v->motor_points[0], nullptr);  // no reference to a freed point is kept
  // An index past the end of the list is ignored, and the count stays at two: body and point.
  v->selected_element = 5;
  v->remove_selected_element();
  EXPECT_EQ(v->element_count, 2);

  v->clear_elements();
  EXPECT_EQ(v->root_point, nullptr);
  EXPECT_EQ(v->tow_cable_point, nullptr);
  EXPECT_EQ(v->element_count, 0);
  EXPECT_FALSE(v->save_elements_cfg());  // no root: nothing written
}

// Checks the root's inertia against a known box, then that the root takes its velocity direction
// and height from the mass frame.
TEST_F(elements_file, BoxInertiaAndSpeedOfTheRoot) {
  build_frames(-1, 0, -3, 1, 1, 3);  // 2 x 1 x 6
  ASSERT_TRUE(load_elements(crlf_lines({"body [element]"})));
  // Set after loading, because the scan works out the vehicle's mass from the elements and would
  // replace an earlier value.
  v->mass = 120.0f;
  v->compute_body_inertia();
  EXPECT_FLOAT_EQ(v->root_point->mass, 120.0f);
  // Each axis uses the square of the sum of the two sides across it: (1 + 6) squared is 49, giving
  // 120 * 49 / 12 = 490. The y axis has (2 + 6) squared = 64 and the z axis (2 + 1) squared = 9.
  EXPECT_FLOAT_EQ(v->root_point->i_xx, 120.0f * 49.0f / 12.0f);
  EXPECT_FLOAT_EQ(v->root_point->i_yy, 120.0f * 64.0f / 12.0f);
  EXPECT_FLOAT_EQ(v->root_point->i_zz, 120.0f * 9.0f / 12.0f);
  v->type = type_boat;  // the hull's height counts as its width
  v->compute_body_inertia();
  // With the height taken as 2 instead of 1, the x axis gets (2 + 6) squared = 64, so 640.
  EXPECT_FLOAT_EQ(v->root_point->i_xx, 120.0f * 64.0f / 12.0f);

  v->mass_frame->set_rotation(1.5707964f, 0, 0);
  v->mass_frame->set_position(5, 6, 7);
  v->set_speed(20.0f);
  // A quarter turn points the frame's forward z axis along x, so the whole speed of 20 appears in
  // x and nothing but rounding is left in z.
  EXPECT_NEAR(v->root_point->velocity.x, 20.0f, 1e-4f);
  EXPECT_NEAR(v->root_point->velocity.z, 0.0f, 1e-4f);
  EXPECT_FLOAT_EQ(v->root_point->position.y, 6.0f);
}

}  // namespace
