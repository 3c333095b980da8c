// What the device's own files share: the GL side of formats, vertex layouts, the
// fixed-function program key and cache, and the recorded and applied state. Not for the
// program: it includes GL and SDL.
#pragma once

#include <SDL.h>
#include <epoxy/gl.h>

#include <array>
#include <map>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include "platform/gfx/device.h"
#include "platform/gfx/dxt.h"

namespace platform::gfx {

// ---- Formats -----------------------------------------------------------------------------

struct gl_format {
  format fmt = format::unknown;
  GLenum internal = 0, layout = 0, type = 0;  // glTexImage's internal format, format, type
  std::uint32_t bytes = 0;                    // per pixel, or per 4x4 block when compressed
  bool compressed = false;
  bool depth = false, stencil = false;
  GLint swizzle[4] = {GL_RED, GL_GREEN, GL_BLUE, GL_ALPHA};
};

// The GL form of a format, or null when the device has none.
const gl_format* find_format(format f);
// Bytes of one row (of blocks, when compressed) and of a whole w x h image.
std::uint32_t row_pitch(const gl_format& g, std::uint32_t w);
std::uint32_t image_bytes(const gl_format& g, std::uint32_t w, std::uint32_t h);

// ---- Vertex layouts ----------------------------------------------------------------------

struct vertex_attribute {
  int location = 0;
  GLint size = 0;
  GLenum type = GL_FLOAT;
  GLboolean normalized = GL_FALSE;
  std::uint32_t offset = 0;
};

// The attributes of a vertex format and the facts the fixed-function key needs.
struct vertex_layout {
  std::uint32_t serial = 0;  // identifies the layout to the attribute setup
  std::vector<vertex_attribute> attributes;
  std::uint32_t stride = 0;  // the size of one vertex as the format describes it
  bool rhw = false, normal = false, diffuse = false, specular = false, psize = false;
  int blend_weights = 0;
  int texcoords = 0;
  std::uint8_t texcoord_size[8] = {};
};

bool layout_from_fvf(std::uint32_t fvf_bits, vertex_layout& out);
bool layout_from_declaration(const std::vector<vertex_element>& elements, vertex_layout& out);

// ---- Fixed-function programs -------------------------------------------------------------

// The state a generated program depends on, packed. Stages after the first disabled one are
// zero, so equal pipelines share one program.
struct ff_key {
  std::uint64_t general = 0;
  std::uint64_t lights = 0;
  std::uint64_t stages[max_texture_stages] = {};
  bool operator==(const ff_key&) const = default;
};

struct ff_key_hash {
  std::size_t operator()(const ff_key& k) const {
    std::uint64_t h = k.general * 0x9E3779B97F4A7C15ull ^ k.lights;
    for (std::uint64_t s : k.stages) h = (h ^ s) * 0x100000001B3ull;
    return static_cast<std::size_t>(h ^ (h >> 29));
  }
};

// Uniform groups: each program remembers the serial of the values it last received.
enum ff_group { g_world, g_camera, g_lighting, g_fog, g_misc, g_texture_matrices, g_clip, g_count };

struct ff_program {
  GLuint gl = 0;
  GLint world = -1, view = -1, projection = -1, normal_matrix = -1;
  GLint light_position = -1, light_direction = -1, light_diffuse = -1, light_specular = -1,
        light_ambient = -1, light_attenuation = -1, light_spot = -1;
  GLint material_diffuse = -1, material_ambient = -1, material_specular = -1,
        material_emissive = -1, material_power = -1, global_ambient = -1;
  GLint fog_color = -1, fog_params = -1;
  GLint texture_factor = -1, alpha_ref = -1, viewport = -1, point = -1, point_scale = -1;
  GLint texture_matrix = -1;
  GLint clip_plane = -1;
  std::uint32_t uploaded[g_count] = {};
};

// Makes the GLSL pair of a key. Exposed for the program cache and its tests.
struct ff_source {
  std::string vertex, fragment;
};
ff_source generate_fixed_function(const ff_key& key);

// Key fields.
namespace key {
// general
inline constexpr int rhw = 0, normal = 1, diffuse = 2, specular_attr = 3, psize = 4;
inline constexpr int blend_weights = 5;    // 3 bits: weights in the vertex
inline constexpr int texcoords = 8;        // 4 bits
inline constexpr int texcoord_sizes = 12;  // 2 bits each (size - 1), 16 bits
inline constexpr int lighting = 28, specular_enable = 29, local_viewer = 30;
inline constexpr int diffuse_source = 31, ambient_source = 33, specular_source = 35,
                     emissive_source = 37;                              // 2 bits each
inline constexpr int fog_table = 39, fog_vertex = 41, fog_enable = 43;  // modes 2 bits
inline constexpr int alpha_test = 44, alpha_func = 45;                  // func 4 bits
inline constexpr int point_sprite = 49, point_scale = 50;
inline constexpr int vertex_blend = 51;  // 2 bits: blend matrices used - 1 ... 0 none
inline constexpr int normalize = 53;
inline constexpr int light_count = 54;  // 4 bits
// lights: 2 bits of kind per enabled light
// stages
inline constexpr int color_op = 0, color_arg1 = 5, color_arg2 = 11, color_arg0 = 17;
inline constexpr int alpha_op = 23, alpha_arg1 = 28, alpha_arg2 = 34, alpha_arg0 = 40;
inline constexpr int tc_set = 46, tc_gen = 49, tt_count = 52, tt_projected = 55;
inline constexpr int tex_kind = 56;  // 2 bits: 0 none, 1 2D, 2 cube, 3 volume
}  // namespace key

inline std::uint64_t bits(std::uint64_t word, int at, int count) {
  return (word >> at) & ((1ull << count) - 1);
}

// ---- The device's state ------------------------------------------------------------------

struct stream_source {
  vertex_buffer* vb = nullptr;
  std::uint32_t offset = 0, stride = 0;
};

struct framebuffer_key {
  std::uint32_t color = 0, depth = 0;
  bool operator<(const framebuffer_key& o) const {
    return color != o.color ? color < o.color : depth < o.depth;
  }
};

struct device::state {
  os::window* window = nullptr;
  SDL_GLContext context = nullptr;
  device_type type = device_type::hardware;
  present_parameters params;
  caps device_caps;
  std::thread::id main_thread;

