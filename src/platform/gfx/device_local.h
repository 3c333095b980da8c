// What the device's own files share: the GL side of formats, vertex layouts, the
// fixed-function program key and cache, and the recorded and applied state. Not for the
// program: it includes GL and SDL.
#pragma once

#include <SDL.h>
#include <epoxy/gl.h>

#include <array>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <tuple>
#include <unordered_map>
#include <unordered_set>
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

// ---- Programs ---------------------------------------------------------------------------
// Each draw runs one linked program: a vertex stage (a vertex shader, or the fixed stage made
// from a vertex_key) and a pixel stage (a pixel shader, or the fixed stage made from a
// pixel_key) with the device's epilogues around them, or a pair. Stages are shader objects
// compiled once; programs are linked on first use and cached by program_key.

// The fixed vertex stage's state, packed: the vertex format, lighting and its light kinds,
// vertex fog, point scaling, blending, and the coordinate set each stage makes. Equal
// pipelines share one stage.
struct vertex_key {
  std::uint64_t general = 0;
  std::uint64_t lights = 0;  // 2 bits of kind per enabled light
  std::uint16_t coords[max_texture_stages] = {};
  bool operator==(const vertex_key&) const = default;
};

// The fixed pixel stage's state: the texture stages up to the first disabled one, the
// specular sum and point sprites.
struct pixel_key {
  std::uint64_t general = 0;
  std::uint64_t stages[max_texture_stages] = {};
  bool operator==(const pixel_key&) const = default;
};

// What the epilogue after the pixel stage does (the bits of namespace epilogue), and the
// stages it follows, identified by serial.
struct program_key {
  std::uint32_t vertex = 0, pixel = 0, epilogue = 0;
  bool operator==(const program_key&) const = default;
};

// A hash of the bytes of a plain key.
template <class key_type>
struct key_hash {
  std::size_t operator()(const key_type& k) const {
    const auto* p = reinterpret_cast<const unsigned char*>(&k);
    std::uint64_t h = 0xcbf29ce484222325ull;
    for (std::size_t i = 0; i < sizeof k; ++i) h = (h ^ p[i]) * 0x100000001b3ull;
    return static_cast<std::size_t>(h ^ (h >> 29));
  }
};

// Uniform groups: each program remembers the serial of the values it last received.
enum uniform_group {
  g_world,
  g_camera,
  g_lights,
  g_material,
  g_fog,
  g_misc,
  g_texture_matrices,
  g_clip,        // world-space planes, for the fixed vertex stage
  g_clip_space,  // the same planes in clip space, for shaders and pairs
  g_vs_constants,
  g_ps_constants,
  g_count
};

// A linked program and where its uniforms are (-1: not used by it).
struct linked_program {
  GLuint gl = 0;           // 0: the stages did not link; the draw fails
  std::uint32_t uses = 0;  // the uniform groups it reads, by bit
  GLint world = -1, view = -1, projection = -1, normal_matrix = -1;
  GLint light_position = -1, light_direction = -1, light_diffuse = -1, light_specular = -1,
        light_ambient = -1, light_attenuation = -1, light_spot = -1;
  GLint material_diffuse = -1, material_ambient = -1, material_specular = -1,
        material_emissive = -1, material_power = -1, global_ambient = -1;
  GLint fog_color = -1, fog_params = -1, fog_enable = -1;
  GLint texture_factor = -1, alpha_ref = -1, viewport = -1, point = -1, point_scale = -1;
  GLint texture_matrix = -1;
  GLint clip_plane = -1, clip_space = -1;
  GLint vertex_constants = -1, pixel_constants = -1;
  int vertex_count = 0, pixel_count = 0;  // registers the program declares
  std::uint32_t uploaded[g_count] = {};
};

// Finds the uniforms of a linked program and points its samplers at their units; the
// program's own `gl` must be set. Leaves the context's current program changed.
void describe_program(linked_program& p);

// The GLSL of the device-made stages. Exposed for the stage caches.
std::string vertex_stage_source(const vertex_key& k);
std::string pixel_stage_source(const pixel_key& k);
std::string pixel_epilogue_source(std::uint32_t epilogue_bits);
// The vertex epilogue of a vertex shader (with_defaults) or of a pair's vertex stage.
std::string vertex_epilogue_source(bool with_defaults);
// The name a program's own main takes, so that an epilogue's main can call it.
inline constexpr const char* stage_main = "ks_stage_main";

// Key fields.
namespace key {
// general (the vertex and the pixel keys each use their own fields)
inline constexpr int rhw = 0, normal = 1, diffuse = 2, specular_attr = 3, psize = 4;
inline constexpr int blend_weights = 5;    // 3 bits: weights in the vertex
inline constexpr int texcoords = 8;        // 4 bits
inline constexpr int texcoord_sizes = 12;  // 2 bits each (size - 1), 16 bits
inline constexpr int lighting = 28, specular_enable = 29, local_viewer = 30;
inline constexpr int diffuse_source = 31, ambient_source = 33, specular_source = 35,
                     emissive_source = 37;  // 2 bits each
inline constexpr int fog_vertex = 41;       // the vertex fog mode, 2 bits
inline constexpr int point_sprite = 49, point_scale = 50;
inline constexpr int vertex_blend = 51;  // 2 bits: blend matrices used - 1 ... 0 none
inline constexpr int normalize = 53;
inline constexpr int light_count = 54;  // 4 bits
// pixel stages
inline constexpr int color_op = 0, color_arg1 = 5, color_arg2 = 11, color_arg0 = 17;
inline constexpr int alpha_op = 23, alpha_arg1 = 28, alpha_arg2 = 34, alpha_arg0 = 40;
inline constexpr int tt_count = 52, tt_projected = 55;
inline constexpr int tex_kind = 56;  // 2 bits: 0 none, 1 2D, 2 cube, 3 volume
}  // namespace key

