// The sound frame without a sound device: its record, its ray test and its silence.
#include <gtest/gtest.h>

#include <cstring>

#include "scene_graph/sound.h"

namespace {

TEST(SoundFrame, IsAUnitPointSourceThatRaysHitWithinItsRadius) {
  sound s;
  EXPECT_EQ(s.kind, kind_sound);
  EXPECT_STREQ(s.name, "sound");
  EXPECT_FLOAT_EQ(s.radius, 1.0f);
  frame* hit = nullptr;
  float distance = 0.0f;
  EXPECT_TRUE(s.hit_ray({0, 0, 1}, {0.5f, 0, -10}, hit, distance));
  EXPECT_EQ(hit, &s);
  EXPECT_FALSE(s.hit_ray({0, 0, 1}, {1.5f, 0, -10}, hit, distance));
}

TEST(SoundFrame, WithoutASoundDeviceItLoadsNothingAndStaysSilent) {
  sound s;
  EXPECT_FALSE(s.load("sounds\\wind.wav"));
  EXPECT_EQ(s.buffer, nullptr);
  EXPECT_STREQ(s.name, "sound") << "a refused load keeps the name";
  s.update();  // stops a null buffer: nothing happens
  s.stop_sounds();
  s.apply_volume();
}

}  // namespace
