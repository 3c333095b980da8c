// The behaviour plug-in host: the record written at the published offsets and the answers
// applied, answers that are no numbers or name no state ignored, libraries refused for their
// place or their rights or for a missing export (the built-in behaviour then runs), and
// delete_animal called while the record is still the host's.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <limits>
#include <string>

#include "animal_fixture.h"
#include "platform/math/math.h"
#include "platform/os/library.h"
#include "test_animal/test_animal_state.h"

namespace {

namespace fs = std::filesystem;
using animal_test::animals;
using animal_test::skinned_with_sets;
using platform::math::vector3;

constexpr const char* config =
    "2 [fps] 3 [min_vel] 4 [max_vel] 0.5 [homing_constant] 0.02 [min_angle_flap] "
    "7 [change_time] 0.25 [loiter_prob] 20 [min_alt] 30 [max_alt] 15 [rmin] 200 [rmax]";

float f32_at(const std::uint8_t* record, int offset) {
  float v;
  std::memcpy(&v, record + offset, sizeof v);
  return v;
}

template <typename T>
void put(test_animal_state& s, int offset, T value) {
  std::memcpy(s.answer + offset, &value, sizeof value);
}

class animal_plugins : public animals {
 protected:
  // The built library as the animal's plug-in, with the rights given.
  fs::path install(const char* built, const std::string& name,
                   fs::perms rights = fs::perms::owner_all | fs::perms::group_read |
                                      fs::perms::others_read) {
    const fs::path target = folder.path() / "animals" / name / "animal64.so";
    fs::create_directories(target.parent_path());
    fs::copy_file(built, target, fs::copy_options::overwrite_existing);
    fs::permissions(target, rights);
    return target;
  }
  // The test plug-in's own state, through the same loaded library the host uses.
  test_animal_state& state_of(const fs::path& installed) {
    EXPECT_TRUE(probe_.open(fs::canonical(installed).string()));
    test_animal_fn fn = nullptr;
    EXPECT_TRUE(probe_.bind("test_animal", fn));
    return *fn();
  }
  platform::os::library probe_;
};

TEST_F(animal_plugins, TheRecordIsWrittenAtItsOffsetsAndTheAnswersAreApplied) {
  add_folder("bird", config, {{"animal_s.x", skinned_with_sets({{"walk", 30}, {"loiter", 60}})}});
  const fs::path lib = install(TEST_ANIMAL_WHOLE, "bird");
  view_from({5.0f, 6.0f, 7.0f});
  animal& a = make("bird");
  ASSERT_NE(a.update_fn, nullptr) << app.log_text();
  EXPECT_EQ(app.log_text(), "");
  test_animal_state& s = state_of(lib);
  ASSERT_EQ(s.created, 1);

  const vector3 placed = a.frame->world_position();
  const std::uint8_t* c = s.at_create;
  const float at_create[][2] = {{32, 5.0f},    {36, 6.0f},   {40, 7.0f},   {44, placed.x},
                                {48, placed.y}, {52, placed.z}, {80, 2.0f},   {84, 0.5f},
                                {88, 0.02f},   {92, 7.0f},   {96, 0.25f},  {100, 20.0f},
                                {104, 30.0f},  {108, 3.0f},  {112, 4.0f},  {116, 15.0f},
                                {120, 200.0f}};
  for (const auto& [offset, value] : at_create) {
    EXPECT_FLOAT_EQ(f32_at(c, static_cast<int>(offset)), value) << "offset " << offset;
  }
  EXPECT_EQ(c[29], 1) << "has_sets";
  for (int zero : {0, 4, 8, 12, 16, 20, 24, 56, 60, 64, 68, 72, 76}) {
    EXPECT_EQ(f32_at(c, zero), 0.0f) << "offset " << zero;
  }

  // Above the water the flow is the wind.
  surface_.air = {1.0f, 2.0f, 3.0f};
  proxie.current_x = 0.7f;
  proxie.current_z = -0.4f;
  proxie.frame_time = 0.05f;
  proxie.hour = 6.5f;
  proxie.night = 1;
  put(s, 44, vector3{11.0f, 12.0f, 13.0f});
  put(s, 56, 0.1f);
  put(s, 60, 0.5f);
  put(s, 64, 0.2f);
  put(s, 68, std::int32_t{2});
  put(s, 72, 0.3f);
  step(a);
  ASSERT_EQ(s.updated, 1);
  const std::uint8_t* u = s.before_update;
  const float before[][2] = {{0, 0.05f},  {4, 6.5f},     {8, -1000000.0f}, {12, 0.0f},
                             {16, 1.0f},  {20, 2.0f},    {24, 3.0f},       {32, 5.0f},
                             {36, 6.0f},  {40, 7.0f},    {44, placed.x},   {48, placed.y},
                             {52, placed.z}};
  for (const auto& [offset, value] : before) {
    EXPECT_FLOAT_EQ(f32_at(u, static_cast<int>(offset)), value) << "offset " << offset;
  }
  EXPECT_EQ(u[28], 1) << "night";

  const vector3 at = a.frame->world_position();
  EXPECT_FLOAT_EQ(at.x, 11.0f);
  EXPECT_FLOAT_EQ(at.y, 12.0f);
  EXPECT_FLOAT_EQ(at.z, 13.0f);
  const platform::math::matrix turned =
      platform::math::matrix_rotation_yaw_pitch_roll(0.5f, 0.1f, 0.2f);
  for (int row = 0; row < 3; ++row) {
    for (int col = 0; col < 3; ++col) EXPECT_NEAR(a.frame->world.m[row][col], turned.m[row][col], 1e-6f);
  }
  EXPECT_EQ(a.state, animal::loiter);
  EXPECT_FLOAT_EQ(a.phase, 0.3f);
  EXPECT_FALSE(a.remove);

  // Under the water the flow is the current; a phase past the set's period loses it once.
  put(s, 44, vector3{1500.0f, -5.0f, 0.0f});
  put(s, 72, 2.5f);
  step(a);
  put(s, 77, std::uint8_t{1});
  step(a);
  EXPECT_FLOAT_EQ(f32_at(s.before_update, 8), 0.0f);
  EXPECT_FLOAT_EQ(f32_at(s.before_update, 12), -40.0f);
  EXPECT_FLOAT_EQ(f32_at(s.before_update, 16), 0.7f);
  EXPECT_FLOAT_EQ(f32_at(s.before_update, 20), 0.0f);
  EXPECT_FLOAT_EQ(f32_at(s.before_update, 24), -0.4f);
  EXPECT_FLOAT_EQ(a.phase, 0.5f);
  EXPECT_TRUE(a.remove);

  // Answers that are no numbers or name no state leave the animal as it was.
  put(s, 44, vector3{std::numeric_limits<float>::quiet_NaN(), 1.0f, 1.0f});
  put(s, 60, std::numeric_limits<float>::infinity());
  put(s, 68, std::int32_t{7});
  put(s, 72, std::numeric_limits<float>::quiet_NaN());
  const platform::math::matrix kept = a.frame->world;
  step(a);
  EXPECT_EQ(std::memcmp(&kept, &a.frame->world, sizeof kept), 0);
  EXPECT_EQ(a.state, animal::loiter);
  EXPECT_FLOAT_EQ(a.phase, 0.5f);

  // The record is the host's until delete_animal has returned.
  a.release();
  EXPECT_EQ(s.deleted, 1);
  EXPECT_FLOAT_EQ(f32_at(s.at_delete, 120), 200.0f);
  EXPECT_EQ(a.update_fn, nullptr);
  EXPECT_FALSE(a.plugin_module.is_open());
}

TEST_F(animal_plugins, RefusedLibrariesLeaveTheBuiltInBehaviourWithOneLine) {
  const fs::perms group_writable = fs::perms::owner_all | fs::perms::group_read |
                                   fs::perms::group_write | fs::perms::others_read;
  const fs::path outside = install(TEST_ANIMAL_WHOLE, "../outside");
  const fs::path shared = install(TEST_ANIMAL_WHOLE, "shared");
  const struct {
    const char* what;
    const char* library;  // built, or a link to "outside" or "shared"
    fs::perms rights;
    const char* log;  // the line, empty when the plug-in loads
  } cases[] = {
      {"group-writable", TEST_ANIMAL_WHOLE, group_writable,
       "Refused animal plug-in animals\\bird\\animal64.so: others can change it or it lies "
       "outside animals\n"},
      {"a link out of the folder", "outside", fs::perms::owner_all,
       "Refused animal plug-in animals\\bird\\animal64.so: others can change it or it lies "
       "outside animals\n"},
      {"no delete_animal", TEST_ANIMAL_NO_DELETE, fs::perms::owner_all,
       "Animal plug-in animals\\bird\\animal64.so does not load with its three exports\n"},
      {"a link within the folder", "shared", fs::perms::owner_all, ""},
      {"none", nullptr, fs::perms::owner_all, ""},
  };
  for (const auto& c : cases) {
    add_folder("bird", std::string("0 [min_vel] 0 [max_vel] 20 [min_alt] 20 [max_alt] 100 [rmax]"));
    const fs::path target = folder.path() / "animals" / "bird" / "animal64.so";
    fs::remove(target);
    const std::string library = c.library ? c.library : "";
    if (library == "outside" || library == "shared") {
      fs::create_symlink(library == "outside" ? outside : shared, target);
    } else if (c.library) {
      install(c.library, "bird", c.rights);
    }
    app.clear_log();
    animal& a = make("bird");
    EXPECT_EQ(app.log_text(), c.log) << c.what;
    const bool loads = c.library && !*c.log;
    EXPECT_EQ(a.update_fn != nullptr, loads) << c.what;
    EXPECT_EQ(a.plugin_module.is_open(), loads) << c.what;
    EXPECT_EQ(a.plugin_data != nullptr, loads) << c.what;
    if (loads) continue;
    // The built-in behaviour: the viewer beyond the range brings the animal nearer.
    place(a, {150.0f, 20.0f, 0.0f});
    step(a);
    EXPECT_FLOAT_EQ(a.frame->world_position().x, -50.0f) << c.what;
  }
}

}  // namespace
