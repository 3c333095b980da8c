// The parts file and the named parts: part meshes loaded into their slots, the slots found by
// name in the main mesh or merged from components, the part set-up and the wheel binding.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "scene_graph/mesh.h"
#include "vehicle_fixture.h"

namespace {

using platform::math::vector3;

// A .x model of one frame per name, each holding a small triangle, the frame placed at `at`.
struct named_frame {
  std::string name;
  vector3 at;
};
// The placement goes in the fourth row of the matrix, so a frame at {0, 1, 0} loads with
// local.m[3][1] equal to 1. An empty list gives the header alone, which still has to load, since
// main_mesh({}) relies on it.
std::string parts_model(const std::vector<named_frame>& frames) {
  std::string x = "xof 0303txt 0032\n";
  for (const named_frame& f : frames) {
    const auto n = [](float v) { return std::to_string(v); };
    x += "Frame " + f.name + " {\n FrameTransformMatrix { 1,0,0,0, 0,1,0,0, 0,0,1,0, " +
         n(f.at.x) + "," + n(f.at.y) + "," + n(f.at.z) +
         ",1;; }\n Mesh { 3; 0;0;0;, 0.1;0;0;, 0;0.1;0;; 1; 3;0,1,2;; }\n}\n";
  }
  return x;
}
// The lower y bound, -0.3, comes back in the gear heights expected further down, so a change to
// this box changes those numbers too.
std::string small_part() { return vehicle_test::box_model(-0.1f, -0.3f, -0.2f, 0.1f, 0.3f, 0.2f); }

// Files written here land in vehicles/Kite, where the vehicle's own readers look. The tests call
// the single reading and set-up steps directly, so each slot checked was filled by the step under
// test.
class parts : public vehicle_test::vehicle_folder {
 protected:
  // The frames and a main mesh made of the named frames.
  void main_mesh(const std::vector<named_frame>& frames) {
    // The frames come first because the main hierarchy is created under body_frame, and the parts
    // in turn hang under body_mesh.
    make_frames(*v);
    write("vehicle.x", parts_model(frames));
    hierarchy* main = nullptr;
    create_hierarchy(v->body_frame, &main);
    ASSERT_TRUE(main->load("vehicles\\Kite\\vehicle.x"));
    v->body_mesh = main;
  }
  static void make_frames(vehicle& v) { vehicle_test::make_frames(v); }
  // An empty slot reads as "", so a table can expect a missing part and a named one with the same
  // comparison.
  std::string part_name(int slot) const {
    return v->named_parts[slot] ? v->named_parts[slot]->name : "";
  }
};

TEST_F(parts, CarPartsFileLoadsWheelsIntoTheirSlots) {
  const struct car_case {
    const char* label;
    std::string file;
    std::vector<int> wheel_files;  // wheel%d.x present
    // Steering records come first in each case that has them, so pivots[i] belongs to wheels[i],
    // and the wheels past the end of this list hang on the body.
    std::vector<int> pivots;       // steering slots filled
    std::vector<int> wheels;       // wheel slots filled
    int empty_slot;                // a wheel slot left empty
  } cases[] = {
      {"four wheels, two steering",
       "4 [n_wheels]\n1 x 0 y 2 z 1 s\n-1 x 0 y 2 z 1 s\n1 x 0 y -2 z 0 s\n-1 x 0 y -2 z 0 s\n",
       {1, 2, 3, 4}, {104, 105}, {108, 109, 110, 111}, 112},
      {"a count above eight reads eight",
       "12 [n_wheels]\n" + [] {
         // There are twelve records and files for wheels 1 to 9, so neither runs out before the
         // count limit ends the filling at slot 115. No record steers and all eight wheel slots
         // are taken, so the slot expected empty here is the first pivot, 104.
         std::string r;
         for (int i = 0; i < 12; ++i) r += "0 x 0 y " + std::to_string(i) + " z 0 s\n";
         return r;
       }(),
       {1, 2, 3, 4, 5, 6, 7, 8, 9}, {}, {108, 109, 110, 111, 112, 113, 114, 115}, 104},
      {"a missing wheel takes no slot", "3 [n_wheels]\n0 x 0 y 1 z 0 s 0 x 0 y 2 z 0 s 0 x 0 y 3 z 0 s",
       {1, 3}, {}, {108, 109}, 110},
      {"an incomplete record ends the reading", "3 [n_wheels]\n0 x 0 y 1 z 0 s 0 x 0 y",
       {1, 2, 3}, {}, {108}, 109},
      {"a second count starts again", "1 [n_wheels] 0 x 0 y 1 z 0 s\n2 [n_wheels] 0 x 0 y 1 z 1 s 0 x 0 y 2 z 0 s",
       {1, 2}, {104}, {108, 109}, 110},
      {"a fifth steering wheel hangs like a fixed one", [] {
         // All five records steer but there are only four pivot slots, 104 to 107. The fifth wheel
         // still gets slot 112, with the body mesh as its parent.
         std::string r = "5 [n_wheels]\n";
         for (int i = 0; i < 5; ++i) r += "0 x 0 y " + std::to_string(i) + " z 1 s\n";
         return r;
       }(),
       {1, 2, 3, 4, 5}, {104, 105, 106, 107}, {108, 109, 110, 111, 112}, 113},
  };
  for (const car_case& c : cases) {
    SCOPED_TRACE(c.label);
    // A new vehicle for each case keeps slots filled by an earlier case from satisfying this one.
    v = vehicle_test::kite();
    v->type = type_auto;
    main_mesh({});
    write("parts.cfg", c.file);
    // The folder outlives the cases, so wheel files left by an earlier one are removed. The
    // missing-wheel case depends on it: with wheel2.x gone, wheel 3 moves up into slot 109 and 110
    // stays empty.
    for (int i = 1; i <= 9; ++i) {
      const std::string file = "wheel" + std::to_string(i) + ".x";
      if (std::find(c.wheel_files.begin(), c.wheel_files.end(), i) != c.wheel_files.end()) {
        write(file, small_part());
      } else if (exists(file)) {
        std::filesystem::remove(folder.path() / "vehicles/Kite" / file);
      }
    }
    v->read_car_parts();
    for (int s : c.pivots) {
      ASSERT_NE(v->named_parts[s], nullptr) << s;
      EXPECT_EQ(v->named_parts[s]->parent, v->body_mesh);
    }
    // The pivots not listed must be empty: with two steering wheels the check starts at 104 + 2
    // and covers 106 and 107.
    for (int s = 104 + static_cast<int>(c.pivots.size()); s < 108; ++s) {
      EXPECT_EQ(v->named_parts[s], nullptr) << s;
    }
    for (std::size_t i = 0; i < c.wheels.size(); ++i) {
      const mesh* w = v->named_parts[c.wheels[i]];
      ASSERT_NE(w, nullptr) << c.wheels[i];
      const bool under_pivot = i < c.pivots.size();
      EXPECT_EQ(w->parent, under_pivot ? static_cast<frame*>(v->named_parts[c.pivots[i]])
                                       : static_cast<frame*>(v->body_mesh))
          << c.wheels[i];
      // Wheels turn their axle across the car; the rest matrix is the pose as loaded.
      EXPECT_FLOAT_EQ(w->local.m[2][0], 1.0f);
      EXPECT_EQ(std::memcmp(&v->part_rest[c.wheels[i]], &w->local, sizeof w->local), 0);
    }
    EXPECT_EQ(v->named_parts[c.empty_slot], nullptr);
  }
}

TEST_F(parts, LastWheelsSetTheGearAndTheScaleAlwaysApplies) {
  // Copied before the reading, which overwrites these fields, so that the scaled results can be
  // compared with the starting values.
  const float gear[5] = {v->nose_gear_y, v->nose_gear_z, v->main_gear_x, v->main_gear_y,
                         v->main_gear_z};
  v->type = type_auto;
  v->scale_factor = 2;
  main_mesh({});
  // Each value stands before its bracketed key. The file has no wheel records, so the gear keeps
  // the vehicle's own numbers and only the scale acts on them.
  write("parts.cfg", "0.4 [y_st] junk [z_st]\n");
  write("stwheel.x", small_part());
  v->read_car_parts();
  ASSERT_NE(v->named_parts[22], nullptr);
  // The part's place is as written in the file: 0.4 is not doubled by the scale factor of 2.
  EXPECT_FLOAT_EQ(v->named_parts[22]->local.m[3][1], 0.4f);
  EXPECT_FLOAT_EQ(v->named_parts[22]->local.m[3][2], 0.0f);  // an unreadable value is 0
  EXPECT_EQ(v->nose_gear_y, gear[0] * 2);
  EXPECT_EQ(v->main_gear_z, gear[4] * 2);

  v = vehicle_test::kite();
  v->type = type_auto;
  main_mesh({});
  write("parts.cfg",
        "3 [n_wheels] 0.5 x 0.1 y 1.5 z 1 s 0.9 x 0.2 y -1.5 z 0 s 0.8 x 0.3 y -2 z 0 s\n");
  for (const char* f : {"wheel1.x", "wheel2.x", "wheel3.x"}) write(f, small_part());
  v->read_car_parts();
  // The gear height is the bottom of the wheel box plus the record's y: -0.3 + 0.1 for the
  // steering wheel, -0.3 + 0.3 for the main gear. Wheels 2 and 3 are both fixed, and the later one
  // wins, so main_gear_x is 0.8 and not 0.9.
  EXPECT_FLOAT_EQ(v->nose_gear_y, -0.3f + 0.1f);
  EXPECT_FLOAT_EQ(v->nose_gear_z, 1.5f);
  EXPECT_FLOAT_EQ(v->main_gear_x, 0.8f);
  EXPECT_FLOAT_EQ(v->main_gear_y, -0.3f + 0.3f);
  EXPECT_FLOAT_EQ(v->main_gear_z, -2.0f);
}

TEST_F(parts, BoatPropellersGoBySideUnderRuddersOrByPosition) {
  const struct boat_case {
    const char* label;
    const char* file;
    bool rudder;
    // An attached propeller takes slot 24 whatever its side: the second case has prop_x at 1 and
    // still expects 24. By position, -1 gives 24, while 1 and the nearly central 0.1 give 25.
    int slot;
    bool under_rudder;
  } cases[] = {
      {"attached, with a rudder", "1 [attach_props] -1 [prop_x]", true, 24, true},
      {"attached, without a rudder", "1 [attach_props] 1 [prop_x]", false, 24, false},
      {"by position, left", "-1 [prop_x]", true, 24, false},
      {"by position, right", "1 [prop_x]", true, 25, false},
      {"by position, centre", "0.1 [prop_x]", false, 25, false},
  };
  for (const boat_case& c : cases) {
    SCOPED_TRACE(c.label);
    v = vehicle_test::kite();
    v->type = type_boat;
    main_mesh({});
    write("parts.cfg", c.file);
    write("prop.x", small_part());
    if (c.rudder) {
      write("rudder.x", small_part());
    } else {
      // The folder is shared by the cases, so the rudder file of the case before has to go, or
      // slot 4 would be filled again.
      std::filesystem::remove(folder.path() / "vehicles/Kite/rudder.x");
    }
    v->read_boat_parts();
    ASSERT_NE(v->named_parts[c.slot], nullptr);
    EXPECT_EQ(v->named_parts[c.slot]->parent,
              c.under_rudder ? static_cast<frame*>(v->named_parts[4]) : v->body_mesh);
    EXPECT_EQ(v->named_parts[4] != nullptr, c.rudder);
  }
}

TEST_F(parts, ASailSetSharesOnePose) {
  v->type = type_boat;
  main_mesh({});
  // One key places all four sail files. The file gives no x or z, and both are expected to be 0.
  write("parts.cfg", "2.5 [sailb_y]\n");
  for (const char* f : {"sailb.x", "sailbl.x", "sailbr.x", "sailbf.x"}) write(f, small_part());
  v->read_boat_parts();
  for (int s : {116, 119, 122, 125}) {
    const mesh* p = v->named_parts[s];
    ASSERT_NE(p, nullptr) << s;
    const vector3 at = matrix_position(p->local);
    EXPECT_EQ(at.x, 0.0f);
    EXPECT_EQ(at.y, 2.5f);
    EXPECT_EQ(at.z, 0.0f);
    EXPECT_FLOAT_EQ(p->local.m[2][2], 1.0f);  // facing +z
    EXPECT_FLOAT_EQ(p->local.m[1][1], 1.0f);  // +y up
  }
  EXPECT_EQ(v->attach_props, 0);
}

TEST_F(parts, NamesFillSlotsBySubstringWithTheirExclusions) {
  main_mesh({{"stickl_grip", {}},
             {"stickr", {}},
             {"sailbl", {}},
             {"ppitch_lever", {}},
             {"reverser", {}},
             {"reverse", {}},
             {"camerab_mount", {}},
             {"pdoorl", {}}});
  v->find_named_parts();
  // A name can fill more than one slot: sailbl also contains sailb and lands in 116 and 119. The
  // empty slots show the exclusions: ppitch_lever does not count as a pitch_lever for 101, and
  // with a reverser present slot 52 stays empty although a reverse frame exists.
  const struct {
    int slot;
    const char* part;
  } expected[] = {{14, "stickl_grip"}, {15, "stickr"},      {116, "sailbl"},
                  {119, "sailbl"},     {100, "ppitch_lever"}, {101, ""},
                  {56, "reverser"},    {52, ""},            {153, ""},
                  {154, "camerab_mount"}, {141, ""},        {143, "pdoorl"}};
  for (const auto& e : expected) EXPECT_EQ(part_name(e.slot), e.part) << e.slot;
  EXPECT_EQ(part_name(73), "");
  EXPECT_EQ(part_name(74), "");
  // This is the vehicle's own table of names, not the helper above; slot 73 has no name in it to
  // search for.
  EXPECT_EQ(vehicle::part_name(73), nullptr);
}

TEST_F(parts, ALoneReverserLeverIsTaken) {
  // The same two slots that stay empty in the test before, now without reverser and ppitch_lever
  // beside them, so it was the exclusions that kept them empty.
  main_mesh({{"reverse", {}}, {"pitch_lever", {}}});
  v->find_named_parts();
  EXPECT_EQ(part_name(52), "reverse");
  EXPECT_EQ(part_name(101), "pitch_lever");
}

TEST_F(parts, ComponentsMergeIntoTheirSlotGroups) {
  make_frames(*v);
  hierarchy* main = nullptr;
  create_hierarchy(v->body_frame, &main);
  v->body_mesh = main;
  // The digit in each name tells which component filled a slot. Components are searched in the
  // order they are added, so component 0 takes the first slot of each group.
  for (int c = 0; c < 3; ++c) {
    const std::string n = std::to_string(c);
    write("c" + n + ".x", parts_model({{"elevatorl" + n, {}}, {"stickl" + n, {}},
                                       {"srotor" + n, {}}}));
    hierarchy* part = nullptr;
    create_hierarchy(main, &part);
    ASSERT_TRUE(part->load(("vehicles\\Kite\\c" + n + ".x").c_str()));
    v->components[v->component_count++] = part;
  }
  v->find_named_parts();
  EXPECT_EQ(part_name(0), "elevatorl0");
  EXPECT_EQ(part_name(1), "elevatorl1");
  EXPECT_EQ(part_name(2), "elevatorl2");
  EXPECT_EQ(part_name(14), "stickl0");
  EXPECT_EQ(part_name(15), "stickl1");  // the third stick finds its group full
  // The slots of a group need not be in rising order: the first srotor goes to 40, the next two to
  // 32 and 36.
  EXPECT_EQ(part_name(40), "srotor0");
  EXPECT_EQ(part_name(32), "srotor1");
  EXPECT_EQ(part_name(36), "srotor2");
}

TEST_F(parts, PartSetUpDerivesFlagsAndHidesFurledSails) {
  main_mesh({{"flamel", {}}, {"flamer", {}}, {"flapsh", {}}, {"sailb", {}}, {"sailbf", {}},
             {"fpropl", {}}});
  v->type = type_airplane;
  // No frame in this mesh is named for a brake, so the flag can only still be 1 afterwards if the
  // set-up leaves it alone.
  v->has_brakes = 1;  // read from vehicle.cfg: never cleared
  v->find_named_parts();
  // Has to follow find_named_parts, because the flags and the hiding are worked out from the slots
  // it filled.
  v->finish_parts();
  EXPECT_EQ(v->has_flaps, 1);
  EXPECT_EQ(v->has_brakes, 1);
  EXPECT_EQ(v->has_sails, 1);
  EXPECT_EQ(v->fast_props, 1);
  EXPECT_EQ(v->twin_engines, 1);
  EXPECT_EQ(v->named_parts[89]->active, 1);
  EXPECT_EQ(v->named_parts[89]->has_box, 0);
  EXPECT_EQ(v->named_parts[125]->active, 0);
  EXPECT_EQ(std::memcmp(&v->part_rest[96], &v->named_parts[96]->local, sizeof(vehicle::matrix)),
            0);

  v = vehicle_test::kite();
  main_mesh({{"flamel", {}}});
  v->flame_count = 1;  // the vehicle's own flames replace the mesh's
  v->find_named_parts();
  v->finish_parts();
  // The part is still found and keeps its slot; it is only made inactive.
  EXPECT_EQ(v->named_parts[89]->active, 0);
  EXPECT_EQ(v->twin_engines, 0);
}

TEST_F(parts, WheelPartsFollowTheNearestWheelPointWithinAMetre) {
  main_mesh({{"wheel1", {1, 0, 2}}, {"wheel2", {3, 0, 0}}});
  v->find_named_parts();
  v->root_point = body_point::add_point(nullptr, 0, 0, 0, element::body, "root");
  // Seen from above, "a" is 0.9 m from wheel1 and "b" 0.2 m, both within the metre. "c" lies
  // exactly on wheel1 but is a contact point and not a wheel, so it must not win.
  body_point* far_point = body_point::add_point(v->root_point, 1, 5, 2.9f, element::wheel, "a");
  body_point* nearer = body_point::add_point(v->root_point, 1.2f, 0, 2, element::wheel, "b");
  body_point* contact = body_point::add_point(v->root_point, 1, 0, 2, element::point, "c");
  body_point* const list[3] = {far_point, nearer, contact};
  v->bind_wheel_parts(list, 3);
  // Height does not count; the later, nearer wheel takes the part over; wheel2 is 1.5 m off.
  EXPECT_EQ(v->named_parts[108]->part_link, nearer);
  EXPECT_EQ(v->named_parts[109]->part_link, nullptr);
  body_point* const first_only[1] = {far_point};
  // Binding again starts afresh: the link to the nearer wheel from the first call does not survive
  // when that wheel is not in the new list.
  v->bind_wheel_parts(first_only, 1);
  EXPECT_EQ(v->named_parts[108]->part_link, far_point);
}

TEST_F(parts, RestoringPartsPutsBackTheRestPose) {
  main_mesh({{"rudderl", {0, 1, 0}}});
  v->find_named_parts();
  // The rest pose has to be stored before the part is turned, since that stored matrix is what the
  // restoring copies back.
  v->finish_parts();
  v->named_parts[4]->set_rotation(0.5f, 0, 0);
  v->restore_part_matrices();
  EXPECT_EQ(v->named_parts[4]->local.m[3][1], 1.0f);
  EXPECT_EQ(v->named_parts[4]->local.m[0][0], 1.0f);
}

}  // namespace
