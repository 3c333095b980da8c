// The array: many small camera-facing billboards of one texture in one frame (plants, bushes and
// rocks scattered around a point, lights along a line or runway, a glide-slope indicator, a
// running strobe). One record keeps the instances' offsets and sway phases, a sort list for the
// drawing order, one shared quad, one material and one texture.
//
// Files: array.cpp (laying out, following the camera, sorting, the update and the ray test),
// array_draw.cpp (the render operations and the vegetation shaders).
#pragma once

#include <cstdint>

#include "platform/gfx/types.h"
#include "platform/os/result.h"
#include "scene_graph/frame.h"

namespace platform::gfx {
class texture;
}

// One vertex of the shared quad: position, colour, one texture coordinate pair.
struct billboard_vertex {
  float x = 0.0f, y = 0.0f, z = 0.0f;
  std::uint32_t color = 0xFFFFFFFFu;
  float u = 0.0f, v = 0.0f;
};
static_assert(sizeof(billboard_vertex) == 24);

// The two triangles of a quad w wide and h high standing on its bottom centre, white.
void build_billboard_quad(billboard_vertex (&quad)[6], float w, float h);
// The sway rate of a billboard h high: min(5, max(1, sqrt(10 / h))); 5 for h <= 0, 1 for NaN.
float billboard_sway_rate(float h);
// Instance counts as files and designers give them, kept to 0..max_instances (NaN 0).
std::int32_t clamp_instance_count(float n);

// The drawing rules the render paths share:
// the fog density of an instance whose middle stands at m seen from the camera at c through the
// fog layer at `altitude`, between the low and the high visibility;
float layered_fog_density(float m, float c, float altitude, float low, float high);
// the alpha (0..1) of a faded instance d metres from the camera in an array of radius r;
float faded_alpha(float d, float r);
// the size factor of a light d metres away under the field of view (radians);
float light_scale(float fov, float d);
// whether a glide-slope row shows white (else red) at the camera's slope.
bool glide_slope_white(float slope, float angle, bool upper);

class array : public frame {
 public:
  static constexpr std::int32_t max_instances = 262144;
  static constexpr float hidden_below = -10000.0f;  // an offset y under this is never drawn

  struct sort_pair {
    std::int32_t index = 0;
    float key = 0.0f;
  };

  array();
  ~array() override;

  void clear() override;
  void render() override;
  void update() override;
  bool hit_ray(const vector3& direction, const vector3& origin, frame*& hit,
               float& distance) override;

  // Lays out the quad, scatters the count instances over the square of half side radius,
  // loads the texture (load mode 1) and computes the bounds. Always true.
  bool load(const char* texture_name);
  // Room for n instances, all zeroed, when n exceeds the capacity; capacity and count become n.
  void reserve(std::int32_t n);
  // After the designer changed the radius or the count: rescales the old instances and scatters
  // the new ones (only while count > 0 and visible).
  void set_radius();
  void set_quad_size();
  void set_color(float r, float g, float b, float a);  // 0..255 each
  // Moves the frame to the mean of the offsets, which become relative to it.
  void centre_instances();
  // A texture-bound array's instances on the texture-masked ground (hidden elsewhere).
  void lay_on_textures();
  void compute_bounds();
  // Keeps a texture-bound field as a square tile of side 2r repeating around the point r ahead
  // of the camera.
  void follow_camera();
  // Orders the drawn instances farthest first, throttled by the camera distance.
  void sort_by_depth();

  // Billboards faded out towards twice the radius (the terrain arrays; also the shadow map).
  void draw_faded();
  // Billboards through the vegetation shaders, darkened by the shadow map.
  void draw_shaded();

  // The instance drawn at position i of the drawing order.
  std::int32_t drawn_instance(std::int32_t i) const { return sort_list[i].index; }
  vector3 offset(std::int32_t i) const {
    return {offsets[3 * i], offsets[3 * i + 1], offsets[3 * i + 2]};
  }

  sort_pair* sort_list = nullptr;
  std::int32_t next_sort_time = 0;  // clock_ms
  std::uint8_t night_texture = 0;
  std::uint8_t lights = 0;
  std::uint8_t keep_dry = 1;
  std::uint8_t texture_bound = 0;
  std::uint32_t texture_mask = 0xFFFFFFFFu;
  float last_follow_position[3] = {};
  std::uint8_t follow_position_set = 0;
  std::uint8_t textures_near = 1;
  std::uint8_t line = 0;
  std::uint8_t strobe = 0;
  std::uint8_t glide_slope = 0;
  float strobe_position = 0.0f;
  float glide_slope_angle = 0.0610865f;  // 3.5 degrees
  std::int32_t capacity = 0;
  std::int32_t count = 0;
  std::int32_t drawn_count = 0;
  std::int32_t sorted_count = 0;
  float array_radius = 100.0f;  // half side of the scatter square
  float quad_width = 10.0f;
  float quad_height = 10.0f;
  float sway_rate = 1.0f;
  float last_radius = 0.0f;
  float* sway_sine = nullptr;    // 0.5 sin(phase) per instance
  float* sway_cosine = nullptr;  // 0.5 cos(phase)
  float* offsets = nullptr;      // x, y, z per instance, from the frame's world position
  // What a line of lights keeps of how it was laid: start heading, spacing, length.
  float line_params[3] = {};
  platform::gfx::material material;
  platform::gfx::texture* texture = nullptr;
  billboard_vertex quad[6];

 private:
  // Frees the per-instance arrays; capacity 0.
  void free_instances();
  // Allocates n zeroed instances; false (count 0, a log line) when memory runs out.
  bool allocate_instances(std::int32_t n);
  float ground_below(float x, float z) const;
  float masked_ground_below(float x, float z) const;
  void new_phase(std::int32_t i);
  // The drawing paths of array_draw.cpp.
  void render_lights();
  void render_billboards();
  void begin_shader(float visibility);
  void end_shader();
};

platform::os::hresult create_array(frame* parent, array** out);
platform::os::hresult release_array(array** p);
