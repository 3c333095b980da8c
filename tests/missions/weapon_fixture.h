// Weapons loaded from the weapons folder of a temporary working folder on the headless device,
// under an owner frame, with the land's top frames made as the scenery's start-up makes them.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "app/d3d_app.h"
#include "missions/weapon.h"
#include "platform/gfx/device.h"
#include "platform/os/messages.h"
#include "scene/scene.h"
#include "scene/scene_proxie.h"
#include "scene_graph/frame.h"
#include "support/headless_device.h"
#include "support/temp_folder.h"

namespace missions_test {

using platform::math::vector3;

// A frame's place and forward axis in its parent.
inline vector3 position(const frame* f) { return {f->local.m[3][0], f->local.m[3][1], f->local.m[3][2]}; }
inline vector3 forward(const frame* f) { return {f->local.m[2][0], f->local.m[2][1], f->local.m[2][2]}; }

class weapon_folder : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NE(test_support::open_headless_device(64, 48, "weapon load"), nullptr);
    app.clear_log();
    world.land.reset();
    world.land.init();
    ASSERT_TRUE(create_frame(nullptr, &owner, "owner"));
  }
  void TearDown() override {
    w.reset();
    release_frame(&owner);
    world.land.reset();
    world.land.release();
    proxie.load_folder[0] = '\0';
    app.release_all_textures();
    app.device.reset();
    platform::os::shutdown_windows();
    app.clear_log();
  }
  void write(const std::string& weapon_name, const std::string& file, const std::string& text) {
    folder.write("weapons/" + weapon_name + "/" + file, text);
  }
  bool load(const char* weapon_name, const vector3& at = {}) {
    w = std::make_unique<weapon>();
    std::strcpy(w->name, weapon_name);
    w->base_position = at;
    return w->load(owner);
  }

  test_support::temp_folder folder;
  frame* owner = nullptr;
  std::unique_ptr<weapon> w;
};

}  // namespace missions_test
