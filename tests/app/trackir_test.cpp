// The head tracker on the controller record, with the fake client the input layer's tests
// build: started with the controllers, it sets the view angles from the head while the camera
// is attached; a client that is missing or refused leaves the program without a tracker.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "app/joystick_input.h"
#include "platform/input/head_tracker.h"
#include "platform/os/settings.h"
#include "support/temp_folder.h"

namespace {

namespace fs = std::filesystem;
namespace input = platform::input;

class HeadTracker : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directory(folder.path() / "client");
    fs::copy_file(FAKE_TRACKIR_CLIENT, client);
    chmod(client.c_str(), 0755);
  }
  void TearDown() override {
    controls.release();
    platform::os::set_settings_file("");
  }
  void configure() {
    folder.write("registry.txt", "[" + std::string(input::trackir_location_key) +
                                     "]\nPath=" + (folder.path() / "client").string() + "\n");
    platform::os::set_settings_file((folder.path() / "registry.txt").string());
  }
  bool client_loaded() const {
    void* handle = dlopen(client.c_str(), RTLD_NOW | RTLD_NOLOAD);
    if (handle) dlclose(handle);
    return handle != nullptr;
  }

  test_support::temp_folder folder;
  std::string client = (folder.path() / "client" / input::trackir_client_file).string();
  joystick_input controls;
};

TEST_F(HeadTracker, SetsTheViewFromTheHeadWhileTheCameraIsAttached) {
  configure();
  controls.init();  // no controller: the tracker starts all the same
  ASSERT_EQ(controls.tracking, 1);
  EXPECT_STREQ(controls.tracker_version, "NaturalPoint TrackIR version 5.02");

  struct view_case {
    bool use_head_tracker, camera_attached, follows_head;
  };
  const view_case cases[] = {{true, true, true}, {false, true, false}, {true, false, false}};
  for (const view_case& c : cases) {
    controls.use_head_tracker = c.use_head_tracker;
    float pitch = 0.5f, yaw = -0.5f;
    controls.update(pitch, yaw, c.camera_attached);
    // The fake client's head: yaw 4000 and pitch -2000 raw units.
    EXPECT_FLOAT_EQ(yaw, c.follows_head ? 4000 * 0.00019f : -0.5f);
    EXPECT_FLOAT_EQ(pitch, c.follows_head ? -2000 * -0.00019f : 0.5f);
  }

  controls.release();
  EXPECT_EQ(controls.tracking, 0);
  controls.use_head_tracker = 1;
  float pitch = 0.5f, yaw = -0.5f;
  controls.update(pitch, yaw, true);
  EXPECT_EQ(yaw, -0.5f) << "stopped at shutdown";
}

TEST_F(HeadTracker, WithoutAUsableClientNothingIsLoadedAndNothingFails) {
  platform::os::set_settings_file((folder.path() / "absent.txt").string());
  controls.init();
  EXPECT_EQ(controls.tracking, 0);
  EXPECT_STREQ(controls.tracker_version, "");
  EXPECT_FALSE(client_loaded());
  float pitch = 0.5f, yaw = -0.5f;
  controls.update(pitch, yaw, true);
  EXPECT_EQ(yaw, -0.5f);
  EXPECT_EQ(pitch, 0.5f);

  chmod(client.c_str(), 0777);  // others could replace it
  configure();
  controls.init();
  EXPECT_EQ(controls.tracking, 0);
  EXPECT_FALSE(client_loaded());
}

}  // namespace
