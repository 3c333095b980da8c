// The vehicle's 32 sound slots loaded with the vehicle: its own files first, then the shared
// sounds folder, the engine, start and stop sounds chosen by the engine the structure has.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "app/sound_device.h"
#include "vehicle_fixture.h"
#include "wave_builder.h"
#include "wave_output.h"

namespace {

std::string tone() {
  const audio_test::bytes b =
      audio_test::pcm_wave(1, 16, 22050, audio_test::sine16(440.0, 22050, 0.05, 0.5));
  return {b.begin(), b.end()};
}

int lines_of(const std::string& log) {
  int n = 0;
  for (char c : log) n += c == '\n';
  return n;
}

class vehicle_sounds : public vehicle_test::vehicle_folder {
 protected:
  void SetUp() override {
    audio_test::use_wave_output();
    ASSERT_TRUE(sound_card.init());
    vehicle_folder::SetUp();
  }
  void TearDown() override {
    v.reset();
    sound_card.release();
    vehicle_folder::TearDown();
  }
};

TEST_F(vehicle_sounds, MissingSlotsFallBackByEngineAndLogOnceEach) {
  const struct sound_case {
    const char* label;
    std::string cfg;
    const char* engine_file;  // the shared engine sound the slot takes
  } cases[] = {
      {"jet", "airplane [type]\r\n1 [has_engine]\r\njet [engine_type]\r\n", "jet_engine.wav"},
      {"rotor only", "helicopter [type]\r\n", "jet_engine.wav"},
      {"propeller", "airplane [type]\r\n1 [has_engine]\r\nprop [engine_type]\r\n",
       "prop_engine.wav"},
      {"no engine", "glider [type]\r\n", "engine.wav"},
  };
  folder.write("sounds/wind.wav", tone());
  folder.write("sounds/car_start.wav", tone());
  write("horn.wav", tone());
  for (const sound_case& c : cases) {
    SCOPED_TRACE(c.label);
    v = vehicle_test::kite();
    // Only the engine sound the case must choose is there.
    for (const char* engine : {"jet_engine.wav", "prop_engine.wav", "engine.wav"}) {
      const std::string file = std::string("sounds/") + engine;
      if (engine == std::string(c.engine_file)) {
        folder.write(file, tone());
      } else {
        std::filesystem::remove(folder.path() / file);
      }
    }
    write("vehicle.cfg", c.cfg);
    app.clear_log();
    ASSERT_TRUE(v->load("Kite", 0));
    EXPECT_NE(v->sounds[3], nullptr);
    EXPECT_NE(v->sounds[0], nullptr);   // wind.wav, shared
    EXPECT_NE(v->sounds[20], nullptr);  // horn.wav, the vehicle's own
    EXPECT_EQ(v->sounds[25], nullptr);
    const std::string log = app.log_text();
    EXPECT_EQ(log.find(std::string("sounds\\") + c.engine_file), std::string::npos);
    EXPECT_EQ(lines_of(log), 29) << log;  // every slot but 0, 3 and 20, once
    EXPECT_NE(log.find("Failed to load sounds\\stall.wav\n"), std::string::npos);
    v->stop_sounds();
  }
}

}  // namespace
