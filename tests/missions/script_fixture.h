// Scripts compiled as the program loads them: written into scripts\ of a temporary working
// folder and loaded by name, with the application log cleared around each test; and the
// default world's own scripts, made by the world generator.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "app/d3d_app.h"
#include "missions/script.h"
#include "support/temp_folder.h"

namespace missions_test {

class script_folder : public ::testing::Test {
 protected:
  void SetUp() override { app.clear_log(); }
  void TearDown() override { app.clear_log(); }

  // Writes scripts\<file> and loads it into `s`.
  void compile(script& s, const std::string& text, const char* file = "case.txt") const {
    folder.write(std::string("scripts/") + file, text);
    s.load(file);
  }
  // The generator's scripts step into this folder.
  void make_default_scripts() const {
    const std::string command =
        std::string("\"") + KS_WORLD_GEN + "\" \"" + folder.path().string() + "\" scripts";
    ASSERT_EQ(std::system(command.c_str()), 0);
  }

  test_support::temp_folder folder;
};

}  // namespace missions_test
