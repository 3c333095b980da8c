// The graphics device: adapters and display modes, device creation on a window over OpenGL,
// caps, present parameters, scenes, clears and presents, reset, states, transforms, lights,
// draws and resource creation. Conventions above it are the classic fixed-function ones:
// row-vector matrices, depth 0..1, texture origin top-left, clockwise front faces.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/gfx/constants.h"
#include "platform/gfx/resources.h"
#include "platform/gfx/types.h"
#include "platform/math/types.h"
#include "platform/os/result.h"

namespace platform::os {
struct window;
}

namespace platform::gfx {

enum class device_type : std::uint32_t { hardware = 1, reference = 2, software = 3 };

struct display_mode {
  std::uint32_t width = 0, height = 0, refresh_rate = 0;
  format fmt = format::unknown;
};

// Adapters are the displays of the window system (platform/os/displays.h in the device's
// terms).
std::uint32_t adapter_count();
std::string adapter_description(std::uint32_t adapter);
bool desktop_mode(std::uint32_t adapter, display_mode& out);
// The display's modes of one format (R5G6B5 or X8R8G8B8; every mode is offered in both).
std::vector<display_mode> display_modes(std::uint32_t adapter, format fmt);
// Whether textures (or, with usage_depth_stencil / usage_render_target, those surfaces) of a
// format can be made.
hresult check_device_format(std::uint32_t usage, format fmt);
bool check_multisample(std::uint32_t samples);
// Whether the device type still picks the driver: true until the first device of the process
// loads GL. Later devices run on the driver loaded then, and `device::type` says which.
bool driver_selectable();

inline constexpr std::uint32_t present_interval_default = 0, present_interval_one = 1,
                               present_interval_immediate = 0x80000000u;
inline constexpr std::uint32_t present_flag_discard_depth_stencil = 0x2;

struct present_parameters {
  std::uint32_t back_buffer_width = 0, back_buffer_height = 0;  // 0: the window's client size
  format back_buffer_format = format::x8r8g8b8;
  std::uint32_t back_buffer_count = 1;
  std::uint32_t multisample = 0;  // samples; 0 or 1 is none
  bool windowed = true;
  bool enable_auto_depth_stencil = true;
  format auto_depth_stencil_format = format::d24s8;
  std::uint32_t flags = 0;
  std::uint32_t fullscreen_refresh_rate = 0;
  std::uint32_t presentation_interval = present_interval_immediate;
  os::window* device_window = nullptr;
};

// When no driver reports its memory, this many MB are assumed.
inline constexpr int texture_memory_fallback_mb = 256;

struct caps {
  std::string adapter;  // the driver's renderer name
  int max_texture_width = 0, max_texture_height = 0, max_volume_extent = 0;
  int max_simultaneous_textures = 0, max_texture_blend_stages = 0;
  int max_user_clip_planes = 0;
  int max_active_lights = 0;
  int max_vertex_blend_matrices = 0;
  int vertex_shader_major = 0, vertex_shader_minor = 0;
  int pixel_shader_major = 0, pixel_shader_minor = 0;
  std::uint32_t max_vertex_index = 0;
  float max_point_size = 0.0f;
  int max_anisotropy = 0;
  int texture_memory_mb = 0;
  bool texture_memory_reported = false;  // false: the fallback value
  bool table_fog = false, vertex_fog = false, bump_env_map = false;
  bool volume_textures = false, cube_textures = false;
  bool dxt_compression = false;  // false: DXT data is decompressed when uploaded
  int max_multisample = 0;
};

inline constexpr int max_lights = 8;  // lights enabled at once
inline constexpr int max_clip_planes = 6;
inline constexpr int max_blend_matrices = 4;
inline constexpr std::uint32_t light_index_limit = 1000;  // light indices 0..999
inline constexpr int shader_constant_count = 256;         // vec4 registers of each stage

class loader_context;

// Where the device reports what the program should know once: a pair of stages that does not
// link, clip planes it could not take into clip space.
using log_sink = std::function<void(const std::string& line)>;

class device {
 public:
  // Makes the GL context on the focus window (software: Mesa's llvmpipe, chosen before the
  // first context of the process). Fails without a window system, GL 3.3 or the window.
  static hresult create(std::uint32_t adapter, device_type type, os::window* focus,
                        present_parameters& params, std::unique_ptr<device>& out,
                        log_sink log = {});
  ~device();
  device(const device&) = delete;
  device& operator=(const device&) = delete;

