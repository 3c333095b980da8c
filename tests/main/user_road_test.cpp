// A user's road through the program: every shipped situation started from the start screen,
// flown for a few seconds and left with Esc and "Yes"; then "Last Position", and the window
// closed. `make asan` runs it under the address and undefined-behaviour sanitizers, where
// any report fails it.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "app/d3d_app.h"
#include "log_complaints.h"
#include "platform/os/keys.h"
#include "scene/scene.h"
#include "support/program_harness.h"
#include "windows/message_box.h"

namespace {

namespace fs = std::filesystem;
namespace os = platform::os;

// The shipped situations by name, as the situation list shows them.
std::vector<std::string> shipped_situations(const fs::path& world) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(world / "situations")) {
    const std::string name = e.path().stem().string();
    if (e.path().extension() == ".txt" && name[0] != '#') names.push_back(name);
  }
  std::sort(names.begin(), names.end());
  return names;
}

// The situations are taken in three runs of their own, each a third of them in list order, so
// that the runs go side by side.
constexpr int runs = 3;

class UserRoad : public ::testing::TestWithParam<int> {};

TEST_P(UserRoad, EverySituationFlownAndLeftThenTheLastPositionThenTheWindowClosed) {
  app.clear_log();
  test_support::program_harness program(test_support::default_world{},
                                        test_support::client_size_settings(160, 120));
  ASSERT_TRUE(program.started());
  ASSERT_TRUE(program.settle());
  const std::vector<std::string> situations = shipped_situations(program.folder().path());
  ASSERT_GE(situations.size(), 14u);
  for (std::size_t i = static_cast<std::size_t>(GetParam()); i < situations.size(); i += runs) {
    const std::string& name = situations[i];
    SCOPED_TRACE(name);
    ASSERT_TRUE(program.start_situation(name));
    ASSERT_NE(world.current_vehicle, nullptr);
    ASSERT_TRUE(program.run_for(2.0f));
    program.key(os::vk_escape);
    ASSERT_TRUE(program.click_button(quit_handler, "Yes"));
    ASSERT_TRUE(program.settle());
    ASSERT_TRUE(app.start_screen) << "back on the start screen";
  }
  program.click_last_position();
  ASSERT_FALSE(app.start_screen);
  ASSERT_TRUE(program.run_for(2.0f));
  program.post(os::wm_close);
  program.run_passes(100);
  ASSERT_TRUE(program.ended());
  EXPECT_EQ(program.exit_code(), 0);
  program.finish();
  EXPECT_TRUE(fs::exists(program.folder().path() / "situations/# Last Position.txt"));
  EXPECT_TRUE(fs::exists(program.folder().path() / "situations/# Last Position.jpg"));
  EXPECT_EQ(main_test::joined(main_test::complaints(app.log_text())), "");
}

INSTANTIATE_TEST_SUITE_P(Thirds, UserRoad, ::testing::Range(0, runs));

}  // namespace
