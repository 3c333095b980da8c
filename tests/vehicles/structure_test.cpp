// The built-in structures, built through the builders themselves: each makes its frames, loads
// the folder's main mesh and lays its point tree out from the box and vehicle.cfg's values.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "vehicle_fixture.h"

namespace {

using platform::math::vector3;

// The n-th point (0-based, depth first over children and siblings) with that name, or null.
const body_point* find_point(const body_point* p, const std::string& name, int& nth) {
  for (; p; p = p->next) {
    // The && lets nth count down only on a matching name. It is passed by reference, so matches
    // inside a child's subtree count too: with nth = 1 the first match anywhere is skipped and the
    // second returned.
    if (name == p->name && nth-- == 0) return p;
    if (const body_point* c = find_point(p->child, name, nth)) return c;
  }
  return nullptr;
}
// The search begins at the root's children, so the root itself is never found by name. A vehicle
// without a tree gives null.
const body_point* point(const vehicle& v, const std::string& name, int nth = 0) {
  return v.root_point ? find_point(v.root_point->child, name, nth) : nullptr;
}
// Asks for match 0, 1, 2 and so on until point() returns null, so the first index that fails is
// the count.
int count_named(const vehicle& v, const std::string& name) {
  int n = 0;
  while (point(v, name, n)) ++n;
  return n;
}
// Reads the local matrix, so positions can be compared without updating any world matrices first.
vector3 at(const body_point* p) { return matrix_position(p->local); }

// An expected point: its name and index among points of that name, position and control code.
struct expected_point {
  const char* name;
  int nth;
  vector3 position;
  std::int32_t control;
};

// One row of the builder table. setup changes the vehicle before the build and check looks at it
// afterwards; either may be null.
struct builder_case {
  const char* label;
  std::int32_t type;
  std::function<void(vehicle&)> setup;
  std::vector<expected_point> points;
  std::function<void(const vehicle&)> check;
};

// Builds through build_structure() with real files in the test's folder, so a builder is reached
// by its type, as set in v->type, and not called directly.
class structures : public vehicle_test::vehicle_folder {
 protected:
  // A main mesh 2 m wide, 1 m high and 6 m long, centred on the origin.
  void build(std::int32_t type, const std::function<void(vehicle&)>& setup) {
    // The mesh file has to be there before the build, because the layout is taken from its box.
    // Its half sizes of 1, 0.5 and 3 recur in the expected positions.
    write("vehicle.x", vehicle_test::box_model(-1, -0.5f, -3, 1, 0.5f, 3));
    v->type = type;
    // Runs between setting the type and building, so the builder sees the values it sets. With
    // nullptr the kite keeps its own.
    if (setup) setup(*v);
    v->build_structure();
  }
  void expect_points(const std::vector<expected_point>& points) {
    for (const expected_point& e : points) {
      const body_point* p = point(*v, e.name, e.nth);
      // A failed ASSERT leaves only this helper: the rest of the list is skipped, but the calling
      // test carries on.
      ASSERT_NE(p, nullptr) << e.name << " " << e.nth;
      const vector3 a = at(p);
      EXPECT_NEAR(a.x, e.position.x, 1e-5f) << e.name << " " << e.nth;
      EXPECT_NEAR(a.y, e.position.y, 1e-5f) << e.name << " " << e.nth;
      EXPECT_NEAR(a.z, e.position.z, 1e-5f) << e.name << " " << e.nth;
      EXPECT_EQ(p->control, e.control) << e.name << " " << e.nth;
    }
  }
};

constexpr std::int32_t none = control::none;

// Each row gives a type, the values set before the build, some of the points expected and further
// checks. The lists are samples, so points beyond them do not fail a row. The quad's arms stand 90
// degrees apart from 45 degrees on, on an ellipse with half axes 1 and 3: arm 0 is at x = cos 45 =
// 0.71, z = 3 sin 45 = 2.12, and arm 2 is opposite.
TEST_F(structures, BuildersLayTheirPointsOutFromTheBoxAndTheirValues) {
  const std::vector<builder_case> cases = {
      {"airplane on wheels", type_airplane,
       [](vehicle& v) {
         v.mass = 1000;
         v.has_engine = 1;
       },
       {{"main_gear", 0, {-1, -1.2f, -0.5f}, control::brake},
        {"main_gear", 1, {1, -1.2f, -0.5f}, control::brake},
        {"nose_gear", 0, {0, -1.2f, 1.5f}, control::nosew},
        {"left_wing", 0, {-2.5f, 0, 0}, control::wingl},
        {"right_wing", 0, {2.5f, 0, 0}, control::wingr},
        {"horiz_stab", 0, {0, 0, -5}, control::elevator},
        {"vert_stab", 0, {0, 0, -5}, control::rudder},
        {"prop_motor", 0, {0, 0, 0}, control::engine},
        {"tow_cable", 0, {0, -0.6f, 2.25f}, none},
        {"hook_cable", 0, {0, -0.6f, -2.25f}, none}},
       [](const vehicle& v) {
         EXPECT_EQ(v.weight, 1000.0f * 9.8100004f);
         // With 1000 kg the weight is 9810, and the speed is the root of 9810 / 6 = 1635, about
         // 40.4.
         EXPECT_FLOAT_EQ(v.reference_speed, std::sqrt(v.weight / 6.0f));
         EXPECT_EQ(v.body_drag_point, point(v, "vert_area"));
         EXPECT_EQ(v.motor_points[0]->prop_wash, 1.0f);
       }},
      {"airplane on skids", type_airplane, [](vehicle& v) { v.has_skids = 1; },
       {{"main_skid", 0, {-1, -1.2f, -0.5f}, none}, {"main_skid", 3, {1, -1.2f, 1.5f}, none}},
       [](const vehicle& v) {
         // Four skids stand where the wheeled case has its gear, at z = -0.5 and 1.5, but out at x
         // = -1 and 1 in front as well. They take no wheel points, which must all stay null.
         EXPECT_EQ(count_named(v, "main_skid"), 4);
         for (const body_point* w : v.wheel_points) EXPECT_EQ(w, nullptr);
         EXPECT_EQ(point(v, "vert_body"), nullptr);
       }},
      {"float plane with a tail rudder", type_airplane,
       [](vehicle& v) {
         v.has_floats = 1;
         // Puts the third wheel behind the main gear at z = -0.5. The vertical stabiliser then
         // stands at z = -2 and doubles as that wheel's point, with the tailw control.
         v.nose_gear_z = -2;
       },
       {{"vert_body", 0, {0, -1.2f, -0.5f}, none}, {"vert_stab", 0, {0, -1.2f, -2}, control::tailw}},
       [](const vehicle& v) {
         EXPECT_EQ(v.wheel_points[2], point(v, "vert_stab"));
         EXPECT_EQ(v.body_drag_point, point(v, "vert_area"));
       }},
      {"twin", type_airplane,
       [](vehicle& v) {
         v.has_engine = 1;
         v.twin_engines = 1;
         v.num_props = 2;
         v.motor_hp = 100;
       },
       {{"prop_motor", 0, {0.5f, 0, 0}, none}, {"prop_motor", 1, {-0.5f, 0, 0}, none}},
       [](const vehicle& v) {
         // Two engines use slots 1 and 2 and leave slot 0 empty, so code that reads
         // motor_points[0] must allow for null. Each motor carries the full 100, not half of it.
         EXPECT_EQ(v.motor_points[0], nullptr);
         EXPECT_EQ(v.motor_points[1]->motor_hp, 100.0f);
         EXPECT_EQ(v.motor_points[2]->motor_hp, 100.0f);
       }},
      {"hang glider", type_hang_glider, [](vehicle& v) { v.main_gear_y = -1; },
       {{"control_bar", 0, {0, 1.5f, 0.375f}, control::weight},
        {"left_wing", 0, {-2.5f, 0, 0}, control::wingr},
        {"horiz_stab", 0, {0, 0, -10}, control::canard},
        {"tow_cable", 0, {0, 0, 0}, none}},
       [](const vehicle& v) {
         EXPECT_EQ(v.weight_shift, 1);
         // The wing hangs from element_frame, while the view hangs from the pilot and the pilot
         // from the mass frame, so moving the pilot's frame carries the eye along.
         EXPECT_EQ(v.left_wing_point->parent, v.element_frame);
         EXPECT_EQ(v.pilot_frame->parent, v.mass_frame);
         EXPECT_EQ(v.view_frame->parent, v.pilot_frame);
       }},
      {"para glider", type_para_glider, nullptr,
       {{"harness", 0, {0, 1.2f, 0}, none},
        {"canopy", 0, {0, 10, -1}, control::parawing},
        {"vert_stab", 0, {0, 0, -2.5f}, none}},
       [](const vehicle& v) {
         ASSERT_NE(v.wing_frame, nullptr);
         EXPECT_EQ(v.horiz_stab_point, point(v, "horiz_stab"));
       }},
      {"helicopter", type_helicopter,
       [](vehicle& v) {
         v.rotor_radius = 4;
         // Chosen so that the check can tell the rotors apart: the tail rotor must not take this
         // value as its wing_alm, although it does share rotor_cla.
         v.rotor_alm = 0.4f;
       },
       {{"main_rotor", 0, {0, 1, 0}, control::mrotor},
        {"tail_wheel", 0, {0, 0, -4}, none},
        {"tail_rotor", 0, {0, 0, -4}, control::trotor},
        {"vert_stab", 0, {0, 0, -4}, none}},
       [](const vehicle& v) {
         EXPECT_EQ(v.main_rotor_point->rotor_powered, 1);
         // The wing area is the rotor disc: pi x 4 x 4, about 50.3.
         EXPECT_FLOAT_EQ(v.wing_sur, 3.1415927f * 16);
         // A yaw of minus a quarter turn, -pi / 2, sets the tail rotor sideways.
         EXPECT_NEAR(v.tail_rotor_point->yaw_angle, -1.5707964f, 1e-6f);
         EXPECT_NE(v.tail_rotor_point->wing_alm, v.rotor_alm);  // not a rotor value
         EXPECT_EQ(v.tail_rotor_point->wing_cla, v.rotor_cla);
       }},
      {"autogyro without engine, on skids", type_autogyro,
       [](vehicle& v) { v.has_skids = 1; },
       {{"tail_skid", 0, {0, 0, -3}, none}, {"vert_stab", 0, {0, 0, -3}, control::rudder}},
       [](const vehicle& v) {
         EXPECT_EQ(v.motor_points[0], nullptr);
         // The helicopter's rotor is marked as powered and this one is not, although both are
         // reached through main_rotor_point.
         EXPECT_EQ(v.main_rotor_point->rotor_powered, 0);
       }},
      {"quad rotor", type_quad_rotor, [](vehicle& v) { v.num_props = 4; },
       {{"quad_prop", 0, {std::cos(0.7853982f), 0, 3 * std::sin(0.7853982f)}, control::quadrotor},
        {"quad_prop", 2, {std::cos(3.9269908f), 0, 3 * std::sin(3.9269908f)}, control::quadrotor},
        {"body_drag", 0, {0, 0, 0}, control::quadrotor}},
       [](const vehicle& v) { EXPECT_EQ(count_named(v, "main_skid"), 8); }},
      {"hot-air balloon", type_balloon, [](vehicle& v) { v.is_hot_air = 1; },
       {{"vert_stab", 0, {0, 0, 10}, control::rudder},
        {"horiz_body", 0, {0, 0.5f, 0}, control::flow}},
       [](const vehicle& v) { EXPECT_EQ(v.upper_drag_point->kind, element::balloon); }},
      {"gas balloon", type_balloon, nullptr,
       {{"vert_stab", 0, {0, 0, -3}, control::rudder},
        {"horiz_stab", 0, {0, 0, -3}, control::elevator},
        {"horiz_body", 1, {0, 0.5f, 0}, control::flow}},
       [](const vehicle& v) {
         // Two points share the name horiz_body, and the upper one is the second, index 1. In the
         // hot-air case the same pointer leads to a point of kind balloon.
         EXPECT_EQ(v.upper_drag_point, point(v, "horiz_body", 1));
         EXPECT_EQ(v.upper_drag_point->is_hot_air, 0);
       }},
  };
  for (const builder_case& c : cases) {
    SCOPED_TRACE(c.label);
    // A fresh kite for each row, since flags such as has_floats or twin_engines would otherwise
    // carry over into the next build.
    v = vehicle_test::kite();
    build(c.type, c.setup);
    ASSERT_NE(v->root_point, nullptr);
    EXPECT_STREQ(v->root_point->name, "Kite");
    expect_points(c.points);
    if (c.check) c.check(*v);
  }
}

TEST_F(structures, BumpersCloseTheBoxAndBoatsGetThreeMoreAtTheStern) {
  for (const std::int32_t type : {type_airplane, type_boat}) {
    v = vehicle_test::kite();
    build(type, nullptr);
    const bool boat = type == type_boat;
    ASSERT_EQ(count_named(*v, "bumper_point"), boat ? 6 : 3);
    // The first three face forward: straight ahead and 0.7 rad to either side. The boat's other
    // three are the same directions turned by pi: pi + 0.7 = 3.84, pi - 0.7 = 2.44 and pi itself.
    const float yaws[6] = {0.0f, -0.7f, 0.7f, 3.8415928f, 2.4415927f, 3.1415927f};
    for (int i = 0; i < (boat ? 6 : 3); ++i) {
      EXPECT_EQ(point(*v, "bumper_point", i)->yaw_angle, yaws[i]) << i;
    }
    EXPECT_EQ(point(*v, "bumper_point", 0)->on_object, 1);
    if (boat) {
      // Bow and stern bumpers stay on the centre line however the hull is offset.
      EXPECT_EQ(at(point(*v, "bumper_point", 0)).x, 0.0f);
      EXPECT_EQ(at(point(*v, "bumper_point", 5)).x, 0.0f);
    }
  }
}

TEST_F(structures, BoatHullHeightKeelsSailsFoilsAndCrew) {
  // The expected heights depend on width, hull type and boat_alt. For the 6 m width, 0.6 is a
  // tenth and 1.5 a quarter. A quarter of the 2 m width would be only 0.5, and there boat_alt's
  // 1.0 is expected instead.
  struct boat_case {
    const char* label;
    float width;
    std::int32_t catamaran;
    float boat_alt;
    float hull_height;
  } cases[] = {{"catamaran", 6, 1, 0.5f, 0.6f}, {"single hull", 6, 0, 0.5f, 1.5f},
               {"deep single hull", 2, 0, 1.0f, 1.0f}};
  for (const boat_case& c : cases) {
    SCOPED_TRACE(c.label);
    v = vehicle_test::kite();
    // The box runs from z = -4 to 6, so its middle lies at z = 1 and the body frame is expected at
    // -1.
    write("vehicle.x", vehicle_test::box_model(-c.width / 2, -0.5f, -4, c.width / 2, 1.5f, 6));
    v->type = type_boat;
    v->has_catamaran = c.catamaran;
    v->boat_alt = c.boat_alt;
    v->boat_cgy = 0.2f;
    v->has_engine = 1;
    v->build_structure();
    EXPECT_FLOAT_EQ(v->boat_offset, c.hull_height);
    // The cases with boat_alt 0.5 give 0.3 and the deep one 0.8.
    EXPECT_FLOAT_EQ(v->main_gear_y, c.boat_alt - 0.2f);
    // The body frame centres the hull's length on the origin.
    EXPECT_FLOAT_EQ(v->body_frame->local.m[3][2], -1.0f);
    // One keel point for each hull. The body_drag index further down shifts in the same way: one
    // such point comes before the air drag with a single hull, two with a catamaran.
    EXPECT_EQ(count_named(*v, "vert_body"), c.catamaran ? 2 : 1);
    EXPECT_EQ(v->vert_body2_point != nullptr, c.catamaran == 1);
    EXPECT_EQ(v->body_drag_point->control, control::hull);
    EXPECT_EQ(at(v->motor_points[0]).y, -0.2f);  // no hydrofoils: at -[boat_cgy]
    // No sails: the air drag sits at the origin as the horizontal stabiliser.
    EXPECT_EQ(v->horiz_stab_point, point(*v, "body_drag", c.catamaran ? 2 : 1));
    ASSERT_NE(v->crew_mass_point, nullptr);
    EXPECT_EQ(v->crew_mass_point->transient, 1);
    EXPECT_EQ(v->crew_mass_point->mass, v->crew_mass);
  }
}

TEST_F(structures, SailsAndHydrofoilsOfABoat) {
  write("vehicle.x", vehicle_test::box_model(-1, -0.5f, -4, 1, 1.5f, 4));
  v->type = type_boat;
  v->has_sails = 1;
  v->spinnaker_up = 1;
  v->hydro_cruise = 20;
  v->hydro_angle = 0.1f;
  v->hydro_alt = 0.5f;
  v->boat_alt = 1.0f;
  v->boat_cgy = 0;
  v->build_structure();
  EXPECT_EQ(v->main_sail_point->control, control::main);
  // The slope is set so that the sail reaches clmax_sailb at an angle of wing_alm.
  EXPECT_FLOAT_EQ(v->main_sail_point->wing_cla, v->clmax_sailb / v->wing_alm);
  EXPECT_EQ(at(v->jib_point).z, 2.0f);
  EXPECT_EQ(v->spinnaker_point->enabled, 1);
  ASSERT_EQ(count_named(*v, "hydro_wing"), 4);
  // Half the foil angle times the vehicle's size. Foil 0 sits higher by this amount and foil 3
  // lower, so the two differ by 2a.
  const float a = 0.5f * 0.1f * v->size;
  const float yb = 0.5f * v->boat_offset;
  // hydro_alt less boat_alt is -0.5. Subtracting it adds 0.5 to each foil height, and the keel
  // point is expected at y = 0.5.
  const float dh = 0.5f - 1.0f;
  // At the raw box sides, below the hull by the cruise height difference.
  EXPECT_EQ(at(point(*v, "hydro_wing", 0)).x, -1.0f);
  EXPECT_FLOAT_EQ(at(point(*v, "hydro_wing", 0)).y, yb - dh + a);
  EXPECT_FLOAT_EQ(at(point(*v, "hydro_wing", 3)).y, yb - dh - a);
  // The cruise speed of 20 knots is divided by 1.945 to get about 10.28 m/s. Its square is about
  // 105.7, so each foil's area is the weight divided by about 105,700.
  EXPECT_FLOAT_EQ(point(*v, "hydro_wing", 0)->wing_sur,
                  v->weight / (1000.0f * (20 / 1.945f) * (20 / 1.945f)));
  EXPECT_FLOAT_EQ(at(point(*v, "vert_body")).y, -dh);
}

TEST_F(structures, SubmarineHullTakesTheBallast) {
  build(type_sub, [](vehicle& s) {
    s.boat_alt = 0.8f;
    s.boat_cgy = 0.1f;
  });
  int ballast = 0;
  // Walks the root's direct children and picks them by control code, because the ballast points
  // carry the general name body_point. Their radius comes from boat_alt.
  for (const body_point* p = v->root_point->child; p; p = p->next) {
    if (p->control == control::ballast) {
      ++ballast;
      EXPECT_EQ(p->radius, 0.8f);
      EXPECT_STREQ(p->name, "body_point");
    }
  }
  EXPECT_EQ(ballast, 12);
  // On a boat this point has the hull control; on a submarine it has none, and the hull control's
  // place is taken by the ballast points counted above.
  EXPECT_EQ(v->body_drag_point->control, none);
  EXPECT_EQ(v->vert_stab_point->control, control::rudder);
  EXPECT_EQ(v->horiz_stab_point->control, control::elevator);
}

TEST_F(structures, CarCentresItsBodyOnceAndTiesWheelPartsToItsWheels) {
  // Each row places one right-hand wheel, and the number before s tells whether it steers: the
  // front one at z = 1.4 does, the rear one at z = -1.6 does not.
  write("parts.cfg", "2 [n_wheels]\n0.9 x 0.2 y 1.4 z 1 s\n0.9 x 0.2 y -1.6 z 0 s\n");
  write("wheel1.x", vehicle_test::box_model(-0.1f, -0.3f, -0.3f, 0.1f, 0.3f, 0.3f));
  write("wheel2.x", vehicle_test::box_model(-0.1f, -0.3f, -0.3f, 0.1f, 0.3f, 0.3f));
  write("vehicle.x", vehicle_test::box_model(-1, 0, -2, 1, 0.8f, 2.4f));
  v->type = type_auto;
  v->boat_cgy = 0;
  v->has_engine = 1;
  v->build_structure();
  // The mesh's centre lies 0.4 m up and 0.2 m forward: the frame moves down and back by that.
  EXPECT_FLOAT_EQ(v->body_frame->local.m[3][1], -0.4f);
  EXPECT_FLOAT_EQ(v->body_frame->local.m[3][2], -0.2f);
  // Kept for the second build at the end of the test.
  const float gear_y = v->main_gear_y;
  // The wheel centre at 0.2, less the wheel's radius of 0.3 from its mesh, less the body's shift
  // of 0.4, gives -0.5.
  EXPECT_FLOAT_EQ(gear_y, 0.2f - 0.3f - 0.4f);
  // The front wheel moves back with the body: 1.4 - 0.2 = 1.2.
  EXPECT_FLOAT_EQ(v->nose_gear_z, 1.4f - 0.2f);
  EXPECT_EQ(v->wheel_points[2]->control, control::steer);
  EXPECT_EQ(v->body_drag_point->control, control::rudder);
  // The steering wheel part follows the right front wheel point, the fixed one the right rear.
  EXPECT_EQ(v->named_parts[108]->part_link, v->wheel_points[3]);
  EXPECT_EQ(v->named_parts[109]->part_link, v->wheel_points[1]);
  // Building again must not centre the body a second time; another shift of 0.4 would move the
  // gear away from the saved height.
  v->build_auto();
  EXPECT_FLOAT_EQ(v->main_gear_y, gear_y);
}

TEST_F(structures, AmphibiousCarSteersWithItsFin) {
  // Only the engine type differs from an ordinary car here. It makes the fin the body drag point
  // with the rudder control, and vert_body is left without one.
  build(type_auto, [](vehicle& c) { c.engine_type = engine_amphib; });
  EXPECT_EQ(v->body_drag_point, point(*v, "vert_stab"));
  EXPECT_EQ(v->body_drag_point->control, control::rudder);
  EXPECT_EQ(point(*v, "vert_body")->control, none);
}

TEST_F(structures, AnElementFileLeavesTheTreeToItself) {
  write("elements.cfg", vehicle_test::crlf_lines(
                            {"body [element]", "500 [mass]", "50 [i_xx]", "5000 [i_yy]"}));
  // The type is still airplane, so the names checked below are points the airplane builder would
  // have made if elements.cfg had not supplied the tree.
  build(type_airplane, nullptr);
  ASSERT_NE(v->root_point, nullptr);
  EXPECT_EQ(v->root_point, v->elements[0]);
  for (const char* built : {"main_gear", "bumper_point", "left_wing", "horiz_stab"}) {
    EXPECT_EQ(point(*v, built), nullptr) << built;
  }
  // The frames are still made; only the point tree comes from the file.
  EXPECT_NE(v->mass_frame, nullptr);
  // The gain follows the root's inertia, no lower than 0.1.
  EXPECT_FLOAT_EQ(v->auto_pilot_gain, 0.1f);
}

TEST_F(structures, QuadWithoutArmsKeepsItsReferenceSpeed) {
  build(type_quad_rotor, [](vehicle& q) {
    // Without propellers there are no quad_prop points, and the 12 set below must survive the
    // build instead of being worked out again as in the airplane case.
    q.num_props = 0;
    q.reference_speed = 12;
  });
  EXPECT_EQ(v->reference_speed, 12.0f);
  EXPECT_EQ(count_named(*v, "quad_prop"), 0);
}

TEST_F(structures, GasBalloonRestsOnATenthOfItsMass) {
  build(type_balloon, [](vehicle& b) { b.mass = 1000; });
  // Copied as a number because the point belongs to the first balloon, which goes when v is
  // replaced on the next line.
  const float gas_kt = point(*v, "body_point")->kt;
  v = vehicle_test::kite();
  build(type_balloon, [](vehicle& b) {
    // The hot-air balloon has a tenth of the gas balloon's mass, 100 against 1000, so equal kt
    // values show that the gas balloon counts only a tenth of its own.
    b.mass = 100;
    b.is_hot_air = 1;
  });
  EXPECT_EQ(point(*v, "body_point")->kt, gas_kt);
}

}  // namespace
