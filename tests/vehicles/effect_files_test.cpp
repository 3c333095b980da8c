// The effect files: lamps and their colours, directions and spreads, smoke and flame entries,
// trails read or made at the outermost lamps, bump maps on named parts, stores, and the wake and
// spray settings.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "environment/flame.h"
#include "environment/smoke.h"
#include "environment/sprinkle.h"
#include "environment/wake.h"
#include "scene_graph/mesh.h"
#include "vehicle_fixture.h"

namespace {

using vehicle_test::vehicle_folder;

// Writes small effect files into the test vehicle's folder, runs the vehicle's readers on them,
// and compares the entry lists, the scene objects and the log. A reader fills its entries first;
// where a test has built the frames, the smokes, flames and trails are also made as objects under
// the smoke frame. Positions are multiplied by the vehicle's scale factor on the way in, while
// flame sizes and trail diameters are kept as written. Order matters in two places: trails fall
// back on lamps read before them, and the water effects measure the hull and the propeller already
// in place.
constexpr float pi = 3.14159265f;

// Builds one entry of lights.cfg with the values ahead of their keys, as the reader expects. The
// count line is not part of it, so a caller must put that first.
std::string lamp(const std::string& name, float size, float x, float y, float z) {
  return name + " [light_name] " + std::to_string(size) + " [size] " + std::to_string(x) + " [x] " +
         std::to_string(y) + " [y] " + std::to_string(z) + " [z]\r\n";
}

TEST_F(vehicle_folder, LampNamesChooseColourDirectionSpreadAndKind) {
  // The two limits show in the rows for z -1: WhiteTop at height 0.8 counts as ahead and gets
  // direction 0, while WhiteBack at height 0 faces astern with pi.
  build_frames(-1, -1, -2, 1, 1, 2);  // ahead: z above -0.4 or y above 0.5
  struct lamp_case {
    std::string entry;
    std::uint32_t color;
    float direction, spread;
    std::int32_t kind;
  };
  // The rows fix which word wins when a name holds several: RedWhite comes out white but RedYellow
  // red. Side lamps mirror each other, 0.95 for red and -0.95 for green. The spread of 3.25, just
  // over pi, goes to the strobe, omni, brake, beam and reverse lamps. GreenFore shows that a word
  // can overrule the place: at z -3 it still faces ahead.
  const lamp_case cases[] = {
      {lamp("RedStrobe", 0.3f, -5, 0, 0), 0xFFFF0000u, 0.0f, 3.25f, lamp_strobe},
      {lamp("WhiteBack", 0.2f, 0, 0, -1), 0xFFFFFFFFu, pi, 1.0f, 0},
      {lamp("WhiteTail", 0.2f, 0, 0, -1), 0xFFFFFFFFu, pi, 1.178f, 0},
      {lamp("WhiteTop", 0.2f, 0, 0.8f, -1), 0xFFFFFFFFu, 0.0f, 1.9635f, 0},
      {lamp("GreenRight", 0.2f, 5, 0, 0), 0xFF00FF00u, -0.95f, 1.05f, 0},
      {lamp("RedYellow", 0.2f, 0, 0, 0), 0xFFFF0000u, 0.95f, 1.05f, 0},  // yellow only alone
      {lamp("RedWhite", 0.2f, 0, 0, -1), 0xFFFFFFFFu, pi, 1.178f, 0},
      {lamp("BlueTail", 0.2f, 0, 0, -3), 0xFF003FFFu, pi, 0.5f, 0},
      {lamp("Yellow", 0.2f, 0, 0, 1), 0xFFFFC33Fu, 0.0f, 0.5f, 0},
      {lamp("Plain", 0.2f, 0, 0, 1), 0xFFFFFFFFu, 0.0f, 0.5f, 0},
      {lamp("OmniRed", 0.2f, 0, 0, -3), 0xFFFF0000u, pi, 3.25f, 0},
      {lamp("FlatGreen", 0.2f, 0, 0, 1), 0xFF00FF00u, 0.0f, 1.5f, 0},
      {lamp("GreenFore", 0.2f, 0, 0, -3), 0xFF00FF00u, 0.0f, 1.0f, 0},
      {lamp("Brakes", 0.2f, 0, 0, -3), 0xFFFF0000u, pi, 3.25f, lamp_brake},
      {lamp("BlinkerBeam", 0.2f, 0, 0, 1), 0xFFFFC33Fu, 0.0f, 3.25f, lamp_beam | lamp_blinker},
      {lamp("whitereverse", 0.2f, 0, 0, 1), 0xFFFFFFFFu, 0.0f, 0.5f, 0},  // words keep their case
      {"1 2 3 4 Reverse [light_name] 0.01 [size] 0 [x] 0 [y] -3 [z]\r\n", 0xFFFFFFFFu, pi, 3.25f,
       lamp_reverse},  // the older layout: the fifth word names the lamp
  };
  // Taken from the table, so a new row is counted without a second edit.
  std::string file = std::to_string(std::size(cases)) + " [lights_num]\r\n";
  for (const lamp_case& c : cases) file += c.entry;
  write("lights.cfg", file);
  v->read_lights_cfg();
  // Fatal, since the loop below uses the vehicle's count to index the table.
  ASSERT_EQ(v->light_count, static_cast<int>(std::size(cases)));
  for (int i = 0; i < v->light_count; ++i) {
    SCOPED_TRACE(cases[i].entry);
    EXPECT_EQ(v->light_color[i], cases[i].color);
    EXPECT_FLOAT_EQ(v->light_direction[i], cases[i].direction);
    EXPECT_FLOAT_EQ(v->light_angle[i], cases[i].spread);
    EXPECT_EQ(v->light_kind[i], cases[i].kind);
  }
  EXPECT_FLOAT_EQ(v->light_position[0].x, -5.0f);
  EXPECT_FLOAT_EQ(v->light_size[0], 0.3f);
  // The last row asks for 0.01 and is raised to the least size allowed.
  EXPECT_FLOAT_EQ(v->light_size[16], 0.1f);  // at least 0.1

  // The file promises 70 lamps and holds one. The count must follow what was read, and the second
  // read replaces the earlier lamps instead of adding to them.
  write("lights.cfg", "70 [lights_num]\r\n" + lamp("Red", 1, 0, 0, 0));
  v->read_lights_cfg();
  EXPECT_EQ(v->light_count, 1);  // the file ended after one
}

TEST_F(vehicle_folder, SmokeEntriesTakeTheirStyleFromColourAndSize) {
  write("smokes.cfg",
        "2 [smokes_num]\r\n-200 [smoke_r] 200 [smoke_g] 200 [smoke_b] 1 [smoke_x] 2 [smoke_z] "
        "0.5 [smoke_s]\r\n300 [smoke_r] 400 [smoke_n] -1.5 [smoke_s]\r\n"
        "1 [is_horn] 1 [smoke_s]\r\n");
  v->read_smokes_cfg();
  ASSERT_EQ(v->smoke_entry_count, 2);
  const smoke_entry& horn = v->smoke_entries[0];
  // The minus sign on the red value is what marks a horn; the colour itself is then 200. The
  // [is_horn] entry in the file is the third of a list that says 2, so it is not read.
  EXPECT_EQ(horn.horn, 1);
  EXPECT_EQ(horn.plume, 0);
  EXPECT_EQ(horn.color[0], 200);
  EXPECT_EQ(horn.color[1], 200);
  EXPECT_EQ(horn.particles, 128);
  EXPECT_FLOAT_EQ(horn.position.z, 2.0f);
  // Twice the 0.5 given in the file.
  EXPECT_FLOAT_EQ(horn.sizes[1], 1.0f);
  const smoke_entry& plume = v->smoke_entries[1];
  EXPECT_EQ(plume.plume, 1);  // a colour past 255
  // 300 is cut to the top of the colour range, and the 400 particles below are cut to 255 in the
  // same way.
  EXPECT_EQ(plume.color[0], 255);
  EXPECT_EQ(plume.color[1], 0);  // the values started again from 0
  EXPECT_EQ(plume.idle, 1);      // a negative size
  // The sign was used up as the idle mark, so the size itself is positive.
  EXPECT_FLOAT_EQ(plume.sizes[0], 1.5f);
  EXPECT_EQ(plume.particles, 255);
  EXPECT_EQ(v->smoke_count, 0);  // no smoke objects are made here

  // Surface vehicles: a taller third size and fewer particles; jets always plume.
  v = vehicle_test::kite();
  // Type and engine are set before the read because the reader chooses the style from them.
  v->type = type_boat;
  v->engine_type = engine_jet;
  v->read_smokes_cfg();
  // Five times the file's 0.5 for a surface vehicle.
  EXPECT_FLOAT_EQ(v->smoke_entries[0].sizes[2], 2.5f);
  EXPECT_EQ(v->smoke_entries[1].particles, 255);
  EXPECT_EQ(v->smoke_entries[0].plume, 1);
  EXPECT_EQ(v->smoke_entries[0].particles, 128);  // a horn's count is set first
}

TEST_F(vehicle_folder, FlameEntriesHoldTheirRateAndTrail) {
  write("vehicle.cfg", "2 [scale_factor]\n");
  ASSERT_TRUE(v->read_vehicle_cfg());
  // Three flames are promised, but the last breaks off after its y. An entry cut short is dropped,
  // which leaves two.
  write("flames.cfg",
        "3 [flames_num]\n0.6 [x] 0 [y] -3 [z] 1.2 [scale] 3 [rate] 1 [trail]\n"
        "-0.6 [x] 0 [y] -3 [z] 1.2 [scale] 0 [rate] 0 [trail]\n1 [x] 2 [y]");
  v->read_flames_cfg();
  ASSERT_EQ(v->flame_entry_count, 2);
  // This and the base size below are both 1.2 for different reasons: x is 0.6 times the scale
  // factor 2, while the size is the file's 1.2 left unscaled.
  EXPECT_FLOAT_EQ(v->flame_entries[0].placement.m[3][0], 1.2f);
  EXPECT_FLOAT_EQ(v->flame_entries[0].placement.m[3][2], -6.0f);
  EXPECT_FLOAT_EQ(v->flame_entries[0].base_size, 1.2f);
  EXPECT_FLOAT_EQ(v->flame_entries[0].scroll_speed, 483.0f);
  EXPECT_EQ(v->flame_entries[0].has_trail, 1);
  EXPECT_FLOAT_EQ(v->flame_entries[1].scroll_speed, 0.0f);  // rate 0: the flame's own
  EXPECT_EQ(v->flame_entries[1].has_trail, 0);
}

TEST_F(vehicle_folder, TheListsMakeTheirObjectsUnderTheSmokeFrame) {
  // The frames must exist before the readers run, as the objects are hung under the smoke frame.
  build_frames();
  write("vehicle.cfg", "2 [scale_factor]\n");
  ASSERT_TRUE(v->read_vehicle_cfg());
  write("smokes.cfg", "1 [smokes_num]\n0 [smoke_x] 1 [smoke_y] -3 [smoke_z] 0.5 [smoke_s]\n");
  write("flames.cfg",
        "2 [flames_num]\n0.6 [x] 0 [y] -3 [z] 1.2 [scale] 3 [rate] 1 [trail]\n"
        "-0.6 [x] 0 [y] -3 [z] 0.8 [scale] 0 [rate] 0 [trail]\n");
  // The short keys [x] and [d] are read here; the file the vehicle writes itself uses [trail_x]
  // and [diameter], and a later test reads that one back.
  write("trails.cfg", "2 [trails_num]\n-5 [x] 0 [y] 0 [z] 0.6 [d]\n5 [x] 0 [y] 0 [z] 0.6 [d]\n");
  v->read_smokes_cfg();
  v->read_flames_cfg();
  v->read_trails_cfg();
  ASSERT_EQ(v->smoke_count, 1);
  EXPECT_EQ(v->smokes[0]->parent, v->smoke_frame);
  EXPECT_FLOAT_EQ(v->smokes[0]->start_size, 0.5f);
  EXPECT_FLOAT_EQ(v->smokes[0]->local_position().z, v->smoke_entries[0].position.z);
  ASSERT_EQ(v->flame_count, 2);
  EXPECT_EQ(v->flames[0]->parent, v->smoke_frame);
  EXPECT_FLOAT_EQ(v->flames[0]->base_size, 1.2f);
  EXPECT_FLOAT_EQ(v->flames[0]->scroll_speed, 483.0f);
  EXPECT_NE(v->flames[0]->trail, nullptr) << "it leaves a trail";
  // The entry holds 0, but the object must not stand still: it keeps the speed it was made with.
  EXPECT_FLOAT_EQ(v->flames[1]->scroll_speed, 3.0f) << "rate 0 keeps the flame's own";
  EXPECT_EQ(v->flames[1]->trail, nullptr);
  EXPECT_FLOAT_EQ(v->flames[1]->local_position().x, -1.2f);
  ASSERT_EQ(v->trail_count, 2);
  EXPECT_EQ(v->trails[1]->parent, v->smoke_frame);
  EXPECT_FLOAT_EQ(v->trails[1]->width, 0.6f);
  // 5 times the scale factor 2; the width of 0.6 is not scaled.
  EXPECT_FLOAT_EQ(v->trails[1]->local_position().x, 10.0f);
  // One smoke, two flames and two trails.
  EXPECT_EQ(v->smoke_frame->child_count, 5);

  // Read again, the lists replace their objects; released, none is left.
  v->read_trails_cfg();
  EXPECT_EQ(v->trail_count, 2);
  // Had the second read added to the first, there would be 4 trails and 7 children.
  EXPECT_EQ(v->smoke_frame->child_count, 5);
  v->release_effects(false);
  // Counts are never negative, so a sum of 0 proves all four are empty.
  EXPECT_EQ(v->smoke_count + v->flame_count + v->smoke_entry_count + v->flame_entry_count, 0);
  EXPECT_EQ(v->trail_count, 2) << "the trails stay with a component change";
  v->release_effects(true);
  EXPECT_EQ(v->trail_count + v->trail_entry_count, 0);
  // Clearing the lists is not enough: the objects must also be gone from the frame.
  EXPECT_EQ(v->smoke_frame->child_count, 0);
  EXPECT_EQ(app.log_text(), "");
}

TEST_F(vehicle_folder, NumbersNoFloatHoldsLeaveTheDefaultsWithOneLogLine) {
  build_frames();
  // 1e999 is too large for a float, and nan and inf are refused as well. Such a number is skipped
  // together with its key, so the values after it still reach the right fields.
  write("flames.cfg",
        "2 [flames_num]\n1e999 [x] 0 [y] -3 [z] nan [scale] 3 [rate] 1 [trail]\n"
        "0 [x] inf [y] -3 [z] 2 [scale] 0 [rate] 0 [trail]\n");
  v->read_flames_cfg();
  ASSERT_EQ(v->flame_count, 2) << "read on past them";
  EXPECT_FLOAT_EQ(v->flames[0]->local_position().x, 0.0f);
  // The default size is 1, not 0, so a refused scale still leaves a visible flame.
  EXPECT_FLOAT_EQ(v->flames[0]->base_size, 1.0f);
  EXPECT_FLOAT_EQ(v->flames[1]->local_position().y, 0.0f);
  EXPECT_FLOAT_EQ(v->flames[1]->base_size, 2.0f);
  const std::string line = "Numbers out of range refused in ";
  const std::string log = app.log_text();
  EXPECT_NE(log.find(line), std::string::npos) << log;
  // First and last position agree when the line occurs once, though three numbers were refused.
  // The check above rules out the case where both searches find nothing.
  EXPECT_EQ(log.find(line), log.rfind(line)) << "once for the file";
  EXPECT_NE(log.find("flames.cfg"), std::string::npos);

  app.clear_log();
  write("smokes.cfg", "inf [smokes_num]\n1 [smoke_x] nan [smoke_r] 0.5 [smoke_s]\n");
  v->read_smokes_cfg();
  // With its count refused, the file is still read for one entry.
  ASSERT_EQ(v->smoke_count, 1) << "the count stays its default";
  EXPECT_EQ(v->smoke_entries[0].color[0], 0);
  EXPECT_FLOAT_EQ(v->smoke_entries[0].position.x, 1.0f);
  EXPECT_NE(app.log_text().find(line), std::string::npos);
}

TEST_F(vehicle_folder, TrailsComeFromTheFileOrFromTheOutermostLamps) {
  write("vehicle.cfg", "airplane [type]\n2 [scale_factor]\n");
  ASSERT_TRUE(v->read_vehicle_cfg());
  // The lamp in the middle has x 0, so neither trail may start there. The key after the count is
  // [n], which shows that its name does not matter.
  write("lights.cfg", "3 [n]\n" + lamp("RedLeft", 0.3f, -5, 0, 0) + lamp("Tail", 1, 0, 1, -4) +
                          lamp("GreenRight", 0.3f, 5, 0, 0));
  v->read_lights_cfg();
  v->read_trails_cfg();
  ASSERT_EQ(v->trail_entry_count, 2);
  // The entry is scaled, -5 times 2, while the file written below keeps the plain -5.
  EXPECT_FLOAT_EQ(v->trail_entries[0].position.x, -10.0f);
  // Twice the lamp's size of 0.3.
  EXPECT_FLOAT_EQ(v->trail_entries[1].diameter, 0.6f);
  const std::string written =
      "2\t[trails_num]\n\n-5\t[trail_x]\n0\t[trail_y]\n0\t[trail_z]\n0.6\t[diameter]\n"
      "\n5\t[trail_x]\n0\t[trail_y]\n0\t[trail_z]\n0.6\t[diameter]\n";
  // The text holds unscaled positions because the next read scales them again; with 10 in the
  // file, the trail would move out to 20.
  EXPECT_EQ(read("trails.cfg"), written);

  // A new vehicle without lamps, so its trails can come from nowhere but the file.
  auto again = vehicle_test::kite();
  ASSERT_TRUE(again->read_vehicle_cfg());
  again->read_trails_cfg();  // the file now
  ASSERT_EQ(again->trail_entry_count, 2);
  EXPECT_FLOAT_EQ(again->trail_entries[1].position.x, 10.0f);
  EXPECT_FLOAT_EQ(again->trail_entries[1].diameter, 0.6f);

  // Helicopters and the later types make none; a single side makes none.
  std::filesystem::remove(folder.path() / "vehicles/Kite/trails.cfg");
  again->type = type_helicopter;
  // The lamps on both sides are still in the file, which leaves the type as the one reason for
  // making no trails.
  again->read_lights_cfg();
  again->read_trails_cfg();
  EXPECT_EQ(again->trail_entry_count, 0);
  again->type = type_glider;
  write("lights.cfg", "1 [n]\n" + lamp("Left", 0.3f, -5, 0, 0));
  again->read_lights_cfg();
  again->read_trails_cfg();
  EXPECT_EQ(again->trail_entry_count, 0);
  // When no trails are made, no file is written either, so a later read can try the lamps again.
  EXPECT_FALSE(exists("trails.cfg"));
}

TEST_F(vehicle_folder, BumpMapsGoToThePartsNamedInTheEffectsFile) {
  build_frames();
  mesh* fin = nullptr;
  ASSERT_EQ(create_mesh(v->body_mesh, &fin), platform::os::s_ok);
  // The effects file says just "fin": a part is matched when its name contains the word.
  fin->set_name("tail_fin");
  // The second entry points outside the vehicle's folder and is refused with a log line; the third
  // ends after its first word and changes nothing.
  write("effects.cfg", "3\r\nfin 0.5 2 rivets.bmp\r\nwing -1 1 ../rivets.bmp\r\nfin");
  v->read_effects_cfg();
  EXPECT_EQ(fin->bump_mapped, 1);
  EXPECT_FLOAT_EQ(fin->bump_strength, 0.5f);
  EXPECT_FLOAT_EQ(fin->bump_param, 2.0f);
  EXPECT_EQ(v->body_mesh->bump_mapped, 0);
  EXPECT_NE(app.log_text().find("Failed to load ../rivets.bmp\n"), std::string::npos);
}

TEST_F(vehicle_folder, StoresKeepTheirStationsAsReadAndDropWeaponsThatDoNotLoad) {
  write("vehicle.cfg", "2 [scale_factor]\n");
  ASSERT_TRUE(v->read_vehicle_cfg());
  vehicle_test::make_frames(*v);
  // The folder is cut off a weapon's name, so ../bomb becomes bomb. For the last entry that leaves
  // "..", which is refused, and three of the four remain.
  write("stores.cfg",
        "4 [stores_num]\ncannon [name] 1 [x] 0 [y] 2 [z]\n../bomb [name] 0 [x] 0 [y] 0 [z]\n"
        "rocket [name] -1 [x] -0.5 [y] 0 [z]\nx\\.. [name] 0 [x] 0 [y] 0 [z]\n");
  v->read_stores_cfg();
  ASSERT_EQ(v->store_entry_count, 3);
  EXPECT_STREQ(v->store_entries[0].weapon, "cannon");
  EXPECT_FLOAT_EQ(v->store_entries[0].position.z, 4.0f);
  EXPECT_STREQ(v->store_entries[1].weapon, "bomb");  // a folder before the name is dropped
  EXPECT_STREQ(v->store_entries[2].weapon, "rocket");
  // An entry stays in the list even if its weapon cannot be loaded; a station is made only for one
  // that can.
  EXPECT_EQ(v->station_count, 0);  // no weapon folders here
  // The refused name comes first although it is last in the file: the whole list is read before
  // the first weapon is loaded.
  EXPECT_EQ(app.log_text(),
            "Failed to load ..\nFailed to load weapons\\cannon\\weapon.cfg\n"
            "Failed to load weapons\\bomb\\weapon.cfg\n"
            "Failed to load weapons\\rocket\\weapon.cfg\n");
}

TEST_F(vehicle_folder, WaterEffectsAreSetUpFromTheHull) {
  build_frames(-2, 0, -6, 2, 1, 4);  // 4 wide, z from -6 to 4
  // Set by hand because no full load has measured the body.
  v->size = 16.0f;
  v->type = type_boat;
  v->has_catamaran = 1;
  v->wave_scale = 2.0f;
  mesh* prop = nullptr;
  ASSERT_EQ(create_mesh(v->body_mesh, &prop), platform::os::s_ok);
  write("prop.x", vehicle_test::box_model(-0.5f, 0, 0, 0.5f, 1, 1));
  ASSERT_TRUE(prop->load("vehicles\\Kite\\prop.x"));
  prop->set_position(1, -1, -5);
  // Slot 24 is where the set-up looks for this propeller, so the mesh is put there as a load would
  // do.
  v->named_parts[24] = prop;  // spropl
  v->setup_water_effects();
  EXPECT_FLOAT_EQ(v->wake_setups[0].size, 4.0f * pi);
  EXPECT_FLOAT_EQ(v->wake_setups[0].side_offset, 1.4f);
  EXPECT_FLOAT_EQ(v->wake_setups[1].side_offset, 1.0f);
  // Halfway between the origin and the stern at -6.
  EXPECT_FLOAT_EQ(v->wake_setups[1].z, -3.0f);
  EXPECT_FLOAT_EQ(v->spray_setup.size, 2.0f);
  EXPECT_FLOAT_EQ(v->spray_setup.side_offset, 3.4f);
  // The folder has no bsplash.dds yet, so the shared texture is used.
  EXPECT_STREQ(v->spray_texture, "graphics\\bsplash.dds");
  ASSERT_EQ(v->smoke_entry_count, 1);  // the propeller's wash
  // The wash starts at the propeller's own z.
  EXPECT_FLOAT_EQ(v->smoke_entries[0].position.z, -5.0f);
  EXPECT_FLOAT_EQ(v->smoke_entries[0].sizes[0], 0.5f);
  EXPECT_FLOAT_EQ(v->smoke_entries[0].sizes[1], -0.25f);
  EXPECT_EQ(v->smoke_entries[0].underwater, 1);
  ASSERT_EQ(v->smoke_count, 1);
  EXPECT_EQ(v->smokes[0]->underwater_only, 1) << "bubbles seen only under the water";
  EXPECT_EQ(v->smokes[0]->count, 32);
  // The bow spray under the smoke frame, as wide as the hull's spray setting.
  ASSERT_NE(v->spray, nullptr);
  EXPECT_EQ(v->spray->kind, sprinkle::bow_spray);
  EXPECT_EQ(v->spray->parent, v->smoke_frame);
  EXPECT_FLOAT_EQ(v->spray->size, 2.0f);
  EXPECT_FLOAT_EQ(v->spray->spread, 3.4f);
  // The two wakes under the effects frame: the bow's at the origin, the stern's halfway back.
  for (int i = 0; i < 2; ++i) {
    const wake* w = v->wakes[i];
    ASSERT_NE(w, nullptr) << i;
    EXPECT_EQ(w->parent, v->smoke_frame);
    // Index 0 is the bow wake and 1 the stern wake, and the wake must be told which layout it has.
    EXPECT_EQ(w->stern_layout, i);
    EXPECT_FLOAT_EQ(w->row_spacing, v->wake_setups[i].size);
    EXPECT_FLOAT_EQ(w->half_width, v->wake_setups[i].side_offset);
    EXPECT_FLOAT_EQ(w->local_position().z, v->wake_setups[i].z);
  }

  // The contents do not matter here: the file being there is enough to switch the spray to the
  // vehicle's own texture.
  write("bsplash.dds", "x");
  v->type = type_auto;
  v->setup_water_effects();
  // Half of the hull's width of 4; the spray below takes the full width, and the wake starts at
  // the front edge, z 4.
  EXPECT_FLOAT_EQ(v->wake_setups[0].side_offset, 2.0f);
  EXPECT_FLOAT_EQ(v->wake_setups[0].z, 4.0f);
  EXPECT_FLOAT_EQ(v->spray_setup.side_offset, 4.0f);
  EXPECT_FLOAT_EQ(v->spray_setup.z, 3.0f);
  EXPECT_STREQ(v->spray_texture, "vehicles\\Kite\\bsplash.dds");
  // Setting up again does not clear the smoke list, so the same propeller has added a second wash.
  EXPECT_EQ(v->smoke_entry_count, 2);

  v->type = type_airplane;
  v->attach_props = 1;
  v->setup_water_effects();
  // An airplane has no wakes: both entries must be unset and the two objects from before released.
  EXPECT_EQ(v->wake_setups[0].present + v->wake_setups[1].present, 0);
  EXPECT_EQ(v->wakes[0], nullptr);
  EXPECT_EQ(v->wakes[1], nullptr);
  // Left: the two washes' smokes and the spray, made again for the airplane's floats.
  EXPECT_EQ(v->smoke_frame->child_count, v->smoke_count + (v->spray ? 1 : 0));
  // For the airplane the spray's width comes from the main gear, not from the hull's box.
  EXPECT_FLOAT_EQ(v->spray_setup.side_offset, 2.0f * v->main_gear_x);
  EXPECT_FLOAT_EQ(v->spray_setup.z, 4.0f);
  // Still 2, so this third set-up added no wash.
  EXPECT_EQ(v->smoke_entry_count, 2);
}

}  // namespace