// The coordinate set a stage makes in the vertex stage.
namespace coord {
inline constexpr int set = 0, gen = 3, tt_count = 6;  // 3 bits each
inline constexpr int made = 9;                        // the stage's v_tc is computed
}  // namespace coord

// The pixel epilogue's fields.
namespace epilogue {
inline constexpr int alpha_test = 0, alpha_func = 1;  // func 4 bits
inline constexpr int fog_table = 5;                   // the table fog mode, 2 bits
inline constexpr int fog_vertex = 7;                  // fog by the vertex stage's v_fog
inline constexpr int affine = 8;                      // table fog measures the 0..1 depth
}  // namespace epilogue

inline std::uint64_t bits(std::uint64_t word, int at, int count) {
  return (word >> at) & ((1ull << count) - 1);
}

// A streaming buffer of the user-pointer draws: data is appended at a multiple of the
// stride, so attribute pointers set once stay valid and each draw starts at its first
// vertex. Persistently mapped where the driver can (written by plain copies, regions fenced
// against reuse while the GPU reads them), else filled by buffer uploads.
struct stream_ring {
  static constexpr std::uint32_t capacity = 8u << 20;
  static constexpr std::uint32_t regions = 4;
  GLuint buffer = 0;
  std::uint32_t serial = 0;
  std::uint8_t* mapped = nullptr;
  std::uint32_t used = 0;      // bytes up to the end of the last data
  std::uint32_t unfenced = 0;  // the first region written since the last fence
  GLsync fences[regions] = {};
};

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
  device* self = nullptr;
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
  // Serials of lockable render targets whose read-back copy still holds their pixels: not the
  // target since their last lock, so a lock need not read them back again.
  std::vector<std::uint32_t> current_copies;
  std::map<framebuffer_key, GLuint> framebuffers;
  // Depth-stencil buffers of the device's own for targets larger than the one set, by size,
  // format and samples; released on reset.
  std::map<std::tuple<std::uint32_t, std::uint32_t, format, std::uint32_t>, surface*> own_depths;
  std::atomic<std::uint32_t> next_serial{1};  // loader threads make surfaces too
  log_sink log;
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
  vertex_shader* vshader = nullptr;
  pixel_shader* pshader = nullptr;
  std::vector<float> vs_constants = std::vector<float>(shader_constant_count * 4);
  std::vector<float> ps_constants = std::vector<float>(shader_constant_count * 4);
  bool affine_projection = false;  // the projection's fourth column is (0, 0, 0, 1)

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
  stream_ring up_vertices, up_indices;  // of the user-pointer draws

  std::unordered_map<std::uint32_t, vertex_layout> fvf_layouts;

  // Stages and programs.
  struct fixed_stage {
    GLuint gl = 0;
    std::uint32_t serial = 0;
  };
  std::unordered_map<vertex_key, fixed_stage, key_hash<vertex_key>> vertex_stages;
  std::unordered_map<pixel_key, fixed_stage, key_hash<pixel_key>> pixel_stages;
  std::unordered_map<std::uint32_t, GLuint> pixel_epilogues;
  GLuint vertex_epilogue = 0, pair_epilogue = 0;  // made with the device
  std::unordered_map<program_key, linked_program, key_hash<program_key>> programs;
  linked_program* current = nullptr;  // of the separate stages
  std::uint32_t blend_matrices = 1;   // world matrices the current program reads
  // Clip planes in clip space, made again when the planes or the camera change.
  math::plane clip_space_planes[max_clip_planes];
  std::uint32_t clip_space_serial = 0;
  bool singular_camera_logged = false;
  // Shaders and pairs alive (made, not yet destroyed), for the checks of the setters; loader
  // threads make them too. Stages destroyed off the main thread wait there for their
  // programs to be forgotten.
  std::mutex shader_mutex;
  std::unordered_set<const resource*> live_shaders;
  std::vector<std::uint32_t> retired_stages;

  void bump(uniform_group g) { group_serial[g] = ++serial; }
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
// The streaming buffers of the user-pointer draws.
void init_stream_ring(device::state& s, stream_ring& r, GLenum target);
void release_stream_ring(stream_ring& r);
// Releases the depth-stencil buffers made for targets larger than the one set.
void release_own_depths(device::state& s);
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
// Binds the program of the current stages, linking it on first use, and uploads the uniform
// groups that changed; false when they do not link.
bool apply_program(device::state& s);
// Makes the vertex epilogues; false when the driver cannot compile them.
bool init_programs(device::state& s);
// Deletes every stage and program the device made.
void release_programs(device::state& s);
// Forgets the programs linked with a stage that is going.
void forget_stage(device::state& s, std::uint32_t serial);

// Compiles one shader object, appending the driver's messages to `log`; 0 on failure.
GLuint compile_shader(GLenum kind, const char* text, std::string* log);
// Links shader objects into a program, appending the driver's messages to `log`; 0 on failure.
GLuint link_shaders(std::initializer_list<GLuint> shaders, std::string* log);

}  // namespace platform::gfx
