// weapon.cfg read over the defaults: the kinds and the values derived for each, the keys that
// mark an aimed mount, whole case-sensitive keys, the shared laser width, numbers no field can
// hold, the bump texture's name, and a missing file.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <string>

#include "app/d3d_app.h"
#include "missions/weapon.h"
#include "support/temp_folder.h"

namespace {

// The text is read over a freshly constructed weapon, so each value the text does not give keeps
// its default.
std::unique_ptr<weapon> read(const std::string& text) {
  auto w = std::make_unique<weapon>();
  w->read_cfg_text(text);
  return w;
}

// In a text the number stands before its key. A gun, made by salvo_rate, gets 500 rounds, a 0.2 s
// reload and damage 1. The other kinds take 5 times the cube root of the mass, so 250 gives about
// 31.5 and 50 about 18.4, while the negative mass gives a plain 5. Laser wins over gun when both
// keys are present, and a guidance or burn time key keeps a mass from being a bomb. Rounds, reload
// and damage that the text names itself replace the derived ones, as in the last case.
TEST(weapon_cfg, EachKindDerivesItsRoundsReloadGroupAndDamage) {
  const struct {
    const char* text;
    int gun, bomb, laser;
    int rounds;
    float reload, damage;
    int group;
  } cases[] = {
      {"2 [salvo_rate]", 1, 0, 0, 500, 0.2f, 1.0f, -1},
      {"2 [salvo_rate] 0 [fixed_rotation]", 1, 0, 0, 500, 0.2f, 1.0f, 0},
      {"2 [salvo_rate] 3 [weapon_group]", 1, 0, 0, 500, 0.2f, 1.0f, 3},
      {"50 [mass] 1 [weapon_guided] 300 [launch_vel]", 0, 0, 0, 1, 1.0f,
       5.0f * std::pow(50.0f, 0.3333f), 0},
      {"250 [mass]", 0, 1, 0, 1, 1.0f, 5.0f * std::pow(250.0f, 0.3333f), 0},
      {"250 [mass] 2 [burn_time]", 0, 0, 0, 1, 1.0f, 5.0f * std::pow(250.0f, 0.3333f), 0},
      {"1 [laser_weapon] 5 [salvo_rate]", 0, 0, 1, 5000, 0.1f, 5.0f * std::pow(10.0f, 0.3333f),
       0},
      {"-20 [mass]", 0, 1, 0, 1, 1.0f, 5.0f, 0},
      {"7 [max_rounds] 3 [reload_time] 9 [damage] 2 [salvo_rate]", 1, 0, 0, 7, 3.0f, 9.0f, -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const auto w = read(c.text);
    EXPECT_EQ(w->is_gun, c.gun);
    EXPECT_EQ(w->is_bomb, c.bomb);
    EXPECT_EQ(w->is_laser, c.laser);
    EXPECT_EQ(w->max_rounds, c.rounds);
    EXPECT_FLOAT_EQ(w->reload_time, c.reload);
    EXPECT_NEAR(w->damage, c.damage, 1e-4f);
    EXPECT_EQ(w->weapon_group, c.group);
  }
}

// Each key is read alone with the value 1, so its mere presence decides plain_mount. The second
// list holds keys that look related, such as beta_base beside beta_base_min, and must leave the
// mount plain.
TEST(weapon_cfg, OnlyTheAimedMountKeysClearThePlainMount) {
  for (const char* key : {"[beta_base_min]", "[beta_base_max]", "[gama_base_min]",
                          "[gama_base_max]", "[axis_allied]", "[max_engage]", "[reload_time]",
                          "[max_rounds]", "[weapon_group]", "[damage]", "[kill_radius]",
                          "[laser_weapon]", "[laser_width]", "[reflect]", "[bump]",
                          "[bump_name]"}) {
    SCOPED_TRACE(key);
    EXPECT_EQ(read(std::string("1 ") + key)->plain_mount, 0);
  }
  for (const char* key : {"[mass]", "[beta_base]", "[gama_base]", "[scale]", "[salvo_size]",
                          "[launch_x]", "[fixed_rotation]", "[barrel_fps]", "[time_max]"}) {
    SCOPED_TRACE(key);
    EXPECT_EQ(read(std::string("1 ") + key)->plain_mount, 1);
  }
}

// Both laser_width and salvo_size are stored in salvo_size, so whichever stands later in the text
// decides it. Keys are compared as whole words, which is why a letter after the closing bracket
// makes the key unknown.
TEST(weapon_cfg, KeysAreWholeAndCaseSensitiveAndTheLaterWidthWins) {
  const weapon defaults;
  EXPECT_FLOAT_EQ(read("99 [Mass]")->mass, defaults.mass);
  EXPECT_FLOAT_EQ(read("99 [mass]x")->mass, defaults.mass);
  EXPECT_FLOAT_EQ(read("99\n[mass]")->mass, 99.0f);  // line ends are only white space
  EXPECT_FLOAT_EQ(read("0.2 [salvo_size] 0.7 [laser_width]")->salvo_size, 0.7f);
  EXPECT_FLOAT_EQ(read("0.7 [laser_width] 0.2 [salvo_size]")->salvo_size, 0.2f);
  const auto w = read("1 [launch_x] 2 [turret_y] 3 [barrel_z] -4 [beta_base_min] 3 [axis_allied]");
  EXPECT_FLOAT_EQ(w->launch_offset.x, 1.0f);
  EXPECT_FLOAT_EQ(w->turret_offset.y, 2.0f);
  EXPECT_FLOAT_EQ(w->barrel_offset.z, 3.0f);
  EXPECT_FLOAT_EQ(w->beta_base_min, -4.0f);
  EXPECT_EQ(w->side, 3);
  EXPECT_EQ(read("0 [explodes_in_water]")->explodes_in_water, 0);
}

// A number that is not finite, is no number at all or exceeds its field's type is dropped together
// with its key. 1e300 is too large for a float and 1e12 for an int.
TEST(weapon_cfg, UnreadableNumbersKeepTheDefaults) {
  const weapon defaults;
  const auto w = read(
      "nan [mass] 1e300 [cd0] inf [scale] x [kill_radius] 1e12 [max_rounds] -1e12 "
      "[axis_allied] nan [fixed_rotation] 5 [cross_section] 2.9e1 [weapon_group]");
  EXPECT_FLOAT_EQ(w->mass, defaults.mass);
  EXPECT_FLOAT_EQ(w->cd0, defaults.cd0);
  EXPECT_FLOAT_EQ(w->scale, defaults.scale);
  EXPECT_FLOAT_EQ(w->kill_radius, defaults.kill_radius);
  EXPECT_EQ(w->max_rounds, 1);  // unread, so the bomb's one round
  EXPECT_EQ(w->side, defaults.side);
  EXPECT_EQ(w->fixed_rotation, 1);
  EXPECT_FLOAT_EQ(w->cross_section, 5.0f);  // the pairs after them still read
  // An integer field also takes the exponent form: 2.9e1 is 29.
  EXPECT_EQ(w->weapon_group, 29);
}

TEST(weapon_cfg, TheBumpNameIsOneFileNameThatFits) {
  EXPECT_STREQ(read("b.dds [bump_name]")->bump_name, "b.dds");
  // A refused name is dropped whole, not shortened, so bump_name stays empty. The bad ones hold a
  // separator of either kind, are the parent folder itself, or run to 36 characters with the
  // extension.
  for (const char* bad : {"..\\..\\secret.dds", "a/b.dds", "..",
                          "a_name_of_thirty_two_characters_.dds"}) {
    SCOPED_TRACE(bad);
    EXPECT_STREQ(read(std::string(bad) + " [bump_name]")->bump_name, "");
  }
}

TEST(weapon_cfg, AMissingFileIsLoggedAndFails) {
  // The folder has to exist before the read, since it is the empty working folder in which the
  // relative path finds nothing.
  test_support::temp_folder folder;
  app.clear_log();
  weapon w;
  EXPECT_FALSE(w.read_cfg("weapons\\none"));
  EXPECT_NE(app.log_text().find("Failed to load weapons\\none\\weapon.cfg"), std::string::npos);
  app.clear_log();
}

}  // namespace