  const caps& get_caps() const;
  device_type type() const;  // the driver in use: hardware or software
  const present_parameters& parameters() const;

  // s_ok, or err_devicenotreset after the window changed size until reset runs.
  hresult test_cooperative_level();
  // New back-buffer size and format; the context and every resource stay.
  hresult reset(present_parameters& params);

  hresult begin_scene();
  hresult end_scene();
  hresult clear(std::uint32_t count, const os::rect* rects, std::uint32_t flags, argb color,
                float z, std::uint32_t stencil);
  // Shows the back buffer in the device window, or in another window of the program.
  hresult present(const os::rect* src, const os::rect* dst, os::window* override_window);
  // Waits until the device has done all the work queued so far (main thread only), so that a
  // timing charges the drawing to the pass that asked for it.
  void finish();

  hresult set_viewport(const viewport& vp);
  viewport get_viewport() const;

  void set_render_state(rs state, std::uint32_t v);
  std::uint32_t get_render_state(rs state) const;
  void set_sampler_state(std::uint32_t sampler, sampler_state state, std::uint32_t v);
  std::uint32_t get_sampler_state(std::uint32_t sampler, sampler_state state) const;
  void set_texture_stage_state(std::uint32_t stage, tss state, std::uint32_t v);
  std::uint32_t get_texture_stage_state(std::uint32_t stage, tss state) const;
  hresult set_texture(std::uint32_t stage, base_texture* t);
  base_texture* get_texture(std::uint32_t stage) const;

  hresult set_transform(transform t, const math::matrix& m);
  math::matrix get_transform(transform t) const;
  // Lights, like draws, are set from the main thread only (err_invalidcall elsewhere).
  hresult set_light(std::uint32_t index, const light& l);
  hresult get_light(std::uint32_t index, light& out) const;
  hresult light_enable(std::uint32_t index, bool on);
  bool get_light_enable(std::uint32_t index) const;
  hresult set_material(const material& m);
  material get_material() const;
  // World-space plane of user clip plane i, enabled by bit i of rs::clip_plane_enable.
  hresult set_clip_plane(std::uint32_t i, const math::plane& p);
  math::plane get_clip_plane(std::uint32_t i) const;

  hresult set_fvf(std::uint32_t fvf_bits);
  hresult set_vertex_declaration(vertex_declaration* d);
  hresult set_stream_source(std::uint32_t stream, vertex_buffer* vb, std::uint32_t offset,
                            std::uint32_t stride);
  hresult set_indices(index_buffer* ib);

  // Draws from the main thread only. A count of 2^31 or more, or one whose vertices or bytes
  // do not fit 32 bits, draws nothing and gives err_invalidcall.
  hresult draw_primitive(primitive p, std::uint32_t start_vertex, std::uint32_t count);
  hresult draw_indexed_primitive(primitive p, int base_vertex, std::uint32_t min_index,
                                 std::uint32_t vertex_count, std::uint32_t start_index,
                                 std::uint32_t count);
  hresult draw_primitive_up(primitive p, std::uint32_t count, const void* vertices,
                            std::uint32_t stride);
  hresult draw_indexed_primitive_up(primitive p, std::uint32_t min_index,
                                    std::uint32_t vertex_count, std::uint32_t count,
                                    const void* indices, format index_format, const void* vertices,
                                    std::uint32_t stride);

