// The blinker: a scenery light defined by a ".def" file, with an optional model (which may
// float), a glow that switches on and off by a timed pattern of steps, and colour sectors that
// colour the glow by the direction it is seen from.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/os/result.h"
#include "scene_graph/frame.h"

class decal;

// A ".def" file as read: whitespace-separated tokens in a fixed order.
struct blink_definition {
  static constexpr std::int32_t max_steps = 31;
  static constexpr std::int32_t max_sectors = 30;
  static constexpr std::size_t max_model_name = 35;  // so that "%s.x" fits 39 characters

  std::int32_t step_count = 2;  // as read, at most max_steps (0 or less: no period)
  float step_end[32] = {1.0f, 4.0f};
  std::int32_t step_on[32] = {1, 0};
  std::int32_t sectors = 0;  // m, at most max_sectors
  float bearing[32] = {};    // slots 1..m, radians in 0..2 pi
  float red[32] = {}, green[32] = {}, blue[32] = {};
  bool has_model = false;
  std::string model;  // lower case, without ".x"; empty when refused
  // Model position x, y, z; model axis lengths x, y, z; glow position x, y, z; glow width,
  // height; a last number read and not used.
  float numbers[12] = {};
};
// Reads the definition over the defaults in `out`; the model name is lower-cased and refused
// (left empty) when longer than max_model_name.
void read_blink_definition(std::string_view text, blink_definition& out);

class blinker : public frame {
 public:
  static constexpr std::int32_t colour_cache_size = 1024;

  blinker();
  ~blinker() override = default;

  void render() override;
  void update() override;

  // Reads the definition and builds the model and the glow; a file that does not open leaves
  // the defaults (no glow, no model).
  void load(const char* path, float sx, float sy, float sz);
  // The definition's model path ("%s.x" through the file search); true when it names one.
  static bool read_mesh_name(const char* path, std::string& model_path);
  // The colour of the definition's first sector that is not black (0x7F000000 + rgb), cached
  // by name for the program's life; yellow 0x7FFFFF00 and false when the file is missing.
  static bool read_light_color(const char* name, std::uint32_t& colour);

  std::uint8_t floating = 0;
  std::int32_t step_count = 2;
  std::int32_t step = 0;
  float step_clock = 0.0f;  // seconds into the period
  float step_end[32] = {1.0f, 4.0f};
  std::int32_t step_on[32] = {1, 0};
  std::int32_t sector_count = 0;  // with the two wrap entries; 0 without sectors
  float sector_bearing[32] = {};
  float sector_red[32] = {}, sector_green[32] = {}, sector_blue[32] = {};
  float camera_bearing = 0.0f;
  decal* glow = nullptr;

 private:
  void apply(const blink_definition& def, float sx, float sy, float sz);
  decal* make_glow(frame* parent, float w, float h);
};

platform::os::hresult create_blinker(frame* parent, blinker** out);
