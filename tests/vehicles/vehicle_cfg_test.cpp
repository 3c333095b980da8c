// The vehicle record's defaults and release, and vehicle.cfg: key matching, type and engine
// words, comments, long and empty lines, the clamps and the position scaling.
#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <functional>
#include <string>

#include "vehicle_fixture.h"
#include "vehicles/crew_figure.h"

namespace {

using vehicle_test::crlf_lines;
using vehicle_test::vehicle_folder;

// The expected values are what a vehicle keeps for keys its vehicle.cfg leaves out. Later tests
// lean on some of them: a mass of 120, for one, shows there that a line was not applied.
TEST(VehicleRecord, StartsAtItsDefaultsAndReleasesNothingWithoutFrames) {
  auto v = std::make_unique<vehicle>();
  EXPECT_EQ(v->type, type_none);
  EXPECT_STREQ(v->eject_name, "eject_pilot");
  EXPECT_EQ(v->gear_down, 1);
  EXPECT_EQ(v->autopilot_on, 1);
  EXPECT_EQ(v->auto_sail_on, 1);
  EXPECT_EQ(v->autopilot_modes, 7u);
  EXPECT_FLOAT_EQ(v->autopilot_target, 609.6f);
  EXPECT_EQ(v->flaps, 0);
  EXPECT_EQ(v->spoilers, 0);
  EXPECT_FLOAT_EQ(v->prop_pitch, 1.0f);
  EXPECT_FLOAT_EQ(v->mixture, 1.0f);
  EXPECT_FLOAT_EQ(v->airspeed, 10.0f);
  EXPECT_FLOAT_EQ(v->mass, 120.0f);
  EXPECT_FLOAT_EQ(v->wing_cla, 5.0f);
  EXPECT_EQ(v->flight_mode, 3);
  for (std::uint8_t on : v->light_on) EXPECT_EQ(on, 1);
  // The three switches are added up, so a single one that starts at 0 gives 2 and fails.
  EXPECT_EQ(v->anchor_lights + v->nav_lights + v->cabin_lights, 3);
  EXPECT_EQ(v->replay_count, 0);
  // The last slot is looked at because a buffer filled only in part would show at its far end
  // first.
  EXPECT_EQ(v->replay_frames[vehicle::replay_capacity - 1].time, 0);

  v->release();  // no frames were ever built
  // release() frees what was built for the vehicle but leaves plain settings such as this name
  // alone.
  EXPECT_STREQ(v->eject_name, "eject_pilot");
  EXPECT_EQ(v->get_dock_state(), 0);
}

// wrap_angle adds or takes off a single turn at most, so the result lies within pi of zero only
// for inputs between -3 pi and 3 pi: 4 becomes about -2.283, but 10 becomes about 3.717, still
// above pi.
TEST(VehicleRecord, WrapAngleTurnsOnceEachWay) {
  const float pi = 3.14159265f;
  EXPECT_FLOAT_EQ(wrap_angle(4.0f), 4.0f - 2 * pi);
  EXPECT_FLOAT_EQ(wrap_angle(-4.0f), -4.0f + 2 * pi);
  EXPECT_FLOAT_EQ(wrap_angle(1.0f), 1.0f);
  EXPECT_FLOAT_EQ(wrap_angle(10.0f), 10.0f - 2 * pi);  // one turn only, not a remainder
  EXPECT_FLOAT_EQ(wrap_angle(-10.0f), -10.0f + 2 * pi);
}

// The record is filled with frames, a mesh, a point tree and a crew figure first, so that the null
// pointers and zero counts afterwards are the work of release() and not those of a fresh record.
TEST_F(vehicle_folder, ReleaseFreesTheFramesTreeAndCrewOnce) {
  build_frames();
  write("elements.cfg", "body [element]\nwheel [element]\n");
  ASSERT_TRUE(v->read_elements_cfg());
  // The record owns this figure from here on: nothing in the test deletes it.
  v->crew[0] = new crew_figure;
  v->crew_count = 1;
  v->release();
  EXPECT_EQ(v->mass_frame, nullptr);
  EXPECT_EQ(v->body_frame, nullptr);
  EXPECT_EQ(v->body_mesh, nullptr);
  EXPECT_EQ(v->root_point, nullptr);
  EXPECT_EQ(v->tow_cable_point, nullptr);
  EXPECT_EQ(v->element_count, 0);
  EXPECT_EQ(v->crew_count, 0);
  EXPECT_EQ(v->crew[0], nullptr);
  v->release();  // nothing left: nothing happens
}

// One vehicle.cfg and what it must lead to. The text is the whole file with its line ends, and
// check sees the record after reading.
struct cfg_case {
  const char* what;
  std::string text;
  std::function<void(const vehicle&)> check;
};

// Type words are found inside longer ones, so the order of matching matters, and a [type] line
// also writes that type's defaults into the record. The rows pin both down, along with what the
// reader skips and where it stops.
TEST_F(vehicle_folder, VehicleCfgLinesSetTheirFields) {
  // Long enough to push a line past the length the reader takes in at once.
  const std::string padding(300, ' ');
  const cfg_case cases[] = {
      {"hang glider before glider", crlf_lines({"hang_glider\t[type]"}),
       [](const vehicle& v) {
         // The word also contains "glider", so a test for the shorter word first would end in the
         // wrong type.
         EXPECT_EQ(v.type, type_hang_glider);
         EXPECT_FLOAT_EQ(v.vario_climb, 1.0f);
         EXPECT_FLOAT_EQ(v.vario_sink, -3.0f);
       }},
      {"autogyro before auto", crlf_lines({"autogyro\t[type]"}),
       [](const vehicle& v) {
         // Likewise "autogyro" begins with "auto" and must not end as type_auto.
         EXPECT_EQ(v.type, type_autogyro);
         EXPECT_EQ(v.has_engine, 1);
       }},
      {"spellings", crlf_lines({"ultra_light\t[type]"}),
       [](const vehicle& v) { EXPECT_EQ(v.type, type_ultralight); }},
      {"the type's defaults overwrite earlier lines, later lines win",
       crlf_lines({"500\t[mass]", "6\t[max_g]", "boat\t[type]", "0.05\t[wing_cd0]"}),
       [](const vehicle& v) {
         // The file is applied from top to bottom. The mass of 500 survives because a boat's
         // defaults do not touch it, the max_g of 6 is replaced by the boat's 12, and wing_cd0
         // comes after the type and so keeps 0.05.
         EXPECT_EQ(v.type, type_boat);
         EXPECT_FLOAT_EQ(v.mass, 500.0f);
         EXPECT_FLOAT_EQ(v.max_g, 12.0f);
         EXPECT_FLOAT_EQ(v.sink_max, -25.0f);
         EXPECT_EQ(v.engine_type, engine_boat);
         EXPECT_FLOAT_EQ(v.wing_alm, 0.3f);
         EXPECT_FLOAT_EQ(v.wing_cd0, 0.05f);
       }},
      {"an unknown type word applies the current type's defaults again",
       crlf_lines({"trike\t[type]", "0\t[has_engine]", "zeppelin\t[type]"}),
       [](const vehicle& v) {
         // "zeppelin" matches no type, so the trike stays, but its defaults are written once more
         // and turn the has_engine of 0 back to 1.
         EXPECT_EQ(v.type, type_trike);
         EXPECT_EQ(v.has_engine, 1);
       }},
      {"no type keeps none", crlf_lines({"70\t[mass]"}),
       [](const vehicle& v) {
         EXPECT_EQ(v.type, type_none);
         EXPECT_FLOAT_EQ(v.mass, 70.0f);
       }},
      {"engine words: the last match", crlf_lines({"jetab\t[engine_type]"}),
       [](const vehicle& v) { EXPECT_EQ(v.engine_type, engine_jetab); }},
      {"waterjet", crlf_lines({"waterjet\t[engine_type]"}),
       [](const vehicle& v) { EXPECT_EQ(v.engine_type, engine_waterjet); }},
      {"vpitch", crlf_lines({"vpitch\t[engine_type]"}),
       [](const vehicle& v) { EXPECT_EQ(v.engine_type, engine_vpitch); }},
      {"comments anywhere", crlf_lines({"// 300\t[mass]", "200\t[crew_mass] // with a remark"}),
       [](const vehicle& v) {
         // Two slashes drop the whole line wherever they stand, not just the text after them. The
         // 200 before the remark is therefore not read either, and crew_mass keeps its 75.
         EXPECT_FLOAT_EQ(v.mass, 120.0f);
         EXPECT_FLOAT_EQ(v.crew_mass, 75.0f);
       }},
      {"exponents, unparsable and non-finite values",
       crlf_lines({"1e+06\t[vario_climb]", "heavy\t[mass]", "inf\t[crew_mass]", "nan [rpm_max]"}),
       [](const vehicle& v) {
         // The exponent form counts as a number, while a word, an infinity or a NaN leaves the
         // field as it was and logs nothing.
         EXPECT_FLOAT_EQ(v.vario_climb, 1e6f);
         EXPECT_FLOAT_EQ(v.mass, 120.0f);
         EXPECT_FLOAT_EQ(v.crew_mass, 75.0f);
         EXPECT_FLOAT_EQ(v.rpm_max, 6500.0f);
       }},
      {"shared fields", crlf_lines({"3\t[body_alt]", "-2\t[body_cgy]", "4\t[parachute_z]"}),
       [](const vehicle& v) {
         // These keys write to fields with other names: [body_alt] to boat_alt, [body_cgy] to
         // boat_cgy and [parachute_z] to hook_z. Where a file has both keys of such a field, they
         // share one value.
         EXPECT_FLOAT_EQ(v.boat_alt, 3.0f);
         EXPECT_FLOAT_EQ(v.boat_cgy, -2.0f);
         EXPECT_FLOAT_EQ(v.hook_z, 4.0f);
       }},
      {"whole numbers and words", crlf_lines({"2.9\t[num_props]", "pilot_a [pilot_name]"}),
       [](const vehicle& v) {
         // A whole-number field cuts off the fraction and does not round: 2.9 gives 2.
         EXPECT_EQ(v.num_props, 2);
         EXPECT_STREQ(v.pilot_name, "pilot_a");
       }},
      {"a long line is cut, read and ends the file",
       crlf_lines({"300\t[mass]" + padding, "7\t[wing_span]"}),
       [](const vehicle& v) {
         // The value and key stand before the cut, so they still count. Reading stops after that
         // line, so the 7 for wing_span is not seen and the default of 10 stays.
         EXPECT_FLOAT_EQ(v.mass, 300.0f);
         EXPECT_FLOAT_EQ(v.wing_span, 10.0f);
       }},
      {"a key beyond the cut is lost", crlf_lines({"300" + padding + "[mass]"}),
       [](const vehicle& v) { EXPECT_FLOAT_EQ(v.mass, 120.0f); }},
      {"99 empty lines go on", crlf_lines({"1\t[crew_mass]"}) + std::string(99, '\n') + "5\t[mass]",
       [](const vehicle& v) { EXPECT_FLOAT_EQ(v.mass, 5.0f); }},
      {"100 empty lines end", std::string(100, '\n') + "5\t[mass]",
       [](const vehicle& v) { EXPECT_FLOAT_EQ(v.mass, 120.0f); }},
  };
  for (const cfg_case& c : cases) {
    SCOPED_TRACE(c.what);
    // A new record for each row, since settings from the row before would otherwise remain; the
    // file is simply written over.
    v = vehicle_test::kite();
    write("vehicle.cfg", c.text);
    ASSERT_TRUE(v->read_vehicle_cfg());
    c.check(*v);
  }
  // The log is cleared only around the whole test, so this covers the rows together, the unknown
  // type word and the unparsable values included.
  EXPECT_EQ(app.log_text(), "");
}

// Names with a path in them or too long for their field are refused and logged. The line without a
// key is passed over in silence, which the exact comparison of the log proves.
TEST_F(vehicle_folder, UnknownKeysAndUnusableNamesAreLogged) {
  write("vehicle.cfg",
        crlf_lines({"3\t[wing_size]", "../x\t[pilot_name]", std::string(40, 'p') + "\t[panel_name]",
                    "p*?\t[eject_name]", "a line without a key"}));
  ASSERT_TRUE(v->read_vehicle_cfg());
  EXPECT_EQ(app.log_text(),
            "Paramter not recognized [wing_size] on Kite\n"
            "Failed to load ../x\n"
            "Failed to load " +
                std::string(40, 'p') + "\n");
  // A refused name leaves the field empty and not cut to fit.
  EXPECT_STREQ(v->pilot_name, "");
  EXPECT_STREQ(v->panel_name, "");
  EXPECT_STREQ(v->eject_name, "p*?");  // wildcards are ordinary characters in a name
}

TEST_F(vehicle_folder, AMissingFileFailsQuietly) {
  // Nothing has been written yet, so the vehicle's folder holds no vehicle.cfg.
  EXPECT_FALSE(v->read_vehicle_cfg());
  std::strcpy(v->name, "..");
  folder.write("vehicles/vehicle.cfg", "5\t[mass]\n");  // never reached through ".."
  EXPECT_FALSE(v->read_vehicle_cfg());
  EXPECT_FLOAT_EQ(v->mass, 120.0f);
  EXPECT_EQ(app.log_text(), "");
}

// The limits are applied once the file has been read, so they win over its lines wherever those
// stand. That is the reverse of a type's defaults, which later lines can override.
TEST_F(vehicle_folder, ClampsHoldTheLimits) {
  const cfg_case cases[] = {
      {"lower limits",
       crlf_lines({"1000\t[mass]", "0\t[fuel_time]", "0\t[rotor_mass]", "0\t[boat_alt]",
                   "0\t[wing_sur]", "-5\t[rpm_min]", "0\t[rpm_max]", "10\t[max_g]"}),
       [](const vehicle& v) {
         EXPECT_FLOAT_EQ(v.fuel_time, 1.0f);
         EXPECT_FLOAT_EQ(v.rotor_mass, 30.0f);
         EXPECT_FLOAT_EQ(v.boat_alt, 0.1f);
         EXPECT_FLOAT_EQ(v.wing_sur, 1.0f);
         // The -5 is raised to 0 and the rpm_max of 0 to 1, so the range between them is not
         // empty.
         EXPECT_FLOAT_EQ(v.rpm_min, 0.0f);
         EXPECT_FLOAT_EQ(v.rpm_max, 1.0f);
         // A max_g of 10 gives 0.5 here; the next row's lower max_g of 2 runs into the upper limit
         // of 1.
         EXPECT_FLOAT_EQ(v.g_limit_factor, 0.5f);
       }},
      {"mass at least 1, load factor at most 1", crlf_lines({"0\t[mass]", "2\t[max_g]"}),
       [](const vehicle& v) {
         EXPECT_FLOAT_EQ(v.mass, 1.0f);
         EXPECT_FLOAT_EQ(v.g_limit_factor, 1.0f);
       }},
      {"an airplane with two propellers is a twin",
       crlf_lines({"airplane [type]", "2 [num_props]"}),
       [](const vehicle& v) { EXPECT_EQ(v.twin_engines, 1); }},
      {"a trike with two is not", crlf_lines({"trike [type]", "2 [num_props]"}),
       [](const vehicle& v) { EXPECT_EQ(v.twin_engines, 0); }},
      {"quad rotor", crlf_lines({"quad_rotor [type]", "12 [num_props]", "0 [has_engine]"}),
       [](const vehicle& v) {
         // Twelve propellers are cut to 8, and the engine is forced on although the file turns it
         // off after the [type] line.
         EXPECT_EQ(v.num_props, 8);
         EXPECT_EQ(v.has_engine, 1);
         EXPECT_FLOAT_EQ(v.wing_alm, 1.5707964f);
         EXPECT_EQ(v.has_camera, 1);
       }},
      {"a boat's drag area grows to its side, area times coefficient kept",
       crlf_lines(
           {"boat [type]", "20 [boat_length]", "1 [boat_alt]", "1 [has_deck]", "1 [hide_water]"}),
       [](const vehicle& v) {
         // The area is raised to 4 and the coefficient lowered to 0.125, so that their product,
         // and with it the drag, stays at 0.5.
         EXPECT_FLOAT_EQ(v.body_area, 4.0f);
         EXPECT_FLOAT_EQ(v.body_cd, 0.125f);
         EXPECT_EQ(v.hide_water, 0);
         EXPECT_FLOAT_EQ(v.throttle[2], 0.5f);
       }},
      {"a hull of no area keeps its coefficient",
       crlf_lines({"sub [type]", "0 [boat_length]", "0 [body_area]"}),
       [](const vehicle& v) {
         // Keeping the product would mean dividing by the area, which is zero here, so the
         // coefficient has to be left at 0.5.
         EXPECT_FLOAT_EQ(v.body_area, 0.0f);
         EXPECT_FLOAT_EQ(v.body_cd, 0.5f);
         EXPECT_FLOAT_EQ(v.throttle[0], 0.0f);  // only boats start at half throttle
       }},
  };
  for (const cfg_case& c : cases) {
    SCOPED_TRACE(c.what);
    v = vehicle_test::kite();
    write("vehicle.cfg", c.text);
    ASSERT_TRUE(v->read_vehicle_cfg());
    c.check(*v);
  }
}

// A factor of 0 means no scaling and must not collapse the positions to the origin.
TEST_F(vehicle_folder, AScaleFactorScalesTheGearPilotCameraAndPanel) {
  // The factor is added as the last line of the file, yet it acts on the positions above it:
  // scaling waits until the whole file is read.
  const std::string keys =
      crlf_lines({"0.5 [main_gear_x]", "-1 [main_gear_y]", "-0.5 [main_gear_z]", "-1 [nose_gear_y]",
                  "1.5 [nose_gear_z]", "1 [pilot_x]", "2 [pilot_y]", "3 [pilot_z]",
                  "0.2 [camera_x]", "1 [camera_y]", "-2 [camera_z]", "0.1 [panel_x]",
                  "0.2 [panel_y]", "0.3 [panel_z]", "0.5 [panel_scale]", "4 [wing_x]"});
  for (const float factor : {0.0f, 2.0f}) {
    SCOPED_TRACE(factor);
    v = vehicle_test::kite();
    write("vehicle.cfg", keys + std::to_string(factor) + "\t[scale_factor]\r\n");
    ASSERT_TRUE(v->read_vehicle_cfg());
    const float k = factor == 0.0f ? 1.0f : factor;
    // Listed in the same order as actual below, since the two are compared by index. With a factor
    // of 2 the pilot_z of 3 must become 6 and the panel_scale of 0.5 must become 1.
    const float expected[] = {0.5f, -1, -0.5f, -1,   1.5f, 1,    2,   3,
                              0.2f, 1,  -2,    0.1f, 0.2f, 0.3f, 0.5f};
    const float actual[] = {v->main_gear_x, v->main_gear_y, v->main_gear_z, v->nose_gear_y,
                            v->nose_gear_z, v->pilot_x,     v->pilot_y,     v->pilot_z,
                            v->camera_x,    v->camera_y,    v->camera_z,    v->panel_x,
                            v->panel_y,     v->panel_z,     v->panel_scale};
    for (std::size_t i = 0; i < std::size(actual); ++i) EXPECT_FLOAT_EQ(actual[i], expected[i] * k);
    EXPECT_FLOAT_EQ(v->wing_x, 4.0f);  // not a position that scales
  }
}

// Under a German locale the C library's number functions stop at the point and would read "0.5" as
// 0.
TEST_F(vehicle_folder, NumbersReadTheSameUnderADecimalCommaLocale) {
  write("vehicle.cfg", crlf_lines({"0.5\t[wing_cd0]", "1e+06 [vario_climb]"}));
  // Copied into a string because later setlocale calls may overwrite the text that the returned
  // pointer refers to.
  const std::string previous = std::setlocale(LC_ALL, nullptr);
  ASSERT_NE(std::setlocale(LC_ALL, "de_DE.UTF-8"), nullptr) << "scripts/install-deps makes it";
  // The result is kept and checked only after the locale is restored. An assertion that failed
  // before that would leave the test at once, with the decimal comma still set for the tests that
  // follow.
  const bool read = v->read_vehicle_cfg();
  std::setlocale(LC_ALL, previous.c_str());
  ASSERT_TRUE(read);
  EXPECT_FLOAT_EQ(v->wing_cd0, 0.5f);
  EXPECT_FLOAT_EQ(v->vario_climb, 1e6f);
}

}  // namespace
