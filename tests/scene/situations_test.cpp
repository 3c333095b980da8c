// Situation files: the writer's exact bytes for a fixed scene, the positional reader's rules on
// hostile and odd files, and a read file applied back to the scene.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <sstream>
#include <string>

#include "app/d3d_app.h"
#include "scene/scene.h"
#include "scene/scene_proxie.h"
#include "scene/situation_file.h"
#include "scene_vehicles.h"
#include "support/temp_folder.h"
#include "vehicles/vehicle.h"

namespace {

using scene_test::scene_vehicles;

std::string read_data(const char* name) {
  // Read in binary, so the comparison sees the committed bytes unchanged. A file that cannot be
  // opened gives an empty string, and the comparison fails.
  std::ifstream in(std::string(KS_SCENE_TEST_DATA) + "/" + name, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// The scene every golden save starts from: no scenery (a flat earth about the origin), a
// camera north-east of it, the weather and sea as the defaults leave them but for a current, a
// shared route of three and the forecast on.
class GoldenSituation : public scene_vehicles {
 protected:
  void SetUp() override {
    scene_vehicles::SetUp();
    proxie.scenery_loaded = 0;
    proxie.geo_origin[0] = 151.25;
    proxie.geo_origin[1] = -33.5;
    proxie.hour = 9.5f;
    proxie.day = 140.25f;
    proxie.wind_dir = 1.5f;
    proxie.wind_speed = 6.0f;
    proxie.current_x = 1.0f;
    proxie.current_z = 0.0f;
    app.use_forecast = 1;
    for (int i = 0; i < 14; ++i) proxie.forecast_weather[i] = 0.5f * static_cast<float>(i);
    // proxie is global, so a route left by another test is cleared before the three points are
    // laid: longitudes 151.25, 151.26 and 151.27 at altitudes 0, 100 and 200.
    proxie.route = route{};
    for (int i = 0; i < 3; ++i) {
      proxie.route.longitude[i] = 151.25f + 0.01f * static_cast<float>(i);
      proxie.route.latitude[i] = -33.5f + 0.005f * static_cast<float>(i);
      proxie.route.altitude[i] = 100.0f * static_cast<float>(i);
    }
    proxie.route.count = 3;
    world.camera.set_position(500.0f, 300.0f, 800.0f);
    world.mouse.pitch = 0.25f;
    world.mouse.yaw = -1.0f;
    // The writer makes no folders, as the failed-write test checks, so the one the saves go into
    // has to exist.
    std::filesystem::create_directory(folder.path() / "situations");
  }
  void TearDown() override {
    app.use_forecast = 0;
    proxie.current_x = 0.0f;
    scene_vehicles::TearDown();
  }
  test_support::temp_folder folder;
};

TEST_F(GoldenSituation, ABoatAndABalloonWriteTheCommittedBytes) {
  vehicle& boat = add({100.0f, 1.0f, 200.0f}, 12.0f, {2.0f, 1.0f, 6.0f});
  std::strcpy(boat.name, "catamaran");
  boat.type = type_boat;
  boat.heading = 1.25f;
  boat.engine_on = 1;
  boat.docked = 3;
  boat.main_reef = 0.5f;
  boat.jib_reef = 0.75f;
  boat.route.count = 2;
  boat.route.longitude[1] = 151.3f;
  boat.route.latitude[1] = -33.45f;
  boat.route.altitude[1] = 2.0f;
  boat.next_waypoint = 2;
  vehicle& balloon = add({-50.0f, 600.0f, 40.0f}, 20.0f, {8.0f, 10.0f, 8.0f});
  std::strcpy(balloon.name, "balloon");
  balloon.type = type_balloon;
  balloon.heat = 0.25f;
  balloon.envelope_temperature = 85.5f;
  balloon.volume = 2800.0f;
  create_frame(balloon.mass_frame, &balloon.view_frame, "view");
  balloon.view_frame->set_position(0.0f, -3.5f, 0.5f);
  world.current_vehicle = &balloon;

  // The save is given a backslash and the file is read back through a forward slash, so the
  // separator has to be converted. The comparison is byte for byte: a change of order or rounding
  // in the writer needs a new golden file, which the last test here reads as well.
  ASSERT_TRUE(proxie.save_situation("situations\\golden.txt", "Two vehicles\nand a route"));
  EXPECT_EQ(folder.read("situations/golden.txt"), read_data("golden_situation.txt"));
}

TEST_F(GoldenSituation, WithoutAVehicleTheCockpitLineKeepsItsOldTag) {
  ASSERT_TRUE(proxie.save_situation("situations\\free.txt", "x"));
  const std::string text = folder.read("situations/free.txt");
  EXPECT_NE(text.find("0\t[my_index]\n0\t[in_cokpit]\n"), std::string::npos);
  EXPECT_EQ(text.find("[camera_dx]"), std::string::npos);
  // A current_x of 1 is written as 1.945, and the direction is the one the water comes from, so a
  // flow toward positive x gives 270.
  EXPECT_NE(text.find("270\t[current_from]\n1.945\t[current_speed]\n"), std::string::npos)
      << "the water flows east: it comes from the west";
  EXPECT_EQ(text.substr(text.size() - 3), "@\nx");
}

TEST_F(GoldenSituation, NoCurrentIsWrittenAsComingFrom180) {
  // SetUp left current_z at 0, so this stops the water altogether. There is no direction to work
  // out then, and the writer must answer 180.
  proxie.current_x = 0.0f;
  ASSERT_TRUE(proxie.save_situation("situations\\still.txt", ""));
  EXPECT_NE(folder.read("situations/still.txt").find("180\t[current_from]\n0\t[current_speed]\n"),
            std::string::npos);
}

TEST_F(GoldenSituation, AFailedWriteSaysSo) {
  // The log may already hold text, so the search starts at its length from before the save and an
  // older failure cannot satisfy it.
  const std::string log_before = app.log_text();
  EXPECT_FALSE(proxie.save_situation("no folder\\keep.txt", "new"));
  EXPECT_FALSE(std::filesystem::exists(folder.path() / "no folder"));
  EXPECT_NE(app.log_text().find("Failed to save no folder\\keep.txt", log_before.size()),
            std::string::npos);
}

// ---- the reader ----

// Loads the vehicles of the names it knows into blocks with recognisable starting values.
struct fixture_loader {
  std::set<std::string> known;
  int calls = 0;
  // parse_situation takes a plain function and a context pointer, so the loader comes in as self
  // and is cast back. The name is already in b by then, and a false answer makes the parser step
  // over the block.
  static bool load(void* self, situation_vehicle& b) {
    auto* me = static_cast<fixture_loader*>(self);
    ++me->calls;
    b.fuel_left = -1.0f;  // the vehicle's own value, kept when the file's cannot be read
    return me->known.count(b.name) > 0;
  }
};

std::unique_ptr<situation> parse(const std::string& text, fixture_loader& loader) {
  auto s = std::make_unique<situation>();
  parse_situation(text, *s, fixture_loader::load, &loader);
  return s;
}

std::string vehicle_block(const char* name, const char* second, float fuel, float beta = 0.5f) {
  // The reader goes by position, so the order is what counts: the name, a second line, a blank
  // line, then thirty rows of a value and a tag. rpm_act is the ninth row and fuel_left the tenth.
  std::ostringstream o;
  o << name << "\n" << second << "\n\n1.000000\t[east]\n2.000000\t[north]\n3.000000\t[alt]\n"
    << "0.1\t[gama]\n" << beta << "\t[beta]\n0.3\t[phi]\n20\t[velocity]\n0\t[omega]\n"
    << "2000\t[rpm_act]\n" << fuel << "\t[fuel_left]\n";
  o << "2\t[docked]\n0.5\t[sailb_reef]\n0.25\t[sails_reef]\n";
  for (const char* t : {"[control_rpm]", "[control_pitch]", "[control_mixture]", "[trim_angle]",
                        "[auto_alt]", "[auto_beta]"})
    o << "0.5\t" << t << "\n";
  for (const char* t : {"[pilot_flags]", "[brakes_on]", "[engine_on]", "[gear_down]",
                        "[pilot_on]", "[light_on]", "[flaps_stage]", "[abrakes_stage]",
                        "[next_waypoint]", "[current_weapon]", "[replay_pos]"})
    o << "1\t" << t << "\n";
  o << "\n";
  return o.str();
}

std::string file_with(const std::string& vehicles, int count, const std::string& tail) {
  std::ostringstream o;
  o << "coast\t[scenery]\n\n1.5\t[camera_east]\n2.5\t[camera_north]\n300\t[camera_alt]\n\n"
    << "10\t[time_of_day]\n5\t[time_offset]\n\n";
  // Rows are told apart by their place and not by their tag, so the same [x] serves for all of
  // these.
  for (int i = 0; i < 37; ++i) o << "1\t[x]\n";  // rows 10 to 54
  // count is written as given, whatever blocks follow, so a test can promise more vehicles than it
  // supplies.
  o << "0\t[waypoints_num]\n\n0\t[num_animals]\n\n\n" << count << "\t[num_vehicles]\n\n"
    << vehicles << tail;
  return o.str();
}

TEST(SituationReader, TheBareSceneryFormPlacesOnlyTheCamera) {
  fixture_loader loader;
  auto s = parse("reef\t[scenery]\n\n151.5\t[camera_east]\n-33.25\t[camera_north]\n"
                 "2000\t[camera_alt]\n\n@\nThis situation was saved by the program",
                 loader);
  EXPECT_STREQ(s->scenery, "reef");
  EXPECT_DOUBLE_EQ(s->camera_east, 151.5);
  EXPECT_DOUBLE_EQ(s->camera_north, -33.25);
  EXPECT_FLOAT_EQ(s->camera_alt, 2000.0f);
  // Nothing but the separator follows the camera, so the parse ends there: full stays false and
  // the loader is not asked.
  EXPECT_FALSE(s->full);
  EXPECT_EQ(loader.calls, 0);
}

TEST(SituationReader, AMissingVehicleIsSkippedExactlyWithItsScriptLine) {
  fixture_loader loader{{"known"}};
  // The unknown vehicle comes first and has a script line. A skip that was off by one line would
  // take the next name from the wrong place, and the known vehicle would not load.
  const std::string text =
      file_with(vehicle_block("missing", "patrol.txt", 7.0f) + vehicle_block("known", "", 9.0f),
                2, "1\t[my_index]\n1\t[in_cockpit]\n\n7\t[camera_alfa]\n-7\t[camera_beta]\n");
  auto s = parse(text, loader);
  EXPECT_EQ(loader.calls, 2);
  ASSERT_EQ(s->vehicle_count, 1);
  EXPECT_STREQ(s->vehicles[0].name, "known");
  EXPECT_FLOAT_EQ(s->vehicles[0].fuel_left, 9.0f);
  EXPECT_EQ(s->vehicles[0].docked, 2);
  EXPECT_FLOAT_EQ(s->vehicles[0].sails_reef, 0.25f);
  EXPECT_EQ(s->vehicles[0].pairs_read, situation_vehicle::pair_count);
  // The file's number is kept as it stands and is not moved to match the one vehicle left in the
  // table.
  EXPECT_EQ(s->my_index, 1);
  EXPECT_FLOAT_EQ(s->camera_alfa, 7.0f);
  EXPECT_FLOAT_EQ(s->camera_beta, -7.0f);
}

TEST(SituationReader, AfterAnUnreadableValueLaterTargetsKeepTheirValues) {
  fixture_loader loader{{"known"}};
  std::string block = vehicle_block("known", "", 9.0f);
  // One unreadable value spoils what comes after it, not just its own row: rpm_act is the ninth
  // pair, so eight count as read, fuel_left keeps the loader's -1, and my_index, well past the
  // block, stays 0 though the file says 1.
  block.replace(block.find("2000\t[rpm_act]"), 4, "fast");
  auto s = parse(file_with(block, 1, "1\t[my_index]\n"), loader);
  ASSERT_EQ(s->vehicle_count, 1);
  EXPECT_EQ(s->vehicles[0].pairs_read, 8) << "east .. omega";
  EXPECT_FLOAT_EQ(s->vehicles[0].fuel_left, -1.0f) << "the vehicle's own value";
  EXPECT_EQ(s->my_index, 0);
}

TEST(SituationReader, CloudSizeAndPrecipitationTakeTheirDefaultsWhenUnreadable) {
  fixture_loader loader;
  std::string text = file_with("", 0, "");
  // The eighth weather value is the cloud size: from there on nothing can be read.
  std::size_t at = 0;
  // Each search starts one past the last match, so after eight rounds at - 1 is the digit of the
  // eighth filler row.
  for (int i = 0; i < 8; ++i) at = text.find("1\t[x]", at) + 1;
  text.replace(at - 1, 1, "nan");
  // Built here and not through parse(), because the values have to be in place before the read:
  // rain must go from 0.75 to its default 0, while fog_alt keeps 55.
  auto s = std::make_unique<situation>();
  s->rain = 0.75f;
  s->fog_alt = 55.0f;
  parse_situation(text, *s, fixture_loader::load, &loader);
  EXPECT_FLOAT_EQ(s->low_clouds, 1.0f);
  EXPECT_FLOAT_EQ(s->cloud_size, 1000.0f);
  EXPECT_FLOAT_EQ(s->rain, 0.0f);
  EXPECT_FLOAT_EQ(s->fog_alt, 55.0f) << "left as it was";
}

TEST(SituationReader, OddFilesAreBounded) {
  const struct {
    const char* what;
    std::string text;
    std::string scenery;
    int vehicles;
  } cases[] = {
      {"no scenery", "[NULL]\t[scenery]\n\n1\t[camera_east]\n", "[NULL]", 0},
      {"a name with a blank", "my coast\t[scenery]\n\n1\t[camera_east]\n", "my", 0},
      {"a huge vehicle count", file_with(vehicle_block("known", "", 1.0f), 2147483647, ""),
       "coast", 1},
      {"truncated in a block",
       file_with(vehicle_block("known", "", 1.0f).substr(0, 60), 1, ""), "coast", 1},
      {"binary", std::string("\x00\xff\x7f\x01[scenery]\n\x80\x81", 16), "", 0},
  };
  // The count of 2147483647 comes with a single block, so the parser has to stop where the text
  // does. The block cut to 60 characters ends just before the [gama] tag; its vehicle still
  // counts, since the name was read and loaded.
  for (const auto& c : cases) {
    fixture_loader loader{{"known"}};
    auto s = parse(c.text, loader);
    EXPECT_EQ(std::string(s->scenery), c.scenery) << c.what;
    EXPECT_EQ(s->vehicle_count, c.vehicles) << c.what;
  }
}

TEST(SituationReader, AdditionalDataStopsAtTheSeparatorAndBoundsItsCounts) {
  fixture_loader loader{{"known"}};
  // Vehicle numbers in this section start at 1: 5 lies outside the one vehicle loaded, and 1 is
  // vehicles[0]. What follows the @ line is description, so the 45 there must not replace the 90.
  std::ostringstream tail;
  tail << "1\t[my_index]\n0\t[in_cockpit]\n\n0\t[camera_alfa]\n0\t[camera_beta]\n\n"
       << "// additional data\n\n"
       << "5\t[private_waypoints]\n3\t[waypoints_num]\n1\t[waypoint_x]\n"  // outside the table
       << "1\t[private_waypoints]\n99\t[waypoints_num]\n";
  // Each row carries its own index, so 63 in longitude[63] shows that the rows are stored in step.
  // Those past route::capacity are dropped.
  for (int i = 0; i < 99; ++i)
    tail << i << "\t[waypoint_x]\n" << i << "\t[waypoint_y]\n0\t[waypoint_z]\n\n";
  tail << "90\t[current_from]\n3.89\t[current_speed]\n@\nA description with\n"
       << "1 0 1\t[cargo]\n45\t[current_from]\n";
  auto s = parse(file_with(vehicle_block("known", "", 1.0f), 1, tail.str()), loader);
  ASSERT_EQ(s->vehicle_count, 1);
  EXPECT_EQ(s->vehicles[0].route.count, route::capacity);
  EXPECT_FLOAT_EQ(s->vehicles[0].route.longitude[63], 63.0f);
  EXPECT_EQ(s->current_from, 90) << "the description's lines are not read";
  EXPECT_FLOAT_EQ(s->current_speed, 3.89f);
}

TEST(SituationReader, EveryTowKindAndCargoRowReadsAndWritesBack) {
  fixture_loader loader{{"known"}};
  // An anchor's own lines are passed over: dropping it again makes its line.
  const std::string anchor =
      "1\t[tow_index]\nanchor\t[tow]\n12.5\t[length]\n9810\t[force]\n0\t[speed]\n\n";
  // The rows differ by kind: ground has a speed and no index, the other three an index and no
  // speed. The index of the fixed tow, 1, is what tows[2].towing must hold.
  const std::string links =
      "2\t[tow_index]\nground\t[tow]\n30\t[length]\n5000\t[force]\n4\t[speed]\n\n"
      "3\t[tow_index]\nfixed\t[tow]\n1\t[index]\n6.5\t[length]\n49050\t[force]\n\n"
      "1\t[tow_index]\naerial\t[tow]\n2\t[index]\n60\t[length]\n20000\t[force]\n\n"
      "2\t[tow_index]\nnaval\t[tow]\n3\t[index]\n15\t[length]\n8000\t[force]\n\n";
  const std::string cargo = "1 0 1\t[cargo]\n2 3 2\t[manifest]\n";
  std::ostringstream tail;
  tail << "1\t[my_index]\n0\t[in_cockpit]\n\n0\t[camera_alfa]\n0\t[camera_beta]\n\n"
       << "// additional data\n\n" << anchor << links << cargo
       << "1\t[tow_index]\nrope\t[tow]\n"  // a kind no reader knows: skipped
       << "\n180\t[current_from]\n0\t[current_speed]\n\n@\n";
  auto s = parse(file_with(vehicle_block("known", "", 1.0f) + vehicle_block("known", "", 1.0f) +
                               vehicle_block("known", "", 1.0f),
                           3, tail.str()),
                 loader);
  ASSERT_EQ(s->tow_count, 5);
  EXPECT_STREQ(s->tows[0].kind, "anchor");
  EXPECT_EQ(s->tows[0].towed, 1);
  EXPECT_STREQ(s->tows[1].kind, "ground");
  EXPECT_FLOAT_EQ(s->tows[1].speed, 4.0f);
  EXPECT_EQ(s->tows[2].towing, 1);
  ASSERT_EQ(s->cargo_count, 2);
  EXPECT_TRUE(s->cargo[1].manifest);
  EXPECT_EQ(s->cargo[1].slot, 3);
  const std::string written = format_situation(*s);
  const std::string head = "// additional data\n\n1\t[tow_index]\nanchor\t[tow]\n";
  const std::size_t from = written.find(head);
  ASSERT_NE(from, std::string::npos) << "the tows first";
  // The search starts at the anchor's lines, which carry the number 1, so the first 2 after them
  // is where the four links must begin, in the order they were read.
  const std::size_t next = written.find("2\t[tow_index]", from);
  EXPECT_EQ(written.substr(next, links.size()), links);
  EXPECT_NE(written.find(cargo + "\n"), std::string::npos) << "the cargo group, then a blank";
}

TEST(SituationReader, AWrittenFileReadsBackToTheSameBytes) {
  fixture_loader loader{{"catamaran", "balloon"}};
  const std::string golden = read_data("golden_situation.txt");
  auto s = parse(golden, loader);
  // Reading ends at the separator, so the description is cut from the file by hand; 3 is the
  // length of the @ with the newlines on both sides.
  s->description = golden.substr(golden.find("\n@\n") + 3);
  // The writer's type lines follow the vehicle's type, which the scene gives.
  s->vehicles[0].type = type_boat;
  s->vehicles[1].type = type_balloon;
  s->scenery[0] = 0;
  std::strcpy(s->scenery, "[NULL]");
  EXPECT_EQ(format_situation(*s), golden);
}

}  // namespace