  // Resources.
  hresult create_texture(std::uint32_t w, std::uint32_t h, std::uint32_t levels,
                         std::uint32_t usage, format f, pool p, texture** out);
  hresult create_cube_texture(std::uint32_t edge, std::uint32_t levels, std::uint32_t usage,
                              format f, pool p, cube_texture** out);
  hresult create_volume_texture(std::uint32_t w, std::uint32_t h, std::uint32_t d,
                                std::uint32_t levels, std::uint32_t usage, format f, pool p,
                                volume_texture** out);
  hresult create_vertex_buffer(std::uint32_t length, std::uint32_t usage, std::uint32_t fvf_bits,
                               pool p, vertex_buffer** out);
  hresult create_index_buffer(std::uint32_t length, std::uint32_t usage, format f, pool p,
                              index_buffer** out);
  hresult create_vertex_declaration(const vertex_element* elements, vertex_declaration** out);
  hresult create_render_target(std::uint32_t w, std::uint32_t h, format f,
                               std::uint32_t multisample, bool lockable, surface** out);
  hresult create_depth_stencil_surface(std::uint32_t w, std::uint32_t h, format f,
                                       std::uint32_t multisample, surface** out);
  hresult create_offscreen_plain_surface(std::uint32_t w, std::uint32_t h, format f, surface** out);
  hresult create_render_to_surface(std::uint32_t w, std::uint32_t h, format f, bool depth_stencil,
                                   format depth_format, render_to_surface** out);
  // A compile or link failure returns e_fail with the driver's log in `log`.
  hresult create_shader_program(const char* vertex_glsl, const char* fragment_glsl,
                                shader_program** out, std::string* log);
  // One programmable stage from GLSL that starts with its #version line; a compile failure
  // returns e_fail with the driver's log in `log`. What the stages read and write:
  // - A vertex shader reads the vertex at the `attribute` locations and the vertex constant
  //   registers as "uniform vec4 c[N];"; it writes gl_Position and any of "out vec4 v_diffuse",
  //   "v_specular", "v_tc0".."v_tc7" and "out float v_fog" (the fog factor: 1 clear, 0 all
  //   fog). Outputs it leaves unwritten read white, black, (0, 0, 0, 1) and 1.
  // - A pixel shader reads those inputs, the pixel constant registers as "uniform vec4 pc[N];"
  //   and samplers "s0".."s7" (the textures of the stages of that number), and writes
  //   "out vec4 o_color". Behind the fixed vertex stage, v_tc<i> is coordinate set i as stage
  //   i makes it (texcoord_index, generation, texture transform), whatever the colour ops.
  // Around the stages the device does what the fixed pipeline does: it clips by the enabled
  // world-space clip planes (taken into clip space through the inverse of view x projection),
  // and after the pixel stage, shader or fixed, it applies the alpha test and then fog: table
  // fog from the fragment's distance (the eye depth, clip w, under a perspective projection;
  // the 0..1 depth under an affine one), else, with a vertex fog mode, the vertex stage's
  // v_fog (the fixed vertex stage always gives one).
  hresult create_vertex_shader(const char* glsl, vertex_shader** out, std::string* log);
  hresult create_pixel_shader(const char* glsl, pixel_shader** out, std::string* log);
  // Made on the main thread, then made current on a loader thread (see loader_context).
  hresult create_loader_context(loader_context** out);

  // Render targets.
  hresult set_render_target(std::uint32_t index, surface* s);
  hresult get_render_target(std::uint32_t index, surface** out);
  hresult set_depth_stencil_surface(surface* s);
  hresult get_depth_stencil_surface(surface** out);
  hresult get_back_buffer(surface** out);
  // Copies a render target into a plain surface of the same size and format.
  hresult get_render_target_data(surface* target, surface* dest);
  // Reads a render target's pixels as 0xAARRGGBB rows, top row first.
  hresult read_pixels(surface* target, const os::rect& r, std::vector<argb>& out);

  // The programmable path. A stage set to null is the fixed-function stage; setting a stage
  // unbinds a pair, and setting a pair (null: fixed function) replaces both stages. Constant
  // registers (256 of each kind) keep their values across shaders.
  hresult set_vertex_shader(vertex_shader* v);
  hresult set_pixel_shader(pixel_shader* p);
  hresult set_shader_program(shader_program* p);
  hresult set_vertex_shader_constant_f(std::uint32_t reg, const float* v, std::uint32_t count);
  hresult set_pixel_shader_constant_f(std::uint32_t reg, const float* v, std::uint32_t count);

  // Programs linked so far: one per combination of stages and the state they depend on, so
  // values such as fog density or constants never add one.
  std::size_t program_count() const;

  // The recorded and applied state, for the device's own files and resources.
  struct state;
  state& internals() { return *s_; }

 private:
  device();
  std::unique_ptr<state> s_;
};

// A GL context shared with the device's for a loader thread: made with the device on the
// main thread, made current by the loader thread, which creates and fills textures, buffers,
// shaders and pairs and then calls `finish`. Each of them leaves a fence that the main thread
// waits on before the resource's first use; nothing there touches the main context's state.
// Destroyed on the main thread.
class loader_context {
 public:
  ~loader_context();
  bool make_current();
  void finish();

 private:
  friend class device;
  loader_context() = default;
  void* window_ = nullptr;
  void* context_ = nullptr;
};

}  // namespace platform::gfx