  // The back buffer is a framebuffer object of our own, shown by a flipping blit.
  surface* back_buffer = nullptr;
  surface* auto_depth = nullptr;
  GLuint resolve_fbo = 0, resolve_texture = 0;  // single-sample copy of a multisampled one
  surface* render_target = nullptr;
  surface* depth_stencil = nullptr;
  std::map<framebuffer_key, GLuint> framebuffers;
  std::atomic<std::uint32_t> next_serial{1};  // loader threads make surfaces too
  bool in_scene = false;
  bool lost = false;  // a full-screen device that was minimised

  // Recorded state.
  viewport vp;
  std::uint32_t render_states[render_state_count] = {};
  std::uint32_t samplers[max_samplers][sampler_state_count] = {};
  std::uint32_t stages[max_texture_stages][texture_stage_state_count] = {};
  base_texture* textures[max_samplers] = {};
  math::matrix world[max_blend_matrices], view, projection, texture_matrices[max_texture_stages];
  std::unordered_map<std::uint32_t, light> lights;
  std::vector<std::uint32_t> enabled_lights;  // in the order they were enabled
  material mat;
  math::plane clip_planes[max_clip_planes];
  vertex_declaration* declaration = nullptr;
  stream_source stream;
  index_buffer* indices = nullptr;
  shader_program* program = nullptr;
  std::vector<float> vs_constants = std::vector<float>(shader_constant_count * 4);
  std::vector<float> ps_constants = std::vector<float>(shader_constant_count * 4);
  std::uint32_t vs_serial = 1, ps_serial = 1;

  // What changed since the last draw.
  std::uint32_t serial = 1;  // source of the group serials
  std::uint32_t group_serial[g_count] = {};
  bool key_dirty = true;
  bool target_dirty = true;
  bool viewport_dirty = true;
  bool layout_dirty = true;
  std::vector<std::uint32_t> dirty_states;
  std::array<bool, render_state_count> state_dirty{};
  std::uint32_t dirty_samplers = 0xFF;
  std::uint32_t dirty_textures = 0xFF;

  // Applied GL state.
  GLuint vao = 0;
  GLuint sampler_objects[max_samplers] = {};
  GLuint bound_program = 0;
  GLuint bound_array = 0, bound_elements = 0;
  GLuint bound_framebuffer = 0;
  const vertex_layout* current_layout = nullptr;
  std::uint32_t applied_layout = 0, applied_buffer = 0;  // serials
  std::uint32_t applied_offset = 0, applied_stride = 0;
  std::uint32_t enabled_attributes = 0;
  GLuint up_vertices = 0, up_indices = 0;  // streaming buffers of the user-pointer draws
  std::uint32_t up_vertex_used = 0, up_index_used = 0;

  std::unordered_map<std::uint32_t, vertex_layout> fvf_layouts;
  std::unordered_map<ff_key, ff_program, ff_key_hash> programs;
  ff_program* current_ff = nullptr;
  ff_key current_key;

  void bump(ff_group g) { group_serial[g] = ++serial; }
  void mark(rs s) {
    const auto i = static_cast<std::uint32_t>(s);
    if (!state_dirty[i]) {
      state_dirty[i] = true;
      dirty_states.push_back(i);
    }
  }
  std::uint32_t rs_value(rs s) const { return render_states[static_cast<std::uint32_t>(s)]; }
  float rs_float(rs s) const;
  bool on_main_thread() const { return std::this_thread::get_id() == main_thread; }
};

// Binds the framebuffer of a colour and depth surface pair, making it on first use.
GLuint framebuffer_for(device::state& s, surface* color, surface* depth);
// Forgets the framebuffers that use a surface being destroyed.
void forget_surface(device::state& s, std::uint32_t serial);
// Waits, on the main context, for what a loader context uploaded.
void wait_fence(std::atomic<void*>& fence);
// After an upload on a loader thread: a fence the main thread waits for.
void place_fence(device::state& s, std::atomic<void*>& fence);

// The texture unit that uploads bind to, so they never disturb the draw state.
inline constexpr GLenum upload_unit = GL_TEXTURE0 + 15;

// Sets the render states to their initial values.
void init_states(device::state& s);
// Applies what changed before a draw; false when nothing can be drawn (no program, format).
bool apply_state(device::state& s);

}  // namespace platform::gfx
